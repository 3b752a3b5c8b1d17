// Page control, status panels, state colours and the message-box prompt service.
#include <QLabel>
#include <QTabBar>

#include "widgets/MessageBoxPrompt.h"
#include "widgets/PageControl.h"
#include "widgets/StateColors.h"
#include "widgets/StatusPanels.h"
#include "widgets/WidgetFixture.h"

using namespace quarnel;

namespace {

// The hook is asked with (from, to) before every change, whether made through setCurrentIndex or
// through the tab bar. When it returns false, the page, the tab bar and pageChanged all stay as
// they were.
TEST(PageControlTest, RefusedChangeKeepsTheOldPage) {
  PageControl pages;
  for (const char* name : {"Projects", "Seams", "Areas"}) pages.addTab(new QWidget, name);
  std::vector<std::pair<int, int>> asked;
  std::vector<int> changed;
  bool locked = false;
  pages.setCanChangePage([&](int from, int to) {
    asked.emplace_back(from, to);
    return !locked;
  });
  QObject::connect(&pages, &PageControl::pageChanged, [&](int i) { changed.push_back(i); });

  pages.setCurrentIndex(1);
  EXPECT_EQ(pages.currentIndex(), 1);
  locked = true;
  pages.setCurrentIndex(2);
  EXPECT_EQ(pages.currentIndex(), 1);
  // Setting the tab bar directly still goes through the hook, and the refused change puts the tab
  // bar back on page 1.
  pages.tabBar()->setCurrentIndex(0);  // the way a click on a tab goes
  EXPECT_EQ(pages.currentIndex(), 1);
  EXPECT_EQ(pages.tabBar()->currentIndex(), 1);

  // The test expects three questions: 0 to 1 allowed, then 1 to 2 and 1 to 0 refused; only the
  // allowed change emits pageChanged.
  const std::vector<std::pair<int, int>> expectedAsks{{0, 1}, {1, 2}, {1, 0}};
  EXPECT_EQ(asked, expectedAsks);
  EXPECT_EQ(changed, std::vector<int>{1});

  // Removing a page is no choice of the user's: nothing is asked.
  pages.removeTab(0);
  EXPECT_EQ(asked.size(), 3u);
  // Once page 0 is removed, the old page 1 becomes index 0, and the next question starts from 0.
  EXPECT_EQ(pages.currentIndex(), 0);
  locked = false;
  pages.setCurrentIndex(1);
  EXPECT_EQ(asked.back(), std::make_pair(0, 1));
  EXPECT_EQ(pages.currentIndex(), 1);
}

TEST(StatusPanelsTest, BusyFilteredAndNormalColours) {
  enum Panel : int { State, Count };
  StatusPanels bar;
  // addPanel returns the new panel's index, so the enum values follow the order of the calls.
  EXPECT_EQ(bar.addPanel(200), State);
  EXPECT_EQ(bar.addPanel(), Count);
  // This is the window colour that setNormal and setFiltered(false) are expected to bring back.
  const QColor normal = bar.palette().color(QPalette::Window);

  bar.setBusy(State, "Opening Database");
  EXPECT_EQ(bar.text(State), "Opening Database");
  EXPECT_EQ(bar.color(State), QColor(Qt::yellow));
  EXPECT_TRUE(bar.isNormal(Count));

  // A filtered panel is expected to show yellow text on red.
  bar.setFiltered(Count, true);
  EXPECT_EQ(bar.color(Count), QColor(Qt::red));
  EXPECT_EQ(bar.textColor(Count), QColor(Qt::yellow));
  bar.setFiltered(Count, false);
  EXPECT_TRUE(bar.isNormal(Count));
  EXPECT_EQ(bar.color(Count), normal);

  bar.setText(State, "Updating database structure", Qt::cyan);
  EXPECT_EQ(bar.color(State), QColor(Qt::cyan));
  // setNormal is expected to reset the colour and keep the text.
  bar.setNormal(State);
  EXPECT_EQ(bar.color(State), normal);
  EXPECT_EQ(bar.text(State), "Updating database structure");

  // Places without a panel are ignored.
  for (const int missing : {-1, 2}) {
    bar.setBusy(missing, "ignored");
    EXPECT_EQ(bar.panel(missing), nullptr);
    EXPECT_EQ(bar.text(missing), QString());
  }
  EXPECT_EQ(bar.panelCount(), 2);
}

class StateColorTest : public test::WidgetTest {};

// The binding should show the insert or edit colour on the panel's window while the dataset is in
// that state, and the normal colour after cancel or post.
TEST_F(StateColorTest, BindingFollowsInsertEditAndBrowse) {
  addSeams(1);
  QWidget window;
  auto* panel = new QWidget(&window);
  new StateColorBinding(&seams, panel);
  const QColor normal = window.palette().color(QPalette::Window);
  const auto shown = [&] { return panel->palette().color(QPalette::Window); };
  EXPECT_EQ(shown(), normal);
  seams.insert();
  EXPECT_EQ(shown(), insertStateColor());
  EXPECT_EQ(insertStateColor(), QColor(128, 128, 0));
  seams.cancel();
  EXPECT_EQ(shown(), normal);
  seams.edit();
  EXPECT_EQ(shown(), editStateColor());
  EXPECT_EQ(editStateColor(), QColor(0, 128, 128));
  seams.post();
  EXPECT_EQ(shown(), normal);

  QWidget grid(&window);
  // Only the given palette role is set; Window keeps the normal colour.
  colorByState(&grid, DatasetState::Insert, QPalette::Highlight);
  EXPECT_EQ(grid.palette().color(QPalette::Highlight), insertStateColor());
  EXPECT_EQ(grid.palette().color(QPalette::Window), normal);
}

TEST(MessageBoxPromptTest, ServesAsThePromptServiceAndBreaksLinesAtCr) {
  MessageBoxPrompt boxes;
  setPromptService(&boxes);
  EXPECT_EQ(&prompts(), &boxes);
  // The service is set back to nullptr before boxes is destroyed at the end of the test.
  setPromptService(nullptr);
  EXPECT_EQ(promptDisplayText("Can NOT open database.\rPlease backup."),
            "Can NOT open database.\nPlease backup.");
  // Each CR LF pair and each lone CR is expected to become one LF.
  EXPECT_EQ(promptDisplayText("one\r\ntwo\rthree"), "one\ntwo\nthree");
}

}  // namespace
