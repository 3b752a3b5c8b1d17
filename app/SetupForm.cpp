/*
 * Builds the setup window, a set of tabbed pages on TForm2 for region filters, report layout,
 * program options and re-installing sample files. It also builds the dialog that picks the user
 * master folder. Widget changes flow into appState() or into the main window's Edit fields, and
 * loading_ stops programmatic value changes during a load from writing back. Stored options go
 * through RegistryKey at kSettingsKey: the shared pair moves appState()'s values, and loadSettings
 * and saveSettings move the window's own. Each show and each page change re-reads the report
 * fields; losing activation posts region edits and saves the placement.
 */
#include "app/SetupForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/FolderCopy.h"
#include "app/MainForm.h"
#include "app/ModalWindow.h"
#include "app/Registry.h"
#include "data/AppState.h"
#include "data/FormPosition.h"
#include "data/Globals.h"
#include "data/QuarnelDataForm.h"
#include "data/SampleDatabases.h"
#include "data/SchemaNames.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/FileDialogs.h"
#include "widgets/PendingEdits.h"
#include "widgets/RefusedValues.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// Help topics of the pages that have one.
constexpr int kReportSetupHelp = 45;
constexpr int kProgramHelp = 46;

// Indexed like FilterCB, FilterIds and kFilterTargets, so the order must match kFilterTargets
// entry by entry.
const char* const kFilterCaptions[TSetupForm::kFilterLists] = {
    "Wages Filter:", "Hourly Employee Filter:", "Salaried Filter:",      "Haul Cost Filter:",
    "Tax Filter:",   "Equipment Filter:",       "Equipment Type Filter:"};

// Where each filter list's choice goes.
int AppState::*const kFilterTargets[TSetupForm::kFilterLists] = {&AppState::wagesRegion,
                                                                 &AppState::hourlyEmployeeRegion,
                                                                 &AppState::salariedEmployeeRegion,
                                                                 &AppState::haulCostRegion,
                                                                 &AppState::taxRegion,
                                                                 &AppState::equipmentRegion,
                                                                 &AppState::equipmentType};

// In ReInstallCB order. btnReInstallClick treats index 0 as databases, 1 as mine models, 2 as
// import files and 3 as reports.
const char* const kReInstallCaptions[4] = {"Databases", "Mine Models", "DBF and CVS files",
                                           "User editable reports"};

const char* const kUpdateChoices[3] = {"Weekly", "Monthly", "Never"};
// Parallel to kUpdateChoices: the text written to the schedule ini for each radio button.
const char* const kUpdateSch[3] = {"7", "30", "Never"};

const QString kNone = QStringLiteral("None");

// A selectable, wrapping, framed label for showing a folder path.
QLabel* pathLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setWordWrap(true);
  l->setFrameShape(QFrame::StyledPanel);
  l->setMinimumWidth(420);
  return l;
}

const char* const kMarginCaptions[4] = {
    "Left Margin:", "Right Margin:", "Top Margin:", "Bottom Margin:"};

// A non-negative number field; it steps by 0.1 whatever the number of decimals.
QDoubleSpinBox* numberField(double max, int decimals, QWidget* parent) {
  auto* f = new QDoubleSpinBox(parent);
  f->setRange(0, max);
  f->setDecimals(decimals);
  f->setSingleStep(0.1);
  return f;
}

QString masterFolderHelp() {
  return QStringLiteral(
      "<p>The master folder holds your own Quarnel files: the <b>Reports</b>, "
      "<b>MineModels</b>, <b>ImportExportDB</b>, <b>DataBaseBackups</b> and <b>Databases</b> "
      "folders.</p>"
      "<ol><li>Click <b>Change Master Folder Location</b> and choose a folder. Quarnel "
      "creates it when it does not exist yet.</li>"
      "<li>Click <b>Accept New Master Folder Location and Close Dialog</b> to use it. Its "
      "sub-folders are created at once.</li>"
      "<li>To keep the folder shown in blue, click <b>Cancel any Changes and Close Dialog</b> "
      "or <b>Close Dialog, Keep Master Folder Location Shown in Blue</b>.</li></ol>"
      "<p>Files already in the old master folder stay where they are; copy them yourself if "
      "you want them in the new one. The back-up and database folders follow the master "
      "folder only while their own default paths are not in use.</p>");
}

}  // namespace

// --- Master-folder dialog --------------------------------------------------------------------

TUserDataPathForm::TUserDataPathForm(const QString& startLocation, QWidget* parent)
    : QDialog(parent), StartLocation(startLocation) {
  setObjectName(QStringLiteral("UserDataPathForm"));
  setWindowTitle(QStringLiteral("Setting the User Master Folder Location"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Quarnel's Default Master Folder Location:"), this));
  // The blue label keeps the starting folder, and the line edit holds the one the dialog will
  // return.
  CurrentLocationLabel = new QLabel(startLocation, this);
  CurrentLocationLabel->setObjectName(QStringLiteral("CurrentLocationLabel"));
  CurrentLocationLabel->setStyleSheet(QStringLiteral("color: blue;"));
  CurrentLocationLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(CurrentLocationLabel);
  layout->addWidget(new QLabel(QStringLiteral("User Selected New Master Folder Location:"), this));
  NewLocationEdit = new QLineEdit(startLocation, this);
  NewLocationEdit->setObjectName(QStringLiteral("NewLocationEdit"));
  // Read-only, so the folder changes only through ChangeBtnClick, which checks that it can be
  // created.
  NewLocationEdit->setReadOnly(true);
  layout->addWidget(NewLocationEdit);

  // Makes one button wired to a member function. autoDefault is off, so Enter does not press
  // whichever button has focus.
  const auto button = [this](const QString& caption, const char* name,
                             void (TUserDataPathForm::*fn)()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, fn] { (this->*fn)(); });
    return b;
  };
  ChangeBtn = button(QStringLiteral("Change Master Folder Location"), "ChangeBtn",
                     &TUserDataPathForm::ChangeBtnClick);
  AcceptBtn = button(QStringLiteral("Accept New Master Folder Location and Close Dialog"),
                     "AcceptBtn", &TUserDataPathForm::AcceptBtnClick);
  CancelBtn = button(QStringLiteral("Cancel any Changes and Close Dialog"), "CancelBtn",
                     &TUserDataPathForm::CancelBtnClick);
  CloseBtn = button(QStringLiteral("Close Dialog, Keep Master Folder Location Shown in Blue"),
                    "CloseBtn", &TUserDataPathForm::CloseBtnClick);
  PrintHelpBtn = button(QStringLiteral("Print Help For this Dialog"), "PrintHelpBtn",
                        &TUserDataPathForm::PrintHelpBtnClick);
  auto* buttons = new QGridLayout;
  buttons->addWidget(ChangeBtn, 0, 0);
  buttons->addWidget(AcceptBtn, 0, 1);
  buttons->addWidget(CancelBtn, 1, 0);
  buttons->addWidget(CloseBtn, 1, 1);
  buttons->addWidget(PrintHelpBtn, 2, 0);
  layout->addLayout(buttons);
  layout->addWidget(new QLabel(QStringLiteral("Help for using this dialog:"), this));
  HelpText = new QTextBrowser(this);
  HelpText->setObjectName(QStringLiteral("HelpText"));
  HelpText->setHtml(masterFolderHelp());
  layout->addWidget(HelpText);
  resize(760, 520);
  // Fixed at the size just set, so the dialog cannot be resized.
  setFixedSize(size());
}

// done() puts the edit back unless Accept was pressed, so after any other close this returns the
// starting folder.
QString TUserDataPathForm::location() const { return NewLocationEdit->text(); }

void TUserDataPathForm::ChangeBtnClick() {
  const QString previous = NewLocationEdit->text();
  const QString chosen = chooseFolderDialog(this, QStringLiteral("Master Folder"), previous);
  if (chosen.isEmpty()) return;
  // The choice is normalised with cleanPath and withTrailingSlash before it is shown and created.
  const QString folder = withTrailingSlash(QDir::cleanPath(chosen));
  NewLocationEdit->setText(folder);
  // mkpath also succeeds for a folder that already exists. On failure the edit returns to the
  // previous choice.
  if (!QDir().mkpath(folder)) {
    prompts().error(QStringLiteral("Could NOT create the Folder.  Select another path!"));
    NewLocationEdit->setText(previous);
  }
}

void TUserDataPathForm::AcceptBtnClick() {
  // Accepted has to be set before accept(), which runs done().
  Accepted = true;
  accept();
}

void TUserDataPathForm::CancelBtnClick() {
  NewLocationEdit->setText(StartLocation);
  reject();
}

void TUserDataPathForm::CloseBtnClick() { reject(); }

void TUserDataPathForm::PrintHelpBtnClick() {
  QPrinter printer;
  printer.setDocName(QStringLiteral("Pint Default Path Instructions"));
  QPrintDialog dialog(&printer, this);
  if (execModal(dialog) == QDialog::Accepted) HelpText->document()->print(&printer);
}

// Every close passes through here, including Escape and the window's close button. Without
// Accepted the edit is put back.
void TUserDataPathForm::done(int result) {
  if (!Accepted) NewLocationEdit->setText(StartLocation);
  QDialog::done(result);
}

// --- Setup window ----------------------------------------------------------------------------

TSetupForm::TSetupForm(QWidget* parent) : TForm2(parent) {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Quarnel Setup"));
  TitleLabel->setText(QStringLiteral("Quarnel Setup"));
  // The setup window has no reports, so its reports menu is hidden.
  ReportsMenu->menuAction()->setVisible(false);
  auto* topic = HelpMenu->addAction(QStringLiteral("&Help on Topic"));
  topic->setObjectName(QStringLiteral("HelpOnTopic1"));
  connect(topic, &QAction::triggered, this, [this] { HelpOnTopic1Click(); });
  showTopicOnF1(topic);

  auto* layout = new QVBoxLayout(ClientArea());
  OvcNotebook1 = new QTabWidget(ClientArea());
  OvcNotebook1->setObjectName(QStringLiteral("OvcNotebook1"));
  layout->addWidget(OvcNotebook1);
  // Tabs are added in the order of the page constants, because the build calls and page handlers
  // reach them by index.
  const char* pages[] = {"Regions\\Mine Data Groups", "Standard Report Setup", "Program",
                         "Re-Install Files"};
  for (const char* caption : pages) {
    auto* page = new QWidget(OvcNotebook1);
    OvcNotebook1->addTab(page, QString::fromLatin1(caption));
  }
  buildRegionsPage(OvcNotebook1->widget(RegionsPage));
  buildReportPage(OvcNotebook1->widget(ReportSetupPage));
  buildProgramPage(OvcNotebook1->widget(ProgramPage));
  buildReInstallPage(OvcNotebook1->widget(ReInstallPage));
  connect(OvcNotebook1, &QTabWidget::currentChanged, this,
          [this](int page) { OvcNotebook1PageChanged(page); });

  resize(840, 480);
  // Placement is restored before the settings load. loadSettings takes the folder values from
  // appState(), not from the store.
  restorePlacement();
  loadSettings();
  LoadReportFields();
  MasterFolderLabel->setText(appFolders().UserMasterFolder);
  // Made while a database is open, it shows the lists the opening chose from.
  if (DatabaseIsOpen) FillEquipTypeFilterList();
  // Fills the region lists only when a database is open; FillRegionFilterLists checks that itself.
  FillRegionFilterLists();
}

// The window's own options are written to the store when it is destroyed.
TSetupForm::~TSetupForm() { saveSettings(); }

void TSetupForm::buildRegionsPage(QWidget* page) {
  auto* layout = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  RegionGrid = new DataGrid(page);
  RegionGrid->setObjectName(QStringLiteral("RegionGrid"));
  RegionNavigator = new DatasetNavigator(page);
  RegionNavigator->setObjectName(QStringLiteral("RegionNavigator"));
  // Without the data form, the grid and navigator stay unbound.
  if (TQuarnelDataForm* m = instances().QuarnelDataForm) {
    RegionGrid->setDataset(&m->RegionT);
    // On this grid only: the field's label is every view's.
    RegionGrid->datasetModel()->setFieldTitle(db::Region::RegionName,
                                              QStringLiteral("Region\\Mine Data Groups"));
    RegionNavigator->setDataset(&m->RegionT);
  }
  left->addWidget(RegionGrid);
  left->addWidget(RegionNavigator);
  layout->addLayout(left, 1);

  auto* group = new QGroupBox(QStringLiteral("Region\\Mine Data Groups Filter Settings:"), page);
  auto* form = new QFormLayout(group);
  for (int i = 0; i < kFilterLists; ++i) {
    FilterCB[i] = new QComboBox(group);
    FilterCB[i]->setObjectName(QStringLiteral("FilterCB%1").arg(i));
    FilterCB[i]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only on a user's choice, so filling a list with setCurrentIndex does not
    // re-apply the filter.
    connect(FilterCB[i], &QComboBox::activated, this, [this] { EquipTypeCBChange(); });
    form->addRow(QString::fromLatin1(kFilterCaptions[i]), FilterCB[i]);
  }
  NoneBtn = new QPushButton(QStringLiteral("None"), group);
  NoneBtn->setObjectName(QStringLiteral("NoneBtn"));
  NoneBtn->setToolTip(QStringLiteral("Sets all filter pull downs to \"None\"."));
  connect(NoneBtn, &QPushButton::clicked, this, [this] { Button1Click(); });
  form->addRow(QString(), NoneBtn);
  layout->addWidget(group);
}

void TSetupForm::buildReportPage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* bitmap = new QGroupBox(QStringLiteral("Path to Bitmap for report:"), page);
  bitmap->setObjectName(QStringLiteral("BitmapGroup"));
  auto* bitmapLayout = new QGridLayout(bitmap);
  BitmapPathEdit = new QLineEdit(bitmap);
  BitmapPathEdit->setReadOnly(true);
  auto* browse = new QPushButton(QStringLiteral("Browse for Bitmap"), bitmap);
  connect(browse, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  ImageHeightField = numberField(99.9, 2, bitmap);
  ImageWidthField = numberField(99.9, 2, bitmap);
  bitmapLayout->addWidget(BitmapPathEdit, 0, 0, 1, 3);
  bitmapLayout->addWidget(browse, 0, 3);
  bitmapLayout->addWidget(new QLabel(QStringLiteral("Image Height"), bitmap), 1, 0);
  bitmapLayout->addWidget(ImageHeightField, 1, 1);
  bitmapLayout->addWidget(new QLabel(QStringLiteral("Image Width"), bitmap), 1, 2);
  bitmapLayout->addWidget(ImageWidthField, 1, 3);
  // The bitmap group is hidden, yet its fields are still loaded and written like the others.
  bitmap->setVisible(false);
  layout->addWidget(bitmap);

  auto* margins = new QGroupBox(QStringLiteral("Report Margins (inches)"), page);
  auto* form = new QFormLayout(margins);
  for (int i = 0; i < 4; ++i) {
    MarginField[i] = numberField(99.9, 1, margins);
    MarginField[i]->setObjectName(QStringLiteral("MarginField%1").arg(i));
    // Checked once the value is entered, not at each key typed on the way to it.
    MarginField[i]->setKeyboardTracking(false);
    form->addRow(QString::fromLatin1(kMarginCaptions[i]), MarginField[i]);
    // Each change is checked against the opposite margin in MarginFieldChange before it is
    // written.
    connect(MarginField[i], &QDoubleSpinBox::valueChanged, this,
            [this, i](double v) { MarginFieldChange(i, v); });
  }
  layout->addWidget(margins);

  auto* heading = new QGroupBox(QStringLiteral("Report Heading Font"), page);
  auto* headingForm = new QFormLayout(heading);
  FontComboBox = new QFontComboBox(heading);
  FontComboBox->setObjectName(QStringLiteral("FontComboBox"));
  TitleFontSizeField = new QSpinBox(heading);
  TitleFontSizeField->setObjectName(QStringLiteral("TitleFontSizeField"));
  TitleFontSizeField->setRange(1, 200);
  headingForm->addRow(QStringLiteral("Font:"), FontComboBox);
  headingForm->addRow(QStringLiteral("Font in Points:"), TitleFontSizeField);
  layout->addWidget(heading);
  layout->addStretch();

  // Each field writes its own slot of the main window's Edit array: 0 bitmap path, 1 height, 2
  // width, 3 to 6 margins, 7 title size, 8 font family. LoadReportFields reads the same slots.
  connect(ImageHeightField, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { writeReportField(1, QString::number(v, 'f', 2)); });
  connect(ImageWidthField, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { writeReportField(2, QString::number(v, 'f', 2)); });
  connect(TitleFontSizeField, &QSpinBox::valueChanged, this,
          [this](int v) { writeReportField(7, QString::number(v)); });
  connect(FontComboBox, &QFontComboBox::currentFontChanged, this,
          [this](const QFont& f) { writeReportField(8, f.family()); });
}

void TSetupForm::buildProgramPage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* window = new QGroupBox(QStringLiteral("Window"), page);
  auto* windowLayout = new QGridLayout(window);
  StayOnTopCB = new QCheckBox(QStringLiteral("Stay on top"), window);
  StayOnTopCB->setObjectName(QStringLiteral("StayOnTopCB"));
  connect(StayOnTopCB, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  windowLayout->addWidget(StayOnTopCB, 0, 0, 1, 2);
  windowLayout->addWidget(new QLabel(QStringLiteral("Prep Plant Base Cost:"), window), 1, 0);
  PrepPlantCostField = new QDoubleSpinBox(window);
  PrepPlantCostField->setObjectName(QStringLiteral("PrepPlantCostField"));
  PrepPlantCostField->setPrefix(QStringLiteral("$"));
  PrepPlantCostField->setRange(0, 99999.99);
  PrepPlantCostField->setDecimals(2);
  PrepPlantCostField->setGroupSeparatorShown(true);
  PrepPlantCostField->setToolTip(QStringLiteral("Per ton"));
  connect(PrepPlantCostField, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    // Stored as text with two decimals. The write is skipped while FormActivate sets the field
    // from that same text.
    if (!loading_) appState().defaultPrepPlantCostText = QString::number(v, 'f', 2);
  });
  windowLayout->addWidget(PrepPlantCostField, 1, 1);
  windowLayout->setColumnStretch(2, 1);
  layout->addWidget(window);

  // Kept for their readers, never shown.
  UseDialogsTabsCB = new QCheckBox(QStringLiteral("Use Dialogs Tabs"), page);
  // These boxes are checked and never changed in this file, which makes ProjectWindowTabs and
  // MineModelWindowTabs report tabs as on.
  UseDialogsTabsCB->setChecked(true);
  UseDialogTabsCB = new QCheckBox(QStringLiteral("Use Dialog Tabs"), page);
  UseDialogTabsCB->setChecked(true);
  BackupBeforeReportsCB =
      new QCheckBox(QStringLiteral("Backup Database before Calculating Reports"), page);
  BackupFolderLabel = new QLabel(kNone, page);
  // LastBackupLabel carries the stored last back-up text from loadSettings to saveSettings.
  LastBackupLabel = new QLabel(kNone, page);
  for (QWidget* w :
       std::initializer_list<QWidget*>{UseDialogsTabsCB, UseDialogTabsCB, BackupBeforeReportsCB,
                                       BackupFolderLabel, LastBackupLabel})
    w->setVisible(false);

  auto* folders = new QGroupBox(QStringLiteral("Folders"), page);
  auto* grid = new QGridLayout(folders);
  int row = 0;
  grid->addWidget(new QLabel(QStringLiteral("User Default Back-up Path:"), folders), row, 0);
  DefaultBackupPathLabel = pathLabel(kNone, folders);
  DefaultBackupPathLabel->setObjectName(QStringLiteral("DefaultBackupPathLabel"));
  grid->addWidget(DefaultBackupPathLabel, row++, 1);
  UseUserSetBackupPathCB =
      new QCheckBox(QStringLiteral("Use User Set Default Backup Path"), folders);
  UseUserSetBackupPathCB->setObjectName(QStringLiteral("UseUserSetBackupPathCB"));
  SetDefaultPathBtn = new QPushButton(QStringLiteral("Set Default Backup Path"), folders);
  connect(SetDefaultPathBtn, &QPushButton::clicked, this, [this] { SetDefaultPathBtnClick(); });
  grid->addWidget(UseUserSetBackupPathCB, row, 1);
  grid->addWidget(SetDefaultPathBtn, row++, 2);
  grid->addWidget(new QLabel(QStringLiteral("User Default Database Path:"), folders), row, 0);
  DefaultDbPathLabel = pathLabel(kNone, folders);
  DefaultDbPathLabel->setObjectName(QStringLiteral("DefaultDbPathLabel"));
  grid->addWidget(DefaultDbPathLabel, row++, 1);
  UseUserSetDbPathCB = new QCheckBox(QStringLiteral("Use User Set DB Path"), folders);
  UseUserSetDbPathCB->setObjectName(QStringLiteral("UseUserSetDbPathCB"));
  SetDefaultDBPathBtn = new QPushButton(QStringLiteral("Set Default Database Path"), folders);
  connect(SetDefaultDBPathBtn, &QPushButton::clicked, this, [this] { SetDefaultDBPathBtnClick(); });
  grid->addWidget(UseUserSetDbPathCB, row, 1);
  grid->addWidget(SetDefaultDBPathBtn, row++, 2);
  grid->addWidget(new QLabel(QStringLiteral("User Master Folder Location:"), folders), row, 0);
  MasterFolderLabel = pathLabel(QString(), folders);
  MasterFolderLabel->setObjectName(QStringLiteral("MasterFolderLabel"));
  grid->addWidget(MasterFolderLabel, row, 1);
  UserDataPathBtn = new QPushButton(QStringLiteral("Change Master Folder"), folders);
  UserDataPathBtn->setObjectName(QStringLiteral("UserDataPathBtn"));
  connect(UserDataPathBtn, &QPushButton::clicked, this, [this] { UserDataPathBtnClick(); });
  grid->addWidget(UserDataPathBtn, row++, 2);
  grid->setColumnStretch(1, 1);
  // Toggling either box copies both boxes and both path labels into appState().
  for (QCheckBox* box : {UseUserSetBackupPathCB, UseUserSetDbPathCB})
    connect(box, &QCheckBox::toggled, this, [this] { syncFolderSettings(); });
  layout->addWidget(folders);

  auto* updates = new QGroupBox(QStringLiteral("Check for Updates"), page);
  updates->setObjectName(QStringLiteral("CheckUpdateRG"));
  auto* updatesLayout = new QHBoxLayout(updates);
  for (int i = 0; i < 3; ++i) {
    CheckUpdateRB[i] = new QRadioButton(QString::fromLatin1(kUpdateChoices[i]), updates);
    connect(CheckUpdateRB[i], &QRadioButton::clicked, this, [this, i] { CheckUpdateRGClick(i); });
    updatesLayout->addWidget(CheckUpdateRB[i]);
  }
  // Never is the default. The group is hidden, so the choice shown comes from the stored value.
  CheckUpdateRB[2]->setChecked(true);
  updates->setVisible(false);
  layout->addWidget(updates);
  layout->addStretch();
}

void TSetupForm::buildReInstallPage(QWidget* page) {
  auto* layout = new QGridLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("Checked items will be re-installed:"), page), 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Location to re-installed files:"), page), 0, 1);
  for (int i = 0; i < 4; ++i) {
    ReInstallCB[i] = new QCheckBox(QString::fromLatin1(kReInstallCaptions[i]), page);
    ReInstallCB[i]->setObjectName(QStringLiteral("ReInstallCB%1").arg(i));
    // Any change of choice clears the progress left by an earlier run.
    connect(ReInstallCB[i], &QCheckBox::clicked, this, [this] { cbClearPBClick(); });
    ReInstallFolderLabel[i] = pathLabel(QString(), page);
    layout->addWidget(ReInstallCB[i], i + 1, 0);
    layout->addWidget(ReInstallFolderLabel[i], i + 1, 1);
  }
  ReInstallBtn = new QPushButton(QStringLiteral("Re-Install"), page);
  ReInstallBtn->setObjectName(QStringLiteral("ReInstallBtn"));
  connect(ReInstallBtn, &QPushButton::clicked, this, [this] { btnReInstallClick(); });
  ReInstallPB = new QProgressBar(page);
  ReInstallPB->setObjectName(QStringLiteral("ReInstallPB"));
  ReInstallPB->setRange(0, 100);
  ReInstallPB->setValue(0);
  layout->addWidget(ReInstallBtn, 5, 0);
  layout->addWidget(ReInstallPB, 5, 1);
  auto* note = new QLabel(
      QStringLiteral("Re-installing copies the sample files that came with Quarnel into your "
                     "folders. Nothing is replaced: a file whose name is taken already arrives "
                     "as a renamed copy (\"<name> - Copy\"). Re-installed sample databases are "
                     "not added to the list of databases; add them from the Databases window."),
      page);
  note->setWordWrap(true);
  layout->addWidget(note, 6, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(7, 1);
}

// --- Stored settings -------------------------------------------------------------------------

void TSetupForm::LoadSharedSettings() {
  // The cost and back-up folder default to appState()'s current values; the user-set paths default
  // to "None" and false.
  const RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kSettingsKey));
  AppState& s = appState();
  s.defaultPrepPlantCostText =
      key.value(db::MineData::PrepPlantCost, s.defaultPrepPlantCostText).toString();
  s.rememberedBackupFolder =
      key.value(QStringLiteral("BackupFolder"), s.rememberedBackupFolder).toString();
  s.userSetBackupPath = key.value(QStringLiteral("UserDefaultBackupPath"), kNone).toString();
  s.useUserSetBackupPath = key.value(QStringLiteral("UseUserSetBackupPath"), false).toBool();
  s.userSetDbPath = key.value(QStringLiteral("UserDefaultDbPath"), kNone).toString();
  s.useUserSetDbPath = key.value(QStringLiteral("UseUserSetDbPath"), false).toBool();
}

void TSetupForm::SaveSharedSettings() {
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kSettingsKey));
  const AppState& s = appState();
  // setValue skips values the store already holds, so saving unchanged settings writes nothing.
  key.setValue(db::MineData::PrepPlantCost, s.defaultPrepPlantCostText);
  key.setValue(QStringLiteral("BackupFolder"), s.rememberedBackupFolder);
  key.setValue(QStringLiteral("UserDefaultBackupPath"), s.userSetBackupPath);
  key.setValue(QStringLiteral("UseUserSetBackupPath"), s.useUserSetBackupPath);
  key.setValue(QStringLiteral("UserDefaultDbPath"), s.userSetDbPath);
  key.setValue(QStringLiteral("UseUserSetDbPath"), s.useUserSetDbPath);
}

void TSetupForm::loadSettings() {
  // loading_ blocks syncFolderSettings while the check boxes are set, so appState() is not
  // overwritten from half-loaded widgets.
  loading_ = true;
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kSettingsKey));
  const AppState& s = appState();
  StayOnTopCB->setChecked(key.value(QStringLiteral("StayOnTop"), false).toBool());
  BackupBeforeReportsCB->setChecked(
      key.value(QStringLiteral("BackupBeforeReports"), false).toBool());
  // Empty paths show as "None".
  BackupFolderLabel->setText(s.rememberedBackupFolder.isEmpty() ? kNone : s.rememberedBackupFolder);
  LastBackupLabel->setText(key.value(QStringLiteral("LastBackup"), kNone).toString());
  DefaultBackupPathLabel->setText(s.userSetBackupPath.isEmpty() ? kNone : s.userSetBackupPath);
  UseUserSetBackupPathCB->setChecked(s.useUserSetBackupPath);
  DefaultDbPathLabel->setText(s.userSetDbPath.isEmpty() ? kNone : s.userSetDbPath);
  UseUserSetDbPathCB->setChecked(s.useUserSetDbPath);
  const int schedule = key.value(QStringLiteral("CheckForUpdates"), 2).toInt();
  // A stored schedule outside 0 to 2 falls back to 2, the Never button.
  CheckUpdateRB[schedule >= 0 && schedule < 3 ? schedule : 2]->setChecked(true);
  loading_ = false;
  // Copies the widgets back once loading is done; an empty user-set path returns to appState() as
  // the text "None".
  syncFolderSettings();
}

void TSetupForm::saveSettings() const {
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kSettingsKey));
  key.setValue(QStringLiteral("StayOnTop"), StayOnTopCB->isChecked());
  key.setValue(QStringLiteral("BackupBeforeReports"), BackupBeforeReportsCB->isChecked());
  key.setValue(QStringLiteral("LastBackup"), LastBackupLabel->text());
  // The index of the checked radio button, or 2 when none is checked.
  int schedule = 2;
  for (int i = 0; i < 3; ++i)
    if (CheckUpdateRB[i]->isChecked()) schedule = i;
  key.setValue(QStringLiteral("CheckForUpdates"), schedule);
}

void TSetupForm::syncFolderSettings() {
  if (loading_) return;
  AppState& s = appState();
  s.useUserSetBackupPath = UseUserSetBackupPathCB->isChecked();
  s.userSetBackupPath = DefaultBackupPathLabel->text();
  s.useUserSetDbPath = UseUserSetDbPathCB->isChecked();
  s.userSetDbPath = DefaultDbPathLabel->text();
}

// True when a stored placement was found and applied.
bool TSetupForm::restorePlacement() {
  return restoreFormPosition(*this, QString::fromLatin1(kFormName));
}

void TSetupForm::savePlacement() { saveFormPosition(*this, QString::fromLatin1(kFormName)); }

// --- Lifetime --------------------------------------------------------------------------------

bool TSetupForm::event(QEvent* e) {
  // The window opens on the report page each time it is shown; returning from a dialog it
  // opened keeps the page the user was on.
  if (e->type() == QEvent::Show && !e->spontaneous()) FormActivate();
  // Leaving the window posts pending region edits and saves the placement.
  if (e->type() == QEvent::WindowDeactivate) FormDeactivate();
  return TForm2::event(e);
}

void TSetupForm::closeEvent(QCloseEvent* e) {
  // FormCloseQuery always allows the close, so its result is not needed here.
  FormCloseQuery();
  e->accept();
}

void TSetupForm::FormActivate() {
  // Without a stored placement it first shows over the main window.
  if (!restorePlacement() && !placed_) centreOnWindow(*this, instances().MainForm);
  placed_ = true;
  CopyRegionSwitch();
  // Applies the stay-on-top box to the main window each time this window is shown.
  CheckBox1Click();
  // The regions page is disabled and hidden on every show, while the filter lists on it are still
  // kept up to date.
  OvcNotebook1->setTabEnabled(RegionsPage, false);
  OvcNotebook1->setTabVisible(RegionsPage, false);
  OvcNotebook1->setCurrentIndex(ReportSetupPage);
  // loading_ keeps the valueChanged handler from writing the parsed value back as text.
  loading_ = true;
  bool ok = false;
  // Text that does not parse as a number shows as 0.
  const double cost = appState().defaultPrepPlantCostText.trimmed().toDouble(&ok);
  PrepPlantCostField->setValue(ok ? cost : 0.0);
  loading_ = false;
}

void TSetupForm::FormDeactivate() {
  // quiet lives until the method returns, so it covers both the post and the save.
  const QuietRefusals quiet;
  postRegionEdits();
  savePlacement();
}

bool TSetupForm::FormCloseQuery() {
  savePlacement();
  return true;
}

void TSetupForm::postRegionEdits() {
  TQuarnelDataForm* m = instances().QuarnelDataForm;
  // A value refused keeps its record in the edit, with the rest typed.
  if (m && m->RegionT.active() && editing(m->RegionT) && commitPendingEdits(m->RegionT))
    runShowingErrors([m] { m->RegionT.post(); });
}

void TSetupForm::OvcNotebook1PageChanged(int page) {
  // Report fields are re-read on every page change, so edits made in the main window since the
  // last show appear.
  LoadReportFields();
  postRegionEdits();
  // The re-install labels show the current folders, which UserDataPathBtnClick may have moved.
  if (page == ReInstallPage) {
    ReInstallPB->setValue(0);
    const Folders& f = appFolders();
    const QString folders[4] = {f.DatabasesFolder, f.MineModelsFolder, f.ImportExportDBFolder,
                                f.ReportsFolder};
    for (int i = 0; i < 4; ++i) ReInstallFolderLabel[i]->setText(folders[i]);
  }
}

void TSetupForm::SelectProgramPage() { OvcNotebook1->setCurrentIndex(ProgramPage); }

void TSetupForm::PrepareForDatabase() {
  FillEquipTypeFilterList();
  LoadReportFields();
  FillRegionFilterLists();
}

void TSetupForm::HelpOnTopic1Click() {
  // Only the report and program pages have help topics; on other pages nothing is shown.
  if (OvcNotebook1->currentIndex() == ReportSetupPage) helpService().showContext(kReportSetupHelp);
  if (OvcNotebook1->currentIndex() == ProgramPage) helpService().showContext(kProgramHelp);
}

// --- Filter lists ----------------------------------------------------------------------------

namespace {

// Fills a list with every row's name and its paired list with the row's key, in table order,
// and chooses the first entry.
void fillList(QComboBox* list, QStringList& ids, Dataset& table, FieldName keyField,
              FieldName nameField) {
  list->clear();
  ids.clear();
  table.forEachRow([&] {
    list->addItem(text(table, nameField));
    // ids stays parallel to the list entries, which chosenId relies on.
    ids << QString::number(integer(table, keyField));
  });
  // An empty table leaves the list with no current entry (index -1).
  if (list->count() > 0) list->setCurrentIndex(0);
}

}  // namespace

void TSetupForm::FillRegionFilterLists() {
  TQuarnelDataForm* m = instances().QuarnelDataForm;
  if (!DatabaseIsOpen || !m) return;
  // Opens the region table first if it is closed.
  if (!m->RegionT.active()) m->RegionT.open();
  // Fills only the region lists; the equipment-type list comes from its own table in
  // FillEquipTypeFilterList.
  for (int i = Wages; i <= Equipment; ++i)
    fillList(FilterCB[i], FilterIds[i], m->RegionT, db::Region::RegionID, db::Region::RegionName);
  // Records the first entries just chosen in appState().
  storeFilterChoices();
}

void TSetupForm::ChooseFirstFilterEntries(TQuarnelDataForm& mineData) {
  // The key of a table's first row in table order; -1 when it has none.
  const auto firstKey = [](Dataset& table, const QString& keyField) {
    int key = -1;
    table.forEachRow([&] {
      // The lambda cannot stop the walk, so every row is visited, and the key < 0 test keeps only
      // the first.
      if (key < 0) key = integer(table, keyField);
    });
    return key;
  };
  // Works from the tables directly, without the combo boxes, so it can run before this window has
  // filled them.
  if (!mineData.RegionT.active()) mineData.RegionT.open();
  const int region = firstKey(mineData.RegionT, db::Region::RegionID);
  const int type =
      mineData.EquipTypeT.active() ? firstKey(mineData.EquipTypeT, db::EquipType::EquipTypeID) : -1;
  AppState& s = appState();
  // Without regions, each region target becomes 1, the same fallback storeFilterChoices uses.
  for (int i = Wages; i <= Equipment; ++i) s.*kFilterTargets[i] = region >= 0 ? region : 1;
  // Without a type, the type target is 0 and the empty flag is set.
  s.equipmentType = type >= 0 ? type : 0;
  s.equipmentTypeListEmpty = type < 0;
}

void TSetupForm::FillEquipTypeFilterList() {
  TQuarnelDataForm* m = instances().QuarnelDataForm;
  // An inactive type table leaves the list as it was.
  if (!m || !m->EquipTypeT.active()) return;
  fillList(FilterCB[EquipmentType], FilterIds[EquipmentType], m->EquipTypeT,
           db::EquipType::EquipTypeID, db::EquipType::EquipTypeName);
  storeFilterChoices();
}

bool TSetupForm::ProjectWindowTabs() {
  const TSetupForm* setup = instances().SetupForm;
  // With no setup window, tabs count as on.
  return !setup || setup->UseDialogTabsCB->isChecked();
}

bool TSetupForm::MineModelWindowTabs() {
  const TSetupForm* setup = instances().SetupForm;
  return !setup || setup->UseDialogsTabsCB->isChecked();
}

int TSetupForm::chosenId(FilterList list) const {
  const int at = FilterCB[list]->currentIndex();
  // Returns -1 when the list has no current entry or the entry has no id.
  if (at < 0 || at >= FilterIds[list].size()) return -1;
  return FilterIds[list].at(at).toInt();
}

void TSetupForm::storeFilterChoices() {
  AppState& s = appState();
  // With nothing chosen a region list means every region and the type list every type.
  for (int i = 0; i < kFilterLists; ++i) {
    const int id = chosenId(static_cast<FilterList>(i));
    // For example, a region list with nothing chosen stores 1, and the type list stores 0.
    s.*kFilterTargets[i] = id >= 0 ? id : (i == EquipmentType ? 0 : 1);
  }
  // The type list counts as empty whenever it has no current entry.
  s.equipmentTypeListEmpty = FilterCB[EquipmentType]->currentIndex() < 0;
}

void TSetupForm::reapplyRegionFilter() {
  // With the filter off nothing changes now; the stored choices apply when it is turned on.
  if (!appState().regionFilterOn) return;
  // The filtered datasets keep rows by the choices: they choose again now.
  runShowingErrors([] {
    // Switched off and then on, in that order, so the datasets are rebuilt with the new choices.
    ApplyRegionFilter(false);
    ApplyRegionFilter(true);
  });
}

void TSetupForm::EquipTypeCBChange() {
  storeFilterChoices();
  if (appState().regionFilterOn) {
    reapplyRegionFilter();
  } else {
    runShowingErrors([this] {
      // A user's choice turns the filter on. The box is checked first, and the filter is applied
      // here only when regionFilterOn is still false after that.
      RegionCheckB->setChecked(true);
      if (!appState().regionFilterOn) ApplyRegionFilter(true);
    });
  }
}

void TSetupForm::Button1Click() {
  // Each non-empty list goes to its first entry; empty lists keep no choice.
  for (QComboBox* list : FilterCB)
    if (list->count() > 0) list->setCurrentIndex(0);
  storeFilterChoices();
  reapplyRegionFilter();
}

// --- Report settings -------------------------------------------------------------------------

void TSetupForm::LoadReportFields() {
  TMainForm* main = instances().MainForm;
  if (!main) return;
  // Reads slot i of the main window's Edit array, trimmed.
  const auto value = [main](int i) { return main->Edit[i]->text().trimmed(); };
  loading_ = true;
  BitmapPathEdit->setText(value(0));
  // Text that does not parse reads as 0.
  ImageHeightField->setValue(value(1).toDouble());
  ImageWidthField->setValue(value(2).toDouble());
  for (int i = 0; i < 4; ++i) {
    MarginField[i]->setValue(value(3 + i).toDouble());
    // margins_ keeps the field's value after the spin box's range and rounding, as the baseline
    // that MarginFieldChange compares against.
    margins_[i] = MarginField[i]->value();
  }
  TitleFontSizeField->setValue(value(7).toInt());
  FontComboBox->setCurrentFont(QFont(value(8)));
  loading_ = false;
}

void TSetupForm::MarginFieldChange(int margin, double value) {
  if (loading_) return;
  // The reports that read the margins print on Letter in landscape: left and right share its
  // 11 in, top and bottom its 8.5 in, and at least an inch of each is left to print in (below
  // that a report runs to hundreds of pages, blank ones once nothing is left).
  constexpr double kPageWidth = 11, kPageHeight = 8.5, kLeastPrintable = 1;
  const bool across = margin < 2;
  // 0 and 1 are left and right, 2 and 3 top and bottom; XOR with 1 swaps within each pair.
  const int opposite = margin ^ 1;
  // most is 10 in for left and right, and 7.5 in for top and bottom.
  const double most = (across ? kPageWidth : kPageHeight) - kLeastPrintable;
  // A smaller margin is always taken, so margins stored too large can be mended one by one.
  if (value > margins_[margin] && value + margins_[opposite] > most + 1e-9) {
    {
      // Signals are blocked so putting the old value back does not re-enter this handler.
      const QSignalBlocker quiet(MarginField[margin]);
      MarginField[margin]->setValue(margins_[margin]);
    }
    prompts().error(
        QStringLiteral("%1 %2 in leaves no room to print: on a Letter page in "
                       "landscape (11 x 8.5 in) the %3 margins together may take "
                       "at most %4 in.\rThe margin stays %5 in.")
            .arg(QString::fromLatin1(kMarginCaptions[margin]), QString::number(value, 'f', 1),
                 across ? QStringLiteral("left and right") : QStringLiteral("top and bottom"),
                 QString::number(most, 'f', 1), QString::number(margins_[margin], 'f', 1)));
    return;
  }
  margins_[margin] = value;
  // margins_ is updated before the write, so the next check uses the accepted value.
  writeReportField(3 + margin, QString::number(value, 'f', 1));
}

void TSetupForm::writeReportField(int index, const QString& value) {
  if (loading_) return;
  // Without the main window nothing is written.
  if (TMainForm* main = instances().MainForm) main->Edit[index]->setText(value);
}

void TSetupForm::SpeedButton1Click() {
  const QString file = runFileDialog(this, {.caption = QStringLiteral("Bitmap"),
                                            .start = BitmapPathEdit->text(),
                                            .filter = QStringLiteral("Bitmap (*.bmp)")});
  // A cancelled dialog, or a path that is not an existing file, leaves the setting unchanged.
  if (file.isEmpty() || !QFileInfo(file).isFile()) return;
  BitmapPathEdit->setText(file);
  writeReportField(0, file);
}

// --- Program settings ------------------------------------------------------------------------

void TSetupForm::CheckBox1Click() {
  TMainForm* main = instances().MainForm;
  if (!main) return;
  const bool on = StayOnTopCB->isChecked();
  // Skips the change when the window exists and already has the wanted flag, because setWindowFlag
  // on a created window hides it.
  if (main->testAttribute(Qt::WA_WState_Created) &&
      main->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
    return;
  const bool shown = main->isVisible();
  main->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  // So the window is shown again only if it was visible before.
  if (shown) main->show();
}

void TSetupForm::CheckUpdateRGClick(int choice) {
  // The folder is created first so the ini file can be written into it.
  QDir().mkpath(appFolders().IniFolder);
  IniFile file(appFolders().IniFolder + QStringLiteral("UpdateSch.ini"));
  file.writeString(QStringLiteral("UpdateSch"), QStringLiteral("Sch"),
                   QString::fromLatin1(kUpdateSch[choice]));
  file.writeString(QStringLiteral("UpdateSch"), QStringLiteral("Start"),
                   QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

void TSetupForm::SetDefaultPathBtnClick() {
  const QString folder = chooseFolderDialog(this, QStringLiteral("Default Back-up Folder"),
                                            DefaultBackupPathLabel->text());
  if (folder.isEmpty()) return;
  DefaultBackupPathLabel->setText(withTrailingSlash(folder));
  syncFolderSettings();
}

void TSetupForm::SetDefaultDBPathBtnClick() {
  const QString folder = chooseFolderDialog(this, QStringLiteral("Default Database Folder"),
                                            DefaultDbPathLabel->text());
  if (folder.isEmpty()) return;
  DefaultDbPathLabel->setText(withTrailingSlash(folder));
  syncFolderSettings();
}

void TSetupForm::UserDataPathBtnClick() {
  // The dialog starts at the current master folder, and its location() stays that folder unless
  // Accept was pressed.
  TUserDataPathForm dialog(appFolders().UserMasterFolder, this);
  execModal(dialog);
  // Runs after every close of the dialog, so an unchanged location is passed on too.
  moveUserMasterFolder(dialog.location(), UseUserSetBackupPathCB->isChecked(),
                       UseUserSetDbPathCB->isChecked());
  // The folders below it are made now, so back-ups and exports work for the rest of the run.
  const Folders& f = appFolders();
  for (const QString& folder : {f.ReportsFolder, f.BackupsFolder, f.MineModelsFolder,
                                f.ImportExportDBFolder, f.DatabasesFolder})
    QDir().mkpath(folder);
  MasterFolderLabel->setText(f.UserMasterFolder);
}

// --- Re-install ------------------------------------------------------------------------------

void TSetupForm::cbClearPBClick() { ReInstallPB->setValue(0); }

void TSetupForm::reInstallGroup(const QString& caption,
                                const QList<QPair<QString, QString>>& copies) {
  bool anything = false;
  for (const auto& [source, destination] : copies) {
    // A source with no files, counting hidden and system ones, is skipped and does not count as
    // re-installed.
    if (QDir(source).isEmpty(QDir::Files | QDir::Hidden | QDir::System)) continue;
    anything = true;
    CopyFolderFiles(source, destination, CopyFiles);
  }
  // The user is told only when every source of the group was empty.
  if (!anything)
    prompts().information(
        QStringLiteral("Nothing to re-install for \"%1\": the installed folder holds no files.")
            .arg(caption));
}

void TSetupForm::btnReInstallClick() {
  int checked = 0;
  for (QCheckBox* box : ReInstallCB) checked += box->isChecked() ? 1 : 0;
  if (checked == 0) {
    prompts().error(QStringLiteral(
        "Need to select something to re-install!\rClick at least one of the four check boxes."));
    return;
  }
  // With three boxes checked each step is 33, so the bar reaches 99 before the final set to 100.
  const int step = 100 / checked;
  ReInstallPB->setValue(0);
  const Folders& f = appFolders();
  const auto advance = [this, step] { ReInstallPB->setValue(ReInstallPB->value() + step); };
  // Databases are copied from two installed sample folders into named sub-folders of the databases
  // folder.
  if (ReInstallCB[0]->isChecked()) {
    reInstallGroup(ReInstallCB[0]->text(),
                   {{f.SampleDb1Folder, f.DatabasesFolder + QStringLiteral("DodaruziRI")},
                    {f.SampleDb2Folder, f.DatabasesFolder + QStringLiteral("RevivAR")}});
    advance();
  }
  const SampleFileFolders files = sampleFileFolders(f);
  // Processed in this order, reports before mine models and import files, which differs from the
  // order of the boxes.
  const std::pair<QCheckBox*, const SampleFileFolder*> groups[] = {
      {ReInstallCB[3], &files.reports},
      {ReInstallCB[1], &files.mineModels},
      {ReInstallCB[2], &files.importFiles}};
  for (const auto& [box, group] : groups) {
    if (!box->isChecked()) continue;
    reInstallGroup(box->text(), {{group->installed, group->user}});
    advance();
  }
  // Set to 100 at the end because the integer steps can fall short of it.
  ReInstallPB->setValue(100);
}

}  // namespace quarnel
