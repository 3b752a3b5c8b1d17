// Every installed report and template on each sample database valued as a user values it
// ("Calculate All Areas" on every seam), drawn with the fonts a fresh machine has: no two texts
// of a printed line run into each other, no text is cut, no text of the body meets the page
// footer's, and no heading (a template's group heading, a bold heading of a report written in
// code) is the last thing on its page.
//
// Set QUARNEL_REPORT_OUTPUT to a folder to keep the PDF of every report there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <variant>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/AreaCostRecalculation.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFReportLog.h"
#include "engine/GeneralLog.h"
#include "engine/GeneratedSamples.h"
#include "engine/MineModelCost.h"
#include "engine/SeamCalcu.h"
#include "engine/SummaryEngine.h"
#include "platform/Database.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "reportkit/ReportRender.h"
#include "reports/DCFReportsForm.h"
#include "reports/MMReport.h"
#include "reports/ReportPreparation.h"
#include "reports/ReportPreview.h"
#include "reports/ReportPrjForm.h"
#include "reports/TemplateReport.h"

namespace quarnel {
namespace {

QString programData() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/"));
}

// Texts of one printed line stand at least this far apart (a blank of the smallest size the
// reports print, 5 points, is 0.02 in).
constexpr double kLeastGap = 0.02;

// The inked extent of a text from left to right: blanks at either end (the padding of a number
// format) take room but print nothing.
std::pair<double, double> inked(const TextItem* t) {
  qsizetype lead = 0, end = t->text.size();
  while (lead < end && t->text[lead].isSpace()) ++lead;
  while (end > lead && t->text[end - 1].isSpace()) --end;
  return {t->x + textmetrics::width(t->font, t->text.left(lead)),
          t->x + textmetrics::width(t->font, t->text.left(end))};
}

// The box a text's letters take: its inked extent across, from its font's ascent above the
// baseline to its descent below.
QRectF box(const TextItem* t) {
  const auto [left, right] = inked(t);
  return QRectF(QPointF(left, t->baseline - textmetrics::ascent(t->font)),
                QPointF(right, t->baseline + textmetrics::descent(t->font)));
}

// The texts a page's footer drew.
std::set<const TextItem*> footerTexts(const ReportPage& page) {
  std::set<const TextItem*> out;
  for (const PlacedBand& b : page.bands) {
    if (b.kind != u"pagefooter") continue;
    for (size_t i = b.firstItem; i < b.firstItem + b.itemCount; ++i)
      if (const auto* t = std::get_if<TextItem>(&page.items[i])) out.insert(t);
  }
  return out;
}

// The texts of a page's body that come nearer than kLeastGap to the box around the texts of its
// page footer.
QStringList textsMeetingTheFooter(const ReportPage& page) {
  const std::set<const TextItem*> footerItems = footerTexts(page);
  QRectF footer;
  for (const TextItem* t : footerItems) footer |= box(t);
  QStringList out;
  if (footer.isEmpty()) return out;
  const QRectF near = footer.adjusted(-kLeastGap, -kLeastGap, kLeastGap, kLeastGap);
  for (const ReportItem& item : page.items) {
    const auto* t = std::get_if<TextItem>(&item);
    if (!t || footerItems.count(t)) continue;
    if (const QRectF r = box(t); !r.isEmpty() && r.intersects(near))
      out << QStringLiteral("\"%1\" meets the footer (%2 in above it)")
                 .arg(t->text)
                 .arg(footer.top() - r.bottom(), 0, 'f', 3);
  }
  return out;
}

// The heading that ends a page's body, apart from what it heads; empty when none does. A
// heading is a text alone on its line, bold and larger than the page's commonest text size
// (its rows').
QString headingEndingThePage(const ReportDocument& doc, int p) {
  const std::set<const TextItem*> footer = footerTexts(doc.pages[size_t(p)]);
  std::vector<const TextItem*> last;
  std::map<double, int> sizes;
  for (const auto& line : doc.textLines(p)) {
    std::vector<const TextItem*> body;
    for (const TextItem* t : line)
      if (!footer.count(t) && !t->text.trimmed().isEmpty()) body.push_back(t);
    for (const TextItem* t : body) ++sizes[t->font.pointSize];
    if (!body.empty()) last = body;
  }
  if (last.size() != 1 || !last.front()->font.bold) return {};
  const auto commonest = std::max_element(
      sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return last.front()->font.pointSize > commonest->first ? last.front()->text : QString();
}

// What is wrong with a report's pages, one line per fault.
QStringList faults(const ReportDocument& doc) {
  QStringList out;
  for (int p = 0; p < doc.pageCount(); ++p) {
    const QString page = QStringLiteral("page %1: ").arg(p + 1);
    for (const QString& fault : textsMeetingTheFooter(doc.pages[size_t(p)])) out << page + fault;
    for (const auto& line : doc.textLines(p)) {
      for (size_t i = 0; i < line.size(); ++i) {
        const TextItem* t = line[i];
        if (t->clipped) out << page + QStringLiteral("cut \"%1\"").arg(t->text);
        if (i + 1 == line.size()) continue;
        const TextItem* next = line[i + 1];
        const double gap = inked(next).first - inked(t).second;
        if (gap < kLeastGap)
          out << page + QStringLiteral("\"%1\" and \"%2\" %3 in apart")
                            .arg(t->text, next->text)
                            .arg(gap, 0, 'f', 3);
      }
    }
    if (const QString heading = headingEndingThePage(doc, p); !heading.isEmpty())
      out << page + QStringLiteral("the heading \"%1\" ends it").arg(heading);
    // The last band of the page's body is no group heading.
    const std::vector<PlacedBand>& bands = doc.pages[size_t(p)].bands;
    for (auto b = bands.rbegin(); b != bands.rend(); ++b) {
      if (b->kind == u"pagefooter" || b->kind == u"pageheader" || b->kind == u"title") continue;
      if (b->kind == u"groupheader") out << page + QStringLiteral("a group heading ends it");
      break;
    }
  }
  return out;
}

class EveryReportTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    appState() = AppState{};
    appState().firstActivationDone = true;
    folder = test::copyOfGeneratedSample(QString::fromLatin1(GetParam()), tmp);
    ASSERT_FALSE(folder.isEmpty());
    db.setFolder(folder);
    openDatabaseTables(db, mine, pd);
    savedFolders = appFolders();
    appFolders().ReportTemplatesFolder = programData() + QStringLiteral("RBReports/");
    appFolders().SqlFolder = programData() + QStringLiteral("SQL/");
    setReportPreviewHandler([this](const ReportDocument& doc) { previews.push_back(doc); });
  }
  void TearDown() override {
    setReportPreviewHandler({});
    appFolders() = savedFolders;
    closeDatabaseTables(db, mine, pd);
    appState() = AppState{};
  }

  // "Calculate All Areas" on every seam. The samples value without notices, so the report log
  // then notes every area of the project, with the notices a run writes, for the small-area
  // reports to print.
  void valueEverySeam() {
    TDCFReportLog log(pd.AreaSmall1T);
    QDir().mkpath(tmp.filePath(QStringLiteral("logs")));
    TGeneralLog general(tmp.filePath(QStringLiteral("logs/")));
    ScriptedPrompt quiet;
    TDCFCalculatorRun run(mine, pd, log, general);
    for (pd.SeamT.first(); !pd.SeamT.eof(); pd.SeamT.next()) run.CalculateAllAreas();
    projectHeading = log.ProjectHeading();
    seamHeading = log.SeamHeading();
    calcErrors().clear();
    const QString notices[] = {
        QStringLiteral("Not enough coal to be mined in fractional part of LPU."),
        QStringLiteral("ERROR -- Fractional LPU could not be calculated.  Needed 104 years to "
                       "mine all coal"),
        QStringLiteral("Can NOT find the Haul table you wanted to use")};
    int n = 0;
    for (pd.SeamT.first(); !pd.SeamT.eof(); pd.SeamT.next())
      for (pd.AreaT.first(); !pd.AreaT.eof(); pd.AreaT.next(), ++n)
        log.AddLogLine(
            integer(pd.AreaT, "AreaID"), integer(pd.AreaT, "MMID"), text(pd.AreaT, "AreaName"),
            notices[n % 3], FormatThousands(0.25 + n % 4, 10, 2),
            FormatThousands(num(pd.AreaT, "OrgTonsCoal") / 7, 20, 0), text(pd.AreaT, "ModelName"),
            text(pd.AreaT, "Geo_Location"), num(pd.AreaT, "Area"));
  }

  // A report's faults, reported under its name; its PDF kept where asked.
  void check(const QString& name, const ReportDocument& doc) {
    ++reports;
    EXPECT_GE(doc.pageCount(), 1) << name.toStdString();
    const QStringList found = faults(doc);
    EXPECT_TRUE(found.isEmpty()) << name.toStdString() << ":\n" << found.join(u'\n').toStdString();
    const QString keep = qEnvironmentVariable("QUARNEL_REPORT_OUTPUT");
    if (!keep.isEmpty()) {
      QString file = QStringLiteral("%1-%2.pdf").arg(QLatin1String(GetParam()), name);
      file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("_"));
      QString error;
      EXPECT_TRUE(writePdf(doc, QDir(keep).filePath(file), &error)) << error.toStdString();
    }
  }
  // The one preview a template run made.
  void checkPreview(const QString& name) {
    ASSERT_EQ(previews.size(), 1u) << name.toStdString();
    check(name, previews.front());
    previews.clear();
  }

  // The project's areas with their costs recalculated, as the reports window's preparation
  // leaves them, then the project report and each seam's report.
  void projectAndSeamReports() {
    TMineModelCost cost(mine, &pd);
    ASSERT_TRUE(RecalculateReportAreas(pd, false, true,
                                       [&] { return RecalculateAreaCost(mine, pd, cost); }));
    calcErrors().clear();
    QFile seamSql(appFolders().SqlFolder + QStringLiteral("SeamQuery.SQL"));
    QFile projectSql(appFolders().SqlFolder + QStringLiteral("ProjectQuery.SQL"));
    ASSERT_TRUE(seamSql.open(QIODevice::ReadOnly) && projectSql.open(QIODevice::ReadOnly));
    const QString seamQuery = QString::fromUtf8(seamSql.readAll());
    const QString projectQuery = QString::fromUtf8(projectSql.readAll());
    const auto report = [&](bool seamReport) {
      Query& q = pd.AreaQ;
      q.close();
      q.setParamSource(seamReport ? static_cast<Dataset*>(&pd.SeamT)
                                  : static_cast<Dataset*>(&pd.ProjectT));
      q.setSql(seamReport ? seamQuery : projectQuery);
      q.open();
      TSeamCalcu calc(pd, mine);
      calc.CurrentSeamOnly = seamReport;
      calc.CalculateSummary();
      // The sample's own summary format holds the cost of every group of areas.
      const QString errors = calcErrors().lines().join(u'\n');
      EXPECT_FALSE(errors.contains(QLatin1String("SR35"))) << errors.toStdString();
      ProjectSeamReportInputs in;
      in.seamReport = seamReport;
      in.title = text(pd.ProjectT, "ProjectName");
      in.subtitle = QStringLiteral("Economically recoverable coal");
      in.projectName = text(pd.ProjectT, "ProjectName");
      in.projectDate = text(pd.ProjectT, "ProjectDate");
      in.projectMemo = text(pd.ProjectT, "ProjectMemo");
      in.seamName = text(pd.SeamT, "SeamName");
      in.seamMemo = text(pd.SeamT, "SeamMemo");
      check(seamReport ? QStringLiteral("seam %1").arg(in.seamName) : QStringLiteral("project"),
            WriteProjectSeamReport(in, calc));
    };
    report(false);
    for (pd.SeamT.first(); !pd.SeamT.eof(); pd.SeamT.next()) report(true);
  }

  // Every model with its own tables, as the mine-model page prints it, whole and its labour and
  // equipment tables alone, in both cost types.
  void mineModelReports() {
    TMMReport mm;
    mm.MineData = &mine;
    for (mine.MMT.first(); !mine.MMT.eof(); mine.MMT.next()) {
      mine.MineDataMMT.first();
      mm.UseModelValues(integer(mine.MineDataTT, "TaxID"), integer(mine.MineDataTT, "HaulID"));
      mm.Washed = true;
      for (const int mode : {WholeReport, LabourTables, EquipmentTables}) {
        mm.ReportMode = mode;
        for (const char* cost : {"Cash Cost", "Yearly Cost"}) {
          appState().costType = QString::fromLatin1(cost);
          check(QStringLiteral("model %1 mode %2 %3")
                    .arg(integer(mine.MMT, "MMID"))
                    .arg(mode)
                    .arg(QLatin1String(cost)),
                mm.BuildReport());
        }
      }
    }
    appState().costType = QStringLiteral("Cash Cost");
  }

  // The templates of the DCF page, for one valued area of each mine type, and the summary.
  void dcfTemplates() {
    TDCFReportsForm runner(mine, pd);
    runner.ppReport1.SetLabelHandler(QStringLiteral("ppLabel2"),
                                     [this] { return text(pd.ProjectT, "ProjectName"); });
    runner.ppReport1.SetLabelHandler(
        QStringLiteral("ppLabel3"), [] { return QStringLiteral("Economically recoverable coal"); });
    QSet<int> types;
    bool resourceDone = false;
    for (pd.SeamT.first(); !pd.SeamT.eof(); pd.SeamT.next()) {
      for (pd.AreaT.first(); !pd.AreaT.eof(); pd.AreaT.next()) {
        const int type = integer(pd.AreaT, "MineTypeID");
        if (!flag(pd.AreaT, "Calculated") || !flag(pd.AreaT, "LMUOk") || types.contains(type))
          continue;
        types.insert(type);
        const QString area = text(pd.AreaT, "AreaName");
        ASSERT_TRUE(runner.PrintCashFlow());
        checkPreview(TDCFReportsForm::CashFlowTemplate(type) + u' ' + area);
        ASSERT_TRUE(runner.PrintTaxHaulTables());
        checkPreview(QStringLiteral("TaxHaulReport ") + area);
        ASSERT_TRUE(runner.PrintResourceArea(TDCFReportsForm::ResourceAreas::CurrentArea));
        checkPreview(QStringLiteral("ResouceArea ") + area);
        if (!resourceDone) {
          ASSERT_TRUE(runner.PrintResourceArea(TDCFReportsForm::ResourceAreas::LikeCurrentArea));
          checkPreview(QStringLiteral("ResouceArea seam of ") + area);
          resourceDone = true;
        }
      }
    }
    EXPECT_GE(types.size(), 5);
  }

  // The recoverable-tons summary of the first seam's DCF tons, by price range.
  void summaryTemplate() {
    pd.SeamT.first();
    pd.SummaryT.append();
    pd.SummaryT[QStringLiteral("SummaryName")].setAsString(QStringLiteral("Steam coal, $5"));
    pd.SummaryT.post();
    CreateRanges(pd, 20, 70, 5);
    SummaryEngine summary(pd);
    summary.ClearRangeTotals();
    for (pd.AreaT.first(); !pd.AreaT.eof(); pd.AreaT.next()) {
      const double price = num(pd.AreaT, "ThresholdPrice");
      if (price <= 0) continue;
      const double units =
          num(pd.DCFCal1T, flag(pd.AreaT, "UseFractionalLMU") ? "NumLMUFrac" : "NumLMU");
      summary.AddTonsByMineType(integer(pd.AreaT, "MineTypeID"), price,
                                num(pd.DCFCal1T, "TonsToMarketLMU") * units);
    }
    summary.ComputeRangePercentages(num(pd.SeamT, "OrgTonsCoal"));
    pd.SummaryRangesT.refresh();
    TemplateReport t;
    t.Pipelines = DataModulePipelines(mine, pd);
    t.SetLabelHandler(QStringLiteral("ppLabel2"),
                      [this] { return text(pd.ProjectT, "ProjectName"); });
    t.SetLabelHandler(QStringLiteral("ppLabel4"),
                      [] { return QStringLiteral("DCF: Tons Sold for Each Price Range"); });
    t.SetLabelHandler(QStringLiteral("ppLabel5"), [this] { return text(pd.SeamT, "SeamName"); });
    t.Template_FileName =
        appFolders().ReportTemplatesFolder + QStringLiteral("TonsCostSummary.rtm");
    t.LoadFromFile();
    t.DeviceType = TemplateReport::Device::Screen;
    t.Print();
    checkPreview(QStringLiteral("TonsCostSummary"));
  }

  // The two small-area reports of the last run's log, headed as the small-area window heads
  // them.
  void smallAreaTemplates() {
    for (const auto& [sql, file] : {std::pair{"SmallAreaMM.SQL", "MMSmallArea.rtm"},
                                    std::pair{"SmallAreaGL.SQL", "GLSmallArea.rtm"}}) {
      pd.SmallArea1Q.loadSqlFromFile(appFolders().SqlFolder + QString::fromLatin1(sql));
      TemplateReport t;
      t.Pipelines = DataModulePipelines(mine, pd);
      t.SetLabelHandler(QStringLiteral("ppProjectName"), [this] { return projectHeading; });
      t.SetLabelHandler(QStringLiteral("ppSeamName"), [this] { return seamHeading; });
      t.Template_FileName = appFolders().ReportTemplatesFolder + QString::fromLatin1(file);
      t.LoadFromFile();
      t.DeviceType = TemplateReport::Device::Screen;
      t.Print();
      checkPreview(QString::fromLatin1(file));
    }
  }

  QTemporaryDir tmp;
  QString folder;
  Database db{QStringLiteral("nxQuarnelData")};
  TQuarnelDataForm mine{db};
  TProjectDataForm pd{db, mine};
  Folders savedFolders;
  std::vector<ReportDocument> previews;
  QString projectHeading, seamHeading;
  int reports = 0;
};

TEST_P(EveryReportTest, NoTextRunsIntoAnotherIsCutOrEndsAPageAsAHeading) {
  valueEverySeam();
  projectAndSeamReports();
  mineModelReports();
  dcfTemplates();
  summaryTemplate();
  smallAreaTemplates();
  EXPECT_GT(reports, 20);
}

INSTANTIATE_TEST_SUITE_P(Samples, EveryReportTest, ::testing::Values("DodaruziRI", "RevivAR"),
                         [](const auto& sample) { return std::string(sample.param); });

}  // namespace
}  // namespace quarnel
