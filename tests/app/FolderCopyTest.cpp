// Copying and moving the files of a folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/FolderCopy.h"
#include "tests/app/AppFixture.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// A file that cannot be opened yields "<missing>", so a failed comparison shows what was absent
// instead of an empty value.
QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class FolderCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both paths end in '/', so file names are appended directly; "to" is not created here, which
    // lets each test check whether the copy makes it.
    from = dir.filePath(QStringLiteral("from/"));
    to = dir.filePath(QStringLiteral("to/"));
    writeFile(from + QStringLiteral("Quarnel.sqlite"), "new");
    writeFile(from + QStringLiteral("notes.txt"), "notes");
    writeFile(from + QStringLiteral("sub/inner.txt"), "inner");
  }
  void TearDown() override {
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }
  QTemporaryDir dir;
  QString from;
  QString to;
  ScriptedPrompt prompt;
};

// The destination already holds the name and its first copy name, so the new file must take
// "Quarnel - Copy (2).sqlite". Subfolders are not copied, and copying leaves the source in place.
TEST_F(FolderCopyTest, CopiesFilesOnlyIntoANewFolderAndRenamesOnACollision) {
  writeFile(to + QStringLiteral("Quarnel.sqlite"), "old");
  writeFile(to + QStringLiteral("Quarnel - Copy.sqlite"), "older copy");
  // The source path is padded with spaces to show that it is trimmed before use.
  EXPECT_TRUE(CopyFolderFiles(QStringLiteral("  ") + from + QStringLiteral(" "), to, CopyFiles));
  EXPECT_EQ(contents(to + QStringLiteral("Quarnel.sqlite")), "old");
  EXPECT_EQ(contents(to + QStringLiteral("Quarnel - Copy.sqlite")), "older copy");
  EXPECT_EQ(contents(to + QStringLiteral("Quarnel - Copy (2).sqlite")), "new");
  EXPECT_EQ(contents(to + QStringLiteral("notes.txt")), "notes");
  EXPECT_FALSE(QFileInfo::exists(to + QStringLiteral("sub")));
  EXPECT_TRUE(QFileInfo::exists(from + QStringLiteral("notes.txt")));
}

TEST_F(FolderCopyTest, MovingTakesTheFilesAwayAndCreatesTheDestination) {
  const QString deep = to + QStringLiteral("a/b/");
  // The destination two levels deep does not exist yet; moving creates it.
  EXPECT_TRUE(CopyFolderFiles(from, deep, MoveFiles));
  EXPECT_EQ(contents(deep + QStringLiteral("Quarnel.sqlite")), "new");
  EXPECT_FALSE(QFileInfo::exists(from + QStringLiteral("Quarnel.sqlite")));
  // Only the top-level files move; the subfolder stays in the source.
  EXPECT_TRUE(QFileInfo::exists(from + QStringLiteral("sub/inner.txt")));
  // Moving files onto themselves leaves them in place.
  EXPECT_TRUE(CopyFolderFiles(deep, deep, MoveFiles));
  // The two files are Quarnel.sqlite and notes.txt, neither renamed nor lost.
  EXPECT_EQ(QDir(deep).entryList(QDir::Files).size(), 2);
}

// The error box must start with this text, and no destination folder is left behind.
TEST_F(FolderCopyTest, AMissingSourceIsReportedAndFails) {
  prompt.expect(PromptKind::Error, QStringLiteral("QNDD -- Error copying files: "));
  EXPECT_FALSE(CopyFolderFiles(dir.filePath(QStringLiteral("nowhere/")), to, CopyFiles));
  EXPECT_FALSE(QFileInfo::exists(to));
}

TEST_F(FolderCopyTest, ADestinationThatCannotBeCreatedIsReportedAndFails) {
  // A plain file named "blocked" stands where the destination's parent folder would go, so the
  // folder cannot be made.
  writeFile(dir.filePath(QStringLiteral("blocked")));
  prompt.expect(PromptKind::Error, QStringLiteral("QNDD -- Error copying files: "));
  EXPECT_FALSE(CopyFolderFiles(from, dir.filePath(QStringLiteral("blocked/inside/")), CopyFiles));
}

}  // namespace
