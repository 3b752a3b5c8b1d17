/*
 * The main window: it builds the header band, the command buttons and the menus, and it keeps nine
 * hidden report-setting texts and five check marks under a current-user registry key. The
 * constructor builds the widgets and then loads that stored state. FormCreate then checks the
 * installed folders, seeds the user's folders, restores the placement and arms the session data
 * module. The module is made later: after the first paint, or on the first call to session().
 * OpenDatabaseTables and CloseDatabaseTables switch the database-dependent commands and the status
 * bar together, and FormDestroy saves the stored state only after a completed FormCreate.
 */
#include "app/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QSplashScreen>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/CatalogueForm.h"
#include "app/CostIndexingForm.h"
#include "app/FolderCopy.h"
#include "app/GisInOutForm.h"
#include "app/HelpPages.h"
#include "app/ImportExportForm.h"
#include "app/MineDataForm.h"
#include "app/MineModelForm.h"
#include "app/ModalWindow.h"
#include "app/OptionsForms.h"
#include "app/Placement.h"
#include "app/ProjectForm.h"
#include "app/RaveReportForm.h"
#include "app/Registry.h"
#include "app/SetupForm.h"
#include "app/UpdateForm.h"
#include "data/AppState.h"
#include "data/DatabaseTables.h"
#include "data/FormPosition.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SampleDatabases.h"
#include "data/SessionDataMod.h"
#include "platform/Dataset.h"
#include "platform/Prompt.h"
#include "reports/DCFCalForm.h"
#include "reports/SummarySetupForm.h"
#include "widgets/StatusPanels.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// Starting texts of the hidden fields: entry i goes to Edit[i], whose object name is Edit{i+1}.
// loadStoredState replaces each one with its stored text when the registry holds one.
const char* const kEditDefaults[9] = {"None", "0.75", "2.0", "0.5",  "0.5",
                                      "0.5",  "0.5",  "26",  "Arial"};

// The header band, blue shading to lighter blue from left to right. Painted here rather than
// through a style sheet, which would cost the start-up a style of its own.
class GradientHeader : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  // The gradient runs from x 0 to the current width, so it always spans the whole band. The frame
  // is drawn after the fill so that it stays visible on top of it.
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    QLinearGradient shade(0, 0, width(), 0);
    shade.setColorAt(0, QColor(0x1f, 0x3a, 0x5f));
    shade.setColorAt(1, QColor(0x3d, 0x6b, 0x99));
    p.fillRect(rect(), shade);
    QFrame::paintEvent(e);
  }
};

// Does nothing for a null window. Raising and activating as well as showing also brings an already
// visible window to the front.
void showWindow(QWidget* w) {
  if (!w) return;
  w->show();
  w->raise();
  w->activateWindow();
}

// hide follows close so the window is out of sight even when its close handling refuses the close,
// which leaves the window shown.
void closeAndHide(QWidget* w) {
  if (!w) return;
  w->close();
  w->hide();
}

}  // namespace

// Every folder is derived from the running program's file. The fields are given in the struct's
// order: common data folder, documents folder, program file, then the data folders searched.
StartupEnvironment StartupEnvironment::fromSystem() {
  const QString program = runningProgramFile();
  return {quarnel::commonAppDataFolder(program), personalDocumentsFolder(), program,
          dataFolderCandidates(program)};
}

// The lines are joined with "\r". For example, message M and folder F with no search list give
// "M\rMissing: F". Each searched folder adds an indented line, and the install advice comes after
// them. Only the SQL folder check passes a non-empty list.
QString installedFolderMissingText(const char* message, const QString& folder,
                                   const QStringList& programDataFolders) {
  QString text = QString::fromLatin1(message) + QStringLiteral("\rMissing: ") +
                 QDir::toNativeSeparators(folder);
  // The SQL texts are checked first: missing, the program's data is nowhere it looked.
  if (programDataFolders.isEmpty()) return text;
  text += QStringLiteral("\rThe program's data (Quillmere/Quarnel/) was looked for in:");
  for (const QString& f : programDataFolders)
    text += QStringLiteral("\r  ") + QDir::toNativeSeparators(f);
  return text + QStringLiteral(
                    "\rInstall Quarnel (bash setup.sh run), or name the folder holding "
                    "Quillmere/Quarnel/ in XDG_DATA_DIRS.");
}

// --- Building ------------------------------------------------------------------------------

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  // The object name doubles as the placement entry that applyStoredPosition and savePosition read
  // and write.
  setObjectName(QString::fromLatin1(kPositionName));
  setWindowTitle(QStringLiteral("Quarnel --"));
  // Default factory, kept in a member so it can be replaced before the session is made.
  // makeSession calls it at most once.
  createSession = [] { return std::make_unique<TSessionDataMod>(); };
  // buildWidgets must come first, because loadStoredState reads the Edit fields and actions it
  // creates and uses their current values as defaults.
  buildWidgets();
  loadStoredState();
}

// FormDestroy guards itself with destroyed_, so an earlier explicit call makes this one do
// nothing.
TMainForm::~TMainForm() { FormDestroy(); }

// A null menu puts the action on the menu bar itself. A null handler leaves it unconnected, which
// is how the inert items below are made. The object name is also the prefix of the registry values
// for checked state.
QAction* TMainForm::addCommand(QMenu* menu, const QString& caption, const char* name,
                               void (TMainForm::*handler)()) {
  QAction* a = menu ? menu->addAction(caption) : menuBar()->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  return a;
}

// Unlike addCommand, the handler is connected unconditionally and called through a member pointer,
// so a handler must always be given.
QPushButton* TMainForm::addButton(const QString& caption, const QString& hint, const char* name,
                                  void (TMainForm::*handler)()) {
  auto* b = new QPushButton(caption, this);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setMinimumSize(170, 46);
  QFont f = b->font();
  f.setPointSizeF(f.pointSizeF() * 1.15);
  f.setBold(true);
  b->setFont(f);
  connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  return b;
}

void TMainForm::buildWidgets() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new GradientHeader(central);
  header->setObjectName(QStringLiteral("HeaderPanel"));
  QPalette headerText = header->palette();
  headerText.setColor(QPalette::WindowText, Qt::white);
  header->setPalette(headerText);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(18, 12, 18, 12);
  auto* title = new QLabel(QStringLiteral("Quarnel"), header);
  title->setObjectName(QStringLiteral("TitleLabel"));
  QFont tf = title->font();
  tf.setPointSizeF(tf.pointSizeF() * 2.2);
  tf.setBold(true);
  title->setFont(tf);
  auto* subtitle = new QLabel(QStringLiteral("Valuation of coal deposits"), header);
  subtitle->setObjectName(QStringLiteral("SubtitleLabel"));
  headerLayout->addWidget(title);
  headerLayout->addWidget(subtitle);
  layout->addWidget(header);

  DatabasesBtn = addButton(QStringLiteral("Databases"),
                           QStringLiteral("Mine Models, Taxes, Haul Cost, and Equipment"),
                           "DatabasesBtn", &TMainForm::DatabasesBtnClick);
  ProjectsBtn = addButton(QStringLiteral("Projects"), QStringLiteral("Coal Resource Projects"),
                          "ProjectsBtn", &TMainForm::ProjectsBtnClick);
  MineModelsBtn = addButton(QStringLiteral("Mine Models"),
                            QStringLiteral("Develop, edit, and view mine models"), "MineModelsBtn",
                            &TMainForm::MineModelsBtnClick);
  MineModelsBtn2 = addButton(QStringLiteral("Mine Models"),
                             QStringLiteral("Develop, edit, and view mine models"),
                             "MineModelsBtn2", &TMainForm::MineModelsBtnClick);
  // It is never added to the grid, yet SetDatabaseCommandsEnabled still switches it with the
  // others.
  MineModelsBtn2->setVisible(false);  // placed out of sight
  ReportsBtn =
      addButton(QStringLiteral("Reports"), QStringLiteral("View/Print mine or project reports"),
                "ReportsBtn", &TMainForm::ReportsBtnClick);
  SetUpBtn = addButton(QStringLiteral("Set Up"), QStringLiteral("Program and Region setup"),
                       "SetUpBtn", &TMainForm::SetUpBtnClick);
  HelpBtn = addButton(QStringLiteral("Help"), QStringLiteral("Help"), "HelpBtn",
                      &TMainForm::HelpBtnClick);
  ExitBtn = addButton(QStringLiteral("Exit"), QStringLiteral("Exit Quarnel"), "ExitBtn",
                      &TMainForm::ExitBtnClick);

  // A three-column grid; Exit sits alone at row 2, column 2, under Help.
  auto* buttons = new QGridLayout;
  buttons->setContentsMargins(24, 20, 24, 20);
  buttons->setHorizontalSpacing(16);
  buttons->setVerticalSpacing(12);
  buttons->addWidget(DatabasesBtn, 0, 0);
  buttons->addWidget(ProjectsBtn, 0, 1);
  buttons->addWidget(MineModelsBtn, 0, 2);
  buttons->addWidget(ReportsBtn, 1, 0);
  buttons->addWidget(SetUpBtn, 1, 1);
  buttons->addWidget(HelpBtn, 1, 2);
  buttons->addWidget(ExitBtn, 2, 2);
  layout->addLayout(buttons);
  layout->addStretch();

  // Report settings: hidden fields that keep their texts between runs.
  for (int i = 0; i < 9; ++i) {
    // These fields are parented to the central widget but added to no layout, so they only carry
    // texts between runs.
    Edit[i] = new QLineEdit(QString::fromLatin1(kEditDefaults[i]), central);
    Edit[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    Edit[i]->setVisible(false);
  }
  setCentralWidget(central);

  File1 = menuBar()->addMenu(QStringLiteral("&File"));
  File1->setObjectName(QStringLiteral("File1"));
  SelectDatabase1 = addCommand(File1, QStringLiteral("&Select Database"), "SelectDatabase1",
                               &TMainForm::SelectDatabase1Click);
  MineModelDataExchange1 = addCommand(File1, QStringLiteral("&Mine Model Data Exchange"),
                                      "MineModelDataExchange1", nullptr);
  // Hidden actions are still created so that SetDatabaseCommandsEnabled can reach them by pointer.
  MineModelDataExchange1->setVisible(false);
  BackupDatabase1 =
      addCommand(File1, QStringLiteral("&Backup Database"), "BackupDatabase1", nullptr);
  BackupDatabase1->setStatusTip(QStringLiteral("Allows user to backup database"));
  BackupDatabase1->setVisible(false);
  RestoreBackedupDatabase1 = addCommand(File1, QStringLiteral("&Restore Backedup Database"),
                                        "RestoreBackedupDatabase1", nullptr);
  RestoreBackedupDatabase1->setStatusTip(
      QStringLiteral("Allows user to restore database that user backed-up"));
  RestoreBackedupDatabase1->setVisible(false);
  Preferences1 = addCommand(File1, QStringLiteral("&Preferences"), "Preferences1",
                            &TMainForm::Preferences1Click);
  File1->addSeparator();
  TurnOnQuarnelTipsatStartup1 =
      addCommand(File1, QStringLiteral("Turn On Quarnel Tips at Startup"),
                 "TurnOnQuarnelTipsatStartup1", &TMainForm::TurnOnTips1Click);
  // The two tip actions are checkable but not grouped. Triggering one toggles it first, and its
  // handler then sets both explicitly, so "on" clicked while already on ends up checked again and
  // the pair always stays opposite.
  TurnOnQuarnelTipsatStartup1->setCheckable(true);
  TurnOnQuarnelTipsatStartup1->setChecked(true);
  TurnoffQuarnelTipsatStartup1 =
      addCommand(File1, QStringLiteral("Turn off Quarnel Tips at Startup"),
                 "TurnoffQuarnelTipsatStartup1", &TMainForm::TurnOffTips1Click);
  TurnoffQuarnelTipsatStartup1->setCheckable(true);
  File1->addSeparator();
  Exit1 = addCommand(File1, QStringLiteral("&Exit"), "Exit1", &TMainForm::ExitBtnClick);

  Projects1 =
      addCommand(nullptr, QStringLiteral("Projects"), "Projects1", &TMainForm::ProjectsBtnClick);
  MineModel1 = addCommand(nullptr, QStringLiteral("Mine Model"), "MineModel1",
                          &TMainForm::MineModelsBtnClick);
  Reports1 =
      addCommand(nullptr, QStringLiteral("Reports"), "Reports1", &TMainForm::ReportsBtnClick);
  Setup1 = addCommand(nullptr, QStringLiteral("Setup"), "Setup1", &TMainForm::SetUpBtnClick);

  Tools1 = menuBar()->addMenu(QStringLiteral("Tools"));
  Tools1->setObjectName(QStringLiteral("Tools1"));
  ResetDatabase1 = addCommand(Tools1, QStringLiteral("Reset Database"), "ResetDatabase1",
                              &TMainForm::ResetDatabase1Click);
  MineData1 =
      addCommand(Tools1, QStringLiteral("&Mine Data"), "MineData1", &TMainForm::MineData1Click);
  CostIndexingSystem1 = addCommand(Tools1, QStringLiteral("Cost Indexing System"),
                                   "CostIndexingSystem1", &TMainForm::CostIndexingSystem1Click);
  PreparationPlant1 = addCommand(Tools1, QStringLiteral("&Preparation Plant"), "PreparationPlant1",
                                 &TMainForm::PreparationPlant1Click);
  PreparationPlant1->setVisible(false);
  AllowuseofPrepPlantCalculatorsCosts1 =
      addCommand(Tools1, QStringLiteral("Allow &use of Prep Plant Calculators Costs"),
                 "AllowuseofPrepPlantCalculatorsCosts1", &TMainForm::AllowPrepPlantCosts1Click);
  AllowuseofPrepPlantCalculatorsCosts1->setCheckable(true);
  AllowuseofPrepPlantCalculatorsCosts1->setVisible(false);
  QuarnelTips1 = addCommand(Tools1, QStringLiteral("Quarnel Tips"), "QuarnelTips1",
                            &TMainForm::QuarnelTips1Click);

  Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  Introduction1 = addCommand(Help1, QStringLiteral("&Introduction"), "Introduction1",
                             &TMainForm::Introduction1Click);
  Contents1 =
      addCommand(Help1, QStringLiteral("&Contents"), "Contents1", &TMainForm::Contents1Click);
  ProjectTour1 = addCommand(Help1, QStringLiteral("&Project Tour"), "ProjectTour1",
                            &TMainForm::ProjectTour1Click);
  FixesandChangestoQuarnel1 =
      addCommand(Help1, QStringLiteral("Fixes and Changes to Quarnel"), "FixesandChangestoQuarnel1",
                 &TMainForm::FixesAndChanges1Click);
  // The exclusive group lets only one help format be checked. Both actions are hidden, so their
  // state comes from the stored values and the click handlers.
  auto* helpFormats = new QActionGroup(this);
  helpFormats->setExclusive(true);
  WindowsHelp1 = addCommand(Help1, QStringLiteral("Windows Help"), "WindowsHelp1",
                            &TMainForm::WindowsHelp1Click);
  WindowsHelp1->setStatusTip(
      QStringLiteral("Uses Windows Help display (Use if HTML help does not work)"));
  WindowsHelp1->setCheckable(true);
  WindowsHelp1->setVisible(false);
  WindowsHelp1->setEnabled(false);
  HTMLHelp1 =
      addCommand(Help1, QStringLiteral("HTML Help"), "HTMLHelp1", &TMainForm::HTMLHelp1Click);
  HTMLHelp1->setStatusTip(QStringLiteral("Use the new HTML help display"));
  HTMLHelp1->setCheckable(true);
  HTMLHelp1->setChecked(true);
  HTMLHelp1->setVisible(false);
  helpFormats->addAction(WindowsHelp1);
  helpFormats->addAction(HTMLHelp1);
  CheckforQuarnelUpdate1 = addCommand(Help1, QStringLiteral("Check for Quarnel Update"),
                                      "CheckforQuarnelUpdate1", &TMainForm::CheckForUpdate1Click);
  CheckforQuarnelUpdate1->setVisible(false);
  Help1->addSeparator();
  About1 = addCommand(Help1, QStringLiteral("&About"), "About1", &TMainForm::About1Click);
  // F1: what the window's Help button shows (it has no help topic of its own).
  auto* helpKey = new QAction(this);
  helpKey->setObjectName(QStringLiteral("HelpKey"));
  // QKeySequence::HelpContents is the platform help key. The action is added to the window, so the
  // key works without any menu item.
  helpKey->setShortcut(QKeySequence::HelpContents);
  connect(helpKey, &QAction::triggered, this, [this] { HelpBtnClick(); });
  addAction(helpKey);

  // An empty top-level item and a hidden "Roll Up" item that do nothing.
  QAction* empty = addCommand(nullptr, QString(), "N1", nullptr);
  empty->setVisible(false);
  QAction* rollUp = addCommand(nullptr, QStringLiteral("Roll Up"), "RollUp1", nullptr);
  rollUp->setVisible(false);

  // toggled also fires for programmatic setChecked calls, such as those in loadStoredState and
  // detectPrepPlantCalculator. That keeps appState in step with the check mark however it changes.
  connect(AllowuseofPrepPlantCalculatorsCosts1, &QAction::toggled, this,
          [](bool on) { appState().allowPrepPlantCosts = on; });

  // With WindowShortcut context, Delete anywhere in this window opens the options window through
  // DeleteKeyPressed.
  auto* deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), this);
  deleteKey->setContext(Qt::WindowShortcut);
  connect(deleteKey, &QShortcut::activated, this, [this] { DeleteKeyPressed(); });

  // Two panels of fixed width and one last panel without a width. StatePanel and NamePanel select
  // which panel a text goes to.
  StatusBar1 = new StatusPanels(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->addPanel(180);
  StatusBar1->addPanel(160);
  StatusBar1->addPanel();
  StatusBar1->setText(StatePanel, QStringLiteral("Database Closed"));
  setStatusBar(StatusBar1);

  // The size must be set before centring, because the centring reads width() and height(). For
  // example, a work area from 0 to 1920 gives x = (1920 - 640) / 2 = 640. An empty work area skips
  // the move.
  resize(640, 360);
  // Design placement: the centre of the screen, until the position file says otherwise.
  if (const WorkArea area = workAreaOf(this); area.right > area.left)
    move(area.left + (area.right - area.left - width()) / 2,
         area.top + (area.bottom - area.top - height()) / 2);
}

// --- Stored window state -------------------------------------------------------------------

void TMainForm::loadStoredState() {
  // Value names are the object name plus ".Text" or ".Checked", for example "Edit3.Text". Each
  // read falls back to the widget's current value, so missing entries keep the defaults that
  // buildWidgets set.
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kStateKey));
  for (int i = 0; i < 9; ++i) {
    const QString name = Edit[i]->objectName() + QStringLiteral(".Text");
    Edit[i]->setText(key.value(name, Edit[i]->text()).toString());
  }
  for (QAction* a : {AllowuseofPrepPlantCalculatorsCosts1, WindowsHelp1, HTMLHelp1,
                     TurnOnQuarnelTipsatStartup1, TurnoffQuarnelTipsatStartup1}) {
    const QString name = a->objectName() + QStringLiteral(".Checked");
    a->setChecked(key.value(name, a->isChecked()).toBool());
  }
}

// Uses the same names and the same five actions as loadStoredState, so every value saved here is
// read back on the next start.
void TMainForm::saveStoredState() {
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kStateKey));
  for (int i = 0; i < 9; ++i)
    key.setValue(Edit[i]->objectName() + QStringLiteral(".Text"), Edit[i]->text());
  for (QAction* a : {AllowuseofPrepPlantCalculatorsCosts1, WindowsHelp1, HTMLHelp1,
                     TurnOnQuarnelTipsatStartup1, TurnoffQuarnelTipsatStartup1})
    key.setValue(a->objectName() + QStringLiteral(".Checked"), a->isChecked());
}

// Before OpenFormPositionIni there is no store and nothing moves. KeepOnSomeScreen is passed so a
// stored placement is not left entirely off the available screens.
void TMainForm::applyStoredPosition() {
  if (const PlacementStore* store = formPositionStore())
    restoreWindowPlacement(*this, *store, QString::fromLatin1(kPositionName),
                           OffScreenRule::KeepOnSomeScreen);
}

// notNormal is true for any of the minimised, maximised or full-screen states. The geometry
// written is the window's current one.
void TMainForm::savePosition() {
  const bool notNormal =
      windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  SaveFormPosition(notNormal, QString::fromLatin1(kPositionName), y(), x(), width(), height());
}

// --- Creation ------------------------------------------------------------------------------

bool TMainForm::checkInstalledFolders(const StartupEnvironment& env) {
  const Folders& f = appFolders();
  const std::pair<const QString*, const char*> checks[] = {
      {&f.SqlFolder, kSqlFolderMissing},
      {&f.TemplateDbFolder, kTemplateFolderMissing},
      {&f.ReportTemplatesFolder, kReportsFolderMissing},
      {&f.CommonCatalogFolder, kCatalogueFolderMissing},
      {&f.HelpFolder, kHelpFolderMissing},
  };
  for (const auto& [folder, message] : checks) {
    if (!QFileInfo(*folder).isDir()) {
      QStringList searched;
      if (folder == &f.SqlFolder)
        for (const QString& dir : env.dataFoldersSearched.isEmpty()
                                      ? QStringList{env.commonAppDataFolder}
                                      : env.dataFoldersSearched)
          searched << withTrailingSlash(dir) + QLatin1String(kProgramDataSubfolder);
      prompts().error(installedFolderMissingText(message, *folder, searched));
      return false;
    }
  }
  return true;
}

// The stored path defaults to "None", meaning not set. A set path is kept in PrepPlantProgram even
// when no file is there, but the calculator counts as installed only when the path names an
// existing file.
void TMainForm::detectPrepPlantCalculator() {
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kPrepPlantKey));
  const QString path = key.value(QStringLiteral("Path"), QStringLiteral("None")).toString();
  bool installed = false;
  if (path != QLatin1String("None")) {
    installed = QFileInfo(path).isFile();
    PrepPlantProgram = path;
  }
  // Hidden actions always read as disabled, so the state others read is kept in appState().
  PreparationPlant1->setEnabled(installed);
  AllowuseofPrepPlantCalculatorsCosts1->setEnabled(installed);
  // Unchecking fires the toggled connection, so the stored check mark loaded earlier cannot
  // outlive a missing calculator.
  if (!installed) AllowuseofPrepPlantCalculatorsCosts1->setChecked(false);
  appState().prepPlantCalculatorEnabled = installed;
  appState().allowPrepPlantCosts = AllowuseofPrepPlantCalculatorsCosts1->isChecked();
}

// Returns false, after the error message, when an installed folder is missing. The program-data
// folder is created before that check.
bool TMainForm::FormCreate(const StartupEnvironment& env) {
  if (IsUserAdministrator()) {
    // Only an administrator run records the program's path under the machine-wide installation
    // key.
    RegistryKey machine(RegistryRoot::LocalMachine, QString::fromLatin1(kInstallationKey));
    machine.setValue(QStringLiteral("Path"), env.programFile);
  }

  const QString storedMaster = readUserMasterFolderSetting(userSettings());
  appFolders() = deriveFolders(env.commonAppDataFolder, env.documentsFolder, storedMaster);
  const Folders& f = appFolders();
  QDir().mkpath(f.ProgramDataFolder);

  // A start that ends here leaves the user's settings as they were.
  if (!checkInstalledFolders(env)) return false;
  // Set only after the folder check passes, so FormDestroy writes the registry state only for a
  // start that got this far.
  creationCompleted_ = true;
  // The default master folder is stored, so the Setup window shows a real folder from now on.
  if (!masterFolderIsSet(storedMaster))
    writeUserMasterFolderSetting(f.UserMasterFolder, userSettings());

  // An existing catalogue is the user's own and never touched, even when empty.
  if (!QFileInfo(f.UserCatalogFolder).exists()) {
    QDir().mkpath(f.UserCatalogFolder);
    // The sample databases are installed only when the seed catalogue copied. The sample files are
    // installed whenever the user's catalogue folder did not exist, whatever the copy returned.
    if (CopyFolderFiles(f.CommonCatalogFolder, f.UserCatalogFolder, CopyFiles)) {
      // The seed lists the sample databases by a marker: give the user copies to open.
      // Samples that cannot be placed are left out of the catalogue; nothing stops here.
      for (const QString& error : installSampleDatabases(f).errors)
        qWarning("Sample database not installed: %s", qPrintable(error));
    }
    // The templates, mine models and import sources the user's own folders start from.
    for (const QString& error : installSampleFiles(f))
      qWarning("Sample file not installed: %s", qPrintable(error));
  }
  // Folders that cannot be created show nothing here; their users report it when they need
  // them.
  for (const QString& folder : userFoldersToCreate(f))
    if (!QFileInfo(folder).exists()) QDir().mkpath(folder);

  // The store must be open before applyStoredPosition can find it; FormDestroy closes it again.
  OpenFormPositionIni(f.IniFolder);
  applyStoredPosition();

  // Runs after the constructor loaded the stored check marks, so its unchecking for a missing
  // calculator wins over the stored value.
  detectPrepPlantCalculator();
  DatabaseIsOpen = false;
  // The starting help file. On the first activation, FormActivate switches it to the .HLP or the
  // .CHM file according to the WindowsHelp1 check mark.
  helpPages().setHelpFile(f.HelpFolder + QStringLiteral("Quarnel.HLP"));
  setWindowTitle(QString::fromLatin1(kCaption));
  // Both flags are reset: the member guards the help format and tips work in FormActivate, the
  // appState one guards the calculated-field reset.
  FirstActivationDone = false;
  appState().firstActivationDone = false;
  appState().regionFilterOn = false;
  SetDatabaseCommandsEnabled(false);

  // The session module opens the catalogue and the template database: made once the window
  // has been painted (nothing can use it before), or on its first use before that, so the
  // window shows without waiting for them.
  sessionToMake_ = true;
  // The registered maker lets other code that needs the module trigger makeSession before the
  // queued call from the first paint runs.
  setSessionDataModMaker([this] { makeSession(); });
  return true;
}

// Although the method is const, it may create the session; after that it only returns the pointer,
// which is null when creation failed.
TSessionDataMod* TMainForm::session() const {
  if (sessionToMake_) const_cast<TMainForm*>(this)->makeSession();
  return session_.get();
}

// The flag and the maker are cleared before the factory runs, so a nested request returns at once.
// An exception from the factory counts as no session. The global pointer is set even when null, so
// other code sees the failure.
void TMainForm::makeSession() {
  if (!sessionToMake_) return;
  sessionToMake_ = false;
  setSessionDataModMaker(nullptr);
  try {
    session_ = createSession ? createSession() : nullptr;
  } catch (...) {
    session_.reset();
  }
  setSessionDataMod(session_.get());
  if (!session_) {
    // Without the session there is no catalogue and no database to open: say so now rather
    // than fail on the first command that needs them.
    prompts().error(QString::fromLatin1(kSessionNotCreated));
    DatabasesBtn->setEnabled(false);
    SelectDatabase1->setEnabled(false);
  }
}

// --- Activation and shut-down --------------------------------------------------------------

bool TMainForm::Activated() const { return appState().firstActivationDone; }

bool TMainForm::RegionFilterOn() const { return appState().regionFilterOn; }

// Runs on every activation. The stored placement is applied each time the window is in its normal
// state.
void TMainForm::FormActivate() {
  // Maximised or minimised windows keep their state; the file holds the normal placement.
  if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    applyStoredPosition();
  if (!appState().firstActivationDone) {
    appState().firstActivationDone = true;
    // The crew and equipment cost fields compute from now on.
    Dataset::invalidateCalculatedFields();
  }
  // The splash closes on the first activation that finds it. Later activations find it cleared.
  if (Splash) {
    Splash->close();
    Splash.clear();
  }
  if (!FirstActivationDone) {
    FirstActivationDone = true;
    // Applies the stored help format once, which replaces the .HLP file set in FormCreate when
    // HTML help is checked.
    if (WindowsHelp1->isChecked())
      WindowsHelp1Click();
    else
      HTMLHelp1Click();
    if (TurnOnQuarnelTipsatStartup1->isChecked())
      ShowTipsDialog(appFolders().ProgramDataFolder + QStringLiteral("QuarnelTips.txt"), this);
  }
}

// The placement is saved each time the window loses activation, not only on closing.
void TMainForm::FormDeactivate() { savePosition(); }

// Always agrees to close. The other windows are hidden or closed before the database tables close.
// The mine-data window is hidden whether or not it is visible.
bool TMainForm::FormCloseQuery() {
  savePosition();
  AppInstances& in = instances();
  if (in.GisInOutForm && in.GisInOutForm->isVisible()) in.GisInOutForm->hide();
  // Hidden, the exchange window lets go of the models before the data modules go.
  if (in.ImportExportForm && in.ImportExportForm->isVisible()) in.ImportExportForm->hide();
  if (in.MineDataForm) in.MineDataForm->hide();
  closeAndHide(in.MineModelForm);
  closeAndHide(in.SetupForm);
  closeAndHide(in.ProjectForm);
  closeAndHide(in.RaveReportForm);
  closeAndHide(in.DCFCalForm);
  CloseDatabaseTables();
  return true;
}

void TMainForm::FormHide() { CloseDatabaseTables(); }

// The registry state is saved only after a completed FormCreate. A maker that never ran is
// unregistered. The global pointer is cleared only while it still points at this window's module,
// and the module is destroyed afterwards.
void TMainForm::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (creationCompleted_) saveStoredState();
  CloseFormPositionIni();
  if (sessionToMake_) {
    sessionToMake_ = false;  // never made now
    setSessionDataModMaker(nullptr);
  }
  if (sessionDataMod() == session_.get()) setSessionDataMod(nullptr);
  session_.reset();
}

bool TMainForm::event(QEvent* e) {
  // Only the first paint while the session is pending queues the creation; sessionQueued_ stops
  // later paints from queueing it again. The queued call runs after the paint returns to the event
  // loop.
  if (e->type() == QEvent::Paint && sessionToMake_ && !sessionQueued_) {
    sessionQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { makeSession(); }, Qt::QueuedConnection);
  }
  // The activation handlers run before QMainWindow's own handling of the same event.
  if (e->type() == QEvent::WindowActivate) FormActivate();
  if (e->type() == QEvent::WindowDeactivate) FormDeactivate();
  return QMainWindow::event(e);
}

void TMainForm::closeEvent(QCloseEvent* e) {
  if (FormCloseQuery())
    e->accept();
  else
    e->ignore();
}

void TMainForm::hideEvent(QHideEvent* e) {
  // Minimising hides the window too, but only hiding it closes the database.
  if (!e->spontaneous()) FormHide();
  QMainWindow::hideEvent(e);
}

// --- The database's datasets ---------------------------------------------------------------

void TMainForm::SetDatabaseCommandsEnabled(bool enabled) {
  // Without the session no database can be open.
  const bool on = enabled && session() != nullptr;
  // DatabasesBtn is not in this list, so opening a database stays possible while none is open.
  // MineModelsBtn2 is switched even though it is hidden.
  for (QPushButton* b : {MineModelsBtn, MineModelsBtn2, ProjectsBtn, ReportsBtn, SetUpBtn})
    b->setEnabled(on);
  for (QAction* a : {MineModelDataExchange1, BackupDatabase1, RestoreBackedupDatabase1,
                     Preferences1, Projects1, MineModel1, Reports1, Setup1, MineData1})
    a->setEnabled(on);
  // Disabling the menu's own action makes the whole Tools menu unavailable, including items that
  // do not need a database.
  Tools1->menuAction()->setEnabled(on);
}

bool TMainForm::OpenDatabaseTables() {
  // These accessors are used here, whereas CloseDatabaseTables reads the QuarnelDataForm and
  // ProjectDataForm fields of instances() directly.
  TQuarnelDataForm* mineData = instances().quarnelDataForm();
  TProjectDataForm* projects = instances().projectDataForm();
  try {
    // A database that cannot be activated is named by its handle, not by a stale label.
    CurrentOpenStep = QStringLiteral("nxQuarnelData");
    TSessionDataMod* const module = session();
    if (!module || !mineData || !projects)
      throw DatasetError(QStringLiteral("The data modules do not exist"));
    // Each step first records its label for error reports. The step without a dataset marks the
    // end: the database counts as open and the commands are enabled. Every other step goes to the
    // beforeOpenStep hook when one is set.
    openDatabaseTables(module->nxQuarnelData, *mineData, *projects, [this](const OpenStep& step) {
      CurrentOpenStep = step.label;
      if (!step.dataset) {
        DatabaseIsOpen = true;
        SetDatabaseCommandsEnabled(true);
      } else if (beforeOpenStep) {
        beforeOpenStep(step.label, step.dataset);
      }
    });
    StatusBar1->setText(StatePanel, QStringLiteral("Database Open"));
    StatusBar1->setText(NamePanel, CurrentDatabaseName);
    // An existing setup window prepares itself for the database. Without one, the first filter
    // entries are chosen on the mine data directly.
    if (TSetupForm* setup = instances().SetupForm)
      setup->PrepareForDatabase();
    else
      TSetupForm::ChooseFirstFilterEntries(*mineData);
    return true;
  } catch (const std::exception&) {
    // Nothing stays open behind a database that counts as closed.
    closeListAfterFailure();
    return false;
  }
}

// The failed step's label is kept and restored after the closing, so callers reading
// CurrentOpenStep see the step that failed.
void TMainForm::closeListAfterFailure() {
  const QString step = CurrentOpenStep;
  CloseDatabaseTables();  // what a failure before the list left open
  showDatabaseClosed();
  CurrentOpenStep = step;
}

// Returns true at once when no session exists or its database is not open.
bool TMainForm::CloseDatabaseTables() {
  // The windows showing something of the database close or forget it as the datasets close
  // (databaseNotices().Closing).
  if (!session_ || !session_->nxQuarnelData.isOpen()) return true;
  Database& db = session_->nxQuarnelData;
  TQuarnelDataForm* mineData = instances().QuarnelDataForm;
  TProjectDataForm* projects = instances().ProjectDataForm;
  bool ok = true;
  // Without both data modules only the database itself is closed, and a throw from close makes the
  // result false. Either way the status bar and commands show the database closed.
  if (mineData && projects) {
    ok = closeDatabaseTables(db, *mineData, *projects);
  } else {
    try {
      db.close();
    } catch (const std::exception&) {
      ok = false;
    }
  }
  showDatabaseClosed();
  return ok;
}

void TMainForm::showDatabaseClosed() {
  StatusBar1->setText(StatePanel, QStringLiteral("Database Closed"));
  StatusBar1->setText(NamePanel, QString());
  DatabaseIsOpen = false;
  SetDatabaseCommandsEnabled(false);
}

// Forwards to the namespace function of the same name with the same arguments.
bool TMainForm::CopyFolderFiles(const QString& source, const QString& destination, int mode) {
  return quarnel::CopyFolderFiles(source, destination, mode);
}

// --- Commands ------------------------------------------------------------------------------

void TMainForm::DatabasesBtnClick() {
  // Does nothing without a session or a catalogue window. The hooks are set on every click, just
  // before the window runs modally.
  TQuarnelDataBasesForm* catalogue = instances().quarnelDataBasesForm();
  if (!session() || !catalogue) return;
  catalogue->openDatabaseTables = [this] { return OpenDatabaseTables(); };
  catalogue->closeDatabaseTables = [this] { CloseDatabaseTables(); };
  catalogue->currentOpenStep = [this] { return CurrentOpenStep; };
  catalogue->hideWorkingWindows = [this] { HideWorkingWindows(); };
  execModal(*catalogue);
}

void TMainForm::HideWorkingWindows() {
  const AppInstances& in = instances();
  // Hiding, unlike closing, keeps these windows for their next showing.
  for (QWidget* w : std::initializer_list<QWidget*>{in.SetupForm, in.MineDataForm, in.MineModelForm,
                                                    in.ProjectForm, in.RaveReportForm})
    if (w) w->hide();
  // The calculator writes: it closes (its log is written) rather than waiting hidden.
  if (in.DCFCalForm && in.DCFCalForm->isVisible()) in.DCFCalForm->close();
}

void TMainForm::SelectDatabase1Click() { DatabasesBtnClick(); }
void TMainForm::ProjectsBtnClick() { showWindow(instances().projectForm()); }
void TMainForm::MineModelsBtnClick() { showWindow(instances().mineModelForm()); }
void TMainForm::ReportsBtnClick() { showWindow(instances().raveReportForm()); }
void TMainForm::SetUpBtnClick() { showWindow(instances().setupForm()); }
void TMainForm::HelpBtnClick() { helpService().showContents(0); }
void TMainForm::ExitBtnClick() { close(); }

void TMainForm::Preferences1Click() {
  TSetupForm* setup = instances().setupForm();
  if (!setup) return;
  setup->SelectProgramPage();
  showWindow(setup);
}

void TMainForm::TurnOnTips1Click() {
  TurnOnQuarnelTipsatStartup1->setChecked(true);
  TurnoffQuarnelTipsatStartup1->setChecked(false);
}

void TMainForm::TurnOffTips1Click() {
  TurnoffQuarnelTipsatStartup1->setChecked(true);
  TurnOnQuarnelTipsatStartup1->setChecked(false);
}

void TMainForm::ResetDatabase1Click() {
  // The folder is captured before the closing; without a session it stays empty. session_ is read
  // directly, so no session is created here.
  const QString folder = session_ ? session_->nxQuarnelData.folder() : QString();
  CloseDatabaseTables();
  if (OpenDatabaseTables()) return;
  // The database stays closed, and the failure is reported as an opening reports it: a damaged
  // file with the offer of its back-up, which the restructure could not mend.
  RestoreWindow restore;
  // The catalogue's restore hook is passed on only when a catalogue window with a catalogue
  // exists. Otherwise restore stays default-constructed.
  if (TQuarnelDataBasesForm* catalogue = instances().quarnelDataBasesForm();
      catalogue && catalogue->catalogue())
    restore = catalogue->catalogue()->hooks.restoreDatabase;
  reportDatasetsNotOpened(folder, CurrentDatabaseName, CurrentOpenStep, restore);
}

void TMainForm::MineData1Click() { showWindow(instances().mineDataForm()); }

void TMainForm::CostIndexingSystem1Click() {
  if (TCostIndexingSystemForm* w = instances().costIndexingSystemForm()) execModal(*w);
}

void TMainForm::PreparationPlant1Click() {
  // Starts the program only when the stored path named an existing file at start-up. The program
  // runs detached from this process.
  if (appState().prepPlantCalculatorEnabled) QProcess::startDetached(PrepPlantProgram, {});
}

void TMainForm::AllowPrepPlantCosts1Click() {
  // The check mark toggles itself; the engine reads it through appState().
  appState().allowPrepPlantCosts = AllowuseofPrepPlantCalculatorsCosts1->isChecked();
}

void TMainForm::QuarnelTips1Click() {
  ShowTipsDialog(appFolders().ProgramDataFolder + QStringLiteral("QuarnelTips.txt"), this);
}

void TMainForm::Introduction1Click() { helpService().showContext(kIntroductionHelp); }
void TMainForm::Contents1Click() { helpService().showContents(kMainWindowContentsData); }
void TMainForm::ProjectTour1Click() { helpService().showContext(kProjectTourHelp); }
void TMainForm::FixesAndChanges1Click() { ShowFixesAndChanges(this); }

// Also checks the action, so the exclusive group unchecks HTML help.
void TMainForm::WindowsHelp1Click() {
  helpPages().setHelpFile(appFolders().HelpFolder + QStringLiteral("Quarnel.HLP"));
  WindowsHelp1->setChecked(true);
}

// Also checks the action, so the exclusive group unchecks Windows help.
void TMainForm::HTMLHelp1Click() {
  helpPages().setHelpFile(appFolders().HelpFolder + QStringLiteral("Quarnel.CHM"));
  HTMLHelp1->setChecked(true);
}

void TMainForm::CheckForUpdate1Click() {
  TUpdateForm* update = instances().updateForm();
  if (!update) return;
  execModal(*update);
  // When the update window reports a hand-over, the main window closes through the normal close
  // path.
  if (update->HandedOver) close();
}

void TMainForm::About1Click() { helpService().showAbout(); }

void TMainForm::DeleteKeyPressed() {
  // Runs only when the accessor returns a window; it opens modally.
  if (TDebugForm* options = instances().debugForm()) execModal(*options);
}

}  // namespace quarnel
