/*
 * Works out an area's coal and parting thicknesses from its tons, acres and seam densities and
 * stores them on the area row. It then runs the mine-model cost for the current area and writes
 * the raw and washed cost per ton. Bad input or a run that does not start stores zero costs and
 * returns false; otherwise the result is the cost run's CalcError.
 */
#include "engine/AreaCostRecalculation.h"

#include <cmath>

#include "data/CalcErrorList.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/FinancialHelpers.h"
#include "engine/MineModelCost.h"
#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"

namespace quarnel {

namespace {

// The thickness to two places (normal rounding), 0 when there is none.
double roundedThickness(double tons, double acres, double density) {
  // If RoundToPlaces throws, the thickness becomes 0, which the caller then treats as no
  // thickness.
  try {
    return static_cast<double>(RoundToPlaces(AreaThicknessInches(tons, acres, density), 2, false));
  } catch (...) {
    return 0;  // beyond what rounding can hold
  }
}

void storeZeroCosts(Dataset& area) {
  if (!editing(area)) area.edit();
  setNum(area, db::Area::CostPerTon, 0);
  setNum(area, db::Area::WashedCostPerTon, 0);
  area.post();
}

}  // namespace

// 16000 tons over 10 acres at density 1600 gives 16000 / 10 / 1600 * 12 = 12. A zero acre or
// density value, or a non-finite result, gives 0; negative inputs pass through unchanged.
double AreaThicknessInches(double tons, double acres, double density) {
  if (acres == 0 || density == 0) return 0;
  const double v = tons / acres / density * 12;
  return std::isfinite(v) ? v : 0;
}

bool RecalculateAreaCost(TQuarnelDataForm& mineData, TProjectDataForm& projectData,
                         TMineModelCost& cost) {
  Dataset& area = projectData.AreaT;
  const Dataset& seam = projectData.SeamT;
  cost.CalcMode = TMineModelCost::CurrentArea;
  const double acres = num(area, db::Area::Area);
  const double tons = num(area, db::Area::OrgTonsCoal);
  const double coalDensity = num(seam, db::Seam::MinedCoalDensity);
  const double partingDensity = num(seam, db::Seam::MinedPartingDensity);
  const QString seamName = text(seam, db::Seam::SeamName);

  // The error is only recorded; the zero-thickness test below is what stops the calculation.
  if (!(acres > 0 && coalDensity > 0))
    calcErrors().add(QStringLiteral("Seam: ") + seamName + QStringLiteral(" Area: ") +
                     text(area, db::Area::AreaName) + QStringLiteral(" -- ") +
                     QString::fromLatin1(kZeroDensityOrArea));
  const double thickness = roundedThickness(tons, acres, coalDensity);

  // The lookups are searched and read whatever region the Setup window shows: a table of
  // another region is still the area's table.
  CursorRestore keepTaxes(mineData.TaxesT, CursorRestore::Filter);
  CursorRestore keepHauls(mineData.HaulCostT, CursorRestore::Filter);
  mineData.TaxesT.setFiltered(false);
  mineData.HaulCostT.setFiltered(false);

  // Broken references or missing tons, acres or thickness store zero costs, and this path returns
  // false, not an error flag.
  if (projectData.CheckAreaReferences(area) != 0 || !(tons > 0) || !(acres > 0) ||
      !(thickness > 0)) {
    storeZeroCosts(area);
    return false;
  }

  if (!editing(area)) area.edit();
  setNum(area, db::Area::AveThickCoalInches, thickness);
  // A zero parting density is only reported; roundedThickness then yields 0 for the partings.
  if (!(partingDensity > 0))
    calcErrors().add(QStringLiteral("Seam: ") + seamName + QStringLiteral(" -- ") +
                     QString::fromLatin1(kSeamPartingZero));
  setNum(area, db::Area::AveThickParting,
         roundedThickness(num(area, db::Area::Partings), acres, partingDensity));
  area.post();

  Dataset& sections = mineData.MineDataMMT;
  // The first section row is made current before the cost run.
  sections.first();
  const TModelCostOutcome outcome = cost.CalculateModelCost();
  if (!outcome.Ran) {
    storeZeroCosts(area);
    return false;
  }
  const TModelCostResults& r = cost.Results();
  const QVariant firstType =
      sections.isEmpty() ? QVariant()
                         : sections.valueAt(0, fieldIndex(sections, db::MineDataMM::MineTypeID));
  if (!editing(area)) area.edit();
  setInteger(area, db::Area::MineTypeID, firstType.toInt());
  // On CalcError both costs are 0 but the thicknesses just stored are kept, and the function
  // returns true.
  setNum(area, db::Area::CostPerTon, outcome.CalcError ? 0 : r.CostInCarRawPerTon);
  setNum(area, db::Area::WashedCostPerTon, outcome.CalcError ? 0 : r.CostInCarWashedPerTon);
  area.post();
  return outcome.CalcError;
}

}  // namespace quarnel
