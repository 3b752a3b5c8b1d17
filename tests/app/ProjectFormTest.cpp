#include "app/ProjectForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "app/AppInstances.h"
#include "app/HelpKeys.h"
#include "app/MineDataForm.h"
#include "app/ModalWindow.h"
#include "app/ProjectDialogs.h"
#include "app/Registry.h"
#include "app/SetupForm.h"
#include "data/AppState.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/DCFCalculatorFixture.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFReportLog.h"
#include "engine/GeneralLog.h"
#include "engine/MineModelFixture.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/CellEditing.h"
#include "support/GlobalsScope.h"
#include "support/Rows.h"
#include "support/TempDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbFields.h"
#include "widgets/FieldSearchDialog.h"
#include "widgets/PageControl.h"
#include "widgets/PropertySheet.h"
#include "widgets/StatusPanels.h"

namespace quarnel {
namespace {

// The window on a new database, opened as the program opens it.
class ProjectFormTest : public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  void TearDown() override {
    closeDatabaseTables(tdb.db, mineData, projects);
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }
  void open() {
    openDatabaseTables(tdb.db, mineData, projects);
    form.AttachData(mineData, projects);
  }
  void addProject(const QString& name) {
    projects.ProjectT.append();
    setText(projects.ProjectT, "ProjectName", name);
    projects.ProjectT.post();
  }
  void addSeam(const QString& name) {
    projects.SeamT.append();
    setText(projects.SeamT, "SeamName", name);
    projects.SeamT.post();
  }
  QString panel(int place) const { return form.StatusBar1->text(place); }
  QStringList rows(const QString& sql) { return test::rows(tdb.folder, sql); }

  // The window reads its kept state when made: a registry of the test's own comes first.
  struct RegistryScope {
    QTemporaryDir dir;
    RegistryScope() { setRegistryFolderForTesting(dir.filePath(QStringLiteral("registry"))); }
    ~RegistryScope() { setRegistryFolderForTesting({}); }
  };

  test::GlobalsScope globals;
  RegistryScope registry;
  test::TempProjectDatabase tdb;
  TQuarnelDataForm mineData{tdb.db};
  TProjectDataForm projects{tdb.db, mineData};
  TProjectForm form;
  ScriptedPrompt prompt;
};

TEST_F(ProjectFormTest, PagesNeedAProjectThenASeam) {
  EXPECT_EQ(form.OuterPC->currentIndex(), 0);
  EXPECT_EQ(panel(TProjectForm::HintPanel), QStringLiteral("Add Projects"));
  prompt.expect(PromptKind::Error, QStringLiteral("PR20. Need to add a project"));
  form.OuterPC->setCurrentIndex(1);
  EXPECT_EQ(form.OuterPC->currentIndex(), 0);

  addProject(QStringLiteral("Big Stone Gap"));
  form.OuterPC->setCurrentIndex(1);
  ASSERT_EQ(form.OuterPC->currentIndex(), 1);
  EXPECT_EQ(form.InnerPC->currentIndex(), 0);
  EXPECT_EQ(panel(TProjectForm::HintPanel), QStringLiteral("Add Seams"));
  EXPECT_EQ(panel(TProjectForm::ProjectPanel), QStringLiteral("Big Stone Gap/"));

  // A project without seams: the areas sub-page is refused, and the sheets still get five
  // columns on the way.
  prompt.expect(PromptKind::Error, QStringLiteral("PR21. Need to add a coal seam"));
  form.InnerPC->setCurrentIndex(1);
  EXPECT_EQ(form.InnerPC->currentIndex(), 0);
  EXPECT_EQ(form.AreaSheet->recordColumns(), 5);

  // A seam typed and not posted is posted by the page change.
  projects.SeamT.append();
  setText(projects.SeamT, "SeamName", QStringLiteral("Taggart"));
  form.InnerPC->setCurrentIndex(1);
  EXPECT_EQ(form.InnerPC->currentIndex(), 1);
  EXPECT_EQ(panel(TProjectForm::HintPanel), QStringLiteral("Add Areas to a Seam"));
  EXPECT_EQ(rows(QStringLiteral("SELECT SeamName FROM Seam")), QStringList{"Taggart"});
  EXPECT_EQ(form.AreaSheet->recordColumns(), 5);
  EXPECT_EQ(form.NumColumnsEdit->text(), QStringLiteral("1"));
  projects.SeamT.first();  // a scroll shows the project and seam
  EXPECT_EQ(panel(TProjectForm::ProjectPanel), QStringLiteral("Big Stone Gap \\ Taggart"));
}

// The seam notes and status panel 1 show the current project's own seam at every step: while a
// project is inserted and after it is posted (no seam yet), after a seam is posted, and back on
// an earlier project.
TEST_F(ProjectFormTest, NotesAndStatusShowTheCurrentProjectsOwnSeam) {
  addProject(QStringLiteral("Stockton Project"));
  projects.SeamT.append();
  setText(projects.SeamT, "SeamName", QStringLiteral("Stockton"));
  setText(projects.SeamT, "SeamMemo", QStringLiteral("Stockton coal: 3 to 4.5 ft"));
  projects.SeamT.post();
  const auto seamNotes = [this] { return form.SeamNotes->toPlainText(); };
  EXPECT_EQ(seamNotes(), QStringLiteral("Stockton coal: 3 to 4.5 ft"));
  EXPECT_EQ(panel(TProjectForm::ProjectPanel), QStringLiteral("Stockton Project \\ Stockton"));

  projects.ProjectT.append();
  EXPECT_EQ(seamNotes(), QString());
  EXPECT_EQ(panel(TProjectForm::ProjectPanel), QStringLiteral(" \\ "));
  setText(projects.ProjectT, "ProjectName", QStringLiteral("Audit Project"));
  projects.ProjectT.post();
  EXPECT_EQ(seamNotes(), QString());
  EXPECT_EQ(panel(TProjectForm::ProjectPanel), QStringLiteral("Audit Project \\ "));

  projects.SeamT.append();
  setText(projects.SeamT, "SeamName", QStringLiteral("Lower Kittanning"));
  setText(projects.SeamT, "SeamMemo", QStringLiteral("Lower Kittanning: 2 ft"));
  projects.SeamT.post();
  EXPECT_EQ(panel(TProjectForm::ProjectPanel), QStringLiteral("Audit Project \\ Lower Kittanning"));
  EXPECT_EQ(seamNotes(), QStringLiteral("Lower Kittanning: 2 ft"));

  projects.ProjectT.first();
  EXPECT_EQ(panel(TProjectForm::ProjectPanel), QStringLiteral("Stockton Project \\ Stockton"));
  EXPECT_EQ(seamNotes(), QStringLiteral("Stockton coal: 3 to 4.5 ft"));
}

// The window titles its grids' columns on its own views: the fields' labels, which every other
// window's grids show, stay the schema's.
TEST_F(ProjectFormTest, ColumnTitlesOfItsGridsAreItsOwn) {
  addProject(QStringLiteral("Stockton Project"));
  const QAbstractItemModel* grid = form.ProjectGrid->model();
  QStringList titles;
  for (int c = 0; c < grid->columnCount(); ++c)
    if (!form.ProjectGrid->isColumnHidden(c))
      titles << grid->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles, (QStringList{"Project Name", "Date", "Less Than Heading"}));
  // The schema gives the date no label: other views show the field's name.
  EXPECT_EQ(projects.ProjectT.fieldByName(QStringLiteral("ProjectDate")).displayLabel(), QString());
}

// A window made after the database is open shows the notes of the current project and seam at
// once, before anything moves.
TEST_F(ProjectFormTest, NotesShowAtOnceInAWindowMadeAfterTheData) {
  closeDatabaseTables(tdb.db, mineData, projects);
  SqlConnection& c = tdb.db.connection();
  const qint64 project =
      insertRow(c, QStringLiteral("Project"),
                {{"ProjectName", "Stockton Project"}, {"ProjectMemo", "Leases signed in 2003"}});
  insertRow(c, QStringLiteral("Seam"),
            {{"ProjectID", project},
             {"SeamName", "Stockton"},
             {"SeamMemo", "Stockton coal: 3 to 4.5 ft"}});
  openDatabaseTables(tdb.db, mineData, projects);

  TProjectForm later;
  later.AttachData(mineData, projects);
  later.show();
  EXPECT_EQ(later.ProjectNotes->toPlainText(), QStringLiteral("Leases signed in 2003"));
  EXPECT_EQ(later.SeamNotes->toPlainText(), QStringLiteral("Stockton coal: 3 to 4.5 ft"));
}

// F1 shows the topic that "Help on Topic" shows, on each page.
TEST_F(ProjectFormTest, F1ShowsTheHelpTopicOfThePageShown) {
  addProject(QStringLiteral("Stockton Project"));
  addSeam(QStringLiteral("Stockton"));
  test::HelpKeys help;
  std::vector<std::optional<int>> byMenu, byF1;
  const auto ask = [&] {
    byMenu.push_back(help.topic(form.HelpOnTopic1));
    byF1.push_back(help.f1(form));
  };
  ask();
  form.OuterPC->setCurrentIndex(1);
  ask();
  form.InnerPC->setCurrentIndex(1);
  ask();
  EXPECT_EQ(byMenu, (std::vector<std::optional<int>>{23, 24, 25}));
  EXPECT_EQ(byF1, byMenu);
}

// "Hurdle Rate:" shows the percent as "##.##%" and takes a typed figure with or without the sign.
TEST_F(ProjectFormTest, HurdleRateShowsAsAPercent) {
  addProject(QStringLiteral("P"));
  addSeam(QStringLiteral("S"));
  const struct {
    double stored;
    const char* shown;
  } cases[] = {{12, "12%"}, {12.5, "12.5%"}, {8.125, "8.13%"}, {-2, "-2%"}, {0, "0%"}};
  for (const auto& c : cases) {
    projects.SeamT.edit();
    setNum(projects.SeamT, "HurdleRate", c.stored);
    projects.SeamT.post();
    EXPECT_EQ(form.HurdleRateEdit->text(), QLatin1String(c.shown)) << c.stored;
  }
  for (const auto& [typed, stored] : {std::pair{"14.25%", "14.25"}, std::pair{"9.5 ", "9.5"}}) {
    form.HurdleRateEdit->selectAll();
    QTest::keyClicks(form.HurdleRateEdit, QLatin1String(typed));
    QTest::keyClick(form.HurdleRateEdit, Qt::Key_Return);
    projects.SeamT.post();
    EXPECT_EQ(rows(QStringLiteral("SELECT HurdleRate FROM Seam")), QStringList{stored}) << typed;
  }
}

TEST_F(ProjectFormTest, ActivationPurgesOrphanedSeamsAndAreas) {
  addProject(QStringLiteral("P"));
  addSeam(QStringLiteral("Kept"));
  const int seam = integer(projects.SeamT, "SeamID");
  test::insertRow(tdb.db, "Area", {{"SeamID", seam}, {"AreaName", "kept"}});
  test::insertRow(tdb.db, "Area", {{"AreaName", "no seam"}});
  test::insertRow(tdb.db, "Area", {{"SeamID", -3}, {"AreaName", "negative seam"}});
  test::insertRow(tdb.db, "Seam", {{"SeamName", "no project"}});
  form.FormActivate();
  EXPECT_EQ(rows(QStringLiteral("SELECT AreaName FROM Area")), QStringList{"kept"});
  EXPECT_EQ(rows(QStringLiteral("SELECT SeamName FROM Seam")), QStringList{"Kept"});
}

TEST_F(ProjectFormTest, NumberOfColumnsStaysWithinOneToFive) {
  for (int i = 0; i < 6; ++i) form.NumColUpClick();
  EXPECT_EQ(form.NumColumnsEdit->text(), QStringLiteral("5"));
  EXPECT_EQ(form.AreaSheet->recordColumns(), 5);
  EXPECT_EQ(form.AreaSortSheet->recordColumns(), 5);
  for (int i = 0; i < 6; ++i) form.NumColDownClick();
  EXPECT_EQ(form.NumColumnsEdit->text(), QStringLiteral("1"));
  EXPECT_EQ(form.AreaSheet->recordColumns(), 1);

  // The box's text is kept for the next run of the program.
  form.NumColUpClick();
  form.NumColUpClick();
  TProjectForm next;
  EXPECT_EQ(next.NumColumnsEdit->text(), QStringLiteral("3"));
}

TEST_F(ProjectFormTest, AreaSheetShowsRecordsSideBySideAndEditsTheCurrentOne) {
  addProject(QStringLiteral("P"));
  addSeam(QStringLiteral("S"));
  for (const char* name : {"North", "Middle", "South"}) {
    projects.AreaT.append();
    setText(projects.AreaT, "AreaName", QString::fromLatin1(name));
    projects.AreaT.post();
  }
  projects.AreaT.first();
  form.NumColUpClick();
  form.NumColUpClick();
  PropertySheet& sheet = *form.AreaSheet;
  EXPECT_EQ(sheet.currentColumn(), 1);
  const QModelIndex name2 = sheet.indexOf(QStringLiteral("AreaName"), 2);
  EXPECT_EQ(sheet.model()->data(name2).toString(), QStringLiteral("Middle"));
  EXPECT_EQ(sheet.model()->headerData(1, Qt::Horizontal).toString(),
            QStringLiteral("\u25B6 North"));
  // Only the current record's column is editable.
  EXPECT_FALSE(sheet.model()->flags(name2) & Qt::ItemIsEditable);
  const QModelIndex acres = sheet.indexOf(QStringLiteral("Area"), 1);
  ASSERT_TRUE(sheet.model()->flags(acres) & Qt::ItemIsEditable);
  EXPECT_TRUE(sheet.model()->setData(acres, QStringLiteral("120.5")));
  projects.AreaT.post();
  EXPECT_EQ(rows(QStringLiteral("SELECT Area FROM Area WHERE AreaName = 'North'")),
            QStringList{"120.5"});
  // Lookup names are picked, not typed.
  EXPECT_FALSE(sheet.model()->flags(sheet.indexOf(QStringLiteral("ModelName"), 1)) &
               Qt::ItemIsEditable);
  // The last record current: the columns follow it.
  projects.AreaT.last();
  EXPECT_EQ(sheet.currentColumn(), 3);
  form.NumColDownClick();
  form.NumColDownClick();
  EXPECT_EQ(sheet.currentColumn(), 1);
  EXPECT_EQ(sheet.shownText(QStringLiteral("AreaName")), QStringLiteral("South"));
}

// The rows of "Mining Data" show their figures as the group's heading does, while an edit
// starts from the value as stored.
TEST_F(ProjectFormTest, AreaSheetRowsShowTheirFiguresAsTheirGroupHeadingDoes) {
  addProject(QStringLiteral("P"));
  addSeam(QStringLiteral("S"));
  projects.AreaT.append();
  setText(projects.AreaT, "AreaName", QStringLiteral("North"));
  setNum(projects.AreaT, "Area", 5223.70967741935);
  setNum(projects.AreaT, "OrgTonsCoal", 1234567.891);
  setNum(projects.AreaT, "Partings", 12.5);
  projects.AreaT.post();
  PropertySheet& sheet = *form.AreaSheet;
  const auto shown = [&](const char* field, int role = Qt::DisplayRole) {
    return sheet.model()
        ->data(sheet.indexOf(QString::fromLatin1(field), sheet.currentColumn()), role)
        .toString();
  };
  const QString heading = shown("MineDataInfo");
  for (const auto& [field, text] :
       {std::pair{"Area", "5,223.71"}, std::pair{"OrgTonsCoal", "1,234,567.89"},
        std::pair{"Partings", "12.50"}}) {
    EXPECT_EQ(shown(field), QString::fromLatin1(text)) << field;
    EXPECT_TRUE(heading.contains(QString::fromLatin1(text))) << heading.toStdString();
  }
  EXPECT_EQ(shown("Area", Qt::EditRole), QStringLiteral("5223.70967741935"));
}

// At the window's size the area sheet shows every caption, record name and value whole: five
// records that need more than the width scroll sideways rather than being cut, and one record
// takes the whole width.
TEST_F(ProjectFormTest, AreaSheetColumnsShowTheirTextsWhole) {
  addProject(QStringLiteral("Dodaruzi Ridge Reserve"));
  addSeam(QStringLiteral("Stockton"));
  for (int i = 1; i <= 5; ++i) {
    projects.AreaT.append();
    setText(projects.AreaT, "AreaName", QStringLiteral("STK-0%1 Laurel Fork of Spruce Run").arg(i));
    setText(projects.AreaT, "Geo_Location", QStringLiteral("West Virginia - Boone County"));
    projects.AreaT.post();
  }
  projects.AreaT.first();
  form.show();
  form.OuterPC->setCurrentIndex(1);
  form.InnerPC->setCurrentIndex(1);
  QCoreApplication::processEvents();
  PropertySheet& sheet = *form.AreaSheet;
  ASSERT_EQ(sheet.recordColumns(), 5);
  QHeaderView* header = sheet.header();
  // What the texts of a column need (public on the base view).
  const auto needed = [&](int c) {
    return static_cast<QAbstractItemView&>(sheet).sizeHintForColumn(c);
  };
  EXPECT_GE(header->sectionSize(0), needed(0));
  for (int c = 1; c <= 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c));
    EXPECT_GE(header->sectionSize(c), needed(c));
  }
  EXPECT_GT(sheet.horizontalScrollBar()->maximum(), 0);
  // The current record, scrolled to, is in view.
  projects.AreaT.last();
  QCoreApplication::processEvents();
  ASSERT_EQ(sheet.currentColumn(), 5);
  EXPECT_LE(header->sectionViewportPosition(5) + header->sectionSize(5), sheet.viewport()->width());
  EXPECT_GE(header->sectionViewportPosition(5), 0);
  // Scrolled sideways, the captions stay in view over the records, row for row.
  ASSERT_GT(sheet.horizontalScrollBar()->value(), 0);
  QTreeView* captions = sheet.captionColumn();
  ASSERT_TRUE(captions->isVisible()) << "the captions scrolled out of view";
  const QModelIndex caption = sheet.indexOf(QStringLiteral("AreaName"), 5).siblingAtColumn(0);
  ASSERT_TRUE(caption.isValid());
  const QRect shown(captions->viewport()->mapTo(&sheet, captions->visualRect(caption).topLeft()),
                    captions->visualRect(caption).size());
  const QPoint row = sheet.viewport()->mapTo(&sheet, sheet.visualRect(caption).topLeft());
  EXPECT_EQ(shown.top(), row.y());
  EXPECT_GE(shown.left(), 0);
  EXPECT_GE(shown.width(), sheet.visualRect(caption).width()) << "the caption is cut";
  EXPECT_EQ(captions->indexAt(captions->visualRect(caption).center()), caption);
  // Back to an earlier record: it shows beside the captions, not under them, and no record
  // shows a sliver of its values beside the captions.
  for (int c = 4; c >= 2; --c) {
    SCOPED_TRACE(c);
    projects.AreaT.prior();
    QCoreApplication::processEvents();
    ASSERT_EQ(sheet.currentColumn(), c);
    const int edge = captions->isVisible() ? captions->width() : header->sectionSize(0);
    EXPECT_GE(header->sectionViewportPosition(c), edge);
    for (int other = 1; other < c; ++other) {
      const int right = header->sectionViewportPosition(other) + header->sectionSize(other);
      EXPECT_TRUE(right <= edge) << "record " << other << " shows beside the captions";
    }
  }

  form.NumColUpClick();  // the box said 1 while the page showed five records
  form.NumColDownClick();
  ASSERT_EQ(sheet.recordColumns(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), sheet.viewport()->width());
  EXPECT_EQ(sheet.horizontalScrollBar()->maximum(), 0);
  form.hide();
}

TEST_F(ProjectFormTest, SortedViewsAreReadOnlyAndTheEditableViewComesBack) {
  appFolders().SqlFolder = QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../programdata/Quillmere/Quarnel/SQL/");
  addProject(QStringLiteral("P"));
  addSeam(QStringLiteral("S"));
  for (const char* name : {"Bravo", "Charlie", "Alpha"}) {
    projects.AreaT.append();
    setText(projects.AreaT, "AreaName", QString::fromLatin1(name));
    projects.AreaT.post();
  }
  form.SortByClick(4);  // by name
  EXPECT_FALSE(form.AreaSortSheet->isHidden());
  EXPECT_TRUE(form.AreaSheet->isHidden());
  projects.AreaQ2.first();
  EXPECT_EQ(text(projects.AreaQ2, "AreaName"), QStringLiteral("Alpha"));
  const QModelIndex name =
      form.AreaSortSheet->indexOf(QStringLiteral("AreaName"), form.AreaSortSheet->currentColumn());
  EXPECT_FALSE(form.AreaSortSheet->model()->flags(name) & Qt::ItemIsEditable);
  for (int i = 1; i <= 5; ++i) {
    form.SortByClick(i);
    EXPECT_EQ(projects.AreaQ2.recordCount(), 3) << i;
  }
  form.SortByClick(0);
  EXPECT_FALSE(form.AreaSheet->isHidden());
  EXPECT_TRUE(form.AreaSortSheet->isHidden());

  // A sort file that cannot be read: its error, and the editable sheet stays.
  appFolders().SqlFolder = QStringLiteral("/nonexistent/");
  prompt.expect(PromptKind::Error, QStringLiteral("AreaQ2MMSort.SQL"));
  form.SortByClick(1);
  EXPECT_FALSE(form.AreaSheet->isHidden());
}

// "Edit/Add Tax Table" and "Edit/Add Haul Table" post the pending edits and show the mine-data
// window on the tax-table or haul-cost entry page, from the areas sub-page only.
TEST_F(ProjectFormTest, TaxAndHaulButtonsOpenTheMineDataWindowOnTheirPage) {
  AppInstances& in = instances();
  const AppInstances kept = in;
  TMineDataForm mineDataForm;
  in.QuarnelDataForm = &mineData;
  in.MineDataForm = &mineDataForm;
  addProject(QStringLiteral("P"));
  addSeam(QStringLiteral("S"));
  projects.AreaT.append();
  setText(projects.AreaT, "AreaName", QStringLiteral("North"));
  projects.AreaT.post();

  // From the seams sub-page the edits are posted and nothing is shown.
  form.OuterPC->setCurrentIndex(1);
  projects.AreaT.edit();
  setText(projects.AreaT, "AreaName", QStringLiteral("typed"));
  form.EditTaxTableClick();
  EXPECT_FALSE(mineDataForm.isVisible());
  EXPECT_EQ(rows(QStringLiteral("SELECT AreaName FROM Area")), QStringList{"typed"});

  form.InnerPC->setCurrentIndex(1);
  struct Case {
    QPushButton* button;
    int page;
    const char* title;
  };
  for (const Case& c :
       {Case{form.EditTaxBtn, 2, "Tax Data Entry"}, Case{form.EditHaulBtn, 0, "Haul Cost Entry"}}) {
    SCOPED_TRACE(c.title);
    mineDataForm.hide();
    projects.AreaT.edit();
    setText(projects.AreaT, "AreaName", QString::fromLatin1(c.title));
    c.button->click();
    EXPECT_TRUE(mineDataForm.isVisible());
    EXPECT_EQ(mineDataForm.ActivePage(), c.page);
    EXPECT_EQ(mineDataForm.TitleCaption->text(), QLatin1String(c.title));
    EXPECT_EQ(rows(QStringLiteral("SELECT AreaName FROM Area")), QStringList{c.title});
  }
  in = kept;
}

// The outer page tabs show as the Setup window's "Use Dialog Tabs" says at each activation;
// the mine-model window's box does not decide them.
TEST_F(ProjectFormTest, OuterTabsFollowTheSetupWindowsChoice) {
  EXPECT_TRUE(form.OuterPC->tabsVisible());
  TSetupForm setup;
  instances().SetupForm = &setup;
  setup.UseDialogsTabsCB->setChecked(true);
  for (bool on : {false, true}) {
    setup.UseDialogTabsCB->setChecked(on);
    form.FormActivate();
    EXPECT_EQ(form.OuterPC->tabsVisible(), on);
    EXPECT_TRUE(form.InnerPC->tabsVisible());
  }
  instances().SetupForm = nullptr;
}

// The seam and area navigators filter and locate through the program's modal windows, each
// starting on its list's name field, and keep a bookmark.
TEST_F(ProjectFormTest, SeamAndAreaNavigatorsFilterLocateAndKeepABookmark) {
  addProject(QStringLiteral("P"));
  for (const char* name : {"Taggart", "Pocahontas", "Tiller"}) addSeam(QString::fromLatin1(name));
  for (const char* name : {"North", "Middle", "Nelson"}) {
    projects.AreaT.append();
    setText(projects.AreaT, "AreaName", QString::fromLatin1(name));
    projects.AreaT.post();
  }
  using Nav = DatasetNavigator;
  struct Step {
    Nav* nav;
    Dataset* ds;
    Nav::Button button;
    const char* field;  // the field the dialog starts on
    const char* typed;
    int rows;
    const char* current;
  };
  const std::vector<Step> steps{
      // A filter keeps the current row when it still shows it.
      {form.AreaNav, &projects.AreaT, Nav::FilterDialog, "AreaName", "N", 2, "Nelson"},
      {form.AreaNav, &projects.AreaT, Nav::LocateDialog, "AreaName", "nor", 2, "North"},
      {form.SeamNav, &projects.SeamT, Nav::FilterDialog, "SeamName", "T", 2, "Tiller"},
      {form.SeamNav, &projects.SeamT, Nav::LocateDialog, "SeamName", "tag", 2, "Taggart"},
      {form.SeamNav, &projects.SeamT, Nav::FilterDialog, "SeamName", "", 3, "Taggart"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.field) + " " + s.typed);
    bool ran = false;
    setModalRunner([&](QDialog& d) {
      auto& dialog = dynamic_cast<FieldSearchDialog&>(d);
      EXPECT_EQ(dialog.FieldCombo->currentText(), QLatin1String(s.field));
      dialog.ValueEdit->setText(QLatin1String(s.typed));
      ran = true;
      return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_TRUE(s.nav->doAction(s.button));
    EXPECT_TRUE(ran);
    EXPECT_EQ(s.ds->recordCount(), s.rows);
    EXPECT_EQ(text(*s.ds, s.field), QLatin1String(s.current));
  }
  setModalRunner({});
  ASSERT_TRUE(form.SeamNav->doAction(DatasetNavigator::SetBookmark));
  projects.SeamT.last();
  ASSERT_TRUE(form.SeamNav->doAction(DatasetNavigator::GotoBookmark));
  EXPECT_EQ(text(projects.SeamT, "SeamName"), QStringLiteral("Taggart"));
}

TEST_F(ProjectFormTest, ToolsMenuNeedsAProject) {
  prompt.expect(PromptKind::Information, QStringLiteral("You must have a project"));
  form.ToolsMenuPopup();
  EXPECT_FALSE(form.ImportCsv1->isEnabled());
  EXPECT_FALSE(form.ExportAreas1->isEnabled());
  EXPECT_TRUE(form.AreaReview1->isEnabled());
  addProject(QStringLiteral("P"));
  form.ToolsMenuPopup();
  for (QAction* a : {form.ImportCsv1, form.ImportDbf1, form.ExportAreas1})
    EXPECT_TRUE(a->isEnabled());
  // Export without areas says so.
  prompt.expect(PromptKind::Information, QStringLiteral("To export you must need to add Area"));
  form.ExportAreasClick();
}

TEST_F(ProjectFormTest, DeleteAllAreasAsksFirst) {
  addProject(QStringLiteral("P"));
  addSeam(QStringLiteral("S"));
  for (int i = 0; i < 3; ++i) {
    projects.AreaT.append();
    projects.AreaT.post();
  }
  prompt.expect(PromptKind::Warning, QStringLiteral("Project: P\rSeam:    S?"),
                PromptAnswer::Cancel);
  form.DeleteAllAreasClick();
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Area")), QStringList{"3"});
  prompt.expect(PromptKind::Warning, QStringLiteral("Do you want to DELETE all areas from"));
  form.DeleteAllAreasClick();
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Area")), QStringList{"0"});
}

// A seam of 50,000 areas: a name typed into the area list's row 30,001 through its editor
// and posted moves no row but that one. The list keeps its scroll position, current cell and
// selection, and the cursor stays on the area.
TEST_F(ProjectFormTest, AnAreaPostedInABigListKeepsScrollSelectionAndCurrentCell) {
  constexpr int kAreas = 50000;
  constexpr int kRow = 30000;
  closeDatabaseTables(tdb.db, mineData, projects);
  SqlConnection& c = tdb.db.connection();
  c.exec(QStringLiteral("BEGIN"));
  c.execute(QStringLiteral("INSERT INTO Project (ProjectName) VALUES ('Big')"));
  const qint64 project = c.lastInsertRowId();
  c.execute(QStringLiteral("INSERT INTO Seam (ProjectID, SeamName) VALUES (?, 'Wide')"), {project});
  const qint64 seam = c.lastInsertRowId();
  SqlStatement insert(c, QStringLiteral("INSERT INTO Area (SeamID, ProjectID, AreaName, Area, "
                                        "OrgTonsCoal, MMID, TaxID, HaulID) "
                                        "VALUES (?, ?, ?, 120, 2e6, 0, 1, 1)"));
  for (int a = 0; a < kAreas; ++a) {
    insert.bind(1, seam);
    insert.bind(2, project);
    insert.bind(3, QVariant(QStringLiteral("Area %1").arg(a + 1)));
    insert.step();
    insert.reset();
  }
  c.exec(QStringLiteral("COMMIT"));
  open();
  form.resize(1260, 760);
  ASSERT_TRUE(test::showActive(form));
  form.OuterPC->setCurrentIndex(1);
  form.InnerPC->setCurrentIndex(1);
  ASSERT_EQ(form.InnerPC->currentIndex(), 1);
  DataGrid& grid = *form.AreaList;
  QAbstractItemModel& model = *grid.model();
  ASSERT_EQ(model.rowCount(), kAreas);
  const int nameColumn = grid.datasetModel()->columnOf(
      fieldIndex(projects.AreaT, *projects.AreaT.findField(QStringLiteral("AreaName"))));
  const QModelIndex cell = model.index(kRow, nameColumn);
  grid.setCurrentIndex(cell);
  grid.scrollTo(cell, QAbstractItemView::PositionAtCenter);
  test::settle(50);
  ASSERT_EQ(projects.AreaT.recNo(), kRow + 1);
  const int scrolled = grid.verticalScrollBar()->value();
  const QModelIndexList selected = grid.selectionModel()->selectedIndexes();
  ASSERT_GT(scrolled, 0);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

  test::enterIntoCell(grid, cell, QStringLiteral("Renamed area"));
  test::settle(50);
  ASSERT_EQ(projects.AreaT.state(), DatasetState::Edit);
  ASSERT_TRUE(form.AreaNav->doAction(DatasetNavigator::Post));
  test::settle(50);

  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(grid.verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(grid.currentIndex(), cell);
  EXPECT_EQ(grid.selectionModel()->selectedIndexes(), selected);
  EXPECT_EQ(projects.AreaT.recNo(), kRow + 1);
  EXPECT_EQ(cell.data().toString(), QStringLiteral("Renamed area"));
  EXPECT_EQ(rows(QStringLiteral("SELECT AreaName FROM Area WHERE AreaID = %1").arg(kRow + 1)),
            QStringList{"Renamed area"});
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// A new user on a new database that holds only mine data: a project, a seam and three areas
// typed in the window, their tables picked, and all three valued by the DCF Calculator's run.
class NewUserTest : public ProjectFormTest {
 protected:
  void SetUp() override {
    appState().firstActivationDone = true;  // crew and equipment costs are computed
    models = test::buildCalculatorModels(build);
    open();
  }
  void TearDown() override {
    setModalRunner({});
    ProjectFormTest::TearDown();
  }
  // Answers the picker: the row of this key, then Ok.
  void pickNext(int key) {
    setModalRunner([this, key](QDialog& d) {
      auto& picker = dynamic_cast<TTaxHaulMMSelectForm&>(d);
      picker.FormActivate();
      EXPECT_TRUE(projects.PTableT.locate(picker.KeyField, {key}));
      picker.OkBtnClick();
      return int(QDialog::Accepted);
    });
  }
  void typeIntoSheet(const char* field, const QVariant& value) {
    const QModelIndex at =
        form.AreaSheet->indexOf(QString::fromLatin1(field), form.AreaSheet->currentColumn());
    ASSERT_TRUE(form.AreaSheet->model()->setData(at, value)) << field;
  }

  test::MineModelBuilder build{tdb.db};
  test::CalculatorModels models;
};

TEST_F(NewUserTest, EntersAProjectASeamAndThreeAreasAndValuesThem) {
  TTaxHaulMMSelectForm picker(mineData, projects);
  instances().TaxHaulMMSelectForm = &picker;

  ASSERT_TRUE(form.ProjectNav->doAction(DatasetNavigator::Insert));
  setText(projects.ProjectT, "ProjectName", QStringLiteral("Big Stone Gap"));
  ASSERT_TRUE(form.ProjectNav->doAction(DatasetNavigator::Post));
  form.OuterPC->setCurrentIndex(1);
  ASSERT_TRUE(form.SeamNav->doAction(DatasetNavigator::Insert));
  setText(projects.SeamT, "SeamName", QStringLiteral("Taggart"));
  for (const auto& [field, value] :
       {std::pair{"MinedCoalDensity", 1800}, std::pair{"MinedPartingDensity", 2000},
        std::pair{"HurdleRate", 12}}) {
    const QModelIndex at = form.SeamSheet->indexOf(QString::fromLatin1(field), 1);
    if (at.isValid())
      EXPECT_TRUE(form.SeamSheet->model()->setData(at, value)) << field;
    else
      setNum(projects.SeamT, field, value);
  }
  ASSERT_TRUE(form.SeamNav->doAction(DatasetNavigator::Post));
  form.InnerPC->setCurrentIndex(1);
  ASSERT_EQ(form.InnerPC->currentIndex(), 1);

  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(form.AreaNav->doAction(DatasetNavigator::Insert));
    const double tons = (1.5 + i * 0.25) * test::CalculatorFixture::kCmTonsPerLpu;
    const double acres = tons / (4.5 * 1800);
    typeIntoSheet("AreaName", QStringLiteral("Area %1").arg(i + 1));
    typeIntoSheet("Area", acres);
    typeIntoSheet("OrgTonsCoal", tons);
    typeIntoSheet("Partings", acres * 0.5 * 2000);
    typeIntoSheet("MineLife", 20);
    typeIntoSheet("Geo_Location", QStringLiteral("37.0N 82.6W"));
    pickNext(models.tax);
    form.TaxPickerClick();
    pickNext(models.haul);
    form.HaulPickerClick();
    pickNext(models.continuousMiner);
    form.MineModelPickerClick();
    EXPECT_GT(num(projects.AreaT, "CostPerTon"), 0) << i;
    EXPECT_EQ(form.AreaSheet->shownText(QStringLiteral("ModelName")),
              QStringLiteral("Continuous miner"));
  }
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Area")), QStringList{"3"});
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Area WHERE TaxID = %1 AND HaulID = %2 AND "
                                "MMID = %3 AND CostPerTon > 0")
                     .arg(models.tax)
                     .arg(models.haul)
                     .arg(models.continuousMiner)),
            QStringList{"3"});

  TDCFReportLog reportLog{projects.AreaSmall1T};
  QTemporaryDir logs;
  TGeneralLog generalLog{logs.path()};
  TDCFCalculatorRun run(mineData, projects, reportLog, generalLog);
  run.CalculateAllAreas();
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Area WHERE Calculated")), QStringList{"3"});
  instances().TaxHaulMMSelectForm = nullptr;
}

}  // namespace
}  // namespace quarnel
