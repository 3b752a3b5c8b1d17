/*
 * Builds the two-page Cost Indexing window and connects it to the mine-data module of the run. The
 * constructor creates only the widgets. BindData attaches the datasets once, on the first showing
 * that finds a module. CalculateCostIndices acts as a gate: the page control asks it before page 2
 * is shown, and done() asks it before the window closes. Either step is refused while a value
 * typed into the PPI grid cannot be written. The destructor detaches every view and navigator from
 * the module's datasets.
 */
#include "app/CostIndexingForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>
#include <memory>

#include "app/AppInstances.h"
#include "app/BaseForm.h"
#include "app/ModalWindow.h"
#include "app/OptionsForms.h"
#include "data/CostIndices.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "platform/NumberFormat.h"
#include "reports/RegistryPlacement.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/PageControl.h"
#include "widgets/PendingEdits.h"

namespace quarnel {

namespace {

using Nav = DatasetNavigator;

// Every grid of the window has one unwrapped line per row, with a row height of the font's line
// height plus 6 pixels.
DataGrid* grid(QWidget* parent, const char* name) {
  auto* g = new DataGrid(parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setWordWrap(false);
  g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
  return g;
}

// The navigator shows only the buttons it is given; the read-only views receive kMoveOnly.
Nav* navigator(QWidget* parent, const char* name, Nav::Buttons buttons) {
  auto* n = new Nav(parent);
  n->setObjectName(QString::fromLatin1(name));
  n->setVisibleButtons(buttons);
  return n;
}

// The window's own column titles, set on its views before their columns are fitted.
void setTitles(DataGrid* grid, std::initializer_list<std::pair<QString, const char*>> titles) {
  // Titles are set per field name on the grid's dataset model, so they hold whatever column the
  // field ends up in.
  for (const auto& [field, title] : titles)
    grid->datasetModel()->setFieldTitle(field, QString::fromLatin1(title));
}

// The calculated percent changes are shown rounded to hundredths; what is stored keeps every
// digit, for the cost-indexed fields.
class RoundedPercentColumn : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // A value whose text parses as a number is shown with the 0.00 pattern, for example 12.3456 as
  // 12.35. Text that does not parse, such as an empty value, falls back to the default display.
  QString displayText(const QVariant& value, const QLocale& locale) const override {
    bool number = false;
    const double v = value.toString().toDouble(&number);
    return number ? formatFloat(QStringLiteral("0.00"), v)
                  : QStyledItemDelegate::displayText(value, locale);
  }
};

// Buttons for moving and refreshing only, with none of the editing buttons; the category and
// calculated views use this set.
const Nav::Buttons kMoveOnly = Nav::Buttons(Nav::First) | Nav::PriorPage | Nav::Prior | Nav::Next |
                               Nav::NextPage | Nav::Last | Nav::Refresh;

}  // namespace

// Nothing is bound here; the datasets are attached by BindData, because the module may not exist
// yet when the window is built.
TCostIndexingSystemForm::TCostIndexingSystemForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CostIndexingSystemForm"));
  setWindowTitle(QStringLiteral("Cost Indexing"));
  resize(1020, 560);
  auto* layout = new QVBoxLayout(this);

  auto* menu = new QMenuBar(this);
  QMenu* file = menu->addMenu(QStringLiteral("&File"));
  Exit1 = file->addAction(QStringLiteral("&Exit"));
  connect(Exit1, &QAction::triggered, this, &QDialog::accept);
  QMenu* help = menu->addMenu(QStringLiteral("&Help"));
  HelpOnTopic1 = help->addAction(QStringLiteral("&Help on Topic"));
  connect(HelpOnTopic1, &QAction::triggered, this, [] { helpService().showContext(kHelpContext); });
  // F1 runs Help on Topic.
  showTopicOnF1(HelpOnTopic1);
  connect(help->addAction(QStringLiteral("Introduction")), &QAction::triggered, this,
          [] { helpService().showContext(kIntroductionHelp); });
  connect(help->addAction(QStringLiteral("Contents")), &QAction::triggered, this,
          [] { helpService().showContents(0); });
  connect(help->addAction(QStringLiteral("Project Tour")), &QAction::triggered, this,
          [] { helpService().showContext(kProjectTourHelp); });
  connect(help->addAction(QStringLiteral("&About")), &QAction::triggered, this,
          [] { helpService().showAbout(); });
  layout->setMenuBar(menu);

  Pages = new PageControl(this);
  Pages->setObjectName(QStringLiteral("Pages"));
  layout->addWidget(Pages, 1);

  auto* first = new QWidget(Pages);
  auto* firstLayout = new QHBoxLayout(first);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Quarnel Cost Category Items:"), first));
  CategoryNavigator = navigator(first, "CategoryNavigator", kMoveOnly);
  left->addWidget(CategoryNavigator);
  CategoryGrid = grid(first, "CategoryGrid");
  // The category list on page 1 is for choosing a category only; it cannot be edited, and a click
  // selects the whole row.
  CategoryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  CategoryGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  left->addWidget(CategoryGrid, 1);
  firstLayout->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Producer Price Indices:"), first));
  auto* bar = new QHBoxLayout;
  // The PPI grid is the page's editable view; its navigator adds the page-move buttons to the
  // standard set, and its grid keeps the default edit triggers.
  PpiNavigator =
      navigator(first, "PpiNavigator", Nav::standardButtons() | Nav::PriorPage | Nav::NextPage);
  bar->addWidget(PpiNavigator);
  BookmarkBtn = new QToolButton(first);
  BookmarkBtn->setText(QStringLiteral("Set Bookmark"));
  GotoBookmarkBtn = new QToolButton(first);
  GotoBookmarkBtn->setText(QStringLiteral("Go to Bookmark"));
  bar->addWidget(BookmarkBtn);
  bar->addWidget(GotoBookmarkBtn);
  bar->addStretch();
  auto* helpBtn = new QPushButton(QStringLiteral("Help"), first);
  connect(helpBtn, &QPushButton::clicked, this, [] { helpService().showContext(kHelpContext); });
  bar->addWidget(helpBtn);
  right->addLayout(bar);
  PpiGrid = grid(first, "PpiGrid");
  right->addWidget(PpiGrid, 1);
  firstLayout->addLayout(right, 3);
  Pages->addTab(first, QStringLiteral("Producer Price Index"));

  auto* second = new QWidget(Pages);
  auto* secondLayout = new QVBoxLayout(second);
  CalculatedNavigator = navigator(second, "CalculatedNavigator", kMoveOnly);
  secondLayout->addWidget(CalculatedNavigator);
  CalculatedGrid = grid(second, "CalculatedGrid");
  CalculatedGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  CalculatedGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  secondLayout->addWidget(CalculatedGrid, 1);
  Pages->addTab(second, QStringLiteral("Calculated Cost Category Items"));

  // Moving to page 2 (index 1) goes ahead only when CalculateCostIndices returns true; a move to
  // page 1 is never blocked.
  Pages->setCanChangePage([this](int, int to) { return to != 1 || CalculateCostIndices(); });
}

TCostIndexingSystemForm::~TCostIndexingSystemForm() {
  // The datasets belong to the module and not to this window, so every grid and navigator is
  // detached from them before the widgets go.
  for (DataGrid* g : {CategoryGrid, PpiGrid, CalculatedGrid}) g->setDataset(nullptr);
  for (Nav* n : {CategoryNavigator, PpiNavigator, CalculatedNavigator}) n->setDataset(nullptr);
}

// Null while the run has no mine-data module; each caller checks this first.
TQuarnelDataForm* TCostIndexingSystemForm::data() const { return instances().quarnelDataForm(); }

void TCostIndexingSystemForm::BindData() {
  TQuarnelDataForm* m = data();
  // Binds only once. When no module exists yet, bound_ stays false and the next showing tries
  // again.
  if (bound_ || !m) return;
  bound_ = true;
  // Titles first: the columns are fitted to them.
  CategoryGrid->setDataset(&m->CalculatedCCIT);
  // Only the category name is shown in the list, so its fitted column matches that name.
  CategoryGrid->setShownFields({db::CalculatedCCI::CCIName});
  CategoryGrid->setKeepColumnsFitted(true);
  CategoryNavigator->setDataset(&m->CalculatedCCIT);
  PpiGrid->setDataset(&m->PpiT);
  // These titles are set before setShownFields and setKeepColumnsFitted, so the fitted widths take
  // them into account.
  setTitles(PpiGrid, {{db::Ppi::BeginValue, "Beginning Value"},
                      {db::Ppi::EndValue, "Ending Value"},
                      {db::Ppi::PPIWeighting, "PPI Weighting"}});
  PpiGrid->setShownFields({db::Ppi::CCIID, db::Ppi::PPIName, db::Ppi::BeginYear,
                           db::Ppi::BeginValue, db::Ppi::EndYear, db::Ppi::EndValue,
                           db::Ppi::PPIWeighting});
  PpiGrid->setKeepColumnsFitted(true);
  PpiNavigator->setDataset(&m->PpiT);
  CalculatedGrid->setDataset(&m->CalculatedCCIT);
  // The rounded column follows the field wherever the model places it.
  auto* rounded = new RoundedPercentColumn(CalculatedGrid);
  // Clears the delegate of every column, then looks up CalculatedPPI in the active dataset and
  // gives the rounding delegate to its column. When the dataset is inactive or the field is
  // absent, every column keeps the default display.
  const auto placeRounded = [grid = CalculatedGrid, rounded, m] {
    for (int c = 0; c < grid->datasetModel()->columnCount(); ++c)
      grid->setItemDelegateForColumn(c, nullptr);
    const Field* f = m->CalculatedCCIT.active()
                         ? m->CalculatedCCIT.findField(db::CalculatedCCI::CalculatedPPI)
                         : nullptr;
    const int c = f ? grid->datasetModel()->columnOf(fieldIndex(m->CalculatedCCIT, *f)) : -1;
    if (c >= 0) grid->setItemDelegateForColumn(c, rounded);
  };
  // A model reset can move or remove the column, so the delegate is placed again after each reset,
  // as well as once now.
  connect(CalculatedGrid->datasetModel(), &QAbstractItemModel::modelReset, CalculatedGrid,
          placeRounded);
  placeRounded();
  CalculatedGrid->setShownFields({db::CalculatedCCI::CCIName, db::CalculatedCCI::CalculatedPPI});
  CalculatedGrid->setKeepColumnsFitted(true);
  CalculatedNavigator->setDataset(&m->CalculatedCCIT);
  // The bookmark is shared by the two button handlers, which keep it alive after BindData returns.
  auto mark = std::make_shared<Bookmark>();
  connect(BookmarkBtn, &QToolButton::clicked, this, [m, mark] {
    // A mark is taken only with a current row; when the dataset is inactive or empty, the earlier
    // mark is kept.
    if (m->PpiT.active() && !m->PpiT.isEmpty()) *mark = m->PpiT.bookmark();
  });
  connect(GotoBookmarkBtn, &QToolButton::clicked, this, [m, mark] {
    // An edit still pending in the PPI grid must be written first; if it is refused, the jump is
    // dropped.
    if (!m->PpiT.active() || !commitPendingEdits(m->PpiT)) return;
    runShowingErrors([&] {
      // A mark that was never set, or whose row is gone, fails bookmarkValid and the jump is
      // skipped; any other error is shown.
      if (m->PpiT.bookmarkValid(*mark)) m->PpiT.gotoBookmark(*mark);
    });
  });
}

bool TCostIndexingSystemForm::CalculateCostIndices() {
  TQuarnelDataForm* m = data();
  // With no module, or with CalculatedCCIT closed, there is nothing to compute, and this counts as
  // success so that paging and closing still go on.
  if (!m || !m->CalculatedCCIT.active()) return true;
  // The calculation walks the categories: not while a value typed is refused.
  if (!commitPendingEdits(m->PpiT)) return false;
  // An error from the calculation is shown, yet true is still returned, so the page change or the
  // close still goes ahead.
  runShowingErrors([m] { quarnel::CalculateCostIndices(*m); });
  return true;
}

void TCostIndexingSystemForm::showEvent(QShowEvent* e) {
  BindData();
  // The placement is restored on each showing, under the same key that done() saves to.
  RestoreFormPlacement(*this, QString::fromLatin1(kCostIndexingFormPlacementKey));
  QDialog::showEvent(e);
}

void TCostIndexingSystemForm::done(int result) {
  // Closing succeeds after the calculation, unless a value typed is refused: it is mended or
  // dropped first.
  if (!CalculateCostIndices()) return;
  // The placement is saved only when the close actually goes ahead.
  SaveFormPlacement(*this, QString::fromLatin1(kCostIndexingFormPlacementKey));
  QDialog::done(result);
}

}  // namespace quarnel
