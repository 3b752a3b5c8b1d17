/*
 * Edits projects, the seams of a project and the areas of a seam over the datasets of a
 * TProjectDataForm, bound by AttachData. Until that call projects_ is null, and every handler that
 * reads it checks for null first. An outer page control holds the projects page and a seams/areas
 * page, and the seams/areas page holds an inner control with the seams and areas pages. Before any
 * page change, canLeaveOuter or canLeaveInner posts pending edits and checks that a project or
 * seam row exists. The areas page shows either the editable AreaT sheet or a read-only sheet over
 * AreaQ2, whose SQL is loaded from a sort file. Most tools and buttons post pending edits first
 * and then open another window got from instances().
 */
#include "app/ProjectForm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "app/AppInstances.h"
#include "app/ArrangeESPForm.h"
#include "app/CalcErrorForm.h"
#include "app/CalendarForm.h"
#include "app/GisInOutForm.h"
#include "app/ImportQualityForm.h"
#include "app/MineDataForm.h"
#include "app/ModalWindow.h"
#include "app/ProjectDialogs.h"
#include "app/Registry.h"
#include "app/SetupForm.h"
#include "data/AppState.h"
#include "data/AreaTools.h"
#include "data/FormPosition.h"
#include "data/Globals.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/AreaCostRecalculation.h"
#include "engine/MineModelCost.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/DbFields.h"
#include "widgets/PageControl.h"
#include "widgets/PendingEdits.h"
#include "widgets/PropertySheet.h"
#include "widgets/RecordView.h"
#include "widgets/RefusedValues.h"
#include "widgets/StatusPanels.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// Serves as the window's object name and as the key under which its placement is restored and
// saved.
constexpr char kFormName[] = "ProjectForm";

using F = SheetItem;

// The navigator's filter and locate dialogs start on the list's name field and run as every
// modal window of the program does.
void useSearchDialogs(DatasetNavigator& nav, const QString& field) {
  // The search field is set before the dialog runner, so both the filter and locate dialogs open
  // already aimed at the list's name column.
  nav.setSearchField(field);
  nav.execDialog = [](QDialog& d) { return execModal(d); };
}

// Builds the row tree of the seam property sheet. Each SheetItem is given a caption, a field,
// flags and child rows. Groups with an empty field and no flags are headers only, and they exist
// to gather their children.
std::vector<SheetItem> seamSheetItems() {
  // Builds a header group with no field of its own and three children that show the coal tons,
  // parting tons and area fields given, in that order.
  const auto tpa = [](const QString& g, const QString& tons, const QString& parting,
                      const QString& area) {
    return SheetItem{g,
                     {},
                     0,
                     {{QStringLiteral("Tons Coal"), tons},
                      {QStringLiteral("Tons Parting"), parting},
                      {QStringLiteral("Area"), area}}};  // not a schema name
  };
  // Rows appear in the order listed. The moisture row takes db::Area::Moisture as its caption, and
  // the computed moist MMF BTU row is shown shaded and cannot be edited.
  return {
      {QStringLiteral("Coal Quality"),
       {},
       0,
       {{QStringLiteral("Sulfur In-Place"), db::Seam::Sulfur},
        {QStringLiteral("Ash In-Place"), db::Seam::Ash},
        {QStringLiteral("BTU In_Place"), db::Seam::BTU},
        {db::Area::Moisture, db::Seam::PercentMoisture},
        {QStringLiteral("Moist MMF BTU"), db::Seam::MAFBTU, F::ReadOnly | F::Shaded},
        {QStringLiteral("Sulfur Sold"), db::Seam::SulfurSold},
        {QStringLiteral("Ash Sold"), db::Seam::AshSold},
        {QStringLiteral("BTU Sold"), db::Seam::BTUSold}}},
      {QStringLiteral("Orginal Tons of Coal"), db::Seam::OrgTonsCoal},
      tpa(QStringLiteral("Pre-Mined Coal Underground"), db::Seam::PreMinedCoalU,
          db::Seam::PartingPrevUG, db::Seam::PreMinedCoalUArea),
      tpa(QStringLiteral("Pre-Mined Coal Surface"), db::Seam::PreMinedCoalS,
          db::Seam::PartingPrevSM, db::Seam::PreMinedCoalSArea),
      tpa(QStringLiteral("Less Than Restrictions"), db::Seam::Less12, db::Seam::PartingLessThan,
          db::Seam::Less12Area),
      tpa(QStringLiteral("Environmental Restrictions"), db::Seam::Env, db::Seam::PartingEN,
          db::Seam::EnvArea),
      tpa(QStringLiteral("Barrier Restrictions"), db::Seam::Barries, db::Seam::PartingBR,
          db::Seam::BarriesArea),
      tpa(QStringLiteral("Technical Restrictions"), db::Seam::Tech, db::Seam::PartingTR,
          db::Seam::TechArea),
      {QStringLiteral("Group on Mine Model"), db::Seam::UseGroupings, F::Check},
      {QStringLiteral("Densities"),
       {},
       0,
       {{QStringLiteral("Seam Coal Density"), db::Seam::MinedCoalDensity},
        {QStringLiteral("Seam Parting Density"), db::Seam::MinedPartingDensity},
        {QStringLiteral("Seam Dilution Density"), db::Seam::DilutionDensity}}},
  };
}

// Builds the row tree of the area sheet. It is called twice, once for the editable AreaSheet and
// once through readOnlyItems for AreaSortSheet, so a change here shows in both sheets.
std::vector<SheetItem> areaSheetItems() {
  // Builds a quality group whose caption is also the coal field name (for example Ash). Its
  // children show the coal, partings and dilution fields of that quality, and the partings row is
  // captioned with the db::Area::Partings name.
  const auto cpd = [](const QString& g, const QString& coal, const QString& parting,
                      const QString& dilution) {
    return SheetItem{g,
                     {},
                     0,
                     {{QStringLiteral("Coal"), coal},
                      {db::Area::Partings, parting},
                      {QStringLiteral("Dilution"), dilution}}};
  };
  // The three Ellipsis rows under "Mine Model" are the ones whose ellipsisClicked signal opens the
  // tax, haul and mine model pickers in buildAreasPage. Those group headers, unlike "Quality", are
  // bound to a read-only summary field.
  return {
      {QStringLiteral("Area ID"), db::Area::AreaID, F::ReadOnly},
      {QStringLiteral("Area Name"), db::Area::AreaName},
      {QStringLiteral("Mine Model"),
       db::Area::MineModelInfo,
       F::ReadOnly,
       {{QStringLiteral("Tax Table"), db::Area::TaxName, F::Ellipsis},
        {QStringLiteral("Haul Cost Table"), db::Area::HaulName, F::Ellipsis},
        {QStringLiteral("Mine Model"), db::Area::ModelName, F::Ellipsis}}},
      {QStringLiteral("Mining Data"),
       db::Area::MineDataInfo,
       F::ReadOnly,
       {{QStringLiteral("Area Acres"), db::Area::Area},
        {QStringLiteral("Mine Tons Coal"), db::Area::OrgTonsCoal},
        {QStringLiteral("Mined Tons Parting"), db::Area::Partings},
        {QStringLiteral("Washed?"), db::Area::Washed, F::Check},
        {QStringLiteral("Mine Life"), db::Area::MineLife}}},
      {QStringLiteral("Quality"),
       {},
       0,
       {cpd(db::Area::Ash, db::Area::Ash, db::Area::AshPartings, db::Area::AshDilution),
        cpd(db::Area::Sulfur, db::Area::Sulfur, db::Area::SulfurPartings, db::Area::SulfurDilution),
        cpd(db::Area::BTU, db::Area::BTU, db::Area::BTUPartings, db::Area::BTUDilution),
        {db::Area::Moisture, db::Area::Moisture},
        {QStringLiteral("Fixed Carbon"), db::Area::FixedCarbon},
        {QStringLiteral("Volatile Matter"), db::Area::VolatileMatter}}},
      {QStringLiteral("General Information"),
       db::Area::GeneralInfo,
       F::ReadOnly,
       {{QStringLiteral("Taxing District"), db::Area::TaxingDistrict},
        {QStringLiteral("Coal Bed Name"), db::Area::CoalBedName},
        {db::PrepPlantModel::Notes, db::Area::AreaMemo},
        {QStringLiteral("Geo Location"), db::Area::Geo_Location}}},
      {QStringLiteral("Sorting Code"), db::Area::SortingCode},
  };
}

// Walks the whole tree, setting ReadOnly and clearing Ellipsis at every level while keeping every
// other flag. For example, F::Ellipsis becomes F::ReadOnly, and F::Check becomes F::Check |
// F::ReadOnly.
std::vector<SheetItem> readOnlyItems(std::vector<SheetItem> items) {
  for (SheetItem& i : items) {
    i.flags = (i.flags & ~unsigned(F::Ellipsis)) | F::ReadOnly;
    i.children = readOnlyItems(std::move(i.children));
  }
  return items;
}

// A field of a dataset's current row, empty when the dataset has none.
QString currentText(Dataset& ds, const QString& field) {
  // An inactive or empty dataset has no current row, so the field is not read and an empty string
  // comes back instead.
  return ds.active() && !ds.isEmpty() ? text(ds, field) : QString();
}

// A field of the current seam, empty while the seam cursor holds no seam of the current
// project: the seams of a project being inserted follow only once it is posted.
QString seamText(TProjectDataForm& p, const QString& field) {
  Dataset& project = p.ProjectT;
  Dataset& seam = p.SeamT;
  // The rows are compared by their ProjectID text. An unposted project with no ID yet, or a seam
  // row still left from another project, both give an empty result.
  const QString value = currentText(seam, field);
  if (value.isEmpty() || currentText(project, db::Project::ProjectID).isEmpty() ||
      text(seam, db::Seam::ProjectID) != text(project, db::Project::ProjectID))
    return {};
  return value;
}

// "Hurdle Rate:" shows its percent as "##.##%" while the user is not at it (0 as "0%", which
// the picture alone would show as a bare sign); a percent sign typed after the figure is
// dropped.
class PercentEdit : public DbNumberEdit {
 public:
  using DbNumberEdit::DbNumberEdit;

 protected:
  // While the box has focus, or the field is null, the plain base text is shown so the raw number
  // can be edited. Otherwise the three picture sections format positive, negative and zero values.
  QString fieldText(const Field& f) const override {
    if (focused() || f.isNull()) return DbNumberEdit::fieldText(f);
    return formatFloat(QStringLiteral("##.##%;-##.##%;0%"), f.asFloat());
  }
  // Trailing blanks are trimmed before the check, so "8.5 % " becomes "8.5 %", then "8.5 ", and
  // then "8.5". Only one trailing percent sign is removed, and the conversion is left to the
  // field's setAsString.
  void writeField(Field& f) override {
    QString typed = text().trimmed();
    if (typed.endsWith(QLatin1Char('%'))) typed.chop(1);
    f.setAsString(typed.trimmed());
  }
};

// Calls back on every change of the datasets watched: a detail reloaded for another master
// row fires no event of its own.
class DatasetWatch : public DatasetObserver {
 public:
  // Each dataset is given this object as its observer, and the returned attachments are kept for
  // the watch's life. Copying is deleted because a copy would hold attachments that were
  // registered for the original's address.
  DatasetWatch(const std::vector<Dataset*>& datasets, std::function<void()> changed)
      : changed_(std::move(changed)) {
    for (Dataset* ds : datasets) watched_.push_back(ds->observe(this));
  }
  DatasetWatch(const DatasetWatch&) = delete;
  DatasetWatch& operator=(const DatasetWatch&) = delete;
  // Every kind of change runs the same callback, and the change argument is ignored.
  void datasetChanged(Dataset&, DatasetChange) override { changed_(); }

 private:
  std::function<void()> changed_;
  std::vector<Attachment> watched_;
};

// A dialog of views over a dataset: what is typed into them is written as it closes; a value
// refused is dropped (the stored value stays, and the user is told), since closing is always
// allowed.
class DatasetDialog : public QDialog {
 public:
  // ds_ is a reference, so the dataset must outlive the dialog.
  DatasetDialog(Dataset& ds, QWidget* parent) : QDialog(parent), ds_(ds) {}
  // Runs for every way the dialog closes, including reject. Refused values are dropped before the
  // commit, so that a bad value cannot stop the remaining edits from being written.
  void done(int result) override {
    dropRefusedValuesIn(this);
    commitPendingEdits(ds_);
    QDialog::done(result);
  }

 private:
  Dataset& ds_;
};

// The label is owned by parent. Only its font is made bold, and the rest of its font stays as
// inherited.
QLabel* caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

}  // namespace

// --- creation ---------------------------------------------------------------------------

TProjectForm::TProjectForm(QWidget* parent) : TForm2(parent) {
  // The object name is set from kFormName, the same key that is used to save the placement.
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Projects"));
  TitleLabel->setText(QStringLiteral("Projects, Seams and Areas"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(4, 4, 4, 4);
  OuterPC = new PageControl(ClientArea());
  OuterPC->setObjectName(QStringLiteral("OuterPC"));
  layout->addWidget(OuterPC);
  ProjectsPage = new QWidget;
  SeamsAreasPage = new QWidget;
  OuterPC->addTab(ProjectsPage, QStringLiteral("Projects"));
  OuterPC->addTab(SeamsAreasPage, QStringLiteral("Seams, Areas, and Discounted Cash Flows"));
  auto* inner = new QVBoxLayout(SeamsAreasPage);
  inner->setContentsMargins(2, 2, 2, 2);
  InnerPC = new PageControl(SeamsAreasPage);
  InnerPC->setObjectName(QStringLiteral("InnerPC"));
  inner->addWidget(InnerPC);
  SeamsPage = new QWidget;
  AreasPage = new QWidget;
  InnerPC->addTab(SeamsPage, QStringLiteral("Seams"));
  InnerPC->addTab(AreasPage, QStringLiteral("Coal Resource and Discounted Cash Flow Areas"));

  // The pages are built before the menus, and the widgets exist before AttachData binds them to
  // datasets. buildMenus inserts its menu ahead of HelpMenu, which TForm2 supplies.
  buildProjectsPage();
  buildSeamsPage();
  buildAreasPage();
  buildMenus();

  // Either callback can veto a page change by returning false, and the control then stays on the
  // page it was on.
  OuterPC->setCanChangePage([this](int from, int to) { return canLeaveOuter(from, to); });
  InnerPC->setCanChangePage([this](int from, int to) { return canLeaveInner(from, to); });
  connect(OuterPC, &PageControl::pageChanged, this, [this](int p) { outerChanged(p); });
  connect(InnerPC, &PageControl::pageChanged, this, [this](int p) { innerChanged(p); });

  // The window starts on the projects page, to match the "Add Projects" hint set next.
  OuterPC->setCurrentIndex(0);
  StatusBar1->setText(HintPanel, QStringLiteral("Add Projects"));
  resize(1260, 760);
}

TProjectForm::~TProjectForm() = default;

// The project grid and the notes browser share the page in a 3:2 stretch. The notes button does
// nothing until data is attached.
void TProjectForm::buildProjectsPage() {
  auto* l = new QVBoxLayout(ProjectsPage);
  ProjectGrid = new DataGrid(ProjectsPage);
  ProjectGrid->setObjectName(QStringLiteral("ProjectGrid"));
  l->addWidget(ProjectGrid, 3);
  auto* bar = new QHBoxLayout;
  ProjectNav = new DatasetNavigator(ProjectsPage);
  bar->addWidget(ProjectNav);
  ProjectDateBtn = new QToolButton(ProjectsPage);
  ProjectDateBtn->setText(QStringLiteral("Date \u2026"));
  ProjectDateBtn->setToolTip(QStringLiteral("Pick the date of the selected project"));
  bar->addWidget(ProjectDateBtn);
  bar->addStretch(1);
  l->addLayout(bar);
  auto* notesBar = new QHBoxLayout;
  notesBar->addWidget(caption(QStringLiteral("Project Notes:"), ProjectsPage));
  notesBar->addStretch(1);
  ProjectNotesBtn = new QPushButton(QStringLiteral("Edit Notes"), ProjectsPage);
  ProjectNotesBtn->setToolTip(QStringLiteral("Edit Notes"));
  notesBar->addWidget(ProjectNotesBtn);
  l->addLayout(notesBar);
  ProjectNotes = new QTextBrowser(ProjectsPage);
  l->addWidget(ProjectNotes, 2);
  connect(ProjectDateBtn, &QToolButton::clicked, this, [this] { ProjectDateBtnClick(); });
  connect(ProjectNotesBtn, &QPushButton::clicked, this, [this] {
    if (projects_) editNotes(projects_->ProjectT, db::Project::ProjectMemo);
  });
}

void TProjectForm::buildSeamsPage() {
  auto* l = new QHBoxLayout(SeamsPage);
  auto* left = new QVBoxLayout;
  left->addWidget(caption(QStringLiteral("Select Seam Name:"), SeamsPage));
  SeamList = new DataGrid(SeamsPage);
  SeamList->setObjectName(QStringLiteral("SeamList"));
  left->addWidget(SeamList, 2);
  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("Seam Name:"), SeamsPage), 0, 0);
  SeamNameEdit = new DbEdit(SeamsPage);
  // Limits typed seam names to 35 characters.
  SeamNameEdit->setMaxLength(35);
  form->addWidget(SeamNameEdit, 0, 1);
  form->addWidget(new QLabel(QStringLiteral("Hurdle Rate:"), SeamsPage), 1, 0);
  HurdleRateEdit = new PercentEdit(SeamsPage);
  HurdleRateEdit->setToolTip(QStringLiteral("Hurdle Rate not used for IRR Method."));
  form->addWidget(HurdleRateEdit, 1, 1);
  left->addLayout(form);
  // The choices write true (NPV) or false (IRR) into the NPVNotIRR field. The group is shown but
  // disabled, so it only displays the stored value.
  DCFMethodRG = new DbRadioGroup(QStringLiteral("Select DCF Method:"), SeamsPage);
  DCFMethodRG->addItem(QStringLiteral("NPV Method"), true);
  DCFMethodRG->addItem(QStringLiteral("IRR Method"), false);
  DCFMethodRG->setEnabled(false);
  DCFMethodRG->setToolTip(QStringLiteral("Option not available in this version"));
  left->addWidget(DCFMethodRG);
  SeamNav = new DatasetNavigator(SeamsPage);
  SeamNav->setVisibleButtons(DatasetNavigator::standardButtons() | DatasetNavigator::PriorPage |
                             DatasetNavigator::NextPage | DatasetNavigator::searchButtons());
  useSearchDialogs(*SeamNav, db::Seam::SeamName);
  // The paging buttons are given tooltips describing a step of 10 records.
  SeamNav->button(DatasetNavigator::PriorPage)
      ->setToolTip(QStringLiteral("Move backward 10 records"));
  SeamNav->button(DatasetNavigator::NextPage)
      ->setToolTip(QStringLiteral("Move forward 10 records"));
  left->addWidget(SeamNav);
  auto* notesBar = new QHBoxLayout;
  notesBar->addWidget(caption(QStringLiteral("Seam Notes:"), SeamsPage));
  notesBar->addStretch(1);
  SeamNotesBtn = new QPushButton(QStringLiteral("Edit Notes"), SeamsPage);
  SeamNotesBtn->setToolTip(QStringLiteral("Edit Notes"));
  notesBar->addWidget(SeamNotesBtn);
  left->addLayout(notesBar);
  SeamNotes = new QTextBrowser(SeamsPage);
  left->addWidget(SeamNotes, 1);
  l->addLayout(left, 2);

  auto* right = new QVBoxLayout;
  auto* sheetBar = new QHBoxLayout;
  sheetBar->addWidget(caption(QStringLiteral("Seam Properties"), SeamsPage));
  sheetBar->addStretch(1);
  auto* expand = new QPushButton(QStringLiteral("Expand All"), SeamsPage);
  auto* collapse = new QPushButton(QStringLiteral("Collapse All"), SeamsPage);
  sheetBar->addWidget(expand);
  sheetBar->addWidget(collapse);
  right->addLayout(sheetBar);
  SeamSheet = new PropertySheet(SeamsPage);
  SeamSheet->setObjectName(QStringLiteral("SeamSheet"));
  SeamSheet->setItems(seamSheetItems(), db::Seam::SeamName);
  right->addWidget(SeamSheet, 1);
  CopyQualityBtn =
      new QPushButton(QStringLiteral("Copy Seam Quality Data to ALL Areas"), SeamsPage);
  CopyQualityBtn->setToolTip(QStringLiteral(
      "This will copy seam qualtiy to all the areas and overwrite any area quality data."));
  right->addWidget(CopyQualityBtn);
  l->addLayout(right, 3);
  // The expand and collapse buttons are wired straight to the sheet's QTreeView slots, with no
  // handler of this form in between.
  connect(expand, &QPushButton::clicked, SeamSheet, &QTreeView::expandAll);
  connect(collapse, &QPushButton::clicked, SeamSheet, &QTreeView::collapseAll);
  connect(CopyQualityBtn, &QPushButton::clicked, this, [this] { CopyQualityBtnClick(); });
  connect(SeamNotesBtn, &QPushButton::clicked, this, [this] {
    if (projects_) editNotes(projects_->SeamT, db::Seam::SeamMemo);
  });
}

void TProjectForm::buildAreasPage() {
  auto* l = new QHBoxLayout(AreasPage);
  auto* left = new QVBoxLayout;
  left->addWidget(caption(QStringLiteral("Listing of all Areas:"), AreasPage));
  AreaList = new DataGrid(AreasPage);
  AreaList->setObjectName(QStringLiteral("AreaList"));
  left->addWidget(AreaList, 1);
  SortByRG = new QGroupBox(QStringLiteral("Sort by"), AreasPage);
  SortByGroup = new QButtonGroup(SortByRG);
  auto* sortLayout = new QVBoxLayout(SortByRG);
  // A button's id is its index in this list. Id 0 shows the editable AreaT, and ids 1 to 5 pick
  // SortFiles()[id - 1], so this list and SortFiles must stay in the same order.
  const QStringList sorts = {
      QStringLiteral("None (can edit)"), QStringLiteral("Mine Model ID"),
      QStringLiteral("Tax Table ID"),    QStringLiteral("Haul Cost Table ID"),
      QStringLiteral("Area Name"),       QStringLiteral("Sorting Code")};
  for (int i = 0; i < sorts.size(); ++i) {
    auto* r = new QRadioButton(sorts[i], SortByRG);
    SortByGroup->addButton(r, i);
    sortLayout->addWidget(r);
  }
  SortByGroup->button(0)->setChecked(true);
  left->addWidget(SortByRG);
  l->addLayout(left, 1);

  auto* centre = new QVBoxLayout;
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("Number of Columns:"), AreasPage));
  // The box is read-only, so it changes only through the arrow buttons, which also save its value.
  NumColumnsEdit = new QLineEdit(QStringLiteral("1"), AreasPage);
  NumColumnsEdit->setReadOnly(true);
  NumColumnsEdit->setMaximumWidth(40);
  NumColumnsEdit->setAlignment(Qt::AlignRight);
  NumColumnsEdit->setToolTip(QStringLiteral("Use to add or subtract columns"));
  {
    // The saved count is clamped to the range 1 to kMaxColumns. A missing or non-numeric value
    // reads as 1 or 0, and either one shows as 1.
    const RegistryKey state(RegistryRoot::CurrentUser, QString::fromLatin1(kStateKey));
    const int kept = state.value(QStringLiteral("NumColumnsEdit.Text"), 1).toInt();
    NumColumnsEdit->setText(QString::number(std::clamp(kept, 1, PropertySheet::kMaxColumns)));
  }
  bar->addWidget(NumColumnsEdit);
  NumColUpBtn = new QToolButton(AreasPage);
  NumColUpBtn->setArrowType(Qt::UpArrow);
  NumColDownBtn = new QToolButton(AreasPage);
  NumColDownBtn->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {NumColUpBtn, NumColDownBtn}) {
    b->setToolTip(QStringLiteral("Use to add or subtract columns"));
    bar->addWidget(b);
  }
  bar->addSpacing(12);
  auto* expand = new QPushButton(QStringLiteral("Expand All"), AreasPage);
  auto* collapse = new QPushButton(QStringLiteral("Collapse All"), AreasPage);
  bar->addWidget(expand);
  bar->addWidget(collapse);
  bar->addStretch(1);
  // Disabled, so the box only shows the area's MineModel_Calculated flag.
  CalculatedCB = new DbCheckBox(QStringLiteral("Mine Model Calculated"), AreasPage);
  CalculatedCB->setEnabled(false);
  bar->addWidget(CalculatedCB);
  centre->addLayout(bar);
  // The two sheets share one place in the layout, and SortByClick shows exactly one of them. The
  // read-only sort sheet stays hidden until a sort is chosen.
  AreaSheet = new PropertySheet(AreasPage);
  AreaSheet->setObjectName(QStringLiteral("AreaSheet"));
  AreaSheet->setItems(areaSheetItems(), db::Area::AreaName);
  AreaSortSheet = new PropertySheet(AreasPage);
  AreaSortSheet->setObjectName(QStringLiteral("AreaSortSheet"));
  AreaSortSheet->setItems(readOnlyItems(areaSheetItems()), db::Area::AreaName);
  AreaSortSheet->setVisible(false);
  centre->addWidget(AreaSheet, 1);
  centre->addWidget(AreaSortSheet, 1);
  auto* navBar = new QHBoxLayout;
  AreaNav = new DatasetNavigator(AreasPage);
  AreaNav->setVisibleButtons(DatasetNavigator::standardButtons() | DatasetNavigator::PriorPage |
                             DatasetNavigator::NextPage | DatasetNavigator::searchButtons());
  useSearchDialogs(*AreaNav, db::Area::AreaName);
  // Offers only move and paging buttons, to match the read-only sheet it is paired with.
  AreaSortNav = new DatasetNavigator(AreasPage);
  AreaSortNav->setVisibleButtons(DatasetNavigator::moveButtons() | DatasetNavigator::PriorPage |
                                 DatasetNavigator::NextPage);
  AreaSortNav->setVisible(false);
  for (DatasetNavigator* n : {AreaNav, AreaSortNav}) {
    n->button(DatasetNavigator::PriorPage)->setToolTip(QStringLiteral("Move backward 10 records"));
    n->button(DatasetNavigator::NextPage)->setToolTip(QStringLiteral("Move forward 10 records"));
    navBar->addWidget(n);
  }
  AreaRecordViewBtn = new QToolButton(AreasPage);
  AreaRecordViewBtn->setText(QStringLiteral("Record View"));
  AreaRecordViewBtn->setToolTip(QStringLiteral("Every field of the current area"));
  navBar->addWidget(AreaRecordViewBtn);
  navBar->addStretch(1);
  centre->addLayout(navBar);
  l->addLayout(centre, 4);

  auto* right = new QVBoxLayout;
  EditTaxBtn = new QPushButton(QStringLiteral("Edit/Add Tax Table"), AreasPage);
  EditTaxBtn->setToolTip(
      QStringLiteral("Click for the dialog to allow you to edit or add a tax table"));
  EditHaulBtn = new QPushButton(QStringLiteral("Edit/Add Haul Table"), AreasPage);
  EditHaulBtn->setToolTip(
      QStringLiteral("Click for the dialog to allow you to edit or add a haul cost table"));
  RecalcBtn = new QPushButton(QStringLiteral("Re-calculate Costs"), AreasPage);
  RecalcBtn->setToolTip(QStringLiteral("Re-calculates the mine model cost/ton."));
  AreaNameBtn = new QPushButton(QStringLiteral("Create \"Area Name\""), AreasPage);
  SortingCodesBtn = new QPushButton(QStringLiteral("Setup Sorting Codes"), AreasPage);
  CalcErrorBtn = new QPushButton(QStringLiteral("Mine Model Calculation Error Report"), AreasPage);
  for (QPushButton* b :
       {EditTaxBtn, EditHaulBtn, RecalcBtn, AreaNameBtn, SortingCodesBtn, CalcErrorBtn})
    right->addWidget(b);
  right->addStretch(1);
  l->addLayout(right);
  // Registered so that MineModelCBCloseUp can later mark this button red through setRed.
  calcErrorIndicators().registerButton(CalcErrorBtn);

  connect(NumColUpBtn, &QToolButton::clicked, this, [this] { NumColUpClick(); });
  connect(NumColDownBtn, &QToolButton::clicked, this, [this] { NumColDownClick(); });
  connect(expand, &QPushButton::clicked, AreaSheet, &QTreeView::expandAll);
  connect(collapse, &QPushButton::clicked, AreaSheet, &QTreeView::collapseAll);
  connect(SortByGroup, &QButtonGroup::idClicked, this, [this](int id) { SortByClick(id); });
  connect(EditTaxBtn, &QPushButton::clicked, this, [this] { EditTaxTableClick(); });
  connect(EditHaulBtn, &QPushButton::clicked, this, [this] { EditHaulTableClick(); });
  // The recalculate button runs the same routine as a picker closing or a tonnage edit.
  connect(RecalcBtn, &QPushButton::clicked, this, [this] { MineModelCBCloseUp(); });
  connect(AreaNameBtn, &QPushButton::clicked, this, [this] { CreateAreaNameBtnClick(); });
  connect(SortingCodesBtn, &QPushButton::clicked, this, [this] { SortingCodesBtnClick(); });
  connect(CalcErrorBtn, &QPushButton::clicked, this, [] { ShowCalcErrorList(); });
  // The route is chosen by the field whose ellipsis was pressed, and only the three picker rows of
  // areaSheetItems carry one.
  connect(AreaSheet, &PropertySheet::ellipsisClicked, this, [this](const QString& f) {
    if (f == db::Area::TaxName) TaxPickerClick();
    if (f == db::Area::HaulName) HaulPickerClick();
    if (f == db::Area::ModelName) MineModelPickerClick();
  });
  // An edit of the acres, coal tons or parting tons field recalculates the area costs at once.
  // Edits of other fields do not.
  connect(AreaSheet, &PropertySheet::fieldEdited, this, [this](const QString& f) {
    if (f == db::Area::Area || f == db::Area::OrgTonsCoal || f == db::Area::Partings)
      MineModelCBCloseUp();
  });
  connect(AreaRecordViewBtn, &QToolButton::clicked, this, [this] {
    if (!projects_ || !projects_->AreaT.active()) return;
    DatasetDialog d(projects_->AreaT, this);
    d.setWindowTitle(QStringLiteral("Area"));  // not a schema name
    auto* v = new QVBoxLayout(&d);
    // The record view is bound to AreaT for as long as the dialog runs, and it is unbound after
    // the dialog closes and the pending edits are committed.
    auto* view = new RecordView(&d);
    view->setDataset(&projects_->AreaT);
    v->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &d);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(buttons);
    d.resize(520, 640);
    execModal(d);
    commitPendingEdits(projects_->AreaT);
    view->setDataset(nullptr);
  });
}

void TProjectForm::buildMenus() {
  ToolsMenu = new QMenu(QStringLiteral("&Tools"), this);
  ToolsMenu->setObjectName(QStringLiteral("Tools1"));
  menuBar()->insertMenu(HelpMenu->menuAction(), ToolsMenu);
  // Each action gets an object name and a connection to a member function through a member
  // pointer, so each menu entry below takes a single call.
  const auto add = [this](const QString& text, const char* name, void (TProjectForm::*h)()) {
    QAction* a = ToolsMenu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, h] { (this->*h)(); });
    return a;
  };
  ImportCsv1 =
      add(QStringLiteral("Import From CSV file"), "ImportCsv1", &TProjectForm::ImportCsvClick);
  ImportDbf1 = add(QStringLiteral("&Import From GIS Table (DBF data table)"), "ImportDbf1",
                   &TProjectForm::ImportDbfClick);
  ExportAreas1 = add(QStringLiteral("Export Area Table Data"), "ExportAreas1",
                     &TProjectForm::ExportAreasClick);
  AreaReview1 = add(QStringLiteral("Resource Area Data Review"), "AreaReview1",
                    &TProjectForm::AreaReviewClick);
  BulkChange1 = add(QStringLiteral("Bulk Change Area Mine Model"), "BulkChange1",
                    &TProjectForm::BulkChangeClick);
  DeleteAllAreas1 = add(QStringLiteral("&Delete all Areas"), "DeleteAllAreas1",
                        &TProjectForm::DeleteAllAreasClick);
  ImportQualityCsv1 = add(QStringLiteral("Import Quality Data From CSV File"), "ImportQualityCsv1",
                          &TProjectForm::ImportQualityCsvClick);
  ImportQualityDbf1 = add(QStringLiteral("Import Quality Data From DBF File"), "ImportQualityDbf1",
                          &TProjectForm::ImportQualityDbfClick);
  // Starts disabled, and UpdateToolsMenu sets it again, along with import from DBF and export,
  // each time the menu opens.
  ImportCsv1->setEnabled(false);
  connect(ToolsMenu, &QMenu::aboutToShow, this, [this] { ToolsMenuPopup(); });

  HelpOnTopic1 = new QAction(QStringLiteral("&Help on Topic"), this);
  HelpOnTopic1->setObjectName(QStringLiteral("HelpOnTopic1"));
  // QList::value(0) gives nullptr on an empty menu, and inserting before nullptr appends the
  // action, so this works whether or not the Help menu already has entries.
  HelpMenu->insertAction(HelpMenu->actions().value(0), HelpOnTopic1);
  connect(HelpOnTopic1, &QAction::triggered, this, [this] { HelpOnTopicClick(); });
  showTopicOnF1(HelpOnTopic1);
}

// --- data -------------------------------------------------------------------------------

void TProjectForm::AttachData(TQuarnelDataForm& mineData, TProjectDataForm& projects) {
  // Bound again (the database opened anew): the views take the datasets given, and what
  // followed the modules before goes.
  attached_.clear();
  // A cost model built on the previous modules is dropped, and RecalculateAreaCost builds it again
  // on first use.
  ownModelCost_.reset();
  mineData_ = &mineData;
  projects_ = &projects;
  ProjectGrid->setDataset(&projects.ProjectT);
  showGridColumns(ProjectGrid,
                  {{db::Project::ProjectName, QStringLiteral("Project Name")},
                   {db::Project::ProjectDate, db::MineModel::Date},
                   {db::Project::LessThanHeading, QStringLiteral("Less Than Heading")}});
  ProjectNav->setDataset(&projects.ProjectT);
  SeamList->setDataset(&projects.SeamT);
  showGridColumns(SeamList, {{db::Seam::SeamName, QStringLiteral("Seam Name")}});
  SeamNameEdit->setDataField(&projects.SeamT, db::Seam::SeamName);
  HurdleRateEdit->setDataField(&projects.SeamT, db::Seam::HurdleRate);
  DCFMethodRG->setDataField(&projects.SeamT, db::Seam::NPVNotIRR);
  SeamNav->setDataset(&projects.SeamT);
  SeamSheet->setDataset(&projects.SeamT);
  AreaList->setDataset(&projects.AreaT);
  showGridColumns(AreaList, {{db::Area::AreaName, QStringLiteral("Area Name")}});
  AreaSheet->setDataset(&projects.AreaT);
  // The sorted sheet and its navigator read AreaQ2, while the list switches between AreaT and
  // AreaQ2 in SortByClick.
  AreaSortSheet->setDataset(&projects.AreaQ2);
  AreaNav->setDataset(&projects.AreaT);
  AreaSortNav->setDataset(&projects.AreaQ2);
  CalculatedCB->setDataField(&projects.AreaT, db::Area::MineModel_Calculated);
  for (DataGrid* g : {ProjectGrid, SeamList, AreaList}) g->setKeepColumnsFitted(true);

  // The subscription is kept in attached_, so the clear at the top of the next AttachData ends it.
  attached_.push_back(
      projects.notices.ShowProjectSeamInStatus.attach([this] { ShowProjectSeamInStatus(); }));
  // The notes and the status follow every change of the current project and seam, and show
  // the rows current already: binding to open datasets moves nothing.
  const auto follow = [this] {
    showNotes();
    StatusBar1->setText(ProjectPanel, projectSeamText(QStringLiteral(" \\ ")));
  };
  // Replacing the pointer destroys the previous watch, so only the datasets of the latest binding
  // are followed.
  currentRowsWatch_ = std::make_unique<DatasetWatch>(
      std::vector<Dataset*>{&projects.ProjectT, &projects.SeamT}, follow);
  follow();
}

// The seam notes are read through seamText, so notes of a seam from another project are not shown
// while a new project is unposted.
void TProjectForm::showNotes() {
  if (!projects_) return;
  const auto show = [](QTextBrowser* b, const QString& notes) {
    // Stored notes may be HTML written by editNotes or plain text, and Qt::mightBeRichText picks
    // the matching setter.
    if (Qt::mightBeRichText(notes))
      b->setHtml(notes);
    else
      b->setPlainText(notes);
  };
  show(ProjectNotes, currentText(projects_->ProjectT, db::Project::ProjectMemo));
  show(SeamNotes, seamText(*projects_, db::Seam::SeamMemo));
}

void TProjectForm::editNotes(Dataset& ds, const QString& field) {
  if (!ds.active() || ds.isEmpty()) return;
  // A refused value still in a view stops the editor before the row is put into edit mode, and the
  // error is shown.
  if (!runShowingErrors([&ds] { ds.checkNoRefusedValue(); })) return;
  QDialog d(this);
  d.setObjectName(QStringLiteral("RichTextEditor"));
  d.setWindowTitle(QStringLiteral("Edit Rich Text"));
  auto* v = new QVBoxLayout(&d);
  auto* edit = new QTextEdit(&d);
  edit->setAcceptRichText(true);
  const QString notes = text(ds, field);
  if (Qt::mightBeRichText(notes))
    edit->setHtml(notes);
  else
    edit->setPlainText(notes);
  v->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  v->addWidget(buttons);
  d.resize(600, 420);
  if (execModal(d) != QDialog::Accepted) return;
  // An empty document is stored as an empty string rather than as the HTML skeleton that QTextEdit
  // would produce.
  const QString html = edit->document()->isEmpty() ? QString() : edit->toHtml();
  runShowingErrors([&] {
    // edit() is called only if the row is not already being edited, so any other pending changes
    // to the row are posted together with the notes.
    if (!editing(ds)) ds.edit();
    setText(ds, field, html);
    ds.post();
  });
  // Refreshes both browsers right away, since the dialog may have changed the notes of the current
  // row.
  showNotes();
}

// --- status, posting, activation --------------------------------------------------------

QString TProjectForm::projectSeamText(const QString& separator) const {
  if (!projects_) return {};
  return currentText(projects_->ProjectT, db::Project::ProjectName) + separator +
         seamText(*projects_, db::Seam::SeamName);
}

void TProjectForm::ShowProjectSeamInStatus() {
  if (!projects_) return;
  StatusBar1->setText(ProjectPanel, projectSeamText(QStringLiteral(" \\ ")));
  // The panel is repainted at once rather than at the next pass of the event loop.
  StatusBar1->repaint();
}

// Returns true when nothing is bound. Values pending in the views are committed for all four
// datasets first, and if that fails nothing is posted. Then every active dataset in edit mode is
// posted, in project, seam, groupings, area order. A failed post is shown and does not stop the
// later ones, but it makes the result false.
bool TProjectForm::PostPendingEdits() {
  if (!projects_) return true;
  const std::initializer_list<Dataset*> datasets = {&projects_->ProjectT, &projects_->SeamT,
                                                    &projects_->GroupingsT, &projects_->AreaT};
  if (!commitPendingEdits(datasets)) return false;
  bool ok = true;
  for (Dataset* ds : datasets)
    if (ds->active() && editing(*ds) && !runShowingErrors([ds] { ds->post(); })) ok = false;
  return ok;
}

void TProjectForm::loadPlacement() { restoreFormPosition(*this, QString::fromLatin1(kFormName)); }

void TProjectForm::savePlacement() { saveFormPosition(*this, QString::fromLatin1(kFormName)); }

void TProjectForm::FormActivate() {
  loadPlacement();
  // The purge runs on each activation, but only when the area database is open.
  if (projects_ && projects_->AreaT.database() && projects_->AreaT.database()->isOpen()) {
    runShowingErrors([this] {
      // When no rows were purged, the refresh is skipped, so activation does not reload the views.
      if (PurgeOrphanRows(*projects_->AreaT.database()) == 0) return;
      // Views over the purged tables read them again.
      for (Dataset* ds :
           {static_cast<Dataset*>(&projects_->SeamT), static_cast<Dataset*>(&projects_->AreaT)})
        if (ds->active()) ds->refresh();
    });
  }
  CopyRegionSwitch();
  // Which outer tabs are shown is re-read from the setup form on each activation.
  OuterPC->setTabsVisible(TSetupForm::ProjectWindowTabs());
}

void TProjectForm::FormDeactivate() {
  const QuietRefusals quiet;
  // The posting result is ignored, so deactivation goes ahead even when a post fails.
  PostPendingEdits();
  savePlacement();
}

bool TProjectForm::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::WindowActivate: FormActivate(); break;
    case QEvent::WindowDeactivate: FormDeactivate(); break;
    case QEvent::Show:
      ShowProjectSeamInStatus();
      // On each show, an unbound-but-empty or inactive project table forces the projects page,
      // since the seams page cannot be entered without a project.
      if (projects_ && (!projects_->ProjectT.active() || projects_->ProjectT.isEmpty()))
        OuterPC->setCurrentIndex(0);
      break;
    default: break;
  }
  // The base handler runs after these cases, for every event.
  return TForm2::event(e);
}

void TProjectForm::closeEvent(QCloseEvent* e) {
  savePlacement();
  // The GIS import/export window is closed together with this one, but only when it is showing.
  if (instances().GisInOutForm && instances().GisInOutForm->isVisible())
    instances().GisInOutForm->close();
  // Returns the inner control to the seams page, so the next visit starts there. The close is
  // always accepted.
  InnerPC->setCurrentIndex(0);
  e->accept();
}

// --- pages ------------------------------------------------------------------------------

bool TProjectForm::canLeaveOuter(int, int to) {
  if (!PostPendingEdits()) return false;
  // Page 1 is the seams/areas page, and it needs a current project row.
  if (to == 1 && (!projects_ || !projects_->ProjectT.active() || projects_->ProjectT.isEmpty())) {
    prompts().error(QString::fromLatin1(kPR20));
    return false;
  }
  return true;
}

bool TProjectForm::canLeaveInner(int, int to) {
  if (!PostPendingEdits()) return false;
  if (to != 1) return true;
  // The sheets are set to kMaxColumns columns before the seam check runs.
  setAreaColumns(PropertySheet::kMaxColumns);
  if (!projects_ || !projects_->SeamT.active() || projects_->SeamT.isEmpty()) {
    prompts().error(QString::fromLatin1(kPR21));
    return false;
  }
  return true;
}

void TProjectForm::outerChanged(int page) {
  if (projects_) StatusBar1->setText(ProjectPanel, projectSeamText(QStringLiteral("/")));
  if (page == 0) {
    StatusBar1->setText(HintPanel, QStringLiteral("Add Projects"));
  } else {
    StatusBar1->setText(HintPanel, QStringLiteral("Add Seams"));
    // Entering the seams/areas page always lands on the seams sub-page.
    InnerPC->setCurrentIndex(0);
  }
}

void TProjectForm::innerChanged(int page) {
  StatusBar1->setText(
      HintPanel, page == 0 ? QStringLiteral("Add Seams") : QStringLiteral("Add Areas to a Seam"));
}

// Keeps the editable sheet and the sorted sheet at the same column count.
void TProjectForm::setAreaColumns(int n) {
  AreaSheet->setRecordColumns(n);
  AreaSortSheet->setRecordColumns(n);
}

// Reads the count back from the box text, where "" or non-numeric text gives 0.
int TProjectForm::NumberOfColumns() const { return NumColumnsEdit->text().toInt(); }

// The box's text is kept with the window's component state, for the next run.
void TProjectForm::setNumberOfColumns(int n) {
  NumColumnsEdit->setText(QString::number(n));
  RegistryKey state(RegistryRoot::CurrentUser, QString::fromLatin1(kStateKey));
  // The count is stored as text and read back with toInt in buildAreasPage.
  state.setValue(QStringLiteral("NumColumnsEdit.Text"), NumColumnsEdit->text());
  setAreaColumns(n);
}

void TProjectForm::NumColUpClick() {
  const int n = NumberOfColumns();
  // At the maximum, the click only beeps and neither the box nor the stored value changes.
  if (n >= PropertySheet::kMaxColumns) {
    QApplication::beep();
    return;
  }
  setNumberOfColumns(n + 1);
}

void TProjectForm::NumColDownClick() {
  const int n = NumberOfColumns();
  // Never goes below one column. Clicking down from 1 only beeps.
  if (n <= 1) {
    QApplication::beep();
    return;
  }
  setNumberOfColumns(n - 1);
}

// Listed in the order of the sort buttons from id 1. For example, id 2 ("Tax Table ID") loads
// "AreaQ2TaxSort.SQL".
const QStringList& TProjectForm::SortFiles() {
  static const QStringList files = {
      QStringLiteral("AreaQ2MMSort.SQL"), QStringLiteral("AreaQ2TaxSort.SQL"),
      QStringLiteral("AreaQ2HaulSort.SQL"), QStringLiteral("AreaQ2ANameSort.SQL"),
      QStringLiteral("AreaQ2SortingCode.SQL")};
  return files;
}

void TProjectForm::SortByClick(int index) {
  if (!projects_) return;
  // Id 0, or any negative id, returns the page to the editable AreaT views.
  if (index <= 0) {
    AreaSortSheet->setVisible(false);
    AreaSortNav->setVisible(false);
    AreaSheet->setVisible(true);
    AreaNav->setVisible(true);
    AreaList->setDataset(&projects_->AreaT);
    showGridColumns(AreaList, {{db::Area::AreaName, QStringLiteral("Area Name")}});
  } else {
    Query& q = projects_->AreaQ2;
    const bool loaded = runShowingErrors([&] {
      // The file is looked up in the configured SQL folder. A file that cannot be opened raises an
      // error, which runShowingErrors reports, and in that case AreaQ2 is left as it was.
      const QString path = appFolders().SqlFolder + SortFiles().value(index - 1);
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly))
        throw DatasetError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
      // The query is closed before its SQL is replaced and then opened again, so it runs with the
      // new ordering.
      q.close();
      q.setSql(QString::fromUtf8(f.readAll()));
      q.open();
    });
    // The views are swapped only when the query loaded. After a failure the list and sheet keep
    // showing what they showed before.
    if (loaded) {
      AreaList->setDataset(&q);
      showGridColumns(AreaList, {{db::Area::AreaName, QStringLiteral("Area Name")}});
      AreaSheet->setVisible(false);
      AreaNav->setVisible(false);
      AreaSortSheet->setVisible(true);
      AreaSortNav->setVisible(true);
    }
  }
  // The chosen index is recorded and the column count is applied again whether or not the load
  // succeeded.
  sortIndex_ = index;
  setAreaColumns(NumberOfColumns());
}

void TProjectForm::ProjectDateBtnClick() {
  if (!projects_ || !projects_->ProjectT.active() || projects_->ProjectT.isEmpty()) return;
  if (!runShowingErrors([this] { projects_->ProjectT.checkNoRefusedValue(); })) return;
  TCalendarForm* calendar = instances().calendarForm();
  if (!calendar) return;
  calendar->move(x(), y());
  // The calendar opens on today's date, not on the project's stored date.
  calendar->SetDate(QDate::currentDate());
  if (execModal(*calendar) != QDialog::Accepted) return;
  const QModelIndex at = ProjectGrid->currentIndex();
  Dataset& ds = projects_->ProjectT;
  // The picked date is written only when the grid's current cell is in the ProjectDate column,
  // compared without regard to case. Otherwise the choice is dropped.
  const int fi = at.isValid() ? ProjectGrid->datasetModel()->fieldIndex(at.column()) : -1;
  if (fi < 0 ||
      ds.field(fi).fieldName().compare(db::Project::ProjectDate, Qt::CaseInsensitive) != 0)
    return;
  runShowingErrors([&] {
    // edit() is called only if the row is not already being edited, and the date is posted right
    // away.
    if (!editing(ds)) ds.edit();
    ds.fieldByName(db::Project::ProjectDate).setAsDate(calendar->GetDate());
    ds.post();
  });
}

// --- area costs and pickers -------------------------------------------------------------

void TProjectForm::MineModelCBCloseUp() {
  StatusBar1->setBusy(BusyPanel, QStringLiteral("Calculating Mine Model"));
  StatusBar1->repaint();
  bool errors = false;
  // A true result means errors were reported. An exception is shown by runShowingErrors and leaves
  // errors false, so the button is not marked in that case.
  runShowingErrors([&] { errors = RecalculateAreaCost(); });
  if (errors) calcErrorIndicators().setRed(CalcErrorBtn);
  // The busy panel is cleared whether or not the calculation succeeded.
  StatusBar1->setText(BusyPanel, QString());
  StatusBar1->setNormal(BusyPanel);
}

// Returns false without calculating when nothing is bound or there is no current area.
bool TProjectForm::RecalculateAreaCost() {
  if (!projects_ || !mineData_ || !projects_->AreaT.active() || projects_->AreaT.isEmpty())
    return false;
  // A shared ModelCost is preferred. Otherwise a model of this form's own is built once and reused
  // until the next AttachData resets it.
  TMineModelCost* cost = ModelCost;
  if (!cost) {
    if (!ownModelCost_) ownModelCost_ = std::make_unique<TMineModelCost>(*mineData_, projects_);
    cost = ownModelCost_.get();
  }
  return quarnel::RecalculateAreaCost(*mineData_, *projects_, *cost);
}

// A which of 0 picks tax tables and 1 picks haul cost tables, and any other value picks mine
// models. Values typed into the area views are committed first, so the picker starts from the
// stored row.
void TProjectForm::showLookupPicker(int which) {
  TTaxHaulMMSelectForm* picker = instances().taxHaulMMSelectForm();
  if (!projects_ || !picker || !projects_->AreaT.active() || projects_->AreaT.isEmpty()) return;
  if (!commitPendingEdits(projects_->AreaT)) return;
  const AppState& s = appState();
  switch (which) {
    case 0:
      picker->TableName = db::Taxes::table;
      picker->Heading = QStringLiteral("Select Tax Table");
      picker->KeyField = db::Area::TaxID;
      picker->DisplayField = db::Taxes::TaxName;
      // For example, tax region 4 gives "<RegionID field> = 4" with the filter on, while region 1
      // turns the filter off and lists every table.
      picker->FilterText = QStringLiteral("%1 = %2").arg(db::Taxes::RegionID).arg(s.taxRegion);
      picker->UseFilter = s.taxRegion != 1;
      break;
    case 1:
      picker->TableName = db::HaulCost::table;
      picker->Heading = QStringLiteral("Select Haul Cost Table");
      picker->KeyField = db::Area::HaulID;
      picker->DisplayField = db::HaulCost::HaulName;
      picker->FilterText =
          QStringLiteral("%1 = %2").arg(db::HaulCost::RegionID).arg(s.haulCostRegion);
      picker->UseFilter = s.haulCostRegion != 1;
      break;
    default:
      picker->TableName = db::MineModel::table;
      picker->Heading = QStringLiteral("Select Mine Model");
      picker->KeyField = db::Area::MMID;
      picker->DisplayField = db::MineModel::ModelName;
      picker->FilterText.clear();
      picker->UseFilter = false;
      break;
  }
  // The key field name is passed as Latin-1 bytes, and the picker's current key is read from the
  // current area row.
  picker->CurrentKey = integer(projects_->AreaT, picker->KeyField.toLatin1().constData());
  picker->Target = &projects_->AreaT;
  picker->move(x() + 200, y() + 200);
  execModal(*picker);
  // Costs are recalculated after the picker closes, whichever way it was closed.
  MineModelCBCloseUp();
}

void TProjectForm::TaxPickerClick() { showLookupPicker(0); }
void TProjectForm::HaulPickerClick() { showLookupPicker(1); }
void TProjectForm::MineModelPickerClick() { showLookupPicker(2); }

void TProjectForm::editLookupTable(int mineDataPage) {
  if (!PostPendingEdits()) return;
  // The buttons live on the areas sub-page; the window is shown from there only.
  if (OuterPC->currentWidget() != SeamsAreasPage || InnerPC->currentWidget() != AreasPage) return;
  // Opens the mine data window on the page of the entry given.
  if (TMineDataForm* w = instances().mineDataForm()) w->ShowOnPage(mineDataPage);
}

void TProjectForm::EditTaxTableClick() { editLookupTable(TMineDataForm::kTaxesEntry); }

void TProjectForm::EditHaulTableClick() { editLookupTable(TMineDataForm::kHaulCostEntry); }

// --- tools ------------------------------------------------------------------------------

bool TProjectForm::UpdateToolsMenu() {
  // Only these three actions depend on a project. The quality imports and the other tools stay
  // enabled.
  const bool any = projects_ && projects_->ProjectT.active() && !projects_->ProjectT.isEmpty();
  for (QAction* a : {ImportCsv1, ImportDbf1, ExportAreas1}) a->setEnabled(any);
  return any;
}

void TProjectForm::ToolsMenuPopup() {
  // The message is shown each time the menu opens without a project, and it uses "\r" as its line
  // break.
  if (!UpdateToolsMenu())
    prompts().information(
        QStringLiteral("You must have a project to import or export.\rTo export you must also "
                       "have Area or DCF data"));
}

void TProjectForm::openExchange(int mode) {
  if (TGisInOutForm* gis = instances().gisInOutForm())
    gis->Open(mode, currentText(projects_->ProjectT, db::Project::ProjectName),
              currentText(projects_->SeamT, db::Seam::SeamName));
}

void TProjectForm::ImportCsvClick() { openExchange(TGisInOutForm::CsvImport); }
void TProjectForm::ImportDbfClick() { openExchange(TGisInOutForm::DbfImport); }

void TProjectForm::ExportAreasClick() {
  // Export needs at least one area row, while import needs only a project.
  if (!projects_ || !projects_->AreaT.active() || projects_->AreaT.isEmpty()) {
    prompts().information(QStringLiteral("To export you must need to add Area or DCF data"));
    return;
  }
  openExchange(TGisInOutForm::Export);
}

void TProjectForm::ImportQualityCsvClick() { importQuality(0); }
void TProjectForm::ImportQualityDbfClick() { importQuality(1); }

// A sourceKind of 0 means CSV and 1 means DBF. Edits are posted first so the import starts from
// stored rows.
void TProjectForm::importQuality(int sourceKind) {
  if (!PostPendingEdits()) return;
  TImportQualityForm::RunQualityImport(this, sourceKind,
                                       currentText(projects_->ProjectT, db::Project::ProjectName),
                                       currentText(projects_->SeamT, db::Seam::SeamName));
}

void TProjectForm::AreaReviewClick() {
  if (!PostPendingEdits()) return;
  if (TAreaReviewForm* review = instances().areaReviewForm()) execModal(*review);
}

void TProjectForm::BulkChangeClick() {
  TChangeMMForm* change = instances().changeMMForm();
  if (!projects_ || !change || !PostPendingEdits()) return;
  change->SetNames(currentText(projects_->ProjectT, db::Project::ProjectName),
                   currentText(projects_->SeamT, db::Seam::SeamName));
  // A failure to fill the list is shown, and the dialog opens anyway.
  runShowingErrors([change] { change->FillUsedMineModelList(); });
  execModal(*change);
}

void TProjectForm::DeleteAllAreasClick() {
  if (!projects_ || !PostPendingEdits()) return;
  // The prompt names the current project and seam. Cancel leaves every area in place.
  if (!prompts().okCancel(QStringLiteral("Do you want to DELETE all areas from\rProject: ") +
                          currentText(projects_->ProjectT, db::Project::ProjectName) +
                          QStringLiteral("\r") + QStringLiteral("Seam:    ") +
                          currentText(projects_->SeamT, db::Seam::SeamName) + QStringLiteral("?")))
    return;
  if (!projects_->AreaT.active()) return;
  runShowingErrors([this] { DeleteAllAreas(projects_->AreaT); });
}

void TProjectForm::CopyQualityBtnClick() {
  if (!PostPendingEdits()) return;
  if (TQualitySeamToAreaForm* q = instances().qualitySeamToAreaForm()) execModal(*q);
}

void TProjectForm::CreateAreaNameBtnClick() {
  if (!PostPendingEdits()) return;
  if (TCreateAreaNameForm* n = instances().createAreaNameForm()) execModal(*n);
}

void TProjectForm::SortingCodesBtnClick() {
  if (!projects_ || !mineData_ || !PostPendingEdits()) return;
  {
    // The arrange dialog is scoped so that it is destroyed before AreaQ2 is reopened.
    TArrangeESPForm arrange(*mineData_, *projects_, this);
    arrange.ArrangeMode = TArrangeESPForm::Areas;
    arrange.exec();
  }
  runShowingErrors([this] {
    // AreaQ2 is reopened so the sorted view reads the sorting codes as the dialog left them.
    projects_->AreaQ2.close();
    projects_->AreaQ2.open();
  });
}

void TProjectForm::HelpOnTopicClick() {
  // Context 23 is the projects page, 24 the seams page and 25 the areas page.
  int context = 23;
  if (OuterPC->currentIndex() == 1) context = InnerPC->currentIndex() == 0 ? 24 : 25;
  helpService().showContext(context);
}

}  // namespace quarnel
