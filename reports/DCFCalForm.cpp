/*
 * Builds and runs the DCF Calculator dialog: read-only grids and navigators over the project, seam
 * and area tables, yellow indicators of the current area, command buttons, two progress bars and a
 * three-panel status bar. The constructor gives the run object callbacks that drive the bars and
 * the busy panel, and a run reports back to the window only through them. Showing, activation,
 * close and done pass through the two flags visitStarting_ and visitOpen_. As a result, placement
 * is restored and the report log restarted once per showing, and the general log is dumped and
 * placement saved once per close. Each calculating button goes through runButton, which detaches
 * the grids for the work and refreshes the filter state after it.
 */
#include "reports/DCFCalForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFReportLog.h"
#include "platform/CursorGuards.h"
#include "platform/Dataset.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "reports/DCFReportLogForm.h"
#include "reports/RegistryPlacement.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/DbFields.h"
#include "widgets/FieldSearchDialog.h"
#include "widgets/HelpKey.h"
#include "widgets/StatusPanels.h"

namespace quarnel {

// Shown by Button2Click through prompts().information when AreaSmall1T holds no record after it is
// opened or refreshed.
const char kNoSmallAreas[] =
    "Either you have yet to Calculate all areas\ror there are no small areas to report.\r"
    "To calculate all ares click the\r\"Calcualate All Areas, LPU DCF Reports\" button.\r"
    "Logs and reports of previous visits to this dialog are\rnot saved.  If you need to see a "
    "log or a small area report\ryou previously calculated, you will need to re-calculate the "
    "report.\rIf you click an item in the \"1. Select Project\" or \"2. Select Seam\"\rYou will "
    "need to calculate a report.";

namespace {

// Passed to helpService().showContext by the Topic Help action.
constexpr int kHelpContext = 22;

// A yellow read-only indicator of one field of the current area.
DbCheckBox* indicator(Dataset* areas, const QString& field, const char* question, QWidget* parent) {
  // The box is bound to the area table, so it follows the current area as the area grid or
  // navigator moves.
  auto* box = new DbCheckBox(QString::fromLatin1(question), parent);
  box->setObjectName(field);
  box->setDataField(areas, field);
  box->setAutoEdit(false);
  // Mouse clicks pass through and the box never takes focus, so the user cannot toggle it by mouse
  // or keyboard; it only displays the field.
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  box->setStyleSheet(QStringLiteral("QCheckBox { background-color: yellow; color: black; }"));
  return box;
}

}  // namespace

// generalLog_ must be built before run_, which receives a reference to it; members are built in
// declaration order, and the header declares generalLog_ before run_.
TDCFCalForm::TDCFCalForm(TQuarnelDataForm& mineData, TProjectDataForm& projectData,
                         TDCFReportLogForm& reportLogForm, QWidget* parent)
    : QDialog(parent),
      mineData_(mineData),
      projectData_(projectData),
      reportLogForm_(reportLogForm),
      generalLog_(appFolders().LogsFolder),
      run_(std::make_unique<TDCFCalculatorRun>(mineData, projectData, reportLogForm.Log(),
                                               generalLog_)) {
  setObjectName(QStringLiteral("DCFCalForm"));
  setWindowTitle(QStringLiteral("DCF Calculator"));
  buildControls();
  // close() runs only while the window is shown, so closing() still dumps the general log and
  // saves placement before the database goes; a hidden window ignores the notice.
  databaseClosing_ = databaseNotices().Closing.attach([this] {
    if (isVisible()) close();
  });

  // The maximum is kept at least 1, because a 0..0 range makes a QProgressBar show a busy
  // indicator; the position is clamped to it. For example, maximum 0 and position 0 give 0 of 1.
  // repaint() paints at once instead of waiting for the event loop.
  run_->onAreaProgress = [this](int position, int maximum) {
    DCFProgressBar->setFormat(QStringLiteral("%v of %m areas"));
    DCFProgressBar->setMaximum(std::max(maximum, 1));
    DCFProgressBar->setValue(std::min(position, DCFProgressBar->maximum()));
    DCFProgressBar->repaint();
  };
  // The model bar keeps the 0..100 range set in buildControls; a larger position is clamped, so
  // 130 shows as 100.
  run_->onModelProgress = [this](int position) {
    ProgressBar->setValue(std::min(position, ProgressBar->maximum()));
    ProgressBar->repaint();
  };
  // The run switches the busy panel through this callback, on before calculating and off after.
  run_->onCalculating = [this](bool on) {
    if (on)
      ShowCalculatingStatus();
    else
      ClearCalculatingStatus();
  };
  // The built-in filter dialog is the default, with this window as its parent; the shell may
  // replace the hook.
  AreaReportFilterDialog = [this](Dataset& areas) {
    return RunAreaReportFilterDialog(areas, this);
  };
}

TDCFCalForm::~TDCFCalForm() {
  // The controls unbind from the datasets before the run logic goes.
  for (DataGrid* g : {DBGrid1, DBGrid2, DBGrid3}) g->setDataset(nullptr);
  for (DatasetNavigator* n : {ProjectNavigator, SeamNavigator, AreaNavigator})
    n->setDataset(nullptr);
  for (DbCheckBox* b : {CalculatedCB, LMUOkCB, FractionalCB}) b->setDataField(nullptr, {});
}

// The log belongs to the report log window; the same object was handed to run_ in the constructor.
TDCFReportLog& TDCFCalForm::ReportLog() { return reportLogForm_.Log(); }

void TDCFCalForm::buildControls() {
  // Fits a 1280 x 800 screen with the window frame; the area list takes most of the height.
  resize(1180, 720);
  // The grids, navigators and indicators all bind to these project-module tables, so moving in
  // this window moves the program's current project, seam and area.
  Table* projects = &projectData_.ProjectT;
  Table* seams = &projectData_.SeamT;
  Table* areas = &projectData_.AreaT;

  auto* menu = new QMenuBar(this);
  QMenu* help = menu->addMenu(QStringLiteral("&Help"));
  QAction* topic =
      help->addAction(QStringLiteral("Topic Help"), this, &TDCFCalForm::opicHelp1Click);
  topic->setObjectName(QStringLiteral("opicHelp1"));
  showTopicOnF1(topic);
  help->addAction(QStringLiteral("&About"), this, &TDCFCalForm::About1Click)
      ->setObjectName(QStringLiteral("About1"));

  // Left: the three lists, each captioned beside its navigator; a seam may hold dozens of
  // areas, so their list takes most of the height.
  auto* lists = new QVBoxLayout;
  // Each list puts its caption at the left and its navigator at the right of one line, with the
  // grid below. The stretches 2, 3 and 12 share the column's spare height, so the area grid gets
  // 12 of every 17 parts.
  auto addList = [&](const char* caption, DataGrid* grid, DatasetNavigator* nav, int stretch) {
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QString::fromLatin1(caption), this));
    head->addStretch(1);
    head->addWidget(nav);
    lists->addLayout(head);
    lists->addWidget(grid, stretch);
  };
  DBGrid2 = readOnlyGrid(projects, this, "DBGrid2", 2);
  DBGrid3 = readOnlyGrid(seams, this, "DBGrid3", 3);
  DBGrid1 = readOnlyGrid(areas, this, "DBGrid1", 10);
  ProjectNavigator = moveNavigator(projects, this);
  SeamNavigator = moveNavigator(seams, this);
  AreaNavigator = moveNavigator(areas, this);
  // Only the project and area grids get a shown-field list; the seam grid gets no setShownFields
  // call.
  DBGrid2->setShownFields({db::Project::ProjectID, db::Project::ProjectName});
  DBGrid1->setShownFields({db::Area::AreaID, db::Area::AreaName});
  addList("1. Select Project", DBGrid2, ProjectNavigator, 2);
  addList("2. Select Seam", DBGrid3, SeamNavigator, 3);
  addList("3. DCF Areas:", DBGrid1, AreaNavigator, 12);
  // Only clicks in the project and seam grids restart the report log; the navigators have no such
  // connection here.
  connect(DBGrid2, &QAbstractItemView::clicked, this, [this] { DBGrid2CellClick(); });
  connect(DBGrid3, &QAbstractItemView::clicked, this, [this] { DBGrid3CellClick(); });

  // Right: the current area's state and the commands.
  auto* right = new QVBoxLayout;
  auto* state = new QGridLayout;
  CalculatedCB = indicator(areas, db::Area::Calculated, "Resource area has been calculated?", this);
  LMUOkCB = indicator(areas, db::Area::LMUOk, "Area is at least one LPU?", this);
  FractionalCB =
      indicator(areas, db::Area::UseFractionalLMU, "Calculated Report uses fractional LPU?", this);
  state->addWidget(CalculatedCB, 0, 0);
  state->addWidget(new QLabel(QStringLiteral("Press \"Calculate New DCF Report\" button."), this),
                   0, 1);
  state->addWidget(LMUOkCB, 1, 0);
  state->addWidget(
      new QLabel(QStringLiteral("Added more tons to area or reduce the mine life."), this), 1, 1);
  state->addWidget(FractionalCB, 2, 0);
  right->addLayout(state);

  // setAutoDefault(false) stops a focused button from becoming the dialog's default, so Enter does
  // not start a calculation or close the window.
  auto button = [this](const char* caption, const char* name, void (TDCFCalForm::*slot)()) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  auto* selected = new QGroupBox(QStringLiteral("Calculate Selected DCF Area:"), this);
  auto* selectedLayout = new QVBoxLayout(selected);
  CalNewStandardBtn = button("Calculate New Standard LPU DCF Report", "CalNewStandardBtn",
                             &TDCFCalForm::CalNewStandardBtnClick);
  CalNewFactBtn = button("Calculate New Fractional LPU DCF Report", "CalNewFactBtn",
                         &TDCFCalForm::CalNewFactBtnClick);
  selectedLayout->addWidget(CalNewStandardBtn);
  selectedLayout->addWidget(CalNewFactBtn);
  right->addWidget(selected);

  auto* all = new QGroupBox(QStringLiteral("Calculate All DCF Areas:"), this);
  auto* allLayout = new QVBoxLayout(all);
  SetFilterBtn = button("Set Filter", "fcShapeBtn2", &TDCFCalForm::fcShapeBtn2Click);
  CalAllDCFBtn = button("Calculate All Areas, LPU DCF Reports", "CalAllDCFBtn",
                        &TDCFCalForm::CalAllDCFBtnClick);
  ReportLogBtn = button("Report Log", "ReportLogBtn", &TDCFCalForm::ReportLogBtnClick);
  SmallAreasBtn = button("Small Areas Reports", "Button2", &TDCFCalForm::Button2Click);
  // The bar starts at 0 of 1 to avoid a 0..0 busy range; ShowFilterState resets it to the area
  // count between runs.
  DCFProgressBar = new QProgressBar(this);
  DCFProgressBar->setObjectName(QStringLiteral("DCFProgressBar"));
  DCFProgressBar->setRange(0, 1);
  DCFProgressBar->setValue(0);
  DCFProgressBar->setFormat(QStringLiteral("%v of %m areas"));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  for (QWidget* w :
       std::initializer_list<QWidget*>{SetFilterBtn, CalAllDCFBtn, ReportLogBtn, SmallAreasBtn})
    allLayout->addWidget(w);
  auto* bars = new QFormLayout;
  bars->addRow(new QLabel(QStringLiteral("Areas:"), this), DCFProgressBar);
  bars->addRow(new QLabel(QStringLiteral("Mine model run:"), this), ProgressBar);
  allLayout->addLayout(bars);
  right->addWidget(all);

  CalcErrorLogBtn =
      button("Mine Model Calculation Report Log", "fcShapeBtn3", &TDCFCalForm::fcShapeBtn3Click);
  ExitBtn = button("Exit", "fcShapeBtn1", &TDCFCalForm::fcShapeBtn1Click);
  right->addWidget(CalcErrorLogBtn);
  right->addStretch();
  right->addWidget(ExitBtn);

  // The panels are added in the order of DCFCalPanel: filter, records, busy.
  StatusBar = new StatusPanels(this);
  StatusBar->addPanel(170);
  StatusBar->addPanel(170);
  StatusBar->addPanel();

  // The lists take all extra width; the command column gets stretch 0.
  auto* body = new QHBoxLayout;
  body->addLayout(lists, 1);
  body->addLayout(right, 0);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menu);
  layout->addLayout(body, 1);
  layout->addWidget(StatusBar);
}

// --- life of the window ------------------------------------------------------------------------

bool TDCFCalForm::event(QEvent* e) {
  // Every activation refreshes the filter panel; FormActivate itself decides whether a new visit
  // begins.
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TDCFCalForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Restoring a minimised window is no new showing.
  if (!e->spontaneous() && !visitOpen_) visitStarting_ = true;
}

void TDCFCalForm::FormActivate() {
  // A pending visit is held while a run is in progress and begins on a later activation. Clearing
  // visitStarting_ makes the restore and the log restart happen once per visit.
  if (visitStarting_ && !run_->RunInProgress()) {
    visitStarting_ = false;
    visitOpen_ = true;
    RestoreFormPlacement(*this, QString::fromLatin1(kDCFCalFormPlacementKey));
    restartLog();
  }
  ShowFilterState();
}

// A close can reach both this and done(), for example when QDialog's own close handling rejects
// the dialog; the flags in closing() make the second call do nothing.
void TDCFCalForm::closeEvent(QCloseEvent* e) {
  closing();
  e->accept();
  QDialog::closeEvent(e);
}

void TDCFCalForm::done(int result) {
  closing();
  QDialog::done(result);
}

// A window shown but never activated only dumps the general log. Placement is saved only when a
// visit was open, because only then was it restored. The flags are cleared before the dump so that
// a repeated call returns at the first test.
void TDCFCalForm::closing() {
  if (!visitOpen_ && !visitStarting_) return;
  const bool placed = visitOpen_;
  visitOpen_ = visitStarting_ = false;
  generalLog_.Dump();
  if (placed) SaveFormPlacement(*this, QString::fromLatin1(kDCFCalFormPlacementKey));
}

void TDCFCalForm::restartLog() {
  if (run_->RunInProgress()) return;
  // StartLog runs through runShowingErrors, the same wrapper runButton uses for a button's work.
  runShowingErrors([this] { ReportLog().StartLog(); });
}

// --- commands ------------------------------------------------------------------------------------

void TDCFCalForm::runButton(const std::function<void()>& work) {
  // The grids follow again once the run is over; during it only the bars and panels repaint.
  {
    // The guards cover all five tables, DCFCal1T and DCFYearsT included, and end at the closing
    // brace, before ShowFilterState reads the area table again.
    const ControlsOff projects(projectData_.ProjectT), seams(projectData_.SeamT),
        areas(projectData_.AreaT), results(projectData_.DCFCal1T), years(projectData_.DCFYearsT);
    runShowingErrors(work);
  }
  ShowFilterState();
  // The area the run ended on is in view (scrolled to by a column the grid shows).
  const QModelIndex current = DBGrid1->currentIndex();
  for (int c = 0; current.isValid() && c < DBGrid1->model()->columnCount(); ++c) {
    if (DBGrid1->isColumnHidden(c)) continue;
    DBGrid1->scrollTo(current.siblingAtColumn(c), QAbstractItemView::PositionAtCenter);
    break;
  }
}

void TDCFCalForm::CalNewStandardBtnClick() {
  // false asks for the standard LPU report; CalNewFactBtnClick passes true for the fractional one.
  runButton([this] { run_->CalculateCurrentArea(false); });
}

void TDCFCalForm::CalNewFactBtnClick() {
  runButton([this] { run_->CalculateCurrentArea(true); });
}

void TDCFCalForm::CalAllDCFBtnClick() {
  runButton([this] { run_->CalculateAllAreas(); });
}

void TDCFCalForm::fcShapeBtn2Click() {
  // Ignored during a run. The area table is opened first so the dialog has fields to offer, and an
  // empty hook counts as not confirmed. Only a confirmed filter restarts the log, but the panels
  // refresh either way.
  if (run_->RunInProgress()) return;
  Dataset& areas = projectData_.AreaT;
  bool confirmed = false;
  runShowingErrors([&] {
    if (!areas.active()) areas.open();
    confirmed = AreaReportFilterDialog && AreaReportFilterDialog(areas);
  });
  if (confirmed) restartLog();
  ShowFilterState();
}

void TDCFCalForm::ReportLogBtnClick() {
  // The calculator stays minimised while the log window runs modally, and showNormal restores it
  // afterwards without starting a new visit.
  showMinimized();
  reportLogForm_.exec();
  showNormal();
}

void TDCFCalForm::Button2Click() {
  Dataset& small = projectData_.AreaSmall1T;
  bool any = false;
  // An open AreaSmall1T is refreshed and a closed one opened, so the count reflects the latest
  // run; any stays false unless the count is reached.
  runShowingErrors([&] {
    if (small.active())
      small.refresh();
    else
      small.open();
    any = small.recordCount() > 0;
  });
  if (!any) {
    prompts().information(QString::fromLatin1(kNoSmallAreas));
    return;
  }
  if (ShowSmallAreaReports) ShowSmallAreaReports();
}

void TDCFCalForm::fcShapeBtn3Click() {
  // With an empty hook the button does nothing.
  if (ShowCalcErrorList) ShowCalcErrorList();
}

void TDCFCalForm::fcShapeBtn1Click() { close(); }

void TDCFCalForm::DBGrid2CellClick() { restartLog(); }

void TDCFCalForm::DBGrid3CellClick() { restartLog(); }

void TDCFCalForm::opicHelp1Click() { helpService().showContext(kHelpContext); }

void TDCFCalForm::About1Click() { helpService().showAbout(); }

// Delegates to the run object.
bool TDCFCalForm::CheckReportData() { return run_->CheckReportData(); }

// --- status bar ----------------------------------------------------------------------------------

void TDCFCalForm::ShowFilterState() {
  // An area table that is not open counts as 0 records.
  const Dataset& areas = projectData_.AreaT;
  if (areas.filtered()) {
    StatusBar->setText(kFilterPanel, QStringLiteral("DCF Report Filtered"), Qt::red, Qt::yellow);
  } else {
    StatusBar->setText(kFilterPanel, QStringLiteral("DCF Report not Filtered"),
                       palette().color(QPalette::Button), Qt::black);
  }
  const int records = areas.active() ? areas.recordCount() : 0;
  StatusBar->setText(kRecordsPanel,
                     QStringLiteral("Number of Records: ") + QString::number(records));
  // Between runs the area bar tells how many areas Calculate All would value.
  if (!run_->RunInProgress()) {
    // With 0 records the range becomes 0..1 and the text "No areas", instead of a 0..0 range that
    // would show as busy.
    DCFProgressBar->setRange(0, std::max(records, 1));
    DCFProgressBar->setValue(0);
    DCFProgressBar->setFormat(records > 0 ? QStringLiteral("%v of %m areas")
                                          : QStringLiteral("No areas"));
  }
}

void TDCFCalForm::ShowCalculatingStatus() {
  // repaint() shows the panel at once, before the work that follows holds the event loop.
  StatusBar->setBusy(kBusyPanel, QStringLiteral("Calculating"));
  StatusBar->repaint();
}

void TDCFCalForm::ClearCalculatingStatus() {
  // The panel is returned to normal and emptied, so it is blank when no run is busy.
  StatusBar->setNormal(kBusyPanel);
  StatusBar->setText(kBusyPanel, QString());
  StatusBar->repaint();
}

// --- the filter dialog ---------------------------------------------------------------------------

bool TDCFCalForm::RunAreaReportFilterDialog(Dataset& areas, QWidget* parent) {
  // AreaName is the field first offered, and text matches any part of the value. Cancel returns
  // false and leaves the filter as it was; otherwise the result of apply() is returned.
  FieldSearchDialog dialog(areas, FieldSearchDialog::Filter, db::Area::AreaName, parent);
  dialog.setObjectName(QStringLiteral("AreaReportFilterDialog"));
  dialog.setTextMatch(FilterExpression::TextMatch::AnyPart);
  if (dialog.exec() != QDialog::Accepted) return false;
  return dialog.apply();
}

bool TDCFCalForm::ApplyAreaReportFilter(Dataset& areas, const QString& fieldName,
                                        const QString& typed) {
  // Uses the same AnyPart text match as the built-in dialog.
  return applyFieldFilter(areas, fieldName, typed, FilterExpression::TextMatch::AnyPart);
}

}  // namespace quarnel
