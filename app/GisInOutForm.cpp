/*
 * Runs the GIS import and export window. OuterNotebook shows one of two notebooks according to
 * ImportMode. The import notebook opens a DBF or CSV source, builds and edits import schemas and
 * advanced layout rules, and imports into areas or seams. The export notebook builds a list of
 * export lines, saves or loads it as an .AES schema, and exports areas to an Excel workbook or a
 * text file. Activation opens and binds the project module's four schema tables. Deactivation
 * posts pending schema edits, unbinds and closes those tables, and saves the source folder and the
 * source-kind check to the user settings. The exchange core does the work itself; this class
 * gathers its inputs from the widgets, disables buttons during long runs and reports each
 * std::exception through showFailure.
 */
#include "app/GisInOutForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/ExchangeWindowParts.h"
#include "app/ModalWindow.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "data/SessionDataMod.h"
#include "exchange/core/AreaSeamImport.h"
#include "exchange/core/ExchangeError.h"
#include "exchange/core/ExportSchema.h"
#include "exchange/core/ImportSchemaLine.h"
#include "exchange/core/ImportSchemas.h"
#include "exchange/core/ImportSourceTable.h"
#include "exchange/core/ImportTexts.h"
#include "exchange/core/ResultExport.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/StatusPanels.h"

namespace quarnel {

namespace {

// Help on the import pages and on the export page.
constexpr int kImportHelp = 28;
constexpr int kExportHelp = 29;

using namespace exchangeui;

// Captions of the import page by source kind: open buttons, import button, two notes.
struct ModeCaptions {
  const char* open;
  const char* open2;
  const char* import;
  const char* note1;
  const char* note2;
};
// UpdateModeCaptions uses these for CsvImport; every other import mode gets kDbfCaptions.
const ModeCaptions kCsvCaptions{
    "Open CVS File", "1. Open CVS File", "Import CSV File",
    "The CSV file will be imported into the Areas of the selected seam or into the Seams of the "
    "selected project.",
    "For a CSV file to be imported into Quarnel, the Schema file must have the same fields as the "
    "CSV file.  This import will place each record in the CSV file into a record in the Area or "
    "Seam tables of Quarnel.  "};
const ModeCaptions kDbfCaptions{
    "Open DBF Table", "1. Open DBF Table", "Import DBF Table",
    "The DBF Table will be imported into the Areas of the selected seam or into the Seams of the "
    "selected project.",
    "For a DBF table to be imported into Quarnel, the Schema file must have the same fields as "
    "the DBF table.  This import will place each record of the DBF table into a record in the "
    "Area or Seam tables of Quarnel.  "};

constexpr char kExportFromSeam[] = "The DCF data exported will be from the selected seam.";
constexpr char kSaveWorkbookNow[] = "Save the Excel workbook NOW!";

// The schema tables, in the order they open.
std::vector<Dataset*> schemaTables(TProjectDataForm& pd) {
  // bindSchemaTables opens these tables in this order and closes them in the same order.
  // FormDeactivate cancels their edits when posting fails.
  return {&pd.SchemasT, &pd.SchemaLineT, &pd.SchemaAdvancedT, &pd.SchemaAdLayoutT};
}

}  // namespace

// A single function-local static serves every window and is returned by reference, so it can be
// swapped out. The default hands the URL to the desktop and returns false when no program opens
// it; ExportToExcelClick picks its message from that result.
std::function<bool(const QUrl&)>& TGisInOutForm::DocumentOpener() {
  static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
  };
  return opener;
}

// source_ is created here and never reset, so the rest of the class uses it without a null check.
TGisInOutForm::TGisInOutForm(QWidget* parent)
    : ActivatedByShowing(parent),
      source_(std::make_unique<ImportSourceTable>(QStringLiteral("ImportSource"))) {
  setObjectName(QStringLiteral("GisInOutForm"));
  // When the database closes, a shown window closes and the source table is dropped, whether or
  // not the window was shown.
  databaseClosing_ = databaseNotices().Closing.attach([this] {
    if (isVisible()) close();
    CloseSourceTable();
  });
  setWindowTitle(QStringLiteral("GIS Import and Export"));
  TitleLabel->setText(QStringLiteral("GIS Import and Export"));

  // File menu: the export schema commands before Close.
  OpenGISExportSchema1 = new QAction(QStringLiteral("Open GIS Export Schema"), this);
  OpenGISExportSchema1->setObjectName(QStringLiteral("OpenGISExportSchema1"));
  SaveGISExportSchema1 = new QAction(QStringLiteral("Save GIS Export Schema"), this);
  SaveGISExportSchema1->setObjectName(QStringLiteral("SaveGISExportSchema1"));
  // Inserting before Close1 keeps Close as the last item, with a separator above it.
  FileMenu->insertAction(Close1, OpenGISExportSchema1);
  FileMenu->insertAction(Close1, SaveGISExportSchema1);
  FileMenu->insertSeparator(Close1);
  connect(OpenGISExportSchema1, &QAction::triggered, this, [this] { OpenExportSchemaClick(); });
  connect(SaveGISExportSchema1, &QAction::triggered, this, [this] { SaveExportSchemaClick(); });

  ImportTypeMenu = new QMenu(QStringLiteral("Import Type"), this);
  ImportTypeMenu->setObjectName(QStringLiteral("ImportType1"));
  menuBar()->insertMenu(ReportsMenu->menuAction(), ImportTypeMenu);
  ImportTypeGroup = new QActionGroup(this);
  GISDataTables1 = ImportTypeMenu->addAction(QStringLiteral("GIS Data Tables"));
  GISDataTables1->setObjectName(QStringLiteral("GISDataTables1"));
  CommaDelimitedTextFile1 =
      ImportTypeMenu->addAction(QStringLiteral("Comma Delimited Text File (csv)"));
  CommaDelimitedTextFile1->setObjectName(QStringLiteral("CommaDelimitedTextFile1"));
  // The action group is exclusive, so exactly one source kind is checked at any time.
  for (QAction* a : {GISDataTables1, CommaDelimitedTextFile1}) {
    a->setCheckable(true);
    ImportTypeGroup->addAction(a);
  }
  GISDataTables1->setChecked(true);
  // triggered fires only on user choice. The setChecked calls in Open and loadComponentState
  // therefore do not call SelectSourceKind.
  connect(GISDataTables1, &QAction::triggered, this, [this] { SelectSourceKind(DbfImport); });
  connect(CommaDelimitedTextFile1, &QAction::triggered, this,
          [this] { SelectSourceKind(CsvImport); });
  QAction* help = new QAction(QStringLiteral("&Help on Topic"), this);
  help->setObjectName(QStringLiteral("HelponTopic1"));
  HelpMenu->insertAction(Introduction1, help);
  connect(help, &QAction::triggered, this,
          [this] { helpService().showContext(ImportMode == Export ? kExportHelp : kImportHelp); });
  showTopicOnF1(help);

  StatusBar1->setText(CaptionPanel, QStringLiteral("Tables Path:"));

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(6, 6, 6, 6);
  OuterNotebook = new QStackedWidget(ClientArea());
  OuterNotebook->setObjectName(QStringLiteral("OuterNotebook"));
  layout->addWidget(OuterNotebook);

  ImportNotebook = new QTabWidget(OuterNotebook);
  ImportNotebook->setObjectName(QStringLiteral("ImportNotebook"));
  ImportNotebook->addTab(buildImportPage(), QStringLiteral("Table"));
  ImportNotebook->addTab(buildSchemaPage(), QStringLiteral("Create DBF/CSV Schema"));
  ImportNotebook->addTab(buildAdvancedPage(), QStringLiteral("Advanced Schema Layout"));
  // Changing import tabs posts pending schema edits, but only between activation and deactivation.
  connect(ImportNotebook, &QTabWidget::currentChanged, this, [this] {
    if (TProjectDataForm* pd = projects(); pd && active_) PostSchemaEdits(*pd);
  });
  OuterNotebook->addWidget(ImportNotebook);

  ExportNotebook = new QTabWidget(OuterNotebook);
  ExportNotebook->setObjectName(QStringLiteral("ExportNotebook"));
  ExportNotebook->addTab(buildExcelPage(), QStringLiteral("Export to Excel"));
  ExportNotebook->addTab(buildTextPage(), QStringLiteral("Export to Text File"));
  ExportNotebook->addTab(buildExportSchemaPage(),
                         QStringLiteral("Create Schema for Exporting Data"));
  connect(ExportNotebook, &QTabWidget::currentChanged, this,
          [this](int page) { exportPageChanged(page); });
  OuterNotebook->addWidget(ExportNotebook);

  // The first catalogue entry is selected from the start.
  for (int i = 0; i < kExportEntryCount; ++i) CatalogueList->addItem(exportEntryText(i));
  CatalogueList->setCurrentRow(0);
  // The row of this list is passed to AddImportSchemaLine as the field index, so the rows must
  // stay in this order.
  ProgramFieldList->addItems(importCaptions(IndexMap::AreaSeam));
  updateLineButtons();
  // These start disabled. Loading a schema enables Excel export; a named schema enables the text
  // path button; a chosen path enables text export; an open source enables Accept Relationship and
  // Import.
  ExportExcelBtn->setEnabled(false);
  TextPathBtn->setEnabled(false);
  ExportTextBtn->setEnabled(false);
  AcceptRelationshipBtn->setEnabled(false);
  ImAVBtn->setEnabled(false);
  // This runs after the menus exist, because it may check the CSV action.
  loadComponentState();
  resize(1180, 740);
}

// Remembered between runs in the user's settings, in a group named after the window class:
// the last source's folder and the source-kind menu checks.
void TGisInOutForm::loadComponentState() {
  // Only the CSV check is read back. When it is false, the exclusive group leaves the DBF check
  // set by the constructor.
  QSettings& settings = userSettings();
  settings.beginGroup(QStringLiteral("TGisInOutForm"));
  // This is a folder, and ShowSourceFolder shows it only while it is still a directory.
  sourceText_ = settings.value(QStringLiteral("SourceText")).toString();
  if (settings.value(QStringLiteral("CommaDelimitedTextFile"), false).toBool())
    CommaDelimitedTextFile1->setChecked(true);
  settings.endGroup();
}

void TGisInOutForm::saveComponentState() {
  QSettings& settings = userSettings();
  settings.beginGroup(QStringLiteral("TGisInOutForm"));
  settings.setValue(QStringLiteral("SourceText"), sourceText_);
  settings.setValue(QStringLiteral("GISDataTables"), GISDataTables1->isChecked());
  settings.setValue(QStringLiteral("CommaDelimitedTextFile"), CommaDelimitedTextFile1->isChecked());
  settings.endGroup();
}

// The notice handles go first, so no dataset or notice calls into the window while it is torn
// down. The grids and navigators then let go of the data modules' datasets.
TGisInOutForm::~TGisInOutForm() {
  attached_.clear();
  for (DataGrid* g :
       {SchemaGrid, SchemaGrid2, SchemaGrid3, SchemaLineGrid, AdvancedGrid, LayoutGrid, SourceGrid})
    g->setDataset(nullptr);
  for (DatasetNavigator* n : {SchemaLineNavigator, SchemaNavigator, LayoutNavigator})
    n->setDataset(nullptr);
}

// Either module can be null while it does not exist, so every command checks before use.
TProjectDataForm* TGisInOutForm::projects() const { return instances().projectDataForm(); }
TQuarnelDataForm* TGisInOutForm::mineData() const { return instances().quarnelDataForm(); }

// --- pages
// ----------------------------------------------------------------------------------------

QWidget* TGisInOutForm::buildImportPage() {
  // The page is built without a parent; addTab reparents it into the notebook.
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(heading(QStringLiteral("Import for Project/Seam:"), page));
  ProjectSeamLabel = new QLabel(page);
  ProjectSeamLabel->setObjectName(QStringLiteral("ProjectSeamLabel"));
  left->addWidget(ProjectSeamLabel);
  ImportCaption1 = new QLabel(page);
  ImportCaption1->setWordWrap(true);
  left->addWidget(ImportCaption1);
  ImportCaption2 = new QLabel(page);
  ImportCaption2->setWordWrap(true);
  left->addWidget(ImportCaption2);
  auto* buttons = new QHBoxLayout;
  // These buttons start without text; UpdateModeCaptions sets it from the source kind.
  OpenSourceBtn = button(QString(), page, "OpenSourceBtn");
  ImAVBtn = button(QString(), page, "ImAVBtn");
  buttons->addWidget(OpenSourceBtn);
  buttons->addWidget(ImAVBtn);
  buttons->addStretch();
  left->addLayout(buttons);
  ImportProgress = new QProgressBar(page);
  ImportProgress->setObjectName(QStringLiteral("ImportProgress"));
  ImportProgress->setRange(0, 100);
  ImportProgress->setValue(0);
  left->addWidget(ImportProgress);
  left->addStretch();
  top->addLayout(left, 3);

  auto* schemaBox = new QVBoxLayout;
  schemaBox->addWidget(heading(QStringLiteral("Import Schema:"), page));
  SchemaGrid = grid(page, "SchemaGrid");
  schemaBox->addWidget(SchemaGrid);
  top->addLayout(schemaBox, 2);

  auto* constants =
      new QGroupBox(QStringLiteral("Place a constant into Quarnel Data Record:"), page);
  auto* cg = new QGridLayout(constants);
  // Each constant gets a check box and an edit named "<name>CB" and "<name>Edit", for example
  // "HaulConstCB". The validator allows an optional minus and up to ten digits, which the length
  // limit of 11 fits. ImAVBtnClick reads the text with toLongLong, so an empty edit or a lone "-"
  // gives 0.
  const auto constant = [&](const char* caption, const char* name, int row, QCheckBox*& cb,
                            QLineEdit*& edit) {
    cb = new QCheckBox(QString::fromLatin1(caption), constants);
    cb->setObjectName(QString::fromLatin1(name) + QStringLiteral("CB"));
    edit = new QLineEdit(constants);
    edit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
    edit->setMaxLength(11);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,10}")), edit));
    cg->addWidget(cb, row, 0);
    cg->addWidget(edit, row, 1);
  };
  constant("Haul Cost ID", "HaulConst", 0, HaulConstCB, HaulConstEdit);
  constant("Tax Table ID", "TaxConst", 1, TaxConstCB, TaxConstEdit);
  constant("Mine Model ID", "ModelConst", 2, ModelConstCB, ModelConstEdit);
  top->addWidget(constants, 2);
  v->addLayout(top);

  // The source table takes three parts of the height and the error report one.
  auto* split = new QSplitter(Qt::Vertical, page);
  auto* sourceBox = new QWidget(split);
  auto* sl = new QVBoxLayout(sourceBox);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->addWidget(heading(QStringLiteral("Import Table:"), sourceBox));
  SourceGrid = grid(sourceBox, "SourceGrid");
  SourceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sl->addWidget(SourceGrid);
  auto* errBox = new QWidget(split);
  auto* el = new QVBoxLayout(errBox);
  el->setContentsMargins(0, 0, 0, 0);
  el->addWidget(heading(QStringLiteral("Import Error Report:"), errBox));
  ErrorList = new QListWidget(errBox);
  ErrorList->setObjectName(QStringLiteral("ErrorList"));
  el->addWidget(ErrorList);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  v->addWidget(split, 1);

  connect(OpenSourceBtn, &QPushButton::clicked, this, [this] { OpenSourceBtnClick(); });
  connect(ImAVBtn, &QPushButton::clicked, this, [this] { ImAVBtnClick(); });
  return page;
}

QWidget* TGisInOutForm::buildSchemaPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  OpenSourceBtn2 = button(QString(), page, "OpenSourceBtn2");
  CreateSchemaBtn = button(QStringLiteral("2. Create DBF/CSV Schema"), page, "CreateSchemaBtn");
  g->addWidget(OpenSourceBtn2, 0, 0);
  g->addWidget(CreateSchemaBtn, 0, 1);
  g->addWidget(heading(QStringLiteral("Schemas:"), page), 1, 0, 1, 2);
  SchemaGrid2 = grid(page, "SchemaGrid2");
  g->addWidget(SchemaGrid2, 2, 0, 1, 2);
  g->addWidget(heading(QStringLiteral("3. Select the fields to relate"), page), 3, 0, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("DBF/CSV Fields:"), page), 4, 0);
  g->addWidget(new QLabel(QStringLiteral("Quarnel Fields:"), page), 4, 1);
  SourceFieldList = new QListWidget(page);
  SourceFieldList->setObjectName(QStringLiteral("SourceFieldList"));
  ProgramFieldList = new QListWidget(page);
  ProgramFieldList->setObjectName(QStringLiteral("ProgramFieldList"));
  g->addWidget(SourceFieldList, 5, 0);
  g->addWidget(ProgramFieldList, 5, 1);
  AcceptRelationshipBtn =
      button(QStringLiteral("4.  Accept Relationship -->"), page, "AcceptRelationshipBtn");
  g->addWidget(AcceptRelationshipBtn, 5, 2, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->addWidget(heading(QStringLiteral("Schema Line Item"), page));
  SchemaLineGrid = grid(page, "SchemaLineGrid");
  SchemaLineGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lines->addWidget(SchemaLineGrid);
  SchemaLineNavigator = new DatasetNavigator(page);
  SchemaLineNavigator->setObjectName(QStringLiteral("SchemaLineNavigator"));
  SchemaLineNavigator->setVisibleButtons(DatasetNavigator::moveButtons() |
                                         DatasetNavigator::Delete | DatasetNavigator::Post |
                                         DatasetNavigator::Cancel | DatasetNavigator::Refresh);
  lines->addWidget(SchemaLineNavigator);
  // The schema line column spans rows 0 to 5 at the right.
  g->addLayout(lines, 0, 3, 6, 1);
  g->setColumnStretch(0, 2);
  g->setColumnStretch(1, 3);
  g->setColumnStretch(3, 5);
  g->setRowStretch(5, 1);
  connect(OpenSourceBtn2, &QPushButton::clicked, this, [this] { OpenSourceBtnClick(); });
  connect(CreateSchemaBtn, &QPushButton::clicked, this, [this] { CreateSchemaBtnClick(); });
  connect(AcceptRelationshipBtn, &QPushButton::clicked, this,
          [this] { AcceptRelationshipClick(); });
  return page;
}

QWidget* TGisInOutForm::buildAdvancedPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  g->addWidget(heading(QStringLiteral("Schemas:"), page), 0, 0);
  SchemaGrid3 = grid(page, "SchemaGrid3");
  g->addWidget(SchemaGrid3, 1, 0);
  SchemaNavigator = new DatasetNavigator(page);
  SchemaNavigator->setObjectName(QStringLiteral("SchemaNavigator"));
  SchemaNavigator->setVisibleButtons(DatasetNavigator::moveButtons() | DatasetNavigator::Delete |
                                     DatasetNavigator::Edit | DatasetNavigator::Refresh);
  // Edit on this navigator renames the schema instead: returning false stops the navigator's own
  // edit, and every other button proceeds.
  SchemaNavigator->beforeAction = [this](DatasetNavigator::Button b) {
    if (b != DatasetNavigator::Edit) return true;
    RenameSchemaClick();
    return false;
  };
  g->addWidget(SchemaNavigator, 2, 0);
  auto* note = new QLabel(txt(kAdvancedNotForSeams), page);
  note->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
  g->addWidget(note, 3, 0);
  g->addWidget(heading(QStringLiteral("Schema Notes:"), page), 4, 0);
  SchemaNotes = new QPlainTextEdit(page);
  SchemaNotes->setObjectName(QStringLiteral("SchemaNotes"));
  g->addWidget(SchemaNotes, 5, 0, 3, 1);

  g->addWidget(heading(QStringLiteral("Advanced Item:"), page), 0, 1);
  AdvancedGrid = grid(page, "AdvancedGrid");
  AdvancedGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->addWidget(AdvancedGrid, 1, 1);
  g->addWidget(heading(QStringLiteral("Assign:"), page), 0, 2);
  PickList = new QListWidget(page);
  PickList->setObjectName(QStringLiteral("PickList"));
  g->addWidget(PickList, 1, 2, 2, 1);
  g->addWidget(new QLabel(QStringLiteral("Field Name:"), page), 3, 1);
  LayoutFieldList = new QListWidget(page);
  LayoutFieldList->setObjectName(QStringLiteral("LayoutFieldList"));
  g->addWidget(LayoutFieldList, 4, 1, 2, 1);
  g->addWidget(new QLabel(QStringLiteral("User Entered Value:"), page), 3, 2);
  UserValueEdit = new QLineEdit(page);
  UserValueEdit->setObjectName(QStringLiteral("UserValueEdit"));
  UserValueEdit->setMaxLength(20);
  g->addWidget(UserValueEdit, 4, 2);
  AcceptLayoutBtn = button(QStringLiteral("Click to Accept Layout"), page, "AcceptLayoutBtn");
  g->addWidget(AcceptLayoutBtn, 5, 2, Qt::AlignTop);
  LayoutGrid = grid(page, "LayoutGrid");
  LayoutGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->addWidget(LayoutGrid, 6, 1, 1, 2);
  LayoutNavigator = new DatasetNavigator(page);
  LayoutNavigator->setObjectName(QStringLiteral("LayoutNavigator"));
  LayoutNavigator->setVisibleButtons(DatasetNavigator::Delete | DatasetNavigator::Refresh);
  g->addWidget(LayoutNavigator, 7, 1, 1, 2);
  g->setColumnStretch(0, 3);
  g->setColumnStretch(1, 3);
  g->setColumnStretch(2, 3);
  g->setRowStretch(6, 1);
  connect(AcceptLayoutBtn, &QPushButton::clicked, this, [this] { AcceptLayoutClick(); });
  connect(PickList, &QListWidget::itemClicked, this, [this] { pickListChosen(); });
  // Edits to the notes are written into the current schema's SchemaLayout field, which puts the
  // record into edit first. While showNotes loads a record the "loading" property is true, so
  // loading text does not start an edit on every scroll.
  connect(SchemaNotes, &QPlainTextEdit::textChanged, this, [this] {
    TProjectDataForm* pd = projects();
    if (!pd || !active_ || !pd->SchemasT.active() || pd->SchemasT.isEmpty()) return;
    if (SchemaNotes->property("loading").toBool()) return;
    if (!editing(pd->SchemasT)) pd->SchemasT.edit();
    setText(pd->SchemasT, db::Schemas::SchemaLayout, SchemaNotes->toPlainText());
  });
  return page;
}

QWidget* TGisInOutForm::buildExcelPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->addWidget(heading(txt(kExportFromSeam), page));
  auto* row = new QHBoxLayout;
  OpenSchemaBtn = button(QStringLiteral("Open Export Schema File"), page, "OpenSchemaBtn");
  row->addWidget(OpenSchemaBtn);
  // "None" means no schema is loaded; OpenExportSchemaClick treats "None" or an empty text as
  // unnamed.
  SchemaNameLabel = new QLabel(QStringLiteral("None"), page);
  SchemaNameLabel->setObjectName(QStringLiteral("SchemaNameLabel"));
  row->addWidget(SchemaNameLabel, 1);
  v->addLayout(row);
  ExportExcelBtn = button(QStringLiteral("Export to Excel Worksheet"), page, "ExportExcelBtn");
  v->addWidget(ExportExcelBtn, 0, Qt::AlignLeft);
  v->addWidget(heading(QStringLiteral("Export Report:"), page));
  ExportLog = new QListWidget(page);
  ExportLog->setObjectName(QStringLiteral("ExportLog"));
  v->addWidget(ExportLog, 1);
  connect(OpenSchemaBtn, &QPushButton::clicked, this, [this] { OpenExportSchemaClick(); });
  connect(ExportExcelBtn, &QPushButton::clicked, this, [this] { ExportToExcelClick(); });
  return page;
}

QWidget* TGisInOutForm::buildTextPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->addWidget(heading(txt(kExportFromSeam), page));
  auto* row = new QHBoxLayout;
  OpenSchemaBtn2 = button(QStringLiteral("Open Export Schema File"), page, "OpenSchemaBtn2");
  row->addWidget(OpenSchemaBtn2);
  SchemaNameLabel2 = new QLabel(QStringLiteral("None"), page);
  SchemaNameLabel2->setObjectName(QStringLiteral("SchemaNameLabel2"));
  row->addWidget(SchemaNameLabel2, 1);
  v->addLayout(row);
  auto* row2 = new QHBoxLayout;
  TextPathBtn = button(QStringLiteral("Export Path/File Name"), page, "TextPathBtn");
  row2->addWidget(TextPathBtn);
  TextPathLabel = new QLabel(page);
  TextPathLabel->setObjectName(QStringLiteral("TextPathLabel"));
  row2->addWidget(TextPathLabel, 1);
  v->addLayout(row2);
  ExportTextBtn = button(QStringLiteral("Export to Text File"), page, "ExportTextBtn");
  v->addWidget(ExportTextBtn, 0, Qt::AlignLeft);
  v->addStretch();
  connect(OpenSchemaBtn2, &QPushButton::clicked, this, [this] { OpenExportSchemaClick(); });
  connect(TextPathBtn, &QPushButton::clicked, this, [this] { ChooseTextFileClick(); });
  connect(ExportTextBtn, &QPushButton::clicked, this, [this] { ExportToTextClick(); });
  return page;
}

QWidget* TGisInOutForm::buildExportSchemaPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  g->addWidget(heading(QStringLiteral("Quarnel Fields:"), page), 0, 0);
  CatalogueList = new QListWidget(page);
  CatalogueList->setObjectName(QStringLiteral("CatalogueList"));
  g->addWidget(CatalogueList, 1, 0, 6, 1);
  g->addWidget(heading(QStringLiteral("Create your own Field Names:"), page), 1, 1);
  OwnNameEdit = new QLineEdit(page);
  OwnNameEdit->setObjectName(QStringLiteral("OwnNameEdit"));
  // An own export name is letters only, up to ten of them. isValidOwnExportName checks it again
  // when the line is added.
  OwnNameEdit->setMaxLength(10);
  OwnNameEdit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[A-Za-z]{0,10}")), OwnNameEdit));
  g->addWidget(OwnNameEdit, 2, 1);
  AddOwnNameBtn = button(QStringLiteral("Add to Export Schema -->"), page, "AddOwnNameBtn");
  g->addWidget(AddOwnNameBtn, 3, 1);
  g->addWidget(heading(QStringLiteral("Use Quarnel Field Names:"), page), 4, 1);
  AddProgramNameBtn = button(QStringLiteral("Add to Export Schema -->"), page, "AddProgramNameBtn");
  AddProgramNameBtn->setToolTip(
      QStringLiteral("This uses the Quarnel field name as the export field name"));
  g->addWidget(AddProgramNameBtn, 5, 1, Qt::AlignTop);
  g->addWidget(heading(QStringLiteral("Export Schema:"), page), 0, 2);
  ExportLineList = new QListWidget(page);
  ExportLineList->setObjectName(QStringLiteral("ExportLineList"));
  g->addWidget(ExportLineList, 1, 2, 5, 1);
  auto* row = new QHBoxLayout;
  DeleteLineBtn = button(QStringLiteral("Delete Relationship"), page, "DeleteLineBtn");
  ClearLinesBtn = button(QStringLiteral("Clear All Relationships"), page, "ClearLinesBtn");
  SaveSchemaBtn = button(QStringLiteral("Save Excel/Text Schema"), page, "SaveSchemaBtn");
  row->addWidget(DeleteLineBtn);
  row->addWidget(ClearLinesBtn);
  row->addStretch();
  row->addWidget(SaveSchemaBtn);
  g->addLayout(row, 6, 2);
  g->setColumnStretch(0, 4);
  g->setColumnStretch(2, 5);
  g->setRowStretch(5, 1);
  AddOwnNameBtn->setEnabled(false);
  // textEdited fires only on user typing, so the button comes back only after a new edit.
  connect(OwnNameEdit, &QLineEdit::textEdited, this, [this] { AddOwnNameBtn->setEnabled(true); });
  connect(AddOwnNameBtn, &QPushButton::clicked, this, [this] { AddOwnNameLineClick(); });
  connect(AddProgramNameBtn, &QPushButton::clicked, this, [this] { AddProgramNameLineClick(); });
  connect(DeleteLineBtn, &QPushButton::clicked, this, [this] { DeleteLineClick(); });
  connect(ClearLinesBtn, &QPushButton::clicked, this, [this] { ClearLinesClick(); });
  connect(SaveSchemaBtn, &QPushButton::clicked, this, [this] { SaveExportSchemaClick(); });
  return page;
}

// --- entry, activation ------------------------------------------------------------------------

void TGisInOutForm::Open(int mode, const QString& projectName, const QString& seamName) {
  // Export mode leaves both source-kind checks as they are.
  ImportMode = mode;
  CurrentProjectName = projectName;
  CurrentSeamName = seamName;
  if (mode == CsvImport) CommaDelimitedTextFile1->setChecked(true);
  if (mode == DbfImport) GISDataTables1->setChecked(true);
  // A window that is already shown gets no new activation, so its captions and label are refreshed
  // here.
  if (isVisible()) {
    UpdateModeCaptions();
    ProjectSeamLabel->setText(CurrentProjectName + QStringLiteral("/") + CurrentSeamName);
    raise();
    activateWindow();
  } else {
    show();
  }
}

// The Excel state is reset so that the first export of each activation starts a new workbook under
// a new name.
void TGisInOutForm::FormActivate() {
  ExcelConnected = false;
  ExportSheetCount = 0;
  workbook_.clear();
  workbookPath_.clear();
  active_ = true;
  bindSchemaTables(true);
  UpdateModeCaptions();
  ProjectSeamLabel->setText(CurrentProjectName + QStringLiteral("/") + CurrentSeamName);
  // The remembered folder is shown only until a source has been opened.
  if (!sourceOpened_) ShowSourceFolder();
}

void TGisInOutForm::FormDeactivate() {
  // The active_ guard makes a second deactivation do nothing.
  if (!active_) return;
  active_ = false;
  TProjectDataForm* pd = projects();
  if (pd && pd->SchemasT.active()) {
    try {
      PostSchemaEdits(*pd);
    } catch (const std::exception& e) {
      // The tables close now: what could not be stored is given up, and the user told.
      for (Dataset* ds : schemaTables(*pd))
        if (editing(*ds)) ds->cancel();
      showFailure(QString::fromUtf8(e.what()));
    }
  }
  bindSchemaTables(false);
  saveComponentState();
}

// The notice handles are cleared first, so binding again never attaches them twice. Turning
// binding off, a missing project module or a closed project table all unbind every view and close
// the schema tables.
void TGisInOutForm::bindSchemaTables(bool on) {
  TProjectDataForm* pd = projects();
  attached_.clear();
  if (!on || !pd || !pd->ProjectT.active()) {
    for (DataGrid* g :
         {SchemaGrid, SchemaGrid2, SchemaGrid3, SchemaLineGrid, AdvancedGrid, LayoutGrid})
      g->setDataset(nullptr);
    for (DatasetNavigator* n : {SchemaLineNavigator, SchemaNavigator, LayoutNavigator})
      n->setDataset(nullptr);
    if (pd)
      for (Dataset* ds : schemaTables(*pd)) ds->close();
    return;
  }
  // Only closed tables are opened, so an open one keeps its position and its pending edit.
  for (Dataset* ds : schemaTables(*pd))
    if (!ds->active()) ds->open();
  for (DataGrid* g : {SchemaGrid, SchemaGrid2, SchemaGrid3}) {
    bind(g, &pd->SchemasT, {{db::Schemas::SchemaName, QStringLiteral("Schema Name")}});
    showOnly(g, {db::Schemas::SchemaName});
  }
  // The schema grids only choose a schema; renaming goes through the navigator's Edit button.
  SchemaGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SchemaGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SchemaGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
  bind(SchemaLineGrid, &pd->SchemaLineT,
       {{db::SchemaLine::SchemaLine, QStringLiteral("Schema Line Item")}});
  showOnly(SchemaLineGrid, {db::SchemaLine::SchemaLine});
  SchemaLineNavigator->setDataset(&pd->SchemaLineT);
  SchemaNavigator->setDataset(&pd->SchemasT);
  bind(AdvancedGrid, &pd->SchemaAdvancedT,
       {{db::SchemaAdvanced::AdvnacedType, QStringLiteral("Item")}});
  showOnly(AdvancedGrid, {db::SchemaAdvanced::AdvnacedType});
  bind(LayoutGrid, &pd->SchemaAdLayoutT,
       {{db::SchemaAdLayout::DBFfieldName, QStringLiteral("Field Name")},
        {db::SchemaAdLayout::DBFEqualsValue, QStringLiteral("Equals Value")},
        {db::SchemaAdLayout::TypeID, QStringLiteral("Type ID")}});
  // Name is shown without a caption of this window's own.
  showOnly(LayoutGrid, {db::SchemaAdLayout::DBFfieldName, db::SchemaAdLayout::DBFEqualsValue,
                        db::SchemaAdLayout::TypeID, db::SchemaAdLayout::Name});
  LayoutNavigator->setDataset(&pd->SchemaAdLayoutT);
  // The project module raises ShowAdvancedPickList when the pick list has to be rebuilt.
  attached_.push_back(pd->notices.ShowAdvancedPickList.attach([this] { fillPickList(); }));
  // An empty schema table clears the notes; the "loading" flag keeps the text change from writing
  // back.
  const auto showNotes = [this, pd] {
    SchemaNotes->setProperty("loading", true);
    SchemaNotes->setPlainText(
        pd->SchemasT.isEmpty() ? QString() : text(pd->SchemasT, db::Schemas::SchemaLayout));
    SchemaNotes->setProperty("loading", false);
  };
  // The notes follow the current schema on every scroll.
  attached_.push_back(pd->SchemasT.afterScroll.attach([showNotes](Dataset&) { showNotes(); }));
  showNotes();
  // The pick list follows the current advanced item: moving onto it tells the module which
  // names to list.
  if (!pd->SchemaAdvancedT.isEmpty())
    pd->SchemaAdvancedT.first();
  else
    fillPickList();
}

// Export mode shows the export notebook, enables the two schema menu items and disables Import
// Type. Import modes set the page texts instead.
void TGisInOutForm::UpdateModeCaptions() {
  const bool exporting = ImportMode == Export;
  OuterNotebook->setCurrentWidget(exporting ? static_cast<QWidget*>(ExportNotebook)
                                            : static_cast<QWidget*>(ImportNotebook));
  if (!exporting) {
    const ModeCaptions& c = ImportMode == CsvImport ? kCsvCaptions : kDbfCaptions;
    OpenSourceBtn->setText(txt(c.open));
    OpenSourceBtn2->setText(txt(c.open2));
    ImAVBtn->setText(txt(c.import));
    ImportCaption1->setText(txt(c.note1));
    ImportCaption2->setText(txt(c.note2));
  }
  OpenGISExportSchema1->setEnabled(exporting);
  SaveGISExportSchema1->setEnabled(exporting);
  ImportTypeMenu->setEnabled(!exporting);
}

void TGisInOutForm::ShowSourceFolder() {
  // sourceOpened_ is set when the remembered folder still exists, so later activations leave the
  // panel alone.
  if (!sourceText_.isEmpty() && QFileInfo(sourceText_).isDir()) {
    StatusBar1->setText(SourcePanel, sourceText_);
    sourceOpened_ = true;
  } else {
    StatusBar1->setText(SourcePanel, QStringLiteral("No Directory Selected"));
  }
}

void TGisInOutForm::CloseSourceTable() {
  // The grid lets go before the source closes, so it never views a closed dataset.
  SourceGrid->setDataset(nullptr);
  source_->close();
  SourceFieldList->clear();
  LayoutFieldList->clear();
  StatusBar1->setText(RecordsPanel, QString());
  ImAVBtn->setEnabled(false);
  AcceptRelationshipBtn->setEnabled(false);
}

// --- source -----------------------------------------------------------------------------------

void TGisInOutForm::SelectSourceKind(int mode) {
  // The open source may be of the other kind, so it is closed first. Setting an import mode also
  // takes the window off the export side.
  CloseSourceTable();
  (mode == CsvImport ? CommaDelimitedTextFile1 : GISDataTables1)->setChecked(true);
  ImportMode = mode;
  UpdateModeCaptions();
}

// The kind follows the menu check. A cancelled dialog leaves the source closed, because
// SelectSourceKind already closed it, so Import stays disabled.
void TGisInOutForm::OpenSourceBtnClick() {
  ImAVBtn->setEnabled(false);
  const int mode = CommaDelimitedTextFile1->isChecked() ? CsvImport : DbfImport;
  SelectSourceKind(mode);
  FileDialogRequest request;
  request.caption = windowTitle();
  request.start = appFolders().ImportExportDBFolder;
  request.filter = mode == CsvImport ? QStringLiteral("CSV text files (*.csv)")
                                     : QStringLiteral("DBF Data Tables (*.dbf *.DBF)");
  request.defaultSuffix = mode == CsvImport ? QStringLiteral("CSV") : QStringLiteral("DBF");
  const QString path = chooseFileDialog(this, request);
  if (!path.isEmpty()) OpenSourceFile(path);
  ImAVBtn->setEnabled(source_->active());
}

bool TGisInOutForm::OpenSourceFile(const QString& path) {
  const bool csv = CommaDelimitedTextFile1->isChecked();
  CloseSourceTable();
  const QFileInfo info(path);
  // The folder is remembered even when opening then fails.
  sourceText_ = info.absolutePath();
  StatusBar1->setText(SourcePanel, info.fileName());
  try {
    source_->setSource(csv ? SourceKind::Csv : SourceKind::Dbf, path);
    source_->open();
  } catch (const std::exception& e) {
    source_->close();
    AcceptRelationshipBtn->setEnabled(false);
    // The reader refuses a bad heading with the refusal text itself; other failures name the
    // file and the fault, which follow the refusal.
    const QString refusal = txt(csv ? kCsvCannotOpen : kDbfCannotOpen);
    const QString detail = QString::fromUtf8(e.what());
    prompts().error(detail == refusal ? refusal : refusal + QLatin1Char('\r') + detail);
    return false;
  }
  sourceOpened_ = true;
  bind(SourceGrid, source_.get());
  SourceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AcceptRelationshipBtn->setEnabled(true);
  fillSourceFieldLists();
  // Row 0 is selected so that Accept Relationship has a field from the start.
  ProgramFieldList->setCurrentRow(0);
  StatusBar1->setText(RecordsPanel, QStringLiteral("Records: %1").arg(source_->recordCount()));
  ImAVBtn->setEnabled(true);
  return true;
}

// Both lists take the source's columns in their order, with the first selected, or none when there
// are no columns.
void TGisInOutForm::fillSourceFieldLists() {
  SourceFieldList->clear();
  LayoutFieldList->clear();
  for (const SourceColumn& c : source_->columns()) {
    SourceFieldList->addItem(c.name);
    LayoutFieldList->addItem(c.name);
  }
  SourceFieldList->setCurrentRow(0);
  LayoutFieldList->setCurrentRow(0);
}

// --- schemas ----------------------------------------------------------------------------------

void TGisInOutForm::CreateSchemaBtnClick() {
  TProjectDataForm* pd = projects();
  if (!pd || !active_) return;
  try {
    CreateImportSchema(*pd);
  } catch (const std::exception& e) {
    showFailure(QString::fromUtf8(e.what()));
  }
}

void TGisInOutForm::AcceptRelationshipClick() {
  TProjectDataForm* pd = projects();
  if (!pd || !active_) return;
  const QListWidgetItem* column = SourceFieldList->currentItem();
  try {
    // With no column selected an empty name is passed, and AddImportSchemaLine decides what to do
    // with it.
    AddImportSchemaLine(*pd, ProgramFieldList->currentRow(), column ? column->text() : QString());
  } catch (const std::exception& e) {
    showFailure(QString::fromUtf8(e.what()));
  }
}

void TGisInOutForm::AcceptLayoutClick() {
  TProjectDataForm* pd = projects();
  TQuarnelDataForm* mine = mineData();
  if (!pd || !mine || !active_) return;
  const QListWidgetItem* column = LayoutFieldList->currentItem();
  try {
    AddAdvancedRule(*pd, *mine, column ? column->text() : QString(), UserValueEdit->text());
  } catch (const std::exception& e) {
    showFailure(QString::fromUtf8(e.what()));
  }
}

void TGisInOutForm::RenameSchemaClick() {
  TProjectDataForm* pd = projects();
  if (!pd || !active_) return;
  try {
    RenameImportSchema(*pd);
  } catch (const std::exception& e) {
    showFailure(QString::fromUtf8(e.what()));
  }
}

// The field of every row of the pick dataset is listed. Then the entry equal to the value in the
// row that is current afterwards is selected; with duplicate values the first match wins.
void TGisInOutForm::fillPickList() {
  PickList->clear();
  TProjectDataForm* pd = projects();
  if (!pd || !pd->AdvancedPickDataset || !pd->AdvancedPickDataset->active()) return;
  Dataset& ds = *pd->AdvancedPickDataset;
  const QString field = pd->AdvancedPickField;
  ds.forEachRow([&] { PickList->addItem(ds[field].asString()); });
  if (!ds.isEmpty()) {
    const auto found = PickList->findItems(ds[field].asString(), Qt::MatchExactly);
    if (!found.isEmpty()) PickList->setCurrentItem(found.first());
  }
}

// Choosing an entry moves the pick dataset to the first row whose field equals that text.
void TGisInOutForm::pickListChosen() {
  TProjectDataForm* pd = projects();
  const QListWidgetItem* item = PickList->currentItem();
  if (!pd || !item || !pd->AdvancedPickDataset) return;
  pd->AdvancedPickDataset->locate(pd->AdvancedPickField, {item->text()});
}

// --- import -----------------------------------------------------------------------------------

void TGisInOutForm::ImAVBtnClick() {
  TProjectDataForm* pd = projects();
  if (!pd || !source_->active()) return;
  ErrorList->clear();
  ImportProgress->setValue(0);
  // The import reads through a reader of its own rather than through the source table that the
  // grid shows.
  std::unique_ptr<SourceReader> reader;
  try {
    reader = source_->openReader();
  } catch (const std::exception& e) {
    showFailure(QString::fromUtf8(e.what()));
    return;
  }
  // Each check box says whether its constant is placed into the records, and the edit beside it
  // gives the ID.
  TAreaSeamImport import(*pd, *reader);
  import.constants.haulCost = HaulConstCB->isChecked();
  import.constants.haulId = HaulConstEdit->text().toLongLong();
  import.constants.taxTable = TaxConstCB->isChecked();
  import.constants.taxId = TaxConstEdit->text().toLongLong();
  import.constants.mineModel = ModelConstCB->isChecked();
  import.constants.modelId = ModelConstEdit->text().toLongLong();
  import.onProgress = [this](qint64 records, double share) {
    // share runs from 0 to 1 and becomes a percentage, so 0.437 gives 43.
    const int value = static_cast<int>(share * 100);
  // The bar is repainted when the percentage changes, and otherwise every 500th record.
  if (value == ImportProgress->value() && records % 500 != 0) return;
  ImportProgress->setValue(value);
  // User input is left out, so the window repaints during the run while no button can be pressed.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
};
// Import and Open stay disabled until the run ends, whether it succeeds or fails.
ImAVBtn->setEnabled(false);
OpenSourceBtn->setEnabled(false);
try {
  import.run();
} catch (const std::exception& e) {
  // Errors gathered before the failure are still listed, ahead of the message box.
  ErrorList->addItems(import.errorList());
  showFailure(QString::fromUtf8(e.what()));
  ImAVBtn->setEnabled(true);
  OpenSourceBtn->setEnabled(true);
  return;
}
ErrorList->addItems(import.errorList());
ErrorList->scrollToBottom();
ImportProgress->setValue(0);
ImAVBtn->setEnabled(true);
OpenSourceBtn->setEnabled(true);
}  // namespace quarnel

void TGisInOutForm::showFailure(const QString& message) { prompts().error(message); }

// --- export -----------------------------------------------------------------------------------

void TGisInOutForm::exportPageChanged(int page) {
  // The source kind means nothing while an export schema is being built.
  ImportTypeMenu->setEnabled(page != 2);
  // Page 2 is "Create Schema for Exporting Data", going by the order of the addTab calls.
  if (page == 2) updateLineButtons();
}

void TGisInOutForm::updateLineButtons() {
  const bool any = ExportLineList->count() > 0;
  DeleteLineBtn->setEnabled(any);
  ClearLinesBtn->setEnabled(any);
}

// The lines in list order form the schema that is saved and exported.
QStringList TGisInOutForm::exportLines() const {
  QStringList lines;
  for (int i = 0; i < ExportLineList->count(); ++i) lines << ExportLineList->item(i)->text();
  return lines;
}

void TGisInOutForm::AddOwnNameLineClick() {
  const int index = CatalogueList->currentRow();
  const QString name = OwnNameEdit->text();
  // The button is disabled even when the name is rejected, so a new edit is needed before the next
  // try.
  AddOwnNameBtn->setEnabled(false);
  if (index < 0 || !isValidOwnExportName(name)) return;
  ExportLineList->addItem(buildExportLine(index, name));
  updateLineButtons();
}

void TGisInOutForm::AddProgramNameLineClick() {
  const int index = CatalogueList->currentRow();
  if (index < 0) return;
  ExportLineList->addItem(buildExportLine(index, programExportName(index)));
  updateLineButtons();
}

void TGisInOutForm::DeleteLineClick() {
  if (ExportLineList->count() == 0) {
    prompts().information(QStringLiteral("No items to delete."));
    return;
  }
  QListWidgetItem* item = ExportLineList->currentItem();
  // The current item must also be selected; a current but unselected row is refused.
  if (!item || !item->isSelected()) {
    prompts().information(QStringLiteral("Select an item to be deleted."));
    return;
  }
  // Deleting the item removes it from the list.
  delete item;
  updateLineButtons();
}

void TGisInOutForm::ClearLinesClick() {
  ExportLineList->clear();
  updateLineButtons();
}

void TGisInOutForm::showSchemaName(const QString& name) {
  SchemaNameLabel->setText(name);
  SchemaNameLabel2->setText(name);
}

void TGisInOutForm::SaveExportSchemaClick() {
  FileDialogRequest request;
  request.caption = QStringLiteral("Save GIS Export Schema");
  request.start = appFolders().ImportExportDBFolder;
  request.filter = QStringLiteral("GIS Export Schema (*.AES)");
  request.defaultSuffix = QStringLiteral("AES");
  request.save = true;
  const QString chosen = chooseFileDialog(this, request);
  if (chosen.isEmpty()) return;
  try {
    saveExportSchema(appFolders().ImportExportDBFolder, chosen, exportLines());
  } catch (const std::exception& e) {
    showFailure(QString::fromUtf8(e.what()));
  }
}

void TGisInOutForm::OpenExportSchemaClick() {
  FileDialogRequest request;
  request.caption = QStringLiteral("Open GIS Export Schema");
  request.start = appFolders().ImportExportDBFolder;
  request.filter = QStringLiteral("DBF/GIS Export Schema (*.AES)");
  request.defaultSuffix = QStringLiteral("AES");
  const QString chosen = chooseFileDialog(this, request);
  if (!chosen.isEmpty()) {
    try {
      // A failed load leaves the list and the label as they were.
      const QStringList lines = loadExportSchema(appFolders().ImportExportDBFolder, chosen);
      ExportLineList->clear();
      ExportLineList->addItems(lines);
      showSchemaName(QFileInfo(chosen).fileName());
      ExportExcelBtn->setEnabled(true);
      updateLineButtons();
    } catch (const std::exception& e) {
      showFailure(QString::fromUtf8(e.what()));
    }
  }
  // The text path button follows the label, so a cancelled dialog keeps the state of the schema
  // loaded before.
  const bool named =
      !SchemaNameLabel2->text().isEmpty() && SchemaNameLabel2->text() != QLatin1String("None");
  TextPathBtn->setEnabled(named);
}

void TGisInOutForm::ExportToExcelClick() {
  TProjectDataForm* pd = projects();
  TSessionDataMod* session = sessionDataMod();
  if (!pd || !session) return;
  ExportLog->clear();
  // One workbook per activation, under a name of its own, so an export never replaces the
  // workbook of an earlier activation.
  if (!ExcelConnected) {
    // The file name holds the time down to the second, so each activation's first export gets a
    // file of its own.
    workbook_.clear();
    QDir().mkpath(appFolders().ImportExportDBFolder);
    workbookPath_ = QDir(appFolders().ImportExportDBFolder)
                        .filePath(QStringLiteral("Quarnel Export %1.xlsx")
                                      .arg(QDateTime::currentDateTime().toString(
                                          QStringLiteral("yyyy-MM-dd hh.mm.ss"))));
  }
  size_t exported = 0;
  try {
    Database& exchange = session->nxExportImportDB;
    // An unset exchange folder falls back to the application's exchange folder, which is created
    // when missing.
    if (exchange.folder().isEmpty()) exchange.setFolder(appFolders().ExchangeFolder);
    QDir().mkpath(exchange.folder());
    // Every export within one activation adds a sheet to workbook_. Warnings are shown as they
    // come and do not stop the export.
    exported =
        exportToExcel(exportLines(), {&pd->AreaT, &pd->SeamT}, exchange, workbook_, workbookPath_,
                      [](const QString& warning) { prompts().error(warning); });
  } catch (const std::exception& e) {
    showFailure(QString::fromUtf8(e.what()));
    return;
  }
  // This is set only after a success, so a failed first export chooses a new file name the next
  // time.
  ExcelConnected = true;
  ExportSheetCount = workbook_.sheetCount();
  // The newest sheet has the index ExportSheetCount - 1.
  ExportLog->addItem(QStringLiteral("%1 areas exported to the sheet \"%2\" of %3")
                         .arg(exported)
                         .arg(exportSheetName(ExportSheetCount - 1), workbookPath_));
  const bool shown = DocumentOpener()(QUrl::fromLocalFile(workbookPath_));
  if (shown)
    prompts().information(txt(kAV32) + QLatin1Char('\r') + txt(kSaveWorkbookNow));
  else
    prompts().information(txt(kAV32) + QLatin1Char('\r') +
                          QStringLiteral("No program on this computer opens the workbook; it is "
                                         "kept in:\r") +
                          QDir::toNativeSeparators(workbookPath_));
}

void TGisInOutForm::ChooseTextFileClick() {
  FileDialogRequest request;
  request.caption = QStringLiteral("Export Path/File Name");
  // The dialog starts in the folder of the previous path, if there is one.
  request.start =
      textPath_.isEmpty() ? appFolders().ImportExportDBFolder : QFileInfo(textPath_).absolutePath();
  request.filter = QStringLiteral("Text file (*.txt)");
  request.defaultSuffix = QStringLiteral("txt");
  request.save = true;
  const QString chosen = chooseFileDialog(this, request);
  // A cancelled dialog keeps the previous path, and the label and button follow it.
  if (!chosen.isEmpty()) textPath_ = chosen;
  TextPathLabel->setText(QDir::toNativeSeparators(textPath_));
  ExportTextBtn->setEnabled(!textPath_.isEmpty());
}

void TGisInOutForm::ExportToTextClick() {
  TProjectDataForm* pd = projects();
  if (!pd || textPath_.isEmpty()) return;
  try {
    // The table is read for the text target first and then written. The message below appears only
    // after both steps succeed.
    const ExportTable table =
        readExportTable(exportLines(), {&pd->AreaT, &pd->SeamT}, ExportTarget::Text,
                        [](const QString& warning) { prompts().error(warning); });
    writeExportText(textPath_, table);
  } catch (const std::exception& e) {
    showFailure(QString::fromUtf8(e.what()));
    return;
  }
  prompts().information(txt(kAV32));
}

}  // namespace quarnel
