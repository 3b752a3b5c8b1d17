// Copies from one database folder while other copies or openings settle interrupted copies:
// the settling never takes the files of a copy that is still running.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "data/DatabaseFiles.h"
#include "data/Schema.h"
#include "platform/DatabaseFolder.h"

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

}  // namespace
}  // namespace quarnel
