#pragma once
// "Report Status": the small window a code-driven report shows while its pages are generated
// ("Generating page %p") or printed ("Printing page %p"). The work runs to its end inside the
// handler that started it, so the window repaints itself at each page. It appears with the
// first page and closes when the object goes, so it closes also when the work fails.
#include <QDialog>

#include "reportkit/ReportRender.h"

class QLabel;

namespace quarnel {

class TReportStatusForm : public QDialog {
  Q_OBJECT

 public:
  enum class Phase { Generating, Printing };
  explicit TReportStatusForm(Phase phase, QWidget* parent = nullptr);

  // Shows the page being worked on (1-based).
  void ShowPage(int page);
  // ShowPage as the page callback of a writer or renderer.
  PageProgress Progress() {
    return [this](int page) { ShowPage(page); };
  }

  QLabel* StatusLabel = nullptr;

 signals:
  // The text just shown.
  void StatusShown(const QString& text);

 private:
  Phase phase_;
};

}  // namespace quarnel
