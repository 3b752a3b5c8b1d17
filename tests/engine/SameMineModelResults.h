/*
 * Uses EXPECT_* throughout, so a mismatch is reported and the comparison carries on, listing every
 * differing field in a single run. Scalars, counts and lists are compared directly. The eight
 * summary figures go through arrays with their index streamed, and eight equipment totals go
 * through a loop over member pointers.
 */
#pragma once
// Two mine-model runs compared result by result.
#include <gtest/gtest.h>

#include <iterator>

#include "engine/MineModelCalculation.h"

namespace quarnel::test {

// Every public result of two runs is the same, to the last bit.
inline void expectSameResults(const TMineModelCalculation& a, const TMineModelCalculation& b) {
  EXPECT_EQ(a.CalcReady, b.CalcReady);
  EXPECT_EQ(a.CalcError, b.CalcError);
  EXPECT_EQ(a.ModelName, b.ModelName);
  EXPECT_EQ(a.MineTypeID, b.MineTypeID);
  EXPECT_EQ(a.SectionClass, b.SectionClass);
  EXPECT_EQ(a.MultiSection, b.MultiSection);
  EXPECT_EQ(a.UseCalculatorCost, b.UseCalculatorCost);
  EXPECT_EQ(a.EquipGroupCount, b.EquipGroupCount);
  EXPECT_EQ(a.EquipLineCount, b.EquipLineCount);
  EXPECT_EQ(a.HourlyGroupCount, b.HourlyGroupCount);
  EXPECT_EQ(a.HourlyLineCount, b.HourlyLineCount);
  EXPECT_EQ(a.SalariedGroupCount, b.SalariedGroupCount);
  EXPECT_EQ(a.SalariedLineCount, b.SalariedLineCount);
  EXPECT_EQ(a.SectionInputs, b.SectionInputs);
  EXPECT_EQ(a.SectionTons, b.SectionTons);
  // Compared inside EXPECT_TRUE, so a failure shows only the expression, not the differing
  // contents.
  EXPECT_TRUE(a.CostLines == b.CostLines);
  // Same order as the cost test's summary. The streamed index names the figure that differs; for
  // example, 5 is CostInCarRawPerTon.
  const double summaryA[] = {a.DIInCarRaw,          a.DIInCarRawPerTon,     a.DIInCarWashed,
                             a.DIInCarWashedPerTon, a.CostInCarRaw,         a.CostInCarRawPerTon,
                             a.CostInCarWashed,     a.CostInCarWashedPerTon};
  const double summaryB[] = {b.DIInCarRaw,          b.DIInCarRawPerTon,     b.DIInCarWashed,
                             b.DIInCarWashedPerTon, b.CostInCarRaw,         b.CostInCarRawPerTon,
                             b.CostInCarWashed,     b.CostInCarWashedPerTon};
  for (size_t i = 0; i < std::size(summaryA); ++i) EXPECT_EQ(summaryA[i], summaryB[i]) << i;
  EXPECT_EQ(a.HourlyPayroll, b.HourlyPayroll);
  EXPECT_EQ(a.SalariedPayroll, b.SalariedPayroll);
  EXPECT_EQ(a.OverheadSalaries, b.OverheadSalaries);
  EXPECT_EQ(a.MechanicCount, b.MechanicCount);
  EXPECT_EQ(a.CompanyCarCount, b.CompanyCarCount);
  EXPECT_EQ(a.SectionManHours, b.SectionManHours);
  EXPECT_EQ(a.ProductionManHours, b.ProductionManHours);
  EXPECT_EQ(a.AuxiliaryManHours, b.AuxiliaryManHours);
  EXPECT_EQ(a.SalariedManHours, b.SalariedManHours);
  EXPECT_EQ(a.TonsPerManHour, b.TonsPerManHour);
  // The braced list is deduced as one initializer_list, so all eight members must share a single
  // type for this loop to compile.
  for (auto member :
       {&TMineModelCalculation::AnnualRepairMaint, &TMineModelCalculation::AnnualFuelLube,
        &TMineModelCalculation::AnnualHourlyDepreciation,
        &TMineModelCalculation::AnnualStraightLineDepreciation,
        &TMineModelCalculation::TotalEquipmentCost, &TMineModelCalculation::TangibleEquipmentCost,
        &TMineModelCalculation::DevelopmentAmortization,
        &TMineModelCalculation::RealPropertyEquipmentCost})
    EXPECT_EQ(a.*member, b.*member);
  EXPECT_EQ(a.CapitalByLife, b.CapitalByLife);
  EXPECT_EQ(a.TangibleCapitalByLife, b.TangibleCapitalByLife);
  EXPECT_EQ(a.TotalTangibleCapital, b.TotalTangibleCapital);
  EXPECT_EQ(a.TotalRealPropertyCapital, b.TotalRealPropertyCapital);
  EXPECT_TRUE(a.EquipmentOperatingLines == b.EquipmentOperatingLines);
  EXPECT_TRUE(a.EquipmentCapitalLines == b.EquipmentCapitalLines);
  EXPECT_TRUE(a.SalariedLines == b.SalariedLines);
  EXPECT_TRUE(a.HourlyLines == b.HourlyLines);
  // The buffers are compared as well, so the two runs must agree in their intermediate line
  // buffers, not only in their totals.
  EXPECT_TRUE(a.EquipmentOperatingBuffer == b.EquipmentOperatingBuffer);
  EXPECT_TRUE(a.EquipmentCapitalBuffer == b.EquipmentCapitalBuffer);
  EXPECT_TRUE(a.SalariedLineBuffer == b.SalariedLineBuffer);
  EXPECT_TRUE(a.HourlyLineBuffer == b.HourlyLineBuffer);
}

}  // namespace quarnel::test
