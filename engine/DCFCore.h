#pragma once
// The DCF engine's pure core: everything that values an area once its inputs are read, without
// a dataset. TDCFCalculation (engine/DCFCalculation.h) reads the inputs from the data modules,
// runs these functions and writes the results.
//
// ComputeAreaTons gives the area's tons and logical production units (LPU; tables and messages
// say LMU); BuildYearlyTable the yearly cash flow for one sales price; SearchThresholdPrice the
// search of the price whose net present value is zero. The threshold search builds each trial's
// table in memory.
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "engine/TaxRates.h"

namespace quarnel {

// Failure value of IRR, ThresholdPrice and of the NPV and IRR routines.
inline constexpr double kDCFFailure = -9999;
// Trials allowed in each phase of the threshold search.
inline constexpr int kThresholdTrialLimit = 1000;

// Materials of the tons arrays.
enum { kCoal = 0, kParting = 1, kDilution = 2, kTotal = 3 };
// Depreciation classes: 3, 5, 7, 10, 20 and 30 years; index 6 of a capital row is the
// real-property (mine-life) capital.
inline constexpr int kClassYears[6] = {3, 5, 7, 10, 20, 30};
inline constexpr int kMineLifeCapital = 6;

// What the DCF reads of the mine-model engine's results. Columns 0 to 2 are the sections
// (production units 1 to 3), column 3 the combined mine.
struct TDCFMineModelResult {
  int SectionClass = 0;  // number of production units minus one
  bool MultiSection = false;
  int MineTypeID = 0;  // of the model's first section
  struct Inputs {
    double MineableRR = 0;  // percent
    double OutSeamD = 0;    // inches
    double DWYP = 0;
    double SMCRAFeePerTon = 0;
    double HaulCost = 0;
    double CISRailLoadOutCost = 0;
    double PrepPlantCostPerTon = 0;
    double PartingRecoverWash = 0;  // percent
    double CoalRecoverWash = 0;     // percent
    double CISHoistCostHour = 0;
    double CISExploreResCost = 0;
    double CoalDensity = 0;
    double PartDensity = 0;
  };
  std::array<Inputs, 4> SectionInputs{};
  std::array<double, 3> AnnualROMTons{};
  // Annual amounts of cost-statement lines, per section.
  struct Costs {
    double FuelAndLubes = 0;       // line 3
    double Explosives = 0;         // line 4
    double OperatingSupplies = 0;  // line 5
    double RepairParts = 0;        // line 6
    double AllRentals = 0;         // line 8
    double GeneralExpenses = 0;    // line 11
    double DirectCostRaw = 0;      // line 13
    double Overhead = 0;           // line 17
    double PropertyInsurance = 0;  // line 18
  };
  std::array<Costs, 3> AnnualCosts{};
  // Per section: the six classes and the mine-life capital.
  std::array<std::array<double, 7>, 3> CapitalByLife{};
  // Per section: the classes 1-3, 4-5, 6-7 and 8-10 years.
  std::array<std::array<double, 4>, 3> TangibleCapitalByLife{};
  double TotalRealPropertyCapital = 0;
  double ProductionManHours = 0;
  double AuxiliaryManHours = 0;
};

// The tax zone's figures (a Taxes row with its calculated RealUnmined and RealMined).
using TDCFTaxRates = TTaxRates;

// The Debug record's figures that replace the mine model's when "DCF Debug" is chosen.
struct TDCFDebugFigures {
  double Y3CM = 0, Y5CM = 0, Y7CM = 0, Y10CM = 0, YMLCM = 0;
  double Y3LW = 0, Y5LW = 0, Y7LW = 0, Y10LW = 0, YMLLW = 0;
  double TotRealProp = 0, STCM = 0, EOMCM = 0, STLW = 0, EOMLW = 0;
};

// Debug capital replaces unit 1's classes 1-3 to 8-10 and mine-life capital with the CM
// figures and unit 2's with the LW figures, and the total real-property capital.
void ApplyDebugCapital(TDCFMineModelResult& mm, const TDCFDebugFigures& debug);

// --- area tons and logical production units ------------------------------------------------

struct TDCFAreaInputs {
  int MMID = 0;
  double Area = 0, OrgTonsCoal = 0, Partings = 0, MineLife = 0;
  bool UseFractionalLMU = false;
  // The area's stored unit tons, used as they are when the area has no model (MMID < 1).
  std::array<std::array<double, 3>, 3> StoredUnitTons{};
};

// Everything FillAreaTons, FillDCFDBTable and FillDCFDBTableLMU compute.
struct TDCFAreaTons {
  // Area fields.
  double AveThickCoal = 0, AveThickParting = 0, MineHieght = 0;
  bool UnitsWritten = false;  // false when the area has no model: only the three above
  std::array<double, 3> ROMFact{};
  std::array<std::array<double, 3>, 3> UnitTons{};  // [unit][coal, parting, dilution]
  bool IsLongWall = false;
  bool LMUOkWritten = false;
  bool LMUOk = false;
  bool LOMWritten = false;
  double LOMAcres = 0, CoalPtDilLMU = 0, LOMCoalTons = 0, LOMPartingTons = 0, LOMDilutionTons = 0;

  // Engine members.
  std::array<std::array<double, 4>, 3> UnitTonsPerYear{};
  std::array<double, 4> AllUnitsTonsPerYear{};
  double InPlacePerYear = 0;
  double LMUQuotient = 0, LMUCount = 0, MineLifeLPU = 0, FractionalQuotient = 0;
  double TonsToMarketPerLMU = 0;
  std::array<double, 3> UnitOMPerTon{}, UnitSalesTaxBase{};

  // DCFCal1 fields by name, every unit's included (absent units 0).
  std::vector<std::pair<QString, double>> DCFCal1;
  // OM per ton and sales-tax base per unit as stored in DCFCal1 (after the debug figures).
  std::array<double, 3> StoredOM{}, StoredSalesTaxItem{};

  // Problems found, in order.
  enum class Notice { NoCoalInPlace, MineLifeZero, FractionTooSmall };
  std::vector<Notice> Notices;
  double FractionTons = 0;  // coal in place of the fraction, for FractionTooSmall
};

// debug: the Debug figures when "DCF Debug" is chosen, else nullptr.
TDCFAreaTons ComputeAreaTons(const TDCFAreaInputs& area, const TDCFMineModelResult& mm,
                             const TDCFDebugFigures* debug);

// --- yearly table --------------------------------------------------------------------------

struct TUnitSchedule {
  int StartYear = 0;
  int FirstYearPercent = 0;
  double FirstYearFraction = 0;
  int UnitYears = 0;
  int EndYear = 0;
  double RealPropertyShare = 0;
};

// One unit's schedule from its mine type's ramp (YearsStartProd, FirstYearProdPercent).
TUnitSchedule MakeUnitSchedule(double yearsStartProd, int firstYearProdPercent, double mineLifeLPU);

// One DCFYears record. Per-unit arrays hold units 1 to 3; Cap and Dep are [class][unit].
struct TDCFYear {
  int Year = 0;
  double CROM[3]{}, PROM[3]{}, DROM[3]{}, CMkt[3]{}, PMkt[3]{}, DMkt[3]{};
  double OMROM[3]{}, SalesTax[3]{};
  double Cap[6][3]{}, Dep[6][3]{};
  double DepreciateRealProp[3]{}, CapRealProp[3]{};
  double TaxRes = 0, TaxInSitu = 0, CumInSitu = 0, MinPropTax = 0, AATaxIncome = 0;
  double NetWorth = 0, CapStock = 0, CapStockTax = 0, TangPropTax = 0, RealPropTax = 0;
  double PrepPlant = 0, RailLoadout = 0, Hoist = 0, Haulage = 0, Royalty = 0, SMCRA = 0;
  double AdValoremTax = 0, OtherTax = 0, TaxPrice = 0, Exploration = 0, AcqCost = 0;
  double DevelopCarried = 0, TaxesCarried = 0, TotalDeprec = 0, PriceMinusPBased = 0;
  double AcqCostPreDev = 0, MineralTaxCarried = 0, CapOutLay = 0, TotalOperatingCost = 0;
  double OperatingCost = 0, PercentDepletion = 0, TaxIncome = 0, PerDepDeduc = 0, Basis = 0;
  double Excess = 0, PerDepDucRed = 0, NetDepCredit = 0, TaxIncomeBasis = 0;
  double StateIncomeTax = 0, FedTaxIncome = 0, FedTax = 0, AfterTaxIncome = 0;
  double SeveranceTax = 0, BlackLungTax = 0;
  // Tons to market of all units (the record's calculated TotalMarket).
  double TotalMarket() const;
};

// Names of the DCFYears columns the engine writes, with their values in a record.
struct TDCFYearColumn {
  QString name;
  std::function<double(const TDCFYear&)> value;
};
const std::vector<TDCFYearColumn>& DCFYearColumns();

// Everything a yearly table is built from.
struct TDCFYearlyInputs {
  int UnitCode = 0;
  bool ThresholdMode = false;  // the seam's NPVNotIRR
  TDCFMineModelResult MineModel;
  TDCFTaxRates Tax;
  bool SurfaceBlackLung = false;  // mine type of the current section record
  double MineLifeLPU = 0;
  double InPlacePerYear = 0;
  std::array<std::array<double, 4>, 3> UnitTonsPerYear{};
  std::array<double, 3> UnitOM{}, UnitSalesTaxItem{};  // as stored in DCFCal1
  std::array<TUnitSchedule, 3> Schedules{};
  int NumYears = 0;
};

// [unit][class]: salvage of the equipment still in use when the LPU ends.
using TSalvageByClass = std::array<std::array<double, 6>, 3>;

struct TDCFYearlyTable {
  std::vector<TDCFYear> Years;  // Year 1 to NumYears
  std::array<double, 101> AfterTaxIncomeByYear{};
};

// Builds the whole yearly table for one sales price (the trial price, or the market price in
// rate-of-return mode); carryRate (a fraction) carries year 1's costs into year 2. salvage is
// kept across builds. inputs.NumYears must be below 100.
TDCFYearlyTable BuildYearlyTable(const TDCFYearlyInputs& inputs, double salesPrice,
                                 double carryRate, TSalvageByClass& salvage);

// Mean after-tax income of years n-4 to n (fewer years: 1 to n over n); byYear[y] is year y.
double Get5YearAvgIncome(const std::array<double, 101>& byYear, int n);

// Remaining shares of the tangible classes 3, 5, 7 and 10 years after one production year.
double NextTangibleShare(int classIndex, double share);

// Depletion and income taxes of one production year, from its taxable income.
struct TDCFIncomeTaxes {
  double PerDepDeduc = 0, Excess = 0, PerDepDucRed = 0, NetDepCredit = 0, TaxIncomeBasis = 0;
  double StateIncomeTax = 0, FedTaxIncome = 0, FedTax = 0;
};
TDCFIncomeTaxes ComputeIncomeTaxes(double percentDepletion, double taxIncome, double basis,
                                   double stateIncomePercent, double fedTaxPercent);

// The 100 values the NPV and IRR routines see: after-tax income of years 2 to n, then the
// salvage, then zeros.
std::array<double, 100> CashFlowOf(const TDCFYearlyTable& table, double salvage);
double SalvageTotal(const TSalvageByClass& salvage);

// --- threshold search ----------------------------------------------------------------------

struct TThresholdSearch {
  enum class Outcome { Accepted, Searched, TrialLimit };
  Outcome outcome = Outcome::Accepted;
  double price = 0;       // TrialPrice at the end
  double lastTrial = 0;   // the stepwise search's last trial: the table the run keeps
  int trials = 0;         // NPVs computed (yearly tables built)
  bool stepwise = false;  // the search went stepwise (see SearchThresholdPrice)
};

// The stepwise search from 12.0 with the steps 1, 0.1, 0.01, 0.001 and 0.0001: its results are
// the stored ones. npvAt builds the table for a price and returns its NPV (kDCFFailure counts as
// negative). Each phase may take trialLimit trials; the next one ends the search with
// TrialLimit.
TThresholdSearch SearchThresholdPriceStepwise(const std::function<double(double price)>& npvAt,
                                              int trialLimit = kThresholdTrialLimit);

// A trial's NPV computed without a message, or nothing when the trial would leave a message or
// raise an error.
using TQuietNpv = std::function<std::optional<double>(double price)>;

// The stepwise search's result, bit for bit, from a fraction of its trials: each phase gallops,
// then bisects over the same stepped prices, which finds the same crossing while the NPV rises
// with the price. Wherever an NPV seen does not rise with the price (or is not a number), or
// quietNpvAt gives nothing, the stepwise search runs instead, over the NPVs already known and
// npvAt for the others, so that its messages and errors come as they always have. A crossing
// beyond the trial limit shows from the limit's own trial, so TrialLimit costs a dozen tables.
TThresholdSearch SearchThresholdPrice(const TQuietNpv& quietNpvAt,
                                      const std::function<double(double price)>& npvAt,
                                      int trialLimit = kThresholdTrialLimit);

}  // namespace quarnel
