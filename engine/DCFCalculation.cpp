/*
 * Runs the discounted-cash-flow calculation for the current area row and stores its result.
 * DCFInputsFromMineModel and DCFTablesOf gather the mine model's figures and the data modules'
 * cursors into plain structures. TDCFCalculation then reads the area, seam, tax and debug inputs,
 * derives the area's tons and builds yearly tables. It solves either for the rate of return at the
 * market price or, when the seam asks for NPV instead of IRR, for the threshold price at the
 * hurdle rate. Write stores the area fields, its DCFCal1 record and its yearly records in one
 * transaction. Any error marks the area as failed before it is rethrown.
 */
#include "engine/DCFCalculation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/Messages.h"
#include "data/MineTypes.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/DCFReportLog.h"
#include "engine/FinancialHelpers.h"
#include "engine/MineModelCalculation.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

// The four cost columns that AddExtraYearLineToYearlyReport moves into the new first year; only
// these are stored for that year.
bool isExtraYearColumn(const QString& name) {
  return name == db::DCFYears::Exploration || name == db::DCFYears::AcqCost ||
         name == db::DCFYears::AcqCostPreDev || name == db::DCFYears::DevelopCarried;
}

}  // namespace

// --- inputs from the mine-model engine and the data modules ----------------------------------

TDCFMineModelResult DCFInputsFromMineModel(const TMineModelCalculation& m) {
  TDCFMineModelResult r;
  r.SectionClass = m.SectionClass;
  r.MultiSection = m.MultiSection;
  r.MineTypeID = m.MineTypeID;
  // The thirteen section inputs are picked per column in a fixed order; the engine's table is
  // indexed input-first, and this result is indexed column-first.
  for (int c = 0; c < kColumnCount; ++c) {
    auto row = [&m, c](int i) {
      return m.SectionInputs[static_cast<size_t>(i)][static_cast<size_t>(c)];
    };
    r.SectionInputs[static_cast<size_t>(c)] = {
        row(SI::MineableRR),          row(SI::OutSeamD),           row(SI::DWYP),
        row(SI::SMCRAFeePerTon),      row(SI::HaulCost),           row(SI::CISRailLoadOutCost),
        row(SI::PrepPlantCostPerTon), row(SI::PartingRecoverWash), row(SI::CoalRecoverWash),
        row(SI::CISHoistCostHour),    row(SI::CISExploreResCost),  row(SI::CoalDensity),
        row(SI::PartDensity)};
  }
  for (int s = 0; s < kSectionCount; ++s) {
    const auto su = static_cast<size_t>(s);
    r.AnnualROMTons[su] = m.AnnualROMTons(s);
    auto line = [&m, s](int l) { return m.Cost(l, s).Annual; };
    r.AnnualCosts[su] = {line(3),  line(4),  line(5),  line(6), line(8),
                         line(11), line(13), line(17), line(18)};
    // The engine keeps the capital per life class first and section second; the result swaps the
    // two indexes, so entry [s][k] is the engine's [k][s].
    for (size_t k = 0; k < 7; ++k) r.CapitalByLife[su][k] = m.CapitalByLife[k][su];
    for (size_t k = 0; k < 4; ++k) r.TangibleCapitalByLife[su][k] = m.TangibleCapitalByLife[k][su];
  }
  r.TotalRealPropertyCapital = m.TotalRealPropertyCapital;
  r.ProductionManHours = m.ProductionManHours;
  r.AuxiliaryManHours = m.AuxiliaryManHours;
  return r;
}

TDCFTables DCFTablesOf(TQuarnelDataForm& mineData, TProjectDataForm& projectData) {
  TDCFTables t;
  t.Area = &projectData.AreaT;
  t.Seam = &projectData.SeamT;
  t.DCFCal1 = &projectData.DCFCal1T;
  t.DCFYears = &projectData.DCFYearsT;
  t.ProjectPrefs = &projectData.ProjectPrefsT;
  t.Taxes = &mineData.TaxesT;
  t.MineDataMM = &mineData.MineDataMMT;
  t.Debug = &mineData.DebugT;
  // The lookups capture the data module by reference, so the module must outlive the returned
  // tables.
  t.FindTaxTable = [&mineData](int id) { return mineData.FindTaxTable(id); };
  t.FindHaulCostTable = [&mineData](int id) { return mineData.FindHaulCostTable(id); };
  return t;
}

// --- the engine --------------------------------------------------------------------------------

struct TDCFCalculation::AreaResult {
  // Each field that stays empty is left untouched by Write, so a failed or partial run changes
  // only the fields it sets.
  std::optional<double> IRR, HurdleRate, ThresholdPrice, MarketPrice;
  std::optional<bool> Calculated, LMUOk;
};

TDCFCalculation::TDCFCalculation(const TDCFTables& tables, const TDCFMineModelResult& mineModel,
                                 TDCFReportLog& reportLog, int haulId, int taxId, int mineTypeId)
    : t_(tables),
      mm_(mineModel),
      log_(reportLog),
      unitCode_(mineModel.SectionClass),
      taxId_(taxId),
      haulId_(haulId),
      mineTypeId_(mineTypeId) {
  const Dataset& a = *t_.Area;
  areaId_ = integer(a, db::Area::AreaID);
  mmid_ = integer(a, db::Area::MMID);
  areaName_ = text(a, db::Area::AreaName);
  // ModelName is optional in the area table; a table without it leaves the name empty.
  if (const Field* f = a.findField(db::Area::ModelName)) modelName_ = f->asString();
  geoLocation_ = text(a, db::Area::Geo_Location);
  acres_ = num(a, db::Area::Area);

  // A missing tax table is reported as a warning and table 1 is located instead; taxId_ keeps the
  // requested id.
  if (t_.FindTaxTable && !t_.FindTaxTable(taxId_)) {
    Report(QStringLiteral("Can NOT find the tax table you wanted to use"),
           QStringLiteral("Can NOT find the tax table you wanted to use\r"
                          "Using the default tax table NONE"),
           false);
    // The lookup's result is not checked; whether table 1 exists is left to the lookup.
    t_.FindTaxTable(1);
  }
  if (t_.FindHaulCostTable && !t_.FindHaulCostTable(haulId_)) {
    Report(QStringLiteral("Can NOT find the Haul table you wanted to use"),
           QStringLiteral("Can NOT find the Haul table you wanted to use\r"
                          "Using the default Haul Cost table NONE"),
           false);
    t_.FindHaulCostTable(1);
  }
}

void TDCFCalculation::LogAreaLine(const QString& message, const QString& lmuText,
                                  const QString& tonsText) {
  log_.AddLogLine(areaId_, mmid_, areaName_, message, lmuText, tonsText, modelName_, geoLocation_,
                  acres_);
}

void TDCFCalculation::Report(const QString& logText, const QString& boxText, bool errorBox,
                             const QString& lmuText, const QString& tonsText) {
  // In batch logging every report becomes a line of the area's log; otherwise it is an OK box, an
  // error or a warning as errorBox says.
  if (log_.BatchLogging())
    LogAreaLine(logText, lmuText, tonsText);
  else
    prompts().ask(errorBox ? PromptKind::Error : PromptKind::Warning, PromptButtons::Ok, boxText,
                  {});
}

void TDCFCalculation::LogMineLifeZero(bool withArea) {
  const QString text = QString::fromLatin1(kMineLifeZero);
  const QString blank = QStringLiteral(" ");
  // With the area, the line carries the area's ids, name and model, with a blank location and 0
  // acres; without it, every identity field is blank or 0.
  if (withArea)
    log_.AddLogLine(areaId_, mmid_, areaName_, text, blank, blank, modelName_, blank, 0);
  else
    log_.AddLogLine(0, 0, blank, text, blank, blank, blank, blank, 0);
}

void TDCFCalculation::ReadInputs() {
  const Dataset& a = *t_.Area;
  areaInputs_.MMID = mmid_;
  areaInputs_.Area = acres_;
  areaInputs_.OrgTonsCoal = numOrZero(a, db::Area::OrgTonsCoal);
  areaInputs_.Partings = numOrZero(a, db::Area::Partings);
  areaInputs_.MineLife = numOrZero(a, db::Area::MineLife);
  areaInputs_.UseFractionalLMU = flag(a, db::Area::UseFractionalLMU);
  // The stored tons of up to three units, one row per unit: pure coal, partings and dilution.
  const QString stored[3][3] = {
      {db::Area::PureCoalTons1, db::Area::PartingsTons1, db::Area::DilutionsTons1},
      {db::Area::PureCoalTons2, db::Area::PartingsTons2, db::Area::DilutionsTons2},
      {db::Area::PureCoalTons3, db::Area::PartingsTons3, db::Area::DilutionsTons3}};
  for (int u = 0; u < 3; ++u)
    for (int m = 0; m < 3; ++m) areaInputs_.StoredUnitTons[u][m] = numOrZero(a, stored[u][m]);
  storedIrr_ = numOrZero(a, db::Area::IRR);

  hurdleRate_ = numOrZero(*t_.Seam, db::Seam::HurdleRate);
  // A set NPVNotIRR flag selects the threshold-price search instead of the rate of return.
  thresholdMode_ = flag(*t_.Seam, db::Seam::NPVNotIRR);

  yearly_.Tax = ReadTaxRates(*t_.Taxes);

  int sectionType = 0;
  // Without a section assumptions row the section type is 0, which is then checked against the
  // surface types like any other code.
  if (t_.MineDataMM && t_.MineDataMM->active() && !t_.MineDataMM->isEmpty())
    sectionType = integer(*t_.MineDataMM, db::MineDataMM::MineTypeID);
  yearly_.SurfaceBlackLung = MineType::Surface.contains(sectionType);

  // The debug capital applies only when the application's debug switch is on and a debug row
  // exists.
  debugOn_ = appState().debugData && t_.Debug && t_.Debug->active() && !t_.Debug->isEmpty();
  if (debugOn_) {
    const Dataset& d = *t_.Debug;
    debug_ = {numOrZero(d, db::Debug::Y3CM),        numOrZero(d, db::Debug::Y5CM),
              numOrZero(d, db::Debug::Y7CM),        numOrZero(d, db::Debug::Y10CM),
              numOrZero(d, db::Debug::YMLCM),       numOrZero(d, db::Debug::Y3LW),
              numOrZero(d, db::Debug::Y5LW),        numOrZero(d, db::Debug::Y7LW),
              numOrZero(d, db::Debug::Y10LW),       numOrZero(d, db::Debug::YMLLW),
              numOrZero(d, db::Debug::TotRealProp), numOrZero(d, db::Debug::STCM),
              numOrZero(d, db::Debug::EOMCM),       numOrZero(d, db::Debug::STLW),
              numOrZero(d, db::Debug::EOMLW)};
  }
}

void TDCFCalculation::SetNumDataBaseRecords() {
  // Each schedule needs the mine life in units, so this runs only after ComputeAreaTons has filled
  // tons_.
  auto scheduleFor = [this](int mineType) {
    double start = 0;
    int percent = 0;
    // Every mine type has its row; a type without one (not a valid code) has no ramp.
    if (t_.ProjectPrefs->locate(db::ProjectPrefs::MineTypeID, {mineType})) {
      start = numOrZero(*t_.ProjectPrefs, db::ProjectPrefs::YearsStartProd);
      percent = integer(*t_.ProjectPrefs, db::ProjectPrefs::FirstYearProdPercent);
    }
    return MakeUnitSchedule(start, percent, tons_.MineLifeLPU);
  };
  auto& s = yearly_.Schedules;
  s = {};
  if (unitCode_ == 0) {
    s[0] = scheduleFor(mineTypeId_);
    yearly_.NumYears = s[0].UnitYears;
  } else {
    // A model of two sections is a longwall, of three a truck-shovel-and-dragline. Each section
    // has its type's ramp, the later ones read first; the area takes the first section's type.
    const std::span<const int> types = unitCode_ == 1
                                           ? std::span<const int>(MineType::LongwallSections)
                                           : std::span<const int>(MineType::TSDraglineSections);
    // The later sections are located first and section 0 last, so the preferences cursor ends on
    // the first section's row.
    for (size_t u = 1; u < types.size(); ++u) s[u] = scheduleFor(types[u]);
    s[0] = scheduleFor(types[0]);
    mineTypeId_ = types[0];
    // The table runs as long as the longest section: units of 12 and 14 years give 14 years.
    yearly_.NumYears = 0;
    for (size_t u = 0; u < types.size(); ++u)
      yearly_.NumYears = std::max(yearly_.NumYears, s[u].UnitYears);
  }
}

bool TDCFCalculation::FillYearlyTable(double salesPrice, double carryRate) {
  // Logged on every call, so every trial of a search without a mine life adds a line.
  if (tons_.MineLifeLPU == 0) LogMineLifeZero(true);
  // The schedules do not depend on the price: read the ramps once per run.
  if (!schedulesRead_) {
    SetNumDataBaseRecords();
    schedulesRead_ = true;
  }
  // A table of 100 years or more is refused: the run reports it and the caller stores a failure.
  if (yearly_.NumYears >= 100) {
    const QString text =
        QStringLiteral("ERROR -- Fractional LPU could not be calculated.  Needed ") +
        QString::number(yearly_.NumYears) + QStringLiteral(" years to mine all coal");
    Report(text, text + QStringLiteral(" for this area"), false);
    return false;
  }
  BuildTable(salesPrice, carryRate);
  return true;
}

void TDCFCalculation::BuildTable(double salesPrice, double carryRate) {
  table_ = BuildYearlyTable(yearly_, salesPrice, carryRate, salvage_);
  tableBuilt_ = true;
  tablePrice_ = salesPrice;
  // trials_ counts every table built in the run, quiet trials included.
  ++trials_;
  // A value too large for a double is an arithmetic error of the run, never a stored result.
  for (const TDCFYear& y : table_.Years)
    if (!std::isfinite(y.AfterTaxIncome)) throw EOverflow();
  if (!std::isfinite(SalvageTotal(salvage_))) throw EOverflow();
}

std::optional<double> TDCFCalculation::NpvOfTable() {
  cashFlow_ = CashFlowOf(table_, SalvageTotal(salvage_));
  try {
    // The entries after the salvage are 0 and add exactly 0, so the search discounts only the
    // table's own entries, unless the discount factor of entry 100 could leave the range of
    // the arithmetic (an absurd hurdle rate), where the routine must fail as on all 100.
    const long double factor = std::fabs(1 + static_cast<long double>(hurdleRate_) / 100);
    // Example: a hurdle of 10% gives a factor of 1.1, so only the table's years are discounted; a
    // hurdle of -100% gives 0, below 1e-30, so all 100 entries are used and the routine fails.
    const size_t used = factor > 1e-30L && factor < 1e30L
                            ? std::min(table_.Years.size(), cashFlow_.size())
                            : cashFlow_.size();
    return static_cast<double>(
        NpvOfValues(hurdleRate_ / 100, std::span<const double>(cashFlow_.data(), used)));
  } catch (const std::exception&) {
    // The caller decides whether the failure is reported; QuietTrial passes it on silently.
    return std::nullopt;
  }
}

double TDCFCalculation::CalculateNPV() {
  if (const std::optional<double> npv = NpvOfTable()) return *npv;
  // The search may try many prices; one message per run is enough.
  if (!npvErrorReported_) {
    npvErrorReported_ = true;
    Report(QStringLiteral("Error in Calculating NPV"), QStringLiteral("Error in Calculating NPV"),
           true);
  }
  // kDCFFailure stands in for the NPV, so the search sees the failure as a value.
  return kDCFFailure;
}

// The silent trial of the threshold search: each case that would log, report or stop the run
// returns empty instead, leaving the loud trial to handle it.
std::optional<double> TDCFCalculation::QuietTrial(double price, double carryRate) {
  // Without a mine life every table logs; 100 years or more stop the run.
  if (tons_.MineLifeLPU == 0) return std::nullopt;
  if (!schedulesRead_) {
    SetNumDataBaseRecords();
    schedulesRead_ = true;
  }
  if (yearly_.NumYears >= 100) return std::nullopt;
  trialPrice_ = price;
  try {
    BuildTable(price, carryRate);
  } catch (const EOverflow&) {
    return std::nullopt;
  }
  return NpvOfTable();
}

double TDCFCalculation::CalculateIRR() {
  cashFlow_ = CashFlowOf(table_, SalvageTotal(salvage_));
  try {
    // The IRR routine starts from a guess of 0 and returns a fraction; the result is stored in
    // percent, so 0.125 becomes 12.5.
    return static_cast<double>(IrrOfValues(std::span<const double>(cashFlow_), 0) * 100);
  } catch (const std::exception&) {
    Report(QStringLiteral("Error in Calculating IRR"), QStringLiteral("Error in Calculating IRR"),
           true);
    return kDCFFailure;
  }
}

void TDCFCalculation::AddExtraYearLineToYearlyReport() {
  // A new year 1 takes the exploration and acquisition costs of the former year 1.
  for (TDCFYear& y : table_.Years) ++y.Year;
  TDCFYear first;
  first.Year = 1;
  if (!table_.Years.empty()) {
    TDCFYear& old = table_.Years.front();
    // Swapping leaves the former first year with the defaults of a new TDCFYear in these four
    // fields, so each cost is counted once.
    std::swap(first.Exploration, old.Exploration);
    std::swap(first.AcqCost, old.AcqCost);
    std::swap(first.AcqCostPreDev, old.AcqCostPreDev);
    std::swap(first.DevelopCarried, old.DevelopCarried);
  }
  // On an empty table the inserted year 1 holds only defaults.
  table_.Years.insert(table_.Years.begin(), first);
  extraYear_ = true;
}

void TDCFCalculation::Write(const AreaResult& result, bool writeYears, bool writeSalvage) {
  Dataset& area = *t_.Area;
  Dataset& cal = *t_.DCFCal1;
  // The area row, its DCFCal1 record and its yearly records are committed together or not at all.
  Transaction tx(*area.database());

  // A value that is not finite throws before the commit, so none of the three tables takes a
  // partial result.
  auto setF = [](Dataset& ds, const QString& name, double v) {
    if (!std::isfinite(v)) throw EOverflow();
    ds.fieldByName(name).setAsFloat(v);
  };
  area.edit();
  setF(area, db::Area::AveThickCoal, tons_.AveThickCoal);
  setF(area, db::Area::AveThickParting, tons_.AveThickParting);
  setF(area, db::Area::MineHieght, tons_.MineHieght);
  // The unit, life-of-mine and LMUOk groups are stored only when ComputeAreaTons marked them as
  // computed.
  if (tons_.UnitsWritten) {
    for (int u = 0; u < 3; ++u) {
      const QString n = QString::number(u + 1);
      setF(area, QStringLiteral("ROMFact") + n, tons_.ROMFact[u]);
      setF(area, QStringLiteral("PureCoalTons") + n, tons_.UnitTons[u][kCoal]);
      setF(area, QStringLiteral("PartingsTons") + n, tons_.UnitTons[u][kParting]);
      setF(area, QStringLiteral("DilutionsTons") + n, tons_.UnitTons[u][kDilution]);
    }
    setFlag(area, db::Area::IsLongWall, tons_.IsLongWall);
  }
  if (tons_.LOMWritten) {
    setF(area, db::Area::LOMAcres, tons_.LOMAcres);
    setF(area, db::Area::CoalPtDilLMU, tons_.CoalPtDilLMU);
    setF(area, db::Area::LOMCoalTons, tons_.LOMCoalTons);
    setF(area, db::Area::LOMPartingTons, tons_.LOMPartingTons);
    setF(area, db::Area::LOMDilutionTons, tons_.LOMDilutionTons);
  }
  if (tons_.LMUOkWritten) setFlag(area, db::Area::LMUOk, tons_.LMUOk);
  if (result.IRR) setF(area, db::Area::IRR, *result.IRR);
  if (result.HurdleRate) setF(area, db::Area::HurdleRate, *result.HurdleRate);
  if (result.ThresholdPrice) setF(area, db::Area::ThresholdPrice, *result.ThresholdPrice);
  if (result.MarketPrice) setF(area, db::Area::MarketPrice, *result.MarketPrice);
  if (result.Calculated) setFlag(area, db::Area::Calculated, *result.Calculated);
  // Set after tons_.LMUOk, so when both are present the result's flag is the one posted.
  if (result.LMUOk) setFlag(area, db::Area::LMUOk, *result.LMUOk);
  area.post();

  cal.edit();  // inserts the area's record when it has none
  for (const auto& [name, value] : tons_.DCFCal1) setF(cal, name, value);
  // The hours stored are the production and auxiliary man-hours of the mine model added together.
  setF(cal, db::DCFCal1::YearlyHoursWorked, mm_.ProductionManHours + mm_.AuxiliaryManHours);
  if (writeSalvage) setF(cal, db::DCFCal1::Salvage, SalvageTotal(salvage_));
  cal.post();

  if (writeYears) WriteYears();
  tx.commit();
}

void TDCFCalculation::WriteYears() {
  Dataset& years = *t_.DCFYears;
  years.checkBrowseMode();
  Table* table = dynamic_cast<Table*>(&years);
  const auto& columns = DCFYearColumns();
  if (!table) {
    // Any other dataset: record by record through its own events.
    years.first();
    while (!years.isEmpty()) years.remove();
    for (size_t i = 0; i < table_.Years.size(); ++i) {
      const TDCFYear& y = table_.Years[i];
      years.append();
      setInteger(years, db::DCFYears::Year, y.Year);
      for (const auto& c : columns)
        if (!(extraYear_ && i == 0) || isExtraYearColumn(c.name))
          years.fieldByName(c.name).setAsFloat(c.value(y));
      years.post();
    }
    years.first();
    return;
  }
  // The yearly records carry no rules of their own, so the table is rewritten with one
  // prepared statement instead of a cursor insert per record: the threshold search stores
  // its last table in a fraction of the time. The cursor is refreshed afterwards.
  SqlConnection& conn = table->database()->connection();
  const Dataset& area = *t_.Area;
  const QVariant seamId = area.fieldByName(db::Area::SeamID).value();
  const QVariant resId = area.fieldByName(db::Area::AreaID).value();
  // The statement texts depend only on the table's name: made once, not once per area.
  struct Texts {
    QString table, remove, insert;
  };
  // thread_local keeps one cached text per thread, rebuilt only when the table name changes.
  thread_local Texts texts;
  if (texts.table != table->tableName()) {
    const QString name = quoteIdent(table->tableName());
    // The first three columns are bound by position (SeamID 1, ResID 2, Year 3); column c of the
    // list goes to position c + 4.
    QStringList cols = {db::DCFYears::SeamID, db::DCFYears::ResID, db::DCFYears::Year};
    for (const auto& c : columns) cols << quoteIdent(c.name);
    texts = {table->tableName(),
             QStringLiteral("DELETE FROM %1 WHERE SeamID = ? AND ResID = ?").arg(name),
             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(name, cols.join(QStringLiteral(", ")),
                      QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")))};
  }
  // The area's AreaID is its ResID in the yearly table; all its earlier years go before the new
  // ones are inserted.
  conn.execute(texts.remove, {seamId, resId});
  // A statement taken from the cache or newly prepared has every value unbound; the rows after
  // the first bind every value, so the values stay bound from row to row.
  SqlStatement insert(conn, texts.insert);
  insert.bind(1, seamId);
  insert.bind(2, resId);
  for (size_t i = 0; i < table_.Years.size(); ++i) {
    const TDCFYear& y = table_.Years[i];
    insert.bind(3, y.Year);
    const bool extra = extraYear_ && i == 0;
    for (size_t c = 0; c < columns.size(); ++c) {
      // The extra first year holds only the costs moved into it; its other fields stay empty.
      if (extra && !isExtraYearColumn(columns[c].name)) continue;
      const double v = columns[c].value(y);
      if (!std::isfinite(v)) throw EOverflow();
      insert.bind(static_cast<int>(c) + 4, v);
    }
    insert.step();
    // rewind lets the same statement insert the next year with the values already bound.
    insert.rewind();
  }
  // Without a refresh the cursor may still show the records from before the rewrite.
  if (!t_.RefreshYearsCursor) return;
  years.refresh();
  years.first();
}

TDCFCalculation::AreaResult TDCFCalculation::Failed(bool thresholdMode) {
  AreaResult r;
  // The failed figure goes to the searched value: IRR in rate mode, ThresholdPrice in threshold
  // mode; the other is stored as 0.
  r.IRR = thresholdMode ? 0 : kDCFFailure;
  r.ThresholdPrice = thresholdMode ? kDCFFailure : 0;
  r.Calculated = false;
  return r;
}

void TDCFCalculation::MarkFailed(bool thresholdMode) {
  Dataset& area = *t_.Area;
  const AreaResult r = Failed(thresholdMode);
  // An edit left open by the failed run is dropped first, so only these three fields are posted.
  area.cancel();
  Transaction tx(*area.database());
  area.edit();
  setNum(area, db::Area::IRR, *r.IRR);
  setNum(area, db::Area::ThresholdPrice, *r.ThresholdPrice);
  setFlag(area, db::Area::Calculated, *r.Calculated);
  area.post();
  tx.commit();
}

void TDCFCalculation::CalculateDCF() {
  // The per-run state is reset, so one object can run the calculation again.
  salvage_ = {};
  schedulesRead_ = false;
  tableBuilt_ = false;
  extraYear_ = false;
  trials_ = 0;
  npvErrorReported_ = false;
  trialPrice_ = 0;
  try {
    ReadInputs();
    // The debug capital replaces the mine model's before the tons are derived from it.
    if (debugOn_) ApplyDebugCapital(mm_, debug_);
    tons_ = ComputeAreaTons(areaInputs_, mm_, debugOn_ ? &debug_ : nullptr);
    // Each notice is reported in the order ComputeAreaTons raised it; none stops the run.
    for (TDCFAreaTons::Notice n : tons_.Notices) {
      switch (n) {
        case TDCFAreaTons::Notice::NoCoalInPlace: {
          const QString text =
              QStringLiteral("Error: Number of LMU\"s is < 1.  Your Total in place coal is 0 tons");
          Report(text, text, true);
          break;
        }
        case TDCFAreaTons::Notice::MineLifeZero:
          LogMineLifeZero(false);
          // A zero mine life also goes into the calculation-error list, whatever the logging mode.
          calcErrors().add(QStringLiteral("Area: ") + areaName_ + QStringLiteral(" -- ") +
                           QString::fromLatin1(kMineLifeZero));
          break;
        case TDCFAreaTons::Notice::FractionTooSmall: {
          const QString text =
              QStringLiteral("Not enough coal to be mined in fractional part of LPU.");
          Report(text, text, false, FormatThousands(tons_.LMUQuotient, 10, 2),
                 FormatThousands(tons_.FractionTons, 20, 0));
          break;
        }
      }
    }

    yearly_.UnitCode = unitCode_;
    yearly_.ThresholdMode = thresholdMode_;
    yearly_.MineModel = mm_;
    yearly_.MineLifeLPU = tons_.MineLifeLPU;
    yearly_.InPlacePerYear = tons_.InPlacePerYear;
    yearly_.UnitTonsPerYear = tons_.UnitTonsPerYear;
    yearly_.UnitOM = tons_.StoredOM;
    yearly_.UnitSalesTaxItem = tons_.StoredSalesTaxItem;

    AreaResult result;
    if (!thresholdMode_) {
      // Rate of return. The first pass carries year 1 at the area's stored rate; a stored
      // failure (or any rate at or below -100%) would make that carry absurd, so it starts
      // from 0 instead.
      const double seed = storedIrr_ <= -100 ? 0 : storedIrr_ / 100;
      if (!FillYearlyTable(yearly_.Tax.MarketTon, seed)) {
        // No table was built, so neither the years nor the salvage are written.
        Write(Failed(false), false, false);
        return;
      }
      const double irr = CalculateIRR();
      result.IRR = irr;
      // With fewer than one LMU or a failed first IRR, only the first IRR and Calculated false are
      // stored.
      if (tons_.LMUCount < 1 || irr == kDCFFailure) {
        result.Calculated = false;
      } else {
        // The second pass carries year 1 at the first pass's rate, so the stored IRR reflects its
        // own carry.
        if (!FillYearlyTable(yearly_.Tax.MarketTon, irr / 100)) {
          // The first pass's table is still in table_, so its years are written with the failure.
          Write(Failed(false), true, false);
          return;
        }
        const double second = CalculateIRR();
        result.HurdleRate = 0;
        result.ThresholdPrice = 0;
        result.IRR = second;
        result.Calculated = second != kDCFFailure;
        result.MarketPrice = yearly_.Tax.MarketTon;
      }
    } else if (tons_.LMUCount == 0) {
      result.HurdleRate = 0;
      result.ThresholdPrice = 0;
      result.IRR = 0;
      result.MarketPrice = 0;
      result.Calculated = true;
      result.LMUOk = false;
    } else {
      // Thrown only by the loud trial, to leave the search when a table would need 100 years or
      // more.
      struct TooManyYears {};
      const double carry = hurdleRate_ / 100;
      TThresholdSearch search;
      try {
        search = SearchThresholdPrice([&](double price) { return QuietTrial(price, carry); },
                                      [&](double price) {
                                        trialPrice_ = price;
                                        if (!FillYearlyTable(price, carry)) throw TooManyYears{};
                                        return CalculateNPV();
                                      });
      } catch (const TooManyYears&) {
        Write(Failed(true), false, false);
        return;
      }
      // The stored table is the one of the stepwise search's last trial, built without error
      // before; the search may have built others after it.
      if (tablePrice_ != search.lastTrial) {
        BuildTable(search.lastTrial, carry);
        cashFlow_ = CashFlowOf(table_, SalvageTotal(salvage_));
      }
      trialPrice_ = search.price;
      // Hitting the trial limit stores a failure with the last trial's years.
      if (search.outcome == TThresholdSearch::Outcome::TrialLimit) {
        Report(QString::fromLatin1(kREP27), QString::fromLatin1(kREP27), true);
        Write(Failed(true), true, false);
        return;
      }
      result.HurdleRate = hurdleRate_;
      result.ThresholdPrice = trialPrice_;
      result.IRR = 0;
      result.MarketPrice = 0;
      result.Calculated = true;
      // The extra first year is added only after a stepwise search.
      if (search.outcome == TThresholdSearch::Outcome::Searched) AddExtraYearLineToYearlyReport();
    }
    // The years are written only when some table was built in this run; the salvage always is.
    Write(result, tableBuilt_, true);
  } catch (...) {
    // The area must not keep an earlier result; the caller records the error itself.
    const std::exception_ptr error = std::current_exception();
    // The message is taken from a dataset error, a standard exception or left as the default text.
    QString what = QStringLiteral("unknown error");
    try {
      std::rethrow_exception(error);
    } catch (const DatasetError& e) {
      what = e.message();
    } catch (const std::exception& e) {
      what = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    // Marking the area failed and reporting can fail too; that second error is swallowed so the
    // first one still reaches the caller.
    try {
      MarkFailed(thresholdMode_);
      const QString text = QStringLiteral("Error in calculating the DCF: ") + what;
      Report(text, text, true);
      // Set only when the failure was stored and reported, so the caller can tell whether it still
      // has to record it.
      failureRecorded_ = true;
    } catch (...) {
      // The caller sees the first error; that it could not be recorded is FailureRecorded's.
    }
    std::rethrow_exception(error);
  }
}

}  // namespace quarnel
