#include "engine/DCFCalculatorRun.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/AreaCostRecalculation.h"
#include "engine/DCFCalculation.h"
#include "engine/DCFReportLog.h"
#include "engine/FinancialHelpers.h"
#include "engine/GeneralLog.h"
#include "engine/MineModelCalculation.h"
#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

const QString kBlank = QStringLiteral(" ");

const char kTaxMissingLog[] = "Mine Model Can Not be calculated--Can\"t find tax table";
const char kTaxMissingBox[] =
    "Can NOT find the tax table you wanted to use\rYou must go back and enter a tax table!";
const char kHaulMissingLog[] = "Mine Model Can Not be calculated--Can\"t find haul cost table";
const char kHaulMissingBox[] =
    "Can NOT find the Haul table you wanted to use\rYou must go back and enter a Haul Cost "
    "table!";
const char kModelMissingLog[] = "Mine Model Can Not be calculated--can\"t find Mine Model";
const char kModelMissingBox[] =
    "Can NOT find the Mine Model you wanted to use\rYou must go back and enter a Mine Model!";
const char kRunFailedLog[] =
    "Mine Model Can Not be calculated--check for tax, haul, mine model, Area, and tons of coal";
const char kRunFailedBox[] =
    "Mine Model can not be calculated for this area!\rCheck data entered for area.  Must have an "
    "Area, Tons of coal,\rMine Model, Tax Table, and Haul Cost Table";

// A run lifts the area filter, so that a post of a field the filter tests cannot move the
// cursor to another area. Afterwards the filter is back and the cursor stays on the current
// area when the filter still passes it; a pending edit there is the remains of a failed step
// and is cancelled, not posted.
constexpr unsigned kFilterLift = CursorRestore::CancelEdit | CursorRestore::Filter;

// The dataset's current row has this key.
bool onRow(const Dataset& ds, const QString& keyField, int key) {
  return ds.active() && !ds.isEmpty() && !editing(ds) && integer(ds, keyField) == key;
}

}  // namespace

// The state of one button's run: set on entry, cleared however the run ends.
class TDCFCalculatorRun::RunScope {
 public:
  explicit RunScope(TDCFCalculatorRun& run) : run_(run) {
    run_.runInProgress_ = true;
    run_.modelReads_->startRun();
    if (run_.onCalculating) run_.onCalculating(true);
  }
  ~RunScope() {
    run_.modelReads_->endRun();  // the section cursors back where the run found them
    if (run_.onCalculating) run_.onCalculating(false);
    run_.setModelProgress(0);
    run_.runInProgress_ = false;
    run_.generalLog_.Dump();
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  TDCFCalculatorRun& run_;
};

TDCFCalculatorRun::TDCFCalculatorRun(TQuarnelDataForm& mineData, TProjectDataForm& projectData,
                                     TDCFReportLog& reportLog, TGeneralLog& generalLog)
    : mineData_(mineData),
      projectData_(projectData),
      reportLog_(reportLog),
      generalLog_(generalLog),
      modelReads_(std::make_unique<TModelReads>()) {
  generalLog_.runInProgress = [this] { return runInProgress_; };
}

void TDCFCalculatorRun::KeepModelReadsBetweenRuns() { modelReads_->keepBetweenRuns(); }

TDCFCalculatorRun::~TDCFCalculatorRun() {
  generalLog_.runInProgress = nullptr;
  freeEngines();
}

// --- buttons ---------------------------------------------------------------------------------

void TDCFCalculatorRun::CalculateCurrentArea(bool fractional) {
  if (runInProgress_) return;
  openDatasets();
  Dataset& area = projectData_.AreaT;
  area.checkBrowseMode();
  if (area.isEmpty()) {
    prompts().error(QString::fromLatin1(kNoAreasToCalculate));
    return;
  }
  RunScope scope(*this);
  const int areaId = currentAreaId();
  const CursorRestore lift(area, kFilterLift);
  area.setFiltered(false);
  positionOnArea(areaId);
  logAreaId();
  Transaction tx(*area.database());  // the area's writes in one commit
  setUseFractionalLMU(fractional);
  CalDCFReport();
  tx.commit();
}

void TDCFCalculatorRun::CalculateAllAreas() {
  if (runInProgress_) return;
  openDatasets();
  Dataset& area = projectData_.AreaT;
  area.checkBrowseMode();
  RunScope scope(*this);
  areasNotValued_ = 0;
  // The areas' yearly records are written without reading them back into DCFYearsT, and the
  // cursor does not follow the area from one area to the next. It is read once when the run
  // ends, however it ends, after the area's position is back.
  struct YearsCursorAtEnd {
    TDCFCalculatorRun& run;
    // Let go after the refresh below, which reads the rows of the area the cursor follows.
    FollowingOff held;
    explicit YearsCursorAtEnd(TDCFCalculatorRun& r) : run(r), held(r.projectData_.DCFYearsT) {
      run.allAreasRun_ = true;
    }
    ~YearsCursorAtEnd() {
      run.allAreasRun_ = false;
      try {
        Dataset& years = run.projectData_.DCFYearsT;
        if (years.active() && !editing(years)) {
          years.refresh();
          years.first();
        }
      } catch (...) {
        logDroppedError("Reading the yearly records after a run");
      }
    }
    YearsCursorAtEnd(const YearsCursorAtEnd&) = delete;
    YearsCursorAtEnd& operator=(const YearsCursorAtEnd&) = delete;
  } yearsAtEnd{*this};
  if (onAreaProgress) onAreaProgress(0, 0);

  reportLog_.StartLog();
  auto heading = [this](const QString& text) {
    reportLog_.AddLogLine(-1, -1, kBlank, text, kBlank, kBlank, kBlank, kBlank, 0);
  };
  heading(QStringLiteral("Report Begin"));
  heading(QStringLiteral("   Project: ") + text(projectData_.ProjectT, db::Project::ProjectName));
  heading(QStringLiteral("   Seam: ") + text(projectData_.SeamT, db::Seam::SeamName));

  // The keys first: valuing an area may take it out of the filter.
  std::vector<int> keys;
  const int idColumn = fieldIndex(area, db::Area::AreaID);
  const int count = area.recordCount();
  keys.reserve(static_cast<size_t>(count));
  for (int row = 0; row < count; ++row) keys.push_back(area.valueAt(row, idColumn).toInt());
  const int maximum = static_cast<int>(keys.size());
  if (onAreaProgress) onAreaProgress(0, maximum);

  // The areas valued and stored, counted as their group commits; the others are told at the
  // end, in one line of the log that is always written, whether or not their own lines could be
  // stored.
  int stored = 0;
  QString firstFailure;
  const auto failed = [&firstFailure](const QString& why) {
    if (firstFailure.isEmpty()) firstFailure = why;
  };
  const auto tellShortfall = [&] {
    areasNotValued_ = maximum - stored;
    if (areasNotValued_ > 0)
      heading(QStringLiteral("   Areas not valued: %1 of %2 (first failure: %3)")
                  .arg(areasNotValued_)
                  .arg(maximum)
                  .arg(firstFailure));
  };
  try {
    // Each area is still stored whole or not at all, but the run does not wait for the disk
    // once per area.
    const BatchCommits batch(*area.database());
    const CursorRestore lift(area, kFilterLift);
    area.setFiltered(false);
    // Areas are committed a hundred at a time, each inside its own savepoint: a failed area is
    // rolled back alone and a kill leaves every area valued whole or as it was, but the log is
    // written once per group instead of once per area. Areas done are committed also when the
    // run ends by an error.
    struct GroupCommits {
      Database& db;
      int& stored;
      std::optional<Transaction> open;
      int areas = 0, valued = 0;
      void begin() {
        if (!open) open.emplace(db);
      }
      void areaDone(bool wasValued) {
        if (wasValued) ++valued;
        if (++areas >= 100) commit();
      }
      void commit() {
        if (open) open->commit();
        open.reset();
        stored += std::exchange(valued, 0);
        areas = 0;
      }
      ~GroupCommits() {
        try {
          commit();
        } catch (...) {
          logDroppedError("Storing the areas valued last");
        }
      }
    } group{*area.database(), stored, {}};
    int position = 0;
    for (const int id : keys) {
      ++position;
      if (!positionOnArea(id)) {  // deleted since the keys were collected
        failed(QStringLiteral("area %1 is no longer there").arg(id));
        continue;
      }
      if (onAreaProgress) onAreaProgress(position, maximum);
      group.begin();
      // Each area in a savepoint of its own: its many small writes go together, and a failure
      // leaves the area as it was.
      Transaction tx(*area.database());
      QString failure;
      try {
        logAreaId();
        const bool valued = CalStandardLPU();
        positionOnArea(id);
        logAreaId();
        if (valued && !flag(projectData_.AreaT, db::Area::LMUOk)) {
          logAreaId();
          CalFractionalLPU();
        }
      } catch (...) {
        // One area's failure must not end the batch: the area gets a line saying why.
        failure = currentErrorMessage();
        failed(failure);
        freeEngines();
        for (Dataset* ds :
             {static_cast<Dataset*>(&projectData_.AreaT),
              static_cast<Dataset*>(&projectData_.DCFCal1T), static_cast<Dataset*>(&mineData_.MMT)})
          if (editing(*ds)) ds->cancel();
        generalLog_.WriteText(QStringLiteral("//// Error AreaID: %1  Log file Number: %2")
                                  .arg(id)
                                  .arg(generalLog_.LogFileNumber()));
        generalLog_.Dump();
      }
      if (!failure.isEmpty()) {
        // Reporting the failure must not end the batch either.
        try {
          if (positionOnArea(id))
            logAreaLine(QStringLiteral("Error in calculating the area: ") + failure);
        } catch (...) {
          generalLog_.WriteText(
              QStringLiteral("//// Not logged AreaID: %1  %2").arg(id).arg(currentErrorMessage()));
        }
      }
      tx.commit();
      group.areaDone(failure.isEmpty());
    }
    group.commit();
  } catch (...) {
    failed(currentErrorMessage());
    tellShortfall();
    throw;
  }
  tellShortfall();

  heading(QStringLiteral("Report Finished"));
  reportLog_.StopLog();
  if (onAreaProgress) onAreaProgress(0, maximum);
}

// --- steps -----------------------------------------------------------------------------------

bool TDCFCalculatorRun::CalStandardLPU() {
  setUseFractionalLMU(false);
  return CalDCFReport();
}

bool TDCFCalculatorRun::CalFractionalLPU() {
  setUseFractionalLMU(true);
  return CalDCFReport();
}

bool TDCFCalculatorRun::CalDCFReport() {
  openDatasets();
  Dataset& area = projectData_.AreaT;
  // A table already on the wanted row stays: moving there again would reload everything
  // beneath it (for a model: its sections, crews and equipment) once per area.
  const int taxId = integer(area, db::Area::TaxID);
  if (!(onRow(mineData_.TaxesT, db::Taxes::TaxID, taxId) || mineData_.FindTaxTable(taxId))) {
    reportAreaFailure(kTaxMissingLog, kTaxMissingBox, false);
    return false;
  }
  const int haulId = integer(area, db::Area::HaulID);
  if (!(onRow(mineData_.HaulCostT, db::HaulCost::HaulID, haulId) ||
        mineData_.FindHaulCostTable(haulId))) {
    reportAreaFailure(kHaulMissingLog, kHaulMissingBox, false);
    return false;
  }
  const int mmid = integer(area, db::Area::MMID);
  if (!(onRow(mineData_.MMT, db::MineModel::MMID, mmid) || mineData_.FindMineModel(mmid))) {
    reportAreaFailure(kModelMissingLog, kModelMissingBox, false);
    return false;
  }
  if (!CheckReportData()) return false;

  generalLog_.WriteCode(0, 0, 0, 0);
  if (!CalAreaMineModel()) {
    reportAreaFailure(kRunFailedLog, kRunFailedBox, true);
    freeEngines();
    return false;
  }

  // From here the engines are freed however the work ends.
  struct Free {
    TDCFCalculatorRun& run;
    ~Free() {
      run.generalLog_.WriteCode(0, 2, 0, 0);
      run.freeEngines();
    }
  } free{*this};

  const int areaId = currentAreaId();
  Dataset& cal = projectData_.DCFCal1T;
  if (cal.isEmpty()) {
    cal.append();  // SeamID and ResID come from the area
    cal.post();
  }
  Table& years = projectData_.DCFYearsT;
  // Inside Calculate All the cursor may not show what an earlier pass over this area wrote.
  if (allAreasRun_ || !years.isEmpty()) {
    // The yearly records carry no rules of their own: one statement, then the cursor again.
    years.database()->connection().execute(
        QStringLiteral("DELETE FROM DCFYears WHERE SeamID = ? AND ResID = ?"),
        {area.fieldByName(db::Area::SeamID).value(), areaId});
    if (!allAreasRun_) years.refresh();
  }

  generalLog_.WriteCode(0, 1, 0, 0);
  try {
    TDCFTables tables = DCFTablesOf(mineData_, projectData_);
    tables.RefreshYearsCursor = !allAreasRun_;
    dcfEngine_ = std::make_unique<TDCFCalculation>(
        tables, DCFInputsFromMineModel(*mineModelResult_), reportLog_,
        integer(area, db::Area::HaulID), integer(area, db::Area::TaxID),
        mineModelResult_->MineTypeID);
    dcfEngine_->CalculateDCF();
  } catch (...) {
    // The engine has marked the area failed and said why; the trace keeps the rest. Where it
    // could not (it failed before it ran, or storing the failure failed too), the error goes on
    // to the caller, so that the area is not left as if valued.
    generalLog_.WriteText(QStringLiteral("//// Error AreaID: %1  Log file Number: %2")
                              .arg(areaId)
                              .arg(generalLog_.LogFileNumber()));
    generalLog_.Dump();
    if (!dcfEngine_ || !dcfEngine_->FailureRecorded()) throw;
  }
  return true;
}

bool TDCFCalculatorRun::CheckReportData() {
  openDatasets();
  if (projectData_.ProjectT.isEmpty()) {
    prompts().error(QString::fromLatin1(kREP22));
    return false;
  }
  if (projectData_.SeamT.isEmpty()) {
    prompts().error(QString::fromLatin1(kREP23));
    return false;
  }
  if (projectData_.AreaT.isEmpty()) {
    prompts().error(QString::fromLatin1(kREP25));
    return false;
  }
  return true;
}

bool TDCFCalculatorRun::CalAreaMineModel() {
  Dataset& area = projectData_.AreaT;
  const Dataset& seam = projectData_.SeamT;
  const double acres = num(area, db::Area::Area);
  const double tons = num(area, db::Area::OrgTonsCoal);
  const double coalDensity = num(seam, db::Seam::MinedCoalDensity);
  const double partingDensity = num(seam, db::Seam::MinedPartingDensity);
  const QString seamName = text(seam, db::Seam::SeamName);

  if (acres <= 0 || coalDensity <= 0)
    reportLog_.AddLogLine(integer(area, db::Area::AreaID), integer(area, db::Area::MMID),
                          text(area, db::Area::AreaName), QString::fromLatin1(kMineLifeZero),
                          kBlank, QStringLiteral("Seam: "), seamName, kBlank, 0);
  double thickness = 0;
  try {
    thickness =
        static_cast<double>(RoundToPlaces(AreaThicknessInches(tons, acres, coalDensity), 2, false));
  } catch (...) {
    thickness = 0;  // beyond what rounding can hold: an arithmetic error like the others
  }

  if (projectData_.CheckAreaReferences(area) != 0 || tons <= 0 || acres <= 0 || thickness <= 0) {
    area.edit();
    setNum(area, db::Area::CostPerTon, 0);
    setNum(area, db::Area::WashedCostPerTon, 0);
    area.post();
    return false;
  }

  if (!editing(area)) area.edit();
  setNum(area, db::Area::AveThickCoalInches, thickness);
  if (partingDensity <= 0)
    reportLog_.AddLogLine(integer(seam, db::Seam::SeamID), 0, seamName,
                          QString::fromLatin1(kSeamPartingZero), kBlank, QStringLiteral("Seam: "),
                          seamName, kBlank, 0);
  // A density at or below zero gives no thickness (it is reported above).
  setNum(area, db::Area::AveThickParting,
         partingDensity > 0
             ? AreaThicknessInches(num(area, db::Area::Partings), acres, partingDensity)
             : 0);
  // The thicknesses are posted with the mine type below, in one post: the engine reads them
  // from its arguments, not from the area.
  RunMineModelCalculation();
  if (!mineModelResult_) {
    area.post();
    return false;
  }

  // The section the run leaves current is the model's last: a longwall area gets 8, a
  // truck-shovel-and-dragline area 12 (the seam summary folds them back).
  Dataset& sections = mineData_.MineDataMMT;
  const int lastType =
      sections.valueAt(sections.recordCount() - 1, fieldIndex(sections, db::MineDataMM::MineTypeID))
          .toInt();
  if (!editing(area)) area.edit();
  setInteger(area, db::Area::MineTypeID, lastType);
  // The recovery rates of the model's sections go with it, in the same post: the DCF engine
  // neither reads nor writes them, so storing them before it runs changes no result.
  copyRecoveryRates();
  Dataset& model = mineData_.MMT;
  Field& needs = model.fieldByName(db::MineModel::NeedsReCalculate);
  if (!needs.asBoolean()) {
    // Posting an unchanged flag would rerun the model's after-post rules for every area.
    model.edit();
    needs.setAsBoolean(true);
    model.post();
  }
  area.post();
  return true;
}

void TDCFCalculatorRun::RunMineModelCalculation() {
  mineModelResult_.reset();
  setModelProgress(0);
  if (mineData_.MineDataMMT.isEmpty()) {
    prompts().error(QString::fromLatin1(kNoMineData));
    return;
  }
  advanceModelProgress();
  const Dataset& area = projectData_.AreaT;
  const Dataset& seam = projectData_.SeamT;
  try {
    mineModelResult_ = std::make_unique<TMineModelCalculation>(
        mineData_, integer(area, db::Area::HaulID), integer(area, db::Area::TaxID),
        num(area, db::Area::AveThickCoalInches), num(area, db::Area::AveThickParting),
        num(seam, db::Seam::MinedCoalDensity), num(seam, db::Seam::MinedPartingDensity),
        flag(area, db::Area::Washed), true, modelReads_.get());
    mineModelResult_->Calculate();
    if (mineModelResult_->CalcError || !mineModelResult_->CalcReady)
      mineModelResult_.reset();
    else
      advanceModelProgress();
  } catch (...) {
    mineModelResult_.reset();
  }
  advanceModelProgress();
}

// --- helpers ---------------------------------------------------------------------------------

void TDCFCalculatorRun::openDatasets() {
  // Opening a dataset would open its database again: a run never writes into a database the
  // program has closed (for a back-up, a restore or the end of the run).
  const Database* db = projectData_.AreaT.database();
  if (!db || !db->isOpen()) throw DatasetError(QString::fromLatin1(kDatabaseClosed));
  if (!mineData_.MMT.active()) mineData_.open();
  for (Dataset* ds :
       {static_cast<Dataset*>(&projectData_.ProjectT), static_cast<Dataset*>(&projectData_.SeamT),
        static_cast<Dataset*>(&projectData_.AreaT), static_cast<Dataset*>(&projectData_.DCFCal1T),
        static_cast<Dataset*>(&projectData_.DCFYearsT),
        static_cast<Dataset*>(&projectData_.ProjectPrefsT)})
    if (!ds->active()) ds->open();
}

void TDCFCalculatorRun::reportAreaFailure(const char* logText, const char* boxText, bool errorBox) {
  if (reportLog_.BatchLogging()) {
    logAreaLine(QString::fromLatin1(logText));
    return;
  }
  prompts().ask(errorBox ? PromptKind::Error : PromptKind::Warning, PromptButtons::Ok,
                QString::fromLatin1(boxText), {});
}

void TDCFCalculatorRun::logAreaLine(const QString& message) {
  const Dataset& area = projectData_.AreaT;
  // The line may be about a value that does not read as its type, which also fails the
  // calculated fields of its row: what cannot be read is logged as 0 or blank (the message
  // names it), and the line is written all the same.
  const auto read = [](auto value, auto fallback) {
    try {
      return value();
    } catch (const ConvertError&) {
      return fallback;
    }
  };
  const auto whole = [&](const QString& f) { return read([&] { return integer(area, f); }, 0); };
  const auto words = [&](const QString& f) { return read([&] { return text(area, f); }, kBlank); };
  reportLog_.AddLogLine(whole(db::Area::AreaID), whole(db::Area::MMID), words(db::Area::AreaName),
                        message, kBlank, kBlank, words(db::Area::ModelName),
                        words(db::Area::Geo_Location),
                        read([&] { return num(area, db::Area::Area); }, 0.0));
}

void TDCFCalculatorRun::setUseFractionalLMU(bool fractional) {
  Dataset& area = projectData_.AreaT;
  const Field& current = area.fieldByName(db::Area::UseFractionalLMU);
  if (!current.isNull() && current.asBoolean() == fractional) return;  // nothing to store
  area.edit();
  setFlag(area, db::Area::UseFractionalLMU, fractional);
  area.post();
}

void TDCFCalculatorRun::copyRecoveryRates() {
  // Read straight from the first and the next section's assumptions: moving the section
  // cursor would reload each section's crews and equipment once more for every area.
  Dataset& sections = mineData_.MineDataMMT;
  const int idColumn = fieldIndex(sections, db::MineDataMM::MineDataMMID);
  const QVariant firstSection = sections.valueAt(0, idColumn);
  // The section after the first; a model with one section has no other.
  const QVariant nextSection = sections.valueAt(std::min(1, sections.recordCount() - 1), idColumn);
  SqlConnection& conn = projectData_.AreaT.database()->connection();
  // A section's assumptions are its first MineData row.
  SqlStatement read(conn, QStringLiteral("SELECT MineableRR, CoalRecoverWash, PartingRecoverWash "
                                         "FROM MineData WHERE MineDataMMID = ? "
                                         "ORDER BY rowid LIMIT 1"));
  auto row = [&read](const QVariant& section, double(&values)[3]) {
    read.bind(1, section);
    const bool found = read.step();
    for (int i = 0; i < 3; ++i) values[i] = found ? read.column(i).toDouble() : 0;
    read.reset();
  };
  double first[3], next[3];
  row(firstSection, first);
  row(nextSection, next);
  const double lrr = first[0], cwp = first[1], pwp = first[2], crr = next[0];
  Dataset& area = projectData_.AreaT;
  setNum(area, db::Area::LRR, lrr);
  setNum(area, db::Area::CRR, crr);
  setNum(area, db::Area::CWPRate, cwp);
  setNum(area, db::Area::PWPRate, pwp);
}

void TDCFCalculatorRun::setModelProgress(int position) {
  modelProgress_ = position;
  if (onModelProgress) onModelProgress(position);
}

void TDCFCalculatorRun::advanceModelProgress() {
  setModelProgress(modelProgress_ + kModelProgressStep);
}

void TDCFCalculatorRun::logAreaId() {
  generalLog_.WriteText(QStringLiteral("Area ID: ") + QString::number(currentAreaId()));
}

int TDCFCalculatorRun::currentAreaId() const {
  return integer(projectData_.AreaT, db::Area::AreaID);
}

bool TDCFCalculatorRun::positionOnArea(int areaId) {
  Dataset& area = projectData_.AreaT;
  if (!area.isEmpty() && currentAreaId() == areaId) return true;
  return area.locate(db::Area::AreaID, {areaId});
}

void TDCFCalculatorRun::freeEngines() {
  dcfEngine_.reset();
  mineModelResult_.reset();
}

}  // namespace quarnel
