// The reports window: its DCF commands on the shared template runner, the filter status, the
// cost type and the chart it opens.
#include <QChart>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "AppFixture.h"
#include "app/HelpKeys.h"
#include "app/ModalWindow.h"
#include "app/RaveReportForm.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/DatasetModel.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"
#include "reports/ChartingForm.h"
#include "reports/DCFReportsForm.h"
#include "reports/MMReport.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "reports/SummarySetupForm.h"
#include "support/Rows.h"
#include "support/TempDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/StatusPanels.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// Fixture holding a temporary project database with one project, seam, area, DCF row, region and
// mine model. Previews are captured into a vector instead of being shown, and a reports window is
// bound to the mine and project data forms.
class RaveReportFormTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The trailing slash lets template file names be appended directly, as in templates + name +
    // ".rtm".
    templates = dir.filePath(QStringLiteral("templates")) + u'/';
    // Each of the three cash-flow templates prints its own name in a text item, so a preview's
    // text shows which template was loaded. Its four empty labels are the places the runner fills
    // with the window's titles and captions.
    for (const char* name : {"CashFlow", "CashFlowLW", "CashFlowTSD"})
      writeFile(
          templates + name + ".rtm",
          QStringLiteral("report \"%1\"\nband title height 0.6\n  text \"%1\" at 0 0\n"
                         "  label ppLabel2 \"\" at 0 0.15\n  label ppLabel3 \"\" at 0 0.3\n"
                         "  label ppLabel4 \"\" at 3 0.15\n  label ppLabel5 \"\" at 3 0.3\nend\n")
              .arg(QLatin1String(name))
              .toUtf8());
    // Every print in these tests reads its templates from this folder, so it is set before the
    // window exists.
    appFolders().ReportTemplatesFolder = templates;
    auto& conn = database.db.connection();
    const qint64 project = insertRow(conn, "Project", {{"ProjectName", "North"}});
    // The seam carries both in-place (Sulfur, Ash, BTU) and sold quality values; the first test
    // checks that both sets land in the Area row.
    seam = insertRow(conn, "Seam",
                     {{"ProjectID", project},
                      {"SeamName", "Herrin"},
                      {"Sulfur", 2.5},
                      {"Ash", 11},
                      {"BTU", 11800},
                      {"SulfurSold", 2.1},
                      {"AshSold", 9},
                      {"BTUSold", 12100}});
    // MineTypeID 8 is one of the types the first test's table maps to the CashFlowLW template.
    area = insertRow(
        conn, "Area",
        {{"ProjectID", project}, {"SeamID", seam}, {"AreaName", "A1"}, {"MineTypeID", 8}});
    // This DCF row links the seam to the area as its ResID.
    insertRow(conn, "DCFCal1", {{"SeamID", seam}, {"ResID", area}});
    const qint64 region = insertRow(conn, "Region", {{"RegionName", "Appalachia"}});
    insertRow(conn, "MineModel", {{"ModelName", "Room and pillar"}, {"RegionID", region}});
    // The mine data is opened before the project datasets that are read alongside it.
    mine.open();
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectPrefsT, &pd.ProjectT, &pd.SeamT,
                                                       &pd.AreaT, &pd.SummaryT})
      ds->open();
    // Registered before the window is built, so the window's DCF commands run on this fixture's
    // runner.
    instances().DCFReportsForm = &runner;
    // Previews are recorded instead of shown, so tests can search their text and count them.
    setReportPreviewHandler([this](const ReportDocument& doc) { previews.push_back(doc); });
    window = std::make_unique<TRaveReportForm>();
    window->Bind(mine, pd);
  }
  // The window is destroyed first, while the datasets it bound are still open. The global preview
  // and modal hooks are cleared so no later test calls into this fixture's captured pointers.
  void TearDown() override {
    window.reset();
    setReportPreviewHandler({});
    setModalRunner({});
    mine.close();
    AppTest::TearDown();
  }
  // Sets the current area's mine type and sets Calculated and LMUOk to the same flag. With false,
  // the yearly flow print is refused.
  void setArea(int type, bool calculated) {
    pd.AreaT.edit();
    pd.AreaT["MineTypeID"].setAsInteger(type);
    pd.AreaT["Calculated"].setAsBoolean(calculated);
    pd.AreaT["LMUOk"].setAsBoolean(calculated);
    pd.AreaT.post();
  }
  // "5. Set Filter for DCF Calculations" through a dialog that sets the filter text given.
  void filterDCFAreas(const char* filter) {
    // Replaces the filter dialog with one that applies the given filter to the areas dataset,
    // switches filtering on and reports acceptance.
    window->FilterDialog = [filter](Dataset& areas) {
      areas.setFilter(QString::fromLatin1(filter));
      areas.setFiltered(true);
      return true;
    };
    // Page 2 is the page these tests use for the DCF commands; the filter status is read from it.
    window->SelectPage(2);
    window->SetDCFFilterClick();
  }
  // After any yearly-flow print, successful or failed, the runner's DCF query and years table must
  // be left closed and unfiltered.
  void expectUndone() {
    for (Dataset* ds :
         {static_cast<Dataset*>(&pd.DCFCal1Q), static_cast<Dataset*>(&pd.DCFYears1T)}) {
      EXPECT_FALSE(ds->active()) << ds->name().toStdString();
      EXPECT_FALSE(ds->filtered()) << ds->name().toStdString();
    }
  }

  // Members are built in declaration order, and each of database, mine, pd and runner takes the
  // one before it, so this order must stay.
  TempProjectDatabase database;
  TQuarnelDataForm mine{database.db};
  TProjectDataForm pd{database.db, mine};
  TDCFReportsForm runner{mine, pd};
  // Kept in a unique_ptr so TearDown can destroy the window before the mine data is closed.
  std::unique_ptr<TRaveReportForm> window;
  std::vector<ReportDocument> previews;
  QString templates;
  // Row ids recorded by SetUp for later inserts and checks.
  qint64 seam = 0, area = 0;
};

TEST_F(RaveReportFormTest, YearlyFlowCopiesTheSeamQualityAndTakesTheTemplateOfTheMineType) {
  // Not calculated: refused, but the seam's quality is in the area already.
  setArea(8, false);
  // The refusal comes with an error box carrying this message constant.
  prompt.expect(PromptKind::Error, QString::fromLatin1(kNotCalculatedOrBelowOneLPU));
  EXPECT_FALSE(window->PrintDCFYearlyFlowClick());
  // Even when refused, the print has already copied the seam's quality into the area. Sold values
  // come from the ...Sold columns and in-place values from the plain ones, so Sulfur 2.5 becomes
  // SulfurInPlace 2.5.
  EXPECT_EQ(
      rows(database.folder, QStringLiteral("SELECT SulfurSold, AshSold, BTUSold, SulfurInPlace, "
                                           "AshInPlace, BTUInPlace FROM Area")),
      QStringList{"2.1|9|12100|2.5|11|11800"});
  // A refused print produces no preview.
  EXPECT_TRUE(previews.empty());

  // Maps each mine type to the template title its yearly flow must use. For example, types 7 and 8
  // both expect CashFlowLW.
  const struct {
    int type;
    const char* title;
  } cases[] = {{1, "CashFlow"},   {6, "CashFlow"},    {11, "CashFlow"},    {7, "CashFlowLW"},
               {8, "CashFlowLW"}, {9, "CashFlowTSD"}, {10, "CashFlowTSD"}, {12, "CashFlowTSD"}};
  // The labels of the shared runner's templates carry this window's titles and captions.
  window->Edit3->setText(QStringLiteral("Herrin reserve"));
  window->Edit4->setText(QStringLiteral("Spring study"));
  window->SummaryCaption = QStringLiteral("Caption");
  window->SummarySubCaption = QStringLiteral("Sub-caption");
  // For each type, the area is marked calculated, and exactly one preview must come out and name
  // the expected template.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    setArea(c.type, true);
    previews.clear();
    EXPECT_TRUE(window->PrintDCFYearlyFlowClick());
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(previews[0].findText(QString::fromLatin1(c.title)));
    for (const char* label : {"Herrin reserve", "Spring study", "Caption", "Sub-caption"})
      EXPECT_TRUE(previews[0].findText(QString::fromLatin1(label))) << label;
    // Each successful run must also leave the shared runner's cursors undone.
    expectUndone();
  }

  // A template that cannot be read: its box, and the cursors undone all the same.
  writeFile(templates + "CashFlowLW.rtm", "band detail Nowhere height 0.2\nend\n");
  // Type 8 selects CashFlowLW, which now holds a template that cannot be read.
  setArea(8, true);
  previews.clear();
  // The error box must name the template file.
  prompt.expect(PromptKind::Error, QStringLiteral("CashFlowLW.rtm"));
  EXPECT_FALSE(window->PrintDCFYearlyFlowClick());
  EXPECT_TRUE(previews.empty());
  expectUndone();
}

TEST_F(RaveReportFormTest, PrintMineModelTakesItsInputsFromThePageItRunsFrom) {
  auto& conn = database.db.connection();
  // Area inputs that a run from the DCF page must copy into the report.
  conn.exec(
      QStringLiteral("UPDATE Area SET TaxID = 3, HaulID = 4, AveThickCoalInches = 61.5, "
                     "AveThickParting = 7.25, Washed = 0"));
  conn.exec(QStringLiteral("UPDATE Seam SET MinedCoalDensity = 1800, MinedPartingDensity = 2400"));
  pd.AreaT.refresh();
  pd.SeamT.refresh();
  // Registered as the program's report, so the window fills this object.
  TMMReport report;
  report.MineData = &mine;
  instances().MMReport = &report;
  int asked = 0;
  // Counting the chooser's calls shows the run reached the output choice. The report's inputs are
  // already set by then, so they can be checked even though the choice is cancelled.
  setReportOutputChooser([&asked](ReportOutput*) {
    ++asked;
    return false;  // the user cancels the output choice: nothing runs
  });

  window->SelectPage(2);
  window->PrintMineModelClick();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(report.TaxID, 3);
  EXPECT_EQ(report.HaulID, 4);
  EXPECT_DOUBLE_EQ(report.AveThickCoal, 61.5);
  EXPECT_DOUBLE_EQ(report.AveThickParting, 7.25);
  EXPECT_DOUBLE_EQ(report.CoalDensity, 1800);
  EXPECT_DOUBLE_EQ(report.PartingDensity, 2400);
  EXPECT_TRUE(report.UseAreaValues);
  EXPECT_FALSE(report.Washed);
  // A run from page 2 asks for the whole report.
  EXPECT_EQ(report.ReportMode, WholeReport);

  // The mine-model page: the model's own values, washed, with no section row no tables.
  window->SelectPage(0);
  window->PrintMineModelClick();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(report.TaxID, 0);
  EXPECT_EQ(report.HaulID, 0);
  EXPECT_DOUBLE_EQ(report.AveThickCoal, 0);
  EXPECT_DOUBLE_EQ(report.CoalDensity, 0);
  EXPECT_FALSE(report.UseAreaValues);
  EXPECT_TRUE(report.Washed);

  setReportOutputChooser({});
  instances().MMReport = nullptr;
}

// F1 shows the topic that "Help on Topic" shows, on each page.
TEST_F(RaveReportFormTest, F1ShowsTheHelpTopicOfThePageShown) {
  HelpKeys help;
  std::vector<std::optional<int>> byMenu, byF1;
  // Pages 0 to 2 are compared through the menu item and through F1.
  for (int page = 0; page < 3; ++page) {
    window->SelectPage(page);
    byMenu.push_back(help.topic(window->HelpOnTopic1));
    byF1.push_back(help.f1(*window));
  }
  // The expected topic ids for pages 0, 1 and 2.
  EXPECT_EQ(byMenu, (std::vector<std::optional<int>>{20, 21, 22}));
  EXPECT_EQ(byF1, byMenu);
}

// The summary format lists are headed by the schema's label, also after the summary setup,
// which titles its own grid, has been opened and closed.
TEST_F(RaveReportFormTest, SummaryFormatListsKeepTheSchemasHeading) {
  // Finds each summary grid by object name and reads the header of its SummaryName column.
  const auto headings = [this] {
    QStringList out;
    for (const char* name : {"SummaryGrid1", "SummaryGrid2"}) {
      const DatasetModel* m =
          window->findChild<DataGrid*>(QString::fromLatin1(name))->datasetModel();
      const int column = m->columnOf(fieldIndex(pd.SummaryT, pd.SummaryT["SummaryName"]));
      out << m->headerData(column, Qt::Horizontal).toString();
    }
    return out;
  };
  const QStringList schemas = {"Cost Summary Name", "Cost Summary Name"};
  EXPECT_EQ(headings(), schemas);
  // Registered so the menu action opens this setup form instead of another instance.
  TSummarySetupForm setup(pd);
  instances().SummarySetupForm = &setup;
  window->findChild<QAction*>(QStringLiteral("SetupSummaryRanges1"))->trigger();
  EXPECT_TRUE(setup.isVisible());
  setup.close();
  instances().SummarySetupForm = nullptr;
  // Closing the setup form must not change the headings of the window's own grids.
  EXPECT_EQ(headings(), schemas);
}

TEST_F(RaveReportFormTest, DCFCommandsWithoutAreasAreRefused) {
  // With no areas, both DCF commands stop at the same error, kREP25.
  database.db.connection().exec(QStringLiteral("DELETE FROM Area"));
  pd.AreaT.refresh();
  prompt.expect(PromptKind::Error, QString::fromLatin1(kREP25));
  EXPECT_FALSE(window->PrintDCFYearlyFlowClick());
  prompt.expect(PromptKind::Error, QString::fromLatin1(kREP25));
  // PrintTaxHaulClick returns nothing, so only the expected error box is checked.
  window->PrintTaxHaulClick();
}

TEST_F(RaveReportFormTest, FilterStatusAndItsRemovalAfterTheSummary) {
  filterDCFAreas("AreaName = 'A1'");
  // With a filter that matches the one area, the filter panel says filtered and the count panel
  // shows 1.
  EXPECT_EQ(window->StatusBar1->text(TRaveReportForm::FilterPanel),
            QStringLiteral("DCF Report Filtered"));
  EXPECT_EQ(window->StatusBar1->text(TRaveReportForm::CountPanel),
            QStringLiteral("Number of Records: 1"));
  // A panel that is not in its normal look shows the filtered state.
  EXPECT_FALSE(window->StatusBar1->isNormal(TRaveReportForm::FilterPanel));
  // A second press starts from no filter.
  window->FilterDialog = [](Dataset& areas) {
    EXPECT_FALSE(areas.filtered());
    return false;
  };
  window->SetDCFFilterClick();
  EXPECT_EQ(window->StatusBar1->text(TRaveReportForm::FilterPanel),
            QStringLiteral("DCF Report Not Filtered"));
  EXPECT_TRUE(window->StatusBar1->isNormal(TRaveReportForm::FilterPanel));
}

// The project report's preparation: the seam being checked shows in status panel 2 (panel 0
// keeps the filter state), and a preparation that fails still ends with panel 1 counting the
// current seam's areas before its error box.
TEST_F(RaveReportFormTest, ProjectReportPreparationStatus) {
  auto& conn = database.db.connection();
  const qint64 tax = insertRow(conn, "Taxes", {{"TaxName", "Zone"}, {"RegionID", 1}});
  const qint64 haul = insertRow(conn, "HaulCost", {{"HaulName", "Haul"}, {"RegionID", 1}});
  const QVariant mmid = conn.scalar(QStringLiteral("SELECT MMID FROM MineModel"));
  const QVariant project = conn.scalar(QStringLiteral("SELECT ProjectID FROM Project"));
  // Inserts an area with a mine model, tax, haul, acres and tons set, the fields Herrin's area
  // lacks.
  const auto valid = [&](qint64 seamId, const char* name) {
    return insertRow(conn, "Area",
                     {{"ProjectID", project},
                      {"SeamID", seamId},
                      {"AreaName", name},
                      {"MMID", mmid},
                      {"TaxID", tax},
                      {"HaulID", haul},
                      {"Area", 10},
                      {"OrgTonsCoal", 1000}});
  };
  // Seam walk order: Herrin with its incomplete area, then Pittsburgh with two complete areas,
  // then Kittanning with none.
  const qint64 second =
      insertRow(conn, "Seam", {{"ProjectID", project}, {"SeamName", "Pittsburgh"}});
  valid(second, "P1");
  valid(second, "P2");
  insertRow(conn, "Seam", {{"ProjectID", project}, {"SeamName", "Kittanning"}});  // no areas
  pd.SeamT.refresh();
  // Herrin becomes the current seam, so the count panel later counts its one area.
  pd.SeamT.first();
  window->SelectPage(1);
  // With the seam report unchecked, the project report is prepared.
  window->SeamReportCB->setChecked(false);
  window->RecalculateAreaCost = [] { return false; };
  // Kept to show that the seam walk never writes into the filter panel.
  const QString filterState = window->StatusBar1->text(TRaveReportForm::FilterPanel);

  // Herrin's area has no acres: the validation stops the report (lines, no box) after walking
  // every seam.
  window->PrintProjectSeamReport();
  // The busy panel ends on the last seam walked, which shows the walk reached every seam although
  // Herrin's area fails.
  EXPECT_EQ(window->StatusBar1->text(TRaveReportForm::BusyPanel), QStringLiteral("Kittanning"));
  EXPECT_EQ(window->StatusBar1->text(TRaveReportForm::FilterPanel), filterState);

  // A valid project whose query text is missing: the preparation fails after the walks.
  conn.exec(QStringLiteral("UPDATE Area SET Area = 10, OrgTonsCoal = 1000, MMID = %1, TaxID = "
                           "%2, HaulID = %3")
                .arg(mmid.toLongLong())
                .arg(tax)
                .arg(haul));
  pd.AreaT.refresh();
  mine.TaxesT.refresh();
  mine.HaulCostT.refresh();
  // Points the SQL folder at a folder that is never created, so ProjectQuery.SQL cannot be read.
  appFolders().SqlFolder = dir.filePath(QStringLiteral("nosql")) + u'/';
  prompt.expect(PromptKind::Error, QStringLiteral("ProjectQuery.SQL"));
  window->PrintProjectSeamReport();
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join(u'\n').toStdString();
  // After the failure, the count panel shows the current seam's area count: Herrin has one.
  EXPECT_EQ(window->StatusBar1->text(TRaveReportForm::CountPanel),
            QStringLiteral("Number of Records: 1"));
  EXPECT_EQ(window->StatusBar1->text(TRaveReportForm::FilterPanel),
            QStringLiteral("Project/Seam Report Not Filtered"));
}

// The titles of a grid's shown columns, left to right.
QStringList shownTitles(const DataGrid& grid) {
  // Header sections are walked in visual order, and hidden columns are skipped, so the result
  // matches what the user sees.
  QStringList titles;
  const QHeaderView* header = grid.horizontalHeader();
  for (int v = 0; v < header->count(); ++v) {
    const int c = header->logicalIndex(v);
    if (!grid.isColumnHidden(c)) titles << grid.model()->headerData(c, Qt::Horizontal).toString();
  }
  return titles;
}

TEST_F(RaveReportFormTest, ListsShowTheirOwnTitlesAndEachModelsRegion) {
  const auto* models = window->findChild<DataGrid*>(QStringLiteral("MMGrid"));
  const auto* areas = window->findChild<DataGrid*>(QStringLiteral("AreaGrid"));
  ASSERT_TRUE(models && areas);
  // These titles belong to the window's grids and differ from the fields' own titles.
  EXPECT_EQ(shownTitles(*models),
            QStringList({"MMID", "Mine Model", "Region Name\\Mine Data Group", "Date"}));
  EXPECT_EQ(shownTitles(*areas), QStringList({"Resource ID", "Resource Area Name"}));
  const DatasetModel* m = models->datasetModel();
  // The region name is a looked-up column of the mine models; the inserted model belongs to
  // Appalachia.
  const int region = m->columnOf(fieldIndex(mine.MMT, "RegionName"));
  ASSERT_GE(region, 0);
  EXPECT_EQ(m->index(0, region).data().toString(), QStringLiteral("Appalachia"));
  // Another window's view of the same areas keeps the fields' own titles.
  DatasetModel other(&pd.AreaT);
  const int name = other.columnOf(fieldIndex(pd.AreaT, "AreaName"));
  EXPECT_NE(other.headerData(name, Qt::Horizontal).toString(),
            QStringLiteral("Resource Area Name"));
}

TEST_F(RaveReportFormTest, LeavingTheWindowReadsTheListsAgainAndComingBackShowsTheFilter) {
  auto& conn = database.db.connection();
  // A second area, a second project and a second model are inserted behind the open cursors.
  insertRow(
      conn, "Area",
      {{"ProjectID", integer(pd.ProjectT, "ProjectID")}, {"SeamID", seam}, {"AreaName", "A2"}});
  insertRow(conn, "Project", {{"ProjectName", "South"}});
  insertRow(conn, "MineModel", {{"ModelName", "Longwall"}});
  // A seam another window is editing keeps its edit: the seams and the projects they follow
  // wait for the next time. The DCF results are opened.
  pd.SeamT.edit();
  pd.SeamT["SeamName"].setAsString("Herrin No. 6");
  pd.DCFCal1T.close();
  pd.DCFYearsT.close();
  // The inserted area is not visible until the lists are read again.
  ASSERT_EQ(pd.AreaT.recordCount(), 1);

  // Deactivation reads the areas and models again, opens the closed DCF tables, and leaves the
  // edited seam and the projects untouched.
  window->FormDeactivate();
  EXPECT_EQ(pd.AreaT.recordCount(), 2);
  EXPECT_EQ(pd.ProjectT.recordCount(), 1);
  EXPECT_EQ(mine.MMT.recordCount(), 2);
  EXPECT_EQ(pd.SeamT.state(), DatasetState::Edit);
  EXPECT_EQ(pd.SeamT["SeamName"].asString(), QStringLiteral("Herrin No. 6"));
  // The database still holds the old name because the edit was not posted.
  EXPECT_EQ(rows(database.folder, QStringLiteral("SELECT SeamName FROM Seam")),
            QStringList{"Herrin"});
  EXPECT_TRUE(pd.DCFCal1T.active());
  EXPECT_TRUE(pd.DCFYearsT.active());
  // With the edit cancelled, the next deactivation also reads the projects again, so the new one
  // appears.
  pd.SeamT.cancel();
  window->FormDeactivate();
  EXPECT_EQ(pd.ProjectT.recordCount(), 2);

  // Nothing is read again while a report of the window is on show: its cursors stay put.
  setArea(8, true);
  insertRow(
      conn, "Area",
      {{"ProjectID", integer(pd.ProjectT, "ProjectID")}, {"SeamID", seam}, {"AreaName", "A3"}});
  int shownAreas = 0;
  // Deactivation during the preview must not read the areas again: the count stays at 2 even
  // though A3 exists.
  setReportPreviewHandler([&](const ReportDocument&) {
    window->FormDeactivate();
    shownAreas = pd.AreaT.recordCount();
  });
  EXPECT_TRUE(window->PrintDCFYearlyFlowClick());
  EXPECT_EQ(shownAreas, 2);
  window->FormDeactivate();
  // Once the preview is over, deactivation reads A3 as well.
  EXPECT_EQ(pd.AreaT.recordCount(), 3);

  // Of the three areas, only A2 contains '2', so the count becomes 1.
  filterDCFAreas("AreaName contains '2'");

  // Coming back to the DCF page with the areas filtered: the filter in red, their count.
  window->StatusBar1->setText(TRaveReportForm::FilterPanel, QString());
  window->StatusBar1->setFiltered(TRaveReportForm::FilterPanel, false);
  window->StatusBar1->setText(TRaveReportForm::CountPanel, QString());
  window->FormActivate();
  EXPECT_EQ(window->StatusBar1->text(TRaveReportForm::FilterPanel),
            QStringLiteral("DCF Report Filtered"));
  EXPECT_FALSE(window->StatusBar1->isNormal(TRaveReportForm::FilterPanel));
  EXPECT_EQ(window->StatusBar1->text(TRaveReportForm::CountPanel),
            QStringLiteral("Number of Records: 1"));
}

TEST_F(RaveReportFormTest, CostTypeIsProgramWideAndKept) {
  // Cash cost is the starting state.
  EXPECT_TRUE(appState().cashCost());
  window->YearlyCostBtn->click();
  EXPECT_FALSE(appState().cashCost());
  EXPECT_EQ(window->CostTypeNote->text(),
            QStringLiteral("This report is a Yearly Cost for the selected Mine Model."));
  // A window built later reads the program-wide cost type, so its yearly button starts checked.
  TRaveReportForm next;  // the next run
  EXPECT_TRUE(next.YearlyCostBtn->isChecked());
  // Clicking cash cost sets the program-wide state back to cash cost.
  window->CashCostBtn->click();
  EXPECT_TRUE(appState().cashCost());
}

TEST_F(RaveReportFormTest, EveryChartStartsFromItsDefaults) {
  int charts = 0;
  // The modal runner replaces the chart dialog's run. Inside it, the chart is the window's open
  // chart and must start with the default title in 3D; it is then switched to 2D and retitled.
  setModalRunner([&](QDialog& dialog) {
    auto* chart = qobject_cast<TChartingForm*>(&dialog);
    EXPECT_TRUE(chart);
    EXPECT_EQ(window->OpenChart(), chart);
    EXPECT_EQ(chart->Chart()->title(), QStringLiteral("Economically Recoverable Tons"));
    EXPECT_TRUE(chart->Is3D());
    chart->Graph2DBtn->click();
    // The title button asks for input under "Enter Title", answered here with "Changed".
    prompt.expectInput(QStringLiteral("Enter Title"), QStringLiteral("Changed"));
    chart->Button2Click();
    EXPECT_EQ(chart->Chart()->title(), QStringLiteral("Changed"));
    ++charts;
    return 0;
  });
  window->ChartClick();
  // The second chart must again show the default title and 3D, not the first chart's changes.
  window->ChartClick();
  EXPECT_EQ(charts, 2);
  // Once the dialogs have returned, the window holds no open chart.
  EXPECT_EQ(window->OpenChart(), nullptr);
}

}  // namespace
