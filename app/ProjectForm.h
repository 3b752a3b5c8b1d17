#pragma once
// The window "Projects": the projects, the seams of the current project and the areas of the
// current seam, each edited on the project data module's ProjectT, SeamT and AreaT, so the
// rules of those datasets act and the rows current here are the current ones of every window.
// Pages: "Projects" and "Seams, Areas, and Discounted Cash Flows" with the sub-pages "Seams"
// and "Coal Resource and Discounted Cash Flow Areas". The area tools of the Tools menu and the
// cost recalculation run from here.
//
// AttachData binds it to the data modules; its views let go of the datasets by themselves,
// whichever goes first.
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/BaseForm.h"
#include "platform/Notification.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QToolButton;

namespace quarnel {

class DataGrid;
class Database;
class Dataset;
class DatasetNavigator;
class DatasetObserver;
class DbCheckBox;
class DbEdit;
class DbNumberEdit;
class DbRadioGroup;
class PageControl;
class PropertySheet;
class TMineModelCost;
class TProjectDataForm;
class TQuarnelDataForm;

class TProjectForm : public TForm2 {
  Q_OBJECT

 public:
  explicit TProjectForm(QWidget* parent = nullptr);
  ~TProjectForm() override;

  void AttachData(TQuarnelDataForm& mineData, TProjectDataForm& projects);

  // Status panel 1: the current project and seam.
  void ShowProjectSeamInStatus();
  // Posts ProjectT, SeamT, GroupingsT and AreaT, each only while it is being edited. False
  // while a value typed into one of the window's views is refused (its message shows again):
  // the records keep their edits and the command waits.
  bool PostPendingEdits();
  // StatusBar1's panels: a hint for the page, the current project and seam, the busy text of a
  // cost recalculation.
  enum Panel : int { HintPanel, ProjectPanel, BusyPanel };

  // Activation: placement, the orphan purges, the region switch.
  void FormActivate();
  void FormDeactivate();

  // "Number of Columns:" up and down (1 to 5; a beep at a bound).
  void NumColUpClick();
  void NumColDownClick();
  int NumberOfColumns() const;
  static constexpr char kStateKey[] = "Software\\Velmora\\nxQuarnel\\1\\TProjectForm";
  // "Sort by": 0 the editable view, 1 to 5 the sorted read-only views.
  void SortByClick(int index);
  // The date picker of the projects grid's "Date" column.
  void ProjectDateBtnClick();
  // The area sheet's pickers and "Re-calculate Costs".
  void TaxPickerClick();
  void HaulPickerClick();
  void MineModelPickerClick();
  void MineModelCBCloseUp();
  // Recalculates the current area's costs; true when the run reported calculation errors.
  bool RecalculateAreaCost();
  // The mine-model cost run the recalculation borrows (the mine-model window's); the window's
  // own when none is set.
  TMineModelCost* ModelCost = nullptr;

  // Tools.
  bool UpdateToolsMenu();
  void ToolsMenuPopup();
  void ImportCsvClick();
  void ImportDbfClick();
  void ExportAreasClick();
  void AreaReviewClick();
  void BulkChangeClick();
  void DeleteAllAreasClick();
  void ImportQualityCsvClick();
  void ImportQualityDbfClick();
  void CopyQualityBtnClick();
  void CreateAreaNameBtnClick();
  void SortingCodesBtnClick();
  void EditTaxTableClick();
  void EditHaulTableClick();
  void HelpOnTopicClick();

  // Pages.
  PageControl* OuterPC = nullptr;
  PageControl* InnerPC = nullptr;
  QWidget* ProjectsPage = nullptr;
  QWidget* SeamsAreasPage = nullptr;
  QWidget* SeamsPage = nullptr;
  QWidget* AreasPage = nullptr;
  // Projects page.
  DataGrid* ProjectGrid = nullptr;
  DatasetNavigator* ProjectNav = nullptr;
  QToolButton* ProjectDateBtn = nullptr;
  QTextBrowser* ProjectNotes = nullptr;
  QPushButton* ProjectNotesBtn = nullptr;
  // Seams sub-page.
  DataGrid* SeamList = nullptr;
  DbEdit* SeamNameEdit = nullptr;
  DbNumberEdit* HurdleRateEdit = nullptr;
  DbRadioGroup* DCFMethodRG = nullptr;
  DatasetNavigator* SeamNav = nullptr;
  QTextBrowser* SeamNotes = nullptr;
  QPushButton* SeamNotesBtn = nullptr;
  PropertySheet* SeamSheet = nullptr;
  QPushButton* CopyQualityBtn = nullptr;
  // Areas sub-page.
  DataGrid* AreaList = nullptr;
  PropertySheet* AreaSheet = nullptr;      // editable, over AreaT
  PropertySheet* AreaSortSheet = nullptr;  // read-only, over AreaQ2
  DatasetNavigator* AreaNav = nullptr;
  DatasetNavigator* AreaSortNav = nullptr;
  QToolButton* AreaRecordViewBtn = nullptr;
  QLineEdit* NumColumnsEdit = nullptr;
  QToolButton* NumColUpBtn = nullptr;
  QToolButton* NumColDownBtn = nullptr;
  DbCheckBox* CalculatedCB = nullptr;
  QPushButton* EditTaxBtn = nullptr;
  QPushButton* EditHaulBtn = nullptr;
  QPushButton* RecalcBtn = nullptr;
  QPushButton* AreaNameBtn = nullptr;
  QPushButton* SortingCodesBtn = nullptr;
  QGroupBox* SortByRG = nullptr;
  QButtonGroup* SortByGroup = nullptr;
  QPushButton* CalcErrorBtn = nullptr;
  // Tools menu, in its order.
  QMenu* ToolsMenu = nullptr;
  QAction* ImportCsv1 = nullptr;
  QAction* ImportDbf1 = nullptr;
  QAction* ExportAreas1 = nullptr;
  QAction* AreaReview1 = nullptr;
  QAction* BulkChange1 = nullptr;
  QAction* DeleteAllAreas1 = nullptr;
  QAction* ImportQualityCsv1 = nullptr;
  QAction* ImportQualityDbf1 = nullptr;
  QAction* HelpOnTopic1 = nullptr;

  // The sort files of "Sort by" 1 to 5, in the SQL folder.
  static const QStringList& SortFiles();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildProjectsPage();
  void buildSeamsPage();
  void buildAreasPage();
  void buildMenus();
  bool canLeaveOuter(int from, int to);
  bool canLeaveInner(int from, int to);
  void outerChanged(int page);
  void innerChanged(int page);
  void setAreaColumns(int n);
  void setNumberOfColumns(int n);
  void showNotes();
  // The current project's name, the separator and the current seam's name.
  QString projectSeamText(const QString& separator) const;
  void editNotes(Dataset& ds, const QString& field);
  void showLookupPicker(int which);
  void editLookupTable(int mineDataPage);
  void openExchange(int mode);  // 0 comma-separated import, 1 dBase import, 2 export
  void importQuality(int sourceKind);
  void loadPlacement();
  void savePlacement();

  TQuarnelDataForm* mineData_ = nullptr;
  TProjectDataForm* projects_ = nullptr;
  std::vector<Attachment> attached_;
  std::unique_ptr<DatasetObserver> currentRowsWatch_;
  std::unique_ptr<TMineModelCost> ownModelCost_;
  int sortIndex_ = 0;
};

}  // namespace quarnel
