/*
 * Tests how the program's set of folders is derived. deriveFolders builds every path from three
 * bases: the program-data folder, the user's documents folder and the master folder, so each
 * expected path shows which base a field hangs from. rederiveForMasterFolder and
 * moveUserMasterFolder move only master-based folders. loadFolders reads and writes the stored
 * master folder through a QSettings that the fixture swaps for a temporary file. The last tests
 * drive the search for the program-data folder through XDG_DATA_DIRS, HOME and the working
 * directory, and restore them with EnvGuard.
 */
#include "data/Globals.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace quarnel {
namespace {

// These bases have no trailing separator; the second half of the first test checks that adding one
// changes no derived path.
constexpr auto kAppData = "/usr/local/share";
constexpr auto kDocs = "/home/ann/Documents";

TEST(GlobalsTest, DerivesEveryFolderFromItsBase) {
  const Folders f = deriveFolders(kAppData, kDocs, "/data/qm/");
  struct Case {
    // A pointer to a Folders member, so one table drives the check of every field through
    // f.*(c.member).
    QString Folders::*member;
    const char* expected;
  };
  const Case cases[] = {
      {&Folders::ProgramDataFolder, "/usr/local/share/Quillmere/Quarnel/"},
      {&Folders::SqlFolder, "/usr/local/share/Quillmere/Quarnel/SQL/"},
      {&Folders::ReportTemplatesFolder, "/usr/local/share/Quillmere/Quarnel/RBReports/"},
      {&Folders::TemplateDbFolder, "/usr/local/share/Quillmere/Quarnel/nxTempPlateData/"},
      {&Folders::CommonCatalogFolder, "/usr/local/share/Quillmere/Quarnel/nxDatabaseofDbData/"},
      {&Folders::HelpFolder, "/usr/local/share/Quillmere/Quarnel/QNHelp/"},
      {&Folders::VersionsFile, "/usr/local/share/Quillmere/Quarnel/Versions.qnini"},
      {&Folders::SampleDb1Folder, "/usr/local/share/Quillmere/Quarnel/Databases/DodaruziRI/"},
      {&Folders::SampleDb2Folder, "/usr/local/share/Quillmere/Quarnel/Databases/RevivAR/"},
      {&Folders::UserDocumentsFolder, "/home/ann/Documents/Quarnel/"},
      {&Folders::UserCatalogFolder, "/home/ann/Documents/Quarnel/nxDatabaseofDbData/"},
      {&Folders::IniFolder, "/home/ann/Documents/Quarnel/INI/"},
      {&Folders::LogsFolder, "/home/ann/Documents/Quarnel/Logs/"},
      {&Folders::ExchangeFolder, "/home/ann/Documents/Quarnel/ImportExportMM/"},
      {&Folders::UserMasterFolder, "/data/qm/"},
      {&Folders::ReportsFolder, "/data/qm/Reports/"},
      {&Folders::BackupsFolder, "/data/qm/DataBaseBackups/"},
      {&Folders::MineModelsFolder, "/data/qm/MineModels/"},
      {&Folders::ImportExportDBFolder, "/data/qm/ImportExportDB/"},
      {&Folders::DatabasesFolder, "/data/qm/Databases/"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.*(c.member), QString::fromUtf8(c.expected));

  // The system folders may come with or without their separator.
  const Folders g = deriveFolders("/usr/local/share/", "/home/ann/Documents/", "/data/qm/");
  // g is built from bases that end in "/" and must match f field by field, so a doubled separator
  // in any derived path fails here.
  for (const Case& c : cases) EXPECT_EQ(g.*(c.member), f.*(c.member));
}

TEST(GlobalsTest, MasterFolderFallsBackToTheDocumentsFolder) {
  struct Case {
    const char* stored;
    const char* master;
  };
  // Three kinds of stored value fall back to the documents-based default: the marker "Not Set",
  // blank or whitespace-only text, and any relative path, including the lower-case "not set". An
  // absolute path is kept and gets a trailing "/" if it lacks one.
  for (const Case c :
       {Case{"Not Set", "/home/ann/Documents/Quarnel/"}, Case{"", "/home/ann/Documents/Quarnel/"},
        Case{"   ", "/home/ann/Documents/Quarnel/"}, Case{"/mnt/share/QN/", "/mnt/share/QN/"},
        Case{"/mnt/share/QN", "/mnt/share/QN/"},
        // A relative folder would put the user's files below the working directory.
        Case{"not set", "/home/ann/Documents/Quarnel/"},
        Case{"Quarnel/master", "/home/ann/Documents/Quarnel/"}}) {
    SCOPED_TRACE(c.stored);
    const Folders f = deriveFolders(kAppData, kDocs, c.stored);
    EXPECT_EQ(f.UserMasterFolder, c.master);
    // DatabasesFolder is built on the chosen master folder, so the fallback carries through to the
    // folders below it.
    EXPECT_EQ(f.DatabasesFolder, QString::fromUtf8(c.master) + "Databases/");
  }
}

TEST(GlobalsTest, MovedMasterFolderRederivesOnlyWhatTheSwitchesAllow) {
  struct Case {
    bool userSetBackup;
    bool userSetDb;
  };
  for (const Case c :
       {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    // The trace prints both flags as digits; for example "10" means a user-set backup folder and a
    // derived database folder.
    SCOPED_TRACE(testing::Message() << c.userSetBackup << c.userSetDb);
    const Folders before = deriveFolders(kAppData, kDocs, "/old/");
    Folders f = before;
    // The new master "/new" lacks a separator and comes out as "/new/". Reports, MineModels and
    // ImportExportDB always move, while a true userSetBackup or userSetDb keeps that folder at its
    // old path.
    rederiveForMasterFolder(f, "/new", c.userSetBackup, c.userSetDb);
    EXPECT_EQ(f.UserMasterFolder, "/new/");
    EXPECT_EQ(f.ReportsFolder, "/new/Reports/");
    EXPECT_EQ(f.MineModelsFolder, "/new/MineModels/");
    EXPECT_EQ(f.ImportExportDBFolder, "/new/ImportExportDB/");
    EXPECT_EQ(f.BackupsFolder, c.userSetBackup ? "/old/DataBaseBackups/" : "/new/DataBaseBackups/");
    EXPECT_EQ(f.DatabasesFolder, c.userSetDb ? "/old/Databases/" : "/new/Databases/");
    // Folders that are not based on the master folder must come through unchanged.
    EXPECT_EQ(f.UserDocumentsFolder, before.UserDocumentsFolder);
    EXPECT_EQ(f.IniFolder, before.IniFolder);
    EXPECT_EQ(f.ProgramDataFolder, before.ProgramDataFolder);
  }

  Folders f = deriveFolders(kAppData, kDocs, "/old/");
  // An empty new master folder leaves the master folder and the folders below it as they were.
  rederiveForMasterFolder(f, "", false, false);
  EXPECT_EQ(f.UserMasterFolder, "/old/");
  EXPECT_EQ(f.ReportsFolder, "/old/Reports/");
}

TEST(GlobalsTest, PerUserFoldersAreCreatedInStartUpOrder) {
  const Folders f = deriveFolders(kAppData, kDocs, "/m/");
  // The comparison depends on order: the list interleaves documents-based and master-based folders
  // in the order startup creates them.
  EXPECT_EQ(userFoldersToCreate(f),
            QStringList(
                {"/home/ann/Documents/Quarnel/INI/", "/home/ann/Documents/Quarnel/ImportExportMM/",
                 "/m/Reports/", "/m/DataBaseBackups/", "/m/MineModels/",
                 "/home/ann/Documents/Quarnel/Logs/", "/m/ImportExportDB/", "/m/Databases/"}));
}

// Per-user settings in a temporary file instead of the user's own.
class GlobalsSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An INI file in the temporary folder stands in for the user's settings, so tests can read and
    // write "1/DefaultPat/Path" freely.
    settings_ = std::make_unique<QSettings>(dir_.filePath("settings.ini"), QSettings::IniFormat);
    setUserSettingsForTesting(settings_.get());
    // appFolders() is program-wide and several tests assign to it, so it is saved here and
    // restored in TearDown.
    saved_ = appFolders();
  }
  void TearDown() override {
    appFolders() = saved_;
    // This is cleared before settings_ is destroyed with the fixture, so no pointer to a destroyed
    // QSettings stays registered.
    setUserSettingsForTesting(nullptr);
  }

  QTemporaryDir dir_;
  std::unique_ptr<QSettings> settings_;
  Folders saved_;
};

TEST_F(GlobalsSettingsTest, FirstStartStoresTheDefaultMasterFolder) {
  // With an empty settings file the stored master folder reads as the marker "Not Set";
  // loadFolders then writes the default back.
  EXPECT_EQ(readUserMasterFolderSetting(), "Not Set");
  const Folders f = loadFolders(kAppData, kDocs);
  EXPECT_EQ(f.UserMasterFolder, "/home/ann/Documents/Quarnel/");
  EXPECT_EQ(settings_->value("1/DefaultPat/Path").toString(), "/home/ann/Documents/Quarnel/");
}

TEST_F(GlobalsSettingsTest, ARelativeStoredMasterFolderIsReplacedByTheDefault) {
  settings_->setValue("1/DefaultPat/Path", "QN");
  const Folders f = loadFolders(kAppData, kDocs);
  EXPECT_EQ(f.BackupsFolder, "/home/ann/Documents/Quarnel/DataBaseBackups/");
  EXPECT_EQ(settings_->value("1/DefaultPat/Path").toString(), "/home/ann/Documents/Quarnel/");
  // Moving the master folder to a relative one keeps the folder in use.
  appFolders() = f;
  // moveUserMasterFolder returns true even for a relative target, but appFolders() keeps the
  // documents-based master folder.
  ASSERT_TRUE(moveUserMasterFolder("elsewhere", false, false));
  EXPECT_EQ(appFolders().UserMasterFolder, "/home/ann/Documents/Quarnel/");
}

TEST_F(GlobalsSettingsTest, StoredMasterFolderIsUsedAndKept) {
  settings_->setValue("1/DefaultPat/Path", "/srv/qn");
  const Folders f = loadFolders(kAppData, kDocs);
  EXPECT_EQ(f.UserMasterFolder, "/srv/qn/");
  EXPECT_EQ(settings_->value("1/DefaultPat/Path").toString(), "/srv/qn");
}

TEST_F(GlobalsSettingsTest, UserSetDbPathKeepsDatabasesFolderOnlyUntilNextStart) {
  appFolders() = loadFolders(kAppData, kDocs);
  // userSetDb true keeps DatabasesFolder at the old location while Reports moves. The setting
  // still records the new master folder.
  ASSERT_TRUE(moveUserMasterFolder("/srv/moved/", false, true));
  EXPECT_EQ(appFolders().ReportsFolder, "/srv/moved/Reports/");
  EXPECT_EQ(appFolders().DatabasesFolder, "/home/ann/Documents/Quarnel/Databases/");
  EXPECT_EQ(readUserMasterFolderSetting(), "/srv/moved/");

  // A fresh loadFolders derives everything from the stored master folder, so the kept databases
  // folder is lost at the next start.
  const Folders next = loadFolders(kAppData, kDocs);
  EXPECT_EQ(next.DatabasesFolder, "/srv/moved/Databases/");
}

// Sets an environment variable for one scope and puts the old value back.
class EnvGuard {
 public:
  // The old value is captured before any change. A std::nullopt value unsets the variable instead
  // of setting it to empty.
  EnvGuard(const char* name, std::optional<QByteArray> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  // Restores the captured value, or unsets the variable if it was unset on entry, so the
  // environment is left as it was found.
  ~EnvGuard() {
    if (old_) {
      qputenv(name_, *old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept; the callers pass string literals, which outlive the guard.
  const char* name_;
  std::optional<QByteArray> old_;
};

TEST(GlobalsTest, CommonAppDataFolderIsTheFirstXdgDataDirHoldingTheProgramData) {
  // Folders named in XDG_DATA_DIRS by letter ("a" to "c"): capitals hold the program's data,
  // small letters only the empty program-data folder an earlier start may have left there.
  // "*" marks a relative entry, which is ignored even where it would hold the data.
  QTemporaryDir root;
  // A shared_ptr holding null with a custom deleter acts as a scope guard. The deleter runs when
  // the test ends, even after a failed ASSERT, and restores the working directory.
  const std::shared_ptr<void> cwd(nullptr,
                                  [old = QDir::currentPath()](void*) { QDir::setCurrent(old); });
  ASSERT_TRUE(QDir::setCurrent(root.path()));
  // "rel" under the new working directory really holds the program data, so the "*" cases prove
  // that a relative entry is skipped rather than merely empty.
  QDir().mkpath(root.filePath(QStringLiteral("rel/Quillmere/Quarnel/SQL")));
  const auto dataDirs = [&](const QString& dirList) {
    QStringList dirs;
    for (const QString& name : dirList.split(QLatin1Char(':'))) {
      if (name == QLatin1String("*")) {
        dirs << QStringLiteral("rel");
        continue;
      }
      // Each list gets its own subfolder named by the hash of the list text, so the "a" of "a:B:c"
      // and the "a" of "a:b" are different folders.
      const QString dir = root.filePath(QString::number(qHash(dirList)) + QLatin1Char('/') + name);
      // Upper-case names get the SQL subfolder as well; lower-case names get only the empty
      // program folder.
      QDir().mkpath(dir + QStringLiteral("/Quillmere/Quarnel") +
                    (name == name.toUpper() ? QStringLiteral("/SQL") : QString()));
      dirs << dir;
    }
    return dirs;
  };
  struct Case {
    const char* dirList;
    int expected;  // index of the entry chosen
  };
  // GNOME's own folder before the machine's: the one that holds the data is chosen.
  for (const Case& c : {Case{"a:B:c", 1}, Case{"a:B:C", 1}, Case{"A:b", 0}, Case{"a:b", 0},
                        Case{"*:a:C", 2}, Case{"*:a:b", 1}}) {
    // For "*:a:C" the expected index is 2: the relative entry is skipped, "a" lacks SQL, and "C"
    // has it. For "*:a:b" nothing holds the data, so the first absolute entry, index 1, is chosen.
    const QStringList dirs = dataDirs(QString::fromLatin1(c.dirList));
    EnvGuard guard("XDG_DATA_DIRS", dirs.join(QLatin1Char(':')).toLocal8Bit());
    EXPECT_EQ(commonAppDataFolder(), dirs[c.expected] + QLatin1Char('/')) << c.dirList;
  }
  // Unset, empty or without an absolute entry: the default list, /usr/local/share first.
  if (!QFileInfo::exists(QStringLiteral("/usr/share/Quillmere/Quarnel/SQL"))) {
    // This block runs only where /usr/share holds no program data, because the expected result
    // assumes that no default folder holds it.
    for (const std::optional<QByteArray>& value :
         {std::optional<QByteArray>{}, std::optional<QByteArray>{""},
          std::optional<QByteArray>{"only/relative"}}) {
      EnvGuard guard("XDG_DATA_DIRS", value);
      EXPECT_EQ(commonAppDataFolder(), QStringLiteral("/usr/local/share/"))
          << value.value_or("<unset>").constData();
    }
  }
}

// An installation under a prefix of the user's own (<prefix>/bin/quarnel) finds its data in
// <prefix>/share/ without any setting, before the folders of XDG_DATA_DIRS.
TEST(GlobalsTest, TheShareFolderBesideTheProgramIsLookedInFirst) {
  QTemporaryDir root;
  const QString prefix = root.filePath(QStringLiteral("prefix"));
  const QString program = prefix + QStringLiteral("/bin/quarnel");
  // machine ends in "/" while the prefix's XDG entry is written without one; each still shows up
  // once, with a trailing "/".
  const QString machine = root.filePath(QStringLiteral("machine")) + u'/';
  for (const QString& share : {prefix + QStringLiteral("/share/"), machine})
    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("Quillmere/Quarnel/SQL")));
  EnvGuard guard("XDG_DATA_DIRS",
                 (machine + u':' + prefix + QStringLiteral("/share")).toLocal8Bit());
  // The folder beside the program comes first and is not repeated, even though XDG_DATA_DIRS names
  // it too.
  EXPECT_EQ(dataFolderCandidates(program),
            (QStringList{prefix + QStringLiteral("/share/"), machine}));  // named once
  EXPECT_EQ(commonAppDataFolder(program), prefix + QStringLiteral("/share/"));
  // Without the data beside the program: the first folder of XDG_DATA_DIRS holding it.
  ASSERT_TRUE(QDir(prefix + QStringLiteral("/share")).removeRecursively());
  EXPECT_EQ(commonAppDataFolder(program), machine);
  // Nowhere: the first folder of XDG_DATA_DIRS, never the one beside the program.
  ASSERT_TRUE(QDir(machine).removeRecursively());
  // When no candidate holds the data, the result is the first XDG_DATA_DIRS entry, not the folder
  // beside the program.
  EXPECT_EQ(commonAppDataFolder(program), machine);
  // With an empty program path, only the XDG_DATA_DIRS entries are listed, in their own order.
  EXPECT_EQ(dataFolderCandidates(QString()),
            (QStringList{machine, prefix + QStringLiteral("/share/")}));
}

TEST(GlobalsTest, DocumentsFolderFollowsHome) {
  QTemporaryDir home;
  EnvGuard h("HOME", home.path().toUtf8());
  // XDG_CONFIG_HOME is unset so that the documents folder is looked up relative to the temporary
  // HOME alone.
  EnvGuard c("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(personalDocumentsFolder(), home.path() + "/Documents/");
}

}  // namespace
}  // namespace quarnel
