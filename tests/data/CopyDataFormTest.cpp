/*
 * Checks that the copy form reads its source model through a second database handle, filtered to
 * the model that is current in the mine-data form, and writes copies through the project
 * database's own tables. The second handle is opened on the same folder, so both see the same
 * rows, but writing copies does not move the cursors of the source tables. The source filter
 * follows the mine-data form only after a refresh, and it shows nothing when there is no current
 * model. The relink tables show only rows marked as imported, optionally narrowed by a lookup
 * field or a parent restriction.
 */
#include "data/CopyDataForm.h"

#include <gtest/gtest.h>

#include "data/QuarnelDataForm.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// Sets up the fixture. The members are built in the order they are declared, so the temporary
// project database exists before db2, mine and copy are built on it. The constructor body then
// points the second handle, db2, at the same folder and opens it, after copy already holds a
// reference to it.
class CopyDataFormTest : public ::testing::Test {
 protected:
  CopyDataFormTest() {
    db2.setFolder(t.folder);
    db2.open();
  }

  // Inserts a row through the project database's own connection and returns the new row's key, so
  // callers can chain parent keys into child rows.
  qint64 insert(const QString& table, const QVariantMap& values) {
    return insertRow(t.db.connection(), table, values);
  }

  // A model with one section holding one assumption row, one hourly crew of two members, one
  // salaried crew of one member and one equipment group of three lines.
  qint64 model(const QString& name, int region = 1) {
    // Builds a tree of rows in which each child points at its parent through the key returned one
    // step earlier. The column names, MIneDataMMID included, are used as they stand. The model's
    // MMID is returned, so a test can make it the current model.
    const qint64 mmid =
        insert(QStringLiteral("MineModel"), {{"ModelName", name}, {"RegionID", region}});
    const qint64 section =
        insert(QStringLiteral("MineDataMM"), {{"MMID", mmid}, {"MineTypeID", 1}});
    insert(QStringLiteral("MineData"), {{"MineDataMMID", section}});
    const qint64 crew = insert(QStringLiteral("PEmployLO"), {{"MIneDataMMID", section}});
    for (int i = 0; i < 2; ++i) insert(QStringLiteral("PEmployLOGrp"), {{"PEmployLOID", crew}});
    const qint64 staff = insert(QStringLiteral("SEmployLO"), {{"MineDataMMID", section}});
    insert(QStringLiteral("SEmployLOGrp"), {{"SEmployLOID", staff}});
    const qint64 group = insert(QStringLiteral("EquipGLO"), {{"MineDataMMID", section}});
    for (int i = 0; i < 3; ++i) insert(QStringLiteral("EquipmentLO"), {{"EquipGrpID", group}});
    return mmid;
  }

  test::TempProjectDatabase t;
  Database db2{QStringLiteral("nxQuarnelData2")};
  TQuarnelDataForm mine{t.db};
  TCopyDataForm copy{t.db, db2, mine};
};

// The source tables read the current model of the mine-data form through db2, while the
// destination tables write through the project database, so writing copies never moves the rows
// being read.
TEST_F(CopyDataFormTest, SourceIsTheCurrentModelOnTheSecondHandle) {
  model(QStringLiteral("First"));
  const qint64 second = model(QStringLiteral("Second"));
  mine.MMT.open();
  ASSERT_TRUE(mine.MMT.locate(QStringLiteral("MMID"), {second}));

  // Every source table of the copy form must be bound to the second handle, not the project
  // database.
  for (Table* ds : {&copy.MMT, &copy.MineDataMMT, &copy.MineDataTT, &copy.PEmLOT, &copy.PEmLOGrpT,
                    &copy.SEmLOT, &copy.SEmLOGrpT, &copy.EquipGLOT, &copy.EquipLOT}) {
    EXPECT_EQ(ds->database(), &db2) << ds->name().toStdString();
    ds->open();
  }
  EXPECT_EQ(copy.MMT.recordCount(), 2);  // the filter is the copy's to switch on
  copy.MMT.setFiltered(true);
  ASSERT_EQ(copy.MMT.recordCount(), 1);
  EXPECT_EQ(copy.MMT[QStringLiteral("MMID")].asLargeInt(), second);
  // The expected counts match the model() helper: one row each for the section, assumption, hourly
  // crew, salaried crew and equipment group, two hourly members, one salaried member and three
  // equipment lines.
  struct Shape {
    Table* ds;
    int rows;
  };
  for (const Shape& s :
       {Shape{&copy.MineDataMMT, 1}, Shape{&copy.MineDataTT, 1}, Shape{&copy.PEmLOT, 1},
        Shape{&copy.PEmLOGrpT, 2}, Shape{&copy.SEmLOT, 1}, Shape{&copy.SEmLOGrpT, 1},
        Shape{&copy.EquipGLOT, 1}, Shape{&copy.EquipLOT, 3}})
    EXPECT_EQ(s.ds->recordCount(), s.rows) << s.ds->name().toStdString();
  EXPECT_EQ(copy.MineDataMMT[QStringLiteral("MMID")].asLargeInt(), second);

  // Writing a copy through the destination set leaves the source where it was.
  for (Table* ds : {&copy.MMCT, &copy.MineDataMMCT, &copy.EquipGLOCT, &copy.EquipLOCT}) {
    EXPECT_EQ(ds->database(), &t.db) << ds->name().toStdString();
    ds->open();
  }
  // Remembers the cursor on the last equipment line, so the test can show that posting the copies
  // leaves the source cursor where it was.
  copy.EquipLOT.last();
  const qint64 readingLine = copy.EquipLOT[QStringLiteral("EquipLOID")].asLargeInt();
  copy.MMCT.append();
  copy.MMCT[QStringLiteral("ModelName")].setAsString(QStringLiteral("Second"));
  copy.MMCT.post();
  copy.MineDataMMCT.append();
  copy.MineDataMMCT.post();
  copy.EquipGLOCT.append();
  copy.EquipGLOCT.post();
  copy.EquipLOCT.append();
  copy.EquipLOCT.post();
  // The new section takes the key of the model just posted, and the new equipment line takes its
  // group's key, so the copy's parent links hold without the test setting them.
  EXPECT_EQ(copy.MineDataMMCT[QStringLiteral("MMID")].asLargeInt(),
            copy.MMCT[QStringLiteral("MMID")].asLargeInt());
  EXPECT_EQ(copy.EquipLOCT[QStringLiteral("EquipGrpID")].asLargeInt(),
            copy.EquipGLOCT[QStringLiteral("EquipGrpID")].asLargeInt());
  EXPECT_EQ(copy.MMT[QStringLiteral("MMID")].asLargeInt(), second);
  EXPECT_EQ(copy.EquipLOT[QStringLiteral("EquipLOID")].asLargeInt(), readingLine);

  // Another current model is the source after a refresh.
  mine.MMT.first();
  // The source filter follows the mine-data form's current row only when the source table is
  // refreshed.
  copy.MMT.refresh();
  ASSERT_EQ(copy.MMT.recordCount(), 1);
  EXPECT_NE(copy.MMT[QStringLiteral("MMID")].asLargeInt(), second);
}

// With no current model, or with the mine-data model table closed, the filtered source and its
// children show no rows.
TEST_F(CopyDataFormTest, NoCurrentModelShowsNoSource) {
  mine.MMT.open();  // an empty model table
  copy.MMT.setFiltered(true);
  copy.MMT.open();
  copy.MineDataMMT.open();
  EXPECT_TRUE(copy.MMT.isEmpty());
  EXPECT_TRUE(copy.MineDataMMT.isEmpty());
  // Nor does a closed mine-data module, though the table has models.
  model(QStringLiteral("M"));
  mine.MMT.close();
  copy.MMT.refresh();
  EXPECT_TRUE(copy.MMT.isEmpty());
}

class CopyRelinkTablesTest : public CopyDataFormTest {
 protected:
  // A table's name is changed only while the table is closed, so the table is closed, renamed and
  // then opened again.
  void openOn(Table& ds, const QString& table) {
    ds.close();
    ds.setTableName(table);
    ds.open();
  }
  // Collects a key column from every row in order. The cursor is left past the last row.
  QList<qint64> keys(Table& ds, const QString& key) {
    QList<qint64> out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds[key].asLargeInt();
    return out;
  }
};

// The relink tables show only rows whose keys were marked as imported for their table. The mark
// made with "taxes" still counts for Taxes, so the table name is matched regardless of case. The
// row in region 4 is shown too, while the HaulCost mark does not reveal the Taxes row that has the
// same key.
TEST_F(CopyRelinkTablesTest, OnlyRowsTheImportInsertedAreVisible) {
  // Rows the database had before, in the default region like every imported row.
  const qint64 own =
      insert(QStringLiteral("Taxes"), {{"TaxName", "Own"}, {"RegionID", 1}, {"OldTaxID", 7}});
  const qint64 imported =
      insert(QStringLiteral("Taxes"), {{"TaxName", "In"}, {"RegionID", 1}, {"OldTaxID", 7}});
  const qint64 importedElsewhere =
      insert(QStringLiteral("Taxes"), {{"TaxName", "In 2"}, {"RegionID", 4}, {"OldTaxID", 8}});
  copy.MarkImported(QStringLiteral("taxes"), imported);
  copy.MarkImported(QStringLiteral("Taxes"), importedElsewhere);
  copy.MarkImported(QStringLiteral("HaulCost"), own);  // a key of another table

  openOn(copy.TS1, QStringLiteral("Taxes"));
  EXPECT_EQ(keys(copy.TS1, QStringLiteral("TaxID")), (QList<qint64>{imported, importedElsewhere}));

  // The lookup narrows the imported rows to those whose field holds the value. The database's own
  // row also has OldTaxID 7 but stays hidden because it was never imported.
  copy.LookupField = QStringLiteral("OldTaxID");
  copy.LookupValue = 7;
  openOn(copy.TTLU, QStringLiteral("Taxes"));
  EXPECT_EQ(keys(copy.TTLU, QStringLiteral("TaxID")), (QList<qint64>{imported}));

  copy.ClearImported();
  copy.TS1.refresh();
  EXPECT_TRUE(copy.TS1.isEmpty());
}

// With the flag set, only imported sections whose MMID is 5 are shown, here the first two. The
// extra section with MMID 5 was never marked, so it stays hidden in both cases.
TEST_F(CopyRelinkTablesTest, ChildRowsAreRestrictedToOneParentWhileTheFlagIsSet) {
  QList<qint64> sections;
  for (int oldParent : {5, 5, 6}) {
    const qint64 s = insert(QStringLiteral("MineDataMM"), {{"MMID", oldParent}, {"RegionID", 1}});
    copy.MarkImported(QStringLiteral("MineDataMM"), s);
    sections << s;
  }
  insert(QStringLiteral("MineDataMM"), {{"MMID", 5}, {"RegionID", 1}});  // not imported
  copy.RestrictField = QStringLiteral("MMID");
  copy.RestrictValue = 5;
  struct Case {
    bool flag;
    QList<qint64> shown;
  };
  for (const Case& c : {Case{false, sections}, Case{true, {sections[0], sections[1]}}}) {
    SCOPED_TRACE(c.flag);
    copy.RestrictFlag = c.flag;
    openOn(copy.TT1, QStringLiteral("MineDataMM"));
    EXPECT_EQ(keys(copy.TT1, QStringLiteral("MineDataMMID")), c.shown);
  }
}

// The clean-up tables apply no import or model filter of their own. MMTypeT shows the orphan
// section with MMID 99 beside the model's own section, and GS shows only what its caller's filter
// allows. The equipment lines were inserted without an EquipID, so the filter "EquipID = 1" leaves
// GS empty.
TEST_F(CopyRelinkTablesTest, CleanUpTablesTakeTheirCallersFilters) {
  model(QStringLiteral("A"));
  insert(QStringLiteral("MineDataMM"), {{"MMID", 99}});  // a section without a model
  copy.MMT1.open();
  copy.MMTypeT.open();
  EXPECT_EQ(copy.MMT1.recordCount(), 1);
  EXPECT_EQ(copy.MMTypeT.recordCount(), 2);
  openOn(copy.GS, QStringLiteral("EquipmentLO"));
  EXPECT_EQ(copy.GS.recordCount(), 3);
  copy.GS.setFilter(QStringLiteral("EquipID = 1"));
  copy.GS.setFiltered(true);
  EXPECT_TRUE(copy.GS.isEmpty());
}

}  // namespace
}  // namespace quarnel
