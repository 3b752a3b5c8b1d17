#include "engine/CISCosts.h"

#include <bit>

#include "data/CostIndexing.h"
#include "data/QuarnelDataForm.h"
#include "platform/CursorGuards.h"

namespace quarnel {

namespace {

// The twins in the order the assumptions page lists them; each post runs the rules in this
// order too.
constexpr CisColumn kCisColumns[] = {
    {"EquipRentSY", "CISEquipRentSY", CostCategory::EquipmentRental},
    {"GenUtilMonth", "CISGenUtilMonth", CostCategory::GeneralUtilities},
    {"ProfessService", "CISProfessService", CostCategory::ProfessionalServices},
    {"GenExpenseSpread", "CISGenExpenseSpread", CostCategory::GeneralExpenses},
    {"OpSupplies", "CISOpSupplies", CostCategory::OperationalSupplies},
    {"RailLoadOutCost", "CISRailLoadOutCost", CostCategory::RailLoadOut},
    {"HoistCostHour", "CISHoistCostHour", CostCategory::Hoisting},
    {"Explosives", "CISExplosives", CostCategory::Explosives},
    {"ExplosivesOver", "CISExplosivesOver", CostCategory::Explosives},
    {"AutoRent", "CISAutoRent", CostCategory::AutoRent},
    {"TruckRent", "CISTruckRent", CostCategory::TruckRental},
    {"ExploreResCost", "CISExploreResCost", CostCategory::Exploration},
    {"PrepPlantCost", "CISPrepPlantCost", CostCategory::PrepPlant},
    {"PropInsurance", "CISPropInsurance", CostCategory::PropertyInsurance},
};

// True when the twin column already holds, bit for bit, what the post would store. Posting it
// again would change no stored value but rerun the assumption rules (their rewrites of the
// model's other sections among them), once per column, section and area of a Calculate All.
// A value that does not read as a number is left to the edit, which reports it.
bool holdsIndexedCost(const Dataset& md, const CisColumn& c, const std::optional<double>& ppi) {
  try {
    const Field& twin = md.fieldByName(QLatin1String(c.twin));
    const QVariant now = twin.value();
    const QVariant wanted =
        twin.convert(QVariant(costIndexed(md.fieldByName(QLatin1String(c.base)).asFloat(), ppi)));
    if (now.typeId() != QMetaType::Double || wanted.typeId() != QMetaType::Double) return false;
    return std::bit_cast<quint64>(now.toDouble()) == std::bit_cast<quint64>(wanted.toDouble());
  } catch (const DatasetError&) {
    return false;
  }
}

}  // namespace

std::span<const CisColumn> CisColumns() { return kCisColumns; }

std::optional<double> CalculatedPpiOfCategory(TQuarnelDataForm& data, int category) {
  Dataset& cci = data.CalculatedCCIT;
  // The key's one row read where it is, without moving the shared cursor: a move would reload
  // the indexes beneath it, twice per cost-indexed column of every section of every area. A
  // category missing, without a figure or holding no number is left to the walk below.
  if (cci.active() && !cci.filtered() && cci.state() == DatasetState::Browse) {
    const QVariant ppi =
        cci.lookup(QStringLiteral("CCIID"), {category}, QStringLiteral("CalculatedPPI"));
    if (ppi.typeId() == QMetaType::Double) return ppi.toDouble();
  }
  // The categories cursor is shared with the cost-indexing window.
  CursorRestore restore(cci);
  cci.setFilter(QStringLiteral("CCIID = %1").arg(category));
  cci.setFiltered(true);
  if (!cci.active()) cci.open();
  if (cci.isEmpty()) return std::nullopt;
  cci.first();
  const Field& ppi = cci.fieldByName(QStringLiteral("CalculatedPPI"));
  if (ppi.isNull()) return std::nullopt;
  return ppi.asFloat();
}

void UpdateCISCosts(TQuarnelDataForm& data) {
  Dataset& md = data.MineDataTT;
  if (!md.active() || md.isEmpty()) return;
  for (const CisColumn& c : kCisColumns) {
    const std::optional<double> ppi = CalculatedPpiOfCategory(data, c.category);
    if (md.state() == DatasetState::Browse && holdsIndexedCost(md, c, ppi)) continue;
    md.edit();
    try {
      const double base = md.fieldByName(QLatin1String(c.base)).asFloat();
      md.fieldByName(QLatin1String(c.twin)).setAsCurrency(costIndexed(base, ppi));
      md.post();
    } catch (...) {
      // Leave the cursor browsing, not holding a half-written row.
      if (md.state() == DatasetState::Edit) md.cancel();
      throw;
    }
  }
}

}  // namespace quarnel
