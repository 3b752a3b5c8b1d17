// The reports window's headless parts: the DCF tons by price range, the validation of the
// project/seam report's areas, and the project/seam report's layout.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include "data/CalcErrorList.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/DCFReportLog.h"
#include "engine/SeamCalcu.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "reports/DCFTonsByPrice.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreparation.h"
#include "reports/ReportPreview.h"
#include "reports/ReportPrjForm.h"
#include "support/GlobalsScope.h"
#include "support/Rows.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

class ReportPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tax = insert("Taxes", {{"TaxName", "Zone"}, {"RegionID", 1}});
    haul = insert("HaulCost", {{"HaulName", "Haul"}, {"RegionID", 1}});
    strip = model("Strip", 1);
    longwall = model("Longwall", 6);
    project = insert("Project", {{"ProjectName", "North"}});
    seam = insert("Seam", {{"ProjectID", project}, {"SeamName", "Herrin"}, {"OrgTonsCoal", 10000}});
    const qint64 summary = insert("Summary", {{"SummaryName", "Steam"}});
    for (const auto& [from, to] : {std::pair{20, 30}, {30, 40}, {40, 50}})
      insert("SummaryRanges", {{"SummaryID", summary}, {"FirstValue", from}, {"SecondValue", to}});
  }
  void open() {
    mine.open();
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectPrefsT, &pd.ProjectT, &pd.SeamT,
                                                       &pd.AreaT, &pd.DCFCal1T, &pd.SummaryT})
      ds->open();
    ASSERT_TRUE(pd.SeamT.locate("SeamID", {seam}));
  }
  void TearDown() override {
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.SummaryT, &pd.DCFCal1T, &pd.AreaT,
                                                       &pd.SeamT, &pd.ProjectT, &pd.ProjectPrefsT})
      ds->close();
    mine.close();
  }

  // Returns the new row's id, which the fixture keeps as the foreign key for the rows that follow.
  qint64 insert(const QString& table, const QVariantMap& values) {
    return insertRow(tdb.db.connection(), table, values);
  }
  // Adds a mine model together with its MineDataMM row carrying the mine type. In the first test
  // the strip model's tons land in the CS column and the longwall model's in the LW column.
  qint64 model(const QString& name, int type) {
    const qint64 mmid = insert("MineModel", {{"ModelName", name}, {"RegionID", 1}});
    insert("MineDataMM", {{"MMID", mmid}, {"MineTypeID", type}, {"RegionID", 1}});
    return mmid;
  }
  // Always overwrites the seam, project, name, model, tax and haul keys, so a caller's map cannot
  // point an area at other reference rows.
  qint64 area(const QString& name, qint64 mmid, QVariantMap values) {
    values["SeamID"] = seam;
    values["ProjectID"] = project;
    values["AreaName"] = name;
    values["MMID"] = mmid;
    values["TaxID"] = tax;
    values["HaulID"] = haul;
    return insert("Area", values);
  }
  // A valued area: its threshold price and its DCF results.
  qint64 valued(const QString& name, qint64 mmid, double price, bool fractional, double units,
                double fractionalUnits, double tonsPerUnit, const QString& geo = {}) {
    const qint64 id = area(name, mmid,
                           {{"ThresholdPrice", price},
                            {"UseFractionalLMU", fractional},
                            {"Geo_Location", geo},
                            {"Area", 10},
                            {"OrgTonsCoal", 1000}});
    // Each valued area gets one DCFCal1 row keyed by ResID = area id. Its tons are the chosen unit
    // count times TonsToMarketLMU: whole NumLMU, or NumLMUFrac when UseFractionalLMU is set.
    insert("DCFCal1", {{"SeamID", seam},
                       {"ResID", id},
                       {"NumLMU", units},
                       {"NumLMUFrac", fractionalUnits},
                       {"TonsToMarketLMU", tonsPerUnit}});
    return id;
  }
  // Reads one SummaryRanges column in SummaryRangeID order, which is the order SetUp inserted the
  // ranges. This is how the tests see what SumDCFTonsByPriceRange wrote into those rows.
  std::vector<double> column(const char* name) {
    std::vector<double> out;
    SqlStatement st(tdb.db.connection(),
                    QStringLiteral("SELECT %1 FROM SummaryRanges ORDER BY SummaryRangeID")
                        .arg(QLatin1String(name)));
    while (st.step()) out.push_back(st.column(0).toDouble());
    return out;
  }

  // Members are built in declaration order: tdb before mine and pd, which take its database, and
  // mine before pd, which takes it too.
  test::GlobalsScope globals;
  test::TempProjectDatabase tdb;
  TQuarnelDataForm mine{tdb.db};
  TProjectDataForm pd{tdb.db, mine};
  // The ids are filled in by SetUp; the tests use them as keys for their own rows.
  qint64 tax = 0, haul = 0, strip = 0, longwall = 0, project = 0, seam = 0;
};

// Ranges [20, 30), [30, 40), [40, 50); seam tons 10000.
//   A: 25.00, whole units 2 x 1000 = 2000 contour-strip tons in [20, 30).
//   B: 31.50, fractional 1.5 x 2000 = 3000 longwall tons in [30, 40) (whole units would be 2000).
//   C: 0: nothing, no log line. D: 55.00, in no range: its log line, with its own location.
//   E: 35.00 of a model that is gone: the box, nothing added.
TEST_F(ReportPartsTest, DCFTonsByPriceRangeWithAndWithoutRunningTotals) {
  // UseFractionalLMU is false, so 2.5 is ignored: 2 x 1000 = 2000 tons at 25.00, in the first
  // range.
  valued("A", strip, 25, false, 2, 2.5, 1000, "geo A");
  // Fractional: 1.5 x 2000 = 3000 tons at 31.50, in the second range.
  valued("B", longwall, 31.5, true, 1, 1.5, 2000, "geo B");
  // A threshold price of 0 is skipped outright: no tons and no log line.
  valued("C", strip, 0, false, 3, 3, 1000, "geo C");
  // 55.00 lies past the last range's end of 50, so its 700 tons are counted nowhere and D is
  // logged instead.
  valued("D", strip, 55, false, 1, 1, 700, "geo D");
  // No MineModel row has id 999, so E raises the error box the prompt below expects.
  valued("E", 999, 35, false, 1, 1, 500, "geo E");
  open();
  // C is made current so the test can check that the report leaves the area cursor where it found
  // it.
  ASSERT_TRUE(pd.AreaT.locate("AreaName", {QStringLiteral("C")}));
  TDCFReportLog log(pd.AreaSmall1T);

  // Both modes run on the same rows. The second pass's 2000 in the first range, not 4000, shows
  // that each call replaces the range values rather than adding to them.
  for (const bool atOrAbove : {false, true}) {
    SCOPED_TRACE(atOrAbove ? "at or above" : "in each range");
    // StartLog clears the previous pass's line, so each pass logs exactly one.
    log.StartLog();
    ScriptedPrompt boxes;
    boxes.expect(PromptKind::Error, QString::fromLatin1(kCannotFindMineModel));
    SumDCFTonsByPriceRange(pd, mine, log, atOrAbove);
    EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
    if (atOrAbove) {
      // Running totals: A's 2000 counts in all three ranges and B's 3000 in the second and third.
      // Percent is Total / 10000 seam tons x 100, so 2000 gives 20 and 5000 gives 50.
      EXPECT_EQ(column("CS"), (std::vector<double>{2000, 2000, 2000}));
      EXPECT_EQ(column("LW"), (std::vector<double>{0, 3000, 3000}));
      EXPECT_EQ(column("Total"), (std::vector<double>{2000, 5000, 5000}));
      EXPECT_EQ(column("PercentCoalTons"), (std::vector<double>{20, 50, 50}));
    } else {
      // Each range holds only its own tons; nothing falls in [40, 50).
      EXPECT_EQ(column("CS"), (std::vector<double>{2000, 0, 0}));
      EXPECT_EQ(column("LW"), (std::vector<double>{0, 3000, 0}));
      EXPECT_EQ(column("Total"), (std::vector<double>{2000, 3000, 0}));
      EXPECT_EQ(column("PercentCoalTons"), (std::vector<double>{20, 30, 0}));
    }
    // Only D is logged. C is skipped silently and E is reported by the box.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].AreaName, "D");
    EXPECT_EQ(log.lines()[0].Message, QString::fromLatin1(kSR35));
    // The log's dataset also writes the logged area and its location to the AreaSmall table.
    EXPECT_EQ(test::rows(tdb.folder, "SELECT AreaName, Geo_Location FROM AreaSmall"),
              QStringList{"D|geo D"});
    // The current area is kept.
    EXPECT_EQ(pd.AreaT["AreaName"].asString(), "C");
  }
}

TEST_F(ReportPartsTest, ValidationLinesNameTheSeamAndArea) {
  area("Good", strip, {{"Area", 10}, {"OrgTonsCoal", 1000}});
  const qint64 bad = area("Bad", 999, {{"Area", 0}, {"OrgTonsCoal", 1000}});
  open();
  // calcErrors() is shared, so it is cleared before the lines are compared.
  calcErrors().clear();
  std::vector<QString> seams;
  ReportAreaProgress progress;
  // The progress callback gets each seam's name once; the one seam gives one call.
  progress.seam = [&](const QString& s) { seams.push_back(s); };
  EXPECT_EQ(ValidateReportAreas(pd, true, progress), ReportAreas::InvalidAreas);
  // The prefix has two spaces before each '|'. Each problem of the area adds its own line, in the
  // order the expectation lists.
  const QString line =
      QStringLiteral("Error in Area data for: Seam: Herrin  |Area ID: %1  |Area: Bad").arg(bad);
  EXPECT_EQ(calcErrors().lines(), (QStringList{line + " -- Area is equal to or less than 0.00",
                                               line + " -- Mine Model not found"}));
  EXPECT_EQ(seams, std::vector<QString>{"Herrin"});

  // A filter on the area list does not hide an area from the check.
  calcErrors().clear();
  // The filter hides Bad from the area list, yet both of its lines come back. The filter and its
  // single visible record are still in place afterwards.
  pd.AreaT.setFilter(QStringLiteral("AreaName = 'Good'"));
  pd.AreaT.setFiltered(true);
  EXPECT_EQ(ValidateReportAreas(pd, false), ReportAreas::InvalidAreas);
  EXPECT_EQ(calcErrors().lines().size(), 2);
  EXPECT_TRUE(pd.AreaT.filtered());
  EXPECT_EQ(pd.AreaT.recordCount(), 1);

  // Every code's suffix.
  EXPECT_EQ(ReferenceProblem(1), " -- Tax table not found");
  EXPECT_EQ(ReferenceProblem(4), " -- Tax Table and Haul Cost table not found");
  EXPECT_EQ(ReferenceProblem(7), " -- Tax Table, Haul Cost table, and Mine Model not found");
  EXPECT_EQ(ReferenceProblem(0), "");
}

TEST_F(ReportPartsTest, NothingToReportIsRefusedWithItsNumberedMessage) {
  open();
  ScriptedPrompt boxes;
  // With no areas, the refusal appears both as an error box and as the only error line.
  boxes.expect(PromptKind::Error, QString::fromLatin1(kREP24));
  calcErrors().clear();
  EXPECT_EQ(ValidateReportAreas(pd, true), ReportAreas::NothingToReport);
  EXPECT_EQ(calcErrors().lines(), QStringList{QString::fromLatin1(kREP24)});
  EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();

  // The area is added after open(), so refresh() is needed for AreaT to see it.
  area("Only", strip, {{"Area", 10}, {"OrgTonsCoal", 1000}});
  pd.AreaT.refresh();
  calcErrors().clear();
  int runs = 0;
  EXPECT_EQ(ValidateReportAreas(pd, true), ReportAreas::Valid);
  // The callback runs once, and 1 > 5 is false, so the recalculation succeeds.
  EXPECT_TRUE(RecalculateReportAreas(pd, true, true, [&] { return ++runs > 5; }));
  EXPECT_EQ(runs, 1);
  // A callback returning true makes the recalculation fail and appends a line ending in the mine
  // model message.
  EXPECT_FALSE(RecalculateReportAreas(pd, true, true, [] { return true; }));
  EXPECT_TRUE(calcErrors().lines().constLast().endsWith(" Mine Model Could Not be Calculated!"));
  // Unchecked, nothing is recalculated.
  EXPECT_TRUE(RecalculateReportAreas(pd, true, false, [&] { return ++runs > 0; }));
  EXPECT_EQ(runs, 1);
}

TEST(ComplianceTest, PoundsOfSulfurDioxidePerMillionBtu) {
  // The trailing values equal sulfur x 20000 / Btu, e.g. 0.6 x 20000 / 12000 = 1.00. A Btu of 0
  // gives empty text instead of a division by zero.
  EXPECT_EQ(ComplianceText(0.6, 12000), "Compliance Coal");      // 1.00
  EXPECT_EQ(ComplianceText(0.72, 12000), "Compliance Coal");     // 1.20 on the line
  EXPECT_EQ(ComplianceText(1.0, 12000), "Non-Compliance Coal");  // 1.67
  EXPECT_EQ(ComplianceText(1.0, 0), "");
}

// The layout: title box and titles, the resource table's formats, the quality lines and the
// footer, for a seam report and a project report.
TEST_F(ReportPartsTest, ProjectSeamReportLayout) {
  open();
  // The tables are filled by hand, so only the layout and formatting of these values are under
  // test.
  TSeamCalcu calc(pd, mine);
  calc.LessThanHeading = QStringLiteral("< 14 Inches");
  // The three tonnages sum to the total: 150000 + 5250 + 2680 = 157930, which is 100%.
  calc.ResourceTable[0] = {150000, 5250, 2680, 157930, 100, 0, 0, 0, 0};
  calc.ResourceTable[9] = {30000, 2500, 0, 32500, 20.58, 55, 17600, 75, 13200};
  // This row carries the sulfur 0.6 and 12,000 Btu that make "Compliance Coal", and the 12076
  // printed with two decimals and no separator.
  calc.MethodRecoveryTable[9] = {0.6, 0, 8, 0, 12000, 24, 0, 7, 0, 12076, 26.5};
  calc.CostClassTable[5] = {0, 7440, 0, 0, 0, 0, 0, 0, 0, 7440, 6.89};

  ProjectSeamReportInputs in;
  in.seamReport = true;
  in.title = QStringLiteral("Reserve Study");
  in.subtitle = QStringLiteral("Spring");
  in.yearlyCost = true;
  // All positions below are in inches on an 11 x 8.5 landscape page with half-inch margins.
  in.marginLeft = in.marginTop = in.marginRight = in.marginBottom = 0.5;
  in.titleFontSize = 26;
  in.projectName = QStringLiteral("North");
  in.seamName = QStringLiteral("Herrin");
  in.seamMemo = QStringLiteral("Seam memo text.");
  in.projectMemo = QStringLiteral("Project memo text.");
  const ReportDocument doc = WriteProjectSeamReport(in, calc);
  EXPECT_EQ(doc.orientation, QPageLayout::Landscape);
  EXPECT_DOUBLE_EQ(doc.pageWidth(), 11);

  const TextItem* title = doc.findText("Reserve Study", 0);
  ASSERT_TRUE(title);
  EXPECT_DOUBLE_EQ(title->baseline, 0.6);
  EXPECT_EQ(title->align, Align::Center);
  // Centered on the page's middle: 11 / 2 = 5.5.
  EXPECT_DOUBLE_EQ(title->anchor, 5.5);
  EXPECT_DOUBLE_EQ(title->font.pointSize, 26);
  const TextItem* subtitle = doc.findText("Spring", 0);
  ASSERT_TRUE(subtitle);
  EXPECT_DOUBLE_EQ(subtitle->baseline, 1.0);
  EXPECT_DOUBLE_EQ(subtitle->font.pointSize, 18);
  const TextItem* kind = doc.findText("Seam Report", 0);
  ASSERT_TRUE(kind);
  EXPECT_DOUBLE_EQ(kind->baseline, 1.8);
  EXPECT_TRUE(kind->font.bold);
  ASSERT_TRUE(doc.findText("Herrin", 0));
  EXPECT_DOUBLE_EQ(doc.findText("Herrin", 0)->font.pointSize, 16);
  EXPECT_TRUE(doc.findText("Seam memo text.", 0));
  // A seam report shows the seam memo and leaves out the project memo.
  EXPECT_FALSE(doc.findText("Project memo text."));
  // The rounded title box from 0.3 above the top margin to 1.0 below it.
  bool box = false;
  // Only the title box has rounded corners, so a positive radiusX singles it out. Its top is 0.5 -
  // 0.3 = 0.2, its bottom 0.5 + 1.0 = 1.5, and its sides sit on the margins at 0.5 and 11 - 0.5.
  for (const ReportItem& item : doc.pages[0].items)
    if (const auto* r = std::get_if<RectItem>(&item); r && r->radiusX > 0) {
      box = true;
      EXPECT_DOUBLE_EQ(r->rect.top(), 0.2);
      EXPECT_DOUBLE_EQ(r->rect.bottom(), 1.5);
      EXPECT_DOUBLE_EQ(r->rect.left(), 0.5);
      EXPECT_DOUBLE_EQ(r->rect.right(), 10.5);
      EXPECT_DOUBLE_EQ(r->pen.width, 0.02);
    }
  EXPECT_TRUE(box);

  // Resource table: whole numbers with separators, percents with two decimals and "%".
  const TextItem* total = doc.findText("Total In-Place Resources");
  ASSERT_TRUE(total);
  EXPECT_TRUE(total->font.bold);
  EXPECT_DOUBLE_EQ(total->font.pointSize, 8);
  // Whole numbers get thousands separators, and percents get two decimals and a "%". The less-than
  // heading is spliced into the restriction label.
  for (const char* s : {"150,000", "157,930", "100.00%", "Less Than < 14 Inches Restrictions",
                        "20.58%", "55.00%", "17,600", "75.00%", "13,200"})
    EXPECT_TRUE(doc.findText(QString::fromLatin1(s))) << s;
  // Quality: sulfur 0.6 at 12,000 Btu is compliance coal.
  const TextItem* compliance = doc.findText("Compliance Coal");
  ASSERT_TRUE(compliance);
  EXPECT_EQ(compliance->align, Align::Right);
  EXPECT_DOUBLE_EQ(compliance->anchor, 2.5);
  EXPECT_TRUE(doc.findText("12076.00"));
  EXPECT_TRUE(doc.findText("Less than < 14 Inches"));
  // Cost classes.
  EXPECT_TRUE(doc.findText("Tons of Coal $20-$25 Range"));
  EXPECT_TRUE(doc.findText("6.89%"));
  // The footer of every page.
  for (int page = 0; page < doc.pageCount(); ++page) {
    // The footer text, "Yealy" spelling included, is chosen by yearlyCost; the project report
    // below shows "Cash Cost". Its baseline is page height - bottom margin - 0.1 = 7.9.
    const TextItem* footer = doc.findText("Quarnel 2003 -- 2.14.66nx -- Yealy Cost", page);
    ASSERT_TRUE(footer) << page;
    EXPECT_DOUBLE_EQ(footer->baseline, 8.5 - 0.5 - 0.1);
    EXPECT_DOUBLE_EQ(footer->font.pointSize, 8);
    const TextItem* number = doc.findText(QString::number(page + 1), page);
    ASSERT_TRUE(number);
  }
  // No text may run past its box on any page.
  for (const TextItem* t : doc.texts()) EXPECT_FALSE(t->clipped) << t->text.toStdString();

  // The same inputs as a project report: no seam name, the project memo, and the cash cost footer.
  in.seamReport = false;
  in.yearlyCost = false;
  const ReportDocument projectDoc = WriteProjectSeamReport(in, calc);
  EXPECT_TRUE(projectDoc.findText("Project Report", 0));
  EXPECT_FALSE(projectDoc.findText("Herrin"));
  EXPECT_TRUE(projectDoc.findText("Project memo text.", 0));
  EXPECT_TRUE(projectDoc.findText("Quarnel 2003 -- 2.14.66nx -- Cash Cost"));
}

// The report goes through "Output Options" (the preview, the printer, or a PDF, RTF or text
// file; the printer's dialog is not run here); a cancelled choice prints nothing.
TEST_F(ReportPartsTest, ProjectSeamReportGoesWhereTheUserChooses) {
  open();
  TSeamCalcu calc(pd, mine);
  calc.ResourceTable[0] = {150000, 5250, 2680, 157930, 100, 0, 0, 0, 0};
  ProjectSeamReportInputs in;
  in.title = QStringLiteral("Reserve Study");
  in.seamName = QStringLiteral("Herrin");
  TReportPrjForm form;
  form.SeamReport = true;
  QTemporaryDir tmp;
  std::vector<ReportOutput> answers;
  int asked = 0;
  // The chooser stub counts each call. It hands out the queued answers in order, and once they run
  // out it returns false, which Print treats as a cancel.
  setReportOutputChooser([&](ReportOutput* choice) {
    ++asked;
    if (answers.empty()) return false;
    *choice = answers.front();
    answers.erase(answers.begin());
    return true;
  });
  std::vector<ReportDocument> previews;
  setReportPreviewHandler([&](const ReportDocument& d) { previews.push_back(d); });

  // The queue is still empty, so the first choice is cancelled: Print fails and nothing is
  // previewed.
  EXPECT_FALSE(form.Print(in, calc));  // cancelled
  EXPECT_TRUE(previews.empty());
  const QString pdf = tmp.filePath(QStringLiteral("seam.pdf"));
  const QString txt = tmp.filePath(QStringLiteral("seam.txt"));
  const QString rtf = tmp.filePath(QStringLiteral("seam.rtf"));
  answers = {{ReportOutput::Kind::Preview, {}},
             {ReportOutput::Kind::File, pdf},
             {ReportOutput::Kind::File, txt},
             {ReportOutput::Kind::File, rtf}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(form.Print(in, calc)) << i;
  // One cancelled call and four answered ones make five; only the Preview answer reaches the
  // preview handler.
  EXPECT_EQ(asked, 5);
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_TRUE(previews[0].findText(QStringLiteral("Seam Report"), 0));
  // A file that cannot be opened reads as empty, so the checks fail instead of the test crashing.
  const auto read = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  EXPECT_TRUE(read(pdf).startsWith("%PDF-"));
  EXPECT_TRUE(read(txt).contains("Resource Break-down"));
  EXPECT_TRUE(read(txt).contains("157,930"));
  EXPECT_TRUE(read(rtf).startsWith("{\\rtf1"));
  EXPECT_TRUE(read(rtf).contains("Recoverable Resource Calculations"));
  // Clears both hooks so later tests get the default chooser and preview.
  setReportOutputChooser({});
  setReportPreviewHandler({});
}

}  // namespace
}  // namespace quarnel
