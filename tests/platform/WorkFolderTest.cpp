/*
 * Checks WorkFolder, which makes a folder of its own under a parent, named after a kind plus a
 * dash and six letters or digits, and removes it with its contents and lock when destroyed. Making
 * one also clears same-kind folders left with a lock by killed runs, and lockless ones unchanged
 * for hours. Folders of live runs, other kinds and other names stay, and removeStale is shown
 * keeping a running folder. A parent that cannot be made gives an invalid folder with an empty
 * path and an error text.
 */
#include "platform/WorkFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <filesystem>

#include "support/KilledRun.h"

namespace quarnel {
namespace {

// Lists the folder's names sorted, without . and .., to check what remains.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

void writeFile(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("extracted");
}

TEST(WorkFolderTest, AFolderOfItsOwnGoesWithItsRun) {
  QTemporaryDir dir;
  const QString parent = dir.filePath(QStringLiteral("exchange"));
  QString made;
  {
    WorkFolder a(parent, QStringLiteral("import"));
    WorkFolder b(parent, QStringLiteral("import"));
    ASSERT_TRUE(a.isValid()) << a.errorString().toStdString();
    ASSERT_TRUE(b.isValid());
    // Two folders of one kind in one parent get different paths.
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(QFileInfo(a.path()).fileName().contains(
        QRegularExpression(QStringLiteral("^import-[A-Za-z0-9]{6}$"))));
    writeFile(QDir(a.path()).filePath(QStringLiteral("member.sqlite")));
    // A run that is still going keeps its folder whoever else starts.
    WorkFolder::removeStale(parent, QStringLiteral("import"));
    EXPECT_TRUE(QFileInfo::exists(QDir(a.path()).filePath(QStringLiteral("member.sqlite"))));
    made = a.path();
  }
  // Once both are destroyed the parent is empty, so the folders, the file and any lock are gone.
  EXPECT_FALSE(QFileInfo::exists(made));
  EXPECT_EQ(entries(parent), QStringList{});
}

TEST(WorkFolderTest, FoldersOfKilledRunsGoAtTheNextRunOfTheirKind) {
  QTemporaryDir dir;
  const QString parent = dir.path();
  // The run ends at killNow, and the folder and its lock outlive it.
  test::runKilledPartWay([&] {
    WorkFolder killed(parent, QStringLiteral("import"));
    writeFile(QDir(killed.path()).filePath(QStringLiteral("member.sqlite")));
    test::killNow();
  });
  ASSERT_EQ(entries(parent).size(), 2);  // the folder and its lock
  // Other names and kinds stay, and so does a folder without a lock that changed lately (a run
  // of a build before the locks may still use it); one unchanged for hours goes.
  QDir(parent).mkdir(QStringLiteral("export-Ab12Cd"));
  QDir(parent).mkdir(QStringLiteral("import-Recent"));
  QDir(parent).mkdir(QStringLiteral("import-Old123"));
  QDir(parent).mkdir(QStringLiteral("imports"));
  // Dates import-Old123 back two hours so it counts as unchanged for hours, while import-Recent
  // keeps its fresh time.
  std::filesystem::last_write_time(
      QDir(parent).filePath(QStringLiteral("import-Old123")).toStdString(),
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  {
    WorkFolder next(parent, QStringLiteral("import"));
    ASSERT_TRUE(next.isValid());
    QStringList left = entries(parent);
    // The new run's own folder and its lock, named after the folder plus .lock, are taken out so
    // that only the other entries are compared.
    left.removeAll(QFileInfo(next.path()).fileName());
    left.removeAll(QFileInfo(next.path()).fileName() + QStringLiteral(".lock"));
    EXPECT_EQ(left, (QStringList{"export-Ab12Cd", "import-Recent", "imports"}));
  }
  // Destroying next removes its own folder and lock as well.
  EXPECT_EQ(entries(parent), (QStringList{"export-Ab12Cd", "import-Recent", "imports"}));
}

// The parent path runs through a plain file, so no folder can be made there.
TEST(WorkFolderTest, AParentThatCannotBeMadeIsSaid) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("plain"));
  writeFile(file);
  WorkFolder w(file + QStringLiteral("/below"), QStringLiteral("import"));
  EXPECT_FALSE(w.isValid());
  EXPECT_TRUE(w.path().isEmpty());
  EXPECT_FALSE(w.errorString().isEmpty());
}

}  // namespace
}  // namespace quarnel
