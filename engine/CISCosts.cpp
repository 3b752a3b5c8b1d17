#include "engine/CISCosts.h"

#include <bit>

#include "data/CostIndexing.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/CursorGuards.h"

namespace quarnel {

namespace {

// The twins in the order the assumptions page lists them; each post runs the rules in this
// order too.
const CisColumn kCisColumns[] = {
    {db::MineData::EquipRentSY, db::MineData::CISEquipRentSY, CostCategory::EquipmentRental},
    {db::MineData::GenUtilMonth, db::MineData::CISGenUtilMonth, CostCategory::GeneralUtilities},
    {db::MineData::ProfessService, db::MineData::CISProfessService,
     CostCategory::ProfessionalServices},
    {db::MineData::GenExpenseSpread, db::MineData::CISGenExpenseSpread,
     CostCategory::GeneralExpenses},
    {db::MineData::OpSupplies, db::MineData::CISOpSupplies, CostCategory::OperationalSupplies},
    {db::MineData::RailLoadOutCost, db::MineData::CISRailLoadOutCost, CostCategory::RailLoadOut},
    {db::MineData::HoistCostHour, db::MineData::CISHoistCostHour, CostCategory::Hoisting},
    {db::MineData::Explosives, db::MineData::CISExplosives, CostCategory::Explosives},
    {db::MineData::ExplosivesOver, db::MineData::CISExplosivesOver, CostCategory::Explosives},
    {db::MineData::AutoRent, db::MineData::CISAutoRent, CostCategory::AutoRent},
    {db::MineData::TruckRent, db::MineData::CISTruckRent, CostCategory::TruckRental},
    {db::MineData::ExploreResCost, db::MineData::CISExploreResCost, CostCategory::Exploration},
    {db::MineData::PrepPlantCost, db::MineData::CISPrepPlantCost, CostCategory::PrepPlant},
    {db::MineData::PropInsurance, db::MineData::CISPropInsurance, CostCategory::PropertyInsurance},
};

// True when the twin column already holds, bit for bit, what the post would store. Posting it
// again would change no stored value but rerun the assumption rules (their rewrites of the
// model's other sections among them), once per column, section and area of a Calculate All.
// A value that does not read as a number is left to the edit, which reports it.
bool holdsIndexedCost(const Dataset& md, const CisColumn& c, const std::optional<double>& ppi) {
  try {
    const Field& twin = md.fieldByName(c.twin);
    const QVariant now = twin.value();
    const QVariant wanted =
        twin.convert(QVariant(costIndexed(md.fieldByName(c.base).asFloat(), ppi)));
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
        cci.lookup(db::CalculatedCCI::CCIID, {category}, db::CalculatedCCI::CalculatedPPI);
    if (ppi.typeId() == QMetaType::Double) return ppi.toDouble();
  }
  // The categories cursor is shared with the cost-indexing window.
  CursorRestore restore(cci);
  cci.setFilter(QStringLiteral("%1 = %2").arg(db::CalculatedCCI::CCIID).arg(category));
  cci.setFiltered(true);
  if (!cci.active()) cci.open();
  if (cci.isEmpty()) return std::nullopt;
  cci.first();
  const Field& ppi = cci.fieldByName(db::CalculatedCCI::CalculatedPPI);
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
      const double base = md.fieldByName(c.base).asFloat();
      md.fieldByName(c.twin).setAsCurrency(costIndexed(base, ppi));
      md.post();
    } catch (...) {
      // Leave the cursor browsing, not holding a half-written row.
      if (md.state() == DatasetState::Edit) md.cancel();
      throw;
    }
  }
}

}  // namespace quarnel
