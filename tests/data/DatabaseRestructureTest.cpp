// Restructuring an older database to the template's layout, and opening an older database.
#include <QFileInfo>

#include "data/BackupRestore.h"
#include "data/DatabaseFiles.h"
#include "data/MaintenanceFixture.h"
#include "data/OlderLayoutFixture.h"
#include "platform/DatabaseFolder.h"

using namespace quarnel;
using quarnel::test::MaintenanceTest;

namespace {

// These four lines bracket every run of UpdateDatabaseStructure. The tests compare whole updateLog
// lists against them, so the text, including kOnlyListed's five leading spaces, must match
// exactly.
const QString kStart = "Update started";
const QString kOnlyListed = "     Only tables that need to be restructured will be listed.";
const QString kFinished = "Finished Update";
const QString kNotFinished = "Updating error.  Update not finished";

class RestructureTest : public MaintenanceTest {
 protected:
  // Builds an older-layout database under the master Databases folder and adds it to the
  // catalogue, so catalogue commands act on it. With duplicateSchemaNames true, Schemas gets
  // repeated SchemaName rows, and restructuring that table fails on a UNIQUE constraint.
  QString olderDatabase(const QString& name, bool duplicateSchemaNames = false) {
    const QString folder = root + "/master/Databases/" + name;
    test::createOlderLayoutDatabase(folder, duplicateSchemaNames);
    addCatalogueRow(name, folder);
    return folder;
  }
  // The installed template is the reference layout that every restructure is checked against.
  QString templateFolder() const { return appFolders().TemplateDbFolder; }
};

TEST_F(RestructureTest, BringsTheOlderLayoutToTheTemplateKeepingSameNamedFields) {
  const QString folder = olderDatabase("Old");
  const QString keptProjects =
      "SELECT ProjectID, ProjectName, ProjectDate, ProjectMemo FROM Project ORDER BY ProjectID";
  const QString keptGroupings =
      "SELECT MineMethodID, GroupingsID, GroupingsName, ProjectID FROM Groupings ORDER BY 2";
  const QString keptSchemas = "SELECT SchemaName, SchemaLayout FROM Schemas ORDER BY 1";
  const QString keptSummary = "SELECT SummaryID, SummaryName FROM Summary";
  // Snapshots of only the fields the old and template layouts share, taken before the run, so the
  // same queries afterwards prove that values survived the rebuild.
  const QStringList projects = rows(folder, keptProjects);
  const QStringList groupings = rows(folder, keptGroupings);
  const QStringList schemas = rows(folder, keptSchemas);
  const QStringList summary = rows(folder, keptSummary);
  const QStringList seams = rows(folder, "SELECT * FROM Seam");
  // The later count of NULL LessThanHeading values expects "2", so it depends on the fixture
  // holding exactly two projects.
  ASSERT_EQ(projects.size(), 2);

  // Only "Old" is catalogued here, so the run and its log cover that one database.
  catalogue->UpdateDatabaseStructure();

  EXPECT_FALSE(catalogue->UpdateError);
  EXPECT_TRUE(catalogue->updateLogVisible);
  EXPECT_EQ(
      catalogue->updateLog,
      (QStringList{kStart, kOnlyListed, "     New table added.  Table Name:  CalculatedCCI",
                   "Restructured Table:  GROUPINGS", "Restructured Table:  Project",
                   "Restructured Table:  Schemas", "Restructured Table:  Summary", kFinished}));
  // The connection the update works through must be closed again once the run ends.
  EXPECT_FALSE(session->nxDBtoBeUpdated.isOpen());

  // Every table the template has now has the template's layout.
  const DatabaseFolder db(folder), tpl(templateFolder());
  // SCOPED_TRACE tags any failure with the template table being checked, and ASSERT stops at a
  // missing table before its structure is compared.
  for (const QString& t : tpl.tableNames()) {
    SCOPED_TRACE(t.toStdString());
    ASSERT_TRUE(db.hasTable(t));
    EXPECT_TRUE(db.tableStructure(t).sameLayout(tpl.tableStructure(t)));
  }
  // Same-named fields keep their values; the dropped fields are gone; the new one is empty.
  EXPECT_EQ(rows(folder, keptProjects), projects);
  EXPECT_EQ(rows(folder, keptGroupings), groupings);
  EXPECT_EQ(rows(folder, keptSchemas), schemas);
  EXPECT_EQ(rows(folder, keptSummary), summary);
  EXPECT_EQ(rows(folder, "SELECT * FROM Seam"), seams);
  // LessThanHeading exists only in the template layout, so after the rebuild every row holds NULL
  // there.
  EXPECT_EQ(rows(folder, "SELECT count(*) FROM Project WHERE LessThanHeading IS NULL"),
            QStringList{"2"});
  EXPECT_EQ(db.tableStructure("Summary").field("SummaryNotes"), nullptr);
  EXPECT_EQ(db.tableStructure("Groupings").field("GroupingsCode"), nullptr);
  // The missing table comes with the template's rows; the mine types are the template's.
  EXPECT_EQ(rows(folder, "SELECT * FROM CalculatedCCI"),
            rows(templateFolder(), "SELECT * FROM CalculatedCCI"));
  // Without this check, the comparison above would also pass if both CalculatedCCI tables were
  // empty.
  EXPECT_FALSE(rows(folder, "SELECT * FROM CalculatedCCI").isEmpty());
  EXPECT_EQ(rows(folder, "SELECT * FROM ProjectPrefs ORDER BY MineTypeID"),
            rows(templateFolder(), "SELECT * FROM ProjectPrefs ORDER BY MineTypeID"));
  // The user's own tables are left alone.
  EXPECT_EQ(rows(folder, "SELECT Note FROM UserNotes"), QStringList{"keep me"});
  EXPECT_EQ(rows(folder, "SELECT Value FROM _Scratch"), QStringList{"7"});
  // Writing the version is the open command's business.
  EXPECT_EQ(rows(folder, "SELECT DataBaseVersion FROM QuarnelDBVersion"), QStringList{"12"});

  // A second run finds nothing to restructure.
  catalogue->UpdateDatabaseStructure();
  // The second run lists no tables because every layout now matches the template.
  EXPECT_FALSE(catalogue->UpdateError);
  EXPECT_EQ(catalogue->updateLog, (QStringList{kStart, kOnlyListed, kFinished}));
}

TEST_F(RestructureTest, AFailingTableLeavesEveryTableAsItWasAndTheLogSaysWhy) {
  // The duplicate schema names make the Schemas table, fourth in the log, fail after three earlier
  // steps have already succeeded.
  const QString folder = olderDatabase("Old", true);
  // A dump of the whole database, compared after the failed run to prove the earlier steps were
  // undone.
  const QString before = content(folder);

  catalogue->UpdateDatabaseStructure();

  EXPECT_TRUE(catalogue->UpdateError);
  const QStringList log = catalogue->updateLog;
  // Nine entries: six progress lines, the engine's error text, the no-change note and
  // kNotFinished. On a mismatch the whole log is printed.
  ASSERT_EQ(log.size(), 9) << log.join('\n').toStdString();
  EXPECT_EQ(log.mid(0, 6),
            (QStringList{kStart, kOnlyListed, "     New table added.  Table Name:  CalculatedCCI",
                         "Restructured Table:  GROUPINGS", "Restructured Table:  Project",
                         "Error Restructuring Table:  Schemas"}));
  // The database's own words for the failure.
  EXPECT_TRUE(log[6].startsWith("     ") && log[6].contains("UNIQUE constraint failed"))
      << log[6].toStdString();
  EXPECT_EQ(log.mid(7), (QStringList{"     No table was changed: the database is as it was before.",
                                     kNotFinished}));
  // All or nothing: the tables converted before the failing one are back as they were too.
  EXPECT_EQ(content(folder), before);
  // The rollback must leave a sound file, not just equal content.
  EXPECT_EQ(rows(folder, "PRAGMA integrity_check"), QStringList{"ok"});
  EXPECT_FALSE(session->nxDBtoBeUpdated.isOpen());

  // Mended, the next run converts every table.
  {
    // Keeps the lowest-rowid row of each SchemaName and deletes the rest. For example, rows 3 and
    // 5 named "A" leave only row 3. The block closes the connection before the next run.
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
    conn.exec(
        "DELETE FROM Schemas WHERE rowid NOT IN (SELECT min(rowid) FROM Schemas "
        "GROUP BY SchemaName)");
  }
  catalogue->UpdateDatabaseStructure();
  EXPECT_FALSE(catalogue->UpdateError);
  EXPECT_EQ(catalogue->updateLog.last(), kFinished);
  EXPECT_TRUE(DatabaseFolder(folder).hasTable("CalculatedCCI"));
}

// The rebuild must carry over the AUTOINCREMENT counter in sqlite_sequence, not recompute it from
// the surviving rows.
TEST_F(RestructureTest, KeysOnceHandedOutAreNotHandedOutAgain) {
  const QString folder = olderDatabase("Old");
  // Two keys were handed out and their rows deleted since; a stray seam still names one.
  {
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
    conn.exec("INSERT INTO Project (ProjectName) VALUES ('third'), ('fourth')");
    // The stray seam takes max(ProjectID), the key of 'fourth', so deleting 'fourth' next leaves
    // it pointing at a key no project holds.
    conn.exec("INSERT INTO Seam (ProjectID, SeamName) SELECT max(ProjectID), 'stray' FROM Project");
    conn.exec("DELETE FROM Project WHERE ProjectName IN ('third', 'fourth')");
  }
  const QStringList seq = rows(folder, "SELECT seq FROM sqlite_sequence WHERE name = 'Project'");
  // Precondition: unless the counter is above the largest surviving key, a kept counter could not
  // be told apart from a recomputed one.
  ASSERT_GT(seq.value(0).toInt(), rows(folder, "SELECT max(ProjectID) FROM Project")[0].toInt());
  catalogue->UpdateDatabaseStructure();
  ASSERT_FALSE(catalogue->UpdateError);
  // The counter is unchanged by the restructure.
  EXPECT_EQ(rows(folder, "SELECT seq FROM sqlite_sequence WHERE name = 'Project'"), seq);
  {
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
    conn.exec("INSERT INTO Project (ProjectName) VALUES ('new')");
  }
  // The next key follows the kept counter. For example, a seq of 4 gives "5", never a deleted key
  // again.
  EXPECT_EQ(rows(folder, "SELECT ProjectID FROM Project WHERE ProjectName = 'new'"),
            QStringList{QString::number(seq[0].toInt() + 1)});
  // Had a deleted key been reused, the stray seam would silently belong to the new project.
  EXPECT_EQ(rows(folder,
                 "SELECT count(*) FROM Seam WHERE SeamName = 'stray' AND ProjectID IN "
                 "(SELECT ProjectID FROM Project)"),
            QStringList{"0"});
}

// A label for SCOPED_TRACE and a function that builds, under root, a folder restructure must
// refuse.
struct UnusableTarget {
  const char* what;
  QString (*folder)(const QString& root);
};

const UnusableTarget kUnusableTargets[] = {
    {"folder without a database", [](const QString& r) { return r + "/master"; }},
    {"database file without tables",
     [](const QString& r) {
       const QString f = r + "/empty";
       QDir().mkpath(f);
       // Setting user_version forces SQLite to create the file while leaving it with no tables.
       SqlConnection(f + "/Quarnel.sqlite", SqlConnection::Mode::ReadWriteCreate)
           .exec("PRAGMA user_version = 1");
       return f;
     }},
    {"only tables of the engine's own",
     [](const QString& r) {
       const QString f = r + "/underscore";
       QDir().mkpath(f);
       SqlConnection(f + "/Quarnel.sqlite", SqlConnection::Mode::ReadWriteCreate)
           .exec("CREATE TABLE _a (x INTEGER); CREATE TABLE _b (x INTEGER)");
       return f;
     }},
    {"relative path", [](const QString&) { return QString("master/Databases"); }},
};

TEST_F(RestructureTest, AFolderWithNothingToMatchIsAFailureNotAConversion) {
  for (const UnusableTarget& c : kUnusableTargets) {
    SCOPED_TRACE(c.what);
    const QString folder = c.folder(root);
    // UpdateDatabaseStructureOf targets one folder directly instead of the catalogue's entries.
    catalogue->UpdateDatabaseStructureOf(folder);
    EXPECT_TRUE(catalogue->UpdateError);
    EXPECT_EQ(catalogue->updateLog, (QStringList{kStart, kOnlyListed, kNotFinished}));
    // For folders with no database file the first operand is false. Otherwise the file must not
    // have gained the template's ProjectPrefs table.
    EXPECT_FALSE(QFileInfo(folder + "/Quarnel.sqlite").isFile() &&
                 DatabaseFolder(folder).hasTable("ProjectPrefs"));
  }
}

TEST_F(RestructureTest, TheCommandOnAnEmptyCatalogueOnlySaysSo) {
  // Set beforehand so the test shows the command clears the flag even when it does nothing.
  catalogue->UpdateError = true;
  prompt->expect(PromptKind::Error, "There are no Quarnel databases to restructure!");
  catalogue->UpdateDatabaseStructure();
  EXPECT_FALSE(catalogue->UpdateError);
  EXPECT_TRUE(catalogue->updateLog.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Opening an older database

class OpenOlderTest : public RestructureTest {
 protected:
  // Replaces the catalogue's hooks so back-ups land in a known folder and opening tables is only
  // counted, with the counters showing how often each step ran.
  void SetUp() override {
    RestructureTest::SetUp();
    backupFolder = root + "/backups/Old";
    // Runs a real DatabaseBackup redirected to backupFolder. Its BackupData result is what the
    // open command sees as whether the back-up happened.
    catalogue->hooks.backupDatabase = [this](const QString& folder, const QString& name) {
      ++backups;
      DatabaseBackup backup(*session, catalogue.get(), folder, name);
      backup.Show();
      backup.SetBackupFolder(backupFolder);
      return backup.BackupData();
    };
    // Stands in for opening the data tables and always reports success.
    catalogue->hooks.openDatabaseTables = [this] {
      ++opens;
      return true;
    };
  }
  QString backupFolder;
  int backups = 0;
  int opens = 0;
};

TEST_F(OpenOlderTest, IsBackedUpRestructuredAndOpenedAtVersion14) {
  const QString folder = olderDatabase("Old");
  const QString original = content(folder);
  prompt->expect(PromptKind::Error, "This is NOT the correct");
  // One open does it all: it backs up, restructures and opens. The version 14 check below shows
  // the open command writes the version.
  ASSERT_TRUE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(DatabaseIsOpen);
  EXPECT_EQ(catalogue->panels[0].text, "Old Database Opened");
  EXPECT_EQ(catalogue->updateLog.last(), kFinished);
  EXPECT_EQ(rows(folder, "SELECT DataBaseVersion FROM QuarnelDBVersion"), QStringList{"14"});
  EXPECT_TRUE(DatabaseFolder(folder).hasTable("CalculatedCCI"));
  // The back-up is the database as it was before the conversion.
  EXPECT_EQ(content(backupFolder), original);

  // The next open needs no conversion.
  ASSERT_TRUE(catalogue->OpenSelectedDatabase());
  // Still one back-up: the second open saw a current layout and took none.
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(opens, 2);
}

TEST_F(OpenOlderTest, ARestructureFailureAfterTheBackUpTakesNoSecondBackUp) {
  const QString folder = olderDatabase("Old", true);
  const QString original = content(folder);
  prompt->expect(PromptKind::Error, "This is NOT the correct");
  // The open fails before tables are opened, so opens stays 0.
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(opens, 0);
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(catalogue->panels[0].text, "Error Updating database");
  EXPECT_EQ(catalogue->panels[0].colour, StatusColour::Fuchsia);
  EXPECT_EQ(catalogue->updateLog.last(), kNotFinished);
  EXPECT_EQ(content(backupFolder), original);
  // The version stays at the older value because the restructure was rolled back.
  EXPECT_EQ(rows(folder, "SELECT DataBaseVersion FROM QuarnelDBVersion"), QStringList{"12"});
}

TEST_F(OpenOlderTest, ADeclinedBackUpLeavesTheDatabaseClosedAndUnconverted) {
  const QString folder = olderDatabase("Old");
  const QString original = content(folder);
  // A back-up that reports failure, as when the user declines it.
  catalogue->hooks.backupDatabase = [this](const QString&, const QString&) {
    ++backups;
    return false;
  };
  prompt->expect(PromptKind::Error, "This is NOT the correct");
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(catalogue->panels[0].text, "Database Closed");
  EXPECT_EQ(catalogue->panels[0].colour, StatusColour::Normal);
  // Declining the back-up must stop the open before any restructure.
  EXPECT_EQ(content(folder), original);
}

TEST_F(OpenOlderTest, AWrongTemplateStopsTheOpenBeforeAnyBackUp) {
  olderDatabase("Old");
  // With the template itself marked wrong, the open stops before taking a back-up. The status
  // panel stays at its yellow "Opening Database" text.
  catalogue->TemplateVersionMismatch = true;
  prompt->expect(PromptKind::Error, "Need to install version: 14 of the Quarnel Template");
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(backups, 0);
  EXPECT_EQ(catalogue->panels[0].text, "Opening Database");
  EXPECT_EQ(catalogue->panels[0].colour, StatusColour::Yellow);
  EXPECT_FALSE(DatabaseIsOpen);
}

TEST_F(OpenOlderTest, AFolderThatIsNoDatabaseGetsTheMayNotBeMessageAndNoBackUp) {
  // The master folder holds no database file, so the back-up is attempted once, fails, and writes
  // no restore marker.
  addCatalogueRow("Nothing", root + "/master");
  prompt->expect(PromptKind::Error, "This may not be the correct");
  prompt->expect(PromptKind::Error, "QNDD -- Error Backing up Database files: ");
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(catalogue->panels[0].text, "Database Closed");
  EXPECT_FALSE(QFileInfo::exists(backupFolder + "/QNDbRestoreTo.QND"));
}

TEST_F(OpenOlderTest, EntriesThatCannotBeOpened) {
  // First case: an empty catalogue. Second: an entry whose DbPath is empty, which must stop before
  // any back-up.
  prompt->expect(PromptKind::Error, "There are no Quarnel databases to open!");
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  // An entry without a folder must not back up the file-system root.
  addCatalogueRow("Pathless", "");
  prompt->expect(PromptKind::Error, "No database folder");
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(backups, 0);
  EXPECT_EQ(catalogue->panels[0].text, "Database Closed");
}

TEST_F(OpenOlderTest, ADatasetThatFailsToOpenClosesTheDatabaseAgain) {
  addCatalogueRow("New", newDatabase("New"));
  int closes = 0;
  // Table opening fails, and currentOpenStep supplies the table name used in the error prompt.
  catalogue->hooks.openDatabaseTables = [] { return false; };
  catalogue->hooks.currentOpenStep = [] { return QString("Area"); };
  catalogue->hooks.closeDatabaseTables = [&] { ++closes; };
  prompt->expect(PromptKind::Error,
                 "1.  Data table could not be opened -- Area\rTry using the Restructure tool");
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  // A failed open still closes the tables once, leaving no half-open database.
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(catalogue->panels[0].text, "Database Closed");
}

TEST_F(OpenOlderTest, OpeningAnotherDatabaseClosesTheOpenOneFirst) {
  addCatalogueRow("One", newDatabase("One"));
  ASSERT_TRUE(catalogue->OpenSelectedDatabase());
  int closes = 0;
  // Installed after the first open, so only the close of "One" is counted.
  catalogue->hooks.closeDatabaseTables = [&] { ++closes; };
  addCatalogueRow("Two", newDatabase("Two"));
  ASSERT_TRUE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(CurrentDatabaseName, "Two");
  // The data connection now points at the second database's folder.
  EXPECT_EQ(session->nxQuarnelData2.folder(), root + "/master/Databases/Two");
}

}  // namespace
