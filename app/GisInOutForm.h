#pragma once
// "GIS Import and Export": imports the records of a dBase table or a comma-separated file into
// the areas of the current seam or the seams of the current project through an import schema,
// edits those schemas, and exports the current seam's area results to an Excel workbook or a
// comma-separated text file through an export schema. Its mode says which half it shows:
// ImportMode (CsvImport, DbfImport or Export).
//
// The program creates one window at start-up (before the data modules exist, so it reaches
// them through instances() when it is shown); the project window sets the mode and the names
// and shows it non-modally (Open). The import and export runs are the exchange core's
// (TAreaSeamImport, readExportTable, ...); this window passes on what the user chose and shows
// the results. Every box goes through prompts(), every file dialog through chooseFileDialog.
//
// A showing of the window is its activation: the schema tables open, and the workbook of the
// Excel exports starts afresh (the first export goes to the sheet "Quarnel Export"). Message
// boxes of the window do not end an activation.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "app/BaseForm.h"
#include "exchange/core/XlsxWorkbook.h"
#include "platform/Notification.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace quarnel {

class DataGrid;
class DatasetNavigator;
class ImportSourceTable;
class TProjectDataForm;
class TQuarnelDataForm;

class TGisInOutForm : public ActivatedByShowing<TForm2> {
  Q_OBJECT

 public:
  explicit TGisInOutForm(QWidget* parent = nullptr);
  ~TGisInOutForm() override;

  // --- handed over by the project window ------------------------------------------------------
  // What the window does: import a comma-separated file or a dBase table, or export.
  enum Mode : int { CsvImport = 0, DbfImport = 1, Export = 2 };
  int ImportMode = DbfImport;
  // StatusBar1's panels: "Tables Path:", the source's folder or file, its record count.
  enum Panel : int { CaptionPanel, SourcePanel, RecordsPanel };
  QString CurrentProjectName;
  QString CurrentSeamName;
  // Sets the mode, the names and the source-kind menu check, and shows the window.
  void Open(int mode, const QString& projectName, const QString& seamName);

  // Closes the import source (closing the database does this).
  void CloseSourceTable();
  bool SourceOpened() const { return sourceOpened_; }
  ImportSourceTable& SourceTable() { return *source_; }

  // --- activation ----------------------------------------------------------------------------
  void FormActivate() override;
  void FormDeactivate() override;
  void UpdateModeCaptions();
  void ShowSourceFolder();

  // --- import page and schema pages -------------------------------------------------------------
  // Applies a source kind (CsvImport, DbfImport) as the "Import Type" menu does.
  void SelectSourceKind(int mode);
  // "Open DBF Table" / "1.  Open an GIS Table": asks for the file and opens it.
  void OpenSourceBtnClick();
  // Opens a file as the source of the current kind; false when it cannot be read.
  bool OpenSourceFile(const QString& path);
  void CreateSchemaBtnClick();     // "2. Create DBF/CSV Schema"
  void AcceptRelationshipClick();  // "4.  Accept Relationship -->"
  void AcceptLayoutClick();        // "Click to Accept Layout"
  void RenameSchemaClick();        // the schema navigator's Edit button
  void ImAVBtnClick();             // the import

  // --- export pages ---------------------------------------------------------------------------
  void AddOwnNameLineClick();      // "Add to Export Schema -->" (own name)
  void AddProgramNameLineClick();  // "Add to Export Schema -->" (Quarnel name)
  void DeleteLineClick();          // "Delete Relationship"
  void ClearLinesClick();          // "Clear All Relationships"
  void SaveExportSchemaClick();    // "Save Excel/Text Schema", "Save GIS Export Schema"
  void OpenExportSchemaClick();    // "Open Export Schema File", "Open GIS Export Schema"
  void ExportToExcelClick();       // "Export to Excel Worksheet"
  void ChooseTextFileClick();      // "Export Path/File Name"
  void ExportToTextClick();        // "Export to Text File"

  // Export state of the activation: the workbook and how many exports went into it.
  bool ExcelConnected = false;
  int ExportSheetCount = 0;
  const XlsxWorkbook& Workbook() const { return workbook_; }
  const QString& WorkbookPath() const { return workbookPath_; }
  // Opens a document with the desktop's default program; QDesktopServices::openUrl unless
  // replaced (tests). False when nothing could open it.
  static std::function<bool(const QUrl&)>& DocumentOpener();

  // --- controls -------------------------------------------------------------------------------
  QActionGroup* ImportTypeGroup = nullptr;
  QAction* GISDataTables1 = nullptr;           // "GIS Data Tables"
  QAction* CommaDelimitedTextFile1 = nullptr;  // "Comma Delimited Text File (csv)"
  QAction* OpenGISExportSchema1 = nullptr;
  QAction* SaveGISExportSchema1 = nullptr;
  QMenu* ImportTypeMenu = nullptr;
  QStackedWidget* OuterNotebook = nullptr;  // import half, export half
  QTabWidget* ImportNotebook = nullptr;     // "Table", "Create Schema", "Advanced Schema Layout"
  QTabWidget* ExportNotebook = nullptr;

  // import page
  QLabel* ProjectSeamLabel = nullptr;  // project "/" seam
  QLabel* ImportCaption1 = nullptr;
  QLabel* ImportCaption2 = nullptr;
  QPushButton* OpenSourceBtn = nullptr;
  QPushButton* ImAVBtn = nullptr;
  DataGrid* SchemaGrid = nullptr;
  DataGrid* SourceGrid = nullptr;
  QCheckBox* HaulConstCB = nullptr;
  QLineEdit* HaulConstEdit = nullptr;
  QCheckBox* TaxConstCB = nullptr;
  QLineEdit* TaxConstEdit = nullptr;
  QCheckBox* ModelConstCB = nullptr;
  QLineEdit* ModelConstEdit = nullptr;
  QProgressBar* ImportProgress = nullptr;
  QListWidget* ErrorList = nullptr;  // "Import Error Report:"

  // schema page
  QPushButton* OpenSourceBtn2 = nullptr;
  QPushButton* CreateSchemaBtn = nullptr;
  QPushButton* AcceptRelationshipBtn = nullptr;
  QListWidget* ProgramFieldList = nullptr;  // "Quarnel Fields:"
  QListWidget* SourceFieldList = nullptr;   // "DBF/CSV Fields:"
  DataGrid* SchemaGrid2 = nullptr;
  DataGrid* SchemaLineGrid = nullptr;  // "Schema Line Item"
  DatasetNavigator* SchemaLineNavigator = nullptr;

  // advanced page
  DataGrid* SchemaGrid3 = nullptr;
  DatasetNavigator* SchemaNavigator = nullptr;  // its Edit button renames
  DataGrid* AdvancedGrid = nullptr;             // the three advanced items
  QListWidget* PickList = nullptr;              // model, tax-table or haul-cost names
  QListWidget* LayoutFieldList = nullptr;       // "Field Name:"
  QLineEdit* UserValueEdit = nullptr;           // "User Entered Value:"
  QPushButton* AcceptLayoutBtn = nullptr;
  DataGrid* LayoutGrid = nullptr;
  DatasetNavigator* LayoutNavigator = nullptr;
  QPlainTextEdit* SchemaNotes = nullptr;

  // export pages
  QListWidget* CatalogueList = nullptr;   // "Quarnel Fields:"
  QListWidget* ExportLineList = nullptr;  // "Export Schema:"
  QLineEdit* OwnNameEdit = nullptr;
  QPushButton* AddOwnNameBtn = nullptr;
  QPushButton* AddProgramNameBtn = nullptr;
  QPushButton* DeleteLineBtn = nullptr;
  QPushButton* ClearLinesBtn = nullptr;
  QPushButton* SaveSchemaBtn = nullptr;
  QPushButton* OpenSchemaBtn = nullptr;
  QPushButton* OpenSchemaBtn2 = nullptr;
  QLabel* SchemaNameLabel = nullptr;
  QLabel* SchemaNameLabel2 = nullptr;
  QPushButton* ExportExcelBtn = nullptr;
  QPushButton* TextPathBtn = nullptr;
  QLabel* TextPathLabel = nullptr;
  QPushButton* ExportTextBtn = nullptr;
  QListWidget* ExportLog = nullptr;

 private:
  TProjectDataForm* projects() const;
  TQuarnelDataForm* mineData() const;
  QWidget* buildImportPage();
  QWidget* buildSchemaPage();
  QWidget* buildAdvancedPage();
  QWidget* buildExcelPage();
  QWidget* buildTextPage();
  QWidget* buildExportSchemaPage();
  void bindSchemaTables(bool on);
  void fillSourceFieldLists();
  void fillPickList();
  void pickListChosen();
  void exportPageChanged(int page);
  void updateLineButtons();
  void showSchemaName(const QString& name);
  QStringList exportLines() const;
  void loadComponentState();
  void saveComponentState();
  void showFailure(const QString& message);

  std::unique_ptr<ImportSourceTable> source_;
  bool sourceOpened_ = false;
  bool active_ = false;
  QString sourceText_;  // folder and table of the last source
  QString textPath_;
  XlsxWorkbook workbook_;
  QString workbookPath_;
  std::vector<Attachment> attached_;
  // The window closes with the database, and its source with it: it imports into the current
  // seam of the database it was opened on.
  Attachment databaseClosing_;
};

}  // namespace quarnel
