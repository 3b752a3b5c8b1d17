// The program's windows, each made on its first use and all destroyed in the reverse order of
// their making, the settings kept for windows not made, the single instance and a second start
// of the built program.
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLocalServer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>

#include "AppFixture.h"
#include "app/BaseForm.h"
#include "app/CalcErrorForm.h"
#include "app/CatalogueForm.h"
#include "app/CostIndexingForm.h"
#include "app/MineDataForm.h"
#include "app/MineModelForm.h"
#include "app/ModalWindow.h"
#include "app/OptionsForms.h"
#include "app/Program.h"
#include "app/ProjectForm.h"
#include "app/RaveReportForm.h"
#include "app/SetupForm.h"
#include "app/SingleInstance.h"
#include "app/UpdateForm.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "reports/DCFCalForm.h"
#include "reports/MMReport.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// Every window and data module but the main window, each made on its first use.
struct Instance {
  const char* className;
  const void* (*use)(AppInstances&);   // the accessor
  const void* (*made)(AppInstances&);  // the member
  bool onData;                         // works on the data modules, so made after them
};

#define QUARNEL_INSTANCE(cls, accessor, member, onData)                   \
  Instance {                                                              \
    cls, [](AppInstances& in) -> const void* { return in.accessor(); },   \
        [](AppInstances& in) -> const void* { return in.member; }, onData \
  }

const Instance kInstances[] = {
    QUARNEL_INSTANCE("TAboutBox", aboutBox, AboutBox, false),
    QUARNEL_INSTANCE("TProjectForm", projectForm, ProjectForm, true),
    QUARNEL_INSTANCE("TReportPrjForm", reportPrjForm, ReportPrjForm, false),
    QUARNEL_INSTANCE("TCalendarForm", calendarForm, CalendarForm, false),
    QUARNEL_INSTANCE("TMineDataForm", mineDataForm, MineDataForm, true),
    QUARNEL_INSTANCE("TRaveReportForm", raveReportForm, RaveReportForm, true),
    QUARNEL_INSTANCE("TCopyTablesForm", copyTablesForm, CopyTablesForm, false),
    QUARNEL_INSTANCE("TEEMMSelectForm", eemmSelectForm, EEMMSelectForm, true),
    QUARNEL_INSTANCE("TGisInOutForm", gisInOutForm, GisInOutForm, true),
    QUARNEL_INSTANCE("TImportExportForm", importExportForm, ImportExportForm, true),
    QUARNEL_INSTANCE("TMMReport", mmReport, MMReport, true),
    QUARNEL_INSTANCE("TUpdateForm", updateForm, UpdateForm, false),
    QUARNEL_INSTANCE("TSmallAreaForm", smallAreaForm, SmallAreaForm, true),
    QUARNEL_INSTANCE("TMineModelForm", mineModelForm, MineModelForm, true),
    QUARNEL_INSTANCE("TQuarnelDataForm", quarnelDataForm, QuarnelDataForm, false),
    QUARNEL_INSTANCE("TCopyDataForm", copyDataForm, CopyDataForm, false),
    QUARNEL_INSTANCE("TSetupForm", setupForm, SetupForm, true),
    QUARNEL_INSTANCE("TProjectDataForm", projectDataForm, ProjectDataForm, false),
    QUARNEL_INSTANCE("TMineModelCalErrorForm", mineModelCalErrorForm, MineModelCalErrorForm, false),
    QUARNEL_INSTANCE("TQuarnelDataBasesForm", quarnelDataBasesForm, QuarnelDataBasesForm, false),
    QUARNEL_INSTANCE("TEndUserReportForm", endUserReportForm, EndUserReportForm, true),
    QUARNEL_INSTANCE("TProjectPrefForm", projectPrefForm, ProjectPrefForm, true),
    QUARNEL_INSTANCE("TDCFReportsForm", dcfReportsForm, DCFReportsForm, true),
    QUARNEL_INSTANCE("TDebugForm", debugForm, DebugForm, true),
    QUARNEL_INSTANCE("TTaxHaulMMSelectForm", taxHaulMMSelectForm, TaxHaulMMSelectForm, true),
    QUARNEL_INSTANCE("TAreaReviewForm", areaReviewForm, AreaReviewForm, true),
    QUARNEL_INSTANCE("TChangeMMForm", changeMMForm, ChangeMMForm, true),
    QUARNEL_INSTANCE("TQualitySeamToAreaForm", qualitySeamToAreaForm, QualitySeamToAreaForm, true),
    QUARNEL_INSTANCE("TCreateAreaNameForm", createAreaNameForm, CreateAreaNameForm, true),
    QUARNEL_INSTANCE("TDCFReportLogForm", dcfReportLogForm, DCFReportLogForm, true),
    QUARNEL_INSTANCE("TSummarySetupForm", summarySetupForm, SummarySetupForm, true),
    QUARNEL_INSTANCE("TChartingForm", chartingForm, ChartingForm, true),
    QUARNEL_INSTANCE("TDCFCalForm", dcfCalForm, DCFCalForm, true),
    QUARNEL_INSTANCE("TCostIndexingSystemForm", costIndexingSystemForm, CostIndexingSystemForm,
                     true),
};
#undef QUARNEL_INSTANCE

QStringList reversed(QStringList names) {
  std::reverse(names.begin(), names.end());
  return names;
}

class ProgramTest : public AppTest {};

TEST_F(ProgramTest, OnlyTheMainWindowIsMadeAtTheStart) {
  Program program;
  ASSERT_TRUE(program.create(env()));
  EXPECT_EQ(program.created(), QStringList{"TMainForm"});
  AppInstances& in = instances();
  ASSERT_NE(in.MainForm, nullptr);
  for (const Instance& i : kInstances) EXPECT_EQ(i.made(in), nullptr) << i.className;
  program.destroy();
  EXPECT_EQ(program.destroyed(), QStringList{"TMainForm"});
  EXPECT_EQ(sessionDataMod(), nullptr);
}

// Each is made once, by its first use, as its one instance; what it works on is made before
// it, so that it goes first at the end; everything goes in the reverse order of its making, and
// nothing is made once the program is shutting down.
TEST_F(ProgramTest, EveryInstanceIsMadeOnceOnItsFirstUse) {
  for (const Instance& i : kInstances) {
    SCOPED_TRACE(i.className);
    Program program;
    ASSERT_TRUE(program.create(env()));
    AppInstances& in = instances();
    const void* made = i.use(in);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(i.made(in), made);
    EXPECT_EQ(i.use(in), made);
    const QStringList created = program.created();
    EXPECT_EQ(created.count(QString::fromLatin1(i.className)), 1);
    EXPECT_EQ(created.first(), "TMainForm");
    if (i.onData) {
      for (const char* module : {"TQuarnelDataForm", "TCopyDataForm", "TProjectDataForm"})
        EXPECT_LT(created.indexOf(QString::fromLatin1(module)),
                  created.indexOf(QString::fromLatin1(i.className)))
            << module;
      // The data modules work on the session's current database.
      EXPECT_EQ(&in.QuarnelDataForm->database(), &in.MainForm->session()->nxQuarnelData);
    }
    EXPECT_TRUE(in.MainForm->FormCloseQuery());
    program.destroy();
    EXPECT_EQ(program.destroyed(), reversed(created));
    EXPECT_EQ(i.made(in), nullptr);
    EXPECT_EQ(i.use(in), nullptr);
    EXPECT_EQ(program.created(), created);
  }
}

// Closing the main window with working windows shown, made and hidden, or never made: the
// shown ones are closed first, and everything made goes in the reverse order.
TEST_F(ProgramTest, ClosingTheMainWindowClosesWhatWasMadeAndDestroysItInReverse) {
  Program program;
  ASSERT_TRUE(program.create(env()));
  AppInstances& in = instances();
  in.MainForm->SetDatabaseCommandsEnabled(true);
  in.MainForm->ProjectsBtnClick();
  in.MainForm->SetUpBtnClick();
  ASSERT_NE(in.mineDataForm(), nullptr);  // made, never shown
  EXPECT_TRUE(in.ProjectForm->isVisible());
  EXPECT_TRUE(in.SetupForm->isVisible());
  EXPECT_EQ(in.MineModelForm, nullptr);
  EXPECT_EQ(in.RaveReportForm, nullptr);
  const QStringList created = program.created();
  EXPECT_EQ(created,
            (QStringList{"TMainForm", "TQuarnelDataForm", "TCopyDataForm", "TProjectDataForm",
                         "TProjectForm", "TSetupForm", "TMineDataForm"}));
  EXPECT_TRUE(in.MainForm->FormCloseQuery());
  EXPECT_FALSE(in.ProjectForm->isVisible());
  EXPECT_FALSE(in.SetupForm->isVisible());
  // Closing made nothing.
  EXPECT_EQ(program.created(), created);
  program.destroy();
  EXPECT_EQ(program.destroyed(), reversed(created));
  EXPECT_EQ(instances().MainForm, nullptr);
  EXPECT_EQ(instances().ProjectDataForm, nullptr);
  EXPECT_EQ(sessionDataMod(), nullptr);
}

// Every command of the main window opens its window, made by that first use: a working window
// is shown, a dialog runs modally. Opened again, it is the same window, nothing new made.
TEST_F(ProgramTest, EveryCommandOfTheMainWindowOpensItsWindow) {
  using Window = QWidget* (*)(const AppInstances&);
  const struct {
    const char* command;  // the menu item; empty for the Delete key
    Window window;
    bool modal;
  } commands[] = {
      {"SelectDatabase1",
       [](const AppInstances& in) -> QWidget* { return in.QuarnelDataBasesForm; }, true},
      {"Preferences1", [](const AppInstances& in) -> QWidget* { return in.SetupForm; }, false},
      {"Projects1", [](const AppInstances& in) -> QWidget* { return in.ProjectForm; }, false},
      {"MineModel1", [](const AppInstances& in) -> QWidget* { return in.MineModelForm; }, false},
      {"Reports1", [](const AppInstances& in) -> QWidget* { return in.RaveReportForm; }, false},
      {"Setup1", [](const AppInstances& in) -> QWidget* { return in.SetupForm; }, false},
      {"MineData1", [](const AppInstances& in) -> QWidget* { return in.MineDataForm; }, false},
      {"CostIndexingSystem1",
       [](const AppInstances& in) -> QWidget* { return in.CostIndexingSystemForm; }, true},
      {"CheckforQuarnelUpdate1", [](const AppInstances& in) -> QWidget* { return in.UpdateForm; },
       true},
      {"About1", [](const AppInstances& in) -> QWidget* { return in.AboutBox; }, true},
      {"", [](const AppInstances& in) -> QWidget* { return in.DebugForm; }, true},
  };
  QList<QDialog*> ranModally;
  setModalRunner([&ranModally](QDialog& d) {
    ranModally << &d;
    return static_cast<int>(QDialog::Rejected);
  });
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    Program program;
    ASSERT_TRUE(program.create(env()));
    AppInstances& in = instances();
    in.MainForm->SetDatabaseCommandsEnabled(true);
    const auto run = [&] {
      if (*c.command == '\0') {
        in.MainForm->DeleteKeyPressed();
        return;
      }
      auto* item = in.MainForm->findChild<QAction*>(QString::fromLatin1(c.command));
      ASSERT_NE(item, nullptr);
      item->trigger();
    };
    ASSERT_EQ(c.window(in), nullptr);
    ranModally.clear();
    run();
    QWidget* const window = c.window(in);
    ASSERT_NE(window, nullptr);
    if (c.modal) {
      EXPECT_EQ(ranModally, QList<QDialog*>{qobject_cast<QDialog*>(window)});
    } else {
      EXPECT_TRUE(window->isVisible());
      window->close();
    }
    const QStringList created = program.created();
    run();
    EXPECT_EQ(c.window(in), window);
    EXPECT_EQ(program.created(), created);
    if (!c.modal) {
      EXPECT_TRUE(window->isVisible());
    }
    EXPECT_TRUE(in.MainForm->FormCloseQuery());
    program.destroy();
    EXPECT_EQ(program.destroyed(), reversed(created));
  }
}

// Settings the Setup and reports windows keep are in force from the start and kept at the end
// whether or not those windows are made in between.
TEST_F(ProgramTest, SettingsOfWindowsNotMadeAreReadAtTheStartAndKeptAtTheEnd) {
  {
    QSettings& user = userSettings();
    user.setValue(QStringLiteral("1/TSetupForm/PrepPlantCost"), QStringLiteral("4.75"));
    user.setValue(QStringLiteral("1/TSetupForm/UseUserSetDbPath"), true);
    user.setValue(QStringLiteral("1/TSetupForm/UserDefaultDbPath"), QStringLiteral("/srv/dbs/"));
    user.setValue(QStringLiteral("1/TRaveReportForm/CostTypeRG.ItemIndex"), 1);
  }
  {
    Program program;
    ASSERT_TRUE(program.create(env()));
    EXPECT_EQ(instances().SetupForm, nullptr);
    EXPECT_EQ(instances().RaveReportForm, nullptr);
    const AppState& s = appState();
    EXPECT_EQ(s.defaultPrepPlantCostText, "4.75");
    EXPECT_TRUE(s.useUserSetDbPath);
    EXPECT_EQ(s.userSetDbPath, "/srv/dbs/");
    EXPECT_FALSE(s.cashCost());
    // The back-up window remembers its folder; the Setup window keeps it for the next run.
    appState().rememberedBackupFolder = QStringLiteral("/srv/backups/");
    program.destroy();
    EXPECT_FALSE(program.created().contains("TSetupForm"));
  }
  appState() = AppState{};
  {
    Program program;
    ASSERT_TRUE(program.create(env()));
    EXPECT_EQ(appState().rememberedBackupFolder, "/srv/backups/");
    EXPECT_EQ(appState().defaultPrepPlantCostText, "4.75");
    // Made later, the windows show what is in force, not what the last run stored.
    appState().rememberedBackupFolder = QStringLiteral("/srv/other/");
    TSetupForm& setup = *instances().setupForm();
    EXPECT_EQ(setup.BackupFolderLabel->text(), "/srv/other/");
    EXPECT_EQ(setup.DefaultDbPathLabel->text(), "/srv/dbs/");
    EXPECT_TRUE(setup.UseUserSetDbPathCB->isChecked());
    EXPECT_TRUE(instances().raveReportForm()->YearlyCostBtn->isChecked());
  }
}

// A run that changes nothing rewrites none of the user's settings files when it ends.
TEST_F(ProgramTest, ARunThatChangesNothingRewritesNoSettingsFile) {
  const auto run = [this] {
    Program program;
    ASSERT_TRUE(program.create(env()));
    EXPECT_TRUE(instances().MainForm->FormCloseQuery());
    program.destroy();
  };
  const QString files[] = {storeFile(QStringLiteral("user"), QStringLiteral("nxQuarnel")),
                           userFolder(QStringLiteral("INI/QNFormPosition.ini"))};
  const auto inodes = [&files] {
    std::vector<ino_t> found;
    for (const QString& file : files) {
      struct stat st {};
      found.push_back(::stat(file.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t{0});
    }
    return found;
  };
  run();
  const std::vector<ino_t> first = inodes();
  for (ino_t i : first) EXPECT_NE(i, ino_t{0});
  run();
  EXPECT_EQ(inodes(), first);
}

// Opening a database with no Setup window made chooses as the window's filter lists would, and
// a Setup window made afterwards shows those choices.
TEST_F(ProgramTest, FilterChoicesAtOpeningDoNotWaitForTheSetupWindow) {
  const QString db = dir.filePath(QStringLiteral("Project"));
  Schema::builtIn().createDatabase(QStringLiteral("project"), db);
  Program program;
  ASSERT_TRUE(program.create(env()));
  AppInstances& in = instances();
  in.MainForm->session()->nxQuarnelData.setFolder(db);
  // Choices left by an earlier database.
  appState().haulCostRegion = 7;
  appState().equipmentType = 7;
  appState().equipmentTypeListEmpty = true;
  ASSERT_TRUE(in.MainForm->OpenDatabaseTables());
  EXPECT_EQ(in.SetupForm, nullptr);
  const AppState chosen = appState();
  EXPECT_EQ(chosen.haulCostRegion, 1);
  EXPECT_FALSE(chosen.equipmentTypeListEmpty);
  TSetupForm& setup = *in.setupForm();
  const int AppState::*const targets[] = {&AppState::wagesRegion,
                                          &AppState::hourlyEmployeeRegion,
                                          &AppState::salariedEmployeeRegion,
                                          &AppState::haulCostRegion,
                                          &AppState::taxRegion,
                                          &AppState::equipmentRegion,
                                          &AppState::equipmentType};
  for (int list = 0; list < TSetupForm::kFilterLists; ++list) {
    EXPECT_GT(setup.FilterCB[list]->count(), 0) << list;
    EXPECT_EQ(setup.chosenId(static_cast<TSetupForm::FilterList>(list)), chosen.*targets[list])
        << list;
    EXPECT_EQ(appState().*targets[list], chosen.*targets[list]) << list;
  }
  EXPECT_FALSE(appState().equipmentTypeListEmpty);
  in.MainForm->FormCloseQuery();
  program.destroy();
}

// What windows made later find: a failed mine-model report's red indicator on the reports
// window, the region switch on the lookups, the calculation-error list shown from an indicator
// and the general log's clock, which counts from the program's start.
TEST_F(ProgramTest, WindowsMadeLaterFindWhatHappenedBefore) {
  Program program;
  ASSERT_TRUE(program.create(env()));
  AppInstances& in = instances();
  const QElapsedTimer started = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();

  // The region switch went on before the mine-data module was made.
  ApplyRegionFilter(true);
  ASSERT_EQ(in.QuarnelDataForm, nullptr);
  EXPECT_TRUE(in.quarnelDataForm()->TaxesT.filtered());
  EXPECT_TRUE(in.QuarnelDataForm->EquipT.filtered());
  ApplyRegionFilter(false);

  in.mmReport()->CalculationFailed();
  ASSERT_NE(in.RaveReportForm, nullptr);
  EXPECT_TRUE(calcErrorIndicators().isRed(in.RaveReportForm->fcShapeBtn4));
  calcErrorIndicators().resetAll();

  ShowCalcErrorList();
  ASSERT_NE(in.MineModelCalErrorForm, nullptr);
  EXPECT_EQ(modalWindows.count(in.MineModelCalErrorForm->objectName()), 1);

  QThread::msleep(30);
  const qint64 waited = started.elapsed();
  EXPECT_GE(in.dcfCalForm()->GeneralLog().clock(), waited);
  program.destroy();
}

TEST_F(ProgramTest, TheCalculatorIsModalAndClosesWithTheDatabaseAndTheProgram) {
  Program program;
  ASSERT_TRUE(program.create(env()));
  const AppInstances& in = instances();
  const QString database = dir.filePath(QStringLiteral("db"));
  Schema::builtIn().createDatabase(QStringLiteral("project"), database);
  in.MainForm->session()->SetCurrentDatabaseFolder(database);
  ASSERT_TRUE(in.MainForm->OpenDatabaseTables());
  QDialog* shownModally = nullptr;
  setModalRunner([&](QDialog& d) {
    shownModally = &d;
    d.show();
    // The database closes while the calculator is up: the calculator goes with it.
    in.MainForm->CloseDatabaseTables();
    EXPECT_FALSE(d.isVisible());
    return 0;
  });
  // Reports shows the reports window, whose "6. Calculate DCF" opens the calculator.
  EXPECT_EQ(in.DCFCalForm, nullptr);
  in.MainForm->ReportsBtnClick();
  EXPECT_TRUE(in.RaveReportForm->isVisible());
  in.RaveReportForm->CalculateDCFClick();
  setModalRunner({});
  EXPECT_EQ(shownModally, in.DCFCalForm);
  // Closing the database closed the reports window too.
  EXPECT_FALSE(in.RaveReportForm->isVisible());
  // Closing the main window closes it as well: no window is left writing.
  in.DCFCalForm->show();
  in.MainForm->FormCloseQuery();
  EXPECT_FALSE(in.DCFCalForm->isVisible());
  program.destroy();
}

TEST_F(ProgramTest, AMissingInstalledFolderLeavesNothingCreated) {
  QDir(programData + QStringLiteral("SQL")).removeRecursively();
  prompt.expect(PromptKind::Error, QString::fromLatin1(kSqlFolderMissing));
  Program program;
  EXPECT_FALSE(program.create(env()));
  EXPECT_EQ(program.created(), QStringList{"TMainForm"});
  EXPECT_EQ(program.destroyed(), QStringList{"TMainForm"});
  EXPECT_EQ(instances().MainForm, nullptr);
}

// The splash paints its picture straight onto the window: 400 by 250, centred on the screen,
// the sky, the white title and the coal seams (a blank window would show its background).
TEST(SplashScreenTest, ShowsItsPictureCentredOnTheScreen) {
  SplashScreen splash;
  EXPECT_EQ(splash.size(), QSize(400, 250));
  ASSERT_NE(splash.screen(), nullptr);
  EXPECT_EQ(splash.geometry().center(), splash.screen()->geometry().center());
  const QImage shown = splash.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(400, 250));
  const auto near = [](QRgb pixel, QRgb expected) {
    return std::abs(qRed(pixel) - qRed(expected)) <= 4 &&
           std::abs(qGreen(pixel) - qGreen(expected)) <= 4 &&
           std::abs(qBlue(pixel) - qBlue(expected)) <= 4;
  };
  EXPECT_TRUE(near(shown.pixel(2, 1), qRgb(0x1f, 0x3a, 0x5f)));      // the sky's top
  EXPECT_TRUE(near(shown.pixel(200, 183), qRgb(0x1b, 0x1b, 0x1b)));  // the upper seam
  EXPECT_TRUE(near(shown.pixel(200, 218), qRgb(0x22, 0x22, 0x22)));  // the lower seam
  int white = 0;
  for (int y = 28; y < 88; ++y)
    for (int x = 24; x < 200; ++x) white += shown.pixel(x, y) == qRgb(255, 255, 255);
  EXPECT_GT(white, 500);  // the title
}

TEST(SingleInstanceTest, ALaterStartFindsTheFirstAndAsksItToComeForward) {
  SingleInstance first(QStringLiteral("QuarnelTest"));
  SingleInstance second(QStringLiteral("QuarnelTest"));
  EXPECT_TRUE(first.serverName().startsWith(
      QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
  EXPECT_FALSE(first.activateRunning(200));
  ASSERT_TRUE(first.listen());
  int activations = 0;
  first.onActivate = [&] { ++activations; };
  // The first instance answers from its event loop while the second waits.
  bool found = false;
  std::unique_ptr<QThread> asker(QThread::create([&] {
    SingleInstance probe(QStringLiteral("QuarnelTest"));
    found = probe.activateRunning(5000);
  }));
  asker->start();
  QElapsedTimer t;
  t.start();
  while ((!asker->isFinished() || activations == 0) && t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  asker->wait();
  EXPECT_TRUE(found);
  EXPECT_EQ(activations, 1);
}

TEST(SingleInstanceTest, ASocketLeftByACrashedProgramIsTakenOver) {
  const QString name = SingleInstance(QStringLiteral("QuarnelStale")).serverName();
  writeFile(name, "");  // a file where the socket should be, nobody listening
  SingleInstance instance(QStringLiteral("QuarnelStale"));
  EXPECT_FALSE(instance.activateRunning(200));
  EXPECT_TRUE(instance.listen());
}

// The built program, started twice for one user: the second start ends with 0 at once, even
// where its own start-up would stop with an error box (no installed data at all).
class SecondStartTest : public AppTest {
 protected:
  QProcessEnvironment environment(const QString& dataDirs) const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    const QString base = dir.filePath(QStringLiteral("process"));
    for (const char* sub : {"home/Documents", "config", "sysconfig", "runtime"})
      QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    e.insert(QStringLiteral("HOME"), base + QStringLiteral("/home"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    e.insert(QStringLiteral("XDG_CONFIG_DIRS"), base + QStringLiteral("/sysconfig"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
    e.insert(QStringLiteral("XDG_DATA_DIRS"), dataDirs);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return e;
  }
};

TEST_F(SecondStartTest, ASecondStartActivatesTheFirstAndExitsWithZero) {
  const QString program =
      QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/quarnel"))
          .absoluteFilePath();
  ASSERT_TRUE(QFileInfo(program).isExecutable())
      << "build the quarnel target first: " << program.toStdString();

  QProcess first;
  first.setProcessEnvironment(environment(commonAppData));
  first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  // Running once its socket is there.
  const QString socket = dir.filePath(QStringLiteral("process/runtime/Quarnel-%1").arg(getuid()));
  QElapsedTimer t;
  t.start();
  while (!QFileInfo::exists(socket) && t.elapsed() < 30000 && first.state() == QProcess::Running)
    QThread::msleep(50);
  ASSERT_TRUE(QFileInfo::exists(socket)) << "the first start did not come up";
  // The first start did its start-up: the user's folders exist.
  t.restart();
  while (!QFileInfo::exists(dir.filePath(QStringLiteral("process/home/Documents/Quarnel/INI"))) &&
         t.elapsed() < 30000)
    QThread::msleep(50);

  QProcess second;
  second.setProcessEnvironment(environment(dir.filePath(QStringLiteral("no-such-data"))));
  second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(30000)) << "the second start did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  if (!first.waitForFinished(10000)) {
    first.kill();
    first.waitForFinished(10000);
  }
}

}  // namespace
