/*
 * Checks the cost formulas used to index mine data against numbers worked by hand: a base raised
 * by a percentage, the categories of stored CIS fields, haul cost and tax valuation, half-even
 * rounding to cents, hourly and salaried crew costs, and per-line equipment costs. The equipment
 * tests start from one production line and vary its use, cash-cost flag and usable life to show
 * which optional outputs each case sets.
 */
#include "data/CostIndexing.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quarnel {
namespace {

// ppi is a percentage of the base: 200 with 12.5 gives 200 + 25 = 225, and with -10 gives 180; no
// value acts like 0, and a zero base stays 0 whatever the change.
TEST(CostIndexingTest, IndexedCostIsBasePlusPercentOfBase) {
  struct Case {
    double base;
    std::optional<double> ppi;
    double expected;
  } const cases[] = {
      {200, 12.5, 225}, {200, std::nullopt, 200},  // no category row or an empty CalculatedPPI
      {200, 0, 200},    {200, -10, 180},          {0, 12.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_DOUBLE_EQ(costIndexed(c.base, c.ppi), c.expected);
  }
}

TEST(CostIndexingTest, CategoriesOfTheStoredAndCalculatedFields) {
  EXPECT_EQ(equipmentUnitCostCategory(true), 17);
  EXPECT_EQ(equipmentUnitCostCategory(false), 3);
  std::set<std::string> cis;
  for (const StoredCisField& f : mineDataCisFields()) {
    EXPECT_EQ(f.cisField.toStdString(), "CIS" + f.baseField.toStdString());
    cis.insert(f.cisField.toStdString());
  }
  EXPECT_EQ(cis.size(), 14u);
  const auto category = [](const std::string& field) {
    for (const StoredCisField& f : mineDataCisFields())
      if (field == f.cisField.toStdString()) return f.category;
    return 0;
  };
  // Both explosives fields share one category; property insurance has the last one.
  EXPECT_EQ(category("CISExplosives"), 6);
  EXPECT_EQ(category("CISExplosivesOver"), 6);
  EXPECT_EQ(category("CISPropInsurance"), 19);
  EXPECT_EQ(category("CISAutoRent"), 1);
  EXPECT_EQ(category("CISPrepPlantCost"), 13);
}

TEST(CostIndexingTest, HaulCostAndTaxValuation) {
  // 12 × 0.15 + 1.20 = 3.00, but 0.15 has no exact binary form, hence a tolerance; with no
  // distance only the fixed 1.20 is left.
  EXPECT_NEAR(haulCost(12, 0.15, 1.20), 3.00, 1e-12);
  EXPECT_DOUBLE_EQ(haulCost(0, 0.15, 1.20), 1.20);

  // Here 50 and 2 act as percentages: unmined value is 0.5 × 0.02 × 400 = 4, and mined value is 50
  // × 1000 / 100 × 0.02 = 10.
  const TaxValuation t = taxValuation(/*stateMineral*/ 50, /*mineralPer100*/ 2,
                                      /*value2Years*/ 1000, /*valueIn2Years*/ 400);
  EXPECT_DOUBLE_EQ(t.realUnmined, 0.5 * 0.02 * 400);
  EXPECT_DOUBLE_EQ(t.realMined, 50 * 1000 / 100.0 * 0.02);
}

// The long double inputs end in fractions exact in binary, so the ties are real ties: 25.125 goes
// down to the even 25.12, 25.375 up to the even 25.38, and -25.125 rounds like its magnitude;
// 20.9375 is no tie and becomes 20.94.
TEST(CostIndexingTest, CentsRoundHalvesToEven) {
  struct Case {
    long double value;
    double expected;
  } const cases[] = {
      {20.9375L, 20.94},  {25.125L, 25.12},      {25.375L, 25.38}, {8.375L, 8.38},
      {-25.125L, -25.12}, {1234.5649L, 1234.56}, {0.125L, 0.12},   {0.875L, 0.88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_DOUBLE_EQ(roundCentsHalfEven(c.value), c.expected);
  }
}

// In these cases shift 1 works out as rate × 1.046875 rounded to cents (24 → 25.125 → 25.12), and
// shifts 2 and 3 come out 0.30 and 0.40 above it, as the zero rate shows on its own.
TEST(CostIndexingTest, HourlyMemberAdjustedShiftRatesAndPayroll) {
  struct Case {
    double rate;
    double adShift1, adShift2, adShift3;
  } const cases[] = {
      {20.00, 20.94, 21.24, 21.34},  // 20.9375
      {24.00, 25.12, 25.42, 25.52},  // 25.125: the half cent goes to the even cent
      {0.00, 0.00, 0.30, 0.40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // People 2, 1, 1 and 0 at 8 hours a shift: 4 × 8 = 32 hours worked, and the payroll sums
    // people × shift rate × hours.
    const HourlyMemberCosts m = hourlyMemberCosts(c.rate, {2, 1, 1, 0}, 8);
    EXPECT_DOUBLE_EQ(m.adShift1, c.adShift1);
    EXPECT_DOUBLE_EQ(m.adShift2, c.adShift2);
    EXPECT_DOUBLE_EQ(m.adShift3, c.adShift3);
    EXPECT_DOUBLE_EQ(m.adShift4, c.adShift1);
    EXPECT_NEAR(m.payrollDay, (2 * c.adShift1 + c.adShift2 + c.adShift3) * 8, 1e-9);
    EXPECT_DOUBLE_EQ(m.hoursWorked, 32);
  }
  const HourlyMemberCosts fourth = hourlyMemberCosts(20, {0, 0, 0, 3}, 10);
  EXPECT_NEAR(fourth.payrollDay, 3 * 20.94 * 10, 1e-9);
  EXPECT_DOUBLE_EQ(fourth.hoursWorked, 30);
}

TEST(CostIndexingTest, SalariedMemberCountsEightHoursAPerson) {
  const SalariedMemberCosts s = salariedMemberCosts(52000, {1, 1, 0, 1});
  EXPECT_DOUBLE_EQ(s.sHoursWorked, 24);
  EXPECT_DOUBLE_EQ(s.tSalaryYear, 156000);
}

EquipmentLineInput productionLine() {
  EquipmentLineInput in;
  in.use = 1;
  in.unitCost = 100000;
  in.usableLife = 5;
  in.rmHr = 10;
  in.flHr = 5;
  in.shifts = {2, 2, 1, 3};  // the fourth shift has the most units
  in.hoursPerShift = 8;
  in.dwyp = 250;
  in.dwya = 300;
  in.cashCost = false;
  return in;
}

TEST(CostIndexingTest, ProductionLineWithYearlyCost) {
  // Units are the largest crew (3), each running 24 hours, giving 72 hours a day; the total cost
  // is 3 × 100000, and use life is that 300000 over the 60000 of yearly depreciation, 5.
  const EquipmentLineCosts c = equipmentLineCosts(productionLine());
  EXPECT_DOUBLE_EQ(*c.numUnits, 3);  // from the fourth shift
  EXPECT_DOUBLE_EQ(*c.totalHrsDay, 72);
  EXPECT_DOUBLE_EQ(*c.depTermCal, 30000);  // 5 years x 250 days x 24 hours
  EXPECT_NEAR(*c.hrDeprec, 100000.0 / 30000, 1e-12);
  EXPECT_NEAR(*c.aStrLineDep, 60000, 1e-6);  // hourly depreciation x 72 h x 250 days
  EXPECT_DOUBLE_EQ(*c.totalEquipCost, 300000);
  EXPECT_DOUBLE_EQ(*c.develAmort, 0);
  EXPECT_NEAR(*c.useLife, 5, 1e-12);
  // Daily costs count shifts 1 to 3 only: 5 units x 8 hours.
  EXPECT_DOUBLE_EQ(*c.tRMDay, 400);
  EXPECT_DOUBLE_EQ(*c.tFLDay, 200);
  EXPECT_NEAR(*c.tDepDay, 40 * 100000.0 / 30000, 1e-9);
}

TEST(CostIndexingTest, ProductionLineWithCashCostShowsNoDepreciationButKeepsUseLife) {
  EquipmentLineInput in = productionLine();
  // Use life stays 5 although yearly depreciation is now 0, so it is not taken from that zero.
  in.cashCost = true;
  const EquipmentLineCosts c = equipmentLineCosts(in);
  EXPECT_DOUBLE_EQ(*c.depTermCal, 0);
  EXPECT_DOUBLE_EQ(*c.hrDeprec, 0);
  EXPECT_DOUBLE_EQ(*c.aStrLineDep, 0);
  EXPECT_DOUBLE_EQ(*c.develAmort, 0);
  EXPECT_DOUBLE_EQ(*c.tDepDay, 0);
  EXPECT_NEAR(*c.useLife, 5, 1e-12);
  EXPECT_DOUBLE_EQ(*c.totalEquipCost, 300000);
  EXPECT_DOUBLE_EQ(*c.tRMDay, 400);
}

TEST(CostIndexingTest, ProductionLineWithoutUsableLifeDividesByNothing) {
  EquipmentLineInput in = productionLine();
  // With no usable life the hour term and the figures built on it all come back 0, and so does use
  // life.
  in.usableLife = 0;
  const EquipmentLineCosts c = equipmentLineCosts(in);
  EXPECT_DOUBLE_EQ(*c.depTermCal, 0);
  EXPECT_DOUBLE_EQ(*c.hrDeprec, 0);
  EXPECT_DOUBLE_EQ(*c.aStrLineDep, 0);
  EXPECT_DOUBLE_EQ(*c.useLife, 0);
}

TEST(CostIndexingTest, UsesDecideWhichFieldsAreSet) {
  // Units 1, 1, 1, 0; 8 hours; unit cost 24000 over 2 years.
  struct Case {
    int use;
    bool prodNotAuxEmp;
    std::optional<double> totalHrsDay, depTermCal, aStrLineDep, develAmort, useLife, tRMDay;
  };
  const double hours = 24, prodDays = 200, auxDays = 100, life = 2, cost = 24000;
  // One unit runs 24 hours a day; over dwya days the hourly depreciation is 24000 / (2 × 100 × 24)
  // = 5.
  const double auxHr = cost / (life * auxDays * 24);
  // Use 2: 5 × 24 × 100 = 12000 a year, use life 2, repair 10 × 24 = 240 a day. Use 3 with the
  // flag: amortisation 24 × 5 × 200 = 24000 over dwyp days, use life 1; without it, no
  // amortisation and use life 0. Uses 4 and 0 set only amortisation, to 0.
  const Case cases[] = {
      {2, false, hours, life * auxDays * 24, auxHr * hours * auxDays, 0.0,
       cost / (auxHr * hours * auxDays), 10 * hours},
      {3, true, hours, life * auxDays * 24, 0.0, hours * auxHr * prodDays,
       cost / (hours * auxHr * prodDays), std::nullopt},
      {3, false, hours, life * auxDays * 24, 0.0, std::nullopt, 0.0, std::nullopt},
      {4, false, std::nullopt, std::nullopt, std::nullopt, 0.0, std::nullopt, std::nullopt},
      {0, true, std::nullopt, std::nullopt, std::nullopt, 0.0, std::nullopt, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.use * 10 + k.prodNotAuxEmp);
    EquipmentLineInput in;
    in.use = k.use;
    in.prodNotAuxEmp = k.prodNotAuxEmp;
    in.unitCost = cost;
    in.usableLife = life;
    in.rmHr = 10;
    in.shifts = {1, 1, 1, 0};
    in.hoursPerShift = 8;
    in.dwyp = prodDays;
    in.dwya = auxDays;
    in.cashCost = false;
    const EquipmentLineCosts c = equipmentLineCosts(in);
    // Both unset, or both set and within 1e-6; a value where none is expected fails just as a
    // wrong number does.
    const auto same = [](const std::optional<double>& got, const std::optional<double>& want) {
      if (got.has_value() != want.has_value()) return false;
      return !got || std::abs(*got - *want) < 1e-6;
    };
    EXPECT_TRUE(same(c.totalHrsDay, k.totalHrsDay));
    EXPECT_TRUE(same(c.depTermCal, k.depTermCal));
    EXPECT_TRUE(same(c.aStrLineDep, k.aStrLineDep));
    EXPECT_TRUE(same(c.develAmort, k.develAmort));
    EXPECT_TRUE(same(c.useLife, k.useLife));
    EXPECT_TRUE(same(c.tRMDay, k.tRMDay));
    EXPECT_TRUE(c.hrDeprec.has_value());
    EXPECT_DOUBLE_EQ(*c.totalEquipCost, cost);
  }
}

}  // namespace
}  // namespace quarnel
