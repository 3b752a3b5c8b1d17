/*
 * Builds the seam resource summary from the project's area query and seam records.
 * CalculateSummary runs its steps in a fixed order: it normalises the area mine types and reopens
 * the query, counts lines and resets every table, then walks the areas. The walk adds a group line
 * at each group end and a total line at each mine-type block end, and then adds the seam records.
 * Later steps derive totals, method loss rates, the economic lines and the cost classes. The steps
 * share GroupLineBuffer, rowTotals_, running_, lastArea_ and averageMarketPrice_, and a global
 * flag lets only one instance live at a time.
 */
#include "engine/SeamCalcu.h"

#include <atomic>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/CalcErrorList.h"
#include "data/MineTypes.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/FinancialHelpers.h"
#include "engine/SummaryEngine.h"
#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

// Set while a TSeamCalcu exists.
std::atomic<bool> gInstanceAlive{false};

// Group lines and total lines are both cut to this length, and for a total line the "Total -- "
// prefix counts toward it.
constexpr int kGroupNameLength = 35;
constexpr char kTaxTableNotFound[] = "Error reading finding Tax table to get market ton cost";

// ResourceTable row feeding each MethodRecoveryTable method row.
constexpr std::array<int, 9> kMethodSourceRows = {
    resource_row::Auger,       resource_row::ContourStrip,        resource_row::Dragline,
    resource_row::MountainTop, resource_row::TruckShovel,         resource_row::ContinuousMiner,
    resource_row::Longwall,    resource_row::TruckShovelDragline, resource_row::Highwall};

double round2(long double v) { return static_cast<double>(RoundToPlaces(v, 2, false)); }

// Gives 0 instead of dividing by zero, e.g. ratio(5, 0) = 0, so a group with no tons gets rates of
// 0 rather than infinities.
double ratio(double a, double b) { return b != 0 ? a / b : 0; }

// Sets a flag for the lifetime of the scope; calculated fields are recomputed both ways.
class FlagScope {
 public:
  // The flag is set before the invalidation so the recomputed fields see it on, and the destructor
  // clears it before invalidating so they see it off; copying is deleted so that no second scope
  // can clear the flag early.
  explicit FlagScope(bool& flag) : flag_(flag) {
    flag_ = true;
    Dataset::invalidateCalculatedFields();
  }
  ~FlagScope() {
    flag_ = false;
    Dataset::invalidateCalculatedFields();
  }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// The keys that decide where the area query's groups and mine-type blocks end.
struct AreaKey {
  // A change of mineType ends a block (and its group); a change of mmid ends a group only when
  // groupings are on.
  int mineType = 0;
  int mmid = 0;
};

// The key fields of the area query, found once for a walk: its rows are many, its fields fixed
// while it stays open.
struct KeyFields {
  // Holds references into the open dataset, so a KeyFields must not outlive the query it was built
  // on.
  explicit KeyFields(const Dataset& q)
      : mineType(q[db::Area::MineTypeID]), mmid(q[db::Area::MMID]) {}
  const Field& mineType;
  const Field& mmid;
};

AreaKey readKey(const KeyFields& k) { return {k.mineType.asInteger(), k.mmid.asInteger()}; }

// Moves to the next row and tells whether the group and the block of `current` end there.
struct Ends {
  bool group = false;
  bool block = false;
};
// With groupings on and rows (6,1),(6,2),(9,2): from (6,1) the group ends but not the block; from
// (6,2) both end. Past the last row both end, so the final group and block are always closed.
Ends advance(Dataset& q, const KeyFields& k, const AreaKey& current, bool useGroupings) {
  q.next();
  if (q.eof()) return {true, true};
  const AreaKey next = readKey(k);
  const bool block = next.mineType != current.mineType;
  return {block || (useGroupings && next.mmid != current.mmid), block};
}

// Only the four sums are added; rates do not add up, so CalculateGroupRates derives them again
// from the summed tons.
void addSums(TGroupLine& to, const TGroupLine& from) {
  to.MineableTons += from.MineableTons;
  to.ROMTons += from.ROMTons;
  to.CleanTons += from.CleanTons;
  to.CleanCost += from.CleanCost;
}

// GroupName, IsTotalLine and MineTypeID are kept; the callers overwrite the first two before the
// next push, and CloseGroup relies on MineTypeID surviving.
void clearNumbers(TGroupLine& line) {
  line.MineableTons = line.ROMTons = line.CleanTons = line.CleanCost = 0;
  line.CostPerTon = line.ROMPercent = line.CleanPercent = 0;
}

}  // namespace

ESeamCalcuInUse::ESeamCalcuInUse()
    : std::logic_error(
          "A seam summary (TSeamCalcu) already exists: only one may exist at a time, because "
          "it walks and edits the project module's shared cursors. Free the first one before "
          "creating another.") {}

TSeamCalcu::TSeamCalcu(TProjectDataForm& project, TQuarnelDataForm& mineData)
    : project_(project), mineData_(mineData) {
  // exchange returns the previous value, so a second construction throws while the first instance
  // still owns the flag; the destructor of an object whose constructor threw does not run, so the
  // flag stays set.
  if (gInstanceAlive.exchange(true)) throw ESeamCalcuInUse();
}

TSeamCalcu::~TSeamCalcu() { gInstanceAlive = false; }

// Entry 0 is the unused placeholder, so the count is size minus one, which is 0 before any run.
int TSeamCalcu::LineCount() const { return static_cast<int>(GroupLines.size()) - 1; }

// Valid numbers are 1 to LineCount(); 0 and anything higher throw.
const TGroupLine& TSeamCalcu::GroupLine(int n) const {
  if (n < 1 || n > LineCount())
    throw std::out_of_range("TSeamCalcu: no group line " + std::to_string(n));
  return GroupLines[static_cast<size_t>(n)];
}

// Checked against EconomicLines' own size; after BuildEconomicTable it equals GroupLines' size.
const TGroupLine& TSeamCalcu::EconomicLine(int n) const {
  if (n < 1 || n >= static_cast<int>(EconomicLines.size()))
    throw std::out_of_range("TSeamCalcu: no economic line " + std::to_string(n));
  return EconomicLines[static_cast<size_t>(n)];
}

void TSeamCalcu::ReadGroupLine(int n) { GroupLineBuffer = GroupLine(n); }
void TSeamCalcu::ReadEconomicLine(int n) { GroupLineBuffer = EconomicLine(n); }

// Example: CleanCost 500 and CleanTons 20 give 25 per ton; ROMTons 80 of MineableTons 100 give 80;
// CleanTons 20 of ROMTons 80 give 25.
void TSeamCalcu::CalculateGroupRates(TGroupLine& line) {
  line.CostPerTon = ratio(line.CleanCost, line.CleanTons);
  line.ROMPercent = ratio(line.ROMTons, line.MineableTons) * 100;
  line.CleanPercent = ratio(line.CleanTons, line.ROMTons) * 100;
}

// Lower bounds are inclusive: 3.99 gives 0, 4 gives 1, 24.99 gives 5, 25 gives 6, and 50 or more
// gives 9; negative costs fall in class 0.
int TSeamCalcu::GetCostClass(double c) {
  if (c < 4) return 0;
  if (c < 8) return 1;
  if (c < 12) return 2;
  if (c < 16) return 3;
  if (c < 20) return 4;
  if (c < 25) return 5;
  if (c < 30) return 6;
  if (c < 40) return 7;
  if (c < 50) return 8;
  return 9;
}

// Both longwall types share one row, and the three truck-shovel-dragline types share another; an
// unlisted type gives -1 and its tons are skipped by every caller.
int TSeamCalcu::MethodRow(int mineTypeId) {
  switch (mineTypeId) {
    case MineType::ContourStrip: return resource_row::ContourStrip;
    case MineType::Dragline: return resource_row::Dragline;
    case MineType::MountainTop: return resource_row::MountainTop;
    case MineType::TruckShovel: return resource_row::TruckShovel;
    case MineType::ContinuousMiner: return resource_row::ContinuousMiner;
    case MineType::Longwall:
    case MineType::LongwallDevelopment: return resource_row::Longwall;
    case MineType::Auger: return resource_row::Auger;
    case MineType::TSDragline:
    case MineType::TSDraglineSecond:
    case MineType::TSDraglineThird: return resource_row::TruckShovelDragline;
    case MineType::Highwall: return resource_row::Highwall;
    default: return -1;
  }
}

// Column order follows kMethodSourceRows and MethodRecoveryTable's rows, starting with auger, not
// the resource_row order.
int TSeamCalcu::CostClassColumn(int mineTypeId) {
  switch (mineTypeId) {
    case MineType::Auger: return 0;
    case MineType::ContourStrip: return 1;
    case MineType::Dragline: return 2;
    case MineType::MountainTop: return 3;
    case MineType::TruckShovel: return 4;
    case MineType::ContinuousMiner: return 5;
    case MineType::Longwall:
    case MineType::LongwallDevelopment: return 6;
    case MineType::TSDragline:
    case MineType::TSDraglineSecond:
    case MineType::TSDraglineThird: return 7;
    case MineType::Highwall: return 8;
    default: return -1;
  }
}

// Normalisation may reopen AreaQ, so it runs before the lines are counted. The economic table
// needs the average price from SumAreas, and the cost classes need the total in place from
// CalculateResourceTotals.
void TSeamCalcu::CalculateSummary() {
  NormalizeAreaMineTypes();
  InitializeSummaryArrays();
  SumAreas();
  CalculateResourceTotals();
  CalculateMethodRates();
  BuildEconomicTable();
  SumByCostClass();
}

// False when the seam table is closed or empty; the walk then ends groups only at mine-type
// changes.
bool TSeamCalcu::UseGroupings() const {
  Dataset& seam = project_.SeamT;
  return seam.active() && !seam.isEmpty() && seam[db::Seam::UseGroupings].asBoolean();
}

// SumAreas calls this once per distinct type and caches the result.
QString TSeamCalcu::MineTypeName(int mineTypeId) {
  Dataset& types = project_.ProjectPrefsT;
  const CursorRestore keep(types, CursorRestore::OpenState);
  if (!types.active()) types.open();
  return types.lookup(db::ProjectPrefs::MineTypeID, {mineTypeId}, db::ProjectPrefs::MineTypeName)
      .toString();
}

// A longwall or truck-shovel-and-dragline model leaves the type of its last section on the
// area; the summary counts such areas under the model's first type, permanently. The areas are
// read where they stand; only those whose type changes are posted, and the area query is read
// again only then (or when it is closed).
void TSeamCalcu::NormalizeAreaMineTypes() {
  Dataset& area = project_.AreaT;
  bool changed = false;
  if (area.active() && !area.isEmpty()) {
    ControlsOff quiet(area);
    DetailsOff still(area);
    area.checkBrowseMode();  // as the first move of a walk would
    // The rows (by place in the view) and their new types.
    std::vector<std::pair<int, int>> changes;
    // Counts places in forEachRow order from 0, while setRecNo below takes place + 1.
    int row = 0;
    area.forEachRow([&] {
      const int type = area[db::Area::MineTypeID].asInteger();
      if (MineType::Secondary.contains(type))
        changes.emplace_back(row, MineType::firstSectionOf(type));
      ++row;
    });
    if (!changes.empty()) {
      CursorRestore keep(area, CursorRestore::Position);
      // Marked first and changed after, so a filter on the type cannot make the posts skip rows.
      std::vector<std::pair<Bookmark, int>> marks;
      for (const auto& [place, type] : changes) {
        area.setRecNo(place + 1);
        marks.emplace_back(area.bookmark(), type);
      }
      // All posts run in one transaction; commit is reached only after every post has returned.
      Transaction write(*area.database());
      for (const auto& [mark, type] : marks) {
        area.gotoBookmark(mark);
        area.edit();
        area[db::Area::MineTypeID].setAsInteger(type);
        area.post();
      }
      write.commit();
      changed = true;
    }
  }
  Dataset& q = project_.AreaQ;
  // With nothing changed and the query open, its rows are current and it is left as is; otherwise
  // it is closed and opened, so it reads the new types or is opened for the first time.
  if (!changed && q.active()) return;
  q.close();
  q.open();
}

void TSeamCalcu::InitializeSummaryArrays() {
  Dataset& q = project_.AreaQ;
  const bool groupings = UseGroupings();
  int lines = 0;
  {
    ControlsOff quiet(q);
    const KeyFields keys(q);
    // The loop moves only through advance. Each group end adds one line and each block end one
    // more, so two groups in one block count 1 + 2 = 3.
    for (q.first(); !q.eof();) {
      const Ends ends = advance(q, keys, readKey(keys), groupings);
      lines += (ends.group ? 1 : 0) + (ends.block ? 1 : 0);
    }
  }
  GroupLines.assign(1, TGroupLine{});
  GroupLines.reserve(static_cast<size_t>(lines) + 1);
  EconomicLines.assign(1, TGroupLine{});
  EconomicLines.reserve(static_cast<size_t>(lines) + 1);
  // Every table and running state is reset so a second CalculateSummary starts from zero;
  // CloseGroup adds into rowTotals_ rather than assigning.
  ResourceTable = {};
  CostClassTable = {};
  MethodRecoveryTable = {};
  rowTotals_ = {};
  lastArea_ = {};
  averageMarketPrice_ = 0;
}

void TSeamCalcu::SumAreas() {
  Dataset& q = project_.AreaQ;
  const bool groupings = UseGroupings();
  double areaSum = 0, dilutionInchSum = 0, marketSum = 0;
  int areaCount = 0;
  {
    // The areas' references and the models' sections looked up in place: the lists the windows
    // show move once, after the walk.
    AreaReferenceScope references(project_);
    // The query's calculated fields are computed only while this flag is on, that is, for the
    // walk.
    FlagScope calc(project_.AreaQCalcEnabled);
    Dataset& projectT = project_.ProjectT;
    LessThanHeading = projectT.active() && !projectT.isEmpty()
                          ? projectT[db::Project::LessThanHeading].asString()
                          : QString();
    clearNumbers(GroupLineBuffer);
    TGroupLine& line = GroupLineBuffer;
    // CloseGroup sums the group lines from this index to the end of GroupLines.
    int blockStart = 1;  // first entry of the current mine-type block
    QString groupName, blockTypeName;
    // Caches names per type so the preference lookup runs once per type, not once per area.
    std::map<int, QString> typeNames;

    ControlsOff quiet(q);
    const KeyFields keys(q);
    // Fetched once before the loop; the references stay valid while the query is open.
    const Field &acres = q[db::Area::Area], &dilutionInches = q[db::Area::DilutionInchesAreaCal],
                &tonsCoal = q[db::Area::TonsCoal], &partings = q[db::Area::Partings],
                &dilTons = q[db::Area::DilTons], &mineable = q[db::Area::MineableTons],
                &rom = q[db::Area::ROM], &cleanTons = q[db::Area::CleanTons],
                &cleanCost = q[db::Area::CleanTonsCost], &taxId = q[db::Area::TaxID],
                &sulfur = q[db::Area::Sulfur], &ash = q[db::Area::Ash], &btu = q[db::Area::BTU],
                &moisture = q[db::Area::Moisture];
    const QString marketTon = db::Taxes::MarketTon, modelName = db::Area::ModelName;
    for (q.first(); !q.eof();) {
      const AreaKey key = readKey(keys);
      areaSum += acres.asFloat();
      dilutionInchSum += dilutionInches.asFloat();

      const int row = MethodRow(key.mineType);
      if (row >= 0) {
        ResourceTable[row][resource_col::Coal] += tonsCoal.asFloat();
        ResourceTable[row][resource_col::Parting] += partings.asFloat();
        ResourceTable[row][resource_col::Dilution] += dilTons.asFloat();
      }
      line.MineableTons += mineable.asFloat();
      line.ROMTons += rom.asFloat();
      line.CleanTons += cleanTons.asFloat();
      line.CleanCost += cleanCost.asFloat();

      ++areaCount;
      bool taxFound = false;
      // Every area counts toward areaCount even when its tax table is not found, so the average
      // divides the prices found by all areas; each missing table raises its own error.
      const QVariant market = references.findTaxTable(taxId.asInteger(), marketTon, &taxFound);
      if (taxFound)
        marketSum += mineData_.TaxesT[marketTon].convert(market).toDouble();
      else
        prompts().error(QString::fromLatin1(kTaxTableNotFound));

      line.MineTypeID = key.mineType;
      auto name = typeNames.find(key.mineType);
      if (name == typeNames.end())
        name = typeNames.emplace(key.mineType, MineTypeName(key.mineType)).first;
      blockTypeName = name->second;
      // Set on every row, so a group takes the model name or type name of its last area.
      groupName = groupings ? q[modelName].asString() : blockTypeName;
      // Overwritten each row, so after the walk this holds the quality of the query's last area.
      lastArea_ = {sulfur.asFloat(), ash.asFloat(), btu.asFloat(), moisture.asFloat()};

      // Called only after every field of this row is read, because it moves the cursor.
      const Ends ends = advance(q, keys, key, groupings);
      if (ends.group) {
        CalculateGroupRates(line);
        line.GroupName = groupName.left(kGroupNameLength);
        line.IsTotalLine = false;
        GroupLines.push_back(line);
        // Starts the next group at zero; MineTypeID is left for CloseGroup to read.
        clearNumbers(line);
      }
      if (ends.block) {
        // A block end is always a group end, so the group line has already been pushed and the
        // buffer cleared when CloseGroup reuses it.
        CloseGroup(blockStart, blockTypeName);
        // Set after the total line, so the next block's sum excludes it.
        blockStart = static_cast<int>(GroupLines.size());
      }
    }
    references.finish();
  }

  averageMarketPrice_ = areaCount > 0 ? marketSum / areaCount : 0;
  // The last column of the quality row holds the average market price.
  MethodRecoveryTable[9][10] = averageMarketPrice_;
  // SumSeamRecord reads this, so it is set before the seam records are summed; it is 0 when the
  // acres sum to 0.
  AverageDilutionInches = ratio(dilutionInchSum, areaSum);

  Dataset& seam = project_.SeamT;
  if (!seam.active() || seam.isEmpty()) return;
  // Only the seam record at the cursor is summed; otherwise every record is walked and the cursor
  // is put back.
  if (CurrentSeamOnly) {
    SumSeamRecord();
    return;
  }
  ControlsOff quiet(seam);
  CursorRestore keep(seam, CursorRestore::Position);
  for (seam.first(); !seam.eof(); seam.next()) SumSeamRecord();
}

void TSeamCalcu::SumSeamRecord() {
  const Dataset& s = project_.SeamT;
  auto v = [&](const QString& name) { return num(s, name); };
  namespace r = resource_row;
  namespace c = resource_col;
  ResourceTable[r::TotalInPlace][c::Coal] += v(db::Seam::OrgTonsCoal);
  struct Restriction {
    int row;
    QString coal, parting, area;
  };
  const Restriction rows[] = {
      {r::MinedUnderground, db::Seam::PreMinedCoalU, db::Seam::PartingPrevUG,
       db::Seam::PreMinedCoalUArea},
      {r::MinedSurface, db::Seam::PreMinedCoalS, db::Seam::PartingPrevSM,
       db::Seam::PreMinedCoalSArea},
      {r::ThinCoal, db::Seam::Less12, db::Seam::PartingLessThan, db::Seam::Less12Area},
      {r::Environmental, db::Seam::Env, db::Seam::PartingEN, db::Seam::EnvArea},
      {r::Technical, db::Seam::Tech, db::Seam::PartingTR, db::Seam::TechArea},
      {r::Barrier, db::Seam::Barries, db::Seam::PartingBR, db::Seam::BarriesArea},
  };
  // Dilution tons per acre: density (tons per acre-foot) / 12 x the areas' mean inches.
  const double perAcre = v(db::Seam::DilutionDensity) / 12 * AverageDilutionInches;
  // Example: density 1800 and mean inches 6 give 1800 / 12 × 6 = 900 tons per acre, and 10
  // restricted acres give 9000 dilution tons.
  for (const Restriction& x : rows) {
    ResourceTable[x.row][c::Coal] += v(x.coal);
    ResourceTable[x.row][c::Parting] += v(x.parting);
    ResourceTable[x.row][c::Dilution] += perAcre * v(x.area);
  }
}

// Ends a mine-type block: its total line, and the method row's run-of-mine and clean figures.
// Types 6 and 8, and 9, 10 and 12, share a row; areas the normalisation did not reach (other
// seams of a project, areas hidden by a filter) form blocks of their own, so the row adds up
// every block it receives and derives its percentages from the sums.
void TSeamCalcu::CloseGroup(int blockStart, const QString& mineTypeName) {
  // The block's type survives in MineTypeID because clearNumbers keeps it.
  TGroupLine& line = GroupLineBuffer;
  clearNumbers(line);
  for (size_t i = static_cast<size_t>(blockStart); i < GroupLines.size(); ++i)
    addSums(line, GroupLines[i]);
  CalculateGroupRates(line);

  const int row = MethodRow(line.MineTypeID);
  if (row >= 0) {
    // Rows shared by several types, or split blocks, add up across blocks: 100 mineable with 80
    // ROM, then 100 with 60, give 200 and 140, so MiningRecovery is 70.
    RowTotals& t = rowTotals_[static_cast<size_t>(row)];
    t.mineable += line.MineableTons;
    t.rom += line.ROMTons;
    t.clean += line.CleanTons;
    auto& r = ResourceTable[row];
    r[resource_col::MiningRecovery] =
        round2(static_cast<long double>(ratio(t.rom, t.mineable)) * 100);
    r[resource_col::ROMTons] = t.rom;
    r[resource_col::WashRecovery] = round2(static_cast<long double>(ratio(t.clean, t.rom)) * 100);
    r[resource_col::CleanTons] = t.clean;
  }

  line.GroupName = (QStringLiteral("Total -- ") + mineTypeName).left(kGroupNameLength);
  line.IsTotalLine = true;
  GroupLines.push_back(line);
  clearNumbers(line);
}

void TSeamCalcu::CalculateResourceTotals() {
  namespace r = resource_row;
  namespace c = resource_col;
  auto& t = ResourceTable;
  // Only the coal, parting and dilution columns are totalled here.
  for (int col = c::Coal; col <= c::Dilution; ++col) {
    t[r::MinedOut][col] = t[r::MinedUnderground][col] + t[r::MinedSurface][col];
    t[r::TotalRestrictions][col] =
        t[r::ThinCoal][col] + t[r::Environmental][col] + t[r::Technical][col] + t[r::Barrier][col];
    t[r::TotalUnderground][col] = t[r::ContinuousMiner][col] + t[r::Longwall][col];
    double surface = 0;
    // Surface rows run from Auger to Highwall, which includes truck-shovel-dragline.
    for (int row = r::Auger; row <= r::Highwall; ++row) surface += t[row][col];
    t[r::TotalSurface][col] = surface;
    t[r::TotalMineable][col] = t[r::TotalUnderground][col] + t[r::TotalSurface][col];
  }
  // The seams give only the coal in place; its parting and dilution follow from the rest.
  for (int col : {c::Parting, c::Dilution}) {
    // Parting and dilution in place stay 0 when no mineable coal was found.
    t[r::TotalInPlace][col] =
        t[r::TotalMineable][c::Coal] != 0
            ? t[r::TotalMineable][col] + t[r::MinedOut][col] + t[r::TotalRestrictions][col]
            : 0;
  }
  // InPlace is filled for every row, totals included, before the percentages that divide by it.
  for (auto& row : t) row[c::InPlace] = row[c::Coal] + row[c::Parting] + row[c::Dilution];

  const double inPlace = t[r::TotalInPlace][c::InPlace];
  // Skipped when nothing is in place, leaving every percentage 0.
  if (inPlace > 0) {
    t[r::TotalInPlace][c::PercentOfTotal] = 100;
    for (int row = 1; row <= r::TotalMineable; ++row)
      t[row][c::PercentOfTotal] =
          round2(static_cast<long double>(t[row][c::InPlace]) * 100 / inPlace);
  }

  auto recoveries = [&](int total) {
    auto& x = t[total];
    x[c::MiningRecovery] =
        x[c::InPlace] != 0 ? round2(static_cast<long double>(x[c::ROMTons]) * 100 / x[c::InPlace])
                           : 0;
    x[c::WashRecovery] =
        x[c::ROMTons] != 0 ? round2(static_cast<long double>(x[c::CleanTons]) * 100 / x[c::ROMTons])
                           : 0;
  };
  // ROM and clean totals are summed here because CloseGroup fills only the method rows; the total
  // rows' recoveries divide by InPlace, unlike the method rows, which divide by mineable tons.
  for (int col : {c::ROMTons, c::CleanTons}) {
    t[r::TotalUnderground][col] = t[r::ContinuousMiner][col] + t[r::Longwall][col];
    double surface = 0;
    for (int row = r::Auger; row <= r::Highwall; ++row) surface += t[row][col];
    t[r::TotalSurface][col] = surface;
    t[r::TotalMineable][col] = t[r::TotalUnderground][col] + t[r::TotalSurface][col];
  }
  recoveries(r::TotalUnderground);
  recoveries(r::TotalSurface);
  recoveries(r::TotalMineable);
}

void TSeamCalcu::CalculateMethodRates() {
  namespace r = resource_row;
  namespace c = resource_col;
  const auto& t = ResourceTable;
  auto& m = MethodRecoveryTable;
  // Example: MiningRecovery 80 gives a loss fraction of 0.2 and 20 percent, and WashRecovery 90
  // gives 10; a recovery of 0 gives a loss of 0, not 100.
  for (size_t i = 0; i < kMethodSourceRows.size(); ++i) {
    const auto& s = t[kMethodSourceRows[i]];
    auto& x = m[i];
    x[0] = s[c::InPlace];
    x[1] = x[0] != 0 ? 100 : 0;
    x[2] = s[c::MiningRecovery] != 0 ? (100 - s[c::MiningRecovery]) / 100 : 0;
    x[4] = s[c::InPlace] - s[c::ROMTons];
    x[5] = x[2] * 100;
    x[6] = s[c::WashRecovery] != 0 ? 100 - s[c::WashRecovery] : 0;
    x[8] = s[c::ROMTons] - s[c::CleanTons];
    x[9] = ratio(x[8], x[0]) * 100;
    x[10] = s[c::CleanTons];
    x[11] = ratio(x[10], x[0]) * 100;
  }

  auto& q = m[9];
  // Without QualityFromArea and with no seam record, the quality figures stay 0; only the market
  // price is set.
  if (QualityFromArea) {
    q[0] = lastArea_.sulfur;
    q[2] = lastArea_.ash;
    q[4] = lastArea_.btu;
    // Btu per pound over 1000, times 2: 12000 gives 24.
    q[5] = lastArea_.btu / 1000 * 2;
    q[7] = lastArea_.moisture;
    q[9] = parrBtu(lastArea_.btu, lastArea_.sulfur, lastArea_.ash);
  } else if (project_.SeamT.active() && !project_.SeamT.isEmpty()) {
    const Dataset& s = project_.SeamT;
    q[0] = s[db::Seam::Sulfur].asFloat();
    q[2] = s[db::Seam::Ash].asFloat();
    q[4] = s[db::Seam::BTU].asFloat();
    q[5] = q[4] / 1000 * 2;
    q[7] = s[db::Seam::PercentMoisture].asFloat();
    q[9] = s[db::Seam::MAFBTU].asFloat();
  }

  auto& restricted = m[10];
  restricted[0] = t[r::TotalRestrictions][c::InPlace];
  restricted[2] = t[r::ThinCoal][c::InPlace];
  restricted[4] = t[r::Environmental][c::InPlace];
  restricted[6] = t[r::Technical][c::InPlace];
  restricted[8] = t[r::Barrier][c::InPlace];
  // Each percent divides the tons in the column before it; nothing is computed when nothing is
  // restricted.
  if (restricted[0] != 0) {
    restricted[1] = 100;
    for (int col : {3, 5, 7, 9}) restricted[col] = restricted[col - 1] / restricted[0] * 100;
  }

  auto& total = m[11];
  total[0] = t[r::TotalInPlace][c::InPlace];
  total[2] = t[r::MinedOut][c::InPlace];
  total[4] = t[r::TotalRestrictions][c::InPlace];
  total[6] = t[r::TotalMineable][c::InPlace] - t[r::TotalMineable][c::ROMTons];
  total[8] = t[r::TotalMineable][c::ROMTons] - t[r::TotalMineable][c::CleanTons];
  total[10] = t[r::TotalMineable][c::CleanTons];
  // Same rule as above: the percents stay 0 when there are no total resources.
  if (total[0] != 0) {
    total[1] = 100;
    for (int col : {3, 5, 7, 9, 11}) total[col] = total[col - 1] / total[0] * 100;
  }
}

void TSeamCalcu::ClearRunningTotals() { clearNumbers(running_); }

void TSeamCalcu::BuildEconomicTable() {
  // Sized like GroupLines so both tables share their numbering.
  EconomicLines.assign(GroupLines.size(), TGroupLine{});
  ClearRunningTotals();
  for (int n = 1; n <= LineCount(); ++n) {
    // Copies into GroupLineBuffer, overwriting whatever it held.
    ReadGroupLine(n);
    if (GroupLineBuffer.IsTotalLine)
      AddEconomicTotalLine(n);
    else
      AddEconomicLine(n);
  }
}

// A group whose clean coal costs more than the average market price keeps its name but no
// tons.
void TSeamCalcu::AddEconomicLine(int n) {
  const TGroupLine& g = GroupLines[static_cast<size_t>(n)];
  TGroupLine e;
  // A cost equal to the price keeps its tons: at price 30 a cost of 30 is kept and 30.01 is
  // zeroed.
  if (!(g.CostPerTon > averageMarketPrice_)) {
    addSums(e, g);
    CalculateGroupRates(e);
  }
  // A zeroed group adds nothing to the block total.
  addSums(running_, e);
  e.GroupName = g.GroupName;
  e.IsTotalLine = false;
  e.MineTypeID = g.MineTypeID;
  EconomicLines[static_cast<size_t>(n)] = e;
}

void TSeamCalcu::AddEconomicTotalLine(int n) {
  const TGroupLine& g = GroupLines[static_cast<size_t>(n)];
  TGroupLine e;
  // The total line takes the sums of the kept groups since the previous total line.
  addSums(e, running_);
  CalculateGroupRates(e);
  e.GroupName = g.GroupName;
  e.IsTotalLine = true;
  e.MineTypeID = g.MineTypeID;
  EconomicLines[static_cast<size_t>(n)] = e;
  ClearRunningTotals();
}

void TSeamCalcu::SumByCostClass() {
  SummaryEngine engine(project_.SummaryRanges2T);
  engine.ClearRangeTotals();
  for (int n = 1; n <= LineCount(); ++n) {
    const TGroupLine& g = GroupLines[static_cast<size_t>(n)];
    // Total lines are skipped so each group's tons count once.
    if (g.IsTotalLine) continue;
    const QString message = engine.AddTonsByMineType(g.MineTypeID, g.CostPerTon, g.CleanTons);
    if (!message.isEmpty()) calcErrors().add(message);
    // Types without a column still feed the summary engine but not the table.
    const int col = CostClassColumn(g.MineTypeID);
    if (col >= 0)
      CostClassTable[static_cast<size_t>(GetCostClass(g.CostPerTon))][static_cast<size_t>(col)] +=
          g.CleanTons;
  }
  // The running totals are accumulated before the percentages are computed from them.
  if (AtOrAbovePrice) engine.AccumulateRunningTotals();
  const double inPlace = ResourceTable[resource_row::TotalInPlace][resource_col::InPlace];
  engine.ComputeRangePercentages(inPlace);
  for (auto& row : CostClassTable) {
    double sum = 0;
    // Columns 0 to 8 are the methods; column 10 stays 0 when nothing is in place.
    for (int col = 0; col <= 8; ++col) sum += row[static_cast<size_t>(col)];
    row[9] = sum;
    row[10] = inPlace != 0 ? round2(static_cast<long double>(sum) / inPlace * 100) : 0;
  }
}

}  // namespace quarnel
