#pragma once
// The DCF engine: values one resource area by a discounted cash flow over the life of one
// logical production unit (LPU; tables and messages say LMU). The DCF Calculator creates one
// object per area run, right after a mine-model run of the same area, calls CalculateDCF once
// and frees it. The result is the area's internal rate of return at the tax zone's market price,
// or, when the seam asks for the NPV method, the threshold price at which the net present value
// at the seam's hurdle rate is zero.
//
// TDCFCalculation reads its inputs from the data modules' current records, computes with the
// pure core (engine/DCFCore.h: area tons, yearly tables, the threshold search, all in memory)
// and writes Area, DCFCal1 and the last table's DCFYears records once, in one transaction.
//
// Failures (100 years or more, the trial limit of the search, an error inside the run) mark the
// area: IRR or ThresholdPrice -9999 and Calculated False, so a failed area never shows an
// earlier result.
#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "engine/DCFCore.h"

namespace quarnel {

class Dataset;
class TDCFReportLog;
class TMineModelCalculation;
class TProjectDataForm;
class TQuarnelDataForm;

// The results of a finished mine-model run (CalcReady set, CalcError clear).
TDCFMineModelResult DCFInputsFromMineModel(const TMineModelCalculation& mineModel);

// --- the engine ----------------------------------------------------------------------------

// The cursors and look-ups the engine works on. The DCF Calculator fills it from the data
// modules: AreaT, SeamT, DCFCal1T and DCFYearsT (details of the area), TaxesT and HaulCostT
// with FindTaxTable and FindHaulCostTable, the mine types, the model's current section and
// the current Debug record.
struct TDCFTables {
  Dataset* Area = nullptr;
  Dataset* Seam = nullptr;
  Dataset* DCFCal1 = nullptr;
  Dataset* DCFYears = nullptr;
  Dataset* Taxes = nullptr;
  Dataset* ProjectPrefs = nullptr;
  Dataset* MineDataMM = nullptr;
  Dataset* Debug = nullptr;
  // False: rewriting the yearly records leaves the DCFYears cursor as it was, and the caller
  // refreshes it itself (a run over all areas does so once, at its end, since the next area's
  // move reloads it anyway).
  bool RefreshYearsCursor = true;
  std::function<bool(int taxId)> FindTaxTable;
  std::function<bool(int haulId)> FindHaulCostTable;
};

// The data modules' datasets: TaxesT, HaulCostT with their look-ups, MineDataMMT and DebugT of
// the mine-data module; AreaT, SeamT, DCFCal1T, DCFYearsT and ProjectPrefsT of the project module.
TDCFTables DCFTablesOf(TQuarnelDataForm& mineData, TProjectDataForm& projectData);

class TDCFCalculation {
 public:
  // Positions Taxes and HaulCost on the area's tables, falling back to key 1 ("None") with a
  // report-log line (batch) or a warning box.
  TDCFCalculation(const TDCFTables& tables, const TDCFMineModelResult& mineModel,
                  TDCFReportLog& reportLog, int haulId, int taxId, int mineTypeId);
  TDCFCalculation(const TDCFCalculation&) = delete;
  TDCFCalculation& operator=(const TDCFCalculation&) = delete;

  // Values the current area and writes Area, DCFCal1 and DCFYears. An error inside the run
  // marks the area failed and is raised again for the caller's log.
  void CalculateDCF();
  // After CalculateDCF raised: whether the area was marked failed and the reason reported (a
  // report-log line or a box); false when that could not be stored either.
  bool FailureRecorded() const { return failureRecorded_; }

  int UnitCode() const { return unitCode_; }
  int TaxID() const { return taxId_; }
  int HaulID() const { return haulId_; }
  int MineTypeID() const { return mineTypeId_; }
  double TrialPrice() const { return trialPrice_; }
  int NumYears() const { return yearly_.NumYears; }
  int Trials() const { return trials_; }
  const std::array<double, 100>& CashFlow() const { return cashFlow_; }
  const std::array<double, 101>& AfterTaxIncomeByYear() const {
    return table_.AfterTaxIncomeByYear;
  }
  const TSalvageByClass& SalvageByClass() const { return salvage_; }
  const TDCFAreaTons& AreaTons() const { return tons_; }
  double LMUQuotient() const { return tons_.LMUQuotient; }
  double LMUCount() const { return tons_.LMUCount; }
  double MineLifeLPU() const { return tons_.MineLifeLPU; }
  double InPlacePerYear() const { return tons_.InPlacePerYear; }
  // What the yearly tables are built from, and the seam's hurdle rate in percent.
  const TDCFYearlyInputs& YearlyInputs() const { return yearly_; }
  double HurdleRate() const { return hurdleRate_; }

 private:
  struct AreaResult;
  // NumYears and the schedules, with the mine types read from ProjectPrefs.
  void SetNumDataBaseRecords();
  // Builds the yearly table for a price; false when it would need 100 years or more.
  bool FillYearlyTable(double salesPrice, double carryRate);
  // The table alone, without FillYearlyTable's messages; raises EOverflow for a value out of
  // range.
  void BuildTable(double salesPrice, double carryRate);
  double CalculateNPV();
  // The NPV of the table built, or nothing when the routine fails.
  std::optional<double> NpvOfTable();
  // A trial of the threshold search that leaves no message: nothing where FillYearlyTable or
  // CalculateNPV would leave one or the table raises an error.
  std::optional<double> QuietTrial(double price, double carryRate);
  double CalculateIRR();
  void AddExtraYearLineToYearlyReport();
  void ReadInputs();
  void Write(const AreaResult& result, bool writeYears, bool writeSalvage);
  // Replaces the area's yearly records by the last table built.
  void WriteYears();
  // The failure value in the mode's result field and Calculated False.
  static AreaResult Failed(bool thresholdMode);
  // Marks the area failed on its own, after an error inside the run.
  void MarkFailed(bool thresholdMode);
  // A line about the area in the report log (batch) or a box of the given kind.
  void Report(const QString& logText, const QString& boxText, bool errorBox,
              const QString& lmuText = QStringLiteral(" "),
              const QString& tonsText = QStringLiteral(" "));
  void LogAreaLine(const QString& message, const QString& lmuText, const QString& tonsText);
  void LogMineLifeZero(bool withArea);

  TDCFTables t_;
  TDCFMineModelResult mm_;
  TDCFReportLog& log_;
  int unitCode_ = 0;
  int taxId_ = 0;
  int haulId_ = 0;
  int mineTypeId_ = 0;
  double trialPrice_ = 0;
  int trials_ = 0;
  bool npvErrorReported_ = false;
  bool failureRecorded_ = false;

  // Inputs of the run.
  int areaId_ = 0, mmid_ = 0;
  QString areaName_, modelName_, geoLocation_;
  double acres_ = 0, storedIrr_ = 0, hurdleRate_ = 0;
  bool thresholdMode_ = false;
  TDCFAreaInputs areaInputs_;
  TDCFDebugFigures debug_;
  bool debugOn_ = false;

  TDCFAreaTons tons_;
  TDCFYearlyInputs yearly_;
  TDCFYearlyTable table_;
  bool schedulesRead_ = false;
  bool tableBuilt_ = false;
  double tablePrice_ = 0;  // the sales price of table_
  bool extraYear_ = false;
  TSalvageByClass salvage_{};
  std::array<double, 100> cashFlow_{};
};

}  // namespace quarnel
