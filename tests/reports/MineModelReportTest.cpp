// The mine-model report on the sample database's models: its layouts, the operation statement
// against the statement tool's, the labour and equipment tables, modes and outputs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "data/AppState.h"
#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/GeneratedSamples.h"
#include "engine/ToolProcess.h"
#include "platform/Database.h"
#include "platform/FieldValues.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "reportkit/ReportRender.h"
#include "reports/MMReport.h"
#include "reports/ReportPreview.h"
#include "reports/ReportStatus.h"
#include "support/GlobalsScope.h"

namespace quarnel {
namespace {

// Tests the mine-model report by building it from a fresh copy of a generated sample database and
// inspecting the positioned texts and rules of the resulting document. The fixture opens the
// copy's tables and points the report at them. selectModel makes a model and its first section
// current and loads the report's tax and haul IDs. run also sets the global cost type and the
// report mode, then builds the document. The helpers below locate texts by page, baseline,
// alignment and anchor, all in inches. Later tests call Execute through an output chooser and
// preview handler they install, and they watch the status window with an application-wide event
// filter.
const char* const kLongwall = "LW-1 Longwall, 1,000 ft face";
const char* const kTruckShovelDragline = "TSD-1 Truck-Shovel and Dragline";
const char* const kContinuousMiner = "CM-2 Room and Pillar, 2 units";  // type 5
const char* const kDragline = "DL-1 Dragline, 48 cu yd";               // type 2
const char* const kTruckShovel = "TS-1 Truck and Shovel, 2 fleets";    // type 4

// Absolute tolerance of 1e-6, so layout positions in inches match despite floating error, e.g.
// 2.7500000001 counts as 2.75.
bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The texts of a page on the baseline of another text.
std::vector<const TextItem*> sameLine(const ReportDocument& doc, int page, const TextItem* t) {
  // Matching uses a far tighter tolerance than near, since texts on one line share the same
  // baseline value; t itself is included, so a label with one value gives a line of size 2.
  std::vector<const TextItem*> line;
  for (const TextItem* x : doc.texts(page))
    if (std::fabs(x->baseline - t->baseline) < 1e-9) line.push_back(x);
  return line;
}

// The right-aligned text of a line anchored at x; nullptr when there is none.
const TextItem* rightAt(const std::vector<const TextItem*>& line, double x) {
  // The anchor is the point a right-aligned text ends at, so value columns are identified by that
  // x rather than by where the text starts.
  for (const TextItem* t : line)
    if (t->align == Align::Right && near(t->anchor, x)) return t;
  return nullptr;
}

// The first page holding a text, or -1.
int pageOf(const ReportDocument& doc, const QString& text) {
  // Only the first occurrence counts, and -1 lets callers fail with ASSERT before indexing pages.
  for (int p = 0; p < doc.pageCount(); ++p)
    if (doc.findText(text, p)) return p;
  return -1;
}

// The inked extent of a text from left to right: its blanks at either end left out.
std::pair<double, double> inked(const TextItem* t) {
  // Both ends come from prefix widths, so leading blanks shift the start: for "  12 ", lead is 2
  // and end is 4, giving the widths of "  " and "  12". An all-blank text gives lead equal to end,
  // an empty extent at one x.
  qsizetype lead = 0, end = t->text.size();
  while (lead < end && t->text[lead].isSpace()) ++lead;
  while (end > lead && t->text[end - 1].isSpace()) --end;
  return {t->x + textmetrics::width(t->font, t->text.left(lead)),
          t->x + textmetrics::width(t->font, t->text.left(end))};
}

// Exact equality over every page; tests compare the count with a bool, so true means exactly one
// occurrence and false none.
int countText(const ReportDocument& doc, const QString& text) {
  int n = 0;
  for (const TextItem* t : doc.texts())
    if (t->text == text) ++n;
  return n;
}

// Counts prefix matches over all pages, for labels whose tails vary.
int startingWith(const ReportDocument& doc, const char* start) {
  int n = 0;
  for (const TextItem* t : doc.texts())
    if (t->text.startsWith(QLatin1String(start))) ++n;
  return n;
}

// Each test gets its own SetUp, so a test that edits the database works on its own copy.
class MineModelReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appState().firstActivationDone = true;  // crew and equipment costs are computed
    // The sample is copied into tmp so that the SQL updates some tests make never reach the shared
    // sample.
    folder = test::copyOfGeneratedSample(QStringLiteral("RevivAR"), tmp);
    // A fatal failure in SetUp makes gtest skip the test body, while TearDown still runs.
    ASSERT_FALSE(folder.isEmpty());
    db.setFolder(folder);
    openDatabaseTables(db, mineData, projectData);
    // The report keeps a pointer to the fixture's data form, which lives as long as the report.
    report.MineData = &mineData;
  }
  // Tables close here, before the members are destroyed in reverse order, so the database is shut
  // before tmp removes the folder.
  void TearDown() override { closeDatabaseTables(db, mineData, projectData); }

  // The model made current with its first section, and the report's inputs as the reports
  // window sets them for the model alone.
  int selectModel(const char* name) {
    // EXPECT rather than ASSERT, because this helper returns a value; on failure the test goes on
    // with whichever model is current.
    EXPECT_TRUE(mineData.MMT.locate(QStringLiteral("ModelName"), {QString::fromLatin1(name)}))
        << name;
    // Sections are never iterated, so a multi-section model reports its first section only.
    mineData.MineDataMMT.first();
    // Read from the current MineDataTT record; tests that need a failing calculation overwrite
    // TaxID after this call.
    report.TaxID = integer(mineData.MineDataTT, "TaxID");
    report.HaulID = integer(mineData.MineDataTT, "HaulID");
    report.Washed = true;
    report.UseAreaValues = false;
    // The model's MMID is returned so the statement test can name the same model to the external
    // tool.
    return integer(mineData.MMT, "MMID");
  }

  ReportDocument run(const char* model, int mode = WholeReport,
                     const char* costType = "Cash Cost") {
    // Every run reselects the model, so report inputs changed earlier in a test are reset.
    selectModel(model);
    // The cost type is set in global app state, not on the report, and the report reads it when
    // building.
    appState().costType = QString::fromLatin1(costType);
    report.ReportMode = mode;
    return report.BuildReport();
  }

  test::GlobalsScope globals;
  QTemporaryDir tmp;
  QString folder;
  // Members are built in declaration order, so db exists before the forms that take it, and
  // mineData before projectData.
  Database db{QStringLiteral("nxQuarnelData")};
  TQuarnelDataForm mineData{db};
  TProjectDataForm projectData{db, mineData};
  TMMReport report;
};

TEST_F(MineModelReportTest, SingleSectionLayoutAndCostTypes) {
  const ReportDocument cash = run(kContinuousMiner);
  // The single-section report runs to more than six pages.
  ASSERT_GT(cash.pageCount(), 6);
  EXPECT_TRUE(near(cash.pageWidth(), 11));  // landscape Letter
  EXPECT_EQ(cash.printJobName, QStringLiteral("ReportPrinter Report"));

  // Assumptions: labels at 3.0 in, one value column right-aligned at 2.75 in, no headings.
  const int assumptions = pageOf(cash, QStringLiteral("Continuous Miner Mining Assumptions"));
  // At least 1, so the assumptions sit after the first page.
  ASSERT_GE(assumptions, 1);
  const TextItem* recovery =
      cash.findText(QStringLiteral("Minable Resource Recovery"), assumptions);
  ASSERT_TRUE(recovery);
  EXPECT_TRUE(near(recovery->x, 3.0));
  const auto line = sameLine(cash, assumptions, recovery);
  // The label and exactly one value: a single section has no further value columns.
  ASSERT_EQ(line.size(), 2u);
  ASSERT_TRUE(rightAt(line, 2.75));
  EXPECT_TRUE(rightAt(line, 2.75)->text.endsWith(QLatin1Char('%')));
  // A single section has no combined column to head.
  EXPECT_FALSE(cash.findText(QStringLiteral("Combined"), assumptions));

  // Operation statement: rules from 1.75 to 5.0 in; "Cash Cost" leaves out lines 14 to 16.
  const int statement = pageOf(cash, QStringLiteral("Operation Statement"));
  ASSERT_GT(statement, assumptions);
  // Only rule items on the statement page are counted and checked.
  int rules = 0;
  for (const ReportItem& item : cash.pages[size_t(statement)].items)
    if (const auto* l = std::get_if<LineItem>(&item)) {
      EXPECT_TRUE(near(l->x1, 1.75) && near(l->x2, 5.0)) << l->x1 << " " << l->x2;
      ++rules;
    }
  EXPECT_EQ(rules, 3 + 2);  // one under each group heading, one above each total line

  // Counts label-column texts strictly between the two group headings, i.e. the indirect-cost
  // lines shown; both headings must be on the same page.
  const auto indirectLines = [](const ReportDocument& doc, int page) {
    const double from = doc.findText(QStringLiteral("Indirect Costs"), page)->baseline;
    const double to = doc.findText(QStringLiteral("Other Costs"), page)->baseline;
    int n = 0;
    for (const TextItem* t : doc.texts(page))
      if (near(t->x, 1.75) && t->baseline > from && t->baseline < to) ++n;
    return n;
  };
  EXPECT_EQ(indirectLines(cash, statement), 6);
  const QString footer = QStringLiteral("Quarnel 2003 -- 2.14.66nx -- ");
  // The footer carries the cost type and appears on the first and the last page.
  EXPECT_TRUE(cash.findText(footer + QStringLiteral("Cash Cost"), 0));
  EXPECT_TRUE(cash.findText(footer + QStringLiteral("Cash Cost"), cash.pageCount() - 1));

  const ReportDocument yearly = run(kContinuousMiner, WholeReport, "Yearly Cost");
  const int yearlyStatement = pageOf(yearly, QStringLiteral("Operation Statement"));
  EXPECT_EQ(indirectLines(yearly, yearlyStatement), 9);
  EXPECT_TRUE(yearly.findText(footer + QStringLiteral("Yealy Cost"), 0));
  // No footer of the yearly report may carry the cash label.
  EXPECT_FALSE(yearly.findText(footer + QStringLiteral("Cash Cost")));
  // Every page carries its number at the right margin.
  for (int p = 0; p < yearly.pageCount(); ++p)
    EXPECT_TRUE(yearly.findText(QString::number(p + 1), p)) << p;
}

TEST_F(MineModelReportTest, AssumptionRowsFollowTheMineType) {
  // Each flag is compared with a count, so true requires the row exactly once and false requires
  // it absent.
  const struct {
    const char* model;
    bool strippingRatio, overburden;
  } cases[] = {
      {kContinuousMiner, false, false}, {kDragline, true, false}, {kTruckShovel, true, true}};
  for (const auto& c : cases) {
    const ReportDocument doc = run(c.model);
    EXPECT_EQ(countText(doc, QStringLiteral(":1 effective stripping ratio")), c.strippingRatio)
        << c.model;
    EXPECT_EQ(countText(doc, QStringLiteral("BCY overburden / Spread-Shift")), c.overburden)
        << c.model;
    EXPECT_EQ(countText(doc, QStringLiteral("Explosive cost/BCY overburden")), c.overburden)
        << c.model;
    // Exploration cost is printed once for every mine type.
    EXPECT_EQ(countText(doc, QStringLiteral("Exploration cost")), 1) << c.model;
  }
}

// The statement's lines, in the report's order, with the texts at each column.
struct PrintedLine {
  QString name;
  // Indexed by position in the columns argument, not by the tool's engine column.
  std::vector<QString> annual, perTon;  // by layout column
};

std::vector<PrintedLine> printedStatement(const ReportDocument& doc, double label,
                                          const std::vector<std::pair<double, double>>& columns) {
  // Group titles share the label column but are not statement lines.
  static const QStringList titles = {
      QStringLiteral("Direct Costs"), QStringLiteral("Indirect Costs"),
      QStringLiteral("Other Costs"), QStringLiteral("Royalities, Taxes, and Fees")};
  std::vector<PrintedLine> out;
  const int first = pageOf(doc, QStringLiteral("Operation Statement"));
  const int last = pageOf(doc, QStringLiteral("Royalities, Taxes, and Fees"));
  for (int p = first; p >= 0 && p <= last; ++p)
    for (const TextItem* t : doc.texts(p)) {
      if (!near(t->x, label) || t->align != Align::Left || titles.contains(t->text)) continue;
      // Texts within 0.7 in of the page bottom are footer, not lines.
      if (t->baseline > doc.pageHeight() - 0.7) continue;  // the footer
      const auto line = sameLine(doc, p, t);
      PrintedLine printed{t->text, {}, {}};
      // Each pair is the annual and per-ton anchor of one layout column.
      for (const auto& [annualX, perTonX] : columns) {
        const TextItem* a = rightAt(line, annualX);
        const TextItem* c = rightAt(line, perTonX);
        printed.annual.push_back(a ? a->text : QStringLiteral("<none>"));
        printed.perTon.push_back(c ? c->text : QStringLiteral("<none>"));
      }
      out.push_back(printed);
    }
  return out;
}

TEST_F(MineModelReportTest, StatementLinesEqualTheStatementTools) {
  const struct {
    const char* model;
    double label;
    // The int picks the tool's cost column; the pair gives the report's annual and per-ton anchors
    // for it.
    std::vector<std::pair<int, std::pair<double, double>>> columns;  // engine column, positions
  } cases[] = {
      {kLongwall, 1.75, {{0, {4.0, 5.0}}, {1, {6.5, 7.5}}, {3, {9.0, 10.0}}}},
      {kTruckShovelDragline,
       0.5,
       {{0, {3.5, 4.0}}, {1, {5.5, 6.0}}, {2, {7.5, 8.0}}, {3, {10.0, 10.5}}}},
      {kContinuousMiner, 1.75, {{0, {4.0, 5.0}}}},
  };
  for (const auto& c : cases) {
    for (const char* costType : {"Cash Cost", "Yearly Cost"}) {
      SCOPED_TRACE(std::string(c.model) + " / " + costType);
      const int mmid = selectModel(c.model);
      // The tool runs on the same copied folder and model; a cost type starting with 'C' maps to
      // cash, any other to yearly.
      const test::ToolRun tool = test::statement(
          {folder, QStringLiteral("--model"), QString::number(mmid), QStringLiteral("--cost-type"),
           QString::fromLatin1(costType[0] == 'C' ? "cash" : "yearly")});
      ASSERT_EQ(tool.exitCode, 0) << tool.errors.toStdString();
      const QStringList expected = test::section(tool.lines, QStringLiteral("# Cost statement"));
      // The tool always prints all 37 lines, whatever the cost type.
      ASSERT_EQ(expected.size(), 37);

      const ReportDocument doc = run(c.model, WholeReport, costType);
      std::vector<std::pair<double, double>> positions;
      for (const auto& col : c.columns) positions.push_back(col.second);
      const std::vector<PrintedLine> printed = printedStatement(doc, c.label, positions);

      std::vector<int> lines;
      for (int l = 1; l <= 37; ++l)
        if (costType[0] != 'C' || l < 14 || l > 16) lines.push_back(l);
      ASSERT_EQ(printed.size(), lines.size());
      for (size_t i = 0; i < lines.size(); ++i) {
        // Fields are the line number, the name, then an annual and per-ton pair per engine column:
        // column c is at 2+2c and 3+2c, so column 3 uses fields 8 and 9, hence 10 fields.
        const QStringList f = expected[lines[i] - 1].split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 10);
        EXPECT_EQ(f[0].toInt(), lines[i]);
        EXPECT_EQ(printed[i].name, f[1]) << "line " << lines[i];
        for (size_t k = 0; k < c.columns.size(); ++k) {
          const int column = c.columns[k].first;
          // Formatting the tool's number with the report's own format makes the check text-exact,
          // rounding included: whole units annually, two decimals per ton.
          EXPECT_EQ(printed[i].annual[k],
                    formatReportNumber(QStringLiteral("%12.0m"), f[2 + 2 * column].toDouble()))
              << "line " << lines[i] << " column " << column;
          EXPECT_EQ(printed[i].perTon[k],
                    formatReportNumber(QStringLiteral("%12.2m"), f[3 + 2 * column].toDouble()))
              << "line " << lines[i] << " column " << column;
        }
      }
    }
  }
}

// The assumptions page under its heading: a row's label at labelX, its values right-aligned at
// the value columns; the page, or -1.
int expectAssumptionColumns(const ReportDocument& doc, const char* heading, double labelX,
                            const std::vector<double>& values) {
  // Reports one failure and returns -1 when the heading or the row is missing, so callers see a
  // bad page number.
  const int page = pageOf(doc, QString::fromLatin1(heading));
  EXPECT_GE(page, 1) << heading;
  const TextItem* label = doc.findText(QStringLiteral("Ave. mining height"), page);
  if (page < 1 || !label) {
    ADD_FAILURE() << heading;
    return -1;
  }
  EXPECT_TRUE(near(label->x, labelX)) << heading;
  const auto line = sameLine(doc, page, label);
  for (const double x : values) EXPECT_TRUE(rightAt(line, x)) << heading << " " << x;
  // The label plus one text per value column, no more: a stray text on the row fails.
  EXPECT_EQ(line.size(), values.size() + 1) << heading;
  return page;
}

TEST_F(MineModelReportTest, LongwallAndTruckShovelDraglineLayouts) {
  const ReportDocument lw = run(kLongwall);
  const int lwAssumptions = expectAssumptionColumns(
      lw, "Longwall and CM Development Mining Assumptions", 5.0, {2.75, 3.75, 4.75});
  const TextItem* combined = lw.findText(QStringLiteral("Combined"), lwAssumptions);
  ASSERT_TRUE(combined);
  // The combined column is the rightmost one, at 4.75 in.
  EXPECT_TRUE(near(combined->anchor, 4.75));
  EXPECT_EQ(countText(lw, QStringLiteral("Longwall -- Production")), 4);  // one per table
  EXPECT_EQ(countText(lw, QStringLiteral("Longwall -- Development")), 4);

  const ReportDocument tsd = run(kTruckShovelDragline);
  // Four value columns here push the label out to 6.0 in.
  expectAssumptionColumns(tsd, "Truck-Shovel and Dragline Mining Assumptions", 6.0,
                          {2.75, 3.75, 4.75, 5.75});
  // Salaried sections are headed differently from the others.
  EXPECT_EQ(countText(tsd, QStringLiteral("BenchingDragline")), 1);
  const int salaried = pageOf(tsd, QStringLiteral("Salaried Labor"));
  const int equipment = pageOf(tsd, QStringLiteral("Capital Equipment"));
  ASSERT_LT(salaried, equipment);
  // Pointer comparison identifies the same item, not just equal text, so a 12-point "Benching" in
  // the other sections is allowed.
  for (const TextItem* t : tsd.texts())
    if (t->text == QLatin1String("Benching") && t->font.pointSize == 12) {
      bool inSalaried = false;
      for (int p = salaried; p < equipment; ++p)
        for (const TextItem* s : tsd.texts(p)) inSalaried |= s == t;
      EXPECT_FALSE(inSalaried);
    }
}

TEST_F(MineModelReportTest, NoTextIsCutInTheLongwallAndTruckShovelDraglineReports) {
  for (const char* model : {kLongwall, kTruckShovelDragline})
    for (const char* costType : {"Cash Cost", "Yearly Cost"}) {
      const ReportDocument doc = run(model, WholeReport, costType);
      // Both multi-section reports run past ten pages, so the check covers several page layouts.
      ASSERT_GT(doc.pageCount(), 10);
      for (const TextItem* t : doc.texts())
        EXPECT_FALSE(t->clipped) << model << ", " << costType << ": " << t->text.toStdString();
      // Nor does a text run into the next one on its line.
      for (int p = 0; p < doc.pageCount(); ++p)
        for (const auto& line : doc.textLines(p))
          for (size_t i = 1; i < line.size(); ++i)
            EXPECT_LT(inked(line[i - 1]).second, inked(line[i]).first)
                << model << ", " << costType << ": " << line[i - 1]->text.toStdString() << "|"
                << line[i]->text.toStdString();
    }
}

TEST_F(MineModelReportTest, AdjacentSalariedGroupsOfOneNameShareAHeading) {
  // The section's ID scopes the SQL to the rows the report will print.
  selectModel(kContinuousMiner);
  const int section = integer(mineData.MineDataMMT, "MineDataMMID");
  SqlConnection& conn = db.connection();
  const int groups =
      conn.scalar(QStringLiteral("SELECT COUNT(*) FROM SEmployLO WHERE MineDataMMID = ?"),
                  {section})
          .toInt();
  // At least two groups are needed for the rename to make adjacent groups share one name.
  ASSERT_GE(groups, 2);
  // Renames every salaried group of the section to one name, directly in the database copy.
  conn.execute(
      QStringLiteral("UPDATE SEmployLO SET SEmployLOName = 'Staff' WHERE MineDataMMID = ?"),
      {section});
  // The update bypasses the dataset, so it is refreshed to see the new names before the report
  // reads it.
  mineData.SEmLOT.refresh();
  const ReportDocument doc = run(kContinuousMiner, LabourTables);
  EXPECT_EQ(countText(doc, QStringLiteral("Staff")), 1);
  // Every salaried member still prints, under that one heading.
  const int members =
      conn.scalar(QStringLiteral("SELECT COUNT(*) FROM SEmployLOGrp G JOIN SEmployLO L "
                                 "ON G.SEmployLOID = L.SEmployLOID WHERE "
                                 "L.MineDataMMID = ?"),
                  {section})
          .toInt();
  const int salaried = pageOf(doc, QStringLiteral("Salaried Labor"));
  int rows = 0;
  // Counting runs to the document's end, which holds because labour mode prints nothing after the
  // salaried tables; member rows are 8-point plain texts anchored at 1.5 in.
  for (int p = salaried; p < doc.pageCount(); ++p)
    for (const TextItem* t : doc.texts(p))
      if (t->font.pointSize == 8 && !t->font.bold && near(t->anchor, 0.5 + 1.0)) ++rows;
  EXPECT_EQ(rows, members);
}

TEST_F(MineModelReportTest, ModesAndEquipmentVariants) {
  const ReportDocument labour = run(kContinuousMiner, LabourTables);
  EXPECT_TRUE(labour.findText(QStringLiteral("Wage Labor"), 0));
  EXPECT_FALSE(labour.findText(QStringLiteral("Operation Statement")));
  EXPECT_FALSE(labour.findText(QStringLiteral("Capital Equipment")));
  // No page after the salaried tables.
  EXPECT_TRUE(
      labour.findText(QStringLiteral("Total Annual Overhead (includes Hourly and Salaried):"),
                      labour.pageCount() - 1));
  // At least two daily totals, one for each labour table.
  EXPECT_GE(countText(labour, QStringLiteral("Total Daily With Over Time Pay:")), 2);

  const ReportDocument cash = run(kContinuousMiner, EquipmentTables, "Cash Cost");
  EXPECT_TRUE(cash.findText(QStringLiteral("Capital Equipment"), 0));
  EXPECT_FALSE(cash.findText(QStringLiteral("Wage Labor")));
  // Cash cost leaves out the depreciation rows and columns of the equipment tables.
  EXPECT_EQ(startingWith(cash, "Total Dep"), 0);
  EXPECT_FALSE(cash.findText(QStringLiteral("Str. Line")));
  EXPECT_FALSE(cash.findText(QStringLiteral("Total Capital, Depreciation & Amortization Costs:")));
  EXPECT_TRUE(cash.findText(QStringLiteral("Grand Total:")));
  EXPECT_TRUE(cash.findText(QStringLiteral("Total Real Property:")));

  const ReportDocument yearly = run(kContinuousMiner, EquipmentTables, "Yearly Cost");
  EXPECT_TRUE(yearly.findText(QStringLiteral("Total Depr")));
  EXPECT_TRUE(yearly.findText(QStringLiteral("Str. Line")));
  EXPECT_TRUE(yearly.findText(QStringLiteral("Total Capital, Depreciation & Amortization Costs:")));
  // Yearly prints a daily and an annual total in pairs, at least one of each.
  EXPECT_GT(countText(yearly, QStringLiteral("Daily Total")), 0);
  EXPECT_EQ(countText(yearly, QStringLiteral("Daily Total")),
            countText(yearly, QStringLiteral("Annual Total")));
}

TEST_F(MineModelReportTest, AFailedCalculationPrintsNoBodyAndIsTold) {
  selectModel(kContinuousMiner);
  // An unknown tax table makes the calculation fail before any body is printed.
  report.TaxID = 99999;  // no such tax table
  int told = 0;
  // The handler counts calls, so the check below requires exactly one notice per build.
  const Attachment a = report.CalculationFailed.attach([&] { ++told; });
  const ReportDocument doc = report.BuildReport();
  EXPECT_EQ(told, 1);
  ASSERT_EQ(doc.pageCount(), 1);
  EXPECT_FALSE(doc.findText(QStringLiteral("Operation Statement")));
  EXPECT_TRUE(doc.findText(QStringLiteral("Quarnel 2003 -- 2.14.66nx -- Cash Cost")));
}

TEST_F(MineModelReportTest, OutputsToPreviewAndFiles) {
  selectModel(kLongwall);
  std::vector<ReportOutput> answers;
  // Each Execute consumes the front answer; with none left the chooser returns false and Execute
  // reports a cancel.
  setReportOutputChooser([&](ReportOutput* choice) {
    if (answers.empty()) return false;
    *choice = answers.front();
    answers.erase(answers.begin());
    return true;
  });
  int previews = 0;
  setReportPreviewHandler([&](const ReportDocument& d) {
    ++previews;
    EXPECT_TRUE(d.findText(QStringLiteral("Operation Statement")));
  });
  EXPECT_FALSE(report.Execute());  // cancelled
  EXPECT_EQ(previews, 0);

  // A copy for looking at, where the environment asks for one.
  const QString keep = qEnvironmentVariable("QUARNEL_REPORT_OUTPUT");
  const QString pdf = keep.isEmpty() ? tmp.filePath(QStringLiteral("lw.pdf"))
                                     : QDir(keep).filePath(QStringLiteral("longwall.pdf"));
  // Four answers, one per Execute call below, in this order.
  answers = {{ReportOutput::Kind::Preview, {}},
             {ReportOutput::Kind::File, pdf},
             {ReportOutput::Kind::File, tmp.filePath(QStringLiteral("lw.txt"))},
             {ReportOutput::Kind::File, tmp.filePath(QStringLiteral("lw.rtf"))}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(report.Execute());
  EXPECT_EQ(previews, 1);

  QFile pdfFile(pdf);
  ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
  // A PDF file begins with these five bytes.
  EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
  QFile text(tmp.filePath(QStringLiteral("lw.txt")));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  const QString plain = QString::fromUtf8(text.readAll());
  EXPECT_TRUE(plain.contains(QStringLiteral("Operation Statement")));
  EXPECT_TRUE(plain.contains(QStringLiteral("Longwall -- Development")));
  QFile rtf(tmp.filePath(QStringLiteral("lw.rtf")));
  ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
  const QByteArray r = rtf.readAll();
  EXPECT_TRUE(r.startsWith("{\\rtf1"));
  EXPECT_TRUE(r.contains("\\landscape"));
  EXPECT_TRUE(r.contains("Operation Statement"));
  EXPECT_TRUE(r.contains("\\tqr\\tx"));  // right-aligned figures on right tab stops
  // RTF page breaks sit between pages, so a document of n pages has n - 1 of them.
  EXPECT_EQ(r.count("\\page"), report.BuildReport().pageCount() - 1);

  // The second model is written only when a keep folder is given.
  if (!keep.isEmpty()) {
    selectModel(kTruckShovelDragline);
    answers = {{ReportOutput::Kind::File, QDir(keep).filePath(QStringLiteral("tsd.pdf"))}};
    EXPECT_TRUE(report.Execute());
  }

  // A file that cannot be written is an error box.
  ScriptedPrompt boxes;
  boxes.expect(PromptKind::Error, QStringLiteral("Cannot write"));
  // The folder does not exist, so writing fails and Execute returns false.
  answers = {{ReportOutput::Kind::File, tmp.filePath(QStringLiteral("no/such/folder/x.pdf"))}};
  EXPECT_FALSE(report.Execute());
  // The handlers capture this test's locals by reference, so they are cleared before those go out
  // of scope.
  setReportOutputChooser({});
  setReportPreviewHandler({});
}

// What the "Report Status" window shows, in order, from its appearance on.
class StatusTexts : public QObject {
 public:
  // The filter sees events of every object in the application, so a status window is caught
  // whenever it is shown.
  StatusTexts() { qApp->installEventFilter(this); }
  ~StatusTexts() override { qApp->removeEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Connected on Show, so only texts after the window appears are recorded; the connection uses
    // this as context and ends when the recorder is destroyed.
    if (auto* form = qobject_cast<TReportStatusForm*>(o); form && e->type() == QEvent::Show) {
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Report Status"));
      connect(form, &TReportStatusForm::StatusShown, this,
              [this](const QString& t) { texts << t; });
    }
    // Returning false lets every event through unchanged.
    return false;
  }
};

bool statusWindowShown() {
  // Any visible top-level status form counts, so a window left open by one call is caught.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TReportStatusForm*>(w) && w->isVisible()) return true;
  return false;
}

TEST_F(MineModelReportTest, ReportStatusShowsEachPageWhileWorkingAndCloses) {
  selectModel(kLongwall);
  // The page count fixes how many page texts each phase must show.
  const int pages = report.BuildReport().pageCount();
  ASSERT_GT(pages, 3);
  QStringList generating, printing;
  for (int p = 1; p <= pages; ++p) {
    generating << QStringLiteral("Generating page %1").arg(p);
    printing << QStringLiteral("Printing page %1").arg(p);
  }
  std::vector<ReportOutput> answers = {{ReportOutput::Kind::Preview, {}},
                                       {ReportOutput::Kind::File, tmp.filePath("lw.pdf")}};
  setReportOutputChooser([&](ReportOutput* choice) {
    *choice = answers.front();
    answers.erase(answers.begin());
    return true;
  });
  // Starts true, so the check fails if the preview handler is never called.
  bool shownAtPreview = true;
  setReportPreviewHandler([&](const ReportDocument&) { shownAtPreview = statusWindowShown(); });

  {
    // Each block gets a fresh recorder, so texts from one Execute do not mix with the next.
    StatusTexts shown;
    EXPECT_TRUE(report.Execute());
    EXPECT_EQ(shown.texts, generating);
    EXPECT_FALSE(shownAtPreview);  // closed before the preview opens
    EXPECT_FALSE(statusWindowShown());
  }
  {
    StatusTexts shown;
    EXPECT_TRUE(report.Execute());
    // A file output adds a printing pass after generation, one text per page.
    EXPECT_EQ(shown.texts, generating + printing);
    EXPECT_FALSE(statusWindowShown());
  }
  // A failed calculation still generates its one page, and the window closes.
  report.TaxID = 99999;
  answers = {{ReportOutput::Kind::Preview, {}}};
  {
    StatusTexts shown;
    EXPECT_TRUE(report.Execute());
    EXPECT_EQ(shown.texts, QStringList{QStringLiteral("Generating page 1")});
    EXPECT_FALSE(statusWindowShown());
  }
  setReportOutputChooser({});
  setReportPreviewHandler({});
}

}  // namespace
}  // namespace quarnel
