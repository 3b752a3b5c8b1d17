// The mine-model engine's steps compute on what a run read and nothing else: a run on the
// recorded inputs of a run on the data modules gives every result of it again, for every model of
// both sample databases, alone and with an area's values.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <set>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/GeneratedSamples.h"
#include "engine/MineModelCalculation.h"
#include "engine/SameMineModelResults.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "support/GlobalsScope.h"

namespace quarnel {
namespace {

class MineModelInputsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    appState().firstActivationDone = true;  // crew and equipment costs are computed
    appState().defaultPrepPlantCostText = QStringLiteral("3.49");
  }

  // Runs the engine on the data modules, then on what that run read; both must agree, error
  // lines included.
  static void expectSameRunOnRecordedInputs(std::unique_ptr<TMineModelCalculation> onData,
                                            const QString& what) {
    SCOPED_TRACE(what.toStdString());
    calcErrors().clear();
    onData->Calculate();
    const QStringList errorsOnData = calcErrors().lines();
    EXPECT_TRUE(onData->CalcReady);
    calcErrors().clear();
    TMineModelCalculation recorded(onData->Inputs());
    recorded.Calculate();
    EXPECT_EQ(calcErrors().lines(), errorsOnData);
    test::expectSameResults(*onData, recorded);
  }

  test::GlobalsScope globals;
};

TEST_P(MineModelInputsTest, ARunOnRecordedInputsGivesTheSameResults) {
  QTemporaryDir tmp;
  const QString folder = test::copyOfGeneratedSample(QString::fromLatin1(GetParam()), tmp);
  ASSERT_FALSE(folder.isEmpty());
  Database db(QStringLiteral("nxQuarnelData"));
  db.setFolder(folder);
  TQuarnelDataForm mineData(db);
  TProjectDataForm projectData(db, mineData);
  openDatabaseTables(db, mineData, projectData);
  Table& areas = projectData.AreaT;
  Table& seams = projectData.SeamT;

  int models = 0;
  for (mineData.MMT.first(); !mineData.MMT.eof(); mineData.MMT.next()) {
    const int mmid = integer(mineData.MMT, "MMID");
    ASSERT_TRUE(mineData.FindMineModel(mmid));
    expectSameRunOnRecordedInputs(
        std::make_unique<TMineModelCalculation>(mineData, integer(mineData.MineDataTT, "HaulID"),
                                                integer(mineData.MineDataTT, "TaxID"), 0, 0, 0, 0,
                                                true, false),
        QStringLiteral("model %1 alone").arg(mmid));
    ++models;
  }

  // The first area of each model, with its thicknesses and the seam's densities.
  std::set<int> modelsDone;
  for (seams.first(); !seams.eof(); seams.next()) {
    for (areas.first(); !areas.eof(); areas.next()) {
      const int mmid = integer(areas, "MMID");
      if (!modelsDone.insert(mmid).second) continue;
      ASSERT_TRUE(mineData.FindMineModel(mmid));
      const double acres = num(areas, "Area");
      expectSameRunOnRecordedInputs(
          std::make_unique<TMineModelCalculation>(
              mineData, integer(areas, "HaulID"), integer(areas, "TaxID"),
              num(areas, "OrgTonsCoal") / acres / num(seams, "MinedCoalDensity") * 12,
              num(areas, "Partings") / acres / num(seams, "MinedPartingDensity") * 12,
              num(seams, "MinedCoalDensity"), num(seams, "MinedPartingDensity"),
              flag(areas, "Washed"), true),
          QStringLiteral("area %1 of model %2").arg(text(areas, "AreaName")).arg(mmid));
    }
  }
  EXPECT_EQ(models, mineData.MMT.recordCount());
  EXPECT_GE(modelsDone.size(), 5u);
  closeDatabaseTables(db, mineData, projectData);
}

INSTANTIATE_TEST_SUITE_P(Samples, MineModelInputsTest, ::testing::Values("DodaruziRI", "RevivAR"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
}  // namespace quarnel
