// Listing of report template files.
#include "reportkit/ReportFiles.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quarnel {
namespace {

// Creates an empty file, since opening it for writing is enough.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Reports holds templates with a lower-case and an upper-case extension, a text file, and a
// sub-folder old with one more template.
class ReportFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path() + QStringLiteral("/Reports");
    QDir().mkpath(root + QStringLiteral("/old"));
    touch(root + QStringLiteral("/b.RTM"));
    touch(root + QStringLiteral("/a.rtm"));
    touch(root + QStringLiteral("/c.txt"));
    touch(root + QStringLiteral("/old/d.rtm"));
  }
  QTemporaryDir dir;
  QString root;
};

TEST_F(ReportFilesTest, ListsTemplatesAndFoldersDepthFirstWithFullPaths) {
  // The listing must leave the process's current folder as it found it.
  const QString before = QDir::currentPath();
  QStringList list;
  EnumerateFiles(root, list, true, IncludeReportFile);
  EXPECT_EQ(QDir::currentPath(), before);
  const QString r = root + u'/';
  // Each folder's own . and .. are listed, entries come in name order, and a sub-folder's contents
  // follow right after it, every entry with its full path. IncludeReportFile drops c.txt and
  // accepts the .RTM file.
  EXPECT_EQ(list, (QStringList{r + ".", r + "..", r + "a.rtm", r + "b.RTM", r + "old", r + "old/.",
                               r + "old/..", r + "old/d.rtm"}));
  // Without recursion only the folder's own entries; without a test every entry.
  QStringList flat;
  // Flat and with no test, c.txt appears, and old appears without its contents.
  EnumerateFiles(root, flat, false);
  EXPECT_EQ(flat,
            (QStringList{r + ".", r + "..", r + "a.rtm", r + "b.RTM", r + "c.txt", r + "old"}));
}

TEST_F(ReportFilesTest, TheIncludeTestCanStopTheListing) {
  QStringList list;
  int seen = 0;
  EnumerateFiles(root, list, true, [&](const DirectoryEntry& e, ListingPass, bool* abort) {
    // Abort is set on the third entry seen, a.rtm after . and .., which is still added while
    // nothing after it is.
    if (++seen == 3) *abort = true;
    return !e.isFolder;
  });
  EXPECT_EQ(list, (QStringList{root + "/a.rtm"}));
}

TEST_F(ReportFilesTest, AStartFolderThatDoesNotExistIsAnError) {
  QStringList list{QStringLiteral("kept")};
  try {
    EnumerateFiles(root + QStringLiteral("/missing"), list, true, IncludeReportFile);
    ADD_FAILURE();
  } catch (const FileListingError& e) {
    // The error's text is kInvalidStartingDirectory, and the list keeps what it already held.
    EXPECT_STREQ(e.what(), kInvalidStartingDirectory);
  }
  EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
  // A file given as the start is an error too.
  EXPECT_THROW(EnumerateFiles(root + QStringLiteral("/a.rtm"), list, true), FileListingError);
}

TEST_F(ReportFilesTest, ListEntriesRunTheTemplateWhereItIs) {
  // A same-named template above and in a sub-folder: each entry keeps its own path.
  touch(root + QStringLiteral("/old/a.rtm"));
  QStringList list;
  EnumerateFiles(root, list, true, IncludeReportFile);
  const std::vector<ReportListEntry> entries = ReportListEntries(list);
  QStringList names, paths;
  for (const ReportListEntry& e : entries) {
    names << e.name;
    paths << e.path;
  }
  // The root's . and .. are left out, while a sub-folder appears by name followed by its . entry
  // and then its files.
  EXPECT_EQ(names, (QStringList{"a.rtm", "b.RTM", "old", ".", "a.rtm", "d.rtm"}));
  EXPECT_EQ(paths[0], root + QStringLiteral("/a.rtm"));
  EXPECT_EQ(paths[4], root + QStringLiteral("/old/a.rtm"));
  // An empty list gives no entries.
  EXPECT_TRUE(ReportListEntries({}).empty());
}

TEST_F(ReportFilesTest, AFolderLinkedBackIsListedOnce) {
  // old/loop links back to Reports itself.
  ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/old/loop")));
  QStringList list;
  EnumerateFiles(root, list, true, IncludeReportFile);
  // d.rtm appears once, so the link was not followed into a second pass over the root.
  EXPECT_EQ(list.filter(QStringLiteral("d.rtm")).size(), 1);
  EXPECT_TRUE(list.contains(root + QStringLiteral("/old/loop")));  // listed, not entered
}

}  // namespace
}  // namespace quarnel
