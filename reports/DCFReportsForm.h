#pragma once
// "DCF Reports": the shared template-report runner. The program creates the window at start-up
// and never shows it; the reports window runs most of its templates through its component
// ppReport1, over the pipelines of the data modules. Each print operation prepares the cursors
// its template reads (opened, positioned and filtered to the area concerned), runs the
// template, and then removes those filters and closes the cursors, also when the run fails.
//
// The operations read the current area (the current row of AreaT) and do nothing but return
// false when there is none: the reports window checks that first. A template that cannot be
// loaded or run shows an error box naming the file (and the line); the operation returns false.
#include <QString>
#include <QWidget>
#include <functional>

#include "reports/ReportCursors.h"
#include "reports/TemplateReport.h"

namespace quarnel {

class Dataset;
class TProjectDataForm;
class TQuarnelDataForm;

// Boxes of the tax and haul-cost report.
inline constexpr char kNoTaxTableToPrint[] = "Can NOT find Tax table to print";
inline constexpr char kNoHaulCostTableToPrint[] = "Can NOT find Haul Cost table to print";

// Installed template files, in the report-templates folder.
inline constexpr char kResourceAreaTemplate[] = "ResouceArea.rtm";
inline constexpr char kTaxHaulTemplate[] = "TaxHaulReport.rtm";
inline constexpr char kTonsCostSummaryTemplate[] = "TonsCostSummary.rtm";

class TDCFReportsForm : public QWidget {
  Q_OBJECT

 public:
  // The modules must outlive the window.
  TDCFReportsForm(TQuarnelDataForm& mineData, TProjectDataForm& projectData,
                  QWidget* parent = nullptr);

  TemplateReport ppReport1;

  // Called before and after every template run (the reports window minimises itself around
  // it); After also when the run fails.
  std::function<void()> BeforeRun, AfterRun;

  // A run of ppReport1: the file of that name in the report-templates folder, loaded, on the
  // screen, printed. A failure shows an error box; false then.
  bool RunTemplate(const QString& fileName);

  // "ResouceArea.rtm" over DCF1T, filtered to the current area (AreaID) or to the areas of its
  // seam whose LMUOk and Calculated equal its own.
  enum class ResourceAreas { CurrentArea, LikeCurrentArea };
  bool PrintResourceArea(ResourceAreas which);
  // "TaxHaulReport.rtm" over Taxes1T and HaulCost1T, positioned on the current area's TaxID and
  // HaulID and filtered to them. A table that is missing shows kNoTaxTableToPrint or
  // kNoHaulCostTableToPrint and prints nothing.
  bool PrintTaxHaulTables();
  // The cash-flow template of the current area's mine type (CashFlowTemplate) over DCFCal1Q and
  // DCFYears1T filtered to the area. A mine type without a template prints nothing.
  bool PrintCashFlow();

  // Preparations the runs share with the end-user reports, on the current area: the filter of
  // the areas of its seam valued like it (LMUOk and Calculated), the filter of its DCF results
  // (DCFCal1Q, DCFYears1T), and Taxes1T and HaulCost1T opened, positioned and filtered to its
  // tables (false after the box of a missing one).
  static QString LikeAreaFilter(Dataset& area);
  static QString AreaResultsFilter(Dataset& area);
  static bool FilterTaxAndHaul(PreparedCursors& p, TQuarnelDataForm& mineData, Dataset& area);

  // "CashFlow.rtm" for mine types 1 to 6 and 11, "CashFlowLW.rtm" for 7 and 8,
  // "CashFlowTSD.rtm" for 9, 10 and 12; empty for any other.
  static QString CashFlowTemplate(int mineTypeId);

 private:
  // The report cursors a run opened and filtered; undone when it goes.
  using Prepared = PreparedCursors;
  // Prepares the cursors (false: nothing to print), runs the template, undoes the preparation.
  bool prepareAndRun(const std::function<bool(Prepared&)>& prepare, const QString& fileName);

  TQuarnelDataForm& mineData_;
  TProjectDataForm& projectData_;
};

}  // namespace quarnel
