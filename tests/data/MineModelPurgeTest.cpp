#include "data/MineModelPurge.h"

#include <gtest/gtest.h>

#include "data/AppState.h"
#include "data/QuarnelDataForm.h"
#include "engine/MineModelFixture.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

using test::insertRow;

int count(Database& db, const char* sql) { return db.connection().scalar(sql).toInt(); }

// Two models, each with a section holding a member or line of every kind that resolves, one
// whose key refers to no row and one whose row has a blank name. Only the current model loses
// its two unresolved rows of each kind; a category of another region stays.
TEST(MineModelPurgeTest, DeletesUnresolvedMembersOfTheCurrentModelOnly) {
  test::GlobalsScope globals;
  test::TempProjectDatabase tdb;
  test::MineModelBuilder build(tdb.db);
  const int hourly = build.hourlyCategory("Miner", 20, false);
  const int hourlyBlank = build.hourlyCategory("  ", 20, false);
  const int salaried = build.salariedCategory("Foreman", 60000);
  const int salariedBlank = build.salariedCategory("", 60000);
  const int item = build.equipmentItem("Shuttle car", 1, 1, 1, 1);
  const int itemBlank = build.equipmentItem("", 1, 1, 1, 1);
  const int otherRegion =
      insertRow(tdb.db, "Equipment", {{"RegionID", 7}, {"EquipName", "Bolter"}});

  int models[2] = {};
  for (int& mmid : models) {
    mmid = build.model("Model");
    const int section = build.section(mmid, 5, {});
    const int p = build.hourlyGroup(section, "Crew", true);
    for (const int category : {hourly, hourlyBlank, 9999})
      build.hourlyMember(p, category, {1, 0, 0, 0}, 8);
    const int s = build.salariedGroup(section, "Staff", false);
    for (const int category : {salaried, salariedBlank, 9999})
      build.salariedMember(s, category, {1, 0, 0, 0}, false);
    const int e = build.equipmentGroup(section, "Face");
    for (const int equipment : {item, itemBlank, 9999, otherRegion})
      build.equipmentLine(e, equipment, 1, {1, 0, 0, 0}, 8, "None");
  }

  TQuarnelDataForm data(tdb.db);
  data.open();
  ASSERT_TRUE(data.FindMineModel(models[0]));
  data.EquipT.setFiltered(true);  // region filter on: plays no part
  PurgeBlankCrewAndEquipmentRows(data);

  EXPECT_EQ(count(tdb.db, "SELECT COUNT(*) FROM PEmployLOGrp"), 1 + 3);
  EXPECT_EQ(count(tdb.db, "SELECT COUNT(*) FROM SEmployLOGrp"), 1 + 3);
  EXPECT_EQ(count(tdb.db, "SELECT COUNT(*) FROM EquipmentLO"), 2 + 4);
  EXPECT_EQ(count(tdb.db, "SELECT COUNT(*) FROM PEmployLO"), 2);
  EXPECT_EQ(count(tdb.db, "SELECT COUNT(*) FROM EquipGLO"), 2);
  data.close();
}

}  // namespace
}  // namespace quarnel
