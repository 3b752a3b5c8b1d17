#pragma once
// "DCF Report Log": the window of the DCF report log. It owns the log (TDCFReportLog over
// table AreaSmall), which the DCF Calculator, the DCF engine and the reports window write to,
// and shows every line of it: "Resource ID", "Area Name", "Message", "LMU's" and "Tons of Coal"
// with the tons' total beneath. "Print" previews and prints the lines with grid lines, the
// columns scaled to the page. Created at start-up, it lives for the whole run and is shown
// modally (exec()).
#include <QDialog>

#include "engine/DCFReportLog.h"

class QLabel;
class QPagedPaintDevice;
class QPushButton;
class QTableWidget;

namespace quarnel {

class Dataset;

class TDCFReportLogForm : public QDialog {
  Q_OBJECT

 public:
  // areaSmall: a dataset over table AreaSmall (the project module's AreaSmall1T); it must
  // outlive the window.
  explicit TDCFReportLogForm(Dataset& areaSmall, QWidget* parent = nullptr);
  ~TDCFReportLogForm() override;

  TDCFReportLog& Log() { return log_; }

  // Sum of the lines' "Tons of Coal" texts read as numbers (texts that are no number count 0).
  double TotalTons() const;
  // The total as the footer shows it.
  QString TotalText() const;
  // Renders the lines on a printer or PDF writer: title, column heads, one row per line and
  // the total, with grid lines, new pages as needed.
  void PrintTo(QPagedPaintDevice& device) const;

  // "Print": the preview with its print button.
  void PrintBtnClick();

  QTableWidget* DCFReportLogRV = nullptr;
  QLabel* TotalLabel = nullptr;
  QPushButton* CloseBtn = nullptr;
  QPushButton* PrintBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  // Brings the view up to the log's lines: new lines are appended, anything else rebuilds it.
  void linesChanged();
  void savePlacement();

  TDCFReportLog log_;
  bool placementRestored_ = false;
};

}  // namespace quarnel
