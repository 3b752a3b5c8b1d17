#pragma once
// Cost indexing and the crew and equipment cost formulas behind the calculated fields of the
// mine-data module. Pure functions: the data module feeds them field values, tests call them
// directly.
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

namespace quarnel {

// Cost categories (CalculatedCCI.CCIID) of the cost-indexed fields. The numbers are fixed:
// databases and the cost-indexing window share them.
namespace CostCategory {
enum : int {
  AutoRent = 1,
  SalariedWages = 2,
  Equipment = 3,
  EquipmentRental = 4,
  Exploration = 5,
  Explosives = 6,
  FuelAndLube = 7,
  GeneralExpenses = 8,
  GeneralUtilities = 9,
  Hoisting = 10,
  TruckRental = 11,
  OperationalSupplies = 12,
  PrepPlant = 13,
  ProfessionalServices = 14,
  RailLoadOut = 15,
  RepairAndMaintenance = 16,
  SurfaceFacilities = 17,
  HourlyWages = 18,
  PropertyInsurance = 19,
};
}  // namespace CostCategory

// A base cost brought to current prices: base + base * ppi / 100. No category row, or an
// empty CalculatedPPI, leaves the base.
double costIndexed(double base, std::optional<double> calculatedPpi);

// Category of an equipment item's unit cost: surface facilities are indexed apart.
int equipmentUnitCostCategory(bool facilities);

// The stored cost-indexed columns of MineData, with their base column and category; the
// mine-model window rewrites them from their bases.
struct StoredCisField {
  QString cisField;
  QString baseField;
  int category;
};
const std::array<StoredCisField, 14>& mineDataCisFields();

// One producer price index of a cost category (a Ppi row).
struct PpiIndex {
  double beginValue = 0;
  double endValue = 0;
  int weighting = 0;
};

// The weighted percent change of a category's indexes: each index's change in percent,
// weighted by its share of the category's total weight (an integer sum). An index whose term
// divides by zero (a begin value of 0, or weights summing to 0) counts 0 and is reported to
// zeroTerm, once per such index; no index gives 0. Throws std::overflow_error when the weight
// sum leaves the integer range and std::range_error when a term is not finite.
double weightedPpiChange(const std::vector<PpiIndex>& indexes,
                         const std::function<void()>& zeroTerm);

// Haul cost of a haul-cost table: distance in miles at the variable cost, plus the fixed cost.
double haulCost(double distance, double varCost, double fixedCost);

// Valuation of undeveloped (unmined) and developed (mined) mineral property of a tax zone.
struct TaxValuation {
  double realUnmined = 0;
  double realMined = 0;
};
TaxValuation taxValuation(double stateMineral, double mineralPer100, double value2Years,
                          double valueIn2Years);

// Rounds to whole cents, a half cent going to the even cent; computed in extended precision
// like the financial helpers' bankers' rounding.
double roundCentsHalfEven(long double value);

// An hourly crew member at its (cost-indexed) hourly rate with Shift1..Shift4 employees.
struct HourlyMemberCosts {
  double adShift1 = 0, adShift2 = 0, adShift3 = 0, adShift4 = 0;
  double payrollDay = 0;
  double hoursWorked = 0;
};
HourlyMemberCosts hourlyMemberCosts(double rate, const std::array<double, 4>& shifts,
                                    double hoursPerShift);

// A salaried crew member at its category's yearly rate.
struct SalariedMemberCosts {
  double sHoursWorked = 0;
  double tSalaryYear = 0;
};
SalariedMemberCosts salariedMemberCosts(double rate, const std::array<double, 4>& shifts);

// An equipment line. use: EquipUseID (1 production days, 2 auxiliary days, 3 development
// amortisation, any other the general case); dwyp and dwya: days a year of the section.
struct EquipmentLineInput {
  int use = 0;
  double unitCost = 0;
  double usableLife = 0;
  double rmHr = 0;
  double flHr = 0;
  std::array<double, 4> shifts{};
  double hoursPerShift = 0;
  bool prodNotAuxEmp = false;
  double dwyp = 0;
  double dwya = 0;
  bool cashCost = true;  // "Cash Cost" shows no depreciation
};

// Empty optionals are fields left unset (they show empty and read as 0).
struct EquipmentLineCosts {
  std::optional<double> numUnits, totalHrsDay, depTermCal, hrDeprec, aStrLineDep, totalEquipCost,
      develAmort, useLife, tRMDay, tFLDay, tDepDay;
};
EquipmentLineCosts equipmentLineCosts(const EquipmentLineInput& in);

}  // namespace quarnel
