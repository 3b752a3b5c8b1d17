/*
 * Carries out the catalogue window's commands on a Quarnel session: opening the selected database,
 * creating one from the template, adding, renaming and packing, with the window's panels and
 * fields held as plain state. Opening runs in a fixed order: the folder path is checked,
 * interrupted copies are settled, the file is checked for being SQLite and for damage, then its
 * version is compared with the program's, and an older database is backed up and restructured
 * before the main window's datasets open. A file's damage check is skipped while its stamp matches
 * the one kept in the user's settings after an earlier sound check. Activate must run before
 * opening, since it sets TemplateVersionMismatch; OpenAddPanel and ChooseFolder set CreateMode and
 * pathField, which CreateOrAddDatabase then acts on.
 */
#include "data/DatabaseMaintenance.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <algorithm>

#include "data/AppState.h"
#include "data/DatabaseFiles.h"
#include "data/Globals.h"
#include "data/Messages.h"
#include "data/SchemaNames.h"
#include "data/SessionDataMod.h"
#include "platform/DatabaseFolder.h"
#include "platform/Prompt.h"
#include "platform/SoundFile.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

const QString kDatabaseOpened = QStringLiteral("Database Opened");
const QString kDatabaseClosed = QStringLiteral("Database Closed");
const QString kOpeningDatabase = QStringLiteral("Opening Database");

// Any exception, such as a folder that cannot be read, counts as no area table, so creating sees
// the folder as free and adding refuses it.
bool holdsAreaTable(const QString& folder) {
  try {
    return DatabaseFolder(folder.trimmed()).hasTable(db::Area::table);
  } catch (const std::exception&) {
    return false;
  }
}

// A DatasetError gives its own message; any other exception gives its what() text read as UTF-8.
QString errorText(const std::exception& e) {
  if (const auto* d = dynamic_cast<const DatasetError*>(&e)) return d->message();
  return QString::fromUtf8(e.what());
}

}  // namespace

// The attachment to the session's ShowBackupStatus notice lives in a member, so the back-up panel
// refreshes on each notice for as long as this catalogue exists.
DatabaseCatalogue::DatabaseCatalogue(TSessionDataMod& session)
    : session_(session),
      backupStatusShown_(session.notices.ShowBackupStatus.attach([this] { ShowBackupStatus(); })) {}

// Scroll events are switched off so that catalogue moves stop asking for the back-up status once
// the catalogue is gone.
DatabaseCatalogue::~DatabaseCatalogue() { session_.ScrollEventsOn = false; }

// Takes the second dot-separated field as a number: "2.14.66nx" gives "14", so 14; a version text
// without a dot gives an empty field and 0.
int DatabaseCatalogue::RequiredDatabaseVersion() {
  return QString::fromLatin1(kProgramVersion).section(QLatin1Char('.'), 1, 1).toInt();
}

// Each change replaces the panel's text and colour together and repaints at once, so a long
// command shows its progress step by step.
void DatabaseCatalogue::setPanel(Panel panel, const QString& text, StatusColour colour) {
  panels[panel] = StatusPanel{text, colour};
  repaint();
}

void DatabaseCatalogue::log(const QString& line) { updateLog << line; }

void DatabaseCatalogue::repaint() {
  if (hooks.repaint) hooks.repaint();
}

// The template's version table is closed and opened again, so the row read is the one on disk now.
void DatabaseCatalogue::Activate() {
  setPanel(StatePanel, DatabaseIsOpen ? kDatabaseOpened : kDatabaseClosed);
  int version = -1;
  Table& t = session_.TemplateQuarnelDBVersionT;
  try {
    session_.nxTemplateDB.open();
    t.close();
    t.open();
    if (!t.isEmpty() && !t[db::QuarnelDBVersion::DataBaseVersion].isNull())
      version = t[db::QuarnelDBVersion::DataBaseVersion].asInteger();
  } catch (const std::exception&) {
    // A template that cannot be read cannot match either.
  }
  // A template that cannot be read, or has no row or a null version, keeps -1, which differs from
  // the required 14 and so is reported as a mismatch.
  TemplateVersionMismatch = version != RequiredDatabaseVersion();
  if (TemplateVersionMismatch)
    setPanel(TemplatePanel,
             QStringLiteral(
                 "Template database version is not the same as the Quarnel database version."),
             StatusColour::Red);
  else
    setPanel(TemplatePanel, QStringLiteral("Template Database Version: %1").arg(version));
}

void DatabaseCatalogue::Show() {
  setPanel(BackupPanel, {});
  session_.ScrollEventsOn = true;
  ShowBackupStatus();
}

void DatabaseCatalogue::Deactivate() {
  session_.ScrollEventsOn = false;
  addPanelVisible = false;
  repaint();
}

// An empty catalogue shows "No back-ups" without looking for a marker, since there is no selected
// folder.
void DatabaseCatalogue::ShowBackupStatus() {
  setPanel(BackupPanel,
           catalogueEmpty() ? QStringLiteral("No back-ups") : backupStatusText(selectedPath()));
}

// A closed catalogue table counts as empty, so the selection accessors return empty texts instead
// of reading a closed table.
bool DatabaseCatalogue::catalogueEmpty() const {
  const Table& t = session_.nxDatabaseOfDBTable;
  return !t.active() || t.isEmpty();
}

QString DatabaseCatalogue::selectedName() const {
  if (catalogueEmpty()) return {};
  return session_.nxDatabaseOfDBTable[db::DatabaseOfDB::DbName].asString().trimmed();
}

QString DatabaseCatalogue::selectedPath() const {
  if (catalogueEmpty()) return {};
  return session_.nxDatabaseOfDBTable[db::DatabaseOfDB::DbPath].asString().trimmed();
}

// Two passes: first name and folder must match, then the name alone; the cursor stays on the first
// match. With rows A in /x and A in /y, locating A in /y stops on the second row, while A in /z
// falls to the second pass and stops on the first.
void DatabaseCatalogue::locateRow(const QString& name, const QString& folder) {
  Table& t = session_.nxDatabaseOfDBTable;
  if (catalogueEmpty()) return;
  // The name alone is not enough: two entries may share a name, and the back-up and the
  // restructure that follows must stay on the database that was backed up.
  for (const bool byFolder : {true, false}) {
    for (t.first(); !t.eof(); t.next()) {
      if (selectedName() == name.trimmed() && (!byFolder || sameFolder(selectedPath(), folder)))
        return;
    }
  }
  // No row of that name: the cursor is left on the last row.
  t.last();
}

void DatabaseCatalogue::closeOpenDatabase() {
  // The open flag is cleared even when no close hook is set.
  if (!DatabaseIsOpen) return;
  if (hooks.closeDatabaseTables) hooks.closeDatabaseTables();
  DatabaseIsOpen = false;
}

// ---------------------------------------------------------------------------------------
// Opening

int DatabaseCatalogue::ReadDatabaseVersion() {
  // Reopened so that the row comes from the folder just set on the session; only the first row
  // counts, and a null value gives -1.
  Table& t = session_.nxQuarnelDBVersionT;
  int version = -1;
  try {
    t.close();
    t.open();
    if (!t.isEmpty()) {
      t.first();
      const Field& f = t[db::QuarnelDBVersion::DataBaseVersion];
      if (!f.isNull()) version = f.asInteger();
    }
    t.close();
  } catch (const std::exception&) {
    // After a failure the table is closed so the next read opens it afresh; any error from this
    // close is ignored.
    try {
      t.close();
    } catch (const std::exception&) {
    }
    version = -1;
  }
  return version;
}

// An empty table gets its row appended, otherwise the first row is edited.
void DatabaseCatalogue::WriteDatabaseVersion(int version) {
  Table& t = session_.nxQuarnelDBVersionT;
  try {
    t.close();
    t.open();
    if (t.isEmpty()) {
      t.append();
    } else {
      t.first();
      t.edit();
    }
    t[db::QuarnelDBVersion::DataBaseVersion].setAsInteger(version);
    t.post();
    t.close();
  } catch (const std::exception&) {
    // A pending append or edit is cancelled before the error is passed on, so the caller decides
    // what the failure means.
    try {
      if (t.active()) {
        t.cancel();
        t.close();
      }
    } catch (const std::exception&) {
    }
    throw;
  }
}

bool DatabaseCatalogue::backup(const QString& folder, const QString& name) {
  // An unset hook counts as no back-up taken, which stops any open that needs a back-up.
  return hooks.backupDatabase && hooks.backupDatabase(folder, name);
}

bool DatabaseCatalogue::BackupSelectedDatabase() {
  if (catalogueEmpty()) {
    prompts().error(QString::fromLatin1(kNoDatabasesToBackUp));
    return false;
  }
  return backup(selectedPath(), selectedName());
}

bool DatabaseCatalogue::restructureAfterBackup(const QString& folder) {
  setPanel(StatePanel, QStringLiteral("Updating database structure"), StatusColour::Aqua);
  UpdateDatabaseStructureOf(folder);
  // UpdateError is set by UpdateDatabaseStructureOf.
  if (UpdateError) {
    setPanel(StatePanel, QStringLiteral("Error Updating database"), StatusColour::Fuchsia);
    return false;
  }
  setPanel(StatePanel, kOpeningDatabase, StatusColour::Yellow);
  return true;
}

namespace {

// The canonical path makes different spellings of one file share a key; percent-encoding keeps its
// "/" from splitting the key into settings groups.
QString soundKey(const QString& file) {
  return QStringLiteral("SoundDatabaseFiles/") +
         QString::fromLatin1(QUrl::toPercentEncoding(DatabaseFolder::canonical(file)));
}

// The file, sound with this stamp, is followed; the close that leaves it sound keeps its stamp.
void followSound(const QString& file, const QString& stamp, QSettings& settings) {
  // The stamp at the last close is stored and synced at once; the QPointer turns the callback into
  // a no-op if the settings object is gone by then.
  SoundFile::found(
      file, stamp,
      [key = soundKey(file), kept = QPointer<QSettings>(&settings)](const QString& now) {
        if (!kept) return;
        kept->setValue(key, now);
        kept->sync();
      });
}

}  // namespace

bool FollowIfKnownSound(const QString& file, QSettings& settings) {
  const QString stamp = DatabaseFolder::fileStamp(file);
  // An empty stamp never matches, so a file without one is always checked.
  if (stamp.isEmpty() || settings.value(soundKey(file)).toString() != stamp) return false;
  followSound(file, stamp, settings);
  return true;
}

QString DamageOnOpening(const QString& file, QSettings& settings) {
  if (SoundFile::soundAsItStands(file) || FollowIfKnownSound(file, settings)) return {};
  // The stamp is stored only when the check found nothing and the stamp is the same after it;
  // otherwise the stored stamp is removed so the next opening checks again.
  const QString before = DatabaseFolder::fileStamp(file);
  const QString damage = DatabaseFolder::quickCheck(file);
  // Taken on both sides of the check: a file that changed meanwhile is checked again next time.
  if (damage.isEmpty() && !before.isEmpty() && DatabaseFolder::fileStamp(file) == before) {
    settings.setValue(soundKey(file), before);
    followSound(file, before, settings);
  } else {
    settings.remove(soundKey(file));
    SoundFile::notSound(file);
  }
  return damage;
}

void offerRestore(const QString& folder, const QString& name, const QString& damage,
                  const RestoreWindow& restore) {
  // Only the first three lines of what the check found go into the box.
  const QString text = QString::fromLatin1(kDamagedDatabase)
                           .arg(name, folder, damage.section(QLatin1Char('\n'), 0, 2));
  // Without a back-up marker in the folder there is nothing to restore, so only the error is
  // shown.
  if (!QFileInfo(markerPath(folder, kBackedUpToMarker)).isFile()) {
    prompts().error(text + QStringLiteral("\rIt has never been backed up, so there is no back-up "
                                          "to restore."));
    return;
  }
  // The restore runs only when the user agrees and a restore hook is set; its result is not used
  // here.
  if (prompts().yesNo(text + QStringLiteral("\rRestore it from its last back-up?"),
                      PromptKind::Error) &&
      restore)
    restore(folder, name);
}

void reportDatasetsNotOpened(const QString& folder, const QString& name, const QString& step,
                             const RestoreWindow& restore) {
  // A missing file skips the check and gets the generic message about the dataset.
  const QString file = DatabaseFolder(folder).file();
  // Damage the opening check passed over (the file's stamp unchanged, as after a fault of the
  // disk) surfaces here: the restructure cannot mend it, a back-up can.
  if (const QString damage =
          QFileInfo(file).isFile() ? DatabaseFolder::quickCheck(file) : QString();
      !damage.isEmpty()) {
    userSettings().remove(soundKey(file));
    SoundFile::notSound(file);
    offerRestore(folder, name, damage, restore);
  } else {
    prompts().error(QStringLiteral("1.  Data table could not be opened -- ") + step +
                    QStringLiteral("\rTry using the Restructure tool under the Tools menu "
                                   "on this database!"));
  }
}

bool DatabaseCatalogue::OpenSelectedDatabase() {
  if (catalogueEmpty()) {
    prompts().error(QString::fromLatin1(kNoDatabasesToOpen));
    return false;
  }
  // Update log and add panel are hidden so only the opening's state shows.
  updateLogVisible = false;
  addPanelVisible = false;
  addButtonEnabled = false;
  setPanel(StatePanel, kOpeningDatabase, StatusColour::Yellow);

  const QString name = selectedName();
  const QString folder = selectedPath();
  // An entry without a usable folder would be backed up from, and restructured in, wherever
  // its text happens to point.
  if (const QString problem = databasePathProblem(folder); !problem.isEmpty()) {
    prompts().error(problem);
    setPanel(StatePanel, kDatabaseClosed);
    return false;
  }

  // The file is looked at before anything opens it for writing: a file that is no database
  // stays untouched, and a damaged one is not worked on.
  recoverInterruptedCopies(folder);
  // A folder without the file at all goes the way of any folder that cannot be opened.
  const QString file = DatabaseFolder(folder).file();
  const bool present = QFileInfo(file).isFile();
  // A present file that is not SQLite is refused before anything writes beside it.
  if (present && !DatabaseFolder::isSqliteFile(file)) {
    prompts().error(QString::fromLatin1(kNotADatabaseFile).arg(name, folder));
    setPanel(StatePanel, kDatabaseClosed);
    return false;
  }
  // Only a present file is checked; an absent one goes on and fails at the opening of the
  // datasets.
  if (const QString damage = present ? DamageOnOpening(file, userSettings()) : QString();
      !damage.isEmpty()) {
    offerRestore(folder, name, damage, hooks.restoreDatabase);
    setPanel(StatePanel, kDatabaseClosed);
    return false;
  }

  const int required = RequiredDatabaseVersion();
  bool converted = false;
  bool backedUp = false;
  try {
    // The open database is closed before the session's folder changes, so its tables do not follow
    // the new folder.
    closeOpenDatabase();
    session_.nxQuarnelData.close();
    CurrentDatabaseName = name;
    session_.SetCurrentDatabaseFolder(folder);
    session_.nxQuarnelData.open();
    const int version = ReadDatabaseVersion();
    // Only an older version is converted; a newer one opens as it is.
    if (version < required) {
      // With the template at the wrong version a restructure would copy the wrong layout, so the
      // opening stops before any back-up.
      if (TemplateVersionMismatch) {
        prompts().error(QString::fromLatin1(kTemplateVersionMessage) + QString::number(required) +
                        QStringLiteral(" of the Quarnel Template DataBase."));
        return false;
      }
      // Set before the back-up so the version is written again once the datasets are open.
      converted = true;
      prompts().error(QString::fromLatin1(kNotCorrectVersion));
      // A refused or failed back-up closes without converting: the restructure never runs on a
      // database that has no back-up.
      if (!backup(folder, name)) {
        setPanel(StatePanel, kDatabaseClosed);
        return false;
      }
      backedUp = true;
      if (!restructureAfterBackup(folder)) return false;
      WriteDatabaseVersion(required);
    }
  } catch (const std::exception&) {
    // Once this open has taken its back-up, a second one would overwrite the only copy made
    // before the conversion with a half-converted database.
    if (backedUp) {
      setPanel(StatePanel, QStringLiteral("Error Updating database"), StatusColour::Fuchsia);
      return false;
    }
    prompts().error(QString::fromLatin1(kMayNotBeCorrectVersion));
    if (!backup(folder, name)) {
      setPanel(StatePanel, kDatabaseClosed);
      return false;
    }
    if (!restructureAfterBackup(folder)) return false;
  }

  // The main window's datasets open only when the catalogue still has rows.
  if (!catalogueEmpty()) {
    const bool opened = hooks.openDatabaseTables ? hooks.openDatabaseTables() : true;
    if (opened) {
      DatabaseIsOpen = true;
      if (converted) {
        try {
          WriteDatabaseVersion(required);
        } catch (const std::exception&) {
          // Written already after the restructure.
        }
      }
    } else {
      // The failing step is read before the tables are closed, for the message.
      const QString step = hooks.currentOpenStep ? hooks.currentOpenStep() : QString();
      if (hooks.closeDatabaseTables) hooks.closeDatabaseTables();
      DatabaseIsOpen = false;
      reportDatasetsNotOpened(folder, name, step, hooks.restoreDatabase);
    }
  }
  setPanel(StatePanel,
           DatabaseIsOpen ? name + QStringLiteral(" Database Opened") : kDatabaseClosed);
  return DatabaseIsOpen;
}

// ---------------------------------------------------------------------------------------
// Creating and adding

void DatabaseCatalogue::OpenAddPanel(bool createMode) {
  // The add button stays disabled until a folder is chosen in the panel just opened.
  updateLogVisible = false;
  addButtonEnabled = false;
  CreateMode = createMode;
  addPanelCaption = createMode ? QStringLiteral("Create Quarnel Database:")
                               : QStringLiteral("Add existing Database to list of Databases:");
  addPanelVisible = true;
  pathField = FolderDialogStart();
  repaint();
}

QString DatabaseCatalogue::FolderDialogStart() const {
  const AppState& s = appState();
  // A user-set database folder is offered only when creating; adding starts at the application's
  // databases folder.
  if (CreateMode && s.useUserSetDbPath) return s.userSetDbPath.trimmed();
  return appFolders().DatabasesFolder;
}

bool DatabaseCatalogue::ChooseFolder(const QString& folder) {
  // A refusal leaves addButtonEnabled as it was, so a folder chosen earlier stays usable.
  if (const QString problem = databasePathProblem(folder); !problem.isEmpty()) {
    prompts().error(problem);
    return addButtonEnabled;
  }
  // The template folder is compared without letter case; creating or adding it would make the
  // template a catalogued database.
  if (sameFolder(folder, appFolders().TemplateDbFolder, Qt::CaseInsensitive)) {
    prompts().error(QString::fromLatin1(kQNDD40));
    return addButtonEnabled;
  }
  pathField = normalFolderPath(folder);
  if (CreateMode) {
    // Any database file counts, not only a project database: copying the template over a
    // catalogue or another program's file would destroy it.
    addButtonEnabled = !DatabaseFolder::isDatabase(pathField) && !holdsAreaTable(pathField);
    if (!addButtonEnabled) prompts().error(QString::fromLatin1(kQNDD38));
  } else {
    // Adding needs a folder whose database holds the area table.
    addButtonEnabled = holdsAreaTable(pathField);
    if (!addButtonEnabled) prompts().error(QString::fromLatin1(kQNDD39));
  }
  repaint();
  return addButtonEnabled;
}

bool DatabaseCatalogue::insertCatalogueRow(const QString& name, const QString& path) {
  Table& t = session_.nxDatabaseOfDBTable;
  try {
    // A failed insert is cancelled so the table is not left inserting; the message points at a
    // path already catalogued.
    t.append();
    t[db::DatabaseOfDB::DbName].setAsString(name);
    t[db::DatabaseOfDB::DbPath].setAsString(path);
    t.post();
    return true;
  } catch (const std::exception&) {
    try {
      if (t.state() == DatasetState::Insert || t.state() == DatasetState::Edit) t.cancel();
    } catch (const std::exception&) {
    }
    prompts().error(QString::fromLatin1(kCatalogueInsertError));
    return false;
  }
}

bool DatabaseCatalogue::CopyDatabaseFiles(const QString& source, const QString& destination) {
  setPanel(BackupPanel, QStringLiteral("Copying Data"));
  FolderCopyOptions options;
  // The user is asked before existing files are replaced; a no fails the copy as cancelled.
  options.confirmReplace = [&](const QStringList& names) {
    return prompts().yesNo(QStringLiteral("The folder\r%1\ralready holds %2.\rReplace them?")
                               .arg(destination.trimmed(), names.join(QStringLiteral(", "))),
                           PromptKind::Warning);
  };
  const FolderCopyResult r = copyDatabaseFolder(source, destination, options);
  // A failed copy is reported in a box and panel 1, and UpdateError is set.
  if (!r.ok) {
    prompts().error(QStringLiteral("QNDD -- Error copying files: ") + r.error);
    setPanel(BackupPanel, QStringLiteral("ERROR: Copy NOT complete!"));
    UpdateError = true;
    return false;
  }
  setPanel(BackupPanel, QStringLiteral("Copy Finished"));
  return true;
}

void DatabaseCatalogue::CreateOrAddDatabase() {
  const QString path = pathField.trimmed();
  auto finish = [this] {
    addButtonEnabled = false;
    addPanelVisible = false;
    setPanel(BackupPanel, {});
  };
  // The path is checked again on the add button, as it stands in the path field.
  if (const QString problem = databasePathProblem(path); !problem.isEmpty()) {
    prompts().error(problem);
    return;
  }
  if (sameFolder(path, appFolders().TemplateDbFolder, Qt::CaseInsensitive)) {
    prompts().error(QString::fromLatin1(kQNDD40));
    return;
  }
  const QString folder = normalFolderPath(path);

  // Adding catalogues the folder only if it holds the area table; the panel closes either way.
  if (!CreateMode) {
    if (holdsAreaTable(folder)) {
      setPanel(BackupPanel, QStringLiteral("Adding existing database. Please wait!"),
               StatusColour::Yellow);
      insertCatalogueRow(nameField, folder);
    } else {
      prompts().error(QString::fromLatin1(kNotADatabaseFolder));
    }
    finish();
    return;
  }

  // A failure of an earlier create must not stop this one from cataloguing its copy.
  UpdateError = false;
  // Checked again before copying, so the template never lands on a folder that holds a database.
  if (DatabaseFolder::isDatabase(folder) || holdsAreaTable(folder)) {
    prompts().error(QString::fromLatin1(kQNDD38));
    addButtonEnabled = false;
    return;
  }
  // The open database is closed and the session pointed at the new folder before the copy.
  closeOpenDatabase();
  bool copied = false;
  try {
    session_.nxQuarnelData.close();
    session_.SetCurrentDatabaseFolder(folder);
    setPanel(BackupPanel, QStringLiteral("Creating new database. Please wait!"),
             StatusColour::Yellow);
    // The template's files are released for the copy and its handle restarted whatever
    // happens, or every later create and restructure would find it closed.
    const bool versionOpen = session_.TemplateQuarnelDBVersionT.active();
    // Reopens the template and, if it was open before, its version table; a failure here is left
    // for the next activation.
    auto restartTemplate = [&] {
      try {
        session_.nxTemplateDB.open();
        if (versionOpen) session_.TemplateQuarnelDBVersionT.open();
      } catch (const std::exception&) {
        // The window's next activation tries again and shows the template as unusable.
      }
    };
    try {
      session_.nxTemplateDB.close();
      copied = CopyDatabaseFiles(appFolders().TemplateDbFolder, folder);
    } catch (...) {
      restartTemplate();
      throw;
    }
    restartTemplate();
  } catch (const std::exception&) {
    prompts().error(QStringLiteral("Could not creat new DB"));
    setPanel(BackupPanel, {});
    return;
  }
  // The copy is catalogued only if it holds the area table.
  if (copied) {
    if (holdsAreaTable(folder))
      insertCatalogueRow(nameField, folder);
    else
      prompts().error(QString::fromLatin1(kNotADatabaseFolder));
  }
  finish();
}

// ---------------------------------------------------------------------------------------
// Renaming and packing

void DatabaseCatalogue::RenameSelectedDatabase() {
  // On an empty catalogue there is no entry to rename; writing would insert a row that has
  // no folder.
  if (catalogueEmpty()) return;
  // The input box starts with the current name; cancelling it changes nothing.
  QString value = selectedName();
  if (!prompts().input(QStringLiteral("Enter New Database Name"), QStringLiteral("Enter New Name"),
                       &value))
    return;
  Table& t = session_.nxDatabaseOfDBTable;
  try {
    // Edits the row the catalogue cursor is on, which is the selected one.
    t.edit();
    t[db::DatabaseOfDB::DbName].setAsString(value.trimmed());
    t.post();
  } catch (const std::exception& e) {
    try {
      if (t.state() == DatasetState::Edit) t.cancel();
    } catch (const std::exception&) {
    }
    prompts().error(errorText(e));
  }
  // The back-up panel is refreshed with the entry's status, whether the rename succeeded or not.
  ShowBackupStatus();
}

void DatabaseCatalogue::PackDatabaseTables() {
  if (catalogueEmpty()) {
    prompts().error(QString::fromLatin1(kNoDatabasesToPack));
    return;
  }
  const QString folder = selectedPath();
  if (const QString problem = databasePathProblem(folder); !problem.isEmpty()) {
    prompts().error(problem);
    return;
  }
  // The update log is emptied and shown, so it holds only this packing.
  updateLog.clear();
  updateLogVisible = true;
  log(QStringLiteral("Start of Packing tables for database:  ") +
      session_.nxDatabaseOfDBTable[db::DatabaseOfDB::DbName].asString());
  repaint();
  // The open database is closed before the session switches to the folder being packed.
  closeOpenDatabase();

  // names is captured by reference so the summary counts the tables actually found.
  QStringList names;
  const auto finished = [&](int packed) {
    log(QStringLiteral(
            "Finished Packing Tables.  %1 tables packed out of %2 total table in database")
            .arg(packed)
            .arg(names.size()));
    repaint();
  };
  try {
    // A file that is no database is never opened for writing; a damaged one is checked table
    // by table below.
    if (!DatabaseFolder::isSqliteFile(DatabaseFolder(folder).file()))
      throw DatabaseError(QStringLiteral("it holds no database file."));
    session_.nxQuarnelData.close();
    session_.SetCurrentDatabaseFolder(folder);
    session_.nxQuarnelData.open();
    names = DatabaseFolder(folder).tableNames();
  } catch (const std::exception& e) {
    // A missing or unreadable file is logged, counted as zero packed, and reported with its
    // reason.
    log(QStringLiteral("Error packing table:  ") + DatabaseFolder::kFileName);
    finished(0);
    prompts().error(
        QStringLiteral("The database in\r%1\rcannot be packed:\r%2").arg(folder, errorText(e)));
    return;
  }
  // Sorted without letter case so tables are checked and logged in a steady order.
  names.sort(Qt::CaseInsensitive);

  // The file is compacted as a whole; each table is first read through by the engine's check,
  // so a damaged table stops the packing before the damaged file is rewritten.
  int packed = 0;
  bool failed = false;
  for (const QString& raw : names) {
    const QString name = raw.trimmed();
    // Blank names are skipped and not counted as packed.
    if (name.isEmpty()) continue;
    log(QStringLiteral("Packing Table:  ") + name);
    try {
      // Every row of quick_check other than "ok" names damage in this table and stops the loop.
      SqlStatement check(session_.nxQuarnelData.connection(),
                         QStringLiteral("PRAGMA quick_check(%1)").arg(quoteIdent(name)));
      while (check.step())
        if (check.column(0).toString() != QLatin1String("ok"))
          throw DatabaseError(check.column(0).toString());
      // Each column of each row is read so the engine reads the table's pages through.
      SqlStatement all(session_.nxQuarnelData.connection(),
                       QStringLiteral("SELECT * FROM %1").arg(quoteIdent(name)));
      while (all.step())
        for (int c = 0; c < all.columnCount(); ++c) all.column(c);
    } catch (const std::exception&) {
      log(QStringLiteral("Error packing table:  ") + name);
      failed = true;
      // The first failing table stops the checks and the pack is skipped, so packed counts the
      // tables checked before it.
      break;
    }
    ++packed;
    repaint();
  }
  if (!failed) {
    try {
      // One pack of the whole file; if it fails, packed is reset to 0 for the summary.
      DatabaseFolder(folder).pack();
    } catch (const std::exception&) {
      log(QStringLiteral("Error packing table:  ") + DatabaseFolder::kFileName);
      packed = 0;
    }
  }
  finished(packed);
}

}  // namespace quarnel
