/*
 * Creates the program's windows and data modules on first use and runs the application around
 * them. instances() holds one AppInstances whose pointer slots are filled by accessors through
 * Program::make, which records a destroyer for each object made. Program::destroy runs those
 * destroyers last-in first-out, so an accessor that makes the data modules before its own window
 * gets that window freed before them. create() makes the main form and queues saving the shared
 * settings after it, so they are saved after later-made windows are freed and before the main form
 * is. runQuarnel checks for a running instance, sets style, prompt and help services and a splash,
 * then keeps a Program alive for the event loop.
 */
#include "app/Program.h"

#include <QApplication>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSplashScreen>
#include <algorithm>

#include "app/AppInstances.h"
#include "app/BaseForm.h"
#include "app/CalcErrorForm.h"
#include "app/CalendarForm.h"
#include "app/CatalogueForm.h"
#include "app/CostIndexingForm.h"
#include "app/DatabaseDialogs.h"
#include "app/EEMMSelectForm.h"
#include "app/EndUserReportForm.h"
#include "app/GisInOutForm.h"
#include "app/HelpPages.h"
#include "app/ImportExportForm.h"
#include "app/MineDataForm.h"
#include "app/MineModelForm.h"
#include "app/OptionsForms.h"
#include "app/ProgramStyle.h"
#include "app/ProjectDialogs.h"
#include "app/ProjectForm.h"
#include "app/RaveReportForm.h"
#include "app/SetupForm.h"
#include "app/SingleInstance.h"
#include "app/SmallAreaForm.h"
#include "app/UpdateForm.h"
#include "data/AppState.h"
#include "data/CopyDataForm.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SessionDataMod.h"
#include "reports/ChartingForm.h"
#include "reports/DCFCalForm.h"
#include "reports/DCFReportLogForm.h"
#include "reports/DCFReportsForm.h"
#include "reports/MMReport.h"
#include "reports/ReportPrjForm.h"
#include "reports/SummarySetupForm.h"
#include "widgets/MessageBoxPrompt.h"

namespace quarnel {

// Made on first call and kept until exit, so it outlives every Program; that is why ~Program
// clears its program pointer.
AppInstances& instances() {
  static AppInstances in;
  return in;
}

namespace {

// The report settings of the Setup window, which keeps them in the main window's fields:
// left, right, top and bottom margins, the title's size and the report font. A field that
// does not hold a number leaves the default.
void readReportSetupFields(MineModelReportSettings& s) {
  // No main form leaves every setting at its default; a field such as " 12.5 " is trimmed and read
  // as 12.5, while "abc" leaves the default.
  const TMainForm* main = instances().MainForm;
  if (!main) return;
  const auto number = [main](int field, double& value) {
    bool ok = false;
    const double v = main->Edit[field]->text().trimmed().toDouble(&ok);
    if (ok) value = v;
  };
  number(3, s.leftMargin);
  number(4, s.rightMargin);
  number(5, s.topMargin);
  number(6, s.bottomMargin);
  number(7, s.titleFontSize);
  const QString font = main->Edit[8]->text().trimmed();
  if (!font.isEmpty()) s.fontName = font;
}

// The small-area reports, modally, headed by the project and seam of the report log's last run
// over all areas (the window keeps the headings of an earlier run otherwise).
void ShowSmallAreaReports() {
  // Creates the window and the data modules if needed; returns early only when they cannot be
  // made.
  AppInstances& in = instances();
  TSmallAreaForm* form = in.smallAreaForm();
  if (!form) return;
  if (in.DCFReportLogForm) {
    const TDCFReportLog& log = in.DCFReportLogForm->Log();
    // Empty headings are skipped, so the window keeps what it showed before.
    if (!log.ProjectHeading().isEmpty()) form->SetProjectText(log.ProjectHeading());
    if (!log.SeamHeading().isEmpty()) form->SetSeamText(log.SeamHeading());
  }
  // Application-modal blocks input to other windows, but show() returns at once, so this does not
  // wait for the window to close.
  form->setWindowModality(Qt::ApplicationModal);
  form->show();
  form->raise();
}

}  // namespace

Program::Program() = default;

Program::~Program() {
  // After this, and with the pointer cleared, AppInstances::made stops creating and only returns
  // what each slot holds.
  destroy();
  // Checked because a later Program's create() may already have taken the pointer.
  if (instances().program == this) instances().program = nullptr;
}

template <class T, class Make>
T* Program::make(T*& slot, const char* className, Make&& construct) {
  // An existing object is returned as is; while closing_ nothing new is made, so a destroyer that
  // calls an accessor gets the slot, which may already be null.
  if (slot || closing_) return slot;
  const void* const key = &slot;
  // The slot's address marks a construction in progress: if constructing an object asks for the
  // same object again, the inner call returns null instead of recursing.
  if (std::find(making_.begin(), making_.end(), key) != making_.end()) return nullptr;
  making_.push_back(key);
  // Done removes the mark on every exit, including a throwing construct(), which leaves the slot
  // unchanged and queues no destroyer.
  struct Done {
    std::vector<const void*>& making;
    const void* key;
    ~Done() { making.erase(std::find(making.begin(), making.end(), key)); }
  } done{making_, key};
  T* object = construct();
  slot = object;
  created_ << QString::fromLatin1(className);
  // The slot is captured by reference; it is a member of the static AppInstances, so it is still
  // there when the destroyer runs. It is cleared only if it still points to this object.
  destroyers_.push_back([this, &slot, object, className] {
    if (slot == object) slot = nullptr;
    delete object;
    destroyed_ << QString::fromLatin1(className);
  });
  return object;
}

Database& Program::data() {
  TSessionDataMod* session = instances().MainForm ? instances().MainForm->session() : nullptr;
  // Without a main form or session the Program's own standby database is used, so data modules
  // made early still have a Database to bind to.
  return session ? session->nxQuarnelData : standbyData_;
}

Database& Program::data2() {
  TSessionDataMod* session = instances().MainForm ? instances().MainForm->session() : nullptr;
  return session ? session->nxQuarnelData2 : standbyData2_;
}

bool Program::create(const StartupEnvironment& env) {
  AppInstances& in = instances();
  // closing_ is reset so make() works again after an earlier destroy(); the timer started here is
  // the clock that the DCF calculation log reads.
  in.program = this;
  closing_ = false;
  started_.start();
  make(in.MainForm, "TMainForm", [] { return new TMainForm; });
  // The hook sees the main form after construction but before FormCreate runs.
  if (beforeMainFormCreate) beforeMainFormCreate(*in.MainForm);
  if (!in.MainForm->FormCreate(env)) {
    // A failed FormCreate frees everything made so far, the main form included.
    destroy();
    return false;
  }
  // Settings of the Setup and reports windows that others read from the start; kept from the
  // last run whether or not those windows are made this time.
  TSetupForm::LoadSharedSettings();
  TRaveReportForm::LoadStoredCostType();
  // Queued after the main form's destroyer, so it runs before the main form is freed.
  destroyers_.push_back([] { TSetupForm::SaveSharedSettings(); });
  return true;
}

void Program::destroy() {
  // Set first, so no destroyer can make new objects through the accessors while the list drains.
  closing_ = true;
  while (!destroyers_.empty()) {
    // Moved out and popped before it runs, so the list no longer holds it when it is called.
    const std::function<void()> destroyOne = std::move(destroyers_.back());
    destroyers_.pop_back();
    destroyOne();
  }
}

// --- The instances, each made on its first use -------------------------------------------------

template <class T, class Make>
T* AppInstances::made(T*& slot, const char* className, Make&& construct) {
  // Before create() or after ~Program there is no Program, and the slot is returned without
  // creating anything.
  return program ? program->make(slot, className, std::forward<Make>(construct)) : slot;
}

namespace {

// A window that works on the data modules is made after them, so it goes before them at the
// end. False when they cannot be made.
bool dataModules(AppInstances& in) {
  return in.quarnelDataForm() && in.copyDataForm() && in.projectDataForm();
}

}  // namespace

TQuarnelDataForm* AppInstances::quarnelDataForm() {
  // Recorded before made(), so the region filter is applied only by the call that creates the
  // module, not on every later lookup.
  const bool fresh = !QuarnelDataForm;
  TQuarnelDataForm* m = made(QuarnelDataForm, "TQuarnelDataForm",
                             [this] { return new TQuarnelDataForm(program->data()); });
  // Made after the region switch went on, its lookups are filtered as the switch says.
  if (fresh && m && appState().regionFilterOn) ApplyRegionFilter(true);
  return m;
}

TCopyDataForm* AppInstances::copyDataForm() {
  // An existing module returns at once; otherwise TQuarnelDataForm must exist first, both because
  // the lambda dereferences it and so that it is freed after this module.
  if (!CopyDataForm && !quarnelDataForm()) return nullptr;
  return made(CopyDataForm, "TCopyDataForm", [this] {
    return new TCopyDataForm(program->data(), program->data2(), *QuarnelDataForm);
  });
}

TProjectDataForm* AppInstances::projectDataForm() {
  if (!ProjectDataForm && !quarnelDataForm()) return nullptr;
  return made(ProjectDataForm, "TProjectDataForm",
              [this] { return new TProjectDataForm(program->data(), *QuarnelDataForm); });
}

TAboutBox* AppInstances::aboutBox() {
  // Has no data dependency, so it can be made even when the data modules cannot.
  return made(AboutBox, "TAboutBox", [] { return new TAboutBox; });
}

TProjectForm* AppInstances::projectForm() {
  // The same pattern recurs below: an existing window returns at once; otherwise the three data
  // modules are made first, so the lambdas may dereference them and the window is freed before
  // them.
  if (!ProjectForm && !dataModules(*this)) return nullptr;
  return made(ProjectForm, "TProjectForm", [this] {
    auto* form = new TProjectForm;
    form->AttachData(*QuarnelDataForm, *ProjectDataForm);
    return form;
  });
}

TReportPrjForm* AppInstances::reportPrjForm() {
  return made(ReportPrjForm, "TReportPrjForm", [] { return new TReportPrjForm; });
}

TCalendarForm* AppInstances::calendarForm() {
  return made(CalendarForm, "TCalendarForm", [] { return new TCalendarForm; });
}

TMineDataForm* AppInstances::mineDataForm() {
  if (!MineDataForm && !dataModules(*this)) return nullptr;
  return made(MineDataForm, "TMineDataForm", [] { return new TMineDataForm; });
}

TRaveReportForm* AppInstances::raveReportForm() {
  if (!RaveReportForm && !dataModules(*this)) return nullptr;
  return made(RaveReportForm, "TRaveReportForm", [this] {
    auto* form = new TRaveReportForm;
    form->Bind(*QuarnelDataForm, *ProjectDataForm);
    return form;
  });
}

TCopyTablesForm* AppInstances::copyTablesForm() {
  return made(CopyTablesForm, "TCopyTablesForm", [] { return new TCopyTablesForm; });
}

TEEMMSelectForm* AppInstances::eemmSelectForm() {
  if (!EEMMSelectForm && !dataModules(*this)) return nullptr;
  return made(EEMMSelectForm, "TEEMMSelectForm", [] { return new TEEMMSelectForm; });
}

TGisInOutForm* AppInstances::gisInOutForm() {
  if (!GisInOutForm && !dataModules(*this)) return nullptr;
  return made(GisInOutForm, "TGisInOutForm", [] { return new TGisInOutForm; });
}

TImportExportForm* AppInstances::importExportForm() {
  if (!ImportExportForm && !dataModules(*this)) return nullptr;
  return made(ImportExportForm, "TImportExportForm", [] { return new TImportExportForm; });
}

TMMReport* AppInstances::mmReport() {
  if (!MMReport && !dataModules(*this)) return nullptr;
  return made(MMReport, "TMMReport", [this] {
    auto* report = new TMMReport;
    // The report gets a plain pointer to the data module made just before it.
    report->MineData = QuarnelDataForm;
    report->ReadSetupFields = readReportSetupFields;
    // The report's title and sub-title are the reports window's.
    report->ReadReportTitles = [this](MineModelReportSettings& s) {
      // Reads the reports window only if it already exists and never creates it, so the titles
      // stay at their defaults without it.
      if (!RaveReportForm) return;
      s.title = RaveReportForm->Edit1->text();
      s.subTitle = RaveReportForm->Edit2->text();
    };
    // A report whose calculation failed turns the reports window's "Mine Model Calculation
    // Error Log" red, also when the mine-model window ran it.
    program->attached_.push_back(report->CalculationFailed.attach([this] {
      if (TRaveReportForm* reports = raveReportForm())
        calcErrorIndicators().setRed(reports->fcShapeBtn4);
    }));
    return report;
  });
}

TUpdateForm* AppInstances::updateForm() {
  return made(UpdateForm, "TUpdateForm", [] { return new TUpdateForm; });
}

TSmallAreaForm* AppInstances::smallAreaForm() {
  if (!SmallAreaForm && !dataModules(*this)) return nullptr;
  return made(SmallAreaForm, "TSmallAreaForm", [this] {
    auto* form = new TSmallAreaForm;
    form->SetDataModules(QuarnelDataForm, ProjectDataForm);
    return form;
  });
}

TMineModelForm* AppInstances::mineModelForm() {
  if (!MineModelForm && !dataModules(*this)) return nullptr;
  return made(MineModelForm, "TMineModelForm", [] { return new TMineModelForm; });
}

TSetupForm* AppInstances::setupForm() {
  if (!SetupForm && !dataModules(*this)) return nullptr;
  return made(SetupForm, "TSetupForm", [] { return new TSetupForm; });
}

TMineModelCalErrorForm* AppInstances::mineModelCalErrorForm() {
  return made(MineModelCalErrorForm, "TMineModelCalErrorForm",
              [] { return new TMineModelCalErrorForm; });
}

TQuarnelDataBasesForm* AppInstances::quarnelDataBasesForm() {
  return made(QuarnelDataBasesForm, "TQuarnelDataBasesForm", [this] {
    // Made without the data-module check; with no main form it receives a null session.
    return new TQuarnelDataBasesForm(MainForm ? MainForm->session() : nullptr);
  });
}

TEndUserReportForm* AppInstances::endUserReportForm() {
  if (!EndUserReportForm && !dataModules(*this)) return nullptr;
  return made(EndUserReportForm, "TEndUserReportForm", [this] {
    auto* form = new TEndUserReportForm;
    form->SetDataModules(QuarnelDataForm, ProjectDataForm);
    return form;
  });
}

TProjectPrefForm* AppInstances::projectPrefForm() {
  if (!ProjectPrefForm && !dataModules(*this)) return nullptr;
  return made(ProjectPrefForm, "TProjectPrefForm", [] { return new TProjectPrefForm; });
}

TDCFReportsForm* AppInstances::dcfReportsForm() {
  if (!DCFReportsForm && !dataModules(*this)) return nullptr;
  return made(DCFReportsForm, "TDCFReportsForm",
              [this] { return new TDCFReportsForm(*QuarnelDataForm, *ProjectDataForm); });
}

TDebugForm* AppInstances::debugForm() {
  if (!DebugForm && !dataModules(*this)) return nullptr;
  return made(DebugForm, "TDebugForm", [] { return new TDebugForm; });
}

TTaxHaulMMSelectForm* AppInstances::taxHaulMMSelectForm() {
  if (!TaxHaulMMSelectForm && !dataModules(*this)) return nullptr;
  return made(TaxHaulMMSelectForm, "TTaxHaulMMSelectForm",
              [this] { return new TTaxHaulMMSelectForm(*QuarnelDataForm, *ProjectDataForm); });
}

TAreaReviewForm* AppInstances::areaReviewForm() {
  if (!AreaReviewForm && !dataModules(*this)) return nullptr;
  return made(AreaReviewForm, "TAreaReviewForm",
              [this] { return new TAreaReviewForm(*ProjectDataForm); });
}

TChangeMMForm* AppInstances::changeMMForm() {
  if (!ChangeMMForm && !dataModules(*this)) return nullptr;
  return made(ChangeMMForm, "TChangeMMForm",
              [this] { return new TChangeMMForm(*QuarnelDataForm, *ProjectDataForm); });
}

TQualitySeamToAreaForm* AppInstances::qualitySeamToAreaForm() {
  if (!QualitySeamToAreaForm && !dataModules(*this)) return nullptr;
  return made(QualitySeamToAreaForm, "TQualitySeamToAreaForm",
              [this] { return new TQualitySeamToAreaForm(*ProjectDataForm); });
}

TCreateAreaNameForm* AppInstances::createAreaNameForm() {
  if (!CreateAreaNameForm && !dataModules(*this)) return nullptr;
  return made(CreateAreaNameForm, "TCreateAreaNameForm",
              [this] { return new TCreateAreaNameForm(*ProjectDataForm); });
}

TDCFReportLogForm* AppInstances::dcfReportLogForm() {
  if (!DCFReportLogForm && !dataModules(*this)) return nullptr;
  // The log binds to the project module's AreaSmall1T, so ProjectDataForm must already exist,
  // which dataModules ensures.
  return made(DCFReportLogForm, "TDCFReportLogForm",
              [this] { return new TDCFReportLogForm(ProjectDataForm->AreaSmall1T); });
}

TSummarySetupForm* AppInstances::summarySetupForm() {
  if (!SummarySetupForm && !dataModules(*this)) return nullptr;
  return made(SummarySetupForm, "TSummarySetupForm",
              [this] { return new TSummarySetupForm(*ProjectDataForm); });
}

TChartingForm* AppInstances::chartingForm() {
  if (!ChartingForm && !dataModules(*this)) return nullptr;
  return made(ChartingForm, "TChartingForm",
              [this] { return new TChartingForm(*ProjectDataForm); });
}

TDCFCalForm* AppInstances::dcfCalForm() {
  // The report log is also made first, because the calculation window holds a reference to it and
  // must be freed before it.
  if (!DCFCalForm && (!dataModules(*this) || !dcfReportLogForm())) return nullptr;
  return made(DCFCalForm, "TDCFCalForm", [this] {
    auto* calc = new TDCFCalForm(*QuarnelDataForm, *ProjectDataForm, *DCFReportLogForm);
    calc->ShowCalcErrorList = [] { ShowCalcErrorList(); };
    calc->ShowSmallAreaReports = [] { ShowSmallAreaReports(); };
    // Its general log stamps entries with the time since the program started.
    calc->GeneralLog().clock = [started = program->started_] { return started.elapsed(); };
    return calc;
  });
}

TCostIndexingSystemForm* AppInstances::costIndexingSystemForm() {
  if (!CostIndexingSystemForm && !dataModules(*this)) return nullptr;
  return made(CostIndexingSystemForm, "TCostIndexingSystemForm",
              [] { return new TCostIndexingSystemForm; });
}

SplashScreen::SplashScreen() {
  const QRect picture(0, 0, 400, 250);
  // On a 1920 by 1080 screen at the origin, the geometry's centre (959, 539) minus the picture's
  // centre (199, 124) puts the splash at (760, 415).
  resize(picture.size());
  // Centred as a splash of a picture this size is.
  if (const QScreen* s = screen()) move(s->geometry().center() - picture.center());
}

// Fixed 400 by 250 drawing: a vertical gradient background, five wavy bands, then the title,
// subtitle and version in white.
void SplashScreen::drawContents(QPainter* painter) {
  QPainter& p = *painter;
  const QSize size(400, 250);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, QColor(0x1f, 0x3a, 0x5f));
  sky.setColorAt(1, QColor(0x3d, 0x6b, 0x99));
  p.fillRect(QRect(QPoint(0, 0), size), sky);
  // Strata: overburden, a coal seam, a parting and a second seam.
  const struct {
    int y;
    int h;
    QColor c;
  } layers[] = {{150, 22, QColor(0x8a, 0x6d, 0x4b)},
                {172, 18, QColor(0x1b, 0x1b, 0x1b)},
                {190, 14, QColor(0x9c, 0x86, 0x66)},
                {204, 24, QColor(0x22, 0x22, 0x22)},
                {228, 22, QColor(0x7a, 0x60, 0x44)}};
  // Each band's top edge runs from y + 6 on the left to y on the right and its bottom edge lies h
  // lower. Bands are filled in order, so where curves overlap the later band covers the earlier
  // one, and the last band's left corner below 250 is clipped.
  for (const auto& l : layers) {
    QPainterPath band;
    band.moveTo(0, l.y + 6);
    band.cubicTo(130, l.y - 6, 270, l.y + 14, 400, l.y);
    band.lineTo(400, l.y + l.h);
    band.cubicTo(270, l.y + l.h + 14, 130, l.y + l.h - 6, 0, l.y + l.h + 6);
    band.closeSubpath();
    p.fillPath(band, l.c);
  }
  p.setPen(Qt::white);
  QFont title(QStringLiteral("Sans Serif"));
  title.setPixelSize(46);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(24, 28, 352, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quarnel"));
  QFont small(QStringLiteral("Sans Serif"));
  small.setPixelSize(15);
  p.setFont(small);
  p.drawText(QRect(26, 86, 352, 22), Qt::AlignLeft, QStringLiteral("Valuation of coal deposits"));
  small.setPixelSize(12);
  p.setFont(small);
  p.drawText(QRect(26, 112, 352, 18), Qt::AlignLeft,
             QStringLiteral("Version ") + QString::fromLatin1(TMainForm::kVersion));
}

int runQuarnel(QApplication& app) {
  SingleInstance instance;
  // A second launch that reaches the running instance exits with 0 and shows nothing.
  if (instance.activateRunning()) return 0;
  // Listening lets later launches reach this instance, which then runs onActivate.
  instance.listen();

  // The desktop's style, but for one icon read when it is first drawn (app/ProgramStyle.h).
  QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
  MessageBoxPrompt prompt;
  setPromptService(&prompt);
  setHelpService(&helpPages());
  SplashScreen splash;
  // processEvents lets the splash paint before the slow start-up blocks the event loop.
  splash.show();
  app.processEvents();

  // Stays 1 when create() fails, so a failed start exits with an error code.
  int code = 1;
  {
    // The inner scope frees the Program, and with it every window, before the help and prompt
    // services are cleared, so shutdown code can still use them.
    Program program;
    if (program.create()) {
      TMainForm* main = instances().MainForm;
      // The splash lives until this function returns, which is after the main form is freed at the
      // end of the inner scope.
      main->Splash = &splash;
      instance.onActivate = [main] {
        if (main->isMinimized()) main->showNormal();
        main->raise();
        main->activateWindow();
      };
      main->show();
      main->activateWindow();
      code = app.exec();
      // Cleared before the Program is destroyed, since the lambda holds the main form's pointer.
      instance.onActivate = nullptr;
    }
  }
  setHelpService(nullptr);
  setPromptService(nullptr);
  return code;
}

}  // namespace quarnel
