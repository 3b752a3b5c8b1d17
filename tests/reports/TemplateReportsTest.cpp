// The template-report runner and the installed templates, run on a copy of the installed
// sample database "RevivAR" valued as a user would value it: every seam through "Calculate All
// Areas", and the DCF tons by price range in a cost summary.
//
// Set QUARNEL_REPORT_OUTPUT to a folder to keep the PDF of every installed template there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseFiles.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFReportLog.h"
#include "engine/GeneralLog.h"
#include "engine/SeamCalcu.h"
#include "engine/SummaryEngine.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "reportkit/ReportRender.h"
#include "reports/DCFReportsForm.h"
#include "reports/ReportPreview.h"
#include "reports/ReportPrjForm.h"
#include "support/QtPrinters.h"

namespace quarnel {
namespace {

QString programData() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/"));
}

// The sample, valued once for the whole suite.
struct ValuedSample {
  // Owns the copied database folder. It is declared first, so it is destroyed last, after the
  // connection and forms that use it.
  QTemporaryDir tmp;
  // The one connection that the forms, the fixture's own tables and the raw SQL in the tests all
  // share. It is pointed at the copy only in the constructor.
  Database db{QStringLiteral("nxQuarnelData")};
  // Destroyed after projectData, because members are destroyed in reverse order. This matters
  // because projectData is built holding a reference to it.
  std::unique_ptr<TQuarnelDataForm> mineData;
  std::unique_ptr<TProjectDataForm> projectData;
  // Empty on success. When the copy fails, the constructor returns before building either form,
  // and SetUp asserts on this text before any test dereferences them.
  QString error;

  // Runs once per suite. It copies the installed sample into the temporary folder, values every
  // seam, and builds one cost summary over the first seam. Any copy failure is kept in error and
  // the rest is skipped.
  ValuedSample() {
    const QString folder = tmp.filePath(QStringLiteral("db"));
    const FolderCopyResult copy =
        copyDatabaseFolder(programData() + QStringLiteral("Databases/RevivAR"), folder);
    // On failure mineData and projectData stay null, so nothing below may run.
    if (!copy.ok) {
      error = copy.error;
      return;
    }
    // Starts from a default application state with first activation marked done, before any form
    // is built on the connection.
    appState() = AppState{};
    appState().firstActivationDone = true;
    // The folder must be set before open(), since open() connects to whatever folder is current.
    db.setFolder(folder);
    db.open();
    mineData = std::make_unique<TQuarnelDataForm>(db);
    projectData = std::make_unique<TProjectDataForm>(db, *mineData);
    // The mine form is opened before the project tables are opened, and both forms exist before
    // any table is touched.
    mineData->open();
    TProjectDataForm& pd = *projectData;
    for (Table* t : {&pd.ProjectT, &pd.SeamT, &pd.AreaT, &pd.DCFCal1T, &pd.DCFYearsT,
                     &pd.ProjectPrefsT, &pd.SummaryT, &pd.SummaryRangesT})
      t->open();
    // AreaSmall1T is opened on the AreaSmall table only to feed the DCF report log of this
    // valuation.
    Table areaSmall(QStringLiteral("AreaSmall1T"), &db, QStringLiteral("AreaSmall"));
    TDCFReportLog log(areaSmall);
    // The general log is given this folder, so the logs folder must exist before it is
    // constructed.
    QDir().mkpath(tmp.filePath(QStringLiteral("logs")));
    TGeneralLog generalLog(tmp.filePath(QStringLiteral("logs/")));
    // Held for the whole valuation so that prompts raised by the runs go to it. Its record is not
    // examined here.
    ScriptedPrompt quiet;
    TDCFCalculatorRun run(*mineData, pd, log, generalLog);
    // CalculateAllAreas is called once per seam, with that seam current in SeamT, so every seam's
    // areas are valued.
    for (pd.SeamT.first(); !pd.SeamT.eof(); pd.SeamT.next()) run.CalculateAllAreas();
    // Errors collected while valuing are dropped, so no test starts with errors it did not cause.
    calcErrors().clear();

    // The DCF tons of the first seam by price range, as "Recoverable Tons Cost Summary" sums
    // them.
    pd.SeamT.first();
    // The new summary record is posted before the ranges are created for it.
    pd.SummaryT.append();
    pd.SummaryT[QStringLiteral("SummaryName")].setAsString(QStringLiteral("Steam coal, $5"));
    pd.SummaryT.post();
    // The summary test expects $20.00, $25.00 and $70.00 to print, which matches bounds 20 and 70
    // stepped by 5.
    CreateRanges(pd, 20, 70, 5);
    SummaryEngine summary(pd);
    // Totals are cleared before any tons are added, so each range holds only this pass's sums.
    summary.ClearRangeTotals();
    for (pd.AreaT.first(); !pd.AreaT.eof(); pd.AreaT.next()) {
      const double price = pd.AreaT[QStringLiteral("ThresholdPrice")].asFloat();
      // An area without a positive threshold price has no price to fall into a range, so it adds
      // nothing.
      if (price <= 0) continue;
      const bool fractional = pd.AreaT[QStringLiteral("UseFractionalLMU")].asBoolean();
      // The tons of an area are tons to market per LMU times its LMU count, fractional or whole as
      // the area chooses. For example, 12,000 tons per LMU over 3.5 units adds 42,000 tons at that
      // area's price.
      const double units =
          pd.DCFCal1T[fractional ? QStringLiteral("NumLMUFrac") : QStringLiteral("NumLMU")]
              .asFloat();
      const double tons = pd.DCFCal1T[QStringLiteral("TonsToMarketLMU")].asFloat() * units;
      summary.AddTonsByMineType(pd.AreaT[QStringLiteral("MineTypeID")].asInteger(), price, tons);
    }
    // Percentages are taken against the first seam's OrgTonsCoal, the seam that is still current.
    summary.ComputeRangePercentages(pd.SeamT[QStringLiteral("OrgTonsCoal")].asFloat());
    // Refreshed so that cursors reading SummaryRangesT see the totals the engine just stored.
    pd.SummaryRangesT.refresh();
    pd.AreaT.first();
  }
};

// Created in SetUpTestSuite and deleted in TearDownTestSuite. Every test reads the same valued
// copy, so tests that change records restore them.
ValuedSample* sample = nullptr;

class TemplateReportsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sample = new ValuedSample; }
  // After the sample is gone, the global application state is reset again, so later suites do not
  // inherit this one's.
  static void TearDownTestSuite() {
    delete sample;
    sample = nullptr;
    appState() = AppState{};
  }

  void SetUp() override {
    // Stops every test at once when the sample could not be copied, reporting why.
    ASSERT_TRUE(sample->error.isEmpty()) << sample->error.toStdString();
    // The folders are saved and restored in TearDown, because tests point the template folder
    // elsewhere.
    savedFolders_ = appFolders();
    appFolders().ReportTemplatesFolder = programData() + QStringLiteral("RBReports/");
    // Every previewed report is collected in previews instead of being shown, which lets tests
    // count and inspect the documents a run produced.
    setReportPreviewHandler([this](const ReportDocument& doc) { previews.push_back(doc); });
    // Each test gets a fresh runner over the shared forms.
    runner = std::make_unique<TDCFReportsForm>(mine(), project());
  }
  void TearDown() override {
    // The runner is released before the preview handler is cleared, while the handler still refers
    // to this fixture.
    runner.reset();
    setReportPreviewHandler({});
    appFolders() = savedFolders_;
  }

  static TQuarnelDataForm& mine() { return *sample->mineData; }
  static TProjectDataForm& project() { return *sample->projectData; }

  // The first area of the sample whose mine type is one of types (and that was valued).
  static bool moveToArea(std::initializer_list<int> types) {
    // On success, SeamT and AreaT are left on the found seam and area, which is the record later
    // runs print. When no area matches, both loops end at eof and false is returned.
    TProjectDataForm& pd = project();
    for (pd.SeamT.first(); !pd.SeamT.eof(); pd.SeamT.next())
      for (pd.AreaT.first(); !pd.AreaT.eof(); pd.AreaT.next())
        if (std::find(types.begin(), types.end(),
                      pd.AreaT[QStringLiteral("MineTypeID")].asInteger()) != types.end() &&
            pd.AreaT[QStringLiteral("Calculated")].asBoolean())
          return true;
    return false;
  }

  // The report as pdftotext -layout reads its PDF; empty when pdftotext is missing.
  static QString pdfText(const ReportDocument& doc, const QString& name) {
    // The temporary folder is removed on return. A PDF outlives the call only when
    // QUARNEL_REPORT_OUTPUT names a folder, and then it is written there under the same name.
    QTemporaryDir dir;
    QString path = dir.filePath(name + QStringLiteral(".pdf"));
    const QString keep = qEnvironmentVariable("QUARNEL_REPORT_OUTPUT");
    if (!keep.isEmpty()) path = QDir(keep).filePath(name + QStringLiteral(".pdf"));
    QString error;
    // The PDF is written before the check for pdftotext, so it is produced and kept even on
    // machines without the tool.
    EXPECT_TRUE(writePdf(doc, path, &error)) << error.toStdString();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    // With "-" as the output, pdftotext writes the text to standard output, which is read back
    // after up to 60 seconds.
    p.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // Every text fits the room the template gives it.
  static void expectNothingCut(const ReportDocument& doc) {
    // Checks the texts of every page, not only the first.
    for (const TextItem* t : doc.texts())
      EXPECT_FALSE(t->clipped) << "cut: " << t->text.toStdString() << " at " << t->x;
  }

  // The cursors a run prepares are unfiltered and closed afterwards.
  static void expectUndone(std::initializer_list<Dataset*> cursors) {
    // Each failing expectation names the cursor, so one call can cover several cursors.
    for (Dataset* ds : cursors) {
      EXPECT_FALSE(ds->active()) << ds->name().toStdString();
      EXPECT_FALSE(ds->filtered()) << ds->name().toStdString();
      EXPECT_TRUE(ds->filter().isEmpty()) << ds->name().toStdString();
    }
  }

  // The figure printed on the first page beside a caption, empty when the caption is not there.
  static QString beside(const ReportDocument& doc, const char* caption) {
    // A text counts as beside the caption when it shares the caption's baseline within 0.01 and
    // starts within 2.5 units past the caption's right end. For a caption at x 1.0 with width 1.5,
    // a text at 3.0 counts and one at 5.0 does not. Several matches are joined with '|', so an
    // extra figure makes a comparison fail.
    const TextItem* label = doc.findText(QString::fromLatin1(caption), 0);
    if (!label) return {};
    QStringList out;
    for (const TextItem* t : doc.texts(0))
      if (std::abs(t->baseline - label->baseline) < 0.01 && t->x > label->x + label->width &&
          t->x < label->x + label->width + 2.5)
        out << t->text.trimmed();
    return out.join(u'|');
  }

  // Each caption of `shown` prints with one figure beside it; no text holds one of `absent`.
  static void expectResults(const ReportDocument& doc, std::initializer_list<const char*> shown,
                            std::initializer_list<const char*> absent) {
    for (const char* caption : shown) {
      // The caption is looked for on each page in order, and the figures are counted on the first
      // page that has it.
      int page = 0;
      while (page < doc.pageCount() && !doc.findText(QString::fromLatin1(caption), page)) ++page;
      const TextItem* label = doc.findText(QString::fromLatin1(caption), page);
      ASSERT_TRUE(label) << caption;
      int figures = 0;
      // Only texts within the same band beside the caption and containing a digit are counted, so
      // a blank or text-only neighbour is not taken for the figure.
      for (const TextItem* t : doc.texts(page))
        if (std::abs(t->baseline - label->baseline) < 0.01 && t->x > label->x + label->width &&
            t->x < label->x + label->width + 2.5 && t->text.contains(QRegularExpression("\\d")))
          ++figures;
      EXPECT_EQ(figures, 1) << caption;
    }
    // Absent captions are matched as substrings across every page.
    for (const TextItem* t : doc.texts())
      for (const char* text : absent)
        EXPECT_FALSE(t->text.contains(QString::fromLatin1(text))) << t->text.toStdString();
  }

  // Starts empty in each test, because gtest builds a new fixture object per test.
  std::vector<ReportDocument> previews;
  std::unique_ptr<TDCFReportsForm> runner;

 private:
  Folders savedFolders_;
};

TEST_F(TemplateReportsTest, CashFlowTemplatesByMineType) {
  // Mine types 1, 5, 6 and 11 share the plain template, 7 and 8 the LW one, and 9, 10 and 12 the
  // TSD one. Types 0, 13 and -1 get no template, only the empty name.
  const struct {
    int type;
    const char* file;
  } cases[] = {{1, "CashFlow.rtm"},
               {5, "CashFlow.rtm"},
               {6, "CashFlow.rtm"},
               {11, "CashFlow.rtm"},
               {7, "CashFlowLW.rtm"},
               {8, "CashFlowLW.rtm"},
               {9, "CashFlowTSD.rtm"},
               {10, "CashFlowTSD.rtm"},
               {12, "CashFlowTSD.rtm"},
               {0, ""},
               {13, ""},
               {-1, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(TDCFReportsForm::CashFlowTemplate(c.type), QString::fromLatin1(c.file)) << c.type;
}

// Each cash-flow template for an area of its mine types: the area's years and results, and the
// two cursors undone afterwards.
TEST_F(TemplateReportsTest, CashFlowReportsShowTheAreasYears) {
  // Each case gives the mine types whose first valued area is printed, and a column heading that
  // only that template prints.
  const struct {
    std::initializer_list<int> types;
    const char* name;
    const char* unitHeading;
  } cases[] = {{{5, 6}, "CashFlow", "Royalty"},
               {{7, 8}, "CashFlowLW", "Development"},
               {{9, 10, 12}, "CashFlowTSD", "Benching"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(moveToArea(c.types));
    // The text returned for ppLabel2 is later looked for in the PDF.
    runner->ppReport1.SetLabelHandler(QStringLiteral("ppLabel2"),
                                      [] { return QStringLiteral("Herrin and Springfield"); });
    // The fixture's previews carry over between loop cases, so they are cleared to keep exactly
    // one document per case.
    previews.clear();
    ScriptedPrompt boxes;
    ASSERT_TRUE(runner->PrintCashFlow()) << boxes.shown().join(u'\n').toStdString();
    EXPECT_TRUE(boxes.failures().isEmpty());
    // The run's two cursors must be closed and unfiltered afterwards.
    expectUndone({&project().DCFCal1Q, &project().DCFYears1T});
    ASSERT_EQ(previews.size(), 1u);
    const ReportDocument& doc = previews.front();
    expectNothingCut(doc);
    // The samples are valued in threshold-price mode: every caption of the area's results
    // prints a figure the run stored beside it, and those of the other method do not print
    // (nor the net present value, which no run stores).
    expectResults(doc,
                  {"Threshold price ($/ton):", "Hurdle rate (%):",
                   "Salvage value of the equipment at the end of the LPU ($):"},
                  {"Rate of return", "Sold at", "Net present value"});
    const Dataset& area = project().AreaT;
    // The years were computed at the threshold price, and it prints beside its caption.
    EXPECT_EQ(
        beside(doc, "Threshold price ($/ton):"),
        formatReportNumber("%10.2f", area[QStringLiteral("ThresholdPrice")].asFloat()).trimmed());
    // The preview window is captured only when output is kept, so ordinary runs open no window.
    const QString keep = qEnvironmentVariable("QUARNEL_REPORT_OUTPUT");
    if (!keep.isEmpty()) {  // the preview as the user sees it on a 1280x800 screen
      TReportPreviewForm preview(doc);
      preview.resize(1280, 760);
      preview.show();
      preview.grab().save(QDir(keep).filePath(QString::fromLatin1(c.name) + "-preview.png"));
    }
    const QString text = pdfText(doc, QString::fromLatin1(c.name));
    // GTEST_SKIP returns from the test, so the cases after this one do not run when pdftotext is
    // missing.
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text.contains(QStringLiteral("Herrin and Springfield")));
    EXPECT_TRUE(text.contains(area[QStringLiteral("AreaName")].asString().trimmed()));
    EXPECT_TRUE(text.contains(project().SeamT[QStringLiteral("SeamName")].asString().trimmed()));
    EXPECT_TRUE(text.contains(area[QStringLiteral("ModelName")].asString().trimmed()));
    EXPECT_TRUE(text.contains(
        formatReportNumber("%10.2f", area[QStringLiteral("ThresholdPrice")].asFloat()).trimmed()));
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.unitHeading)));
    // Every year of the area is a line of the table, with its cash flow.
    Table years(QStringLiteral("Years"), &sample->db, QStringLiteral("DCFYears"));
    years.open();
    years.setFilter(QStringLiteral("(SeamID = %1) and (ResID = %2)")
                        .arg(area[QStringLiteral("SeamID")].asLargeInt())
                        .arg(area[QStringLiteral("AreaID")].asLargeInt()));
    years.setFiltered(true);
    // More than two years are required, so the table and total are checked over real rows.
    ASSERT_GT(years.recordCount(), 2);
    // The sum of every year's after-tax income must also print, formatted like the year lines.
    double cash = 0;
    for (years.first(); !years.eof(); years.next()) {
      const double v = years[QStringLiteral("AfterTaxIncome")].asFloat();
      cash += v;
      EXPECT_TRUE(text.contains(formatReportNumber("%14.0n", v).trimmed())) << v;
    }
    EXPECT_TRUE(text.contains(formatReportNumber("%14.0n", cash).trimmed())) << "total " << cash;
    // The footer counts pages against the document's own page count.
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of %1").arg(doc.pageCount())));
  }
}

TEST_F(TemplateReportsTest, ResourceAreaReportsOneAreaOrTheSeamsLikeAreas) {
  // Both runs print from the first valued area of mine type 5. The first document covers only it,
  // the second the seam's like areas.
  ASSERT_TRUE(moveToArea({5}));
  const QString name = project().AreaT[QStringLiteral("AreaName")].asString().trimmed();
  ScriptedPrompt boxes;
  ASSERT_TRUE(runner->PrintResourceArea(TDCFReportsForm::ResourceAreas::CurrentArea));
  ASSERT_TRUE(runner->PrintResourceArea(TDCFReportsForm::ResourceAreas::LikeCurrentArea));
  // Neither run may raise any prompt.
  EXPECT_TRUE(boxes.shown().isEmpty());
  expectUndone({&project().DCF1T});
  ASSERT_EQ(previews.size(), 2u);
  expectNothingCut(previews[0]);
  expectNothingCut(previews[1]);

  for (const ReportDocument& doc : previews) {
    QStringList headings;
    // Both headings must be on the first page of each document, in this order.
    for (const TextItem* t : doc.texts(0))
      if (t->text == u"Threshold $" || t->text == u"Market $") headings << t->text;
    EXPECT_EQ(headings, (QStringList{"Threshold $", "Market $"}));
  }
  // One area: its name once, and the count line says 1. Valued by the threshold price, it
  // prints that price once, and no rate of return or market price beside it.
  const ReportDocument& one = previews[0];
  int names = 0;
  for (const TextItem* t : one.texts()) names += t->text == name;
  EXPECT_EQ(names, 1);
  // The %10.2m format puts a dollar sign before the figure, as the "$52.50" check further on
  // shows. The price must match one printed text exactly, once.
  const QString price =
      formatReportNumber("%10.2m", project().AreaT[QStringLiteral("ThresholdPrice")].asFloat())
          .trimmed();
  int prices = 0;
  for (const TextItem* t : one.texts()) prices += t->text.trimmed() == price;
  EXPECT_EQ(prices, 1) << price.toStdString();
  // The seam's areas valued like the current one: every one of them, once.
  Table areas(QStringLiteral("Areas"), &sample->db, QStringLiteral("Area"));
  areas.open();
  areas.setFilter(QStringLiteral("(SeamID = %1) and (LMUOk = True) and (Calculated = True)")
                      .arg(project().SeamT[QStringLiteral("SeamID")].asLargeInt()));
  areas.setFiltered(true);
  ASSERT_GT(areas.recordCount(), 5);
  const QString text = pdfText(previews[1], QStringLiteral("ResouceArea"));
  if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  double tons = 0;
  for (areas.first(); !areas.eof(); areas.next()) {
    EXPECT_TRUE(text.contains(areas[QStringLiteral("AreaName")].asString().trimmed()));
    EXPECT_TRUE(text.contains(
        formatReportNumber("%14.0n", areas[QStringLiteral("OrgTonsCoal")].asFloat()).trimmed()));
    tons += areas[QStringLiteral("OrgTonsCoal")].asFloat();
  }
  EXPECT_TRUE(text.contains(formatReportNumber("%14.0n", tons).trimmed()));
  EXPECT_TRUE(
      text.contains(project().ProjectT[QStringLiteral("ProjectName")].asString().trimmed()));
}

// An area valued by the rate of return prints its rate and the market price its years were
// sold at, and neither the threshold price nor the hurdle rate its run stored as 0.
TEST_F(TemplateReportsTest, AnAreaValuedByTheRateOfReturnPrintsItsRateAndNoThresholdPrice) {
  ASSERT_TRUE(moveToArea({5}));
  Dataset& area = project().AreaT;
  const qint64 id = area[QStringLiteral("AreaID")].asLargeInt();
  SqlConnection& c = sample->db.connection();
  // These four results are read with raw SQL first, so the restore below can put back exactly what
  // the valuation stored.
  const QString results = QStringLiteral("IRR, ThresholdPrice, HurdleRate, MarketPrice");
  QVariantList kept;
  for (const QString& f : results.split(QStringLiteral(", ")))
    kept << c.scalar(QStringLiteral("SELECT %1 FROM Area WHERE AreaID = ?").arg(f), {id});
  // The change goes straight to the table, then AreaT is refreshed and moved back to the area,
  // because the reports print AreaT's current record.
  const auto store = [&](const QVariantList& values) {
    c.execute(QStringLiteral("UPDATE Area SET IRR = ?, ThresholdPrice = ?, HurdleRate = ?, "
                             "MarketPrice = ? WHERE AreaID = ?"),
              QVariantList(values) << id);
    area.refresh();
    ASSERT_TRUE(area.locate(QStringLiteral("AreaID"), {id}));
  };
  // A shared_ptr with a deleter runs that deleter even for a null pointer. This puts the kept
  // values back on every exit, including failed assertions and skips.
  const std::shared_ptr<void> restore(nullptr, [&](void*) { store(kept); });
  // The area is valued by the rate of return, 14.25, sold at 52.5, with a threshold price and
  // hurdle rate of 0.
  store({14.25, 0, 0, 52.5});

  ScriptedPrompt boxes;
  ASSERT_TRUE(runner->PrintCashFlow()) << boxes.shown().join(u'\n').toStdString();
  ASSERT_TRUE(runner->PrintResourceArea(TDCFReportsForm::ResourceAreas::CurrentArea));
  ASSERT_EQ(previews.size(), 2u);
  expectResults(previews[0], {"Rate of return (%):", "Sold at market price ($/ton):"},
                {"Threshold price", "Hurdle rate", "Net present value"});
  // Both figures print with two decimals, with no dollar sign in the cash-flow report.
  EXPECT_EQ(beside(previews[0], "Rate of return (%):"), QStringLiteral("14.25"));
  EXPECT_EQ(beside(previews[0], "Sold at market price ($/ton):"), QStringLiteral("52.50"));
  QStringList texts;
  for (const TextItem* t : previews[1].texts()) texts << t->text.trimmed();
  EXPECT_TRUE(texts.contains(QStringLiteral("14.25")));
  EXPECT_TRUE(texts.contains(QStringLiteral("$52.50")));
  // The zero threshold price must not print in the resource-area report.
  EXPECT_FALSE(texts.contains(QStringLiteral("$0.00")));
  // The text is not needed. The call writes this PDF to the output folder when one is set.
  pdfText(previews[1], QStringLiteral("ResouceArea-rate"));
  const QString text = pdfText(previews[0], QStringLiteral("CashFlow-rate"));
  if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  EXPECT_TRUE(text.contains(QStringLiteral("Rate of return (%):")));
  EXPECT_FALSE(text.contains(QStringLiteral("Threshold price")));
}

TEST_F(TemplateReportsTest, TaxAndHaulCostTablesOfTheArea) {
  ASSERT_TRUE(moveToArea({5}));
  ScriptedPrompt boxes;
  ASSERT_TRUE(runner->PrintTaxHaulTables());
  // The tax and haul cursors prepared for the run must be closed and unfiltered afterwards.
  expectUndone({&mine().Taxes1T, &mine().HaulCost1T});
  ASSERT_EQ(previews.size(), 1u);
  expectNothingCut(previews[0]);
  const QString text = pdfText(previews[0], QStringLiteral("TaxHaulReport"));
  if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  const Dataset& area = project().AreaT;
  EXPECT_TRUE(text.contains(area[QStringLiteral("TaxName")].asString().trimmed()));
  EXPECT_TRUE(text.contains(area[QStringLiteral("HaulName")].asString().trimmed()));
  // Only the area's own tax zone.
  EXPECT_EQ(text.count(QStringLiteral("Tax Zone:")), 1);
  // The figures are read from the area's own tax zone, located by the area's TaxID.
  Dataset& taxes = mine().TaxesDB;
  ASSERT_TRUE(taxes.locate(QStringLiteral("TaxID"), {area[QStringLiteral("TaxID")].asLargeInt()}));
  for (const char* field : {"StateServance", "FedTax", "BlackLungU"})
    EXPECT_TRUE(text.contains(
        formatReportNumber("%8.2f", taxes[QString::fromLatin1(field)].asFloat()).trimmed()))
        << field;
}

TEST_F(TemplateReportsTest, TonsCostSummaryShowsTheRangesAndTheWindowsCaptions) {
  // The report component is driven directly, with its pipelines taken from the two data forms. The
  // ranges the suite's constructor filled are therefore what it prints.
  TemplateReport summary;  // the reports window's own component
  summary.Pipelines = DataModulePipelines(mine(), project());
  summary.SetLabelHandler(QStringLiteral("ppLabel2"),
                          [] { return QStringLiteral("Reserve study"); });
  summary.SetLabelHandler(QStringLiteral("PPLABEL4"),
                          [] { return QStringLiteral("DCF: Tons in Each Price Range"); });
  summary.SetLabelHandler(QStringLiteral("ppLabel5"),
                          [] { return QStringLiteral("Herrin No. 6"); });
  summary.Template_FileName =
      appFolders().ReportTemplatesFolder + QString::fromLatin1(kTonsCostSummaryTemplate);
  summary.LoadFromFile();
  // The screen device sends the finished document to the preview handler, which is how previews
  // gets its single entry.
  summary.DeviceType = TemplateReport::Device::Screen;
  summary.Print();
  ASSERT_EQ(previews.size(), 1u);
  expectNothingCut(previews[0]);
  const QString text = pdfText(previews[0], QStringLiteral("TonsCostSummary"));
  if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  for (const char* s : {"Reserve study", "DCF: Tons in Each Price Range", "Herrin No. 6", "$20.00",
                        "$25.00", "$70.00"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(s))) << s;
  // Each range's total of tons is on the page.
  Dataset& ranges = project().SummaryRangesT;
  // A positive sum shows that the constructor's pass placed tons in the ranges. An all-zero
  // summary would pass the per-range checks.
  double placed = 0;
  for (ranges.first(); !ranges.eof(); ranges.next()) {
    const double total = ranges[QStringLiteral("Total")].asFloat();
    placed += total;
    EXPECT_TRUE(text.contains(formatReportNumber("%14.0n", total).trimmed())) << total;
  }
  EXPECT_GT(placed, 0);
}

TEST_F(TemplateReportsTest, ARunThatFailsStillUndoesItsFiltersAndNamesTheLine) {
  QTemporaryDir broken;
  appFolders().ReportTemplatesFolder = broken.path() + u'/';
  QFile f(broken.filePath(QStringLiteral("CashFlow.rtm")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("data DCFYears1PL\nband detail DCFYears1PL height 0.2\n  field Yeer at 0 0\nend\n");
  f.close();
  ASSERT_TRUE(moveToArea({5, 6}));
  int before = 0, after = 0;
  // Both hooks must fire exactly once even when the run fails.
  runner->BeforeRun = [&] { ++before; };
  runner->AfterRun = [&] { ++after; };
  ScriptedPrompt boxes;
  boxes.expect(
      PromptKind::Error,
      QStringLiteral("CashFlow.rtm, line 3: pipeline \"DCFYears1PL\" has no field \"Yeer\""));
  EXPECT_FALSE(runner->PrintCashFlow());
  EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join(u'\n').toStdString();
  // A failed run produces no preview.
  EXPECT_TRUE(previews.empty());
  expectUndone({&project().DCFCal1Q, &project().DCFYears1T});
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);

  // A template file that is not there.
  boxes.expect(PromptKind::Error, QStringLiteral("ResouceArea.rtm"));
  EXPECT_FALSE(runner->PrintResourceArea(TDCFReportsForm::ResourceAreas::CurrentArea));
  expectUndone({&project().DCF1T});
  EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join(u'\n').toStdString();
}

TEST_F(TemplateReportsTest, AMissingHaulCostTableIsReportedAndNothingStaysFiltered) {
  ASSERT_TRUE(moveToArea({5}));
  Dataset& area = project().AreaT;
  // The area's own HaulID is kept so it can be restored once the run has failed.
  const qint64 haul = area[QStringLiteral("HaulID")].asLargeInt();
  area.edit();
  // The area gets a HaulID for which the run is expected to find no haul cost table to print.
  area[QStringLiteral("HaulID")].setAsInteger(987654);
  area.post();
  ScriptedPrompt boxes;
  boxes.expect(PromptKind::Error, QString::fromLatin1(kNoHaulCostTableToPrint));
  EXPECT_FALSE(runner->PrintTaxHaulTables());
  // Restored before the checks, so later tests share an unchanged area even if an expectation
  // fails.
  area.edit();
  area[QStringLiteral("HaulID")].setAsInteger(haul);
  area.post();
  EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join(u'\n').toStdString();
  EXPECT_TRUE(previews.empty());
  expectUndone({&mine().Taxes1T, &mine().HaulCost1T});
}

// The project/seam report of the valued sample's first seam, over the installed seam query, as
// the user reads its PDF.
TEST_F(TemplateReportsTest, ProjectSeamReportOfTheSample) {
  TProjectDataForm& pd = project();
  pd.SeamT.first();
  QFile sql(programData() + QStringLiteral("SQL/SeamQuery.SQL"));
  ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
  // AreaQ is closed before its SQL and parameter source change. It is then reopened on the
  // installed seam query, with parameters drawn from the current seam.
  pd.AreaQ.close();
  pd.AreaQ.setParamSource(&pd.SeamT);
  pd.AreaQ.setSql(QString::fromUtf8(sql.readAll()));
  pd.AreaQ.open();
  ASSERT_GT(pd.AreaQ.recordCount(), 5);
  TSeamCalcu calc(pd, mine());
  ScriptedPrompt boxes;
  // The summary must be computed without prompts and yield more than one group line before the
  // report is written.
  calc.CalculateSummary();
  EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().join(u'\n').toStdString();
  ASSERT_GT(calc.LineCount(), 1);

  ProjectSeamReportInputs in;
  in.seamReport = true;
  in.title = QStringLiteral("Resource Study");
  in.subtitle = QStringLiteral("Economically recoverable coal");
  in.projectName = pd.ProjectT[QStringLiteral("ProjectName")].asString();
  in.projectDate = pd.ProjectT[QStringLiteral("ProjectDate")].asString();
  in.seamName = pd.SeamT[QStringLiteral("SeamName")].asString();
  in.seamMemo = pd.SeamT[QStringLiteral("SeamMemo")].asString();
  // Every report input is set explicitly, with the project and seam values taken from the current
  // records.
  const ReportDocument doc = WriteProjectSeamReport(in, calc);
  expectNothingCut(doc);
  EXPECT_GE(doc.pageCount(), 5);
  const QString text = pdfText(doc, QStringLiteral("ProjectSeamReport"));
  if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  // The expected strings are headings, the seam name and figures read back from calc, all
  // formatted as the report formats them.
  for (const QString& s :
       {QStringLiteral("Resource Study"), QStringLiteral("Seam Report"), in.seamName.trimmed(),
        QStringLiteral("Recoverable Resource Calculations"), QStringLiteral("Resource Break-down"),
        QStringLiteral("Recoverable Tons Cost Summary"),
        QStringLiteral("Mining Method Information"), QStringLiteral("Total Available Tons"),
        QStringLiteral("Quarnel 2003 -- 2.14.66nx -- Cash Cost"),
        formatReportNumber("%20.0n", calc.ResourceTable[0][0]).trimmed(),
        formatReportNumber("%20.0n", calc.ResourceTable[20][8]).trimmed(),
        calc.GroupLine(calc.LineCount()).GroupName.trimmed(),
        formatReportNumber("%20.0n", calc.GroupLine(calc.LineCount()).CleanTons).trimmed()})
    EXPECT_TRUE(text.contains(s)) << s.toStdString();
}

// Every template installed, and every SQL text, is sound: the templates read only offered
// pipelines and fields that exist, the SQL texts are single read-only statements.
TEST_F(TemplateReportsTest, EveryInstalledTemplateAndSqlTextIsSound) {
  const QDir templates(appFolders().ReportTemplatesFolder);
  // At least six templates are expected in the installed folder.
  const QStringList files = templates.entryList({QStringLiteral("*.rtm")}, QDir::Files);
  EXPECT_GE(files.size(), 6);
  // The same pipelines the reports window offers, so a template reading anything else fails to
  // run.
  const PipelineResolver offered = DataModulePipelines(mine(), project());
  // The template guide lists every installed template.
  QFile guide(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../docs/REPORT-TEMPLATES.md"));
  ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
  const QString listed = QString::fromUtf8(guide.readAll());
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    // A template counts as listed when its backquoted name appears as a table cell or within a
    // comma-separated list of names.
    EXPECT_TRUE(listed.contains(QStringLiteral("| `%1` |").arg(file)) ||
                listed.contains(QStringLiteral("`%1`,").arg(file)) ||
                listed.contains(QStringLiteral(", `%1` |").arg(file)));
    // Load and run errors are turned into failures for that file, so the loop goes on to the
    // remaining templates.
    try {
      const ReportTemplate t = ReportTemplate::load(templates.filePath(file));
      EXPECT_FALSE(t.title.isEmpty());
      EXPECT_GE(runTemplate(t, offered).pageCount(), 1);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  const QDir sql(programData() + QStringLiteral("SQL"));
  for (const QString& file : sql.entryList({QStringLiteral("*.SQL")}, QDir::Files)) {
    SCOPED_TRACE(file.toStdString());
    QFile f(sql.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Rejects any word followed by ".db", in any case, such as "Area.DB".
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\w\\.db\\b"),
                                                  QRegularExpression::CaseInsensitiveOption)));
    try {
      // Each SQL text is prepared against the sample's connection. It must be one statement that
      // only reads.
      SqlStatement st(sample->db.connection(), text);
      EXPECT_TRUE(st.singleStatement());
      EXPECT_TRUE(st.readOnly());
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace
}  // namespace quarnel
