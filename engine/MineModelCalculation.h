#pragma once
// The mine-model engine: one mine model turned into annual tons, crews, man-hours, payroll,
// equipment figures and a 37-line annual cost statement in dollars and dollars per ton.
//
// A caller positions the mine-data module on a model (and, for an area run, reads the area's
// thicknesses and densities), creates the engine, runs Calculate once, reads the public results
// and destroys it. Results are valid only when CalcReady is set and CalcError is clear.
// Construction, Calculate and destruction never throw: each problem, a database failure
// included, becomes a line of the calculation-error list (ModelName, ": ", the message) and sets
// CalcError. The step functions below may throw when called on their own.
//
// Reading and computing are apart. A run on the data modules reads what each step needs into
// plain records (TMineModelInputs) just before the step, with the step's writes, and the step
// computes on those records only, never on a cursor; the records stay readable (Inputs()) and a
// run on recorded inputs (the constructor taking TMineModelInputs) computes the same results
// without any dataset. The reading and the order of the run live in MineModelRun.cpp, the
// computing in MineModelCalculation.cpp.
//
// A run on the data modules changes stored data, in this order: the area values sit in the
// model's first section while the engine lives (the destructor puts the section's own values
// back, also after a failed run); the densities of longwall and truck-shovel-and-dragline models
// are copied from the first section to the others; a one-section model loses surplus sections;
// then, section by section, the cost-indexed columns and the stripping ratio are rewritten. It
// moves the module's shared cursors, so only one engine may work at a time. In a batch run
// (Calculate All) the area's values are not written where that changes nothing the run reads or
// leaves (see areaValuesCanStayInMemory): the reads take them in memory, and what their posts
// would have shared with a longwall model's other sections is shared once a model.
//
// Every per-section quantity has four columns: sections 0, 1, 2 and the combined mine (3).
// Arithmetic runs in long double; results are stored as doubles.
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/TaxRates.h"

namespace quarnel {

class Dataset;
class TQuarnelDataForm;

inline constexpr int kSectionCount = 3;
inline constexpr int kMineColumn = 3;  // the combined mine
inline constexpr int kColumnCount = 4;

// Rows of SectionInputs. Rows 0 to 41 are the assumptions as the mine-model report prints them;
// 42 to 44 are working values.
namespace SI {
enum : int {
  MineableRR = 0,
  AveInSeamC,
  AveInSeamP,
  OutSeamD,
  TotalThickness,
  PSpreadShift,
  OSpreadShift,
  DWYP,
  DWYA,
  NumSpreadsUints,
  ShiftsDayProduc,
  DWWP,
  DWWA,
  StripRatio,  // the effective stripping ratio
  CISExplosives,
  CISExplosivesOver,
  BurdenRate,
  BurdenRateHourly,
  CISOpSupplies,
  CISEquipRentSY,
  CISGenUtilMonth,
  CISAutoRent,
  CISTruckRent,
  CISPropInsurance,
  CISProfessService,
  CISGenExpenseSpread,
  RoyaltyPerTon,
  SMCRAFeePerTon,
  ExplorationCostPerTon,
  OverheadCost,
  ReclamationPro,
  HaulCost,
  CISRailLoadOutCost,
  PrepPlantCostPerTon,
  PartingRecoverWash,
  CoalRecoverWash,
  WashRecovery,
  FHP,
  FHP2nd,
  FHP3rd,
  CISHoistCostHour,
  CISExploreResCost,
  CoalDensity,
  PartDensity,
  PrepPlantApplies,  // 1.0 or 0.0
  Count
};
}  // namespace SI

// Rows of SectionTons (annual tons).
namespace ST {
enum : int {
  Coal = 0,
  Parting,
  Dilution,
  RunOfMineTotal,
  WashedCoal,
  WashedParting,
  WashedDilution,
  WashedTotal,
  AnnualROMTons,
  AnnualWashedTons,
  Count
};
}  // namespace ST

// Man-hour kinds of SectionManHours.
namespace MH {
enum : int { Production = 0, Auxiliary, Salaried, Count };
}  // namespace MH

struct TCostCell {
  QString Name;  // at most 31 characters
  double Annual = 0;
  double PerTon = 0;
  bool operator==(const TCostCell&) const = default;
};
using TCostLine = std::array<TCostCell, kColumnCount>;

// Report records. Texts are cut to the lengths given.
struct THourlyLine {
  QString GroupName;     // 60
  QString EmployeeName;  // 35
  std::int32_t Shift1 = 0, Shift2 = 0, Shift3 = 0, Shift4 = 0;
  double HoursPerShift = 0;
  double PayrollDay = 0;
  std::int32_t GradeCode = 0;
  double Rate = 0;
  double AdShift1 = 0, AdShift2 = 0, AdShift3 = 0, AdShift4 = 0;
  bool operator==(const THourlyLine&) const = default;
};

struct TSalariedLine {
  QString GroupName;     // 60
  QString EmployeeName;  // 35
  std::int32_t Shift1 = 0, Shift2 = 0, Shift3 = 0, Shift4 = 0;
  double Rate = 0;
  double TSalaryYear = 0;
  bool operator==(const TSalariedLine&) const = default;
};

struct TEquipmentOperatingLine {
  QString GroupName;      // 60
  QString EquipmentName;  // 35
  std::int32_t Shift1 = 0, Shift2 = 0, Shift3 = 0, Shfit4 = 0, HoursPerShift = 0;
  double TRMDay = 0, TFLDay = 0, TDepDay = 0;
  double RMHr = 0, FLHr = 0, HrDeprec = 0;
  bool operator==(const TEquipmentOperatingLine&) const = default;
};

struct TEquipmentCapitalLine {
  QString GroupName;      // 60
  QString EquipmentName;  // 35
  std::int32_t NumUnits = 0, TotalHrsDay = 0;
  double UnitCost = 0, DepTermCal = 0, HrDeprec = 0, AStrLineDep = 0, TotalEquipCost = 0,
         DevelAmort = 0, UseLife = 0;
  QString RealProp;  // "Yes" or "No"
  bool operator==(const TEquipmentCapitalLine&) const = default;
};

// Report lines of one kind: one column per calculated section, rows as the section wrote them.
// Every record starts zero.
template <typename Line>
class TLineMatrix {
 public:
  TLineMatrix() = default;
  TLineMatrix(int rows, int columns)
      : rows_(rows),
        columns_(static_cast<size_t>(columns), std::vector<Line>(static_cast<size_t>(rows))) {}
  int RowCount() const { return rows_; }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  const Line& At(int row, int column) const {
    return columns_.at(static_cast<size_t>(column)).at(static_cast<size_t>(row));
  }
  // Sized from the row counts before the walk; a section that writes more grows the matrix
  // rather than losing a row.
  void Store(int row, int column, const Line& line) {
    if (row >= rows_) {
      rows_ = row + 1;
      for (auto& c : columns_) c.resize(static_cast<size_t>(rows_));
    }
    columns_.at(static_cast<size_t>(column)).at(static_cast<size_t>(row)) = line;
  }
  bool operator==(const TLineMatrix&) const = default;

 private:
  int rows_ = 0;
  std::vector<std::vector<Line>> columns_;
};

using PerSection = std::array<double, kSectionCount>;
using PerSectionCount = std::array<std::int32_t, kSectionCount>;
using PerColumn = std::array<double, kColumnCount>;

// --- what a run reads -------------------------------------------------------------------------

// Members and lines in SortingCode order, each as its report record (without the group name)
// plus what the payroll and equipment sums need beyond the record.
struct TSalariedMemberInput {
  TSalariedLine Line;
  double SHoursWorked = 0;
  bool AutoRental = false;
};
struct TSalariedGroupInput {
  QString Name;  // SEmployLOName, 60 characters
  bool Overhead = false;
  std::vector<TSalariedMemberInput> Members;
};
struct THourlyMemberInput {
  THourlyLine Line;
  bool Mechanic = false;
  double HoursWorked = 0;
};
struct THourlyGroupInput {
  QString Name;  // PEmployLOName, 60 characters
  bool Production = false;
  std::vector<THourlyMemberInput> Members;
};
struct TEquipmentLineInput {
  TEquipmentOperatingLine Operating;
  TEquipmentCapitalLine Capital;  // RealProp is the engine's
  QString PropType;               // "None", "Real" or "Tang"
};
struct TEquipmentGroupInput {
  QString Name;  // EquipGrpName, 60 characters
  std::vector<TEquipmentLineInput> Lines;
};

// One section as LoadSection reads it: the current MineDataMM row's type, its first MineData
// row (after its cost-indexed columns and its stripping ratio were rewritten) and its crews and
// equipment.
struct TMineSectionInputs {
  int MineTypeID = 0;
  // The MineData values of the SectionInputs rows that come from MineData, by row; StripRatio
  // holds the stored ratio. The rows LoadSection computes are not read.
  std::array<double, SI::Count> Assumptions{};
  double CISPrepPlantCost = 0;
  std::int32_t PrepPlantID = 0;
  bool AllowUserPrepPlantCost = false;
  bool UsePrepPlant = false;
  std::vector<TSalariedGroupInput> SalariedGroups;
  std::vector<THourlyGroupInput> HourlyGroups;
  std::vector<TEquipmentGroupInput> EquipmentGroups;
};

// The preparation-plant calculator's figures of the first section's plant.
struct TPrepPlantFigures {
  bool Found = false;               // the plant has a PrepPlantModel row
  double SurfaceFacilitiesPpi = 0;  // CalculatedPPI of surface facilities; 0 without one
  double IIPE = 0, CMP = 0, HCCPTons = 0, DOH = 0, AOD = 0, EIPPI = 0, ALE = 0, AIRBM = 0,
         SPMOE = 0, HOandMC = 0;  // its PrepPlantInvestment row; 0 without one
};

// The positioned haul-cost table.
struct THaulCostFigures {
  bool Found = false;  // the table has a current row
  double Distance = 0, VarCost = 0, FixedCost = 0;
};

// Everything a run computes from.
struct TMineModelInputs {
  QString ModelName;
  bool Washed = true;
  int FirstSectionType = 0;  // once the densities are shared
  PerSectionCount EquipGroupCount{}, EquipLineCount{};
  PerSectionCount HourlyGroupCount{}, HourlyLineCount{};
  PerSectionCount SalariedGroupCount{}, SalariedLineCount{};
  TTaxRates Tax;
  THaulCostFigures Haul;
  // The main window's hidden preparation-plant items: the calculator is installed and its
  // costs allowed. Then the Setup window's default cost per ton as typed.
  bool PrepPlantCalculator = false;
  QString DefaultPrepPlantCostText;
  TPrepPlantFigures PrepPlant;  // read when the first section uses the calculator's costs
  // In the order LoadSection reads them: a model with fewer sections than its class has its
  // last section again.
  std::vector<TMineSectionInputs> Sections;
};

// What a batch run keeps of its models' rows for the next area of the same model: a model's
// record counts, and each section's crews and equipment as read. Both depend on the model's rows
// and the lists they look up alone (the equipment's figures also on the section's days a year):
// while this handle changed none of those tables and no other handle committed, reading them
// again would find the same.
class TModelReads {
 public:
  struct Counts {
    PerSectionCount EquipGroup{}, EquipLine{}, HourlyGroup{}, HourlyLine{}, SalariedGroup{},
        SalariedLine{};
  };
  struct Crews {
    std::vector<TSalariedGroupInput> SalariedGroups;
    std::vector<THourlyGroupInput> HourlyGroups;
    std::vector<TEquipmentGroupInput> EquipmentGroups;
  };
  // What was kept, if nothing it was read from changed since.
  const Counts* counts(TQuarnelDataForm& data, int modelId);
  void keepCounts(TQuarnelDataForm& data, int modelId, const Counts& counts);
  const Crews* crews(TQuarnelDataForm& data, int sectionId, double dwyp, double dwya);
  void keepCrews(TQuarnelDataForm& data, int sectionId, double dwyp, double dwya, Crews crews);
  // A longwall model's other sections hold its first section's mine-wide values and these
  // densities (compared bit for bit), as the model's sections were left when it was kept.
  bool sectionsShared(TQuarnelDataForm& data, int modelId, double coalDensity,
                      double partingDensity);
  void keepSectionsShared(TQuarnelDataForm& data, int modelId, double coalDensity,
                          double partingDensity);
  // The cost-indexed columns of an assumptions row hold their costs (UpdateCISCosts found or
  // made them so), while no assumptions row and no cost index changed since.
  bool costsIndexed(TQuarnelDataForm& data, int assumptionsId);
  void keepCostsIndexed(TQuarnelDataForm& data, int assumptionsId);

  // Each run starts afresh: between runs a window may filter the lists the crews look up,
  // which no stamp shows. A caller that filters nothing between runs (a tool valuing seam
  // after seam) keeps what one run read for the next, while the stamps show nothing changed.
  void keepBetweenRuns() { keepBetweenRuns_ = true; }
  // Between startRun and endRun an engine that kept its area's values in memory does not move
  // the section cursors back to the rows that would have received them: the next engine's own
  // move to its model's first section does (or, for another model, the move to that model), and
  // endRun does for the last. The cursors end where a run that wrote the values leaves them;
  // what hangs beneath the section cursor is reloaded once an area instead of twice.
  struct AreaRows {
    int model = 0, section = 0, assumptions = 0;
  };
  struct Owed {
    TQuarnelDataForm* data = nullptr;
    AreaRows rows;
    QString modelName;  // names a problem in the calculation-error list
  };
  void startRun();
  void endRun();
  bool running() const { return running_; }
  void oweReturn(TQuarnelDataForm& data, const AreaRows& rows, const QString& modelName);
  // What is owed, while the model cursor stands on its model (else it is dropped).
  std::optional<Owed> takeReturn();
  static void returnNow(const Owed& owed);

  // Forgets everything kept and drops a return owed.
  void clear();

 private:
  // The connection's change count over the tables a kept read came from, and the other
  // handles' commits: while both stay, the read would give the same.
  struct Stamp {
    quint64 connection = 0;  // its serial: counts of another connection say nothing here
    quint64 changes = 0;
    qint64 othersVersion = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct CrewsKept {
    Stamp stamp;
    double dwyp = 0, dwya = 0;
    Crews crews;
  };
  struct SharedKept {
    Stamp stamp;
    double coalDensity = 0, partingDensity = 0;
  };
  // Table names in lower case, as SqlConnection::tablesChanges takes them.
  static Stamp stampOf(TQuarnelDataForm& data, const std::vector<std::string>& tables);
  static Stamp modelRowsStamp(TQuarnelDataForm& data);
  static Stamp sectionsStamp(TQuarnelDataForm& data);
  static Stamp costsStamp(TQuarnelDataForm& data);
  std::map<int, std::pair<Stamp, Counts>> counts_;
  std::map<int, CrewsKept> crews_;
  std::map<int, SharedKept> shared_;
  std::map<int, Stamp> costs_;
  bool running_ = false;
  bool keepBetweenRuns_ = false;
  std::optional<Owed> owed_;
};

class TMineModelCalculation {
 public:
  // The engine reads the current records of the mine-data module; the other arguments are the
  // constructor arguments of a run, in the callers' order.
  // A batch run passes what it keeps of its models (see ReuseModelReads); the area's values then
  // stay in memory where that gives the same run (see pushAreaValues).
  TMineModelCalculation(TQuarnelDataForm& data, int HaulID, int TaxID, double AveThickCoal,
                        double AveThickParting, double CoalDensity, double PartingDensity,
                        bool Washed, bool UseAreaValues, TModelReads* batchReads = nullptr);
  // A run on recorded inputs: reads and writes no dataset. ModelName and Washed come from the
  // inputs; the other construction members stay 0.
  explicit TMineModelCalculation(TMineModelInputs inputs);
  // Puts the first section's own values back when the area's values replaced them.
  ~TMineModelCalculation();
  TMineModelCalculation(const TMineModelCalculation&) = delete;
  TMineModelCalculation& operator=(const TMineModelCalculation&) = delete;

  // Runs the whole calculation once.
  void Calculate();
  // Reads kept across the areas of a batch run (may be null: the model is read every time).
  void ReuseModelReads(TModelReads* reads) { modelReads_ = reads; }

  // What the run read (a run on the data modules fills it step by step).
  const TMineModelInputs& Inputs() const { return in_; }

  // --- construction inputs and status ---
  int HaulID;
  int TaxID;
  double AveThickCoal;
  double AveThickParting;
  double CoalDensity;
  double PartingDensity;
  bool Washed;
  bool UseAreaValues;
  QString ModelName;
  double SavedAveInSeamC = 0;
  double SavedAveInSeamP = 0;
  double SavedCoalDensity = 0;
  double SavedPartDensity = 0;
  bool CalcReady = false;
  bool CalcError = false;
  std::int32_t MineTypeID = 0;
  std::uint8_t SectionClass = 0;  // 0 one section, 1 longwall (6, 8), 2 truck-shovel (9, 10, 12)
  bool MultiSection = false;
  bool UseCalculatorCost = false;
  PerSectionCount EquipGroupCount{}, EquipLineCount{};
  PerSectionCount HourlyGroupCount{}, HourlyLineCount{};
  PerSectionCount SalariedGroupCount{}, SalariedLineCount{};

  // --- inputs, tons and the cost statement; [row][column] ---
  std::array<PerColumn, SI::Count> SectionInputs{};
  std::array<PerColumn, ST::Count> SectionTons{};
  double AnnualROMTons(int column) const { return SectionTons[ST::AnnualROMTons][column]; }
  double AnnualWashedTons(int column) const { return SectionTons[ST::AnnualWashedTons][column]; }

  // Indexed by line number 1 to 37; element 0 is unused.
  std::array<TCostLine, 38> CostLines{};
  const TCostCell& Cost(int line, int column) const { return CostLines.at(line)[column]; }
  std::span<const TCostLine> DirectCostLines() const { return lines(1, 13); }
  std::span<const TCostLine> IndirectCostLines() const { return lines(14, 22); }
  std::span<const TCostLine> OtherCostLines() const { return lines(23, 27); }
  std::span<const TCostLine> TaxLines() const { return lines(28, 37); }

  // Lines 25, 26, 36 and 37 of column 0 for a one-section model, of column 3 otherwise.
  double DIInCarRaw = 0, DIInCarRawPerTon = 0;
  double DIInCarWashed = 0, DIInCarWashedPerTon = 0;
  double CostInCarRaw = 0, CostInCarRawPerTon = 0;
  double CostInCarWashed = 0, CostInCarWashedPerTon = 0;

  // --- crews ---
  PerSection HourlyPayroll{}, SalariedPayroll{}, OverheadSalaries{};
  PerSectionCount MechanicCount{}, CompanyCarCount{};
  // [section][MH kind]: daily sums while loading; annual for several sections afterwards.
  std::array<std::array<double, MH::Count>, kSectionCount> SectionManHours{};
  double ProductionManHours = 0, AuxiliaryManHours = 0, SalariedManHours = 0;
  double TonsPerManHour = 0;

  // --- equipment ---
  PerSection AnnualRepairMaint{}, AnnualFuelLube{}, AnnualHourlyDepreciation{},
      AnnualStraightLineDepreciation{}, TotalEquipmentCost{}, TangibleEquipmentCost{},
      DevelopmentAmortization{}, RealPropertyEquipmentCost{};
  // [class][section]: rows 0 to 5 are the useful-life classes (1-3, 4-5, 6-7, 8-10, 11-20 and
  // 21-30 years); row MineLifeCapital is the real property, depreciated over the mine life.
  static constexpr int MineLifeCapital = 6;
  std::array<PerSection, 7> CapitalByLife{};
  std::array<PerSection, 6> TangibleCapitalByLife{};
  double TotalTangibleCapital = 0, TotalRealPropertyCapital = 0;

  // --- report lines and their one-record buffers ---
  TLineMatrix<TEquipmentOperatingLine> EquipmentOperatingLines;
  TLineMatrix<TEquipmentCapitalLine> EquipmentCapitalLines;
  TLineMatrix<TSalariedLine> SalariedLines;
  TLineMatrix<THourlyLine> HourlyLines;
  TEquipmentOperatingLine EquipmentOperatingBuffer;
  TEquipmentCapitalLine EquipmentCapitalBuffer;
  TSalariedLine SalariedLineBuffer;
  THourlyLine HourlyLineBuffer;

  // --- steps of Calculate, in the order it runs them ---
  // CountModelRecords and LoadSection read the model's records (a run on the data modules) and
  // compute on what they read; every other step only computes.
  void InitializeCalculation();
  void CountModelRecords();
  bool LoadSection(int s);
  // Tons (run by LoadSection for the section it loads). The effective stripping ratio; a run on
  // the data modules writes it back into the section's MineData row.
  double UpdateStripRatio(double storedRatio, double pSpreadShift, double oSpreadShift);
  double CalculateCoalTons(int s) const;
  double CalculatePartingTons(int s) const;
  double CalculateDilutionTons(int s) const;
  void CalculateSectionTons(int s);
  double CalculateWashRecovery(int s) const;
  void SumSectionTons(int sections);
  double GetExplosiveQuantity(int s) const;
  // Crews and equipment.
  void CalculateSalariedPayroll(int s);
  void CalculateHourlyPayroll(int s);
  void CalculateEquipment(int s);
  void ClearHourlyLine();
  void ClearSalariedLine();
  void ClearEquipmentLines();
  void SetTonsPerManHour();
  // Preparation plant: cost per ton from the calculator's tables, 0 when they are unusable.
  double CalculatePrepPlantCost();
  // Cost statement of a section; each step runs the next.
  void CalculateDirectCosts(int s);
  void CalculateIndirectCosts(int s);
  void CalculateOtherCosts(int s);
  void CalculateTaxes(int s);
  // The combined mine (several sections only).
  void CombineSections(int lastSection);
  void CombineDirectCosts();
  void CombineIndirectCosts();
  void CombineOtherCosts();
  void CombineTaxes();
  void CopyCostSummary();
  // Amounts from the run's tax table, for the mine type of the current section: the section
  // being loaded, and after loading the last section loaded.
  double GetRoyaltyPerTon() const;
  double GetSMCRAFeePerTon() const;
  double GetFederalRoyaltyPerTon() const;
  double CalculateBlackLungTax(double tons) const;
  double CalculateOtherTax(int s) const;
  double GetSMCRATaxPerTon() const;

 private:
  std::span<const TCostLine> lines(int first, int last) const {
    return std::span<const TCostLine>(CostLines).subspan(static_cast<size_t>(first),
                                                         static_cast<size_t>(last - first + 1));
  }
  void AddError(const QString& message);
  void run();
  // Mine-type classes.
  static std::uint8_t sectionClassOf(int firstSectionType);
  int calculatedSections() const;
  // The computing part of LoadSection, on the section's recorded inputs.
  bool computeSection(int s);
  double defaultPrepPlantCost() const;
  bool usesCalculatorCost(const TMineSectionInputs& section) const;
  void choosePrepPlantSource(int s);
  double prepPlantCostPerTon(int s);
  void setCell(int line, int s, const char* name, long double annual, long double perTon);
  double perRom(int s, long double annual) const;
  double perWashed(int s, long double annual) const;

  // Reading and writing the data modules (MineModelRun.cpp); on recorded inputs the steps of the
  // run that read do nothing.
  void pushAreaValues();
  bool areaValuesCanStayInMemory() const;
  void useAreaValuesRead(TMineSectionInputs& section) const;
  void restoreAreaValues();
  void openMemberQueries();
  void closeMemberQueries();
  void readTablesUsed();
  void readModel();
  void readModelRecords();
  void readSection(int s);
  void readCrews(TMineSectionInputs& section);
  void readPrepPlantFigures(std::int32_t plantId);
  void moveToFirstSection();
  bool stillOnFirstRows();
  void moveToNextSection();
  int readSectionType() const;

  TQuarnelDataForm* data_ = nullptr;  // none for a run on recorded inputs
  TModelReads* modelReads_ = nullptr;
  TMineModelInputs in_;
  int sectionType_ = 0;  // the mine type the tax and tons steps see
  bool constructionFailed_ = false;
  // The first section that holds the area's values while the engine lives.
  bool areaValuesPushed_ = false;
  // The area's values were not written: the reads of the first section (and of the sections a
  // longwall model shares them with) take them in memory.
  bool areaValuesInMemory_ = false;
  // The longwall model's other sections are yet to receive the area's densities.
  bool densitiesToShare_ = false;
  // readModel left the section cursors on the first section, and nothing moved them since.
  bool atFirstSection_ = false;
  // The database's change counts when pushAreaValues left the cursors on the first rows.
  std::optional<std::pair<quint64, qint64>> onFirstRowsSince_;
  int areaModelId_ = 0;
  int areaSectionId_ = 0;
  int areaAssumptionsId_ = 0;
  // Member queries this engine opened (and so closes again).
  std::vector<Dataset*> openedQueries_;
  // Zero-check totals of a model with several sections.
  long double romTotal_ = 0;
  long double washedTotal_ = 0;
};

}  // namespace quarnel
