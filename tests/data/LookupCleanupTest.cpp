/*
 * Tests the cleanup of lookup rows that nothing references. Each test fills a temporary project
 * database through insert and refreshes the data form's datasets that LookupCleanup reads. It then
 * calls scan, with false to list candidates and true to delete, or purgeOrphans. Finally it checks
 * the returned lines and the keys read back directly by SQL. The fixture builds the data form, a
 * copy form over a second database, and the cleanup object in member order, so each is built after
 * the objects it uses.
 */
#include "data/LookupCleanup.h"

#include <gtest/gtest.h>

#include "data/AppState.h"
#include "data/CopyDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

class LookupCleanupTest : public ::testing::Test {
 protected:
  // db2 is pointed at the test's temporary folder before it opens, so the second database lives
  // beside the project one.
  LookupCleanupTest() {
    db2.setFolder(t.folder);
    db2.open();
    mine.open();
  }
  // mine is closed in the destructor body, which runs before any member is destroyed.
  ~LookupCleanupTest() override { mine.close(); }

  qint64 insert(const QString& table, const QVariantMap& values) {
    return insertRow(t.db.connection(), table, values);
  }
  QStringList keys(const QString& table, const QString& key) {
    QStringList out;
    // Table and key names are pasted into the SQL unquoted. ORDER BY 1 sorts on the selected key,
    // so the list comes out in ascending key order.
    SqlStatement st(t.db.connection(),
                    QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(key, table));
    while (st.step()) out << st.column(0).toString();
    return out;
  }
  static QStringList listedKeys(const std::vector<CleanupLine>& lines) {
    QStringList out;
    // The first cell of each line is the row's key, for example "3" for the line {"3","H3"}.
    for (const CleanupLine& l : lines) out << l.cells.value(0);
    return out;
  }

  // Declared first, so the program-wide state is restored only after every later member has been
  // torn down.
  test::GlobalsScope globals;
  test::TempProjectDatabase t;
  Database db2{QStringLiteral("nxQuarnelData2")};
  // Members are initialised in declaration order: t.db exists before mine and copy take it, and
  // both exist before cleanup.
  TQuarnelDataForm mine{t.db};
  TCopyDataForm copy{t.db, db2, mine};
  LookupCleanup cleanup{mine, copy};
};

TEST_F(LookupCleanupTest, ReviewListsAndDeleteRemovesEveryUnreferencedRowButKeyOne) {
  // 2 is used by a section, 5 by an area; 3 and 4 follow each other unreferenced, 6 is last.
  for (int i = 2; i <= 6; ++i)
    insert(QStringLiteral("HaulCost"),
           {{"RegionID", 1}, {"HaulName", QStringLiteral("H%1").arg(i)}});
  insert(QStringLiteral("MineData"), {{"MineDataMMID", 1}, {"HaulID", 2}});
  insert(QStringLiteral("Area"), {{"AreaName", QStringLiteral("A")}, {"HaulID", 5}});
  // The rows were inserted by plain SQL, so HaulCostT is refreshed for the scan to see them.
  mine.HaulCostT.refresh();

  std::vector<CleanupLine> review = cleanup.scan(LookupCategory::HaulCost, false);
  EXPECT_EQ(listedKeys(review), (QStringList{"1", "3", "4", "6"}));
  EXPECT_EQ(review[1].cells, (QStringList{"3", "H3"}));
  EXPECT_EQ(keys("HaulCost", "HaulID"), (QStringList{"1", "2", "3", "4", "5", "6"}));

  std::vector<CleanupLine> deleted = cleanup.scan(LookupCategory::HaulCost, true);
  // The delete pass returns only the line for key 1, which stays in the table, while 3, 4 and 6
  // are gone.
  EXPECT_EQ(listedKeys(deleted), QStringList{"1"});
  EXPECT_EQ(keys("HaulCost", "HaulID"), (QStringList{"1", "2", "5"}));
  // After the scan, the copy form's datasets are closed and GS has no filter left.
  EXPECT_FALSE(copy.GS.active());
  EXPECT_FALSE(copy.PA.active());
  EXPECT_TRUE(copy.GS.filter().isEmpty());
}

TEST_F(LookupCleanupTest, WithTheRegionFilterOnOtherRegionsAreNeitherListedNorDeleted) {
  const qint64 here = insert(QStringLiteral("HaulCost"), {{"RegionID", 2}, {"HaulName", "Here"}});
  const qint64 there = insert(QStringLiteral("HaulCost"), {{"RegionID", 3}, {"HaulName", "There"}});
  // Region 2 with filtering on means the scan sees only region 2 rows, so the region 3 row
  // survives the delete.
  appState().haulCostRegion = 2;
  mine.HaulCostT.refresh();
  mine.HaulCostT.setFiltered(true);
  EXPECT_EQ(listedKeys(cleanup.scan(LookupCategory::HaulCost, false)),
            QStringList{QString::number(here)});
  cleanup.scan(LookupCategory::HaulCost, true);
  EXPECT_EQ(keys("HaulCost", "HaulID"), (QStringList{"1", QString::number(there)}));
}

TEST_F(LookupCleanupTest, AWageGradeBecomesUnreferencedOnceItsHourlyCategoryIsGone) {
  const qint64 grade = insert(QStringLiteral("Wages"), {{"RegionID", 1}, {"GradeName", "G"}});
  const qint64 hourly = insert(QStringLiteral("ProductionEmp"),
                               {{"RegionID", 1}, {"PEmployeeName", "P"}, {"WagesID", grade}});
  for (Dataset* ds : {static_cast<Dataset*>(&mine.WagesT), static_cast<Dataset*>(&mine.WagesDB),
                      static_cast<Dataset*>(&mine.PEmployeeT)})
    ds->refresh();
  // Grade 1 belongs to the "None" hourly category.
  EXPECT_TRUE(cleanup.scan(LookupCategory::Wages, true).empty());
  // grade is still referenced by the hourly employee, and grade 1 by the "None" category, so both
  // rows stay.
  EXPECT_EQ(keys("Wages", "WagesID"), (QStringList{"1", QString::number(grade)}));

  std::vector<CleanupLine> hourlyLines = cleanup.scan(LookupCategory::HourlyEmployee, false);
  // The two lines are the key-1 "None" row and the new employee, whose cells give its key, its
  // name, the grade key and the grade name.
  ASSERT_EQ(hourlyLines.size(), 2u);
  EXPECT_EQ(hourlyLines[1].cells,
            (QStringList{QString::number(hourly), "P", QString::number(grade), "G"}));
  cleanup.scan(LookupCategory::HourlyEmployee, true);
  EXPECT_EQ(keys("ProductionEmp", "PEmployeeID"), QStringList{"1"});
  // Once the employee is gone, the wage delete leaves only key 1 and returns no lines.
  EXPECT_EQ(listedKeys(cleanup.scan(LookupCategory::Wages, true)), QStringList{});
  EXPECT_EQ(keys("Wages", "WagesID"), QStringList{"1"});
}

TEST_F(LookupCleanupTest, PurgeRemovesOrphansAndKeepsASectionWhoseTestFails) {
  const qint64 mmid = insert(QStringLiteral("MineModel"), {{"ModelName", "M"}});
  const qint64 live = insert(QStringLiteral("MineDataMM"), {{"MMID", mmid}});
  // MMID 999 names no model, so this section is an orphan.
  const qint64 lost = insert(QStringLiteral("MineDataMM"), {{"MMID", 999}});
  // A model key that is no number: its lookup fails, which proves nothing about the model.
  const qint64 broken = insert(QStringLiteral("MineDataMM"), {{"MMID", "x7"}});
  const qint64 liveGroup = insert(QStringLiteral("PEmployLO"), {{"MIneDataMMID", live}});
  const qint64 lostGroup = insert(QStringLiteral("PEmployLO"), {{"MIneDataMMID", lost}});
  insert(QStringLiteral("PEmployLOGrp"), {{"PEmployLOID", liveGroup}});
  insert(QStringLiteral("PEmployLOGrp"), {{"PEmployLOID", lostGroup}});
  // A member whose PEmployLOID names no group at all is removed as well.
  insert(QStringLiteral("PEmployLOGrp"), {{"PEmployLOID", 4242}});
  // Other categories' groups are left to their own purge.
  const qint64 otherGroup = insert(QStringLiteral("EquipGLO"), {{"MineDataMMID", lost}});

  // purgeOrphans returns only the rows it kept because their check failed, here the section with
  // the non-numeric model key, together with an error text.
  std::vector<CleanupLine> kept = cleanup.purgeOrphans(LookupCategory::HourlyEmployee);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].cells.value(0), QString::number(broken));
  EXPECT_FALSE(kept[0].error.isEmpty());
  EXPECT_EQ(keys("MineDataMM", "MineDataMMID"),
            (QStringList{QString::number(live), QString::number(broken)}));
  EXPECT_EQ(keys("PEmployLO", "PEmployLOID"), QStringList{QString::number(liveGroup)});
  EXPECT_EQ(keys("PEmployLOGrp", "PEmployLOID"), QStringList{QString::number(liveGroup)});
  // EquipGLO belongs to another category, so its group on the lost section stays.
  EXPECT_EQ(keys("EquipGLO", "EquipGrpID"), QStringList{QString::number(otherGroup)});
  // The copy form's datasets that the purge used are closed again afterwards.
  EXPECT_FALSE(copy.MMTypeT.active());
  EXPECT_FALSE(copy.MMT1.active());
}

TEST_F(LookupCleanupTest, TheOtherCategoriesLookInTheirOwnTables) {
  const qint64 tax = insert(QStringLiteral("Taxes"), {{"RegionID", 1}, {"TaxName", "T"}});
  const qint64 usedTax = insert(QStringLiteral("Taxes"), {{"RegionID", 1}, {"TaxName", "U"}});
  insert(QStringLiteral("Area"), {{"AreaName", "A"}, {"TaxID", usedTax}});
  const qint64 staff =
      insert(QStringLiteral("SalariedEmp"), {{"RegionID", 1}, {"SEmployeeName", "S"}});
  const qint64 usedStaff =
      insert(QStringLiteral("SalariedEmp"), {{"RegionID", 1}, {"SEmployeeName", "V"}});
  // MineDataMMID 0 names no section, so the purge removes this group and with it the only
  // reference to usedStaff.
  const qint64 group = insert(QStringLiteral("SEmployLO"), {{"MineDataMMID", 0}});
  insert(QStringLiteral("SEmployLOGrp"), {{"SEmployLOID", group}, {"SEmployeeID", usedStaff}});
  const qint64 equip = insert(QStringLiteral("Equipment"), {{"RegionID", 1}, {"EquipName", "E"}});
  for (Dataset* ds : {static_cast<Dataset*>(&mine.TaxesT), static_cast<Dataset*>(&mine.SEmployeeT),
                      static_cast<Dataset*>(&mine.EquipT)})
    ds->refresh();

  // Key 1 is listed alongside the unreferenced tax; usedTax is held by the area.
  EXPECT_EQ(listedKeys(cleanup.scan(LookupCategory::Taxes, false)),
            (QStringList{"1", QString::number(tax)}));
  // The salaried scan purges first: the group has no section, so its member goes too.
  cleanup.purgeOrphans(LookupCategory::SalariedEmployee);
  // After the purge nothing references usedStaff, so both salaried rows are listed.
  EXPECT_EQ(listedKeys(cleanup.scan(LookupCategory::SalariedEmployee, false)),
            (QStringList{"1", QString::number(staff), QString::number(usedStaff)}));
  EXPECT_EQ(listedKeys(cleanup.scan(LookupCategory::Equipment, false)),
            (QStringList{"1", QString::number(equip)}));
}

}  // namespace
}  // namespace quarnel
