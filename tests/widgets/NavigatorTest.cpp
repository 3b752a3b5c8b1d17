// The navigator bar: enabling by state, paging, confirmation and refused actions.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "widgets/DatasetNavigator.h"
#include "widgets/FieldSearchDialog.h"
#include "widgets/WidgetFixture.h"

using namespace quarnel;
using Nav = DatasetNavigator;

namespace {

// Counts rows in the database table rather than in the dataset, so only deletes that were really
// written change it.
class NavigatorTest : public test::WidgetTest {
 protected:
  int storedSeams() { return stored("SELECT count(*) FROM Seam").toInt(); }
};

// Each case starts from the state the one before left, so their order matters: editing is
// cancelled before inserting, and the filter is cleared while closed before going read-only.
TEST_F(NavigatorTest, EnablesButtonsByDatasetState) {
  addSeams(3);
  Nav nav;
  nav.setDataset(&seams);
  const Nav::Buttons search = Nav::FilterDialog | Nav::LocateDialog;
  // While browsing, the buttons that start a change are on; while editing, Edit and SetBookmark go
  // off and Post and Cancel come on.
  const Nav::Buttons idle =
      Nav::Insert | Nav::Delete | Nav::Edit | Nav::Refresh | Nav::SetBookmark | search;
  const Nav::Buttons back = Nav::First | Nav::PriorPage | Nav::Prior;
  const Nav::Buttons ahead = Nav::Next | Nav::NextPage | Nav::Last;
  const Nav::Buttons editing =
      back | ahead | Nav::Insert | Nav::Delete | Nav::Post | Nav::Cancel | Nav::Refresh | search;
  struct Case {
    const char* name;
    std::function<void()> setUp;
    Nav::Buttons enabled;
  };
  // On the first row the back buttons are off, on the last the ahead buttons; an empty filtered
  // set keeps Insert, Edit, Refresh and search; read-only drops every button that writes, and
  // closed leaves none on.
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
       Nav::Insert | Nav::Edit | Nav::Refresh | search},
      {"read-only",
       [&] {
         seams.close();
         seams.setFiltered(false);
         seams.setReadOnly(true);
         seams.open();
       },
       ahead | Nav::Refresh | Nav::SetBookmark | search},
      {"closed", [&] { seams.close(); }, {}},
  };
  // Every button is checked in every case, with its object name in the failure message to tell
  // which one differs.
  for (const Case& c : cases) {
    c.setUp();
    for (Nav::Button b : Nav::allButtons())
      EXPECT_EQ(nav.button(b)->isEnabled(), c.enabled.testFlag(b))
          << c.name << ": " << nav.button(b)->objectName().toStdString();
  }
}

// By default the two page buttons and the search buttons are hidden; setVisibleButtons then shows
// exactly the set it is given.
TEST_F(NavigatorTest, ShowsTheChosenButtonsOnly) {
  Nav nav;
  for (Nav::Button b : Nav::allButtons())
    EXPECT_EQ(nav.button(b)->isHidden(),
              b == Nav::PriorPage || b == Nav::NextPage || Nav::searchButtons().testFlag(b));
  nav.setVisibleButtons(Nav::moveButtons() | Nav::Refresh);
  for (Nav::Button b : Nav::allButtons())
    EXPECT_EQ(nav.button(b)->isHidden(), !(Nav::moveButtons() | Nav::Refresh).testFlag(b));
}

// A page is ten rows and stops at the ends: from record 1, next page goes to 11, 21, then 25 at
// the last row; prior page goes back to 15, 5, then 1.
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

// A cancelled confirmation makes doAction return false and deletes nothing; OK deletes one row;
// with confirmation off no prompt is expected at all.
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

// An exception from beforeDelete becomes an error prompt, doAction returns false and no clicked
// signal is sent; only the Next that succeeded is reported.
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

// GotoBookmark stays off until a bookmark has been set.
TEST_F(NavigatorTest, BookmarkReturnsToItsRowAndSaysWhenTheRowIsGone) {
  addSeams(5);
  Nav nav;
  nav.setDataset(&seams);
  EXPECT_FALSE(nav.button(Nav::GotoBookmark)->isEnabled());
  seams.setRecNo(3);
  EXPECT_TRUE(nav.doAction(Nav::SetBookmark));
  EXPECT_TRUE(nav.button(Nav::GotoBookmark)->isEnabled());
  seams.last();
  EXPECT_TRUE(nav.doAction(Nav::GotoBookmark));
  EXPECT_EQ(seams["SeamName"].asString(), QStringLiteral("S03"));
  // The bookmarked row filtered out: the cursor stays where it is.
  seams.setFilter("SeamName <> 'S03'");
  seams.setFiltered(true);
  seams.first();
  prompt.expect(PromptKind::Error, "not shown any more");
  // Failing to reach the bookmark gives an error prompt and a false result.
  EXPECT_FALSE(nav.doAction(Nav::GotoBookmark));
  EXPECT_EQ(seams.recNo(), 1);
  // Another dataset drops the bookmark.
  nav.setDataset(&seams);
  EXPECT_FALSE(nav.button(Nav::GotoBookmark)->isEnabled());
}

// The filter and locate dialogs: the field list starts on the navigator's search field and a
// typed value is a value of the field, never filter syntax.
TEST_F(NavigatorTest, FilterAndLocateDialogsSearchAFieldForATypedValue) {
  addSeams(12);
  Nav nav;
  nav.setDataset(&seams);
  // The search field is given in lower case, yet the field list must open on SeamName, so the name
  // is matched regardless of case.
  nav.setSearchField(QStringLiteral("seamname"));
  struct Step {
    Nav::Button button;
    const char* field;
    const char* typed;
    bool accept;
    bool caseInsensitive;
    const char* message;  // the box shown, if any
    int rows;
    const char* current;  // the current seam afterwards
  };
  // Steps share one dataset and run in order. S1 as a filter keeps S10, S11 and S12, three rows; a
  // rejected dialog changes nothing; text that is no Density is refused and keeps the old filter;
  // the quoted text matches no seam instead of widening the filter; a blank value drops the
  // filter, back to all 12.
  const std::vector<Step> steps{
      {Nav::FilterDialog, "SeamName", "S1", true, false, nullptr, 3, "S10"},
      {Nav::FilterDialog, "Density", "abc", true, false, "The filter can not be used", 3, "S10"},
      {Nav::FilterDialog, "Density", "4", false, false, nullptr, 3, "S10"},
      {Nav::FilterDialog, "SeamName", "x' or SeamName <> '", true, false, nullptr, 0, nullptr},
      {Nav::FilterDialog, "Density", "4", true, false, nullptr, 1, "S04"},
      {Nav::FilterDialog, "SeamName", " ", true, false, nullptr, 12, "S04"},
      {Nav::LocateDialog, "SeamName", "s07", true, true, nullptr, 12, "S07"},
      {Nav::LocateDialog, "SeamName", "s09", true, false, "No record has SeamName \"s09\"", 12,
       "S07"},
      {Nav::LocateDialog, "SeamName", "S1", true, false, nullptr, 12, "S10"},
      {Nav::LocateDialog, "Density", "11", true, false, nullptr, 12, "S11"},
      {Nav::LocateDialog, "Density", "eleven", true, false, "can not be searched", 12, "S11"},
      {Nav::LocateDialog, "Density", "2", false, false, nullptr, 12, "S11"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.field) + " " + s.typed);
    // execDialog takes the place of running the modal dialog: it checks the mode and the starting
    // field, fills in the form and returns the chosen result.
    nav.execDialog = [&](QDialog& d) {
      auto& dialog = dynamic_cast<FieldSearchDialog&>(d);
      EXPECT_EQ(dialog.mode() == FieldSearchDialog::Filter, s.button == Nav::FilterDialog);
      EXPECT_EQ(dialog.FieldCombo->currentText(), QStringLiteral("SeamName"));
      dialog.FieldCombo->setCurrentText(QLatin1String(s.field));
      dialog.ValueEdit->setText(QLatin1String(s.typed));
      // Not every dialog has the case box, so it is set only when present.
      if (dialog.CaseInsensitiveCB) dialog.CaseInsensitiveCB->setChecked(s.caseInsensitive);
      return static_cast<int>(s.accept ? QDialog::Accepted : QDialog::Rejected);
    };
    if (s.message) {
      // Not finding is news; a value that is none of the field's is an error.
      const bool notFound = QLatin1String(s.message).startsWith(QLatin1String("No record"));
      prompt.expect(notFound ? PromptKind::Information : PromptKind::Error,
                    QString::fromUtf8(s.message));
    }
    // The result is not checked here; the row count, the current seam and the filter button are.
    nav.doAction(s.button);
    EXPECT_EQ(seams.recordCount(), s.rows);
    if (s.current) {
      EXPECT_EQ(seams["SeamName"].asString(), QLatin1String(s.current));
    }
    // The filter button is checked exactly while the dataset is filtered, whichever step last
    // changed that.
    EXPECT_EQ(nav.button(Nav::FilterDialog)->isChecked(), seams.filtered());
  }
}

// A beforeAction that returns false stops the action: Edit is not done and the dataset stays in
// Browse, while Last still runs.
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
