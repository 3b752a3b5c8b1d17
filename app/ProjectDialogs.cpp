/*
 * Builds the project window's small dialogs in code and drives them against datasets of the
 * project and mine data modules. The picker borrows the project module's shared spare table
 * (PTableT): it reconfigures and reopens that table on every showing, then unbinds and closes it
 * in done(). The area review filters the area table under a restore guard, and the bulk model
 * change lists the models that a query finds in use, following the mine-model table's current row
 * through an afterScroll listener. Database work runs inside runShowingErrors or datasetErrorOf,
 * so a failure comes back as a result instead of leaving the handler.
 */
#include "app/ProjectDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "data/AppState.h"
#include "data/AreaTools.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "exchange/core/XlsxWorkbook.h"
#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/HelpKey.h"
#include "widgets/PendingEdits.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

void showGridColumns(DataGrid* grid, const std::vector<std::pair<QString, QString>>& columns) {
  DatasetModel* model = grid->datasetModel();
  // A grid with no dataset model yet is left unchanged.
  if (!model) return;
  // On this view only (the label belongs to every view of the field); the model keeps its
  // titles through every reload.
  QStringList shown;
  for (const auto& [field, caption] : columns) {
    // An empty caption keeps the field's own title. Every listed field is still added to shown, so
    // the list's order is the column order.
    if (!caption.isEmpty()) model->setFieldTitle(field, caption);
    shown << field;
  }
  // The grid hides the other columns before it fits what it shows after a reset: fitted first,
  // every column of a large table would be measured over its rows at each reload.
  grid->setShownFields(shown);
}

namespace {

// Help on the area review and on the bulk change of models.
constexpr int kAreaReviewHelp = 26;
constexpr int kChangeModelHelp = 54;

void centreOnDesktop(QDialog* d) { centreOnWindow(*d, nullptr); }

}  // namespace

// --- the lookup picker ------------------------------------------------------------------

TTaxHaulMMSelectForm::TTaxHaulMMSelectForm(TQuarnelDataForm& mineData, TProjectDataForm& projects,
                                           QWidget* parent)
    : QDialog(parent), mineData_(mineData), projects_(projects) {
  setObjectName(QStringLiteral("TaxHaulMMSelectForm"));
  setWindowTitle(QStringLiteral("Select an item:"));
  auto* v = new QVBoxLayout(this);
  HeadingLabel = new QLabel(this);
  QFont f = HeadingLabel->font();
  f.setBold(true);
  HeadingLabel->setFont(f);
  v->addWidget(HeadingLabel);
  ItemGrid = new DataGrid(this);
  ItemGrid->setObjectName(QStringLiteral("ItemGrid"));
  v->addWidget(ItemGrid, 1);
  ItemNav = new DatasetNavigator(this);
  ItemNav->setVisibleButtons(DatasetNavigator::moveButtons());
  v->addWidget(ItemNav);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OkBtnClick(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { CancelBtnClick(); });
  v->addWidget(buttons);
  resize(360, 420);
}

// Unbinds the grid and navigator so neither is still bound to the project module's table when they
// are destroyed.
TTaxHaulMMSelectForm::~TTaxHaulMMSelectForm() {
  ItemGrid->setDataset(nullptr);
  ItemNav->setDataset(nullptr);
}

// Every showing runs FormActivate, so the table, filter and key the caller set since the last
// showing take effect.
void TTaxHaulMMSelectForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormActivate();
}

void TTaxHaulMMSelectForm::FormActivate() {
  // Whatever the user typed into the target and did not post is posted now, so that closing
  // the picker never drops it.
  if (Target && Target->active() && commitPendingEdits(*Target) && editing(*Target))
    runShowingErrors([this] { Target->post(); });
  // The grid and navigator are unbound first, so the close and reconfiguration below do not drive
  // them.
  Table& spare = projects_.PTableT;
  ItemGrid->setDataset(nullptr);
  ItemNav->setDataset(nullptr);
  // The old filter is cleared before the table name changes, so a filter meant for the previous
  // table is never applied to this one.
  runShowingErrors([&] {
    spare.close();
    spare.setFiltered(false);
    spare.setFilter(QString());
    spare.setTableName(TableName);
    HeadingLabel->setText(Heading);
    // The region filter is used only when it is on in the app state, the caller asked for it, and
    // the table is not the mine-model table (names compared without case). So with UseFilter true,
    // the mine-model table is still listed whole.
    if (TableName.compare(db::MineModel::table, Qt::CaseInsensitive) != 0 &&
        appState().regionFilterOn && UseFilter) {
      spare.setFilter(FilterText);
      spare.setFiltered(true);
    }
    spare.open();
    // When no row has CurrentKey, the first row is made current, so Ok still has a row to hand
    // over.
    if (!spare.locate(KeyField, {CurrentKey})) spare.first();
  });
  ItemGrid->setDataset(&spare);
  // Only the display field is shown, under its own label.
  showGridColumns(ItemGrid, {{DisplayField, QString()}});
  ItemGrid->fitColumnsToContents();
  ItemNav->setDataset(&spare);
}

void TTaxHaulMMSelectForm::OkBtnClick() {
  Table& spare = projects_.PTableT;
  // With no target, a closed table or an empty one, Ok closes the dialog without writing anything.
  if (Target && spare.active() && !spare.isEmpty()) {
    const QVariant key = spare.fieldByName(KeyField).value();
    const bool ok = runShowingErrors([&] {
      // A pending edit of the target is posted first. startedEdit_ is true only between edit() and
      // the final post, so a post that fails leaves it set for done() to cancel.
      if (editing(*Target)) Target->post();
      Target->edit();
      startedEdit_ = true;
      Target->fieldByName(KeyField).setValue(key);
      Target->post();
      startedEdit_ = false;
    });
    // On failure the dialog stays open, with the target still in the edit that Ok started.
    if (!ok) return;
  }
  accept();
}

void TTaxHaulMMSelectForm::CancelBtnClick() { reject(); }

void TTaxHaulMMSelectForm::done(int result) {
  // Only an edit the picker started is cancelled; the target was posted when it opened.
  if (Target && Target->active() && editing(*Target) && startedEdit_) Target->cancel();
  startedEdit_ = false;
  // done() runs on Ok, Cancel and closing the window alike. The widgets are unbound before the
  // spare table closes, so it is not left open on the last lookup table.
  ItemGrid->setDataset(nullptr);
  ItemNav->setDataset(nullptr);
  projects_.PTableT.close();
  QDialog::done(result);
}

// --- seam quality to every area ---------------------------------------------------------

TQualitySeamToAreaForm::TQualitySeamToAreaForm(TProjectDataForm& projects, QWidget* parent)
    : QDialog(parent), projects_(projects) {
  setObjectName(QStringLiteral("QualitySeamToAreaForm"));
  setWindowTitle(QStringLiteral("Quality Seam To Area"));
  auto* v = new QVBoxLayout(this);
  // Gives ten edits in all: three each for sulfur, ash and BTU, and one for moisture. They fill
  // Values in this order, which is the order CopyQualityToAllAreas hands on.
  const struct {
    const char* group;
    const char* labels[3];
    int count;
  } groups[] = {{"Sulfur", {"Coal:", "Parting:", "Dilution:"}, 3},  // not a schema name
                {"Ash", {"Coal", "Parting", "Dilution:"}, 3},       // not a schema name
                {"BTU", {"Coal", "Parting", "Dilution:"}, 3},       // not a schema name
                {"Moisture", {""}, 1}};                             // not a schema name
  int at = 0;
  for (const auto& g : groups) {
    auto* box = new QGroupBox(QString::fromLatin1(g.group), this);
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < g.count; ++i) {
      grid->addWidget(new QLabel(QString::fromLatin1(g.labels[i]), box), i, 0);
      auto* e = new QLineEdit(box);
      e->setValidator(new QDoubleValidator(e));
      e->setAlignment(Qt::AlignRight);
      grid->addWidget(e, i, 1);
      Values[at++] = e;
    }
    v->addWidget(box);
  }
  auto* copy = new QPushButton(QStringLiteral("Copy To Areas"), this);
  connect(copy, &QPushButton::clicked, this, [this] { CopyQualityToAllAreas(); });
  v->addWidget(copy);
  centreOnDesktop(this);
}

void TQualitySeamToAreaForm::CopyQualityToAllAreas() {
  if (!prompts().yesNo(QStringLiteral("Do you wish to place Seam quality data in all areas\r"
                                      "overwriting any Area Quality data?"),
                       PromptKind::Warning))
    return;
  // Group separators are stripped before parsing, so "1,250.5" in an English locale reads as
  // 1250.5. An empty or unreadable field becomes 0.
  std::array<double, 10> values{};
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = QLocale().toDouble(Values[i]->text().remove(QLocale().groupSeparator()));
  Dataset& areas = projects_.AreaT;
  // A closed area table writes nothing, even though the user has already confirmed.
  if (!areas.active()) return;
  // runShowingErrors returns instead of throwing, so the wait cursor is restored whether or not
  // the copy succeeds.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  runShowingErrors([&] { CopyQualityToAreas(areas, values); });
  QGuiApplication::restoreOverrideCursor();
}

// --- area names ---------------------------------------------------------------------------

TCreateAreaNameForm::TCreateAreaNameForm(TProjectDataForm& projects, QWidget* parent)
    : QDialog(parent), projects_(projects) {
  setObjectName(QStringLiteral("CreateAreaNameForm"));
  setWindowTitle(QStringLiteral("Create Area Name"));
  auto* v = new QVBoxLayout(this);
  auto* names = new QGroupBox(QStringLiteral("Select Name to Use:"), this);
  names->setToolTip(QStringLiteral("Select any or all names to use--35 character limited."));
  auto* nl = new QVBoxLayout(names);
  ModelCB = new QCheckBox(QStringLiteral("Mine Model"), names);
  TaxCB = new QCheckBox(QStringLiteral("Tax Table"), names);
  HaulCB = new QCheckBox(QStringLiteral("Haul Cost Table"), names);
  for (QCheckBox* c : {ModelCB, TaxCB, HaulCB}) nl->addWidget(c);
  v->addWidget(names);
  auto* order = new QGroupBox(QStringLiteral("Select Order:"), this);
  order->setToolTip(QStringLiteral("Select one of these orders."));
  auto* ol = new QVBoxLayout(order);
  OrderGroup = new QButtonGroup(order);
  const char* orders[] = {
      "Mine Model, Tax Table, Haul Cost Table", "Mine Model, Haul Cost Table, Tax Table",
      "Tax Table, Haul Cost Table, Mine Model", "Tax Table, Mine Model, Haul Cost Table",
      "Haul Cost Table, Mine Model, Tax Table", "Haul Cost Table, Tax Table, Mine Model"};
  // Button ids 0 to 5 follow this list's order. CreateNamesClick casts the checked id to
  // AreaNameOrder.
  for (int i = 0; i < 6; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(orders[i]), order);
    OrderGroup->addButton(r, i);
    ol->addWidget(r);
  }
  OrderGroup->button(0)->setChecked(true);
  v->addWidget(order);
  auto* row = new QHBoxLayout;
  auto* create = new QPushButton(QStringLiteral("Create Names"), this);
  create->setToolTip(QStringLiteral("Create Area Name using selections"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setToolTip(QStringLiteral("Close this dialog"));
  row->addWidget(create);
  row->addWidget(close);
  v->addLayout(row);
  connect(create, &QPushButton::clicked, this, [this] { CreateNamesClick(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  centreOnDesktop(this);
}

void TCreateAreaNameForm::CreateNamesClick() {
  AreaNameParts use;
  use.model = ModelCB->isChecked();
  use.tax = TaxCB->isChecked();
  use.haul = HaulCB->isChecked();
  // At least one name part is required, and any order may be used with any mix of parts.
  if (!use.model && !use.tax && !use.haul) {
    prompts().error(QStringLiteral("Need to select a name from the \"Select Name to Use\" dialog"));
    return;
  }
  if (!projects_.AreaT.active()) return;
  // checkedId() is -1 when no button is checked; clamping turns that into 0, the first order.
  const auto order = static_cast<AreaNameOrder>(std::max(0, OrderGroup->checkedId()));
  runShowingErrors([&] { CreateAreaNames(projects_.AreaT, use, order); });
}

// --- area review --------------------------------------------------------------------------

const TAreaReviewForm::MiningMethod TAreaReviewForm::kMethods[9] = {
    {"Contour", {MineType::ContourStrip}, "Contour"},
    {"Dragline", {MineType::Dragline}, "Dragline"},
    {"Mountain Top", {MineType::MountainTop}, "Mountain Top"},
    {"Truck Shovel", {MineType::TruckShovel}, "Truck Shovel"},
    {"Contin Miner", {MineType::ContinuousMiner}, "Contin Miner"},
    {"Longwall", MineType::LongwallLayout, "Longwall"},
    {"Auger", {MineType::Auger}, "Auger"},  // not a schema name
    {"Highwall", {MineType::Highwall}, "HighWall"},
    {"Truck Shovel Dragline", MineType::TSDraglineLayout, "Truck Shove Dragline"},
};

// An index outside 0 to 8 clamps to the nearest end: -1 gives the first method's sheet name and 12
// gives the last method's.
QString TAreaReviewForm::MiningMethodSheetName(int method) {
  return QString::fromLatin1(kMethods[std::clamp(method, 0, 8)].sheet);
}

QString TAreaReviewForm::MiningMethodFilter(int method) {
  QStringList terms;
  // Makes one parenthesised term per mine type in the method's set, joined by " or ". A one-type
  // method gives a single term; the layout sets can give several.
  kMethods[std::clamp(method, 0, 8)].types.forEach(
      [&](int type) { terms << QStringLiteral("(%1 = %2)").arg(db::Area::MineTypeID).arg(type); });
  return terms.join(QStringLiteral(" or "));
}

namespace {
constexpr char kViewCoal[] = "View Coal Tons";
constexpr char kViewParting[] = "View Parting Tons";
}  // namespace

TAreaReviewForm::TAreaReviewForm(TProjectDataForm& projects, QWidget* parent)
    : QDialog(parent), projects_(projects) {
  setObjectName(QStringLiteral("AreaReviewForm"));
  setWindowTitle(QStringLiteral("Area Review"));
  auto* v = new QVBoxLayout(this);
  auto* strip = new QHBoxLayout;
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setToolTip(QStringLiteral("Help on this dialog"));
  // The button's caption is the view's state: while it reads kViewCoal, coal tons are listed,
  // otherwise parting tons.
  ToggleBtn = new QPushButton(QString::fromLatin1(kViewCoal), this);
  ToggleBtn->setToolTip(QStringLiteral("Toggle between veiwing coal or parting"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setToolTip(QStringLiteral("Close this window"));
  MethodCB = new QComboBox(this);
  for (const MiningMethod& m : kMethods) MethodCB->addItem(QString::fromLatin1(m.item));
  auto* excel = new QPushButton(QStringLiteral("Excel"), this);
  excel->setToolTip(QStringLiteral("Send Data shown in list box Excel worksheet"));
  for (QWidget* w : std::initializer_list<QWidget*>{help, ToggleBtn, close, MethodCB, excel})
    strip->addWidget(w);
  v->addLayout(strip);
  AreaLB = new QListWidget(this);
  // A fixed-width font keeps the formatted numbers lined up down the list.
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  AreaLB->setFont(mono);
  v->addWidget(AreaLB, 1);
  auto* totalRow = new QHBoxLayout;
  totalRow->addStretch(1);
  totalRow->addWidget(new QLabel(QStringLiteral("Total:"), this));
  TotalEdit = new QLineEdit(this);
  TotalEdit->setReadOnly(true);
  TotalEdit->setAlignment(Qt::AlignRight);
  totalRow->addWidget(TotalEdit);
  v->addLayout(totalRow);
  resize(520, 480);
  // These are the defaults; tests replace the folder and the opener.
  WorkbookFolder = appFolders().ReportsFolder;
  OpenWorkbook = [](const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  };
  connect(help, &QPushButton::clicked, this, [] { helpService().showContext(kAreaReviewHelp); });
  addHelpKey(*this, [] { helpService().showContext(kAreaReviewHelp); });
  connect(ToggleBtn, &QPushButton::clicked, this, [this] { ToggleClick(); });
  connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
  connect(excel, &QPushButton::clicked, this, [this] { ExcelClick(); });
  // activated fires only on a user's choice, not on setCurrentIndex, which is why SetMethod
  // refills the list itself.
  connect(MethodCB, &QComboBox::activated, this, [this] { FillAreaReviewList(); });
  centreOnDesktop(this);
}

int TAreaReviewForm::Method() const { return std::max(0, MethodCB->currentIndex()); }
void TAreaReviewForm::SetMethod(int method) {
  MethodCB->setCurrentIndex(method);
  FillAreaReviewList();
}

// Every activation, including a return from another window, resets the view to coal, the first
// method and an export count of 0, then refills the list.
bool TAreaReviewForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TAreaReviewForm::FormActivate() {
  ToggleBtn->setText(QString::fromLatin1(kViewCoal));
  MethodCB->setCurrentIndex(0);
  exports_ = 0;
  FillAreaReviewList();
}

void TAreaReviewForm::FillAreaReviewList() {
  AreaLB->clear();
  total_ = 0;
  Dataset& areas = projects_.AreaT;
  const bool coal = ToggleBtn->text() == QLatin1String(kViewCoal);
  FilterText = MiningMethodFilter(Method());
  if (areas.active()) {
    runShowingErrors([&] {
      if (editing(areas)) areas.post();
      // Controls stay quiet during the pass. The guard restores the area table's filter and
      // current row when the lambda ends, even on an error, so other users of AreaT see it
      // unchanged.
      ControlsOff quiet(areas);
      CursorRestore keep(areas, CursorRestore::Filter | CursorRestore::Position);
      areas.setFilter(FilterText);
      areas.setFiltered(true);
      areas.forEachRow([&] {
        const double value = num(areas, coal ? db::Area::OrgTonsCoal : db::Area::Partings);
        total_ += value;
        // Each line is the area id, "  --  " and the value. total_ sums exactly the values listed.
        AreaLB->addItem(QString::number(integer(areas, db::Area::AreaID)) +
                        QStringLiteral("  --  ") + formatReportNumber("%20.0n", value));
      });
    });
  }
  // The total is rounded to whole tons. It is 0 when the table is closed or no area matches.
  TotalEdit->setText(QLocale().toString(total_, 'f', 0));
}

void TAreaReviewForm::ToggleClick() {
  ToggleBtn->setText(ToggleBtn->text() == QLatin1String(kViewCoal)
                         ? QString::fromLatin1(kViewParting)
                         : QString::fromLatin1(kViewCoal));
  FillAreaReviewList();
}

void TAreaReviewForm::ExcelClick() {
  // An empty list shows the message, then rejects, closing the dialog without an export.
  if (AreaLB->count() == 0) {
    prompts().error(QStringLiteral("List Box is empty.  Can NOT display empty List Box"));
    reject();
    return;
  }
  Dataset& areas = projects_.AreaT;
  const QString sheetName = MiningMethodSheetName(Method());
  // The sheet is built from the dataset, not from the list's text. The same filter is applied
  // again under a guard that restores the table when the inner block ends, before the file is
  // written.
  const bool saved = runShowingErrors([&] {
    XlsxWorkbook book;
    {
      CursorRestore keep(areas, CursorRestore::Filter | CursorRestore::Position);
      areas.setFilter(FilterText);
      areas.setFiltered(true);
      // The range name carries the export count since activation: AreaRange0 for the first export,
      // then AreaRange1.
      book.addSheet(
          sheetFromDataset(areas, sheetName, QStringLiteral("AreaRange%1").arg(exports_)));
    }
    QDir().mkpath(WorkbookFolder);
    // The file name joins the sheet name with the local time to the second.
    LastWorkbook = QDir(WorkbookFolder)
                       .filePath(QStringLiteral("Area Review %1 %2.xlsx")
                                     .arg(sheetName, QDateTime::currentDateTime().toString(
                                                         QStringLiteral("yyyyMMdd-hhmmss"))));
    book.save(LastWorkbook);
  });
  // A failed build or save leaves the dialog open and the export count unchanged.
  if (!saved) return;
  ++exports_;
  // With no opener, or one that fails, the user is shown the path instead. The dialog closes
  // either way.
  if (!OpenWorkbook || !OpenWorkbook(LastWorkbook))
    prompts().information(QStringLiteral("The areas were written to the workbook\r%1\rNo program "
                                         "on this computer opens .xlsx files.")
                              .arg(QDir::toNativeSeparators(LastWorkbook)));
  accept();
}

void TAreaReviewForm::CloseClick() { reject(); }

// --- bulk change of the mine model ------------------------------------------------------

TChangeMMForm::TChangeMMForm(TQuarnelDataForm& mineData, TProjectDataForm& projects,
                             QWidget* parent)
    : QDialog(parent), mineData_(mineData), projects_(projects) {
  setObjectName(QStringLiteral("ChangeMMForm"));
  setWindowTitle(QStringLiteral("Bulk Change Area Mine Model"));
  auto* v = new QVBoxLayout(this);
  auto* names = new QGridLayout;
  names->addWidget(new QLabel(QStringLiteral("Project:"), this), 0, 0);
  ProjectEdit = new QLineEdit(this);
  names->addWidget(ProjectEdit, 0, 1);
  names->addWidget(new QLabel(QStringLiteral("Seam:"), this), 1, 0);
  SeamEdit = new QLineEdit(this);
  names->addWidget(SeamEdit, 1, 1);
  v->addLayout(names);
  auto* lists = new QHBoxLayout;
  auto* used = new QGroupBox(QStringLiteral("List of Mine Models Used by Areas Select One:"), this);
  auto* ul = new QVBoxLayout(used);
  UsedLB = new QListWidget(used);
  ul->addWidget(UsedLB);
  ul->addWidget(new QLabel(QStringLiteral("Replace all occurances of this Mine Model:"), used));
  OldModelEdit = new QLineEdit(used);
  ul->addWidget(OldModelEdit);
  lists->addWidget(used);
  auto* all = new QGroupBox(QStringLiteral("List of Mine all Mine Models Select One:"), this);
  auto* al = new QVBoxLayout(all);
  ModelGrid = new DataGrid(all);
  ModelGrid->setObjectName(QStringLiteral("ModelGrid"));
  // One line a model, its name whole.
  ModelGrid->setWordWrap(false);
  // Each row is one text line high plus 6 pixels.
  ModelGrid->verticalHeader()->setDefaultSectionSize(ModelGrid->fontMetrics().height() + 6);
  ModelGrid->setKeepColumnsFitted(true);
  al->addWidget(ModelGrid);
  ModelNav = new DatasetNavigator(all);
  ModelNav->setVisibleButtons(DatasetNavigator::moveButtons() | DatasetNavigator::Refresh);
  al->addWidget(ModelNav);
  al->addWidget(new QLabel(QStringLiteral("With this Mine Model:"), all));
  NewModelEdit = new QLineEdit(all);
  al->addWidget(NewModelEdit);
  lists->addWidget(all);
  v->addLayout(lists, 1);
  // All four edits only display what the code puts in them.
  for (QLineEdit* e : {ProjectEdit, SeamEdit, OldModelEdit, NewModelEdit}) e->setReadOnly(true);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  OkBtn = new QPushButton(QStringLiteral("Ok"), this);
  // Ok stays disabled until a used model is chosen in the list.
  OkBtn->setEnabled(false);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* b : {OkBtn, CancelBtn, help}) row->addWidget(b);
  v->addLayout(row);
  resize(720, 460);
  // A click on a row chooses it, also the row already current (Ok was disabled when the
  // confirmation took the focus); the keys move the current row.
  connect(UsedLB, &QListWidget::currentRowChanged, this, [this](int i) { UsedModelClick(i); });
  connect(UsedLB, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { UsedModelClick(UsedLB->row(item)); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] { helpService().showContext(kChangeModelHelp); });
  addHelpKey(*this, [] { helpService().showContext(kChangeModelHelp); });
  connect(ModelGrid, &QAbstractItemView::clicked, this, [this] { ShowNewModel(); });
  centreOnDesktop(this);
}

TChangeMMForm::~TChangeMMForm() {
  ModelGrid->setDataset(nullptr);
  ModelNav->setDataset(nullptr);
}

void TChangeMMForm::SetNames(const QString& project, const QString& seam) {
  ProjectEdit->setText(project);
  SeamEdit->setText(seam);
}

// The grid and navigator are bound to the mine-model table on the first fill only. The listener
// kept in modelScrolled_ then updates the new-model name whenever that table's current row moves.
void TChangeMMForm::FillUsedMineModelList() {
  if (!ModelGrid->dataset()) {
    ModelGrid->setDataset(&mineData_.MMT);
    ModelGrid->setShownFields({db::Area::ModelName});
    ModelNav->setDataset(&mineData_.MMT);
    modelScrolled_ = mineData_.MMT.afterScroll.attach([this](Dataset&) { ShowNewModel(); });
  }
  // Signals are blocked while clearing, so currentRowChanged does not reach UsedModelClick.
  // UsedKeys is cleared alongside UsedLB to keep the two index for index.
  UsedLB->blockSignals(true);
  UsedLB->clear();
  UsedKeys.clear();
  UsedLB->blockSignals(false);
  OldModelEdit->clear();
  OkBtn->setEnabled(false);
  // Closing and reopening the query runs it again, so the list shows the models the areas use now,
  // for example after a change.
  Query& q = projects_.Area1Q;
  q.close();
  q.open();
  for (const auto& [mmid, name] : UsedMineModels(q, mineData_)) {
    UsedLB->addItem(name);
    UsedKeys << QString::number(mmid);
  }
  ShowNewModel();
}

void TChangeMMForm::UsedModelClick(int index) {
  // -1 arrives when the list has no current row; it and any row past the end are ignored.
  if (index < 0 || index >= UsedLB->count()) return;
  OldModelEdit->setText(UsedLB->item(index)->text());
  OkBtn->setEnabled(true);
}

void TChangeMMForm::ShowNewModel() {
  Dataset& mm = mineData_.MMT;
  NewModelEdit->setText(mm.active() && !mm.isEmpty() ? text(mm, db::MineModel::ModelName)
                                                     : QString());
}

bool TChangeMMForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) ShowNewModel();
  // Leaving the window disables Ok, so the user must choose again after coming back. This is why a
  // click on the already current row also counts as a choice.
  if (e->type() == QEvent::WindowDeactivate) OkBtn->setEnabled(false);
  return QDialog::event(e);
}

void TChangeMMForm::OkBtnClick() {
  OkBtn->setEnabled(false);
  if (!prompts().okCancel(QStringLiteral("Do you really want to change the mine model?"))) return;
  const int at = UsedLB->currentRow();
  // The old model comes from the list's current row through UsedKeys, not from OldModelEdit. The
  // new one comes from the mine-model table's current row.
  if (at < 0 || at >= UsedKeys.size() || !mineData_.MMT.active() || mineData_.MMT.isEmpty()) return;
  const int oldModel = UsedKeys[at].toInt();
  const int newModel = integer(mineData_.MMT, db::MineModel::MMID);
  // The error is kept rather than shown at once, so the used list is refilled first, from the
  // areas as they now stand, and the message follows.
  const std::optional<QString> err =
      datasetErrorOf([&] { ChangeAreasMineModel(projects_.AreaT, oldModel, newModel); });
  runShowingErrors([this] { FillUsedMineModelList(); });
  if (err) prompts().error(*err);
}

// However the dialog closes, the area query it opened is closed too.
void TChangeMMForm::done(int result) {
  projects_.Area1Q.close();
  QDialog::done(result);
}

}  // namespace quarnel
