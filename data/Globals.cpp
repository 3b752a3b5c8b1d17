/*
 * Derives the program's folder layout from three inputs: the machine-wide data folder, the
 * documents folder and a stored master-folder setting. It keeps the result in one process-wide
 * Folders object. Start-up finds the data folder by probing candidate folders for the SQL
 * subfolder and reads the setting through userSettings() or a store a test has set. Each path is a
 * fixed subfolder name appended to an already derived base. Moving the master folder later
 * rederives only the folders below it in that shared object and writes the setting back.
 */
#include "data/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quarnel {

bool DatabaseIsOpen = false;
QString CurrentDatabaseName;

namespace {

// Non-null only while a test has installed its own store; userSettings() then returns it in place
// of the real one.
QSettings* settingsOverride = nullptr;

// Sets only the folders below UserMasterFolder. The flags let a caller leave a folder the user
// chose untouched: rederiveForMasterFolder passes backups=false when the user set the back-up
// path.
void deriveMasterFolders(Folders& f, bool backups, bool databases) {
  f.ReportsFolder = f.UserMasterFolder + QStringLiteral("Reports/");
  if (backups) f.BackupsFolder = f.UserMasterFolder + QStringLiteral("DataBaseBackups/");
  f.MineModelsFolder = f.UserMasterFolder + QStringLiteral("MineModels/");
  f.ImportExportDBFolder = f.UserMasterFolder + QStringLiteral("ImportExportDB/");
  if (databases) f.DatabasesFolder = f.UserMasterFolder + QStringLiteral("Databases/");
}

}  // namespace

bool masterFolderIsSet(const QString& value) {
  // A relative folder would put the user's files below whatever folder the program started in.
  return !value.trimmed().isEmpty() && value != QLatin1String(kMasterFolderNotSet) &&
         QDir::isAbsolutePath(value.trimmed());
}

QString withTrailingSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

Folders deriveFolders(const QString& commonAppDataFolder, const QString& documentsFolder,
                      const QString& masterFolderSetting) {
  Folders f;
  f.ProgramDataFolder =
      withTrailingSlash(commonAppDataFolder) + QLatin1String(kProgramDataSubfolder);
  f.SqlFolder = f.ProgramDataFolder + QStringLiteral("SQL/");
  f.ReportTemplatesFolder = f.ProgramDataFolder + QStringLiteral("RBReports/");
  f.TemplateDbFolder = f.ProgramDataFolder + QStringLiteral("nxTempPlateData/");
  f.CommonCatalogFolder = f.ProgramDataFolder + QStringLiteral("nxDatabaseofDbData/");
  f.HelpFolder = f.ProgramDataFolder + QStringLiteral("QNHelp/");
  f.VersionsFile = f.ProgramDataFolder + QStringLiteral("Versions.qnini");
  f.SampleDb1Folder = f.ProgramDataFolder + QStringLiteral("Databases/DodaruziRI/");
  f.SampleDb2Folder = f.ProgramDataFolder + QStringLiteral("Databases/RevivAR/");

  const QString documentsQuarnel = withTrailingSlash(documentsFolder) + QStringLiteral("Quarnel/");
  f.UserDocumentsFolder = documentsQuarnel;
  f.UserCatalogFolder = f.UserDocumentsFolder + QStringLiteral("nxDatabaseofDbData/");
  f.IniFolder = f.UserDocumentsFolder + QStringLiteral("INI/");
  f.LogsFolder = f.UserDocumentsFolder + QStringLiteral("Logs/");
  f.ExchangeFolder = f.UserDocumentsFolder + QStringLiteral("ImportExportMM/");

  // Example: documents "/home/u/Documents" with setting "/data/qn" gives UserMasterFolder
  // "/data/qn/" and ReportsFolder "/data/qn/Reports/". With "Not Set" they are
  // "/home/u/Documents/Quarnel/" and "/home/u/Documents/Quarnel/Reports/".
  f.UserMasterFolder = masterFolderIsSet(masterFolderSetting)
                           ? withTrailingSlash(masterFolderSetting)
                           : documentsQuarnel;
  deriveMasterFolders(f, true, true);
  return f;
}

void rederiveForMasterFolder(Folders& folders, const QString& newMasterFolder,
                             bool useUserSetBackupPath, bool useUserSetDbPath) {
  // An unusable value (empty, "Not Set" or relative) keeps the current master folder, but the
  // dependent folders are still rederived from it.
  if (masterFolderIsSet(newMasterFolder)) {
    folders.UserMasterFolder = withTrailingSlash(newMasterFolder);
  }
  deriveMasterFolders(folders, !useUserSetBackupPath, !useUserSetDbPath);
}

QStringList userFoldersToCreate(const Folders& f) {
  return {f.IniFolder,        f.ExchangeFolder, f.ReportsFolder,        f.BackupsFolder,
          f.MineModelsFolder, f.LogsFolder,     f.ImportExportDBFolder, f.DatabasesFolder};
}

// The function-local static is built on first use, so no code depends on the order in which
// globals in different files are initialised.
Folders& appFolders() {
  static Folders folders;
  return folders;
}

namespace {

QStringList xdgDataDirs() {
  QStringList dirs;
  const QString value = qEnvironmentVariable("XDG_DATA_DIRS");
  // Qt::SkipEmptyParts drops the empty entries that "::" or a trailing ":" would produce.
  for (const QString& dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    // Relative entries are invalid in XDG_DATA_DIRS and must be ignored.
    if (QDir::isAbsolutePath(dir)) dirs << withTrailingSlash(dir);
  }
  // The fallback covers a variable that is unset, empty or holds only relative entries, so the
  // list is never empty and first() in commonAppDataFolder is valid.
  if (dirs.isEmpty()) dirs = {QStringLiteral("/usr/local/share/"), QStringLiteral("/usr/share/")};
  return dirs;
}

}  // namespace

QStringList dataFolderCandidates(const QString& programFile) {
  QStringList dirs;
  // Example: a program at "/opt/qn/bin/quarnel" gives "/opt/qn/bin/../share", which is cleaned to
  // "/opt/qn/share/".
  if (!programFile.isEmpty())
    dirs << withTrailingSlash(
        QDir::cleanPath(QFileInfo(programFile).absolutePath() + QStringLiteral("/../share")));
  for (const QString& dir : xdgDataDirs())
    if (!dirs.contains(withTrailingSlash(QDir::cleanPath(dir)))) dirs << dir;
  return dirs;
}

QString commonAppDataFolder(const QString& programFile) {
  // Desktop sessions put folders of their own first in XDG_DATA_DIRS (GNOME's, Flatpak's
  // exports): the program's data is in the first folder that holds it, known by its SQL texts
  // (start-up creates the program-data folder itself wherever it looks). Where none does,
  // start-up names the folders it looked in.
  for (const QString& dir : dataFolderCandidates(programFile))
    if (QFileInfo(dir + QLatin1String(kProgramDataSubfolder) + QStringLiteral("SQL")).isDir())
      return dir;
  // No candidate held the SQL folder, so this falls back to the first XDG entry, which xdgDataDirs
  // always supplies.
  return xdgDataDirs().first();
}

QString commonAppDataFolder() { return commonAppDataFolder(runningProgramFile()); }

QString runningProgramFile() {
  // applicationFilePath needs an application object, so without one no program-relative candidate
  // is tried.
  return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString personalDocumentsFolder() {
  return withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QSettings& userSettings() {
  if (settingsOverride) return *settingsOverride;
  // Built on the first call that finds no override; installing an override later leaves it in
  // place.
  static QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                            QStringLiteral("Velmora"), QStringLiteral("nxQuarnel"));
  return settings;
}

void setUserSettingsForTesting(QSettings* settings) { settingsOverride = settings; }

QString readUserMasterFolderSetting(QSettings& settings) {
  return settings
      .value(QLatin1String(kMasterFolderSettingKey), QString::fromLatin1(kMasterFolderNotSet))
      .toString();
}

bool writeUserMasterFolderSetting(const QString& folder, QSettings& settings) {
  settings.setValue(QLatin1String(kMasterFolderSettingKey), folder);
  // sync() writes now, so status() reports the result of this write rather than one that would
  // happen later.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

Folders loadFolders(const QString& commonAppDataFolder, const QString& documentsFolder,
                    QSettings& settings) {
  const QString stored = readUserMasterFolderSetting(settings);
  Folders f = deriveFolders(commonAppDataFolder, documentsFolder, stored);
  // A failed write only means the default is derived again next time.
  if (!masterFolderIsSet(stored)) writeUserMasterFolderSetting(f.UserMasterFolder, settings);
  return f;
}

bool moveUserMasterFolder(const QString& newMasterFolder, bool useUserSetBackupPath,
                          bool useUserSetDbPath, QSettings& settings) {
  Folders& f = appFolders();
  // Rederives in place before storing, so appFolders() changes even when the write fails and false
  // is returned.
  rederiveForMasterFolder(f, newMasterFolder, useUserSetBackupPath, useUserSetDbPath);
  return writeUserMasterFolderSetting(f.UserMasterFolder, settings);
}

}  // namespace quarnel
