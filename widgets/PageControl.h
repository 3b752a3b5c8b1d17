#pragma once
// A tab widget whose page change can be refused: the callback is asked before every change
// of the current page (by the user or by code) and a refused change keeps the old page.
// The tab widget itself changes its page before it can ask, so a refused change still shows
// as currentChanged(to) followed by currentChanged(from); listen to pageChanged, which
// reports only the changes that stand.
#include <QTabWidget>
#include <functional>

namespace quarnel {

class PageControl : public QTabWidget {
  Q_OBJECT

 public:
  explicit PageControl(QWidget* parent = nullptr);

  // Returns whether the page may change from one index to another.
  void setCanChangePage(std::function<bool(int from, int to)> canChange);
  // Shows or hides the tabs; hidden, the pages change by code only.
  void setTabsVisible(bool on);
  bool tabsVisible() const;

 protected:
  void tabInserted(int index) override;
  void tabRemoved(int index) override;

 signals:
  void pageChanged(int index);

 private:
  void onCurrentChanged(int index);
  std::function<bool(int, int)> canChange_;
  int page_ = -1;  // the page that stands
  int pages_ = 0;  // pages when page_ was taken
  bool reverting_ = false;
};

}  // namespace quarnel
