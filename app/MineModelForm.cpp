#include "app/MineModelForm.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/ArrangeESPForm.h"
#include "app/CalcErrorForm.h"
#include "app/CalendarForm.h"
#include "app/CopyForm.h"
#include "app/EEMMSelectForm.h"
#include "app/HelpService.h"
#include "app/ImportExportForm.h"
#include "app/MineDataForm.h"
#include "app/ModalWindow.h"
#include "app/SetupForm.h"
#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/FormPosition.h"
#include "data/Messages.h"
#include "data/MineModelMethods.h"
#include "data/MineModelPurge.h"
#include "data/MineTypes.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "data/SchemaNames.h"
#include "engine/CISCosts.h"
#include "platform/FieldValues.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "reports/MMReport.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/DbFields.h"
#include "widgets/PageControl.h"
#include "widgets/StatusPanels.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

const QString kFormName = QStringLiteral("MineModelForm");
constexpr char kNoModels[] =
    "There are no mine models entered yet!\rEnter one before data entry for supporting items.";

// "\r" in the system's texts breaks a line.
QString boxText(const char* text) { return QString::fromLatin1(text); }

// What differs between the three member kinds (the inner pages 0 to 2, in this order).
struct MemberKindPage {
  const char* title;         // the inner page's tab
  const char* notebookName;  // the group notebook's object name
  const char* groupTitle;    // the group page's heading and tab
  const char* addGroup;      // the item of "Add Mine Model Data Items"
  const char* groupStatus;   // status text on the group page
  const char* memberStatus;  // status text on the member page
  const char* memberCaption;
  QString groupNameField;
  FieldName groupMemo;
  const char* arrangeCaption;
  const char* gotoCaption;
  int gotoPage;  // the mine-data window's entry page of the "Goto" button
  // The key pair that finds a member again: group key, member key.
  QString groupKey;
  QString memberKey;
  int helpContext;
  // The groups, their members in key order and their members by SortingCode.
  Table TQuarnelDataForm::*groups;
  Table TQuarnelDataForm::*members;
  Query TQuarnelDataForm::*sorted;
};
const MemberKindPage kMemberKinds[TMineModelForm::kMemberKindCount] = {
    {.title = "Salaried Employees",
     .notebookName = "NotebookSE",
     .groupTitle = "Salaried Employee Groupings",
     .addGroup = "Add Salaried Employee Group",
     .groupStatus = "Add Salaried Employee Group to Mine Model",
     .memberStatus = "Add Salaried Employees to a Salaried Group",
     .memberCaption = "Salaried Employee Group -- ",
     .groupNameField = db::SEmployLO::SEmployLOName,
     .groupMemo = db::SEmployLO::Memo,
     .arrangeCaption = "Arrange Employee Order",
     .gotoCaption = "Goto Salaried Employee table",
     .gotoPage = TMineDataForm::kSalariedEntry,
     .groupKey = db::SEmployLOGrp::SEmployLOID,
     .memberKey = db::SEmployLOGrp::SELOGrpID,
     .helpContext = 1,
     .groups = &TQuarnelDataForm::SEmLOT,
     .members = &TQuarnelDataForm::SEmLOGrpT,
     .sorted = &TQuarnelDataForm::SEmLOGrpQ},
    {.title = "Hourly Employees",
     .notebookName = "NotebookPE",
     .groupTitle = "Hourly Employee Groupings",
     .addGroup = "Add Hourly Employee Group",
     .groupStatus = "Add Hourly Employee Group to Mine Model",
     .memberStatus = "Add Hourly Employees to a Hourly Group",
     .memberCaption = "Hourly Employee Group -- ",
     .groupNameField = db::PEmployLO::PEmployLOName,
     .groupMemo = db::PEmployLO::Memo,
     .arrangeCaption = "Arrange Employee Order",
     .gotoCaption = "Goto Hourly Employee table",
     .gotoPage = TMineDataForm::kHourlyEntry,
     .groupKey = db::PEmployLOGrp::PEmployLOID,
     .memberKey = db::PEmployLOGrp::PELOGrpID,
     .helpContext = 2,
     .groups = &TQuarnelDataForm::PEmLOT,
     .members = &TQuarnelDataForm::PEmLOGrpT,
     .sorted = &TQuarnelDataForm::PEmLOGrpQ},
    {.title = "Equipment",  // not a schema name
     .notebookName = "OvcNotebook4",
     .groupTitle = "Capital Equipment Grouping",
     .addGroup = "Add Equipment Group",
     .groupStatus = "Add Equipment Group to Mine Model",
     .memberStatus = "Add Equipment to a Equipment Group",
     .memberCaption = "Equipment Group -- ",
     .groupNameField = db::EquipGLO::EquipGrpName,
     .groupMemo = db::EquipGLO::Memo,
     .arrangeCaption = "Arrange Equipment Order",
     .gotoCaption = "Goto Equipment table",
     .gotoPage = TMineDataForm::kEquipmentEntry,
     .groupKey = db::EquipmentLO::EquipGrpID,
     .memberKey = db::EquipmentLO::EquipLOID,
     .helpContext = 4,
     .groups = &TQuarnelDataForm::EquipGLOT,
     .members = &TQuarnelDataForm::EquipLOT,
     .sorted = &TQuarnelDataForm::EquipLOQ},
};
// Help contexts of the model page and of the assumptions page (the inner page after the kinds).
constexpr int kModelPageHelp = 720;
constexpr int kAssumptionsHelp = 210;

void showMineDataPage(int page) {
  if (TMineDataForm* w = instances().mineDataForm()) w->ShowOnPage(page);
}

// The assumption fields in page order, with captions for the fields the schema leaves bare.
struct AssumptionField {
  QString field;
  const char* caption;  // nullptr: the field's display label
};
const AssumptionField kAssumptionFields[] = {
    {db::MineData::MineableRR, nullptr},
    {db::MineData::AveInSeamC, nullptr},
    {db::MineData::AveInSeamP, "Ave. inches in-seam parting"},
    {db::MineData::OutSeamD, nullptr},
    {db::MineData::CoalDensity, nullptr},
    {db::MineData::PartDensity, "Parting Density"},
    {db::MineData::PSpreadShift, nullptr},
    {db::MineData::OSpreadShift, nullptr},
    {db::MineData::StripRatio, nullptr},
    {db::MineData::RawTonsUnitShift, nullptr},
    {db::MineData::NumSpreadsUints, "Number of Spreads/Units"},
    {db::MineData::NumSpreadsUnits1, nullptr},
    {db::MineData::ShiftsDayProduc, nullptr},
    {db::MineData::ShiftsPerDay, nullptr},
    {db::MineData::DWYP, nullptr},
    {db::MineData::DWYA, nullptr},
    {db::MineData::DWWP, nullptr},
    {db::MineData::DWWA, nullptr},
    {db::MineData::CoalLostDueMining, nullptr},
    {db::MineData::FHP, nullptr},
    {db::MineData::FHP2nd, "Factor for Hourly Payroll 2nd shift"},
    {db::MineData::FHP3rd, "Factor for Hourly Payroll 3rd shift"},
    {db::MineData::BurdenRate, nullptr},
    {db::MineData::BurdenRateHourly, nullptr},
    {db::MineData::EquipRentSY, nullptr},
    {db::MineData::GenUtilMonth, nullptr},
    {db::MineData::ProfessService, nullptr},
    {db::MineData::GenExpenseSpread, nullptr},
    {db::MineData::OpSupplies, nullptr},
    {db::MineData::RailLoadOutCost, nullptr},
    {db::MineData::HoistCostHour, nullptr},
    {db::MineData::Explosives, nullptr},
    {db::MineData::ExplosivesOver, nullptr},
    {db::MineData::AutoRent, nullptr},
    {db::MineData::TruckRent, nullptr},
    {db::MineData::ExploreResCost, nullptr},
    {db::MineData::PropInsurance, nullptr},
    {db::MineData::ReclamationPro, nullptr},
    {db::MineData::PartingRecoverWash, nullptr},
    {db::MineData::CoalRecoverWash, nullptr},
};

QString key(const QString& field) { return field.toLower(); }

DataGrid* makeGrid(Dataset& ds, QWidget* parent) {
  auto* grid = new DataGrid(parent);
  grid->setDataset(&ds);
  grid->setKeepColumnsFitted(true);
  return grid;
}

DatasetNavigator* makeNavigator(
    Dataset& ds, QWidget* parent,
    DatasetNavigator::Buttons buttons = DatasetNavigator::standardButtons()) {
  auto* nav = new DatasetNavigator(parent);
  nav->setDataset(&ds);
  nav->setVisibleButtons(buttons);
  return nav;
}

}  // namespace

TMineModelForm::TMineModelForm(QWidget* parent) : TForm2(parent) {
  setObjectName(QStringLiteral("MineModelForm"));
  setWindowTitle(QStringLiteral("Mine Model"));
  TitleLabel->setText(QStringLiteral("Mine Model"));
  resize(1200, 740);  // until a placement is stored
}

TMineModelForm::TMineModelForm(TQuarnelDataForm& mineData, TProjectDataForm* projects,
                               TCopyDataForm* copy, QWidget* parent)
    : TMineModelForm(parent) {
  bind(mineData, projects, copy);
}

TMineModelForm::~TMineModelForm() = default;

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
  cost_ = std::make_unique<TMineModelCost>(mineData, projects);
  cost_->SwitchRegionFilterOff = [this] { RegionCheckB->setChecked(false); };
  cost_->Changed = [this] { showCostFields(); };
  build();
  attachNotices();
  setStatus(QStringLiteral("Add Mine Models"));
  restoreFormPosition(*this, kFormName);
}

// ---------------------------------------------------------------------------------------
// Building

void TMineModelForm::build() {
  TQuarnelDataForm& m = *mineData_;
  RegionCheckB->show();

  auto* header = qobject_cast<QHBoxLayout*>(HeaderPanel->layout());
  MiningMethodLabel = new QLabel(HeaderPanel);
  MiningMethodLabel->setObjectName(QStringLiteral("MiningMethodLabel"));
  LongwallNav =
      makeNavigator(m.MineDataMMT, HeaderPanel, DatasetNavigator::Prior | DatasetNavigator::Next);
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
  modelPage_ = buildModelPage();
  Notebook->addTab(modelPage_, QStringLiteral("Mine Model"));
  OVCNotebookEquip = new PageControl(Notebook);
  OVCNotebookEquip->setObjectName(QStringLiteral("OVCNotebookEquip"));
  for (int kind = SalariedKind; kind < kMemberKindCount; ++kind)
    OVCNotebookEquip->addTab(buildMemberKindPage(kind),
                             QString::fromLatin1(kMemberKinds[kind].title));
  OVCNotebookEquip->addTab(buildAssumptionsPage(), QStringLiteral("Mine Model Assumptions"));
  Notebook->addTab(
      OVCNotebookEquip,
      QStringLiteral("Salaried and Hourly Employees, Equipment, and Mine Assumptions"));
  client->addWidget(Notebook, 1);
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
  auto goTo = [this](int page, int inner) {
    Notebook->setCurrentIndex(page);
    if (page == 1 && Notebook->currentIndex() == 1) {
      OVCNotebookEquip->setCurrentIndex(inner);
      if (inner < kMemberKindCount) GroupNotebooks[inner]->setCurrentIndex(0);
    }
  };
  for (int kind = SalariedKind; kind < kMemberKindCount; ++kind)
    popup->addAction(QString::fromLatin1(kMemberKinds[kind].addGroup), this,
                     [goTo, kind] { goTo(1, kind); });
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
  if (QLabel* modelPanel = StatusBar1->panel(ModelPanel)) modelPanel->setMinimumWidth(520);
  // The action panel holds the longest status text whole.
  if (QLabel* actionPanel = StatusBar1->panel(ActionPanel))
    actionPanel->setMinimumWidth(actionPanel->fontMetrics().horizontalAdvance(
                                     QString::fromLatin1(kMemberKinds[SalariedKind].memberStatus)) +
                                 12);

  // Menus.
  MakeCopyOfSelectedModel1 = FileMenu->addAction(QStringLiteral("Make Copy of Selected Model"),
                                                 this, [this] { MakeCopyOfSelectedModelClick(); });
  MineModelDataExchange1 = FileMenu->addAction(QStringLiteral("&Mine Model Data Exchange"), this,
                                               [this] { MineModelDataExchangeClick(); });
  Employee1 = ReportsMenu->addAction(QStringLiteral("Employee"), this, [this] { ReportClick(1); });
  Equipment1 = ReportsMenu->addAction(QStringLiteral("Equipment"),  // not a schema name
                                      this, [this] { ReportClick(2); });
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  menuBar()->insertMenu(HelpMenu->menuAction(), tools);
  DragDrop1 = tools->addAction(QStringLiteral("Drag Drop Employees or Equipment"), this,
                               [this] { DragDropClick(); });
  MineData1 = tools->addAction(QStringLiteral("Mine Data"), this, [this] { MineDataClick(); });
  ShowErrorList1 = tools->addAction(QStringLiteral("Show Mine Model Calculation error list"), this,
                                    [] { ShowCalcErrorList(); });
  HelpOnTopic1 = HelpMenu->addAction(QStringLiteral("&Help on Topic"), this, [this] {
    const int inner = OVCNotebookEquip->currentIndex();
    if (Notebook->currentIndex() == 0)
      helpService().showContext(kModelPageHelp);
    else
      helpService().showContext(inner < kMemberKindCount ? kMemberKinds[inner].helpContext
                                                         : kAssumptionsHelp);
  });
  connect(headerHelp, &QPushButton::clicked, HelpOnTopic1, &QAction::trigger);
  showTopicOnF1(HelpOnTopic1);
  built_ = true;
}

QWidget* TMineModelForm::buildModelPage() {
  TQuarnelDataForm& m = *mineData_;
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);

  auto* left = new QVBoxLayout;
  MMTGrid = makeGrid(m.MMT, page);
  MMTGrid->setObjectName(QStringLiteral("MMTGrid"));
  MMTGrid->setShownFields({db::MineModel::ModelName, db::MineModel::Date, db::MineModel::MMID});
  left->addWidget(MMTGrid, 3);
  MMNavigator = makeNavigator(m.MMT, page);
  auto* navRow = new QHBoxLayout;
  navRow->addWidget(MMNavigator);
  auto* dateBtn = new QPushButton(QStringLiteral("Date..."), page);
  dateBtn->setToolTip(QStringLiteral("Pick the model's date"));
  connect(dateBtn, &QPushButton::clicked, this, [this] { DateBtnClick(); });
  navRow->addWidget(dateBtn);
  navRow->addStretch(1);
  left->addLayout(navRow);
  left->addWidget(new QLabel(QStringLiteral("Mine Model Notes:"), page));
  MMMemo = new DbMemo(page);
  MMMemo->setDataField(&m.MMT, db::MineModel::MMMemo);
  left->addWidget(MMMemo, 1);
  auto* noteButtons = new QHBoxLayout;
  auto* largeNote = new QPushButton(QStringLiteral("Large Note Window"), page);
  connect(largeNote, &QPushButton::clicked, this, [this] {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Memo Form for Mine Model"));
    auto* l = new QVBoxLayout(&dialog);
    auto* memo = new DbMemo(&dialog);
    memo->setDataField(&mineData_->MMT, db::MineModel::MMMemo);
    l->addWidget(memo);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(ok, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    l->addWidget(ok);
    dialog.resize(640, 480);
    execModal(dialog);
    memo->commit();
    memo->setDataField(nullptr, {});
  });
  auto* mineDataBtn = new QPushButton(QStringLiteral("Mine Data"), page);
  connect(mineDataBtn, &QPushButton::clicked, this, [this] { MineDataClick(); });
  noteButtons->addWidget(largeNote);
  noteButtons->addWidget(mineDataBtn);
  noteButtons->addStretch(1);
  left->addLayout(noteButtons);
  layout->addLayout(left, 3);

  auto* right = new QVBoxLayout;
  auto* methods = new QGroupBox(QStringLiteral("Mining Methods:"), page);
  auto* methodGrid = new QGridLayout(methods);
  methodGroup_ = new QButtonGroup(this);
  methodGroup_->setExclusive(true);
  int i = 0;
  for (const MiningMethod& method : MiningMethods()) {
    auto* b = new QPushButton(QString::fromLatin1(method.caption), methods);
    b->setCheckable(true);
    b->setProperty("mineType", method.mineType);
    methodGroup_->addButton(b, method.mineType);
    methodGrid->addWidget(b, i / 3, i % 3);
    MethodButtons.push_back(b);
    connect(b, &QPushButton::clicked, this,
            [this, type = method.mineType] { MiningMethodBtnClick(type); });
    ++i;
  }
  MethodButtons.front()->setChecked(true);
  right->addWidget(methods);

  auto* calc = new QGroupBox(QStringLiteral("Calculate Mining Cash Costs:"), page);
  auto* calcGrid = new QGridLayout(calc);
  const char* const captions[4] = {"D && I in Car, Raw", "D && I in Car, Washed",
                                   "Cost in Car, Raw", "Cost in Car, Washed"};
  for (int r = 0; r < 4; ++r) {
    auto* caption = new QLabel(
        QString::fromLatin1(captions[r]).replace(QStringLiteral("&&"), QStringLiteral("&")), calc);
    calcGrid->addWidget(caption, r, 0);
    for (int c = 0; c < 2; ++c) {
      auto* e = new QLineEdit(calc);
      e->setReadOnly(true);
      e->setAlignment(Qt::AlignRight);
      e->setMinimumWidth(130);
      CostFields[r * 2 + c] = e;
      if (c == 1) calcGrid->addWidget(new QLabel(QStringLiteral("Cost/Ton:"), calc), r, 2);
      calcGrid->addWidget(e, r, c == 0 ? 1 : 3);
    }
  }
  ProgressBar = new QProgressBar(calc);
  ProgressBar->setRange(0, 100);
  calcGrid->addWidget(ProgressBar, 4, 0, 1, 4);
  CalCostBtn = new QPushButton(QStringLiteral("Calculate"), calc);
  CalCostBtn->setObjectName(QStringLiteral("CalCostBtn"));
  calcGrid->addWidget(CalCostBtn, 5, 0, 1, 4);
  connect(CalCostBtn, &QPushButton::clicked, this, [this] { CalCostBtnClick(); });
  calcErrorIndicators().registerButton(CalCostBtn, QStringLiteral("Calculation Errors"));
  right->addWidget(calc);
  right->addStretch(1);
  layout->addLayout(right, 2);
  return page;
}

QWidget* TMineModelForm::buildMemberKindPage(int kind) {
  const MemberKindPage& kindPage = kMemberKinds[kind];
  Dataset* groups = &(mineData_->*kindPage.groups);

  auto* notebook = new PageControl;
  GroupNotebooks[kind] = notebook;
  notebook->setObjectName(QString::fromLatin1(kindPage.notebookName));

  // Page 0: the section's groups; an employee kind's in the box "Production Employee Layout
  // Grouping:".
  auto* groupPage = new QWidget;
  auto* pl = new QVBoxLayout(groupPage);
  pl->addWidget(new QLabel(QString::fromLatin1(kindPage.groupTitle), groupPage));
  QWidget* groupBox = groupPage;
  QVBoxLayout* gl = pl;
  if (kind != EquipmentKind) {
    groupBox = new QGroupBox(QStringLiteral("Production Employee Layout Grouping:"), groupPage);
    gl = new QVBoxLayout(groupBox);
    pl->addWidget(groupBox, 1);
  }
  GroupGrids[kind] = makeGrid(*groups, groupBox);
  gl->addWidget(GroupGrids[kind], 3);
  gl->addWidget(makeNavigator(*groups, groupBox));
  auto* memo = new DbMemo(groupBox);
  memo->setDataField(groups, kindPage.groupMemo);
  gl->addWidget(memo, 1);
  if (kind != EquipmentKind) {
    auto* box = new DbCheckBox(kind == SalariedKind ? QStringLiteral("This is an Overhead Group")
                                                    : QStringLiteral("Production Employee Group"),
                               groupBox);
    box->setDataField(groups, kind == SalariedKind ? db::SEmployLO::OverHeadGrp
                                                   : db::PEmployLO::ProductionEmployee);
    gl->addWidget(box);
  }
  notebook->addTab(groupPage, QString::fromLatin1(kindPage.groupTitle));

  // Page 1: the current group's members or lines.
  notebook->addTab(buildMemberPage(kind), kind == EquipmentKind
                                              ? QStringLiteral("Equipment Group")
                                              : QStringLiteral("Employees of the Group"));

  notebook->setCanChangePage(
      [this, kind](int from, int to) { return canChangeGroupPage(kind, from, to); });
  connect(notebook, &PageControl::pageChanged, this,
          [this, kind](int page) { groupPageChanged(kind, page); });
  return notebook;
}

// The member page of a kind: the group's name, the members in an editable view and a sorted
// view (one shown at a time), and the page's buttons.
QWidget* TMineModelForm::buildMemberPage(int kind) {
  TQuarnelDataForm& m = *mineData_;
  const MemberKindPage& kindPage = kMemberKinds[kind];
  Dataset* groups = &(m.*kindPage.groups);
  Dataset& members = m.*kindPage.members;
  Dataset& sorted = m.*kindPage.sorted;
  auto* memberPage = new QWidget;
  auto* ml = new QVBoxLayout(memberPage);
  MemberCaptions[kind] = new QLabel(memberPage);
  QFont bold = MemberCaptions[kind]->font();
  bold.setBold(true);
  MemberCaptions[kind]->setFont(bold);
  ml->addWidget(MemberCaptions[kind]);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(
      kind == EquipmentKind ? QStringLiteral("Group Heading:") : QStringLiteral("Grouping Name:"),
      memberPage));
  auto* groupName = new DbEdit(memberPage);
  groupName->setDataField(groups, kindPage.groupNameField);
  nameRow->addWidget(groupName, 1);
  if (kind == EquipmentKind) {
    nameRow->addWidget(new QLabel(QStringLiteral("Sorting Code:"), memberPage));
    auto* sortingCode = new DbNumberEdit(memberPage);
    sortingCode->setDataField(&m.EquipLOT, db::EquipmentLO::SortingCode);
    sortingCode->setMaximumWidth(80);
    nameRow->addWidget(sortingCode);
  }
  nameRow->addWidget(new QLabel(QStringLiteral("Change Group:"), memberPage));
  nameRow->addWidget(
      makeNavigator(*groups, memberPage, DatasetNavigator::Prior | DatasetNavigator::Next));
  ml->addLayout(nameRow);

  MemberViews[kind] = new QStackedWidget(memberPage);
  if (kind == EquipmentKind) {
    buildEquipmentViews();
    ml->addWidget(MemberViews[kind], 1);
  } else {
    ml->addWidget(
        new QLabel(QStringLiteral("Select Employee by Type or by Employee ID"), memberPage));
    auto* editView = new QWidget;
    auto* el = new QVBoxLayout(editView);
    el->setContentsMargins(0, 0, 0, 0);
    MemberGrids[kind] = makeGrid(members, editView);
    static const QStringList kMemberColumns[2] = {
        {db::SEmployLOGrp::SEmployeeName, db::SEmployLOGrp::SEmployeeID1, db::PEmployLOGrp::Shift1,
         db::PEmployLOGrp::Shift2, db::PEmployLOGrp::Shift3, db::PEmployLOGrp::Shift4},
        {db::PEmployLOGrp::PEmployeeName, db::PEmployLOGrp::PEmployeeID1,
         db::PEmployLOGrp::HoursPerShift, db::PEmployLOGrp::Shift1, db::PEmployLOGrp::Shift2,
         db::PEmployLOGrp::Shift3, db::PEmployLOGrp::Shift4}};
    MemberGrids[kind]->setShownFields(kMemberColumns[kind]);
    MemberGrids[kind]->setAcceptDrops(true);
    MemberGrids[kind]->viewport()->setAcceptDrops(true);
    MemberGrids[kind]->viewport()->installEventFilter(EEMMSelectDropFilter(kind, this));
    el->addWidget(MemberGrids[kind], 1);
    el->addWidget(makeNavigator(members, editView));
    MemberViews[kind]->addWidget(editView);

    auto* sortedView = new QWidget;
    auto* sl = new QVBoxLayout(sortedView);
    sl->setContentsMargins(0, 0, 0, 0);
    SortedGrids[kind] = makeGrid(sorted, sortedView);
    // The sorted view names its columns its own way; the editable grid keeps the labels.
    struct Column {
      QString field;
      const char* title;
    };
    static const std::vector<Column> kSortedColumns[2] = {
        {{db::SEmployLOGrp::SEmployeeName, "Employee Name"},
         {db::SEmployLOGrp::SEmployeeID1, "Employee ID"},
         {db::PEmployLOGrp::Shift1, "# Employee/Shift 1"},
         {db::PEmployLOGrp::Shift2, "# Employee/Shift 2"},
         {db::PEmployLOGrp::Shift3, "# Employee/Shift 3"}},
        {{db::PEmployLOGrp::PEmployeeName, "Employee Name"},
         {db::PEmployLOGrp::PEmployeeID1, "Employee ID"},
         {db::EquipmentLO::HoursPerShift, "Hours Per Shift"},
         {db::EquipmentLO::Shift1, "# Employees/Shift 1"},
         {db::EquipmentLO::Shift2, "# Employees/Shift 2"},
         {db::EquipmentLO::Shift3, "# Employees/Shift 3"}}};
    QStringList sortedFields;
    for (const Column& c : kSortedColumns[kind]) {
      sortedFields << c.field;
      SortedGrids[kind]->datasetModel()->setFieldTitle(c.field, QString::fromLatin1(c.title));
    }
    SortedGrids[kind]->setShownFields(sortedFields);
    sl->addWidget(SortedGrids[kind], 1);
    sl->addWidget(makeNavigator(sorted, sortedView, DatasetNavigator::moveButtons()));
    MemberViews[kind]->addWidget(sortedView);

    auto* body = new QHBoxLayout;
    body->addWidget(MemberViews[kind], 1);
    body->addWidget(buildEmployeeBoxes(kind, members));
    ml->addLayout(body, 1);
  }

  auto* buttons = new QHBoxLayout;
  OrderedButtons[kind] = new QPushButton(memberPage);
  showOrderedCaption(kind);
  connect(OrderedButtons[kind], &QPushButton::clicked, this,
          [this, kind] { OrderedBtnClick(kind); });
  auto* arrange = new QPushButton(QString::fromLatin1(kindPage.arrangeCaption), memberPage);
  connect(arrange, &QPushButton::clicked, this, [this] { ArrangeBtnClick(); });
  auto* gotoTable = new QPushButton(QString::fromLatin1(kindPage.gotoCaption), memberPage);
  // Unlike the tax and haul buttons these post nothing first.
  connect(gotoTable, &QPushButton::clicked, this,
          [goTo = kindPage.gotoPage] { showMineDataPage(goTo); });
  buttons->addWidget(OrderedButtons[kind]);
  buttons->addWidget(arrange);
  if (kind == EquipmentKind) {
    auto* help = new QPushButton(QStringLiteral("Help"), memberPage);
    connect(help, &QPushButton::clicked, this, [] { prompts().information(boxText(kHELP1)); });
    buttons->addWidget(help);
  }
  buttons->addWidget(gotoTable);
  buttons->addStretch(1);
  ml->addLayout(buttons);
  return memberPage;
}

// The boxes beside an employee grid, bound to the current member of the group: on the salaried
// page its pay rate (closed while the sorted view shows), auto rental and update date; on the
// hourly page a read-only summary of the member's category.
QWidget* TMineModelForm::buildEmployeeBoxes(int kind, Dataset& members) {
  std::map<QString, QWidget*>& controls = EmployeeBoxes[kind];
  auto* panel = new QWidget;
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(0, 0, 0, 0);
  QWidget* holder = panel;
  if (kind == HourlyKind) {
    EmployeeDetailsBox = new QGroupBox(QStringLiteral("Employee Details:"), panel);
    EmployeeDetailsBox->setEnabled(false);
    pl->addWidget(EmployeeDetailsBox);
    holder = EmployeeDetailsBox;
  }
  auto* form = new QFormLayout;
  if (kind == HourlyKind) {
    // Captions above their fields leave the wide hourly grid the room it needs.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    holder->setLayout(form);
  } else
    pl->addLayout(form);
  auto bind = [&](DbControl* c, QWidget* w, const QString& field) {
    c->setDataField(&members, field);
    controls[key(field)] = w;
    return w;
  };
  auto number = [&](const QString& field) {
    auto* e = new DbNumberEdit(holder);
    e->setMinimumWidth(110);
    return bind(e, e, field);
  };
  auto text = [&](const QString& field) {
    auto* e = new DbEdit(holder);
    e->setMinimumWidth(110);
    return bind(e, e, field);
  };
  auto check = [&](const QString& caption, const QString& field) {
    auto* c = new DbCheckBox(caption, holder);
    return bind(c, c, field);
  };
  if (kind == SalariedKind) {
    PayRateEdit = number(db::PEmployLOGrp::Rate);
    form->addRow(QStringLiteral("Pay Rate:"), PayRateEdit);
    form->addRow(check("Auto Rental", db::SEmployLOGrp::AutoRental));
    form->addRow(QStringLiteral("Update Date:"), text(db::PEmployLOGrp::UpDateDate));
  } else {
    form->addRow(QStringLiteral("Grade:"), number(db::PEmployLOGrp::GradeCode));
    // Wide enough for a wage schedule's reference, such as "Wage schedule, July 2007".
    QWidget* reference = text(db::PEmployLOGrp::Reference);
    reference->setMinimumWidth(reference->fontMetrics().averageCharWidth() * 30);
    form->addRow(QStringLiteral("Reference:"), reference);
    form->addRow(QStringLiteral("Rate:"), number(db::PEmployLOGrp::Rate));
    form->addRow(check(db::PEmployLOGrp::Mechanic, "Mechanic"));  // not a schema name
    form->addRow(QStringLiteral("Update Date:"), text(db::PEmployLOGrp::UpDateDate));
  }
  pl->addStretch(1);
  return panel;
}

// The equipment lines of the group: the editable view (the list of lines, its navigator and the
// boxes of the current line) and the sorted view (the lines by SortingCode, read-only).
void TMineModelForm::buildEquipmentViews() {
  TQuarnelDataForm& m = *mineData_;
  auto* views = MemberViews[EquipmentKind];
  for (int view = 0; view < 2; ++view) {
    Dataset& lines = view == 0 ? static_cast<Dataset&>(m.EquipLOT) : m.EquipLOQ;
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Current Equipment List:"), page));
    DataGrid* list = readOnlyGrid(&lines, page, view == 0 ? "EquipList" : "EquipSortedList", 8);
    list->setShownFields({db::EquipmentLO::EquipName});
    list->horizontalHeader()->hide();
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(EEMMSelectDropFilter(EquipmentKind, this));
    (view == 0 ? MemberGrids[EquipmentKind] : SortedGrids[EquipmentKind]) = list;
    left->addWidget(list, 1);
    DatasetNavigator* nav = view == 0 ? makeNavigator(lines, page)
                                      : makeNavigator(lines, page, DatasetNavigator::moveButtons());
    if (view == 0) {
      nav->setObjectName(QStringLiteral("EquipNav"));
      connect(nav, &DatasetNavigator::clicked, this, [this] { ShowEquipmentUseFields(); });
    }
    left->addWidget(nav);
    layout->addLayout(left, 1);
    layout->addWidget(buildEquipmentLineBoxes(view, lines), 2);
    views->addWidget(page);
  }
}

QWidget* TMineModelForm::buildEquipmentLineBoxes(int view, Dataset& lines) {
  TQuarnelDataForm& m = *mineData_;
  EquipmentLineBoxes& boxes = EquipBoxes[view];
  const bool editable = view == 0;
  auto* panel = new QWidget;
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  auto bound = [&](DbControl* c, QWidget* w, const QString& field) {
    c->setDataField(&lines, field);
    if (!editable) c->setAutoEdit(false);
    boxes.Controls[key(field)] = w;
    return w;
  };
  auto number = [&](QWidget* parent, const QString& field, bool readOnly = false) {
    auto* e = new DbNumberEdit(parent);
    bound(e, e, field);
    if (readOnly) e->setReadOnly(true);
    e->setMinimumWidth(90);
    return e;
  };
  auto lookup = [&](QWidget* parent, const QString& field, Dataset& list, FieldName keyField,
                    FieldName display) {
    auto* c = new DbLookupCombo(parent);
    bound(c, c, field);
    c->setLookup(&list, keyField, display);
    if (!editable) c->setEnabled(false);
    return c;
  };
  // A caption and its field in a box's form layout; the pair is returned for hiding together.
  auto row = [](QGridLayout* l, int r, const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, field->parentWidget());
    l->addWidget(label, r, 0);
    l->addWidget(field, r, 1);
    return label;
  };

  boxes.NameBox = new QGroupBox(QStringLiteral("Equipment Name and Use:"), panel);
  boxes.NameBox->setAcceptDrops(true);
  boxes.NameBox->installEventFilter(EEMMSelectDropFilter(EquipmentKind, this));
  auto* nl = new QGridLayout(boxes.NameBox);
  auto* use = lookup(boxes.NameBox, db::EquipmentLO::EquipUseID, m.EquipUseT,
                     db::EquipUse::EquipUseID, db::EquipUse::EquipUseName);
  boxes.UseList = use;
  row(nl, 0, QStringLiteral("Equipment Use:"), use);
  row(nl, 1, QStringLiteral("Equipment:"),
      lookup(boxes.NameBox, db::EquipmentLO::EquipID, m.EquipT, db::Equipment::EquipID,
             db::Equipment::EquipName));
  // The item's key, chosen from the same list by number.
  auto* id = new DbLookupCombo(boxes.NameBox);
  id->setDataField(&lines, db::EquipmentLO::EquipID);
  id->setLookup(&m.EquipT, db::Equipment::EquipID, db::Equipment::EquipID);
  if (!editable) {
    id->setAutoEdit(false);
    id->setEnabled(false);
  }
  boxes.Controls[key(db::EquipmentLO::EquipID1)] = id;
  row(nl, 2, QStringLiteral("Equipment ID:"), id);
  connect(use, &QComboBox::activated, this, [this, view] { showEquipmentUseFields(view); });

  boxes.ShiftsBox = new QGroupBox(QStringLiteral("Shifts:"), panel);
  auto* sl = new QGridLayout(boxes.ShiftsBox);
  boxes.FirstShiftCaption = row(sl, 0, QStringLiteral("# Units Shift 1:"),
                                number(boxes.ShiftsBox, db::EquipmentLO::Shift1));
  const QString unitFields[4] = {db::EquipmentLO::Shift2, db::EquipmentLO::Shift3,
                                 db::EquipmentLO::Shfit4, db::EquipmentLO::HoursPerShift};
  const char* const unitCaptions[4] = {
      "# Units Shift 2:", "# Units Shift 3:", "#Units Shift 4:", "Hours Worked/Shift:"};
  for (int i = 0; i < 4; ++i) {
    QWidget* field = number(boxes.ShiftsBox, unitFields[i]);
    boxes.UnitOnlyFields.push_back(row(sl, i + 1, QString::fromLatin1(unitCaptions[i]), field));
    boxes.UnitOnlyFields.push_back(field);
  }

  auto* hourly = new QGroupBox(QStringLiteral("R&&M and F&&L per Hour:"), panel);
  auto* hl = new QGridLayout(hourly);
  row(hl, 0, QStringLiteral("R&M/Hour:"), number(hourly, db::EquipmentLO::RMHr, true));
  row(hl, 1, QStringLiteral("F&L/Hour:"), number(hourly, db::EquipmentLO::FLHr, true));
  boxes.UnitOnlyFields.push_back(hourly);

  auto* cost = new QGroupBox(QStringLiteral("Equipment Cost and Dep Term:"), panel);
  auto* cl = new QGridLayout(cost);
  row(cl, 0, QStringLiteral("Unit Cost:"), number(cost, db::EquipmentLO::UnitCost, true));
  if (editable)
    row(cl, 1, QStringLiteral("Depreciation Years:"),
        number(cost, db::EquipmentLO::UsableLife, true));

  auto* prodNotAux = new DbCheckBox(QStringLiteral("Use Production Employee"), panel);
  bound(prodNotAux, prodNotAux, db::EquipmentLO::ProdNotAuxEmp);
  boxes.ProdNotAuxEmp = prodNotAux;
  auto* propType = new DbRadioGroup(QStringLiteral("Property Type:"), panel);
  bound(propType, propType, db::EquipmentLO::PropType);
  propType->addItem(QStringLiteral("None"), QStringLiteral("None"));
  propType->addItem(QStringLiteral("Real"), QStringLiteral("Real"));
  propType->addItem(QStringLiteral("Tangible"), QStringLiteral("Tang"));
  if (!editable) propType->setEnabled(false);
  auto* updated = new DbEdit(panel);
  bound(updated, updated, db::EquipmentLO::EquipUpDateDate);
  updated->setReadOnly(true);

  grid->addWidget(boxes.NameBox, 0, 0);
  grid->addWidget(boxes.ShiftsBox, 0, 1, 2, 1);
  grid->addWidget(hourly, 1, 0);
  grid->addWidget(cost, 2, 0, Qt::AlignTop);
  auto* extras = new QVBoxLayout;
  extras->addWidget(prodNotAux);
  extras->addWidget(propType);
  auto* updatedRow = new QHBoxLayout;
  updatedRow->addWidget(new QLabel(QStringLiteral("Equipment Update Date"), panel));
  updatedRow->addWidget(updated, 1);
  extras->addLayout(updatedRow);
  grid->addLayout(extras, 2, 1);
  grid->setRowStretch(3, 1);
  return panel;
}

QWidget* TMineModelForm::buildAssumptionsPage() {
  TQuarnelDataForm& m = *mineData_;
  Dataset& md = m.MineDataTT;
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  scroll->setWidget(page);
  auto* outer = new QVBoxLayout(page);

  // Top: mode, tables, date, method, key, stripping ratio and the view switch.
  auto* top = new QGridLayout;
  MineDataLabel = new QLabel(QStringLiteral("Browse"), page);
  MineDataLabel->setObjectName(QStringLiteral("MineDataLabel"));
  top->addWidget(MineDataLabel, 0, 0);
  top->addWidget(
      makeNavigator(md, page,
                    DatasetNavigator::Delete | DatasetNavigator::Edit | DatasetNavigator::Post |
                        DatasetNavigator::Cancel | DatasetNavigator::Refresh),
      0, 1, 1, 2);
  // keyField of the assumptions holds listKey of the list.
  auto addLookup = [&](int row, const QString& caption, const QString& lookupField, Dataset& list,
                       FieldName keyField, FieldName listKey, FieldName display,
                       const QString& idCaption, QPushButton*& gotoBtn, const QString& hint,
                       int gotoPage) {
    auto* label = new QLabel(caption, page);
    auto* combo = new DbLookupCombo(page);
    combo->setDataField(&md, keyField);
    combo->setLookup(&list, listKey, display);
    auto* idLabel = new QLabel(idCaption, page);
    auto* id = new DbNumberEdit(page);
    id->setDataField(&md, keyField);
    gotoBtn = new QPushButton(QStringLiteral("..."), page);
    gotoBtn->setToolTip(hint);
    connect(gotoBtn, &QPushButton::clicked, this, [this, gotoPage] { GotoTableClick(gotoPage); });
    top->addWidget(label, row, 0);
    top->addWidget(combo, row, 1);
    top->addWidget(idLabel, row, 2);
    top->addWidget(id, row, 3);
    top->addWidget(gotoBtn, row, 4);
    assumptionControls_[key(lookupField)] = combo;
    assumptionCaptions_[key(lookupField)] = label;
    assumptionControls_[key(keyField)] = id;
    assumptionCaptions_[key(keyField)] = idLabel;
  };
  addLookup(1, QStringLiteral("Tax Table:"), db::MineData::TaxName, m.TaxesT, db::MineData::TaxID,
            db::Taxes::TaxID, db::Taxes::TaxName, QStringLiteral("Tax Table ID:"), GotoTaxBtn,
            QStringLiteral("Goto Tax table"), TMineDataForm::kTaxesEntry);
  addLookup(2, QStringLiteral("Haul Cost Table:"), db::MineData::HaulName, m.HaulCostT,
            db::MineData::HaulID, db::HaulCost::HaulID, db::HaulCost::HaulName,
            QStringLiteral("Haul Cost Table ID:"), GotoHaulBtn,
            QStringLiteral("Goto Haul Cost table"), TMineDataForm::kHaulCostEntry);

  top->addWidget(new QLabel(QStringLiteral("Date of Information:"), page), 3, 0);
  auto* date = new DbEdit(page);
  date->setDataField(&md, db::MineData::DateOfInfo);
  top->addWidget(date, 3, 1);
  // "Mining Method:" with the section's type name and key, read-only.
  top->addWidget(new QLabel(QStringLiteral("Mining Method:"), page), 3, 2);
  auto* methodRow = new QHBoxLayout;
  auto* mineType = new DbEdit(page);
  mineType->setDataField(&m.MineDataMMT, db::MineDataMM::MineTypeName);
  mineType->setReadOnly(true);
  auto* sectionKey = new DbEdit(page);
  sectionKey->setDataField(&md, db::MineData::MineDataMMID);
  sectionKey->setReadOnly(true);
  sectionKey->setMaximumWidth(80);
  methodRow->addWidget(mineType, 1);
  methodRow->addWidget(sectionKey);
  top->addLayout(methodRow, 3, 3, 1, 2);

  auto* stripCaption = new QLabel(QStringLiteral("Effective stripping Ratio"), page);
  TSDStripRatioField = new QLabel(QStringLiteral("0"), page);
  TSDStripRatioField->setObjectName(QStringLiteral("TSDStripRatioField"));
  top->addWidget(stripCaption, 4, 0);
  top->addWidget(TSDStripRatioField, 4, 1);
  assumptionControls_[key(QStringLiteral("TSDStripRatioField"))] = TSDStripRatioField;
  assumptionCaptions_[key(QStringLiteral("TSDStripRatioField"))] = stripCaption;

  // The view switch.
  top->addWidget(new QLabel(QStringLiteral("Select Cost to View: "), page), 4, 2);
  auto* viewRow = new QHBoxLayout;
  BaseCostsRadio = new QRadioButton(QStringLiteral("Base Costs"), page);
  CISCostsRadio = new QRadioButton(QStringLiteral("CIS Costs"), page);
  BaseCostsRadio->setChecked(true);
  viewRow->addWidget(BaseCostsRadio);
  viewRow->addWidget(CISCostsRadio);
  viewRow->addStretch(1);
  connect(BaseCostsRadio, &QRadioButton::clicked, this, [this] { RadioGroup1Click(); });
  connect(CISCostsRadio, &QRadioButton::clicked, this, [this] { RadioGroup1Click(); });
  top->addLayout(viewRow, 4, 3, 1, 2);
  outer->addLayout(top);

  // The assumption fields, three pairs to a row; a twin shares its base field's place.
  fieldGrid_ = new QGridLayout;
  for (const AssumptionField& a : kAssumptionFields) {
    const QString& name = a.field;
    // Stored fields read their labels from the schema, not from the database.
    const SchemaTable* table = Schema::builtIn().projectTable(db::MineData::table);
    const FieldDef* f = table ? table->structure.field(name) : nullptr;
    const QString caption = a.caption ? QString::fromLatin1(a.caption)
                                      : (f && !f->displayLabel.isEmpty() ? f->displayLabel : name);
    auto* label = new QLabel(caption + QLatin1Char(':'), page);
    QWidget* control = nullptr;
    if (f && f->type == FieldType::Boolean) {
      auto* box = new DbCheckBox(QString(), page);
      box->setDataField(&md, name);
      control = box;
    } else {
      auto* edit = new DbNumberEdit(page);
      edit->setDataField(&md, name);
      edit->setMinimumWidth(104);
      control = edit;
    }
    assumptionControls_[key(name)] = control;
    assumptionCaptions_[key(name)] = label;
    QWidget* twinControl = nullptr;
    for (const CisColumn& c : CisColumns()) {
      if (name.compare(c.base, Qt::CaseInsensitive) != 0) continue;
      auto* twin = new DbNumberEdit(page);
      twin->setDataField(&md, c.twin);
      twin->setReadOnly(true);
      twin->hide();
      assumptionControls_[key(c.twin)] = twin;
      twinControl = twin;
    }
    slots_.push_back({name, label, control, twinControl});
  }
  placeAssumptionFields(0);
  outer->addLayout(fieldGrid_);

  // Preparation plant.
  auto* prep = new QGroupBox(QStringLiteral("Preparation Plant"), page);
  auto* pl = new QGridLayout(prep);
  auto* allow = new DbCheckBox(QStringLiteral("Use user entered Prep Plant Cost:"), prep);
  allow->setDataField(&md, db::MineData::AllowUserPrepPlantCost);
  auto* costLabel = new QLabel(QStringLiteral("User Entered Prep Plant Cost:"), prep);
  auto* cost = new DbNumberEdit(prep);
  cost->setDataField(&md, db::MineData::PrepPlantCost);
  auto* cisCost = new DbNumberEdit(prep);
  cisCost->setDataField(&md, db::MineData::CISPrepPlantCost);
  cisCost->setReadOnly(true);
  cisCost->hide();
  auto* usePlant = new DbCheckBox(QStringLiteral("Use Prep Plant Program's Costs"), prep);
  usePlant->setDataField(&md, db::MineData::UsePrepPlant);
  auto* plantLabel = new QLabel(QStringLiteral("Prep Plant Model:"), prep);
  auto* plant = new DbLookupCombo(prep);
  plant->setDataField(&md, db::MineData::PrepPlantID);
  plant->setLookup(&m.PrepPlantModelT, db::PrepPlantModel::PrepPlantID,
                   db::PrepPlantModel::PrepPlantName);
  PrepPlantEstimateLabel = new QLabel(prep);
  PrepPlantEstimateLabel->setObjectName(QStringLiteral("PrepPlantEstimateLabel"));
  pl->addWidget(allow, 0, 0);
  pl->addWidget(costLabel, 0, 1);
  pl->addWidget(cost, 0, 2);
  pl->addWidget(cisCost, 0, 2);
  pl->addWidget(usePlant, 1, 0);
  pl->addWidget(plantLabel, 1, 1);
  pl->addWidget(plant, 1, 2);
  pl->addWidget(PrepPlantEstimateLabel, 2, 0, 1, 3);
  assumptionControls_[key(db::MineData::AllowUserPrepPlantCost)] = allow;
  assumptionControls_[key(db::MineData::PrepPlantCost)] = cost;
  assumptionCaptions_[key(db::MineData::PrepPlantCost)] = costLabel;
  assumptionControls_[key(db::MineData::CISPrepPlantCost)] = cisCost;
  assumptionControls_[key(db::MineData::UsePrepPlant)] = usePlant;
  assumptionControls_[key(db::MineData::PrepPlantName)] = plant;
  assumptionCaptions_[key(db::MineData::PrepPlantName)] = plantLabel;
  outer->addWidget(prep);
  outer->addStretch(1);

  if (auto* washed = qobject_cast<QLineEdit*>(AssumptionControl(db::MineData::CoalRecoverWash)))
    connect(washed, &QLineEdit::textEdited, this, [this] { ShowPrepPlantEstimate(); });
  return scroll;
}

QWidget* TMineModelForm::AssumptionControl(const QString& field) const {
  const auto it = assumptionControls_.find(key(field));
  return it == assumptionControls_.end() ? nullptr : it->second;
}

QLabel* TMineModelForm::AssumptionCaption(const QString& field) const {
  const auto it = assumptionCaptions_.find(key(field));
  return it == assumptionCaptions_.end() ? nullptr : it->second;
}

void TMineModelForm::attachNotices() {
  MineDataNotices& n = mineData_->notices;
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
    if (&ds != &mineData_->MineDataTT) return;
    MineDataLabel->setText(mode == DatasetState::Insert ? QStringLiteral("Insert")
                           : mode == DatasetState::Edit ? QStringLiteral("Edit")
                                                        : QStringLiteral("Browse"));
  }));
}

// ---------------------------------------------------------------------------------------
// Events

void TMineModelForm::showEvent(QShowEvent* e) {
  BindDataModules();
  TForm2::showEvent(e);
}

void TMineModelForm::changeEvent(QEvent* e) {
  TForm2::changeEvent(e);
  if (e->type() != QEvent::ActivationChange || !mineData_) return;
  if (isActiveWindow())
    FormActivate();
  else
    FormDeactivate();
}

void TMineModelForm::closeEvent(QCloseEvent* e) {
  if (TEEMMSelectForm* source = instances().EEMMSelectForm; source && source->isVisible())
    source->close();
  Opened = false;
  saveFormPosition(*this, kFormName);
  TForm2::closeEvent(e);
}

void TMineModelForm::FormActivate() {
  if (!mineData_) return;
  restoreFormPosition(*this, kFormName);
  MakeCopyOfSelectedModel1->setEnabled(mineData_->MMT.active() && !mineData_->MMT.isEmpty());
  CopyRegionSwitch();
  if (!Opened) {
    Notebook->setCurrentIndex(0);
    OVCNotebookEquip->setCurrentIndex(0);
    ClearCostFields();
    ShowMineModelInStatus();
    Opened = true;
  }
  for (PageControl* pc : {Notebook, OVCNotebookEquip})
    pc->setTabsVisible(TSetupForm::MineModelWindowTabs());
  PressMiningMethodButton();
  EnablePrepPlantControls();
}

void TMineModelForm::FormDeactivate() {
  if (!mineData_) return;
  runShowingErrors([this] { PostMineModelEdits(); });
  saveFormPosition(*this, kFormName);
}

void TMineModelForm::setStatus(const QString& text) { StatusBar1->setText(ActionPanel, text); }

int TMineModelForm::currentMineType() const {
  const Dataset& sections = mineData_->MineDataMMT;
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
  if (QAbstractButton* b = methodGroup_->button(currentMineType())) b->setChecked(true);
}

bool TMineModelForm::PostMineModelEdits() {
  TQuarnelDataForm& m = *mineData_;
  const std::initializer_list<Dataset*> datasets = {&m.MMT,       &m.MineDataMMT, &m.PEmLOT,
                                                    &m.PEmLOGrpT, &m.SEmLOT,      &m.SEmLOGrpT,
                                                    &m.EquipGLOT, &m.EquipLOT,    &m.MineDataTT};
  // A value refused in a cell keeps its record in the edit, with the rest typed, and its
  // masters where they are: nothing is posted then.
  bool ok = true;
  for (Dataset* ds : datasets)
    if (ds->active() && !commitPendingEdits(*ds)) ok = false;
  if (!ok) return false;
  for (Dataset* ds : datasets)
    if (editing(*ds)) ds->post();
  return true;
}

bool TMineModelForm::noRefusedValue() {
  return runShowingErrors([this] { mineData_->MMT.checkNoRefusedValue(); });
}

void TMineModelForm::ShowAssumptionFieldsForMineType() {
  if (!built_) return;
  const int t = currentMineType();
  const bool cis = CISCostsRadio->isChecked();
  for (const auto& [name, control] : assumptionControls_) {
    bool shown = AssumptionFieldVisible(name, t);
    const bool twin = name.startsWith(QLatin1String("cis"));
    const bool hasTwin = !twin && AssumptionControl(QStringLiteral("CIS") + name) != nullptr;
    if (twin) shown = shown && cis;
    if (hasTwin) shown = shown && !cis;
    control->setVisible(shown);
    if (QLabel* caption = AssumptionCaption(name))
      caption->setVisible(AssumptionFieldVisible(name, t));
  }
  placeAssumptionFields(t);
  const bool secondary = IsSecondarySection(t);
  for (const QString& f : {db::MineData::TaxID, db::MineData::HaulID})
    if (QWidget* w = AssumptionControl(f)) w->setEnabled(!secondary);
  GotoTaxBtn->setEnabled(!secondary);
  GotoHaulBtn->setEnabled(!secondary);
  if (auto* strip = qobject_cast<QLineEdit*>(AssumptionControl(db::MineData::StripRatio))) {
    const bool derived = StripRatioDerived(t);
    strip->setReadOnly(derived);
    strip->setStyleSheet(derived ? QStringLiteral("background: silver;") : QString());
  }
}

// The shown fields close up, so a mine type with few fields leaves no holes.
void TMineModelForm::placeAssumptionFields(int mineType) {
  for (const AssumptionSlot& slot : slots_)
    for (QWidget* w : {static_cast<QWidget*>(slot.label), slot.control, slot.twin})
      if (w) fieldGrid_->removeWidget(w);
  int n = 0;
  for (const AssumptionSlot& slot : slots_) {
    if (!AssumptionFieldVisible(slot.field, mineType)) continue;
    const int row = n / 3, col = (n % 3) * 2;
    fieldGrid_->addWidget(slot.label, row, col);
    fieldGrid_->addWidget(slot.control, row, col + 1);
    if (slot.twin) fieldGrid_->addWidget(slot.twin, row, col + 1);
    ++n;
  }
}

void TMineModelForm::ShowEffectiveStripRatio() {
  // Only for the user's eyes: rules raise it while they walk the model's sections.
  if (!mineData_ || !mineData_->MMT.active() || !isActiveWindow()) return;
  TSDStripRatioField->setText(QString::number(EffectiveStripRatio(*mineData_), 'f', 2));
}

void TMineModelForm::EnablePrepPlantControls() {
  if (!built_) return;
  const AppState& s = appState();
  QWidget* use = AssumptionControl(db::MineData::UsePrepPlant);
  QWidget* plant = AssumptionControl(db::MineData::PrepPlantName);
  bool userCosts = true;
  bool usePlantOn = false;
  bool plantOn = false;
  if (s.prepPlantCalculatorEnabled && s.allowPrepPlantCosts) {
    const Dataset& md = mineData_->MineDataTT;
    const bool usesPlant = md.active() && !md.isEmpty() && flag(md, db::MineData::UsePrepPlant);
    usePlantOn = true;
    userCosts = !usesPlant;
    plantOn = usesPlant;
  }
  for (const QString& f : {db::MineData::AllowUserPrepPlantCost, db::MineData::CISPrepPlantCost,
                           db::MineData::PrepPlantCost})
    if (QWidget* w = AssumptionControl(f)) w->setEnabled(userCosts);
  if (use) use->setEnabled(usePlantOn);
  if (plant) plant->setEnabled(plantOn);
}

void TMineModelForm::ShowPrepPlantEstimate() {
  auto number = [this](const QString& field) {
    auto* e = qobject_cast<QLineEdit*>(AssumptionControl(field));
    if (!e) return 0.0;
    const Dataset& md = mineData_->MineDataTT;
    if (!e->isModified() && md.active() && !md.isEmpty()) return num(md, field);
    return QLocale().toDouble(e->text());
  };
  const double p = number(db::MineData::PSpreadShift);
  const double r = number(db::MineData::CoalRecoverWash);
  bool ok = false;
  const double d = appState().defaultPrepPlantCostText.trimmed().toDouble(&ok);
  if (!ok) {
    prompts().error(QStringLiteral("'%1' is not a valid floating point value")
                        .arg(appState().defaultPrepPlantCostText));
    return;
  }
  const double cost = p * r != 0 ? d * p / (p * r / 100) : 0;
  PrepPlantEstimateLabel->setText(QStringLiteral("Program Calculated Prep Plant Cost: ") +
                                  formatReportNumber(QStringLiteral("%0.2m"), cost));
}

void TMineModelForm::ClearCostFields() {
  if (cost_) cost_->ClearCostFields();
}

void TMineModelForm::showCostFields() {
  const TModelCostResults& r = cost_->Results();
  const double values[8] = {r.DIInCarRaw,          r.DIInCarRawPerTon,     r.DIInCarWashed,
                            r.DIInCarWashedPerTon, r.CostInCarRaw,         r.CostInCarRawPerTon,
                            r.CostInCarWashed,     r.CostInCarWashedPerTon};
  for (int i = 0; i < 8; ++i)
    CostFields[i]->setText(formatReportNumber(
        i % 2 == 0 ? QStringLiteral("%0.0m") : QStringLiteral("%0.2m"), values[i]));
  ProgressBar->setValue(cost_->Progress());
}

void TMineModelForm::ShowGroupCaptions() {
  if (!built_) return;
  for (int kind = SalariedKind; kind < kMemberKindCount; ++kind) {
    const MemberKindPage& kindPage = kMemberKinds[kind];
    const Dataset& groups = mineData_->*kindPage.groups;
    const bool any = groups.active() && !groups.isEmpty();
    MemberCaptions[kind]->setText(QString::fromLatin1(kindPage.memberCaption) +
                                  (any ? text(groups, kindPage.groupNameField) : QString()));
  }
}

void TMineModelForm::ShowEquipmentUseFields() {
  if (!built_) return;
  showEquipmentUseFields(0);
  showEquipmentUseFields(1);
}

// A line of use "Other" counts units only: one unit field, and whether production employees
// run it.
void TMineModelForm::showEquipmentUseFields(int view) {
  const EquipmentLineBoxes& b = EquipBoxes[view];
  const Dataset& lines =
      view == 0 ? static_cast<const Dataset&>(mineData_->EquipLOT) : mineData_->EquipLOQ;
  const bool other = lines.active() && !lines.isEmpty() &&
                     text(lines, db::EquipmentLO::EquipUseName).trimmed() == QLatin1String("Other");
  for (QWidget* w : b.UnitOnlyFields) w->setVisible(!other);
  b.ProdNotAuxEmp->setVisible(other);
  b.FirstShiftCaption->setText(other ? QStringLiteral("Number of Units:")
                                     : QStringLiteral("# Uints Shift 1:"));
  b.ShiftsBox->setTitle(other ? QStringLiteral("Unit Data:") : QStringLiteral("Shifts:"));
}

// ---------------------------------------------------------------------------------------
// Pages

bool TMineModelForm::canChangeNotebook(int, int to) {
  TQuarnelDataForm& m = *mineData_;
  if (!noRefusedValue()) return false;
  if (to == 0) {
    if (m.MineDataMMT.active() && !m.MineDataMMT.isEmpty()) m.MineDataMMT.first();
    return true;
  }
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
  for (PageControl* p : GroupNotebooks) p->setCurrentIndex(0);
  return true;
}

void TMineModelForm::notebookChanged(int page) {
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
  if (Notebook->currentIndex() == 1 && (!sections.active() || sections.isEmpty())) {
    prompts().error(boxText(kMM37));
    return false;
  }
  return true;
}

void TMineModelForm::equipPageChanged(int page) {
  if (Notebook->currentIndex() != 1) return;
  runShowingErrors([this] { PostMineModelEdits(); });
  showDragDropSource();
  if (page < kMemberKindCount) {
    EquipPage = static_cast<MemberKind>(page);
    setStatus(QString::fromLatin1(GroupNotebooks[page]->currentIndex() == 0
                                      ? kMemberKinds[page].groupStatus
                                      : kMemberKinds[page].memberStatus));
    return;
  }
  ShowEffectiveStripRatio();
  RadioGroup1Click();
  ShowAssumptionFieldsForMineType();
  setStatus(QStringLiteral("Add Mine Assumptions"));
  ShowPrepPlantEstimate();
}

bool TMineModelForm::canChangeGroupPage(int kind, int, int to) {
  TQuarnelDataForm& m = *mineData_;
  const MemberKindPage& kindPage = kMemberKinds[kind];
  Dataset& groups = m.*kindPage.groups;
  Dataset& members = m.*kindPage.members;
  Dataset& sorted = m.*kindPage.sorted;
  if (!noRefusedValue()) return false;
  if (!runShowingErrors([&] {
        if (members.state() == DatasetState::Browse) members.refresh();
        if (sorted.active()) sorted.refresh();
      }))
    return false;
  if (to == 1 && (!groups.active() || groups.isEmpty())) {
    prompts().error(boxText(kMM36));
    return false;
  }
  return true;
}

void TMineModelForm::groupPageChanged(int kind, int page) {
  runShowingErrors([this] { PostMineModelEdits(); });
  ShowGroupCaptions();
  if (kind == EquipmentKind && page == 1) ShowEquipmentUseFields();
  setStatus(QString::fromLatin1(page == 0 ? kMemberKinds[kind].groupStatus
                                          : kMemberKinds[kind].memberStatus));
}

// ---------------------------------------------------------------------------------------
// Commands

void TMineModelForm::MiningMethodBtnClick(int mineType) {
  if (!Opened) return;
  runShowingErrors([&] { ApplyMiningMethod(*mineData_, mineType); });
  ShowMineModelInStatus();
}

void TMineModelForm::DateBtnClick() {
  Dataset& models = mineData_->MMT;
  if (!models.active() || models.isEmpty()) return;
  TCalendarForm picker(this);
  picker.SetLeftBeside(x());
  picker.SetTopBelow(y());
  picker.SetDate(QDate::currentDate());
  if (execModal(picker) != QDialog::Accepted) return;
  runShowingErrors([&] {
    const bool wasEditing = editing(models);
    if (!wasEditing) models.edit();
    models.fieldByName(db::MineModel::Date).setAsDate(picker.GetDate());
    if (!wasEditing) models.post();
  });
}

void TMineModelForm::LongwallNavClick() {
  RadioGroup1Click();
  for (PageControl* p : GroupNotebooks) p->setCurrentIndex(0);
  if (mineData_->MineDataTT.state() == DatasetState::Browse) mineData_->MineDataTT.refresh();
  ShowEffectiveStripRatio();
  ShowMineModelInStatus();
  ShowAssumptionFieldsForMineType();
}

TModelCostOutcome TMineModelForm::CalculateModelCost() { return cost_->CalculateModelCost(); }

void TMineModelForm::CalCostBtnClick() {
  if (calcErrorIndicators().isRed(CalCostBtn)) {
    ShowCalcErrorList();
    return;
  }
  runShowingErrors([this] {
    PurgeBlankCrewAndEquipmentRows(*mineData_);
    cost_->CalcMode = TMineModelCost::ModelAlone;
    calcErrors().clear();
    const TModelCostOutcome outcome = CalculateModelCost();
    if (outcome.CalcError) calcErrorIndicators().setRed(CalCostBtn);
  });
}

void TMineModelForm::RadioGroup1Click() {
  if (CISCostsRadio->isChecked() && mineData_->MineDataTT.active())
    runShowingErrors([this] { UpdateCISCosts(*mineData_); });
  ShowAssumptionFieldsForMineType();
}

// The button offers the view not on show: "Ordered" over the editable view, "Edit" over the
// sorted one.
void TMineModelForm::showOrderedCaption(int kind) {
  OrderedButtons[kind]->setText(sortedShown_[kind] ? QStringLiteral("Edit")
                                                   : QStringLiteral("Ordered"));
}

void TMineModelForm::OrderedBtnClick(int kind) {
  TQuarnelDataForm& m = *mineData_;
  const MemberKindPage& kindPage = kMemberKinds[kind];
  Dataset& members = m.*kindPage.members;
  Dataset& sorted = m.*kindPage.sorted;
  auto showSorted = [&](bool on) {
    MemberViews[kind]->setCurrentIndex(on ? 1 : 0);
    if (kind == SalariedKind) PayRateEdit->setEnabled(!on);
  };
  if (!sortedShown_[kind]) {
    if (!commitPendingEdits(members)) return;
    sortedShown_[kind] = true;
    showOrderedCaption(kind);
    runShowingErrors([&] {
      if (editing(members)) members.post();
      if (sorted.active())
        sorted.refresh();
      else
        sorted.open();
    });
    showSorted(true);
    // The query was read while its view was hidden: fit the columns to the rows now on show.
    SortedGrids[kind]->fitColumnsToContents();
    if (kind == EquipmentKind) ShowEquipmentUseFields();  // the sorted panel shows its first line
    return;
  }
  sortedShown_[kind] = false;
  showOrderedCaption(kind);
  showSorted(false);
  runShowingErrors([&] {
    if (sorted.active() && !sorted.isEmpty()) {
      const QString& groupKey = kindPage.groupKey;
      const QString& memberKey = kindPage.memberKey;
      members.locate(groupKey + QLatin1Char(';') + memberKey,
                     {sorted.fieldByName(groupKey).value(), sorted.fieldByName(memberKey).value()});
    }
    sorted.close();
  });
}

void TMineModelForm::ArrangeBtnClick() {
  const MemberKind kind = EquipPage;
  if (projects_)
    runShowingErrors([&] {
      TArrangeESPForm dialog(*mineData_, *projects_, this);
      dialog.ArrangeMode = static_cast<unsigned char>(kind);
      execModal(dialog);
    });
  // A sorted view showing is closed and opened again in the new order.
  if (sortedShown_[kind]) {
    OrderedBtnClick(kind);
    OrderedBtnClick(kind);
  }
}

void TMineModelForm::MakeCopyOfSelectedModelClick() {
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
  source->ShowDragDropSource(OVCNotebookEquip->currentIndex());
}

void TMineModelForm::showDragDropSource() {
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
  runShowingErrors([&] { posted = PostMineModelEdits(); });
  if (!posted) return;
  showMineDataPage(page);
}

}  // namespace quarnel
