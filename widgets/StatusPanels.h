#pragma once
// A status bar of text panels, known by their place from the left (0 first); a window names the
// places it uses in an enum of its own. A panel is normal (the window's colours), busy
// (yellow), filtered (red with yellow text), or any colour a window sets.
#include <QColor>
#include <QStatusBar>
#include <vector>

class QLabel;

namespace quarnel {

class StatusPanels : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusPanels(QWidget* parent = nullptr);

  // Adds a panel at the right end and returns its place; a width of 0 lets it take the room left
  // over.
  int addPanel(int width = 0);
  // A panel at least that wide that grows with its text, so a long text shows whole (the
  // window widens when it must).
  int addFittedPanel(int leastWidth);
  // nullptr for a place without a panel.
  QLabel* panel(int place) const;
  int panelCount() const { return static_cast<int>(panels_.size()); }

  // A place without a panel is ignored.
  void setText(int place, const QString& text);
  QString text(int place) const;
  // Background and text colour; an invalid text colour keeps the normal one.
  void setColor(int place, const QColor& background, const QColor& textColor = {});
  void setText(int place, const QString& text, const QColor& background,
               const QColor& textColor = {});
  void setNormal(int place);
  // The text on yellow.
  void setBusy(int place, const QString& text);
  // Red with yellow text while on; normal otherwise. The text is the window's to set.
  void setFiltered(int place, bool on);

  QColor color(int place) const;
  QColor textColor(int place) const;
  bool isNormal(int place) const;

 private:
  std::vector<QLabel*> panels_;
  std::vector<int> leastWidths_;  // of the fitted panels; 0 for the others
};

}  // namespace quarnel
