/*
 * Builds the four-page "Import Quality Data" dialog and handles its commands, all on the project
 * module's quality-schema tables and its second area view. RunQualityImport creates the window
 * over the project module, names the project and seam, checks the chosen source kind and runs it
 * modally. The source kind (0 comma-separated file, any other value dBase table) picks the
 * captions, the file filter and how ImportSourceTable opens the chosen file. Changing the kind
 * closes any open source and clears the lists filled from its columns. Pending schema edits are
 * posted on every change to a page other than the results page, and again in the destructor. The
 * results page is enabled only by ViewResultsClick and is disabled again, with its area filter
 * removed, as soon as another page is chosen.
 */
#include "app/ImportQualityForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/ExchangeWindowParts.h"
#include "app/MainForm.h"
#include "app/ModalWindow.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/SchemaNames.h"
#include "exchange/core/ImportSchemaLine.h"
#include "exchange/core/ImportSchemas.h"
#include "exchange/core/ImportSourceTable.h"
#include "exchange/core/ImportTexts.h"
#include "exchange/core/QualityImport.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/StatusPanels.h"

namespace quarnel {

namespace {

// Help context that "Help on Topic" passes to the help service.
constexpr int kHelpContext = 70;

using namespace exchangeui;

// Texts that change with the source kind: the open buttons on the first two pages, the step 3
// label, the step 4 button and the File menu item. UpdateSourceCaptions uses kCsv for kind 0 and
// kDbf for any other kind.
struct SourceCaptions {
  const char* open;
  const char* open2;
  const char* step3;
  const char* step4;
  const char* menu;
};
// Also the File menu item's first text in buildMenus, which matches the dBase default of
// SourceKind.
const SourceCaptions kDbf{
    "2. Open Import DBF Table (Table Shown on bottom half of dialog):",
    "1. Open Import DBF Table (Table Shown on bottom half of dialog of Import Quality Data Page):",
    "3. Select a field from your DBF Import Table, then a field from Quarnel:",
    "4. After Selecting DBF and Quarnel Fields Click here to accept Relationship -->:",
    "&Open Import DBF Table"};
const SourceCaptions kCsv{
    "2. Open Import CSV File (File Shown on bottom half of dialog):",
    "1. Open Import CSV File (File Shown on bottom half of dialog of Import Quality Data Page):",
    "3. Select a field from your CSV Import file, then a field from Quarnel:",
    "4. After Selecting CSV and Quarnel Fields Click here to accept Relationship -->:",
    "&Open Import CSV File"};

constexpr char kFieldPage[] = "Create Field Relationships for a Schema";

}  // namespace

// Shows nothing and returns at once when the program has no project module instance.
void TImportQualityForm::RunQualityImport(QWidget* owner, int sourceKind,
                                          const QString& projectName, const QString& seamName) {
  TProjectDataForm* pd = instances().projectDataForm();
  if (!pd) return;
  // Freed when it closes, also when it ends in an error.
  auto form = std::make_unique<TImportQualityForm>(*pd, owner);
  form->CurrentProjectName = projectName;
  form->CurrentSeamName = seamName;
  (sourceKind == 0 ? form->CSVFile1 : form->DBFTable1)->setChecked(true);
  // Checking the action above does not emit triggered, so SourceKind stays at its default until
  // FormActivate reads which action is checked and calls SelectSourceKind.
  execModal(*form);
}

TImportQualityForm::TImportQualityForm(TProjectDataForm& projectData, QWidget* parent)
    : ActivatedByShowing(parent),
      pd_(projectData),
      source_(std::make_unique<ImportSourceTable>(QStringLiteral("QualitySource"))) {
  setObjectName(QStringLiteral("ImportQualityForm"));
  // The attachment lives in databaseClosing_, so the notice stops reaching this window once the
  // window is destroyed; a hidden window is left as it is.
  databaseClosing_ = databaseNotices().Closing.attach([this] {
    if (isVisible()) close();
  });
  setWindowTitle(QStringLiteral("Import Quality Data"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setMenuBar(buildMenus());

  Notebook = new QTabWidget(this);
  Notebook->setObjectName(QStringLiteral("Notebook"));
  outer->addWidget(Notebook, 1);
  Notebook->addTab(buildImportPage(), QStringLiteral("Import Quality Data"));
  Notebook->addTab(buildFieldPage(), txt(kFieldPage));
  Notebook->addTab(buildRecordPage(), QStringLiteral("Create Record Relationships for a Schema"));
  // The tab's real index is kept, and every later test of the results page uses it.
  resultsPage_ =
      Notebook->addTab(buildResultsPage(), QStringLiteral("Filtered Area Table Results"));
  // Kept disabled until ViewResultsClick has a filter to show.
  Notebook->setTabEnabled(resultsPage_, false);
  outer->addWidget(buildStatusBar());

  // The order matters: every control must exist before it is connected or bound.
  // UpdateSourceCaptions runs last because the open buttons, the step 3 label and the step 4
  // button are built with empty text.
  connectControls();
  openSchemaTables();
  showSourceState();
  UpdateSourceCaptions();
  resize(1180, 720);
}

// Wires its commands as well: most of them are held nowhere else.
QMenuBar* TImportQualityForm::buildMenus() {
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  // The text is replaced by UpdateSourceCaptions whenever the source kind changes.
  OpenImportTable1 = file->addAction(txt(kDbf.menu));
  OpenImportTable1->setObjectName(QStringLiteral("OpenImportTable1"));
  file->addSeparator();
  QAction* exit = file->addAction(QStringLiteral("&Exit"));
  exit->setObjectName(QStringLiteral("Exit1"));
  QMenu* type = menus->addMenu(QStringLiteral("Import Type"));
  // The group makes the two kind actions exclusive, so exactly one is checked at any time.
  auto* group = new QActionGroup(this);
  DBFTable1 = type->addAction(QStringLiteral("DBF Table"));
  DBFTable1->setObjectName(QStringLiteral("DBFTable1"));
  CSVFile1 = type->addAction(QStringLiteral("CSV File"));
  CSVFile1->setObjectName(QStringLiteral("CSVFile1"));
  for (QAction* a : {DBFTable1, CSVFile1}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  DBFTable1->setChecked(true);
  QMenu* help = menus->addMenu(QStringLiteral("&Help"));
  QAction* topic = help->addAction(QStringLiteral("Help on Topic"));
  QAction* intro = help->addAction(QStringLiteral("Introduction"));
  QAction* contents = help->addAction(QStringLiteral("Contents"));
  QAction* tour = help->addAction(QStringLiteral("Project Tour"));
  help->addSeparator();
  QAction* about = help->addAction(QStringLiteral("&About"));

  connect(OpenImportTable1, &QAction::triggered, this, [this] { OpenSourceBtnClick(); });
  // Exit ends the dialog through accept, the same way as any other close.
  connect(exit, &QAction::triggered, this, &QDialog::accept);
  connect(DBFTable1, &QAction::triggered, this, [this] { SelectSourceKind(1); });
  connect(CSVFile1, &QAction::triggered, this, [this] { SelectSourceKind(0); });
  connect(topic, &QAction::triggered, this, [] { helpService().showContext(kHelpContext); });
  showTopicOnF1(topic);
  // The main window's commands of those names.
  connect(intro, &QAction::triggered, this, [] {
    if (TMainForm* m = instances().MainForm) m->Introduction1Click();
  });
  connect(contents, &QAction::triggered, this, [] {
    if (TMainForm* m = instances().MainForm) m->Contents1Click();
  });
  connect(tour, &QAction::triggered, this, [] {
    if (TMainForm* m = instances().MainForm) m->ProjectTour1Click();
  });
  connect(about, &QAction::triggered, this, [] {
    if (TMainForm* m = instances().MainForm) m->About1Click();
  });
  return menus;
}

// "Import Quality Data": the schemas, the import with its progress and errors, the source.
QWidget* TImportQualityForm::buildImportPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  g->addWidget(heading(QStringLiteral("1. Select a Schema:"), page), 0, 0);
  SchemaGrid = grid(page, "SchemaGrid");
  g->addWidget(SchemaGrid, 1, 0, 3, 1);
  // The caption comes from UpdateSourceCaptions, which chooses it by source kind.
  OpenSourceBtn = button(QString(), page, "OpenSourceBtn");
  g->addWidget(OpenSourceBtn, 0, 1);
  ImportBtn = button(QStringLiteral("3. Import Quality Data"), page, "ImportBtn");
  g->addWidget(ImportBtn, 1, 1, Qt::AlignLeft | Qt::AlignTop);
  Progress = new QProgressBar(page);
  Progress->setObjectName(QStringLiteral("Progress"));
  Progress->setValue(0);
  g->addWidget(Progress, 2, 1);
  g->addWidget(heading(QStringLiteral("Import Errors:"), page), 0, 2);
  ErrorList = new QListWidget(page);
  ErrorList->setObjectName(QStringLiteral("ErrorList"));
  g->addWidget(ErrorList, 1, 2, 3, 1);
  g->addWidget(heading(QStringLiteral("Import Table:"), page), 4, 0, 1, 3);
  SourceGrid = grid(page, "SourceGrid");
  g->addWidget(SourceGrid, 5, 0, 1, 3);
  g->setRowStretch(5, 3);
  g->setRowStretch(3, 1);
  g->setColumnStretch(0, 2);
  g->setColumnStretch(1, 2);
  g->setColumnStretch(2, 3);
  return page;
}

// Which source column feeds which quality field.
QWidget* TImportQualityForm::buildFieldPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  OpenSourceBtn2 = button(QString(), page, "OpenSourceBtn2");
  g->addWidget(OpenSourceBtn2, 0, 0, 1, 3);
  CreateSchemaBtn = button(QStringLiteral("2b. Create a Schema"), page, "CreateSchemaBtn");
  g->addWidget(CreateSchemaBtn, 1, 0, Qt::AlignLeft);
  SchemaGrid2 = grid(page, "SchemaGrid2");
  g->addWidget(SchemaGrid2, 2, 0);
  Step3Label = heading(QString(), page);
  g->addWidget(Step3Label, 3, 0, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Import Fields:"), page), 4, 0);
  g->addWidget(new QLabel(QStringLiteral("Quarnel Fields:"), page), 4, 1);
  ImportFieldList = new QListWidget(page);
  ImportFieldList->setObjectName(QStringLiteral("ImportFieldList"));
  QualityFieldList = new QListWidget(page);
  QualityFieldList->setObjectName(QStringLiteral("QualityFieldList"));
  // The row index of this list is the quality field that AcceptFieldClick passes on. The list is
  // filled once and never depends on the source.
  QualityFieldList->addItems(importCaptions(IndexMap::Quality));
  g->addWidget(ImportFieldList, 5, 0);
  g->addWidget(QualityFieldList, 5, 1);
  AcceptFieldBtn = button(QString(), page, "AcceptFieldBtn");
  g->addWidget(AcceptFieldBtn, 6, 0, 1, 2, Qt::AlignLeft);
  g->addWidget(heading(QStringLiteral("Field Relationships:"), page), 1, 2);
  LineGrid = grid(page, "LineGrid");
  g->addWidget(LineGrid, 2, 2, 5, 1);
  g->setColumnStretch(0, 2);
  g->setColumnStretch(1, 2);
  g->setColumnStretch(2, 4);
  g->setRowStretch(5, 1);
  return page;
}

// Which source record feeds which areas, and the preview of an area filter.
QWidget* TImportQualityForm::buildRecordPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  OpenSourceBtn3 = button(QStringLiteral("2.  Open Import Data Table (if not already opened)"),
                          page, "OpenSourceBtn3");
  g->addWidget(OpenSourceBtn3, 0, 0, 1, 2, Qt::AlignLeft);
  SchemaGrid3 = grid(page, "SchemaGrid3");
  g->addWidget(SchemaGrid3, 1, 0, 1, 2);
  g->addWidget(heading(QStringLiteral("3a. Import Field to Relate:"), page), 2, 0);
  g->addWidget(heading(QStringLiteral("3b. Select import Record Value:"), page), 2, 1);
  RelateFieldList = new QListWidget(page);
  RelateFieldList->setObjectName(QStringLiteral("RelateFieldList"));
  RecordValueList = new QListWidget(page);
  RecordValueList->setObjectName(QStringLiteral("RecordValueList"));
  g->addWidget(RelateFieldList, 3, 0);
  g->addWidget(RecordValueList, 3, 1);
  auto* filterRow = new QHBoxLayout;
  SetFilterBtn = button(QStringLiteral("3c.  Set filter for Area Table"), page, "SetFilterBtn");
  filterRow->addWidget(SetFilterBtn);
  FilterLabel = new QLabel(QStringLiteral("none"), page);
  FilterLabel->setObjectName(QStringLiteral("FilterLabel"));
  filterRow->addWidget(FilterLabel, 1);
  g->addLayout(filterRow, 4, 0, 1, 2);
  AcceptRecordBtn = button(QStringLiteral("3d.  Accept relationship"), page, "AcceptRecordBtn");
  g->addWidget(AcceptRecordBtn, 5, 0, Qt::AlignLeft);
  auto* csvNote = new QLabel(txt(kCsvExactMatchesOnly), page);
  csvNote->setWordWrap(true);
  g->addWidget(csvNote, 6, 0, 1, 2);
  g->addWidget(heading(QStringLiteral("Record Relationships:"), page), 0, 2);
  RecordGrid = grid(page, "RecordGrid");
  g->addWidget(RecordGrid, 1, 2, 5, 1);
  ViewResultsBtn = button(QStringLiteral("4.  View results of selected filter on area table.  "
                                         "Select filter from grid below."),
                          page, "ViewResultsBtn");
  g->addWidget(ViewResultsBtn, 6, 2, Qt::AlignLeft);
  g->setColumnStretch(0, 2);
  g->setColumnStretch(1, 2);
  g->setColumnStretch(2, 5);
  g->setRowStretch(3, 1);
  return page;
}

// The areas a record relationship's filter picks; enabled while it shows them.
QWidget* TImportQualityForm::buildResultsPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  ResultGrid = grid(page, "ResultGrid");
  v->addWidget(ResultGrid);
  return page;
}

// The panels are added in the order of the Panel enum (source state, file name, project, seam).
// The last panel has no fixed width. The file panel reads "None" until a file is chosen.
StatusPanels* TImportQualityForm::buildStatusBar() {
  StatusBar = new StatusPanels(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->addPanel(140);
  StatusBar->addPanel(260);
  StatusBar->addPanel(280);
  StatusBar->addPanel();
  StatusBar->setText(FilePanel, QStringLiteral("None"));
  return StatusBar;
}

// The three open buttons share the same handler as the File menu item. Choosing another relate
// field refills its record values, and changing the tab posts schema edits.
void TImportQualityForm::connectControls() {
  for (QPushButton* b : {OpenSourceBtn, OpenSourceBtn2, OpenSourceBtn3})
    connect(b, &QPushButton::clicked, this, [this] { OpenSourceBtnClick(); });
  connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
  connect(CreateSchemaBtn, &QPushButton::clicked, this, [this] { CreateSchemaBtnClick(); });
  connect(AcceptFieldBtn, &QPushButton::clicked, this, [this] { AcceptFieldClick(); });
  connect(SetFilterBtn, &QPushButton::clicked, this, [this] { SetFilterClick(); });
  connect(AcceptRecordBtn, &QPushButton::clicked, this, [this] { AcceptRecordClick(); });
  connect(ViewResultsBtn, &QPushButton::clicked, this, [this] { ViewResultsClick(); });
  connect(RelateFieldList, &QListWidget::currentRowChanged, this, [this] { fillRecordValues(); });
  connect(Notebook, &QTabWidget::currentChanged, this, [this](int page) { pageChanged(page); });
}

// The quality-schema tables and the second area view live as long as the window (the
// destructor closes them); the schema grids show their columns under their own captions.
void TImportQualityForm::openSchemaTables() {
  // A table is opened only if it is still closed and the project table is open. Tables that are
  // already open are left as they are.
  for (Dataset* ds :
       {static_cast<Dataset*>(&pd_.IQSchemaT), static_cast<Dataset*>(&pd_.IQSchemaFRT),
        static_cast<Dataset*>(&pd_.IQSchemaRecRelT), static_cast<Dataset*>(&pd_.AreaTT)})
    if (!ds->active() && pd_.ProjectT.active()) ds->open();
  // If the schema table could not be opened, none of the grids is bound and all of them stay
  // empty.
  if (!pd_.IQSchemaT.active()) return;
  // All three schema grids are bound to the same IQSchemaT dataset, so the pages show one schema
  // list.
  for (DataGrid* g : {SchemaGrid, SchemaGrid2, SchemaGrid3}) {
    bind(g, &pd_.IQSchemaT, {{db::IQSchema::IQName, QStringLiteral("Schema Name")}});
    showOnly(g, {db::IQSchema::IQName});
  }
  bind(LineGrid, &pd_.IQSchemaFRT,
       {{db::IQSchemaFR::IQLine, QStringLiteral("Field Relationship")}});
  showOnly(LineGrid, {db::IQSchemaFR::IQLine});
  bind(RecordGrid, &pd_.IQSchemaRecRelT,
       {{db::IQSchemaRecRel::DBFFieldName, QStringLiteral("Import Field")},
        {db::IQSchemaRecRel::DBFFieldValue, QStringLiteral("Record Value")},
        {db::IQSchemaRecRel::AreaTableFilter, QStringLiteral("Area Filter")}});
  showOnly(RecordGrid, {db::IQSchemaRecRel::DBFFieldName, db::IQSchemaRecRel::DBFFieldValue,
                        db::IQSchemaRecRel::AreaTableFilter});
}

TImportQualityForm::~TImportQualityForm() {
  // The grids are detached first, so no grid still points at a dataset that is closed below.
  for (DataGrid* g :
       {SchemaGrid, SchemaGrid2, SchemaGrid3, LineGrid, RecordGrid, SourceGrid, ResultGrid})
    g->setDataset(nullptr);
  // If posting throws, the pending edits of each active table that is not in Browse state are
  // cancelled, so the closes below run on tables in Browse state.
  try {
    PostQualitySchemaEdits(pd_);
  } catch (const std::exception&) {
    for (Dataset* ds :
         {static_cast<Dataset*>(&pd_.IQSchemaT), static_cast<Dataset*>(&pd_.IQSchemaFRT),
          static_cast<Dataset*>(&pd_.IQSchemaRecRelT)})
      if (ds->active() && ds->state() != DatasetState::Browse) ds->cancel();
  }
  // The preview filter is removed before AreaTT is closed, together with the other tables this
  // window opened.
  pd_.AreaTT.setFiltered(false);
  for (Dataset* ds :
       {static_cast<Dataset*>(&pd_.IQSchemaT), static_cast<Dataset*>(&pd_.IQSchemaFRT),
        static_cast<Dataset*>(&pd_.IQSchemaRecRelT), static_cast<Dataset*>(&pd_.AreaTT)})
    ds->close();
  source_->close();
}

// SelectSourceKind closes any open source first, so this handler always leaves the source closed
// and its lists empty.
void TImportQualityForm::FormActivate() {
  SelectSourceKind(CSVFile1->isChecked() ? 0 : 1);
  showNames();
}

void TImportQualityForm::showNames() {
  StatusBar->setText(ProjectPanel, QStringLiteral("Project: ") + CurrentProjectName);
  StatusBar->setText(SeamPanel, QStringLiteral("Seam: ") + CurrentSeamName);
}

// The source is closed before the kind changes, so the grid and the field lists never keep columns
// of the other kind. For example, kind 0 shows the comma-separated captions and the state "CSV
// File Closed".
void TImportQualityForm::SelectSourceKind(int kind) {
  CloseSource();
  SourceKind = kind;
  (kind == 0 ? CSVFile1 : DBFTable1)->setChecked(true);
  UpdateSourceCaptions();
  showSourceState();
}

void TImportQualityForm::UpdateSourceCaptions() {
  const SourceCaptions& c = SourceKind == 0 ? kCsv : kDbf;
  OpenSourceBtn->setText(txt(c.open));
  OpenSourceBtn2->setText(txt(c.open2));
  Step3Label->setText(txt(c.step3));
  AcceptFieldBtn->setText(txt(c.step4));
  OpenImportTable1->setText(txt(c.menu));
}

// An open source shows its state in normal style; a closed one shows it as busy.
void TImportQualityForm::showSourceState() {
  const bool open = source_->active();
  const QString text =
      SourceKind == 0 ? (open ? QStringLiteral("CSV File Open") : QStringLiteral("CSV File Closed"))
                      : (open ? QStringLiteral("Table Open") : QStringLiteral("Table Closed"));
  if (open) {
    StatusBar->setText(SourcePanel, text);
    StatusBar->setNormal(SourcePanel);
  } else {
    StatusBar->setBusy(SourcePanel, text);  // on yellow
  }
}

// The grid is detached before the source is closed. The file panel keeps the last file name.
void TImportQualityForm::CloseSource() {
  SourceGrid->setDataset(nullptr);
  source_->close();
  ImportFieldList->clear();
  RelateFieldList->clear();
  RecordValueList->clear();
}

// Cancelling the dialog returns an empty path, and then nothing happens: any source that is
// already open stays open.
void TImportQualityForm::OpenSourceBtnClick() {
  FileDialogRequest request;
  request.caption = windowTitle();
  request.start = appFolders().ImportExportDBFolder;
  request.filter = SourceKind == 0 ? QStringLiteral("CSV text files (*.csv)")
                                   : QStringLiteral("GIS Data Tables (*.dbf *.DBF)");
  request.defaultSuffix = SourceKind == 0 ? QStringLiteral("CSV") : QStringLiteral("DBF");
  const QString path = chooseFileDialog(this, request);
  if (!path.isEmpty()) OpenSourceFile(path);
}

// The old source is closed first, so a failed open leaves no source open. The file name is shown
// before the attempt and stays even when the attempt fails.
bool TImportQualityForm::OpenSourceFile(const QString& path) {
  CloseSource();
  StatusBar->setText(FilePanel, QFileInfo(path).fileName());
  try {
    source_->setSource(SourceKind == 0 ? quarnel::SourceKind::Csv : quarnel::SourceKind::Dbf, path);
    source_->open();
  } catch (const std::exception& e) {
    // Only the state is refreshed here; the grid and the lists stay empty, and the caller gets
    // false after the error prompt.
    source_->close();
    showSourceState();
    prompts().error(QString::fromUtf8(e.what()));
    return false;
  }
  showSourceState();
  bind(SourceGrid, source_.get());
  // Both field lists get the source's column names in the same order.
  for (const SourceColumn& c : source_->columns()) {
    ImportFieldList->addItem(c.name);
    RelateFieldList->addItem(c.name);
  }
  return true;
}

// The list is cleared in every case. It stays empty when no relate field is chosen, the source is
// closed or the column is not found.
void TImportQualityForm::fillRecordValues() {
  RecordValueList->clear();
  const QListWidgetItem* item = RelateFieldList->currentItem();
  if (!item || !source_->active()) return;
  Field* f = source_->findField(item->text());
  if (!f) return;
  // One entry per source row, duplicates kept: rows with "A", "A", "B" give three entries.
  source_->forEachRow([&] { RecordValueList->addItem(f->asString()); });
}

void TImportQualityForm::CreateSchemaBtnClick() {
  try {
    CreateQualitySchema(pd_);
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
  }
}

// An empty name is passed when no import column is chosen, and -1 when no quality field is
// current. Any complaint comes back as an exception and is shown.
void TImportQualityForm::AcceptFieldClick() {
  const QListWidgetItem* column = ImportFieldList->currentItem();
  try {
    AddQualityFieldRelationship(pd_, source_->active(), QualityFieldList->currentRow(),
                                column ? column->text() : QString());
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
  }
}

void TImportQualityForm::SetFilterClick() {
  // The prompt starts with the current filter. Cancelling it keeps that filter unchanged.
  QString filter = filterText_;
  if (!prompts().input(QStringLiteral("Set filter for Area Table"),
                       // not schema names: an example
                       QStringLiteral("Filter of the areas (for example AreaName = 'North*'):"),
                       &filter))
    return;
  // Surrounding spaces are dropped, so "  AreaName = 'North*' " is stored without them. An empty
  // result clears the filter without any check.
  filter = filter.trimmed();
  if (!filter.isEmpty()) {
    try {
      checkAreaFilter(pd_.AreaTT, filter);
    } catch (const std::exception& e) {
      prompts().error(QString::fromUtf8(e.what()));
      // A filter that fails the check is shown as an error and the previous filter stays.
      return;
    }
  }
  filterText_ = filter;
  FilterLabel->setText(filterText_.isEmpty() ? QStringLiteral("none") : filterText_);
}

void TImportQualityForm::AcceptRecordClick() {
  const QListWidgetItem* column = RelateFieldList->currentItem();
  const QListWidgetItem* value = RecordValueList->currentItem();
  try {
    // The filter is passed as it stands, including an empty filter.
    AddRecordRelationship(pd_, source_->active(), column ? column->text() : QString(),
                          value ? value->text() : QString(), filterText_);
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
  }
}

// Reads the filter of the current record relationship. Does nothing when that table is closed or
// has no records.
void TImportQualityForm::ViewResultsClick() {
  if (!pd_.IQSchemaRecRelT.active() || pd_.IQSchemaRecRelT.isEmpty()) return;
  const QString filter = pd_.IQSchemaRecRelT[db::IQSchemaRecRel::AreaTableFilter].asString();
  // Enabling and showing the page emits currentChanged, but pageChanged returns at once for this
  // page, so no edits are posted here.
  Notebook->setTabEnabled(resultsPage_, true);
  Notebook->setCurrentIndex(resultsPage_);
  try {
    const FilterCounts n = previewAreaFilter(pd_.AreaTT, filter);
    StatusBar->setText(ProjectPanel, QStringLiteral("Total Records: %1").arg(n.total));
    StatusBar->setText(SeamPanel, QStringLiteral("Filtered Records: %1").arg(n.filtered));
  } catch (const std::exception& e) {
    pd_.AreaTT.setFiltered(false);
    prompts().error(QString::fromUtf8(e.what()));
  }
  bind(ResultGrid, &pd_.AreaTT);
  showOnly(ResultGrid,
           {db::Area::AreaID, db::Area::AreaName, db::Area::Area, db::Area::OrgTonsCoal,
            db::Area::Partings, db::Area::MineLife, db::Area::HaulName, db::Area::HaulID,
            db::Area::TaxName, db::Area::TaxID, db::Area::ModelName, db::Area::MMID,
            db::Area::CoalBedName, db::Area::TaxingDistrict, db::Area::SortingCode});
}

// Schema edits are posted on each change to any page except the results page, including changes
// between the other pages.
void TImportQualityForm::pageChanged(int page) {
  if (page == resultsPage_) return;
  try {
    PostQualitySchemaEdits(pd_);
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
  }
  // The rest runs only when leaving the results page. The project and seam panels are left blank
  // rather than set back to the names.
  if (!Notebook->isTabEnabled(resultsPage_)) return;
  Notebook->setTabEnabled(resultsPage_, false);
  ResultGrid->setDataset(nullptr);
  pd_.AreaTT.setFiltered(false);
  StatusBar->setText(ProjectPanel, QString());
  StatusBar->setText(SeamPanel, QString());
}

// Earlier errors and progress are cleared before the import. An import needs an open source, and
// its reader is opened separately from the grid.
void TImportQualityForm::ImportBtnClick() {
  ErrorList->clear();
  Progress->setValue(0);
  if (!source_->active()) {
    prompts().error(txt(kOpenTableFirst));
    return;
  }
  std::unique_ptr<SourceReader> reader;
  try {
    reader = source_->openReader();
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
    return;
  }
  TQualityImport quality(pd_, *reader);
  // The bar shows done * 100 / total, so 37 of 150 rows give 24. Only non-user events are handled,
  // so the bar repaints while clicks stay queued.
  quality.onProgress = [this](int done, int total) {
    Progress->setValue(total > 0 ? done * 100 / total : 0);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  try {
    quality.run();
  } catch (const std::exception& e) {
    // The errors gathered before the failure are still listed.
    ErrorList->addItems(quality.errorList());
    prompts().error(QString::fromUtf8(e.what()));
    Progress->setValue(0);
    return;
  }
  ErrorList->addItems(quality.errorList());
  ErrorList->scrollToBottom();
  Progress->setValue(0);
}

}  // namespace quarnel
