/*
 * Holds the Options window's password check and five small windows shown from the main window. The
 * password is kept only as two per-user registry values, a salt and a SHA-256 of that salt plus an
 * inner hash of the entered text. TDebugForm reads its stored switches when built and writes them
 * back when destroyed, and its panel opens only after a matching password. The tips dialog shows
 * paragraphs read from a text file, and the fixes window needs FormCreate to succeed before it is
 * shown. ShowTipsDialog and ShowFixesAndChanges both build their dialog on the stack and run it
 * through execModal.
 */
#include "app/OptionsForms.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/MainForm.h"
#include "app/ModalWindow.h"
#include "app/Registry.h"
#include "data/AppState.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/HelpService.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbFields.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

// Help on the project preferences window.
constexpr int kProjectPrefHelp = 420;

// --- Password --------------------------------------------------------------------------------

namespace {

// SHA-256 of the default password behind this prefix; the stored hash is SHA-256 of the
// installation's salt followed by this inner hash, so no password is ever kept in clear.
constexpr char kInnerPrefix[] = "Quarnel options password:";
constexpr char kDefaultInnerHash[] =
    "26d77da22afbeb8c06127b467a8362975ff2690b98891d092ebff7ca68940bc9";

// The prefix is put before the UTF-8 text, and the digest is returned as 64 lowercase hex
// characters. That is the form compared against kDefaultInnerHash and passed to outerHash.
QByteArray innerHash(const QString& password) {
  return QCryptographicHash::hash(QByteArray(kInnerPrefix) + password.toUtf8(),
                                  QCryptographicHash::Sha256)
      .toHex();
}

// Hashes the hex text of the salt followed by the hex text of the inner hash, not their raw bytes,
// and returns hex again.
QByteArray outerHash(const QByteArray& salt, const QByteArray& inner) {
  return QCryptographicHash::hash(salt + inner, QCryptographicHash::Sha256).toHex();
}

QByteArray newSalt() {
  QByteArray salt(16, '\0');
  // Each of the 16 bytes is drawn from 0..255 by the system generator. The hex form is 32
  // characters, which fits a Latin-1 registry string.
  for (char& c : salt) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
  return salt.toHex();
}

bool storeInner(const QByteArray& inner) {
  // The salt is written first. Because && short-circuits, a failed salt write leaves the hash
  // unwritten, and the result is false.
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(OptionsPassword::kSettingsKey));
  const QByteArray salt = newSalt();
  return key.setValue(QStringLiteral("PasswordSalt"), QString::fromLatin1(salt)) &&
         key.setValue(QStringLiteral("PasswordHash"), QString::fromLatin1(outerHash(salt, inner)));
}

}  // namespace

// When either value is missing, both are rewritten with the default inner hash under a fresh salt,
// so a half-written store falls back to the default. storeInner's result is not checked here; the
// empty test below covers a failed write.
bool OptionsPassword::matches(const QString& entered) {
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kSettingsKey));
  if (!key.contains(QStringLiteral("PasswordHash")) ||
      !key.contains(QStringLiteral("PasswordSalt")))
    storeInner(QByteArray(kDefaultInnerHash));
  const QByteArray salt = key.value(QStringLiteral("PasswordSalt")).toString().toLatin1();
  const QByteArray stored = key.value(QStringLiteral("PasswordHash")).toString().toLatin1();
  if (salt.isEmpty() || stored.isEmpty()) {
    // A store that cannot be written still knows the default.
    return innerHash(entered) == QByteArray(kDefaultInnerHash);
  }
  // Both sides are lowercase hex from toHex, so a plain byte comparison works.
  return outerHash(salt, innerHash(entered)) == stored;
}

bool OptionsPassword::store(const QString& password) { return storeInner(innerHash(password)); }

// --- Options window --------------------------------------------------------------------------

namespace {

// field names the data column to bind and also becomes the edit's object name; caption is the
// label shown beside it.
struct DebugFieldItem {
  QString field;
  QString caption;
};

// Three columns of the record view.
const DebugFieldItem kDebugFields[] = {
    {db::Debug::DebugName, db::Debug::DebugName},
    {db::Debug::Y3CM, "3 Year Dep"},
    {db::Debug::Y5CM, "5 Year Dep"},
    {db::Debug::Y7CM, "7 Year Dep"},
    {db::Debug::Y10CM, "10 Year Dep"},
    {db::Debug::YMLCM, "Mine Life Dep"},
    {db::Debug::Y3LW, "3 Year Dep LW"},
    {db::Debug::Y5LW, "5 Year Dep LW"},
    {db::Debug::Y7LW, "7 Year Def LW"},
    {db::Debug::Y10LW, "10 Year Dep LW"},
    {db::Debug::YMLLW, "Mine Life Dep LW"},
    {db::Debug::TotRealProp, "Total Real Prop"},
    {db::Debug::STCM, "Sales Tax"},
    {db::Debug::EOMCM, "O&M/Ton"},
    {db::Debug::STLW, "Sales Tax LW"},
    {db::Debug::EOMLW, "O&M/Ton LW"},
};

// A titled pair of choices; the first gets index 0.
QGroupBox* choiceGroup(const QString& title, const QString& first, const QString& second,
                       QRadioButton** buttons, QWidget* parent) {
  // The QButtonGroup makes the two buttons exclusive and gives them ids 0 and 1. buttons must have
  // room for two pointers. Nothing is checked here; the caller picks the initial choice.
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  buttons[0] = new QRadioButton(first, box);
  buttons[1] = new QRadioButton(second, box);
  for (int i = 0; i < 2; ++i) {
    group->addButton(buttons[i], i);
    layout->addWidget(buttons[i]);
  }
  return box;
}

}  // namespace

TDebugForm::TDebugForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DebugForm"));
  setWindowTitle(QStringLiteral("Options Form"));
  // The main window is looked up when the lambda runs, not when the form is built. Without a main
  // window, the application event loop is told to quit instead.
  endProgram = [] {
    if (TMainForm* main = instances().MainForm) {
      main->close();
    } else {
      QCoreApplication::quit();
    }
  };
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Enter password, then click button:"), this));
  PasswordEdit = new QLineEdit(this);
  PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
  PasswordEdit->setEchoMode(QLineEdit::Password);
  top->addWidget(PasswordEdit);
  PasswordBtn = new QPushButton(QStringLiteral("Password"), this);
  PasswordBtn->setObjectName(QStringLiteral("PasswordBtn"));
  PasswordBtn->setAutoDefault(false);
  connect(PasswordBtn, &QPushButton::clicked, this, [this] { Button1Click(); });
  top->addWidget(PasswordBtn);
  top->addStretch();
  layout->addLayout(top);

  LockedPanel = new QWidget(this);
  LockedPanel->setObjectName(QStringLiteral("LockedPanel"));
  auto* locked = new QVBoxLayout(LockedPanel);
  locked->setContentsMargins(0, 0, 0, 0);
  auto* switches = new QHBoxLayout;
  QRadioButton* debug[2] = {};
  switches->addWidget(choiceGroup(QStringLiteral("Debug data for DCF"), QStringLiteral("DCF Debug"),
                                  QStringLiteral("No DCF Debug"), debug, LockedPanel));
  DcfDebugRB = debug[0];
  NoDcfDebugRB = debug[1];
  switches->addWidget(choiceGroup(QStringLiteral("Use IRR"), QStringLiteral("Enable"),
                                  QStringLiteral("Disable"), UseIrrRB, LockedPanel));
  switches->addWidget(choiceGroup(QStringLiteral("Show Mine Model Yearly Cost:"),
                                  QStringLiteral("Cash Cost"), QStringLiteral("Yearly Cost"),
                                  ShowYearlyCostRB, LockedPanel));
  switches->addWidget(choiceGroup(QStringLiteral("Critical Error Checking"), QStringLiteral("True"),
                                  QStringLiteral("False"), CriticalErrorRB, LockedPanel));
  switches->addWidget(choiceGroup(QStringLiteral("Use RB Explorer"), QStringLiteral("True"),
                                  QStringLiteral("False"), UseRBExplorerRB, LockedPanel));
  locked->addLayout(switches);

  auto* record = new QGroupBox(QStringLiteral("Debug Data"), LockedPanel);
  auto* grid = new QGridLayout(record);
  // When the data form does not exist, the edits and the navigator are still built but stay
  // unbound.
  TQuarnelDataForm* mineData = instances().QuarnelDataForm;
  constexpr int kRows = 6;
  int index = 0;
  for (const DebugFieldItem& item : kDebugFields) {
    auto* edit = new DbEdit(record);
    edit->setObjectName(item.field);
    if (mineData) edit->setDataField(&mineData->DebugT, item.field);
    DebugFields.push_back(edit);
    // Fills column by column, six rows each. For example, index 13 gives row 1 and grid column
    // (13/6)*2 = 4 for the label, with the edit in column 5. The 16 fields therefore take three
    // label-and-edit pairs of columns.
    const int row = index % kRows;
    const int column = (index / kRows) * 2;
    grid->addWidget(new QLabel(item.caption, record), row, column);
    grid->addWidget(edit, row, column + 1);
    ++index;
  }
  DebugNavigator = new DatasetNavigator(record);
  DebugNavigator->setObjectName(QStringLiteral("DebugNavigator"));
  DatasetNavigator::Buttons all;
  // ORs every button flag together, so the navigator shows all of its buttons, including insert
  // and delete.
  for (DatasetNavigator::Button b : DatasetNavigator::allButtons()) all |= b;
  DebugNavigator->setVisibleButtons(all);
  if (mineData) DebugNavigator->setDataset(&mineData->DebugT);
  // Placed in row 6, below the six field rows, and spanning all six grid columns.
  grid->addWidget(DebugNavigator, kRows, 0, 1, 6);
  locked->addWidget(record);
  layout->addWidget(LockedPanel);

  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setAutoDefault(false);
  connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(CloseBtn);
  layout->addLayout(bottom);

  // "Debug data for DCF" starts off every run; the others are the user's last choice.
  NoDcfDebugRB->setChecked(true);
  // Keeps the shared flag in step with the radio choice checked just above.
  appState().debugData = false;
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(OptionsPassword::kSettingsKey));
  // For UseIRR, only a stored 0 selects "Enable" and any other value selects "Disable"; a missing
  // value defaults to 1, which gives "Disable". For the other three, only a stored 1 selects the
  // second choice, so a missing value or a stored 2 selects the first.
  UseIrrRB[key.value(QStringLiteral("UseIRR"), 1).toInt() == 0 ? 0 : 1]->setChecked(true);
  ShowYearlyCostRB[key.value(QStringLiteral("ShowMMYearlyCost"), 0).toInt() == 1 ? 1 : 0]
      ->setChecked(true);
  CriticalErrorRB[key.value(QStringLiteral("CriticalErrorChecking"), 0).toInt() == 1 ? 1 : 0]
      ->setChecked(true);
  UseRBExplorerRB[key.value(QStringLiteral("UseRBExplorer"), 0).toInt() == 1 ? 1 : 0]->setChecked(
      true);
  // Connected after the initial checks, so building the form triggers no handler. toggled fires
  // both when the button is checked and when it is unchecked, so choosing "No DCF Debug" also
  // clears the flag.
  connect(DcfDebugRB, &QRadioButton::toggled, this, [this] { RadioGroup1Click(); });
  // clicked fires only on user clicks, not on setChecked, so the registry is written only when the
  // user picks a choice.
  for (QRadioButton* b : CriticalErrorRB)
    connect(b, &QRadioButton::clicked, this, [this] { CricticalErrorCheckingRGClick(); });

  setLocked(true);
  adjustSize();
  setFixedSize(sizeHint());
}

TDebugForm::~TDebugForm() {
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(OptionsPassword::kSettingsKey));
  // The first choice is stored as 0 and the second as 1, the same coding the constructor reads
  // back.
  key.setValue(QStringLiteral("UseIRR"), UseIrrRB[0]->isChecked() ? 0 : 1);
  key.setValue(QStringLiteral("ShowMMYearlyCost"), ShowYearlyCostRB[0]->isChecked() ? 0 : 1);
  key.setValue(QStringLiteral("CriticalErrorChecking"), CriticalErrorRB[0]->isChecked() ? 0 : 1);
  key.setValue(QStringLiteral("UseRBExplorer"), UseRBExplorerRB[0]->isChecked() ? 0 : 1);
}

// isHidden reflects the panel's own flag, so the answer stays right while the dialog itself is
// hidden; isVisible would then be false.
bool TDebugForm::Unlocked() const { return !LockedPanel->isHidden(); }

bool TDebugForm::UseReportExplorer() const { return UseRBExplorerRB[0]->isChecked(); }

void TDebugForm::setLocked(bool locked) {
  LockedPanel->setVisible(!locked);
  // setFixedSize pins the minimum and maximum sizes, so they are cleared first. Otherwise
  // adjustSize could not shrink or grow the dialog when the panel is shown or hidden.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  adjustSize();
  setFixedSize(sizeHint());
  // Re-centres only while shown, because the size change moves the dialog's centre.
  if (isVisible()) centreOnWindow(*this, instances().MainForm);
}

void TDebugForm::Button1Click() {
  // The count is checked before the password: a third press ends the program even when it
  // brings the right one.
  ++FailedAttempts;
  // Trace: two wrong presses leave the count at 2, and the third press ends the program. A match
  // on the second press resets the count to 0. reject runs before endProgram, so the dialog closes
  // and locks first.
  if (FailedAttempts > 2) {
    PasswordEdit->clear();
    setLocked(true);
    reject();
    if (endProgram) endProgram();
    return;
  }
  // The entered text is trimmed before hashing, so surrounding spaces are ignored.
  if (OptionsPassword::matches(PasswordEdit->text().trimmed())) {
    setLocked(false);
    FailedAttempts = 0;
  } else {
    setLocked(true);
  }
  // Cleared after every attempt, right or wrong.
  PasswordEdit->clear();
}

void TDebugForm::RadioGroup1Click() { appState().debugData = DcfDebugRB->isChecked(); }

void TDebugForm::CricticalErrorCheckingRGClick() {
  // Writes under the help key, not the settings key: ContextHelp becomes 1 when "True" is chosen
  // and 0 otherwise.
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kHelpKey));
  key.setValue(QStringLiteral("ContextHelp"), CriticalErrorRB[0]->isChecked() ? 1 : 0);
}

bool TDebugForm::FormCloseQuery() {
  PasswordEdit->clear();
  setLocked(true);
  return true;
}

void TDebugForm::CloseBtnClick() { reject(); }

void TDebugForm::showEvent(QShowEvent* e) {
  // Spontaneous show events come from the window system, for example on restore, so the dialog
  // re-centres only when the program shows it.
  if (!e->spontaneous()) centreOnWindow(*this, instances().MainForm);
  QDialog::showEvent(e);
}

void TDebugForm::done(int result) {
  // Clears the password and locks the panel before the dialog hides, so the next show starts
  // locked. FailedAttempts is not reset here, so failed presses still count across openings of the
  // same form.
  FormCloseQuery();
  QDialog::done(result);
}

// --- Project preferences ---------------------------------------------------------------------

TProjectPrefForm::TProjectPrefForm(QWidget* parent) : TForm2(parent) {
  setObjectName(QStringLiteral("ProjectPrefForm"));
  setWindowTitle(QStringLiteral("Project Preferences"));
  TitleLabel->setText(QStringLiteral("Project Preferences"));
  // Hides the whole inherited Reports menu, which has no use in this window.
  ReportsMenu->menuAction()->setVisible(false);
  auto* topic = HelpMenu->addAction(QStringLiteral("&Help on Topic"));
  topic->setObjectName(QStringLiteral("HelpOnTopic1"));
  connect(topic, &QAction::triggered, this, [this] { HelpOnTopic1Click(); });
  showTopicOnF1(topic);

  auto* layout = new QGridLayout(ClientArea());
  MineTypeList = new DataGrid(ClientArea());
  MineTypeList->setObjectName(QStringLiteral("MineTypeList"));
  MineTypeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PrefsGrid = new DataGrid(ClientArea());
  PrefsGrid->setObjectName(QStringLiteral("PrefsGrid"));
  PrefsNavigator = new DatasetNavigator(ClientArea());
  PrefsNavigator->setObjectName(QStringLiteral("PrefsNavigator"));
  PrefsNavigator->setVisibleButtons(DatasetNavigator::moveButtons() | DatasetNavigator::Edit |
                                    DatasetNavigator::Post | DatasetNavigator::Cancel |
                                    DatasetNavigator::Refresh);
  // Without the project data form the grids and navigator stay empty. Both grids and the navigator
  // share one dataset and differ only in the fields they show.
  if (TProjectDataForm* projects = instances().ProjectDataForm) {
    Dataset* prefs = &projects->ProjectPrefsT;
    MineTypeList->setDataset(prefs);
    PrefsGrid->setDataset(prefs);
    PrefsNavigator->setDataset(prefs);
    MineTypeList->setShownFields({db::ProjectPrefs::MineTypeName});
    PrefsGrid->setShownFields({db::ProjectPrefs::MineTypeName, db::ProjectPrefs::YearsStartProd,
                               db::ProjectPrefs::FirstYearProdPercent});
  }
  PrefsGrid->setKeepColumnsFitted(true);
  MineTypeList->setKeepColumnsFitted(true);
  layout->addWidget(MineTypeList, 0, 0);
  layout->addWidget(PrefsGrid, 0, 1);
  layout->addWidget(PrefsNavigator, 1, 0, 1, 2);
  // A 1:3 stretch gives the mine-type list about a quarter of the width.
  layout->setColumnStretch(1, 3);
  layout->setColumnStretch(0, 1);
  resize(760, 440);
}

void TProjectPrefForm::HelpOnTopic1Click() { helpService().showContext(kProjectPrefHelp); }

// Returns as soon as the window is shown and does not wait for it to close; only input to other
// windows is blocked.
void TProjectPrefForm::ShowModally() {
  setWindowModality(Qt::ApplicationModal);
  centreOnWindow(*this, QApplication::activeWindow());
  show();
  raise();
  activateWindow();
}

// --- About box -------------------------------------------------------------------------------

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Quarnel"), this);
  QFont f = title->font();
  f.setPointSizeF(f.pointSizeF() * 2);
  f.setBold(true);
  title->setFont(f);
  layout->addWidget(title);
  VersionLabel = new QLabel(this);
  VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
  layout->addWidget(VersionLabel);
  auto* disclaimer = new QPlainTextEdit(this);
  disclaimer->setReadOnly(true);
  disclaimer->setPlainText(QStringLiteral(
      "Quarnel estimates the costs of mining coal deposits and the worth of the coal by "
      "discounted cash flow. Its results are estimates made from the figures you enter and "
      "the assumptions of its mine models; they are no warranty of any deposit's value. "
      "Check the inputs and the results before you rely on them."));
  disclaimer->setFixedHeight(90);
  layout->addWidget(disclaimer);
  FontLicenceLabel = new QLabel(this);
  FontLicenceLabel->setObjectName(QStringLiteral("FontLicenceLabel"));
  FontLicenceLabel->setWordWrap(true);
  FontLicenceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(FontLicenceLabel);
  for (int i = 0; i < 5; ++i) {
    VersionHeaders[i] = new QLabel(this);
    VersionHeaders[i]->setObjectName(QStringLiteral("VersionHeader%1").arg(i));
    layout->addWidget(VersionHeaders[i]);
  }
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(ok);
  layout->addLayout(bottom);
  resize(460, 340);
  // Fixed at the size just set, so the labels filled later cannot grow the box.
  setFixedSize(size());
}

void TAboutBox::FormActivate() {
  // Called on every show, so the values are read fresh each time rather than once at construction.
  VersionLabel->setText(QStringLiteral("Version:  ") + QString::fromLatin1(TMainForm::kVersion));
  FontLicenceLabel->setText(
      QStringLiteral("Reports print in Liberation Sans, built into Quarnel under the SIL Open Font "
                     "License 1.1; its text is in ") +
      QDir::toNativeSeparators(FontLicenceFile()));
  // Each value is read from the "Version" section of the versions file; a missing entry shows "0".
  // The order of items matches the VersionHeaders labels.
  const IniFile versions(appFolders().VersionsFile);
  const struct {
    const char* key;
    const char* header;
  } items[5] = {{"Help Files", "Help Files Version: "},
                {"SQL Files", "SQL Files Version: "},
                {"RB Report Files", "RB Report Files Version: "},
                {"Template DB Files", "Template DB Files Version: "},
                {"Quarnel Program files", "Program Files Version: "}};
  for (int i = 0; i < 5; ++i)
    VersionHeaders[i]->setText(QString::fromLatin1(items[i].header) +
                               versions.readString(QStringLiteral("Version"),
                                                   QString::fromLatin1(items[i].key),
                                                   QStringLiteral("0")));
}

// The folder is joined without adding a separator, so ProgramDataFolder is expected to end with
// one.
QString TAboutBox::FontLicenceFile() {
  return appFolders().ProgramDataFolder + QStringLiteral("Licences/LiberationSans-OFL.txt");
}

void TAboutBox::showEvent(QShowEvent* e) {
  FormActivate();
  if (!e->spontaneous()) centreOnWindow(*this, instances().MainForm);
  QDialog::showEvent(e);
}

// --- Tips ------------------------------------------------------------------------------------

QStringList TTipsDialog::readTips(const QString& fileName, bool* ok) {
  QFile file(fileName);
  // An unreadable file shows an error box and sets ok to false. A readable file with no tips gives
  // ok true and an empty list.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    prompts().error(QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    if (ok) *ok = false;
    return {};
  }
  if (ok) *ok = true;
  QStringList tips;
  QString tip;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    // Comment lines are dropped without ending a paragraph, so text on both sides of one stays in
    // the same tip.
    if (line.startsWith(QLatin1Char(';'))) continue;
    if (line.isEmpty()) {
      if (!tip.isEmpty()) tips << tip;
      tip.clear();
    } else {
      // Lines of one paragraph are joined by single spaces. For example, "a", "b", a blank line,
      // then "c" gives the two tips "a b" and "c".
      tip += (tip.isEmpty() ? QString() : QStringLiteral(" ")) + line;
    }
  }
  if (!tip.isEmpty()) tips << tip;
  return tips;
}

TTipsDialog::TTipsDialog(const QStringList& tips, QWidget* parent) : QDialog(parent), tips_(tips) {
  setObjectName(QStringLiteral("TipsDialog"));
  setWindowTitle(QStringLiteral("Quarnel Tips"));
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel(QStringLiteral("Did you know..."), this);
  QFont f = header->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.4);
  header->setFont(f);
  layout->addWidget(header);
  TipText = new QTextBrowser(this);
  TipText->setObjectName(QStringLiteral("TipText"));
  layout->addWidget(TipText);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  NextTipBtn = new QPushButton(QStringLiteral("&Next Tip"), this);
  NextTipBtn->setObjectName(QStringLiteral("NextTipBtn"));
  connect(NextTipBtn, &QPushButton::clicked, this, [this] { NextTipClick(); });
  CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(NextTipBtn);
  buttons->addWidget(CloseBtn);
  layout->addLayout(buttons);
  // With a single tip, Next would only show the same one again.
  NextTipBtn->setEnabled(tips_.size() > 1);
  resize(480, 240);
  // With no tips, showTip only clears the text.
  showTip(0);
}

void TTipsDialog::showTip(int index) {
  if (tips_.isEmpty()) {
    TipText->clear();
    return;
  }
  // Wraps in both directions. With 3 tips, index 3 gives 0 and index -1 gives ((-1 % 3) + 3) % 3 =
  // 2, so Next moves from the last tip back to the first.
  current_ = ((index % tips_.size()) + tips_.size()) % tips_.size();
  TipText->setPlainText(tips_.at(current_));
}

void TTipsDialog::NextTipClick() { showTip(current_ + 1); }

void ShowTipsDialog(const QString& tipsFile, QWidget* parent) {
  bool ok = false;
  const QStringList tips = TTipsDialog::readTips(tipsFile, &ok);
  // A missing file has already shown its error box, and an empty file shows nothing at all.
  if (!ok || tips.isEmpty()) return;
  TTipsDialog dialog(tips, parent);
  // A different tip at each start.
  dialog.showTip(static_cast<int>(QRandomGenerator::global()->bounded(tips.size())));
  execModal(dialog);
}

// --- Fixes and changes -----------------------------------------------------------------------

TFixesAndChangesForm::TFixesAndChangesForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FixesAndChangesForm"));
  setWindowTitle(QStringLiteral("Fixes and Changes"));
  auto* layout = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  QAction* close = menu->addAction(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("Close1"));
  connect(close, &QAction::triggered, this, [this] { Close1Click(); });
  layout->setMenuBar(menu);
  FixesText = new QPlainTextEdit(this);
  FixesText->setObjectName(QStringLiteral("FixesText"));
  FixesText->setReadOnly(true);
  FixesText->setLineWrapMode(QPlainTextEdit::NoWrap);
  FixesText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FixesText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(FixesText);
  resize(760, 560);
  setFixedSize(size());
}

bool TFixesAndChangesForm::FormCreate() {
  const QString fileName =
      appFolders().ProgramDataFolder + QStringLiteral("QuarnelFixesChanges.txt");
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    prompts().error(QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return false;
  }
  // Reads the whole file as UTF-8 in a single call.
  FixesText->setPlainText(QString::fromUtf8(file.readAll()));
  return true;
}

void TFixesAndChangesForm::Close1Click() { accept(); }

void ShowFixesAndChanges(QWidget* parent) {
  // The form lives on this stack frame and is freed on return. FormCreate must succeed before it
  // is shown; otherwise the error box is the only thing the user sees.
  TFixesAndChangesForm form(parent);
  if (!form.FormCreate()) return;
  execModal(form);
}

}  // namespace quarnel
