/*
 * Builds the mine-model window on the mine-data module's datasets and coordinates its pages. The
 * outer notebook holds the model page, then an inner notebook with one page per member kind
 * followed by the assumptions page. bind() creates a TMineModelCost, builds the widgets and
 * subscribes to data-module and database notices. Their handlers keep the status bar, cost fields
 * and assumption fields in step. Page changes pass through canChange... guards, which refuse on a
 * refused value or missing rows; the matching ...Changed handler then posts pending edits and
 * refreshes. Opened records whether the window has been shown from its start for the open
 * database.
 */
#include "app/MineModelForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/ArrangeESPForm.h"
#include "app/CalcErrorForm.h"
#include "app/CalendarForm.h"
#include "app/CopyForm.h"
#include "app/EEMMSelectForm.h"
#include "app/ImportExportForm.h"
#include "app/MineDataForm.h"
#include "app/ModalWindow.h"
#include "app/SetupForm.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseTables.h"
#include "data/FormPosition.h"
#include "data/Messages.h"
#include "data/MineModelMethods.h"
#include "data/MineModelPurge.h"
#include "data/MineTypes.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/CISCosts.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "reports/MMReport.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/PageControl.h"
#include "widgets/RefusedValues.h"
#include "widgets/StatusPanels.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// Key under which the window's placement is saved and restored.
const QString kFormName = QStringLiteral("MineModelForm");
constexpr char kNoModels[] =
    "There are no mine models entered yet!\rEnter one before data entry for supporting items.";

// "\r" in the system's texts breaks a line.
QString boxText(const char* text) { return QString::fromLatin1(text); }

// Help contexts of the model page and of the assumptions page (the inner page after the kinds).
constexpr int kModelPageHelp = 720;
constexpr int kAssumptionsHelp = 210;

}  // namespace

// Binds no data; either the three-argument constructor or BindDataModules() on first show calls
// bind(), which builds the widgets.
TMineModelForm::TMineModelForm(QWidget* parent) : TForm2(parent) {
  setObjectName(QStringLiteral("MineModelForm"));
  setWindowTitle(QStringLiteral("Mine Model"));
  TitleLabel->setText(QStringLiteral("Mine Model"));
  resize(1200, 740);  // until a placement is stored
}

// Delegates widget setup to the plain constructor, then binds and builds at once.
TMineModelForm::TMineModelForm(TQuarnelDataForm& mineData, TProjectDataForm* projects,
                               TCopyDataForm* copy, QWidget* parent)
    : TMineModelForm(parent) {
  bind(mineData, projects, copy);
}

TMineModelForm::~TMineModelForm() = default;

// Binds only once; returns false, leaving the window unbuilt, when no data module instance is
// available.
bool TMineModelForm::BindDataModules() {
  if (mineData_) return true;
  AppInstances& in = instances();
  if (!in.quarnelDataForm()) return false;
  bind(*in.QuarnelDataForm, in.projectDataForm(), in.copyDataForm());
  return true;
}

void TMineModelForm::bind(TQuarnelDataForm& mineData, TProjectDataForm* projects,
                          TCopyDataForm* copy) {
  mineData_ = &mineData;
  projects_ = projects;
  copyData_ = copy;
  // cost_ gets both modules. Its callbacks uncheck the region filter and repaint the model page's
  // cost fields when results change.
  cost_ = std::make_unique<TMineModelCost>(mineData, projects);
  cost_->SwitchRegionFilterOff = [this] { RegionCheckB->setChecked(false); };
  cost_->Changed = [this] { showCostFields(); };
  build();
  // Notices are attached after build() because their handlers use the pages and labels it creates.
  attachNotices();
  setStatus(QStringLiteral("Add Mine Models"));
  restoreFormPosition(*this, kFormName);
}

// ---------------------------------------------------------------------------------------
// Building

void TMineModelForm::build() {
  TQuarnelDataForm& m = *mineData_;
  RegionCheckB->show();

  // If the header's layout is not a QHBoxLayout, the label, navigator and help button are created
  // but not placed.
  auto* header = qobject_cast<QHBoxLayout*>(HeaderPanel->layout());
  MiningMethodLabel = new QLabel(HeaderPanel);
  MiningMethodLabel->setObjectName(QStringLiteral("MiningMethodLabel"));
  // Prior/Next step through the model's sections in MineDataMMT; a click runs LongwallNavClick()
  // to refresh the section-dependent views.
  LongwallNav =
      navigatorOver(&m.MineDataMMT, HeaderPanel, DatasetNavigator::Prior | DatasetNavigator::Next);
  LongwallNav->button(DatasetNavigator::Prior)->setToolTip(QStringLiteral("Longwall Production"));
  LongwallNav->button(DatasetNavigator::Next)->setToolTip(QStringLiteral("Longwall Development"));
  connect(LongwallNav, &DatasetNavigator::clicked, this, [this] { LongwallNavClick(); });
  auto* headerHelp = new QPushButton(QStringLiteral("Help"), HeaderPanel);
  if (header) {
    header->addWidget(MiningMethodLabel);
    header->addWidget(LongwallNav);
    header->addWidget(headerHelp);
  }

  auto* client = new QVBoxLayout(ClientArea());
  client->setContentsMargins(4, 4, 4, 4);
  Notebook = new PageControl(ClientArea());
  Notebook->setObjectName(QStringLiteral("Notebook"));
  buildPages();
  client->addWidget(Notebook, 1);
  // Both notebooks consult the window before a page change, and the pageChanged handlers run after
  // one.
  Notebook->setCanChangePage([this](int from, int to) { return canChangeNotebook(from, to); });
  connect(Notebook, &PageControl::pageChanged, this, [this](int page) { notebookChanged(page); });
  OVCNotebookEquip->setCanChangePage(
      [this](int from, int to) { return canChangeEquipPage(from, to); });
  connect(OVCNotebookEquip, &PageControl::pageChanged, this,
          [this](int page) { equipPageChanged(page); });

  // "Add Mine Model Data Items" and its pop-up menu.
  AddItemsBtn = new QToolButton(ClientArea());
  AddItemsBtn->setText(QStringLiteral("Add Mine Model Data Items"));
  AddItemsBtn->setPopupMode(QToolButton::InstantPopup);
  auto* popup = new QMenu(AddItemsBtn);
  // setCurrentIndex(page) can be refused by canChangeNotebook(), so the inner page is set only
  // when the outer page really reached 1; a member page is also reset to its first inner page.
  auto goTo = [this](int page, int inner) {
    Notebook->setCurrentIndex(page);
    if (page == 1 && Notebook->currentIndex() == 1) {
      OVCNotebookEquip->setCurrentIndex(inner);
      if (inner < kMemberKindCount) MemberPages[inner]->setCurrentIndex(0);
    }
  };
  // One menu entry per member kind, each opening that kind's inner page.
  for (int kind = SalariedKind; kind < kMemberKindCount; ++kind)
    popup->addAction(MemberPages[kind]->addGroupCaption(), this, [goTo, kind] { goTo(1, kind); });
  popup->addAction(QStringLiteral("Add Mine Assumptions"), this,
                   [goTo] { goTo(1, kAssumptionsPage); });
  popup->addAction(QStringLiteral("Return to Mine Model Page"), this, [goTo] { goTo(0, 0); });
  AddItemsBtn->setMenu(popup);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(AddItemsBtn);
  bottom->addStretch(1);
  client->addLayout(bottom);

  // Status bar: the current action, model and mine type, the model's key.
  StatusBar1->show();
  // The action panel is sized to the salaried page's status text for inner page 1, plus 12 pixels.
  if (QLabel* modelPanel = StatusBar1->panel(ModelPanel)) modelPanel->setMinimumWidth(520);
  // The action panel holds the longest status text whole.
  if (QLabel* actionPanel = StatusBar1->panel(ActionPanel))
    actionPanel->setMinimumWidth(
        actionPanel->fontMetrics().horizontalAdvance(MemberPages[SalariedKind]->statusText(1)) +
        12);

  buildMenus(headerHelp);
  // Set last, so handlers that test built_ leave the pages alone until they all exist.
  built_ = true;
}

// The menus; the header's "Help" is "Help on Topic".
void TMineModelForm::buildMenus(QPushButton* headerHelp) {
  MakeCopyOfSelectedModel1 = FileMenu->addAction(QStringLiteral("Make Copy of Selected Model"),
                                                 this, [this] { MakeCopyOfSelectedModelClick(); });
  MineModelDataExchange1 = FileMenu->addAction(QStringLiteral("&Mine Model Data Exchange"), this,
                                               [this] { MineModelDataExchangeClick(); });
  // The numbers passed are the report modes ReportClick() hands to the report.
  Employee1 = ReportsMenu->addAction(QStringLiteral("Employee"), this, [this] { ReportClick(1); });
  Equipment1 = ReportsMenu->addAction(QStringLiteral("Equipment"),  // not a schema name
                                      this, [this] { ReportClick(2); });
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  // Tools is placed before Help in the menu bar.
  menuBar()->insertMenu(HelpMenu->menuAction(), tools);
  DragDrop1 = tools->addAction(QStringLiteral("Drag Drop Employees or Equipment"), this,
                               [this] { DragDropClick(); });
  MineData1 = tools->addAction(QStringLiteral("Mine Data"), this, [this] { MineDataClick(); });
  ShowErrorList1 = tools->addAction(QStringLiteral("Show Mine Model Calculation error list"), this,
                                    [] { ShowCalcErrorList(); });
  // Outer page 0 shows the model page's context; otherwise a member page gives its own context and
  // the assumptions page, after the member pages, uses kAssumptionsHelp.
  HelpOnTopic1 = HelpMenu->addAction(QStringLiteral("&Help on Topic"), this, [this] {
    const int inner = OVCNotebookEquip->currentIndex();
    if (Notebook->currentIndex() == 0)
      helpService().showContext(kModelPageHelp);
    else
      helpService().showContext(inner < kMemberKindCount ? MemberPages[inner]->helpContext()
                                                         : kAssumptionsHelp);
  });
  // The header's Help button triggers the same action, as does F1.
  connect(headerHelp, &QPushButton::clicked, HelpOnTopic1, &QAction::trigger);
  showTopicOnF1(HelpOnTopic1);
}

// The pages, each over the mine-data module's datasets; the window answers their buttons and
// guards the changes of the member pages' inner pages.
void TMineModelForm::buildPages() {
  TQuarnelDataForm& m = *mineData_;
  ModelPage = new TMineModelPage;
  ModelPage->bind(m);
  connect(ModelPage, &TMineModelPage::dateClicked, this, [this] { DateBtnClick(); });
  connect(ModelPage, &TMineModelPage::mineDataClicked, this, [this] { MineDataClick(); });
  connect(ModelPage, &TMineModelPage::methodClicked, this,
          [this](int mineType) { MiningMethodBtnClick(mineType); });
  connect(ModelPage, &TMineModelPage::calculateClicked, this, [this] { CalCostBtnClick(); });
  Notebook->addTab(ModelPage, QStringLiteral("Mine Model"));
  OVCNotebookEquip = new PageControl(Notebook);
  OVCNotebookEquip->setObjectName(QStringLiteral("OVCNotebookEquip"));
  // Member pages are added in kind order, so an inner index below kMemberKindCount is also the
  // page's kind.
  for (int kind = SalariedKind; kind < kMemberKindCount; ++kind) {
    auto* page = new TMemberKindPage(static_cast<TMemberKindPage::Kind>(kind));
    page->bind(m);
    page->setCanChangePage(
        [this, kind](int from, int to) { return canChangeGroupPage(kind, from, to); });
    connect(page, &PageControl::pageChanged, this,
            [this, kind](int index) { groupPageChanged(kind, index); });
    connect(page, &TMemberKindPage::arrangeClicked, this, [this] { ArrangeBtnClick(); });
    MemberPages[kind] = page;
    OVCNotebookEquip->addTab(page, page->title());
  }
  // Added after the member pages, so its inner index is the first one not below kMemberKindCount.
  AssumptionsPage = new TAssumptionsPage;
  AssumptionsPage->bind(m);
  connect(AssumptionsPage, &TAssumptionsPage::costViewClicked, this,
          [this] { RadioGroup1Click(); });
  connect(AssumptionsPage, &TAssumptionsPage::gotoTableClicked, this,
          [this](int page) { GotoTableClick(page); });
  OVCNotebookEquip->addTab(AssumptionsPage, QStringLiteral("Mine Model Assumptions"));
  Notebook->addTab(
      OVCNotebookEquip,
      QStringLiteral("Salaried and Hourly Employees, Equipment, and Mine Assumptions"));
}

// Null before build(), as is AssumptionCaption() below.
QWidget* TMineModelForm::AssumptionControl(const QString& field) const {
  return AssumptionsPage ? AssumptionsPage->control(field) : nullptr;
}

QLabel* TMineModelForm::AssumptionCaption(const QString& field) const {
  return AssumptionsPage ? AssumptionsPage->caption(field) : nullptr;
}

void TMineModelForm::attachNotices() {
  MineDataNotices& n = mineData_->notices;
  // Each subscription is kept in attached_ for the window's life.
  attached_.push_back(n.ShowMineModelInStatus.attach([this] { ShowMineModelInStatus(); }));
  attached_.push_back(n.ClearCostFields.attach([this] { ClearCostFields(); }));
  attached_.push_back(n.PressMiningMethodButton.attach([this] { PressMiningMethodButton(); }));
  attached_.push_back(n.ShowEffectiveStripRatio.attach([this] { ShowEffectiveStripRatio(); }));
  attached_.push_back(n.EnablePrepPlantControls.attach([this] { EnablePrepPlantControls(); }));
  attached_.push_back(
      n.ShowAssumptionFieldsForMineType.attach([this] { ShowAssumptionFieldsForMineType(); }));
  attached_.push_back(n.ShowGroupCaptions.attach([this] { ShowGroupCaptions(); }));
  attached_.push_back(n.ShowEquipmentUseFields.attach([this] { ShowEquipmentUseFields(); }));
  attached_.push_back(n.EnableMakeCopyOfSelectedModel.attach(
      [this] { MakeCopyOfSelectedModel1->setEnabled(true); }));
  attached_.push_back(n.DisableMakeCopyOfSelectedModel.attach(
      [this] { MakeCopyOfSelectedModel1->setEnabled(false); }));
  attached_.push_back(n.ShowEditMode.attach([this](Dataset& ds, DatasetState mode) {
    // Only edit-state changes of the assumption row reach the assumptions page's mode label.
    if (&ds == &mineData_->MineDataTT) AssumptionsPage->showEditMode(mode);
  }));
  // Nothing of a database closed stays on show: the figures of the last calculation and the
  // model named in the status bar go with it, and the database opened next is shown from its
  // start, as at the window's first showing.
  attached_.push_back(databaseNotices().Closing.attach([this] { forgetDatabase(); }));
  // A visible window restarts at once; a hidden one only refreshes the status, and since
  // forgetDatabase() cleared Opened, its next activation runs showFromStart().
  attached_.push_back(databaseNotices().Opened.attach([this] {
    if (isVisible())
      showFromStart();
    else
      ShowMineModelInStatus();
  }));
}

void TMineModelForm::forgetDatabase() {
  // Clearing Opened makes the next activation run showFromStart() and makes
  // PressMiningMethodButton() and MiningMethodBtnClick() do nothing meanwhile.
  Opened = false;
  ClearCostFields();
  StatusBar1->setText(ModelPanel, QString());
  StatusBar1->setText(ModelKeyPanel, QString());
  MiningMethodLabel->clear();
  AssumptionsPage->TSDStripRatioField->clear();
}

void TMineModelForm::showFromStart() {
  Notebook->setCurrentIndex(0);
  OVCNotebookEquip->setCurrentIndex(0);
  ClearCostFields();
  ShowMineModelInStatus();
  // Opened is set before PressMiningMethodButton(), which returns at once while Opened is false.
  Opened = true;
  PressMiningMethodButton();
}

// ---------------------------------------------------------------------------------------
// Events

void TMineModelForm::showEvent(QShowEvent* e) {
  // Binds lazily on first show; the result is ignored, so with no data module the window shows
  // unbuilt.
  BindDataModules();
  TForm2::showEvent(e);
}

void TMineModelForm::changeEvent(QEvent* e) {
  TForm2::changeEvent(e);
  // Only activation changes after binding matter; gaining focus runs FormActivate(), losing it
  // FormDeactivate().
  if (e->type() != QEvent::ActivationChange || !mineData_) return;
  if (isActiveWindow())
    FormActivate();
  else
    FormDeactivate();
}

void TMineModelForm::closeEvent(QCloseEvent* e) {
  // A visible drag-drop source window is closed with this one; Opened is cleared so reopening
  // starts from the first page.
  if (TEEMMSelectForm* source = instances().EEMMSelectForm; source && source->isVisible())
    source->close();
  Opened = false;
  saveFormPosition(*this, kFormName);
  TForm2::closeEvent(e);
}

void TMineModelForm::FormActivate() {
  if (!mineData_) return;
  restoreFormPosition(*this, kFormName);
  // Copying a model is offered only while the model dataset has a row.
  MakeCopyOfSelectedModel1->setEnabled(mineData_->MMT.active() && !mineData_->MMT.isEmpty());
  CopyRegionSwitch();
  // The first activation after opening or closing resets pages, costs and status through
  // showFromStart().
  if (!Opened) showFromStart();
  for (PageControl* pc : {Notebook, OVCNotebookEquip})
    pc->setTabsVisible(TSetupForm::MineModelWindowTabs());
  PressMiningMethodButton();
  EnablePrepPlantControls();
}

void TMineModelForm::FormDeactivate() {
  if (!mineData_) return;
  const QuietRefusals quiet;
  // Pending edits are posted whenever focus leaves, with errors shown.
  runShowingErrors([this] { PostMineModelEdits(); });
  saveFormPosition(*this, kFormName);
}

void TMineModelForm::setStatus(const QString& text) { StatusBar1->setText(ActionPanel, text); }

int TMineModelForm::currentMineType() const {
  const Dataset& sections = mineData_->MineDataMMT;
  // 0 stands for "no section" when the section dataset is inactive or empty.
  if (!sections.active() || sections.isEmpty()) return 0;
  return integer(sections, db::MineDataMM::MineTypeID);
}

// ---------------------------------------------------------------------------------------
// Display operations

void TMineModelForm::ShowMineModelInStatus() {
  TQuarnelDataForm& m = *mineData_;
  const bool model = m.MMT.active() && !m.MMT.isEmpty();
  const bool section = m.MineDataMMT.active() && !m.MineDataMMT.isEmpty();
  const QString typeName = section ? text(m.MineDataMMT, db::MineDataMM::MineTypeName) : QString();
  StatusBar1->setText(ModelPanel, (model ? text(m.MMT, db::MineModel::ModelName) : QString()) +
                                      QStringLiteral(" \\ ") + typeName);
  StatusBar1->setText(
      ModelKeyPanel,
      QStringLiteral("MM ID: ") +
          (model ? QString::number(integer(m.MMT, db::MineModel::MMID)) : QString()));
  MiningMethodLabel->setText(typeName);
  const int t = currentMineType();
  // Models of more than one section move between them.
  LongwallNav->setVisible(section && MineType::MultiSection.contains(t));
}

void TMineModelForm::PressMiningMethodButton() {
  if (!Opened || !mineData_) return;
  ModelPage->pressMethodButton(currentMineType());
}

bool TMineModelForm::PostMineModelEdits() {
  TQuarnelDataForm& m = *mineData_;
  const std::initializer_list<Dataset*> datasets = {&m.MMT,       &m.MineDataMMT, &m.PEmLOT,
                                                    &m.PEmLOGrpT, &m.SEmLOT,      &m.SEmLOGrpT,
                                                    &m.EquipGLOT, &m.EquipLOT,    &m.MineDataTT};
  // If pending edits cannot be committed, nothing is posted and false is returned. Otherwise each
  // dataset still in edit state is posted, models first and the assumption row last.
  if (!commitPendingEdits(datasets)) return false;
  for (Dataset* ds : datasets)
    if (editing(*ds)) ds->post();
  return true;
}

bool TMineModelForm::noRefusedValue() {
  // True only when the refused-value check completes without error.
  return runShowingErrors([this] { mineData_->MMT.checkNoRefusedValue(); });
}

void TMineModelForm::ShowAssumptionFieldsForMineType() {
  // Skipped until build() has finished.
  if (built_) AssumptionsPage->showFieldsForMineType(currentMineType());
}

void TMineModelForm::ShowEffectiveStripRatio() {
  // Only for the user's eyes: rules raise it while they walk the model's sections.
  if (!mineData_ || !mineData_->MMT.active() || !isActiveWindow()) return;
  // Two decimals: a ratio of 3.456 shows as "3.46".
  AssumptionsPage->TSDStripRatioField->setText(
      QString::number(EffectiveStripRatio(*mineData_), 'f', 2));
}

void TMineModelForm::EnablePrepPlantControls() {
  if (built_) AssumptionsPage->enablePrepPlantControls();
}

void TMineModelForm::ShowPrepPlantEstimate() { AssumptionsPage->showPrepPlantEstimate(); }

void TMineModelForm::ClearCostFields() {
  // cost_ is null before bind().
  if (cost_) cost_->ClearCostFields();
}

void TMineModelForm::showCostFields() { ModelPage->showCosts(cost_->Results(), cost_->Progress()); }

void TMineModelForm::ShowGroupCaptions() {
  if (!built_) return;
  for (TMemberKindPage* page : MemberPages) page->showCaption();
}

void TMineModelForm::ShowEquipmentUseFields() {
  if (built_) MemberPages[EquipmentKind]->showEquipmentUseFields();
}

// ---------------------------------------------------------------------------------------
// Pages

bool TMineModelForm::canChangeNotebook(int, int to) {
  TQuarnelDataForm& m = *mineData_;
  if (!noRefusedValue()) return false;
  if (to == 0) {
    // Returning to the model page always succeeds and moves to the model's first section.
    if (m.MineDataMMT.active() && !m.MineDataMMT.isEmpty()) m.MineDataMMT.first();
    return true;
  }
  // With no models, the error is shown but the section check still runs; a missing section returns
  // at once, so both messages can appear.
  bool allowed = true;
  if (!m.MMT.active() || m.MMT.isEmpty()) {
    prompts().error(boxText(kNoModels));
    allowed = false;
  }
  EnablePrepPlantControls();
  if (!m.MineDataMMT.active() || m.MineDataMMT.isEmpty()) {
    prompts().error(boxText(kMM37));
    return false;
  }
  if (!allowed) return false;
  // On success every member page opens at its first inner page.
  for (PageControl* p : MemberPages) p->setCurrentIndex(0);
  return true;
}

void TMineModelForm::notebookChanged(int page) {
  // Runs after the switch: status, pending edits and assumption fields first; the inner page then
  // refreshes only on outer page 1.
  ShowMineModelInStatus();
  runShowingErrors([this] { PostMineModelEdits(); });
  ShowAssumptionFieldsForMineType();
  if (page == 0) {
    setStatus(QStringLiteral("Add Mine Models"));
    return;
  }
  equipPageChanged(OVCNotebookEquip->currentIndex());
}

bool TMineModelForm::canChangeEquipPage(int, int) {
  const Dataset& sections = mineData_->MineDataMMT;
  if (!noRefusedValue()) return false;
  // The missing-section error applies only while the outer page is 1.
  if (Notebook->currentIndex() == 1 && (!sections.active() || sections.isEmpty())) {
    prompts().error(boxText(kMM37));
    return false;
  }
  return true;
}

void TMineModelForm::equipPageChanged(int page) {
  // Ignored unless the outer page is 1; notebookChanged() calls it after switching there.
  if (Notebook->currentIndex() != 1) return;
  runShowingErrors([this] { PostMineModelEdits(); });
  showDragDropSource();
  if (page < kMemberKindCount) {
    // The member kind is remembered for ArrangeBtnClick().
    EquipPage = static_cast<MemberKind>(page);
    setStatus(MemberPages[page]->statusText(MemberPages[page]->currentIndex()));
    return;
  }
  ShowEffectiveStripRatio();
  // RadioGroup1Click() updates CIS costs when that view is chosen, before the fields are shown
  // again and the prep plant estimate is recomputed.
  RadioGroup1Click();
  ShowAssumptionFieldsForMineType();
  setStatus(QStringLiteral("Add Mine Assumptions"));
  ShowPrepPlantEstimate();
}

bool TMineModelForm::canChangeGroupPage(int kind, int, int to) {
  const TMemberKindPage& page = *MemberPages[kind];
  Dataset& groups = page.groups();
  Dataset& members = page.members();
  Dataset& sorted = page.sorted();
  if (!noRefusedValue()) return false;
  // Browsing members are refreshed, and the sorted view too if open; an error here refuses the
  // change.
  if (!runShowingErrors([&] {
        if (members.state() == DatasetState::Browse) members.refresh();
        if (sorted.active()) sorted.refresh();
      }))
    return false;
  // Inner page 1 needs at least one group.
  if (to == 1 && (!groups.active() || groups.isEmpty())) {
    prompts().error(boxText(kMM36));
    return false;
  }
  return true;
}

void TMineModelForm::groupPageChanged(int kind, int page) {
  runShowingErrors([this] { PostMineModelEdits(); });
  ShowGroupCaptions();
  // Equipment use fields are refreshed only on the equipment kind's inner page 1.
  if (kind == EquipmentKind && page == 1) ShowEquipmentUseFields();
  setStatus(MemberPages[kind]->statusText(page));
}

// ---------------------------------------------------------------------------------------
// Commands

void TMineModelForm::MiningMethodBtnClick(int mineType) {
  // Ignored until the window has been shown from its start.
  if (!Opened) return;
  runShowingErrors([&] { ApplyMiningMethod(*mineData_, mineType); });
  ShowMineModelInStatus();
}

void TMineModelForm::DateBtnClick() {
  Dataset& models = mineData_->MMT;
  if (!models.active() || models.isEmpty()) return;
  TCalendarForm picker(this);
  // The picker opens beside and below the window, starting at today.
  picker.SetLeftBeside(x());
  picker.SetTopBelow(y());
  picker.SetDate(QDate::currentDate());
  if (execModal(picker) != QDialog::Accepted) return;
  runShowingErrors([&] {
    // A row already being edited stays in edit for the user to post; otherwise the date is set in
    // its own edit and post.
    const bool wasEditing = editing(models);
    if (!wasEditing) models.edit();
    models.fieldByName(db::MineModel::Date).setAsDate(picker.GetDate());
    if (!wasEditing) models.post();
  });
}

void TMineModelForm::LongwallNavClick() {
  // CIS costs are refreshed first so the new section's assumption fields show current values.
  RadioGroup1Click();
  for (PageControl* p : MemberPages) p->setCurrentIndex(0);
  // The assumption row is refreshed only when not being edited, so no unsaved edit is discarded.
  if (mineData_->MineDataTT.state() == DatasetState::Browse) mineData_->MineDataTT.refresh();
  ShowEffectiveStripRatio();
  ShowMineModelInStatus();
  ShowAssumptionFieldsForMineType();
}

TModelCostOutcome TMineModelForm::CalculateModelCost() { return cost_->CalculateModelCost(); }

void TMineModelForm::CalCostBtnClick() {
  // A value refused in the window is the model's too: calculated without it, the results
  // would not be those of the model shown.
  if (!noRefusedValue()) return;
  QPushButton* calculate = ModelPage->CalCostBtn;
  // A red indicator shows the error list instead of calculating.
  if (calcErrorIndicators().isRed(calculate)) {
    ShowCalcErrorList();
    return;
  }
  runShowingErrors([this, calculate] {
    // Blank crew and equipment rows are purged, and old errors cleared, before the model is
    // calculated alone; a calculation error turns the button red.
    PurgeBlankCrewAndEquipmentRows(*mineData_);
    cost_->CalcMode = TMineModelCost::ModelAlone;
    calcErrors().clear();
    const TModelCostOutcome outcome = CalculateModelCost();
    if (outcome.CalcError) calcErrorIndicators().setRed(calculate);
  });
}

void TMineModelForm::RadioGroup1Click() {
  // CIS costs are recomputed only when the CIS view is chosen and the assumption dataset is
  // active.
  if (AssumptionsPage->CISCostsRadio->isChecked() && mineData_->MineDataTT.active())
    runShowingErrors([this] { UpdateCISCosts(*mineData_); });
  ShowAssumptionFieldsForMineType();
}

void TMineModelForm::OrderedBtnClick(int kind) { MemberPages[kind]->toggleSortedView(); }

void TMineModelForm::ArrangeBtnClick() {
  // The kind is read before the dialog runs; without a project module, no dialog appears but the
  // sorted view is still reopened.
  const MemberKind kind = EquipPage;
  if (projects_)
    runShowingErrors([&] {
      TArrangeESPForm dialog(*mineData_, *projects_, this);
      dialog.ArrangeMode = static_cast<unsigned char>(kind);
      dialog.exec();
    });
  // A sorted view showing is closed and opened again in the new order.
  if (MemberPages[kind]->sortedShown()) {
    // Toggling twice closes the sorted view and opens it again in the new order.
    OrderedBtnClick(kind);
    OrderedBtnClick(kind);
  }
}

void TMineModelForm::MakeCopyOfSelectedModelClick() {
  // Does nothing without the copy module.
  if (!copyData_) return;
  TCopyForm dialog(*copyData_, *mineData_, this);
  execModal(dialog);
}

void TMineModelForm::MineModelDataExchangeClick() {
  if (TImportExportForm* exchange = instances().importExportForm()) exchange->ShowModalExchange();
}

// "Employee" (1) and "Equipment" (2): the current section's tax and haul tables, the model's own
// thicknesses and densities; Washed stays as the previous run left it.
void TMineModelForm::ReportClick(int mode) {
  TMMReport* report = instances().mmReport();
  if (!report || !mineData_) return;
  const Dataset& md = mineData_->MineDataTT;
  const bool row = md.active() && !md.isEmpty();
  // IDs of 0 are passed when there is no assumption row.
  report->UseModelValues(row ? integer(md, db::MineData::TaxID) : 0,
                         row ? integer(md, db::MineData::HaulID) : 0);
  report->ReportMode = mode;
  report->Execute();
}

void TMineModelForm::DragDropClick() {
  TEEMMSelectForm* source = instances().eemmSelectForm();
  if (!source) return;
  source->BindDataModule(*mineData_);
  source->show();
  source->raise();
  // The source window shows items for the current inner page.
  source->ShowDragDropSource(OVCNotebookEquip->currentIndex());
}

void TMineModelForm::showDragDropSource() {
  // Updates only a drag-drop source window that already exists.
  if (TEEMMSelectForm* source = instances().EEMMSelectForm)
    source->ShowDragDropSource(OVCNotebookEquip->currentIndex());
}

void TMineModelForm::MineDataClick() {
  if (TMineDataForm* w = instances().mineDataForm()) {
    w->show();
    w->raise();
  }
}

void TMineModelForm::GotoTableClick(int page) {
  bool posted = false;
  // posted stays false unless the post completes, so the mine-data window opens only after every
  // pending edit is saved.
  runShowingErrors([&] { posted = PostMineModelEdits(); });
  if (!posted) return;
  if (TMineDataForm* w = instances().mineDataForm()) w->ShowOnPage(page);
}

}  // namespace quarnel
