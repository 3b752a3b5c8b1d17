#include "data/MineModelMethods.h"

#include <initializer_list>

#include "data/MineTypes.h"
#include "data/QuarnelDataForm.h"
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
    {"Auger", Auger},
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
  const char* field;
  unsigned shownFor;
};
constexpr FieldRule kFieldRules[] = {
    {"AveInSeamC", kPrimary},
    {"AveInSeamP", kPrimary},
    {"PropInsurance", kPrimary},
    {"ProfessService", kPrimary},
    {"ReclamationPro", kPrimary},
    {"RailLoadOutCost", kPrimary},
    {"PartingRecoverWash", kPrimary},
    {"CoalRecoverWash", kPrimary},
    {"FHP", kPrimary},
    {"FHP2nd", kPrimary},
    {"FHP3rd", kPrimary},
    {"ExploreResCost", kPrimary},
    {"CoalDensity", kPrimary},
    {"PartDensity", kPrimary},
    {"AllowUserPrepPlantCost", kPrimary},
    {"PrepPlantCost", kPrimary},
    {"UsePrepPlant", kPrimary},
    {"PrepPlantName", kPrimary},
    {"TaxName", kPrimary},
    {"HaulName", kPrimary},
    {"DWWP", kPrimary},
    {"DWYP", kAllTypes & ~typesOf({LongwallDevelopment})},
    {"DWYA", kAllTypes & ~typesOf({LongwallDevelopment})},
    {"HoistCostHour", typesOf({ContinuousMiner, Longwall})},
    {"StripRatio", typesOf({ContourStrip, Dragline, MountainTop, TruckShovel, TSDragline})},
    {"RawTonsUnitShift", typesOf({NotChosen})},
    {"ExplosivesOver", kOverburdenTypes},
    {"OSpreadShift", kOverburdenTypes},
    {"TSDStripRatioField", typesOf({TSDragline, TSDraglineSecond, TSDraglineThird})},
};

bool typeIn(unsigned mask, int mineType) {
  return mineType >= 0 && mineType < 16 && (mask & (1u << mineType)) != 0;
}

// Adds a section of the type to the current model; with an assumptions row when asked.
void addSection(TQuarnelDataForm& data, int mineType, bool withAssumptions) {
  Dataset& sections = data.MineDataMM2T;
  sections.append();
  setInteger(sections, "MMID", integer(data.MMT, "MMID"));
  setInteger(sections, "MineTypeID", mineType);
  sections.post();
  if (!withAssumptions) return;
  const int section = integer(sections, "MineDataMMID");
  Dataset& assumptions = data.MineDataTTT;
  CursorRestore keep(assumptions);  // closed again when it was closed
  if (!assumptions.active()) assumptions.open();
  assumptions.append();
  setInteger(assumptions, "MineDataMMID", section);
  assumptions.post();
}

}  // namespace

std::span<const MiningMethod> MiningMethods() { return kMethods; }

bool IsSecondarySection(int mineType) { return typeIn(kSecondary, mineType); }

bool AssumptionFieldVisible(const QString& field, int mineType) {
  QString base = field;
  if (base.startsWith(QLatin1String("CIS"), Qt::CaseInsensitive)) base = base.mid(3);
  for (const FieldRule& r : kFieldRules)
    if (base.compare(QLatin1String(r.field), Qt::CaseInsensitive) == 0)
      return typeIn(r.shownFor, mineType);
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
  setInteger(sections, "MineTypeID", mineType);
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
    coal += num(assumptions, "PSpreadShift");
    overburden += num(assumptions, "OSpreadShift");
  }
  return coal == 0 ? 0 : overburden / coal;
}

}  // namespace quarnel
