#pragma once
// The catalogue window's dialogs: back-up ("Back-up Quarnel Database"), restore ("Restore
// Quarnel Database") and the search for databases ("Search for Quarnel Databases"). Each is
// created for one use, shown modally through execModal and freed; the work is done by the
// classes of data/BackupRestore.h and data/DatabaseSearch.h, whose state these windows show.
#include <QDialog>
#include <memory>

#include "data/BackupRestore.h"
#include "data/DatabaseSearch.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quarnel {

class DatabaseCatalogue;
class StatusPanels;
class StopWaiting;
class TSessionDataMod;

class TCopyTablesForm : public QDialog {
  Q_OBJECT

 public:
  // The database folder (trimmed) and catalogue name of the database to back up. The catalogue
  // logic is told of the closed database and re-positioned afterwards; it may be null. Without
  // a session (none could be created at start-up) the window can do nothing.
  TCopyTablesForm(const QString& databaseFolder = {}, const QString& databaseName = {},
                  DatabaseCatalogue* catalogue = nullptr, TSessionDataMod* session = nullptr,
                  QWidget* parent = nullptr);
  ~TCopyTablesForm() override;

  bool BackupDone() const { return backup_ && backup_->BackupDone; }
  DatabaseBackup* backup() const { return backup_.get(); }

  // Handlers.
  void FormShow();
  void BrowseBtnClick();
  void CreateFolderBtnClick();
  void NewBackupBtnClick();
  void BackupBtnClick();
  void ExitBtnClick();

  QLineEdit* folderEdit() const { return folderEdit_; }
  QPushButton* backupButton() const { return backupBtn_; }
  QPushButton* stopWaitingButton() const;
  QString statusText() const;

 public slots:
  // Not while the back-up waits for another program's copy ("Stop Waiting" ends that).
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void showState();

  std::unique_ptr<DatabaseBackup> backup_;
  std::unique_ptr<StopWaiting> stopWaiting_;
  QPushButton* exitBtn_ = nullptr;
  QLabel* previousLabel_ = nullptr;
  QLabel* lastBackupLabel_ = nullptr;
  QLineEdit* folderEdit_ = nullptr;
  QPushButton* browseBtn_ = nullptr;
  QPushButton* backupBtn_ = nullptr;
  QPushButton* newBackupBtn_ = nullptr;
  QPushButton* createFolderBtn_ = nullptr;
  StatusPanels* status_ = nullptr;
};

class TRecoverTablesForm : public QDialog {
  Q_OBJECT

 public:
  TRecoverTablesForm(const QString& databaseFolder = {}, const QString& databaseName = {},
                     DatabaseCatalogue* catalogue = nullptr, TSessionDataMod* session = nullptr,
                     QWidget* parent = nullptr);
  ~TRecoverTablesForm() override;

  bool RestoreDone() const { return restore_ && restore_->RestoreDone; }
  DatabaseRestore* restore() const { return restore_.get(); }

  void FormShow();
  void FormActivate();
  void RestoreBtnClick();
  void ExitBtnClick();

  QPushButton* restoreButton() const { return restoreBtn_; }
  QPushButton* stopWaitingButton() const;
  QLabel* warningLabel() const { return warning_; }
  QString statusText() const;

 public slots:
  // Not while the restore waits for another program's copy ("Stop Waiting" ends that).
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void showState();

  std::unique_ptr<DatabaseRestore> restore_;
  std::unique_ptr<StopWaiting> stopWaiting_;
  QPushButton* exitBtn_ = nullptr;
  QLabel* warning_ = nullptr;
  QLabel* restoreLabel_ = nullptr;
  QLineEdit* folderEdit_ = nullptr;
  QLabel* lastBackup_ = nullptr;
  QPushButton* restoreBtn_ = nullptr;
  StatusPanels* status_ = nullptr;
};

class TJvSearchFileMainForm : public QDialog {
  Q_OBJECT

 public:
  // skipFolder: the template folder, never catalogued.
  explicit TJvSearchFileMainForm(const QString& skipFolder, TSessionDataMod* session = nullptr,
                                 QWidget* parent = nullptr);
  // Saves the remembered settings.
  ~TJvSearchFileMainForm() override;

  static constexpr char kSettingsFile[] = "SearchDBs.ini";

  DatabaseSearch* search() const { return search_.get(); }

  void FormCreate();
  void btnSearchClick();
  void btnCancelClick();
  void CloseBtnClick();
  void BrowseDirectoryClick();
  void OptionsChange();
  // Whether the window may close now (any close but "Close Search Dialog").
  bool FormCloseQuery() const;

  QLineEdit* directoryEdit() const { return directory_; }
  QComboBox* textFilterBox() const { return textFilter_; }
  QRadioButton* withTextButton() const { return withText_; }
  QCheckBox* clearListBox() const { return clearList_; }
  QCheckBox* skipDuplicatesBox() const { return skipDuplicates_; }
  QCheckBox* recursiveBox() const { return recursive_; }
  QPushButton* startButton() const { return startBtn_; }
  QPushButton* cancelButton() const { return cancelBtn_; }
  QPushButton* closeButton() const { return closeBtn_; }
  QString foundText() const;
  QString statusText() const;

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void showState();
  // The hidden option controls into the search's options.
  void takeOptions();
  QString settingsPath() const;
  void saveSettings() const;

  std::unique_ptr<DatabaseSearch> search_;
  QLineEdit* directory_ = nullptr;
  QLineEdit* mask_ = nullptr;
  // The hidden options: built, kept in the settings file, never shown.
  QCheckBox* recursive_ = nullptr;
  QComboBox* textFilter_ = nullptr;
  QRadioButton* withText_ = nullptr;
  QRadioButton* withoutText_ = nullptr;
  QCheckBox* clearList_ = nullptr;
  QCheckBox* skipDuplicates_ = nullptr;
  QPlainTextEdit* found_ = nullptr;
  QLineEdit* foundCount_ = nullptr;
  QLineEdit* addedCount_ = nullptr;
  QPushButton* browseBtn_ = nullptr;
  QPushButton* startBtn_ = nullptr;
  QPushButton* cancelBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  StatusPanels* status_ = nullptr;
  bool closing_ = false;
};

}  // namespace quarnel
