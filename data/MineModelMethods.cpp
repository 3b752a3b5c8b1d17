/*
 * Holds the mine-type rules behind the model window: captions of the method buttons, which
 * assumption fields each type shows or clears, and two cursor routines over a model's sections.
 * ApplyMiningMethod writes the chosen type into the first section, then appends through addSection
 * the sections a longwall or truck-shovel-and-dragline model lacks. EffectiveStripRatio walks a
 * second section cursor whose assumptions follow it, restoring both cursors afterwards.
 */
#include "data/MineModelMethods.h"

#include "data/MineTypes.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/CursorGuards.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"

namespace quarnel {

namespace {

using namespace MineType;

// A doubled ampersand in a caption shows as one.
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

// Every code a section may hold, unknown ones too: a field is hidden only where a rule says so.
constexpr Set kAnyType = Set::range(0, 15);
// Codes 0 to 15 except the secondary sections 8, 10 and 12.
constexpr Set kPrimary = kAnyType - Secondary;

// The fields shown only for some mine types; a cost-indexed twin follows its base field.
struct FieldRule {
  QString field;
  Set shownFor;
};
// Only the first rule whose name matches counts. Example: DWYP is hidden for type 8 only;
// TSDStripRatioField is shown only for types 9, 10 and 12.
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
    {db::MineData::DWYP, kAnyType - Set{LongwallDevelopment}},
    {db::MineData::DWYA, kAnyType - Set{LongwallDevelopment}},
    {db::MineData::HoistCostHour, Set{ContinuousMiner, Longwall}},
    {db::MineData::StripRatio, Set{ContourStrip, Dragline, MountainTop, TruckShovel, TSDragline}},
    {db::MineData::RawTonsUnitShift, Set{NotChosen}},
    {db::MineData::ExplosivesOver, Overburden},
    {db::MineData::OSpreadShift, Overburden},
    {"TSDStripRatioField", TSDraglineLayout},
};

// Adds a section of the type to the current model; with an assumptions row when asked.
void addSection(TQuarnelDataForm& data, int mineType, bool withAssumptions) {
  Dataset& sections = data.MineDataMM2T;
  sections.append();
  // The new section joins the model current in MMT.
  setInteger(sections, db::MineDataMM::MMID, integer(data.MMT, db::MineModel::MMID));
  setInteger(sections, db::MineDataMM::MineTypeID, mineType);
  sections.post();
  if (!withAssumptions) return;
  // Read after the post, so the assumptions row links to the stored key.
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

bool IsSecondarySection(int mineType) { return Secondary.contains(mineType); }

bool AssumptionFieldVisible(const QString& field, int mineType) {
  QString base = field;
  // "CISAveInSeamC" becomes "AveInSeamC", so a cost-indexed twin follows its base field's rule.
  if (base.startsWith(QLatin1String("CIS"), Qt::CaseInsensitive)) base = base.mid(3);
  for (const FieldRule& r : kFieldRules)
    if (base.compare(r.field, Qt::CaseInsensitive) == 0) return r.shownFor.contains(mineType);
  return true;
}

bool StripRatioDerived(int mineType) { return Overburden.contains(mineType); }

QStringList FieldsClearedByMineType(int mineType) {
  QStringList f;
  // Example: type 4 gives only HoistCostHour; type 6 gives TruckRent, StripRatio, ExplosivesOver,
  // OSpreadShift and AutoRent.
  if (Set{ContourStrip, Dragline, MountainTop, TruckShovel, Auger}.contains(mineType))
    f << db::MineData::HoistCostHour;
  if ((Underground | TSDraglineLayout).contains(mineType))
    f << db::MineData::TruckRent << db::MineData::StripRatio;
  if (mineType != TruckShovel) f << db::MineData::ExplosivesOver << db::MineData::OSpreadShift;
  if (mineType != Dragline && mineType != TruckShovel) f << db::MineData::AutoRent;
  return f;
}

void ApplyMiningMethod(TQuarnelDataForm& data, int mineType) {
  // A pending model edit is stored before any section changes; with no model nothing happens.
  if (editing(data.MMT)) data.MMT.post();
  if (data.MMT.isEmpty()) return;
  Dataset& sections = data.MineDataMM2T;
  if (!sections.active()) sections.open();
  // A section already being edited takes the type itself, instead of the first section.
  if (!editing(sections)) {
    if (sections.isEmpty()) return;
    sections.first();
    sections.edit();
  }
  setInteger(sections, db::MineDataMM::MineTypeID, mineType);
  sections.post();

  // Counted after the post. Example: type 9 with one section adds 10, the count becomes 2, and the
  // next check adds 12; with two sections only 12 is added, with three none.
  if (mineType == Longwall && sections.recordCount() == 1)
    addSection(data, LongwallDevelopment, false);
  if (mineType == TSDragline) {
    if (sections.recordCount() == 1) addSection(data, TSDraglineSecond, true);
    if (sections.recordCount() == 2) addSection(data, TSDraglineThird, true);
  }
  // Leaves the section cursor on the first section.
  sections.first();
}

double EffectiveStripRatio(TQuarnelDataForm& data) {
  // The rules' second cursor: its assumptions cursor follows its section cursor.
  Dataset& sections = data.MineDataMMTT;
  Dataset& assumptions = data.MineDataTTT;
  // Restores the open state, filter and position of both cursors when they go out of scope.
  const unsigned parts = CursorRestore::OpenState | CursorRestore::Filter | CursorRestore::Position;
  CursorRestore keepSection(sections, parts);
  CursorRestore keepAssumptions(assumptions, parts);
  if (!sections.active()) sections.open();
  if (!assumptions.active()) assumptions.open();
  double coal = 0, overburden = 0;
  for (sections.first(); !sections.eof(); sections.next()) {
    // A section without assumptions adds nothing, and only its first assumption row counts.
    if (assumptions.isEmpty()) continue;
    assumptions.first();
    coal += num(assumptions, db::MineData::PSpreadShift);
    overburden += num(assumptions, db::MineData::OSpreadShift);
  }
  // Example: coal spreads of 1000 and 500 with overburden of 6000 and 3000 give 9000 / 1500 = 6.
  return coal == 0 ? 0 : overburden / coal;
}

}  // namespace quarnel
