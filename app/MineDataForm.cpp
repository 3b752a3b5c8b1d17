/*
 * Runs a window for entering and listing mine data: haul costs, tax zones, equipment, hourly and
 * salaried employee categories and wage schedules. A tool-box bar on the left holds five folders
 * whose items pick one of the stacked pages. Each kind of data has an entry page bound to one
 * dataset of the shared data module and a list page bound to another, both found by page / 2. The
 * pages' contents are built on the first show that finds the data module (BindData); until then
 * ShowPage only switches the bars. Leaving a page, losing activation or closing the window commits
 * and posts the pending edits of the six entry datasets, and the search bar or the report bar
 * shows depending on whether the current page is an entry or a list page.
 */
#include "app/MineDataForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBox>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "app/AppInstances.h"
#include "app/CalendarForm.h"
#include "app/MDGarbageForm.h"
#include "app/ModalWindow.h"
#include "app/ProjectDialogs.h"
#include "data/AppState.h"
#include "data/FormPosition.h"
#include "data/Messages.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "reportkit/ListReport.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbFields.h"
#include "widgets/PendingEdits.h"
#include "widgets/RefusedValues.h"
#include "widgets/StateColors.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// Section under which savePlacement stores and restorePlacement reads the window's position.
constexpr char kPositionName[] = "MineDataForm";

// One folder of the look-out bar: its caption, the item texts listed in it and the standard icon
// used for the folder, its items and the title. An item's position in items is the offset ItemPage
// adds to the folder's first page.
struct Folder {
  const char* caption;
  std::vector<const char*> items;
  QStyle::StandardPixmap icon;
};

// The folders in bar order; their index is the folder number used by FolderPage, ItemPage and
// PageFolder. The Employees folder holds four items and each other folder two, which is why
// FolderPage gives the Wages folder page 10 instead of doubling its number.
const std::vector<Folder>& folders() {
  static const std::vector<Folder> f{
      {"Haul Cost", {"Haul Cost Entry", "Haul Cost Report"}, QStyle::SP_ArrowRight},
      {"Taxes",  // not a schema name
       {"Tax Data Entry", "Tax Report"},
       QStyle::SP_FileDialogDetailedView},
      {"Equipment",  // not a schema name
       {"Equipment Entry", "Equipment Report"},
       QStyle::SP_DriveHDIcon},
      {"Employees",
       {"Hourly Employees Entry", "Hourly Report", "Salaried Employee Entry", "Salaried Report"},
       QStyle::SP_DirHomeIcon},
      {"Wages",  // not a schema name
       {"Wage Schedules Entry", "Wage Report"},
       QStyle::SP_FileDialogListView},
  };
  return f;
}

// Names of the pages in Notebook order. They become the pages' object names, and the odd (list)
// entries title the printed lists. Entries come in entry/list pairs, so page / 2 picks the kind of
// data.
const char* const kPageNames[TMineDataForm::kPageCount] = {"Haul Cost",
                                                           "Haul Cost Report",
                                                           "Taxes",  // not a schema name
                                                           "Taxes Report",
                                                           "Equipment",  // not a schema name
                                                           "Equipment Report",
                                                           "Production Employees",
                                                           "Production Report",
                                                           "Salaried Employees",
                                                           "Salaried Report",
                                                           "Wage Schedule Entry",
                                                           "Wage Schedule Report"};

// The key and name field of each pair of pages; the name leads the grid of the entry page.
struct PageFields {
  QString key;
  QString name;
};
// Indexed by pair (page / 2). The wage-schedule pair takes its names from db::ProductionEmp, as
// its list views do.
const PageFields kPageFields[6] = {
    {db::MineData::HaulID, db::MineData::HaulName},
    {db::Taxes::TaxID, db::Taxes::TaxName},
    {db::Equipment::EquipID, db::Equipment::EquipName},
    {db::ProductionEmp::PEmployeeID, db::ProductionEmp::PEmployeeName},
    {db::SalariedEmp::SEmployeeID, db::SalariedEmp::SEmployeeName},
    {db::ProductionEmp::WagesID, db::ProductionEmp::GradeName}};

// ReadOnly shows text, Figure a number or an amount (calculated and looked-up values).
enum class Kind { Text, Number, ReadOnly, Figure, Check, Date, Life };
// Where a tax field is used: by the DCF engine only, by it and the resource-area taxes, or by
// the resource-area taxes only.
enum class TaxUse { None, Dcf, Both, Area };

// One bound control of an entry page: the dataset field, its label text, which control is built
// for it and the tax-use colour of its label (None: no colour).
struct FieldSpec {
  QString field;
  const char* label;
  Kind kind;
  TaxUse use = TaxUse::None;
};

// Fields shown together. A titled group becomes a group box; an untitled one becomes a plain form,
// or on the tax page a single line across all columns.
struct FieldGroup {
  const char* title;  // nullptr: no box
  std::vector<FieldSpec> fields;
};

// Background of a tax label and of its legend entry. None gives an invalid colour, which is never
// applied because buildEntryPage colours only labels whose use is not None.
QColor useColor(TaxUse use) {
  switch (use) {
    case TaxUse::Dcf: return QColor(0xc8, 0xe6, 0xff);
    case TaxUse::Both: return QColor(0xd8, 0xf5, 0xd0);
    case TaxUse::Area: return QColor(0xff, 0xf0, 0xb8);
    case TaxUse::None: break;
  }
  return {};
}

// Fields of a pair's entry page, in display order. Pairs 0 to 4 are listed case by case; pair 5,
// and any value outside 0 to 4, gets the wage-schedule fields.
std::vector<FieldGroup> entryFields(int pair) {
  // Short names keep the long tax table readable: B both, D DCF only, A resource-area only.
  const TaxUse B = TaxUse::Both, D = TaxUse::Dcf, A = TaxUse::Area;
  switch (pair) {
    case 0:
      return {{nullptr,
               {{db::HaulCost::HaulName, "Name:", Kind::Text},
                {db::HaulCost::HaulID, "Haul ID:", Kind::ReadOnly},
                {db::HaulCost::FixedCost, "Fixed Cost $:", Kind::Number},
                {db::HaulCost::VarCost, "Variable Cost $:", Kind::Number},
                {db::HaulCost::Distance, "Distance miles:", Kind::Number},
                {db::HaulCost::HaulCost, "Haul Cost $:", Kind::Figure},
                {db::HaulCost::CISFixedCost, "CIS Fixed Cost $:", Kind::Figure},
                {db::HaulCost::CISVarCost, "CIS Variable Cost $:", Kind::Figure},
                {db::Taxes::UpDateDate, "Date of Information:", Kind::Date}}}};
    case 1:
      return {{nullptr,
               {{db::Taxes::TaxName, "Name of Tax Zone:", Kind::Text, B},
                {db::Taxes::TaxID, "Tax ID:", Kind::ReadOnly}}},
              {"Royalties",
               {{db::Taxes::FedRoyalU, "Federal Underground %:", Kind::Number, B},
                {db::Taxes::FedRoyalS, "Federal Surface %:", Kind::Number, B},
                {db::Taxes::StateRoyalU, "State Underground %:", Kind::Number, B},
                {db::Taxes::StateRoyalS, "State Surface %:", Kind::Number, B},
                {db::Taxes::RoyalU24, "Private Underground %:", Kind::Number, B},
                {db::Taxes::RoyalS36, "Private Surface %:", Kind::Number, B},
                {db::Taxes::Acquistion, "Acquisition $/ton:", Kind::Number, B}}},
              {"Property Taxes",
               {{db::Taxes::PropReal, "Real Property Rate %:", Kind::Number, B},
                {db::Taxes::PropRealPer100, "Real Property per $100:", Kind::Number, B},
                {db::Taxes::PropTan, "Tangible per $100:", Kind::Number, B},
                {db::Taxes::TangValueRate, "Tangible Valuation %:", Kind::Number, B},
                {db::Taxes::StateMineral, "Mineral Valuation %:", Kind::Number, B},
                {db::Taxes::MineralPer100, "Mineral per $100:", Kind::Number, D}}},
              {"Sales and Severance",
               {{db::Taxes::StateSales, "State Sales %:", Kind::Number, B},
                {db::Taxes::CountySales, "County Sales %:", Kind::Number, B},
                {db::Taxes::StateServance, "Severance %:", Kind::Number, B},
                {db::Taxes::StateAdVel, "Ad Valorem %:", Kind::Number, B},
                {db::Taxes::StateFlat, "Other Flat $/ton:", Kind::Number, B}}},
              {"Health and Environmental",
               {{db::Taxes::BlackLungU, "Black Lung Underground:", Kind::Number, B},
                {db::Taxes::MaxBlackLungU, "Black Lung Und. Maximum:", Kind::Number, B},
                {db::Taxes::BlackLungS, "Black Lung Surface:", Kind::Number, B},
                {db::Taxes::MaxBlackLungS, "Black Lung Surf. Maximum:", Kind::Number, B},
                {db::Taxes::SMCRAU, "SMCRA Underground $:", Kind::Number, B},
                {db::Taxes::SMCRAS, "SMCRA Surface $:", Kind::Number, B}}},
              {"Income and Other",
               {{db::Taxes::MarketTon, "Contract/Ton $:", Kind::Number, A},
                {db::Taxes::StateIncome, "State Income %:", Kind::Number, D},
                {db::Taxes::FedTax, "Federal Income %:", Kind::Number, D},
                {db::Taxes::CapStock, "Capital Stock %:", Kind::Number, D},
                {db::Taxes::DepletionCoal, "Depletion %:", Kind::Number, D},
                {db::Taxes::Value2Years, "Developed Valuation $:", Kind::Number, D},
                {db::Taxes::ValueIn2Years, "Undeveloped Valuation $:", Kind::Number, B},
                {db::Taxes::UpDateDate, "Date of Information:", Kind::Date}}}};
    case 2:
      return {{nullptr,
               {{db::Equipment::EquipName, "Name:", Kind::Text},
                {db::Equipment::EquipID, "Equipment ID:", Kind::ReadOnly},
                {db::Equipment::UnitCost, "Unit Cost $:", Kind::Number},
                {db::Equipment::RandM, "Repair and Maintenance $/hr:", Kind::Number},
                {db::Equipment::FandL, "Fuel and Lube $/hr:", Kind::Number},
                {db::Equipment::CISUnitCost, "CIS Unit Cost $:", Kind::Figure},
                {db::Equipment::CISRandM, "CIS Repair and Maintenance $/hr:", Kind::Figure},
                {db::Equipment::CISFandL, "CIS Fuel and Lube $/hr:", Kind::Figure},
                {db::Equipment::UsableLife, "Years for Depreciation:", Kind::Life},
                {db::Equipment::Facilities, "Surface Facilities", Kind::Check},
                {db::Taxes::UpDateDate, "Date of Information:", Kind::Date}}}};
    case 3:
      return {{nullptr,
               {{db::ProductionEmp::PEmployeeName, "Employee Category:", Kind::Text},
                {db::ProductionEmp::PEmployeeID, "Employee ID:", Kind::ReadOnly},
                {db::ProductionEmp::Mechanic, "Mechanic", Kind::Check},  // not a schema name
                {db::ProductionEmp::GradeName, "Grade Name:", Kind::ReadOnly},
                {db::ProductionEmp::Rate, "Rate $/hr:", Kind::Figure},
                {db::ProductionEmp::Reference, "Reference:", Kind::ReadOnly},
                {db::ProductionEmp::UpDateDate, "Date of Information:", Kind::Date},
                {db::ProductionEmp::WagesUpDateDate, "Wages Date:", Kind::ReadOnly}}}};
    case 4:
      return {{nullptr,
               {{db::SalariedEmp::SEmployeeName, "Type Employee:", Kind::Text},
                {db::SalariedEmp::SEmployeeID, "Employee ID:", Kind::ReadOnly},
                {db::Wages::Rate, "Yearly Wage Rate:", Kind::Number},
                {db::Wages::CISRate, "CIS Yearly Wage Rate:", Kind::Figure},
                {db::Taxes::UpDateDate, "Date of Information:", Kind::Date}}}};
    default: break;
  }
  return {{nullptr,
           {{db::Wages::GradeName, "Grade Name:", Kind::Text},
            {db::Wages::Reference, "Reference:", Kind::Text},
            {db::Wages::GradeCode, "Grade Code:", Kind::Number},
            {db::Wages::WagesID, "Wages ID:", Kind::ReadOnly},
            {db::Wages::Rate, "Base Rate:", Kind::Number},
            {db::Wages::CISRate, "CIS Base Rate:", Kind::Figure},
            {db::Taxes::UpDateDate, "Date of Information:", Kind::Date}}}};
}

// A named column set of a list page; its name fills the report combo and its columns set the grid
// and the printed list.
struct ListView {
  const char* name;
  std::vector<QString> columns;
};

// Views of one pair, indexed by page / 2 with no range check, so callers must pass a pair from 0
// to 5. A list page opens with the first view of its pair.
const std::vector<ListView>& listViews(int pair) {
  static const std::vector<ListView> views[6] = {
      {{"Default Report",
        {db::MineData::HaulID, db::MineData::HaulName, db::HaulCost::FixedCost,
         db::HaulCost::VarCost, db::HaulCost::Distance, db::HaulCost::HaulCost}}},
      {{"Royality Rates",
        {db::Taxes::TaxID, db::Taxes::TaxName, db::Taxes::RoyalU24, db::Taxes::RoyalS36,
         db::Taxes::StateRoyalU, db::Taxes::StateRoyalS, db::Taxes::FedRoyalU,
         db::Taxes::FedRoyalS}},
       {"Property",
        {db::Taxes::TaxID, db::Taxes::TaxName, db::Taxes::PropReal, db::Taxes::PropTan,
         db::Taxes::PropRealPer100, db::Taxes::MineralPer100, db::Taxes::StateMineral,
         db::Taxes::TangValueRate}},
       {"Sales Tax",
        {db::Taxes::TaxID, db::Taxes::TaxName, db::Taxes::StateSales, db::Taxes::StateServance,
         db::Taxes::StateMineral, db::Taxes::StateAdVel, db::Taxes::StateFlat}},
       {"Health and environmental",
        {db::Taxes::TaxID, db::Taxes::TaxName, db::Taxes::BlackLungU, db::Taxes::BlackLungS,
         db::Taxes::SMCRAU, db::Taxes::SMCRAS, db::Taxes::MarketTon}}},
      {{"Default",
        {db::Equipment::EquipID, db::Equipment::EquipName, db::Equipment::UnitCost,
         db::Equipment::UsableLife}}},
      {{"Default",
        {db::ProductionEmp::PEmployeeID, db::ProductionEmp::PEmployeeName,
         db::ProductionEmp::GradeName, db::ProductionEmp::GradeCode, db::ProductionEmp::Rate,
         db::ProductionEmp::Reference, db::ProductionEmp::Mechanic}},
       {"By Grad Name",
        {db::ProductionEmp::GradeName, db::ProductionEmp::PEmployeeID,
         db::ProductionEmp::PEmployeeName, db::ProductionEmp::GradeCode, db::ProductionEmp::Rate,
         db::ProductionEmp::Reference, db::ProductionEmp::Mechanic}}},
      {{"Default",
        {db::SalariedEmp::SEmployeeID, db::SalariedEmp::SEmployeeName, db::ProductionEmp::Rate}}},
      {{"Default",
        {db::ProductionEmp::WagesID, db::ProductionEmp::GradeName, db::ProductionEmp::GradeCode,
         db::ProductionEmp::Rate, db::ProductionEmp::Reference}},
       {"by Grade Name",
        {db::ProductionEmp::GradeName, db::ProductionEmp::WagesID, db::ProductionEmp::Rate,
         db::ProductionEmp::GradeCode, db::ProductionEmp::Reference}}},
  };
  return views[pair];
}

// A grid shared by entry and list pages that selects whole rows and does not wrap. Rows are the
// font height plus 6 pixels, e.g. a 13-pixel font gives 19-pixel rows.
DataGrid* listGrid(QWidget* parent, const QString& name) {
  auto* grid = new DataGrid(parent);
  grid->setObjectName(name);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setWordWrap(false);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  return grid;
}

}  // namespace

// Builds the header, menus, search and report bars and one empty widget per page. The pages'
// contents wait for BindData, because the data module may not exist yet.
TMineDataForm::TMineDataForm(QWidget* parent) : TForm2(parent) {
  setObjectName(QStringLiteral("MineDataForm"));
  setWindowTitle(QStringLiteral("Mine Data, Haul Cost, Taxes, Equipment, and Employees"));
  TitleLabel->setText(QStringLiteral("Mine Data"));
  RegionCheckB->setVisible(true);
  resize(1260, 740);
  // printList is held as a callable and PrintBtnClick does nothing when it is empty; by default
  // the list goes through the print dialog.
  printList = [this](const ReportDocument& doc) { printReportWithDialog(doc, this); };

  HelpBtn = new QPushButton(QStringLiteral("Help"), HeaderPanel);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  HeaderPanel->layout()->addWidget(HelpBtn);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

  QMenu* tools = new QMenu(QStringLiteral("&Tools"), menuBar());
  tools->setObjectName(QStringLiteral("Tools1"));
  // The Tools menu is placed just before the Help menu inherited from TForm2.
  menuBar()->insertMenu(HelpMenu->menuAction(), tools);
  BaggageCollection1 = tools->addAction(QStringLiteral("&Baggage Collection"));
  BaggageCollection1->setObjectName(QStringLiteral("BaggageCollection1"));
  connect(BaggageCollection1, &QAction::triggered, this, [this] { BaggageCollectionClick(); });
  HelpOnTopic1 = new QAction(QStringLiteral("&Help on Topic"), HelpMenu);
  HelpOnTopic1->setObjectName(QStringLiteral("HelpOnTopic1"));
  // Help on Topic becomes the first Help item. When the menu has no actions, value(0) is null and
  // Qt appends the action instead.
  HelpMenu->insertAction(HelpMenu->actions().value(0), HelpOnTopic1);
  connect(HelpOnTopic1, &QAction::triggered, this, [this] { HelpOnTopicClick(); });
  showTopicOnF1(HelpOnTopic1);

  auto* client = new QHBoxLayout(ClientArea());
  client->setContentsMargins(4, 4, 4, 4);
  // buildOutlook creates OutlookBar, so it must run before the bar is added to the layout.
  buildOutlook(ClientArea());
  client->addWidget(OutlookBar);

  auto* right = new QVBoxLayout;
  client->addLayout(right, 1);
  auto* title = new QHBoxLayout;
  TitleIcon = new QLabel(ClientArea());
  TitleIcon->setObjectName(QStringLiteral("TitleIcon"));
  TitleCaption = new QLabel(ClientArea());
  TitleCaption->setObjectName(QStringLiteral("TitleCaption"));
  QFont big = TitleCaption->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.2);
  TitleCaption->setFont(big);
  title->addWidget(TitleIcon);
  title->addWidget(TitleCaption, 1);
  right->addLayout(title);

  auto* search = new QHBoxLayout;
  SearchIndexLabel = new QLabel(QStringLiteral("Search Index:"), ClientArea());
  IndexCombo = new QComboBox(ClientArea());
  IndexCombo->setObjectName(QStringLiteral("IndexCombo"));
  IndexCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  SearchStringLabel = new QLabel(QStringLiteral("Search String:"), ClientArea());
  SearchEdit = new QLineEdit(ClientArea());
  SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
  RegionCombo = new QComboBox(ClientArea());
  RegionCombo->setObjectName(QStringLiteral("RegionCombo"));
  RegionCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  SelectReportLabel = new QLabel(QStringLiteral("Select Report:"), ClientArea());
  ReportCombo = new QComboBox(ClientArea());
  ReportCombo->setObjectName(QStringLiteral("ReportCombo"));
  ReportCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  PrintBtn = new QPushButton(QStringLiteral("Print"), ClientArea());
  PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
  // Both bars share one row. SetPageMode shows the search half on entry pages and the report half
  // on list pages.
  for (QWidget* w :
       std::initializer_list<QWidget*>{SearchIndexLabel, IndexCombo, SearchStringLabel, SearchEdit,
                                       RegionCombo, SelectReportLabel, ReportCombo, PrintBtn})
    search->addWidget(w);
  search->addStretch();
  right->addLayout(search);
  // activated and textEdited fire only on the user's own actions, so ShowPage filling the combos
  // and RegionChosen setting the search text do not call back into these handlers.
  connect(IndexCombo, &QComboBox::activated, this, [this](int i) { SearchIndexChange(i); });
  connect(SearchEdit, &QLineEdit::textEdited, this,
          [this](const QString& t) { SearchStringChange(t); });
  connect(RegionCombo, &QComboBox::activated, this, [this](int i) { RegionChosen(i); });
  connect(ReportCombo, &QComboBox::activated, this, [this](int i) { ReportViewChange(i); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });

  Notebook = new QStackedWidget(ClientArea());
  Notebook->setObjectName(QStringLiteral("Notebook"));
  // One placeholder per page, named from kPageNames; BindData later gives each its layout and
  // contents.
  for (int p = 0; p < kPageCount; ++p) {
    auto* page = new QWidget(Notebook);
    page->setObjectName(QString::fromLatin1(kPageNames[p]));
    Notebook->addWidget(page);
  }
  right->addWidget(Notebook, 1);
  // These page-indexed tables stay null until BindData builds the pages, so ReportViewChange and
  // the haul copy check for null before use, and eventFilter only compares against the entries.
  Grids.assign(kPageCount, nullptr);
  Navigators.assign(kPageCount, nullptr);
  dateEdits_.assign(kPageCount, nullptr);

  // Creation: entry mode, the first item's title, the first folder.
  TitleCaption->setText(QStringLiteral("Haul Cost Entry"));
  // Shows what OutlookItemClick would show for folder 0, item 0, without switching pages before
  // they exist.
  TitleIcon->setPixmap(style()->standardIcon(folders()[0].icon).pixmap(24, 24));
  // Page 0, the first one added, is current, so this shows the search bar.
  SetPageMode();
}

TMineDataForm::~TMineDataForm() = default;

// Each folder becomes a list in the tool box. A click on an item passes its folder and row to
// OutlookItemClick, and opening a folder goes to OutlookFolderChange.
void TMineDataForm::buildOutlook(QWidget* parent) {
  OutlookBar = new QToolBox(parent);
  OutlookBar->setObjectName(QStringLiteral("OutlookBar"));
  OutlookBar->setFixedWidth(205);
  for (size_t f = 0; f < folders().size(); ++f) {
    const Folder& folder = folders()[f];
    auto* list = new QListWidget(OutlookBar);
    list->setObjectName(QStringLiteral("Outlook%1").arg(f));
    list->setIconSize(QSize(24, 24));
    for (const char* item : folder.items)
      list->addItem(
          new QListWidgetItem(style()->standardIcon(folder.icon), QString::fromLatin1(item)));
    OutlookItems.push_back(list);
    OutlookBar->addItem(list, style()->standardIcon(folder.icon),
                        QString::fromLatin1(folder.caption));
    const int folderIndex = static_cast<int>(f);
    // folderIndex is captured by value, so each list reports its own folder.
    connect(list, &QListWidget::itemClicked, this, [this, list, folderIndex](QListWidgetItem* it) {
      OutlookItemClick(folderIndex, list->row(it));
    });
  }
  connect(OutlookBar, &QToolBox::currentChanged, this, [this](int f) { OutlookFolderChange(f); });
}

// The shared data module. It can be null before it is created, so each caller checks it.
TQuarnelDataForm* TMineDataForm::data() const { return instances().quarnelDataForm(); }

// Both pages of a pair share one entry dataset picked by page / 2, e.g. pages 6 and 7 both give
// PEmployeeT. Returns null without a data module or for a page outside the notebook.
Dataset* TMineDataForm::EntryDataset(int page) const {
  TQuarnelDataForm* m = data();
  if (!m || page < 0 || page >= kPageCount) return nullptr;
  Dataset* const entry[6] = {&m->HaulCostT,  &m->TaxesT,     &m->EquipT,
                             &m->PEmployeeT, &m->SEmployeeT, &m->WagesT};
  return entry[page / 2];
}

// Same mapping for the list datasets, e.g. pages 2 and 3 both give EquipmentDB.
Dataset* TMineDataForm::ListDataset(int page) const {
  TQuarnelDataForm* m = data();
  if (!m || page < 0 || page >= kPageCount) return nullptr;
  Dataset* const list[6] = {&m->HaulCostDB,      &m->TaxesDB,       &m->EquipmentDB,
                            &m->ProductionEmpDB, &m->SalariedEmpDB, &m->WagesDB};
  return list[page / 2];
}

// First page of a folder: twice its number, except Wages at 10, because the Employees folder
// before it holds four pages (6 to 9).
int TMineDataForm::FolderPage(int folder) { return folder == kWagesFolder ? 10 : 2 * folder; }

// Page of an item in its folder, e.g. Employees item 2 (Salaried Employee Entry) is page 6 + 2 =
// 8.
int TMineDataForm::ItemPage(int folder, int item) {
  return folder == kWagesFolder ? 10 + item : 2 * folder + item;
}

// Pages below 6 belong to folder page / 2, pages 6 to 9 to Employees (3), and 10 and above to
// Wages; e.g. page 4 gives 2, page 9 gives 3 and page 11 gives kWagesFolder.
int TMineDataForm::PageFolder(int page) {
  // The "Employees" folder holds four pages, the others two.
  return page < FolderPage(3) ? page / 2 : page < FolderPage(kWagesFolder) ? 3 : kWagesFolder;
}

// Builds every page's contents once, on the first call that finds a data module; later calls
// return at once. It then follows the entry datasets' mode notices and runs ShowPage on the
// current page so that its combos and grid are filled.
void TMineDataForm::BindData() {
  if (bound_ || !data()) return;
  bound_ = true;
  for (int p = 0; p < kPageCount; ++p) {
    QWidget* page = Notebook->widget(p);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(IsEntryPage(p) ? buildEntryPage(p) : buildListPage(p));
  }
  TQuarnelDataForm& m = *data();
  // On the tax entry page (page 2), the dataset mode shows as text and colour in TaxModeLabel;
  // every other entry page colours its grid's highlight. The returned handle is kept in attached_.
  attached_.push_back(m.notices.ShowEditMode.attach([this](Dataset& ds, DatasetState mode) {
    for (int p = 0; p < kPageCount; p += 2) {
      if (EntryDataset(p) != &ds) continue;
      if (p == 2 && TaxModeLabel) {
        TaxModeLabel->setText(mode == DatasetState::Insert ? QStringLiteral("Insert Mode")
                              : mode == DatasetState::Edit ? QStringLiteral("Edit Mode")
                                                           : QStringLiteral("Browse Mode"));
        colorByState(TaxModeLabel, mode);
      } else if (Grids[p]) {
        colorByState(Grids[p], mode, QPalette::Highlight);
      }
    }
  }));
  ShowPage(Notebook->currentIndex());
}

// The left side holds a navigator without a Delete button and a read-only grid. The right side
// holds the pair's bound controls from entryFields. Date fields and the hourly grade name are
// read-only and answer clicks through eventFilter.
QWidget* TMineDataForm::buildEntryPage(int page) {
  const int pair = page / 2;
  Dataset* ds = EntryDataset(page);
  auto* w = new QWidget(Notebook);
  auto* outer = new QHBoxLayout(w);
  outer->setContentsMargins(2, 2, 2, 2);

  auto* left = new QVBoxLayout;
  auto* nav = new DatasetNavigator(w);
  nav->setObjectName(QStringLiteral("Navigator%1").arg(page));
  nav->setVisibleButtons(DatasetNavigator::standardButtons() &
                         ~DatasetNavigator::Buttons(DatasetNavigator::Delete));
  nav->setDataset(ds);
  Navigators[page] = nav;
  left->addWidget(nav);
  DataGrid* grid = listGrid(w, QStringLiteral("Grid%1").arg(page));
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setDataset(ds);
  // The tax grid is narrow beside the tax fields: names only.
  QStringList shown{kPageFields[pair].name};
  // Every grid except the tax grid also shows the key after the name.
  if (pair != 1) shown << kPageFields[pair].key;
  grid->setShownFields(shown);
  grid->setKeepColumnsFitted(true);
  Grids[page] = grid;
  left->addWidget(grid, 1);
  // The tax page gives its fields more room (grid 2 to fields 7, in a scroll area) than the other
  // pages (4 to 5).
  outer->addLayout(left, pair == 1 ? 2 : 4);

  auto* fieldsBox = new QWidget;
  auto* fieldsLayout = new QGridLayout(fieldsBox);
  const std::vector<FieldGroup> groups = entryFields(pair);
  const bool wages = pair == 5;
  const bool taxes = pair == 1;
  // The tax page: mode, legend and copy button on top, name and key on one line, the groups
  // in three columns, so that every field shows at once.
  const int columns = taxes ? 3 : 1;
  int row = taxes ? 1 : 0, column = 0;
  for (const FieldGroup& g : groups) {
    QWidget* holder = fieldsBox;
    QFormLayout* form = nullptr;
    QHBoxLayout* line = nullptr;
    if (g.title) {
      auto* box = new QGroupBox(QString::fromLatin1(g.title), fieldsBox);
      form = new QFormLayout(box);
      form->setVerticalSpacing(3);
      holder = box;
      fieldsLayout->addWidget(box, row, column);
      if (++column == columns) {
        column = 0;
        ++row;
      }
    } else if (taxes) {
      line = new QHBoxLayout;
      fieldsLayout->addLayout(line, row++, 0, 1, columns);
    } else {
      form = new QFormLayout;
      fieldsLayout->addLayout(form, row++, 0, 1, columns);
    }
    // Puts one control into the current holder: after its label on the tax name line, otherwise in
    // the form. A check box carries its own text, so it gets an empty label cell.
    const auto addRow = [&](QWidget* label, QWidget* control) {
      if (line) {
        if (label) line->addWidget(label);
        line->addWidget(control, 1);
      } else if (label) {
        form->addRow(label, control);
      } else {
        form->addRow(QString(), control);
      }
    };
    for (const FieldSpec& f : g.fields) {
      const QString& name = f.field;
      QWidget* control = nullptr;
      DbControl* bound = nullptr;
      // Figure and ReadOnly fields cannot be typed in. Date fields and the hourly GradeName change
      // only through their pickers.
      switch (f.kind) {
        case Kind::Text: {
          auto* e = new DbEdit(holder);
          bound = e;
          control = e;
          break;
        }
        case Kind::Number:
        case Kind::Figure: {
          auto* e = new DbNumberEdit(holder);
          if (f.kind == Kind::Figure) e->setReadOnly(true);
          if (taxes) e->setMaximumWidth(110);
          bound = e;
          control = e;
          break;
        }
        case Kind::ReadOnly:
        case Kind::Date: {
          auto* e = new DbEdit(holder);
          e->setReadOnly(true);
          bound = e;
          control = e;
          if (f.kind == Kind::Date) {
            e->setToolTip(QStringLiteral("Click to pick the date"));
            e->installEventFilter(this);
            // One date edit per entry page; eventFilter reacts only to the one on the current
            // page.
            dateEdits_[page] = e;
          } else if (page == kHourlyEntry && f.field == db::ProductionEmp::GradeName) {
            e->setToolTip(QStringLiteral("Click to pick the wage grade"));
            e->installEventFilter(this);
            gradeEdit_ = e;
          }
          break;
        }
        case Kind::Check: {
          auto* c = new DbCheckBox(QString::fromLatin1(f.label), holder);
          bound = c;
          control = c;
          break;
        }
        case Kind::Life: {
          auto* r = new DbRadioGroup(QString(), holder);
          // Depreciation life is one of these fixed years, and each radio item's data is the year
          // count itself.
          for (int years : {3, 5, 7, 10, 20, 30}) r->addItem(QString::number(years), years);
          bound = r;
          control = r;
          break;
        }
      }
      // Object names join page and field, e.g. page 4 followed by the field name, so no two
      // controls share a name across pages.
      control->setObjectName(QStringLiteral("%1_%2").arg(page).arg(name));
      bound->setDataField(ds, name);
      if (wages) bound->setAutoEdit(false);
      if (f.kind == Kind::Check) {
        addRow(nullptr, control);
      } else {
        auto* label = new QLabel(QString::fromLatin1(f.label), holder);
        // Only tax fields have a use, and their labels get the matching legend colour.
        if (f.use != TaxUse::None) {
          label->setAutoFillBackground(true);
          QPalette pal = label->palette();
          pal.setColor(QPalette::Window, useColor(f.use));
          label->setPalette(pal);
        }
        addRow(label, control);
      }
    }
  }
  // On the haul cost page, the copy button takes the next free row below the form.
  if (pair == 0) {
    MakeCopyOfHaulCost = new QPushButton(QStringLiteral("Make Copy of Haul Cost"), fieldsBox);
    MakeCopyOfHaulCost->setObjectName(QStringLiteral("MakeCopyOfHaulCost"));
    connect(MakeCopyOfHaulCost, &QPushButton::clicked, this, [this] { MakeCopyOfHaulCostClick(); });
    fieldsLayout->addWidget(MakeCopyOfHaulCost, row++, 0, Qt::AlignLeft);
  }
  // On the tax page, row 0, left free by the field loop, holds the mode label, the colour legend
  // and the copy button across all columns.
  if (pair == 1) {
    auto* legend = new QHBoxLayout;
    TaxModeLabel = new QLabel(QStringLiteral("Browse Mode"), fieldsBox);
    TaxModeLabel->setObjectName(QStringLiteral("TaxModeLabel"));
    TaxModeLabel->setAutoFillBackground(true);
    legend->addWidget(TaxModeLabel);
    for (auto [text, use] : {std::pair{"Taxes used only by DCF", TaxUse::Dcf},
                             std::pair{"Both DCF and Res. Area Taxes", TaxUse::Both},
                             std::pair{"Res. Area Tax", TaxUse::Area}}) {
      auto* l = new QLabel(QString::fromLatin1(text), fieldsBox);
      l->setAutoFillBackground(true);
      QPalette pal = l->palette();
      pal.setColor(QPalette::Window, useColor(use));
      l->setPalette(pal);
      l->setMargin(3);
      legend->addWidget(l);
    }
    legend->addStretch();
    MakeCopyOfTaxTable =
        new QPushButton(QStringLiteral("Make Copy of Tax Selected Tax Table"), fieldsBox);
    MakeCopyOfTaxTable->setObjectName(QStringLiteral("MakeCopyOfTaxTable"));
    connect(MakeCopyOfTaxTable, &QPushButton::clicked, this, [this] { MakeCopyOfTaxTableClick(); });
    legend->addWidget(MakeCopyOfTaxTable);
    fieldsLayout->addLayout(legend, 0, 0, 1, columns);
  }
  // Spare height goes to this row. On one-column pages it is the first empty row below the fields,
  // so the fields stay at the top.
  fieldsLayout->setRowStretch(row, 1);
  if (pair == 1) {
    auto* scroll = new QScrollArea(w);
    scroll->setWidget(fieldsBox);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 7);
  } else {
    outer->addWidget(fieldsBox, 5);
  }
  return w;
}

// A list page is just a grid on the pair's list dataset, opened with the first view's columns.
QWidget* TMineDataForm::buildListPage(int page) {
  DataGrid* grid = listGrid(Notebook, QStringLiteral("Grid%1").arg(page));
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setDataset(ListDataset(page));
  grid->setShownFields(ListColumns(page, 0));
  grid->setKeepColumnsFitted(true);
  Grids[page] = grid;
  return grid;
}

// Names of the pair's views for the report combo, e.g. four for the tax pages.
QStringList TMineDataForm::ListViews(int page) {
  QStringList out;
  for (const ListView& v : listViews(page / 2)) out << QString::fromLatin1(v.name);
  return out;
}

// Columns of one view; a view outside the pair's list gives an empty list.
QStringList TMineDataForm::ListColumns(int page, int view) {
  const std::vector<ListView>& views = listViews(page / 2);
  QStringList out;
  if (view < 0 || view >= static_cast<int>(views.size())) return out;
  for (const QString& c : views[static_cast<size_t>(view)].columns) out << c;
  return out;
}

// An empty combo gives -1, which is read here as the first view.
int TMineDataForm::ReportView() const { return std::max(0, ReportCombo->currentIndex()); }

int TMineDataForm::ActivePage() const { return Notebook->currentIndex(); }

// ---------------------------------------------------------------------------------------
// Look-out bar, pages and the search bar

void TMineDataForm::OutlookFolderChange(int folder) {
  // -1 arrives when the tool box has no current folder.
  if (folder < 0) return;
  // The title follows the page: the folder's first item.
  OutlookItemClick(folder, 0);
}

// An out-of-range folder or item does nothing. Otherwise the page switches, then the title text
// and icon follow the item and its folder.
void TMineDataForm::OutlookItemClick(int folder, int item) {
  if (folder < 0 || folder >= static_cast<int>(folders().size())) return;
  const Folder& f = folders()[static_cast<size_t>(folder)];
  if (item < 0 || item >= static_cast<int>(f.items.size())) return;
  ShowPage(ItemPage(folder, item));
  TitleCaption->setText(QString::fromLatin1(f.items[static_cast<size_t>(item)]));
  TitleIcon->setPixmap(style()->standardIcon(f.icon).pixmap(24, 24));
}

// Brings the window up on a given page and keeps the bar, the list selection and the title in step
// with it.
void TMineDataForm::ShowOnPage(int page) {
  if (page < 0 || page >= kPageCount) return;
  const int folder = PageFolder(page);
  const int item = PageItem(page);
  {
    // Opening the folder would show its first item on the way.
    const QSignalBlocker quiet(OutlookBar);
    OutlookBar->setCurrentIndex(folder);
  }
  // Selecting the row marks the item as if it had been clicked; OutlookItemClick then switches the
  // page and the title.
  OutlookItems[static_cast<size_t>(folder)]->setCurrentRow(item);
  OutlookItemClick(folder, item);
  show();
  raise();
  activateWindow();
}

// Switches the notebook and the bars. Once the pages are built, it resets an entry page's search
// bar or refreshes a list page and its views. Moving to a different page posts the pending edits
// of the entry datasets.
void TMineDataForm::ShowPage(int page) {
  if (page < 0 || page >= kPageCount) return;
  // Read before the switch, because after setCurrentIndex the two would always be equal.
  const bool changed = Notebook->currentIndex() != page;
  Notebook->setCurrentIndex(page);
  SetPageMode();
  // Before BindData the pages are empty and there is nothing to list in the combos.
  if (!bound_) return;
  if (IsEntryPage(page)) {
    IndexCombo->clear();
    IndexCombo->addItems(indexNames(page));
    Dataset* ds = EntryDataset(page);
    // The combo starts on the dataset's current index field, matched without regard to case; an
    // unlisted index, or none, selects the key (entry 0). Setting the index does not emit
    // activated, so the dataset's order is left as it is.
    const int current = ds ? IndexCombo->findText(ds->indexFieldNames(), Qt::MatchFixedString) : -1;
    IndexCombo->setCurrentIndex(std::max(0, current));
    SearchEdit->clear();
    RegionCombo->setVisible(
        IndexCombo->currentText().compare(db::Taxes::RegionID, Qt::CaseInsensitive) == 0);
  } else {
    // A list page re-reads its dataset each time it is shown. A failure is shown, and the page
    // switches anyway.
    if (Dataset* list = ListDataset(page); list && list->active()) {
      try {
        list->refresh();
      } catch (const std::exception& e) {
        prompts().error(QString::fromUtf8(e.what()));
      }
    }
    ReportCombo->clear();
    ReportCombo->addItems(ListViews(page));
    ReportCombo->setCurrentIndex(0);
    // Called directly because setCurrentIndex does not emit activated; this puts the first view's
    // columns on the grid.
    ReportViewChange(0);
  }
  if (changed) PostPendingEdits();
}

// Search orders of an entry page, in this order: its key, its name and RegionID. Entry 0 is what
// ShowPage falls back to.
QStringList TMineDataForm::indexNames(int page) const {
  const PageFields& f = kPageFields[page / 2];
  return {f.key, f.name, db::Taxes::RegionID};
}

// Entry pages show the search half of the bar and list pages the report half. The region combo
// also needs RegionID to be the chosen index. A notebook with no current page counts as page 0.
void TMineDataForm::SetPageMode() {
  const bool entry = IsEntryPage(std::max(0, Notebook->currentIndex()));
  for (QWidget* w :
       std::initializer_list<QWidget*>{SearchIndexLabel, IndexCombo, SearchStringLabel, SearchEdit})
    w->setVisible(entry);
  for (QWidget* w : std::initializer_list<QWidget*>{SelectReportLabel, ReportCombo, PrintBtn})
    w->setVisible(!entry);
  RegionCombo->setVisible(
      entry && IndexCombo->currentText().compare(db::Taxes::RegionID, Qt::CaseInsensitive) == 0);
}

// Sets the entry dataset's order to the chosen field. The region list is shown and refilled only
// when that field is RegionID.
void TMineDataForm::SearchIndexChange(int index) {
  Dataset* ds = EntryDataset(ActivePage());
  if (!ds || !IsEntryPage(ActivePage()) || index < 0) return;
  const QString name = IndexCombo->itemText(index);
  runShowingErrors([&] { ds->setIndexFieldNames(name); });
  RegionCombo->setVisible(name.compare(db::Taxes::RegionID, Qt::CaseInsensitive) == 0);
  if (!RegionCombo->isHidden()) FillRegionList();
}

// Incremental search: each edit moves the entry dataset to the nearest record on its current index
// field. For a numeric field the text must be a whole number, e.g. " 12 " searches 12 while "12a"
// or "1.5" is ignored. Empty text or no index does nothing.
void TMineDataForm::SearchStringChange(const QString& text) {
  Dataset* ds = EntryDataset(ActivePage());
  if (!ds || !ds->active() || text.isEmpty() || ds->indexFieldNames().isEmpty()) return;
  const Field* f = ds->findField(ds->indexFieldNames());
  if (!f) return;
  QVariant value = text;
  if (isNumericType(f->dataType())) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok) return;  // only whole numbers lead anywhere in a key order
    value = n;
  }
  // A refused pending value stops the search and leaves the record where it is.
  if (!commitPendingEdits(*ds)) return;
  runShowingErrors([&] { ds->findNearest({value}); });
}

// Refills the region combo and RegionKeys side by side, so combo row i has key RegionKeys[i]. Both
// are cleared first, so an inactive region table or a failed refresh leaves them empty rather than
// holding old entries.
void TMineDataForm::FillRegionList() {
  RegionCombo->clear();
  RegionKeys.clear();
  TQuarnelDataForm* m = data();
  if (!m || !m->RegionT.active()) return;
  Dataset& regions = m->RegionT;
  if (!runShowingErrors([&] { regions.refresh(); })) return;
  regions.forEachRow([&] {
    RegionCombo->addItem(text(regions, db::Region::RegionName));
    RegionKeys.push_back(integer(regions, db::Region::RegionID));
  });
}

// Picking a region searches as if its key had been typed; e.g. a row whose key is 7 puts "7" in
// the search edit and moves to the nearest RegionID 7. setText does not emit textEdited, so the
// search is called here.
void TMineDataForm::RegionChosen(int index) {
  if (index < 0 || index >= static_cast<int>(RegionKeys.size())) return;
  const QString key = QString::number(RegionKeys[static_cast<size_t>(index)]);
  SearchEdit->setText(key);
  SearchStringChange(key);
}

// Only a list page that has a grid takes the view's columns; a -1 index shows the first view.
void TMineDataForm::ReportViewChange(int index) {
  const int page = ActivePage();
  if (IsEntryPage(page) || !Grids[page]) return;
  Grids[page]->setShownFields(ListColumns(page, std::max(0, index)));
}

// ---------------------------------------------------------------------------------------
// Lists

ReportDocument TMineDataForm::ListDocument(int page, int view) const {
  Dataset* ds = ListDataset(page | 1);
  const QStringList names = ListColumns(page | 1, view);
  std::vector<ListColumn> columns;
  std::vector<QStringList> rows;
  std::vector<const Field*> fields;
  if (ds && ds->active()) {
    for (const QString& n : names) {
      const Field* f = ds->findField(n);
      fields.push_back(f);
      const bool number = f && isNumericType(f->dataType());
      QString heading = f ? f->displayLabel().trimmed() : QString();
      if (heading.endsWith(QLatin1Char(':'))) heading.chop(1);
      columns.push_back({heading.isEmpty() ? n : heading, number});
    }
    ds->forEachRow([&] {
      QStringList cells;
      for (const Field* f : fields) cells << (f ? f->displayText() : QString());
      rows.push_back(cells);
    });
  }
  // The title reads, e.g., "Equipment Report -- Default"; value(view) gives an empty view name
  // when view is out of range.
  const QString title = QString::fromLatin1(kPageNames[page | 1]) + QStringLiteral(" -- ") +
                        ListViews(page | 1).value(view);
  return listReport(title, columns, rows);
}

// Printing applies only to list pages and uses the view chosen in the report combo.
void TMineDataForm::PrintBtnClick() {
  const int page = ActivePage();
  if (IsEntryPage(page) || !printList) return;
  printList(ListDocument(page, ReportView()));
}

// ---------------------------------------------------------------------------------------
// Commands

void TMineDataForm::HelpBtnClick() { prompts().information(message("HELP1")); }

// The help context is built from the page number; -1 (no page) is sent as 0.
void TMineDataForm::HelpOnTopicClick() {
  helpService().showContext(HelpContext(std::max(0, ActivePage())));
}

// The clean-up window lives on the stack for the modal call and is gone when it returns.
void TMineDataForm::BaggageCollectionClick() {
  TMDGarbageForm cleanup(this);
  execModal(cleanup);
}

bool TMineDataForm::eventFilter(QObject* watched, QEvent* e) {
  // A click opens the picker once its button is let go. A double click (press, release, press,
  // double click, release) opens it once too: its last release is passed over.
  if (e->type() == QEvent::MouseButtonPress) endingDoubleClick_ = false;
  if (e->type() == QEvent::MouseButtonDblClick) endingDoubleClick_ = true;
  if (e->type() == QEvent::MouseButtonRelease && !std::exchange(endingDoubleClick_, false)) {
    const int page = ActivePage();
    // Only the current page's date edit answers, so the date edits of hidden pages never open the
    // calendar.
    if (page >= 0 && watched == dateEdits_[static_cast<size_t>(page)]) UpDateDateClick();
    if (watched == gradeEdit_ && gradeEdit_) GradeNameClick();
  }
  // Events always go on to TForm2, so the edits still get their clicks.
  return TForm2::eventFilter(watched, e);
}

// Lets the user set the record's date of information with the shared calendar, positioned from
// this window's x and y. A null field leaves the calendar's date as it is. The date is written
// only when the picker is accepted, after any pending edit has been committed, and is posted at
// once; errors are shown.
void TMineDataForm::UpDateDateClick() {
  Dataset* ds = EntryDataset(ActivePage());
  TCalendarForm* picker = instances().calendarForm();
  if (!ds || !ds->active() || ds->isEmpty() || !picker) return;
  picker->SetLeftBeside(x());
  picker->SetTopBelow(y());
  // The field of the page's table, in the order of EntryDataset.
  const FieldName dates[6] = {db::HaulCost::UpDateDate,    db::Taxes::UpDateDate,
                              db::Equipment::UpDateDate,   db::ProductionEmp::UpDateDate,
                              db::SalariedEmp::UpDateDate, db::Wages::UpDateDate};
  // ActivePage() / 2 picks the table's own date field, e.g. page 8 (salaried entry) gives
  // db::SalariedEmp::UpDateDate.
  const FieldName updated = dates[ActivePage() / 2];
  if (!isNull(*ds, updated)) picker->SetDate((*ds)[updated].asDate());
  if (execModal(*picker) != QDialog::Accepted) return;
  const QDate date = picker->GetDate();
  if (!commitPendingEdits(*ds)) return;
  runShowingErrors([&] {
    // The record may already be in edit; edit() is called only when it is not.
    if (!editing(*ds)) ds->edit();
    (*ds)[updated].setAsDate(date);
    ds->post();
  });
}

// The hourly category's wage grade, chosen from the wages (of the Setup window's region).
void TMineDataForm::GradeNameClick() {
  // Configures the shared select form to list wage grades, with PEmployeeT as its Target, WagesID
  // as its key field and the category's present WagesID as the starting key.
  TTaxHaulMMSelectForm* picker = instances().taxHaulMMSelectForm();
  if (!picker || !data()) return;
  Dataset& target = data()->PEmployeeT;
  if (!target.active() || target.isEmpty()) return;
  const int region = appState().wagesRegion;
  picker->TableName = db::Wages::table;
  picker->Heading = QStringLiteral("Select Wage for Employee");
  picker->KeyField = db::ProductionEmp::WagesID;
  picker->DisplayField = db::Wages::GradeName;
  picker->FilterText = QStringLiteral("%1 = %2").arg(db::Wages::RegionID).arg(region);
  // UseFilter is false when appState().wagesRegion is 1; the filter text is set either way.
  picker->UseFilter = region != 1;
  picker->CurrentKey = integer(target, db::ProductionEmp::WagesID);
  picker->Target = &target;
  picker->move(x(), y());
  execModal(*picker);
}

// Appends a copy of the current haul cost. Any edit is posted first, the six fields are read from
// the current record before append(), and HaulID is not among them. A failure anywhere in the step
// is shown.
void TMineDataForm::MakeCopyOfHaulCostClick() {
  TQuarnelDataForm* m = data();
  if (!m || !m->HaulCostT.active() || m->HaulCostT.isEmpty()) return;
  Dataset& ds = m->HaulCostT;
  if (!commitPendingEdits(ds)) return;
  runShowingErrors([&] {
    if (editing(ds)) ds.post();
    const FieldName copied[] = {db::HaulCost::RegionID,  db::HaulCost::HaulName,
                                db::HaulCost::FixedCost, db::HaulCost::VarCost,
                                db::HaulCost::Distance,  db::HaulCost::UpDateDate};
    std::vector<QVariant> values;
    for (const FieldName f : copied) values.push_back(ds[f].value());
    ds.append();
    for (size_t i = 0; i < values.size(); ++i) ds[copied[i]].setValue(values[i]);
    ds.post();
  });
  // Repaints the haul grid so that the new row shows.
  if (Grids[0]) Grids[0]->viewport()->update();
}

// Like the haul copy, but with every stored field. Calculated fields and TaxID are left out,
// matched by name without regard to case. Values keep their types, e.g. a percentage is copied as
// a number, not as its displayed text.
void TMineDataForm::MakeCopyOfTaxTableClick() {
  TQuarnelDataForm* m = data();
  if (!m || !m->TaxesT.active() || m->TaxesT.isEmpty()) return;
  Dataset& ds = m->TaxesT;
  if (!commitPendingEdits(ds)) return;
  runShowingErrors([&] {
    if (editing(ds)) ds.post();
    // Every stored field but the key, with its typed value (no round trip through text).
    std::vector<std::pair<QString, QVariant>> values;
    for (int i = 0; i < ds.fieldCount(); ++i) {
      const Field& f = ds.field(i);
      if (f.isCalculated() || f.fieldName().compare(db::Taxes::TaxID, Qt::CaseInsensitive) == 0)
        continue;
      values.emplace_back(f.fieldName(), f.value());
    }
    ds.append();
    for (const auto& [name, value] : values) ds[name].setValue(value);
    ds.post();
  });
}

// Commits and posts the pending edits of all six entry datasets. Inactive ones are skipped, and a
// failed post on one is shown without stopping the rest.
void TMineDataForm::PostPendingEdits() {
  TQuarnelDataForm* m = data();
  if (!m) return;
  for (Dataset* ds : {static_cast<Dataset*>(&m->HaulCostT), static_cast<Dataset*>(&m->TaxesT),
                      static_cast<Dataset*>(&m->EquipT), static_cast<Dataset*>(&m->PEmployeeT),
                      static_cast<Dataset*>(&m->SEmployeeT), static_cast<Dataset*>(&m->WagesT)}) {
    // A value refused keeps its record in the edit, with the rest typed.
    if (!ds->active() || !commitPendingEdits(*ds)) continue;
    // Only a record still in edit after the commit is posted.
    if (editing(*ds)) runShowingErrors([ds] { ds->post(); });
  }
}

// ---------------------------------------------------------------------------------------
// Showing, activation, closing

void TMineDataForm::restorePlacement() {
  restoreFormPosition(*this, QString::fromLatin1(kPositionName));
}

void TMineDataForm::savePlacement() { saveFormPosition(*this, QString::fromLatin1(kPositionName)); }

// The position is restored on the first show only, so later shows keep where the user left the
// window. BindData runs on every show but builds only once.
void TMineDataForm::showEvent(QShowEvent* e) {
  if (!placed_) {
    placed_ = true;
    restorePlacement();
  }
  BindData();
  TForm2::showEvent(e);
}

// Gaining activation refills the region list. Losing it posts pending edits with a QuietRefusals
// guard in scope and stores the position. Activation changes while the window is hidden are
// ignored.
void TMineDataForm::changeEvent(QEvent* e) {
  TForm2::changeEvent(e);
  if (e->type() != QEvent::ActivationChange || !isVisible()) return;
  if (isActiveWindow()) {
    FillRegionList();
  } else {
    const QuietRefusals quiet;
    PostPendingEdits();
    savePlacement();
  }
}

// Pending edits are posted and the position stored before TForm2 handles the close.
void TMineDataForm::closeEvent(QCloseEvent* e) {
  PostPendingEdits();
  savePlacement();
  TForm2::closeEvent(e);
}

}  // namespace quarnel
