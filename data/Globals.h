#pragma once
// Program-wide folders and flags. The folders are derived once at start-up and change only
// when the user moves the master folder; every folder value ends with "/".
#include <QSettings>
#include <QString>
#include <QStringList>

namespace quarnel {

struct Folders {
  // Installed, read-only data below the common application-data folder.
  QString ProgramDataFolder;      // <common app data>/Quillmere/Quarnel/
  QString SqlFolder;              // SQL texts
  QString ReportTemplatesFolder;  // installed report templates
  QString TemplateDbFolder;       // template database
  QString CommonCatalogFolder;    // seed of the per-user catalogue
  QString HelpFolder;
  QString VersionsFile;  // a file: no trailing "/"
  QString SampleDb1Folder;
  QString SampleDb2Folder;
  // Per-user working folders below the documents folder.
  QString UserDocumentsFolder;  // <documents>/Quarnel/
  QString UserCatalogFolder;    // catalogue database in use
  QString IniFolder;            // window positions, update checker
  QString LogsFolder;           // general logs of DCF runs
  QString ExchangeFolder;       // mine-model exchange database
  // The user's own files below the master folder, which the user may move.
  QString UserMasterFolder;
  QString ReportsFolder;
  QString BackupsFolder;
  QString MineModelsFolder;
  QString ImportExportDBFolder;
  QString DatabasesFolder;
};

// The program's installed data below the common application-data folder.
inline constexpr char kProgramDataSubfolder[] = "Quillmere/Quarnel/";
// Stored master-folder value that means "use the default below the documents folder".
inline constexpr char kMasterFolderNotSet[] = "Not Set";
// Per-user settings key of the master folder.
inline constexpr char kMasterFolderSettingKey[] = "1/DefaultPat/Path";
// Whether a stored master folder is one to use: a full folder path (not "Not Set", not empty,
// not relative); otherwise the default master folder is.
bool masterFolderIsSet(const QString& value);

// The folder with a "/" appended unless it ends with one already; empty stays empty.
QString withTrailingSlash(const QString& folder);

// Derives every folder from the common application-data folder, the personal documents folder
// and the stored master-folder value. A stored value of "Not Set" (or an empty one, which would
// put the user's files below the working directory) means the documents folder + "Quarnel/";
// any other is used as it stands, only completed with a trailing "/".
Folders deriveFolders(const QString& commonAppDataFolder, const QString& documentsFolder,
                      const QString& masterFolderSetting);

// The master folder moved: the reports, mine-model and import/export folders follow it always,
// the back-up and database folders only when the user has not set them explicitly. Nothing
// else changes during a run. An empty new value keeps the current master folder.
void rederiveForMasterFolder(Folders& folders, const QString& newMasterFolder,
                             bool useUserSetBackupPath, bool useUserSetDbPath);

// Per-user folders that start-up creates when missing, in the order it creates them.
QStringList userFoldersToCreate(const Folders& folders);

// The run's folders; empty until start-up fills them.
Folders& appFolders();

// True once the main window has opened the current database's datasets; false at start-up,
// after they are closed and after a failed opening.
extern bool DatabaseIsOpen;
// Catalogue name (trimmed) of the database being opened or open.
extern QString CurrentDatabaseName;

// The folders the program's installed data ("Quillmere/Quarnel/" below them) is looked for in,
// in order, each with a trailing "/": the "share" folder beside the folder of the program file
// (an installation under any prefix, <prefix>/bin/quarnel, finds <prefix>/share/ without a
// setting; none for an empty name), then the absolute entries of XDG_DATA_DIRS (by default
// "/usr/local/share/" and "/usr/share/").
QStringList dataFolderCandidates(const QString& programFile);
// Machine-wide application-data folder: the first of the candidates that holds the program's
// data, else the first entry of XDG_DATA_DIRS (start-up then names every folder it looked in).
QString commonAppDataFolder(const QString& programFile);
// Of the running program (its file as the system tells it).
QString commonAppDataFolder();
// The running program's file; empty without an application object.
QString runningProgramFile();
// The user's documents folder, with a trailing "/".
QString personalDocumentsFolder();

// Per-user settings store (organisation "Velmora", application "nxQuarnel"). Tests point it at a
// store of their own; nullptr restores the real one.
QSettings& userSettings();
void setUserSettingsForTesting(QSettings* settings);

// The stored master folder, "Not Set" when there is none.
QString readUserMasterFolderSetting(QSettings& settings = userSettings());
// Returns false when the store could not be written.
bool writeUserMasterFolderSetting(const QString& folder, QSettings& settings = userSettings());

// Start-up: reads the stored master folder, derives the folders and, when the default was
// used, stores it so the Setup window shows a real folder from then on.
Folders loadFolders(const QString& commonAppDataFolder, const QString& documentsFolder,
                    QSettings& settings = userSettings());

// Setup window: moves the master folder of appFolders() and stores the new value. Folders
// below it are not created here; the next start creates the missing ones.
bool moveUserMasterFolder(const QString& newMasterFolder, bool useUserSetBackupPath,
                          bool useUserSetDbPath, QSettings& settings = userSettings());

}  // namespace quarnel
