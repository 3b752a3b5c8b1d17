// The navigator bar: enabling by state, paging, confirmation and refused actions.
#include <QToolButton>

#include "widgets/DatasetNavigator.h"
#include "widgets/WidgetFixture.h"

using namespace quarnel;
using Nav = DatasetNavigator;

namespace {

class NavigatorTest : public test::WidgetTest {
 protected:
  int storedSeams() { return stored("SELECT count(*) FROM Seam").toInt(); }
};

TEST_F(NavigatorTest, EnablesButtonsByDatasetState) {
  addSeams(3);
  Nav nav;
  nav.setDataset(&seams);
  const Nav::Buttons idle = Nav::Insert | Nav::Delete | Nav::Edit | Nav::Refresh;
  const Nav::Buttons back = Nav::First | Nav::PriorPage | Nav::Prior;
  const Nav::Buttons ahead = Nav::Next | Nav::NextPage | Nav::Last;
  const Nav::Buttons editing =
      back | ahead | Nav::Insert | Nav::Delete | Nav::Post | Nav::Cancel | Nav::Refresh;
  struct Case {
    const char* name;
    std::function<void()> setUp;
    Nav::Buttons enabled;
  };
  const std::vector<Case> cases{
      {"first row", [&] { seams.first(); }, ahead | idle},
      {"middle row", [&] { seams.setRecNo(2); }, back | ahead | idle},
      {"last row", [&] { seams.last(); }, back | idle},
      // Prior moves reach the first row without setting BOF; the buttons still go grey.
      {"back on the first row",
       [&] {
         seams.prior();
         seams.prior();
       },
       ahead | idle},
      {"editing", [&] { seams.edit(); }, editing},
      {"inserting",
       [&] {
         seams.cancel();
         seams.insert();
       },
       editing},
      {"empty",
       [&] {
         seams.cancel();
         seams.setFilter("SeamName = 'none'");
         seams.setFiltered(true);
       },
       Nav::Insert | Nav::Edit | Nav::Refresh},
      {"read-only",
       [&] {
         seams.close();
         seams.setFiltered(false);
         seams.setReadOnly(true);
         seams.open();
       },
       ahead | Nav::Refresh},
      {"closed", [&] { seams.close(); }, {}},
  };
  for (const Case& c : cases) {
    c.setUp();
    for (Nav::Button b : Nav::allButtons())
      EXPECT_EQ(nav.button(b)->isEnabled(), c.enabled.testFlag(b))
          << c.name << ": " << nav.button(b)->objectName().toStdString();
  }
}

TEST_F(NavigatorTest, ShowsTheChosenButtonsOnly) {
  Nav nav;
  for (Nav::Button b : Nav::allButtons())
    EXPECT_EQ(nav.button(b)->isHidden(), b == Nav::PriorPage || b == Nav::NextPage);
  nav.setVisibleButtons(Nav::moveButtons() | Nav::Refresh);
  for (Nav::Button b : Nav::allButtons())
    EXPECT_EQ(nav.button(b)->isHidden(), !(Nav::moveButtons() | Nav::Refresh).testFlag(b));
}

TEST_F(NavigatorTest, PageButtonsMoveTenRowsAndStopAtTheEnds) {
  addSeams(25);
  Nav nav;
  nav.setDataset(&seams);
  const std::vector<std::pair<Nav::Button, int>> steps{{Nav::NextPage, 11}, {Nav::NextPage, 21},
                                                       {Nav::NextPage, 25}, {Nav::PriorPage, 15},
                                                       {Nav::PriorPage, 5}, {Nav::PriorPage, 1}};
  for (const auto& [button, recNo] : steps) {
    EXPECT_TRUE(nav.doAction(button));
    EXPECT_EQ(seams.recNo(), recNo);
  }
}

TEST_F(NavigatorTest, DeleteAsksUnlessSwitchedOff) {
  addSeams(3);
  Nav nav;
  nav.setDataset(&seams);
  prompt.expect(PromptKind::Confirmation, "Delete record?", PromptAnswer::Cancel);
  EXPECT_FALSE(nav.doAction(Nav::Delete));
  EXPECT_EQ(storedSeams(), 3);
  prompt.expect(PromptKind::Confirmation, "Delete record?", PromptAnswer::Ok);
  EXPECT_TRUE(nav.doAction(Nav::Delete));
  EXPECT_EQ(storedSeams(), 2);
  nav.setConfirmDelete(false);
  EXPECT_TRUE(nav.doAction(Nav::Delete));
  EXPECT_EQ(storedSeams(), 1);
}

TEST_F(NavigatorTest, RefusedActionIsShownAndReportsNoClick) {
  addSeams(2);
  seams.beforeDelete = [](Dataset&) { throw EDenyDeleteEdit("Seam is in use"); };
  Nav nav;
  nav.setDataset(&seams);
  nav.setConfirmDelete(false);
  std::vector<Nav::Button> clicks;
  QObject::connect(&nav, &Nav::clicked, [&](Nav::Button b) { clicks.push_back(b); });
  prompt.expect(PromptKind::Error, "Seam is in use");
  EXPECT_FALSE(nav.doAction(Nav::Delete));
  EXPECT_EQ(storedSeams(), 2);
  EXPECT_TRUE(nav.doAction(Nav::Next));
  EXPECT_EQ(clicks, std::vector<Nav::Button>{Nav::Next});
}

TEST_F(NavigatorTest, BeforeActionCanTakeOverAButton) {
  addSeams(2);
  Nav nav;
  nav.setDataset(&seams);
  nav.beforeAction = [](Nav::Button b) { return b != Nav::Edit; };
  EXPECT_FALSE(nav.doAction(Nav::Edit));
  EXPECT_EQ(seams.state(), DatasetState::Browse);
  EXPECT_TRUE(nav.doAction(Nav::Last));
  EXPECT_EQ(seams.recNo(), 2);
}

}  // namespace
