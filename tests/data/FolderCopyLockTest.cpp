// Copies from one database folder while other copies or openings settle interrupted copies:
// the settling never takes the files of a copy that is still running.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include "data/DatabaseFiles.h"
#include "data/Schema.h"
#include "platform/DatabaseFolder.h"
#include "platform/Sqlite.h"
#include "support/KilledRun.h"
#include "support/Rows.h"

namespace quarnel {
namespace {

TEST(FolderCopyLockTest, SettlingDuringACopyLeavesTheRunningCopyAlone) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("source"));
  Schema::builtIn().createDatabase(QStringLiteral("project"), source + u'/');
  const QString target = dir.filePath(QStringLiteral("target"));
  int settled = 0;
  setCopyStepHookForTesting([&](const QString& step) {
    // What another copy of the same folder, or an opening of it, does first.
    if (step.startsWith(QStringLiteral("copied"))) {
      recoverInterruptedCopies(source);
      ++settled;
    }
  });
  const FolderCopyResult r = copyDatabaseFolder(source, target);
  setCopyStepHookForTesting({});
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_GT(settled, 0);
  EXPECT_TRUE(DatabaseFolder(target).isDatabase());
  // The lock goes with the copy and never travels with it.
  EXPECT_EQ(QDir(source).entryList({QStringLiteral("QNDbCopying*")}, QDir::Files), QStringList{});
  EXPECT_EQ(QDir(target).entryList({QStringLiteral("QNDbCopying*")}, QDir::Files), QStringList{});

  // Afterwards a copy is settled as before: a later copy takes the folder at once.
  const FolderCopyResult again = copyDatabaseFolder(source, dir.filePath(QStringLiteral("again")));
  EXPECT_TRUE(again.ok) << again.error.toStdString();
}

// A copy holds both of its ends. While one runs (paused here with its database file copied under
// its temporary name), whatever else needs either end waits for it or leaves it alone: a
// back-up of a database being restored, a restore into a database being backed up, an opening
// of the restored database, and a copy whose note, left by a killed copy, names the restore's
// destination. The running copy's temporary file stays and the copy ends whole.
TEST(FolderCopyLockTest, ACopyRunningHoldsBothEndsAgainstEveryOtherCopy) {
  QTemporaryDir dir;
  const auto database = [&](const char* name, const char* project) {
    const QString folder = dir.filePath(QString::fromLatin1(name));
    Schema::builtIn().createDatabase(QStringLiteral("project"), folder + u'/');
    SqlConnection(DatabaseFolder(folder).file(), SqlConnection::Mode::ReadWrite)
        .execute(QStringLiteral("INSERT INTO Project (ProjectName) VALUES (?)"),
                 {QString::fromLatin1(project)});
    return folder;
  };
  const QString live = database("live", "Live");
  const QString backup = database("backup", "Backed up");
  const QString noted = database("noted", "Noted");

  const struct {
    const char* what;
    QString from, to;  // the running copy
    // What else happens meanwhile; its wait is stopped at the second look.
    std::function<FolderCopyResult(const FolderCopyOptions&)> other;
    bool waits;
  } cases[] = {
      {"back-up during a restore", backup, live,
       [&](const FolderCopyOptions& o) {
         return copyDatabaseFolder(live, dir.filePath(QStringLiteral("other")), o);
       },
       true},
      {"restore during a back-up", live, backup,
       [&](const FolderCopyOptions& o) { return copyDatabaseFolder(backup, live, o); }, true},
      {"restore from elsewhere during a back-up", live, backup,
       [&](const FolderCopyOptions& o) { return copyDatabaseFolder(noted, live, o); }, true},
      {"opening during a restore", backup, live,
       [&](const FolderCopyOptions&) {
         recoverInterruptedCopies(live);
         return FolderCopyResult{true, {}};
       },
       false},
      {"copy from a folder whose note names the restore's destination", backup, live,
       [&](const FolderCopyOptions& o) {
         // A copy from "noted" to "live" was killed: its note still names "live".
         writeMarkerFile(QDir(noted).filePath(QStringLiteral("QNDbCopying.QND")), {live});
         return copyDatabaseFolder(noted, dir.filePath(QStringLiteral("other")), o);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(dir.filePath(QStringLiteral("other"))).removeRecursively();
    const QString temp = DatabaseFolder(c.to).file() + QStringLiteral(".quarnel-copy");
    QStringList told;
    FolderCopyResult otherResult;
    bool otherRan = false, tempKept = false;
    setCopyStepHookForTesting([&](const QString& step) {
      if (step != QStringLiteral("copied Quarnel.sqlite") || otherRan) return;
      otherRan = true;  // the other copy's own steps come here too
      FolderCopyOptions options;
      options.whileWaiting = [&](const QString& why) {
        told << why;
        return told.size() < 2;
      };
      otherResult = c.other(options);
      tempKept = QFileInfo::exists(temp);
    });
    const FolderCopyResult running = copyDatabaseFolder(c.from, c.to);
    setCopyStepHookForTesting({});
    EXPECT_TRUE(otherRan);
    EXPECT_TRUE(tempKept);
    EXPECT_TRUE(running.ok) << running.error.toStdString();
    EXPECT_EQ(test::rows(c.to, QStringLiteral("SELECT ProjectName FROM Project")),
              test::rows(c.from, QStringLiteral("SELECT ProjectName FROM Project")));
    if (c.waits) {
      EXPECT_EQ(told.size(), 3) << told.join('|').toStdString();
      EXPECT_TRUE(
          told.value(0).startsWith(QStringLiteral("Waiting: this database is being copied by ")))
          << told.value(0).toStdString();
      EXPECT_EQ(told.value(2, QStringLiteral("(none)")), QString());
      EXPECT_EQ(otherResult.error, QStringLiteral("The operation was cancelled by the user."));
      EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("other"))));
    } else {
      EXPECT_EQ(told, QStringList{});
      EXPECT_TRUE(otherResult.ok) << otherResult.error.toStdString();
    }
  }
}

class CopyLockTest : public ::testing::Test {
 protected:
  CopyLockTest() { Schema::builtIn().createDatabase(QStringLiteral("project"), source + u'/'); }

  void writeLock(const QByteArray& content) const {
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
  }
  // What QLockFile writes: process id, program, machine.
  static QByteArray holder(qint64 pid, const char* program) {
    return QByteArray::number(pid) + '\n' + program + '\n' + QSysInfo::machineHostName().toUtf8() +
           '\n';
  }
  QByteArray lockContent() const {
    QFile f(lock);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
  }

  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("source"));
  const QString lock = source + QStringLiteral("/QNDbCopying.lock");
};

// A lock whose holder is gone never makes a copy wait: a copy killed before it wrote its
// process id (empty), one that cannot be read, one naming a process that has ended, and the
// lock of a copy killed part-way.
TEST_F(CopyLockTest, ALockWhoseHolderIsGoneIsTakenOver) {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const struct {
    const char* what;
    std::function<void()> leave;
  } cases[] = {
      {"empty", [&] { writeLock({}); }},
      {"unreadable", [&] { writeLock("\x01\x02 not a process\n"); }},
      {"ended process", [&] { writeLock(holder(ended, "quarnel")); }},
      {"killed copy",
       [&] {
         test::runKilledPartWay([&] {
           setCopyStepHookForTesting([](const QString& step) {
             if (step.startsWith(QStringLiteral("copied"))) test::killNow();
           });
           copyDatabaseFolder(source, dir.filePath(QStringLiteral("killed")));
         });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.leave();
    ASSERT_TRUE(QFileInfo::exists(lock));
    const QString target = dir.filePath(QString::fromLatin1(c.what));
    QStringList told;
    FolderCopyOptions options;
    options.whileWaiting = [&](const QString& why) {
      told << why;
      return true;
    };
    QElapsedTimer took;
    took.start();
    const FolderCopyResult r = copyDatabaseFolder(source, target, options);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // Kept waiting for a second at most, by a lock that names nobody yet.
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_TRUE(DatabaseFolder(target).isDatabase());
    EXPECT_FALSE(QFileInfo::exists(lock)) << lockContent().toStdString();
    // Neither the lock nor QLockFile's removal lock travels with a copy.
    EXPECT_EQ(QDir(target).entryList({QStringLiteral("QNDbCopying*")}, QDir::Files), QStringList{});
    // The wait, when there was one, said so and was told its end.
    if (!told.isEmpty()) {
      EXPECT_EQ(told.last(), QString()) << told.join('|').toStdString();
    }
  }
}

// A running holder makes the copy wait, saying why, until it ends or the user stops waiting.
TEST_F(CopyLockTest, ALiveHolderMakesTheCopyWaitUntilItEndsOrTheWaitIsStopped) {
  QProcess other;
  other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(other.waitForStarted());
  const QByteArray held = holder(other.processId(), "sleep");
  writeLock(held);

  const QString target = dir.filePath(QStringLiteral("target"));
  QStringList told;
  FolderCopyOptions options;
  options.whileWaiting = [&](const QString& why) {
    told << why;
    return told.size() < 4;
  };
  FolderCopyResult r = copyDatabaseFolder(source, target, options);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, QStringLiteral("The operation was cancelled by the user."));
  ASSERT_EQ(told.size(), 5);
  EXPECT_EQ(told[0], QStringLiteral("Waiting: this database is being copied by sleep (process %1)")
                         .arg(other.processId()));
  EXPECT_EQ(told.last(), QString());
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(lockContent(), held);  // still the other program's

  // The other copy ends while this one waits: this one goes on.
  told.clear();
  options.whileWaiting = [&](const QString& why) {
    if (told.isEmpty()) {
      other.kill();
      other.waitForFinished();
    }
    told << why;
    return true;
  };
  r = copyDatabaseFolder(source, target, options);
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_TRUE(DatabaseFolder(target).isDatabase());
  EXPECT_GE(told.size(), 2);
  EXPECT_EQ(told.last(), QString());
}

}  // namespace
}  // namespace quarnel
