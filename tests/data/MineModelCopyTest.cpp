/*
 * Tests TMineModelCopy, which duplicates the mine model that a TQuarnelDataForm is positioned on
 * into new rows with new keys. The fixture builds a small model with MineModelBuilder, opens the
 * data form on it and then opens the copier; the copier's Progress and BeforePost callbacks let
 * tests watch a run and inject a failing post. shape() renders each model row as text without
 * keys, so a copy equals its source exactly when content and parent structure match. rowCount()
 * totals the nine model tables, which shows that a failed run added nothing.
 */
#include "data/MineModelCopy.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "data/CopyDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/MineModelFixture.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

class MineModelCopyTest : public ::testing::Test {
 protected:
  // A second handle on the same temporary folder is opened before any test runs; TCopyDataForm
  // takes both handles.
  MineModelCopyTest() {
    db2.setFolder(tdb.folder);
    db2.open();
  }
  // The copier is closed before the data form it reads from, the reverse of the order used by
  // openOn.
  ~MineModelCopyTest() override {
    copier.Close();
    mine.close();
  }

  // One section with one assumption row, an hourly crew of two and an equipment group of three.
  int buildModel() {
    const int model = build.model(QStringLiteral("Surface pit"));
    // Mine type 1 with two assumption values, which shape() later reads back as "1/900/12".
    const int section = build.section(model, 1, {{"PSpreadShift", 900}, {"StripRatio", 12}});
    // The two crew members' category keys and Shift2 values appear in shape(); the other member
    // values are only passed to the builder.
    const int crew = build.hourlyGroup(section, QStringLiteral("Crew"), true);
    for (const char* name : {"Driller", "Blaster"})
      build.hourlyMember(crew, build.hourlyCategory(QString::fromLatin1(name), 25, false),
                         {1, 1, 0, 0}, 8);
    const int group = build.equipmentGroup(section, QStringLiteral("Fleet"));
    for (const char* name : {"Drill", "Loader", "Truck"})
      build.equipmentLine(group, build.equipmentItem(QString::fromLatin1(name), 1e5, 5, 10, 5), 1,
                          {1, 0, 0, 0}, 8, QStringLiteral("Tang"));
    return model;
  }

  // The model's rows, one text per row, with keys left out and parents named by position.
  std::vector<QString> shape(int mmid) {
    std::vector<QString> rows;
    // Binds the model key as the only parameter and appends the first column of every result row,
    // so the ORDER BY order of members becomes part of the comparison.
    auto add = [&](const QString& sql) {
      SqlStatement q(tdb.db.connection(), sql);
      q.bindAll({mmid});
      while (q.step()) rows.push_back(q.column(0).toString());
    };
    add("SELECT m.ModelName || '/' || m.RegionID FROM MineModel m WHERE m.MMID = ?");
    add("SELECT s.MineTypeID || '/' || d.PSpreadShift || '/' || d.StripRatio FROM MineDataMM s "
        "JOIN MineData d ON d.MineDataMMID = s.MineDataMMID WHERE s.MMID = ?");
    // Ordering by the member key lists members in insertion order, so copy and source compare
    // equal only if the copy inserted its members in the source's order.
    add("SELECT g.PEmployLOName || '/' || p.PEmployeeID || '/' || p.Shift2 FROM MineDataMM s "
        "JOIN PEmployLO g ON g.MIneDataMMID = s.MineDataMMID JOIN PEmployLOGrp p ON "
        "p.PEmployLOID = g.PEmployLOID WHERE s.MMID = ? ORDER BY p.PELOGrpID");
    add("SELECT g.EquipGrpName || '/' || e.EquipID || '/' || e.PropType FROM MineDataMM s "
        "JOIN EquipGLO g ON g.MineDataMMID = s.MineDataMMID JOIN EquipmentLO e ON "
        "e.EquipGrpID = g.EquipGrpID WHERE s.MMID = ? ORDER BY e.EquipLOID");
    return rows;
  }
  // Totals COUNT(*) over the nine tables a model spans, including the salaried tables, which the
  // built model leaves empty.
  int rowCount() {
    int n = 0;
    for (const char* table : {"MineModel", "MineDataMM", "MineData", "PEmployLO", "PEmployLOGrp",
                              "SEmployLO", "SEmployLOGrp", "EquipGLO", "EquipmentLO"})
      n += tdb.db.connection()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))
               .toInt();
    return n;
  }
  // Positions the data form on the model before the copier is opened; the ASSERT stops the test if
  // the model key is not found.
  void openOn(int mmid) {
    mine.open();
    ASSERT_TRUE(mine.FindMineModel(mmid));
    copier.Open();
  }

  // Members are constructed in declaration order, so each form is built after the database handles
  // it takes by reference.
  test::GlobalsScope globals;
  test::TempProjectDatabase tdb;
  Database db2{QStringLiteral("nxQuarnelData2")};
  test::MineModelBuilder build{tdb.db};
  TQuarnelDataForm mine{tdb.db};
  TCopyDataForm copy{tdb.db, db2, mine};
  TMineModelCopy copier{copy, mine};
};

TEST_F(MineModelCopyTest, CopiesTheWholeModelWithNewKeys) {
  const int source = buildModel();
  openOn(source);
  std::vector<int> progress;
  // Records every reported percentage so the whole sequence can be checked below.
  copier.Progress = [&](int p) { progress.push_back(p); };
  const int before = rowCount();

  // A prompt with no expectations; an empty shown() proves that a successful run displayed no
  // message box.
  ScriptedPrompt prompt;
  ASSERT_TRUE(copier.Run());
  EXPECT_TRUE(prompt.shown().isEmpty());
  ASSERT_NE(copier.NewModelId, 0);
  EXPECT_NE(copier.NewModelId, source);
  EXPECT_EQ(shape(copier.NewModelId), shape(source));
  // One model row, one section, two crew members and three equipment lines.
  EXPECT_EQ(shape(source).size(), 1u + 1u + 2u + 3u);
  // The new rows are MineModel, MineDataMM, MineData, PEmployLO, two PEmployLOGrp, EquipGLO and
  // three EquipmentLO, ten in all, matching the ten units of progress.
  EXPECT_EQ(rowCount(), before + 1 + 1 + 1 + 1 + 2 + 1 + 3);
  // Ten units of work, step 10: 0, then 10 ... 100, then 100 at the end.
  EXPECT_EQ(progress, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}));
  // No copied row refers to a row of the source model.
  EXPECT_EQ(tdb.db.connection()
                .scalar("SELECT COUNT(*) FROM MineDataMM s JOIN PEmployLO g ON "
                        "g.MIneDataMMID = s.MineDataMMID JOIN EquipGLO e ON "
                        "e.MineDataMMID = s.MineDataMMID WHERE s.MMID = ?",
                        {copier.NewModelId})
                .toInt(),
            1);
}

// A row that cannot be copied shows its kind's message and leaves the database unchanged.
TEST_F(MineModelCopyTest, AFailedRowLeavesTheDatabaseUnchanged) {
  const int source = buildModel();
  openOn(source);
  // Each case names a table, which of its posts to break (counted from 1) and the error box the
  // copier must show for that kind of row.
  const struct {
    const char* table;
    int which;  // fail the n-th row of that table
    const char* message;
  } cases[] = {
      {"MineModel", 1, "Could NOT copy Model data!"},
      {"MineData", 1, "Could NOT copy Mine Type data!"},
      {"PEmployLOGrp", 2, "Could NOT copy Hourly Employee data!"},
      {"EquipmentLO", 3, "Could NOT copy Equipment data!"},
  };
  const int before = rowCount();
  const std::vector<QString> sourceShape = shape(source);
  // All cases run on the same fixture one after another, so each case also shows that the previous
  // failure left no rows behind.
  for (const auto& c : cases) {
    int seen = 0;
    // The counter is declared anew for each case and captured by reference, so c.which counts
    // posts to that table within this run only; table names are compared case-insensitively.
    copier.BeforePost = [&](Dataset& ds) {
      // Datasets that are not Table instances never fail.
      auto* table = dynamic_cast<Table*>(&ds);
      if (table && table->tableName().compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0 &&
          ++seen == c.which)
        throw std::runtime_error("disk full");
    };
    ScriptedPrompt prompt;
    // Registers the single error box this case must produce; failures() then lists any box that
    // was missing or unexpected.
    prompt.expect(PromptKind::Error, QString::fromLatin1(c.message));
    EXPECT_FALSE(copier.Run()) << c.table;
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
    // A row count back at its starting total means every row posted before the failure was removed
    // again.
    EXPECT_EQ(rowCount(), before) << c.table;
    EXPECT_EQ(shape(source), sourceShape);
  }
}

TEST_F(MineModelCopyTest, NoCurrentModel) {
  openOn(buildModel());
  // Deleting every model under the open form and refreshing MMT leaves no current model, so the
  // copier cannot filter on one.
  tdb.db.connection().execute("DELETE FROM MineModel");
  mine.MMT.refresh();
  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Error, QStringLiteral("Error setting Filter for copy!"));
  EXPECT_FALSE(copier.Run());
  EXPECT_TRUE(prompt.failures().isEmpty());
}

}  // namespace
}  // namespace quarnel
