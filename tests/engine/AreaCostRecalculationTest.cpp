/*
 * Tests the area cost recalculation, which derives an area's average coal and parting thickness
 * and stores its raw and washed cost per ton. The cost figures come from a mine model cost object
 * that shares the fixture's mine and project data. Each test adds areas, calls open(), then
 * recalculates them one at a time. The cases are normal figures, zero acreage, missing tables or
 * model sections or tons, and region filters that are switched on.
 */
#include "engine/AreaCostRecalculation.h"

#include <gtest/gtest.h>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "engine/DCFCalculatorFixture.h"
#include "engine/MineModelCost.h"
#include "platform/Prompt.h"

namespace quarnel {
namespace {

class AreaCostRecalculationTest : public ::testing::Test, public test::CalculatorFixture {
 protected:
  // The recalculation takes no area ID, so the area must first be made the current AreaT record; a
  // failed locate would recalculate some other record.
  bool recalculate(int areaId) {
    EXPECT_TRUE(projectData.AreaT.locate(QStringLiteral("AreaID"), {areaId}));
    return RecalculateAreaCost(mineData, projectData, cost);
  }
  double value(int areaId, const char* field) { return areaValue(areaId, field).toDouble(); }
  // Built on the fixture's mine and project data, so after a recalculation its Results() can be
  // compared with the stored costs.
  TMineModelCost cost{mineData, &projectData};
  ScriptedPrompt prompt;
};

TEST_F(AreaCostRecalculationTest, ThicknessFromTonsAcresAndDensityAndTheModelsCosts) {
  test::CalculatorArea a = cmArea("North", 1.5);
  a.tons = 100000;
  a.acres = 100;
  a.partings = 10000;  // at 2,000: 0.6 inches
  const int thin = addArea(a);
  const int usual = addArea(cmArea("South", 1.5));
  open();
  recalculate(thin);
  EXPECT_DOUBLE_EQ(value(thin, "AveThickCoalInches"), 6.67);
  EXPECT_DOUBLE_EQ(value(thin, "AveThickParting"), 0.6);

  // Cleared so that the emptiness check below sees only what the second recalculation reports.
  calcErrors().clear();
  EXPECT_FALSE(recalculate(usual));
  EXPECT_TRUE(calcErrors().isEmpty()) << calcErrors().lines().join('\n').toStdString();
  EXPECT_EQ(areaValue(usual, "MineTypeID").toInt(), 5);
  EXPECT_GT(value(usual, "CostPerTon"), 0);
  // Exact equality shows that the stored cost is the model's raw in-car figure, taken over
  // unchanged.
  EXPECT_DOUBLE_EQ(value(usual, "CostPerTon"), cost.Results().CostInCarRawPerTon);
  EXPECT_DOUBLE_EQ(value(usual, "WashedCostPerTon"), cost.Results().CostInCarWashedPerTon);
}

TEST_F(AreaCostRecalculationTest, NoAcreageGivesOneLineAndNoCosts) {
  test::CalculatorArea a = cmArea("Flat", 1);
  a.acres = 0;
  const int flat = addArea(a);
  open();
  // Presetting both costs to 9 means the zeros checked below prove that the call overwrote them;
  // refresh() re-reads the rows after the direct SQL update.
  tdb.db.connection().execute(
      QStringLiteral("UPDATE Area SET CostPerTon = 9, WashedCostPerTon = 9"));
  projectData.AreaT.refresh();
  calcErrors().clear();
  EXPECT_FALSE(recalculate(flat));
  ASSERT_EQ(calcErrors().lines().size(), 1);
  EXPECT_EQ(calcErrors().lines()[0],
            QStringLiteral("Seam: Taggart Area: Flat -- Either the coal density on the seam page "
                           "is zero or\rthe area of an area is zero (on the area page).  !!"));
  EXPECT_EQ(value(flat, "CostPerTon"), 0);
  EXPECT_EQ(value(flat, "WashedCostPerTon"), 0);
}

TEST_F(AreaCostRecalculationTest, MissingTablesAndModelsWithoutSectionsStoreNoCosts) {
  test::CalculatorArea noTax = cmArea("No tax", 1);
  noTax.tax = 9999;
  const int a = addArea(noTax);
  test::CalculatorArea unfinished = cmArea("Unfinished", 1);
  unfinished.mmid = models.noSections;
  const int b = addArea(unfinished);
  test::CalculatorArea noTons = cmArea("No tons", 1);
  noTons.tons = 0;
  const int c = addArea(noTons);
  open();
  calcErrors().clear();
  EXPECT_FALSE(recalculate(a));
  // The prompt is queued before area b's call because the model without sections raises it during
  // that recalculation.
  prompt.expect(PromptKind::Error, QStringLiteral("No Mine Data entered!"));
  EXPECT_FALSE(recalculate(b));
  EXPECT_FALSE(recalculate(c));
  for (int id : {a, b, c}) EXPECT_EQ(value(id, "CostPerTon"), 0);
  EXPECT_TRUE(calcErrors().isEmpty());
  EXPECT_EQ(areaValue(c, "AveThickCoalInches").toDouble(), 0);  // unchanged
}

TEST_F(AreaCostRecalculationTest, TablesOfAnotherRegionStillCount) {
  const int id = addArea(cmArea("North", 1.5));
  open();
  // Turns the region filter on for region 2 with both tables filtered; the area's cost must still
  // be positive.
  appState().regionFilterOn = true;
  appState().haulCostRegion = 2;
  mineData.HaulCostT.setFiltered(true);
  mineData.TaxesT.setFiltered(true);
  EXPECT_FALSE(recalculate(id));
  EXPECT_GT(value(id, "CostPerTon"), 0);
  EXPECT_TRUE(mineData.HaulCostT.filtered());  // the switch stays as the user left it
}

}  // namespace
}  // namespace quarnel
