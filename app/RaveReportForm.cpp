/*
 * Runs the "Reports" window, whose three pages (mine model, project/seam and DCF) show read-only
 * lists over the data modules' datasets; Bind builds those lists and Unbind removes them. Each
 * command first checks that no refused value is held (and, on the DCF page, that areas exist),
 * then prints through runMinimised, which minimises the window for the run and restores it
 * afterwards. The project/seam report validates and recalculates the areas while painting progress
 * in the status bar, reopens AreaQ from an SQL file while keeping its filter, and runs TSeamCalcu
 * into either the summary template or the project report. The cost type is stored in the registry
 * and mirrored in appState. Activation restores placement and filter status; deactivation rereads
 * the datasets unless a report is running.
 */
#include "app/RaveReportForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>
#include <exception>

#include "app/AppInstances.h"
#include "app/CalcErrorForm.h"
#include "app/EndUserReportForm.h"
#include "app/MainForm.h"
#include "app/ModalWindow.h"
#include "app/OptionsForms.h"
#include "app/ProjectForm.h"
#include "app/Registry.h"
#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseTables.h"
#include "data/FormPosition.h"
#include "data/Globals.h"
#include "data/Messages.h"
#include "data/MineModelPurge.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/SeamCalcu.h"
#include "platform/Database.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "reports/ChartingForm.h"
#include "reports/DCFCalForm.h"
#include "reports/DCFReportLogForm.h"
#include "reports/DCFReportsForm.h"
#include "reports/DCFTonsByPrice.h"
#include "reports/MMReport.h"
#include "reports/ReportPreparation.h"
#include "reports/ReportPrjForm.h"
#include "reports/SummarySetupForm.h"
#include "reports/TemplateReport.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/DbFields.h"
#include "widgets/StatusPanels.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// The area a walk is at, painted at most every 100 ms: a paint at every area took longer than
// the area's check. flush() shows the last area when the walk ends; a seam's name is shown
// after the areas before it, so what stays is the walk's last step.
class AreaProgressPainter {
 public:
  // The bar is held by reference, so a painter must not outlive its status bar; prefix goes in
  // front of the area id in the busy panel.
  AreaProgressPainter(StatusPanels& bar, QString prefix) : bar_(bar), prefix_(std::move(prefix)) {}
  // Only the latest count and id are kept; a paint happens on the first area (timer not started)
  // or once 100 ms have passed. Areas at 0, 40, 90 and 130 ms paint at 0 and 130; the values at 40
  // and 90 are overwritten unseen.
  void area(int count, const QString& id) {
    count_ = count;
    id_ = id;
    pending_ = true;
    if (!shown_.isValid() || shown_.elapsed() >= 100) flush();
  }
  // Pending area text is painted first, so the seam's name then replaces it in the busy panel; the
  // timer is not restarted here.
  void seam(const QString& name) {
    flush();
    bar_.setText(TRaveReportForm::BusyPanel, name);
  }
  // Does nothing when nothing is pending, so a second flush paints nothing again; painting
  // restarts the 100 ms timer.
  void flush() {
    if (!pending_) return;
    pending_ = false;
    bar_.setText(TRaveReportForm::CountPanel, QStringLiteral("Number of Records: %1").arg(count_));
    bar_.setText(TRaveReportForm::BusyPanel, prefix_ + id_);
    bar_.repaint();
    shown_.start();
  }

 private:
  StatusPanels& bar_;
  QString prefix_;
  // Invalid until the first flush, which is what lets the first area paint at once.
  QElapsedTimer shown_;
  int count_ = 0;
  QString id_;
  // True from an area that was stored without painting until the next flush.
  bool pending_ = false;
};
// Key under which saveFormPosition and restoreFormPosition keep this window's placement.
const QString kPositionName = QStringLiteral("RaveReportForm");
// Help on page n is the topic kFirstPageHelp + n.
constexpr int kFirstPageHelp = 20;

// The cost type kept in the registry: 0 "Cash Cost", 1 "Yearly Cost".
int storedCostType() {
  const RegistryKey state(RegistryRoot::CurrentUser, QString::fromLatin1(kRaveReportFormStateKey));
  // Any stored value but 1, or none at all, reads as 0, so the result is always 0 or 1.
  return state.value(QStringLiteral("CostTypeRG.ItemIndex"), 0).toInt() == 1 ? 1 : 0;
}

// The same 0/1 mapping as the radio buttons: anything other than 1 names the cash cost.
QString costTypeName(int item) {
  return item == 1 ? QStringLiteral("Yearly Cost") : QStringLiteral("Cash Cost");
}

QLineEdit* titleEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  // Report titles and sub-titles are limited to 50 characters.
  e->setMaxLength(50);
  return e;
}

// Shows a window modally; a dialog runs its own loop.
void showModally(QWidget* w) {
  // A window the instances registry did not supply (null) is ignored.
  if (!w) return;
  if (auto* dialog = qobject_cast<QDialog*>(w)) {
    execModal(*dialog);
    return;
  }
  // A plain window is made application-modal and shown, and this returns at once without waiting
  // for it to close.
  w->setWindowModality(Qt::ApplicationModal);
  w->show();
  w->raise();
}

QString sqlText(const QString& file) {
  // The file name is appended directly to the SQL folder path.
  QFile f(appFolders().SqlFolder + file);
  // A missing or unreadable file throws, with the file name and reason; PrintProjectSeamReport
  // catches this and shows it after clearing the filter.
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()).toStdString());
  return QString::fromUtf8(f.readAll());
}

// A captioned box that the list of a dataset goes into when the window is bound.
QGroupBox* listBox(QWidget* page, const char* caption, const char* name) {
  // Bind finds the box by this object name and adds its grid and navigator to this layout.
  auto* g = new QGroupBox(QString::fromLatin1(caption), page);
  g->setObjectName(QString::fromLatin1(name));
  new QVBoxLayout(g);
  return g;
}

// A null edit, or text that does not parse as a number, gives the fallback: " 0.75 " gives 0.75,
// while "" or "abc" with fallback 0.5 gives 0.5.
double editNumber(const QLineEdit* e, double fallback) {
  bool ok = false;
  const double v = e ? e->text().trimmed().toDouble(&ok) : 0;
  return ok ? v : fallback;
}

}  // namespace

TRaveReportForm::TRaveReportForm(QWidget* parent) : TForm2(parent) {
  setObjectName(QStringLiteral("RaveReportForm"));
  // Closing the database closes a visible window; the attachment lives in databaseClosing_.
  databaseClosing_ = databaseNotices().Closing.attach([this] {
    if (isVisible()) close();
  });
  setWindowTitle(QStringLiteral("Reports"));
  TitleLabel->setText(QStringLiteral("Reports"));
  // The summary template's labels ppLabel2 to ppLabel5 are read at print time, so they show the
  // title edits and captions as they are when a print runs.
  summaryReport_ = std::make_unique<TemplateReport>();
  summaryReport_->PreviewParent = this;
  summaryReport_->SetLabelHandler(QStringLiteral("ppLabel2"), [this] { return Edit3->text(); });
  summaryReport_->SetLabelHandler(QStringLiteral("ppLabel3"), [this] { return Edit4->text(); });
  summaryReport_->SetLabelHandler(QStringLiteral("ppLabel4"), [this] { return SummaryCaption; });
  summaryReport_->SetLabelHandler(QStringLiteral("ppLabel5"), [this] { return SummarySubCaption; });

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(6, 6, 6, 6);
  PageControl1 = new QTabWidget(ClientArea());
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->addTab(buildMineModelPage(), QStringLiteral("Mine Model Reports"));
  PageControl1->addTab(buildProjectSeamPage(), QStringLiteral("Project/Seam Report"));
  PageControl1->addTab(buildDCFPage(), QStringLiteral("DCF Reports"));
  layout->addWidget(PageControl1);
  // Switching pages changes which area dataset the status bar counts, so the filter status is
  // redrawn.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ShowFilterStatus(); });
  buildMenu();
  ReportsMenu->setEnabled(false);

  // Sets the buttons, appState and the note from the registry without writing back; only a click
  // stores a value.
  showCostType(storedCostType());
  calcErrorIndicators().registerButton(fcShapeBtn4);
  calcErrorIndicators().registerButton(ReportErrorBtn);
  // Borrows the project window's recalculation and gives false when there is no project window;
  // RecalculateReportAreas calls it for each area.
  RecalculateAreaCost = [] {
    TProjectForm* projects = instances().projectForm();
    return projects && projects->RecalculateAreaCost();
  };
  // Does nothing before Bind, since mine_ is null until then.
  PurgeBlankCrewAndEquipmentRows = [this] {
    if (mine_) quarnel::PurgeBlankCrewAndEquipmentRows(*mine_);
  };
  // Called by runFilterDialog on AreaQ or AreaT after the old filter was cleared.
  FilterDialog = [this](Dataset& areas) {
    return TDCFCalForm::RunAreaReportFilterDialog(areas, this);
  };
  resize(1040, 640);
}

// Unbinding here lets the views go of their datasets before the window's widgets are destroyed.
TRaveReportForm::~TRaveReportForm() { Unbind(); }

void TRaveReportForm::Unbind() {
  // Attachments go first, so an AreaT scroll cannot call into the window while its views are being
  // removed.
  attached_.clear();
  for (DataGrid* g : Grids) g->setDataset(nullptr);
  Grids.clear();
  for (QWidget* w : bound_) {
    // Navigators and check boxes are detached from their datasets before they are deleted;
    // resetting mine_ afterwards lets Bind run again.
    if (auto* nav = qobject_cast<DatasetNavigator*>(w)) nav->setDataset(nullptr);
    if (auto* box = qobject_cast<DbCheckBox*>(w)) box->setDataField(nullptr, {});
    delete w;
  }
  bound_.clear();
  summaryReport_->Pipelines = {};
  mine_ = nullptr;
  project_ = nullptr;
}

// Connects a click to a member with no arguments; commands that return a value or take one are
// connected by hand instead.
QPushButton* TRaveReportForm::button(QWidget* parent, const QString& caption,
                                     void (TRaveReportForm::*handler)()) {
  auto* b = new QPushButton(caption, parent);
  connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  return b;
}

QWidget* TRaveReportForm::buildMineModelPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  // The mine model list spans rows 0 to 5 of column 0; steps 2 to 5 stack in column 1.
  grid->addWidget(listBox(page, "1. Select Mine Model:", "MineModelList"), 0, 0, 6, 1);
  grid->addWidget(new QLabel(QStringLiteral("2.  Enter Report Title:"), page), 0, 1);
  Edit1 = titleEdit(page, "Edit1");
  grid->addWidget(Edit1, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("3. Enter Report Sub-Title:"), page), 2, 1);
  Edit2 = titleEdit(page, "Edit2");
  grid->addWidget(Edit2, 3, 1);
  CostTypeRG = new QGroupBox(QStringLiteral("4. Cost Type"), page);
  CostTypeRG->setObjectName(QStringLiteral("CostTypeRG"));
  auto* types = new QVBoxLayout(CostTypeRG);
  CashCostBtn = new QRadioButton(QStringLiteral("Cash Cost"), CostTypeRG);
  YearlyCostBtn = new QRadioButton(QStringLiteral("Yearly Cost"), CostTypeRG);
  types->addWidget(CashCostBtn);
  types->addWidget(YearlyCostBtn);
  // Clicks go to setCostType, which stores the choice in the registry as well as showing it.
  connect(CashCostBtn, &QRadioButton::clicked, this, [this] { setCostType(0); });
  connect(YearlyCostBtn, &QRadioButton::clicked, this, [this] { setCostType(1); });
  grid->addWidget(CostTypeRG, 4, 1);
  auto* print = new QGroupBox(QStringLiteral("5. Click Print/Review Report Button"), page);
  auto* printLayout = new QHBoxLayout(print);
  printLayout->addWidget(
      button(print, QStringLiteral("Print/Review Report"), &TRaveReportForm::PrintMineModelClick));
  // This button and ReportErrorBtn open the same error window; both are registered with
  // calcErrorIndicators in the constructor.
  fcShapeBtn4 = new QPushButton(QStringLiteral("Mine Model Calculation Error Log"), print);
  fcShapeBtn4->setObjectName(QStringLiteral("fcShapeBtn4"));
  connect(fcShapeBtn4, &QPushButton::clicked, this,
          [] { showModally(instances().mineModelCalErrorForm()); });
  printLayout->addWidget(fcShapeBtn4);
  grid->addWidget(print, 5, 1);
  CostTypeNote = new QLabel(page);
  CostTypeNote->setObjectName(QStringLiteral("CostTypeNote"));
  grid->addWidget(CostTypeNote, 6, 0, 1, 2);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);
  return page;
}

QWidget* TRaveReportForm::buildProjectSeamPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  const auto box = [page](const char* caption, const char* name) {
    return listBox(page, caption, name);
  };
  grid->addWidget(box("1. Select Project.", "ProjectList1"), 0, 0, 2, 1);
  grid->addWidget(box("2.  Select Seam (if you want a seam report):", "SeamList1"), 2, 0, 3, 1);
  auto* titles = new QGroupBox(page);
  auto* t = new QVBoxLayout(titles);
  t->addWidget(new QLabel(QStringLiteral("3.  Enter Report Title:"), titles));
  Edit3 = titleEdit(titles, "Edit3");
  t->addWidget(Edit3);
  t->addWidget(new QLabel(QStringLiteral("4. Enter Report Sub-Title:"), titles));
  Edit4 = titleEdit(titles, "Edit4");
  t->addWidget(Edit4);
  SeamReportCB = new QCheckBox(QStringLiteral("5. Calculate Seam Report."), titles);
  SeamReportCB->setObjectName(QStringLiteral("SeamReportCB"));
  t->addWidget(SeamReportCB);
  grid->addWidget(titles, 0, 1);
  grid->addWidget(
      box("6.  For Recoverable Tons Cost Summary Report, Select Summary Format:", "SummaryList1"),
      1, 1);
  auto* options = new QGroupBox(page);
  auto* o = new QVBoxLayout(options);
  ReCalMMCB = new QCheckBox(QStringLiteral("7. Re-calculate Mine Models."), options);
  ReCalMMCB->setObjectName(QStringLiteral("ReCalMMCB"));
  // Checked by default; its state is passed to RecalculateReportAreas as whether the mine models
  // are recalculated.
  ReCalMMCB->setChecked(true);
  o->addWidget(ReCalMMCB);
  auto* quality = new QGroupBox(QStringLiteral("8. Quality From:"), options);
  quality->setObjectName(QStringLiteral("QualityFromRG"));
  auto* q = new QHBoxLayout(quality);
  QualityFromSeamBtn = new QRadioButton(QStringLiteral("From Seam Table"), quality);
  QualityFromAreaBtn = new QRadioButton(QStringLiteral("From An Area"), quality);
  // Seam table by default; QualityFromAreaBtn sets calc.QualityFromArea in PrintProjectSeamReport.
  QualityFromSeamBtn->setChecked(true);
  q->addWidget(QualityFromSeamBtn);
  q->addWidget(QualityFromAreaBtn);
  o->addWidget(quality);
  o->addWidget(button(options, QStringLiteral("9.  Set Filter for Report"),
                      &TRaveReportForm::SetReportFilterClick));
  o->addWidget(button(options, QStringLiteral("10. Click Print/Review Report Button"),
                      &TRaveReportForm::PrintProjectSeamReportClick));
  // The three "10." buttons are alternatives: the plain report, or a summary without or with the
  // at-or-above-price rule.
  o->addWidget(button(options, QStringLiteral("10. Recoverable Tons Cost Summary"),
                      &TRaveReportForm::TonsCostSummaryClick));
  o->addWidget(button(options, QStringLiteral("10. Recoverable Cost Summary at or Above Price"),
                      &TRaveReportForm::TonsAtOrAboveClick));
  auto* errors = new QGroupBox(QStringLiteral("Report Errors"), options);
  auto* e = new QVBoxLayout(errors);
  ReportErrorBtn = new QPushButton(QStringLiteral("Show Report Error Log"), errors);
  ReportErrorBtn->setObjectName(QStringLiteral("ReportErrorBtn"));
  connect(ReportErrorBtn, &QPushButton::clicked, this,
          [] { showModally(instances().mineModelCalErrorForm()); });
  e->addWidget(ReportErrorBtn);
  o->addWidget(errors);
  o->addStretch();
  grid->addWidget(options, 0, 2, 5, 1);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(2, 2);
  return page;
}

QWidget* TRaveReportForm::buildDCFPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  const auto box = [page](const char* caption, const char* name) {
    return listBox(page, caption, name);
  };
  grid->addWidget(box("1. Select Project.", "ProjectList2"), 0, 0);
  grid->addWidget(box("2.  Select Seam:", "SeamList2"), 1, 0);
  grid->addWidget(
      box("3.  For Recoverable Tons Cost Summary Report, Select Summary Format:", "SummaryList2"),
      2, 0);
  // The area list spans all three rows; Bind puts the calculated, LPU and fractional-LPU
  // indicators under its grid.
  grid->addWidget(box("4. Select DCF Resource Areas:", "AreaList"), 0, 1, 3, 1);
  auto* commands = new QGroupBox(page);
  auto* c = new QVBoxLayout(commands);
  c->addWidget(button(commands, QStringLiteral("5. Set Filter for DCF Calculations"),
                      &TRaveReportForm::SetDCFFilterClick));
  c->addWidget(
      button(commands, QStringLiteral("6. Calculate DCF"), &TRaveReportForm::CalculateDCFClick));
  c->addWidget(button(commands, QStringLiteral("PrintTax && Haul Cost Tables"),
                      &TRaveReportForm::PrintTaxHaulClick));
  c->addWidget(
      button(commands, QStringLiteral("Print Mine Model"), &TRaveReportForm::PrintMineModelClick));
  c->addWidget(button(commands, QStringLiteral("Print Resource Data"),
                      &TRaveReportForm::PrintResourceDataClick));
  auto* flow = new QPushButton(QStringLiteral("Print DCF Yearly Flow"), commands);
  // Connected by hand because PrintDCFYearlyFlowClick returns a bool, which button() cannot take.
  connect(flow, &QPushButton::clicked, this, [this] { PrintDCFYearlyFlowClick(); });
  c->addWidget(flow);
  c->addWidget(button(commands, QStringLiteral("All Resource Area Data"),
                      &TRaveReportForm::AllResourceAreaDataClick));
  auto* tons = new QPushButton(QStringLiteral("Recoverable Tons Cost Summary"), commands);
  // The two summary buttons share one handler and differ only in its atOrAbovePrice flag.
  connect(tons, &QPushButton::clicked, this, [this] { DCFTonsSummaryClick(false); });
  c->addWidget(tons);
  auto* above =
      new QPushButton(QStringLiteral("Recoverable Cost Summary at or Above Price"), commands);
  connect(above, &QPushButton::clicked, this, [this] { DCFTonsSummaryClick(true); });
  c->addWidget(above);
  auto* log = new QGroupBox(QStringLiteral("Recoverable Tons Summary Report Log:"), commands);
  auto* l = new QVBoxLayout(log);
  l->addWidget(button(log, QStringLiteral("Report Log"), &TRaveReportForm::ReportLogClick));
  c->addWidget(log);
  c->addStretch();
  grid->addWidget(commands, 0, 2, 3, 1);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(2, 2);
  return page;
}

void TRaveReportForm::buildMenu() {
  QMenu* tools = new QMenu(QStringLiteral("&Summary Report Tools"), this);
  tools->setObjectName(QStringLiteral("SummaryReportTools1"));
  // The tools menu goes in front of the Help menu.
  menuBar()->insertMenu(HelpMenu->menuAction(), tools);
  SummaryTools = tools->menuAction();
  const auto add = [&](const QString& caption, const char* name,
                       void (TRaveReportForm::*handler)()) {
    QAction* a = tools->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  add(QStringLiteral("Setup Summary Ranges"), "SetupSummaryRanges1",
      &TRaveReportForm::SetupSummaryRangesClick);
  add(QStringLiteral("&Chart"), "Chart1", &TRaveReportForm::ChartClick);
  add(QStringLiteral("End User Reports"), "EndUserReports1", &TRaveReportForm::EndUserReportsClick);
  tools->addSeparator();
  add(QStringLiteral("DCF Mine Type Production Preferences"), "DCFMineTypePreferences1",
      &TRaveReportForm::ProductionPreferencesClick);
  HelpOnTopic1 = new QAction(QStringLiteral("&Help on Topic"), this);
  HelpOnTopic1->setObjectName(QStringLiteral("HelpOnTopic1"));
  // With an empty Help menu value(0) is null and the action is appended; otherwise it goes first.
  HelpMenu->insertAction(HelpMenu->actions().value(0), HelpOnTopic1);
  connect(HelpOnTopic1, &QAction::triggered, this, [this] { HelpOnTopicClick(); });
  showTopicOnF1(HelpOnTopic1);
}

void TRaveReportForm::Bind(TQuarnelDataForm& mineData, TProjectDataForm& projectData) {
  // A second Bind while bound is ignored; Unbind resets mine_ so binding can happen again.
  if (mine_) return;
  mine_ = &mineData;
  project_ = &projectData;
  // The summary template reads both data modules through these pipelines.
  summaryReport_->Pipelines = DataModulePipelines(mineData, projectData);
  // Builds one read-only grid plus navigator over ds inside the named box, limits it to columns,
  // and records both in bound_ so Unbind deletes them.
  const auto place = [this](const char* box, Dataset* ds, const char* name, int rows,
                            const QStringList& columns, const QStringList& titles) {
    auto* group = findChild<QGroupBox*>(QString::fromLatin1(box));
    DataGrid* g = readOnlyGrid(ds, group, name, rows);
    g->setShownFields(columns);
    // Titles of this grid only: the fields' labels belong to every window showing them.
    for (int i = 0; i < columns.size() && i < titles.size(); ++i)
      if (!titles[i].isEmpty()) g->datasetModel()->setFieldTitle(columns[i], titles[i]);
    g->fitColumnsToContents();
    group->layout()->addWidget(g);
    DatasetNavigator* nav = moveNavigator(ds, group);
    group->layout()->addWidget(nav);
    // Grids lets Unbind detach each grid from its dataset before bound_ deletes it.
    Grids.push_back(g);
    bound_.push_back(g);
    bound_.push_back(nav);
    return g;
  };
  place(
      "MineModelList", &mineData.MMT, "MMGrid", 8,
      {db::MineModel::MMID, db::MineModel::ModelName, db::Region::RegionName, db::MineModel::Date},
      {db::Area::MMID, "Mine Model", "Region Name\\Mine Data Group", QString()});
  place("ProjectList1", &projectData.ProjectT, "ProjectGrid1", 3,
        {db::Project::ProjectName, db::Project::ProjectDate}, {});
  place("SeamList1", &projectData.SeamT, "SeamGrid1", 4,
        {db::Seam::SeamName, db::Seam::Sulfur, db::Seam::Ash, db::Seam::BTU}, {});
  place("SummaryList1", &projectData.SummaryT, "SummaryGrid1", 3, {db::Summary::SummaryName}, {});
  // The DCF page shows the same ProjectT, SeamT and SummaryT as the project/seam page, so choosing
  // a row on either page moves both.
  place("ProjectList2", &projectData.ProjectT, "ProjectGrid2", 3, {db::Project::ProjectName}, {});
  place("SeamList2", &projectData.SeamT, "SeamGrid2", 3, {db::Seam::SeamName}, {});
  place("SummaryList2", &projectData.SummaryT, "SummaryGrid2", 3, {db::Summary::SummaryName}, {});
  place("AreaList", &projectData.AreaT, "AreaGrid", 8, {db::Area::AreaID, db::Area::AreaName},
        {"Resource ID", "Resource Area Name"});
  auto* areas = findChild<QGroupBox*>(QStringLiteral("AreaList"));
  // Each indicator is a disabled check box over an AreaT flag, so it only shows the current area's
  // value, followed by its hint.
  const auto indicator = [&](const QString& field, const char* question, const char* hint) {
    auto* boxed = new DbCheckBox(QString::fromLatin1(question), areas);
    boxed->setObjectName(field);
    boxed->setDataField(&projectData.AreaT, field);
    boxed->setEnabled(false);
    areas->layout()->addWidget(boxed);
    auto* note = new QLabel(QString::fromLatin1(hint), areas);
    areas->layout()->addWidget(note);
    bound_.push_back(boxed);
    bound_.push_back(note);
  };
  indicator(db::Area::Calculated, "Resource area has been calculated?",
            "Press \"Calculate New DCF Report\" button.");
  indicator(db::Area::LMUOk, "Area is at least one LPU?",
            "Added more tons to area or reduce the mine life.");
  indicator(db::Area::UseFractionalLMU, "Calculated Report uses fractional LPU?", "Warning");
  auto* note = new QLabel(
      QStringLiteral("An area must be calculated again after its tax table, haul-cost table or "
                     "mine model changed: no warning is given."),
      areas);
  note->setWordWrap(true);
  areas->layout()->addWidget(note);
  bound_.push_back(note);
  // Moving in AreaT redraws the status only on the DCF page (2), the one page that counts AreaT;
  // page 1 counts AreaQ.
  attached_.push_back(projectData.AreaT.afterScroll.attach([this](Dataset&) {
    if (ActivePage() == 2) ShowFilterStatus();
  }));
}

void TRaveReportForm::SelectPage(int page) {
  PageControl1->setCurrentIndex(page);
  // Setting the index may not change the page, so the status is redrawn here too.
  ShowFilterStatus();
}

int TRaveReportForm::ActivePage() const { return PageControl1->currentIndex(); }

// Not null only while ChartClick's modal chart is running.
TChartingForm* TRaveReportForm::OpenChart() const { return chart_; }

// Updates only appState; the buttons stay as they are.
void TRaveReportForm::LoadStoredCostType() { appState().costType = costTypeName(storedCostType()); }

void TRaveReportForm::showCostType(int item) {
  (item == 1 ? YearlyCostBtn : CashCostBtn)->setChecked(true);
  appState().costType = costTypeName(item);
  CostTypeNote->setText(
      item == 1 ? QStringLiteral("This report is a Yearly Cost for the selected Mine Model.")
                : QStringLiteral("This report is a Cash Cost for the selected Mine Model."));
  // The equipment cost fields read the cost type.
  Dataset::invalidateCalculatedFields();
}

void TRaveReportForm::setCostType(int item) {
  showCostType(item);
  // Stored under the same key and value name that storedCostType reads.
  RegistryKey state(RegistryRoot::CurrentUser, QString::fromLatin1(kRaveReportFormStateKey));
  state.setValue(QStringLiteral("CostTypeRG.ItemIndex"), item);
}

// --- Status -----------------------------------------------------------------------------

void TRaveReportForm::ShowFilterStatus() {
  // Nothing is shown before Bind.
  if (!project_) return;
  const int page = ActivePage();
  if (page == 0) {
    StatusBar1->setNormal(FilterPanel);
    StatusBar1->setText(FilterPanel, QString());
    StatusBar1->setText(CountPanel, QString());
    return;
  }
  // Page 1 reports on AreaQ and page 2 on AreaT; for example on page 2 with AreaT filtered to 12
  // records the panels read "DCF Report Filtered" and "Number of Records: 12".
  Dataset& areas = page == 1 ? static_cast<Dataset&>(project_->AreaQ) : project_->AreaT;
  // A closed dataset counts as not filtered, and its record count is shown as 0.
  const bool filtered = areas.active() && areas.filtered();
  const QString what =
      page == 1 ? QStringLiteral("Project/Seam Report") : QStringLiteral("DCF Report");
  StatusBar1->setText(FilterPanel, what + (filtered ? QStringLiteral(" Filtered")
                                                    : QStringLiteral(" Not Filtered")));
  StatusBar1->setFiltered(FilterPanel, filtered);
  StatusBar1->setText(
      CountPanel,
      QStringLiteral("Number of Records: %1").arg(areas.active() ? areas.recordCount() : 0));
  StatusBar1->repaint();
}

void TRaveReportForm::ShowCalculatingStatus() {
  StatusBar1->setBusy(BusyPanel, QStringLiteral("Calculating"));
  StatusBar1->repaint();
}

void TRaveReportForm::ClearCalculatingStatus() {
  StatusBar1->setNormal(BusyPanel);
  StatusBar1->setText(BusyPanel, QString());
  // The last panel of StatusBar2 is cleared along with the busy panel.
  StatusBar2->setText(StatusBar2->panelCount() - 1, QString());  // its last panel
  StatusBar1->repaint();
}

// --- Filters ----------------------------------------------------------------------------

void TRaveReportForm::runFilterDialog(Dataset& target) {
  try {
    // The old filter is removed first, so the dialog starts from all records; a closed dataset is
    // opened for it.
    target.setFiltered(false);
    target.setFilter(QString());
    if (!target.active()) target.open();
    if (FilterDialog) FilterDialog(target);
  } catch (const std::exception& e) {
    // Errors are shown rather than passed on, and the status is redrawn even after one.
    prompts().error(QString::fromUtf8(e.what()));
  }
  ShowFilterStatus();
}

void TRaveReportForm::clearReportFilter() {
  // Both area datasets lose their filter; callers have already checked project_.
  for (Dataset* ds :
       {static_cast<Dataset*>(&project_->AreaQ), static_cast<Dataset*>(&project_->AreaT)}) {
    ds->setFiltered(false);
    ds->setFilter(QString());
  }
}

void TRaveReportForm::SetReportFilterClick() {
  if (project_) runFilterDialog(project_->AreaQ);
}

void TRaveReportForm::SetDCFFilterClick() {
  if (project_) runFilterDialog(project_->AreaT);
}

// --- Template runs ------------------------------------------------------------------------

void TRaveReportForm::savePlacement() { saveFormPosition(*this, kPositionName); }

void TRaveReportForm::restorePlacement() { restoreFormPosition(*this, kPositionName); }

// Runs run with the window minimised when it was shown, and with reportRunning_ set so
// deactivation does not reread datasets.
bool TRaveReportForm::runMinimised(const std::function<bool()>& run) {
  const bool shown = isVisible();
  // The previous flag is kept so a nested run restores true, not false, when it ends.
  const bool running = reportRunning_;
  reportRunning_ = true;
  if (shown) {
    savePlacement();
    showMinimized();
  }
  struct Normal {
    TRaveReportForm* w;
    bool shown;
    bool running;
    // A destructor, so the window is shown normally again and the flag restored even when run
    // throws.
    ~Normal() {
      if (shown) w->showNormal();
      w->reportRunning_ = running;
    }
  } normal{this, shown, running};
  return run();
}

bool TRaveReportForm::RunSummaryTemplate() {
  return runMinimised([this] {
    try {
      // The template is loaded from file on every run and previewed on screen; errors become a
      // message and a false result.
      summaryReport_->Template_FileName =
          appFolders().ReportTemplatesFolder + QString::fromLatin1(kTonsCostSummaryTemplate);
      summaryReport_->LoadFromFile();
      summaryReport_->DeviceType = TemplateReport::Device::Screen;
      summaryReport_->Print();
      return true;
    } catch (const std::exception& e) {
      prompts().error(QString::fromUtf8(e.what()));
      return false;
    }
  });
}

namespace {

// The resource-area template is installed; otherwise REP26.
bool resourceTemplateThere() {
  // Reports the REP26 message when the template file is not installed.
  if (QFile::exists(appFolders().ReportTemplatesFolder +
                    QString::fromLatin1(kResourceAreaTemplate)))
    return true;
  prompts().error(QString::fromLatin1(kREP26));
  return false;
}

}  // namespace

TDCFReportsForm* TRaveReportForm::sharedRunner() {
  // The DCF reports window prints for this one; without it nothing runs.
  TDCFReportsForm* runner = instances().dcfReportsForm();
  if (!runner) return nullptr;
  // Its templates print this window's titles and captions in the labels named after them.
  const QPointer<TRaveReportForm> self(this);
  const auto label = [&runner, &self](const char* name, QString (*read)(TRaveReportForm&)) {
    runner->ppReport1.SetLabelHandler(QString::fromLatin1(name),
                                      [self, read] { return self ? read(*self) : QString(); });
  };
  label("ppLabel2", [](TRaveReportForm& w) { return w.Edit3->text(); });
  label("ppLabel3", [](TRaveReportForm& w) { return w.Edit4->text(); });
  label("ppLabel4", [](TRaveReportForm& w) { return w.SummaryCaption; });
  label("ppLabel5", [](TRaveReportForm& w) { return w.SummarySubCaption; });
  return runner;
}

bool TRaveReportForm::haveAreas() {
  // The reports walk the datasets: not while a value typed elsewhere is refused, which keeps
  // its record current.
  if (!noRefusedValueInDataModules()) return false;
  if (project_ && project_->AreaT.active() && !project_->AreaT.isEmpty()) return true;
  // No open AreaT rows gives the REP25 message.
  prompts().error(QString::fromLatin1(kREP25));
  return false;
}

// --- Page "DCF Reports" -------------------------------------------------------------------

void TRaveReportForm::PrintTaxHaulClick() {
  if (!haveAreas()) return;
  if (TDCFReportsForm* runner = sharedRunner())
    runMinimised([runner] { return runner->PrintTaxHaulTables(); });
}

void TRaveReportForm::PrintMineModelClick() {
  // On the DCF page areas are needed; from the mine model page only the refused-value check
  // applies.
  if (ActivePage() == 2 ? !haveAreas() : !noRefusedValueInDataModules()) return;
  TMMReport* report = instances().mmReport();
  if (!report || !mine_ || !project_) return;
  // The DCF-page path uses the current area's tax and haul tables, thicknesses and washing with
  // its seam's densities, and sets UseAreaValues.
  if (ActivePage() == 2) {
    // The current area's own tables, thicknesses and washing, with its seam's densities.
    const Dataset& area = project_->AreaT;
    const Dataset& seam = project_->SeamT;
    report->TaxID = integer(area, db::Area::TaxID);
    report->HaulID = integer(area, db::Area::HaulID);
    report->AveThickCoal = num(area, db::Area::AveThickCoalInches);
    report->AveThickParting = num(area, db::Area::AveThickParting);
    report->CoalDensity = num(seam, db::Seam::MinedCoalDensity);
    report->PartingDensity = num(seam, db::Seam::MinedPartingDensity);
    report->UseAreaValues = true;
    report->Washed = flag(area, db::Area::Washed);
  } else {
    // The mine-model path clears old calculation errors and purges blank crew and equipment rows
    // before reading the model.
    calcErrors().clear();
    if (PurgeBlankCrewAndEquipmentRows) PurgeBlankCrewAndEquipmentRows();
    // The current section's first assumptions row names the tax and haul tables.
    Dataset& md = mine_->MineDataTT;
    const bool row = md.active() && !md.isEmpty();
    if (row) md.first();
    // Closed or empty section data gives tax and haul ids 0.
    report->UseModelValues(row ? integer(md, db::MineData::TaxID) : 0,
                           row ? integer(md, db::MineData::HaulID) : 0);
    report->Washed = true;
  }
  report->ReportMode = WholeReport;
  runMinimised([report] { return report->Execute(); });
}

void TRaveReportForm::PrintResourceDataClick() {
  if (!haveAreas()) return;
  const Dataset& area = project_->AreaT;
  // The report needs an area that has been calculated and is at least one LPU.
  if (!flag(area, db::Area::Calculated) || !flag(area, db::Area::LMUOk)) {
    prompts().error(QString::fromLatin1(kNotCalculatedOrBelowOneLPU));
    return;
  }
  if (!resourceTemplateThere()) return;
  if (TDCFReportsForm* runner = sharedRunner())
    runMinimised([runner] {
      return runner->PrintResourceArea(TDCFReportsForm::ResourceAreas::CurrentArea);
    });
}

void TRaveReportForm::AllResourceAreaDataClick() {
  if (!haveAreas()) return;
  if (!resourceTemplateThere()) return;
  if (TDCFReportsForm* runner = sharedRunner())
    runMinimised([runner] {
      // Prints the areas like the current one; whether each is calculated is left to the runner.
      return runner->PrintResourceArea(TDCFReportsForm::ResourceAreas::LikeCurrentArea);
    });
}

bool TRaveReportForm::PrintDCFYearlyFlowClick() {
  if (!haveAreas()) return false;
  Dataset& area = project_->AreaT;
  const Dataset& seam = project_->SeamT;
  try {
    // The seam's sold and in-place qualities are copied into the area and posted before the
    // calculated check, so the area is written even when the check then refuses the print.
    area.edit();
    setNum(area, db::Area::SulfurSold, num(seam, db::Seam::SulfurSold));
    setNum(area, db::Area::AshSold, num(seam, db::Seam::AshSold));
    setNum(area, db::Area::BTUSold, num(seam, db::Seam::BTUSold));
    setNum(area, db::Area::SulfurInPlace, num(seam, db::Seam::Sulfur));
    setNum(area, db::Area::AshInPlace, num(seam, db::Seam::Ash));
    setNum(area, db::Area::BTUInPlace, num(seam, db::Seam::BTU));
    area.post();
  } catch (const std::exception& e) {
    // A failed post leaves the edit open, so it is cancelled; a failure before edit() leaves
    // nothing to cancel.
    if (editing(area)) area.cancel();
    prompts().error(QString::fromUtf8(e.what()));
    return false;
  }
  if (!flag(area, db::Area::Calculated) || !flag(area, db::Area::LMUOk)) {
    prompts().error(QString::fromLatin1(kNotCalculatedOrBelowOneLPU));
    return false;
  }
  TDCFReportsForm* runner = sharedRunner();
  if (!runner) return false;
  return runMinimised([runner] { return runner->PrintCashFlow(); });
}

void TRaveReportForm::DCFTonsSummaryClick(bool atOrAbovePrice) {
  if (!project_ || !mine_ || !noRefusedValueInDataModules()) return;
  // The busy text stays until ClearCalculatingStatus at the end, whatever happens in between.
  ShowCalculatingStatus();
  TDCFReportLogForm* logForm = instances().dcfReportLogForm();
  QString caption;
  // A cancelled prompt gives an empty caption; the caption goes into Edit3, which ppLabel2 prints.
  if (!prompts().input(QStringLiteral("Enter Report Caption"), QStringLiteral("Caption: "),
                       &caption))
    caption.clear();
  Edit3->setText(caption);
  try {
    // Without the log window no summing runs, and the template prints whatever SummaryRangesT
    // already holds.
    if (logForm) {
      logForm->Log().StartLog();
      SumDCFTonsByPriceRange(*project_, *mine_, logForm->Log(), atOrAbovePrice);
    }
    SummaryCaption =
        QString::fromLatin1(atOrAbovePrice ? kDCFTonsSoldCaption : kDCFTonsInEachRangeCaption);
    SummarySubCaption = text(project_->SeamT, db::Seam::SeamName);
    project_->SummaryRangesT.refresh();
    RunSummaryTemplate();
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
  }
  // Both area filters are dropped afterwards and the panels show the DCF report as not filtered,
  // with AreaQ's record count.
  clearReportFilter();
  StatusBar1->setText(FilterPanel, QStringLiteral("DCF Report Not Filtered"));
  StatusBar1->setFiltered(FilterPanel, false);
  StatusBar1->setText(CountPanel,
                      QStringLiteral("Number of Records: %1")
                          .arg(project_->AreaQ.active() ? project_->AreaQ.recordCount() : 0));
  ClearCalculatingStatus();
}

void TRaveReportForm::CalculateDCFClick() {
  // Both are modal; a missing instance is ignored.
  if (TDCFCalForm* calculator = instances().dcfCalForm()) execModal(*calculator);
}

void TRaveReportForm::ReportLogClick() {
  if (TDCFReportLogForm* log = instances().dcfReportLogForm()) execModal(*log);
}

// --- Page "Project/Seam Report" -----------------------------------------------------------

void TRaveReportForm::PrintProjectSeamReportClick() {
  if (!project_ || !noRefusedValueInDataModules()) return;
  // The report starts from the first area of AreaQ.
  if (project_->AreaQ.active() && !project_->AreaQ.isEmpty()) project_->AreaQ.first();
  calcErrors().clear();
  ShowCalculatingStatus();
  SummaryMode = false;
  AtOrAbovePrice = false;
  PrintProjectSeamReport();
  ClearCalculatingStatus();
}

void TRaveReportForm::TonsCostSummaryClick() {
  runAreaSummary(false, QString::fromLatin1(kAreaSummaryCaption));
}

void TRaveReportForm::TonsAtOrAboveClick() {
  runAreaSummary(true, QString::fromLatin1(kAreaTonsSoldCaption));
}

void TRaveReportForm::runAreaSummary(bool atOrAbovePrice, const QString& caption) {
  if (!project_ || !noRefusedValueInDataModules()) return;
  // A summary needs at least one summary format; otherwise the REP28 message shows.
  if (!project_->SummaryT.active() || project_->SummaryT.isEmpty()) {
    prompts().error(QString::fromLatin1(kREP28));
    return;
  }
  // Only the plain summary refreshes the ranges and formats first, and stops if that refresh
  // reported errors.
  if (!atOrAbovePrice && !runShowingErrors([this] {
        project_->SummaryRangesT.refresh();
        project_->SummaryT.refresh();
      }))
    return;
  calcErrors().clear();
  ShowCalculatingStatus();
  // SummaryMode sends PrintProjectSeamReport to the summary template instead of the project
  // report.
  SummaryMode = true;
  AtOrAbovePrice = atOrAbovePrice;
  SummaryCaption = caption;
  SummarySubCaption.clear();
  PrintProjectSeamReport();
  ClearCalculatingStatus();
}

void TRaveReportForm::PrintProjectSeamReport() {
  if (!project_ || !mine_) return;
  const bool seamReport = SeamReportCB->isChecked();
  // The region check is cleared and the region filter turned off before the areas are walked.
  if (RegionCheckB->isChecked()) RegionCheckB->setChecked(false);
  ApplyRegionFilter(false);
  ReportAreaProgress progress;
  // Validation and recalculation each get their own painter, so their busy texts carry different
  // prefixes.
  AreaProgressPainter checking(*StatusBar1, QStringLiteral("Calculating Area: "));
  progress.seam = [&checking](const QString& seam) { checking.seam(seam); };
  progress.area = [&checking](int count, const QString& id) { checking.area(count, id); };
  const bool valid = ValidateReportAreas(*project_, seamReport, progress);
  // Flushed before the result is tested, so the last area checked stays visible even when
  // validation fails.
  checking.flush();
  if (!valid) return;
  AreaProgressPainter calculating(*StatusBar1, QStringLiteral("Calculating: "));
  progress.seam = [&calculating](const QString& seam) { calculating.seam(seam); };
  progress.area = [&calculating](int count, const QString& id) { calculating.area(count, id); };
  const bool calculated = RecalculateReportAreas(*project_, seamReport, ReCalMMCB->isChecked(),
                                                 RecalculateAreaCost, progress);
  calculating.flush();
  // A failed recalculation turns the report error button red and prints nothing.
  if (!calculated) {
    calcErrorIndicators().setRed(ReportErrorBtn);
    return;
  }
  Query& query = project_->AreaQ;
  // An active filter is remembered before the close and set again after the open with the new SQL.
  const QString filter = query.active() && query.filtered() ? query.filter() : QString();
  StatusBar1->setText(BusyPanel, QStringLiteral("Calculating: Preparing Report"));
  QString error;
  try {
    query.close();
    // A seam report takes its parameters from the current seam and SeamQuery.SQL; otherwise from
    // the current project and ProjectQuery.SQL.
    query.setParamSource(seamReport ? static_cast<Dataset*>(&project_->SeamT)
                                    : static_cast<Dataset*>(&project_->ProjectT));
    query.setSql(
        sqlText(seamReport ? QStringLiteral("SeamQuery.SQL") : QStringLiteral("ProjectQuery.SQL")));
    query.open();
    if (!filter.isEmpty()) {
      query.setFilter(filter);
      query.setFiltered(true);
    }
    TSeamCalcu calc(*project_, *mine_);
    SeamCalc = &calc;
    // SeamCalc points at a local object; this destructor clears it on every exit, including a
    // throw, so it never outlives calc.
    struct Clear {
      TSeamCalcu*& p;
      ~Clear() { p = nullptr; }
    } clear{SeamCalc};
    calc.CurrentSeamOnly = seamReport;
    calc.QualityFromArea = QualityFromAreaBtn->isChecked();
    calc.AtOrAbovePrice = AtOrAbovePrice;
    // The summary is calculated before either output, so both read the same results.
    calc.CalculateSummary();
    if (SummaryMode) {
      project_->SummaryRangesT.refresh();
      RunSummaryTemplate();
    } else if (TReportPrjForm* report = instances().reportPrjForm()) {
      ProjectSeamReportInputs in;
      in.title = Edit3->text();
      in.subtitle = Edit4->text();
      // Yearly cost follows the stored cost type, not a control on this page.
      in.yearlyCost = !appState().cashCost();
      if (TMainForm* main = instances().MainForm) {
        // Margins come from main-window edits 3 to 6 (default 0.5) and the title size from edit 7
        // (default 26); edit 8 sets the font only when not blank.
        in.marginLeft = editNumber(main->Edit[3], 0.5);
        in.marginRight = editNumber(main->Edit[4], 0.5);
        in.marginTop = editNumber(main->Edit[5], 0.5);
        in.marginBottom = editNumber(main->Edit[6], 0.5);
        in.titleFontSize = editNumber(main->Edit[7], 26);
        if (!main->Edit[8]->text().trimmed().isEmpty())
          in.fontName = main->Edit[8]->text().trimmed();
      }
      const Dataset& p = project_->ProjectT;
      in.projectName = text(p, db::Project::ProjectName);
      in.projectDate = text(p, db::Project::ProjectDate);
      in.projectMemo = text(p, db::Project::ProjectMemo);
      in.seamName = text(project_->SeamT, db::Seam::SeamName);
      in.seamMemo = text(project_->SeamT, db::Seam::SeamMemo);
      report->SeamReport = seamReport;
      // The capture by reference is fine because the run finishes before this call returns.
      runMinimised([&] { return report->Print(in, calc); });
    }
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // The end, also of a failed preparation; then its error.
  query.setFiltered(false);
  query.setFilter(QString());
  StatusBar1->setText(FilterPanel, QStringLiteral("Project/Seam Report Not Filtered"));
  StatusBar1->setFiltered(FilterPanel, false);
  StatusBar1->setText(CountPanel,
                      QStringLiteral("Number of Records: %1").arg(project_->AreaT.recordCount()));
  if (!error.isEmpty()) prompts().error(error);
}

// --- Menu ---------------------------------------------------------------------------------

void TRaveReportForm::SetupSummaryRangesClick() { showModally(instances().summarySetupForm()); }

void TRaveReportForm::ChartClick() {
  // Does nothing before Bind.
  if (!project_) return;
  // A new chart each time: it starts from its defaults.
  TChartingForm chart(*project_, this);
  // Published for OpenChart and for closeEvent, which rejects the chart; cleared once its modal
  // loop ends.
  chart_ = &chart;
  execModal(chart);
  chart_ = nullptr;
}

void TRaveReportForm::EndUserReportsClick() { showModally(instances().endUserReportForm()); }
void TRaveReportForm::ProductionPreferencesClick() { showModally(instances().projectPrefForm()); }

void TRaveReportForm::HelpOnTopicClick() {
  // Page 0 opens topic 20, page 1 topic 21, page 2 topic 22.
  helpService().showContext(kFirstPageHelp + ActivePage());
}

// --- Window -------------------------------------------------------------------------------

void TRaveReportForm::FormActivate() {
  // Placement first, then the region switch, then the status that depends on the active page.
  restorePlacement();
  CopyRegionSwitch();
  ShowFilterStatus();
}

void TRaveReportForm::FormDeactivate() {
  // No rereading during a run, which minimises the window; placement is saved only while the
  // window is shown normally, so a minimised geometry is never stored.
  if (!reportRunning_) rereadDatasets();
  if (isVisible() && !isMinimized()) savePlacement();
}

void TRaveReportForm::rereadDatasets() {
  if (!mine_ || !project_) return;
  TQuarnelDataForm& m = *mine_;
  TProjectDataForm& p = *project_;
  // The lookup tables, the models with their sections, crews and equipment, the projects,
  // seams and areas, mining methods, groupings and preferences; masters before details.
  Dataset* lists[] = {&m.HaulCostT,    &m.TaxesT, &m.EquipT,      &m.PEmployeeT,  &m.SEmployeeT,
                      &m.WagesT,       &m.MMT,    &m.MineDataMMT, &m.MineDataTT,  &m.PEmLOT,
                      &m.PEmLOGrpT,    &m.SEmLOT, &m.SEmLOGrpT,   &m.EquipGLOT,   &m.EquipLOT,
                      &p.ProjectT,     &p.SeamT,  &p.AreaT,       &p.MineMethodT, &p.GroupingsT,
                      &p.ProjectPrefsT};
  // Reading a dataset again posts an edit pending on it or on a detail that follows it: such
  // an edit belongs to the window that made it, so that dataset waits for the next time; so
  // does one whose views (or its details') hold a value refused.
  std::vector<Dataset*> all = databaseCloseOrder(m, p);
  all.insert(all.end(), std::begin(lists), std::end(lists));
  // True when ds, or any dataset whose chain of masters reaches ds, is active and in edit; an
  // AreaT edit thus holds back AreaT and every master above it.
  const auto editBelow = [&all](const Dataset* ds) {
    for (Dataset* d : all)
      for (const Dataset* up = d; up; up = up->master())
        if (up == ds && d->active() && editing(*d)) return true;
    return false;
  };
  // Each active list with no edit at or below it and no refused value is refreshed, with errors
  // shown one by one.
  for (Dataset* ds : lists)
    if (ds->active() && !editBelow(ds) && ds->refusedValueHeld().isEmpty())
      runShowingErrors([ds] { ds->refresh(); });
  // These two are only opened when closed and their database is open; open ones are not refreshed.
  for (Dataset* ds : {static_cast<Dataset*>(&p.DCFCal1T), static_cast<Dataset*>(&p.DCFYearsT)})
    if (!ds->active() && ds->database() && ds->database()->isOpen())
      runShowingErrors([ds] { ds->open(); });
}

void TRaveReportForm::showEvent(QShowEvent* e) {
  // Showing runs the same placement and status steps as activation.
  FormActivate();
  TForm2::showEvent(e);
}

void TRaveReportForm::changeEvent(QEvent* e) {
  // Only while visible: activation restores, deactivation rereads and saves.
  if (e->type() == QEvent::ActivationChange && isVisible()) {
    if (isActiveWindow())
      FormActivate();
    else
      FormDeactivate();
  }
  TForm2::changeEvent(e);
}

void TRaveReportForm::closeEvent(QCloseEvent* e) {
  // Rejecting the chart ends ChartClick's modal loop; the summary setup window closes with this
  // one.
  if (chart_) chart_->reject();
  if (QWidget* setup = instances().SummarySetupForm; setup && setup->isVisible()) setup->close();
  if (isVisible()) savePlacement();
  // Closing is never refused.
  e->accept();
}

}  // namespace quarnel
