// The main window's creation: installed-folder checks, first-start effects, stored settings,
// the preparation-plant calculator, the administrator's key and the session module.
#include <unistd.h>

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include <QTest>

#include "AppFixture.h"
#include "data/SampleDatabases.h"
#include "platform/DatabaseFolder.h"
#include "widgets/StatusPanels.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

class StartUpTest : public AppTest {};

struct FolderCheckCase {
  QStringList missing;  // installed folders removed before the start
  const char* message;  // the only box expected
};

TEST_F(StartUpTest, OnlyTheFirstMissingInstalledFolderIsReportedAndTheProgramEnds) {
  // Each box names only the first missing folder in the check order SQL, nxTempPlateData,
  // RBReports, nxDatabaseofDbData, QNHelp: with nxDatabaseofDbData, RBReports and QNHelp gone,
  // RBReports is the one reported.
  const FolderCheckCase cases[] = {
      {{"SQL"}, kSqlFolderMissing},
      {{"nxTempPlateData"}, kTemplateFolderMissing},
      {{"RBReports"}, kReportsFolderMissing},
      {{"nxDatabaseofDbData"}, kCatalogueFolderMissing},
      {{"QNHelp"}, kHelpFolderMissing},
      {{"SQL", "QNHelp"}, kSqlFolderMissing},
      {{"nxDatabaseofDbData", "RBReports", "QNHelp"}, kReportsFolderMissing},
      {{"QNHelp", "nxTempPlateData"}, kTemplateFolderMissing},
  };
  for (const FolderCheckCase& c : cases) {
    SCOPED_TRACE(c.missing.join(',').toStdString());
    // Missing folders are moved aside, not deleted, and moved back at the end of each case so the
    // next one starts complete.
    const QString backup = dir.filePath(QStringLiteral("backup"));
    QDir().mkpath(backup);
    for (const QString& sub : c.missing)
      ASSERT_TRUE(QDir().rename(programData + sub, backup + QLatin1Char('/') + sub));

    // A fresh script per case, checked after the window is gone.
    ScriptedPrompt script;
    script.expect(PromptKind::Error, QString::fromLatin1(c.message));
    {
      // Scoped so the window is destroyed before the script's failures are read.
      TMainForm main;
      EXPECT_FALSE(main.FormCreate(env()));
      // The message, then the folder missing.
      ASSERT_EQ(script.shown().size(), 1);
      // The box's lines are separated by '\r'; the message fills the first two and the missing
      // folder the third.
      const QStringList lines = script.shown()[0].split(u'\r');
      EXPECT_EQ(lines.mid(0, 2), QString::fromLatin1(c.message).split(u'\r'));
      // Finds the folder the program should have stopped at: the first in check order that this
      // case removed.
      QString first;  // in the order of the checks
      for (const char* sub :
           {"SQL", "nxTempPlateData", "RBReports", "nxDatabaseofDbData", "QNHelp"})
        if (first.isEmpty() && c.missing.contains(QLatin1String(sub))) first = QLatin1String(sub);
      // Shown with the program-data prefix and a trailing slash.
      EXPECT_EQ(lines.value(2), QStringLiteral("Missing: ") + programData + first + u'/');
      EXPECT_FALSE(main.SessionAvailable());
    }
    EXPECT_TRUE(script.failures().isEmpty()) << script.failures().join('\n').toStdString();
    // The program ended before touching the user's folders and settings.
    EXPECT_FALSE(QFileInfo::exists(userFolder()));
    EXPECT_TRUE(userSettings().allKeys().isEmpty());

    for (const QString& sub : c.missing)
      ASSERT_TRUE(QDir().rename(backup + QLatin1Char('/') + sub, programData + sub));
  }
}

// A program started where its data is not installed (the build tree's, before installing)
// names every folder it looked for the data in, and how to provide it.
TEST_F(StartUpTest, WithoutTheProgramDataTheBoxNamesEveryFolderLookedIn) {
  // Leaves no program data at all, so the first check, the SQL folder, fails.
  ASSERT_TRUE(QDir(programData).removeRecursively());
  StartupEnvironment e = env();
  // Each folder searched gets "Quillmere/Quarnel/" appended in the box, so commonAppData appears
  // as programData.
  e.dataFoldersSearched = {dir.filePath(QStringLiteral("build/share/")), commonAppData,
                           QStringLiteral("/usr/share/")};
  ScriptedPrompt script;
  script.expect(PromptKind::Error, QString::fromLatin1(kSqlFolderMissing));
  TMainForm main;
  EXPECT_FALSE(main.FormCreate(e));
  ASSERT_EQ(script.shown().size(), 1);
  const QStringList lines = script.shown()[0].split(u'\r');
  // The fourth to seventh lines of the box: the heading and one indented line per folder, in the
  // order searched.
  EXPECT_EQ(lines.mid(3, 4),
            (QStringList{"The program's data (Quillmere/Quarnel/) was looked for in:",
                         "  " + dir.filePath(QStringLiteral("build/share/Quillmere/Quarnel/")),
                         "  " + programData, "  /usr/share/Quillmere/Quarnel/"}));
  EXPECT_TRUE(lines.last().startsWith("Install Quarnel")) << lines.last().toStdString();
}

TEST_F(StartUpTest, FirstStartCreatesTheUserFoldersSeedsTheCatalogueAndStoresTheMasterFolder) {
  // An extra file in the installed seed folder shows that the whole folder is copied, not only the
  // catalogue database.
  writeFile(programData + QStringLiteral("nxDatabaseofDbData/Extra.txt"), "seed");
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));

  for (const char* sub :
       {"nxDatabaseofDbData/", "INI/", "ImportExportMM/", "Reports/", "DataBaseBackups/",
        "MineModels/", "Logs/", "ImportExportDB/", "Databases/"})
    EXPECT_TRUE(QFileInfo(userFolder(QLatin1String(sub))).isDir()) << sub;
  EXPECT_TRUE(QFileInfo::exists(userFolder(QStringLiteral("nxDatabaseofDbData/Quarnel.sqlite"))));
  EXPECT_TRUE(QFileInfo::exists(userFolder(QStringLiteral("nxDatabaseofDbData/Extra.txt"))));
  // "Not Set" becomes the documents folder and is written back.
  EXPECT_EQ(readUserMasterFolderSetting(), userFolder());
  EXPECT_EQ(appFolders().DatabasesFolder, userFolder(QStringLiteral("Databases/")));

  // The session module opened the seeded catalogue and the template, and no database.
  ASSERT_TRUE(main.SessionAvailable());
  EXPECT_EQ(sessionDataMod(), main.session());
  EXPECT_TRUE(main.session()->nxDatabaseOfDBTable.active());
  EXPECT_TRUE(main.session()->nxTemplateDB.isOpen());
  EXPECT_FALSE(main.session()->nxQuarnelData.isOpen());
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(main.windowTitle(), QStringLiteral("Quarnel -- Version:  2.14.66nx"));
  // Before the first activation the help file is the .HLP one; activation later switches it to
  // .CHM.
  EXPECT_EQ(helpPages().helpFile(), programData + QStringLiteral("QNHelp/Quarnel.HLP"));
  EXPECT_FALSE(main.ProjectsBtn->isEnabled());
  EXPECT_TRUE(main.DatabasesBtn->isEnabled());
  EXPECT_TRUE(FormPositionIniIsOpen());
}

TEST_F(StartUpTest, FirstStartGivesTheUserCopiesOfTheSampleDatabasesTheSeedLists) {
  // A sample project database in the installed sample folder, listed in the catalogue seed.
  Schema::builtIn().createDatabase(QStringLiteral("project"),
                                   programData + QStringLiteral("Databases/DodaruziRI/"));
  listSamplesInCatalogueSeed(programData + QStringLiteral("nxDatabaseofDbData/"));
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));
  const QString copy = userFolder(QStringLiteral("Databases/DodaruziRI"));
  // The sample is copied into the user's database folder and is a database there.
  EXPECT_TRUE(DatabaseFolder::isDatabase(copy));
  // Only the sample that could be placed is listed, at its copy.
  Table& catalogue = main.session()->nxDatabaseOfDBTable;
  ASSERT_EQ(catalogue.recordCount(), 1);
  catalogue.first();
  // Trimmed and cleaned before comparing, so padding or a trailing slash in the stored path does
  // not matter.
  EXPECT_EQ(QDir::cleanPath(catalogue[QStringLiteral("DbPath")].asString().trimmed()), copy);
}

// The user's reports, mine-model and import folders start from the installed files: each one
// the first start finds without a file gets them, writable; one holding the user's own files
// keeps them alone, and a later start refills nothing.
TEST_F(StartUpTest, FirstStartFillsTheUsersEmptyFoldersWithTheInstalledSampleFiles) {
  writeFile(programData + QStringLiteral("Reports/Summary.rtm"), "report");
  writeFile(programData + QStringLiteral("MineModels/CS-2.QNMMx"), "model");
  writeFile(programData + QStringLiteral("ImportExportDB/Areas.csv"), "a,b");
  writeFile(programData + QStringLiteral("ImportExportDB/Areas.dbf"), "dbf");
  // Installed files may be read-only; the user edits the copies.
  QFile::setPermissions(programData + QStringLiteral("Reports/Summary.rtm"),
                        QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  // The user's own model makes that folder non-empty, so the installed model is not added.
  writeFile(userFolder(QStringLiteral("MineModels/Mine.QNMMx")), "mine");
  const auto files = [this](const char* sub) {
    return QDir(userFolder(QLatin1String(sub))).entryList(QDir::Files, QDir::Name);
  };
  {
    TMainForm main;
    ASSERT_TRUE(main.FormCreate(env()));
  }
  EXPECT_EQ(files("Reports"), QStringList{"Summary.rtm"});
  // The copy is writable although the installed file was read-only.
  EXPECT_TRUE(QFileInfo(userFolder(QStringLiteral("Reports/Summary.rtm"))).isWritable());
  EXPECT_EQ(files("ImportExportDB"), (QStringList{"Areas.csv", "Areas.dbf"}));
  EXPECT_EQ(files("MineModels"), QStringList{"Mine.QNMMx"});

  // Emptying the reports folder before a second start shows that only the first start fills
  // folders.
  ASSERT_TRUE(QFile::remove(userFolder(QStringLiteral("Reports/Summary.rtm"))));
  CloseFormPositionIni();
  TMainForm next;
  ASSERT_TRUE(next.FormCreate(env()));
  EXPECT_TRUE(files("Reports").isEmpty());
}

// Home and data folders are often reached through a symbolic link (a home on another disk, an
// installation moved and linked back): the catalogue, the samples and the template must open.
TEST_F(StartUpTest, AFirstStartThroughSymbolicLinksSeedsTheCatalogueAndOpensTheTemplate) {
  Schema::builtIn().createDatabase(QStringLiteral("project"),
                                   programData + QStringLiteral("Databases/DodaruziRI/"));
  listSamplesInCatalogueSeed(programData + QStringLiteral("nxDatabaseofDbData/"));
  QDir().mkpath(documents);
  const QString linkedShare = dir.filePath(QStringLiteral("linked-share"));
  const QString linkedDocuments = dir.filePath(QStringLiteral("linked-documents"));
  // Both the program data root and the documents folder are reached only through links.
  ASSERT_TRUE(QFile::link(commonAppData, linkedShare));
  ASSERT_TRUE(QFile::link(documents, linkedDocuments));

  TMainForm main;
  ASSERT_TRUE(
      main.FormCreate({linkedShare, linkedDocuments, QStringLiteral("/opt/quarnel/bin/quarnel")}));
  ASSERT_TRUE(main.SessionAvailable());
  EXPECT_TRUE(main.session()->nxTemplateDB.isOpen());
  Table& catalogue = main.session()->nxDatabaseOfDBTable;
  ASSERT_TRUE(catalogue.active());
  ASSERT_EQ(catalogue.recordCount(), 1);
  catalogue.first();
  const QString copy = catalogue[QStringLiteral("DbPath")].asString().trimmed();
  // The stored path keeps the link as given, with Quarnel/ below the linked documents folder,
  // rather than the link's target.
  EXPECT_EQ(QDir::cleanPath(copy),
            linkedDocuments + QStringLiteral("/Quarnel/Databases/DodaruziRI"));
  // And the database opens through that path.
  EXPECT_TRUE(DatabaseFolder::isDatabase(copy));
}

TEST_F(StartUpTest, AStoredNotSetMeansTheDocumentsFolderAndIsReplaced) {
  // Written before creation, as a previous run that never chose a folder leaves it.
  ASSERT_TRUE(writeUserMasterFolderSetting(QStringLiteral("Not Set")));
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));
  EXPECT_EQ(appFolders().UserMasterFolder, userFolder());
  // Replaced in the store by the documents-based folder.
  EXPECT_EQ(readUserMasterFolderSetting(), userFolder());
  EXPECT_TRUE(QFileInfo(userFolder(QStringLiteral("DataBaseBackups/"))).isDir());
}

TEST_F(StartUpTest, AStoredMasterFolderIsUsedAsItStandsAndItsFoldersAreCreated) {
  const QString master = dir.filePath(QStringLiteral("elsewhere/Master/"));
  ASSERT_TRUE(writeUserMasterFolderSetting(master));
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));
  // Used unchanged, trailing slash and all.
  EXPECT_EQ(appFolders().UserMasterFolder, master);
  EXPECT_EQ(readUserMasterFolderSetting(), master);
  for (const char* sub :
       {"Reports/", "DataBaseBackups/", "MineModels/", "ImportExportDB/", "Databases/"})
    EXPECT_TRUE(QFileInfo(master + QLatin1String(sub)).isDir()) << sub;
  // The per-user working folders stay below the documents folder.
  EXPECT_TRUE(QFileInfo(userFolder(QStringLiteral("INI/"))).isDir());
  // The databases folder follows the master folder, so none is made below the documents folder.
  EXPECT_FALSE(QFileInfo::exists(userFolder(QStringLiteral("Databases/"))));
}

TEST_F(StartUpTest, AnExistingCatalogueFolderIsNeverSeededEvenWhenEmpty) {
  // An empty catalogue folder is enough to suppress seeding.
  QDir().mkpath(userFolder(QStringLiteral("nxDatabaseofDbData")));
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));
  EXPECT_TRUE(
      QDir(userFolder(QStringLiteral("nxDatabaseofDbData"))).entryList(QDir::Files).isEmpty());
  // No catalogue to open: the module absorbs that, the program runs on.
  ASSERT_TRUE(main.SessionAvailable());
  // The catalogue table stays closed, but the session module still exists.
  EXPECT_FALSE(main.session()->nxDatabaseOfDBTable.active());
}

TEST_F(StartUpTest, OnlyAnAdministratorRecordsTheProgramUnderTheMachineKey) {
  for (const bool admin : {false, true}) {
    SCOPED_TRACE(admin);
    // The machine store is removed on each pass, so a pass sees only what its own start wrote.
    QFile::remove(storeFile(QStringLiteral("machine"), QStringLiteral("nxQuarnel")));
    setUserAdministratorForTesting(admin);
    TMainForm main;
    ASSERT_TRUE(main.FormCreate(env()));
    QSettings machine(storeFile(QStringLiteral("machine"), QStringLiteral("nxQuarnel")),
                      QSettings::IniFormat);
    if (admin)
      EXPECT_EQ(machine.value(QStringLiteral("1/Installation/Path")).toString(),
                QStringLiteral("/opt/quarnel/bin/quarnel"));
    else
      EXPECT_TRUE(machine.allKeys().isEmpty());
  }
}

TEST_F(StartUpTest, TheAdministratorTestIsTheEffectiveUserId) {
  // nullopt drops the forced answer, so the real check runs: administrator means an effective user
  // id of 0.
  setUserAdministratorForTesting(std::nullopt);
  EXPECT_EQ(IsUserAdministrator(), geteuid() == 0);
}

struct PrepPlantCase {
  const char* name;
  int stored;  // 0 nothing stored, 1 a file that exists, 2 a file that does not
  // allowStored is the stored check mark; enabled and allowChecked are the expected calculator
  // state and mark.
  bool allowStored;
  bool enabled;
  bool allowChecked;
};

TEST_F(StartUpTest, ThePrepPlantItemsFollowTheCalculatorsFile) {
  const QString program = dir.filePath(QStringLiteral("PrepPlant/PrepPlant.exe"));
  writeFile(program);
  // The mark survives only when the calculator is enabled and the mark was stored, and the
  // calculator is enabled only when its stored file exists.
  const PrepPlantCase cases[] = {
      {"none stored", 0, true, false, false},
      {"installed", 1, true, true, true},
      {"installed, costs not allowed", 1, false, true, false},
      {"file gone", 2, true, false, false},
  };
  for (const PrepPlantCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The calculator's store is removed first, so a case storing nothing finds no path.
    QFile::remove(storeFile(QStringLiteral("user"), QStringLiteral("PrepPlant")));
    if (c.stored) {
      QSettings prep(storeFile(QStringLiteral("user"), QStringLiteral("PrepPlant")),
                     QSettings::IniFormat);
      prep.setValue(QStringLiteral("Installation/Path"),
                    c.stored == 1 ? program : program + QStringLiteral(".old"));
    }
    // The stored mark is written in every case, even where the calculator is unavailable.
    userSettings().setValue(
        QStringLiteral("1/TMainForm/AllowuseofPrepPlantCalculatorsCosts1.Checked"), c.allowStored);
    TMainForm main;
    ASSERT_TRUE(main.FormCreate(env()));
    // What the mine-model engine reads.
    EXPECT_EQ(main.AllowuseofPrepPlantCalculatorsCosts1->isChecked(), c.allowChecked);
    EXPECT_EQ(appState().prepPlantCalculatorEnabled, c.enabled);
    EXPECT_EQ(appState().allowPrepPlantCosts, c.allowChecked);
    EXPECT_FALSE(main.PreparationPlant1->isVisible());
  }
}

TEST_F(StartUpTest, ReportSettingsAndCheckMarksAreKeptBetweenRuns) {
  {
    TMainForm main;
    ASSERT_TRUE(main.FormCreate(env()));
    EXPECT_EQ(main.Edit[8]->text(), QStringLiteral("Arial"));
    EXPECT_TRUE(main.HTMLHelp1->isChecked());
    EXPECT_TRUE(main.TurnOnQuarnelTipsatStartup1->isChecked());
    main.Edit[3]->setText(QStringLiteral("1.25"));
    main.TurnOffTips1Click();
    main.WindowsHelp1->setChecked(true);
  }
  TMainForm next;
  // The second window shows the changes right after construction, without FormCreate; Edit[7]
  // still shows 26.
  EXPECT_EQ(next.Edit[3]->text(), QStringLiteral("1.25"));
  EXPECT_EQ(next.Edit[7]->text(), QStringLiteral("26"));
  EXPECT_FALSE(next.TurnOnQuarnelTipsatStartup1->isChecked());
  // The two tips items and the two help items each keep exactly one of the pair checked.
  EXPECT_TRUE(next.TurnoffQuarnelTipsatStartup1->isChecked());
  EXPECT_TRUE(next.WindowsHelp1->isChecked());
  EXPECT_FALSE(next.HTMLHelp1->isChecked());
}

TEST_F(StartUpTest, TheStoredPlacementIsAppliedAtCreationAndAtEveryActivation) {
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));
  // The arguments run top, left, width, height: top 40 and left 30 give the point (30, 40).
  ASSERT_TRUE(SaveFormPosition(false, QStringLiteral("MainForm"), 40, 30, 700, 420));
  // Activation applies the stored placement, not only creation.
  main.FormActivate();
  EXPECT_EQ(main.pos(), QPoint(30, 40));
  EXPECT_EQ(main.size(), QSize(700, 420));
  main.move(5, 6);
  // Deactivation stores where the window stands, so the second window opens at (5, 6) with the
  // earlier size.
  main.FormDeactivate();
  CloseFormPositionIni();

  TMainForm second;
  ASSERT_TRUE(second.FormCreate(env()));
  EXPECT_EQ(second.pos(), QPoint(5, 6));
  EXPECT_EQ(second.size(), QSize(700, 420));
}

TEST_F(StartUpTest, AbsurdStoredPlacementsAreNotAppliedButVisibleNegativeOnesAre) {
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));
  const QPoint designPos = main.pos();
  const QSize designSize = main.size();
  // A placement with the smallest int as left, width -5 and height 0 is not applied: the window
  // keeps its design placement.
  ASSERT_TRUE(SaveFormPosition(false, QStringLiteral("MainForm"), 40, -2147483647 - 1, -5, 0));
  main.FormActivate();
  EXPECT_EQ(main.pos(), designPos);
  EXPECT_EQ(main.size(), designSize);
  // Partly off the screen's left and top edges, still on it: where the user left it.
  ASSERT_TRUE(SaveFormPosition(false, QStringLiteral("MainForm"), -20, -100, 700, 420));
  main.FormActivate();
  // Left -100 and top -20, as stored.
  EXPECT_EQ(main.pos(), QPoint(-100, -20));
  EXPECT_EQ(main.size(), QSize(700, 420));
  // Below every screen.
  ASSERT_TRUE(SaveFormPosition(false, QStringLiteral("MainForm"), 100000, 10, 700, 420));
  // A top of 100000 lies below every screen, so the previous placement stands.
  main.FormActivate();
  EXPECT_EQ(main.pos(), QPoint(-100, -20));
}

TEST_F(StartUpTest, FirstActivationChoosesTheHelpFormatOnceAndSetsActivated) {
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));
  // Neither the window nor the app state counts as activated before the first FormActivate.
  EXPECT_FALSE(main.Activated());
  EXPECT_FALSE(appState().firstActivationDone);
  main.FormActivate();
  EXPECT_TRUE(main.Activated());
  EXPECT_TRUE(main.FirstActivationDone);
  EXPECT_EQ(helpPages().helpFile(), programData + QStringLiteral("QNHelp/Quarnel.CHM"));
  // Later activations leave a format the user chose.
  main.WindowsHelp1Click();
  main.FormActivate();
  EXPECT_EQ(helpPages().helpFile(), programData + QStringLiteral("QNHelp/Quarnel.HLP"));
}

// The session module (the catalogue and the template opened) is made once the window has been
// painted, so the window shows without waiting for it; or on its first use before that, by the
// window or by the data layer. It is made once either way.
TEST_F(StartUpTest, TheSessionModuleIsMadeAfterTheFirstPaintOrOnItsFirstUse) {
  // Run once with the window shown and once using the module before any paint.
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "used first");
    int made = 0;
    TMainForm main;
    // Counts each time the window asks its factory for a module.
    main.createSession = [&made] {
      ++made;
      return std::make_unique<TSessionDataMod>();
    };
    ASSERT_TRUE(main.FormCreate(env()));
    // FormCreate makes none itself.
    EXPECT_EQ(made, 0);
    if (shown) {
      main.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
      // QTRY_COMPARE spins the event loop until the creation that follows the paint has run.
      QTRY_COMPARE(made, 1);
      EXPECT_TRUE(main.SessionAvailable());
    } else {
      // Asking the data layer for the module makes it on the spot.
      ASSERT_NE(sessionDataMod(), nullptr);
      EXPECT_EQ(made, 1);
      EXPECT_EQ(sessionDataMod(), main.session());
    }
    // Either way the catalogue is open on the new module.
    EXPECT_TRUE(main.session()->nxDatabaseOfDBTable.active());
    QCoreApplication::processEvents();
    // Events still pending after a creation make no second module.
    EXPECT_EQ(made, 1);
    main.hide();
  }
  // With both windows gone the data layer finds no module and makes none.
  EXPECT_EQ(sessionDataMod(), nullptr);
}

// A session module that cannot be created leaves the catalogue and every database command
// unusable for the run, after saying so.
TEST_F(StartUpTest, WithoutTheSessionModuleTheDatabaseCommandsStayDisabled) {
  // The factory's failure is reported by this box.
  prompt.expect(PromptKind::Error, QString::fromLatin1(kSessionNotCreated));
  TMainForm main;
  main.createSession = []() -> std::unique_ptr<TSessionDataMod> {
    throw std::runtime_error("engine failed");
  };
  ASSERT_TRUE(main.FormCreate(env()));
  EXPECT_FALSE(main.SessionAvailable());
  EXPECT_EQ(sessionDataMod(), nullptr);
  EXPECT_FALSE(main.DatabasesBtn->isEnabled());
  EXPECT_FALSE(main.SelectDatabase1->isEnabled());
  // Asking for the database commands later does not enable them without a module.
  main.SetDatabaseCommandsEnabled(true);
  EXPECT_FALSE(main.ProjectsBtn->isEnabled());
  EXPECT_FALSE(main.Tools1->menuAction()->isEnabled());
  // Nothing to open, nothing to use.
  main.DatabasesBtnClick();
  EXPECT_TRUE(main.CloseDatabaseTables());
  EXPECT_TRUE(main.ExitBtn->isEnabled());
}

TEST_F(StartUpTest, HelpCommandsRouteToTheirTopics) {
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));
  // Activated first, so the help format chosen at first activation is in place.
  main.FormActivate();
  main.Introduction1Click();
  // Each topic number reaches the page as the fragment "context-" followed by the number.
  EXPECT_EQ(helpPages().lastNumber(), 710);
  EXPECT_EQ(opened.last().fragment(), QStringLiteral("context-710"));
  EXPECT_EQ(opened.last().toLocalFile(), programData + QStringLiteral("QNHelp/index.html"));
  main.ProjectTour1Click();
  EXPECT_EQ(opened.last().fragment(), QStringLiteral("context-760"));
  main.Contents1Click();
  EXPECT_EQ(helpPages().lastCommand(), HelpPages::Command::Contents);
  EXPECT_EQ(helpPages().lastNumber(), 28);
  // The Help button sends topic 0 and opens the "contents" fragment.
  main.HelpBtnClick();
  EXPECT_EQ(helpPages().lastNumber(), 0);
  EXPECT_EQ(opened.last().fragment(), QStringLiteral("contents"));
  // F1 shows what the Help button shows.
  main.Introduction1Click();
  main.show();
  main.activateWindow();
  // Key events reach the window only once it is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  const qsizetype asked = opened.size();
  // Exactly one page opens, through the Contents command with topic 0.
  QTest::keyClick(&main, Qt::Key_F1);
  EXPECT_EQ(opened.size(), asked + 1);
  EXPECT_EQ(helpPages().lastCommand(), HelpPages::Command::Contents);
  EXPECT_EQ(helpPages().lastNumber(), 0);
}

TEST_F(StartUpTest, AMissingHelpPageIsReported) {
  TMainForm main;
  ASSERT_TRUE(main.FormCreate(env()));
  // Removed after creation, so the start's folder checks still pass.
  QFile::remove(programData + QStringLiteral("QNHelp/index.html"));
  prompt.expect(PromptKind::Error, QStringLiteral("index.html"));
  main.Introduction1Click();
  // Nothing opens when the page is missing.
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
