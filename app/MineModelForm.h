#pragma once
// The mine-model window "Mine Model": the list of models, the mining method of each (which fixes
// its sections), the crews and equipment groups of each section, the assumptions of each
// section, and the calculation of the model's costs. Rules live in the mine-data module; this
// window shows what they tell it through the module's notices, and keeps the guards of its page
// changes; the pages themselves are app/MineModelPage, app/MineModelMemberPage and
// app/MineModelAssumptionsPage. The headless parts are engine/MineModelCost (the calculation)
// and data/MineModelMethods (methods, sections and the assumption fields shown per mine type).
#include <QString>
#include <memory>
#include <vector>

#include "app/BaseForm.h"
#include "app/MineModelAssumptionsPage.h"
#include "app/MineModelMemberPage.h"
#include "app/MineModelPage.h"
#include "engine/MineModelCost.h"
#include "platform/Notification.h"

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

namespace quarnel {

class DatasetNavigator;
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
  enum MemberKind : int {
    SalariedKind = TMemberKindPage::Salaried,
    HourlyKind = TMemberKindPage::Hourly,
    EquipmentKind = TMemberKindPage::Equipment
  };
  static constexpr int kMemberKindCount = TMemberKindPage::kKindCount;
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
  TMineModelPage* ModelPage = nullptr;
  // The member kinds' pages, each with its groups and their members.
  TMemberKindPage* MemberPages[kMemberKindCount] = {};
  TAssumptionsPage* AssumptionsPage = nullptr;
  QLabel* MiningMethodLabel = nullptr;
  DatasetNavigator* LongwallNav = nullptr;
  QToolButton* AddItemsBtn = nullptr;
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
  void buildPages();
  void buildMenus(QPushButton* headerHelp);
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
  int currentMineType() const;
  void showDragDropSource();
  // The database closing: its figures and state leave the window.
  void forgetDatabase();
  // The pages and figures as at the window's first showing, the current model in the status.
  void showFromStart();

  TQuarnelDataForm* mineData_ = nullptr;
  TProjectDataForm* projects_ = nullptr;
  TCopyDataForm* copyData_ = nullptr;
  std::unique_ptr<TMineModelCost> cost_;
  std::vector<Attachment> attached_;
  bool built_ = false;
};

}  // namespace quarnel
