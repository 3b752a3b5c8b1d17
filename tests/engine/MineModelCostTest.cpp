/*
 * Checks that the model-cost window's CalculateModelCost shows the same eight summary figures as a
 * TMineModelCalculation built directly with the same arguments, and the same figures the statement
 * tool prints. The fixture wires the window's SwitchRegionFilterOff and Changed callbacks to a
 * counter and a list, so each test can check how often the region filter was switched off and
 * which progress values were reported, in order. ScriptedPrompt records the boxes shown and
 * matches them against the expected kind and text. Each test opens the data, selects a model with
 * FindMineModel and then calls CalculateModelCost.
 */
#include "engine/MineModelCost.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/CalcErrorList.h"
#include "engine/DCFCalculatorFixture.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/MineModelCalculation.h"
#include "engine/ToolProcess.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"

namespace quarnel {
namespace {

// The figures are compared with EXPECT_EQ, so they must match exactly and not within a tolerance;
// any difference in the thicknesses, densities, flags or table ids the window passes to the engine
// shows up here.
void expectSameFigures(const TModelCostResults& shown, const TMineModelCalculation& engine) {
  EXPECT_EQ(shown.DIInCarRaw, engine.DIInCarRaw);
  EXPECT_EQ(shown.DIInCarRawPerTon, engine.DIInCarRawPerTon);
  EXPECT_EQ(shown.DIInCarWashed, engine.DIInCarWashed);
  EXPECT_EQ(shown.DIInCarWashedPerTon, engine.DIInCarWashedPerTon);
  EXPECT_EQ(shown.CostInCarRaw, engine.CostInCarRaw);
  EXPECT_EQ(shown.CostInCarRawPerTon, engine.CostInCarRawPerTon);
  EXPECT_EQ(shown.CostInCarWashed, engine.CostInCarWashed);
  EXPECT_EQ(shown.CostInCarWashedPerTon, engine.CostInCarWashedPerTon);
}

class MineModelCostTest : public ::testing::Test, public test::CalculatorFixture {
 protected:
  MineModelCostTest() {
    // Counts every call. In the no-sections test the counter is still 1 after a second call, so a
    // run that stops before starting does not switch the filter off.
    cost.SwitchRegionFilterOff = [this] { ++regionSwitchedOff; };
    // Records the progress at every change notice. The check at 60 has to happen here because once
    // the run ends Calculation() is back to null.
    cost.Changed = [this] {
      progressSeen.push_back(cost.Progress());
      if (cost.Progress() == 60) {
        EXPECT_NE(cost.Calculation(), nullptr) << "the run's engine";
      }
    };
  }
  // Built from the fixture's mineData and projectData; base classes are constructed before
  // members, so both exist before cost uses them.
  TMineModelCost cost{mineData, &projectData};
  int regionSwitchedOff = 0;
  std::vector<int> progressSeen;
};

// Mode 0 runs the model alone with its section's tables, shows the engine's eight figures,
// steps the progress 30/30/40 and back to 0, frees the engine and says it finished.
TEST_F(MineModelCostTest, ModelAloneShowsTheEngineFiguresAndFinishes) {
  open();
  ASSERT_TRUE(mineData.FindMineModel(models.continuousMiner));
  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Information,
                QStringLiteral("Finished Calculations Mine Model Calculations for :\rContinuous"));
  // CalcMode is not set, so this call runs in the default mode 0.
  const TModelCostOutcome outcome = cost.CalculateModelCost();
  EXPECT_TRUE(outcome.Ran);
  EXPECT_FALSE(outcome.CalcError);
  EXPECT_EQ(regionSwitchedOff, 1);
  EXPECT_EQ(cost.Calculation(), nullptr);
  EXPECT_EQ(cost.Progress(), 0);
  // Cumulative steps of 30, 30 and 40 give 30, 60 and 100 before the reset to 0. Because 60
  // appears twice, a change is reported at 60 without a step.
  EXPECT_EQ(progressSeen, (std::vector<int>{0, 30, 60, 60, 100, 0}));
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  EXPECT_GT(cost.Results().CostInCarRawPerTon, 0);

  // The direct run takes the haul and tax ids from the model's MineDataTT row and passes zero
  // thicknesses and densities with the flags true, false; the area test passes false, true. A
  // match shows the window passes these same arguments in mode 0.
  TMineModelCalculation direct(mineData, integer(mineData.MineDataTT, "HaulID"),
                               integer(mineData.MineDataTT, "TaxID"), 0, 0, 0, 0, true, false);
  direct.Calculate();
  ASSERT_FALSE(direct.CalcError);
  expectSameFigures(cost.Results(), direct);
}

// The window shows the figures the statement tool prints for the same model.
TEST_F(MineModelCostTest, ModelAloneShowsTheStatementToolFigures) {
  // The "# Summary" section must hold exactly eight lines, in the same order as shown[] below.
  const test::ToolRun tool =
      test::statement({tdb.folder, QStringLiteral("--model"), QString::number(models.longwall)});
  ASSERT_EQ(tool.exitCode, 0) << tool.errors.toStdString();
  const QStringList summary = test::section(tool.lines, QStringLiteral("# Summary"));
  ASSERT_EQ(summary.size(), 8);

  open();
  ASSERT_TRUE(mineData.FindMineModel(models.longwall));
  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Information, QStringLiteral("Longwall"));
  ASSERT_FALSE(cost.CalculateModelCost().CalcError);
  const TModelCostResults& r = cost.Results();
  const double shown[8] = {r.DIInCarRaw,          r.DIInCarRawPerTon,     r.DIInCarWashed,
                           r.DIInCarWashedPerTon, r.CostInCarRaw,         r.CostInCarRawPerTon,
                           r.CostInCarWashed,     r.CostInCarWashedPerTon};
  // Each summary line is split at the first tab and the rest is parsed as a double, then compared
  // exactly. The tool must therefore print enough digits to round-trip each value.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(summary[i].section(QLatin1Char('\t'), 1).toDouble(), shown[i])
        << summary[i].toStdString();
}

// Mode 1 runs the current area with its tables, thicknesses, washed flag and the seam's
// densities, and shows no finish box.
TEST_F(MineModelCostTest, AreaRunUsesTheAreaAndSeam) {
  test::CalculatorArea a = longwallArea(QStringLiteral("North"), 9e6);
  a.washed = false;
  const int areaId = addArea(a);
  // Sets the thicknesses by SQL after addArea so the run reads 70 and 3, the same values the
  // direct engine gets.
  tdb.db.connection().execute(
      "UPDATE Area SET AveThickCoalInches = 70, AveThickParting = 3 WHERE AreaID = ?", {areaId});
  open();
  ASSERT_TRUE(projectData.AreaT.locate(QStringLiteral("AreaID"), {areaId}));
  ASSERT_TRUE(mineData.FindMineModel(models.longwall));
  ScriptedPrompt prompt;
  // CurrentArea reads the row located in projectData.AreaT above, so the locate must come before
  // this call.
  cost.CalcMode = TMineModelCost::CurrentArea;
  const TModelCostOutcome outcome = cost.CalculateModelCost();
  EXPECT_TRUE(outcome.Ran);
  EXPECT_FALSE(outcome.CalcError);
  EXPECT_TRUE(prompt.shown().isEmpty());

  // Puts the section table back on its first row before the direct engine reads it.
  mineData.MineDataMMT.first();
  TMineModelCalculation direct(mineData, models.haul, models.tax, 70, 3, 1800, 2000, false, true);
  direct.Calculate();
  ASSERT_FALSE(direct.CalcError);
  expectSameFigures(cost.Results(), direct);
}

// A model without sections: the box, nothing ran, the figures stay; an engine error clears them.
TEST_F(MineModelCostTest, NoSectionsAndCalculationErrors) {
  open();
  ASSERT_TRUE(mineData.FindMineModel(models.continuousMiner));
  {
    ScriptedPrompt prompt;
    prompt.expect(PromptKind::Information, QStringLiteral("Finished"));
    cost.CalculateModelCost();
  }
  const double shown = cost.Results().CostInCarRawPerTon;
  ASSERT_GT(shown, 0);

  // A model with no sections gives an error box and Ran false. The counter stays at 1, and the
  // figures from the previous run are left unchanged.
  ASSERT_TRUE(mineData.FindMineModel(models.noSections));
  {
    ScriptedPrompt prompt;
    prompt.expect(PromptKind::Error, QString::fromLatin1(kNoMineData));
    const TModelCostOutcome outcome = cost.CalculateModelCost();
    EXPECT_FALSE(outcome.Ran);
    EXPECT_FALSE(outcome.CalcError);
    EXPECT_EQ(regionSwitchedOff, 1);
    EXPECT_EQ(cost.Results().CostInCarRawPerTon, shown);
    EXPECT_TRUE(prompt.failures().isEmpty());
  }

  // A tax table that does not exist is a calculation error.
  ASSERT_TRUE(mineData.FindMineModel(models.continuousMiner));
  // Points every MineData row at a TaxID with no Taxes row. The refresh makes MineDataTT, which
  // mode 0 reads its tax id from, see the change.
  tdb.db.connection().execute("UPDATE MineData SET TaxID = 9999");
  mineData.MineDataTT.refresh();
  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Information, QStringLiteral("Finished"));
  // An engine error still gives the Finished box and Ran true. Unlike the no-sections case, it
  // resets the figures and the progress to 0.
  const TModelCostOutcome outcome = cost.CalculateModelCost();
  EXPECT_TRUE(outcome.Ran);
  EXPECT_TRUE(outcome.CalcError);
  EXPECT_FALSE(calcErrors().isEmpty());
  EXPECT_EQ(cost.Results().CostInCarRawPerTon, 0);
  EXPECT_EQ(cost.Results().DIInCarRaw, 0);
  EXPECT_EQ(cost.Progress(), 0);
}

}  // namespace
}  // namespace quarnel
