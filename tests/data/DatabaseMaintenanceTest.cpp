// Creating, adding, renaming and packing databases from the catalogue window's logic.
#include <QDir>
#include <QFileInfo>

#include <functional>

#include "data/DatabaseFiles.h"
#include "data/DatabaseTables.h"
#include "data/MaintenanceFixture.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Database.h"
#include "platform/DatabaseFolder.h"
#include "support/KilledRun.h"

using namespace quarnel;
using quarnel::test::MaintenanceTest;

namespace {

using CreateTest = MaintenanceTest;

// Create mode starts at the databases folder, and a trailing slash on the chosen folder is
// dropped. A successful create hides the add panel, disables its button, clears the backup panel,
// and catalogues and selects one row.
TEST_F(CreateTest, ADatabaseCreatedFromTheTemplateOpensAtVersion14) {
  const QString folder = root + "/master/Databases/North";
  catalogue->OpenAddPanel(true);
  EXPECT_TRUE(catalogue->addPanelVisible);
  EXPECT_EQ(catalogue->addPanelCaption, "Create Quarnel Database:");
  EXPECT_EQ(catalogue->pathField, appFolders().DatabasesFolder);
  catalogue->nameField = "North";
  ASSERT_TRUE(catalogue->ChooseFolder(folder + "/"));
  EXPECT_EQ(catalogue->pathField, folder);
  catalogue->CreateOrAddDatabase();

  EXPECT_FALSE(catalogue->addPanelVisible);
  EXPECT_FALSE(catalogue->addButtonEnabled);
  EXPECT_EQ(catalogue->panels[DatabaseCatalogue::BackupPanel].text, "");
  ASSERT_EQ(catalogueCount(), 1);
  EXPECT_EQ(catalogue->selectedName(), "North");
  EXPECT_EQ(catalogue->selectedPath(), folder);
  // The template was released for the copy and is back.
  EXPECT_TRUE(session->nxTemplateDB.isOpen());
  EXPECT_TRUE(session->TemplateQuarnelDBVersionT.active());

  // Opening the new entry reads version 14 from the copy and shows its name in the state panel in
  // the normal colour.
  ASSERT_TRUE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(catalogue->ReadDatabaseVersion(), 14);
  EXPECT_TRUE(DatabaseIsOpen);
  EXPECT_EQ(CurrentDatabaseName, "North");
  EXPECT_EQ(catalogue->panels[DatabaseCatalogue::StatePanel].text, "North Database Opened");
  EXPECT_EQ(catalogue->panels[DatabaseCatalogue::StatePanel].colour, StatusColour::Normal);
}

// Without a typed name the entry is catalogued as None.
TEST_F(CreateTest, AnUnchangedNameFieldCataloguesTheDatabaseAsNone) {
  catalogue->OpenAddPanel(true);
  ASSERT_TRUE(catalogue->ChooseFolder(root + "/master/Databases/Unnamed"));
  catalogue->CreateOrAddDatabase();
  ASSERT_EQ(catalogueCount(), 1);
  EXPECT_EQ(catalogue->selectedName(), "None");
}

// One refused folder: what labels the trace, createMode picks the panel's mode, folder builds the
// path under the fixture's root, and message is the expected error, of which only the first 40
// characters are compared.
struct FolderCase {
  const char* what;
  bool createMode;
  QString (*folder)(const QString& root);
  const char* message;
};

// The template folder is refused in either mode whatever its letter case; a database folder or the
// catalogue's own folder is refused for a create; an add needs a folder holding a database; blank,
// relative and over-255-character paths are refused.
const FolderCase kRefusedFolders[] = {
    {"template, other letter case", true,
     [](const QString& r) { return r + "/programdata/NXTEMPPLATEDATA"; }, kQNDD40},
    {"template, add", false, [](const QString& r) { return r + "/programdata/nxTempPlateData"; },
     kQNDD40},
    {"a database folder", true, [](const QString& r) { return r + "/master/Databases/Old"; },
     kQNDD38},
    {"the catalogue's folder", true,
     [](const QString& r) { return r + "/user/nxDatabaseofDbData"; }, kQNDD38},
    {"no database to add", false, [](const QString& r) { return r + "/master"; }, kQNDD39},
    {"empty", true, [](const QString&) { return QString("  "); }, "No database folder"},
    {"relative", false, [](const QString&) { return QString("master/Databases/Old"); },
     "is not a full folder path"},
    {"longer than DbPath", true, [](const QString& r) { return r + "/" + QString(260, 'x'); },
     "longer than 255"},
};

TEST_F(CreateTest, FolderChoicesThatAreRefused) {
  // Makes Old a real database folder for the third case.
  newDatabase("Old");
  for (const FolderCase& c : kRefusedFolders) {
    SCOPED_TRACE(c.what);
    catalogue->OpenAddPanel(c.createMode);
    prompt->expect(PromptKind::Error, QString::fromLatin1(c.message).left(40));
    // Every refusal returns false and leaves the add button disabled.
    EXPECT_FALSE(catalogue->ChooseFolder(c.folder(root)));
    EXPECT_FALSE(catalogue->addButtonEnabled);
  }
}

TEST_F(CreateTest, AFailedCopyCataloguesNothingAndTheNextCreateWorks) {
  // A file whose temporary copy name is too long for the file system makes the copy fail
  // after the database file was copied.
  const QString longName = appFolders().TemplateDbFolder + QString(250, 'z');
  {
    QFile f(longName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString broken = root + "/master/Databases/Broken";
  catalogue->OpenAddPanel(true);
  ASSERT_TRUE(catalogue->ChooseFolder(broken));
  prompt->expect(PromptKind::Error, "QNDD -- Error copying files: ");
  catalogue->CreateOrAddDatabase();
  // After the failure UpdateError is set, nothing is catalogued, the folder the create made is
  // removed and the template is open again.
  EXPECT_TRUE(catalogue->UpdateError);
  EXPECT_EQ(catalogueCount(), 0);
  EXPECT_FALSE(QFileInfo::exists(broken)) << "the half-made folder stays";
  EXPECT_TRUE(session->nxTemplateDB.isOpen());
  EXPECT_TRUE(session->TemplateQuarnelDBVersionT.active());

  // With the long name gone the next create succeeds and clears UpdateError.
  ASSERT_TRUE(QFile::remove(longName));
  catalogue->OpenAddPanel(true);
  catalogue->nameField = "Good";
  ASSERT_TRUE(catalogue->ChooseFolder(root + "/master/Databases/Good"));
  catalogue->CreateOrAddDatabase();
  EXPECT_FALSE(catalogue->UpdateError);
  ASSERT_EQ(catalogueCount(), 1);
  EXPECT_EQ(catalogue->selectedName(), "Good");
}

// The target folder exists beforehand with a file of its own; after the failed copy that file is
// the only one left, hidden files included, so the clean-up takes out what it copied and keeps the
// folder's own contents.
TEST_F(CreateTest, AFailedCopyIntoAnExistingFolderLeavesItsFilesAlone) {
  const QString existing = root + "/master/Databases/Existing";
  QDir().mkpath(existing);
  {
    QFile f(existing + "/notes.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
  }
  {
    QFile f(appFolders().TemplateDbFolder + QString(250, 'z'));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  catalogue->OpenAddPanel(true);
  ASSERT_TRUE(catalogue->ChooseFolder(existing));
  prompt->expect(PromptKind::Error, "QNDD -- Error copying files: ");
  catalogue->CreateOrAddDatabase();
  EXPECT_EQ(QDir(existing).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.txt"});
}

// Add mode catalogues the chosen folder under the typed name without opening the database.
TEST_F(CreateTest, AddingCataloguesAnExistingDatabaseWithoutOpeningIt) {
  const QString folder = newDatabase("Existing");
  catalogue->OpenAddPanel(false);
  EXPECT_EQ(catalogue->addPanelCaption, "Add existing Database to list of Databases:");
  catalogue->nameField = "Existing one";
  ASSERT_TRUE(catalogue->ChooseFolder(folder));
  catalogue->CreateOrAddDatabase();
  ASSERT_EQ(catalogueCount(), 1);
  EXPECT_EQ(catalogue->selectedPath(), folder);
  EXPECT_FALSE(session->nxQuarnelData.isOpen());

  // The folder lost its database between choosing and adding.
  catalogue->OpenAddPanel(false);
  // The path is set directly, skipping ChooseFolder's checks; CreateOrAddDatabase still refuses a
  // folder without a database and catalogues nothing more.
  catalogue->pathField = root + "/master";
  prompt->expect(PromptKind::Error, kNotADatabaseFolder);
  catalogue->CreateOrAddDatabase();
  EXPECT_EQ(catalogueCount(), 1);
}

using RenameTest = MaintenanceTest;

// No answer is scripted: an empty catalogue has no selected entry to rename.
TEST_F(RenameTest, NothingHappensOnAnEmptyCatalogue) {
  catalogue->RenameSelectedDatabase();  // no input box is expected
  EXPECT_EQ(catalogueCount(), 0);
}

TEST_F(RenameTest, WritesTheTrimmedAnswerAndKeepsTheNameOnCancel) {
  addCatalogueRow("North", newDatabase("North"));
  // The answer's outer spaces are trimmed before it is stored as DbName; a cancelled box (false)
  // leaves the stored name as it was.
  prompt->expectInput("Enter New Name", "  South Field  ");
  catalogue->RenameSelectedDatabase();
  EXPECT_EQ(session->nxDatabaseOfDBTable["DbName"].asString(), "South Field");
  prompt->expectInput("Enter New Name", "ignored", false);
  catalogue->RenameSelectedDatabase();
  EXPECT_EQ(session->nxDatabaseOfDBTable["DbName"].asString(), "South Field");
  EXPECT_EQ(catalogueCount(), 1);
}

using PackTest = MaintenanceTest;

// Sorted without regard to letter case, the order the pack log is expected in.
QStringList sortedTables(const QString& folder) {
  QStringList names = DatabaseFolder(folder).tableNames();
  names.sort(Qt::CaseInsensitive);
  return names;
}

TEST_F(PackTest, LogsEveryTableInNameOrder) {
  const QString folder = newDatabase("North");
  addCatalogueRow("North", folder);
  // The log opens with the database name, lists each table, and closes with the packed count and
  // the total, equal here, so both fill the same %1.
  catalogue->PackDatabaseTables();
  const QStringList names = sortedTables(folder);
  QStringList expected{"Start of Packing tables for database:  North"};
  for (const QString& n : names) expected << "Packing Table:  " + n;
  expected << QString(
                  "Finished Packing Tables.  %1 tables packed out of %1 total table in database")
                  .arg(names.size());
  EXPECT_EQ(catalogue->updateLog, expected);
  EXPECT_TRUE(catalogue->updateLogVisible);
  // The handle stays on the packed folder; nothing is opened in the main window.
  EXPECT_TRUE(session->nxQuarnelData.isOpen());
  EXPECT_EQ(session->nxQuarnelData.folder(), folder);
  EXPECT_FALSE(DatabaseIsOpen);
}

// Two rows give Project a data page, which is then overwritten with 0xff bytes by a plain file
// write after the connection has closed; rootpage counts from 1, so the page starts at (rootPage -
// 1) × pageSize.
TEST_F(PackTest, StopsAtADamagedTableAndReportsHowManyWerePacked) {
  const QString folder = newDatabase("North");
  int rootPage = 0, pageSize = 0;
  {
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
    conn.exec("INSERT INTO Project (ProjectName) VALUES ('a'), ('b')");
    rootPage = conn.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'Project'").toInt();
    pageSize = conn.scalar("PRAGMA page_size").toInt();
  }
  {
    QFile f(file(folder));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(rootPage - 1) * pageSize));
    f.write(QByteArray(pageSize, '\xff'));
  }
  addCatalogueRow("North", folder);
  catalogue->PackDatabaseTables();

  const QStringList names = sortedTables(folder);
  // Project must not sort first, so at least one table is packed before the damage.
  const int before = static_cast<int>(names.indexOf("Project"));
  ASSERT_GT(before, 0);
  QStringList expected{"Start of Packing tables for database:  North"};
  // Tables before Project are logged and packed, Project is logged before it fails, and packing
  // stops there: the last line counts only the tables before it, out of all of them.
  for (int i = 0; i <= before; ++i) expected << "Packing Table:  " + names[i];
  expected << "Error packing table:  Project"
           << QString(
                  "Finished Packing Tables.  %1 tables packed out of %2 total table in "
                  "database")
                  .arg(before)
                  .arg(names.size());
  EXPECT_EQ(catalogue->updateLog, expected);
}

// 4096 bytes of x make no SQLite file; packing reports it, logs the file name as the failing table
// with 0 of 0 packed, and leaves the bytes as they were.
TEST_F(PackTest, AFileThatIsNoDatabaseIsReportedAndTheLogClosed) {
  const QString folder = root + "/master/Databases/Broken";
  QDir().mkpath(folder);
  {
    QFile f(file(folder));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }
  addCatalogueRow("Broken", folder);
  const QByteArray before = bytes(file(folder));
  prompt->expect(PromptKind::Error, "cannot be packed:\rit holds no database file.");
  catalogue->PackDatabaseTables();
  EXPECT_EQ(catalogue->updateLog,
            (QStringList{"Start of Packing tables for database:  Broken",
                         "Error packing table:  Quarnel.sqlite",
                         "Finished Packing Tables.  0 tables packed out of 0 total table in "
                         "database"}));
  EXPECT_EQ(bytes(file(folder)), before);
}

using OpenTest = MaintenanceTest;

TEST_F(OpenTest, AFileThatIsNoDatabaseIsRefusedUntouched) {
  // Tried with an empty file and with a line of text.
  for (const QByteArray& content : {QByteArray(), QByteArray("not a database\n")}) {
    SCOPED_TRACE(content.size());
    const QString folder = root + QString("/master/Databases/Empty%1").arg(content.size());
    QDir().mkpath(folder);
    {
      QFile f(file(folder));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    addCatalogueRow("Empty", folder);
    int backups = 0;
    // The backup hook counts its calls; a refused file is never backed up.
    catalogue->hooks.backupDatabase = [&](const QString&, const QString&) { return ++backups; };
    prompt->expect(PromptKind::Error, "is empty or not a database");
    EXPECT_FALSE(catalogue->OpenSelectedDatabase());
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(bytes(file(folder)), content);
    // No other file was created beside the database file by the attempt.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Quarnel.sqlite"});
    EXPECT_EQ(catalogue->panels[DatabaseCatalogue::StatePanel].text, "Database Closed");
    // Nothing below the catalogue writes to it either.
    session->SetCurrentDatabaseFolder(folder);
    EXPECT_THROW(session->nxQuarnelData.open(), DatabaseError);
    EXPECT_EQ(bytes(file(folder)), content);
  }
}

TEST_F(OpenTest, ADamagedDatabaseIsNotOpenedAndItsBackUpIsOffered) {
  const QString folder = newDatabase("North");
  addCatalogueRow("North", folder);
  {
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
    conn.exec("BEGIN; CREATE INDEX ProjectNameIndex ON Project (ProjectName)");
    // 400 names of 40 characters under an index make the index span several pages; all are written
    // in one transaction.
    for (int i = 0; i < 400; ++i)
      conn.execute("INSERT INTO Project (ProjectName) VALUES (?)",
                   {QString(40, QChar(u'a' + i % 26))});
    conn.exec("COMMIT");
  }
  // Damage the index's pages only: the tables still read, the file is not sound.
  {
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadOnly);
    const int page = conn.scalar(
                             "SELECT rootpage FROM sqlite_master WHERE name = "
                             "'ProjectNameIndex'")
                         .toInt();
    const int size = conn.scalar("PRAGMA page_size").toInt();
    QFile f(file(folder));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // rootpage counts from 1; the write starts 8 bytes into the index's root page and covers 64
    // bytes.
    ASSERT_TRUE(f.seek(qint64(page - 1) * size + 8));
    f.write(QByteArray(64, '\x07'));
  }
  // quickCheck already reports a fault, so the file is known damaged before the catalogue sees it.
  ASSERT_FALSE(DatabaseFolder::quickCheck(file(folder)).isEmpty());
  QStringList restores;
  // The restore hook records name|folder and reports success; the open hook counts its calls, and
  // the count stays 0, so no table open is ever attempted.
  catalogue->hooks.restoreDatabase = [&](const QString& f, const QString& n) {
    restores << n + "|" + f;
    return true;
  };
  int opens = 0;
  catalogue->hooks.openDatabaseTables = [&] { return ++opens > 0; };

  // Never backed up: said so, nothing to offer.
  prompt->expect(PromptKind::Error, "It has never been backed up");
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  // Backed up: the restore is offered; declined, the database stays closed.
  ASSERT_TRUE(writeMarkerFile(markerPath(folder, kBackedUpToMarker),
                              {root + "/backups/North", "Last Back-up: earlier"}));
  prompt->expect(PromptKind::Error, "Restore it from its last back-up?", PromptAnswer::No);
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  EXPECT_TRUE(restores.isEmpty());
  // Answering Yes runs the restore once, yet this open also returns false and leaves the database
  // closed.
  prompt->expect(PromptKind::Error, "is damaged:", PromptAnswer::Yes);
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(restores, QStringList{"North|" + folder});
  EXPECT_EQ(opens, 0);
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(catalogue->panels[DatabaseCatalogue::StatePanel].text, "Database Closed");
}

// Damage the opening check does not see (the file's stamp is the one found sound, as when the
// disk spoils a page): the datasets fail to open on it, and the open says the file is damaged
// and offers its back-up, as it does for damage found at once; no restructure can mend it.
TEST_F(OpenTest, DamageFoundWhileTheDatasetsOpenOffersTheBackUp) {
  const QString folder = newDatabase("North");
  addCatalogueRow("North", folder);
  {
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
    conn.exec("INSERT INTO Project (ProjectName) VALUES ('Mine Co')");
    conn.exec("INSERT INTO Seam (ProjectID, SeamName) VALUES (1, 'Upper')");
    for (int i = 0; i < 50; ++i)
      conn.execute("INSERT INTO Area (ProjectID, SeamID, AreaName) VALUES (1, 1, ?)",
                   {QString("Area %1").arg(i)});
  }
  ASSERT_TRUE(writeMarkerFile(markerPath(folder, kBackedUpToMarker),
                              {root + "/backups/North", "Last Back-up: earlier"}));
  TQuarnelDataForm mine{session->nxQuarnelData};
  TProjectDataForm projects{session->nxQuarnelData, mine};
  QString failedAt;
  // Runs the real table opening; the step callback stores the label it is given, and any exception
  // makes the open report failure.
  catalogue->hooks.openDatabaseTables = [&] {
    try {
      openDatabaseTables(session->nxQuarnelData, mine, projects,
                         [&](const OpenStep& step) { failedAt = step.label; });
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  catalogue->hooks.closeDatabaseTables = [&] {
    closeDatabaseTables(session->nxQuarnelData, mine, projects);
  };
  catalogue->hooks.currentOpenStep = [&] { return failedAt; };
  QStringList restores;
  // This restore reports failure, so the database stays closed after it.
  catalogue->hooks.restoreDatabase = [&](const QString& f, const QString& n) {
    restores << n + "|" + f;
    return false;
  };
  ASSERT_TRUE(catalogue->OpenSelectedDatabase());  // found sound, its stamp kept
  catalogue->closeOpenDatabase();

  // The sound file's stamp is kept under a SoundDatabaseFiles/ key in the settings.
  const QString stampKey = settings->allKeys().filter("SoundDatabaseFiles/").value(0);
  ASSERT_FALSE(stampKey.isEmpty());
  {
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadOnly);
    const int page = conn.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'Area'").toInt();
    const int size = conn.scalar("PRAGMA page_size").toInt();
    QFile raw(file(folder));
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    ASSERT_TRUE(raw.seek(qint64(page - 1) * size));
    // Area's root page is filled with 0x07 bytes, so reading that table fails.
    raw.write(QByteArray(size, '\x07'));
  }
  // Storing the damaged file's stamp makes the opening check take it for the file it found sound
  // and skip reading it.
  settings->setValue(stampKey, DatabaseFolder::fileStamp(file(folder)));

  prompt->expect(PromptKind::Error, "The database North in\r" + folder + "\ris damaged:\r",
                 PromptAnswer::Yes);
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(failedAt, "AreaT");
  // The damage message ends by offering the restore.
  EXPECT_TRUE(prompt->shown().last().endsWith("\rRestore it from its last back-up?"))
      << prompt->shown().last().toStdString();
  EXPECT_EQ(restores, QStringList{"North|" + folder});
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_FALSE(session->nxQuarnelData.isOpen());
  EXPECT_EQ(catalogue->panels[0].text, "Database Closed");
  // The next opening checks the file before it opens anything.
  EXPECT_FALSE(settings->contains(stampKey));
  // With the stamp removed the check runs first and finds the damage before any table opens, so no
  // step label is stored.
  failedAt.clear();
  prompt->expect(PromptKind::Error, "is damaged:", PromptAnswer::No);
  EXPECT_FALSE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(failedAt, QString());
}

// The damage check reads every page; a file it found sound is not read again until something
// changes it: a write through SQLite, a plain write, even one that puts the modification time
// back. The check's verdict stands for the file as it was; a stamp matching a damaged file
// (written here by hand) shows that an unchanged file is not read.
TEST_F(OpenTest, AFileFoundSoundIsNotCheckedAgainUntilItChanges) {
  const QString folder = newDatabase("North");
  const QString f = file(folder);
  const auto remembered = [&] { return settings->allKeys().filter("SoundDatabaseFiles/"); };
  const auto damageIndex = [&] {
    {
      SqlConnection conn(f, SqlConnection::Mode::ReadWrite);
      conn.exec("BEGIN; CREATE INDEX ProjectNameIndex ON Project (ProjectName)");
      for (int i = 0; i < 400; ++i)
        conn.execute("INSERT INTO Project (ProjectName) VALUES (?)", {QString(40, u'p')});
      conn.exec("COMMIT");
    }
    SqlConnection conn(f, SqlConnection::Mode::ReadOnly);
    const int page =
        conn.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'ProjectNameIndex'").toInt();
    const int size = conn.scalar("PRAGMA page_size").toInt();
    QFile raw(f);
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    ASSERT_TRUE(raw.seek(qint64(page - 1) * size + 8));
    raw.write(QByteArray(64, '\x07'));
  };

  // A sound file gives no damage text and leaves exactly one remembered stamp, equal to the file's
  // current one.
  EXPECT_TRUE(DamageOnOpening(f, *settings).isEmpty());
  ASSERT_EQ(remembered().size(), 1);
  const QString key = remembered().first();
  EXPECT_EQ(settings->value(key).toString(), DatabaseFolder::fileStamp(f));
  {
    SqlConnection other(f, SqlConnection::Mode::ReadWrite);  // another program's write
    other.execute("INSERT INTO Project (ProjectName) VALUES ('x')");
  }
  // A write by another connection changes the stamp, so the remembered one no longer matches.
  EXPECT_NE(settings->value(key).toString(), DatabaseFolder::fileStamp(f));
  damageIndex();
  // A damaged file gives damage text and its stamp is forgotten.
  EXPECT_FALSE(DamageOnOpening(f, *settings).isEmpty());
  EXPECT_TRUE(remembered().isEmpty());

  // Taken for sound as it stands: not read.
  settings->setValue(key, DatabaseFolder::fileStamp(f));
  EXPECT_TRUE(DamageOnOpening(f, *settings).isEmpty());
  // The same bytes and modification time, but touched: read again.
  const QDateTime modified = QFileInfo(f).lastModified();
  {
    QFile raw(f);
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    ASSERT_TRUE(raw.setFileTime(modified, QFileDevice::FileModificationTime));
  }
  EXPECT_FALSE(DamageOnOpening(f, *settings).isEmpty());
}

// A project file with an index of several pages, and those pages' bytes overwritten in place by
// another process (the tables still read, the file is not sound).
void addIndexedProjects(const QString& file) {
  SqlConnection conn(file, SqlConnection::Mode::ReadWrite);
  conn.exec("BEGIN; CREATE INDEX ProjectNameIndex ON Project (ProjectName)");
  for (int i = 0; i < 400; ++i)
    conn.execute("INSERT INTO Project (ProjectName) VALUES (?)", {QString(40, u'p')});
  conn.exec("COMMIT");
}
// Reads the index's root page and page size first, then writes 64 bytes of 0x07 into that page
// from a child process through EXPECT_EXIT, unbuffered, so the bytes come from a process other
// than the test's; the child exits 0 only if all 64 were written.
void overwriteIndexElsewhere(const QString& file) {
  int page = 0, size = 0;
  {
    SqlConnection conn(file, SqlConnection::Mode::ReadOnly);
    page =
        conn.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'ProjectNameIndex'").toInt();
    size = conn.scalar("PRAGMA page_size").toInt();
  }
  EXPECT_EXIT(
      {
        QFile raw(file);
        const bool written = raw.open(QIODevice::ReadWrite | QIODevice::Unbuffered) &&
                             raw.seek(qint64(page - 1) * size + 8) &&
                             raw.write(QByteArray(64, '\x07')) == 64;
        std::exit(written ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The program's own writes, closed, leave the file known sound: the next opening does not read
// every page. Whatever else changed it, while it was open or after, has it checked.
TEST_F(OpenTest, AFileOnlyTheProgramWroteIsNotCheckedAgain) {
  // Each case makes its own database with a multi-page index, opens it (checked and sound),
  // commits through a Transaction and through a BatchCommits scope, runs whileOpen followed by one
  // more program write, closes, then runs afterClose. Reopening must run one full check exactly
  // when checked is set, and succeed unless damaged is set.
  const auto anotherProgramWrites = [](const QString& f) {
    SqlConnection other(f, SqlConnection::Mode::ReadWrite);
    other.execute("INSERT INTO Region (RegionName) VALUES ('other')");
  };
  struct Case {
    const char* what;
    std::function<void(const QString&)> whileOpen, afterClose;
    bool checked;
    bool damaged;
  };
  const Case cases[] = {
      {"the program's writes alone", {}, {}, false, false},
      {"another program's write while it is open", anotherProgramWrites, {}, true, false},
      {"bytes written in place while it is open", overwriteIndexElsewhere, {}, true, true},
      {"bytes written in place after the close", {}, overwriteIndexElsewhere, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QStringLiteral("North%1").arg(++n);
    const QString folder = newDatabase(name);
    addIndexedProjects(file(folder));
    addCatalogueRow(name, folder);
    ASSERT_TRUE(catalogue->OpenSelectedDatabase());  // checked, sound
    Database& db = session->nxQuarnelData;
    {
      Transaction tx(db);
      db.connection().execute("INSERT INTO Region (RegionName) VALUES ('r1')");
      tx.commit();
    }
    {
      // A batch's end copies the log into the file.
      const BatchCommits batch(db);
      db.connection().execute("INSERT INTO Region (RegionName) VALUES ('r2')");
    }
    if (c.whileOpen) {
      c.whileOpen(file(folder));
      db.connection().execute(
          "INSERT INTO Region (RegionName) VALUES ('r3')");  // and the program goes on
    }
    db.close();
    if (c.afterClose) c.afterClose(file(folder));

    // The counter's difference across the reopen is the number of full checks that reopen ran.
    const int checks = DatabaseFolder::quickChecks();
    if (c.damaged) prompt->expect(PromptKind::Error, "is damaged:");
    EXPECT_EQ(catalogue->OpenSelectedDatabase(), !c.damaged);
    EXPECT_EQ(DatabaseFolder::quickChecks() - checks, c.checked ? 1 : 0);
    // Closed so the next case opens its own database on a closed handle.
    session->nxQuarnelData.close();
  }
}

// Opened again while it is open (the catalogue's open command on the database open), a file
// only the program wrote is not read again, and stays known sound after the session goes on.
TEST_F(OpenTest, ADatabaseOpenedAgainWhileOpenIsNotCheckedAgain) {
  // The second open comes while the handle is open and the third after the close; neither runs a
  // full check, though the program wrote in between.
  const QString folder = newDatabase("North");
  addCatalogueRow("North", folder);
  ASSERT_TRUE(catalogue->OpenSelectedDatabase());
  Database& db = session->nxQuarnelData;
  db.connection().execute("INSERT INTO Region (RegionName) VALUES ('r1')");
  const int checks = DatabaseFolder::quickChecks();
  ASSERT_TRUE(catalogue->OpenSelectedDatabase());
  db.connection().execute("INSERT INTO Region (RegionName) VALUES ('r2')");
  db.close();
  ASSERT_TRUE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(DatabaseFolder::quickChecks(), checks);
}

// A run killed while it had the file open records nothing: the next opening checks the file,
// and finds what the run committed.
TEST_F(OpenTest, AFileARunWasKilledOnIsCheckedAtTheNextOpening) {
  const QString folder = newDatabase("North");
  addCatalogueRow("North", folder);
  ASSERT_TRUE(catalogue->OpenSelectedDatabase());
  session->nxQuarnelData.close();  // known sound
  // The run opens the database, inserts r7 and is killed before any close; the next opening runs
  // one full check and finds the committed row.
  test::runKilledPartWay([&] {
    catalogue->OpenSelectedDatabase();
    session->nxQuarnelData.connection().execute("INSERT INTO Region (RegionName) VALUES ('r7')");
    test::killNow();
  });
  const int checks = DatabaseFolder::quickChecks();
  EXPECT_TRUE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(DatabaseFolder::quickChecks() - checks, 1);
  EXPECT_EQ(rows(folder, "SELECT RegionName FROM Region WHERE RegionName = 'r7'").size(), 1);
}

// Version 15 opens as it is and keeps 15. With the version table dropped, the open warns, backs up
// once through the hook, and leaves the database at version 14.
TEST_F(OpenTest, ANewerVersionOpensAndAMissingVersionIsConverted) {
  const QString newer = newDatabase("Newer");
  {
    SqlConnection conn(file(newer), SqlConnection::Mode::ReadWrite);
    conn.exec("UPDATE QuarnelDBVersion SET DataBaseVersion = 15");
  }
  addCatalogueRow("Newer", newer);
  EXPECT_TRUE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(catalogue->ReadDatabaseVersion(), 15);

  const QString missing = newDatabase("Missing");
  {
    SqlConnection conn(file(missing), SqlConnection::Mode::ReadWrite);
    conn.exec("DROP TABLE QuarnelDBVersion");
  }
  addCatalogueRow("Missing", missing);
  int backups = 0;
  catalogue->hooks.backupDatabase = [&](const QString&, const QString&) { return ++backups; };
  prompt->expect(PromptKind::Error, "This is NOT the correct");
  EXPECT_TRUE(catalogue->OpenSelectedDatabase());
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(catalogue->ReadDatabaseVersion(), 14);
}

// An empty catalogue gets a message and no log lines; an entry with an empty folder is refused in
// the same way.
TEST_F(PackTest, SaysSoOnAnEmptyCatalogueAndRefusesAnEntryWithoutFolder) {
  prompt->expect(PromptKind::Error, "There are no Quarnel databases to pack!");
  catalogue->PackDatabaseTables();
  EXPECT_TRUE(catalogue->updateLog.isEmpty());
  addCatalogueRow("Pathless", "");
  prompt->expect(PromptKind::Error, "No database folder");
  catalogue->PackDatabaseTables();
  EXPECT_TRUE(catalogue->updateLog.isEmpty());
}

}  // namespace
