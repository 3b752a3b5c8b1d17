#pragma once
// "Mine Model Data Exchange": writes the current mine model with everything it refers to into
// an exchange file (*.QNMMx), and adds the model of an exchange file to the current project
// database. The exchange itself is the exchange core's (MineModelExport, MineModelImport); this
// window asks for the folder, the name and the file, and shows progress and comments.
//
// The program creates one window at start-up; the mine-model window shows it modally
// (ShowModalExchange). A showing of the window is its activation: the export folder is asked
// for again each time. Hiding it refreshes the models, so the mine-model window lists an
// imported one.
#include <QString>

#include "app/BaseForm.h"
#include "platform/Notification.h"

class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace quarnel {

class DatasetModel;
class DatasetNavigator;

class TImportExportForm : public ActivatedByShowing<TForm2> {
  Q_OBJECT

 public:
  explicit TImportExportForm(QWidget* parent = nullptr);
  ~TImportExportForm() override;

  // Shows the window modally over the program's windows.
  void ShowModalExchange();

  void FormActivate() override;
  void FormDeactivate() override;
  void SetPathBtnClick();     // "Set Path"
  void ExportBtnClick();      // "Export"
  void SelectFileBtnClick();  // "Select File"
  void ImportBtnClick();      // "Import"
  // The key the last import gave the new model; 0 before one succeeded.
  qint64 ImportedModel() const { return importedModel_; }

  // --- controls -------------------------------------------------------------------------------
  QTabWidget* Notebook = nullptr;
  QWidget* ExportPage = nullptr;   // "Export Mine Model Exchange File"
  QWidget* ImportPage = nullptr;   // "Import Mine Model Exchange File"
  QListView* ModelList = nullptr;  // "1. Select Mine Model to export:"
  DatasetNavigator* ModelNavigator = nullptr;
  QLineEdit* FolderEdit = nullptr;  // "2. Select location for export file:"
  QPushButton* SetPathBtn = nullptr;
  QLineEdit* NameEdit = nullptr;  // "3. Enter file name of export file:"
  QPushButton* ExportBtn = nullptr;
  QListWidget* CommentList = nullptr;  // "Comments:"
  QProgressBar* OverallBar = nullptr;  // "Overall Status:"
  QProgressBar* TaskBar = nullptr;     // "Task Status:"
  QLineEdit* FileEdit = nullptr;       // "1. Select Import fille:"
  QPushButton* SelectFileBtn = nullptr;
  QPushButton* ImportBtn = nullptr;
  QLabel* ImportStatus = nullptr;
  QProgressBar* ImportBar = nullptr;
  QListWidget* ImportErrors = nullptr;

 private:
  void bindModels(bool on);
  void pageChanging(int page);

  DatasetModel* models_ = nullptr;
  qint64 importedModel_ = 0;
  int lastPage_ = 0;
  // Closes the window as the database it shows closes.
  Attachment databaseClosing_;
};

}  // namespace quarnel
