#pragma once
// The Setup window: the region filter lists the lookup datasets' filters read (through
// appState()), the standard report settings kept in the main window's hidden fields, the
// program settings (stay on top, default preparation-plant cost, default back-up and
// database folders, the user master folder, the update schedule) and the re-install of the
// installed sample files. The master-folder dialog TUserDataPathForm belongs to it.
#include <QDialog>
#include <QStringList>
#include <vector>

#include "app/BaseForm.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextBrowser;

namespace quarnel {

class DataGrid;
class DatasetNavigator;
class TQuarnelDataForm;

// "Setting the User Master Folder Location": shows the starting location in blue and lets the
// user choose a new one, which is created at once. After the dialog the field holds the new
// location when it was accepted, else the starting one.
class TUserDataPathForm : public QDialog {
  Q_OBJECT

 public:
  explicit TUserDataPathForm(const QString& startLocation, QWidget* parent = nullptr);

  QString StartLocation;
  bool Accepted = false;
  // The location the dialog ends with.
  QString location() const;

  void ChangeBtnClick();
  void AcceptBtnClick();
  void CancelBtnClick();
  void CloseBtnClick();
  void PrintHelpBtnClick();

  QLabel* CurrentLocationLabel = nullptr;
  QLineEdit* NewLocationEdit = nullptr;
  QPushButton* ChangeBtn = nullptr;
  QPushButton* AcceptBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QPushButton* PrintHelpBtn = nullptr;
  QTextBrowser* HelpText = nullptr;

  void done(int result) override;
};

class TSetupForm : public TForm2 {
  Q_OBJECT

 public:
  static constexpr char kSettingsKey[] = "Software\\Velmora\\nxQuarnel\\1\\TSetupForm";
  static constexpr char kFormName[] = "SetupForm";
  enum Page { RegionsPage = 0, ReportSetupPage = 1, ProgramPage = 2, ReInstallPage = 3 };
  // The filter lists, in the order the window shows them.
  enum FilterList { Wages, HourlyEmployee, Salaried, HaulCost, Tax, Equipment, EquipmentType };
  static constexpr int kFilterLists = 7;

  explicit TSetupForm(QWidget* parent = nullptr);
  // Saves the window's own stored settings.
  ~TSetupForm() override;

  // The stored settings that others read through appState() (the default preparation-plant
  // cost, the back-up and database folders): read when the program starts and written when it
  // ends, whether or not the window is made in between. The window shows and edits them there.
  static void LoadSharedSettings();
  static void SaveSharedSettings();
  // Opening a database with no Setup window made: the filter choices its lists would hold,
  // the first region and the first equipment type.
  static void ChooseFirstFilterEntries(TQuarnelDataForm& mineData);

  // --- Handlers --------------------------------------------------------------------------
  void FormActivate();
  void FormDeactivate();
  bool FormCloseQuery();
  void OvcNotebook1PageChanged(int page);
  // Any filter list's choice: the lookup filters read it and the region switch goes on.
  void EquipTypeCBChange();
  // "None" for every filter list.
  void Button1Click();
  void SpeedButton1Click();  // "Browse for Bitmap"
  void CheckBox1Click();     // "Stay on top"
  void CheckUpdateRGClick(int choice);
  // A margin entered (0 left, 1 right, 2 top, 3 bottom): kept when it and the opposite margin
  // leave room to print on the reports' landscape Letter page, otherwise refused with a box and
  // the last value put back.
  void MarginFieldChange(int margin, double value);
  void SetDefaultPathBtnClick();
  void SetDefaultDBPathBtnClick();
  void UserDataPathBtnClick();
  void btnReInstallClick();
  void cbClearPBClick();
  void HelpOnTopic1Click();

  // Fills the six region lists from Region (only while a database is open).
  void FillRegionFilterLists();
  // Fills the equipment-type list from EquipType.
  void FillEquipTypeFilterList();
  // The report fields take the main window's report settings.
  void LoadReportFields();
  // File > "&Preferences".
  void SelectProgramPage();
  // Opening a database: the equipment-type list, the report fields and the region lists.
  void PrepareForDatabase();

  // The id at the chosen position of a filter list's hidden id list; -1 when none is chosen.
  int chosenId(FilterList list) const;
  // Whether the project window ("Use Dialog Tabs") and the mine-model window ("Use Dialogs
  // Tabs") show their page tabs: the program's Setup window decides; checked without one.
  static bool ProjectWindowTabs();
  static bool MineModelWindowTabs();

  // --- Controls --------------------------------------------------------------------------
  QTabWidget* OvcNotebook1 = nullptr;
  DataGrid* RegionGrid = nullptr;
  DatasetNavigator* RegionNavigator = nullptr;
  QComboBox* FilterCB[kFilterLists] = {};
  QStringList FilterIds[kFilterLists];
  QPushButton* NoneBtn = nullptr;

  QLineEdit* BitmapPathEdit = nullptr;
  QDoubleSpinBox* ImageHeightField = nullptr;
  QDoubleSpinBox* ImageWidthField = nullptr;
  QDoubleSpinBox* MarginField[4] = {};  // left, right, top, bottom
  QSpinBox* TitleFontSizeField = nullptr;
  QFontComboBox* FontComboBox = nullptr;

  QCheckBox* StayOnTopCB = nullptr;
  QDoubleSpinBox* PrepPlantCostField = nullptr;
  QCheckBox* UseDialogsTabsCB = nullptr;  // read by the mine-model window
  QCheckBox* UseDialogTabsCB = nullptr;   // read by the project window
  QCheckBox* BackupBeforeReportsCB = nullptr;
  QLabel* BackupFolderLabel = nullptr;
  QLabel* LastBackupLabel = nullptr;
  QLabel* DefaultBackupPathLabel = nullptr;
  QCheckBox* UseUserSetBackupPathCB = nullptr;
  QPushButton* SetDefaultPathBtn = nullptr;
  QLabel* DefaultDbPathLabel = nullptr;
  QCheckBox* UseUserSetDbPathCB = nullptr;
  QPushButton* SetDefaultDBPathBtn = nullptr;
  QLabel* MasterFolderLabel = nullptr;
  QPushButton* UserDataPathBtn = nullptr;
  QRadioButton* CheckUpdateRB[3] = {};  // "Weekly", "Monthly", "Never"

  QCheckBox* ReInstallCB[4] = {};  // databases, mine models, DBF and CSV files, reports
  QPushButton* ReInstallBtn = nullptr;
  QProgressBar* ReInstallPB = nullptr;
  QLabel* ReInstallFolderLabel[4] = {};

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildRegionsPage(QWidget* page);
  void buildReportPage(QWidget* page);
  void buildProgramPage(QWidget* page);
  void buildReInstallPage(QWidget* page);
  void loadSettings();
  void saveSettings() const;
  void postRegionEdits();
  void savePlacement();
  bool restorePlacement();
  void writeReportField(int index, const QString& text);
  void syncFolderSettings();
  // Puts every filter list's choice into appState().
  void storeFilterChoices();
  void reapplyRegionFilter();
  // Copies one re-install group; false when its installed folder holds no files.
  void reInstallGroup(const QString& caption, const QList<QPair<QString, QString>>& copies);

  bool loading_ = false;
  double margins_[4] = {};  // the margins last accepted
  bool placed_ = false;
};

}  // namespace quarnel
