#include "data/BackupRestore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "data/AppState.h"
#include "data/DatabaseFiles.h"
#include "data/DatabaseMaintenance.h"
#include "data/Globals.h"
#include "data/SessionDataMod.h"
#include "platform/DatabaseFolder.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

// The database folder a back-up folder's marker names; empty when it has no marker.
QString backupOwner(const QString& backupFolder) {
  const QStringList lines = readMarkerFile(markerPath(backupFolder, kRestoreToMarker));
  return lines.size() >= 2 ? lines[1].trimmed() : QString();
}

bool hasRestoreMarker(const QString& folder) {
  return QFileInfo(markerPath(folder, kRestoreToMarker)).isFile();
}

// Stops the engine on both folders, copies, and starts it again: the catalogue is re-opened
// whatever happened. Returns the copy's result; its error text in *error. While the copy waits
// for another program's copy of the same folder, the window of the back-up or restore (owner)
// shows why and is asked whether to go on waiting.
template <class Owner>
bool copyWithEngineStopped(Owner& owner, TSessionDataMod& session, DatabaseCatalogue* catalogue,
                           const QString& from, const QString& to, FolderCopyOptions options,
                           QString* error) {
  QString copying;
  options.whileWaiting = [&owner, &copying](const QString& why) {
    if (!owner.wait.waiting) copying = owner.status;
    owner.wait.waiting = !why.isEmpty();
    owner.status = owner.wait.waiting ? why : copying;
    if (owner.repaint) owner.repaint();
    return !owner.wait.waiting || !owner.wait.keepWaiting || owner.wait.keepWaiting();
  };
  session.StopEngine();
  DatabaseFolder::stopEngine(from);
  DatabaseFolder::stopEngine(to);
  if (catalogue)
    catalogue->setPanel(DatabaseCatalogue::StatePanel, QStringLiteral("Database Closed"));
  FolderCopyResult r;
  try {
    r = copyDatabaseFolder(from, to, options);
  } catch (const std::exception& e) {
    r.ok = false;
    r.error = QString::fromUtf8(e.what());
  }
  owner.wait.waiting = false;
  session.OpenCatalogueAndTemplate();
  *error = r.error;
  return r.ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Back-up

DatabaseBackup::DatabaseBackup(TSessionDataMod& session, DatabaseCatalogue* catalogue,
                               const QString& databaseFolder, const QString& databaseName)
    : session_(session),
      catalogue_(catalogue),
      databaseFolder_(databaseFolder.trimmed()),
      databaseName_(databaseName) {
  status = QStringLiteral("Press \"Browse to Folder\" button to select back-up folder");
}

void DatabaseBackup::setStatus(const QString& text) {
  status = text;
  if (repaint) repaint();
}

void DatabaseBackup::closeTables() {
  if (catalogue_) {
    catalogue_->closeOpenDatabase();
  } else if (DatabaseIsOpen) {
    if (closeDatabaseTables) closeDatabaseTables();
    DatabaseIsOpen = false;
  }
}

void DatabaseBackup::Show() {
  const QString marker = markerPath(databaseFolder_, kBackedUpToMarker);
  if (!databaseFolder_.isEmpty() && QFileInfo(marker).isFile()) {
    const QStringList lines = readMarkerFile(marker);
    const QString previous = lines.isEmpty() ? QString() : lines[0].trimmed();
    previousBackupLabel = QStringLiteral("Database previously backed-up to: ") + previous;
    if (lines.size() >= 2) lastBackupLabel = lines[1].trimmed();
    SetBackupFolder(previous);
  } else {
    const AppState& s = appState();
    SetBackupFolder(s.useUserSetBackupPath ? s.userSetBackupPath.trimmed()
                                           : appFolders().BackupsFolder);
  }
}

void DatabaseBackup::SetBackupFolder(const QString& folder) {
  backupFolder = folder;
  backupEnabled = true;
  appState().rememberedBackupFolder = folder;
  if (repaint) repaint();
}

void DatabaseBackup::BrowseToFolder() {
  setStatus(QStringLiteral("Press \"Back-up Data\" button to start back-up"));
}

QString DatabaseBackup::NewFolderDialogStart() const {
  const AppState& s = appState();
  return s.useUserSetBackupPath ? s.userSetBackupPath.trimmed() : appFolders().BackupsFolder;
}

void DatabaseBackup::NewBackup() {
  backupEnabled = false;
  newBackupEnabled = false;
  setStatus(QStringLiteral("Press \"Browse to Folder\" button to select back-up folder"));
}

bool DatabaseBackup::BackupData() {
  const QString folder = backupFolder.trimmed();
  // Refusals come before anything is closed or copied.
  QString refusal = databasePathProblem(folder);
  if (refusal.isEmpty()) refusal = databasePathProblem(databaseFolder_);
  if (refusal.isEmpty()) {
    // A back-up killed part-way is finished or undone first, so its folder is judged by what
    // it holds.
    recoverInterruptedCopies(databaseFolder_);
    recoverInterruptedCopies(folder);
  }
  if (refusal.isEmpty() && sameFolder(folder, databaseFolder_))
    refusal = QStringLiteral(
        "A database cannot be backed up into its own folder.\r"
        "Please select another folder.");
  if (refusal.isEmpty() && hasRestoreMarker(folder) &&
      !sameFolder(backupOwner(folder), databaseFolder_))
    // The default back-up folder is shared by every database: writing over another
    // database's back-up would lose it.
    refusal = QStringLiteral(
                  "The folder\r%1\rholds the back-up of the database in\r%2\r"
                  "Please select another folder.")
                  .arg(folder, backupOwner(folder));
  if (refusal.isEmpty() && !hasRestoreMarker(folder) && DatabaseFolder::isDatabase(folder))
    refusal = QStringLiteral(
                  "The folder\r%1\rholds a database that is not a back-up of this "
                  "one.\rPlease select another folder.")
                  .arg(folder);
  if (!refusal.isEmpty()) {
    prompts().error(refusal);
    return BackupDone = false;
  }

  closeTables();
  if (!keepOlderBackup(folder)) return BackupDone = false;
  BackupDone = BackupDatabaseFiles(databaseFolder_, folder);
  if (!BackupDone) return false;

  // The back-up folder's marker came with the copy; the database folder's follows it.
  const QString when = backupTime_;
  const bool marked = writeMarkerFile(markerPath(databaseFolder_, kBackedUpToMarker),
                                      {folder, QStringLiteral("Last Back-up: ") + when});
  if (!marked) {
    // Without its marker the copy cannot be restored, so it is no back-up.
    prompts().error(QString::fromLatin1(kBackupCopyError) +
                    QStringLiteral("the back-up markers could not be written."));
    setStatus(QStringLiteral("ERROR: Back-up NOT complete!"));
    return BackupDone = false;
  }
  lastBackupLabel = QStringLiteral("Last Back-up: ") + when;
  if (catalogue_) catalogue_->ShowBackupStatus();
  if (repaint) repaint();
  return true;
}

bool DatabaseBackup::keepOlderBackup(const QString& folder) {
  const QString held = DatabaseFolder(folder).file();
  if (!sameFolder(backupOwner(folder), databaseFolder_) || !QFileInfo(held).isFile()) return true;
  const int heldVersion = databaseFileVersion(held);
  // The database may still be open, its last changes in its write-ahead log.
  const int version = databaseFileVersion(DatabaseFolder(databaseFolder_).file(), false);
  if (heldVersion < 0 || heldVersion >= version) return true;
  // A back-up of an older structure may be the only copy from before a conversion: it moves
  // beside the folder, whole and with its marker, never into it (a restore copies every file).
  const QString base = QDir::cleanPath(folder) + QStringLiteral(" (version %1)").arg(heldVersion);
  QString aside = base;
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = base + QStringLiteral(" %1").arg(n);
  FolderCopyOptions options;
  options.markers = {{QString::fromLatin1(kRestoreToMarker),
                      readMarkerFile(markerPath(folder, kRestoreToMarker))}};
  QString error;
  const bool ok =
      copyWithEngineStopped(*this, session_, catalogue_, folder, aside, options, &error);
  if (catalogue_) catalogue_->locateRow(databaseName_, databaseFolder_);
  if (!ok) {
    prompts().error(QString::fromLatin1(kBackupCopyError) + error);
    setStatus(QStringLiteral("ERROR: Back-up NOT complete!"));
    return false;
  }
  prompts().information(
      QStringLiteral("The earlier back-up in\r%1\ris of an older database version (%2).\r"
                     "It was kept in\r%3")
          .arg(folder, QString::number(heldVersion), aside));
  return true;
}

bool DatabaseBackup::BackupDatabaseFiles(const QString& databaseFolder, const QString& folder) {
  setStatus(QStringLiteral("Back-up Database"));
  const bool ownBackup = sameFolder(backupOwner(folder), databaseFolder);
  backupTime_ = markerDateTime(QDateTime::currentDateTime());
  FolderCopyOptions options;
  options.confirmReplace = [&](const QStringList& names) {
    const QString question =
        ownBackup ? QStringLiteral("Replace the earlier back-up of this database in\r%1?")
                        .arg(folder.trimmed())
                  : QStringLiteral("The folder\r%1\ralready holds %2.\rReplace them?")
                        .arg(folder.trimmed(), names.join(QStringLiteral(", ")));
    return prompts().yesNo(question, PromptKind::Warning);
  };
  // In place only once the copy is: a back-up folder never holds a database without it.
  options.markers = {{QString::fromLatin1(kRestoreToMarker),
                      {databaseName_, databaseFolder.trimmed(), backupTime_}}};
  QString error;
  const bool ok =
      copyWithEngineStopped(*this, session_, catalogue_, databaseFolder, folder, options, &error);
  if (catalogue_) catalogue_->locateRow(databaseName_, databaseFolder);
  if (!ok) {
    prompts().error(QString::fromLatin1(kBackupCopyError) + error);
    setStatus(QStringLiteral("ERROR: Back-up NOT complete!"));
    return false;
  }
  setStatus(QStringLiteral("Back-up Finished"));
  return true;
}

// ---------------------------------------------------------------------------------------
// Restore

DatabaseRestore::DatabaseRestore(TSessionDataMod& session, DatabaseCatalogue* catalogue,
                                 const QString& databaseFolder, const QString& databaseName)
    : session_(session),
      catalogue_(catalogue),
      databaseFolder_(databaseFolder.trimmed()),
      databaseName_(databaseName) {}

void DatabaseRestore::setStatus(const QString& text) {
  status = text;
  if (repaint) repaint();
}

void DatabaseRestore::Show() {
  const QString marker = markerPath(databaseFolder_, kBackedUpToMarker);
  if (databaseFolder_.isEmpty() || !QFileInfo(marker).isFile()) {
    warningVisible = true;
    restoreEnabled = false;
    if (repaint) repaint();
    return;
  }
  const QStringList lines = readMarkerFile(marker);
  destination = databaseFolder_;
  backupFolder = lines.isEmpty() ? QString() : lines[0].trimmed();
  source = backupFolder;
  restoreLabel = QStringLiteral("Restore Database: ") + databaseName_;
  if (lines.size() >= 2) lastBackupText = lines[1];
  if (repaint) repaint();
}

void DatabaseRestore::Activate() {
  if (!warningVisible && databasePathProblem(backupFolder).isEmpty() &&
      QFileInfo(backupFolder.trimmed()).isDir())
    restoreEnabled = true;
  if (repaint) repaint();
}

bool DatabaseRestore::RestoreDatabase() {
  QString refusal = databasePathProblem(source);
  if (refusal.isEmpty()) refusal = databasePathProblem(destination);
  if (refusal.isEmpty()) {
    recoverInterruptedCopies(source);
    recoverInterruptedCopies(destination);
  }
  if (refusal.isEmpty() && !DatabaseFolder::isDatabase(source.trimmed()))
    refusal = QStringLiteral(
                  "The back-up folder\r%1\rholds no Quarnel database.\r"
                  "Nothing was restored.")
                  .arg(source.trimmed());
  if (refusal.isEmpty() && !hasRestoreMarker(source))
    refusal = QStringLiteral(
                  "The folder\r%1\rholds no back-up made by Quarnel (no \"%2\").\r"
                  "Nothing was restored.")
                  .arg(source.trimmed(), QLatin1String(kRestoreToMarker));
  // Back-up folders may be shared: a back-up of another database would replace this one's
  // tables with that database's.
  if (refusal.isEmpty() && !sameFolder(backupOwner(source), destination))
    refusal = QStringLiteral(
                  "The back-up in\r%1\rbelongs to the database in\r%2\r"
                  "and not to this database (%3).\rNothing was restored.")
                  .arg(source.trimmed(), backupOwner(source), destination);
  // A damaged back-up must never replace a database.
  if (refusal.isEmpty()) {
    if (const QString problem = databaseFileProblem(DatabaseFolder(source.trimmed()).file());
        !problem.isEmpty())
      refusal = QStringLiteral("The back-up in\r%1\rcannot be restored: %2\rNothing was restored.")
                    .arg(source.trimmed(), problem);
  }
  if (!refusal.isEmpty()) {
    prompts().error(refusal);
    return RestoreDone = false;
  }
  if (DatabaseIsOpen) {
    if (catalogue_) {
      catalogue_->closeOpenDatabase();
    } else {
      if (closeDatabaseTables) closeDatabaseTables();
      DatabaseIsOpen = false;
    }
  }
  RestoreDone = RestoreDatabaseFiles(source, destination);
  return RestoreDone;
}

bool DatabaseRestore::RestoreDatabaseFiles(const QString& folder, const QString& databaseFolder) {
  setStatus(QStringLiteral("Back-up Database"));
  FolderCopyOptions options;
  options.confirmReplace = [&](const QStringList&) {
    return prompts().yesNo(QStringLiteral("Replace the database in\r%1\rwith its back-up from\r%2?")
                               .arg(databaseFolder.trimmed(), folder.trimmed()),
                           PromptKind::Warning);
  };
  // The copy is checked before it replaces the database, which stays as it was otherwise.
  options.verify = [](const QString& copied) {
    const QString problem = databaseFileProblem(copied);
    return problem.isEmpty()
               ? problem
               : QStringLiteral("the copy of the back-up is not a sound database: ") + problem;
  };
  // The database takes the back-up's marker with it: the search then knows it for a restored
  // copy.
  const QStringList marker = readMarkerFile(markerPath(folder, kRestoreToMarker));
  if (!marker.isEmpty()) options.markers = {{QString::fromLatin1(kRestoreToMarker), marker}};
  QString error;
  const bool ok =
      copyWithEngineStopped(*this, session_, catalogue_, folder, databaseFolder, options, &error);
  if (catalogue_) catalogue_->ShowBackupStatus();
  if (!ok) {
    prompts().error(QString::fromLatin1(kBackupCopyError) + error);
    setStatus(QStringLiteral("ERROR: Back-up NOT complete!"));
    return false;
  }
  setStatus(QStringLiteral("Back-up Finished"));
  return true;
}

}  // namespace quarnel
