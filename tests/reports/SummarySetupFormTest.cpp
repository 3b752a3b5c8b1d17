// The summary setup window: its grids edit summaries and ranges through the project data
// module's datasets, pending edits are posted as the focus moves and when the window closes,
// and Create Ranges runs from the window's three entry fields.
#include "reports/SummarySetupForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <utility>
#include <vector>

#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/SummaryEngine.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"

namespace quarnel {
namespace {

using Range = std::pair<double, double>;

class SummarySetupFormTest : public ::testing::Test {
 protected:
  // The window keeps its placement in the user's settings: a store of the test's own.
  void SetUp() override { setUserSettingsForTesting(&settings); }
  void TearDown() override {
    setUserSettingsForTesting(nullptr);
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }

  qint64 addSummary(const QString& name) {
    return insertRow(sql(), "Summary", {{"SummaryName", name}});
  }
  void addRange(qint64 summary, double from, double to) {
    insertRow(sql(), "SummaryRanges",
              {{"SummaryID", summary}, {"FirstValue", from}, {"SecondValue", to}});
  }
  // The main window opens the module's datasets before this window is used.
  void openData() {
    pd.SummaryT.open();
    pd.SummaryRangesT.open();
  }

  SqlConnection& sql() { return t.db.connection(); }
  std::vector<Range> stored(qint64 summary) {
    std::vector<Range> out;
    Table ranges("check", &t.db, "SummaryRanges");
    ranges.open();
    for (ranges.first(); !ranges.eof(); ranges.next())
      if (ranges["SummaryID"].asLargeInt() == summary)
        out.emplace_back(ranges["FirstValue"].asCurrency(), ranges["SecondValue"].asCurrency());
    return out;
  }
  qint64 summaryId(const QString& name) {
    return sql().scalar("SELECT SummaryID FROM Summary WHERE SummaryName = ?", {name}).toLongLong();
  }

  // Headers of the columns a grid shows.
  static QStringList shownColumns(DataGrid* grid) {
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
      if (!grid->isColumnHidden(c)) out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
  }
  static int column(DataGrid* grid, const QString& field) {
    Dataset* ds = grid->dataset();
    return grid->datasetModel()->columnOf(ds->fieldNames().indexOf(field));
  }
  // Types into a cell's editor without leaving it, as a user still in the cell.
  static void typeInCell(DataGrid* grid, int row, const QString& field, const QString& text) {
    const QModelIndex cell = grid->model()->index(row, column(grid, field));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QWidget* open = grid->openEditor();
    ASSERT_NE(open, nullptr);
    // Text fields get a line edit, numbers a spin box around one.
    auto* editor = qobject_cast<QLineEdit*>(open);
    if (!editor) editor = open->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
  }
  static void setEntries(TSummarySetupForm& w, const QString& s, const QString& e,
                         const QString& i) {
    w.StartValueEdit->setText(s);
    w.EndValueEdit->setText(e);
    w.IncrementEdit->setText(i);
  }

  test::TempProjectDatabase t;
  QSettings settings{t.folder + "user.ini", QSettings::IniFormat};
  TQuarnelDataForm mine{t.db};
  TProjectDataForm pd{t.db, mine};
  ScriptedPrompt prompt;
};

TEST_F(SummarySetupFormTest, GridsShowTheirColumnsAlsoAfterTheDatasetsReopen) {
  addRange(addSummary("Base"), 0, 10);
  openData();
  TSummarySetupForm w(pd);
  EXPECT_EQ(w.windowTitle(), "Recoverable Tons Coal Summary Setup");
  EXPECT_EQ(w.objectName(), "SummarySetupForm");
  EXPECT_EQ(w.Panel1->title(), "1. First Create or Select Summary Name:");
  EXPECT_EQ(w.Panel2->title(), "2.  Add or Edit the Ranges for Summary Name:");
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(shownColumns(w.DBGrid1), QStringList{"Cost Summary Name"});
    EXPECT_EQ(shownColumns(w.DBGrid2), (QStringList{"Begin Range Value", "End Range Value"}));
    // Reopening rebuilds the grids' columns.
    pd.SummaryRangesT.close();
    pd.SummaryT.close();
    openData();
  }
  EXPECT_EQ(w.DBGrid2->model()->rowCount(), 1);
  for (DatasetNavigator* nav : {w.DBNavigator1, w.DBNavigator2})
    for (auto b : {DatasetNavigator::PriorPage, DatasetNavigator::NextPage,
                   DatasetNavigator::Insert, DatasetNavigator::Delete, DatasetNavigator::Refresh})
      EXPECT_TRUE(nav->visibleButtons().testFlag(b));

  RecordedHelp help;
  w.SpeedButton1->click();
  EXPECT_EQ(help.contexts(), std::vector<int>{420});
}

TEST_F(SummarySetupFormTest, RangesEditedInTheGridAreStored) {
  const qint64 base = addSummary("Base");
  addRange(base, 0, 10);
  addRange(base, 10, 20);
  openData();
  TSummarySetupForm w(pd);

  // A value still in the cell editor is written and posted when the panel is left.
  typeInCell(w.DBGrid2, 0, "FirstValue", "2.5");
  w.Panel2Exit();
  EXPECT_EQ(pd.SummaryRangesT.state(), DatasetState::Browse);
  EXPECT_EQ(stored(base), (std::vector<Range>{{2.5, 10}, {10, 20}}));

  // A value written to the row and not yet posted is posted when the window closes.
  ASSERT_TRUE(w.DBGrid2->model()->setData(
      w.DBGrid2->model()->index(1, column(w.DBGrid2, "SecondValue")), 25.75));
  EXPECT_EQ(pd.SummaryRangesT.state(), DatasetState::Edit);
  EXPECT_TRUE(w.close());
  EXPECT_EQ(stored(base), (std::vector<Range>{{2.5, 10}, {10, 25.75}}));
}

TEST_F(SummarySetupFormTest, ANewSummaryAndItsFirstRangeAreStoredTogether) {
  openData();
  TSummarySetupForm w(pd);
  ASSERT_TRUE(w.DBNavigator1->doAction(DatasetNavigator::Insert));
  typeInCell(w.DBGrid1, 0, "SummaryName", "Steam coal");
  // Entering the ranges panel stores the summary, so that its ranges have its key.
  w.Panel1Exit();
  const qint64 id = summaryId("Steam coal");
  ASSERT_GT(id, 0);
  ASSERT_TRUE(w.DBNavigator2->doAction(DatasetNavigator::Insert));
  typeInCell(w.DBGrid2, 0, "FirstValue", "30");
  typeInCell(w.DBGrid2, 0, "SecondValue", "35.5");
  bool canClose = false;
  w.FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(stored(id), (std::vector<Range>{{30, 35.5}}));
}

TEST_F(SummarySetupFormTest, ClosingIsNeverRefusedAndDropsARefusedChange) {
  const qint64 base = addSummary("Base");
  addRange(base, 0, 10);
  openData();
  TSummarySetupForm w(pd);
  typeInCell(w.DBGrid2, 0, "SecondValue", "12");
  // Any refusal of the post, by a rule or by the database.
  const Dataset::Handler rule = pd.SummaryRangesT.beforePost.rule();
  pd.SummaryRangesT.beforePost = [](Dataset&) { throw EDenyPost("Range refused"); };
  prompt.expect(PromptKind::Error, "Range refused");
  EXPECT_TRUE(w.close());
  pd.SummaryRangesT.beforePost = rule;
  // The shared dataset is not left in edit mode for the next window.
  EXPECT_EQ(pd.SummaryRangesT.state(), DatasetState::Browse);
  EXPECT_EQ(w.DBGrid2->openEditor(), nullptr);
  EXPECT_EQ(pd.SummaryRangesT["SecondValue"].asCurrency(), 10.0);
  EXPECT_EQ(stored(base), (std::vector<Range>{{0, 10}}));
}

TEST_F(SummarySetupFormTest, CreateRangesFromTheEntryFields) {
  const qint64 base = addSummary("Base");
  addRange(base, 1, 2);
  const qint64 other = addSummary("Other");
  addRange(other, 5, 6);
  openData();
  TSummarySetupForm w(pd);
  const std::vector<Range> before{{1, 2}};

  struct Case {
    QString start, end, increment;
    QString message;  // empty: the ranges are created
    std::vector<Range> expected;
  };
  const Case cases[] = {
      {"10", "0", "1", kStartNotBelowEnd, before},
      {"0", "10", "0", kIncrementTooLarge, before},
      {"0", "10", "", kIncrementTooLarge, before},  // an empty field counts as 0
      {"0", "10", "11", kIncrementTooLarge, before},
      {"0", "100", "0.01", TooManyRangesMessage(), before},
      {"0", "10", "3", "", {{0, 3}, {3, 6}, {6, 9}, {9, 10}}},
      {"0", "10", "2", "", {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}, {10, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.start + " " + c.end + " " + c.increment).toStdString());
    // Each case starts from the one range [1, 2).
    sql().execute("DELETE FROM SummaryRanges WHERE SummaryID = ?", {base});
    addRange(base, 1, 2);
    pd.SummaryRangesT.refresh();
    setEntries(w, c.start, c.end, c.increment);
    if (!c.message.isEmpty()) prompt.expect(PromptKind::Error, c.message);
    w.Button1->click();
    EXPECT_EQ(stored(base), c.expected);
    EXPECT_EQ(w.DBGrid2->model()->rowCount(), static_cast<int>(c.expected.size()));
  }
  EXPECT_EQ(stored(other), (std::vector<Range>{{5, 6}}));
}

TEST_F(SummarySetupFormTest, CreateRangesStoresASummaryStillBeingTyped) {
  openData();
  TSummarySetupForm w(pd);
  setEntries(w, "20", "30", "5");
  prompt.expect(PromptKind::Error, kNoSummaryName);
  w.Button1Click();
  EXPECT_EQ(sql().scalar("SELECT count(*) FROM SummaryRanges").toInt(), 0);

  ASSERT_TRUE(w.DBNavigator1->doAction(DatasetNavigator::Insert));
  typeInCell(w.DBGrid1, 0, "SummaryName", "Met coal");
  w.Button1Click();
  const qint64 id = summaryId("Met coal");
  ASSERT_GT(id, 0);
  EXPECT_EQ(stored(id), (std::vector<Range>{{20, 25}, {25, 30}, {30, 30}}));
}

TEST_F(SummarySetupFormTest, MovingTheFocusBetweenThePanelsPostsPendingEdits) {
  openData();
  TSummarySetupForm w(pd);
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.DBGrid1->setFocus();
  QApplication::processEvents();

  ASSERT_TRUE(w.DBNavigator1->doAction(DatasetNavigator::Insert));
  ASSERT_TRUE(w.DBGrid1->model()->setData(
      w.DBGrid1->model()->index(0, column(w.DBGrid1, "SummaryName")), "Thermal"));
  EXPECT_EQ(pd.SummaryT.state(), DatasetState::Insert);
  w.DBGrid2->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(pd.SummaryT.state(), DatasetState::Browse);
  EXPECT_GT(summaryId("Thermal"), 0);

  // Focus moving within one panel posts nothing.
  w.DBGrid1->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(w.DBNavigator1->doAction(DatasetNavigator::Edit));
  w.BookmarkBtn1->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), w.BookmarkBtn1);
  EXPECT_EQ(pd.SummaryT.state(), DatasetState::Edit);
  w.StartValueEdit->setFocus();  // leaving the panel for the range generator
  QApplication::processEvents();
  EXPECT_EQ(pd.SummaryT.state(), DatasetState::Browse);

  w.resize(900, 640);
  EXPECT_TRUE(w.close());
  EXPECT_EQ(settings.value("1/SummarySetupForm/Width").toInt(), 900);
  EXPECT_EQ(settings.value("1/SummarySetupForm/Height").toInt(), 640);
}

TEST_F(SummarySetupFormTest, BookmarkButtonsReturnToTheMarkedSummary) {
  for (const char* name : {"A", "B", "C"}) addSummary(name);
  openData();
  TSummarySetupForm w(pd);
  pd.SummaryT.setRecNo(2);
  w.BookmarkBtn1->click();
  pd.SummaryT.last();
  w.GotoBookmarkBtn1->click();
  EXPECT_EQ(pd.SummaryT["SummaryName"].asString(), "B");
}

}  // namespace
}  // namespace quarnel
