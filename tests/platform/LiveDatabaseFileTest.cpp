// A database file while the program holds it open: the program's own looks at the file keep its
// locks, and another program reading it never takes the write-ahead log away, so nothing
// committed is lost when the program is killed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include "platform/Database.h"
#include "platform/DatabaseFolder.h"
#include "platform/Sqlite.h"
#include "support/FileLocks.h"

namespace quarnel {
namespace {

const char kHolderFolder[] = "QUARNEL_HOLDER_FOLDER";

int countRows(const QString& file, SqlConnection::Mode mode) {
  SqlConnection conn(file, mode);
  return conn.scalar(QStringLiteral("SELECT count(*) FROM Rows")).toInt();
}

// The holding program, run as a child by the test below: the current database's two handles on
// one folder, opened as the program opens them. Each line read commits a row through each handle.
TEST(LiveDatabaseFileTest, HolderProcess) {
  const QString folder = qEnvironmentVariable(kHolderFolder);
  if (folder.isEmpty()) GTEST_SKIP() << "run by ReaderLeavesTheLogAndNothingCommittedIsLost";
  Database first(QStringLiteral("nxQuarnelData"));
  Database second(QStringLiteral("nxQuarnelData2"));
  first.setFolder(folder);
  second.setFolder(folder);
  first.open();
  first.connection().exec(QStringLiteral("INSERT INTO Rows (n) VALUES (1)"));
  second.open();
  std::printf("ready\n");
  std::fflush(stdout);
  for (std::string line; std::getline(std::cin, line);) {
    first.connection().exec(QStringLiteral("INSERT INTO Rows (n) VALUES (2)"));
    second.connection().exec(QStringLiteral("INSERT INTO Rows (n) VALUES (3)"));
    std::printf("committed\n");
    std::fflush(stdout);
  }
}

// Waits for a line of the child's output.
bool waitForLine(QProcess& child, const QByteArray& line) {
  QByteArray seen;
  if (!child.waitForStarted(60000)) return false;
  while (child.state() == QProcess::Running || child.bytesAvailable() > 0) {
    seen += child.readAllStandardOutput();
    if (seen.split('\n').contains(line)) return true;
    if (!child.waitForReadyRead(60000)) return false;
  }
  return false;
}

TEST(LiveDatabaseFileTest, ReaderLeavesTheLogAndNothingCommittedIsLost) {
  struct Case {
    const char* reader;
    SqlConnection::Mode mode;
  };
  // A plain connection that only reads (as a script would open it) and a read-only one.
  const Case cases[] = {{"plain", SqlConnection::Mode::ReadWrite},
                        {"read-only", SqlConnection::Mode::ReadOnly}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString file = DatabaseFolder(folder).file();
    SqlConnection(file, SqlConnection::Mode::ReadWriteCreate)
        .exec(QStringLiteral("CREATE TABLE Rows (n INTEGER)"));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kHolderFolder, folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LiveDatabaseFileTest.HolderProcess")});
    ASSERT_TRUE(waitForLine(child, "ready")) << child.readAllStandardError().toStdString();

    // Another process connects, counts and closes while the holder has the database open.
    EXPECT_EQ(countRows(file, c.mode), 1);
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("-shm")));

    // What the holder commits afterwards reaches every other process...
    child.write("commit\n");
    ASSERT_TRUE(waitForLine(child, "committed")) << child.readAllStandardError().toStdString();
    EXPECT_EQ(countRows(file, SqlConnection::Mode::ReadOnly), 3);
    // ...and outlives the holder killed outright.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(countRows(file, SqlConnection::Mode::ReadWrite), 3);
  }
}

TEST(LiveDatabaseFileTest, LooksAtTheFileKeepTheLocksOfItsConnections) {
  struct Case {
    const char* look;
    std::function<void(const QString& folder, const QString& file)> run;
  };
  const Case cases[] = {
      {"header", [](const QString&,
                    const QString& file) { EXPECT_TRUE(DatabaseFolder::isSqliteFile(file)); }},
      {"second handle",
       [](const QString& folder, const QString&) {
         Database second(QStringLiteral("nxQuarnelData2"));
         second.setFolder(folder);
         second.open();
       }},
      {"quick check",
       [](const QString&, const QString& file) {
         EXPECT_EQ(DatabaseFolder::quickCheck(file), QString());
       }},
      {"whole file", [](const QString&, const QString& file) {
         QByteArray content;
         EXPECT_TRUE(readFileThroughSqlite(
             file,
             [&](const QByteArray& piece) {
               content += piece;
               return true;
             },
             1000));
         EXPECT_EQ(content.size(), QFileInfo(file).size());
         EXPECT_TRUE(content.startsWith("SQLite format 3"));
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    QTemporaryDir dir;
    const QString file = DatabaseFolder(dir.path()).file();
    SqlConnection(file, SqlConnection::Mode::ReadWriteCreate)
        .exec(QStringLiteral("CREATE TABLE Rows (n INTEGER)"));
    Database held(QStringLiteral("nxQuarnelData"));
    held.setFolder(dir.path());
    // Once it has read, a connection in write-ahead log mode keeps its shared lock until it
    // closes.
    EXPECT_EQ(held.connection().scalar(QStringLiteral("SELECT count(*) FROM Rows")).toInt(), 0);
    ASSERT_TRUE(test::holdsSharedLock(file));
    c.run(dir.path(), file);
    EXPECT_TRUE(test::holdsSharedLock(file));
  }
}

TEST(LiveDatabaseFileTest, OnlyAnSqliteHeaderMakesADatabaseFile) {
  QTemporaryDir dir;
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    return f.fileName();
  };
  SqlConnection(dir.filePath(QStringLiteral("real")), SqlConnection::Mode::ReadWriteCreate)
      .exec(QStringLiteral("CREATE TABLE Rows (n INTEGER)"));
  // A home or data folder reached through a symbolic link, and a link to the file itself.
  ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("linked folder"))));
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("real")),
                          dir.filePath(QStringLiteral("linked file"))));
  const struct {
    QString path;
    bool database;
  } cases[] = {{dir.filePath(QStringLiteral("real")), true},
               {dir.filePath(QStringLiteral("linked folder/real")), true},
               {dir.filePath(QStringLiteral("linked file")), true},
               {write("header only", QByteArray("SQLite format 3", 16)), true},
               {write("empty", {}), false},
               {write("short", "SQLite format 3"), false},  // without the closing zero byte
               {write("text", "not a database, however long the text may be"), false},
               {dir.filePath(QStringLiteral("missing")), false},
               {dir.path(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(DatabaseFolder::isSqliteFile(c.path), c.database);
  }
  EXPECT_FALSE(readFileThroughSqlite(dir.filePath(QStringLiteral("missing")),
                                     [](const QByteArray&) { return true; }));
}

}  // namespace
}  // namespace quarnel
