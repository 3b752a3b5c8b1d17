#pragma once
// The mine-model window "Mine Model": the list of models, the mining method of each (which fixes
// its sections), the crews and equipment groups of each section, the assumptions of each
// section, and the calculation of the model's costs. Rules live in the mine-data module; this
// window shows what they tell it through the module's notices. The headless parts are
// engine/MineModelCost (the calculation) and data/MineModelMethods (methods, sections and the
// assumption fields shown per mine type).
#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "app/BaseForm.h"
#include "engine/MineModelCost.h"
#include "platform/Notification.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QStackedWidget;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace quarnel {

class DataGrid;
class Dataset;
class DatasetNavigator;
class DbControl;
class DbMemo;
class PageControl;
class TCopyDataForm;
class TProjectDataForm;
class TQuarnelDataForm;

class TMineModelForm : public TForm2 {
  Q_OBJECT

 public:
  // The program's window: the data modules are taken from instances() when it is first shown.
  explicit TMineModelForm(QWidget* parent = nullptr);
  TMineModelForm(TQuarnelDataForm& mineData, TProjectDataForm* projects, TCopyDataForm* copy,
                 QWidget* parent = nullptr);
  ~TMineModelForm() override;

  // Binds the window to the data modules of instances() unless it is bound; false when they
  // do not exist.
  bool BindDataModules();

  bool Opened = false;

  // The calculation (CalcMode, CalculateModelCost, the eight figures).
  TMineModelCost& Cost() { return *cost_; }
  TModelCostOutcome CalculateModelCost();

  // Window events.
  void FormActivate();
  void FormDeactivate();

  // Display operations (also run by the data module's rules through its notices).
  void ShowMineModelInStatus();
  void PressMiningMethodButton();
  // Posts the model's datasets being edited; false, posting nothing, while a value typed into
  // one of the window's views is refused (its message shows again).
  bool PostMineModelEdits();
  void ShowAssumptionFieldsForMineType();
  void ShowEffectiveStripRatio();
  void EnablePrepPlantControls();
  void ShowPrepPlantEstimate();
  void ClearCostFields();
  void ShowGroupCaptions();
  void ShowEquipmentUseFields();

  // Commands.
  void MiningMethodBtnClick(int mineType);
  void LongwallNavClick();
  // The date picker for the current model's Date.
  void DateBtnClick();
  void CalCostBtnClick();
  void RadioGroup1Click();
  // The member kinds, the inner pages 0 to 2 of OVCNotebookEquip; the assumptions follow.
  enum MemberKind : int { SalariedKind = 0, HourlyKind = 1, EquipmentKind = 2 };
  static constexpr int kMemberKindCount = 3;
  static constexpr int kAssumptionsPage = 3;
  // The employee or equipment page last shown.
  MemberKind EquipPage = SalariedKind;
  // StatusBar1's panels: the current action, the model and mine type, the model's key.
  enum Panel : int { ActionPanel, ModelPanel, ModelKeyPanel };
  // Shows the kind's members in key order (editable) or by SortingCode (read-only), whichever
  // is not on show.
  void OrderedBtnClick(int kind);
  void ArrangeBtnClick();
  void MakeCopyOfSelectedModelClick();
  void MineModelDataExchangeClick();
  void ReportClick(int reportMode);  // 1 employee, 2 equipment
  void DragDropClick();
  void MineDataClick();
  void GotoTableClick(int page);  // the mine-data window's entry page

  // Page 0 "Mine Model", page 1 the employees, equipment and assumptions.
  PageControl* Notebook = nullptr;
  PageControl* OVCNotebookEquip = nullptr;
  // The three group notebooks (groups on page 0, members on page 1).
  PageControl* GroupNotebooks[kMemberKindCount] = {};
  QLabel* MiningMethodLabel = nullptr;
  DatasetNavigator* LongwallNav = nullptr;
  DataGrid* MMTGrid = nullptr;
  DatasetNavigator* MMNavigator = nullptr;
  DbMemo* MMMemo = nullptr;
  std::vector<QPushButton*> MethodButtons;
  QLineEdit* CostFields[8] = {};
  QProgressBar* ProgressBar = nullptr;
  QPushButton* CalCostBtn = nullptr;
  DataGrid* GroupGrids[kMemberKindCount] = {};
  // The members of the current group: salaried and hourly in editable grids, equipment lines
  // as the list "Current Equipment List:" beside the boxes of the current line.
  DataGrid* MemberGrids[kMemberKindCount] = {};
  DataGrid* SortedGrids[kMemberKindCount] = {};
  // Each member page shows its editable view or its sorted view (page 0 or 1).
  QStackedWidget* MemberViews[kMemberKindCount] = {};
  QPushButton* OrderedButtons[kMemberKindCount] = {};
  // The boxes beside the salaried [0] and hourly [1] grids by field name, lower-case.
  std::map<QString, QWidget*> EmployeeBoxes[2];
  QWidget* PayRateEdit = nullptr;           // "Pay Rate:", closed while the sorted view shows
  QGroupBox* EmployeeDetailsBox = nullptr;  // "Employee Details:", read-only
  QLabel* MemberCaptions[kMemberKindCount] = {};
  QLabel* MineDataLabel = nullptr;
  QLabel* TSDStripRatioField = nullptr;
  QLabel* PrepPlantEstimateLabel = nullptr;
  QRadioButton* BaseCostsRadio = nullptr;
  QRadioButton* CISCostsRadio = nullptr;
  QPushButton* GotoTaxBtn = nullptr;
  QPushButton* GotoHaulBtn = nullptr;
  QToolButton* AddItemsBtn = nullptr;
  // The boxes of the current equipment line: [0] the editable view over EquipLOT, [1] the
  // read-only sorted panel over EquipLOQ.
  struct EquipmentLineBoxes {
    QComboBox* UseList = nullptr;  // "Equipment Use:"
    QGroupBox* NameBox = nullptr;  // "Equipment Name and Use:", a drop target
    QGroupBox* ShiftsBox = nullptr;
    QLabel* FirstShiftCaption = nullptr;
    QCheckBox* ProdNotAuxEmp = nullptr;
    // Shown for every use but "Other": shifts 2 to 4, hours per shift, R&M and F&L per hour.
    std::vector<QWidget*> UnitOnlyFields;
    std::map<QString, QWidget*> Controls;  // by field name, lower-case
  };
  EquipmentLineBoxes EquipBoxes[2];
  QAction* MakeCopyOfSelectedModel1 = nullptr;
  QAction* MineModelDataExchange1 = nullptr;
  QAction* Employee1 = nullptr;
  QAction* Equipment1 = nullptr;
  QAction* DragDrop1 = nullptr;
  QAction* MineData1 = nullptr;
  QAction* ShowErrorList1 = nullptr;
  QAction* HelpOnTopic1 = nullptr;

  // An assumption control by field name (base fields and twins), and its caption.
  QWidget* AssumptionControl(const QString& field) const;
  QLabel* AssumptionCaption(const QString& field) const;

 protected:
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void bind(TQuarnelDataForm& mineData, TProjectDataForm* projects, TCopyDataForm* copy);
  void build();
  QWidget* buildModelPage();
  QWidget* buildMemberKindPage(int kind);
  QWidget* buildMemberPage(int kind);
  QWidget* buildEmployeeBoxes(int kind, Dataset& members);
  void buildEquipmentViews();
  QWidget* buildEquipmentLineBoxes(int view, Dataset& lines);
  void showEquipmentUseFields(int view);
  QWidget* buildAssumptionsPage();
  void attachNotices();
  void showCostFields();
  // A page change hides the views: not while one holds a value refused (its message shows).
  bool noRefusedValue();
  bool canChangeNotebook(int from, int to);
  void notebookChanged(int page);
  bool canChangeEquipPage(int from, int to);
  void equipPageChanged(int page);
  bool canChangeGroupPage(int kind, int from, int to);
  void groupPageChanged(int kind, int page);
  void setStatus(const QString& text);
  void showOrderedCaption(int kind);
  int currentMineType() const;
  void showDragDropSource();

  TQuarnelDataForm* mineData_ = nullptr;
  TProjectDataForm* projects_ = nullptr;
  TCopyDataForm* copyData_ = nullptr;
  std::unique_ptr<TMineModelCost> cost_;
  std::vector<Attachment> attached_;
  QButtonGroup* methodGroup_ = nullptr;
  // Per member kind: the sorted view is on show (its "Ordered" button reads "Edit").
  bool sortedShown_[kMemberKindCount] = {};
  QWidget* modelPage_ = nullptr;
  std::map<QString, QWidget*> assumptionControls_;  // keys lower-case
  std::map<QString, QLabel*> assumptionCaptions_;
  // The assumption fields in page order; only the shown ones take places in the grid.
  struct AssumptionSlot {
    QString field;
    QLabel* label;
    QWidget* control;
    QWidget* twin;  // nullptr when the field has none
  };
  std::vector<AssumptionSlot> slots_;
  QGridLayout* fieldGrid_ = nullptr;
  void placeAssumptionFields(int mineType);
  bool built_ = false;
};

}  // namespace quarnel
