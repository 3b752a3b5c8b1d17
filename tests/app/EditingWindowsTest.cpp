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
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <memory>

#include "AppFixture.h"
#include "app/CatalogueForm.h"
#include "app/CostIndexingForm.h"
#include "app/EndUserReportForm.h"
#include "app/MainForm.h"
#include "app/MineDataForm.h"
#include "app/MineModelForm.h"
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
#include "reports/SummarySetupForm.h"
#include "support/CellEditing.h"
#include "widgets/DataGrid.h"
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
class EditingWindowsTest;
using Open = std::function<void(EditingWindowsTest&, const Drive&)>;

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

class EditingWindowsTest : public AppTest, public ::testing::WithParamInterface<EditingCase> {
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

  // Types into the view as the case says.
  void edit(QAbstractItemView& view);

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
  return [show, view](EditingWindowsTest&, const Drive& drive) {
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
  return [open](EditingWindowsTest& t, const Drive& drive) {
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

class EditableViewsTest : public EditingWindowsTest {};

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
