/*
 * Computes cost figures for mine data: PPI indexing of a base cost, the weighted PPI change across
 * several indexes, haul and tax-valuation arithmetic, hourly and salaried labour costs per day,
 * and the depreciation and daily costs of one equipment line. Each function takes all its input as
 * arguments, and none shares state except the static table that maps each stored CIS field to its
 * value field and cost category.
 */
#include "data/CostIndexing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "data/SchemaNames.h"

namespace quarnel {

double costIndexed(double base, std::optional<double> calculatedPpi) {
  if (!calculatedPpi) return base;
  // The PPI is a percentage change added on top: base 100 with PPI 3 gives 103; with no PPI the
  // base is returned unchanged.
  return base * *calculatedPpi / 100.0 + base;
}

int equipmentUnitCostCategory(bool facilities) {
  return facilities ? CostCategory::SurfaceFacilities : CostCategory::Equipment;
}

// Fourteen entries of CIS field, value field and category; Explosives appears twice, so categories
// are not unique.
const std::array<StoredCisField, 14>& mineDataCisFields() {
  static const std::array<StoredCisField, 14> fields{{
      {db::MineData::CISAutoRent, db::MineData::AutoRent, CostCategory::AutoRent},
      {db::MineData::CISEquipRentSY, db::MineData::EquipRentSY, CostCategory::EquipmentRental},
      {db::MineData::CISExploreResCost, db::MineData::ExploreResCost, CostCategory::Exploration},
      {db::MineData::CISExplosives, db::MineData::Explosives, CostCategory::Explosives},
      {db::MineData::CISExplosivesOver, db::MineData::ExplosivesOver, CostCategory::Explosives},
      {db::MineData::CISGenExpenseSpread, db::MineData::GenExpenseSpread,
       CostCategory::GeneralExpenses},
      {db::MineData::CISGenUtilMonth, db::MineData::GenUtilMonth, CostCategory::GeneralUtilities},
      {db::MineData::CISHoistCostHour, db::MineData::HoistCostHour, CostCategory::Hoisting},
      {db::MineData::CISTruckRent, db::MineData::TruckRent, CostCategory::TruckRental},
      {db::MineData::CISOpSupplies, db::MineData::OpSupplies, CostCategory::OperationalSupplies},
      {db::MineData::CISPrepPlantCost, db::MineData::PrepPlantCost, CostCategory::PrepPlant},
      {db::MineData::CISProfessService, db::MineData::ProfessService,
       CostCategory::ProfessionalServices},
      {db::MineData::CISRailLoadOutCost, db::MineData::RailLoadOutCost, CostCategory::RailLoadOut},
      {db::MineData::CISPropInsurance, db::MineData::PropInsurance,
       CostCategory::PropertyInsurance},
  }};
  return fields;
}

double weightedPpiChange(const std::vector<PpiIndex>& indexes,
                         const std::function<void()>& zeroTerm) {
  long long sum = 0;
  for (const PpiIndex& i : indexes) {
    sum += i.weighting;
    // Checked on each running sum, so the total weighting always fits an int.
    if (sum > std::numeric_limits<int>::max() || sum < std::numeric_limits<int>::min())
      throw std::overflow_error("Integer overflow");
  }
  const double total = static_cast<double>(sum);
  double p = 0;
  for (const PpiIndex& i : indexes) {
    // A zero begin value, or a zero total weighting, skips that index and calls zeroTerm once for
    // it; if all weightings are zero the result is 0.
    if (i.beginValue == 0 || total == 0) {
      if (zeroTerm) zeroTerm();
      continue;
    }
    // Begin 200, end 210, weighting 1 of 4: 10/200*100*0.25 gives 1.25 percentage points.
    const double term = (i.endValue - i.beginValue) / i.beginValue * 100 * (i.weighting / total);
    if (!std::isfinite(term)) throw std::range_error("Floating point overflow");
    p += term;
  }
  if (!std::isfinite(p)) throw std::range_error("Floating point overflow");
  return p;
}

double haulCost(double distance, double varCost, double fixedCost) {
  return distance * varCost + fixedCost;
}

TaxValuation taxValuation(double stateMineral, double mineralPer100, double value2Years,
                          double valueIn2Years) {
  TaxValuation t;
  // Both values are stateMineral*mineralPer100/10000 times a value: 50, 20 and 1000 give 100.
  // Unmined uses valueIn2Years and mined uses value2Years.
  t.realUnmined = stateMineral / 100.0 * mineralPer100 / 100.0 * valueIn2Years;
  t.realMined = stateMineral * value2Years / 100.0 * mineralPer100 / 100.0;
  return t;
}

double roundCentsHalfEven(long double value) {
  // Whole part apart, so the scaled fraction stays small and exact enough to see a half.
  const long double whole = std::trunc(value);
  const long double scaled = (value - whole) * 100.0L;
  // nearbyint follows the current rounding mode, round-half-to-even by default: 0.125 scales to
  // 12.5 and becomes 0.12; trunc keeps the sign of negative values.
  return static_cast<double>(whole + std::nearbyint(scaled) / 100.0L);
}

HourlyMemberCosts hourlyMemberCosts(double rate, const std::array<double, 4>& shifts,
                                    double hoursPerShift) {
  // An 8-hour shift is paid as 7.25 straight hours and 0.75 hours at time and a half.
  const long double r = rate;
  HourlyMemberCosts c;
  // Rate 20: 2.5*7.25 = 18.125 plus 2.5*0.75*1.5 = 2.8125 gives 20.9375, rounded to 20.94.
  c.adShift1 = roundCentsHalfEven(r / 8 * 7.25L + r / 8 * 0.75L * 1.5L);
  // Shift 2 pays 0.30 and shift 3 pays 0.40 above shift 1; shift 4 pays the shift 1 rate.
  c.adShift2 = roundCentsHalfEven(static_cast<long double>(c.adShift1) + 0.30L);
  c.adShift3 = roundCentsHalfEven(static_cast<long double>(c.adShift1) + 0.40L);
  c.adShift4 = roundCentsHalfEven(c.adShift1);
  // Each shift's head count times its hourly rate, summed, times the hours per shift.
  c.payrollDay = (shifts[0] * c.adShift1 + shifts[1] * c.adShift2 + shifts[2] * c.adShift3 +
                  shifts[3] * c.adShift4) *
                 hoursPerShift;
  c.hoursWorked = (shifts[0] + shifts[1] + shifts[2] + shifts[3]) * hoursPerShift;
  return c;
}

SalariedMemberCosts salariedMemberCosts(double rate, const std::array<double, 4>& shifts) {
  const double people = shifts[0] + shifts[1] + shifts[2] + shifts[3];
  // Each salaried person counts eight hours a day at rate per day, whatever their shifts.
  return SalariedMemberCosts{people * 8, people * rate};
}

EquipmentLineCosts equipmentLineCosts(const EquipmentLineInput& in) {
  const auto v = [](const std::optional<double>& o) { return o.value_or(0.0); };
  // Use 1 is production, 2 and 3 are auxiliary and development; other uses leave most optional
  // results unset.
  const int u = in.use;
  const bool counted = u == 1 || u == 2 || u == 3;
  EquipmentLineCosts c;
  c.numUnits = *std::max_element(in.shifts.begin(), in.shifts.end());
  // Shifts {2,3,1,0} give 3 units and 72 hours a day.
  if (counted) c.totalHrsDay = *c.numUnits * 24;
  // Depreciation term in operating hours: production lines run the production days,
  // auxiliary and development lines the auxiliary days.
  if (u == 1)
    c.depTermCal = in.usableLife * in.dwyp * 24;
  else if (u == 2 || u == 3)
    c.depTermCal = in.usableLife * in.dwya * 24;
  // Unit cost 100000, life 10 and 250 production days give a 60000-hour term and about 1.667 per
  // hour; an unset term gives 0.
  c.hrDeprec = v(c.depTermCal) == 0 ? 0.0 : in.unitCost / v(c.depTermCal);
  if (u == 1)
    c.aStrLineDep = *c.hrDeprec * v(c.totalHrsDay) * in.dwyp;
  else if (u == 2)
    c.aStrLineDep = *c.hrDeprec * v(c.totalHrsDay) * in.dwya;
  else if (u == 3)
    c.aStrLineDep = 0.0;
  c.totalEquipCost = in.unitCost * *c.numUnits;
  if (u == 1 || u == 2)
    c.develAmort = 0.0;
  else if (u != 3 || in.prodNotAuxEmp)
    c.develAmort = v(c.totalHrsDay) * *c.hrDeprec * in.dwyp;
  if (counted) {
    // Development lines divide by amortisation, which may be unset and then gives a useLife of 0.
    const double divisor = u == 3 ? v(c.develAmort) : v(c.aStrLineDep);
    c.useLife = divisor == 0 ? 0.0 : *c.totalEquipCost / divisor;
  }
  if (u == 1 || u == 2) {
    // The fourth shift is not costed by the day.
    const double hours = (in.shifts[0] + in.shifts[1] + in.shifts[2]) * in.hoursPerShift;
    c.tRMDay = in.rmHr * hours;
    c.tFLDay = in.flHr * hours;
    c.tDepDay = *c.hrDeprec * hours;
  }
  // Applied last, so useLife, totalEquipCost and the daily R&M and fuel figures keep the values
  // worked out before depreciation is zeroed.
  if (in.cashCost) {
    c.depTermCal = 0.0;
    c.hrDeprec = 0.0;
    c.aStrLineDep = 0.0;
    c.develAmort = 0.0;
    c.tDepDay = 0.0;
  }
  return c;
}

}  // namespace quarnel
