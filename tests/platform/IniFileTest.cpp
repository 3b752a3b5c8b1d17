/*
 * Tests IniFile against a real file in a temporary folder. Reads give the caller's default when
 * the file, section or key is absent, and each accepted write rewrites the file at once. Section
 * and key names match without regard to case or surrounding blanks, the first of any duplicate
 * wins, and comments and unknown lines are kept. Writes that would add lines or break a name are
 * refused and leave the file untouched. The fixture reads and replaces the whole file, so tests
 * can set up exact content and check the exact bytes afterwards.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quarnel {
namespace {

// Each test gets a fresh QTemporaryDir, which is removed when the fixture is destroyed, so no file
// carries over from one test to the next.
class IniFileTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.filePath(QStringLiteral("test.ini")); }

  QByteArray content() const {
    QFile f(path());
    // Returning a marker rather than empty bytes keeps a missing file from passing for an empty
    // one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  void setContent(const QByteArray& data) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }

  QTemporaryDir dir_;
};

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsNotCreatedByReading) {
  IniFile ini(path());
  EXPECT_EQ(ini.readString("MainForm", "Top", "d"), "d");
  EXPECT_EQ(ini.readInteger("MainForm", "Top", 42), 42);
  EXPECT_FALSE(ini.sectionExists("MainForm"));
  // Erasing from a missing file counts as success and, like the reads, does not create the file.
  EXPECT_TRUE(ini.eraseSection("MainForm"));
  EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(IniFileTest, WritesAppearInTheFileAtOnceInPlatformLayout) {
  IniFile ini(path());
  ASSERT_TRUE(ini.writeInteger("MainForm", "Top", 10));
  EXPECT_EQ(content(), "[MainForm]\nTop=10\n");
  ASSERT_TRUE(ini.writeInteger("SetupForm", "Top", 30));
  ASSERT_TRUE(ini.writeInteger("MainForm", "Left", 20));  // goes into the first section
  ASSERT_TRUE(ini.writeInteger("mainform", "TOP", -5));   // replaces, case aside
  // The replaced key takes the new spelling TOP, the section keeps its first header, and a blank
  // line separates the two sections.
  EXPECT_EQ(content(), "[MainForm]\nTOP=-5\nLeft=20\n\n[SetupForm]\nTop=30\n");
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});
}

// The file a write replaces is a new one (another inode); a write of what a line says already
// leaves the file itself in place.
TEST_F(IniFileTest, WritingWhatALineSaysLeavesTheFileInPlace) {
  const auto inode = [this] {
    struct stat st {};
    // Returns inode 0 when stat fails; the ASSERT_NE below rejects that value, so a missing file
    // cannot pass.
    return ::stat(path().toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  IniFile ini(path());
  ASSERT_TRUE(ini.writeInteger("MainForm", "Top", 10));
  const ino_t first = inode();
  ASSERT_NE(first, ino_t{0});
  // The line already says 10, so the write reports success without replacing the file, and the
  // inode stays the same.
  EXPECT_TRUE(ini.writeInteger("MainForm", "Top", 10));
  EXPECT_EQ(inode(), first);
  EXPECT_TRUE(ini.writeInteger("MainForm", "Top", 11));
  EXPECT_NE(inode(), first);
  EXPECT_EQ(content(), "[MainForm]\nTop=11\n");
}

TEST_F(IniFileTest, ReadsNamesWithoutRegardToCaseOrBlanks) {
  // The setup uses a UTF-8 byte order mark, a comment, CRLF line ends and blanks around the
  // section, key and value; "a b" shows that inner blanks stay.
  setContent("\xEF\xBB\xBF; saved by hand\r\n[ MainForm ]\r\n  Top = 7 \r\nname=a b\r\n");
  IniFile ini(path());
  EXPECT_EQ(ini.readInteger("MAINFORM", "top", 0), 7);
  EXPECT_EQ(ini.readString("mainform", "NAME"), "a b");
  EXPECT_TRUE(ini.sectionExists("mainForm"));
}

TEST_F(IniFileTest, FirstOfDuplicateSectionsAndKeysWins) {
  setContent("[A]\nK=1\nK=2\n[A]\nK=3\nL=4\n");
  IniFile ini(path());
  EXPECT_EQ(ini.readInteger("A", "K", 0), 1);
  EXPECT_EQ(ini.readInteger("A", "L", 0), 0);  // only the first [A] is looked at
  ASSERT_TRUE(ini.writeInteger("A", "K", 9));
  // Only the first K line changes; the second K line and the whole second [A] section stay as they
  // were.
  EXPECT_EQ(content(), "[A]\nK=9\nK=2\n[A]\nK=3\nL=4\n");
}

TEST_F(IniFileTest, IntegerReadFallsBackOnAnythingButADecimalInteger) {
  setContent("[S]\na=12\nb=-3\nc=abc\nd=1.5\ne=99999999999\nf=\ng=+4\n");
  IniFile ini(path());
  struct Case {
    const char* key;
    int expected;
  };
  // Anything but a decimal integer that fits in int falls back to 77: text, a fraction,
  // 99999999999, an empty value or a missing key. A leading plus sign is accepted.
  for (const Case c : {Case{"a", 12}, Case{"b", -3}, Case{"c", 77}, Case{"d", 77}, Case{"e", 77},
                       Case{"f", 77}, Case{"g", 4}, Case{"missing", 77}}) {
    EXPECT_EQ(ini.readInteger("S", c.key, 77), c.expected) << c.key;
  }
}

TEST_F(IniFileTest, UnknownLinesAndCommentsSurviveRewrites) {
  setContent("; comment\nstray line\n[A]\n; inner\nK=1\n\n[B]\nX=2\n");
  IniFile ini(path());
  ASSERT_TRUE(ini.writeString("A", "New", "v"));
  // The new key goes after the section's last entry and before the blank line that ends it.
  EXPECT_EQ(content(), "; comment\nstray line\n[A]\n; inner\nK=1\nNew=v\n\n[B]\nX=2\n");
}

TEST_F(IniFileTest, EraseSectionRemovesEveryCopyWithItsKeysOnly) {
  setContent("[A]\nK=1\n[B]\nK=2\n[a]\nK=3\n");
  IniFile ini(path());
  ASSERT_TRUE(ini.eraseSection("A"));
  // Because sections match without regard to case, [A] and [a] both go with their K lines, while
  // [B] stays.
  EXPECT_EQ(content(), "[B]\nK=2\n");
  EXPECT_FALSE(ini.sectionExists("A"));
  EXPECT_EQ(ini.readInteger("A", "K", 0), 0);
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldCorruptTheFile) {
  setContent("[A]\nK=1\n");
  IniFile ini(path());
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each case puts a line break or carriage return into a value or section, puts "=", a leading
  // ";" or brackets into a key, leaves a name empty or blank, or adds "]" to a section.
  for (const Case c :
       {Case{"A", "K", "2\n[Evil]\nK=3"}, Case{"A", "K", "2\rX"}, Case{"A", "K=1", "2"},
        Case{"A", "", "2"}, Case{"A", "  ", "2"}, Case{"A", ";K", "2"}, Case{"A", "[K]", "2"},
        Case{"A]", "K", "2"}, Case{"", "K", "2"}, Case{"A\nB", "K", "2"}}) {
    EXPECT_FALSE(ini.writeString(c.section, c.key, c.value)) << c.section << "/" << c.key;
  }
  // None of the refused writes changes any byte of the file.
  EXPECT_EQ(content(), "[A]\nK=1\n");
}

TEST_F(IniFileTest, WriteIntoMissingFolderFails) {
  IniFile ini(dir_.filePath(QStringLiteral("no/such/folder/test.ini")));
  // The write fails instead of creating the folders, so a later read finds nothing and returns the
  // default.
  EXPECT_FALSE(ini.writeInteger("A", "K", 1));
  EXPECT_EQ(ini.readInteger("A", "K", 5), 5);
}

}  // namespace
}  // namespace quarnel
