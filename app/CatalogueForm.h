#pragma once
// The catalogue window "Quarnel Databases": the list of the user's databases and the commands
// on the selected one (open, create, add, find, back up, restore, rename, pack, restructure).
// The work is done by DatabaseCatalogue (data/DatabaseMaintenance.h); this window shows its
// state, runs the dialogs and passes the commands on.
//
// The main window connects itself through the public std::function members below before it
// first shows the window; an unset member does nothing (an unset openDatabaseTables counts as
// success, so the window also works on its own).
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "data/DatabaseMaintenance.h"
#include "platform/Dataset.h"

class QAbstractItemDelegate;
class QAction;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;

namespace quarnel {

class DataGrid;
class DatasetNavigator;
class StatusPanels;
class TSessionDataMod;

class TQuarnelDataBasesForm : public QDialog {
  Q_OBJECT

 public:
  // The session module of the run (sessionDataMod() when none is given). Without one (it could
  // not be created at start-up) the list is empty and only Close and Help work.
  explicit TQuarnelDataBasesForm(TSessionDataMod* session = nullptr, QWidget* parent = nullptr);
  ~TQuarnelDataBasesForm() override;

  // --- Set by the main window -------------------------------------------------------------
  // OpenDatabaseTables: opens the datasets on the current database; true on success.
  std::function<bool()> openDatabaseTables;
  // CloseDatabaseTables: closes the open database's datasets and the database.
  std::function<void()> closeDatabaseTables;
  // CurrentOpenStep: the label of the dataset that failed to open.
  std::function<QString()> currentOpenStep;
  // Hides the Setup, mine-data, mine-model, project and reports windows (every activation).
  std::function<void()> hideWorkingWindows;
  // Help on Topic and the help button show help context 66.
  static constexpr int kHelpContext = 66;

  // The window's logic and state; null without a session.
  DatabaseCatalogue* catalogue() const { return catalogue_.get(); }
  // Members other windows read.
  bool CreateMode() const { return catalogue_ && catalogue_->CreateMode; }
  bool UpdateError() const { return catalogue_ && catalogue_->UpdateError; }
  bool TemplateVersionMismatch() const { return catalogue_ && catalogue_->TemplateVersionMismatch; }
  static int RequiredDatabaseVersion() { return DatabaseCatalogue::RequiredDatabaseVersion(); }

  // --- Handlers (also called by tests) -----------------------------------------------------
  void FormActivate();
  void FormShow();
  void FormDeactivate();
  void ShowBackupStatus();
  void OpenDatabase1Click();
  void CreateDatabase1Click();
  void AddExistingDatabasetolist1Click();
  void Button1Click();  // choose the folder of the add panel
  void Button2Click();  // create or add
  void EditDbNameBtnClick();
  void PackTablesClick();
  void RestructureDatabaseClick();
  void FindDatabasesClick();
  // The back-up window for the selected row; returns whether a back-up was made.
  bool BackupSelectedDatabase();
  void BackupDatabaseClick();
  void RestoreDatabaseClick();
  void CloseBtnClick();
  void HelpClick();
  void SaveBookmarkClick();
  void GotoBookmarkClick();

  // --- Widgets, for the tests ---------------------------------------------------------------
  StatusPanels* statusPanels() const { return status_; }
  // By DatabaseCatalogue::Panel.
  QString panelText(int panel) const;
  QColor panelColor(int panel) const;
  bool panelIsNormal(int panel) const;
  DataGrid* grid() const { return grid_; }
  DatasetNavigator* navigator() const { return navigator_; }
  QListWidget* updateLog() const { return updateLog_; }
  QGroupBox* addPanel() const { return addPanel_; }
  QLineEdit* nameEdit() const { return nameEdit_; }
  QLineEdit* pathEdit() const { return pathEdit_; }
  QPushButton* addButton() const { return addBtn_; }

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildWidgets();
  QAction* addCommand(QMenu* menu, const QString& caption, const QString& name,
                      void (TQuarnelDataBasesForm::*handler)());
  // Runs a command: the window ignores its own activation changes meanwhile and shows the
  // logic's state afterwards; an unexpected error is shown, never lost.
  void run(const std::function<void()>& command);
  // A command of the user's: first writes a catalogue name still being typed in the grid.
  void runCommand(const std::function<void()>& command);
  void showState();
  void showPanel(int panel);
  void prepareCatalogueFields();
  void setCommandsEnabled();
  void savePlacement();
  void loadPlacement();

  TSessionDataMod* session_ = nullptr;
  std::unique_ptr<DatabaseCatalogue> catalogue_;
  int busy_ = 0;
  bool shown_ = false;
  // Set when this window lost the focus to one of its own dialogs or boxes: their closing
  // gives it back without being a new activation of the window.
  bool lentToChild_ = false;
  Bookmark bookmark_;

  QMenuBar* menu_ = nullptr;
  DataGrid* grid_ = nullptr;
  QAbstractItemDelegate* readOnlyColumn_ = nullptr;
  int pathColumn_ = -1;
  DatasetNavigator* navigator_ = nullptr;
  QToolButton* saveBookmarkBtn_ = nullptr;
  QToolButton* gotoBookmarkBtn_ = nullptr;
  QListWidget* updateLog_ = nullptr;
  QGroupBox* addPanel_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QLineEdit* pathEdit_ = nullptr;
  QPushButton* chooseBtn_ = nullptr;
  QPushButton* addBtn_ = nullptr;
  StatusPanels* status_ = nullptr;
  // Commands that need the session.
  std::vector<QAction*> sessionActions_;
  std::vector<QPushButton*> sessionButtons_;
};

}  // namespace quarnel
