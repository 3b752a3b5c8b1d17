#pragma once
// Small windows around the main window: the password-locked Options window, the project
// preferences grid, the About box, the start-up tips and the fixes-and-changes list.
#include <QByteArray>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/BaseForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QWidget;

namespace quarnel {

class DataGrid;
class DatasetNavigator;
class DbEdit;

// The Options window's password, kept as a salted SHA-256 hash in the user's settings (section
// TDebugForm). The program holds no password, only the hash of its default; the first use
// stores that default under a salt made for this installation.
class OptionsPassword {
 public:
  static constexpr char kSettingsKey[] = "Software\\Velmora\\nxQuarnel\\1\\TDebugForm";
  static bool matches(const QString& entered);
  // Replaces the stored password (an administrator's choice) under a new salt.
  static bool store(const QString& password);
};

// "Options Form": the switches unlock with the password. Three presses of "Password" without
// a correct password in between end the program through the main window's close.
class TDebugForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr char kHelpKey[] = "Software\\Velmora\\nxQuarnel\\1\\Help";

  explicit TDebugForm(QWidget* parent = nullptr);
  // Saves the stored switches.
  ~TDebugForm() override;

  void Button1Click();  // "Password"
  void RadioGroup1Click();
  void CricticalErrorCheckingRGClick();
  bool FormCloseQuery();
  void CloseBtnClick();

  // Presses of "Password" since creation or since the last correct password.
  int FailedAttempts = 0;
  bool Unlocked() const;
  // The end-user reports window shows its report explorer only while this is on.
  bool UseReportExplorer() const;
  // Ends the program; by default closes the main window (its usual close, which closes the
  // database first).
  std::function<void()> endProgram;

  QLineEdit* PasswordEdit = nullptr;
  QPushButton* PasswordBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  // Everything the password unlocks.
  QWidget* LockedPanel = nullptr;
  QRadioButton* DcfDebugRB = nullptr;
  QRadioButton* NoDcfDebugRB = nullptr;
  QRadioButton* UseIrrRB[2] = {};          // "Enable", "Disable"
  QRadioButton* ShowYearlyCostRB[2] = {};  // "Cash Cost", "Yearly Cost"
  QRadioButton* CriticalErrorRB[2] = {};   // "True", "False"
  QRadioButton* UseRBExplorerRB[2] = {};   // "True", "False"
  std::vector<DbEdit*> DebugFields;
  DatasetNavigator* DebugNavigator = nullptr;

  // Every way of closing: the switches lock again.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void setLocked(bool locked);
};

// "Project Preferences": the mine types' production preferences, edited in place; rows are
// neither added nor deleted here.
class TProjectPrefForm : public TForm2 {
  Q_OBJECT

 public:
  explicit TProjectPrefForm(QWidget* parent = nullptr);
  void HelpOnTopic1Click();
  // The reports and project windows show it modally: no other window takes input meanwhile.
  void ShowModally();

  DataGrid* PrefsGrid = nullptr;
  DataGrid* MineTypeList = nullptr;
  DatasetNavigator* PrefsNavigator = nullptr;
};

// "About": the program's version and the versions of the installed parts.
class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  void FormActivate();

  QLabel* VersionLabel = nullptr;
  // "Help Files Version: ", "SQL Files Version: ", "RB Report Files Version: ",
  // "Template DB Files Version: ", "Program Files Version: " with their values.
  QLabel* VersionHeaders[5] = {};
  // Names the report font built into the program, its licence and where its text is installed.
  QLabel* FontLicenceLabel = nullptr;
  // The licence text of the report font, in the program-data folder.
  static QString FontLicenceFile();

 protected:
  void showEvent(QShowEvent* e) override;
};

// "Quarnel Tips": one tip at a time from the tips file. The file holds the tips as paragraphs
// separated by blank lines; lines starting with ';' are notes of the file's authors.
class TTipsDialog : public QDialog {
  Q_OBJECT

 public:
  TTipsDialog(const QStringList& tips, QWidget* parent = nullptr);
  // The tips of a file; an unreadable file is an error box and no tips.
  static QStringList readTips(const QString& file, bool* ok = nullptr);

  void NextTipClick();
  int CurrentTip() const { return current_; }
  void showTip(int index);

  QTextBrowser* TipText = nullptr;
  QPushButton* NextTipBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

 private:
  QStringList tips_;
  int current_ = 0;
};

// "Fixes and Changes": the whole fixes file, read-only.
class TFixesAndChangesForm : public QDialog {
  Q_OBJECT

 public:
  explicit TFixesAndChangesForm(QWidget* parent = nullptr);
  // Fills the text from the fixes file; false (after an error box) when it cannot be read.
  bool FormCreate();
  void Close1Click();

  QPlainTextEdit* FixesText = nullptr;
};

// The start-up tips (also Tools > "Quarnel Tips").
void ShowTipsDialog(const QString& tipsFile, QWidget* parent);
// Help > "Fixes and Changes to Quarnel": created, shown modally and freed.
void ShowFixesAndChanges(QWidget* parent);

}  // namespace quarnel
