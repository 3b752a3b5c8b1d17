#pragma once
// "End User Reports": the summary formats and their price ranges, the ranges saved as a
// comma-separated file, the user's own report templates (the reports folder, sub-folders
// included) previewed with the current area's data, and the report explorer over a copy of the
// current ranges.
#include <functional>

#include "app/BaseForm.h"
#include "reportkit/ReportFiles.h"
#include "reports/TemplateReport.h"

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quarnel {

class DataGrid;
class DatasetNavigator;
class TProjectDataForm;
class TQuarnelDataForm;

inline constexpr char kReportExplorerFailed[] =
    "Error[unit EndUserReport 1] -- Could not run the Report Explorer";

class TEndUserReportForm : public TForm2 {
  Q_OBJECT

 public:
  explicit TEndUserReportForm(QWidget* parent = nullptr);

  // The data modules (created after this window).
  void SetDataModules(TQuarnelDataForm* mineData, TProjectDataForm* projectData);

  // The Options window's "Use RB Explorer" choice; unset: "True".
  std::function<bool()> UseReportExplorer;
  // Chooses the CSV file (tests replace it); empty when cancelled.
  std::function<QString()> ChooseCsvFile;
  // Runs the report explorer modally (tests replace it).
  std::function<void(QDialog&)> RunExplorer;

  void FormActivate();
  void ListReportFiles();
  const std::vector<ReportListEntry>& ReportEntries() const { return entries_; }

  void Button2Click();           // Save to CSV file
  void DisplayReportBTNClick();  // Display Selected Report
  void Button1Click();           // Run Report Explorer

  DataGrid* SummaryGrid = nullptr;
  DatasetNavigator* SummaryNavigator = nullptr;
  DataGrid* RangesGrid = nullptr;
  QLineEdit* Edit3 = nullptr;  // report title
  QLineEdit* Edit4 = nullptr;  // 2nd title
  QLineEdit* Edit1 = nullptr;  // seam
  QListWidget* ReportsLB = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* DisplayReportBTN = nullptr;
  QPushButton* Button1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  TemplateReport ppReport1;

 protected:
  bool event(QEvent* e) override;

 private:
  TQuarnelDataForm* mineData_ = nullptr;
  TProjectDataForm* projectData_ = nullptr;
  std::vector<ReportListEntry> entries_;
};

}  // namespace quarnel
