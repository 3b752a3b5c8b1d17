/*
 * Tests the store of window placements. Each test opens the store on a fresh temporary folder in
 * SetUp and closes it in TearDown, so no state carries over between tests. The helpers pack the
 * four out-parameters of load and save into a Placement array, so one EXPECT_EQ compares a whole
 * placement.
 */
#include "data/FormPosition.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>

namespace quarnel {
namespace {

using Placement = std::array<int, 4>;  // top, left, width, height

class FormPositionTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenFormPositionIni(folder()); }
  void TearDown() override { CloseFormPositionIni(); }

  QString folder() const { return dir_.path() + QLatin1Char('/'); }
  QString file() const { return folder() + QStringLiteral("QNFormPosition.ini"); }

  // current is taken by value, so the returned array holds the caller's values, overwritten only
  // where the file had a readable entry.
  static Placement load(const QString& name, Placement current) {
    LoadFormPosition(name, current[0], current[1], current[2], current[3]);
    return current;
  }
  static bool save(bool notNormal, const QString& name, Placement p) {
    return SaveFormPosition(notNormal, name, p[0], p[1], p[2], p[3]);
  }

  QTemporaryDir dir_;
};

TEST_F(FormPositionTest, WindowSeenFirstKeepsItsDesignPlacement) {
  // Loading alone must not create the ini file, and the design placement {1,2,3,4} comes back as
  // it was passed.
  EXPECT_EQ(load("MainForm", {1, 2, 3, 4}), (Placement{1, 2, 3, 4}));
  EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(FormPositionTest, NormalPlacementIsStoredInKeyOrderAndRestored) {
  ASSERT_TRUE(save(false, "MainForm", {10, 20, 800, 600}));
  ASSERT_TRUE(save(false, "SetupForm", {-5, 0, 300, 200}));
  EXPECT_EQ(load("MainForm", {1, 2, 3, 4}), (Placement{10, 20, 800, 600}));
  EXPECT_EQ(load("SetupForm", {1, 2, 3, 4}), (Placement{-5, 0, 300, 200}));

  QFile f(file());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Sections appear in save order with keys in Top, Left, Width, Height order, a blank line
  // between sections and none after the last.
  EXPECT_EQ(f.readAll(),
            "[MainForm]\nTop=10\nLeft=20\nWidth=800\nHeight=600\n\n"
            "[SetupForm]\nTop=-5\nLeft=0\nWidth=300\nHeight=200\n");
}

TEST_F(FormPositionTest, MinimisedOrMaximisedWindowLeavesStoredPlacement) {
  ASSERT_TRUE(save(false, "MainForm", {10, 20, 800, 600}));
  // With notNormal true the save still reports success but writes nothing, so the earlier
  // 10,20,800,600 survives.
  EXPECT_TRUE(save(true, "MainForm", {0, 0, 1920, 1080}));
  EXPECT_EQ(load("MainForm", {1, 2, 3, 4}), (Placement{10, 20, 800, 600}));

  // A window that was never normal when saved gets no section.
  EXPECT_TRUE(save(true, "ProjectForm", {0, 0, 1920, 1080}));
  EXPECT_EQ(load("ProjectForm", {1, 2, 3, 4}), (Placement{1, 2, 3, 4}));
}

TEST_F(FormPositionTest, MissingKeysKeepTheCurrentValues) {
  QFile f(file());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Left and Height are absent and Width is not a number, so only Top changes: {1,2,3,4} becomes
  // {50,2,3,4}.
  f.write("[MainForm]\nTop=50\nWidth=junk\n");
  f.close();
  EXPECT_EQ(load("MainForm", {1, 2, 3, 4}), (Placement{50, 2, 3, 4}));
}

TEST_F(FormPositionTest, ClosedFileNeitherReadsNorWrites) {
  ASSERT_TRUE(save(false, "MainForm", {10, 20, 800, 600}));
  CloseFormPositionIni();
  EXPECT_FALSE(FormPositionIniIsOpen());
  // Once the store is closed, save returns false and load leaves the passed values alone.
  EXPECT_FALSE(save(false, "MainForm", {7, 7, 7, 7}));
  EXPECT_EQ(load("MainForm", {1, 2, 3, 4}), (Placement{1, 2, 3, 4}));

  // Reopened with a folder written without a trailing separator: the same file.
  OpenFormPositionIni(dir_.path());
  EXPECT_EQ(load("MainForm", {1, 2, 3, 4}), (Placement{10, 20, 800, 600}));
}

TEST_F(FormPositionTest, UnwritableFolderReportsFailure) {
  // The subfolder is never created, so writing fails and save returns false.
  OpenFormPositionIni(folder() + QStringLiteral("missing/"));
  EXPECT_FALSE(save(false, "MainForm", {10, 20, 800, 600}));
}

}  // namespace
}  // namespace quarnel
