#include "data/MineModelMethods.h"

#include <initializer_list>

#include "data/MineTypes.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/CursorGuards.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"

namespace quarnel {

namespace {

using namespace MineType;

constexpr MiningMethod kMethods[] = {
    {"Contour Strip", ContourStrip},
    {"Dragline", Dragline},
    {"Mountain Top", MountainTop},
    {"Truck && Shovel", TruckShovel},
    {"Continous Miner", ContinuousMiner},
    {"Longwall", Longwall},
    {"Auger", Auger},  // not a schema name
    {"TS && Dragline", TSDragline},
    {"Highwall", Highwall},
};

constexpr unsigned typesOf(std::initializer_list<int> types) {
  unsigned mask = 0;
  for (const int t : types) mask |= 1u << t;
  return mask;
}
constexpr unsigned kAllTypes = 0xFFFFu;
constexpr unsigned kSecondary = typesOf({LongwallDevelopment, TSDraglineSecond, TSDraglineThird});
constexpr unsigned kPrimary = kAllTypes & ~kSecondary;
// The truck-and-shovel family: overburden moved by its own spreads.
constexpr unsigned kOverburdenTypes =
    typesOf({TruckShovel, TSDragline, TSDraglineSecond, TSDraglineThird});

// The fields shown only for some mine types; a cost-indexed twin follows its base field.
struct FieldRule {
  QString field;
  unsigned shownFor;
};
const FieldRule kFieldRules[] = {
    {db::MineData::AveInSeamC, kPrimary},
    {db::MineData::AveInSeamP, kPrimary},
    {db::MineData::PropInsurance, kPrimary},
    {db::MineData::ProfessService, kPrimary},
    {db::MineData::ReclamationPro, kPrimary},
    {db::MineData::RailLoadOutCost, kPrimary},
    {db::MineData::PartingRecoverWash, kPrimary},
    {db::MineData::CoalRecoverWash, kPrimary},
    {db::MineData::FHP, kPrimary},
    {db::MineData::FHP2nd, kPrimary},
    {db::MineData::FHP3rd, kPrimary},
    {db::MineData::ExploreResCost, kPrimary},
    {db::MineData::CoalDensity, kPrimary},
    {db::MineData::PartDensity, kPrimary},
    {db::MineData::AllowUserPrepPlantCost, kPrimary},
    {db::MineData::PrepPlantCost, kPrimary},
    {db::MineData::UsePrepPlant, kPrimary},
    {db::MineData::PrepPlantName, kPrimary},
    {db::MineData::TaxName, kPrimary},
    {db::MineData::HaulName, kPrimary},
    {db::MineData::DWWP, kPrimary},
    {db::MineData::DWYP, kAllTypes & ~typesOf({LongwallDevelopment})},
    {db::MineData::DWYA, kAllTypes & ~typesOf({LongwallDevelopment})},
    {db::MineData::HoistCostHour, typesOf({ContinuousMiner, Longwall})},
    {db::MineData::StripRatio,
     typesOf({ContourStrip, Dragline, MountainTop, TruckShovel, TSDragline})},
    {db::MineData::RawTonsUnitShift, typesOf({NotChosen})},
    {db::MineData::ExplosivesOver, kOverburdenTypes},
    {db::MineData::OSpreadShift, kOverburdenTypes},
    {"TSDStripRatioField", typesOf({TSDragline, TSDraglineSecond, TSDraglineThird})},
};

bool typeIn(unsigned mask, int mineType) {
  return mineType >= 0 && mineType < 16 && (mask & (1u << mineType)) != 0;
}

// Adds a section of the type to the current model; with an assumptions row when asked.
void addSection(TQuarnelDataForm& data, int mineType, bool withAssumptions) {
  Dataset& sections = data.MineDataMM2T;
  sections.append();
  setInteger(sections, db::MineDataMM::MMID, integer(data.MMT, db::MineModel::MMID));
  setInteger(sections, db::MineDataMM::MineTypeID, mineType);
  sections.post();
  if (!withAssumptions) return;
  const int section = integer(sections, db::MineDataMM::MineDataMMID);
  Dataset& assumptions = data.MineDataTTT;
  CursorRestore keep(assumptions);  // closed again when it was closed
  if (!assumptions.active()) assumptions.open();
  assumptions.append();
  setInteger(assumptions, db::MineData::MineDataMMID, section);
  assumptions.post();
}

}  // namespace

std::span<const MiningMethod> MiningMethods() { return kMethods; }

bool IsSecondarySection(int mineType) { return typeIn(kSecondary, mineType); }

bool AssumptionFieldVisible(const QString& field, int mineType) {
  QString base = field;
  if (base.startsWith(QLatin1String("CIS"), Qt::CaseInsensitive)) base = base.mid(3);
  for (const FieldRule& r : kFieldRules)
    if (base.compare(r.field, Qt::CaseInsensitive) == 0) return typeIn(r.shownFor, mineType);
  return true;
}

bool StripRatioDerived(int mineType) { return typeIn(kOverburdenTypes, mineType); }

void ApplyMiningMethod(TQuarnelDataForm& data, int mineType) {
  if (editing(data.MMT)) data.MMT.post();
  if (data.MMT.isEmpty()) return;
  Dataset& sections = data.MineDataMM2T;
  if (!sections.active()) sections.open();
  if (!editing(sections)) {
    if (sections.isEmpty()) return;
    sections.first();
    sections.edit();
  }
  setInteger(sections, db::MineDataMM::MineTypeID, mineType);
  sections.post();

  if (mineType == Longwall && sections.recordCount() == 1)
    addSection(data, LongwallDevelopment, false);
  if (mineType == TSDragline) {
    if (sections.recordCount() == 1) addSection(data, TSDraglineSecond, true);
    if (sections.recordCount() == 2) addSection(data, TSDraglineThird, true);
  }
  sections.first();
}

double EffectiveStripRatio(TQuarnelDataForm& data) {
  // The rules' second cursor: its assumptions cursor follows its section cursor.
  Dataset& sections = data.MineDataMMTT;
  Dataset& assumptions = data.MineDataTTT;
  const unsigned parts = CursorRestore::OpenState | CursorRestore::Filter | CursorRestore::Position;
  CursorRestore keepSection(sections, parts);
  CursorRestore keepAssumptions(assumptions, parts);
  if (!sections.active()) sections.open();
  if (!assumptions.active()) assumptions.open();
  double coal = 0, overburden = 0;
  for (sections.first(); !sections.eof(); sections.next()) {
    if (assumptions.isEmpty()) continue;
    assumptions.first();
    coal += num(assumptions, db::MineData::PSpreadShift);
    overburden += num(assumptions, db::MineData::OSpreadShift);
  }
  return coal == 0 ? 0 : overburden / coal;
}

}  // namespace quarnel
