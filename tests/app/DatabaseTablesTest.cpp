// Opening and closing the database's fixed list of datasets, and the commands that follow it.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "AppFixture.h"
#include "app/CatalogueForm.h"
#include "data/CopyDataForm.h"
#include "data/DatabaseFiles.h"
#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/DatabaseFolder.h"
#include "platform/Sqlite.h"
#include "widgets/StatusPanels.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// One step of the open list. The label is what beforeOpenStep receives and CurrentOpenStep holds,
// and is compared exactly: it can differ from the dataset's name, as " ProductionEmpDB" with its
// leading space, "PPIT" against PpiT and "areaQ" against AreaQ.
struct Expected {
  const char* label;
  const char* dataset;  // null for the point where the database counts as open
  const char* table;    // null for queries
};

// The list in its order.
const Expected kList[] = {
    {"Region", "RegionT", "Region"},
    {"HaulCostT", "HaulCostT", "HaulCost"},
    {"TaxesT", "TaxesT", "Taxes"},
    {"EquipT", "EquipT", "Equipment"},
    {"PEmployeeT", "PEmployeeT", "ProductionEmp"},
    {"SEmployeeT", "SEmployeeT", "SalariedEmp"},
    {"WagesT", "WagesT", "Wages"},
    {"MineTypeT", "MineTypeT", "ProjectPrefs"},
    {"MineDataMMTT", "MineDataMMTT", "MineDataMM"},
    {"MineDataMMT", "MineDataMMT", "MineDataMM"},
    {"MMT", "MMT", "MineModel"},
    {"MineDataTT", "MineDataTT", "MineData"},
    {"PEmLOT", "PEmLOT", "PEmployLO"},
    {"PEmLOGrpT", "PEmLOGrpT", "PEmployLOGrp"},
    {"SEmLOT", "SEmLOT", "SEmployLO"},
    {"SEmLOGrpT", "SEmLOGrpT", "SEmployLOGrp"},
    {"EquipGLOT", "EquipGLOT", "EquipGLO"},
    {"EquipLOT", "EquipLOT", "EquipmentLO"},
    {"EquipUseT", "EquipUseT", "EquipUse"},
    {"EquipTypeT", "EquipTypeT", "EquipType"},
    {"DebugT", "DebugT", "Debug"},
    {"TaxesDB", "TaxesDB", "Taxes"},
    {"EquipmentDB", "EquipmentDB", "Equipment"},
    {" ProductionEmpDB", "ProductionEmpDB", "ProductionEmp"},
    {"SalariedEmpDB", "SalariedEmpDB", "SalariedEmp"},
    {"WagesDB", "WagesDB", "Wages"},
    {"HaulCostDB", "HaulCostDB", "HaulCost"},
    {"EquipLOQ", "EquipLOQ", nullptr},
    {"CalculatedCCIT", "CalculatedCCIT", "CalculatedCCI"},
    {"PPIT", "PpiT", "Ppi"},
    {"CalculatedCCILUT", "CalculatedCCILUT", "CalculatedCCI"},
    {"ProjectT", "ProjectT", "Project"},
    {"SeamT", "SeamT", "Seam"},
    {"AreaT", "AreaT", "Area"},
    {"DCFCal1T", "DCFCal1T", "DCFCal1"},
    {"DCFYearsT", "DCFYearsT", "DCFYears"},
    {"MineMethodT", "MineMethodT", "MineMethod"},
    {"GroupingsT", "GroupingsT", "Groupings"},
    {"GroupingsLUT", "GroupingsLUT", "Groupings"},
    {"DatabaseOpen", nullptr, nullptr},
    {"ProjectPrefsT", "ProjectPrefsT", "ProjectPrefs"},
    {"SummaryT", "SummaryT", "Summary"},
    {"SummaryRangesT", "SummaryRangesT", "SummaryRanges"},
    {"areaQ", "AreaQ", nullptr},
    {"MineDataMM2T", "MineDataMM2T", "MineDataMM"},
    {"AreaSmall1T", "AreaSmall1T", "AreaSmall"},
    {"SmallArea1Q", "SmallArea1Q", nullptr},
};

// Each test starts with the main window created, a fresh "project" database in a user folder, the
// three data modules built on the session's connection and registered in instances(), and the
// connection open but no dataset of the list opened.
class DatabaseTablesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    main = std::make_unique<TMainForm>();
    ASSERT_TRUE(main->FormCreate(env()));
    databaseFolder = userFolder(QStringLiteral("Databases/Test/"));
    Schema::builtIn().createDatabase(QStringLiteral("project"), databaseFolder);
    TSessionDataMod& s = *main->session();
    // copy and projects take mineData by reference, so it is built first.
    mineData = std::make_unique<TQuarnelDataForm>(s.nxQuarnelData);
    copy = std::make_unique<TCopyDataForm>(s.nxQuarnelData, s.nxQuarnelData2, *mineData);
    projects = std::make_unique<TProjectDataForm>(s.nxQuarnelData, *mineData);
    instances().MainForm = main.get();
    instances().QuarnelDataForm = mineData.get();
    instances().CopyDataForm = copy.get();
    instances().ProjectDataForm = projects.get();
    // As the catalogue leaves it before asking for the datasets.
    CurrentDatabaseName = QStringLiteral("Test");
    s.SetCurrentDatabaseFolder(databaseFolder);
    s.nxQuarnelData.open();
  }

  // Closes the tables while the modules still exist, then frees them in reverse order of creation,
  // the main window last, since the modules were built on its session's connection.
  void TearDown() override {
    if (main) main->CloseDatabaseTables();
    projects.reset();
    copy.reset();
    mineData.reset();
    main.reset();
    AppTest::TearDown();
  }

  // The list's datasets in order, without the DatabaseOpen step, which has no dataset.
  std::vector<Dataset*> listed() const {
    std::vector<Dataset*> all;
    for (const OpenStep& s : databaseOpenSteps(*mineData, *projects))
      if (s.dataset) all.push_back(s.dataset);
    return all;
  }

  // The controls that need an open database, and those that never change. (The hidden File
  // items follow too, but a hidden action always reads as disabled.)
  std::vector<QObject*> databaseCommands() const {
    return {main->MineModelsBtn, main->MineModelsBtn2, main->ProjectsBtn,
            main->ReportsBtn,    main->SetUpBtn,       main->Preferences1,
            main->Projects1,     main->MineModel1,     main->Reports1,
            main->Setup1,        main->MineData1,      main->Tools1->menuAction()};
  }
  // Controls that must stay enabled whether or not a database is open.
  std::vector<QObject*> alwaysEnabled() const {
    return {main->DatabasesBtn, main->SelectDatabase1,     main->Exit1,  main->ExitBtn,
            main->HelpBtn,      main->Help1->menuAction(), main->About1, main->Introduction1};
  }
  // Every entry of the two lists above is a widget or an action.
  static bool enabled(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o)) return w->isEnabled();
    return qobject_cast<QAction*>(o)->isEnabled();
  }
  // on applies only to the database commands; the always-enabled controls are checked true either
  // way.
  void expectCommands(bool on) const {
    for (QObject* o : databaseCommands())
      EXPECT_EQ(enabled(o), on) << o->objectName().toStdString();
    for (QObject* o : alwaysEnabled()) EXPECT_TRUE(enabled(o)) << o->objectName().toStdString();
  }
  QString panel(int place) const { return main->StatusBar1->text(place); }

  std::unique_ptr<TMainForm> main;
  std::unique_ptr<TQuarnelDataForm> mineData;
  std::unique_ptr<TCopyDataForm> copy;
  std::unique_ptr<TProjectDataForm> projects;
  QString databaseFolder;
};

TEST_F(DatabaseTablesTest, OpensTheListInItsOrderAndEnablesTheCommandsAfterTheGroupings) {
  struct Seen {
    QString label;
    QString dataset;
    bool open;
  };
  std::vector<Seen> seen;
  // Records each step as it starts, and whether DatabaseIsOpen was already set at that moment.
  main->beforeOpenStep = [&](const QString& label, Dataset* ds) {
    seen.push_back({label, ds->name(), DatabaseIsOpen});
    // A dataset is opened only once its turn comes, unless a lookup opened it as a source.
    EXPECT_EQ(main->CurrentOpenStep, label);
  };
  ASSERT_TRUE(main->OpenDatabaseTables());

  // The DatabaseOpen entry has no dataset, so 47 entries of kList give 46 expected steps.
  std::vector<Expected> datasets;
  for (const Expected& e : kList)
    if (e.dataset) datasets.push_back(e);
  ASSERT_EQ(seen.size(), datasets.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(datasets[i].label);
    EXPECT_EQ(seen[i].label, QString::fromLatin1(datasets[i].label));
    EXPECT_EQ(seen[i].dataset, QString::fromLatin1(datasets[i].dataset));
    // Open from dataset 40 on.
    EXPECT_EQ(seen[i].open, i >= 39);
  }
  // Tables are matched to kList by dataset name, not table name, since several datasets share a
  // table, such as MineDataMMTT, MineDataMMT and MineDataMM2T on MineDataMM.
  for (const OpenStep& s : databaseOpenSteps(*mineData, *projects)) {
    if (!s.dataset) continue;
    EXPECT_TRUE(s.dataset->active()) << s.label.toStdString();
    if (auto* table = dynamic_cast<Table*>(s.dataset)) {
      const auto it = std::find_if(std::begin(kList), std::end(kList), [&](const Expected& e) {
        return e.dataset && s.dataset->name() == QLatin1String(e.dataset);
      });
      ASSERT_NE(it, std::end(kList));
      // A dataset that is a Table but listed with a null table fails here.
      ASSERT_NE(it->table, nullptr) << s.label.toStdString();
      EXPECT_EQ(table->tableName(), QLatin1String(it->table));
    }
  }
  EXPECT_TRUE(DatabaseIsOpen);
  // CurrentOpenStep is left at the last step of a full open.
  EXPECT_EQ(main->CurrentOpenStep, QStringLiteral("SmallArea1Q"));
  EXPECT_EQ(panel(TMainForm::StatePanel), QStringLiteral("Database Open"));
  EXPECT_EQ(panel(TMainForm::NamePanel), QStringLiteral("Test"));
  expectCommands(true);
}

// A failure at any step leaves nothing open behind a closed database, and names the step.
TEST_F(DatabaseTablesTest, AFailingStepClosesEverythingAndNamesTheStep) {
  // The failure closes the connection, so each round reopens it before failing at the next
  // dataset's label, from RegionT to SmallArea1Q.
  for (const Expected& failing : kList) {
    if (!failing.dataset) continue;
    SCOPED_TRACE(failing.label);
    main->session()->nxQuarnelData.open();
    const QString target = QString::fromLatin1(failing.label);
    main->beforeOpenStep = [&](const QString& label, Dataset*) {
      if (label == target) throw DatabaseError(QStringLiteral("table cannot be read"));
    };
    EXPECT_FALSE(main->OpenDatabaseTables());
    EXPECT_EQ(main->CurrentOpenStep, target);
    EXPECT_FALSE(DatabaseIsOpen);
    EXPECT_FALSE(main->session()->nxQuarnelData.isOpen());
    for (Dataset* ds : listed()) EXPECT_FALSE(ds->active()) << ds->name().toStdString();
    // ProductionEmpLUT is not in the list, yet must be closed as well, such as when a lookup
    // opened it as a source.
    EXPECT_FALSE(mineData->ProductionEmpLUT.active());
    EXPECT_EQ(panel(TMainForm::StatePanel), QStringLiteral("Database Closed"));
    EXPECT_EQ(panel(TMainForm::NamePanel), QString());
    expectCommands(false);
  }
  // The caller tells the user: OpenDatabaseTables itself showed nothing.
  EXPECT_TRUE(prompt.shown().isEmpty());
}

// The folder holds no database, so activating the connection fails before any dataset step runs.
TEST_F(DatabaseTablesTest, ADatabaseThatCannotBeActivatedIsNamedByItsHandle) {
  main->session()->nxQuarnelData.close();
  main->session()->SetCurrentDatabaseFolder(dir.filePath(QStringLiteral("not-a-database")));
  // A stale value from an earlier open, to show that the failure overwrites it with the
  // connection's name.
  main->CurrentOpenStep = QStringLiteral("SmallArea1Q");  // from an earlier open
  EXPECT_FALSE(main->OpenDatabaseTables());
  EXPECT_EQ(main->CurrentOpenStep, QStringLiteral("nxQuarnelData"));
  EXPECT_FALSE(DatabaseIsOpen);
  expectCommands(false);
}

// A successful reset reopens without a prompt; then a failure at SeamT must show one error that
// names the step, with \r separating its lines, and leave the database closed.
TEST_F(DatabaseTablesTest, ResetDatabaseReopensAndReportsAFailure) {
  ASSERT_TRUE(main->OpenDatabaseTables());
  main->ResetDatabase1Click();
  EXPECT_TRUE(DatabaseIsOpen);
  EXPECT_TRUE(prompt.shown().isEmpty());

  main->beforeOpenStep = [](const QString& label, Dataset*) {
    if (label == QLatin1String("SeamT")) throw DatabaseError(QStringLiteral("damaged"));
  };
  prompt.expect(PromptKind::Error,
                QStringLiteral("1.  Data table could not be opened -- SeamT\rTry using "
                               "the Restructure tool under the Tools menu on this "
                               "database!"));
  main->ResetDatabase1Click();
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_FALSE(projects->ProjectT.active());
  EXPECT_EQ(panel(TMainForm::StatePanel), QStringLiteral("Database Closed"));
}

// A page the disk spoiled while the database was open: Reset reports the damage as an opening
// does and offers the back-up (a restructure, which a Tools menu now disabled would offer,
// cannot mend it); the database stays closed.
TEST_F(DatabaseTablesTest, ResetDatabaseOnADamagedFileOffersItsBackUp) {
  // The catalogue is registered for the reset's damage path and unregistered at the end, before
  // the local goes out of scope.
  TQuarnelDataBasesForm catalogue(main->session());
  instances().QuarnelDataBasesForm = &catalogue;
  ASSERT_TRUE(main->OpenDatabaseTables());
  const QString file = DatabaseFolder(databaseFolder).file();
  int page = 0, size = 0;
  {
    SqlConnection conn(file, SqlConnection::Mode::ReadOnly);
    const QString root =
        QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Project'");
    page = conn.scalar(root).toInt();
    size = conn.scalar(QStringLiteral("PRAGMA page_size")).toInt();
  }
  QFile raw(file);
  ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
  // SQLite numbers pages from 1, so page N starts at (N - 1) × size bytes: root page 3 with
  // 4096-byte pages starts at byte 8192. The whole page is overwritten with one repeated byte.
  ASSERT_TRUE(raw.seek(qint64(page - 1) * size));
  raw.write(QByteArray(size, '\x07'));
  raw.close();
  // A back-up marker naming a folder in the temporary directory, so a back-up exists to offer.
  ASSERT_TRUE(writeMarkerFile(markerPath(databaseFolder, kBackedUpToMarker),
                              {dir.filePath(QStringLiteral("backup")), "Last Back-up: earlier"}));
  // Cleared so that only the windows the reset opens are compared at the end.
  modalWindows.clear();

  // Answered Yes, so the restore goes on and RecoverTablesForm should be the only modal window
  // opened.
  prompt.expect(PromptKind::Error, QStringLiteral("is damaged:"), PromptAnswer::Yes);
  main->ResetDatabase1->trigger();
  ASSERT_EQ(prompt.shown().size(), 1);
  EXPECT_TRUE(prompt.shown()[0].startsWith(QStringLiteral("The database Test in\r")))
      << prompt.shown()[0].toStdString();
  EXPECT_TRUE(prompt.shown()[0].endsWith(QStringLiteral("\rRestore it from its last back-up?")));
  EXPECT_EQ(modalWindows, QStringList{QStringLiteral("RecoverTablesForm")});
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_FALSE(main->session()->nxQuarnelData.isOpen());
  EXPECT_EQ(panel(TMainForm::StatePanel), QStringLiteral("Database Closed"));
  expectCommands(false);
  instances().QuarnelDataBasesForm = nullptr;
}

// PrepPlantModelT is opened outside the list; closing must close it too.
TEST_F(DatabaseTablesTest, ClosingClosesTheListAndTheDatabase) {
  ASSERT_TRUE(main->OpenDatabaseTables());
  mineData->PrepPlantModelT.open();
  EXPECT_TRUE(main->CloseDatabaseTables());
  for (Dataset* ds : listed()) EXPECT_FALSE(ds->active()) << ds->name().toStdString();
  EXPECT_FALSE(mineData->PrepPlantModelT.active());
  EXPECT_FALSE(main->session()->nxQuarnelData.isOpen());
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(panel(TMainForm::StatePanel), QStringLiteral("Database Closed"));
  EXPECT_EQ(panel(TMainForm::NamePanel), QString());
  expectCommands(false);
}

// With the connection inactive, CloseDatabaseTables still returns true and leaves the commands as
// they were set by hand.
TEST_F(DatabaseTablesTest, ClosingAnInactiveDatabaseChangesNothingNotEvenTheCommands) {
  main->session()->nxQuarnelData.close();
  main->SetDatabaseCommandsEnabled(true);
  EXPECT_TRUE(main->CloseDatabaseTables());
  expectCommands(true);
}

// Hiding the main window must close the tables and the connection.
TEST_F(DatabaseTablesTest, HidingTheMainWindowClosesTheDatabase) {
  ASSERT_TRUE(main->OpenDatabaseTables());
  main->FormHide();
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_FALSE(main->session()->nxQuarnelData.isOpen());
}

// FormCloseQuery must allow the close and close the database on the way.
TEST_F(DatabaseTablesTest, ClosingTheMainWindowClosesTheDatabaseAndIsNeverRefused) {
  ASSERT_TRUE(main->OpenDatabaseTables());
  EXPECT_TRUE(main->FormCloseQuery());
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_FALSE(projects->AreaT.active());
}

}  // namespace
