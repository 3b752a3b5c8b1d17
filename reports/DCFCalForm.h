#pragma once
// "DCF Calculator": the window that values resource areas. It shows and moves the program's
// current project, seam and area (ProjectT, SeamT, AreaT of the project module) and drives the
// run logic of TDCFCalculatorRun: the current area with a standard or a fractional LPU, or
// every area of the seam that the area filter passes. Problems of a run go to the DCF report
// log (shown by its own window) or to message boxes; the general log of the runs goes to
// "QNGeneral<n>.log" in the logs folder.
//
// The program creates one window at start-up, after the data modules and the report log
// window, and shows it modally (exec()) from the reports window's "6. Calculate DCF" button or,
// until that window exists, from the main window's Reports command; closing the database or
// the main window closes it, so it never writes into a closed database. The windows it opens
// itself belong to the application shell and are reached through the hooks below.
//
// The report log restarts when a showing of the window begins (its first activation), after a
// confirmed filter and after a click in the project or seam grid; never while a run is in
// progress, and not when the window is merely activated again (a message box or the report
// log window closing), so a log a user has just produced stays until the next visit.
#include <QDialog>
#include <functional>
#include <memory>

#include "engine/GeneralLog.h"
#include "platform/Notification.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace quarnel {

class DataGrid;
class Dataset;
class DatasetNavigator;
class DbCheckBox;
class StatusPanels;
class TDCFCalculatorRun;
class TDCFReportLog;
class TDCFReportLogForm;
class TProjectDataForm;
class TQuarnelDataForm;

// Status-bar panels: filter state, record count, busy state.
enum DCFCalPanel : int { kFilterPanel, kRecordsPanel, kBusyPanel };

// The box of "Small Areas Reports" when AreaSmall is empty ("\r" breaks a line).
extern const char kNoSmallAreas[];

class TDCFCalForm : public QDialog {
  Q_OBJECT

 public:
  // The modules and the report log window must outlive this window. The general log is named
  // in appFolders().LogsFolder, which start-up has set by now.
  TDCFCalForm(TQuarnelDataForm& mineData, TProjectDataForm& projectData,
              TDCFReportLogForm& reportLogForm, QWidget* parent = nullptr);
  ~TDCFCalForm() override;

  TDCFCalculatorRun& Run() { return *run_; }
  TGeneralLog& GeneralLog() { return generalLog_; }
  TDCFReportLog& ReportLog();

  // --- hooks of the application shell (empty: the command does nothing) ----------------------
  // "Mine Model Calculation Report Log": the calculation-error list, modally.
  std::function<void()> ShowCalcErrorList;
  // "Small Areas Reports": the small-area reports window, modally (only called when AreaSmall
  // holds a record).
  std::function<void()> ShowSmallAreaReports;
  // "Set Filter": shows a dialog that sets a filter on the area data; true when the user
  // confirmed. The built-in dialog (RunAreaReportFilterDialog) unless replaced.
  std::function<bool(Dataset& areas)> AreaReportFilterDialog;

  // The built-in filter dialog: a field of the area data (AreaName first) and a value; text
  // fields match any part of the value. An empty value removes the filter.
  static bool RunAreaReportFilterDialog(Dataset& areas, QWidget* parent);
  // What the dialog does when confirmed: filters the areas on the field holding the typed
  // value (converted to the field's type; text matches anywhere in it). A value that does not
  // fit the field is refused in an error box and the filter in use stays. Returns whether
  // the filter was set.
  static bool ApplyAreaReportFilter(Dataset& areas, const QString& fieldName, const QString& typed);

  // --- handlers, as the controls run them ------------------------------------------------------
  void FormActivate();
  void CalNewStandardBtnClick();
  void CalNewFactBtnClick();
  void CalAllDCFBtnClick();
  void fcShapeBtn2Click();  // Set Filter
  void ReportLogBtnClick();
  void Button2Click();      // Small Areas Reports
  void fcShapeBtn3Click();  // Mine Model Calculation Report Log
  void fcShapeBtn1Click();  // Exit
  void DBGrid2CellClick();  // project grid
  void DBGrid3CellClick();  // seam grid
  void opicHelp1Click();    // "Topic Help" (F1 too): help context 22
  void About1Click();       // "&About": the About box

  bool CheckReportData();
  void ShowFilterState();
  void ShowCalculatingStatus();
  void ClearCalculatingStatus();

  // --- controls ----------------------------------------------------------------------------------
  DataGrid* DBGrid2 = nullptr;  // "1. Select Project"
  DataGrid* DBGrid3 = nullptr;  // "2. Select Seam"
  DataGrid* DBGrid1 = nullptr;  // "3. DCF Areas:"
  DatasetNavigator* ProjectNavigator = nullptr;
  DatasetNavigator* SeamNavigator = nullptr;
  DatasetNavigator* AreaNavigator = nullptr;
  DbCheckBox* CalculatedCB = nullptr;
  DbCheckBox* LMUOkCB = nullptr;
  DbCheckBox* FractionalCB = nullptr;
  QPushButton* CalNewStandardBtn = nullptr;
  QPushButton* CalNewFactBtn = nullptr;
  QPushButton* SetFilterBtn = nullptr;
  QPushButton* CalAllDCFBtn = nullptr;
  QPushButton* ReportLogBtn = nullptr;
  QPushButton* SmallAreasBtn = nullptr;
  QPushButton* CalcErrorLogBtn = nullptr;
  QPushButton* ExitBtn = nullptr;
  QProgressBar* DCFProgressBar = nullptr;
  QProgressBar* ProgressBar = nullptr;
  StatusPanels* StatusBar = nullptr;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void buildControls();
  // Runs a button's work with the grids detached, showing a database error in a box.
  void runButton(const std::function<void()>& work);
  // Restarts the report log unless a run is in progress.
  void restartLog();
  // FormCloseQuery and FormClose: the general log is written, the placement saved.
  void closing();

  TQuarnelDataForm& mineData_;
  TProjectDataForm& projectData_;
  TDCFReportLogForm& reportLogForm_;
  TGeneralLog generalLog_;
  std::unique_ptr<TDCFCalculatorRun> run_;
  bool visitStarting_ = false;  // shown, not yet activated
  bool visitOpen_ = false;      // between the first activation and the close
  // Closes the window as the database it shows closes.
  Attachment databaseClosing_;
};

}  // namespace quarnel
