/*
 * Runs the two-tab mine-model exchange window. The export tab lists the models of the data form's
 * MMT dataset, takes a folder and a name, and runs MineModelExport on the current record, feeding
 * its progress bars. The import tab takes a file and runs MineModelImport, listing its errors or
 * the imported model's name. Each showing is an activation: FormActivate restores the position,
 * clears the export folder and binds the list to MMT. FormDeactivate saves the position, unbinds
 * the list and refreshes MMT. The export tab is refused while no model exists, and the window
 * closes when the database closes.
 */
#include "app/ImportExportForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppInstances.h"
#include "app/ExchangeWindowParts.h"
#include "app/ModalWindow.h"
#include "data/AppState.h"
#include "data/CopyDataForm.h"
#include "data/DatabaseTables.h"
#include "data/FormPosition.h"
#include "data/Globals.h"
#include "data/Messages.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "data/SessionDataMod.h"
#include "exchange/core/ExchangeError.h"
#include "exchange/core/MineModelExchange.h"
#include "platform/DatasetModel.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// Help on the export page and on the import page.
constexpr int kExportHelp = 7;
// The Help on Topic action chooses between these two numbers by the tab current when it is
// triggered.
constexpr int kImportHelp = 6;

using namespace exchangeui;

// Lets the bars repaint during a long exchange without taking the user's clicks.
void letBarsPaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

constexpr char kImportHowTo[] =
    "Click \"Select File\" and choose the exchange file of the mine model, then click "
    "\"Import\". When the status shows that the import has finished, return to the mine model "
    "window and press its Refresh button to see the new mine model.";

}  // namespace

TImportExportForm::TImportExportForm(QWidget* parent) : ActivatedByShowing(parent) {
  setObjectName(QStringLiteral("ImportExportForm"));
  // The attachment is kept in a member for the window's lifetime; a hidden window is left as it
  // is.
  databaseClosing_ = databaseNotices().Closing.attach([this] {
    if (isVisible()) close();
  });
  setWindowTitle(QStringLiteral("Mine Model Data Exchange"));
  TitleLabel->setText(QStringLiteral("Mine Model Data Exchange"));
  QAction* help = new QAction(QStringLiteral("&Help on Topic"), this);
  help->setObjectName(QStringLiteral("HelponTopic1"));
  // Placed in the base form's Help menu just before its Introduction entry.
  HelpMenu->insertAction(Introduction1, help);
  connect(help, &QAction::triggered, this, [this] {
    helpService().showContext(Notebook->currentWidget() == ExportPage ? kExportHelp : kImportHelp);
  });
  showTopicOnF1(help);

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(6, 6, 6, 6);
  Notebook = new QTabWidget(ClientArea());
  Notebook->setObjectName(QStringLiteral("Notebook"));
  layout->addWidget(Notebook);

  ExportPage = new QWidget;
  {
    auto* g = new QGridLayout(ExportPage);
    g->addWidget(heading(QStringLiteral("1. Select Mine Model to export:"), ExportPage), 0, 0);
    ModelList = new QListView(ExportPage);
    ModelList->setObjectName(QStringLiteral("ModelList"));
    ModelList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list spans rows 1 to 7 of the left column, with its navigator below at row 8.
    g->addWidget(ModelList, 1, 0, 7, 1);
    ModelNavigator = new DatasetNavigator(ExportPage);
    ModelNavigator->setObjectName(QStringLiteral("ModelNavigator"));
    // Only movement and Refresh are offered; models are not added or edited here.
    ModelNavigator->setVisibleButtons(DatasetNavigator::moveButtons() | DatasetNavigator::Refresh);
    g->addWidget(ModelNavigator, 8, 0);
    g->addWidget(heading(QStringLiteral("2. Select location for export file:"), ExportPage), 0, 1,
                 1, 2);
    FolderEdit = new QLineEdit(ExportPage);
    FolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    // Read-only, so the folder comes only through Set Path, where the exchange folder is refused.
    FolderEdit->setReadOnly(true);
    SetPathBtn = button(QStringLiteral("Set Path"), ExportPage, "SetPathBtn");
    g->addWidget(FolderEdit, 1, 1);
    g->addWidget(SetPathBtn, 1, 2);
    g->addWidget(heading(QStringLiteral("3. Enter file name of export file:"), ExportPage), 2, 1, 1,
                 2);
    // Starts as "None"; an export rewrites it with the base name of the file actually written.
    NameEdit = new QLineEdit(QStringLiteral("None"), ExportPage);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    g->addWidget(NameEdit, 3, 1);
    g->addWidget(heading(QStringLiteral("4. Export:"), ExportPage), 4, 1);
    ExportBtn = button(QStringLiteral("Export"), ExportPage, "ExportBtn");
    // Stays disabled until Set Path yields a folder.
    ExportBtn->setEnabled(false);
    g->addWidget(ExportBtn, 4, 2);
    g->addWidget(new QLabel(QStringLiteral("Comments:"), ExportPage), 5, 1);
    CommentList = new QListWidget(ExportPage);
    CommentList->setObjectName(QStringLiteral("CommentList"));
    g->addWidget(CommentList, 6, 1, 1, 2);
    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(QStringLiteral("Overall Status:"), ExportPage), 0, 0);
    OverallBar = progressBar(ExportPage, "OverallBar");
    bars->addWidget(OverallBar, 0, 1);
    bars->addWidget(new QLabel(QStringLiteral("Task Status:"), ExportPage), 1, 0);
    TaskBar = progressBar(ExportPage, "TaskBar");
    bars->addWidget(TaskBar, 1, 1);
    g->addLayout(bars, 7, 1, 2, 2);
    // Width is split 2:3 between the model list and the right side; the comment list's row takes
    // any extra height.
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 3);
    g->setRowStretch(6, 1);
  }
  Notebook->addTab(ExportPage, QStringLiteral("Export Mine Model Exchange File"));

  ImportPage = new QWidget;
  {
    auto* g = new QGridLayout(ImportPage);
    g->addWidget(heading(QStringLiteral("1. Select Import fille:"), ImportPage), 0, 0, 1, 2);
    FileEdit = new QLineEdit(ImportPage);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    // Filled only by Select File, so an import always starts from a chosen path.
    FileEdit->setReadOnly(true);
    SelectFileBtn = button(QStringLiteral("Select File"), ImportPage, "SelectFileBtn");
    g->addWidget(FileEdit, 1, 0);
    g->addWidget(SelectFileBtn, 1, 1);
    g->addWidget(heading(QStringLiteral("2. Import:"), ImportPage), 2, 0);
    ImportBtn = button(QStringLiteral("Import"), ImportPage, "ImportBtn");
    g->addWidget(ImportBtn, 2, 1);
    auto* status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("Overall Status:"), ImportPage));
    ImportStatus = new QLabel(ImportPage);
    ImportStatus->setObjectName(QStringLiteral("ImportStatus"));
    status->addWidget(ImportStatus, 1);
    g->addLayout(status, 3, 0, 1, 2);
    ImportBar = progressBar(ImportPage, "ImportBar");
    g->addWidget(ImportBar, 4, 0, 1, 2);
    ImportErrors = new QListWidget(ImportPage);
    ImportErrors->setObjectName(QStringLiteral("ImportErrors"));
    g->addWidget(ImportErrors, 5, 0, 1, 2);
    auto* howTo = new QPlainTextEdit(txt(kImportHowTo), ImportPage);
    howTo->setReadOnly(true);
    howTo->setMaximumHeight(90);
    g->addWidget(howTo, 6, 0, 1, 2);
    g->setColumnStretch(0, 1);
    g->setRowStretch(5, 1);
  }
  Notebook->addTab(ImportPage, QStringLiteral("Import Mine Model Exchange File"));

  connect(SetPathBtn, &QPushButton::clicked, this, [this] { SetPathBtnClick(); });
  connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
  connect(SelectFileBtn, &QPushButton::clicked, this, [this] { SelectFileBtnClick(); });
  connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
  // The signal arrives after the tab has changed; pageChanging may switch it back.
  connect(Notebook, &QTabWidget::currentChanged, this, [this](int page) { pageChanging(page); });
  resize(1000, 640);
}

// Detaches the list and navigator from MMT and deletes the model before the window goes.
TImportExportForm::~TImportExportForm() { bindModels(false); }

void TImportExportForm::ShowModalExchange() {
  // Modality is set before show(), which returns at once rather than running its own loop.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void TImportExportForm::bindModels(bool on) {
  // The view and navigator are detached before the old model is deleted, so neither holds a
  // deleted pointer. Every call unbinds first, so binding twice leaves one model.
  ModelList->setModel(nullptr);
  ModelNavigator->setDataset(nullptr);
  delete models_;
  models_ = nullptr;
  TQuarnelDataForm* mine = instances().quarnelDataForm();
  // Unbinding ends here; binding needs the data form and an active MMT, otherwise the list stays
  // empty.
  if (!on || !mine || !mine->MMT.active()) return;
  models_ = new DatasetModel(&mine->MMT, this);
  // A move refused (a value typed elsewhere for the model's record is refused) is told once
  // the list is done with the click.
  connect(
      models_, &DatasetModel::error, this, [](const QString& m) { prompts().error(m); },
      Qt::QueuedConnection);
  ModelList->setModel(models_);
  const int field = fieldIndex(mine->MMT, db::MineModel::ModelName);
  // A negative column for the name field falls back to the first column.
  ModelList->setModelColumn(std::max(0, models_->columnOf(field)));
  // The model is given the list's selection model so that it can follow the list's selection.
  models_->setSelectionModel(ModelList->selectionModel());
  ModelNavigator->setDataset(&mine->MMT);
}

void TImportExportForm::FormActivate() {
  restoreFormPosition(*this, objectName());
  // The folder is asked for again on each showing, so Export is disabled until Set Path succeeds.
  FolderEdit->clear();
  ExportBtn->setEnabled(false);
  bindModels(true);
  TQuarnelDataForm* mine = instances().quarnelDataForm();
  // With no data form or an empty MMT, the window opens on the import tab instead. The switch
  // emits currentChanged, so pageChanging records the import tab as lastPage_.
  if (Notebook->currentWidget() == ExportPage && (!mine || mine->MMT.isEmpty()))
    Notebook->setCurrentWidget(ImportPage);
}

void TImportExportForm::FormDeactivate() {
  saveFormPosition(*this, objectName());
  // Unbinding comes before the refresh, so the reread dataset no longer drives this window's list.
  bindModels(false);
  // Read again for the other windows, unless one holds a value refused for a model's record.
  if (TQuarnelDataForm* mine = instances().quarnelDataForm();
      mine && mine->MMT.active() && mine->MMT.refusedValueHeld().isEmpty())
    runShowingErrors([mine] { mine->MMT.refresh(); });
}

void TImportExportForm::pageChanging(int page) {
  // Only a move to the export tab is checked; any other tab is accepted and recorded.
  if (Notebook->widget(page) == ExportPage) {
    TQuarnelDataForm* mine = instances().quarnelDataForm();
    if (!mine || !mine->MMT.active() || mine->MMT.isEmpty()) {
      // Blocking the tab widget's signals keeps the switch back from calling this method again.
      // For example, going from import (index 1) to export with no models resets the index to 1,
      // shows the error and leaves lastPage_ at 1.
      const QSignalBlocker quiet(Notebook);
      Notebook->setCurrentIndex(lastPage_);
      prompts().error(txt(kIE11));
      return;
    }
  }
  lastPage_ = page;
}

void TImportExportForm::SetPathBtnClick() {
  const QString folder =
      chooseFolderDialog(this, QStringLiteral("Set Path"), appFolders().MineModelsFolder);
  // An empty result is a cancelled dialog and keeps the folder already shown.
  if (!folder.isEmpty()) {
    // Choosing the exchange folder clears any folder set earlier, which disables Export.
    if (isExchangeFolder(folder, appFolders().ExchangeFolder)) {
      FolderEdit->clear();
      prompts().error(txt(kIE13));
    } else {
      FolderEdit->setText(folder);
    }
  }
  // Export is enabled exactly when a folder is shown, after success, refusal or cancel alike.
  ExportBtn->setEnabled(!FolderEdit->text().isEmpty());
}

void TImportExportForm::ExportBtnClick() {
  // Comments from an earlier export are dropped before any check can fail.
  CommentList->clear();
  if (FolderEdit->text().isEmpty()) {
    prompts().error(txt(kIE12));
    return;
  }
  TSessionDataMod* session = sessionDataMod();
  TQuarnelDataForm* mine = instances().quarnelDataForm();
  // The MMID read below is that of MMT's current record, so an active, non-empty MMT is required.
  if (!session || !mine || !mine->MMT.active() || mine->MMT.isEmpty()) {
    prompts().error(txt(kIE11));
    return;
  }
  appState().regionFilterOn = false;
  const QString file = exchangeFilePath(FolderEdit->text(), NameEdit->text());
  // An empty path from exchangeFilePath means no usable file name was given.
  if (file.isEmpty()) {
    prompts().error(QStringLiteral("Enter a name for the export file."));
    return;
  }
  // completeBaseName drops only the last suffix: "D:/Out/north.pit.QNMMx" becomes "north.pit".
  NameEdit->setText(QFileInfo(file).completeBaseName());
  MineModelExport ex(session->nxQuarnelData, appFolders().TemplateDbFolder,
                     appFolders().ExchangeFolder);
  // Each step sets its bar and lets it repaint; user input is left queued until the export
  // returns.
  ex.overallProgress = [this](int v) {
    OverallBar->setValue(v);
    letBarsPaint();
  };
  ex.taskProgress = [this](int v) {
    TaskBar->setValue(v);
    letBarsPaint();
  };
  // Both paths restore the cursor before anything is listed or prompted, so the error prompt does
  // not show the wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    ex.Export(integer(mine->MMT, db::MineModel::MMID), file);
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    // Comments the exporter gathered before the failure are listed first, then the message itself.
    CommentList->addItems(ex.comments);
    OverallBar->setValue(0);
    TaskBar->setValue(0);
    const QString message = QString::fromUtf8(e.what());
    CommentList->addItem(message);
    prompts().error(message);
    return;
  }
  QApplication::restoreOverrideCursor();
  CommentList->addItems(ex.comments);
  CommentList->addItem(txt(kExportCompleted));
  CommentList->addItem(QStringLiteral("File: ") + QDir::toNativeSeparators(file));
  // Both bars return to 0 after success too, ready for the next export.
  OverallBar->setValue(0);
  TaskBar->setValue(0);
}

void TImportExportForm::SelectFileBtnClick() {
  FileDialogRequest request;
  request.caption = QStringLiteral("Open Quarnel Import Export File");
  request.start = appFolders().MineModelsFolder;
  request.filter = QStringLiteral("Riridevud Import Export (*.QNMMx)");
  request.defaultSuffix = QStringLiteral("QNMMx");
  const QString file = chooseFileDialog(this, request);
  // A cancelled dialog keeps the previous file and status.
  if (file.isEmpty()) return;
  FileEdit->setText(file);
  ImportStatus->setText(QStringLiteral("Start Import"));
  ImportBar->setValue(0);
}

void TImportExportForm::ImportBtnClick() {
  ImportErrors->clear();
  ImportBar->setValue(0);
  TSessionDataMod* session = sessionDataMod();
  // Without a session the click does nothing and shows no message.
  if (!session) return;
  appState().regionFilterOn = false;
  const QString file = FileEdit->text();
  // The path must name an existing regular file, not a folder.
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    prompts().error(txt(kIE6));
    return;
  }
  MineModelImport im(session->nxQuarnelData, appFolders().ExchangeFolder,
                     instances().copyDataForm());
  // The single import bar repaints as the export bars do.
  im.progress = [this](int v) {
    ImportBar->setValue(v);
    letBarsPaint();
  };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // importedModel_ changes only on success; a failed import keeps the key of the last good one.
    importedModel_ = im.Import(file);
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    ImportBar->setValue(0);
    const QString message = QString::fromUtf8(e.what());
    // The message is split at carriage returns, one row each: "a\rb" becomes the rows "a" and "b".
    ImportErrors->addItems(message.split(QLatin1Char('\r')));
    ImportStatus->setText(QStringLiteral("Import failed"));
    prompts().error(message);
    return;
  }
  QApplication::restoreOverrideCursor();
  ImportBar->setValue(0);
  ImportStatus->setText(QStringLiteral("Finished"));
  ImportErrors->addItem(QStringLiteral("Mine model \"%1\" imported.").arg(im.info.modelName));
  // Rereading MMT makes the new model appear in the mine-model window's list.
  if (TQuarnelDataForm* mine = instances().quarnelDataForm(); mine && mine->MMT.active())
    runShowingErrors([mine] { mine->MMT.refresh(); });
}

}  // namespace quarnel
