// Every editable grid, record view and property sheet of every window, edited as a user does on
// a copy of a sample database in the whole program: the cell's editor opened by a double click,
// a value typed key by key, the edit ended by Tab, Return or a click elsewhere, and the boxes
// shown as real modal message boxes closed by Return, so that their event loop runs while the
// view is at work. A value the field refuses (letters in a number, a bad date, a number out of
// range) keeps its editor with the text typed and the record in its edit with the other value
// typed before; nothing is written. A very long text is cut to the field's size.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>

#include "AppFixture.h"
#include "app/CatalogueForm.h"
#include "app/CostIndexingForm.h"
#include "app/EndUserReportForm.h"
#include "app/ImportExportForm.h"
#include "app/MainForm.h"
#include "app/MineDataForm.h"
#include "app/MineModelForm.h"
#include "app/MineModelPage.h"
#include "app/ModalWindow.h"
#include "app/OptionsForms.h"
#include "app/Program.h"
#include "app/ProjectDialogs.h"
#include "app/ProjectForm.h"
#include "app/RaveReportForm.h"
#include "app/SetupForm.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SessionDataMod.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"
#include "reports/DCFCalForm.h"
#include "reports/SummarySetupForm.h"
#include "support/CellEditing.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbFields.h"
#include "widgets/PageControl.h"
#include "widgets/PropertySheet.h"
#include "widgets/RecordView.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

const QString kLongText = QString(400, QLatin1Char('w'));
constexpr char kLong[] = "<long>";  // stands for kLongText in the table

// A value typed into a field; message: the refusal shown, empty when the value is taken.
struct Typed {
  const char* field;
  const char* text;
  const char* message;
};

// The value typed before the refused ones: into the view, or elsewhere in the window (through
// the dataset) when the view shows no other field.
struct Other {
  const char* field = nullptr;
  const char* text = nullptr;
  bool inView = true;
};

using Drive = std::function<void(QAbstractItemView&)>;
class EditingWindows;
using Open = std::function<void(EditingWindows&, const Drive&)>;

struct EditingCase {
  const char* name;  // window and view
  const char* key;   // the window's and the view's names (or the view's dataset's)
  Open open;         // shows the view and drives it
  bool newRecord;    // a record appended first, as a new user starts
  Other other;
  std::vector<Typed> typed;
};

void PrintTo(const EditingCase& c, std::ostream* os) { *os << c.name; }

const char* const kFloat = "is not a valid floating point value";
const char* const kInteger = "is not a valid integer value";
const char* const kDate = "is not a valid date value";
const char* const kRange = "is out of range";

void copyFiles(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files)) {
    QFile::remove(to + u'/' + name);
    ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name)) << name.toStdString();
  }
}

Dataset* datasetOf(QAbstractItemView& view) {
  if (auto* g = qobject_cast<DataGrid*>(&view)) return g->dataset();
  if (auto* r = qobject_cast<RecordView*>(&view)) return r->dataset();
  if (auto* s = qobject_cast<PropertySheet*>(&view)) return s->dataset();
  return nullptr;
}

// The cell of a field on the view's current record; invalid when the view does not show it.
QModelIndex cellOf(QAbstractItemView& view, const char* field) {
  Dataset* ds = datasetOf(view);
  const QString name = QString::fromLatin1(field);
  const Field* f = ds ? ds->findField(name) : nullptr;
  if (!f) return {};
  const int fi = fieldIndex(*ds, *f);
  if (auto* g = qobject_cast<DataGrid*>(&view)) {
    DatasetModel* m = g->datasetModel();
    const int c = m->columnOf(fi);
    return c < 0 || g->isColumnHidden(c) ? QModelIndex() : m->index(m->currentRow(), c);
  }
  if (auto* r = qobject_cast<RecordView*>(&view)) {
    for (int row = 0; row < r->model()->rowCount(); ++row)
      if (r->fieldIndex(row) == fi) return r->model()->index(row, RecordView::kValueColumn);
    return {};
  }
  auto* s = qobject_cast<PropertySheet*>(&view);
  return s->indexOf(name, s->currentColumn());
}

// Every row of the dataset's table as stored, read through the dataset's own connection.
std::string storedRows(Dataset& ds) {
  auto* t = dynamic_cast<Table*>(&ds);
  if (!t || !ds.database()) return "not a table";
  SqlStatement st(ds.database()->connection(),
                  QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t->tableName()));
  QStringList rows;
  while (st.step()) {
    QStringList values;
    for (int c = 0; c < st.columnCount(); ++c) values << st.column(c).toString();
    rows << values.join(u'|');
  }
  return rows.join(u'\n').toStdString();
}

// Shows the pages holding the widget, outermost first, then its window, active.
bool bringIntoView(QWidget& w) {
  std::vector<std::pair<QTabWidget*, QWidget*>> pages;
  for (QWidget* p = &w; p; p = p->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs) pages.emplace_back(tabs, p);
  }
  if (!showActive(w)) return false;
  for (auto it = pages.rbegin(); it != pages.rend(); ++it) it->first->setCurrentWidget(it->second);
  QApplication::processEvents();
  return w.isVisible();
}

DataGrid* gridOver(QWidget* window, const Dataset& ds) {
  for (DataGrid* g : window->findChildren<DataGrid*>())
    if (g->dataset() == &ds) return g;
  return nullptr;
}

// The whole program on a copy of a sample database, its main window shown.
class EditingWindows : public AppTest {
 public:
  // A dialog the window runs modally: driven while it shows, through the modal runner.
  void whileModal(const std::function<void()>& open, const std::function<void(QDialog&)>& drive) {
    bool ran = false;
    setModalRunner([&](QDialog& d) {
      if (ran) return static_cast<int>(QDialog::Rejected);
      ran = true;
      d.show();
      drive(d);
      d.hide();
      return static_cast<int>(QDialog::Rejected);
    });
    open();
    setModalRunner({});
    EXPECT_TRUE(ran) << "the dialog did not open";
  }

 protected:
  void SetUp() override {
    AppTest::SetUp();
    const QString source = QStringLiteral(QUARNEL_PROGRAMDATA_SOURCE);
    copyFiles(source + QStringLiteral("SQL"), programData + QStringLiteral("SQL"));
    copyFiles(source + QStringLiteral("RBReports"), programData + QStringLiteral("RBReports"));
    const QString db = dir.filePath(QStringLiteral("DodaruziRI"));
    copyFiles(QStringLiteral(QUARNEL_SAMPLE_DATABASES) + QStringLiteral("DodaruziRI"), db);
    program = std::make_unique<Program>();
    ASSERT_TRUE(program->create(env()));
    in().MainForm->session()->nxQuarnelData.setFolder(db);
    ASSERT_TRUE(in().MainForm->OpenDatabaseTables());
    in().MainForm->SetDatabaseCommandsEnabled(true);
    ASSERT_TRUE(showActive(*in().MainForm));
  }
  void TearDown() override {
    setModalRunner({});
    program.reset();
    AppTest::TearDown();
  }

  const AppInstances& in() const { return instances(); }

  std::unique_ptr<Program> program;
};

class EditingWindowsTest : public EditingWindows,
                           public ::testing::WithParamInterface<EditingCase> {
 public:
  // Types into the view as the case says.
  void edit(QAbstractItemView& view);
};

// Where a click ends an edit: another field of the record, else (a view of one field) a place
// below the rows, else another record's row (a refused value stays all the same); nowhere
// when there is none for a value taken, which would post the record.
bool clickElsewhere(QAbstractItemView& view, const EditingCase& c, const Typed& typed,
                    QWidget* editor) {
  QModelIndex other;
  if (c.other.inView && c.other.field) other = cellOf(view, c.other.field);
  for (const Typed& t : c.typed)
    if (!other.isValid() && QLatin1String(t.field) != QLatin1String(typed.field))
      other = cellOf(view, t.field);
  if (other.isValid()) {
    endEdit(view, editor, EndEdit::Click, other);
    return true;
  }
  QAbstractItemModel* m = view.model();
  const QRect last = view.visualRect(m->index(m->rowCount() - 1, 0));
  const QPoint below(view.viewport()->width() / 2, last.bottom() + 8);
  if (last.isValid() && last.bottom() >= 0 && below.y() < view.viewport()->height()) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, below);
    return true;
  }
  if (!*typed.message) return false;
  const int row = view.currentIndex().row() == 0 ? 1 : 0;
  endEdit(view, editor, EndEdit::Click, m->index(row, view.currentIndex().column()));
  return true;
}

void EditingWindowsTest::edit(QAbstractItemView& view) {
  const EditingCase& c = GetParam();
  ASSERT_TRUE(bringIntoView(view)) << "the view does not show";
  Dataset* ds = datasetOf(view);
  ASSERT_TRUE(ds && ds->active());
  // The focus in the view first, as a user's click puts it (windows act on the focus entering
  // a part of them), then a new record from the navigator, which takes no focus.
  view.setFocus(Qt::MouseFocusReason);
  settle(50);
  if (c.newRecord)
    ds->append();
  else
    ASSERT_FALSE(ds->isEmpty());

  // The other value first, as typed.
  QString otherValue;
  if (c.other.field) {
    if (c.other.inView) {
      const QModelIndex cell = cellOf(view, c.other.field);
      ASSERT_TRUE(cell.isValid()) << c.other.field;
      enterIntoCell(view, cell, QString::fromLatin1(c.other.text));
    } else {
      if (!editing(*ds)) ds->edit();
      ds->fieldByName(QString::fromLatin1(c.other.field)).setAsString(c.other.text);
    }
    settle(50);
    otherValue = ds->fieldByName(QString::fromLatin1(c.other.field)).asString();
    ASSERT_FALSE(otherValue.isEmpty());
  }
  const std::string before = storedRows(*ds);

  RealMessageBoxes boxes;
  for (const Typed& t : c.typed) {
    const QString text =
        QLatin1String(t.text) == QLatin1String(kLong) ? kLongText : QString::fromLatin1(t.text);
    // A value taken is ended in its record: Tab from the last field goes on to the next record,
    // which posts.
    const std::vector<EndEdit> ends =
        *t.message ? std::vector{EndEdit::Tab, EndEdit::Return, EndEdit::Click}
                   : std::vector{EndEdit::Return, EndEdit::Click};
    for (EndEdit end : ends) {
      SCOPED_TRACE(std::string(t.field) + " " + t.text + " by " + endEditName(end));
      const QModelIndex cell = cellOf(view, t.field);
      ASSERT_TRUE(cell.isValid()) << "not shown";
      const qsizetype shown = boxes.shown.size();
      QWidget* editor = typeIntoCell(view, cell, text);
      ASSERT_NE(editor, nullptr) << "no editor opened";
      if (end == EndEdit::Click && !clickElsewhere(view, c, t, editor)) {
        QTest::keyClick(editor, Qt::Key_Escape);
        continue;
      }
      if (end != EndEdit::Click) endEdit(view, editor, end, {});
      settle();
      ASSERT_TRUE(showActive(view));  // offscreen windows get no activation back from a box

      EXPECT_TRUE(editing(*ds));
      if (c.other.field) {
        EXPECT_EQ(ds->fieldByName(QString::fromLatin1(c.other.field)).asString().toStdString(),
                  otherValue.toStdString());
      }
      EXPECT_EQ(storedRows(*ds), before);
      if (*t.message) {
        ASSERT_EQ(boxes.shown.size(), shown + 1) << boxes.shown.join(u'\n').toStdString();
        EXPECT_TRUE(boxes.shown.back().contains(QLatin1String(t.message)))
            << boxes.shown.back().toStdString();
        QWidget* kept = cellEditor(view);
        ASSERT_NE(kept, nullptr) << "the editor went";
        EXPECT_EQ(editorText(kept).toStdString(), text.toStdString());
        EXPECT_EQ(view.currentIndex(), cell);
        QTest::keyClick(kept, Qt::Key_Escape);  // leaves the value; the record keeps its edit
        settle(50);
        EXPECT_EQ(cellEditor(view), nullptr);
        EXPECT_TRUE(editing(*ds));
      } else {
        EXPECT_EQ(boxes.shown.size(), shown) << boxes.shown.join(u'\n').toStdString();
        const Field& f = ds->fieldByName(QString::fromLatin1(t.field));
        EXPECT_EQ(f.asString().toStdString(), text.left(f.size()).toStdString());
        EXPECT_EQ(cellEditor(view), nullptr);
      }
    }
  }
  ds->cancel();
  EXPECT_EQ(storedRows(*ds), before);
}

TEST_P(EditingWindowsTest, ARefusedValueKeepsTheRecordsEditAndWritesNothing) {
  bool driven = false;
  GetParam().open(*this, [&](QAbstractItemView& view) {
    driven = true;
    edit(view);
  });
  EXPECT_TRUE(driven) << "the view was not found";
}

// Opens a window of the main window's and drives its view.
Open inWindow(std::function<void(TMainForm&)> show, std::function<QAbstractItemView*()> view) {
  return [show, view](EditingWindows&, const Drive& drive) {
    show(*instances().MainForm);
    QAbstractItemView* v = view();
    if (v) drive(*v);
  };
}

Open projectWindow(std::function<QAbstractItemView*(TProjectForm&)> view) {
  return inWindow([](TMainForm& m) { m.ProjectsBtnClick(); },
                  [view] { return view(*instances().projectForm()); });
}

Open mineModelGrid(Dataset& (*of)(TQuarnelDataForm&)) {
  return inWindow([](TMainForm& m) { m.MineModelsBtnClick(); },
                  [of]() -> QAbstractItemView* {
                    return gridOver(instances().mineModelForm(),
                                    of(*instances().quarnelDataForm()));
                  });
}

// A summary format posted, for the ranges grids (a range belongs to a summary).
void addSummary() {
  Dataset& summaries = instances().projectDataForm()->SummaryT;
  summaries.append();
  summaries.fieldByName(QStringLiteral("SummaryName")).setAsString(QStringLiteral("Ranges"));
  summaries.post();
}

// The areas sub-page of the project window, for its dialogs.
TProjectForm& areasPage() {
  TProjectForm& f = *instances().projectForm();
  instances().MainForm->ProjectsBtnClick();
  bringIntoView(*f.AreaSheet);
  return f;
}

Open modalView(std::function<void()> open) {
  return [open](EditingWindows& t, const Drive& drive) {
    t.whileModal(open, [&](QDialog& d) {
      for (QAbstractItemView* v : d.findChildren<QAbstractItemView*>())
        if (datasetOf(*v) && v->editTriggers() != QAbstractItemView::NoEditTriggers) {
          drive(*v);
          return;
        }
    });
  };
}

const EditingCase kCases[] = {
    // Projects, "+", a name, Tab, "abc" in the date.
    {"ProjectWindow_Projects",
     "ProjectForm/ProjectGrid",
     projectWindow([](TProjectForm& f) { return f.ProjectGrid; }),
     true,
     {"ProjectName", "Editing test"},
     {{"ProjectDate", "abc", kDate}, {"LessThanHeading", kLong, ""}}},
    {"ProjectWindow_SeamList",
     "ProjectForm/SeamList",
     projectWindow([](TProjectForm& f) { return f.SeamList; }),
     false,
     {"Sulfur", "1.25", false},
     {{"SeamName", kLong, ""}}},
    // Stockton's "Sulfur In-Place".
    {"ProjectWindow_SeamSheet",
     "ProjectForm/SeamSheet",
     projectWindow([](TProjectForm& f) { return f.SeamSheet; }),
     false,
     {"Ash", "12.5"},
     {{"Sulfur", "abc", kFloat}, {"MinedCoalDensity", "1e999", kFloat}}},
    {"ProjectWindow_AreaList",
     "ProjectForm/AreaList",
     projectWindow([](TProjectForm& f) { return f.AreaList; }),
     false,
     {"Sulfur", "1.5", false},
     {{"AreaName", kLong, ""}}},
    {"ProjectWindow_AreaSheet",
     "ProjectForm/AreaSheet",
     projectWindow([](TProjectForm& f) { return f.AreaSheet; }),
     false,
     {"AreaName", "Edited area"},
     {{"OrgTonsCoal", "10/24/2025", kFloat},
      {"SortingCode", "99999999999", kRange},
      {"TaxingDistrict", kLong, ""}}},
    {"ProjectWindow_AreaRecordView",
     "",
     modalView([] { areasPage().AreaRecordViewBtn->click(); }),
     false,
     {"AreaName", "Edited area"},
     {{"Sulfur", "-2197.5x", kFloat},
      {"SortingCode", "99999999999", kRange},
      {"CoalBedName", kLong, ""}}},
    {"ProjectWindow_TaxPicker",
     "TaxHaulMMSelectForm/ItemGrid",
     modalView([] { areasPage().TaxPickerClick(); }),
     false,
     {"RoyalU24", "1.5", false},
     {{"TaxName", kLong, ""}}},
    {"ProjectWindow_BulkModelChange",
     "ChangeMMForm/ModelGrid",
     modalView([] { areasPage().BulkChangeClick(); }),
     false,
     {"MMMemo", "typed", false},
     {{"ModelName", kLong, ""}}},
    {"MineModelWindow_Models",
     "MineModelForm/MMTGrid",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.MMT; }),
     false,
     {"MMMemo", "typed", false},
     {{"Date", "abc", kDate}, {"ModelName", kLong, ""}}},
    {"MineModelWindow_SalariedGroups",
     "MineModelForm/SEmLOT",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOT; }),
     false,
     {"Memo", "typed"},
     {{"OldSEmployLOID", "abc", kInteger},
      {"OldSEmployLOID", "99999999999", kRange},
      {"SEmployLOName", kLong, ""}}},
    // "Employees of the Group", "# Employee/Shift 1": "two".
    {"MineModelWindow_SalariedMembers",
     "MineModelForm/SEmLOGrpT",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; }),
     false,
     {"Shift2", "3"},
     {{"Shift1", "two", kInteger}, {"Shift1", "99999999999", kRange}}},
    {"MineModelWindow_HourlyGroups",
     "MineModelForm/PEmLOT",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.PEmLOT; }),
     false,
     {"Memo", "typed"},
     {{"OldPEmployLOID", "abc", kInteger},
      {"OldPEmployLOID", "99999999999", kRange},
      {"PEmployLOName", kLong, ""}}},
    {"MineModelWindow_HourlyMembers",
     "MineModelForm/PEmLOGrpT",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.PEmLOGrpT; }),
     false,
     {"Shift2", "2"},
     {{"Shift1", "two", kInteger},
      {"HoursPerShift", "eight", kFloat},
      {"Shift1", "99999999999", kRange}}},
    {"MineModelWindow_EquipmentGroups",
     "MineModelForm/EquipGLOT",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.EquipGLOT; }),
     false,
     {"Memo", "typed"},
     {{"OldEquipGrpID", "abc", kInteger},
      {"OldEquipGrpID", "99999999999", kRange},
      {"EquipGrpName", kLong, ""}}},
    {"Preferences_MineTypes",
     "ProjectPrefForm/PrefsGrid",
     inWindow([](TMainForm& m) { m.Preferences1Click(); },
              [] { return instances().projectPrefForm()->PrefsGrid; }),
     false,
     {"LastYearProdPercent", "90", false},
     {{"YearsStartProd", "abc", kFloat},
      {"FirstYearProdPercent", "99999999999", kRange},
      {"MineTypeName", kLong, ""}}},
    {"SummarySetup_Summaries",
     "SummarySetupForm/DBGrid1",
     inWindow(
         [](TMainForm& m) {
           m.ReportsBtnClick();
           instances().raveReportForm()->SetupSummaryRangesClick();
         },
         [] { return instances().summarySetupForm()->DBGrid1; }),
     true,
     {},
     {{"SummaryName", kLong, ""}}},
    {"SummarySetup_Ranges",
     "SummarySetupForm/DBGrid2",
     inWindow(
         [](TMainForm& m) {
           m.ReportsBtnClick();
           instances().raveReportForm()->SetupSummaryRangesClick();
           addSummary();
         },
         [] { return instances().summarySetupForm()->DBGrid2; }),
     true,
     {"FirstValue", "10"},
     {{"SecondValue", "abc", kFloat}, {"SecondValue", "1e999", kFloat}}},
    {"EndUserReports_Summaries",
     "EndUserReportForm/SummaryT",
     inWindow(
         [](TMainForm& m) {
           m.ReportsBtnClick();
           instances().raveReportForm()->EndUserReportsClick();
         },
         [] { return instances().endUserReportForm()->SummaryGrid; }),
     true,
     {},
     {{"SummaryName", kLong, ""}}},
    {"EndUserReports_Ranges",
     "EndUserReportForm/SummaryRangesT",
     inWindow(
         [](TMainForm& m) {
           m.ReportsBtnClick();
           instances().raveReportForm()->EndUserReportsClick();
           addSummary();
         },
         [] { return instances().endUserReportForm()->RangesGrid; }),
     true,
     {"FirstValue", "10"},
     {{"SecondValue", "1O", kFloat}, {"SecondValue", "1e999", kFloat}}},
    {"CostIndexing_ProducerPriceIndices",
     "CostIndexingSystemForm/PpiGrid",
     modalView([] { instances().MainForm->CostIndexingSystem1Click(); }),
     false,
     {"PPIWeighting", "50"},
     {{"BeginValue", "abc", kFloat}, {"BeginYear", "99999999999", kRange}, {"PPIName", kLong, ""}}},
    {"Catalogue_Databases",
     "QuarnelDataBasesForm/DBGrid1",
     modalView([] { instances().MainForm->DatabasesBtnClick(); }),
     true,
     {},
     {{"DbName", kLong, ""}}},
};

// --- a refused value against every second control that moves its dataset ------------------

// Every row of the dataset's table by rowid, each a list of its values.
std::map<qint64, QStringList> tableByRowId(Dataset& ds) {
  std::map<qint64, QStringList> out;
  auto* t = dynamic_cast<Table*>(&ds);
  if (!t || !ds.database()) return out;
  SqlStatement st(ds.database()->connection(),
                  QStringLiteral("SELECT rowid, * FROM \"%1\"").arg(t->tableName()));
  while (st.step()) {
    QStringList values;
    for (int c = 1; c < st.columnCount(); ++c)
      values << st.columnName(c) + u'=' + st.column(c).toString();
    out[st.column(0).toLongLong()] = values;
  }
  return out;
}

// Clicks a row of a list other than its current one, as a user picks another record there.
void clickAnotherRow(QAbstractItemView& list) {
  ASSERT_TRUE(bringIntoView(list));
  // The row of the list's record: a list need not have a current cell.
  auto* records = qobject_cast<DatasetModel*>(list.model());
  const int current = records ? records->currentRow() : list.currentIndex().row();
  const int row = current == 0 ? 1 : 0;
  int column = 0;
  if (auto* l = qobject_cast<QListView*>(&list)) column = l->modelColumn();
  if (auto* t = qobject_cast<QTableView*>(&list))
    while (t->isColumnHidden(column)) ++column;
  const QModelIndex at = list.model()->index(row, column);
  ASSERT_TRUE(at.isValid()) << "the list has one row";
  list.scrollTo(at);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(at).center());
  settle();
}

QAbstractItemView* named(QWidget* window, const char* name) {
  return window->findChild<QAbstractItemView*>(QString::fromLatin1(name));
}

// A second control that moves the dataset or one of its masters, used as a user does.
using Move = std::function<void(EditingWindows&)>;

Move clickIn(std::function<QAbstractItemView*()> list) {
  return [list](EditingWindows&) {
    QAbstractItemView* l = list();
    ASSERT_NE(l, nullptr);
    clickAnotherRow(*l);
  };
}

Move reportsList(const char* name) {
  return clickIn([name] {
    instances().MainForm->ReportsBtnClick();
    return named(instances().raveReportForm(), name);
  });
}

Move dcfCalculatorList(const char* name) {
  return [name](EditingWindows& t) {
    t.whileModal([] { execModal(*instances().dcfCalForm()); },
                 [name](QDialog& d) { clickAnotherRow(*named(&d, name)); });
  };
}

// The exchange window shows modally over the others; it goes again for the value to be mended.
Move exchangeModelList() {
  return [](EditingWindows&) {
    TImportExportForm& w = *instances().importExportForm();
    w.ShowModalExchange();
    ASSERT_TRUE(showActive(w));
    clickAnotherRow(*w.ModelList);
    w.close();
  };
}

Move navigatorButton(std::function<DatasetNavigator*()> nav, DatasetNavigator::Button b) {
  return [nav, b](EditingWindows&) {
    DatasetNavigator* n = nav();
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(bringIntoView(*n));
    QTest::mouseClick(n->button(b), Qt::LeftButton);
    settle();
  };
}

// "Change Group": the groups' navigator on the salaried members' page.
DatasetNavigator* changeGroupNavigator() {
  Dataset& groups = instances().quarnelDataForm()->SEmLOT;
  for (DatasetNavigator* n : instances().mineModelForm()->findChildren<DatasetNavigator*>())
    if (n->dataset() == &groups &&
        n->visibleButtons() == (DatasetNavigator::Prior | DatasetNavigator::Next))
      return n;
  return nullptr;
}

// A tab of the mine-model window's pages, clicked.
Move tabOf(PageControl* (*pages)(TMineModelForm&), int tab) {
  return [pages, tab](EditingWindows&) {
    PageControl* tabs = pages(*instances().mineModelForm());
    ASSERT_TRUE(bringIntoView(*tabs));
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    settle();
  };
}

// A tab of the project window's pages, clicked while no window is active: so the window stands
// once a box has gone where no window manager gives the activation back. The press asks all
// the same, and is told.
Move projectTab(PageControl* TProjectForm::*pages, int tab) {
  return [pages, tab](EditingWindows&) {
    TProjectForm& f = *instances().projectForm();
    QApplication::setActiveWindow(nullptr);
    settle(50);
    ASSERT_FALSE(f.isActiveWindow());
    QTabBar* bar = (f.*pages)->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    settle();
  };
}

// The tab of the salaried groups, beside that of their members.
Move groupTab() {
  return tabOf([](TMineModelForm& f) -> PageControl* { return f.MemberPages[f.SalariedKind]; }, 0);
}

// The mine-model window's "Calculate", on its "Mine Model" page.
Move calculate() {
  return [](EditingWindows&) {
    QPushButton* b = instances().mineModelForm()->ModelPage->CalCostBtn;
    ASSERT_TRUE(bringIntoView(*b));
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
  };
}

// The model of three sections: "LW-1 Longwall, 1,000 ft face".
void longwallModel() {
  ASSERT_TRUE(instances().quarnelDataForm()->MMT.locate(db::MineModel::MMID, {7}));
}

// A second project, so that the project may move.
void addProject() {
  Dataset& projects = instances().projectDataForm()->ProjectT;
  projects.append();
  projects.fieldByName(QStringLiteral("ProjectName")).setAsString(QStringLiteral("Second"));
  projects.post();
  projects.first();
}

// Two summaries with a range each, the first current.
void addSummariesWithRanges() {
  TProjectDataForm& p = *instances().projectDataForm();
  for (const char* name : {"First", "Second"}) {
    p.SummaryT.append();
    p.SummaryT.fieldByName(QStringLiteral("SummaryName")).setAsString(QString::fromLatin1(name));
    p.SummaryT.post();
    p.SummaryRangesT.append();
    p.SummaryRangesT.fieldByName(QStringLiteral("FirstValue")).setAsFloat(10);
    p.SummaryRangesT.fieldByName(QStringLiteral("SecondValue")).setAsFloat(20);
    p.SummaryRangesT.post();
  }
  p.SummaryT.first();
}

Open preparedThen(std::function<void()> prepare, Open open) {
  return [prepare, open](EditingWindows& t, const Drive& drive) {
    prepare();
    open(t, drive);
  };
}

struct MoveCase {
  const char* name;
  Open open;  // shows the view holding the value and drives it
  Typed refused;
  const char* mended;
  const char* stored;  // the mended value as the table holds it
  Move move;
  bool entered = true;         // the refused value entered (Return), else only typed
  bool mendEntered = true;     // the mended value entered (Return), else only typed
  const char* done = nullptr;  // the box of the move's own, once it goes, when it has one
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class RefusedValueMoveTest : public EditingWindows, public ::testing::WithParamInterface<MoveCase> {
 public:
  void refuseThenMove(QAbstractItemView& view);
};

// A value refused, then the second control moves the dataset: refused with the same message,
// in one box, the record and the editor stay. The value mended, the move goes without a box,
// and the record the value was typed for holds it: no other row of the table changed.
void RefusedValueMoveTest::refuseThenMove(QAbstractItemView& view) {
  const MoveCase& c = GetParam();
  ASSERT_TRUE(bringIntoView(view)) << "the view does not show";
  Dataset* ds = datasetOf(view);
  ASSERT_TRUE(ds && ds->active() && !ds->isEmpty());
  view.setFocus(Qt::MouseFocusReason);
  settle(50);
  const qint64 held = ds->currentRowId();
  const std::map<qint64, QStringList> before = tableByRowId(*ds);
  RealMessageBoxes boxes;
  const QModelIndex cell = cellOf(view, c.refused.field);
  ASSERT_TRUE(cell.isValid()) << c.refused.field;
  const QString typed = QString::fromLatin1(c.refused.text);
  qsizetype shownBefore = 0;
  if (c.entered) {
    enterIntoCell(view, cell, typed);
    settle();
    ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.join(u'\n').toStdString();
    ASSERT_TRUE(boxes.shown[0].contains(QLatin1String(c.refused.message)))
        << boxes.shown[0].toStdString();
    shownBefore = 1;
  } else {
    ASSERT_NE(typeIntoCell(view, cell, typed), nullptr) << "no editor opened";
  }

  c.move(*this);
  ASSERT_EQ(boxes.shown.size(), shownBefore + 1)
      << "one box for the move refused, " << (ds->currentRowId() == held ? "" : "elsewhere, ")
      << boxes.shown.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.shown.back().contains(QLatin1String(c.refused.message)) &&
              boxes.shown.back().contains(typed))
      << boxes.shown.back().toStdString();
  EXPECT_EQ(ds->currentRowId(), held);
  EXPECT_TRUE(editing(*ds));
  ASSERT_TRUE(bringIntoView(view));
  QWidget* kept = cellEditor(view);
  ASSERT_NE(kept, nullptr) << "the editor went, or has not the focus";
  EXPECT_EQ(editorText(kept).toStdString(), typed.toStdString());
  // Read whole, not cut at its start in a narrow column.
  EXPECT_GT(kept->width(), kept->fontMetrics().horizontalAdvance(typed)) << "the text is cut";
  EXPECT_EQ(view.currentIndex(), cell);
  EXPECT_EQ(tableByRowId(*ds), before);

  QTest::keyClick(kept, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(kept, QString::fromLatin1(c.mended));
  if (c.mendEntered) QTest::keyClick(kept, Qt::Key_Return);
  settle();
  const qsizetype shown = boxes.shown.size();
  c.move(*this);
  if (c.done) {
    ASSERT_EQ(boxes.shown.size(), shown + 1) << boxes.shown.join(u'\n').toStdString();
    EXPECT_TRUE(boxes.shown.back().contains(QLatin1String(c.done)))
        << boxes.shown.back().toStdString();
  } else {
    EXPECT_EQ(boxes.shown.size(), shown) << boxes.shown.join(u'\n').toStdString();
  }
  EXPECT_FALSE(editing(*ds));

  // The record's rules may derive other values of it from the one mended.
  const QString field = ds->fieldByName(QString::fromLatin1(c.refused.field)).fieldName();
  std::map<qint64, QStringList> after = tableByRowId(*ds);
  EXPECT_TRUE(after[held].contains(field + u'=' + QLatin1String(c.stored)))
      << after[held].join(u'|').toStdString();
  after.erase(held);
  std::map<qint64, QStringList> others = before;
  others.erase(held);
  EXPECT_EQ(after, others) << "another record changed";
}

TEST_P(RefusedValueMoveTest, AValueRefusedKeepsItsRecordAgainstEverySecondControl) {
  bool driven = false;
  GetParam().open(*this, [&](QAbstractItemView& view) {
    driven = true;
    refuseThenMove(view);
  });
  EXPECT_TRUE(driven) << "the view was not found";
}

const Typed kSeamBtu{"BTU", "12,350", kFloat};
const Typed kAreaAcres{"Area", "abc", kFloat};
const Typed kMemberShift{"Shift1", "two", kInteger};

const MoveCase kMoveCases[] = {
    // Stockton's "BTU In_Place", then "No. 5 Block" in "Select Seam Name:".
    {"SeamSheet_SeamList", projectWindow([](TProjectForm& f) { return f.SeamSheet; }), kSeamBtu,
     "12999", "12999", clickIn([] { return instances().projectForm()->SeamList; })},
    // STK-01's "Area Acres", then the next area in "Listing of all Areas:".
    {"AreaSheet_AreaList", projectWindow([](TProjectForm& f) { return f.AreaSheet; }), kAreaAcres,
     "250", "250", clickIn([] { return instances().projectForm()->AreaList; })},
    {"SeamSheet_ReportsSeams", projectWindow([](TProjectForm& f) { return f.SeamSheet; }), kSeamBtu,
     "12999", "12999", reportsList("SeamGrid1")},
    {"AreaSheet_ReportsAreas", projectWindow([](TProjectForm& f) { return f.AreaSheet; }),
     kAreaAcres, "250", "250", reportsList("AreaGrid")},
    // The "Seams" sub-tab and the "Projects" tab.
    {"AreaSheet_SeamsTab", projectWindow([](TProjectForm& f) { return f.AreaSheet; }), kAreaAcres,
     "250", "250", projectTab(&TProjectForm::InnerPC, 0)},
    {"SeamSheet_ProjectsTab", projectWindow([](TProjectForm& f) { return f.SeamSheet; }), kSeamBtu,
     "12999", "12999", projectTab(&TProjectForm::OuterPC, 0)},
    // Masters: a seam and a project of the reports window, a project of the DCF Calculator.
    {"AreaSheet_ReportsSeamsMaster", projectWindow([](TProjectForm& f) { return f.AreaSheet; }),
     kAreaAcres, "250", "250", reportsList("SeamGrid2")},
    {"AreaSheet_ReportsProjectsMaster",
     preparedThen(addProject, projectWindow([](TProjectForm& f) { return f.AreaSheet; })),
     kAreaAcres, "250", "250", reportsList("ProjectGrid1")},
    {"AreaSheet_DCFCalculatorAreas", projectWindow([](TProjectForm& f) { return f.AreaSheet; }),
     kAreaAcres, "250", "250", dcfCalculatorList("DBGrid1")},
    {"AreaSheet_DCFCalculatorSeamsMaster",
     projectWindow([](TProjectForm& f) { return f.AreaSheet; }), kAreaAcres, "250", "250",
     dcfCalculatorList("DBGrid3")},
    {"SeamSheet_DCFCalculatorProjectsMaster",
     preparedThen(addProject, projectWindow([](TProjectForm& f) { return f.SeamSheet; })), kSeamBtu,
     "12999", "12999", dcfCalculatorList("DBGrid2")},
    // The models: the reports window's list, the exchange window's list (masters of the
    // sections, groups and members), "Change Group" and the groups' tab.
    // A date longer than its column shows whole.
    {"Models_ReportsModels",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.MMT; }),
     {"Date", "13/45/2007", kDate},
     "3/1/2011",
     "2011-03-01",
     reportsList("MMGrid")},
    {"Models_Calculate",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.MMT; }),
     {"Date", "13/45/2007", kDate},
     "3/1/2011",
     "2011-03-01",
     calculate(),
     true,
     true,
     "Finished Calculations"},
    {"SalariedMembers_ReportsModelsMaster",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; }), kMemberShift, "3",
     "3", reportsList("MMGrid")},
    {"SalariedMembers_ExchangeModelsMaster",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; }), kMemberShift, "3",
     "3", exchangeModelList()},
    {"SalariedMembers_ChangeGroup",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; }), kMemberShift, "3",
     "3", navigatorButton(changeGroupNavigator, DatasetNavigator::Next)},
    {"SalariedMembers_GroupTab",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; }), kMemberShift, "3",
     "3", groupTab()},
    // Mended in the editor but not entered: the move writes it, and no box of the text it
    // replaced shows.
    {"SalariedMembers_ChangeGroupMendedUnentered",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; }), kMemberShift, "3",
     "3", navigatorButton(changeGroupNavigator, DatasetNavigator::Next), true, false},
    // LW-1: its sections' navigator, the "Hourly Employees" sub-tab, the "Mine Model" page tab.
    {"LongwallMembers_Sections",
     preparedThen(longwallModel,
                  mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; })),
     kMemberShift, "3", "3",
     navigatorButton([] { return instances().mineModelForm()->LongwallNav; },
                     DatasetNavigator::Next)},
    {"LongwallMembers_HourlyTab",
     preparedThen(longwallModel,
                  mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; })),
     kMemberShift, "3", "3",
     tabOf([](TMineModelForm& f) -> PageControl* { return f.OVCNotebookEquip; }, 1)},
    {"LongwallMembers_MineModelTab",
     preparedThen(longwallModel,
                  mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; })),
     kMemberShift, "3", "3",
     tabOf([](TMineModelForm& f) -> PageControl* { return f.Notebook; }, 0)},
    // Typed into Area Acres and not entered, then STK-02 clicked: one box, not two.
    {"AreaSheet_AreaListTypedOnly",
     projectWindow([](TProjectForm& f) { return f.AreaSheet; }),
     {"Area", "xyz", kFloat},
     "250",
     "250",
     clickIn([] { return instances().projectForm()->AreaList; }),
     false},
    {"MineTypes_MineTypeList",
     inWindow([](TMainForm& m) { m.Preferences1Click(); },
              [] { return instances().projectPrefForm()->PrefsGrid; }),
     {"YearsStartProd", "abc", kFloat},
     "2",
     "2",
     clickIn([] { return instances().projectPrefForm()->MineTypeList; })},
    {"SummaryRanges_ReportsSummariesMaster",
     preparedThen(addSummariesWithRanges,
                  inWindow(
                      [](TMainForm& m) {
                        m.ReportsBtnClick();
                        instances().raveReportForm()->SetupSummaryRangesClick();
                      },
                      [] { return instances().summarySetupForm()->DBGrid2; })),
     {"SecondValue", "abc", kFloat},
     "30",
     "30",
     reportsList("SummaryGrid1")},
};

INSTANTIATE_TEST_SUITE_P(EverySecondControl, RefusedValueMoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& p) {
                           return std::string(p.param.name);
                         });

// --- a refused value never outlives its window ---------------------------------------------

// A way the user leaves a window.
using Leave = std::function<void(QWidget& window)>;

// File > Close from the keyboard.
void fileCloseByKeyboard(QWidget& window) {
  QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "the File menu did not open";
  QTest::keyClick(menu, Qt::Key_C);
  settle();
}

// The window system's close box.
void closeBox(QWidget& window) {
  ASSERT_NE(window.windowHandle(), nullptr);
  window.windowHandle()->close();
  settle();
}

void escapeKey(QWidget& window) {
  QTest::keyClick(&window, Qt::Key_Escape);
  settle();
}

// A click on the window's own "File" menu, the menu then closed with Escape: the window stays.
void clickOwnMenuBar(QWidget& window) {
  auto* main = qobject_cast<QMainWindow*>(&window);
  ASSERT_NE(main, nullptr);
  QMenuBar* bar = main->menuBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
  settle(100);
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr) << "the File menu did not open";
  QTest::keyClick(popup, Qt::Key_Escape);
  settle();
}

// Another window activated: the window loses the activation and stays.
void activateMainWindow(QWidget&) {
  ASSERT_TRUE(showActive(*instances().MainForm));
  settle();
}

struct CloseCase {
  const char* name;
  Open open;  // shows the view holding the value and drives it
  Typed refused;
  std::vector<Leave> leave;  // the last closes the window; those before leave it in place
  Move command;              // in another window, once the window has gone
  Dataset& (*moves)();       // what the command moves
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class RefusedValueCloseTest : public EditingWindows,
                              public ::testing::WithParamInterface<CloseCase> {
 public:
  void refuseThenClose(QAbstractItemView& view);
};

// A value refused, then its window closed: the value is dropped and one line says so, the
// window goes, the stored value stays, and a command in another window then works without a
// word. Leaving the window in place (its own menu, another window activated) keeps the value,
// and says nothing.
void RefusedValueCloseTest::refuseThenClose(QAbstractItemView& view) {
  const CloseCase& c = GetParam();
  ASSERT_TRUE(bringIntoView(view)) << "the view does not show";
  Dataset* ds = datasetOf(view);
  ASSERT_TRUE(ds && ds->active() && !ds->isEmpty());
  view.setFocus(Qt::MouseFocusReason);
  settle(50);
  const std::map<qint64, QStringList> before = tableByRowId(*ds);
  RealMessageBoxes boxes;
  const QModelIndex cell = cellOf(view, c.refused.field);
  ASSERT_TRUE(cell.isValid()) << c.refused.field;
  const QString typed = QString::fromLatin1(c.refused.text);
  enterIntoCell(view, cell, typed);
  settle();
  ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.join(u'\n').toStdString();

  QWidget* window = view.window();
  for (size_t i = 0; i + 1 < c.leave.size(); ++i) {
    ASSERT_TRUE(showActive(*window));
    c.leave[i](*window);
    EXPECT_TRUE(window->isVisible()) << "the window went";
    EXPECT_EQ(boxes.shown.size(), 1) << boxes.shown.join(u'\n').toStdString();
    EXPECT_FALSE(ds->refusedValueHeld().isEmpty()) << "the value went";
  }
  ASSERT_TRUE(showActive(*window));
  c.leave.back()(*window);
  EXPECT_FALSE(window->isVisible()) << "the window stayed";
  ASSERT_EQ(boxes.shown.size(), 2) << boxes.shown.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.shown[1].contains(u'\'' + typed + u'\'') &&
              boxes.shown[1].contains(QLatin1String("was not kept")) &&
              !boxes.shown[1].contains(u'\n'))
      << boxes.shown[1].toStdString();
  EXPECT_TRUE(ds->refusedValueHeld().isEmpty()) << ds->refusedValueHeld().toStdString();
  EXPECT_EQ(tableByRowId(*ds), before);

  Dataset& moved = c.moves();
  const qint64 from = moved.currentRowId();
  c.command(*this);
  EXPECT_EQ(boxes.shown.size(), 2) << boxes.shown.join(u'\n').toStdString();
  EXPECT_NE(moved.currentRowId(), from) << "the command did not work";
  // Shown again, the window holds no editor of the value.
  window->show();
  settle(50);
  for (QLineEdit* e : view.viewport()->findChildren<QLineEdit*>())
    EXPECT_FALSE(e->isVisible() && e->text() == typed) << "the value outlived its window";
  window->hide();
  settle(50);
  EXPECT_EQ(boxes.shown.size(), 2) << boxes.shown.join(u'\n').toStdString();
}

TEST_P(RefusedValueCloseTest, ClosingDropsTheValueAndNoOtherWindowMeetsIt) {
  bool driven = false;
  GetParam().open(*this, [&](QAbstractItemView& view) {
    driven = true;
    refuseThenClose(view);
  });
  EXPECT_TRUE(driven) << "the view was not found";
}

Dataset& seams() { return instances().projectDataForm()->SeamT; }
Dataset& models() { return instances().quarnelDataForm()->MMT; }

const Typed kMineLife{"MineLife", "bad", kFloat};

const CloseCase kCloseCases[] = {
    // STK-01's Mine Life, then the project window closed; a seam of the reports window then.
    {"AreaSheet_FileCloseByKeyboard",
     projectWindow([](TProjectForm& f) { return f.AreaSheet; }),
     kMineLife,
     {fileCloseByKeyboard},
     reportsList("SeamGrid1"),
     seams},
    {"AreaSheet_CloseBox",
     projectWindow([](TProjectForm& f) { return f.AreaSheet; }),
     kMineLife,
     {closeBox},
     reportsList("SeamGrid1"),
     seams},
    {"AreaSheet_OwnMenuBarThenFileClose",
     projectWindow([](TProjectForm& f) { return f.AreaSheet; }),
     kMineLife,
     {clickOwnMenuBar, fileCloseByKeyboard},
     reportsList("SeamGrid1"),
     seams},
    {"AreaSheet_AnotherWindowThenCloseBox",
     projectWindow([](TProjectForm& f) { return f.AreaSheet; }),
     kMineLife,
     {activateMainWindow, closeBox},
     reportsList("SeamGrid1"),
     seams},
    // The area record view, a dialog of the area sheet.
    {"AreaRecordView_Escape",
     modalView([] { areasPage().AreaRecordViewBtn->click(); }),
     {"Sulfur", "-2197.5x", kFloat},
     {escapeKey},
     reportsList("SeamGrid1"),
     seams},
    {"SalariedMembers_CloseBox",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; }),
     kMemberShift,
     {closeBox},
     reportsList("MMGrid"),
     models},
    {"SalariedMembers_AnotherWindowThenCloseBox",
     mineModelGrid([](TQuarnelDataForm& m) -> Dataset& { return m.SEmLOGrpT; }),
     kMemberShift,
     {activateMainWindow, closeBox},
     reportsList("MMGrid"),
     models},
};

INSTANTIATE_TEST_SUITE_P(EveryWayOut, RefusedValueCloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& p) {
                           return std::string(p.param.name);
                         });

// --- a text refused in a bound field --------------------------------------------------------

DbEdit* boundEdit(QWidget* window, const Dataset& ds, const char* field) {
  for (DbEdit* e : window->findChildren<DbEdit*>())
    if (e->dataset() == &ds &&
        e->fieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
      return e;
  return nullptr;
}

struct TextCase {
  const char* name;
  std::function<DbEdit*()> open;  // shows the window, returns the field
  Move move;                      // a second control that moves the field's dataset
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class RefusedTextTest : public EditingWindows, public ::testing::WithParamInterface<TextCase> {};

// The rule of the grids and sheets: "abc" refused stays in the field for correction, once told,
// and holds its record against a second control; mended, it is written to that record alone.
TEST_P(RefusedTextTest, ARefusedTextStaysForCorrectionAndHoldsItsRecord) {
  const TextCase& c = GetParam();
  DbEdit* edit = c.open();
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(bringIntoView(*edit));
  Dataset& ds = *edit->dataset();
  ASSERT_TRUE(ds.active() && !ds.isEmpty());
  const qint64 held = ds.currentRowId();
  const std::map<qint64, QStringList> before = tableByRowId(ds);
  RealMessageBoxes boxes;
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, QStringLiteral("abc"));
  QTest::keyClick(edit, Qt::Key_Tab);
  settle();
  ASSERT_TRUE(showActive(*edit));
  ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.shown[0].contains(QLatin1String("'abc' is not a valid")))
      << boxes.shown[0].toStdString();
  EXPECT_EQ(edit->text().toStdString(), "abc") << "the text typed was thrown away";
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_TRUE(editing(ds));
  EXPECT_EQ(tableByRowId(ds), before);
  // The window losing the activation keeps the text, and says nothing.
  ASSERT_TRUE(showActive(*instances().MainForm));
  settle();
  EXPECT_EQ(boxes.shown.size(), 1) << boxes.shown.join(u'\n').toStdString();
  ASSERT_TRUE(showActive(*edit));
  EXPECT_EQ(edit->text().toStdString(), "abc");

  c.move(*this);
  ASSERT_EQ(boxes.shown.size(), 2) << boxes.shown.join(u'\n').toStdString();
  EXPECT_EQ(boxes.shown[1], boxes.shown[0]);
  EXPECT_EQ(ds.currentRowId(), held);
  ASSERT_TRUE(bringIntoView(*edit));
  EXPECT_EQ(edit->text().toStdString(), "abc");
  EXPECT_EQ(tableByRowId(ds), before);

  edit->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, QStringLiteral("12"));
  QTest::keyClick(edit, Qt::Key_Return);
  settle();
  c.move(*this);
  EXPECT_EQ(boxes.shown.size(), 2) << boxes.shown.join(u'\n').toStdString();
  EXPECT_FALSE(editing(ds));
  std::map<qint64, QStringList> after = tableByRowId(ds);
  const QString field = ds.fieldByName(edit->fieldName()).fieldName();
  EXPECT_TRUE(after[held].contains(field + QStringLiteral("=12")))
      << after[held].join(u'|').toStdString();
  after.erase(held);
  std::map<qint64, QStringList> others = before;
  others.erase(held);
  EXPECT_EQ(after, others) << "another record changed";
}

const TextCase kTextCases[] = {
    // The mine-data window's "Distance miles", then another haul-cost table in its list.
    {"MineData_DistanceMiles",
     [] {
       instances().MainForm->MineData1Click();
       TMineDataForm* w = instances().mineDataForm();
       w->ShowOnPage(0);
       return boundEdit(w, instances().quarnelDataForm()->HaulCostT, "Distance");
     },
     clickIn([] {
       return gridOver(instances().mineDataForm(), instances().quarnelDataForm()->HaulCostT);
     })},
    // An equipment line's "# Units Shift 2", then another line of "Current Equipment List:".
    {"EquipmentLines_UnitsShift2",
     [] {
       instances().MainForm->MineModelsBtnClick();
       return boundEdit(instances().mineModelForm(), instances().quarnelDataForm()->EquipLOT,
                        "Shift2");
     },
     clickIn([] { return named(instances().mineModelForm(), "EquipList"); })},
};

INSTANTIATE_TEST_SUITE_P(BoundFields, RefusedTextTest, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& p) {
                           return std::string(p.param.name);
                         });

class EditableViewsTest : public EditingWindows {};

// The table above holds every view of every window that edits a dataset: each window opened,
// its views are looked up.
TEST_F(EditableViewsTest, EveryViewThatEditsIsInTheTable) {
  setModalRunner([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
  TMainForm& m = *in().MainForm;
  m.ProjectsBtnClick();
  m.MineModelsBtnClick();
  m.MineData1Click();
  m.SetUpBtnClick();
  m.Preferences1Click();
  m.ReportsBtnClick();
  in().RaveReportForm->SetupSummaryRangesClick();
  in().RaveReportForm->EndUserReportsClick();
  m.CostIndexingSystem1Click();
  m.DatabasesBtnClick();
  setModalRunner({});
  QStringList tabled;
  for (const EditingCase& c : kCases) tabled << QString::fromLatin1(c.key);
  QStringList missing;
  int found = 0;
  for (QWidget* w : QApplication::allWidgets()) {
    auto* view = qobject_cast<QAbstractItemView*>(w);
    // Views on pages the window disables (the setup window's regions) are not reached.
    if (!view || view->editTriggers() == QAbstractItemView::NoEditTriggers || !view->isEnabled())
      continue;
    if (!qobject_cast<DataGrid*>(w) && !qobject_cast<PropertySheet*>(w) &&
        !qobject_cast<RecordView*>(w))
      continue;
    Dataset* ds = datasetOf(*view);
    // Query results and read-only datasets are never written through a view.
    if (ds && (dynamic_cast<Query*>(ds) || ds->readOnly())) continue;
    const QString name = w->objectName().isEmpty() && ds ? ds->name() : w->objectName();
    const QString key = w->window()->objectName() + u'/' + name;
    ++found;
    if (!tabled.contains(key)) missing << key;
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
  EXPECT_GE(found, 15);
}

INSTANTIATE_TEST_SUITE_P(EveryView, EditingWindowsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditingCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
