#pragma once
// The main window: the program's folders and sessions come up in its creation, its buttons
// and menu lead to every working window, and it opens and closes the fixed list of datasets
// of a database.
//
// Two members that rules read live in appState() (data/AppState.h): the window's "Activated"
// flag is appState().firstActivationDone (the crew and equipment cost fields compute only
// once it is set) and its region switch is appState().regionFilterOn. The hidden
// preparation-plant items are mirrored into appState().prepPlantCalculatorEnabled and
// appState().allowPrepPlantCosts for the mine-model engine.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplashScreen;

namespace quarnel {

class Dataset;
class StatusPanels;
class TSessionDataMod;

// What the start-up takes from the machine; fromSystem() reads it, tests set their own.
struct StartupEnvironment {
  QString commonAppDataFolder;  // below it: "Quillmere/Quarnel/", the installed data
  QString documentsFolder;      // below it: "Quarnel/", the user's working folders
  QString programFile;          // recorded under the machine key by an administrator
  // The folders the installed data was looked for in (dataFolderCandidates), named when it is
  // missing; empty: the one given.
  QStringList dataFoldersSearched{};
  static StartupEnvironment fromSystem();
};

// The box of a missing installed folder: its message, then the folder; for the SQL texts, the
// first folder checked, every program-data folder looked in and how to provide one.
QString installedFolderMissingText(const char* message, const QString& folder,
                                   const QStringList& programDataFolders);

// Messages of the installed-folder checks, in the order the folders are checked.
inline constexpr char kSqlFolderMissing[] = "SQL path does not exist!\rQuarnel can not run";
inline constexpr char kTemplateFolderMissing[] =
    "Template databases path does not exist!\rQuarnel can not run";
inline constexpr char kReportsFolderMissing[] =
    "Quarnel Reports path does not exist!\rQuarnel can not run";
inline constexpr char kCatalogueFolderMissing[] =
    "Master Database of Database path does not exist!\rQuarnel can not run";
inline constexpr char kHelpFolderMissing[] = "Help Files are missing!\rQuarnel can not run";
inline constexpr char kSessionNotCreated[] = "session not created";

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr char kVersion[] = "2.14.66nx";
  static constexpr char kCaption[] = "Quarnel -- Version:  2.14.66nx";
  // Section of the window-position file and registry section of the stored window state.
  static constexpr char kPositionName[] = "MainForm";
  static constexpr char kStateKey[] = "Software\\Velmora\\nxQuarnel\\1\\TMainForm";
  static constexpr char kInstallationKey[] = "Software\\Velmora\\nxQuarnel\\1\\Installation";
  static constexpr char kPrepPlantKey[] = "Software\\Velmora\\PrepPlant\\Installation";

  // Builds the window in its design state and restores its stored state (report settings and
  // check marks). Nothing else happens until FormCreate.
  explicit TMainForm(QWidget* parent = nullptr);
  // Runs FormDestroy.
  ~TMainForm() override;

  // --- Lifetime ------------------------------------------------------------------------------
  // The start-up sequence. Returns false when the program must end: an installed folder is
  // missing (its message has been shown).
  bool FormCreate(const StartupEnvironment& env = StartupEnvironment::fromSystem());
  void FormActivate();
  void FormDeactivate();
  // Never refuses.
  bool FormCloseQuery();
  void FormHide();
  // Saves the stored state (unless the creation ended the program), closes the position file
  // and frees the session module.
  void FormDestroy();

  // --- The database's datasets ---------------------------------------------------------------
  // Opens the fixed list on the current database (pointed at its folder by the caller). On a
  // failure CurrentOpenStep names the dataset, everything opened is closed again together with
  // the database, and the result is false; the caller tells the user (the catalogue and
  // "Reset Database" show "1.  Data table could not be opened -- " with the label).
  bool OpenDatabaseTables();
  // Closes the DCF Calculator (no window that writes stays open on a closed database), then the
  // list and the current database; true unless a close failed. Does nothing more, not even to
  // the commands, when the database is not active.
  bool CloseDatabaseTables();
  void SetDatabaseCommandsEnabled(bool enabled);
  bool CopyFolderFiles(const QString& source, const QString& destination, int mode);

  // --- Commands --------------------------------------------------------------------------------
  void DatabasesBtnClick();
  void ProjectsBtnClick();
  void MineModelsBtnClick();
  void ReportsBtnClick();
  void SetUpBtnClick();
  void HelpBtnClick();
  void ExitBtnClick();
  void SelectDatabase1Click();
  void Preferences1Click();
  void TurnOnTips1Click();
  void TurnOffTips1Click();
  void ResetDatabase1Click();
  void MineData1Click();
  void CostIndexingSystem1Click();
  void PreparationPlant1Click();
  void AllowPrepPlantCosts1Click();
  void QuarnelTips1Click();
  void Introduction1Click();
  void Contents1Click();
  void ProjectTour1Click();
  void FixesAndChanges1Click();
  void WindowsHelp1Click();
  void HTMLHelp1Click();
  void CheckForUpdate1Click();
  void About1Click();
  // The Delete key anywhere in the window: the Options window.
  void DeleteKeyPressed();

  // Hides the Setup, mine-data, mine-model, project and reports windows and closes the DCF
  // Calculator (the catalogue window does this when it becomes active).
  void HideWorkingWindows();

  // --- State ---------------------------------------------------------------------------------
  bool FirstActivationDone = false;
  QString CurrentOpenStep;
  bool Activated() const;
  bool RegionFilterOn() const;
  // The preparation-plant calculator found at start-up ("None" when there is none).
  QString PrepPlantProgram = QStringLiteral("None");
  // False when the session module could not be created: the catalogue and every database
  // command stay disabled for the run.
  bool SessionAvailable() const { return session() != nullptr; }
  // The session module; made here if its making, put off by FormCreate until the window has
  // been painted, has not come yet.
  TSessionDataMod* session() const;

  // The splash picture, closed at the first activation.
  QPointer<QSplashScreen> Splash;

  // --- Tests -----------------------------------------------------------------------------------
  // Creates the session module (a TSessionDataMod by default); may throw.
  std::function<std::unique_ptr<TSessionDataMod>()> createSession;
  // Called before each dataset of the list opens (label and dataset); throwing from it makes
  // that step fail.
  std::function<void(const QString& label, Dataset* dataset)> beforeOpenStep;

  // --- Controls --------------------------------------------------------------------------------
  QPushButton* DatabasesBtn = nullptr;
  QPushButton* ProjectsBtn = nullptr;
  QPushButton* MineModelsBtn = nullptr;
  QPushButton* MineModelsBtn2 = nullptr;  // the second one, out of sight
  QPushButton* ReportsBtn = nullptr;
  QPushButton* SetUpBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* ExitBtn = nullptr;

  QMenu* File1 = nullptr;
  QAction* SelectDatabase1 = nullptr;
  QAction* MineModelDataExchange1 = nullptr;
  QAction* BackupDatabase1 = nullptr;
  QAction* RestoreBackedupDatabase1 = nullptr;
  QAction* Preferences1 = nullptr;
  QAction* TurnOnQuarnelTipsatStartup1 = nullptr;
  QAction* TurnoffQuarnelTipsatStartup1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* Projects1 = nullptr;
  QAction* MineModel1 = nullptr;
  QAction* Reports1 = nullptr;
  QAction* Setup1 = nullptr;
  QMenu* Tools1 = nullptr;
  QAction* ResetDatabase1 = nullptr;
  QAction* MineData1 = nullptr;
  QAction* CostIndexingSystem1 = nullptr;
  QAction* PreparationPlant1 = nullptr;
  QAction* AllowuseofPrepPlantCalculatorsCosts1 = nullptr;
  QAction* QuarnelTips1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* Introduction1 = nullptr;
  QAction* Contents1 = nullptr;
  QAction* ProjectTour1 = nullptr;
  QAction* FixesandChangestoQuarnel1 = nullptr;
  QAction* WindowsHelp1 = nullptr;
  QAction* HTMLHelp1 = nullptr;
  QAction* CheckforQuarnelUpdate1 = nullptr;
  QAction* About1 = nullptr;

  // The database's state, an empty panel, the open database's name.
  enum Panel : int { StatePanel, SparePanel, NamePanel };
  StatusPanels* StatusBar1 = nullptr;
  // Report settings kept between runs: bitmap path, height and width, left, right, top and
  // bottom margins, heading font size and name.
  QLineEdit* Edit[9] = {};

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void buildWidgets();
  QAction* addCommand(QMenu* menu, const QString& caption, const char* name,
                      void (TMainForm::*handler)());
  QPushButton* addButton(const QString& caption, const QString& hint, const char* name,
                         void (TMainForm::*handler)());
  void loadStoredState();
  void saveStoredState();
  void applyStoredPosition();
  void savePosition();
  bool checkInstalledFolders(const StartupEnvironment& env);
  void detectPrepPlantCalculator();
  void closeListAfterFailure();
  // The status panels, flags and commands of a closed database.
  void showDatabaseClosed();

  // Makes the session module when its making is still to come; a failure is told, and leaves
  // the catalogue commands disabled.
  void makeSession();

  std::unique_ptr<TSessionDataMod> session_;
  bool sessionToMake_ = false;
  bool sessionQueued_ = false;
  bool creationCompleted_ = false;
  bool destroyed_ = false;
};

}  // namespace quarnel
