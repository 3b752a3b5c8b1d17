#pragma once
// The area cost recalculation: an area's cost per ton is its mine model's cost per ton when the
// model runs with the area's own coal and parting thickness. Works on the current rows of
// AreaT and SeamT; headless (the project window's "Re-calculate Costs", its pickers and the
// edits of acreage and tons run it).
namespace quarnel {

class TMineModelCost;
class TProjectDataForm;
class TQuarnelDataForm;

// An average thickness in inches from tons over acres at a density in tons per acre-foot:
// tons / acres / density x 12, or 0 when a divisor is 0 or the result is not a number.
double AreaThicknessInches(double tons, double acres, double density);

// Derives the area's average thicknesses (inches, to two places) from its tons, acreage and
// the seam's densities, checks that its tax table, haul-cost table and mine model exist (with
// the region filters lifted, so a table of another region still counts), runs the model for
// the area through cost (CalcMode CurrentArea) and stores MineTypeID, CostPerTon and
// WashedCostPerTon. Problems with the acreage or the densities become lines of the
// calculation-error list; a missing table, no tons, no acreage, no thickness or a model without
// sections store costs of 0 without a run. Returns the run's calculation-error flag (false when
// nothing ran).
bool RecalculateAreaCost(TQuarnelDataForm& mineData, TProjectDataForm& projectData,
                         TMineModelCost& cost);

}  // namespace quarnel
