#pragma once
// "Import Quality Data": writes coal-quality values from a dBase table or a comma-separated file
// into existing areas of the current seam through a quality schema (which source column feeds
// which quality field, and which source record feeds which areas). The project window creates
// it for one use, shows it modally and frees it (RunQualityImport). The import itself is the
// exchange core's TQualityImport; this window edits the schemas and shows the results.
//
// While the window exists the three quality-schema tables and the project module's second
// view of the seam's areas (AreaTT, which the filter preview filters) are open.
#include <QDialog>
#include <QString>
#include <memory>

#include "app/BaseForm.h"
#include "platform/Notification.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace quarnel {

class DataGrid;
class ImportSourceTable;
class StatusPanels;
class TProjectDataForm;

class TImportQualityForm : public ActivatedByShowing<QDialog> {
  Q_OBJECT

 public:
  // The project module must outlive the window.
  explicit TImportQualityForm(TProjectDataForm& projectData, QWidget* parent = nullptr);
  ~TImportQualityForm() override;

  // The project window's entry: creates the window over the program's project module, sets
  // the names and the source kind (0 comma-separated file, 1 dBase table), shows it modally
  // and frees it.
  static void RunQualityImport(QWidget* owner, int sourceKind, const QString& projectName,
                               const QString& seamName);

  int SourceKind = 1;  // 1 dBase table, 0 comma-separated file
  QString CurrentProjectName;
  QString CurrentSeamName;

  // --- handlers, as the controls run them ---------------------------------------------------
  void FormActivate() override;
  void SelectSourceKind(int kind);  // the "Import Type" menu
  void UpdateSourceCaptions();
  void OpenSourceBtnClick();  // the open buttons and the menu item
  bool OpenSourceFile(const QString& path);
  void CreateSchemaBtnClick();  // "2b. Create a Schema"
  void AcceptFieldClick();      // the step 4 button
  void SetFilterClick();        // "3c.  Set filter for Area Table"
  void AcceptRecordClick();     // "3d.  Accept relationship"
  void ViewResultsClick();      // "4.  View results of selected filter ..."
  void ImportBtnClick();        // "3. Import Quality Data"
  void CloseSource();

  const QString& FilterText() const { return filterText_; }
  ImportSourceTable& SourceTable() { return *source_; }

  // --- controls ---------------------------------------------------------------------------------
  QAction* DBFTable1 = nullptr;  // "DBF Table"
  QAction* CSVFile1 = nullptr;   // "CSV File"
  QAction* OpenImportTable1 = nullptr;
  QTabWidget* Notebook = nullptr;
  QPushButton* OpenSourceBtn = nullptr;   // on the import page
  QPushButton* OpenSourceBtn2 = nullptr;  // on the field-relationship page
  QPushButton* OpenSourceBtn3 = nullptr;  // "2.  Open Import Data Table (if not already opened)"
  QPushButton* ImportBtn = nullptr;
  QPushButton* CreateSchemaBtn = nullptr;
  QPushButton* AcceptFieldBtn = nullptr;
  QPushButton* SetFilterBtn = nullptr;
  QPushButton* AcceptRecordBtn = nullptr;
  QPushButton* ViewResultsBtn = nullptr;
  QLabel* Step3Label = nullptr;
  QLabel* FilterLabel = nullptr;
  QListWidget* ImportFieldList = nullptr;   // "Import Fields:"
  QListWidget* QualityFieldList = nullptr;  // "Quarnel Fields:"
  QListWidget* RelateFieldList = nullptr;   // "3a. Import Field to Relate:"
  QListWidget* RecordValueList = nullptr;   // "3b. Select import Record Value:"
  QListWidget* ErrorList = nullptr;         // "Import Errors:"
  QProgressBar* Progress = nullptr;
  DataGrid* SchemaGrid = nullptr;
  DataGrid* SchemaGrid2 = nullptr;
  DataGrid* SchemaGrid3 = nullptr;
  DataGrid* LineGrid = nullptr;
  DataGrid* RecordGrid = nullptr;
  DataGrid* SourceGrid = nullptr;
  DataGrid* ResultGrid = nullptr;
  // The source's state, its file, the project and the seam (the filter's total and filtered
  // counts while its results show).
  enum Panel : int { SourcePanel, FilePanel, ProjectPanel, SeamPanel };
  StatusPanels* StatusBar = nullptr;

 private:
  // The constructor's steps.
  QMenuBar* buildMenus();
  QWidget* buildImportPage();
  QWidget* buildFieldPage();
  QWidget* buildRecordPage();
  QWidget* buildResultsPage();
  StatusPanels* buildStatusBar();
  void connectControls();
  void openSchemaTables();

  void showSourceState();
  void fillRecordValues();
  void pageChanged(int page);
  void showNames();

  TProjectDataForm& pd_;
  std::unique_ptr<ImportSourceTable> source_;
  QString filterText_;
  int resultsPage_ = 3;
  // Closes the window as the database it shows closes.
  Attachment databaseClosing_;
};

}  // namespace quarnel
