// Back-up and restore of a database folder and their marker files.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>

#include <signal.h>
#include <unistd.h>

#include "data/BackupRestore.h"
#include "data/DatabaseFiles.h"
#include "data/MaintenanceFixture.h"
#include "platform/DatabaseFolder.h"

using namespace quarnel;
using quarnel::test::MaintenanceTest;

namespace {

// Fixture for the back-up and restore dialogs, built on the maintenance fixture's session,
// catalogue, scripted prompts and temporary root folder. Each prompt a test expects is queued
// before the call that raises it, along with its answer.
class BackupTest : public MaintenanceTest {
 protected:
  // A database with a few rows of its own, catalogued and selected.
  QString database(const QString& name) {
    // Creates a fresh database folder holding two projects and one seam that belongs to project 1.
    // The first project's name is built from the argument, for example "North lease", which the
    // restore test reads back.
    const QString folder = newDatabase(name);
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
    conn.exec("INSERT INTO Project (ProjectName, ProjectMemo) VALUES ('" + name +
              " lease', 'memo'), ('second', NULL)");
    conn.exec("INSERT INTO Seam (ProjectID, SeamName, Sulfur) VALUES (1, 'Pittsburgh', 1.25)");
    // Registering the folder in the catalogue lets the dialogs find it and return to it.
    addCatalogueRow(name, folder);
    return folder;
  }

  // Runs a back-up the way the dialog does: Show first, which fills in defaults from any earlier
  // back-up, then the chosen folder, then the copy. Only the result of BackupData is returned.
  bool backUp(const QString& folder, const QString& name, const QString& into) {
    DatabaseBackup b(*session, catalogue.get(), folder, name);
    b.Show();
    b.SetBackupFolder(into);
    return b.BackupData();
  }

  // A project added after a back-up, so the database and its back-up differ.
  static void addProject(const QString& folder, const QString& name) {
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
    conn.execute("INSERT INTO Project (ProjectName) VALUES (?)", {name});
  }

  // Reads a whole marker file as UTF-8. The expectations below show that each of its lines ends in
  // "\r\n".
  static QString marker(const QString& folder, const char* name) {
    return QString::fromUtf8(bytes(folder + "/" + name));
  }
};

// A first back-up of an open database closes it exactly once through the catalogue hook, writes
// one marker in each folder and reopens the catalogue. A restore then brings the database back
// byte for byte.
TEST_F(BackupTest, WritesBothMarkersAndRestoreBringsTheDataBack) {
  const QString folder = database("North");
  const QString into = root + "/backups/North";
  // Opened through the session like a working database, so the file is in WAL mode.
  session->SetCurrentDatabaseFolder(folder);
  // Marks the database as open so that the back-up has to close it first. The hook counts those
  // closes.
  session->nxQuarnelData.open();
  DatabaseIsOpen = true;
  int closes = 0;
  catalogue->hooks.closeDatabaseTables = [&] { ++closes; };

  DatabaseBackup b(*session, catalogue.get(), folder, "North");
  b.Show();
  // Before a folder is chosen, the dialog offers the application's default back-ups folder and
  // reports no earlier back-up.
  EXPECT_EQ(b.backupFolder, appFolders().BackupsFolder);
  EXPECT_EQ(b.lastBackupLabel, "Last Backup: None");
  b.SetBackupFolder(into);
  EXPECT_TRUE(b.backupEnabled);
  // Choosing a folder enables the back-up and remembers the folder in the application state.
  EXPECT_EQ(appState().rememberedBackupFolder, into);
  ASSERT_TRUE(b.BackupData());
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(b.status, "Back-up Finished");
  EXPECT_TRUE(session->nxDatabaseOfDBTable.active()) << "catalogue re-opened";
  EXPECT_EQ(catalogue->panels[DatabaseCatalogue::StatePanel].text, "Database Closed");

  // The time is whatever follows the 14-character prefix "Last Back-up: ". It is then required,
  // byte for byte, in both markers.
  const QString when = b.lastBackupLabel.mid(QString("Last Back-up: ").size());
  ASSERT_FALSE(when.isEmpty());
  // The back-up's marker holds the database name, the source folder and the time, one per line.
  // The source's marker holds the destination and the full label. The source's marker is not
  // copied into the back-up.
  EXPECT_EQ(marker(into, kRestoreToMarker), "North\r\n" + folder + "\r\n" + when + "\r\n");
  EXPECT_EQ(marker(folder, kBackedUpToMarker), into + "\r\nLast Back-up: " + when + "\r\n");
  EXPECT_FALSE(QFileInfo::exists(into + "/" + kBackedUpToMarker));
  catalogue->ShowBackupStatus();
  EXPECT_EQ(catalogue->panels[DatabaseCatalogue::BackupPanel].text, "Last Back-up: " + when);

  // The dump and the back-up file's bytes are taken before the database is changed, so the restore
  // can be compared against both.
  const QString dumped = dump(folder);
  const QByteArray backedUp = bytes(file(into));
  {
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
    conn.exec("DELETE FROM Seam; UPDATE Project SET ProjectName = 'changed'");
  }
  // Makes sure the database really differs from its back-up, so a restore that did nothing would
  // fail the checks below.
  ASSERT_NE(rows(folder, "SELECT ProjectName FROM Project"),
            rows(into, "SELECT ProjectName FROM Project"));

  DatabaseRestore r(*session, catalogue.get(), folder, "North");
  r.Show();
  // Show reads the source folder and the time of the last back-up from the database's marker.
  // Because a back-up is on record, no warning is shown.
  EXPECT_FALSE(r.warningVisible);
  EXPECT_EQ(r.restoreLabel, "Restore Database: North");
  EXPECT_EQ(r.source, into);
  EXPECT_EQ(r.lastBackupText, "Last Back-up: " + when);
  r.Activate();
  ASSERT_TRUE(r.restoreEnabled);
  // The replace question must be answered Yes, or the restore would not go ahead.
  prompt->expect(PromptKind::Warning, "Replace the database in", PromptAnswer::Yes);
  ASSERT_TRUE(r.RestoreDatabase());
  EXPECT_EQ(r.status, "Back-up Finished");
  // The restored file must equal the back-up's bytes. The dump is compared only when one could be
  // taken.
  EXPECT_EQ(bytes(file(folder)), backedUp);
  if (!dumped.isEmpty()) {
    EXPECT_EQ(dump(folder), dumped);
  }
  // The database takes the back-up's marker (the search knows it for a restored copy) and
  // keeps its own back-up record.
  EXPECT_EQ(marker(folder, kRestoreToMarker), marker(into, kRestoreToMarker));
  // Nothing of the copy is left behind.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files),
            (QStringList{kBackedUpToMarker, kRestoreToMarker, "Quarnel.sqlite"}));
  // The back-up folder keeps only its marker and the database file, so no temporary copy is left
  // behind in either folder.
  EXPECT_EQ(QDir(into).entryList(QDir::Files), (QStringList{kRestoreToMarker, "Quarnel.sqlite"}));
  EXPECT_EQ(marker(folder, kBackedUpToMarker), into + "\r\nLast Back-up: " + when + "\r\n");
  EXPECT_TRUE(session->nxDatabaseOfDBTable.active());
}

// Backing up into the folder of the previous back-up asks first. Answering No fails with an error
// and leaves the old back-up, with its two projects, untouched. Answering Yes replaces it, so it
// then holds three projects.
TEST_F(BackupTest, ABackUpIntoThePreviousBackUpAsksAndRefreshesBothMarkers) {
  const QString folder = database("North");
  const QString into = root + "/backups/North";
  ASSERT_TRUE(backUp(folder, "North", into));
  addProject(folder, "third");
  DatabaseBackup b(*session, catalogue.get(), folder, "North");
  b.Show();
  // Show takes the previous destination from the database's marker and offers it as the default.
  EXPECT_EQ(b.backupFolder, into);
  EXPECT_EQ(b.previousBackupLabel, "Database previously backed-up to: " + into);
  EXPECT_TRUE(b.lastBackupLabel.startsWith("Last Back-up: "));

  prompt->expect(PromptKind::Warning, "Replace the earlier back-up of this database",
                 PromptAnswer::No);
  prompt->expect(PromptKind::Error, "QNDD -- Error Backing up Database files: ");
  EXPECT_FALSE(b.BackupData());
  EXPECT_EQ(b.status, "ERROR: Back-up NOT complete!");
  EXPECT_EQ(rows(into, "SELECT count(*) FROM Project"), QStringList{"2"});

  prompt->expect(PromptKind::Warning, "Replace the earlier back-up of this database",
                 PromptAnswer::Yes);
  ASSERT_TRUE(b.BackupData());
  EXPECT_EQ(rows(into, "SELECT count(*) FROM Project"), QStringList{"3"});
  EXPECT_FALSE(QFileInfo::exists(into + "/" + kBackedUpToMarker));
  // The database's marker ends with the label of this latest back-up.
  EXPECT_TRUE(marker(folder, kBackedUpToMarker).endsWith(b.lastBackupLabel + "\r\n"));
}

// A back-up is refused into a folder that holds A's back-up, into A's own database folder, into
// the database's own folder and into a relative path. Each refusal shows its own error, and
// nothing is written anywhere.
TEST_F(BackupTest, RefusesFoldersThatHoldAnotherDatabaseOrItsBackUp) {
  const QString a = database("A");
  const QString b = database("B");
  const QString shared = root + "/backups/shared";
  ASSERT_TRUE(backUp(a, "A", shared));
  const QByteArray aBackup = bytes(file(shared));

  struct Case {
    const char* what;
    QString into;
    const char* message;
  };
  const Case cases[] = {
      {"A's back-up", shared, "holds the back-up of the database in"},
      {"A's database folder", a, "holds a database that is not a back-up of this one"},
      {"its own folder", b, "cannot be backed up into its own folder"},
      {"a relative folder", "backups", "is not a full folder path"},
  };
  // The trace tags any failure with the case that caused it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompt->expect(PromptKind::Error, c.message);
    EXPECT_FALSE(backUp(b, "B", c.into));
  }
  // A's back-up and its marker stay as they were, and B gains no record of a back-up.
  EXPECT_EQ(bytes(file(shared)), aBackup);
  EXPECT_FALSE(QFileInfo::exists(b + "/" + kBackedUpToMarker));
  EXPECT_TRUE(marker(shared, kRestoreToMarker).startsWith("A\r\n" + a + "\r\n"));
}

// A restore checks the back-up's own marker against the database being restored. A marker naming
// another folder is refused, and so is a folder that has no marker at all. In both cases B's file
// and rows stay unchanged.
TEST_F(BackupTest, RestoreRefusesABackUpOfAnotherDatabase) {
  const QString a = database("A");
  const QString b = database("B");
  const QString shared = root + "/backups/shared";
  ASSERT_TRUE(backUp(a, "A", shared));
  // B's record points at the folder that now holds A's back-up (as an older program left it
  // after backing both up into the default folder).
  ASSERT_TRUE(writeMarkerFile(b + "/" + kBackedUpToMarker, {shared, "Last Back-up: earlier"}));
  const QByteArray bBefore = bytes(file(b));

  DatabaseRestore r(*session, catalogue.get(), b, "B");
  r.Show();
  r.Activate();
  ASSERT_TRUE(r.restoreEnabled);
  // The error names A's folder after a "\r" line break.
  prompt->expect(PromptKind::Error, "belongs to the database in\r" + a);
  EXPECT_FALSE(r.RestoreDatabase());
  EXPECT_EQ(bytes(file(b)), bBefore);
  EXPECT_EQ(rows(b, "SELECT ProjectName FROM Project ORDER BY 1"),
            (QStringList{"B lease", "second"}));

  // A back-up folder without its marker is no back-up made here.
  ASSERT_TRUE(QFile::remove(shared + "/" + kRestoreToMarker));
  prompt->expect(PromptKind::Error, "holds no back-up made by Quarnel");
  EXPECT_FALSE(r.RestoreDatabase());
  EXPECT_EQ(bytes(file(b)), bBefore);
}

// Without a record of a back-up, the dialog shows its warning, keeps the restore disabled and
// reports no last back-up.
TEST_F(BackupTest, RestoreIsRefusedForADatabaseNeverBackedUp) {
  const QString folder = database("North");
  DatabaseRestore r(*session, catalogue.get(), folder, "North");
  r.Show();
  r.Activate();
  EXPECT_TRUE(r.warningVisible);
  EXPECT_FALSE(r.restoreEnabled);
  EXPECT_EQ(r.lastBackupText, "Last Back-up: None");
}

// The extra file's 250-character name leaves no room, within the usual 255-byte limit for a file
// name, for a suffix such as ".quarnel-copy". The restore fails partway, yet the database keeps
// its bytes, no partial copies are left and the catalogue is open again.
TEST_F(BackupTest, AFailedRestoreLeavesTheDatabaseAsItWas) {
  const QString folder = database("North");
  const QString into = root + "/backups/North";
  ASSERT_TRUE(backUp(folder, "North", into));
  addProject(folder, "after the back-up");
  const QByteArray before = bytes(file(folder));
  // A file whose temporary copy cannot be made.
  {
    QFile f(into + "/" + QString(250, 'z'));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  DatabaseRestore r(*session, catalogue.get(), folder, "North");
  r.Show();
  r.Activate();
  prompt->expect(PromptKind::Warning, "Replace the database in", PromptAnswer::Yes);
  prompt->expect(PromptKind::Error, "QNDD -- Error Backing up Database files: ");
  EXPECT_FALSE(r.RestoreDatabase());
  EXPECT_EQ(r.status, "ERROR: Back-up NOT complete!");
  EXPECT_EQ(bytes(file(folder)), before);
  EXPECT_EQ(QDir(folder).entryList({"*.quarnel-copy"}, QDir::Files), QStringList{});
  EXPECT_TRUE(session->nxDatabaseOfDBTable.active());
}

// The destination lies under a plain file, so its folder cannot be created. The failed copy must
// leave no record of a back-up and must reopen the catalogue.
TEST_F(BackupTest, AFailedCopyWritesNoMarkerAndReopensTheCatalogue) {
  const QString folder = database("North");
  {
    QFile f(root + "/plainfile");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  prompt->expect(PromptKind::Error, "QNDD -- Error Backing up Database files: ");
  EXPECT_FALSE(backUp(folder, "North", root + "/plainfile/backup"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/" + kBackedUpToMarker));
  EXPECT_TRUE(session->nxDatabaseOfDBTable.active());
  catalogue->ShowBackupStatus();
  EXPECT_EQ(catalogue->panels[DatabaseCatalogue::BackupPanel].text, "No back-ups");
}

// Two catalogue rows share the name "Same". After the back-up, the catalogue must select the row
// by its folder, not by its name.
TEST_F(BackupTest, TheCatalogueReturnsToTheRowBackedUpEvenWhenNamesRepeat) {
  database("Same");
  const QString second = root + "/master/Databases/Same2";
  Schema::builtIn().createDatabase("project", second);
  addCatalogueRow("Same", second);
  addCatalogueRow("Other", newDatabase("Other"));
  ASSERT_TRUE(backUp(second, "Same", root + "/backups/Same2"));
  EXPECT_EQ(catalogue->selectedPath(), second);
}

// Each kind of damage is applied to a fresh copy of a good back-up. Each must be refused with its
// own message, leave the database's bytes as they were and copy no restore marker into the
// database folder.
TEST_F(BackupTest, RestoreRefusesADamagedBackUpAndKeepsTheDatabase) {
  const QString folder = database("North");
  const QString into = root + "/backups/North";
  ASSERT_TRUE(backUp(folder, "North", into));
  const QByteArray good = bytes(file(into));
  const QByteArray database = bytes(file(folder));
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* message;
  };
  const Case cases[] = {
      {"random bytes",
       [&] {
         QFile f(file(into));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(QByteArray(8192, '\x5a'));
       },
       "is not a database file"},
      {"a damaged page",
       [&] {
         QFile f(file(into));
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         // Overwrites the last 4096 bytes of the back-up file, so the file keeps its size but its
         // tail no longer holds valid data.
         ASSERT_TRUE(f.seek(good.size() - 4096));
         f.write(QByteArray(4096, '\xff'));
       },
       "cannot be restored"},
      {"no version",
       [&] {
         SqlConnection conn(file(into), SqlConnection::Mode::ReadWrite);
         conn.exec("DELETE FROM QuarnelDBVersion");
       },
       "holds no database version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Rewrites the good back-up before each case, so the damage from one case cannot affect the
      // next.
      QFile::remove(file(into));
      QFile f(file(into));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(good);
    }
    c.damage();
    DatabaseRestore r(*session, catalogue.get(), folder, "North");
    r.Show();
    r.Activate();
    prompt->expect(PromptKind::Error, c.message);
    EXPECT_FALSE(r.RestoreDatabase());
    EXPECT_EQ(bytes(file(folder)), database);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{kBackedUpToMarker, "Quarnel.sqlite"}));
  }
}

// When the earlier back-up holds version 12 and the database now holds version 14, the old back-up
// is moved beside the folder, together with its marker, under the name "<folder> (version 12)".
// The new back-up then takes the folder. A later back-up of the same version is replaced without
// being set aside.
TEST_F(BackupTest, ABackUpOfAnOlderVersionIsKeptBesideTheFolderNotReplaced) {
  // Converted with the database closed, or in the open database, where the new version may
  // still be in its write-ahead log when the back-up starts.
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "open" : "closed");
    const QString name = open ? "South" : "North";
    const QString folder = database(name);
    const QString into = root + "/backups/" + name;
    const auto setVersion = [&](int v) {
      SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
      conn.execute("UPDATE QuarnelDBVersion SET DataBaseVersion = ?", {v});
    };
    setVersion(12);
    ASSERT_TRUE(backUp(folder, name, into));
    const QByteArray older = bytes(file(into));
    const QString olderMarker = marker(into, kRestoreToMarker);
    if (open) {
      session->SetCurrentDatabaseFolder(folder);
      // Changes the version through the session's open connection. The check below makes sure the
      // change is still in the write-ahead log, so the back-up has to see the logged version.
      session->nxQuarnelData.connection().execute("UPDATE QuarnelDBVersion SET DataBaseVersion = ?",
                                                  {14});
      ASSERT_TRUE(QFileInfo(file(folder) + "-wal").size() > 0);
    } else {
      setVersion(14);  // converted since
    }

    const QString aside = into + " (version 12)";
    prompt->expect(PromptKind::Information, "It was kept in\r" + aside);
    prompt->expect(PromptKind::Warning, "Replace the earlier back-up of this database",
                   PromptAnswer::Yes);
    ASSERT_TRUE(backUp(folder, name, into));
    EXPECT_EQ(bytes(file(aside)), older);
    EXPECT_EQ(marker(aside, kRestoreToMarker), olderMarker);
    EXPECT_EQ(databaseFileVersion(file(into)), 14);
    // Beside the folder, not in it: a restore copies every file of the back-up folder.
    EXPECT_EQ(QDir(into).entryList(QDir::Files), (QStringList{kRestoreToMarker, "Quarnel.sqlite"}));

    // A back-up of the same version is replaced as before, after the question.
    prompt->expect(PromptKind::Warning, "Replace the earlier back-up of this database",
                   PromptAnswer::Yes);
    ASSERT_TRUE(backUp(folder, name, into));
    EXPECT_FALSE(QFileInfo::exists(into + " (version 14)"));
  }
}

// A back-up killed (kill -9) at each of its steps: the child process below runs it.
TEST_F(BackupTest, KilledChildBacksUp) {
  // Runs only as the child process of the kill test. Its environment variable holds three lines:
  // the source folder, the destination and the copy step at which to kill the process.
  const QStringList args = qEnvironmentVariable("QUARNEL_BACKUP_CHILD").split(QLatin1Char('\n'));
  if (args.size() != 3) GTEST_SKIP() << "run by KillNineAtAnyStepLeavesAWholeBackUpOrNothingNew";
  // A prompt service that answers every question Yes and declines every request for input. It puts
  // the previous service back when it is destroyed.
  struct Yes : PromptService {
    Yes() : previous(&prompts()) { setPromptService(this); }
    ~Yes() override { setPromptService(previous); }
    PromptAnswer ask(PromptKind, PromptButtons, const QString&, const QString&) override {
      return PromptAnswer::Yes;
    }
    bool input(const QString&, const QString&, QString*) override { return false; }
    PromptService* previous;
  } yes;
  int steps = 0;
  const int killAt = args[2].toInt();
  // The hook counts each copy step and sends SIGKILL at the chosen step. That signal cannot be
  // caught, so no cleanup in the process runs.
  setCopyStepHookForTesting([&](const QString&) {
    if (++steps == killAt) ::kill(::getpid(), SIGKILL);
  });
  DatabaseBackup b(*session, nullptr, args[0], "North");
  b.SetBackupFolder(args[1]);
  const bool done = b.BackupData();
  setCopyStepHookForTesting({});
  // The child reports these values only when the kill step lies beyond the last step, in which
  // case it exits normally.
  std::printf("steps=%d done=%d\n", steps, done ? 1 : 0);
}

// For each kill step, starting at 1, a child process backs up and is killed at that step. The
// parent then checks that the destination holds either a whole back-up or exactly what it held
// before. This runs once into a new folder and once over a copy of an earlier back-up.
TEST_F(BackupTest, KillNineAtAnyStepLeavesAWholeBackUpOrNothingNew) {
  const QString folder = database("North");
  const QString earlier = root + "/earlier";
  ASSERT_TRUE(backUp(folder, "North", earlier));
  addProject(folder, "after the first back-up");
  const QByteArray current = bytes(file(folder));
  // Files of a folder with their contents, temporary ones apart.
  const auto files = [](const QString& where) {
    QStringList out;
    for (const QString& n : QDir(where).entryList(QDir::Files, QDir::Name))
      out << n + "=" + QString::fromLatin1(bytes(where + "/" + n).toHex().left(64)) +
                 QString::number(QFileInfo(where + "/" + n).size());
    return out;
  };
  const auto copyFolder = [](const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& n : QDir(from).entryList(QDir::Files))
      QFile::copy(from + "/" + n, to + "/" + n);
  };
  // The child's temporary files go to a folder of this test's own.
  QTemporaryDir childTemp;
  for (const bool intoEarlier : {false, true}) {
    int kills = 0;
    // The loop ends at the first kill step the child survives, that is, one past its last copy
    // step.
    for (int killAt = 1;; ++killAt) {
      SCOPED_TRACE(QString("%1 back-up, killed at step %2")
                       .arg(intoEarlier ? "second" : "first")
                       .arg(killAt)
                       .toStdString());
      const QString into = root + QString("/kill/%1-%2").arg(intoEarlier).arg(killAt);
      if (intoEarlier) copyFolder(earlier, into);
      const QStringList before = files(into);

      QProcess child;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("QUARNEL_BACKUP_CHILD", folder + "\n" + into + "\n" + QString::number(killAt));
      env.insert("TMPDIR", childTemp.path());
      child.setProcessEnvironment(env);
      child.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=BackupTest.KilledChildBacksUp"});
      ASSERT_TRUE(child.waitForFinished(60000));
      // CrashExit means the child was killed by the signal before the back-up finished.
      const bool killed = child.exitStatus() == QProcess::CrashExit;
      if (killed) ++kills;

      // What every later back-up, restore or open does first; here a back-up into another
      // folder, which must clear the killed one's partial copy too.
      const QString other = into + "-other";
      // Any next back-up, even into another folder, has to clear the partial copies the killed
      // child left behind.
      ASSERT_TRUE(backUp(folder, "North", other));
      for (const QString& where : {into, folder, other}) {
        EXPECT_EQ(QDir(where).entryList({"*.quarnel-copy", "QNDbCopying.QND"}, QDir::Files),
                  QStringList{})
            << where.toStdString();
      }
      EXPECT_EQ(bytes(file(folder)), current);
      // The back-up counts as whole only if the file equals the current database and the marker
      // names North and its folder.
      const bool whole = bytes(file(into)) == current &&
                         marker(into, kRestoreToMarker).startsWith("North\r\n" + folder + "\r\n");
      EXPECT_TRUE(whole || files(into) == before)
          << files(into).join(' ').toStdString() << " / " << before.join(' ').toStdString();
      // The folder is usable for the next back-up whatever happened.
      if (intoEarlier || whole) prompt->expect(PromptKind::Warning, "Replace", PromptAnswer::Yes);
      ASSERT_TRUE(backUp(folder, "North", into));
      EXPECT_EQ(bytes(file(into)), current);
      // A child that was not killed must have finished the back-up and exited with code 0. Seven
      // kills are expected for each pass.
      if (!killed) {
        EXPECT_TRUE(whole);
        EXPECT_EQ(child.exitCode(), 0);
        break;
      }
    }
    // Noted, copied, synced, marked, the two renames, placed.
    EXPECT_EQ(kills, 7);
  }
}

// The catalogue's status line shows "No back-ups" for a missing marker or an empty folder path. It
// shows the second line of the marker, trimmed of spaces, when there is one, and "Last Back-up:
// unknown" when the marker has only one line.
TEST(BackupStatusTest, TextsOfTheCatalogueWindowsStatusLine) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  EXPECT_EQ(backupStatusText(folder), "No back-ups");
  EXPECT_EQ(backupStatusText(""), "No back-ups");
  ASSERT_TRUE(writeMarkerFile(folder + "/" + kBackedUpToMarker,
                              {"/backups/x", "  Last Back-up: 01/02/2024 10:11:12  "}));
  EXPECT_EQ(backupStatusText(folder), "Last Back-up: 01/02/2024 10:11:12");
  ASSERT_TRUE(writeMarkerFile(folder + "/" + kBackedUpToMarker, {"/backups/x"}));
  EXPECT_EQ(backupStatusText(folder), "Last Back-up: unknown");
}

}  // namespace
