/*
 * Provides the back-up, restore and database-search dialogs, each a thin view over a logic object:
 * DatabaseBackup, DatabaseRestore or DatabaseSearch. That object holds the texts, enabled flags,
 * status and waiting state, and it exists only when a session module can be found. Without one,
 * every command of the window is disabled. Each window's showState copies the logic's state into
 * the widgets. It runs after every command, and also during long steps through the repaint or
 * processEvents callbacks that the logic calls. The back-up and restore windows share BusyStep for
 * the wait cursor and StopWaiting for waits on another program's copy; while such a wait lasts,
 * they refuse Escape and Exit. The search window reads its options from an ini file in the
 * application's ini folder when it is built, and writes them back when it is destroyed.
 */
#include "app/DatabaseDialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>
#include <functional>

#include "app/ModalWindow.h"
#include "data/DatabaseMaintenance.h"
#include "data/Globals.h"
#include "data/SessionDataMod.h"
#include "platform/DatabaseFolder.h"
#include "widgets/StatusPanels.h"

namespace quarnel {

namespace {

// The dialogs' status bars have one panel.
constexpr int kStatusPanel = 0;

// Takes the session in order: the one given, then the catalogue's, then the run's module. The
// result is null only when all three are missing.
TSessionDataMod* sessionOf(DatabaseCatalogue* catalogue, TSessionDataMod* session) {
  if (session) return session;
  if (catalogue) return &catalogue->session();
  return sessionDataMod();
}

// Auto-default is off, so Enter does not press whichever of these buttons last had the focus.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// A read-only folder field on yellow.
QLineEdit* folderField(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  QPalette pal = e->palette();
  // Paints the field's background yellow, leaving the text colour unchanged.
  pal.setColor(QPalette::Base, Qt::yellow);
  e->setPalette(pal);
  return e;
}

void setTextIfChanged(QLineEdit* e, const QString& text) {
  // Writes only when the text differs, so the many showState calls of a long step cause no
  // needless updates of an unchanged field.
  if (e->text() != text) e->setText(text);
}

void setTextIfChanged(QLabel* l, const QString& text) {
  if (l->text() != text) l->setText(text);
}

void setStatus(StatusPanels* bar, const QString& text) {
  // Writes to the single status panel only when its text changes, for the same reason as
  // setTextIfChanged.
  if (bar->text(kStatusPanel) != text) bar->setText(kStatusPanel, text);
}

// Shows the wait cursor while a long step runs; afterwards, also when the step throws, the
// cursor is restored and the window shows the outcome.
class BusyStep {
 public:
  explicit BusyStep(std::function<void()> after) : after_(std::move(after)) {
    // The wait cursor is pushed here and popped in the destructor, so each BusyStep must leave
    // scope on the same thread that created it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyStep() {
    // The cursor is restored before after_ runs, so the final showState, including one reached
    // through an exception, shows the outcome under the normal cursor.
    QApplication::restoreOverrideCursor();
    after_();
  }
  BusyStep(const BusyStep&) = delete;
  BusyStep& operator=(const BusyStep&) = delete;

 private:
  std::function<void()> after_;
};

// The Help and Exit row and the status line of the back-up and restore windows; returns Exit.
QPushButton* addFooter(QWidget* window, QVBoxLayout* layout, StatusPanels** status) {
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(button(QStringLiteral("Help"), QStringLiteral("HelpBtn"), window));
  auto* exit = button(QStringLiteral("Exit"), QStringLiteral("ExitBtn"), window);
  bottom->addWidget(exit);
  layout->addLayout(bottom);
  *status = new StatusPanels(window);
  (*status)->setObjectName(QStringLiteral("StatusBar1"));
  (*status)->addPanel();
  layout->addWidget(*status);
  // The window takes the size of its contents and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  return exit;
}

}  // namespace

// The "Stop Waiting" button of the back-up and restore windows, shown while their copy waits
// for another program's copy of the same database. Meanwhile the window's events go through,
// so the button can be pressed; the other buttons are disabled and the window stays open.
class StopWaiting {
 public:
  StopWaiting(QWidget* parent, QBoxLayout* row)
      : button_(button(QStringLiteral("Stop Waiting"), QStringLiteral("StopWaitingBtn"), parent)) {
    // The button is hidden until show(true) is called.
    button_->hide();
    row->addWidget(button_);
    // A press is only recorded here; the copy notices it at its next keepWaiting call.
    QObject::connect(button_, &QPushButton::clicked, button_, [this] { pressed_ = true; });
  }
  // Before a copy starts.
  void reset() { pressed_ = false; }
  // Asked by the copy between its looks.
  bool keepWaiting() {
    // Handling events here lets the button's click, and repaints, get through while the copy
    // waits; after a press it returns false, which ends the wait.
    QCoreApplication::processEvents();
    return !pressed_;
  }
  // The window shows the copy's state: while it waits, the button and a cursor that invites
  // clicking it.
  void show(bool waiting) {
    // A hidden button means the window is not waiting, so equal states return early. For example,
    // waiting true with a visible button gives true != false and nothing changes.
    if (waiting != button_->isHidden()) return;
    button_->setVisible(waiting);
    // While waiting, the busy cursor replaces the wait cursor that BusyStep set, showing that the
    // window still takes clicks.
    QApplication::changeOverrideCursor(waiting ? Qt::BusyCursor : Qt::WaitCursor);
  }
  QPushButton* widget() const { return button_; }

 private:
  QPushButton* button_;
  bool pressed_ = false;
};

// ---------------------------------------------------------------------------------------
// Back-up window

TCopyTablesForm::TCopyTablesForm(const QString& databaseFolder, const QString& databaseName,
                                 DatabaseCatalogue* catalogue, TSessionDataMod* session,
                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("CopyTablesForm"));
  setWindowTitle(QStringLiteral("Back-up Quarnel Database"));

  auto* layout = new QVBoxLayout(this);
  auto* where = new QGroupBox(QStringLiteral("1. Select location for back-up:"), this);
  auto* whereLayout = new QVBoxLayout(where);
  // The caption reads on into the folder the data goes to; the previous back-up (a line shown
  // only when there is one) and its date follow.
  whereLayout->addWidget(new QLabel(QStringLiteral("Backed up data to:"), where));
  auto* folderRow = new QHBoxLayout;
  folderEdit_ = folderField(QStringLiteral("BackupFolderEdit"), where);
  folderEdit_->setMinimumWidth(360);
  browseBtn_ = button(QStringLiteral("Browse to Folder"), QStringLiteral("BrowseBtn"), where);
  folderRow->addWidget(folderEdit_, 1);
  folderRow->addWidget(browseBtn_);
  whereLayout->addLayout(folderRow);
  previousLabel_ = new QLabel(where);
  previousLabel_->setObjectName(QStringLiteral("PreviousBackupLabel"));
  previousLabel_->hide();
  whereLayout->addWidget(previousLabel_);
  lastBackupLabel_ = new QLabel(QStringLiteral("Last Backup: None"), where);
  lastBackupLabel_->setObjectName(QStringLiteral("LastBackupLabel"));
  whereLayout->addWidget(lastBackupLabel_);
  layout->addWidget(where);

  auto* run = new QGroupBox(QStringLiteral("2. Click button to back-up data:"), this);
  auto* runLayout = new QHBoxLayout(run);
  backupBtn_ = button(QStringLiteral("Back-up Data"), QStringLiteral("BackupBtn"), run);
  newBackupBtn_ = button(QStringLiteral("New Back-up"), QStringLiteral("NewBackupBtn"), run);
  createFolderBtn_ =
      button(QStringLiteral("Create New Folder"), QStringLiteral("CreateFolderBtn"), run);
  runLayout->addWidget(backupBtn_);
  runLayout->addWidget(newBackupBtn_);
  runLayout->addWidget(createFolderBtn_);
  stopWaiting_ = std::make_unique<StopWaiting>(run, runLayout);
  layout->addWidget(run);

  exitBtn_ = addFooter(this, layout, &status_);

  // Without a session, backup_ stays null, and showState disables every command except Exit.
  if (TSessionDataMod* s = sessionOf(catalogue, session)) {
    backup_ = std::make_unique<DatabaseBackup>(*s, catalogue, databaseFolder, databaseName);
    // The logic calls repaint during a back-up, so its progress and waiting state reach the window
    // before BackupData returns.
    backup_->repaint = [this] { showState(); };
    backup_->wait.keepWaiting = [this] { return stopWaiting_->keepWaiting(); };
  }
  connect(browseBtn_, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
  connect(createFolderBtn_, &QPushButton::clicked, this, [this] { CreateFolderBtnClick(); });
  connect(newBackupBtn_, &QPushButton::clicked, this, [this] { NewBackupBtnClick(); });
  connect(backupBtn_, &QPushButton::clicked, this, [this] { BackupBtnClick(); });
  connect(exitBtn_, &QPushButton::clicked, this, [this] { ExitBtnClick(); });
  showState();
}

TCopyTablesForm::~TCopyTablesForm() = default;

QString TCopyTablesForm::statusText() const { return status_->text(kStatusPanel); }

void TCopyTablesForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, for example on restoring from minimized;
  // only a show made by the program runs FormShow and the logic's Show.
  if (!e->spontaneous()) FormShow();
}

void TCopyTablesForm::showState() {
  if (!backup_) {
    for (QPushButton* b : {browseBtn_, backupBtn_, newBackupBtn_, createFolderBtn_})
      b->setEnabled(false);
    return;
  }
  const DatabaseBackup& b = *backup_;
  const bool waiting = b.wait.waiting;
  setTextIfChanged(folderEdit_, b.backupFolder);
  setTextIfChanged(previousLabel_, b.previousBackupLabel);
  // The previous-back-up line is shown only when its text is not empty.
  previousLabel_->setVisible(!b.previousBackupLabel.isEmpty());
  setTextIfChanged(lastBackupLabel_, b.lastBackupLabel);
  backupBtn_->setEnabled(b.backupEnabled && !waiting);
  newBackupBtn_->setEnabled(b.newBackupEnabled && !waiting);
  // While waiting, every command except Stop Waiting is disabled, Exit included.
  for (QPushButton* other : {browseBtn_, createFolderBtn_, exitBtn_}) other->setEnabled(!waiting);
  stopWaiting_->show(waiting);
  setStatus(status_, b.status);
}

void TCopyTablesForm::reject() {
  // Escape or a close request is refused while a copy waits, since the wait loop is still running
  // inside this window.
  if (!backup_ || !backup_->wait.waiting) QDialog::reject();
}

QPushButton* TCopyTablesForm::stopWaitingButton() const { return stopWaiting_->widget(); }

void TCopyTablesForm::FormShow() {
  if (backup_) backup_->Show();
  showState();
}

void TCopyTablesForm::BrowseBtnClick() {
  if (!backup_) return;
  // BrowseToFolder is told first, then the chooser opens at the current back-up folder; cancelling
  // it returns an empty string, which leaves the folder as it was.
  backup_->BrowseToFolder();
  const QString folder =
      chooseFolderDialog(this, QStringLiteral("Browse to Folder"), backup_->backupFolder);
  // The chosen path is stored with the platform's separators, for example C:/Data becomes C:\Data
  // on Windows.
  if (!folder.isEmpty()) backup_->SetBackupFolder(QDir::toNativeSeparators(folder));
  showState();
}

void TCopyTablesForm::CreateFolderBtnClick() {
  if (!backup_) return;
  // The chooser for a new folder starts where the logic says, and may differ from the current
  // back-up folder.
  const QString folder = chooseFolderDialog(this, QStringLiteral("Create New Folder"),
                                            backup_->NewFolderDialogStart());
  if (!folder.isEmpty()) backup_->SetBackupFolder(QDir::toNativeSeparators(folder));
  showState();
}

void TCopyTablesForm::NewBackupBtnClick() {
  if (backup_) backup_->NewBackup();
  showState();
}

void TCopyTablesForm::BackupBtnClick() {
  if (!backup_) return;
  // Clears a press left over from an earlier wait, so the new copy does not stop at its first
  // look.
  stopWaiting_->reset();
  // The BusyStep lives until BackupData returns or throws; then the cursor is restored and
  // showState shows the outcome.
  const BusyStep busy([this] { showState(); });
  backup_->BackupData();
}

// The dialog's result is Accepted only when the logic reports a back-up made during this opening;
// callers read it as that answer.
void TCopyTablesForm::ExitBtnClick() { done(backup_ && backup_->BackupDone ? Accepted : Rejected); }

// ---------------------------------------------------------------------------------------
// Restore window

TRecoverTablesForm::TRecoverTablesForm(const QString& databaseFolder, const QString& databaseName,
                                       DatabaseCatalogue* catalogue, TSessionDataMod* session,
                                       QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("RecoverTablesForm"));
  setWindowTitle(QStringLiteral("Restore Quarnel Database"));

  auto* layout = new QVBoxLayout(this);
  warning_ = new QLabel(
      QStringLiteral("Error!  The Database selected has never been backed-up by Quarnel"), this);
  warning_->setObjectName(QStringLiteral("WarningLabel"));
  QPalette red = warning_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  warning_->setPalette(red);
  warning_->hide();
  layout->addWidget(warning_);

  auto* what = new QGroupBox(QStringLiteral("1. Database to restore:"), this);
  auto* whatLayout = new QVBoxLayout(what);
  whatLayout->addWidget(new QLabel(QStringLiteral("Restored data from:"), what));
  restoreLabel_ =
      new QLabel(QStringLiteral("The Database selected has never been backed-up by Quarnel"), what);
  restoreLabel_->setObjectName(QStringLiteral("RestoreLabel"));
  whatLayout->addWidget(restoreLabel_);
  folderEdit_ = folderField(QStringLiteral("RestoreFolderEdit"), what);
  folderEdit_->setText(QStringLiteral("None"));
  folderEdit_->setMinimumWidth(360);
  whatLayout->addWidget(folderEdit_);
  lastBackup_ = new QLabel(QStringLiteral("Last Back-up: None"), what);
  lastBackup_->setObjectName(QStringLiteral("LastBackupLabel"));
  whatLayout->addWidget(lastBackup_);
  layout->addWidget(what);

  auto* run = new QGroupBox(QStringLiteral("2. Click button to Restore data:"), this);
  auto* runLayout = new QHBoxLayout(run);
  restoreBtn_ = button(QStringLiteral("Restore Database"), QStringLiteral("RestoreBtn"), run);
  runLayout->addWidget(restoreBtn_);
  stopWaiting_ = std::make_unique<StopWaiting>(run, runLayout);
  runLayout->addStretch(1);
  layout->addWidget(run);

  exitBtn_ = addFooter(this, layout, &status_);

  if (TSessionDataMod* s = sessionOf(catalogue, session)) {
    restore_ = std::make_unique<DatabaseRestore>(*s, catalogue, databaseFolder, databaseName);
    restore_->repaint = [this] { showState(); };
    restore_->wait.keepWaiting = [this] { return stopWaiting_->keepWaiting(); };
  }
  connect(restoreBtn_, &QPushButton::clicked, this, [this] { RestoreBtnClick(); });
  connect(exitBtn_, &QPushButton::clicked, this, [this] { ExitBtnClick(); });
  showState();
}

TRecoverTablesForm::~TRecoverTablesForm() = default;

QString TRecoverTablesForm::statusText() const { return status_->text(kStatusPanel); }

void TRecoverTablesForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous showings, such as a restore from minimized, run neither FormShow nor FormActivate.
  if (e->spontaneous()) return;
  FormShow();
  // A modal window is active from the moment it shows; its activation event may come late or,
  // without a window system, not at all.
  FormActivate();
}

bool TRecoverTablesForm::event(QEvent* e) {
  // Each activation tells the logic again. At opening, Activate can thus run twice: once from
  // showEvent and once when the activation event arrives.
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TRecoverTablesForm::showState() {
  if (!restore_) {
    // Without a session, only Restore is disabled here; Exit stays enabled from the start.
    restoreBtn_->setEnabled(false);
    return;
  }
  const DatabaseRestore& r = *restore_;
  const bool waiting = r.wait.waiting;
  // The red warning follows the logic's flag.
  warning_->setVisible(r.warningVisible);
  setTextIfChanged(restoreLabel_, r.restoreLabel);
  setTextIfChanged(folderEdit_, r.backupFolder);
  setTextIfChanged(lastBackup_, r.lastBackupText);
  restoreBtn_->setEnabled(r.restoreEnabled && !waiting);
  // Exit is disabled only while waiting; Escape is refused in reject at the same time.
  exitBtn_->setEnabled(!waiting);
  stopWaiting_->show(waiting);
  setStatus(status_, r.status);
}

void TRecoverTablesForm::reject() {
  // Closing is refused while a copy waits, as in the back-up window.
  if (!restore_ || !restore_->wait.waiting) QDialog::reject();
}

QPushButton* TRecoverTablesForm::stopWaitingButton() const { return stopWaiting_->widget(); }

void TRecoverTablesForm::FormShow() {
  if (restore_) restore_->Show();
  showState();
}

void TRecoverTablesForm::FormActivate() {
  // Activation refreshes the logic's view of the selected database, then shows the result.
  if (restore_) restore_->Activate();
  showState();
}

void TRecoverTablesForm::RestoreBtnClick() {
  if (!restore_) return;
  // Clears a Stop Waiting press left over from an earlier wait.
  stopWaiting_->reset();
  // Restores the cursor and shows the final state when RestoreDatabase returns or throws.
  const BusyStep busy([this] { showState(); });
  restore_->RestoreDatabase();
}

void TRecoverTablesForm::ExitBtnClick() {
  // Accepted only when the logic reports a restore made during this opening.
  done(restore_ && restore_->RestoreDone ? Accepted : Rejected);
}

// ---------------------------------------------------------------------------------------
// Search window

TJvSearchFileMainForm::TJvSearchFileMainForm(const QString& skipFolder, TSessionDataMod* session,
                                             QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("JvSearchFileMainForm"));
  setWindowTitle(QStringLiteral("Search for Quarnel Databases"));

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* dirRow = new QHBoxLayout;
  directory_ = new QLineEdit(this);
  directory_->setObjectName(QStringLiteral("DirectoryEdit"));
  browseBtn_ = button(QStringLiteral("..."), QStringLiteral("BrowseDirectoryBtn"), this);
  // The browse button is as wide as its caption plus 24 pixels.
  browseBtn_->setFixedWidth(browseBtn_->fontMetrics().horizontalAdvance(QStringLiteral("...")) +
                            24);
  dirRow->addWidget(directory_, 1);
  dirRow->addWidget(browseBtn_);
  auto* dirLabel = new QLabel(QStringLiteral("&Directory:"), this);
  dirLabel->setBuddy(directory_);
  form->addRow(dirLabel, dirRow);
  // The search always looks for the database file itself; the field only shows it.
  mask_ = new QLineEdit(DatabaseFolder::kFileName, this);
  mask_->setObjectName(QStringLiteral("FileMaskEdit"));
  mask_->setReadOnly(true);
  auto* maskLabel = new QLabel(QStringLiteral("&File mask:"), this);
  maskLabel->setBuddy(mask_);
  form->addRow(maskLabel, mask_);
  layout->addLayout(form);

  // Options the window keeps but never shows, at their defaults until the settings file says
  // otherwise.
  recursive_ = new QCheckBox(QStringLiteral("&Recursive"), this);
  recursive_->setObjectName(QStringLiteral("RecursiveCheck"));
  // Recursive starts checked and is disabled; the settings file can still change its checked
  // state.
  recursive_->setChecked(true);
  recursive_->setEnabled(false);
  textFilter_ = new QComboBox(this);
  textFilter_->setObjectName(QStringLiteral("TextFilterCombo"));
  textFilter_->setEditable(true);
  withText_ = new QRadioButton(QStringLiteral("&With text:"), this);
  withText_->setObjectName(QStringLiteral("WithTextRadio"));
  withoutText_ = new QRadioButton(QStringLiteral("With&out text:"), this);
  withoutText_->setObjectName(QStringLiteral("WithoutTextRadio"));
  withoutText_->setChecked(true);
  clearList_ = new QCheckBox(QStringLiteral("C&lear list before search"), this);
  clearList_->setObjectName(QStringLiteral("ClearListCheck"));
  clearList_->setChecked(true);
  skipDuplicates_ = new QCheckBox(QStringLiteral("Skip d&uplicates"), this);
  skipDuplicates_->setObjectName(QStringLiteral("SkipDuplicatesCheck"));
  skipDuplicates_->setChecked(true);
  // These option controls stay hidden, but they still carry the settings between the ini file and
  // the search logic.
  for (QWidget* hidden : std::initializer_list<QWidget*>{recursive_, textFilter_, withText_,
                                                         withoutText_, clearList_, skipDuplicates_})
    hidden->hide();

  auto* buttons = new QHBoxLayout;
  startBtn_ = button(QStringLiteral("&Start Search"), QStringLiteral("btnSearch"), this);
  // Enter starts the search.
  startBtn_->setDefault(true);
  cancelBtn_ = button(QStringLiteral("&Cancel Search"), QStringLiteral("btnCancel"), this);
  buttons->addWidget(startBtn_);
  buttons->addWidget(cancelBtn_);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  found_ = new QPlainTextEdit(this);
  found_->setObjectName(QStringLiteral("FoundList"));
  found_->setReadOnly(true);
  found_->setLineWrapMode(QPlainTextEdit::NoWrap);
  found_->setMinimumSize(520, 220);
  layout->addWidget(found_, 1);

  auto* counters = new QHBoxLayout;
  foundCount_ = new QLineEdit(QStringLiteral("0"), this);
  foundCount_->setObjectName(QStringLiteral("DatabasesFoundEdit"));
  foundCount_->setReadOnly(true);
  addedCount_ = new QLineEdit(QStringLiteral("0"), this);
  addedCount_->setObjectName(QStringLiteral("DatabasesAddedEdit"));
  addedCount_->setReadOnly(true);
  counters->addWidget(new QLabel(QStringLiteral("Databases found:"), this));
  counters->addWidget(foundCount_);
  counters->addWidget(new QLabel(QStringLiteral("Databases Added:"), this));
  counters->addWidget(addedCount_);
  counters->addStretch(1);
  closeBtn_ = button(QStringLiteral("Close Search Dialog"), QStringLiteral("CloseBtn"), this);
  counters->addWidget(closeBtn_);
  layout->addLayout(counters);

  status_ = new StatusPanels(this);
  status_->setObjectName(QStringLiteral("StatusBar1"));
  status_->addPanel();
  layout->addWidget(status_);

  // Uses the given session, or else the run's module; without either, search_ stays null, and
  // showState disables Start, Cancel and browsing and shows Ready.
  if (TSessionDataMod* s = session ? session : sessionDataMod()) {
    search_ = std::make_unique<DatabaseSearch>(*s, skipFolder);
    // The search calls this while it walks the folder tree, so the counts and the list update as
    // the walk goes on.
    search_->processEvents = [this] {
      showState();
      // Lets the Cancel button and repaints through while the tree is walked.
      QCoreApplication::processEvents();
    };
  }
  connect(browseBtn_, &QPushButton::clicked, this, [this] { BrowseDirectoryClick(); });
  connect(startBtn_, &QPushButton::clicked, this, [this] { btnSearchClick(); });
  connect(cancelBtn_, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(closeBtn_, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
  // textEdited fires only when the user types, not on setText, so FormCreate's own setText does
  // not count as a change; BrowseDirectoryClick calls OptionsChange itself.
  connect(directory_, &QLineEdit::textEdited, this, [this] { OptionsChange(); });
  for (QCheckBox* box : {recursive_, clearList_, skipDuplicates_})
    connect(box, &QCheckBox::toggled, this, [this] { OptionsChange(); });
  connect(withText_, &QRadioButton::toggled, this, [this] { OptionsChange(); });
  connect(textFilter_, &QComboBox::editTextChanged, this, [this] { OptionsChange(); });
  FormCreate();
}

// The options are saved when the window is destroyed, whatever way it was closed.
TJvSearchFileMainForm::~TJvSearchFileMainForm() { saveSettings(); }

QString TJvSearchFileMainForm::settingsPath() const {
  const QString ini = appFolders().IniFolder;
  // An empty ini folder gives an empty path, and the window then neither loads nor saves settings.
  return ini.isEmpty() ? QString() : withTrailingSlash(ini) + QLatin1String(kSettingsFile);
}

void TJvSearchFileMainForm::FormCreate() {
  // The search starts at the home folder unless the settings file names another.
  QString root = QDir::homePath();
  if (const QString path = settingsPath(); !path.isEmpty()) {
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Settings/JvSearchFileMainForm"));
    root = ini.value(QStringLiteral("Directory"), root).toString();
    // A key missing from the file keeps the control's current state, that is, its constructor
    // default.
    const auto flag = [&ini](const char* key, QAbstractButton* control) {
      control->setChecked(ini.value(QLatin1String(key), control->isChecked()).toBool());
    };
    flag("Recursive", recursive_);
    flag("ClearList", clearList_);
    flag("SkipDuplicates", skipDuplicates_);
    // WithText false or missing checks the without-text choice, so exactly one of the pair is
    // checked.
    if (ini.value(QStringLiteral("WithText"), false).toBool())
      withText_->setChecked(true);
    else
      withoutText_->setChecked(true);
    textFilter_->addItems(ini.value(QStringLiteral("TextFilterHistory")).toStringList());
    textFilter_->setEditText(ini.value(QStringLiteral("TextFilter")).toString());
  }
  directory_->setText(root);
  // The logic gets the same root that the field shows.
  if (search_) search_->rootFolder = root;
  // The options loaded are passed to the logic, and OptionsChanged follows, so its enabled flags
  // match them before the first showState.
  takeOptions();
  if (search_) search_->OptionsChanged();
  showState();
}

// Copies the hidden controls into the logic; the history is every item of the combo box, in order.
void TJvSearchFileMainForm::takeOptions() {
  if (!search_) return;
  DatabaseSearch& s = *search_;
  s.recursive = recursive_->isChecked();
  s.clearListBeforeSearch = clearList_->isChecked();
  s.skipDuplicates = skipDuplicates_->isChecked();
  s.withText = withText_->isChecked();
  s.textFilter = textFilter_->currentText();
  QStringList history;
  for (int i = 0; i < textFilter_->count(); ++i) history << textFilter_->itemText(i);
  s.textFilterHistory = history;
}

void TJvSearchFileMainForm::saveSettings() const {
  const QString path = settingsPath();
  if (path.isEmpty()) return;
  QSettings ini(path, QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("Settings/JvSearchFileMainForm"));
  ini.setValue(QStringLiteral("Directory"), directory_->text());
  ini.setValue(QStringLiteral("FileMask"), mask_->text());
  ini.setValue(QStringLiteral("Recursive"), recursive_->isChecked());
  ini.setValue(QStringLiteral("ClearList"), clearList_->isChecked());
  ini.setValue(QStringLiteral("SkipDuplicates"), skipDuplicates_->isChecked());
  ini.setValue(QStringLiteral("WithText"), withText_->isChecked());
  ini.setValue(QStringLiteral("TextFilter"), textFilter_->currentText());
  // The history is saved from the logic, which includes what the last search left, not from the
  // combo box; without a logic, an empty list is saved.
  ini.setValue(QStringLiteral("TextFilterHistory"),
               search_ ? search_->textFilterHistory : QStringList());
}

QString TJvSearchFileMainForm::foundText() const { return found_->toPlainText(); }
QString TJvSearchFileMainForm::statusText() const { return status_->text(kStatusPanel); }

void TJvSearchFileMainForm::showState() {
  if (!search_) {
    for (QPushButton* b : {startBtn_, cancelBtn_, browseBtn_}) b->setEnabled(false);
    setStatus(status_, QStringLiteral("Ready"));
    return;
  }
  const DatabaseSearch& s = *search_;
  // Found paths are shown one per line; the text is replaced only when the joined list differs.
  const QString list = s.found.join(QLatin1Char('\n'));
  if (found_->toPlainText() != list) found_->setPlainText(list);
  setTextIfChanged(foundCount_, QString::number(s.databasesFound));
  setTextIfChanged(addedCount_, QString::number(s.databasesAdded));
  startBtn_->setEnabled(s.startEnabled);
  cancelBtn_->setEnabled(s.cancelEnabled);
  closeBtn_->setEnabled(s.closeEnabled);
  // Browsing is disabled and the directory is read-only while a search runs, so the root cannot
  // change under it.
  browseBtn_->setEnabled(!s.running());
  directory_->setReadOnly(s.running());
  setStatus(status_, s.status);
}

void TJvSearchFileMainForm::OptionsChange() {
  if (!search_) return;
  search_->OptionsChanged();
  showState();
}

void TJvSearchFileMainForm::BrowseDirectoryClick() {
  const QString folder =
      chooseFolderDialog(this, QStringLiteral("Search for Quarnel Databases"), directory_->text());
  if (folder.isEmpty()) return;
  directory_->setText(QDir::toNativeSeparators(folder));
  OptionsChange();
}

void TJvSearchFileMainForm::btnSearchClick() {
  // The events handled during a search can deliver another Start click; a running search ignores
  // it.
  if (!search_ || search_->running()) return;
  // The directory text is taken as typed, even when no browse has confirmed it.
  search_->rootFolder = directory_->text();
  takeOptions();
  const BusyStep busy([this] { showState(); });
  search_->StartSearch();
  // The filter's history as the search left it.
  for (const QString& text : search_->textFilterHistory)
    if (textFilter_->findText(text) < 0) textFilter_->addItem(text);
}

void TJvSearchFileMainForm::btnCancelClick() {
  // Cancelling only tells the logic; the search stops at its own next look, and showState shows
  // the state meanwhile.
  if (search_) search_->CancelSearch();
  showState();
}

void TJvSearchFileMainForm::CloseBtnClick() {
  if (search_) {
    // Closing while the tree is still walked would free the window under the search.
    if (search_->running()) return;
    // The logic is told first, while the window still exists.
    search_->CloseSearchDialog();
  }
  // closing_ lets FormCloseQuery pass without asking the logic again.
  closing_ = true;
  done(Accepted);
}

bool TJvSearchFileMainForm::FormCloseQuery() const {
  // After Close, or with no logic, the window may always close.
  if (closing_ || !search_) return true;
  // Otherwise closing needs both an idle search and the logic's consent.
  return !search_->running() && search_->CanClose();
}

void TJvSearchFileMainForm::reject() {
  // Escape goes through the same check as the title-bar close.
  if (FormCloseQuery()) QDialog::reject();
}

void TJvSearchFileMainForm::closeEvent(QCloseEvent* e) {
  // A refused close is ignored, which keeps the window open.
  if (FormCloseQuery())
    QDialog::closeEvent(e);
  else
    e->ignore();
}

}  // namespace quarnel
