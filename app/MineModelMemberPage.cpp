/*
 * Builds the pages for a mine model's three member kinds (salaried employees, hourly employees,
 * equipment) from one table of per-kind traits. TMemberKindPage::bind resolves the traits' member
 * pointers against a TQuarnelDataForm and builds two tabs: the groups, and the members of the
 * current group. The member tab holds a QStackedWidget with an editable view at index 0 over the
 * members table and a sorted view at index 1 over a query. toggleSortedView moves between them,
 * posting edits and opening the query on the way in, then relocating the same member and closing
 * the query on the way out. For equipment each view is a TEquipmentLineView whose boxes change
 * with the current line's use.
 */
#include "app/MineModelMemberPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/EEMMSelectForm.h"
#include "app/MineDataForm.h"
#include "data/Messages.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/FieldValues.h"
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
  const char* memberCaption;
  // The group's name field, shown after memberCaption in the member tab's heading and in its
  // "Grouping Name" or "Group Heading" edit box.
  QString groupNameField;
  // Bound to the memo under the group grid.
  FieldName groupMemo;
  const char* arrangeCaption;
  const char* gotoCaption;
  int gotoPage;  // the mine-data window's entry page of the "Goto" button
  // The key pair that finds a member again: group key, member key.
  QString groupKey;
  QString memberKey;
  // Returned as is by helpContext().
  int helpContext;
  // The groups, their members in key order and their members by SortingCode.
  Table TQuarnelDataForm::*groups;
  Table TQuarnelDataForm::*members;
  Query TQuarnelDataForm::*sorted;
};

namespace {

// Indexed by the kind value in the TMemberKindPage constructor, so the entries must stay in the
// order of Salaried, Hourly and Equipment.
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

// Controls and EmployeeBoxes are keyed by the lowercased field name, so a lookup with different
// letter case finds the same control.
QString key(const QString& field) { return field.toLower(); }

// Does nothing when instances() has no mine-data window.
void showMineDataPage(int page) {
  if (TMineDataForm* w = instances().mineDataForm()) w->ShowOnPage(page);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The equipment line views

TEquipmentLineView::TEquipmentLineView(bool editable, QWidget* parent)
    : QWidget(parent), editable_(editable) {}

// The early return means only the first call builds anything; a later call keeps the first dataset
// and adds no widgets.
void TEquipmentLineView::bind(Dataset& lines, TQuarnelDataForm& m) {
  if (lines_) return;
  lines_ = &lines;
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Current Equipment List:"), this));
  // The editable and sorted views get different object names, so each list can be found by name.
  List = readOnlyGrid(&lines, this, editable_ ? "EquipList" : "EquipSortedList", 8);
  List->setShownFields({db::EquipmentLO::EquipName});
  List->horizontalHeader()->hide();
  List->setAcceptDrops(true);
  List->viewport()->setAcceptDrops(true);
  // Item views receive drag events on their viewport, so the drop filter goes there as well as on
  // the grid.
  List->viewport()->installEventFilter(EEMMSelectDropFilter(TMemberKindPage::Equipment, this));
  left->addWidget(List, 1);
  // The sorted view gets only the move buttons. Only the editable navigator is connected to
  // navigated, which the member page uses to refresh the use fields.
  Navigator = editable_ ? navigatorOver(&lines, this)
                        : navigatorOver(&lines, this, DatasetNavigator::moveButtons());
  if (editable_) {
    Navigator->setObjectName(QStringLiteral("EquipNav"));
    connect(Navigator, &DatasetNavigator::clicked, this, &TEquipmentLineView::navigated);
  }
  left->addWidget(Navigator);
  layout->addLayout(left, 1);
  // The boxes take twice the width of the list.
  layout->addWidget(buildBoxes(m), 2);
}

QWidget* TEquipmentLineView::buildBoxes(TQuarnelDataForm& m) {
  Dataset& lines = *lines_;
  const bool editable = editable_;
  auto* panel = new QWidget;
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  // Registers each control under its lowercased field. In the sorted view auto-edit is off, so
  // typing does not put the dataset into edit.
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
    // The label is parented to the field's box so it sits in the same group box as the field.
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
  // Bound to the same field as the "Equipment" combo, but it shows the key itself. It is stored
  // under EquipID1 so it does not overwrite that combo's entry in Controls.
  id->setDataField(&lines, db::EquipmentLO::EquipID);
  id->setLookup(&m.EquipT, db::Equipment::EquipID, db::Equipment::EquipID);
  if (!editable) {
    id->setAutoEdit(false);
    id->setEnabled(false);
  }
  Controls[key(db::EquipmentLO::EquipID1)] = id;
  row(nl, 2, QStringLiteral("Equipment ID:"), id);
  // Picking a use refreshes the unit fields at once, without waiting for a navigation.
  connect(use, &QComboBox::activated, this, [this] { showUseFields(); });

  ShiftsBox = new QGroupBox(QStringLiteral("Shifts:"), panel);
  auto* sl = new QGridLayout(ShiftsBox);
  // Kept so showUseFields can rename the first shift's caption.
  FirstShiftCaption =
      row(sl, 0, QStringLiteral("# Units Shift 1:"), number(ShiftsBox, db::EquipmentLO::Shift1));
  const QString unitFields[4] = {db::EquipmentLO::Shift2, db::EquipmentLO::Shift3,
                                 db::EquipmentLO::Shfit4, db::EquipmentLO::HoursPerShift};
  const char* const unitCaptions[4] = {
      "# Units Shift 2:", "# Units Shift 3:", "#Units Shift 4:", "Hours Worked/Shift:"};
  // Each of the four rows pushes its caption and its field, giving eight entries; the hourly box
  // below makes nine. All nine are hidden when the use is "Other".
  for (int i = 0; i < 4; ++i) {
    QWidget* field = number(ShiftsBox, unitFields[i]);
    UnitOnlyFields.push_back(row(sl, i + 1, QString::fromLatin1(unitCaptions[i]), field));
    UnitOnlyFields.push_back(field);
  }

  // A doubled ampersand shows one literal "&" in a group box title, where a single one would mark
  // a mnemonic.
  auto* hourly = new QGroupBox(QStringLiteral("R&&M and F&&L per Hour:"), panel);
  auto* hl = new QGridLayout(hourly);
  // The hourly rates are read-only in both views.
  row(hl, 0, QStringLiteral("R&M/Hour:"), number(hourly, db::EquipmentLO::RMHr, true));
  row(hl, 1, QStringLiteral("F&L/Hour:"), number(hourly, db::EquipmentLO::FLHr, true));
  UnitOnlyFields.push_back(hourly);

  auto* cost = new QGroupBox(QStringLiteral("Equipment Cost and Dep Term:"), panel);
  auto* cl = new QGridLayout(cost);
  row(cl, 0, QStringLiteral("Unit Cost:"), number(cost, db::EquipmentLO::UnitCost, true));
  // Only the editable view has the depreciation row.
  if (editable)
    row(cl, 1, QStringLiteral("Depreciation Years:"),
        number(cost, db::EquipmentLO::UsableLife, true));

  // Kept so showUseFields can show the check box only for the "Other" use.
  auto* prodNotAux = new DbCheckBox(QStringLiteral("Use Production Employee"), panel);
  bound(prodNotAux, prodNotAux, db::EquipmentLO::ProdNotAuxEmp);
  ProdNotAuxEmp = prodNotAux;
  auto* propType = new DbRadioGroup(QStringLiteral("Property Type:"), panel);
  bound(propType, propType, db::EquipmentLO::PropType);
  propType->addItem(QStringLiteral("None"), QStringLiteral("None"));
  propType->addItem(QStringLiteral("Real"), QStringLiteral("Real"));
  // The stored value "Tang" differs from the caption, while the other two store their caption.
  propType->addItem(QStringLiteral("Tangible"), QStringLiteral("Tang"));
  // In the sorted view the group is disabled as well, so it cannot be changed.
  if (!editable) propType->setEnabled(false);
  auto* updated = new DbEdit(panel);
  bound(updated, updated, db::EquipmentLO::EquipUpDateDate);
  updated->setReadOnly(true);

  grid->addWidget(NameBox, 0, 0);
  // The shifts box spans rows 0 and 1 in column 1. Row 3 takes the stretch, so the boxes stay at
  // the top.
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
  grid->setRowStretch(3, 1);
  return panel;
}

// A closed or empty dataset counts as not "Other" and shows the shift fields. For example, a use
// name " Other " trims to "Other": all nine unit widgets hide, the check box shows, the first
// caption reads "Number of Units:" and the box title reads "Unit Data:".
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
  // The object name comes from the traits so each kind's notebook can be found by name.
  setObjectName(QString::fromLatin1(traits_.notebookName));
}

QString TMemberKindPage::title() const { return QString::fromLatin1(traits_.title); }

QString TMemberKindPage::addGroupCaption() const { return QString::fromLatin1(traits_.addGroup); }

QString TMemberKindPage::statusText(int page) const {
  // Page 0 is the group page; every other page uses the member status.
  return QString::fromLatin1(page == 0 ? traits_.groupStatus : traits_.memberStatus);
}

int TMemberKindPage::helpContext() const { return traits_.helpContext; }

// groups_ doubles as the bound flag. The three datasets are set before the tabs are built because
// both build methods read them. Tab 0 is the groups and tab 1 the members.
void TMemberKindPage::bind(TQuarnelDataForm& m) {
  if (groups_) return;
  groups_ = &(m.*traits_.groups);
  members_ = &(m.*traits_.members);
  sorted_ = &(m.*traits_.sorted);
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
  // Only the employee kinds wrap their groups in a box. Equipment's grid, navigator and memo sit
  // directly on the page.
  if (kind_ != Equipment) {
    groupBox = new QGroupBox(QStringLiteral("Production Employee Layout Grouping:"), groupPage);
    gl = new QVBoxLayout(groupBox);
    pl->addWidget(groupBox, 1);
  }
  // The grid takes three parts of the height and the memo one.
  GroupGrid = fittedGrid(groups, groupBox);
  gl->addWidget(GroupGrid, 3);
  gl->addWidget(navigatorOver(groups, groupBox));
  auto* memo = new DbMemo(groupBox);
  memo->setDataField(groups, traits_.groupMemo);
  gl->addWidget(memo, 1);
  if (kind_ != Equipment) {
    // The salaried kind's flag marks an overhead group; the hourly kind's flag marks a production
    // employee group.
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
  // Left empty here; showCaption fills it from the current group.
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
  groupName->setDataField(groups_, traits_.groupNameField);
  nameRow->addWidget(groupName, 1);
  if (kind_ == Equipment) {
    nameRow->addWidget(new QLabel(QStringLiteral("Sorting Code:"), memberPage));
    auto* sortingCode = new DbNumberEdit(memberPage);
    // Bound to the current equipment line, not to the group, although it sits in the group's name
    // row.
    sortingCode->setDataField(members_, db::EquipmentLO::SortingCode);
    sortingCode->setMaximumWidth(80);
    nameRow->addWidget(sortingCode);
  }
  nameRow->addWidget(new QLabel(QStringLiteral("Change Group:"), memberPage));
  // With only Prior and Next, the group can be changed from this page but not inserted or deleted
  // here.
  nameRow->addWidget(
      navigatorOver(groups_, memberPage, DatasetNavigator::Prior | DatasetNavigator::Next));
  ml->addLayout(nameRow);

  // Index 0 must be the editable view and index 1 the sorted view, because toggleSortedView
  // switches by these numbers. Equipment adds the stack to the page here; the employee kinds place
  // it beside their boxes in buildEmployeeViews.
  MemberViews = new QStackedWidget(memberPage);
  if (kind_ == Equipment) {
    buildEquipmentViews(m);
    ml->addWidget(MemberViews, 1);
  } else {
    buildEmployeeViews(memberPage);
  }

  auto* buttons = new QHBoxLayout;
  OrderedButton = new QPushButton(memberPage);
  // Needs OrderedButton to exist, so it runs right after the button is created.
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
    // Only the equipment page has a Help button.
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
  // Relies on buildMemberPage having set a QVBoxLayout on memberPage before this call.
  auto* ml = qobject_cast<QVBoxLayout*>(memberPage->layout());
  ml->addWidget(
      new QLabel(QStringLiteral("Select Employee by Type or by Employee ID"), memberPage));
  auto* editView = new QWidget;
  auto* el = new QVBoxLayout(editView);
  el->setContentsMargins(0, 0, 0, 0);
  MemberGrid = fittedGrid(members_, editView);
  static const QStringList kMemberColumns[2] = {
      {db::SEmployLOGrp::SEmployeeName, db::SEmployLOGrp::SEmployeeID1, db::PEmployLOGrp::Shift1,
       db::PEmployLOGrp::Shift2, db::PEmployLOGrp::Shift3, db::PEmployLOGrp::Shift4},
      {db::PEmployLOGrp::PEmployeeName, db::PEmployLOGrp::PEmployeeID1,
       db::PEmployLOGrp::HoursPerShift, db::PEmployLOGrp::Shift1, db::PEmployLOGrp::Shift2,
       db::PEmployLOGrp::Shift3, db::PEmployLOGrp::Shift4}};
  // kMemberColumns has two entries indexed by kind_, so only the two employee kinds may reach
  // this; equipment builds its views in buildEquipmentViews.
  MemberGrid->setShownFields(kMemberColumns[kind_]);
  MemberGrid->setAcceptDrops(true);
  MemberGrid->viewport()->setAcceptDrops(true);
  // Members are added by dropping onto the grid; the filter is given this kind.
  MemberGrid->viewport()->installEventFilter(EEMMSelectDropFilter(kind_, this));
  el->addWidget(MemberGrid, 1);
  el->addWidget(navigatorOver(members_, editView));
  MemberViews->addWidget(editView);

  auto* sortedView = new QWidget;
  auto* sl = new QVBoxLayout(sortedView);
  sl->setContentsMargins(0, 0, 0, 0);
  // The sorted view reads the query, not the members table.
  SortedGrid = fittedGrid(sorted_, sortedView);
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
  for (const Column& c : kSortedColumns[kind_]) {
    sortedFields << c.field;
    // The titles are set on the sorted grid's model only.
    SortedGrid->datasetModel()->setFieldTitle(c.field, QString::fromLatin1(c.title));
  }
  SortedGrid->setShownFields(sortedFields);
  sl->addWidget(SortedGrid, 1);
  // Only the move buttons over the query.
  sl->addWidget(navigatorOver(sorted_, sortedView, DatasetNavigator::moveButtons()));
  MemberViews->addWidget(sortedView);

  auto* body = new QHBoxLayout;
  body->addWidget(MemberViews, 1);
  // The stack takes the spare width and the boxes keep their own.
  body->addWidget(buildEmployeeBoxes());
  ml->addLayout(body, 1);
}

// The boxes beside an employee grid, bound to the current member of the group: on the salaried
// page its pay rate (closed while the sorted view shows), auto rental and update date; on the
// hourly page a read-only summary of the member's category.
QWidget* TMemberKindPage::buildEmployeeBoxes() {
  Dataset& members = *members_;
  auto* panel = new QWidget;
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(0, 0, 0, 0);
  QWidget* holder = panel;
  if (kind_ == Hourly) {
    EmployeeDetailsBox = new QGroupBox(QStringLiteral("Employee Details:"), panel);
    // Disabled, so the hourly details can be read but not edited.
    EmployeeDetailsBox->setEnabled(false);
    pl->addWidget(EmployeeDetailsBox);
    holder = EmployeeDetailsBox;
  }
  auto* form = new QFormLayout;
  if (kind_ == Hourly) {
    // Captions above their fields leave the wide hourly grid the room it needs.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    // On the hourly page the form is the group box's layout; on the salaried page it goes straight
    // into the panel.
    holder->setLayout(form);
  } else
    pl->addLayout(form);
  // Like the equipment view's bound, each control is registered under its lowercased field.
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
    // Kept so toggleSortedView can disable the pay rate while the sorted view shows. Only the
    // salaried page sets it, and toggleSortedView checks it before use.
    PayRateEdit = number(db::PEmployLOGrp::Rate);
    form->addRow(QStringLiteral("Pay Rate:"), PayRateEdit);
    form->addRow(check("Auto Rental", db::SEmployLOGrp::AutoRental));
    form->addRow(QStringLiteral("Update Date:"), text(db::PEmployLOGrp::UpDateDate));
  } else {
    form->addRow(QStringLiteral("Grade:"), number(db::PEmployLOGrp::GradeCode));
    // Wide enough for a wage schedule's reference, such as "Wage schedule, July 2007".
    QWidget* reference = text(db::PEmployLOGrp::Reference);
    // About thirty average characters wide.
    reference->setMinimumWidth(reference->fontMetrics().averageCharWidth() * 30);
    form->addRow(QStringLiteral("Reference:"), reference);
    form->addRow(QStringLiteral("Rate:"), number(db::PEmployLOGrp::Rate));
    form->addRow(check(db::PEmployLOGrp::Mechanic, "Mechanic"));  // not a schema name
    form->addRow(QStringLiteral("Update Date:"), text(db::PEmployLOGrp::UpDateDate));
  }
  // Keeps the boxes at the top of the panel.
  pl->addStretch(1);
  return panel;
}

// The equipment lines of the group: the editable view and the sorted view (read-only).
void TMemberKindPage::buildEquipmentViews(TQuarnelDataForm& m) {
  for (int view = 0; view < 2; ++view) {
    auto* lines = new TEquipmentLineView(view == 0);
    // The cast gives the conditional operator one common type, because its branches are a Table
    // and a Query. View 0 is editable over EquipLOT and view 1 is read-only over EquipLOQ,
    // matching the stack's indexes.
    lines->bind(view == 0 ? static_cast<Dataset&>(m.EquipLOT) : m.EquipLOQ, m);
    EquipmentViews[view] = lines;
    MemberViews->addWidget(lines);
  }
  // Points the shared grid members at the views' lists, so code written for the employee grids,
  // such as fitColumnsToContents, also works for equipment.
  MemberGrid = EquipmentViews[0]->List;
  SortedGrid = EquipmentViews[1]->List;
  // Moving in the editable list refreshes the use fields of both views.
  connect(EquipmentViews[0], &TEquipmentLineView::navigated, this,
          [this] { showEquipmentUseFields(); });
}

void TMemberKindPage::showCaption() {
  // A closed or empty group table leaves only the prefix, e.g. "Equipment Group -- ".
  const bool any = groups_->active() && !groups_->isEmpty();
  Caption->setText(QString::fromLatin1(traits_.memberCaption) +
                   (any ? text(*groups_, traits_.groupNameField) : QString()));
}

void TMemberKindPage::showEquipmentUseFields() {
  // Only views that exist are refreshed; the employee pages build none.
  for (TEquipmentLineView* view : EquipmentViews)
    if (view) view->showUseFields();
}

// The button offers the view not on show: "Ordered" over the editable view, "Edit" over the
// sorted one.
void TMemberKindPage::showOrderedCaption() {
  OrderedButton->setText(sortedShown_ ? QStringLiteral("Edit") : QStringLiteral("Ordered"));
}

// Switching to the sorted view posts the member's edits and refreshes the query, or opens it if it
// is closed. Switching back finds the same member in the editable table, then closes the query, so
// the next switch reopens it with current rows.
void TMemberKindPage::toggleSortedView() {
  Dataset& members = *members_;
  Dataset& sorted = *sorted_;
  auto showSorted = [&](bool on) {
    MemberViews->setCurrentIndex(on ? 1 : 0);
    if (PayRateEdit) PayRateEdit->setEnabled(!on);
  };
  if (!sortedShown_) {
    // When a pending edit cannot be committed, the switch is abandoned before any state changes,
    // and the editable view stays.
    if (!commitPendingEdits(members)) return;
    sortedShown_ = true;
    showOrderedCaption();
    runShowingErrors([&] {
      if (editing(members)) members.post();
      if (sorted.active())
        sorted.refresh();
      else
        sorted.open();
    });
    showSorted(true);
    // The query was read while its view was hidden: fit the columns to the rows now on show.
    SortedGrid->fitColumnsToContents();
    // Equipment's sorted view shows its first line, so its use fields must be set again; on
    // employee pages no views exist and the call does nothing.
    showEquipmentUseFields();  // the sorted panel shows its first line
    return;
  }
  // The flag, caption and view change first, so the editable view is already on show when its
  // cursor moves.
  sortedShown_ = false;
  showOrderedCaption();
  showSorted(false);
  runShowingErrors([&] {
    // With a closed or empty query there is no locate, and the members table stays on the row it
    // had.
    if (sorted.active() && !sorted.isEmpty()) {
      const QString& groupKey = traits_.groupKey;
      const QString& memberKey = traits_.memberKey;
      // A locate on two fields joined by ';'. For example, a sorted row with group key 12 and
      // member key 40 moves the table to the row whose group key is 12 and member key is 40.
      members.locate(groupKey + QLatin1Char(';') + memberKey,
                     {sorted.fieldByName(groupKey).value(), sorted.fieldByName(memberKey).value()});
    }
    // Closed only after the keys have been read from its current row.
    sorted.close();
  });
}

}  // namespace quarnel
