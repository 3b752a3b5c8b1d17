// Cell edits in every view over a dataset (grid, record view, property sheet) through the real
// editor, with real message boxes: a refused value keeps its editor and the row's edit, and
// row changes move rows in the views without resetting them.
#include <QSignalSpy>
#include <QToolButton>
#include <map>
#include <memory>

#include "platform/FieldValues.h"
#include "support/CellEditing.h"
#include "support/CriticalMessages.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/PropertySheet.h"
#include "widgets/RecordView.h"
#include "widgets/WidgetFixture.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

enum class ViewKind { Grid, Record, Sheet };

const char* viewName(ViewKind k) {
  switch (k) {
    case ViewKind::Grid: return "Grid";
    case ViewKind::Record: return "RecordView";
    case ViewKind::Sheet: return "PropertySheet";
  }
  return "";
}

// One view of each kind over the seams, in a window of its own; cells by field name on the
// current record.
struct SeamView {
  SeamView(ViewKind kind, Dataset& seams) {
    window.resize(900, 500);
    switch (kind) {
      case ViewKind::Grid: {
        auto* g = new DataGrid(&window);
        g->setDataset(&seams);
        view = g;
        break;
      }
      case ViewKind::Record: {
        auto* r = new RecordView(&window);
        r->setDataset(&seams);
        view = r;
        break;
      }
      case ViewKind::Sheet: {
        auto* s = new PropertySheet(&window);
        std::vector<SheetItem> items;
        for (const char* f : {"SeamName", "Density", "Price", "MineTypeID", "Opened"})
          items.emplace_back(QString::fromLatin1(f), QString::fromLatin1(f));
        s->setItems({SheetItem(QStringLiteral("Seam"), {}, 0, std::move(items))});
        s->setDataset(&seams);
        s->setRecordColumns(2);
        view = s;
        break;
      }
    }
    view->resize(window.size());
  }
  ~SeamView() {
    if (auto* g = qobject_cast<DataGrid*>(view)) g->setDataset(nullptr);
    if (auto* r = qobject_cast<RecordView*>(view)) r->setDataset(nullptr);
    if (auto* s = qobject_cast<PropertySheet*>(view)) s->setDataset(nullptr);
  }

  QModelIndex cell(const char* field) const {
    const QString name = QString::fromLatin1(field);
    if (auto* g = qobject_cast<DataGrid*>(view)) {
      DatasetModel* m = g->datasetModel();
      return m->index(m->currentRow(), m->columnOf(g->dataset()->fieldNames().indexOf(name)));
    }
    if (auto* r = qobject_cast<RecordView*>(view)) {
      for (int row = 0; row < r->model()->rowCount(); ++row)
        if (r->fieldIndex(row) == r->dataset()->fieldNames().indexOf(name))
          return r->model()->index(row, RecordView::kValueColumn);
      return {};
    }
    auto* s = qobject_cast<PropertySheet*>(view);
    return s->indexOf(name, s->currentColumn());
  }
  QAbstractItemModel* model() const { return view->model(); }

  QWidget window;
  QAbstractItemView* view = nullptr;
};

struct Refusal {
  const char* name;
  const char* field;
  QString typed;
  const char* message;  // empty: the value is taken (cut to the field's size)
};

const Refusal kRefusals[] = {
    {"LettersInANumber", "Density", QStringLiteral("12abc"), "'12abc' is not a valid floating"},
    {"BadDate", "Opened", QStringLiteral("31/31/2020"), "is not a valid date value"},
    {"ValueOutOfRange", "MineTypeID", QStringLiteral("99999999999"), "is out of range"},
    {"VeryLongText", "SeamName", QString(400, QLatin1Char('w')), ""},
};

struct CellCase {
  ViewKind view;
  Refusal refusal;
  EndEdit end;
};

void PrintTo(const CellCase& c, std::ostream* os) {
  *os << viewName(c.view) << ' ' << c.refusal.name << ' ' << endEditName(c.end);
}
void PrintTo(ViewKind k, std::ostream* os) { *os << viewName(k); }

std::vector<CellCase> allCases() {
  std::vector<CellCase> out;
  for (ViewKind v : {ViewKind::Grid, ViewKind::Record, ViewKind::Sheet})
    for (const Refusal& r : kRefusals)
      for (EndEdit e : {EndEdit::Tab, EndEdit::Return, EndEdit::Click}) out.push_back({v, r, e});
  return out;
}

class CellEditingTest : public WidgetTest, public ::testing::WithParamInterface<CellCase> {
 protected:
  QStringList storedSeams() {
    QStringList out;
    for (int id = 1; id <= 3; ++id)
      out << stored(QStringLiteral("SELECT SeamName || '|' || ifnull(Density, '') || '|' || "
                                   "ifnull(MineTypeID, '') || '|' || ifnull(Opened, '') FROM "
                                   "Seam WHERE SeamID = %1")
                        .arg(id))
                 .toString();
    return out;
  }
};

// A stored record: other values typed first, then the one the field refuses, ended each way.
// The editor stays on the cell with the text typed, the record stays in its edit with the
// other values, nothing is written, and the message shows once.
TEST_P(CellEditingTest, ARefusedValueKeepsItsEditorAndTheRecordsOtherValues) {
  const CellCase& c = GetParam();
  addSeams(3);
  seams.setRecNo(2);
  const QStringList before = storedSeams();
  SeamView v(c.view, seams);
  ASSERT_TRUE(showActive(*v.view));
  RealMessageBoxes boxes;

  // Another value first, as typed; the long text goes where the other value was.
  const char* other =
      QLatin1String(c.refusal.field) == QLatin1String("SeamName") ? "Density" : "SeamName";
  const QString otherText = QLatin1String(other) == QLatin1String("SeamName")
                                ? QStringLiteral("Renamed")
                                : QStringLiteral("7.5");
  enterIntoCell(*v.view, v.cell(other), otherText);
  settle(50);
  ASSERT_EQ(seams.state(), DatasetState::Edit);
  ASSERT_EQ(seams[other].asString(), otherText);

  const QModelIndex cell = v.cell(c.refusal.field);
  QWidget* editor = typeIntoCell(*v.view, cell, c.refusal.typed);
  ASSERT_NE(editor, nullptr);
  endEdit(*v.view, editor, c.end, v.cell(other));
  settle();

  EXPECT_EQ(seams.state(), DatasetState::Edit);
  EXPECT_EQ(seams[other].asString(), otherText);
  EXPECT_EQ(storedSeams(), before);
  if (*c.refusal.message) {
    ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.join('\n').toStdString();
    EXPECT_TRUE(boxes.shown[0].contains(QLatin1String(c.refusal.message)))
        << boxes.shown[0].toStdString();
    // The window active again as the box goes (offscreen windows are not given it back), the
    // focus is in the editor.
    ASSERT_TRUE(showActive(*v.view));
    QWidget* kept = cellEditor(*v.view);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(editorText(kept), c.refusal.typed);
    EXPECT_EQ(v.view->currentIndex(), cell);
    // Escape leaves the value; the record keeps its edit.
    QTest::keyClick(kept, Qt::Key_Escape);
    settle(50);
    EXPECT_EQ(cellEditor(*v.view), nullptr);
    EXPECT_EQ(seams.state(), DatasetState::Edit);
    EXPECT_EQ(seams[other].asString(), otherText);
  } else {
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('\n').toStdString();
    EXPECT_EQ(seams[c.refusal.field].asString(), c.refusal.typed.left(20));
  }
  seams.cancel();
  EXPECT_EQ(storedSeams(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryView, CellEditingTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<CellCase>& p) {
                           return std::string(viewName(p.param.view)) + "_" + p.param.refusal.name +
                                  "_" + endEditName(p.param.end);
                         });

class CellEditingViewTest : public WidgetTest, public ::testing::WithParamInterface<ViewKind> {};

// The first value typed into a stored record puts it in its edit state, and the views draw
// every value of it again: the refused text stays in the editor all the same.
TEST_P(CellEditingViewTest, AValueRefusedOnAStoredRecordKeepsItsTypedText) {
  addSeams(2);
  SeamView v(GetParam(), seams);
  ASSERT_TRUE(showActive(*v.view));
  RealMessageBoxes boxes;
  ASSERT_EQ(seams.state(), DatasetState::Browse);
  const QModelIndex cell = v.cell("Density");
  QWidget* editor = typeIntoCell(*v.view, cell, QStringLiteral("abc"));
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Return);
  settle();
  ASSERT_TRUE(showActive(*v.view));
  EXPECT_EQ(boxes.shown.size(), 1);
  EXPECT_EQ(seams.state(), DatasetState::Edit);
  EXPECT_EQ(editorText(cellEditor(*v.view)), QStringLiteral("abc"));
  // Mended in place, the value is taken.
  QWidget* kept = cellEditor(*v.view);
  ASSERT_NE(kept, nullptr);
  QTest::keyClick(kept, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(kept, QStringLiteral("2.25"));
  QTest::keyClick(kept, Qt::Key_Return);
  settle(50);
  EXPECT_EQ(boxes.shown.size(), 1);
  EXPECT_DOUBLE_EQ(seams["Density"].asFloat(), 2.25);
  seams.post();
  EXPECT_EQ(stored(QStringLiteral("SELECT Density FROM Seam WHERE SeamID = 1")).toDouble(), 2.25);
}

// Posting, appending, an insertion cancelled and a deletion move rows in every view; none is
// reset (a reset closes editors and loses the current cell and scroll).
TEST_P(CellEditingViewTest, RowChangesResetNoView) {
  addSeams(3);
  SeamView v(GetParam(), seams);
  QSignalSpy resets(v.model(), &QAbstractItemModel::modelReset);
  seams.setRecNo(2);
  seams.edit();
  seams["Density"].setAsFloat(9);
  seams.post();
  seams.append();
  seams["SeamName"].setAsString(QStringLiteral("S04"));
  seams.post();
  seams.insert();
  seams.cancel();
  seams.setRecNo(1);
  seams.remove();
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(seams.recordCount(), 3);
  if (auto* g = qobject_cast<DataGrid*>(v.view)) {
    EXPECT_EQ(g->model()->rowCount(), 3);
    EXPECT_EQ(g->currentIndex().row(), seams.recNo() - 1);
  }
}

// A change posted while the user types into a cell of the same record (a window posting another
// value) leaves the editor open with its text; ended, the text goes to that record.
TEST_P(CellEditingViewTest, AnEditorKeepsItsTextAcrossAPostOfAnotherChange) {
  addSeams(3);
  seams.setRecNo(2);
  SeamView v(GetParam(), seams);
  ASSERT_TRUE(showActive(*v.view));
  QWidget* editor = typeIntoCell(*v.view, v.cell("Density"), QStringLiteral("4.5"));
  ASSERT_NE(editor, nullptr);
  seams.edit();
  seams["SeamName"].setAsString(QStringLiteral("Posted"));
  seams.post();
  settle(50);
  ASSERT_EQ(cellEditor(*v.view), editor);
  EXPECT_EQ(editorText(editor), QStringLiteral("4.5"));
  QTest::keyClick(editor, Qt::Key_Return);
  settle(50);
  EXPECT_EQ(seams.recNo(), 2);
  EXPECT_DOUBLE_EQ(seams["Density"].asFloat(), 4.5);
  seams.post();
  EXPECT_EQ(stored(QStringLiteral("SELECT SeamName || '|' || Density FROM Seam WHERE SeamID = 2"))
                .toString(),
            QStringLiteral("Posted|4.5"));
}

// A value refused in one view keeps its record current against every other control that moves
// the dataset (here a list of the seams beside it): the move is refused with the same message,
// the focus goes back to the editor, and the value, once mended, goes to the record it was typed
// for. A click elsewhere in the view itself shows the message again.
TEST_P(CellEditingViewTest, AValueRefusedKeepsItsRecordAgainstAnotherViewsMove) {
  addSeams(3);
  seams.setRecNo(2);
  SeamView v(GetParam(), seams);
  v.view->resize(600, 500);
  DataGrid list(&v.window);
  list.setDataset(&seams);
  list.setEditTriggers(QAbstractItemView::NoEditTriggers);
  list.setSelectionBehavior(QAbstractItemView::SelectRows);
  list.setGeometry(620, 0, 260, 300);
  ASSERT_TRUE(showActive(*v.view));
  RealMessageBoxes boxes;
  const QModelIndex cell = v.cell("Density");
  QWidget* editor = typeIntoCell(*v.view, cell, QStringLiteral("12,350"));
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Return);
  settle();
  ASSERT_EQ(boxes.shown.size(), 1);
  const QString refusal = boxes.shown[0];
  const auto clickSeam = [&](int row) {
    const QModelIndex at = list.model()->index(
        row, list.datasetModel()->columnOf(seams.fieldNames().indexOf("SeamName")));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(at).center());
    settle();
    ASSERT_TRUE(showActive(*v.view));
  };

  clickSeam(2);
  ASSERT_EQ(boxes.shown.size(), 2);
  EXPECT_EQ(boxes.shown[1], refusal);
  EXPECT_EQ(seams.recNo(), 2);
  EXPECT_EQ(list.currentIndex().row(), 1);
  QWidget* kept = cellEditor(*v.view);
  ASSERT_NE(kept, nullptr) << "the focus is not back in the editor";
  EXPECT_EQ(editorText(kept), QStringLiteral("12,350"));
  EXPECT_EQ(v.view->currentIndex(), cell);

  const QModelIndex elsewhere = v.cell("SeamName");
  QTest::mouseClick(v.view->viewport(), Qt::LeftButton, {}, v.view->visualRect(elsewhere).center());
  settle();
  ASSERT_TRUE(showActive(*v.view));
  ASSERT_EQ(boxes.shown.size(), 3);
  EXPECT_EQ(boxes.shown[2], refusal);
  kept = cellEditor(*v.view);
  ASSERT_NE(kept, nullptr);

  QTest::keyClick(kept, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(kept, QStringLiteral("4.5"));
  QTest::keyClick(kept, Qt::Key_Return);
  settle(50);
  clickSeam(2);
  EXPECT_EQ(boxes.shown.size(), 3) << boxes.shown.join('\n').toStdString();
  EXPECT_EQ(seams.recNo(), 3);
  EXPECT_EQ(stored(QStringLiteral("SELECT group_concat(Density, '|') FROM Seam")).toString(),
            QStringLiteral("1.0|4.5|3.0"));
}

INSTANTIATE_TEST_SUITE_P(EveryView, CellEditingViewTest,
                         ::testing::Values(ViewKind::Grid, ViewKind::Record, ViewKind::Sheet),
                         [](const ::testing::TestParamInfo<ViewKind>& p) {
                           return std::string(viewName(p.param));
                         });

// The sheet draws again only the column of a record whose value changed: what each of its cells
// was last told to show must be what it shows after every change, wherever the current record
// goes (an insertion shows in the first column, and elsewhere once posted).
TEST_F(WidgetTest, PropertySheetRedrawsEveryCellAChangeAltered) {
  addSeams(1);
  SeamView v(ViewKind::Sheet, seams);
  auto& sheet = *qobject_cast<PropertySheet*>(v.view);
  sheet.setRecordColumns(2);
  QAbstractItemModel& m = *sheet.model();
  const QModelIndex group = m.index(0, 0);
  const auto shownNow = [&](int row, int column) {
    const QModelIndex i = m.index(row, column, group);
    return QStringList{i.data(Qt::DisplayRole).toString(),
                       qvariant_cast<QColor>(i.data(Qt::BackgroundRole)).name(),
                       m.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()};
  };
  // What the view was told: cells by dataChanged and resets, headers by headerDataChanged.
  std::map<std::pair<int, int>, QStringList> told;
  const auto tell = [&](int firstRow, int lastRow, int firstColumn, int lastColumn) {
    for (int r = firstRow; r <= lastRow; ++r)
      for (int c = firstColumn; c <= lastColumn; ++c) {
        QStringList now = shownNow(r, c);
        QStringList& t = told[{r, c}];
        if (t.isEmpty()) t = now;
        t[0] = now[0];
        t[1] = now[1];
      }
  };
  const int rows = m.rowCount(group);
  const auto tellAll = [&] {
    told.clear();
    tell(0, rows - 1, 0, m.columnCount() - 1);
  };
  tellAll();
  QObject listening;  // goes before what it fills
  QObject::connect(&m, &QAbstractItemModel::modelReset, &listening, tellAll);
  QObject::connect(&m, &QAbstractItemModel::dataChanged, &listening,
                   [&](const QModelIndex& from, const QModelIndex& to) {
                     if (from.parent() == group)
                       tell(from.row(), to.row(), from.column(), to.column());
                   });
  QObject::connect(&m, &QAbstractItemModel::headerDataChanged, &listening,
                   [&](Qt::Orientation, int first, int last) {
                     for (auto& [at, t] : told)
                       if (at.second >= first && at.second <= last)
                         t[2] = shownNow(0, at.second)[2];
                   });
  const auto check = [&](const char* step) {
    for (int r = 0; r < rows; ++r)
      for (int c = 1; c < m.columnCount(); ++c) {
        const QStringList& shown = told[{r, c}];
        EXPECT_EQ(shown.join(u'|').toStdString(), shownNow(r, c).join(u'|').toStdString())
            << step << " row " << r << " column " << c;
      }
  };

  // One record in two columns: the new one goes from the first column to the second.
  for (const char* name : {"S02", "S03", "S04"}) {
    seams.append();
    check("appended");
    seams["SeamName"].setAsString(QString::fromLatin1(name));
    check("new value");
    seams.post();
    check("new record posted");
  }
  seams.setRecNo(2);
  check("cursor moved");
  seams.edit();
  check("edit begun");
  seams["Density"].setAsFloat(8);
  check("value changed");
  seams.post();
  check("posted");
  seams.first();
  check("to the first");
  seams.insert();
  seams.cancel();
  check("insertion cancelled");
  seams.last();
  seams.remove();
  check("deleted");
  seams.setRecNo(1);
  seams.edit();
  seams["SeamName"].setAsString(QStringLiteral("First"));
  seams.post();
  check("first posted");
}

// "+" puts the keyboard focus on the new record's first editable cell, in the view of the
// dataset that has the focus (else the first one shown), so that what is typed next lands there.
TEST_F(WidgetTest, AnInsertionPutsTheFocusOnTheNewRecordsFirstEditableCell) {
  addSeams(2);
  QWidget window;
  window.resize(900, 500);
  auto* grid = new DataGrid(&window);
  grid->setDataset(&seams);
  grid->setGeometry(0, 0, 440, 400);
  auto* sheet = new PropertySheet(&window);
  sheet->setItems({SheetItem(QStringLiteral("Seam"), {}, 0,
                             {SheetItem(QStringLiteral("Name"), QStringLiteral("SeamName")),
                              SheetItem(QStringLiteral("Density"), QStringLiteral("Density"))})});
  sheet->setDataset(&seams);
  sheet->setGeometry(450, 0, 440, 400);
  DatasetNavigator nav(&window);
  nav.setDataset(&seams);
  nav.move(0, 420);
  ASSERT_TRUE(showActive(*grid));
  const int density = grid->datasetModel()->columnOf(seams.fieldNames().indexOf("Density"));
  for (QAbstractItemView* view : std::vector<QAbstractItemView*>{grid, sheet, nullptr}) {
    SCOPED_TRACE(view == grid ? "grid" : view ? "sheet" : "nothing focused");
    // The focus on a value of another column than the first, or on none of the views.
    if (view == grid) grid->setCurrentIndex(grid->model()->index(0, density));
    if (view == sheet) sheet->setCurrentIndex(sheet->indexOf(QStringLiteral("Density"), 1));
    if (view)
      view->setFocus(Qt::MouseFocusReason);
    else
      nav.setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(nav.button(DatasetNavigator::Insert), Qt::LeftButton);
    settle(50);
    ASSERT_EQ(seams.state(), DatasetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), view ? view : grid);
    for (const QChar c : QStringLiteral("New"))
      QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle(50);
    EXPECT_EQ(seams["SeamName"].asString(), QStringLiteral("New"));
    EXPECT_TRUE(seams["Density"].isNull());
    seams.cancel();
  }
  sheet->setDataset(nullptr);
  grid->setDataset(nullptr);
  nav.setDataset(nullptr);
}

class CurrentRecordViewTest : public WidgetTest, public ::testing::WithParamInterface<ViewKind> {};

// A record view and a property sheet write into the current record. One moved by code under an
// editor left open (a programming error) never gets the value typed for another: the write is
// refused, logged as critical and told.
TEST_P(CurrentRecordViewTest, AnEditorNeverWritesIntoAnotherRecordThanItsOwn) {
  addSeams(3);
  seams.setRecNo(2);
  SeamView v(GetParam(), seams);
  ASSERT_TRUE(showActive(*v.view));
  RealMessageBoxes boxes;
  QWidget* editor = typeIntoCell(*v.view, v.cell("Density"), QStringLiteral("4.5"));
  ASSERT_NE(editor, nullptr);
  CriticalMessages critical;
  seams.setRecNo(3);
  QTest::keyClick(editor, Qt::Key_Return);
  settle();
  EXPECT_EQ(critical.messages.size(), 1);
  ASSERT_EQ(boxes.shown.size(), 1);
  EXPECT_TRUE(boxes.shown[0].contains(QLatin1String("not written")));
  EXPECT_FALSE(editing(seams));
  EXPECT_EQ(stored(QStringLiteral("SELECT group_concat(Density, '|') FROM Seam")).toString(),
            QStringLiteral("1.0|2.0|3.0"));
}

INSTANTIATE_TEST_SUITE_P(WritingTheCurrentRecord, CurrentRecordViewTest,
                         ::testing::Values(ViewKind::Record, ViewKind::Sheet),
                         [](const ::testing::TestParamInfo<ViewKind>& p) {
                           return std::string(viewName(p.param));
                         });

}  // namespace
