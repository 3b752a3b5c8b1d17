/*
 * Builds the mine-model window's pages: "Mine Model", the equipment line views, one page per
 * member kind and the assumptions page. Each bind() builds its page once, behind a pointer it sets
 * first. A member-kind page takes its captions and datasets from its row of kMemberKinds, reaching
 * the datasets through pointers to members of the data module. toggleSortedView swaps its editable
 * view for a sorted query and back, finding the same member again by its key pair. The assumptions
 * page keeps its controls and captions in maps keyed by lower-cased field name;
 * showFieldsForMineType hides or shows them for a mine type and cost view, and placeFields packs
 * the shown fields three to a row.
 */
#include "app/MineModelPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/CalcErrorForm.h"
#include "app/EEMMSelectForm.h"
#include "app/MineDataForm.h"
#include "app/ModalWindow.h"
#include "data/AppState.h"
#include "data/Messages.h"
#include "data/MineModelMethods.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "data/SchemaNames.h"
#include "engine/CISCosts.h"
#include "engine/MineModelCost.h"
#include "platform/FieldValues.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/DbFields.h"
#include "widgets/PendingEdits.h"

namespace quarnel {

// What differs between the three member kinds (the inner pages 0 to 2, in this order).
struct MemberKindTraits {
  const char* title;         // the inner page's tab
  const char* notebookName;  // the page's object name
  const char* groupTitle;    // the group page's heading and tab
  const char* addGroup;      // the item of "Add Mine Model Data Items"
  const char* groupStatus;   // status text on the group page
  const char* memberStatus;  // status text on the member page
  // Prefix of the member page's caption; showCaption appends the current group's name.
  const char* memberCaption;
  // Read for the caption and bound to the member page's "Grouping Name:" (or "Group Heading:")
  // edit.
  QString groupNameField;
  // Bound to the memo of the group page.
  FieldName groupMemo;
  // Text of the button that emits arrangeClicked.
  const char* arrangeCaption;
  // Text of the button that opens the mine-data window on gotoPage.
  const char* gotoCaption;
  int gotoPage;  // the mine-data window's entry page of the "Goto" button
  // The key pair that finds a member again: group key, member key.
  QString groupKey;
  QString memberKey;
  // Returned as is by TMemberKindPage::helpContext().
  int helpContext;
  // The groups, their members in key order and their members by SortingCode.
  Table TQuarnelDataForm::*groups;
  Table TQuarnelDataForm::*members;
  // Dereferenced in bind() against the data module it is given. The editable views and grids use
  // members; sorted is opened, refreshed and closed by toggleSortedView.
  Query TQuarnelDataForm::*sorted;
};

namespace {

// Indexed by TMemberKindPage::Kind, so the rows must stay in the enum's order: Salaried, Hourly,
// Equipment. As designated initializers, each row must also list its fields in declaration order.
const MemberKindTraits kMemberKinds[TMemberKindPage::kKindCount] = {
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

// The assumption fields in page order, with captions for the fields the schema leaves bare.
struct AssumptionField {
  // The MineData field the slot is bound to; it also names the slot for AssumptionFieldVisible.
  QString field;
  const char* caption;  // nullptr: the field's display label
};
// placeFields packs the shown fields in this order, so moving an entry moves its place on the page
// for every mine type.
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

// Every lookup map in this file is keyed through this, so "CoalRecoverWash" and "coalrecoverwash"
// reach the same entry.
QString key(const QString& field) { return field.toLower(); }

// The grid keeps its columns fitted to its width.
DataGrid* makeGrid(Dataset& ds, QWidget* parent) {
  auto* grid = new DataGrid(parent);
  grid->setDataset(&ds);
  grid->setKeepColumnsFitted(true);
  return grid;
}

// A navigator shows the standard buttons unless the caller narrows them, as the read-only views do
// with moveButtons().
DatasetNavigator* makeNavigator(
    Dataset& ds, QWidget* parent,
    DatasetNavigator::Buttons buttons = DatasetNavigator::standardButtons()) {
  auto* nav = new DatasetNavigator(parent);
  nav->setDataset(&ds);
  nav->setVisibleButtons(buttons);
  return nav;
}

// Does nothing when there is no mine-data window instance.
void showMineDataPage(int page) {
  if (TMineDataForm* w = instances().mineDataForm()) w->ShowOnPage(page);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The model page

TMineModelPage::TMineModelPage(QWidget* parent) : QWidget(parent) {}

// models_ is set before anything is built, so a second call returns at once and never lays out the
// page twice.
void TMineModelPage::bind(TQuarnelDataForm& m) {
  if (models_) return;
  models_ = &m.MMT;
  auto* layout = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  MMTGrid = makeGrid(m.MMT, this);
  MMTGrid->setObjectName(QStringLiteral("MMTGrid"));
  MMTGrid->setShownFields({db::MineModel::ModelName, db::MineModel::Date, db::MineModel::MMID});
  left->addWidget(MMTGrid, 3);
  MMNavigator = makeNavigator(m.MMT, this);
  auto* navRow = new QHBoxLayout;
  navRow->addWidget(MMNavigator);
  auto* dateBtn = new QPushButton(QStringLiteral("Date..."), this);
  dateBtn->setToolTip(QStringLiteral("Pick the model's date"));
  connect(dateBtn, &QPushButton::clicked, this, &TMineModelPage::dateClicked);
  navRow->addWidget(dateBtn);
  navRow->addStretch(1);
  left->addLayout(navRow);
  left->addWidget(new QLabel(QStringLiteral("Mine Model Notes:"), this));
  MMMemo = new DbMemo(this);
  MMMemo->setDataField(&m.MMT, db::MineModel::MMMemo);
  left->addWidget(MMMemo, 1);
  auto* noteButtons = new QHBoxLayout;
  auto* largeNote = new QPushButton(QStringLiteral("Large Note Window"), this);
  // The dialog's memo edits the same MMMemo field as the page's memo. After the modal run it
  // commits the text and is then detached from the dataset before the stack-held dialog is
  // destroyed at the end of the lambda.
  connect(largeNote, &QPushButton::clicked, this, [this] {
    QDialog dialog(window());
    dialog.setWindowTitle(QStringLiteral("Memo Form for Mine Model"));
    auto* l = new QVBoxLayout(&dialog);
    auto* memo = new DbMemo(&dialog);
    memo->setDataField(models_, db::MineModel::MMMemo);
    l->addWidget(memo);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(ok, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    l->addWidget(ok);
    dialog.resize(640, 480);
    execModal(dialog);
    memo->commit();
    memo->setDataField(nullptr, {});
  });
  auto* mineDataBtn = new QPushButton(QStringLiteral("Mine Data"), this);
  connect(mineDataBtn, &QPushButton::clicked, this, &TMineModelPage::mineDataClicked);
  noteButtons->addWidget(largeNote);
  noteButtons->addWidget(mineDataBtn);
  noteButtons->addStretch(1);
  left->addLayout(noteButtons);
  layout->addLayout(left, 3);

  auto* right = new QVBoxLayout;
  auto* methods = new QGroupBox(QStringLiteral("Mining Methods:"), this);
  auto* methodGrid = new QGridLayout(methods);
  // Each button's id in the group is its mine type, the key pressMethodButton looks up.
  methodGroup_ = new QButtonGroup(this);
  methodGroup_->setExclusive(true);
  int i = 0;
  for (const MiningMethod& method : MiningMethods()) {
    auto* b = new QPushButton(QString::fromLatin1(method.caption), methods);
    b->setCheckable(true);
    b->setProperty("mineType", method.mineType);
    methodGroup_->addButton(b, method.mineType);
    // Three to a row: the fifth method (i = 4) goes to row 1, column 1.
    methodGrid->addWidget(b, i / 3, i % 3);
    MethodButtons.push_back(b);
    connect(b, &QPushButton::clicked, this,
            [this, type = method.mineType] { emit methodClicked(type); });
    ++i;
  }
  // The first method starts pressed; MiningMethods() must yield at least one entry for front() to
  // be valid.
  MethodButtons.front()->setChecked(true);
  right->addWidget(methods);

  auto* calc = new QGroupBox(QStringLiteral("Calculate Mining Cash Costs:"), this);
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
  connect(CalCostBtn, &QPushButton::clicked, this, &TMineModelPage::calculateClicked);
  calcErrorIndicators().registerButton(CalCostBtn, QStringLiteral("Calculation Errors"));
  right->addWidget(calc);
  right->addStretch(1);
  layout->addLayout(right, 2);
}

// A type with no button leaves whatever button was pressed as it is.
void TMineModelPage::pressMethodButton(int mineType) {
  if (!methodGroup_) return;
  if (QAbstractButton* b = methodGroup_->button(mineType)) b->setChecked(true);
}

// Totals (even indices) use "%0.0m" and per-ton values (odd indices) use "%0.2m". Needs bind()
// first, because the fields are not checked for null.
void TMineModelPage::showCosts(const TModelCostResults& r, int progress) {
  const double values[8] = {r.DIInCarRaw,          r.DIInCarRawPerTon,     r.DIInCarWashed,
                            r.DIInCarWashedPerTon, r.CostInCarRaw,         r.CostInCarRawPerTon,
                            r.CostInCarWashed,     r.CostInCarWashedPerTon};
  for (int i = 0; i < 8; ++i)
    CostFields[i]->setText(formatReportNumber(
        i % 2 == 0 ? QStringLiteral("%0.0m") : QStringLiteral("%0.2m"), values[i]));
  ProgressBar->setValue(progress);
}

// ---------------------------------------------------------------------------------------
// The equipment line views

TEquipmentLineView::TEquipmentLineView(bool editable, QWidget* parent)
    : QWidget(parent), editable_(editable) {}

// lines_ is set first: it guards against a second bind and is read by buildBoxes, which runs last.
void TEquipmentLineView::bind(Dataset& lines, TQuarnelDataForm& m) {
  if (lines_) return;
  lines_ = &lines;
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Current Equipment List:"), this));
  // The two views get their own object names, "EquipList" and "EquipSortedList", so each list can
  // be found apart.
  List = readOnlyGrid(&lines, this, editable_ ? "EquipList" : "EquipSortedList", 8);
  List->setShownFields({db::EquipmentLO::EquipName});
  List->horizontalHeader()->hide();
  List->setAcceptDrops(true);
  List->viewport()->setAcceptDrops(true);
  // Items dropped on the list are handled as equipment by the shared drop filter, in either view.
  List->viewport()->installEventFilter(EEMMSelectDropFilter(TMemberKindPage::Equipment, this));
  left->addWidget(List, 1);
  // The sorted view gets move buttons only. Only the editable view's navigator reports its clicks
  // through navigated().
  Navigator = editable_ ? makeNavigator(lines, this)
                        : makeNavigator(lines, this, DatasetNavigator::moveButtons());
  if (editable_) {
    Navigator->setObjectName(QStringLiteral("EquipNav"));
    connect(Navigator, &DatasetNavigator::clicked, this, &TEquipmentLineView::navigated);
  }
  left->addWidget(Navigator);
  layout->addLayout(left, 1);
  layout->addWidget(buildBoxes(m), 2);
}

// Builds the boxes of the current line, all bound to lines_. In the read-only view the controls
// are kept from starting an edit, and the combos and the radio group are disabled.
QWidget* TEquipmentLineView::buildBoxes(TQuarnelDataForm& m) {
  Dataset& lines = *lines_;
  const bool editable = editable_;
  auto* panel = new QWidget;
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  // Binds a control and records its widget in Controls under the lower-cased field name; a later
  // binding of the same field replaces the entry.
  auto bound = [&](DbControl* c, QWidget* w, const QString& field) {
    c->setDataField(&lines, field);
    if (!editable) c->setAutoEdit(false);
    Controls[key(field)] = w;
    return w;
  };
  auto number = [&](QWidget* parent, const QString& field, bool readOnly = false) {
    auto* e = new DbNumberEdit(parent);
    bound(e, e, field);
    if (readOnly) e->setReadOnly(true);
    e->setMinimumWidth(90);
    return e;
  };
  // The combo stores keyField's value from list in field and shows display, so picking a name
  // writes the key.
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

  NameBox = new QGroupBox(QStringLiteral("Equipment Name and Use:"), panel);
  NameBox->setAcceptDrops(true);
  NameBox->installEventFilter(EEMMSelectDropFilter(TMemberKindPage::Equipment, this));
  auto* nl = new QGridLayout(NameBox);
  auto* use = lookup(NameBox, db::EquipmentLO::EquipUseID, m.EquipUseT, db::EquipUse::EquipUseID,
                     db::EquipUse::EquipUseName);
  UseList = use;
  row(nl, 0, QStringLiteral("Equipment Use:"), use);
  row(nl, 1, QStringLiteral("Equipment:"),
      lookup(NameBox, db::EquipmentLO::EquipID, m.EquipT, db::Equipment::EquipID,
             db::Equipment::EquipName));
  // The item's key, chosen from the same list by number.
  auto* id = new DbLookupCombo(NameBox);
  id->setDataField(&lines, db::EquipmentLO::EquipID);
  id->setLookup(&m.EquipT, db::Equipment::EquipID, db::Equipment::EquipID);
  if (!editable) {
    id->setAutoEdit(false);
    id->setEnabled(false);
  }
  Controls[key(db::EquipmentLO::EquipID1)] = id;
  row(nl, 2, QStringLiteral("Equipment ID:"), id);
  // activated fires only on a user's pick, so the visible fields follow a new use as soon as it is
  // chosen.
  connect(use, &QComboBox::activated, this, [this] { showUseFields(); });

  ShiftsBox = new QGroupBox(QStringLiteral("Shifts:"), panel);
  auto* sl = new QGridLayout(ShiftsBox);
  // The caption is kept so showUseFields can rename it for "Other".
  FirstShiftCaption =
      row(sl, 0, QStringLiteral("# Units Shift 1:"), number(ShiftsBox, db::EquipmentLO::Shift1));
  const QString unitFields[4] = {db::EquipmentLO::Shift2, db::EquipmentLO::Shift3,
                                 db::EquipmentLO::Shfit4, db::EquipmentLO::HoursPerShift};
  const char* const unitCaptions[4] = {
      "# Units Shift 2:", "# Units Shift 3:", "#Units Shift 4:", "Hours Worked/Shift:"};
  // Each pass stores the caption and then the field, so UnitOnlyFields ends with 8 widgets here
  // plus the R&M/F&L box added below, 9 in all.
  for (int i = 0; i < 4; ++i) {
    QWidget* field = number(ShiftsBox, unitFields[i]);
    UnitOnlyFields.push_back(row(sl, i + 1, QString::fromLatin1(unitCaptions[i]), field));
    UnitOnlyFields.push_back(field);
  }

  auto* hourly = new QGroupBox(QStringLiteral("R&&M and F&&L per Hour:"), panel);
  auto* hl = new QGridLayout(hourly);
  row(hl, 0, QStringLiteral("R&M/Hour:"), number(hourly, db::EquipmentLO::RMHr, true));
  row(hl, 1, QStringLiteral("F&L/Hour:"), number(hourly, db::EquipmentLO::FLHr, true));
  UnitOnlyFields.push_back(hourly);

  auto* cost = new QGroupBox(QStringLiteral("Equipment Cost and Dep Term:"), panel);
  auto* cl = new QGridLayout(cost);
  row(cl, 0, QStringLiteral("Unit Cost:"), number(cost, db::EquipmentLO::UnitCost, true));
  // Only the editable view shows the depreciation years.
  if (editable)
    row(cl, 1, QStringLiteral("Depreciation Years:"),
        number(cost, db::EquipmentLO::UsableLife, true));

  auto* prodNotAux = new DbCheckBox(QStringLiteral("Use Production Employee"), panel);
  bound(prodNotAux, prodNotAux, db::EquipmentLO::ProdNotAuxEmp);
  ProdNotAuxEmp = prodNotAux;
  auto* propType = new DbRadioGroup(QStringLiteral("Property Type:"), panel);
  bound(propType, propType, db::EquipmentLO::PropType);
  // The radio group stores the second argument, so "Tangible" is saved as "Tang".
  propType->addItem(QStringLiteral("None"), QStringLiteral("None"));
  propType->addItem(QStringLiteral("Real"), QStringLiteral("Real"));
  propType->addItem(QStringLiteral("Tangible"), QStringLiteral("Tang"));
  if (!editable) propType->setEnabled(false);
  auto* updated = new DbEdit(panel);
  bound(updated, updated, db::EquipmentLO::EquipUpDateDate);
  updated->setReadOnly(true);

  grid->addWidget(NameBox, 0, 0);
  // The shifts box spans rows 0 and 1 of column 1, beside the name box and the R&M/F&L box.
  grid->addWidget(ShiftsBox, 0, 1, 2, 1);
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
  // The empty fourth row takes the spare height, which keeps the boxes at the top.
  grid->setRowStretch(3, 1);
  return panel;
}

// Reads the line's use from the dataset, not from the combo, so it serves the read-only view as
// well. An inactive or empty dataset counts as not "Other", and all unit fields show. A stored "
// Other " still matches after trimming.
void TEquipmentLineView::showUseFields() {
  if (!lines_) return;
  const Dataset& lines = *lines_;
  const bool other = lines.active() && !lines.isEmpty() &&
                     text(lines, db::EquipmentLO::EquipUseName).trimmed() == QLatin1String("Other");
  for (QWidget* w : UnitOnlyFields) w->setVisible(!other);
  ProdNotAuxEmp->setVisible(other);
  FirstShiftCaption->setText(other ? QStringLiteral("Number of Units:")
                                   : QStringLiteral("# Uints Shift 1:"));
  ShiftsBox->setTitle(other ? QStringLiteral("Unit Data:") : QStringLiteral("Shifts:"));
}

// ---------------------------------------------------------------------------------------
// The member kind pages

TMemberKindPage::TMemberKindPage(Kind kind, QWidget* parent)
    : PageControl(parent), kind_(kind), traits_(kMemberKinds[kind]) {
  // The object name comes from the traits row, e.g. "NotebookSE" for the salaried page.
  setObjectName(QString::fromLatin1(traits_.notebookName));
}

QString TMemberKindPage::title() const { return QString::fromLatin1(traits_.title); }

QString TMemberKindPage::addGroupCaption() const { return QString::fromLatin1(traits_.addGroup); }

QString TMemberKindPage::statusText(int page) const {
  // Page 0 gives the group status; any other value gives the member status.
  return QString::fromLatin1(page == 0 ? traits_.groupStatus : traits_.memberStatus);
}

int TMemberKindPage::helpContext() const { return traits_.helpContext; }

// groups_ guards against a second bind. All three dataset pointers are set before the builders
// run, because the builders read them.
void TMemberKindPage::bind(TQuarnelDataForm& m) {
  if (groups_) return;
  groups_ = &(m.*traits_.groups);
  members_ = &(m.*traits_.members);
  sorted_ = &(m.*traits_.sorted);
  // The group page becomes tab 0 and the member page tab 1, the numbering statusText expects.
  addTab(buildGroupPage(), QString::fromLatin1(traits_.groupTitle));
  addTab(buildMemberPage(m), kind_ == Equipment ? QStringLiteral("Equipment Group")
                                                : QStringLiteral("Employees of the Group"));
}

// The section's groups; an employee kind's in the box "Production Employee Layout Grouping:".
QWidget* TMemberKindPage::buildGroupPage() {
  Dataset* groups = groups_;
  auto* groupPage = new QWidget;
  auto* pl = new QVBoxLayout(groupPage);
  pl->addWidget(new QLabel(QString::fromLatin1(traits_.groupTitle), groupPage));
  QWidget* groupBox = groupPage;
  QVBoxLayout* gl = pl;
  // Employee kinds wrap the grid, navigator, memo and check box in a group box; equipment puts
  // them on the page directly.
  if (kind_ != Equipment) {
    groupBox = new QGroupBox(QStringLiteral("Production Employee Layout Grouping:"), groupPage);
    gl = new QVBoxLayout(groupBox);
    pl->addWidget(groupBox, 1);
  }
  GroupGrid = makeGrid(*groups, groupBox);
  gl->addWidget(GroupGrid, 3);
  gl->addWidget(makeNavigator(*groups, groupBox));
  auto* memo = new DbMemo(groupBox);
  memo->setDataField(groups, traits_.groupMemo);
  gl->addWidget(memo, 1);
  if (kind_ != Equipment) {
    // Salaried groups bind the overhead flag and hourly groups the production flag.
    auto* box = new DbCheckBox(kind_ == Salaried ? QStringLiteral("This is an Overhead Group")
                                                 : QStringLiteral("Production Employee Group"),
                               groupBox);
    box->setDataField(
        groups, kind_ == Salaried ? db::SEmployLO::OverHeadGrp : db::PEmployLO::ProductionEmployee);
    gl->addWidget(box);
  }
  return groupPage;
}

// The member page: the group's name, the members in an editable view and a sorted view (one
// shown at a time), and the page's buttons.
QWidget* TMemberKindPage::buildMemberPage(TQuarnelDataForm& m) {
  auto* memberPage = new QWidget;
  auto* ml = new QVBoxLayout(memberPage);
  Caption = new QLabel(memberPage);
  QFont bold = Caption->font();
  bold.setBold(true);
  Caption->setFont(bold);
  ml->addWidget(Caption);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(
      kind_ == Equipment ? QStringLiteral("Group Heading:") : QStringLiteral("Grouping Name:"),
      memberPage));
  auto* groupName = new DbEdit(memberPage);
  // Bound to the groups, so the "Change Group" navigator below changes the name shown here along
  // with the members.
  groupName->setDataField(groups_, traits_.groupNameField);
  nameRow->addWidget(groupName, 1);
  if (kind_ == Equipment) {
    nameRow->addWidget(new QLabel(QStringLiteral("Sorting Code:"), memberPage));
    auto* sortingCode = new DbNumberEdit(memberPage);
    // Bound to the equipment lines (EquipLOT), not to the group.
    sortingCode->setDataField(members_, db::EquipmentLO::SortingCode);
    sortingCode->setMaximumWidth(80);
    nameRow->addWidget(sortingCode);
  }
  nameRow->addWidget(new QLabel(QStringLiteral("Change Group:"), memberPage));
  // Moves between groups with Prior and Next only.
  nameRow->addWidget(
      makeNavigator(*groups_, memberPage, DatasetNavigator::Prior | DatasetNavigator::Next));
  ml->addLayout(nameRow);

  // Created before the views are built, because the builders add their pages to it: index 0 is the
  // editable view and index 1 the sorted one, as showSorted expects.
  MemberViews = new QStackedWidget(memberPage);
  if (kind_ == Equipment) {
    buildEquipmentViews(m);
    // For equipment the stack goes straight into the page. For employees buildEmployeeViews places
    // it beside the member boxes.
    ml->addWidget(MemberViews, 1);
  } else {
    buildEmployeeViews(memberPage);
  }

  auto* buttons = new QHBoxLayout;
  OrderedButton = new QPushButton(memberPage);
  // OrderedButton must exist before its caption is set; sortedShown_ starts false, so it reads
  // "Ordered".
  showOrderedCaption();
  connect(OrderedButton, &QPushButton::clicked, this, [this] { toggleSortedView(); });
  auto* arrange = new QPushButton(QString::fromLatin1(traits_.arrangeCaption), memberPage);
  connect(arrange, &QPushButton::clicked, this, &TMemberKindPage::arrangeClicked);
  auto* gotoTable = new QPushButton(QString::fromLatin1(traits_.gotoCaption), memberPage);
  // Unlike the tax and haul buttons these post nothing first.
  connect(gotoTable, &QPushButton::clicked, this,
          [goTo = traits_.gotoPage] { showMineDataPage(goTo); });
  buttons->addWidget(OrderedButton);
  buttons->addWidget(arrange);
  if (kind_ == Equipment) {
    auto* help = new QPushButton(QStringLiteral("Help"), memberPage);
    // Shows the kHELP1 text in an information prompt.
    connect(help, &QPushButton::clicked, this,
            [] { prompts().information(QString::fromLatin1(kHELP1)); });
    buttons->addWidget(help);
  }
  buttons->addWidget(gotoTable);
  buttons->addStretch(1);
  ml->addLayout(buttons);
  return memberPage;
}

// An employee page's views: the members in an editable grid or in the sorted grid, beside the
// boxes of the current member.
void TMemberKindPage::buildEmployeeViews(QWidget* memberPage) {
  // Relies on memberPage's layout being the QVBoxLayout that buildMemberPage set on it.
  auto* ml = qobject_cast<QVBoxLayout*>(memberPage->layout());
  ml->addWidget(
      new QLabel(QStringLiteral("Select Employee by Type or by Employee ID"), memberPage));
  auto* editView = new QWidget;
  auto* el = new QVBoxLayout(editView);
  el->setContentsMargins(0, 0, 0, 0);
  MemberGrid = makeGrid(*members_, editView);
  // Indexed by kind_, so row 0 serves salaried and row 1 hourly. This builder runs only for those
  // two kinds, which keeps the index below 2.
  static const QStringList kMemberColumns[2] = {
      {db::SEmployLOGrp::SEmployeeName, db::SEmployLOGrp::SEmployeeID1, db::PEmployLOGrp::Shift1,
       db::PEmployLOGrp::Shift2, db::PEmployLOGrp::Shift3, db::PEmployLOGrp::Shift4},
      {db::PEmployLOGrp::PEmployeeName, db::PEmployLOGrp::PEmployeeID1,
       db::PEmployLOGrp::HoursPerShift, db::PEmployLOGrp::Shift1, db::PEmployLOGrp::Shift2,
       db::PEmployLOGrp::Shift3, db::PEmployLOGrp::Shift4}};
  MemberGrid->setShownFields(kMemberColumns[kind_]);
  MemberGrid->setAcceptDrops(true);
  MemberGrid->viewport()->setAcceptDrops(true);
  // Dropped items are taken as members of this page's kind.
  MemberGrid->viewport()->installEventFilter(EEMMSelectDropFilter(kind_, this));
  el->addWidget(MemberGrid, 1);
  el->addWidget(makeNavigator(*members_, editView));
  MemberViews->addWidget(editView);

  auto* sortedView = new QWidget;
  auto* sl = new QVBoxLayout(sortedView);
  sl->setContentsMargins(0, 0, 0, 0);
  SortedGrid = makeGrid(*sorted_, sortedView);
  // The sorted view names its columns its own way; the editable grid keeps the labels.
  struct Column {
    QString field;
    const char* title;
  };
  // Indexed by kind_ like kMemberColumns, each row giving the sorted grid's fields and their
  // column titles.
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
  for (const Column& c : kSortedColumns[kind_]) {
    sortedFields << c.field;
    // The titles are set on the sorted grid's model only, so the editable grid keeps its own
    // labels.
    SortedGrid->datasetModel()->setFieldTitle(c.field, QString::fromLatin1(c.title));
  }
  SortedGrid->setShownFields(sortedFields);
  sl->addWidget(SortedGrid, 1);
  sl->addWidget(makeNavigator(*sorted_, sortedView, DatasetNavigator::moveButtons()));
  MemberViews->addWidget(sortedView);

  auto* body = new QHBoxLayout;
  body->addWidget(MemberViews, 1);
  // The boxes sit beside the whole stack, so they stay on show whichever view is current.
  body->addWidget(buildEmployeeBoxes());
  ml->addLayout(body, 1);
}

// The boxes beside an employee grid, bound to the current member of the group: on the salaried
// page its pay rate (closed while the sorted view shows), auto rental and update date; on the
// hourly page a read-only summary of the member's category.
QWidget* TMemberKindPage::buildEmployeeBoxes() {
  // Every box is bound to members_, the editable table, whichever view is on show.
  Dataset& members = *members_;
  auto* panel = new QWidget;
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(0, 0, 0, 0);
  QWidget* holder = panel;
  if (kind_ == Hourly) {
    EmployeeDetailsBox = new QGroupBox(QStringLiteral("Employee Details:"), panel);
    // Disabling the box disables everything in it, so the hourly details are read-only.
    EmployeeDetailsBox->setEnabled(false);
    pl->addWidget(EmployeeDetailsBox);
    holder = EmployeeDetailsBox;
  }
  auto* form = new QFormLayout;
  // Hourly puts the form inside the details box with its captions above the fields; salaried adds
  // the form to the panel directly.
  if (kind_ == Hourly) {
    // Captions above their fields leave the wide hourly grid the room it needs.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    holder->setLayout(form);
  } else
    pl->addLayout(form);
  // Records each widget in EmployeeBoxes under the lower-cased field name.
  auto bind = [&](DbControl* c, QWidget* w, const QString& field) {
    c->setDataField(&members, field);
    EmployeeBoxes[key(field)] = w;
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
  if (kind_ == Salaried) {
    // Kept so toggleSortedView can disable the pay rate while the sorted view shows.
    PayRateEdit = number(db::PEmployLOGrp::Rate);
    form->addRow(QStringLiteral("Pay Rate:"), PayRateEdit);
    form->addRow(check("Auto Rental", db::SEmployLOGrp::AutoRental));
    form->addRow(QStringLiteral("Update Date:"), text(db::PEmployLOGrp::UpDateDate));
  } else {
    form->addRow(QStringLiteral("Grade:"), number(db::PEmployLOGrp::GradeCode));
    // Wide enough for a wage schedule's reference, such as "Wage schedule, July 2007".
    QWidget* reference = text(db::PEmployLOGrp::Reference);
    // Thirty average characters of the edit's own font.
    reference->setMinimumWidth(reference->fontMetrics().averageCharWidth() * 30);
    form->addRow(QStringLiteral("Reference:"), reference);
    form->addRow(QStringLiteral("Rate:"), number(db::PEmployLOGrp::Rate));
    form->addRow(check(db::PEmployLOGrp::Mechanic, "Mechanic"));  // not a schema name
    form->addRow(QStringLiteral("Update Date:"), text(db::PEmployLOGrp::UpDateDate));
  }
  pl->addStretch(1);
  return panel;
}

// The equipment lines of the group: the editable view and the sorted view (read-only).
void TMemberKindPage::buildEquipmentViews(TQuarnelDataForm& m) {
  // View 0 is editable over EquipLOT and view 1 read-only over EquipLOQ, added to MemberViews in
  // that order. The static_cast gives both branches of the conditional the common type Dataset&.
  for (int view = 0; view < 2; ++view) {
    auto* lines = new TEquipmentLineView(view == 0);
    lines->bind(view == 0 ? static_cast<Dataset&>(m.EquipLOT) : m.EquipLOQ, m);
    EquipmentViews[view] = lines;
    MemberViews->addWidget(lines);
  }
  // The grids point at the views' lists, so code written for the employee grids reaches the
  // equipment lists too.
  MemberGrid = EquipmentViews[0]->List;
  SortedGrid = EquipmentViews[1]->List;
  // Moving to another line in the editable view refreshes the use fields of both views.
  connect(EquipmentViews[0], &TEquipmentLineView::navigated, this,
          [this] { showEquipmentUseFields(); });
}

void TMemberKindPage::showCaption() {
  // With no active group row, the caption is the prefix alone, e.g. "Equipment Group -- ".
  const bool any = groups_->active() && !groups_->isEmpty();
  Caption->setText(QString::fromLatin1(traits_.memberCaption) +
                   (any ? text(*groups_, traits_.groupNameField) : QString()));
}

void TMemberKindPage::showEquipmentUseFields() {
  // On employee pages both entries stay null, so nothing happens.
  for (TEquipmentLineView* view : EquipmentViews)
    if (view) view->showUseFields();
}

// The button offers the view not on show: "Ordered" over the editable view, "Edit" over the
// sorted one.
void TMemberKindPage::showOrderedCaption() {
  OrderedButton->setText(sortedShown_ ? QStringLiteral("Edit") : QStringLiteral("Ordered"));
}

// Toward the sorted view: commits pending edits, posts, then opens the query or refreshes it if it
// is already open. Back to the editable view: finds the member that was current in the sorted view
// by its group and member keys, then closes the query. The flag and the button text change before
// the datasets are touched.
void TMemberKindPage::toggleSortedView() {
  Dataset& members = *members_;
  Dataset& sorted = *sorted_;
  auto showSorted = [&](bool on) {
    MemberViews->setCurrentIndex(on ? 1 : 0);
    // The pay rate is closed while the sorted view shows and open otherwise.
    if (PayRateEdit) PayRateEdit->setEnabled(!on);
  };
  if (!sortedShown_) {
    // If the pending edits cannot be committed, the editable view stays on show and no state
    // changes.
    if (!commitPendingEdits(members)) return;
    sortedShown_ = true;
    showOrderedCaption();
    runShowingErrors([&] {
      if (editing(members)) members.post();
      // A query that is already open is refreshed, so it shows the rows just posted.
      if (sorted.active())
        sorted.refresh();
      else
        sorted.open();
    });
    showSorted(true);
    // The query was read while its view was hidden: fit the columns to the rows now on show.
    SortedGrid->fitColumnsToContents();
    // The read-only view shows or hides its unit fields for its first line.
    showEquipmentUseFields();  // the sorted panel shows its first line
    return;
  }
  sortedShown_ = false;
  showOrderedCaption();
  showSorted(false);
  runShowingErrors([&] {
    // An inactive or empty query gives no row to find, so the editable view keeps its current row.
    if (sorted.active() && !sorted.isEmpty()) {
      const QString& groupKey = traits_.groupKey;
      const QString& memberKey = traits_.memberKey;
      // Locates on both keys at once. For the salaried page that is "SEmployLOID;SELOGrpID", with
      // the values read from the sorted query's current row, which still has to be open here.
      members.locate(groupKey + QLatin1Char(';') + memberKey,
                     {sorted.fieldByName(groupKey).value(), sorted.fieldByName(memberKey).value()});
    }
    // Closed in every case, so the next switch to the sorted view opens it afresh.
    sorted.close();
  });
}

// ---------------------------------------------------------------------------------------
// The assumptions page

TAssumptionsPage::TAssumptionsPage(QWidget* parent) : QScrollArea(parent) {}

// mineData_ is set first: it guards against a second bind and the builders read it. buildFields
// creates fieldGrid_, so it must run before the grid is added to the outer layout.
void TAssumptionsPage::bind(TQuarnelDataForm& m) {
  if (mineData_) return;
  mineData_ = &m;
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  setWidget(page);
  auto* outer = new QVBoxLayout(page);
  outer->addLayout(buildTop(page));
  buildFields(page);
  outer->addLayout(fieldGrid_);
  outer->addWidget(buildPrepPlant(page));
  outer->addStretch(1);
  // Editing the coal recovery field redraws the prep plant estimate. The connection is made only
  // if that control is a QLineEdit.
  if (auto* washed = qobject_cast<QLineEdit*>(control(db::MineData::CoalRecoverWash)))
    connect(washed, &QLineEdit::textEdited, this, [this] { showPrepPlantEstimate(); });
}

// Mode, tables, date, method, key, stripping ratio and the view switch.
QGridLayout* TAssumptionsPage::buildTop(QWidget* page) {
  TQuarnelDataForm& m = *mineData_;
  Dataset& md = m.MineDataTT;
  auto* top = new QGridLayout;
  MineDataLabel = new QLabel(QStringLiteral("Browse"), page);
  MineDataLabel->setObjectName(QStringLiteral("MineDataLabel"));
  top->addWidget(MineDataLabel, 0, 0);
  // The navigator offers no insert or move buttons.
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
    connect(gotoBtn, &QPushButton::clicked, this,
            [this, gotoPage] { emit gotoTableClicked(gotoPage); });
    top->addWidget(label, row, 0);
    top->addWidget(combo, row, 1);
    top->addWidget(idLabel, row, 2);
    top->addWidget(id, row, 3);
    top->addWidget(gotoBtn, row, 4);
    controls_[key(lookupField)] = combo;
    captions_[key(lookupField)] = label;
    controls_[key(keyField)] = id;
    captions_[key(keyField)] = idLabel;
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
  // The type name comes from the section dataset MineDataMMT, not from MineDataTT.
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
  // Registered under its object name, so showFieldsForMineType shows and hides it like a field.
  controls_[key(QStringLiteral("TSDStripRatioField"))] = TSDStripRatioField;
  captions_[key(QStringLiteral("TSDStripRatioField"))] = stripCaption;

  // The view switch.
  top->addWidget(new QLabel(QStringLiteral("Select Cost to View: "), page), 4, 2);
  auto* viewRow = new QHBoxLayout;
  BaseCostsRadio = new QRadioButton(QStringLiteral("Base Costs"), page);
  CISCostsRadio = new QRadioButton(QStringLiteral("CIS Costs"), page);
  BaseCostsRadio->setChecked(true);
  viewRow->addWidget(BaseCostsRadio);
  viewRow->addWidget(CISCostsRadio);
  viewRow->addStretch(1);
  // Both radios send the same signal; the receiver reads which one is checked.
  connect(BaseCostsRadio, &QRadioButton::clicked, this, &TAssumptionsPage::costViewClicked);
  connect(CISCostsRadio, &QRadioButton::clicked, this, &TAssumptionsPage::costViewClicked);
  top->addLayout(viewRow, 4, 3, 1, 2);
  return top;
}

// The assumption fields, three pairs to a row; a twin shares its base field's place.
void TAssumptionsPage::buildFields(QWidget* page) {
  // Each field gets a caption and a control and, if it has a CIS twin, a hidden read-only twin.
  // All are recorded in the maps and in slots_ for placeFields.
  Dataset& md = mineData_->MineDataTT;
  fieldGrid_ = new QGridLayout;
  for (const AssumptionField& a : kAssumptionFields) {
    const QString& name = a.field;
    // Stored fields read their labels from the schema, not from the database.
    const SchemaTable* table = Schema::builtIn().projectTable(db::MineData::table);
    const FieldDef* f = table ? table->structure.field(name) : nullptr;
    // Caption order: the explicit caption from kAssumptionFields, then the schema's display label,
    // then the bare field name.
    const QString caption = a.caption ? QString::fromLatin1(a.caption)
                                      : (f && !f->displayLabel.isEmpty() ? f->displayLabel : name);
    auto* label = new QLabel(caption + QLatin1Char(':'), page);
    QWidget* control = nullptr;
    // Boolean fields get a check box. Every other field, including one missing from the schema,
    // gets a number edit.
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
    controls_[key(name)] = control;
    captions_[key(name)] = label;
    QWidget* twinControl = nullptr;
    // The base field is matched without regard to case. If several CIS columns share one base, the
    // last twin is kept in the slot.
    for (const CisColumn& c : CisColumns()) {
      if (name.compare(c.base, Qt::CaseInsensitive) != 0) continue;
      auto* twin = new DbNumberEdit(page);
      twin->setDataField(&md, c.twin);
      twin->setReadOnly(true);
      twin->hide();
      controls_[key(c.twin)] = twin;
      twinControl = twin;
    }
    slots_.push_back({name, label, control, twinControl});
  }
  // The initial layout is for mine type 0.
  placeFields(0);
}

// The CIS cost edit shares cell (0, 2) with the user cost and starts hidden. The prep plant combo
// is bound to PrepPlantID but filed under PrepPlantName.
QGroupBox* TAssumptionsPage::buildPrepPlant(QWidget* page) {
  TQuarnelDataForm& m = *mineData_;
  Dataset& md = m.MineDataTT;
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
  controls_[key(db::MineData::AllowUserPrepPlantCost)] = allow;
  controls_[key(db::MineData::PrepPlantCost)] = cost;
  captions_[key(db::MineData::PrepPlantCost)] = costLabel;
  controls_[key(db::MineData::CISPrepPlantCost)] = cisCost;
  controls_[key(db::MineData::UsePrepPlant)] = usePlant;
  controls_[key(db::MineData::PrepPlantName)] = plant;
  captions_[key(db::MineData::PrepPlantName)] = plantLabel;
  return prep;
}

// Both lookups return nullptr for a field that was never registered.
QWidget* TAssumptionsPage::control(const QString& field) const {
  const auto it = controls_.find(key(field));
  return it == controls_.end() ? nullptr : it->second;
}

QLabel* TAssumptionsPage::caption(const QString& field) const {
  const auto it = captions_.find(key(field));
  return it == captions_.end() ? nullptr : it->second;
}

// Runs through every registered control. A "cis" twin shows only in the CIS view and its base
// field only in the base view, each still subject to AssumptionFieldVisible; captions follow that
// rule alone. For example, in the CIS view PrepPlantCost hides and CISPrepPlantCost shows, if the
// type allows it.
void TAssumptionsPage::showFieldsForMineType(int t) {
  const bool cis = CISCostsRadio->isChecked();
  for (const auto& [name, control] : controls_) {
    bool shown = AssumptionFieldVisible(name, t);
    const bool twin = name.startsWith(QLatin1String("cis"));
    // controls_ keys are lower-case, and control() lowers "CIS" + name again, so the twin is found
    // whatever the case.
    const bool hasTwin = !twin && this->control(QStringLiteral("CIS") + name) != nullptr;
    if (twin) shown = shown && cis;
    if (hasTwin) shown = shown && !cis;
    control->setVisible(shown);
    if (QLabel* label = caption(name)) label->setVisible(AssumptionFieldVisible(name, t));
  }
  placeFields(t);
  // Tax and haul tables can be chosen only when the section is not secondary.
  const bool secondary = IsSecondarySection(t);
  for (const QString& f : {db::MineData::TaxID, db::MineData::HaulID})
    if (QWidget* w = control(f)) w->setEnabled(!secondary);
  GotoTaxBtn->setEnabled(!secondary);
  GotoHaulBtn->setEnabled(!secondary);
  if (auto* strip = qobject_cast<QLineEdit*>(control(db::MineData::StripRatio))) {
    const bool derived = StripRatioDerived(t);
    strip->setReadOnly(derived);
    // A derived stripping ratio is read-only and drawn on silver; otherwise the edit is open and
    // the default style is restored.
    strip->setStyleSheet(derived ? QStringLiteral("background: silver;") : QString());
  }
}

// The shown fields close up, so a mine type with few fields leaves no holes.
void TAssumptionsPage::placeFields(int mineType) {
  // Every slot's widgets leave the grid first, and only the visible ones return. The n-th shown
  // field goes to row n / 3 and columns (n % 3) * 2 and the next one; the fifth shown field (n =
  // 4) takes row 1, columns 2 and 3. A twin shares its base's cell, and only one of the two is
  // shown at a time.
  for (const Slot& slot : slots_)
    for (QWidget* w : {static_cast<QWidget*>(slot.label), slot.control, slot.twin})
      if (w) fieldGrid_->removeWidget(w);
  int n = 0;
  for (const Slot& slot : slots_) {
    if (!AssumptionFieldVisible(slot.field, mineType)) continue;
    const int row = n / 3, col = (n % 3) * 2;
    fieldGrid_->addWidget(slot.label, row, col);
    fieldGrid_->addWidget(slot.control, row, col + 1);
    if (slot.twin) fieldGrid_->addWidget(slot.twin, row, col + 1);
    ++n;
  }
}

// Any state other than Insert or Edit reads "Browse".
void TAssumptionsPage::showEditMode(DatasetState mode) {
  MineDataLabel->setText(mode == DatasetState::Insert ? QStringLiteral("Insert")
                         : mode == DatasetState::Edit ? QStringLiteral("Edit")
                                                      : QStringLiteral("Browse"));
}

// By default the user-cost fields are on and both plant controls are off. Only when the app allows
// both the calculator and prep plant costs does the "use" box turn on; the current row's
// UsePrepPlant flag then turns on either the plant combo or the user-cost fields, never both. An
// inactive or empty dataset counts as the flag being off.
void TAssumptionsPage::enablePrepPlantControls() {
  const AppState& s = appState();
  QWidget* use = control(db::MineData::UsePrepPlant);
  QWidget* plant = control(db::MineData::PrepPlantName);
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
    if (QWidget* w = control(f)) w->setEnabled(userCosts);
  if (use) use->setEnabled(usePlantOn);
  if (plant) plant->setEnabled(plantOn);
}

void TAssumptionsPage::showPrepPlantEstimate() {
  // Takes the stored value while the edit is unmodified and the dataset has a row; otherwise it
  // parses the edit's text in the current locale. A missing or non-line-edit control gives 0.
  auto number = [this](const QString& field) {
    auto* e = qobject_cast<QLineEdit*>(control(field));
    if (!e) return 0.0;
    const Dataset& md = mineData_->MineDataTT;
    if (!e->isModified() && md.active() && !md.isEmpty()) return num(md, field);
    return QLocale().toDouble(e->text());
  };
  const double p = number(db::MineData::PSpreadShift);
  const double r = number(db::MineData::CoalRecoverWash);
  bool ok = false;
  const double d = appState().defaultPrepPlantCostText.trimmed().toDouble(&ok);
  // An invalid default cost leaves the label as it was and reports the text instead.
  if (!ok) {
    prompts().error(QStringLiteral("'%1' is not a valid floating point value")
                        .arg(appState().defaultPrepPlantCostText));
    return;
  }
  // The estimate is d * p / (p * r / 100). For example, p = 10, r = 50 and d = 3 give 3 * 10 / 5 =
  // 6. When p or r is 0 the division is skipped and the cost is 0.
  const double cost = p * r != 0 ? d * p / (p * r / 100) : 0;
  PrepPlantEstimateLabel->setText(QStringLiteral("Program Calculated Prep Plant Cost: ") +
                                  formatReportNumber(QStringLiteral("%0.2m"), cost));
}

}  // namespace quarnel
