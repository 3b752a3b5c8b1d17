#pragma once
// "Reports": the launcher of every report and of the DCF tools, on three pages ("Mine Model
// Reports", "Project/Seam Report", "DCF Reports") of numbered choices ending in print buttons,
// and the menu "&Summary Report Tools" (summary ranges, chart, end-user reports, production
// preferences). Created at start-up and bound to the data modules when first shown (they are
// created after it); hidden, not destroyed, when closed. Closing the database closes it and
// whatever it opened modally.
//
// Its choices are program-wide state: the cost type (appState().costType, kept in the
// registry), the quality source of the seam summary, the titles the reports print, and the
// summary captions the recoverable-tons template prints.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/BaseForm.h"
#include "platform/Notification.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace quarnel {

class DataGrid;
class Dataset;
class DatasetNavigator;
class TChartingForm;
class TDCFReportsForm;
class TProjectDataForm;
class TQuarnelDataForm;
class TSeamCalcu;
class TemplateReport;

inline constexpr char kRaveReportFormStateKey[] =
    "Software\\Velmora\\nxQuarnel\\1\\TRaveReportForm";
inline constexpr char kNotCalculatedOrBelowOneLPU[] =
    "Either the report is not calculated or\rthe report has less than 1 Logical Production Unit.";
inline constexpr char kAreaSummaryCaption[] = "Area Resouce Summary Report";
inline constexpr char kAreaTonsSoldCaption[] = "Area: Tons Sold for Each Price Range";

class TRaveReportForm : public TForm2 {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 42;

  explicit TRaveReportForm(QWidget* parent = nullptr);
  ~TRaveReportForm() override;

  // StatusBar1's panels: the filter state of the page's areas, their count, the busy text.
  enum Panel : int { FilterPanel, CountPanel, BusyPanel };

  // The cost type kept from the last run, in force from the start (the mine-data module's
  // equipment cost fields read it) whether or not the window is made.
  static void LoadStoredCostType();

  // Binds the grids to the modules' datasets (the program does when it has made the modules);
  // Unbind lets go of them before they are destroyed.
  void Bind(TQuarnelDataForm& mineData, TProjectDataForm& projectData);
  void Unbind();

  // Notebook page: 0 mine-model, 1 project/seam, 2 DCF reports.
  void SelectPage(int page);
  int ActivePage() const;

  // Program-wide choices read while reports run.
  bool SummaryMode = false;
  bool AtOrAbovePrice = false;
  QString SummaryCaption;
  QString SummarySubCaption;
  TSeamCalcu* SeamCalc = nullptr;  // only while a project/seam report is prepared

  // The area cost recalculation, run on the current area of AreaT; true when the mine-model run
  // reported errors. The project window's by default (nothing runs without it).
  std::function<bool()> RecalculateAreaCost;
  // The clean-up of blank crew and equipment lines of the current mine model, run before the
  // mine-model report; that of the mine-data module by default.
  std::function<void()> PurgeBlankCrewAndEquipmentRows;

  // --- Commands -------------------------------------------------------------------------
  // Page "Project/Seam Report".
  void PrintProjectSeamReportClick();  // "10. Click Print/Review Report Button"
  void TonsCostSummaryClick();         // "10. Recoverable Tons Cost Summary"
  void TonsAtOrAboveClick();           // "10. Recoverable Cost Summary at or Above Price"
  void SetReportFilterClick();         // "9.  Set Filter for Report"
  // Page "DCF Reports".
  void PrintTaxHaulClick();
  void PrintMineModelClick();
  void PrintResourceDataClick();
  void AllResourceAreaDataClick();
  // "Print DCF Yearly Flow": the seam's quality copied into the area (also when the report is
  // then refused), the area calculated and with at least one LPU, the template of its type.
  bool PrintDCFYearlyFlowClick();
  void DCFTonsSummaryClick(bool atOrAbovePrice);
  void SetDCFFilterClick();
  void CalculateDCFClick();
  void ReportLogClick();
  // Menu.
  void SetupSummaryRangesClick();
  void ChartClick();
  void EndUserReportsClick();
  void ProductionPreferencesClick();
  void HelpOnTopicClick();

  // The whole project/seam preparation and print (validation, recalculation, the area query,
  // the seam summary, then the report or, in SummaryMode, the summary template).
  void PrintProjectSeamReport();
  // "TonsCostSummary.rtm" in the window's own report component, the window minimised around it.
  bool RunSummaryTemplate();

  void ShowCalculatingStatus();
  void ClearCalculatingStatus();
  // Status panels 0 and 1 from the page's area data.
  void ShowFilterStatus();

  // Activation: the placement from the position file, the region switch, the filter status.
  void FormActivate();
  // Deactivation: the lists read again, so that what other windows wrote shows when the user
  // comes back (a dataset whose rows another window is editing is left alone, and nothing is
  // re-read while a report of this window runs); the DCF results opened; the placement saved.
  void FormDeactivate();

  // The filter dialog both filter commands run on their dataset; true when confirmed.
  // Tests replace it.
  std::function<bool(Dataset& areas)> FilterDialog;
  // The chart opened by "&Chart" while it is shown.
  TChartingForm* OpenChart() const;
  // The template component of the summary reports.
  TemplateReport& SummaryReport() { return *summaryReport_; }

  // --- Components -------------------------------------------------------------------------
  QTabWidget* PageControl1 = nullptr;
  QLineEdit* Edit1 = nullptr;  // mine-model report title
  QLineEdit* Edit2 = nullptr;  // and sub-title
  QGroupBox* CostTypeRG = nullptr;
  QRadioButton* CashCostBtn = nullptr;
  QRadioButton* YearlyCostBtn = nullptr;
  QLabel* CostTypeNote = nullptr;
  QPushButton* fcShapeBtn4 = nullptr;  // "Mine Model Calculation Error Log"
  QLineEdit* Edit3 = nullptr;          // project/seam report title
  QLineEdit* Edit4 = nullptr;          // and sub-title
  QCheckBox* SeamReportCB = nullptr;
  QCheckBox* ReCalMMCB = nullptr;
  QRadioButton* QualityFromSeamBtn = nullptr;
  QRadioButton* QualityFromAreaBtn = nullptr;
  QPushButton* ReportErrorBtn = nullptr;  // "Show Report Error Log"
  std::vector<DataGrid*> Grids;
  QAction* SummaryTools = nullptr;
  QAction* HelpOnTopic1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QWidget* buildMineModelPage();
  QWidget* buildProjectSeamPage();
  QWidget* buildDCFPage();
  void buildMenu();
  // The cost type shown and in force; setCostType also keeps it in the registry.
  void showCostType(int item);
  void setCostType(int item);
  QPushButton* button(QWidget* parent, const QString& caption, void (TRaveReportForm::*handler)());
  // Areas of the current seam; otherwise REP25 and false.
  bool haveAreas();
  // The shared template runner, its labels filled by this window.
  TDCFReportsForm* sharedRunner();
  // The template run of the shared runner or the window's own component, the window
  // minimised around it.
  bool runMinimised(const std::function<bool()>& run);
  void runFilterDialog(Dataset& target);
  // The two summaries of the project/seam page.
  void runAreaSummary(bool atOrAbovePrice, const QString& caption);
  void clearReportFilter();
  void savePlacement();
  void restorePlacement();
  void rereadDatasets();

  TQuarnelDataForm* mine_ = nullptr;
  TProjectDataForm* project_ = nullptr;
  std::unique_ptr<TemplateReport> summaryReport_;
  std::vector<QWidget*> bound_;  // the grids, navigators and indicators Bind made
  QPointer<TChartingForm> chart_;
  bool reportRunning_ = false;  // a report of this window is on show
  std::vector<Attachment> attached_;
  // Closes the window as the database it shows closes.
  Attachment databaseClosing_;
};

}  // namespace quarnel
