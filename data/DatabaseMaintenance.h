#pragma once
// Everything the database catalogue window ("Quarnel Databases") does below its widgets:
// opening the selected database with its version check, creating, adding, renaming, packing
// and restructuring databases, with the window's status panels, update log and add panel held
// here as plain state. The window shows that state, runs its dialogs and calls these commands;
// every message goes through prompts(), and `hooks` reach the main window and the back-up
// window.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Notification.h"

namespace quarnel {

class Database;
class SqlConnection;
class TSessionDataMod;

enum class StatusColour { Normal, Yellow, Aqua, Fuchsia, Red };

// The damage check of a database file about to be opened (DatabaseFolder::quickCheck): empty
// when the file is sound. The check reads every page, seconds for a large file, so a file found
// sound is not read again while it stays as it was then (DatabaseFolder::fileStamp, kept per
// file in the user's settings). A file found sound is followed through the writes of this
// process's database handles (platform/SoundFile.h): when the last of them closes it and nothing
// else wrote it meanwhile, its stamp then is kept as sound. Any other write, of another program
// or in place, has it checked at its next opening, and so has a run that was killed.
QString DamageOnOpening(const QString& file, QSettings& settings);
// The same without the check, for the tools: a file that stands as it was last found or left
// sound is followed through this process's writes as above; true when it is.
bool FollowIfKnownSound(const QString& file, QSettings& settings);

// Shows the restore window for a database folder and catalogue name, modally; returns whether
// it restored.
using RestoreWindow = std::function<bool(const QString& folder, const QString& name)>;
// A damaged database (catalogue name, folder, what the check found): the box says so and, when
// there is a back-up, offers to restore it through restore.
void offerRestore(const QString& folder, const QString& name, const QString& damage,
                  const RestoreWindow& restore);
// The datasets of a database did not open (at the dataset named by step) and it is closed
// again: a damaged file is reported and its back-up offered, as at the opening's check; any
// other failure names the dataset and the restructure.
void reportDatasetsNotOpened(const QString& folder, const QString& name, const QString& step,
                             const RestoreWindow& restore);

struct StatusPanel {
  QString text;
  StatusColour colour = StatusColour::Normal;
};

// Texts shown by the catalogue window's commands.
inline constexpr char kNoDatabasesToOpen[] = "There are no Quarnel databases to open!";
inline constexpr char kNoDatabasesToBackUp[] = "There are no Quarnel databases to back up!";
inline constexpr char kNoDatabasesToPack[] = "There are no Quarnel databases to pack!";
inline constexpr char kNoDatabasesToRestructure[] =
    "There are no Quarnel databases to restructure!";
inline constexpr char kNotCorrectVersion[] =
    "Can NOT open database.  This is NOT the correct\r"
    "Database Version.  Please backup database.  Then Quarnel will\r"
    "try to convert this database to the new database structure.";
inline constexpr char kMayNotBeCorrectVersion[] =
    "Can NOT open database.  This may not be the correct\r"
    "Database Version.  Please backup database.  Then Quarnel will\r"
    "try to convert this database to the new database structure.";
inline constexpr char kTemplateVersionMessage[] =
    "Template database version is not the\r"
    "same as the Quarnel database version.\r"
    "Need to install version: ";
inline constexpr char kCatalogueInsertError[] =
    "An error has occured!  Make sure of the Database path. It may\r"
    "already be in the database of databases.";
// %1 the catalogue name, %2 the folder.
inline constexpr char kNotADatabaseFile[] =
    "The database %1 can not be opened:\r%2\rholds no database file that Quarnel can read "
    "(\"Quarnel.sqlite\" is empty or not a database).\rNothing was changed.";
// %1 the catalogue name, %2 the folder, %3 what the check found.
inline constexpr char kDamagedDatabase[] = "The database %1 in\r%2\ris damaged:\r%3";
inline constexpr char kNotADatabaseFolder[] =
    "This is not a Quarnel database directory\rPlease select again";

class DatabaseCatalogue {
 public:
  // The window's routines that these commands call. Unset hooks do nothing; an unset
  // openDatabaseTables counts as success, an unset backupDatabase as "no back-up made".
  struct Hooks {
    std::function<void()> closeDatabaseTables;  // main window: closes the open database
    std::function<bool()> openDatabaseTables;   // main window: opens its datasets
    std::function<QString()> currentOpenStep;   // main window: the dataset that failed
    // Shows the back-up window (a DatabaseBackup given this catalogue) for a database folder
    // and catalogue name, modally; returns its BackupDone.
    std::function<bool(const QString& folder, const QString& name)> backupDatabase;
    // Shows the restore window (a DatabaseRestore given this catalogue) for a database folder
    // and catalogue name, modally; returns whether it restored.
    RestoreWindow restoreDatabase;
    // State changed: the window repaints. Called between tables while packing and
    // restructuring, where the window may also let pending messages through.
    std::function<void()> repaint;
  };

  explicit DatabaseCatalogue(TSessionDataMod& session);
  ~DatabaseCatalogue();
  DatabaseCatalogue(const DatabaseCatalogue&) = delete;
  DatabaseCatalogue& operator=(const DatabaseCatalogue&) = delete;

  TSessionDataMod& session() { return session_; }
  Hooks hooks;

  // Window state. The status panels: the database's state; the back-up status and the texts of
  // copies; the template's version.
  enum Panel : int { StatePanel, BackupPanel, TemplatePanel, kPanelCount };
  StatusPanel panels[kPanelCount];
  QStringList updateLog;
  bool updateLogVisible = false;
  bool addPanelVisible = false;
  QString addPanelCaption;
  QString nameField = QStringLiteral("None");
  QString pathField = QStringLiteral("None");
  bool addButtonEnabled = false;
  bool CreateMode = false;
  bool UpdateError = false;
  bool TemplateVersionMismatch = false;

  // The structure version this program needs: the number between the first and second full
  // stop of its version text.
  static int RequiredDatabaseVersion();
  static constexpr char kProgramVersion[] = "2.14.66nx";

  // Activation: panel 0 and the template's version check (panel 2, TemplateVersionMismatch).
  void Activate();
  // Showing: panel 1 cleared, catalogue moves start refreshing the back-up status.
  void Show();
  void Deactivate();
  // Panel 1: the selected database's last back-up.
  void ShowBackupStatus();

  // The selected catalogue row, trimmed; empty when the catalogue has no rows.
  bool catalogueEmpty() const;
  QString selectedName() const;
  QString selectedPath() const;
  // Moves the catalogue to the row of this name and folder, else to the first row of this
  // name, else to its last row.
  void locateRow(const QString& name, const QString& folder);

  // Opening the selected database: a file that is no database is refused untouched, a
  // damaged one (PRAGMA quick_check) is not opened and its back-up is offered; then the version
  // check, forced back-up and restructure of an older database, then the main window's
  // datasets. Returns whether the database is open.
  bool OpenSelectedDatabase();
  // The current database's structure version, -1 when it cannot be read.
  int ReadDatabaseVersion();
  // Sets the current database's structure version (adds the row when the table is empty).
  void WriteDatabaseVersion(int version);

  // Create / add existing: opens the add panel.
  void OpenAddPanel(bool createMode);
  // Where the folder dialog starts.
  QString FolderDialogStart() const;
  // The folder chosen in the dialog: checked, shown in the path field; returns whether the
  // add button is enabled.
  bool ChooseFolder(const QString& folder);
  // The add button: creates from the template or adds, then catalogues the folder.
  void CreateOrAddDatabase();
  // Copies the files of one database folder into another (creating from the template).
  // Reports a failure in a box, panel 1 and UpdateError.
  bool CopyDatabaseFiles(const QString& source, const QString& destination);
  // Copies tables whole, with their rows, from the template into a database, replacing
  // same-named ones, in one transaction. Reports a failure in the update log.
  bool CopyTemplateTables(const QString& destination, const QStringList& tables);

  // Renames the selected entry through an input box; nothing on an empty catalogue.
  void RenameSelectedDatabase();
  // Packs every table of the selected database, logging each.
  void PackDatabaseTables();

  // Restructures the selected database to the template's layout; sets UpdateError. All or
  // nothing: every table converts in one transaction, and a failing table (logged with the
  // database's own error) leaves every table as it was.
  void UpdateDatabaseStructure();
  // The same for a given database folder.
  void UpdateDatabaseStructureOf(const QString& folder);
  // Restructures one table of the restructure target; false on failure (logged).
  bool RestructureTableToTemplate(const QString& table);

  // The back-up window for the selected row (through hooks.backupDatabase).
  bool BackupSelectedDatabase();

  // Helpers for the window and the back-up and restore windows.
  void setPanel(Panel panel, const QString& text, StatusColour colour = StatusColour::Normal);
  void log(const QString& line);
  void repaint();
  // The main window's CloseDatabaseTables when a database is open.
  void closeOpenDatabase();

 private:
  // The restructure's one transaction on the target, with the template attached as "tpl";
  // rolled back unless committed.
  class ConversionScope {
   public:
    ConversionScope(DatabaseCatalogue& catalogue, Database& target);
    ~ConversionScope();
    ConversionScope(const ConversionScope&) = delete;
    ConversionScope& operator=(const ConversionScope&) = delete;
    bool begin();  // false (logged) when the transaction cannot start
    bool commit();
    bool began() const { return began_; }

   private:
    DatabaseCatalogue& catalogue_;
    Database& target_;
    bool attached_ = false;
    bool began_ = false;
    bool committed_ = false;
  };

  bool insertCatalogueRow(const QString& name, const QString& path);
  bool backup(const QString& folder, const QString& name);
  bool restructureAfterBackup(const QString& folder);

  TSessionDataMod& session_;
  Attachment backupStatusShown_;         // the session's ShowBackupStatus notice
  SqlConnection* conversion_ = nullptr;  // while the restructure's transaction runs
};

}  // namespace quarnel
