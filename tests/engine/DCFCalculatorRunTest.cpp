#include "engine/DCFCalculatorRun.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <functional>
#include <vector>

#include "data/CalcErrorList.h"
#include "data/Messages.h"
#include "engine/DCFCalculation.h"
#include "engine/DCFCalculatorFixture.h"
#include "engine/MineModelCalculation.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"

namespace quarnel {
namespace {

const QString kTaxLine = QStringLiteral("Mine Model Can Not be calculated--Can\"t find tax table");
const QString kHaulLine =
    QStringLiteral("Mine Model Can Not be calculated--Can\"t find haul cost table");
const QString kModelLine =
    QStringLiteral("Mine Model Can Not be calculated--can\"t find Mine Model");
const QString kRunFailedLine = QStringLiteral(
    "Mine Model Can Not be calculated--check for tax, haul, mine model, Area, and tons of coal");
const QString kTooSmallLine =
    QStringLiteral("Not enough coal to be mined in fractional part of LPU.");

class DCFCalculatorRunTest : public ::testing::Test, public test::CalculatorFixture {
 protected:
  QStringList messagesOf(int areaId) const {
    QStringList out;
    for (const auto& l : reportLog.lines())
      if (l.AreaID == areaId) out << l.Message;
    return out;
  }
  bool flag(int areaId, const char* field) { return areaValue(areaId, field).toBool(); }
  double number(int areaId, const char* field) { return areaValue(areaId, field).toDouble(); }
  int areaIdLines(int areaId) {
    return generalLogText().count(QStringLiteral(" : Area ID: %1\r\n").arg(areaId));
  }
  // Marks areas as never valued, as a filter on these fields expects.
  void markUnvalued() {
    tdb.db.connection().execute(
        "UPDATE Area SET Calculated = 0, UseFractionalLMU = 0, LMUOk = 0, MineTypeID = 0");
  }
};

// --- Calculate All ---------------------------------------------------------------------------

TEST_F(DCFCalculatorRunTest, EveryAreaGetsItsResultOrALineSayingWhyNot) {
  struct Case {
    QString name;
    test::CalculatorArea area;
    QStringList lines;  // the report-log lines about the area, in order
    bool valued;        // a threshold price above 0
  };
  auto with = [](test::CalculatorArea a, auto change) {
    change(a);
    return a;
  };
  const std::vector<Case> cases = {
      {"two and a half LPUs", cmArea("North", 2.5), {}, true},
      {"less than one LPU", cmArea("Small", 0.4), {}, true},
      {"longwall", longwallArea("Panel", 100e6), {}, true},
      {"fraction below one year", cmArea("Sliver", 0.02), {kTooSmallLine}, false},
      {"tax table gone",
       with(cmArea("No tax", 2), [](auto& a) { a.tax = 999; }),
       {kTaxLine},
       false},
      {"haul table gone",
       with(cmArea("No haul", 2), [](auto& a) { a.haul = 999; }),
       {kHaulLine},
       false},
      {"model gone",
       with(cmArea("No model", 2), [](auto& a) { a.mmid = 999; }),
       {kModelLine},
       false},
      {"model without sections",
       with(cmArea("Empty model", 2), [this](auto& a) { a.mmid = models.noSections; }),
       {kRunFailedLine},
       false},
      {"no acres",
       with(cmArea("No acres", 2), [](auto& a) { a.acres = 0; }),
       {QString::fromLatin1(kMineLifeZero), kRunFailedLine},
       false},
      {"no coal", with(cmArea("No coal", 2), [](auto& a) { a.tons = 0; }), {kRunFailedLine}, false},
  };
  std::vector<int> ids;
  for (const Case& c : cases) ids.push_back(addArea(c.area));
  open();

  std::vector<std::pair<int, int>> progress;
  run->onAreaProgress = [&](int position, int maximum) { progress.push_back({position, maximum}); };
  int modelBar = -1;
  run->onModelProgress = [&](int position) { modelBar = position; };
  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Error, QString::fromLatin1(kNoMineData));
  run->CalculateAllAreas();
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name.toStdString());
    const int id = ids[i];
    EXPECT_EQ(messagesOf(id), cases[i].lines);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM AreaSmall WHERE AreaID = ?"), {id}),
              cases[i].lines.size());
    if (cases[i].valued) {
      EXPECT_TRUE(flag(id, "Calculated"));
      EXPECT_GT(number(id, "ThresholdPrice"), 5);
      EXPECT_LT(number(id, "ThresholdPrice"), 80);
      EXPECT_TRUE(flag(id, "LMUOk"));
    }
  }
  // Headings first, the end last, and the batch is over.
  const auto& lines = reportLog.lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].Message, QStringLiteral("Report Begin"));
  EXPECT_EQ(lines[1].Message, QStringLiteral("   Project: Big Stone Gap"));
  EXPECT_EQ(lines[2].Message, QStringLiteral("   Seam: Taggart"));
  EXPECT_EQ(lines.back().Message, QStringLiteral("Report Finished"));
  EXPECT_EQ(reportLog.ProjectHeading(), QStringLiteral("   Project: Big Stone Gap"));
  EXPECT_FALSE(reportLog.BatchLogging());
  EXPECT_FALSE(run->RunInProgress());
  EXPECT_EQ(run->MineModelResult(), nullptr);
  EXPECT_EQ(run->DCFEngine(), nullptr);

  // One bar step per area, then back to 0; the model bar ends at 0.
  const int n = static_cast<int>(cases.size());
  ASSERT_EQ(progress.size(), size_t(n) + 3);
  EXPECT_EQ(progress[1], std::make_pair(0, n));
  for (int i = 1; i <= n; ++i) EXPECT_EQ(progress[size_t(i) + 1], std::make_pair(i, n));
  EXPECT_EQ(progress.back(), std::make_pair(0, n));
  EXPECT_EQ(modelBar, 0);

  // The "Area ID" trace: twice for every area, a third time before a fractional rerun.
  EXPECT_EQ(areaIdLines(ids[0]), 2);
  EXPECT_EQ(areaIdLines(ids[1]), 3);
  EXPECT_EQ(areaIdLines(ids[3]), 3);
  EXPECT_EQ(areaIdLines(ids[4]), 2);  // stopped before the engines: no rerun
}

TEST_F(DCFCalculatorRunTest, OnlyAnAreaWithoutAWholeUnitInThresholdModeIsRerun) {
  struct Case {
    const char* name;
    bool threshold;
    double lpus;
    bool fractional;  // UseFractionalLMU after the run
  };
  const Case cases[] = {
      {"threshold, 2.5 LPUs", true, 2.5, false},
      {"threshold, 0.4 LPU", true, 0.4, true},
      {"rate of return, 0.4 LPU", false, 0.4, false},
      {"rate of return, 1.5 LPUs", false, 1.5, false},
  };
  const int irrSeam = addSeam(QStringLiteral("Rate of return"), false);
  std::vector<int> ids;
  for (const Case& c : cases)
    ids.push_back(addArea(cmArea(c.name, c.lpus), c.threshold ? 0 : irrSeam));
  open();
  run->CalculateAllAreas();
  onSeam(irrSeam);
  run->CalculateAllAreas();

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const int id = ids[i];
    EXPECT_EQ(flag(id, "UseFractionalLMU"), cases[i].fractional);
    EXPECT_EQ(areaIdLines(id), cases[i].fractional ? 3 : 2);
    if (cases[i].fractional) {
      // The fraction of an LPU becomes one unit of a shorter life.
      EXPECT_TRUE(flag(id, "LMUOk"));
      EXPECT_TRUE(flag(id, "Calculated"));
      EXPECT_GT(number(id, "ThresholdPrice"), 5);
      EXPECT_EQ(std::floor(stored("DCFCal1", "ResID", id, "NumLMUFrac").toDouble()), 1);
      EXPECT_LT(stored("DCFCal1", "ResID", id, "MineLifeFrac").toDouble(), 20);
    }
  }
  EXPECT_GT(number(ids[3], "IRR"), 0);
  EXPECT_TRUE(flag(ids[3], "Calculated"));
  // Rate of return with no whole unit: not run again, and not counted as calculated.
  EXPECT_FALSE(flag(ids[2], "Calculated"));
}

TEST_F(DCFCalculatorRunTest, AfterCalculateAllTheYearlyCursorShowsTheCurrentAreasYears) {
  // The run writes the yearly records without reading each area's back: at its end the cursor
  // must still show the current area's records, from its first year, whether the run ends on
  // another area than the one it valued last or on that very area.
  std::vector<int> ids;
  for (const char* name : {"first", "second", "third"}) ids.push_back(addArea(cmArea(name, 2.5)));
  open();
  Dataset& area = projectData.AreaT;
  Dataset& years = projectData.DCFYearsT;
  for (const bool startOnLast : {false, true, true}) {  // the third run values areas again
    SCOPED_TRACE(startOnLast ? "starting on the last area" : "starting on the first area");
    ASSERT_TRUE(area.locate(QStringLiteral("AreaID"), {startOnLast ? ids.back() : ids.front()}));
    run->CalculateAllAreas();
    const int current = area.fieldByName(QStringLiteral("AreaID")).asInteger();
    const int stored =
        rows(QStringLiteral("SELECT COUNT(*) FROM DCFYears WHERE ResID = ?"), {current});
    ASSERT_GT(stored, 10);
    EXPECT_EQ(years.recordCount(), stored);
    EXPECT_EQ(years.recNo(), 1);
    EXPECT_EQ(years.fieldByName(QStringLiteral("ResID")).asInteger(), current);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM DCFYears")), 3 * stored);
  }
}

// --- what a run writes into the area and the model -------------------------------------------

TEST_F(DCFCalculatorRunTest, AreaCarriesTheLastSectionsTypeAndTheFirstSectionsRecoveries) {
  struct Case {
    const char* name;
    bool longwall;
    int mineType;
    double lrr, crr, cwp, pwp;
  };
  const Case cases[] = {
      {"longwall", true, 8, 85, 60, 85, 10},
      {"continuous miner: CRR is the only section's", false, 5, 80, 80, 85, 10},
  };
  std::vector<int> ids;
  for (const Case& c : cases)
    ids.push_back(addArea(c.longwall ? longwallArea(c.name, 100e6) : cmArea(c.name, 1.5)));
  tdb.db.connection().execute("UPDATE Area SET MineTypeID = 1, CostPerTon = 7");
  open();
  run->CalculateAllAreas();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const int id = ids[i];
    EXPECT_EQ(areaValue(id, "MineTypeID").toInt(), cases[i].mineType);
    EXPECT_DOUBLE_EQ(number(id, "LRR"), cases[i].lrr);
    EXPECT_DOUBLE_EQ(number(id, "CRR"), cases[i].crr);
    EXPECT_DOUBLE_EQ(number(id, "CWPRate"), cases[i].cwp);
    EXPECT_DOUBLE_EQ(number(id, "PWPRate"), cases[i].pwp);
    EXPECT_EQ(number(id, "CostPerTon"), 7);  // a run that reaches the engine leaves it
    EXPECT_FALSE(flag(id, "UseFractionalLMU"));
    EXPECT_TRUE(flag(id, "Calculated"));
  }
  // Thicknesses: coal rounded to hundredths of an inch, parting as computed.
  const test::CalculatorArea lw = longwallArea("", 100e6);
  EXPECT_DOUBLE_EQ(number(ids[0], "AveThickCoalInches"),
                   std::round(lw.tons / lw.acres / 1800 * 12 * 100) / 100);
  EXPECT_NEAR(number(ids[0], "AveThickParting"), lw.partings / lw.acres / 2000 * 12, 1e-9);
  for (int mm : {models.longwall, models.continuousMiner})
    EXPECT_TRUE(stored("MineModel", "MMID", mm, "NeedsReCalculate").toBool());
  // The first section holds its own thickness again once the engines are freed.
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM MineData WHERE AveInSeamC = 54")), 3);
}

TEST_F(DCFCalculatorRunTest, MissingTableStopsBeforeTheEnginesAndKeepsOldResults) {
  // The engines themselves would fall back to table 1 ("None") with their own error line
  // (DCFCalculationTest, MineModelCalculationTest); the calculator never lets them.
  struct Case {
    const char* name;
    int tax, haul, mmid;
    QString line;
    const char* box;
  };
  const Case cases[] = {
      {"tax table", 999, 0, 0, kTaxLine, "You must go back and enter a tax table!"},
      {"haul table", 0, 999, 0, kHaulLine, "You must go back and enter a Haul Cost table!"},
      {"mine model", 0, 0, 999, kModelLine, "You must go back and enter a Mine Model!"},
  };
  std::vector<int> ids;
  for (const Case& c : cases) {
    test::CalculatorArea a = cmArea(c.name, 2);
    if (c.tax) a.tax = c.tax;
    if (c.haul) a.haul = c.haul;
    if (c.mmid) a.mmid = c.mmid;
    const int id = addArea(a);
    ids.push_back(id);
    test::insertRow(tdb.db, "DCFCal1", {{"SeamID", seam}, {"ResID", id}, {"NumLMU", 3.5}});
    test::insertRow(tdb.db, "DCFYears", {{"SeamID", seam}, {"ResID", id}, {"Year", 1}});
  }
  open();
  run->CalculateAllAreas();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(messagesOf(ids[i]), QStringList(cases[i].line));
    EXPECT_EQ(stored("DCFCal1", "ResID", ids[i], "NumLMU").toDouble(), 3.5);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM DCFYears WHERE ResID = ?"), {ids[i]}), 1);
    EXPECT_TRUE(areaValue(ids[i], "AveThickCoalInches").isNull());
  }
  // Without the batch flag each is a warning box.
  EXPECT_FALSE(reportLog.BatchLogging());
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(projectData.AreaT.locate(QStringLiteral("AreaID"), {ids[i]}));
    ScriptedPrompt prompt;
    prompt.expect(PromptKind::Warning, QString::fromLatin1(cases[i].box));
    run->CalculateCurrentArea(false);
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }
}

TEST_F(DCFCalculatorRunTest, ZeroAreaOrPartingDensityIsLoggedWithTheSeam) {
  test::CalculatorArea noAcres = cmArea("No acres", 2);
  noAcres.acres = 0;
  const int bad = addArea(noAcres);
  const int flatSeam = addSeam(QStringLiteral("No parting density"), true, 0);
  const int first = addArea(cmArea("East", 1.5), flatSeam);
  const int second = addArea(cmArea("West", 1.5), flatSeam);
  tdb.db.connection().execute("UPDATE Area SET CostPerTon = 21.5, WashedCostPerTon = 24");
  open();
  run->CalculateAllAreas();
  // The zero area: its own line with the seam as model name, then the failed run.
  ASSERT_EQ(reportLog.lines().size(), 6u);
  const TDCFReportLogLine& zero = reportLog.lines()[3];
  EXPECT_EQ(zero.AreaID, bad);
  EXPECT_EQ(zero.Message, QString::fromLatin1(kMineLifeZero));
  EXPECT_EQ(zero.TonsText, QStringLiteral("Seam: "));
  EXPECT_EQ(reportLog.lines()[4].Message, kRunFailedLine);
  EXPECT_EQ(number(bad, "CostPerTon"), 0);
  EXPECT_EQ(number(bad, "WashedCostPerTon"), 0);
  EXPECT_EQ(stored("AreaSmall", "AreaID", bad, "MMName").toString(), QStringLiteral("Taggart"));

  // Every area of a seam without parting density: a line about the seam; the run goes on.
  onSeam(flatSeam);
  run->CalculateAllAreas();
  EXPECT_EQ(messagesOf(flatSeam), QStringList({QString::fromLatin1(kSeamPartingZero),
                                               QString::fromLatin1(kSeamPartingZero)}));
  for (int id : {first, second}) {
    EXPECT_EQ(number(id, "AveThickParting"), 0);
    EXPECT_TRUE(flag(id, "Calculated"));
    EXPECT_EQ(number(id, "CostPerTon"), 21.5);
  }
  EXPECT_EQ(stored("AreaSmall", "AreaID", flatSeam, "AreaName").toString(),
            QStringLiteral("No parting density"));
  EXPECT_EQ(stored("AreaSmall", "AreaID", flatSeam, "MMID").toInt(), 0);
}

// --- the area filter -------------------------------------------------------------------------

TEST(DCFCalculatorFilterTest, FilterOnWrittenFieldsNeitherSkipsNorMixesAreas) {
  // Each filter passes areas that valuing takes out of it: the standard run writes
  // Calculated and MineTypeID, the rerun of the small area UseFractionalLMU.
  struct Case {
    const char* filter;
    int passingAfter;  // areas the filter still passes after the run
  };
  const Case cases[] = {
      {"Calculated = false", 0}, {"MineTypeID = 0", 0}, {"UseFractionalLMU = false", 3}};
  for (const auto& [filter, passingAfter] : cases) {
    SCOPED_TRACE(filter);
    test::CalculatorFixture f;
    const double lpus[] = {1.5, 0.4, 2.5, 0.3, 1.2};
    std::vector<int> ids;
    for (double l : lpus) ids.push_back(f.addArea(f.cmArea(QStringLiteral("Area %1").arg(l), l)));
    const int outside = f.addArea(f.cmArea(QStringLiteral("Outside"), 1.7));
    f.tdb.db.connection().execute(
        "UPDATE Area SET Calculated = 0, UseFractionalLMU = 0, LMUOk = 0, MineTypeID = 0");
    f.open();
    Table& areas = f.projectData.AreaT;
    const QString text = QString::fromLatin1(filter) + QStringLiteral(" and AreaName <> 'Outside'");
    areas.setFilter(text);
    areas.setFiltered(true);
    ASSERT_EQ(areas.recordCount(), 5);

    int maximum = -1;
    f.run->onAreaProgress = [&](int, int m) { maximum = m; };
    f.run->CalculateAllAreas();
    EXPECT_EQ(maximum, 5);

    for (size_t i = 0; i < ids.size(); ++i) {
      const int id = ids[i];
      SCOPED_TRACE(id);
      const test::CalculatorArea a = f.cmArea({}, lpus[i]);
      EXPECT_TRUE(f.areaValue(id, "Calculated").toBool());
      EXPECT_EQ(f.areaValue(id, "MineTypeID").toInt(), 5);
      EXPECT_EQ(f.areaValue(id, "UseFractionalLMU").toBool(), lpus[i] < 1);
      EXPECT_GT(f.areaValue(id, "ThresholdPrice").toDouble(), 5);
      EXPECT_DOUBLE_EQ(f.areaValue(id, "LRR").toDouble(), 80);
      EXPECT_DOUBLE_EQ(f.areaValue(id, "AveThickCoalInches").toDouble(),
                       std::round(a.tons / a.acres / 1800 * 12 * 100) / 100);
      EXPECT_EQ(f.rows(QStringLiteral("SELECT COUNT(*) FROM DCFCal1 WHERE ResID = ?"), {id}), 1);
      EXPECT_NEAR(f.stored("DCFCal1", "ResID", id, "NumLMU").toDouble(), lpus[i], 0.1);
    }
    // The area the filter left out is untouched.
    EXPECT_FALSE(f.areaValue(outside, "Calculated").toBool());
    EXPECT_TRUE(f.areaValue(outside, "LRR").isNull());
    EXPECT_EQ(f.rows(QStringLiteral("SELECT COUNT(*) FROM DCFCal1 WHERE ResID = ?"), {outside}), 0);
    EXPECT_EQ(f.reportLog.lines().size(), 4u);  // headings and the end only
    // The filter is back, and passes only the areas the run left in it.
    EXPECT_TRUE(areas.filtered());
    EXPECT_EQ(areas.filter(), text);
    EXPECT_EQ(areas.recordCount(), passingAfter);
  }
}

// --- the single-area buttons -----------------------------------------------------------------

TEST_F(DCFCalculatorRunTest, SingleAreaButtonsValueTheCurrentAreaAsAsked) {
  const int small = addArea(cmArea("Small", 0.4));
  const int other = addArea(cmArea("Other", 2.2));
  markUnvalued();
  open();
  Table& areas = projectData.AreaT;
  // A filter the run takes the area out of must not send the work to another area.
  areas.setFilter(QStringLiteral("Calculated = false"));
  areas.setFiltered(true);
  ASSERT_TRUE(areas.locate(QStringLiteral("AreaID"), {small}));

  ScriptedPrompt prompt;
  run->CalculateCurrentArea(false);
  EXPECT_FALSE(flag(small, "UseFractionalLMU"));
  EXPECT_FALSE(flag(small, "LMUOk"));  // no whole unit, and the button does not rerun
  EXPECT_EQ(number(small, "ThresholdPrice"), 0);
  EXPECT_FALSE(flag(other, "Calculated"));
  EXPECT_TRUE(areaValue(other, "LRR").isNull());
  ASSERT_EQ(areas.recordCount(), 1);  // the small area left the filter
  EXPECT_EQ(areas[QStringLiteral("AreaID")].asInteger(), other);

  areas.setFiltered(false);
  ASSERT_TRUE(areas.locate(QStringLiteral("AreaID"), {small}));
  run->CalculateCurrentArea(true);
  EXPECT_TRUE(flag(small, "UseFractionalLMU"));
  EXPECT_TRUE(flag(small, "LMUOk"));
  EXPECT_GT(number(small, "ThresholdPrice"), 5);
  EXPECT_EQ(areas[QStringLiteral("AreaID")].asInteger(), small);
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();

  // The trace of a button: the area, the three steps, a dump.
  const QString trace = generalLogText();
  EXPECT_EQ(areaIdLines(small), 2);
  EXPECT_EQ(trace.count(QStringLiteral("CalDCFReport - Cal Mine Model")), 2);
  EXPECT_EQ(trace.count(QStringLiteral("CalDCFReport - Cal DCF")), 2);
  EXPECT_EQ(trace.count(QStringLiteral("CalDCFReport - Free MM and DCF objects")), 2);
  EXPECT_EQ(trace.count(QStringLiteral("End of General Log")), 2);
}

TEST_F(DCFCalculatorRunTest, ButtonsDoNotRestartTheLogAndAnEmptyAreaSetOnlyShowsABox) {
  const int id = addArea(cmArea("Small", 0.02));
  open();
  reportLog.StartLog();  // as the window's activation does
  reportLog.AddLogLine(-1, -1, " ", "earlier line", " ", " ", " ", " ", 0);
  run->CalculateCurrentArea(true);
  ASSERT_EQ(reportLog.lines().size(), 2u);
  EXPECT_EQ(reportLog.lines()[0].Message, QStringLiteral("earlier line"));
  EXPECT_EQ(messagesOf(id), QStringList(kTooSmallLine));

  // No area to value: the box and nothing else, not even a trace.
  projectData.AreaT.setFilter(QStringLiteral("AreaID = -5"));
  projectData.AreaT.setFiltered(true);
  const QString traceBefore = generalLogText();
  ScriptedPrompt prompt;
  for (bool fractional : {false, true}) {
    prompt.expect(PromptKind::Error, QString::fromLatin1(kNoAreasToCalculate));
    run->CalculateCurrentArea(fractional);
  }
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  EXPECT_EQ(prompt.shown().size(), 2);
  EXPECT_EQ(generalLogText(), traceBefore);
  EXPECT_EQ(reportLog.lines().size(), 2u);
}

// --- failures inside a run -------------------------------------------------------------------

TEST_F(DCFCalculatorRunTest, ErrorOfTheDCFEngineIsTracedAndTheRatesStillCopied) {
  const int id = addArea(cmArea("Overflow", 1.5));
  open();
  // A market price far beyond any number the cash flow can hold.
  mineData.TaxesT.locate(QStringLiteral("TaxID"), {models.tax});
  mineData.TaxesT.edit();
  mineData.TaxesT[QStringLiteral("MarketTon")].setAsFloat(1e307);
  mineData.TaxesT.post();
  Table& seams = projectData.SeamT;
  seams.edit();
  seams[QStringLiteral("NPVNotIRR")].setAsBoolean(false);
  seams.post();

  run->CalculateAllAreas();
  EXPECT_EQ(number(id, "IRR"), kDCFFailure);
  EXPECT_FALSE(flag(id, "Calculated"));
  EXPECT_DOUBLE_EQ(number(id, "LRR"), 80);
  const QStringList lines = messagesOf(id);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error in calculating the DCF")))
      << lines[0].toStdString();
  const QString trace = generalLogText();
  EXPECT_TRUE(trace.contains(QStringLiteral("//// Error AreaID: %1  Log file Number: 0").arg(id)));
  EXPECT_TRUE(trace.contains(QStringLiteral("CalDCFReport - Free MM and DCF objects")));
}

TEST_F(DCFCalculatorRunTest, DatabaseErrorInOneAreaDoesNotEndTheBatch) {
  const int bad = addArea(cmArea("Locked", 1.5));
  const int next = addArea(cmArea("After", 1.5));
  open();
  Table& areas = projectData.AreaT;
  const Dataset::Handler rules = areas.beforePost.rule();
  areas.beforePost = [&](Dataset& ds) {
    if (ds[QStringLiteral("AreaID")].asInteger() == bad && !ds[QStringLiteral("LRR")].isNull())
      throw DatabaseError(QStringLiteral("disk I/O error"));
    if (rules) rules(ds);
  };
  run->CalculateAllAreas();
  areas.beforePost = rules;
  EXPECT_EQ(messagesOf(bad),
            QStringList(QStringLiteral("Error in calculating the area: disk I/O error")));
  EXPECT_TRUE(areaValue(bad, "LRR").isNull());
  EXPECT_TRUE(flag(next, "Calculated"));
  EXPECT_DOUBLE_EQ(number(next, "LRR"), 80);
  EXPECT_EQ(reportLog.lines().back().Message, QStringLiteral("Report Finished"));
  EXPECT_FALSE(run->RunInProgress());
  EXPECT_EQ(run->MineModelResult(), nullptr);
  EXPECT_TRUE(generalLogText().contains(QStringLiteral("//// Error AreaID: %1").arg(bad)));
  // The first section got its own values back although the area failed.
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM MineData WHERE AveInSeamC = 54")), 3);
  // Both areas were valued in one commit; the failed one was rolled back alone, and what the
  // run wrote is committed: another handle sees it.
  EXPECT_FALSE(tdb.db.connection().inTransaction());
  Database other(QStringLiteral("other"));
  other.setFolder(tdb.db.folder());
  other.open();
  EXPECT_EQ(other.connection().scalar(
                QStringLiteral("SELECT Calculated FROM Area WHERE AreaID = ?"), {next}),
            QVariant(1));
  EXPECT_TRUE(other.connection()
                  .scalar(QStringLiteral("SELECT LRR FROM Area WHERE AreaID = ?"), {bad})
                  .isNull());
}

// Another program commits edits while Calculate All runs over seam after seam: tried at many
// points of each run, they land wherever the run holds no transaction, and every area of every
// seam is valued all the same.
TEST_F(DCFCalculatorRunTest, CommitsOfAnotherConnectionDuringARunLeaveNoAreaUnvalued) {
  const int second = addSeam(QStringLiteral("Second"), true);
  std::vector<int> areas;
  for (const int seamId : {seam, second})
    for (const char* name : {"North", "Middle", "South"})
      areas.push_back(addArea(cmArea(QString::fromLatin1(name), 1.5), seamId));
  areas.push_back(addArea(longwallArea(QStringLiteral("Panel"), 150e6), second));
  markUnvalued();  // the first write of an area comes after its model was read
  open();
  SqlConnection other(tdb.db.folderInfo().file(), SqlConnection::Mode::ReadWrite);
  other.exec(QStringLiteral("PRAGMA busy_timeout = 0"));  // where it cannot land, it gives up
  int tried = 0, landed = 0;
  const auto commitElsewhere = [&] {
    try {
      other.execute(QStringLiteral("UPDATE Project SET ProjectMemo = ?"),
                    {QStringLiteral("edit %1").arg(++tried)});
      ++landed;
    } catch (const DatabaseError&) {
    }
  };
  run->onAreaProgress = [&](int, int) { commitElsewhere(); };
  run->onModelProgress = [&](int) { commitElsewhere(); };
  const auto each = [&](Dataset&) { commitElsewhere(); };
  const Attachment hooks[] = {mineData.TaxesT.afterScroll.attach(each),
                              mineData.MMT.afterScroll.attach(each),
                              projectData.DCFCal1T.afterScroll.attach(each)};
  for (const int seamId : {seam, second}) {
    onSeam(seamId);
    run->CalculateAllAreas();
    EXPECT_EQ(run->AreasNotValued(), 0);
    for (const auto& l : reportLog.lines()) EXPECT_EQ(l.AreaID, -1) << l.Message.toStdString();
  }
  EXPECT_GE(landed, 2 * 3);  // before, as and after each seam's run starts
  EXPECT_GT(tried, landed);
  for (const int id : areas) {
    EXPECT_TRUE(flag(id, "Calculated")) << id;
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM DCFCal1 WHERE ResID = ?"), {id}), 1) << id;
  }
}

// Areas a run sets out to value and leaves unvalued are told in a line of the log before its
// end, whether their own lines could be stored or the run ended by an error.
TEST_F(DCFCalculatorRunTest, ARunThatValuesFewerAreasThanItSetOutToSaysSo) {
  const int first = addArea(cmArea(QStringLiteral("North"), 1.5));
  const int second = addArea(cmArea(QStringLiteral("South"), 1.5));
  open();
  const auto failing = [](Dataset&) { throw DatabaseError(QStringLiteral("disk I/O error")); };
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString line;
    bool throws;
  };
  const std::vector<Case> cases = {
      {"no write is stored, not even the areas' lines",
       [&] {
         projectData.AreaT.beforePost = failing;
         projectData.AreaSmall1T.beforePost = failing;
       },
       QStringLiteral("   Areas not valued: 2 of 2 (first failure: disk I/O error)"), false},
      {"the run ends by an error after the first area",
       [&] {
         run->onAreaProgress = [](int position, int) {
           if (position == 2) throw DatasetError(QStringLiteral("progress not shown"));
         };
       },
       QStringLiteral("   Areas not valued: 1 of 2 (first failure: progress not shown)"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Dataset::Handler areaRules = projectData.AreaT.beforePost.rule();
    const Dataset::Handler smallRules = projectData.AreaSmall1T.beforePost.rule();
    c.arrange();
    bool threw = false;
    try {
      run->CalculateAllAreas();
    } catch (const DatasetError&) {
      threw = true;
    }
    run->onAreaProgress = nullptr;
    projectData.AreaT.beforePost = areaRules;
    projectData.AreaSmall1T.beforePost = smallRules;
    EXPECT_EQ(threw, c.throws);
    QStringList lines;
    for (const auto& l : reportLog.lines()) lines << l.Message;
    EXPECT_TRUE(lines.contains(c.line)) << lines.join('\n').toStdString();
    EXPECT_EQ(run->AreasNotValued(), c.throws ? 1 : 2);
    if (!c.throws) {
      EXPECT_EQ(lines.indexOf(c.line), lines.size() - 2);  // before "Report Finished"
    }
  }
  EXPECT_TRUE(flag(first, "Calculated"));  // by the second run
  EXPECT_FALSE(flag(second, "Calculated"));
  run->CalculateAllAreas();
  EXPECT_EQ(run->AreasNotValued(), 0);
  EXPECT_TRUE(flag(second, "Calculated"));
}

TEST_F(DCFCalculatorRunTest, MistypedValuesFailTheirAreaNamingFieldAndKeyAndTheBatchGoesOn) {
  const int before = addArea(cmArea("Before", 1.5));
  const int huge = addArea(cmArea("Huge key", 1.5));
  const int lots = addArea(cmArea("Lots", 1.5));
  const int after = addArea(cmArea("After", 1.5));
  // Values as a damaged or hand-edited database holds them: SQLite keeps what it is given.
  tdb.db.connection().execute("UPDATE Area SET MMID = 3000000000 WHERE AreaID = ?", {huge});
  tdb.db.connection().execute("UPDATE Area SET OrgTonsCoal = 'lots' WHERE AreaID = ?", {lots});
  open();
  run->CalculateAllAreas();

  const auto only = [this](int areaId) {
    const QStringList m = messagesOf(areaId);
    return m.size() == 1 ? m[0] : m.join(QStringLiteral(" | "));
  };
  EXPECT_EQ(only(huge), QStringLiteral("Error in calculating the area: Table Area, field MMID, "
                                       "AreaID %1: value 3000000000 is out of range")
                            .arg(huge));
  EXPECT_EQ(only(lots), QStringLiteral("Error in calculating the area: Table Area, field "
                                       "OrgTonsCoal, AreaID %1: 'lots' is not a valid floating "
                                       "point value")
                            .arg(lots));
  for (const int valued : {before, after}) EXPECT_TRUE(flag(valued, "Calculated")) << valued;
  EXPECT_FALSE(flag(lots, "Calculated"));
  EXPECT_EQ(reportLog.lines().back().Message, QStringLiteral("Report Finished"));
  // The stored text is left as it was, for the user to see and mend.
  EXPECT_EQ(areaValue(lots, "OrgTonsCoal").toString(), QStringLiteral("lots"));
}

TEST_F(DCFCalculatorRunTest, NoRunOpensADatabaseThatWasClosed) {
  const int area = addArea(cmArea("North", 1.5));
  open();
  const qint64 size = QFileInfo(tdb.db.folderInfo().file()).size();
  tdb.db.close();  // as a back-up or the end of the program closes it
  for (const auto& button : std::vector<std::function<void()>>{
           [&] { run->CalculateAllAreas(); }, [&] { run->CalculateCurrentArea(false); }}) {
    try {
      button();
      ADD_FAILURE() << "a run on a closed database";
    } catch (const DatasetError& e) {
      EXPECT_EQ(e.message(), QString::fromLatin1(kDatabaseClosed));
    }
    EXPECT_FALSE(tdb.db.isOpen());
    EXPECT_FALSE(projectData.AreaT.active());
    EXPECT_FALSE(run->RunInProgress());
  }
  EXPECT_EQ(QFileInfo(tdb.db.folderInfo().file()).size(), size);
  EXPECT_FALSE(areaValue(area, "Calculated").toBool());
}

TEST_F(DCFCalculatorRunTest, RunStateIsSetOnlyWhileAButtonRuns) {
  addArea(cmArea("North", 1.5));
  open();
  std::vector<bool> seen;
  bool generalLogSaw = false;
  run->onCalculating = [&](bool on) { seen.push_back(on); };
  run->onModelProgress = [&](int position) {
    if (position == TDCFCalculatorRun::kModelProgressStep) {
      generalLogSaw = generalLog.runInProgress && generalLog.runInProgress();
      EXPECT_TRUE(run->RunInProgress());
    }
    if (position == 3 * TDCFCalculatorRun::kModelProgressStep) {
      // A successful model run: the engine lives until the DCF engine is done.
      EXPECT_NE(run->MineModelResult(), nullptr);
    }
  };
  run->CalculateCurrentArea(false);
  EXPECT_EQ(seen, std::vector<bool>({true, false}));
  EXPECT_TRUE(generalLogSaw);
  EXPECT_FALSE(run->RunInProgress());
  EXPECT_FALSE(generalLog.runInProgress());
}

// The member queries a run's engines open to read crews are closed again by each engine (crews
// kept from an earlier area need none); those open before (the equipment lines always) stay open.
TEST_F(DCFCalculatorRunTest, MemberQueriesARunOpensAreClosedWhenItEnds) {
  const int areaIds[] = {addArea(cmArea("North", 1.5)), addArea(longwallArea("Middle", 150e6)),
                         addArea(cmArea("South", 2.5))};
  open();
  for (const bool salariedOpen : {false, true}) {
    SCOPED_TRACE(salariedOpen);
    if (salariedOpen) mineData.SEmLOGrpQ.open();
    int runs = 0, openBetween = 0;
    run->onModelProgress = [&](int position) {
      if (position != 0) return;
      ++runs;
      if (mineData.PEmLOGrpQ.active()) ++openBetween;
    };
    run->CalculateAllAreas();
    EXPECT_EQ(runs, 3 + 1);  // the last call clears the bar after the run
    EXPECT_EQ(openBetween, 0);
    for (const int id : areaIds) EXPECT_GT(number(id, "ThresholdPrice"), 0) << id;
    EXPECT_FALSE(mineData.PEmLOGrpQ.active());
    EXPECT_EQ(mineData.SEmLOGrpQ.active(), salariedOpen);
    EXPECT_TRUE(mineData.EquipLOQ.active());
  }
}

// After a run the model's cursors stand where every mine-model run leaves them: on the first
// section of the last area's model and its assumptions, whatever the sections walked.
TEST_F(DCFCalculatorRunTest, ARunEndsOnTheFirstSectionOfTheLastModel) {
  addArea(longwallArea("North", 150e6));
  addArea(cmArea("Middle", 1.5));
  addArea(longwallArea("South", 160e6));
  open();
  run->CalculateAllAreas();
  const Dataset& sections = mineData.MineDataMMT;
  EXPECT_EQ(integer(mineData.MMT, "MMID"), models.longwall);
  EXPECT_EQ(sections.recordCount(), 2);
  EXPECT_EQ(sections.recNo(), 1);
  EXPECT_TRUE(sections.bof());
  EXPECT_FALSE(sections.eof());
  EXPECT_EQ(integer(mineData.MineDataTT, "MineDataMMID"), integer(sections, "MineDataMMID"));
  EXPECT_EQ(mineData.MineDataTT.recNo(), 1);
  EXPECT_TRUE(calcErrors().lines().isEmpty());
}

}  // namespace
}  // namespace quarnel
