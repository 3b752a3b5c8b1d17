#include "app/Program.h"

#include <QApplication>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSplashScreen>

#include "app/AppInstances.h"
#include "app/CalcErrorForm.h"
#include "app/CalendarForm.h"
#include "app/CatalogueForm.h"
#include "app/CostIndexingForm.h"
#include "app/DatabaseDialogs.h"
#include "app/EEMMSelectForm.h"
#include "app/EndUserReportForm.h"
#include "app/GisInOutForm.h"
#include "app/ImportExportForm.h"
#include "app/MineDataForm.h"
#include "app/MineModelForm.h"
#include "app/OptionsForms.h"
#include "app/ProjectDialogs.h"
#include "app/ProjectForm.h"
#include "app/RaveReportForm.h"
#include "app/SetupForm.h"
#include "app/SingleInstance.h"
#include "app/SmallAreaForm.h"
#include "app/UpdateForm.h"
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

AppInstances& instances() {
  static AppInstances in;
  return in;
}

namespace {

// The report settings of the Setup window, which keeps them in the main window's fields:
// left, right, top and bottom margins, the title's size and the report font. A field that
// does not hold a number leaves the default.
void readReportSetupFields(MineModelReportSettings& s) {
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
  AppInstances& in = instances();
  if (!in.SmallAreaForm) return;
  if (in.DCFReportLogForm) {
    const TDCFReportLog& log = in.DCFReportLogForm->Log();
    if (!log.ProjectHeading().isEmpty()) in.SmallAreaForm->SetProjectText(log.ProjectHeading());
    if (!log.SeamHeading().isEmpty()) in.SmallAreaForm->SetSeamText(log.SeamHeading());
  }
  in.SmallAreaForm->setWindowModality(Qt::ApplicationModal);
  in.SmallAreaForm->show();
  in.SmallAreaForm->raise();
}

}  // namespace

Program::Program() = default;

Program::~Program() { destroy(); }

template <class T, class Make>
void Program::make(T*& slot, const char* className, Make&& construct) {
  T* object = construct();
  slot = object;
  created_ << QString::fromLatin1(className);
  destroyers_.push_back([this, &slot, object, className] {
    if (slot == object) slot = nullptr;
    delete object;
    destroyed_ << QString::fromLatin1(className);
  });
}

bool Program::create(const StartupEnvironment& env) {
  AppInstances& in = instances();
  make(in.MainForm, "TMainForm", [] { return new TMainForm; });
  if (beforeMainFormCreate) beforeMainFormCreate(*in.MainForm);
  if (!in.MainForm->FormCreate(env)) {
    destroy();
    return false;
  }
  TSessionDataMod* session = in.MainForm->session();
  Database& data = session ? session->nxQuarnelData : standbyData_;
  Database& data2 = session ? session->nxQuarnelData2 : standbyData2_;

  make(in.AboutBox, "TAboutBox", [] { return new TAboutBox; });
  make(in.ProjectForm, "TProjectForm", [] { return new TProjectForm; });
  make(in.ReportPrjForm, "TReportPrjForm", [] { return new TReportPrjForm; });
  make(in.CalendarForm, "TCalendarForm", [] { return new TCalendarForm; });
  make(in.MineDataForm, "TMineDataForm", [] { return new TMineDataForm; });
  make(in.RaveReportForm, "TRaveReportForm", [] { return new TRaveReportForm; });
  make(in.CopyTablesForm, "TCopyTablesForm", [] { return new TCopyTablesForm; });
  make(in.EEMMSelectForm, "TEEMMSelectForm", [] { return new TEEMMSelectForm; });
  make(in.GisInOutForm, "TGisInOutForm", [] { return new TGisInOutForm; });
  make(in.ImportExportForm, "TImportExportForm", [] { return new TImportExportForm; });
  make(in.MMReport, "TMMReport", [] { return new TMMReport; });
  in.MMReport->ReadSetupFields = readReportSetupFields;
  // The report's title and sub-title are the reports window's.
  in.MMReport->ReadReportTitles = [&in](MineModelReportSettings& s) {
    if (!in.RaveReportForm) return;
    s.title = in.RaveReportForm->Edit1->text();
    s.subTitle = in.RaveReportForm->Edit2->text();
  };
  // A report whose calculation failed turns the reports window's "Mine Model Calculation Error
  // Log" red, also when the mine-model window ran it.
  attached_.push_back(in.MMReport->CalculationFailed.attach([&in] {
    if (in.RaveReportForm) calcErrorIndicators().setRed(in.RaveReportForm->fcShapeBtn4);
  }));
  make(in.UpdateForm, "TUpdateForm", [] { return new TUpdateForm; });
  make(in.SmallAreaForm, "TSmallAreaForm", [] { return new TSmallAreaForm; });
  make(in.MineModelForm, "TMineModelForm", [] { return new TMineModelForm; });
  // The copy module keeps a reference to the mine-data module, so that one comes first; no
  // data module opens anything when it is created, so nothing else sees the difference.
  make(in.QuarnelDataForm, "TQuarnelDataForm", [&data] { return new TQuarnelDataForm(data); });
  // The mine-model and drag-source windows, made before the mine-data module, bind to it when
  // first shown and let go of it before it is destroyed.
  destroyers_.push_back([&in] {
    if (in.MineModelForm) in.MineModelForm->ReleaseDataModules();
    if (in.EEMMSelectForm) in.EEMMSelectForm->ReleaseDataModule();
  });
  in.MMReport->MineData = in.QuarnelDataForm;
  make(in.CopyDataForm, "TCopyDataForm",
       [&] { return new TCopyDataForm(data, data2, *in.QuarnelDataForm); });
  make(in.SetupForm, "TSetupForm", [] { return new TSetupForm; });
  make(in.ProjectDataForm, "TProjectDataForm",
       [&] { return new TProjectDataForm(data, *in.QuarnelDataForm); });
  in.SmallAreaForm->SetDataModules(in.QuarnelDataForm, in.ProjectDataForm);
  // The project window, made before the data modules, binds to them now and lets go of them
  // before they are destroyed.
  // The project and reports windows, made before the data modules, bind to them now and let go
  // of them before they are destroyed.
  in.ProjectForm->AttachData(*in.QuarnelDataForm, *in.ProjectDataForm);
  in.RaveReportForm->Bind(*in.QuarnelDataForm, *in.ProjectDataForm);
  destroyers_.push_back([&in] {
    if (in.ProjectForm) in.ProjectForm->DetachData();
    if (in.RaveReportForm) in.RaveReportForm->Unbind();
  });
  make(in.MineModelCalErrorForm, "TMineModelCalErrorForm",
       [] { return new TMineModelCalErrorForm; });
  make(in.QuarnelDataBasesForm, "TQuarnelDataBasesForm",
       [session] { return new TQuarnelDataBasesForm(session); });
  make(in.EndUserReportForm, "TEndUserReportForm", [] { return new TEndUserReportForm; });
  in.EndUserReportForm->SetDataModules(in.QuarnelDataForm, in.ProjectDataForm);
  make(in.ProjectPrefForm, "TProjectPrefForm", [] { return new TProjectPrefForm; });
  make(in.DCFReportsForm, "TDCFReportsForm",
       [&] { return new TDCFReportsForm(*in.QuarnelDataForm, *in.ProjectDataForm); });
  make(in.DebugForm, "TDebugForm", [] { return new TDebugForm; });
  make(in.TaxHaulMMSelectForm, "TTaxHaulMMSelectForm",
       [&] { return new TTaxHaulMMSelectForm(*in.QuarnelDataForm, *in.ProjectDataForm); });
  make(in.AreaReviewForm, "TAreaReviewForm",
       [&] { return new TAreaReviewForm(*in.ProjectDataForm); });
  make(in.ChangeMMForm, "TChangeMMForm",
       [&] { return new TChangeMMForm(*in.QuarnelDataForm, *in.ProjectDataForm); });
  make(in.QualitySeamToAreaForm, "TQualitySeamToAreaForm",
       [&] { return new TQualitySeamToAreaForm(*in.ProjectDataForm); });
  make(in.CreateAreaNameForm, "TCreateAreaNameForm",
       [&] { return new TCreateAreaNameForm(*in.ProjectDataForm); });
  make(in.DCFReportLogForm, "TDCFReportLogForm",
       [&] { return new TDCFReportLogForm(in.ProjectDataForm->AreaSmall1T); });
  make(in.SummarySetupForm, "TSummarySetupForm",
       [&] { return new TSummarySetupForm(*in.ProjectDataForm); });
  make(in.ChartingForm, "TChartingForm", [&] { return new TChartingForm(*in.ProjectDataForm); });
  make(in.DCFCalForm, "TDCFCalForm", [&] {
    auto* calc = new TDCFCalForm(*in.QuarnelDataForm, *in.ProjectDataForm, *in.DCFReportLogForm);
    calc->ShowCalcErrorList = [] { ShowCalcErrorList(); };
    calc->ShowSmallAreaReports = [] { ShowSmallAreaReports(); };
    return calc;
  });
  make(in.CostIndexingSystemForm, "TCostIndexingSystemForm",
       [] { return new TCostIndexingSystemForm; });
  return true;
}

void Program::destroy() {
  while (!destroyers_.empty()) {
    const std::function<void()> destroyOne = std::move(destroyers_.back());
    destroyers_.pop_back();
    destroyOne();
  }
}

QPixmap splashPicture(qreal dpr) {
  const QSize size(400, 250);
  QPixmap picture(size * dpr);
  picture.setDevicePixelRatio(dpr);
  QPainter p(&picture);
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
  p.end();
  return picture;
}

int runQuarnel(QApplication& app) {
  SingleInstance instance;
  if (instance.activateRunning()) return 0;
  instance.listen();

  MessageBoxPrompt prompt;
  setPromptService(&prompt);
  const qreal dpr = app.primaryScreen() ? app.primaryScreen()->devicePixelRatio() : 1.0;
  QSplashScreen splash(splashPicture(dpr));
  splash.show();
  app.processEvents();

  int code = 1;
  {
    Program program;
    if (program.create()) {
      TMainForm* main = instances().MainForm;
      main->Splash = &splash;
      instance.onActivate = [main] {
        if (main->isMinimized()) main->showNormal();
        main->raise();
        main->activateWindow();
      };
      main->show();
      main->activateWindow();
      code = app.exec();
      instance.onActivate = nullptr;
    }
  }
  setPromptService(nullptr);
  return code;
}

}  // namespace quarnel
