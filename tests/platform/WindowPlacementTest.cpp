// The placement store and the two off-screen rules.
#include "platform/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <limits>

#include "platform/IniFile.h"

using namespace quarnel;

namespace {

// The lowest int, used as a coordinate far beyond every screen.
constexpr int kMin = std::numeric_limits<int>::min();

TEST(WindowPlacementTest, BothRulesKeepAStoredPlacementOnAScreen) {
  // A primary screen and one to its left, as negative coordinates come about.
  const WorkArea primary{0, 0, 1280, 800};
  const std::vector<WorkArea> screens{primary, WorkArea{-1920, 0, 0, 1080}};
  // This is the window's present rectangle. Its size replaces a stored size that is not positive,
  // and KeepOnSomeScreen moves an off-screen window to its position, 100 and 200.
  const WindowRect current{100, 200, 640, 480};
  // WindowRect reads top, left, width, height, as the stored Left of -20 below shows. A rectangle
  // that is partly on a screen is kept. One wholly off every screen, under CentreBeyondWorkArea,
  // gets its top-left corner at the primary area's middle, 800 / 2 = 400 and 1280 / 2 = 640, and
  // keeps its stored size.
  struct Case {
    const char* what;
    WindowRect stored;
    WindowRect file;      // KeepOnSomeScreen
    WindowRect registry;  // CentreBeyondWorkArea
  } cases[] = {
      {"inside", {10, 20, 300, 200}, {10, 20, 300, 200}, {10, 20, 300, 200}},
      {"on the left screen", {50, -1500, 800, 600}, {50, -1500, 800, 600}, {50, -1500, 800, 600}},
      {"partly above", {-30, 40, 300, 200}, {-30, 40, 300, 200}, {-30, 40, 300, 200}},
      {"no size", {10, 20, -5, 0}, {10, 20, 640, 480}, {10, 20, 640, 480}},
      {"far left", {40, kMin, 300, 200}, {100, 200, 300, 200}, {400, 640, 300, 200}},
      {"far above", {kMin, 10, 300, 200}, {100, 200, 300, 200}, {400, 640, 300, 200}},
      {"right of every screen", {10, 5000, 300, 200}, {100, 200, 300, 200}, {400, 640, 300, 200}},
      {"below", {900, 10, 300, 200}, {100, 200, 300, 200}, {400, 640, 300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(
        placementToApply(c.stored, current, primary, screens, OffScreenRule::KeepOnSomeScreen),
        c.file);
    EXPECT_EQ(
        placementToApply(c.stored, current, primary, screens, OffScreenRule::CentreBeyondWorkArea),
        c.registry);
  }
}

// Both stores are driven through PlacementStore. A window never saved loads as the current
// rectangle, and a saved one reads back exactly. A written 0 reads back as 0, not as missing.
TEST(WindowPlacementTest, BothStoresKeepTheFourValuesPerWindow) {
  QTemporaryDir dir;
  IniFile ini(dir.filePath("QNFormPosition.ini"));
  QSettings settings(dir.filePath("user.ini"), QSettings::IniFormat);
  IniPlacementStore file(ini);
  SettingsPlacementStore registry(settings, "1/");
  for (PlacementStore* store :
       {static_cast<PlacementStore*>(&file), static_cast<PlacementStore*>(&registry)}) {
    EXPECT_FALSE(store->has("MainForm"));
    const WindowRect current{1, 2, 3, 4};
    EXPECT_EQ(loadPlacement(*store, "MainForm", current), current);
    ASSERT_TRUE(savePlacement(*store, "MainForm", {10, -20, 300, 400}));
    EXPECT_TRUE(store->has("MainForm"));
    EXPECT_EQ(loadPlacement(*store, "MainForm", current), (WindowRect{10, -20, 300, 400}));
    ASSERT_TRUE(store->write("MainForm", "Width", 0));
    EXPECT_EQ(store->read("MainForm", "Width"), 0);
  }
  // The file keeps each value as text in the window's section. The settings keep it under the
  // given prefix 1/, then the window, then the value's name.
  EXPECT_EQ(ini.readString("MainForm", "Left"), "-20");
  EXPECT_EQ(settings.value("1/MainForm/Top").toInt(), 10);
  // A value that is no whole number counts as missing.
  ini.writeString("CatalogueForm", "Top", "high");
  EXPECT_EQ(file.read("CatalogueForm", "Top"), std::nullopt);
  // has() still reports the window even though its only value cannot be read.
  EXPECT_TRUE(file.has("CatalogueForm"));
}

}  // namespace
