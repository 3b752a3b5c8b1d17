/*
 * Finds and lists the look-up records of six categories that nothing uses, and can delete them.
 * Page 0 holds one scan button per category and the review or delete option; page c + 1 holds the
 * table of category c. ScanCategory runs LookupCleanup over the quarnel and copy data modules,
 * keeps the resulting lines in listed_ and shows them with showList. ShowPage keeps the tab bar
 * and the stacked pages in step. The window's placement is restored on each show and saved by
 * done.
 */
#include "app/MDGarbageForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

#include "app/AppInstances.h"
#include "app/BaseForm.h"
#include "data/CopyDataForm.h"
#include "data/Globals.h"
#include "data/QuarnelDataForm.h"
#include "platform/HelpService.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/WindowPlacement.h"
#include "reportkit/ListReport.h"
#include "reports/ReportPreview.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// Section under which the placement is stored in the form's ini file.
constexpr char kPlacementSection[] = "MDGarbageForm\\";

// Indexed by LookupCategory value; gives the button captions and the report titles.
const char* const kCategoryCaptions[] = {
    "Haul Cost",       "Taxes",  // not a schema name
    "Hourly Employee", "Salaried Employee",
    "Wages",     // not a schema name
    "Equipment"  // not a schema name
};
// Index 0 is the introduction page, and index c + 1 is the page of category c.
const char* const kPageCaptions[] = {"Select Baggage Collection",
                                     "Haul Cost",
                                     "Taxes",  // not a schema name
                                     "H Employee",
                                     "S Employee",
                                     "Wages",       // not a schema name
                                     "Equipment"};  // not a schema name

constexpr char kIntroduction[] =
    "1.  Step one -- Introduction\n\n"
    "The buttons below report the look-up records (haul costs, taxes, employees, wages and "
    "equipment) that are not used by any mine model or project. Haul cost and tax tables are "
    "used by both mine models and projects.\n\n"
    "This is the only place where look-up items can be deleted. Choose \"DELETE any extra "
    "stuff!\" under \"Options:\" to delete the unused items without a review; the \"None\" "
    "items are never deleted.";

// Callers first check that the ini folder is known.
QString iniPath() { return appFolders().IniFolder + QString::fromLatin1(kBaggageFormIni); }

}  // namespace

TMDGarbageForm::TMDGarbageForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MDGarbageForm"));
  setWindowTitle(QStringLiteral("Baggage Collection"));
  resize(760, 560);
  // One line list per category, sized here because the loop below calls showList, which reads it.
  listed_.resize(6);
  // The default printer opens a print dialog for the report. PrintReportClick does nothing while
  // printList is empty.
  printList = [this](const ReportDocument& doc) { printReportWithDialog(doc, this); };

  auto* layout = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  QAction* help =
      menu->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&Help on Topic"));
  help->setObjectName(QStringLiteral("HelpOnTopic1"));
  connect(help, &QAction::triggered, this, [this] { HelpClick(); });
  showTopicOnF1(help);
  layout->setMenuBar(menu);

  Pages = new QTabBar(this);
  Pages->setObjectName(QStringLiteral("Pages"));
  for (const char* c : kPageCaptions) Pages->addTab(QString::fromLatin1(c));
  layout->addWidget(Pages);
  Notebook = new QStackedWidget(this);
  layout->addWidget(Notebook, 1);

  auto* first = new QWidget(Notebook);
  auto* firstLayout = new QVBoxLayout(first);
  auto* intro = new QLabel(QString::fromLatin1(kIntroduction), first);
  intro->setWordWrap(true);
  firstLayout->addWidget(intro);
  auto* buttons = new QGridLayout;
  // Button i scans category i, in two rows of three: i = 4 goes to row 1, column 1.
  for (int i = 0; i < 6; ++i) {
    auto* b = new QPushButton(QString::fromLatin1(kCategoryCaptions[i]), first);
    b->setObjectName(QStringLiteral("CategoryBtn%1").arg(i));
    buttons->addWidget(b, i / 3, i % 3);
    CategoryButtons.push_back(b);
    connect(b, &QPushButton::clicked, this,
            [this, i] { ScanCategory(static_cast<LookupCategory>(i)); });
  }
  firstLayout->addLayout(buttons);
  auto* options = new QGroupBox(QStringLiteral("Options:"), first);
  auto* optionsLayout = new QVBoxLayout(options);
  ReviewOption =
      new QRadioButton(QStringLiteral("Do NOT delete any data, just review report."), options);
  DeleteOption = new QRadioButton(QStringLiteral("DELETE any extra stuff!"), options);
  // Review is the default, and ScanCategory sets it back after every scan.
  ReviewOption->setChecked(true);
  optionsLayout->addWidget(ReviewOption);
  optionsLayout->addWidget(DeleteOption);
  firstLayout->addWidget(options);
  firstLayout->addStretch();
  Notebook->addWidget(first);

  // Table c is page c + 1 of the stack. showList gives it its headings with no rows yet.
  for (int c = 0; c < 6; ++c) {
    auto* list = new QTableWidget(Notebook);
    list->setObjectName(QStringLiteral("List%1").arg(c + 1));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->verticalHeader()->setVisible(false);
    list->horizontalHeader()->setStretchLastSection(true);
    Lists.push_back(list);
    Notebook->addWidget(list);
    showList(static_cast<LookupCategory>(c));
  }

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  PrintReportBtn = new QPushButton(QStringLiteral("Print Report"), this);
  PrintReportBtn->setObjectName(QStringLiteral("PrintReportBtn"));
  HelpBtn = new QPushButton(QStringLiteral("Help"), this);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  bottom->addWidget(PrintReportBtn);
  bottom->addWidget(HelpBtn);
  layout->addLayout(bottom);
  connect(PrintReportBtn, &QPushButton::clicked, this, [this] { PrintReportClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpClick(); });
  connect(Pages, &QTabBar::currentChanged, this, [this](int p) { ShowPage(p); });
  ShowPage(0);
}

TMDGarbageForm::~TMDGarbageForm() = default;

bool TMDGarbageForm::DeleteChosen() const { return DeleteOption->isChecked(); }

// Checking one radio button unchecks the other, because both share the same group box.
void TMDGarbageForm::SetDeleteChosen(bool on) {
  (on ? DeleteOption : ReviewOption)->setChecked(true);
}

int TMDGarbageForm::ActivePage() const { return Notebook->currentIndex(); }

// Pages outside 0 to 6 are ignored. Setting the tab emits currentChanged and re-enters this
// method, and the index test stops the recursion. Nothing can be printed from the introduction
// page.
void TMDGarbageForm::ShowPage(int page) {
  if (page < 0 || page > 6) return;
  Notebook->setCurrentIndex(page);
  if (Pages->currentIndex() != page) Pages->setCurrentIndex(page);
  PrintReportBtn->setEnabled(page > 0);
}

const std::vector<CleanupLine>& TMDGarbageForm::Listed(LookupCategory category) const {
  return listed_[static_cast<size_t>(category)];
}

// Does nothing unless both data modules exist. The delete choice is read before the option is
// reset at the end.
void TMDGarbageForm::ScanCategory(LookupCategory category) {
  TQuarnelDataForm* mine = instances().quarnelDataForm();
  TCopyDataForm* copy = instances().copyDataForm();
  if (!mine || !copy) return;
  const bool deleteRows = DeleteChosen();
  LookupCleanup cleanup(*mine, *copy);
  std::vector<CleanupLine>& lines = listed_[static_cast<size_t>(category)];
  std::vector<CleanupLine> kept;
  // For some categories orphans are purged first. If that fails, the old list stays, the option
  // goes back to review and the method returns.
  if (LookupCleanup::purgesFirst(category)) {
    try {
      kept = cleanup.purgeOrphans(category);
    } catch (const std::exception& e) {
      prompts().error(QString::fromUtf8(e.what()));
      SetDeleteChosen(false);
      return;
    }
  }
  // The list is replaced, never merged: purged lines first (none when there is no purge), then the
  // scan's lines.
  lines = kept;
  // A delete run stays on the introduction page; a review run shows the category's list.
  if (!deleteRows) ShowPage(static_cast<int>(category) + 1);
  try {
    for (CleanupLine& l : cleanup.scan(category, deleteRows)) lines.push_back(std::move(l));
  } catch (const std::exception& e) {
    // A failed scan adds nothing, so the list shows only the purged lines.
    prompts().error(QString::fromUtf8(e.what()));
  }
  showList(category);
  SetDeleteChosen(false);
}

// An Error column is added only if some line has an error. Short rows are padded with empty cells,
// and the error fills the last column. For example, 3 headings plus Error make 4 columns, and a
// line with 2 cells gets 2 empty cells, the last holding its error.
void TMDGarbageForm::showList(LookupCategory category) {
  QTableWidget* list = Lists[static_cast<size_t>(category)];
  const std::vector<CleanupLine>& lines = Listed(category);
  QStringList headings = LookupCleanup::headings(category);
  bool errors = false;
  for (const CleanupLine& l : lines) errors = errors || !l.error.isEmpty();
  if (errors) headings << QStringLiteral("Error");
  list->clear();
  list->setColumnCount(static_cast<int>(headings.size()));
  list->setHorizontalHeaderLabels(headings);
  list->setRowCount(static_cast<int>(lines.size()));
  for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
    const CleanupLine& l = lines[static_cast<size_t>(r)];
    QStringList cells = l.cells;
    while (cells.size() < headings.size()) cells << QString();
    if (errors) cells[headings.size() - 1] = l.error;
    for (int c = 0; c < static_cast<int>(headings.size()); ++c)
      list->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  list->resizeColumnsToContents();
}

// The page is clamped to 1 to 6, so page 0 reports category 0. The report reads the table's cells
// back, the Error column included, and missing cells become empty.
ReportDocument TMDGarbageForm::ListDocument(int page) const {
  const int c = std::clamp(page, 1, 6) - 1;
  const QTableWidget* list = Lists[static_cast<size_t>(c)];
  std::vector<ListColumn> columns;
  for (int i = 0; i < list->columnCount(); ++i)
    columns.push_back({list->horizontalHeaderItem(i)->text(), false});
  std::vector<QStringList> rows;
  for (int r = 0; r < list->rowCount(); ++r) {
    QStringList cells;
    for (int i = 0; i < list->columnCount(); ++i)
      cells << (list->item(r, i) ? list->item(r, i)->text() : QString());
    rows.push_back(cells);
  }
  return listReport(QStringLiteral("Unused ") + QString::fromLatin1(kCategoryCaptions[c]) +
                        QStringLiteral(" Look-up Records"),
                    columns, rows);
}

void TMDGarbageForm::PrintReportClick() {
  if (ActivePage() < 1 || !printList) return;
  printList(ListDocument(ActivePage()));
}

void TMDGarbageForm::HelpClick() { helpService().showContext(kHelpContext); }

// Each show starts on the introduction page. The placement is restored only when the ini folder is
// known.
void TMDGarbageForm::showEvent(QShowEvent* e) {
  ShowPage(0);
  if (!appFolders().IniFolder.isEmpty()) {
    IniFile ini(iniPath());
    IniPlacementStore store(ini);
    restoreWindowPlacement(*this, store, QString::fromLatin1(kPlacementSection),
                           OffScreenRule::KeepOnSomeScreen);
  }
  QDialog::showEvent(e);
}

void TMDGarbageForm::savePlacement() {
  if (appFolders().IniFolder.isEmpty()) return;
  IniFile ini(iniPath());
  IniPlacementStore store(ini);
  quarnel::savePlacement(store, QString::fromLatin1(kPlacementSection), placementOf(*this));
}

// Accept and reject both end here, so the placement is saved on every close.
void TMDGarbageForm::done(int result) {
  savePlacement();
  QDialog::done(result);
}

}  // namespace quarnel
