/*
 * Builds the "Quarnel Databases" window over the session module's catalogue table and hands each
 * menu and button command to a DatabaseCatalogue, which holds the window's state: status panels,
 * update log and add-panel fields. Commands pass through run, which counts busy_, turns
 * std::exception into an error box and ends in showState, the one method that copies the
 * catalogue's state onto the widgets; runCommand first writes pending grid edits or stops. The
 * catalogue calls back through hooks for opening tables, the back-up and restore dialogs and
 * repaints. Show, hide and window events drive activation, and lentToChild_ keeps a brief focus
 * loss to the window's own dialogs from counting. Without a session, no catalogue exists and the
 * session commands are disabled.
 */
#include "app/CatalogueForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/BaseForm.h"
#include "app/DatabaseDialogs.h"
#include "app/ModalWindow.h"
#include "data/FormPosition.h"
#include "data/Globals.h"
#include "data/SchemaNames.h"
#include "data/SessionDataMod.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/PendingEdits.h"
#include "widgets/StatusPanels.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// Object name of the window and the key under which its placement is saved and restored.
const QString kFormName = QStringLiteral("QuarnelDataBasesForm");

// Normal gives an invalid QColor, which showPanel reads as "use the panel's normal look".
QColor background(StatusColour c) {
  switch (c) {
    case StatusColour::Yellow: return QColor(Qt::yellow);
    case StatusColour::Aqua: return QColor(Qt::cyan);
    case StatusColour::Fuchsia: return QColor(Qt::magenta);
    case StatusColour::Red: return QColor(Qt::red);
    case StatusColour::Normal: break;
  }
  return {};
}

QString errorText(const std::exception& e) {
  // A DatasetError's own message is shown in place of what().
  if (const auto* d = dynamic_cast<const DatasetError*>(&e)) return d->message();
  return QString::fromUtf8(e.what());
}

// A grid column that shows its field but offers no editor.
class ReadOnlyColumn : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // A null editor means the cell opens no editor on a double-click or key press, while the column
  // still shows its field.
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return nullptr;
  }
};

// Whether a window belongs to this one: one of its dialogs or message boxes.
bool ownedBy(const QWidget* w, const QWidget* owner) {
  // Walks up the parent chain; the owner itself counts as owned.
  for (; w; w = w->parentWidget())
    if (w == owner) return true;
  return false;
}

}  // namespace

TQuarnelDataBasesForm::TQuarnelDataBasesForm(TSessionDataMod* session, QWidget* parent)
    : QDialog(parent), session_(session ? session : sessionDataMod()) {
  setObjectName(kFormName);
  setWindowTitle(QStringLiteral("Quarnel Databases"));
  setSizeGripEnabled(true);
  buildWidgets();

  if (session_) {
    catalogue_ = std::make_unique<DatabaseCatalogue>(*session_);
    // Each hook forwards to the form's public std::function of the same name when one is set; with
    // none set, opening tables reports success and the open step is empty.
    DatabaseCatalogue::Hooks& h = catalogue_->hooks;
    h.closeDatabaseTables = [this] {
      if (closeDatabaseTables) closeDatabaseTables();
    };
    h.openDatabaseTables = [this] { return openDatabaseTables ? openDatabaseTables() : true; };
    h.currentOpenStep = [this] { return currentOpenStep ? currentOpenStep() : QString(); };
    // The back-up dialog runs modally on the stack, and its BackupDone result goes back to the
    // catalogue.
    h.backupDatabase = [this](const QString& folder, const QString& name) {
      TCopyTablesForm backup(folder, name, catalogue_.get(), session_, this);
      execModal(backup);
      return backup.BackupDone();
    };
    h.restoreDatabase = [this](const QString& folder, const QString& name) {
      TRecoverTablesForm restore(folder, name, catalogue_.get(), session_, this);
      execModal(restore);
      return restore.RestoreDone();
    };
    // Lets the catalogue refresh the widgets while one of its commands is still running.
    h.repaint = [this] { showState(); };
  }
  // Session-bound commands are enabled only once the catalogue exists.
  setCommandsEnabled();
  showState();
}

TQuarnelDataBasesForm::~TQuarnelDataBasesForm() {
  // The catalogue table belongs to the session module; let go of it before the widgets go.
  grid_->setDataset(nullptr);
  navigator_->setDataset(nullptr);
  catalogue_.reset();
}

// ---------------------------------------------------------------------------------------
// Widgets

QAction* TQuarnelDataBasesForm::addCommand(QMenu* menu, const QString& caption, const QString& name,
                                           void (TQuarnelDataBasesForm::*handler)()) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  // Calls the member through its pointer; the action is returned so the caller can collect it in
  // sessionActions_.
  connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  return a;
}

void TQuarnelDataBasesForm::buildWidgets() {
  using F = TQuarnelDataBasesForm;
  auto* layout = new QVBoxLayout(this);

  menu_ = new QMenuBar(this);
  menu_->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* file = menu_->addMenu(QStringLiteral("&File"));
  QMenu* tools = menu_->addMenu(QStringLiteral("&Tools"));
  QMenu* help = menu_->addMenu(QStringLiteral("&Help"));
  // These seven File commands need a catalogue and are disabled without one; Close is added apart
  // and always works.
  sessionActions_ = {
      addCommand(file, QStringLiteral("&Open Selected Database"), QStringLiteral("OpenDatabase1"),
                 &F::OpenDatabase1Click),
      addCommand(file, QStringLiteral("Create New Quarnel Database"),
                 QStringLiteral("CreateDatabase1"), &F::CreateDatabase1Click),
      addCommand(file, QStringLiteral("Add Existing Database to list"),
                 QStringLiteral("AddExistingDatabasetolist1"), &F::AddExistingDatabasetolist1Click),
      addCommand(file, QStringLiteral("&Find Quarnel Databases"),
                 QStringLiteral("FindQuarnelDatabases1"), &F::FindDatabasesClick),
      addCommand(file, QStringLiteral("Backup Selected Database"),
                 QStringLiteral("BackupSelectedDatabase1"), &F::BackupDatabaseClick),
      addCommand(file, QStringLiteral("Restore Selected Database"),
                 QStringLiteral("RestoreSelectedDatabase1"), &F::RestoreDatabaseClick),
      addCommand(file, QStringLiteral("Edit Selected Database Name"),
                 QStringLiteral("EditSelectedDatabaseName1"), &F::EditDbNameBtnClick),
  };
  file->addSeparator();
  addCommand(file, QStringLiteral("&Close"), QStringLiteral("Close1"), &F::CloseBtnClick);
  sessionActions_.push_back(addCommand(tools, QStringLiteral("Pack Tables"),
                                       QStringLiteral("PackTables"), &F::PackTablesClick));
  sessionActions_.push_back(addCommand(tools, QStringLiteral("Restructure/Update Database"),
                                       QStringLiteral("RestructureUpdateDatabase1"),
                                       &F::RestructureDatabaseClick));
  showTopicOnF1(addCommand(help, QStringLiteral("&Help on Topic"), QStringLiteral("HelponTopic1"),
                           &F::HelpClick));
  // The main window's Help commands of the same names.
  const auto helpItem = [&](const QString& caption, const QString& name,
                            std::function<void()> show) {
    QAction* a = help->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, std::move(show));
  };
  helpItem(QStringLiteral("Introduction"), QStringLiteral("Introduction1"),
           [] { helpService().showContext(kIntroductionHelp); });
  helpItem(QStringLiteral("Contents"), QStringLiteral("Contents1"),
           [] { helpService().showContents(kMainWindowContentsData); });
  helpItem(QStringLiteral("Project Tour"), QStringLiteral("ProjectTour1"),
           [] { helpService().showContext(kProjectTourHelp); });
  helpItem(QStringLiteral("&About"), QStringLiteral("About1"), [] { helpService().showAbout(); });
  layout->setMenuBar(menu_);

  // Command buttons with their hints.
  auto* buttons = new QHBoxLayout;
  // autoDefault is off, so pressing Enter does not click a focused command button. needsSession
  // puts the button in sessionButtons_ for setCommandsEnabled.
  const auto commandButton = [&](const QString& caption, const QString& hint, const QString& name,
                                 void (F::*handler)(), bool needsSession) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    buttons->addWidget(b);
    if (needsSession) sessionButtons_.push_back(b);
  };
  commandButton(QStringLiteral("Open"), QStringLiteral("Open Selected Database"),
                QStringLiteral("OpenDbBtn"), &F::OpenDatabase1Click, true);
  commandButton(QStringLiteral("New"), QStringLiteral("Create New Database"),
                QStringLiteral("CreateDbBtn"), &F::CreateDatabase1Click, true);
  commandButton(QStringLiteral("Add"), QStringLiteral("Add an existing database"),
                QStringLiteral("AddDbBtn"), &F::AddExistingDatabasetolist1Click, true);
  commandButton(QStringLiteral("Find"), QStringLiteral("Find Quarnel Databases"),
                QStringLiteral("FindDbBtn"), &F::FindDatabasesClick, true);
  commandButton(QStringLiteral("Back-up"), QStringLiteral("Back-up Selected Database"),
                QStringLiteral("BackupDbBtn"), &F::BackupDatabaseClick, true);
  commandButton(QStringLiteral("Restore"), QStringLiteral("Restore Selected Database"),
                QStringLiteral("RestoreDbBtn"), &F::RestoreDatabaseClick, true);
  commandButton(QStringLiteral("Rename"), QStringLiteral("Edit Name of Selected Database"),
                QStringLiteral("EditDbNameBtn"), &F::EditDbNameBtnClick, true);
  // The stretch pushes Help and Close to the right end.
  buttons->addStretch(1);
  commandButton(QStringLiteral("Help"), QStringLiteral("Help"), QStringLiteral("HelpBtn"),
                &F::HelpClick, false);
  commandButton(QStringLiteral("Close"), QStringLiteral("Close this window"),
                QStringLiteral("CloseBtn"), &F::CloseBtnClick, false);
  layout->addLayout(buttons);

  // Navigator with the two bookmark buttons.
  auto* navRow = new QHBoxLayout;
  navigator_ = new DatasetNavigator(this);
  navigator_->setObjectName(QStringLiteral("DBNavigator1"));
  using N = DatasetNavigator;
  // Insert and Edit are not among the shown buttons; rows come only from create, add and search.
  navigator_->setVisibleButtons(N::First | N::PriorPage | N::Prior | N::Next | N::NextPage |
                                N::Last | N::Delete | N::Post | N::Cancel | N::Refresh);
  navRow->addWidget(navigator_);
  saveBookmarkBtn_ = new QToolButton(this);
  saveBookmarkBtn_->setObjectName(QStringLiteral("SaveBookmarkBtn"));
  saveBookmarkBtn_->setText(QStringLiteral("\u2691"));
  saveBookmarkBtn_->setToolTip(QStringLiteral("Save bookmark"));
  gotoBookmarkBtn_ = new QToolButton(this);
  gotoBookmarkBtn_->setObjectName(QStringLiteral("GotoBookmarkBtn"));
  gotoBookmarkBtn_->setText(QStringLiteral("\u21AA"));
  gotoBookmarkBtn_->setToolTip(QStringLiteral("Go to bookmark"));
  connect(saveBookmarkBtn_, &QToolButton::clicked, this, [this] { SaveBookmarkClick(); });
  connect(gotoBookmarkBtn_, &QToolButton::clicked, this, [this] { GotoBookmarkClick(); });
  navRow->addWidget(saveBookmarkBtn_);
  navRow->addWidget(gotoBookmarkBtn_);
  navRow->addStretch(1);
  layout->addLayout(navRow);

  grid_ = new DataGrid(this);
  grid_->setObjectName(QStringLiteral("DBGrid1"));
  grid_->setMinimumSize(560, 220);
  grid_->setWordWrap(false);
  grid_->horizontalHeader()->setStretchLastSection(true);
  // Row height is the font height plus 6 pixels.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  // One delegate, handed to whichever column holds the path.
  readOnlyColumn_ = new ReadOnlyColumn(grid_);
  if (session_) {
    // The dataset is set before prepareCatalogueFields, which needs the grid's dataset model.
    grid_->setDataset(&session_->nxDatabaseOfDBTable);
    prepareCatalogueFields();
    navigator_->setDataset(&session_->nxDatabaseOfDBTable);
    // Every reload (a back-up, a restore, a search) lays the columns out anew: the name fits
    // its contents again, the path takes the rest.
    grid_->setKeepColumnsFitted(true);
    // The user moving to another cell hides the update log; moves made by commands do not.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
      // A hidden log leaves nothing to do; busy_ above zero marks a move made by a command.
      if (busy_ > 0 || !catalogue_ || !catalogue_->updateLogVisible) return;
      catalogue_->updateLogVisible = false;
      showState();
    });
  }
  layout->addWidget(grid_, 1);

  // The add panel of create and add existing.
  addPanel_ = new QGroupBox(this);
  addPanel_->setObjectName(QStringLiteral("AddPanel"));
  auto* addLayout = new QVBoxLayout(addPanel_);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("1. Database Name:"), addPanel_));
  nameEdit_ = new QLineEdit(QStringLiteral("None"), addPanel_);
  nameEdit_->setObjectName(QStringLiteral("DbNameEdit"));
  // Names are limited to 35 characters.
  nameEdit_->setMaxLength(35);
  nameRow->addWidget(nameEdit_, 1);
  addLayout->addLayout(nameRow);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(new QLabel(QStringLiteral("Database Path:"), addPanel_));
  pathEdit_ = new QLineEdit(QStringLiteral("None"), addPanel_);
  pathEdit_->setObjectName(QStringLiteral("DbPathEdit"));
  pathEdit_->setReadOnly(true);
  // The read-only yellow path field is filled only through the folder chooser.
  QPalette yellow = pathEdit_->palette();
  yellow.setColor(QPalette::Base, Qt::yellow);
  pathEdit_->setPalette(yellow);
  pathRow->addWidget(pathEdit_, 1);
  addLayout->addLayout(pathRow);
  auto* addButtons = new QHBoxLayout;
  chooseBtn_ = new QPushButton(QStringLiteral("2. Click to set Database Path"), addPanel_);
  chooseBtn_->setObjectName(QStringLiteral("Button1"));
  chooseBtn_->setAutoDefault(false);
  addBtn_ = new QPushButton(QStringLiteral("3. Add Database to Database of Databases"), addPanel_);
  addBtn_->setObjectName(QStringLiteral("Button2"));
  addBtn_->setAutoDefault(false);
  // Stays disabled until the catalogue's addButtonEnabled turns it on in showState.
  addBtn_->setEnabled(false);
  addButtons->addWidget(chooseBtn_);
  addButtons->addWidget(addBtn_);
  addButtons->addStretch(1);
  addLayout->addLayout(addButtons);
  connect(chooseBtn_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(addBtn_, &QPushButton::clicked, this, [this] { Button2Click(); });
  // textEdited fires only on typing, not on setText. Keeping nameField in step stops showState
  // from overwriting what the user types.
  connect(nameEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (catalogue_) catalogue_->nameField = text;
  });
  addPanel_->hide();
  layout->addWidget(addPanel_);

  // The update log of packing and restructuring.
  updateLog_ = new QListWidget(this);
  updateLog_->setObjectName(QStringLiteral("UpdateLogLB"));
  updateLog_->setMinimumHeight(120);
  updateLog_->hide();
  layout->addWidget(updateLog_, 1);

  status_ = new StatusPanels(this);
  status_->setObjectName(QStringLiteral("StatusBar1"));
  // The catalogue's panels in their order (DatabaseCatalogue::Panel).
  status_->addPanel(260);
  status_->addPanel(260);
  status_->addPanel();
  layout->addWidget(status_);
}

void TQuarnelDataBasesForm::setCommandsEnabled() {
  // Every session command depends only on whether a catalogue exists.
  const bool on = catalogue_ != nullptr;
  for (QAction* a : sessionActions_) a->setEnabled(on);
  for (QPushButton* b : sessionButtons_) b->setEnabled(on);
  navigator_->setEnabled(on);
  saveBookmarkBtn_->setEnabled(on);
  gotoBookmarkBtn_->setEnabled(on);
  grid_->setEnabled(on);
}

void TQuarnelDataBasesForm::prepareCatalogueFields() {
  if (!session_) return;
  Table& t = session_->nxDatabaseOfDBTable;
  // With an inactive table or no model there are no columns to map.
  if (!t.active() || !grid_->datasetModel()) return;
  // Maps a field to its index in the table, then to the grid column; -1 when the field is not
  // shown.
  const auto columnOf = [&](const Field* f) {
    for (int i = 0; i < t.fieldCount(); ++i)
      if (&t.field(i) == f) return grid_->datasetModel()->columnOf(i);
    return -1;
  };
  Field* path = t.findField(db::DatabaseOfDB::DbPath);
  if (!path) return;
  // The path names the folder and changes only through add, create and search; the field
  // itself stays writable for them.
  const int column = columnOf(path);
  // An unchanged column needs no work, so repeated showState calls do not refit the grid.
  if (column == pathColumn_) return;
  // The old column gets the default delegate back before the read-only one moves.
  if (pathColumn_ >= 0) grid_->setItemDelegateForColumn(pathColumn_, nullptr);
  pathColumn_ = column;
  if (pathColumn_ >= 0) grid_->setItemDelegateForColumn(pathColumn_, readOnlyColumn_);
  grid_->fitColumnsToContents();
}

QString TQuarnelDataBasesForm::panelText(int panel) const { return status_->text(panel); }

QColor TQuarnelDataBasesForm::panelColor(int panel) const { return status_->color(panel); }

bool TQuarnelDataBasesForm::panelIsNormal(int panel) const { return status_->isNormal(panel); }

// Compares before it sets, so a panel is touched only when its colour or text differs. Red panels
// get white text; other colours pass an invalid text colour.
void TQuarnelDataBasesForm::showPanel(int panel) {
  const StatusPanel& p = catalogue_->panels[panel];
  const QColor wanted = background(p.colour);
  // A wanted colour needs a non-normal panel of that colour; Normal needs a normal panel.
  const bool colourRight = wanted.isValid()
                               ? !status_->isNormal(panel) && status_->color(panel) == wanted
                               : status_->isNormal(panel);
  if (!colourRight) {
    if (wanted.isValid())
      status_->setColor(panel, wanted,
                        p.colour == StatusColour::Red ? QColor(Qt::white) : QColor());
    else
      status_->setNormal(panel);
  }
  if (status_->text(panel) != p.text) status_->setText(panel, p.text);
}

void TQuarnelDataBasesForm::showState() {
  // Runs even without a catalogue, since it needs only the session table.
  prepareCatalogueFields();
  if (!catalogue_) return;
  const DatabaseCatalogue& c = *catalogue_;
  for (int i = 0; i < DatabaseCatalogue::kPanelCount; ++i) showPanel(i);

  // The log only grows while a command writes it; anything else is a new log.
  const int shown = updateLog_->count();
  bool prefix = shown <= c.updateLog.size();
  for (int i = 0; prefix && i < shown; ++i) prefix = updateLog_->item(i)->text() == c.updateLog[i];
  if (!prefix) updateLog_->clear();
  for (int i = updateLog_->count(); i < c.updateLog.size(); ++i)
    updateLog_->addItem(c.updateLog[i]);
  // Scrolls only when the number of lines changed.
  if (updateLog_->count() != shown) updateLog_->scrollToBottom();
  updateLog_->setVisible(c.updateLogVisible);

  addPanel_->setVisible(c.addPanelVisible);
  if (addPanel_->title() != c.addPanelCaption) addPanel_->setTitle(c.addPanelCaption);
  if (pathEdit_->text() != c.pathField) pathEdit_->setText(c.pathField);
  if (nameEdit_->text() != c.nameField) nameEdit_->setText(c.nameField);
  addBtn_->setEnabled(c.addButtonEnabled);

  // Commands run to completion without returning to the event loop: paint what changed now.
  if (busy_ > 0 && isVisible()) {
    if (updateLog_->isVisible()) updateLog_->repaint();
    status_->repaint();
  }
}

// Expects session_ to be non-null; every caller first checks catalogue_, which exists only with a
// session.
void TQuarnelDataBasesForm::runCommand(const std::function<void()>& command) {
  // A name typed into the grid and not yet written would be lost when a command closes or
  // moves the catalogue; a refused one stops the command.
  run([&] {
    Table& t = session_->nxDatabaseOfDBTable;
    if (t.active()) {
      // When pending edits are refused the command is skipped, but run still redraws the state.
      if (!commitPendingEdits(t)) return;
      t.checkBrowseMode();  // a refusal is shown and ends the command
    }
    command();
  });
}

void TQuarnelDataBasesForm::run(const std::function<void()>& command) {
  // busy_ counts nested runs. A caught std::exception still reaches the decrement, and showState
  // always follows.
  ++busy_;
  try {
    command();
  } catch (const std::exception& e) {
    prompts().error(errorText(e));
  }
  --busy_;
  showState();
}

// ---------------------------------------------------------------------------------------
// Showing, activation and closing

void TQuarnelDataBasesForm::loadPlacement() { restoreFormPosition(*this, kFormName); }

void TQuarnelDataBasesForm::savePlacement() { saveFormPosition(*this, kFormName); }

// Restores placement, hides the working windows through the hook, then activates the catalogue
// inside run.
void TQuarnelDataBasesForm::FormActivate() {
  loadPlacement();
  if (hideWorkingWindows) hideWorkingWindows();
  if (catalogue_) run([this] { catalogue_->Activate(); });
}

void TQuarnelDataBasesForm::FormShow() {
  if (catalogue_) run([this] { catalogue_->Show(); });
}

// The catalogue is deactivated and redrawn before the placement is saved.
void TQuarnelDataBasesForm::FormDeactivate() {
  if (catalogue_) {
    catalogue_->Deactivate();
    showState();
  }
  savePlacement();
}

void TQuarnelDataBasesForm::ShowBackupStatus() {
  if (catalogue_) run([this] { catalogue_->ShowBackupStatus(); });
}

void TQuarnelDataBasesForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Shows from outside the application, such as a restore from the taskbar, are ignored; only the
  // program's own show counts.
  if (e->spontaneous()) return;
  shown_ = true;
  // A fresh show clears any lent flag left from before.
  lentToChild_ = false;
  FormShow();
  // A modal window is active from the moment it shows; the window system's activation may come
  // later or, without a window system, not at all.
  FormActivate();
}

void TQuarnelDataBasesForm::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  // shown_ keeps a second hide from deactivating twice.
  if (e->spontaneous() || !shown_) return;
  shown_ = false;
  // Catalogue moves no longer touch a window that is not shown.
  FormDeactivate();
}

bool TQuarnelDataBasesForm::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::WindowActivate:
      // Coming back from its own dialog is no new activation, so the flag is cleared and
      // FormActivate skipped; no activation is done while a command runs.
      if (lentToChild_)
        lentToChild_ = false;
      else if (busy_ == 0 && shown_)
        FormActivate();
      break;
    case QEvent::WindowDeactivate:
      // A box or dialog of this window's own commands takes the focus only for a moment.
      if (busy_ > 0 || ownedBy(QApplication::activeWindow(), this))
        lentToChild_ = true;
      else if (shown_)
        FormDeactivate();
      break;
    default: break;
  }
  return QDialog::event(e);
}

void TQuarnelDataBasesForm::closeEvent(QCloseEvent* e) {
  // Closing is never refused: a name typed into the grid is written when it can be, else
  // dropped.
  if (session_ && session_->nxDatabaseOfDBTable.active()) {
    Table& t = session_->nxDatabaseOfDBTable;
    try {
      // Pending edits are committed when possible, else discarded; an exception is shown and the
      // table's edit is cancelled.
      if (!commitPendingEdits(t)) discardPendingEdits(t);
      t.checkBrowseMode();
    } catch (const std::exception& ex) {
      prompts().error(errorText(ex));
      t.cancel();
    }
  }
  savePlacement();
  e->accept();
  QDialog::closeEvent(e);
}

void TQuarnelDataBasesForm::CloseBtnClick() {
  if (catalogue_) {
    // Hides the update log, so the next opening starts without it.
    catalogue_->updateLogVisible = false;
    showState();
  }
  savePlacement();
  // Ends the modal loop; the hide that follows deactivates the catalogue.
  done(Accepted);
}

void TQuarnelDataBasesForm::HelpClick() { helpService().showContext(kHelpContext); }

// ---------------------------------------------------------------------------------------
// Commands

void TQuarnelDataBasesForm::OpenDatabase1Click() {
  // Without a catalogue, Open reports that there are no databases to open; the other commands do
  // nothing.
  if (!catalogue_) {
    prompts().error(QString::fromLatin1(kNoDatabasesToOpen));
    return;
  }
  runCommand([this] { catalogue_->OpenSelectedDatabase(); });
}

void TQuarnelDataBasesForm::CreateDatabase1Click() {
  if (catalogue_) runCommand([this] { catalogue_->OpenAddPanel(true); });
}

void TQuarnelDataBasesForm::AddExistingDatabasetolist1Click() {
  if (catalogue_) runCommand([this] { catalogue_->OpenAddPanel(false); });
}

void TQuarnelDataBasesForm::Button1Click() {
  if (!catalogue_) return;
  runCommand([this] {
    // The title depends on CreateMode; an empty result means the dialog was cancelled and no
    // folder is chosen.
    const QString folder = chooseFolderDialog(
        this,
        catalogue_->CreateMode ? QStringLiteral("Folder of the new database")
                               : QStringLiteral("Folder of the existing database"),
        catalogue_->FolderDialogStart());
    if (!folder.isEmpty()) catalogue_->ChooseFolder(folder);
  });
}

void TQuarnelDataBasesForm::Button2Click() {
  if (!catalogue_) return;
  // Takes the name exactly as the edit shows it just before creating or adding.
  catalogue_->nameField = nameEdit_->text();
  runCommand([this] { catalogue_->CreateOrAddDatabase(); });
}

void TQuarnelDataBasesForm::EditDbNameBtnClick() {
  if (catalogue_) runCommand([this] { catalogue_->RenameSelectedDatabase(); });
}

void TQuarnelDataBasesForm::PackTablesClick() {
  if (catalogue_) runCommand([this] { catalogue_->PackDatabaseTables(); });
}

void TQuarnelDataBasesForm::RestructureDatabaseClick() {
  if (catalogue_) runCommand([this] { catalogue_->UpdateDatabaseStructure(); });
}

void TQuarnelDataBasesForm::FindDatabasesClick() {
  if (!catalogue_) return;
  runCommand([this] {
    catalogue_->updateLogVisible = false;
    showState();
    // The search starts in the template database folder; afterwards the back-up status is shown
    // again.
    TJvSearchFileMainForm search(appFolders().TemplateDbFolder, session_, this);
    execModal(search);
    catalogue_->ShowBackupStatus();
  });
}

bool TQuarnelDataBasesForm::BackupSelectedDatabase() {
  // done stays false without a catalogue, when pending edits are refused, or when run catches an
  // exception.
  bool done = false;
  if (catalogue_) runCommand([&] { done = catalogue_->BackupSelectedDatabase(); });
  return done;
}

void TQuarnelDataBasesForm::BackupDatabaseClick() { BackupSelectedDatabase(); }

void TQuarnelDataBasesForm::RestoreDatabaseClick() {
  if (!catalogue_) return;
  runCommand([this] {
    catalogue_->updateLogVisible = false;
    showState();
    // Uses the same restore hook the catalogue calls, with the selected row's path and name.
    catalogue_->hooks.restoreDatabase(catalogue_->selectedPath(), catalogue_->selectedName());
  });
}

void TQuarnelDataBasesForm::SaveBookmarkClick() {
  if (!session_) return;
  const Table& t = session_->nxDatabaseOfDBTable;
  // Only an active, non-empty table gives a bookmark; otherwise the earlier one is kept.
  if (t.active() && !t.isEmpty()) bookmark_ = t.bookmark();
}

void TQuarnelDataBasesForm::GotoBookmarkClick() {
  if (!session_) return;
  Table& t = session_->nxDatabaseOfDBTable;
  // Moves only to a bookmark the table still accepts. runCommand writes pending edits first, and
  // busy_ keeps the move from hiding the update log.
  if (t.active() && t.bookmarkValid(bookmark_)) runCommand([&] { t.gotoBookmark(bookmark_); });
}

}  // namespace quarnel
