#pragma once
// Back-up and restore of a database folder, below the back-up window ("Back-up Quarnel
// Database") and the restore window ("Restore Quarnel Database"): each class holds what its
// window shows and does what its buttons do. The engine serving the current database and the
// catalogue is stopped while files are copied and started again afterwards.
//
// A back-up folder is tied to its database by the marker "QNDbRestoreTo.QND" (catalogue name,
// database folder, time); the database folder remembers its last back-up in
// "QNDbBackedupTo.QND" (back-up folder, "Last Back-up: " and the time). The first arrives with
// the copy of a back-up (a restore brings it into the database folder, so the search takes
// the database for a restored copy); the second stays in its own folder.
#include <QString>
#include <functional>

namespace quarnel {

class DatabaseCatalogue;
class TSessionDataMod;

inline constexpr char kBackupCopyError[] = "QNDD -- Error Backing up Database files: ";

// A back-up's or restore's wait for another program's copy of the same database: while
// waiting is set the status tells why, and keepWaiting (where the window lets its events
// through) is asked between looks; its false ends the wait and the copy fails as cancelled.
// Unset, the copy waits ten minutes at most.
struct CopyWaiting {
  bool waiting = false;
  std::function<bool()> keepWaiting;
};

class DatabaseBackup {
 public:
  // catalogue: the catalogue window's logic, told of the closed database and re-positioned on
  // the backed-up row afterwards; may be null.
  DatabaseBackup(TSessionDataMod& session, DatabaseCatalogue* catalogue,
                 const QString& databaseFolder, const QString& databaseName);

  // Window state.
  QString backupFolder;         // the folder field
  QString previousBackupLabel;  // "Database previously backed-up to: " and the folder
  QString lastBackupLabel = QStringLiteral("Last Backup: None");
  QString status;
  bool backupEnabled = false;
  bool newBackupEnabled = false;
  bool BackupDone = false;
  CopyWaiting wait;

  // Without a catalogue: the main window's CloseDatabaseTables.
  std::function<void()> closeDatabaseTables;
  std::function<void()> repaint;

  // Showing: the previous back-up folder from the marker, else the default back-up folder.
  void Show();
  // The folder field changed: the back-up may run, and the Setup window remembers the folder.
  void SetBackupFolder(const QString& folder);
  // "Browse to Folder" was pressed (the window then runs its folder dialog).
  void BrowseToFolder();
  // Where the "Create New Folder" dialog starts.
  QString NewFolderDialogStart() const;
  // "New Back-up": start over.
  void NewBackup();
  // "Back-up Data": refuses a folder that holds another database or its back-up, copies the
  // database folder and writes both markers. Returns BackupDone.
  bool BackupData();

  // Stops the engine, copies the database folder's files into the back-up folder, starts the
  // engine again and re-opens the catalogue on the backed-up row.
  bool BackupDatabaseFiles(const QString& databaseFolder, const QString& folder);

  const QString& databaseFolder() const { return databaseFolder_; }
  const QString& databaseName() const { return databaseName_; }

 private:
  void setStatus(const QString& text);
  void closeTables();
  // An earlier back-up of this database in the folder that holds an older structure version
  // than the database is moved to a sibling folder first; false when that failed (shown).
  bool keepOlderBackup(const QString& folder);
  QString backupTime_;

  TSessionDataMod& session_;
  DatabaseCatalogue* catalogue_;
  QString databaseFolder_;
  QString databaseName_;
};

class DatabaseRestore {
 public:
  DatabaseRestore(TSessionDataMod& session, DatabaseCatalogue* catalogue,
                  const QString& databaseFolder, const QString& databaseName);

  // Window state.
  bool warningVisible = false;  // "Error!  The Database selected has never been backed-up ..."
  QString restoreLabel =
      QStringLiteral("The Database selected has never been backed-up by Quarnel");
  QString backupFolder = QStringLiteral("None");  // the folder field
  QString lastBackupText = QStringLiteral("Last Back-up: None");
  QString status = QStringLiteral("Press \"Back-up Data\" button to start back-up");
  bool restoreEnabled = false;
  QString source;       // the back-up folder
  QString destination;  // the database folder
  bool RestoreDone = false;
  CopyWaiting wait;

  std::function<void()> closeDatabaseTables;
  std::function<void()> repaint;

  // Showing: reads the database's back-up marker; without one the restore is refused.
  void Show();
  // Activation: the restore may run when the back-up folder exists.
  void Activate();
  // "Restore Database": refuses a back-up that belongs to another database or holds none,
  // then copies the back-up folder's files over the database's.
  bool RestoreDatabase();
  bool RestoreDatabaseFiles(const QString& folder, const QString& databaseFolder);

 private:
  void setStatus(const QString& text);

  TSessionDataMod& session_;
  DatabaseCatalogue* catalogue_;
  QString databaseFolder_;
  QString databaseName_;
};

}  // namespace quarnel
