// The Setup window: the filter lists behind the lookup filters, the report settings, the
// master-folder dialog and the re-install of the sample files.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "AppFixture.h"
#include "app/ModalWindow.h"
#include "app/SetupForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SampleDatabases.h"
#include "platform/FieldValues.h"
#include "platform/IniFile.h"
#include "support/TempDatabase.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// Base fixture for every Setup-window test: each test starts from folders derived as a first start
// would derive them, and the hooks the master-folder tests install are removed afterwards.
class SetupFormTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // "Not Set" is the stored master-folder value a start finds before the user has chosen one, so
    // the master folder begins at its default.
    appFolders() = deriveFolders(commonAppData, documents, QStringLiteral("Not Set"));
  }
  void TearDown() override {
    // The hooks installed by the master-folder tests capture a test's locals by reference;
    // resetting them before the base teardown keeps a later test from calling into a finished
    // test's stack.
    setModalRunner(nullptr);
    setFolderChooser(nullptr);
    AppTest::TearDown();
  }
};

// --- Filter lists ----------------------------------------------------------------------------

class SetupFilterTest : public SetupFormTest {
 protected:
  void SetUp() override {
    SetupFormTest::SetUp();
    mineData = std::make_unique<TQuarnelDataForm>(database.db);
    mineData->open();
    // The template already holds one region, so these two become ids 2 and 3; that is why each
    // region list below shows three entries with "North" second.
    for (const char* name : {"North", "South"}) {
      mineData->RegionT.append();
      setText(mineData->RegionT, "RegionName", QString::fromLatin1(name));
      mineData->RegionT.post();
    }
    // Haul-cost tables in regions 2, 3 and 3, beside those the template holds.
    seeded = visibleRows(mineData->HaulCostT);
    // Region 3 ("South") gets two rows and region 2 ("North") one; the filtered counts 2 and 1
    // below rely on the template holding none in those regions.
    for (int region : {2, 3, 3}) {
      mineData->HaulCostT.append();
      setInteger(mineData->HaulCostT, "RegionID", region);
      mineData->HaulCostT.post();
    }
    // The Setup window reaches the data module through this registration, so it is set before any
    // window is made.
    instances().QuarnelDataForm = mineData.get();
  }
  void TearDown() override {
    // Reverse order of SetUp: the window goes first, then the registration, then the module, so
    // nothing is left pointing at a destroyed module.
    setup.reset();
    instances().QuarnelDataForm = nullptr;
    mineData.reset();
    SetupFormTest::TearDown();
  }
  // forEachRow visits only the rows the active filter lets through, so this count is how the tests
  // see a filter take effect.
  int visibleRows(Dataset& ds) {
    int n = 0;
    ds.forEachRow([&] { ++n; });
    return n;
  }

  // Declared before the module and the window, so it is destroyed after both.
  TempProjectDatabase database;
  int seeded = 0;
  std::unique_ptr<TQuarnelDataForm> mineData;
  std::unique_ptr<TSetupForm> setup;
};

TEST_F(SetupFilterTest, ListsStayEmptyUntilADatabaseIsOpen) {
  // Created while no database is open, so the lists are not filled yet.
  setup = std::make_unique<TSetupForm>();
  EXPECT_EQ(setup->FilterCB[TSetupForm::Wages]->count(), 0);
  DatabaseIsOpen = true;
  // The lists are filled here, once the flag is set, not at construction.
  setup->PrepareForDatabase();
  for (int i = TSetupForm::Wages; i <= TSetupForm::Equipment; ++i) {
    EXPECT_EQ(setup->FilterCB[i]->count(), 3) << i;
    EXPECT_EQ(setup->FilterIds[i], (QStringList{"1", "2", "3"})) << i;
    EXPECT_EQ(setup->FilterCB[i]->currentIndex(), 0);
  }
  EXPECT_EQ(setup->FilterCB[TSetupForm::Tax]->itemText(1), "North");
  // The equipment-type list is not filled from the regions: it holds nine entries and starts with
  // "Drilling".
  EXPECT_EQ(setup->FilterCB[TSetupForm::EquipmentType]->count(), 9);
  EXPECT_EQ(setup->FilterCB[TSetupForm::EquipmentType]->itemText(0), "Drilling");
  // Filling the lists switches no filter on.
  EXPECT_FALSE(appState().regionFilterOn);
}

TEST_F(SetupFilterTest, ChoosingAnEntryDrivesTheLookupFilters) {
  DatabaseIsOpen = true;
  setup = std::make_unique<TSetupForm>();
  setup->PrepareForDatabase();
  // Before any choice every row is visible, the three seeded ones included.
  EXPECT_EQ(visibleRows(mineData->HaulCostT), seeded + 3);

  setup->FilterCB[TSetupForm::HaulCost]->setCurrentIndex(2);  // "South", id 3
  // The handler named for the equipment-type list also applies the haul-cost list's choice, and
  // its first call switches the region filter on.
  setup->EquipTypeCBChange();
  EXPECT_TRUE(appState().regionFilterOn);
  EXPECT_TRUE(mineData->HaulCostT.filtered());
  EXPECT_EQ(appState().haulCostRegion, 3);
  // Only the two rows seeded with region 3 remain.
  EXPECT_EQ(visibleRows(mineData->HaulCostT), 2);

  // With the filters on, another choice applies at once.
  setup->FilterCB[TSetupForm::HaulCost]->setCurrentIndex(1);
  // Index 1 of the haul-cost list is "North", id 2, which keeps the single row seeded there; index
  // 2 of the tax list is id 3.
  setup->FilterCB[TSetupForm::Tax]->setCurrentIndex(2);
  setup->FilterCB[TSetupForm::EquipmentType]->setCurrentIndex(1);  // "Loading", id 2
  // One call applies all three lists' new choices at once.
  setup->EquipTypeCBChange();
  EXPECT_EQ(visibleRows(mineData->HaulCostT), 1);
  EXPECT_EQ(appState().taxRegion, 3);
  EXPECT_EQ(appState().equipmentType, 2);
  EXPECT_FALSE(appState().equipmentTypeListEmpty);

  // "None": the first entry everywhere, every row again.
  setup->Button1Click();
  // The stored ids fall back to 1, the first entry's id, rather than to zero.
  EXPECT_EQ(appState().haulCostRegion, 1);
  EXPECT_EQ(appState().taxRegion, 1);
  EXPECT_EQ(appState().equipmentType, 1);
  EXPECT_EQ(visibleRows(mineData->HaulCostT), seeded + 3);
}

// --- Report settings and schedule ------------------------------------------------------------

TEST_F(SetupFormTest, ReportFieldsComeFromAndGoBackToTheMainWindow) {
  TMainForm main;
  instances().MainForm = &main;
  // A padded number still loads into the field as 0.7.
  main.Edit[3]->setText(QStringLiteral(" 0.7 "));
  TSetupForm setup;
  // Field i mirrors Edit[3 + i]: field 0 reads Edit[3], field 2 writes Edit[5], field 1 reads
  // Edit[4].
  EXPECT_DOUBLE_EQ(setup.MarginField[0]->value(), 0.7);
  setup.MarginField[2]->setValue(1.2);
  // A change in the field reaches the main window at once, written without trailing zeros.
  EXPECT_EQ(main.Edit[5]->text(), "1.2");
  // A page change reloads the fields from the main window.
  main.Edit[4]->setText(QStringLiteral("0.9"));
  setup.OvcNotebook1->setCurrentIndex(TSetupForm::ProgramPage);
  EXPECT_DOUBLE_EQ(setup.MarginField[1]->value(), 0.9);
  // The main window lives on this test's stack, so its registration is cleared before it goes.
  instances().MainForm = nullptr;
}

TEST_F(SetupFormTest, ShowingOpensOnTheReportPageWithTheRegionPageHidden) {
  TSetupForm setup;
  // Selecting the program page beforehand does not survive show(), which opens on the report page.
  setup.SelectProgramPage();  // File > "&Preferences"
  setup.show();
  EXPECT_EQ(setup.OvcNotebook1->currentIndex(), TSetupForm::ReportSetupPage);
  EXPECT_FALSE(setup.OvcNotebook1->isTabVisible(TSetupForm::RegionsPage));
  EXPECT_FALSE(setup.OvcNotebook1->isTabEnabled(TSetupForm::RegionsPage));
  // Help is asked once on each of three pages.
  setup.HelpOnTopic1Click();
  setup.OvcNotebook1->setCurrentIndex(TSetupForm::ProgramPage);
  setup.HelpOnTopic1Click();
  setup.OvcNotebook1->setCurrentIndex(TSetupForm::ReInstallPage);
  setup.HelpOnTopic1Click();
  // Label 1 of the re-install page belongs to the mine-models group, matching box 1 in the
  // re-install tests.
  EXPECT_EQ(setup.ReInstallFolderLabel[1]->text(), appFolders().MineModelsFolder);
  // Only two of the three requests add to opened, giving topics 45 and 46 in that order.
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0].fragment(), "context-45");
  EXPECT_EQ(opened[1].fragment(), "context-46");
}

TEST_F(SetupFormTest, UpdateScheduleIsWrittenBesideTheUsersIniFiles) {
  TSetupForm setup;
  // Reading the file back through IniFile checks what a later run would find in the user's INI
  // folder, not any state of the window.
  setup.CheckUpdateRGClick(1);
  const IniFile file(appFolders().IniFolder + QStringLiteral("UpdateSch.ini"));
  EXPECT_EQ(file.readString("UpdateSch", "Sch"), "30");
  // Only the presence of a start value is checked, not its form.
  EXPECT_FALSE(file.readString("UpdateSch", "Start").isEmpty());
  setup.CheckUpdateRGClick(2);
  EXPECT_EQ(file.readString("UpdateSch", "Sch"), "Never");
}

// The settings others read live in the app state from the start of the run to its end; the
// window shows and edits them there and keeps only its own.
TEST_F(SetupFormTest, StoredSettingsReachTheAppStateAndSurviveTheWindow) {
  {
    // In its own scope so that the window is gone before the settings are saved and reloaded.
    TSetupForm setup;
    setup.DefaultDbPathLabel->setText(QStringLiteral("/srv/dbs/"));
    setup.UseUserSetDbPathCB->setChecked(true);
    setup.PrepPlantCostField->setValue(4.25);
    setup.StayOnTopCB->setChecked(true);
    // The widgets write into the app state as soon as they change, before any save.
    EXPECT_TRUE(appState().useUserSetDbPath);
    // The spin box value 4.25 is kept as the text "4.25".
    EXPECT_EQ(appState().defaultPrepPlantCostText, "4.25");
  }
  // Static calls: saving and loading need no window.
  TSetupForm::SaveSharedSettings();
  // Resetting to a default-built state proves that what follows comes from the store, not from
  // memory.
  appState() = AppState{};
  TSetupForm::LoadSharedSettings();
  EXPECT_TRUE(appState().useUserSetDbPath);
  EXPECT_EQ(appState().userSetDbPath, "/srv/dbs/");
  EXPECT_EQ(appState().defaultPrepPlantCostText, "4.25");
  // A fresh window takes its fields from the reloaded app state, the path label and the
  // stay-on-top box included.
  TSetupForm again;
  EXPECT_TRUE(again.StayOnTopCB->isChecked());
  EXPECT_TRUE(again.UseUserSetDbPathCB->isChecked());
  EXPECT_EQ(again.DefaultDbPathLabel->text(), "/srv/dbs/");
}

// --- Master folder ---------------------------------------------------------------------------

enum class Exit { Accept, Cancel, Close, CloseBox };

// One exit from the master-folder dialog and whether it is expected to change the master folder.
struct MasterCase {
  Exit exit;
  bool moves;
};

class MasterFolderTest : public SetupFormTest, public ::testing::WithParamInterface<MasterCase> {};

TEST_P(MasterFolderTest, EveryExitYieldsTheFoldersAndTheStoredValue) {
  // Each instance runs the same dialog script and ends it by a different exit.
  const MasterCase c = GetParam();
  const QString start = appFolders().UserMasterFolder;
  // A nested path that does not exist yet, so the check below shows that ChangeBtnClick creates
  // it.
  const QString chosen = dir.filePath(QStringLiteral("elsewhere/master"));
  const QString userDatabases = appFolders().DatabasesFolder;
  setFolderChooser([&](const QString&, const QString&) { return chosen; });
  // Stands in for the dialog's modal run: it drives the dialog by hand and returns its result as
  // the run would.
  setModalRunner([&](QDialog& d) {
    // The reference cast throws std::bad_cast, failing the test, if another kind of dialog is run.
    auto& dialog = dynamic_cast<TUserDataPathForm&>(d);
    EXPECT_EQ(dialog.CurrentLocationLabel->text(), start);
    dialog.ChangeBtnClick();
    // The chosen folder comes back with a trailing slash added.
    EXPECT_EQ(dialog.NewLocationEdit->text(), chosen + "/");
    EXPECT_TRUE(QFileInfo(chosen).isDir()) << "the new folder is made at once";
    switch (c.exit) {
      case Exit::Accept: dialog.AcceptBtnClick(); break;
      case Exit::Cancel: dialog.CancelBtnClick(); break;
      case Exit::Close: dialog.CloseBtnClick(); break;
      // reject() is what the window's own close box does.
      case Exit::CloseBox: dialog.reject(); break;
    }
    return dialog.result();
  });
  TSetupForm setup;
  // With the user's own database path on, the databases folder is expected to stay put below while
  // every other folder follows the master folder.
  setup.UseUserSetDbPathCB->setChecked(true);
  setup.UserDataPathBtnClick();

  // Only an accepted dialog moves the folder: with the chosen path .../elsewhere/master it becomes
  // .../elsewhere/master/, and Reports/ and the rest are appended to that.
  const QString master = c.moves ? chosen + "/" : start;
  const Folders& f = appFolders();
  EXPECT_EQ(f.UserMasterFolder, master);
  EXPECT_EQ(f.ReportsFolder, master + "Reports/");
  EXPECT_EQ(f.MineModelsFolder, master + "MineModels/");
  EXPECT_EQ(f.ImportExportDBFolder, master + "ImportExportDB/");
  EXPECT_EQ(f.BackupsFolder, master + "DataBaseBackups/");
  EXPECT_EQ(f.DatabasesFolder, userDatabases) << "the user's own database folder stays";
  // The stored setting matches the folder in use after every exit, so a dialog left by any other
  // way leaves the setting as it was.
  EXPECT_EQ(readUserMasterFolderSetting(), master);
  EXPECT_EQ(setup.MasterFolderLabel->text(), master);
  // The sub-folders exist now, not only after the next start.
  for (const QString& folder :
       {f.ReportsFolder, f.MineModelsFolder, f.ImportExportDBFolder, f.BackupsFolder})
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
}

// Names each instance after its exit; kNames must stay in the order of Exit's enumerators, since
// the enumerator's value is the index.
std::string exitName(const ::testing::TestParamInfo<MasterCase>& info) {
  static const char* const kNames[] = {"Accept", "Cancel", "Close", "CloseBox"};
  return kNames[static_cast<int>(info.param.exit)];
}

// Accept is the only exit that moves the folder.
INSTANTIATE_TEST_SUITE_P(Exits, MasterFolderTest,
                         ::testing::Values(MasterCase{Exit::Accept, true},
                                           MasterCase{Exit::Cancel, false},
                                           MasterCase{Exit::Close, false},
                                           MasterCase{Exit::CloseBox, false}),
                         exitName);

TEST_F(SetupFormTest, AFolderThatCannotBeMadeIsRefused) {
  // A plain file where a folder is wanted, so nothing can be created below it.
  const QString blocker = dir.filePath(QStringLiteral("file"));
  writeFile(blocker);
  setFolderChooser([&](const QString&, const QString&) { return blocker + "/sub"; });
  TUserDataPathForm dialog(QStringLiteral("/start/"));
  // The error box is scripted before the click that raises it.
  prompt.expect(PromptKind::Error, "Could NOT create the Folder.  Select another path!");
  dialog.ChangeBtnClick();
  // The refused path is not taken up: the location stays the dialog's starting one.
  EXPECT_EQ(dialog.location(), "/start/");
}

// --- Re-install ------------------------------------------------------------------------------

class ReInstallTest : public SetupFormTest {
 protected:
  void SetUp() override {
    SetupFormTest::SetUp();
    // Program data for the groups: two sample databases, one mine model and one import file.
    writeFile(appFolders().SampleDb1Folder + "Quarnel.sqlite", "one");
    writeFile(appFolders().SampleDb2Folder + "Quarnel.sqlite", "two");
    writeFile(programData + "MineModels/Longwall.qnx", "model");
    writeFile(programData + "ImportExportDB/areas.csv", "a,b");
    // The reports folder exists but is empty, so that group has nothing to copy; the tests expect
    // an information box naming it whenever box 3 is checked.
    QDir().mkpath(programData + "Reports");  // nothing installed there yet
    // Built after the files exist, with a recorder logging every value the bar takes.
    setup = std::make_unique<TSetupForm>();
    QObject::connect(setup->ReInstallPB, &QProgressBar::valueChanged,
                     [this](int v) { progress << v; });
  }
  void check(std::initializer_list<int> boxes) {
    // Every box is cleared first so only the listed groups run, and the log is emptied so each
    // run's values are seen alone.
    for (QCheckBox* box : setup->ReInstallCB) box->setChecked(false);
    for (int i : boxes) setup->ReInstallCB[i]->setChecked(true);
    progress.clear();
    setup->btnReInstallClick();
  }
  std::unique_ptr<TSetupForm> setup;
  QList<int> progress;
};

TEST_F(ReInstallTest, StepsAdvanceByTheCheckedGroupsAndCopiesAreRenamed) {
  prompt.expect(PromptKind::Information, "\"User editable reports\"");
  check({0, 1, 2, 3});
  // Four groups: 100 / 4 = 25 per step.
  EXPECT_EQ(progress, (QList<int>{25, 50, 75, 100}));
  const Folders& f = appFolders();
  // The two sample databases land in separately named sub-folders of the user's database folder.
  EXPECT_TRUE(QFileInfo::exists(f.DatabasesFolder + "DodaruziRI/Quarnel.sqlite"));
  EXPECT_TRUE(QFileInfo::exists(f.DatabasesFolder + "RevivAR/Quarnel.sqlite"));
  EXPECT_TRUE(QFileInfo::exists(f.MineModelsFolder + "Longwall.qnx"));
  EXPECT_TRUE(QFileInfo::exists(f.ImportExportDBFolder + "areas.csv"));

  // Again: nothing is replaced, the copies arrive renamed.
  check({0, 1});
  // The bar, left at 100, first returns to 0; then two groups advance 50 each.
  EXPECT_EQ(progress, (QList<int>{0, 50, 100}));
  // An existing file is kept and the new copy gets " - Copy" before its extension.
  EXPECT_TRUE(QFileInfo::exists(f.DatabasesFolder + "DodaruziRI/Quarnel - Copy.sqlite"));
  EXPECT_TRUE(QFileInfo::exists(f.MineModelsFolder + "Longwall - Copy.qnx"));

  prompt.expect(PromptKind::Information, "\"User editable reports\"");
  check({0, 2, 3});
  // mid(1) drops the reset to 0; three groups advance 33 each, 100 / 3 truncated, reaching 99, and
  // the bar is then set to 100.
  EXPECT_EQ(progress.mid(1), (QList<int>{33, 66, 99, 100}));
}

TEST_F(ReInstallTest, NothingCheckedIsAnErrorAndTouchingABoxClearsTheBar) {
  prompt.expect(PromptKind::Error, "Need to select something to re-install!");
  // With no box checked no step runs, so the bar never changes.
  check({});
  EXPECT_TRUE(progress.isEmpty());
  check({1});
  EXPECT_EQ(setup->ReInstallPB->value(), 100);
  // Touching a box calls this handler, which returns the bar to 0.
  setup->cbClearPBClick();
  EXPECT_EQ(setup->ReInstallPB->value(), 0);
}

// Over the program data the build installs: each of the three groups of sample files has files
// to re-install, and a click on its box and on "Re-Install" brings them into the user's folder.
TEST_F(SetupFormTest, ReInstallFindsTheInstalledReportsModelsAndImportFiles) {
  Folders& f = appFolders();
  // Points at the program data the build installs beside the test binary instead of the fixture's
  // files.
  f.ProgramDataFolder = QDir(QCoreApplication::applicationDirPath())
                            .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/"));
  // Each group's folder pairs the installed path with the user's one.
  const SampleFileFolders installed = sampleFileFolders(f);
  const struct {
    int box;
    const SampleFileFolder& folder;
    QStringList files;  // empty: the samples' mine models, checked below
  } groups[] = {
      {3,
       installed.reports,
       {"CashFlow.rtm", "ResouceArea.rtm", "TaxHaulReport.rtm", "TonsCostSummary.rtm"}},
      {1, installed.mineModels, {}},
      {2, installed.importFiles, {"SampleAreas.csv", "SampleAreas.dbf"}},
  };
  TSetupForm setup;
  setup.show();
  setup.OvcNotebook1->setCurrentIndex(TSetupForm::ReInstallPage);
  for (const auto& g : groups) {
    SCOPED_TRACE(g.box);
    // Only the group under test is checked on each pass.
    for (QCheckBox* box : setup.ReInstallCB) box->setChecked(false);
    QCheckBox* box = setup.ReInstallCB[g.box];  // on its mark: the box is wider than its text
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    ASSERT_TRUE(box->isChecked());
    // Clicked as the user would, not by calling the handler.
    QTest::mouseClick(setup.ReInstallBtn, Qt::LeftButton);
    EXPECT_EQ(setup.ReInstallPB->value(), 100);
    const QStringList copied = QDir(g.folder.user).entryList(QDir::Files, QDir::Name);
    // The user's folder ends up holding exactly the installed files, no more and no fewer.
    EXPECT_EQ(copied, QDir(g.folder.installed).entryList(QDir::Files, QDir::Name));
    if (!g.files.isEmpty()) {
      EXPECT_EQ(copied, g.files);
    } else {
      // The mine models are counted and one known name is checked rather than listed in full.
      EXPECT_EQ(copied.size(), 11);
      EXPECT_TRUE(copied.contains(QStringLiteral("LW-1 Longwall, 1,000 ft face.QNMMx")));
    }
    // Every copy has content, not only a name.
    for (const QString& file : copied) EXPECT_GT(QFileInfo(g.folder.user + file).size(), 0);
  }
}

}  // namespace
