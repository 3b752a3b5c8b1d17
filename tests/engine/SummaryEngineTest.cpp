/*
 * Tests CreateRanges, which splits a start-to-end price span into ranges for the current summary,
 * and SummaryEngine, which adds tons into those ranges and derives running totals and percentages.
 * The fixture holds a temporary project database with two summaries. It has two cursors on
 * SummaryRanges, both following the summary cursor by SummaryID: CreateRanges writes through the
 * editor's cursor, and the engine writes through its own. Each check reads back through a fresh
 * Table filtered on the current SummaryID, so it sees what is stored rather than what either
 * cursor holds. A ScriptedPrompt in scope records message boxes; a box not declared with expect
 * shows up in failures().
 */
#include "engine/SummaryEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Dataset.h"
#include "platform/Prompt.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

using Range = std::pair<double, double>;

// Two summaries, the editor's cursor and the engine's cursor over their ranges.
class SummaryEngineTest : public ::testing::Test {
 protected:
  // The two summaries are posted before the range cursors are linked to them. Only the editor's
  // cursor is opened here; the engine's cursor stays closed, because the engine opens and closes
  // it on each operation unless the caller opened it. first() leaves the first stored summary
  // current.
  void SetUp() override {
    summary.open();
    addSummary("Base");
    addSummary("Other");
    editorRanges.setMaster(&summary, "SummaryID", "SummaryID");
    engineRanges.setMaster(&summary, "SummaryID", "SummaryID");
    editorRanges.open();
    summary.first();
  }

  // SummaryID is not written here; the stored record gets one when posted, as the test of a
  // summary being typed checks.
  void addSummary(const QString& name) {
    summary.append();
    summary["SummaryName"].setAsString(name);
    summary.post();
  }

  // ASSERT_TRUE in a void helper only returns from the helper, so a failed locate is reported but
  // leaves the previous summary current.
  void selectSummary(const QString& name) { ASSERT_TRUE(summary.locate("SummaryName", {name})); }

  // Ranges of the current summary as stored, in the table's order.
  std::vector<Range> storedRanges() {
    // A separate cursor named "check" has no master, so it is filtered by hand, and reading it
    // moves neither fixture cursor.
    Table t("check", &tdb.db, "SummaryRanges");
    t.open();
    std::vector<Range> out;
    for (t.first(); !t.eof(); t.next())
      if (t["SummaryID"].asInteger() == summary["SummaryID"].asInteger())
        out.emplace_back(t["FirstValue"].asCurrency(), t["SecondValue"].asCurrency());
    return out;
  }

  // The editor's cursor follows the summary cursor, so every range appended here belongs to the
  // summary current at the call.
  void setRanges(const std::vector<Range>& ranges) {
    for (const auto& [from, to] : ranges) {
      editorRanges.append();
      editorRanges["FirstValue"].setAsCurrency(from);
      editorRanges["SecondValue"].setAsCurrency(to);
      editorRanges.post();
    }
  }

  // Reads one column of every range of the current summary through a fresh cursor.
  std::vector<double> column(const char* name) {
    // Read as floats, since these columns hold tons and percentages rather than the currency
    // bounds storedRanges reads.
    Table t("check", &tdb.db, "SummaryRanges");
    t.open();
    std::vector<double> out;
    for (t.first(); !t.eof(); t.next())
      if (t["SummaryID"].asInteger() == summary["SummaryID"].asInteger())
        out.push_back(t[name].asFloat());
    return out;
  }

  // Declared before the Tables, which take its database, so it is built before them and destroyed
  // after them.
  test::TempProjectDatabase tdb;
  Table summary{"SummaryT", &tdb.db, "Summary"};
  Table editorRanges{"SummaryRangesT", &tdb.db, "SummaryRanges"};
  // A second cursor on the same table, never opened by the fixture.
  Table engineRanges{"SummaryRanges2T", &tdb.db, "SummaryRanges"};
};

// --- Create Ranges ---------------------------------------------------------------------------

TEST_F(SummaryEngineTest, CreateRangesSplitsStartToEnd) {
  struct Case {
    double start, end, increment;
    std::vector<Range> expected;
  };
  // Ranges start at each step below the end and stop at the end. 0 to 10 by 3 gives starts 0, 3,
  // 6, 9, and the last is cut to [9, 10). -2.5 to 1 by 1.25 ends with [0, 1) and no closing range,
  // because 1 is not reached by a whole step.
  const Case cases[] = {
      {0, 10, 3, {{0, 3}, {3, 6}, {6, 9}, {9, 10}}},
      // A whole multiple leaves the empty closing range [10, 10).
      {0, 10, 2, {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}, {10, 10}}},
      {5, 10, 5, {{5, 10}, {10, 10}}},
      {-2.5, 1, 1.25, {{-2.5, -1.25}, {-1.25, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " " << c.increment);
    // No box is expected, so any message box during the call is a failure.
    ScriptedPrompt boxes;
    ASSERT_TRUE(CreateRanges(summary, editorRanges, c.start, c.end, c.increment));
    EXPECT_EQ(storedRanges(), c.expected);
    // The editor's cursor shows the new ranges without a refresh, and each case's ranges replace
    // the previous case's.
    EXPECT_EQ(editorRanges.recordCount(), static_cast<int>(c.expected.size()));
    EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
  }
}

// Adding 0.1 999 times in binary floating point ends near 99.89999999999856; the bounds must
// still be the exact cents, and the closing range exactly [99.9, 99.9).
TEST_F(SummaryEngineTest, CreateRangesDoesNotDrift) {
  ASSERT_TRUE(CreateRanges(summary, editorRanges, 0, 99.9, 0.1));
  const std::vector<Range> got = storedRanges();
  ASSERT_EQ(got.size(), 1000u);  // 999 full ranges and the closing one: the cap exactly
  for (size_t k = 0; k < 999; ++k) {
    // k·1000/10000.0 gives the double nearest each exact ten-thousandth. For k = 3 that is 0.3,
    // where 3 × 0.1 gives 0.30000000000000004.
    EXPECT_EQ(got[k].first, static_cast<double>(k) * 1000 / 10000.0) << k;
    EXPECT_EQ(got[k].second, static_cast<double>(k + 1) * 1000 / 10000.0) << k;
  }
  EXPECT_EQ(got.back(), Range(99.9, 99.9));
}

TEST_F(SummaryEngineTest, CreateRangesRefusesBadInputAndChangesNothing) {
  // Stored first, so every refused case can show the summary's ranges left exactly as they were.
  setRanges({{1, 2}, {2, 3}});
  struct Case {
    double start, end, increment;
    QString message;
  };
  // An increment as wide as the whole span (10.01 over 10) is refused too, and the count check is
  // tied to the cap of 1,000 ranges reached exactly by the drift test.
  const Case cases[] = {
      {10, 10, 1, kStartNotBelowEnd},         {10, 0, 1, kStartNotBelowEnd},
      {0, 10, 0, kIncrementTooLarge},  // would divide by zero
      {0, 10, -1, kIncrementTooLarge},        {0, 10, 10.01, kIncrementTooLarge},
      {0, 1000, 0.5, TooManyRangesMessage()},  // 2,000 + 1 ranges
      {0, 1, 0.00001, kIncrementTooLarge},     // below a ten-thousandth: no increment at all
      {0, NAN, 1, "at most ten digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    ScriptedPrompt boxes;
    boxes.expect(PromptKind::Error, c.message);
    EXPECT_FALSE(CreateRanges(summary, editorRanges, c.start, c.end, c.increment));
    EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
    // Checked after each case, so no refusal may delete the old ranges before reporting.
    EXPECT_EQ(storedRanges(), (std::vector<Range>{{1, 2}, {2, 3}}));
  }
  // The message names the cap itself.
  EXPECT_TRUE(TooManyRangesMessage().contains("1,000"));
}

// Other's range is stored first, so replacing Base's three ranges must leave Other's alone.
TEST_F(SummaryEngineTest, CreateRangesReplacesOnlyTheCurrentSummarysRanges) {
  selectSummary("Other");
  setRanges({{100, 200}});
  selectSummary("Base");
  setRanges({{1, 2}, {2, 3}, {3, 4}});
  ASSERT_TRUE(CreateRanges(summary, editorRanges, 0, 4, 2));
  EXPECT_EQ(storedRanges(), (std::vector<Range>{{0, 2}, {2, 4}, {4, 4}}));
  selectSummary("Other");
  EXPECT_EQ(storedRanges(), (std::vector<Range>{{100, 200}}));
}

TEST_F(SummaryEngineTest, CreateRangesNeedsASummary) {
  while (!summary.isEmpty()) summary.remove();
  ScriptedPrompt boxes;
  boxes.expect(PromptKind::Error, kNoSummaryName);
  EXPECT_FALSE(CreateRanges(summary, editorRanges, 0, 10, 5));
  EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
  Table all("check", &tdb.db, "SummaryRanges");
  all.open();
  // Unfiltered: no range was written under any summary.
  EXPECT_TRUE(all.isEmpty());
}

TEST_F(SummaryEngineTest, CreateRangesStoresASummaryBeingTypedFirst) {
  // Appended but not posted; CreateRanges must post the summary first, so that the ranges have a
  // SummaryID to hang on.
  summary.append();
  summary["SummaryName"].setAsString("New");
  ASSERT_TRUE(CreateRanges(summary, editorRanges, 0, 2, 1));
  EXPECT_EQ(summary.state(), DatasetState::Browse);
  EXPECT_EQ(summary["SummaryName"].asString(), "New");
  EXPECT_GT(summary["SummaryID"].asInteger(), 0);
  EXPECT_EQ(storedRanges(), (std::vector<Range>{{0, 1}, {1, 2}, {2, 2}}));
}

// A failure half way leaves the summary with the ranges it had: one transaction.
TEST_F(SummaryEngineTest, CreateRangesIsAllOrNothing) {
  setRanges({{1, 2}, {2, 3}});
  int posts = 0;
  // posts counts only posts made after this hook is set. The throw therefore comes on the third
  // range CreateRanges writes, after two new ranges were already posted.
  editorRanges.beforePost = [&](Dataset&) {
    if (++posts == 3) throw EDenyPost("disk full");
  };
  // The exception reaches the caller unchanged, yet the checks below find the old two ranges
  // stored and the editor's cursor back in Browse showing them.
  EXPECT_THROW(CreateRanges(summary, editorRanges, 0, 10, 2), EDenyPost);
  // Cleared so that no later post through the editor's cursor is refused.
  editorRanges.beforePost = nullptr;
  EXPECT_EQ(storedRanges(), (std::vector<Range>{{1, 2}, {2, 3}}));
  EXPECT_EQ(editorRanges.state(), DatasetState::Browse);
  EXPECT_EQ(editorRanges.recordCount(), 2);
}

// --- engine ---------------------------------------------------------------------------------

TEST(SummaryEngineColumnsTest, MineTypeToMethodColumn) {
  // Types 8 and 6 share LW, and 9, 10 and 12 share TSD. Any type outside 1 to 12 maps to an empty
  // name, which means no column.
  const std::pair<int, const char*> cases[] = {{1, "CS"},  {2, "DL"},   {3, "MT"},    {4, "TS"},
                                               {5, "CM"},  {6, "LW"},   {7, "Auger"}, {8, "LW"},
                                               {9, "TSD"}, {10, "TSD"}, {11, "HW"},   {12, "TSD"},
                                               {0, ""},    {13, ""},    {-1, ""}};
  for (const auto& [type, column] : cases)
    EXPECT_EQ(SummaryEngine::MethodColumn(type), QString(column)) << type;
}

// A price equal to a range's start falls into it; equal to its end, into the next one.
TEST_F(SummaryEngineTest, TonsGoToTheRangeThatHoldsThePrice) {
  // Ranges are half-open [start, end), so the closing [10, 10) can hold no price.
  setRanges({{0, 3}, {3, 6}, {6, 9}, {9, 10}, {10, 10}});
  SummaryEngine engine(engineRanges);
  struct Add {
    int mineType;
    double price, tons;
    bool placed;
  };
  const Add adds[] = {
      {1, 0, 100, true},        // [0, 3) CS
      {1, 3, 10, true},         // [3, 6) CS: the start of [3, 6), the end of [0, 3)
      {12, 5.99, 7, true},      // [3, 6) TSD
      {8, 9.9999, 2, true},     // [9, 10) LW
      {6, 10, 1000, false},     // [10, 10) holds nothing, and nothing lies above
      {7, -0.01, 1000, false},  // below every range
      {0, 4, 1000, true},       // no column: nothing added, no message
  };
  // The message is empty both when the tons were placed and when the type has no column; only a
  // price outside every range gives kSR35.
  for (const Add& a : adds) {
    const QString message = engine.AddTonsByMineType(a.mineType, a.price, a.tons);
    EXPECT_EQ(message, a.placed ? QString() : QString(kSR35)) << a.mineType << " " << a.price;
  }
  EXPECT_EQ(column("CS"), (std::vector<double>{100, 10, 0, 0, 0}));
  EXPECT_EQ(column("TSD"), (std::vector<double>{0, 7, 0, 0, 0}));
  EXPECT_EQ(column("LW"), (std::vector<double>{0, 0, 0, 2, 0}));
  EXPECT_EQ(column("Auger"), (std::vector<double>{0, 0, 0, 0, 0}));
  // Total sums a range's mine-type columns: the second range has 10 CS and 7 TSD, 17 in all.
  EXPECT_EQ(column("Total"), (std::vector<double>{100, 17, 0, 2, 0}));
  EXPECT_FALSE(engineRanges.active());  // opened and closed by each operation
}

TEST_F(SummaryEngineTest, OverlappingRangesEachGetTheTons) {
  // Price 7 lies in both [0, 10) and [5, 15): the engine adds to every range holding the price,
  // not just the first.
  setRanges({{0, 10}, {5, 15}, {12, 20}});
  SummaryEngine engine(engineRanges);
  EXPECT_TRUE(engine.AddTonsToRange("HW", 7, 40).isEmpty());
  EXPECT_EQ(column("HW"), (std::vector<double>{40, 40, 0}));
  EXPECT_EQ(column("Total"), (std::vector<double>{40, 40, 0}));
}

TEST_F(SummaryEngineTest, NoSummaryOrNoRangesPlacesNothing) {
  SummaryEngine engine(engineRanges);
  // Base has no ranges yet, so the tons find nowhere to go.
  EXPECT_EQ(engine.AddTonsByMineType(5, 1, 1), QString(kSR35));  // a summary without ranges
  while (!summary.isEmpty()) summary.remove();
  EXPECT_EQ(engine.AddTonsByMineType(5, 1, 1), QString(kSR35));
  // These three calls are checked only by not throwing on an empty summary table.
  engine.ClearRangeTotals();
  engine.AccumulateRunningTotals();
  engine.ComputeRangePercentages(100);
}

TEST_F(SummaryEngineTest, ClearRangeTotalsTouchesOnlyTheCurrentSummary) {
  selectSummary("Other");
  setRanges({{0, 10}});
  SummaryEngine engine(engineRanges);
  // Type 2 adds to DL in Other's only range.
  engine.AddTonsByMineType(2, 1, 50);
  selectSummary("Base");
  setRanges({{0, 5}, {5, 10}});
  engine.AddTonsByMineType(3, 1, 20);
  engine.AddTonsByMineType(4, 6, 30);
  engine.ComputeRangePercentages(100);
  // Type 3 at price 1 puts 20 into MT in [0, 5); type 4 at 6 puts 30 into TS in [5, 10). Of 100
  // tons, that is 20 and 30 percent.
  EXPECT_EQ(column("PercentCoalTons"), (std::vector<double>{20, 30}));

  engine.ClearRangeTotals();
  for (const char* c :
       {"Auger", "CS", "DL", "MT", "TS", "CM", "LW", "TSD", "HW", "Total", "PercentCoalTons"})
    EXPECT_EQ(column(c), (std::vector<double>{0, 0})) << c;
  selectSummary("Other");
  // Clearing Base left Other's tons in place.
  EXPECT_EQ(column("DL"), (std::vector<double>{50}));
}

TEST_F(SummaryEngineTest, RunningTotalsOnlyWithMoreThanTwoRanges) {
  // The engine reads the ranges afresh on each operation, so ranges added after it is built are
  // seen.
  SummaryEngine engine(engineRanges);
  // Two ranges: nothing changes.
  setRanges({{0, 5}, {5, 10}});
  engine.AddTonsByMineType(1, 1, 10);
  engine.AddTonsByMineType(5, 6, 20);
  engine.AccumulateRunningTotals();
  EXPECT_EQ(column("CS"), (std::vector<double>{10, 0}));
  EXPECT_EQ(column("CM"), (std::vector<double>{0, 20}));
  EXPECT_EQ(column("Total"), (std::vector<double>{10, 20}));

  // Three ranges: range k holds ranges 1..k.
  //   before: CS 10 | 0 | 1, CM 0 | 20 | 0, LW 0 | 0 | 4
  //   after:  CS 10 | 10 | 11, CM 0 | 20 | 20, LW 0 | 0 | 4; Total 10 | 30 | 35
  setRanges({{10, 15}});
  engine.AddTonsByMineType(1, 11, 1);
  engine.AddTonsByMineType(8, 14, 4);
  engine.AccumulateRunningTotals();
  EXPECT_EQ(column("CS"), (std::vector<double>{10, 10, 11}));
  EXPECT_EQ(column("CM"), (std::vector<double>{0, 20, 20}));
  EXPECT_EQ(column("LW"), (std::vector<double>{0, 0, 4}));
  EXPECT_EQ(column("Total"), (std::vector<double>{10, 30, 35}));
}

// Tons of 1,000 in all; each range holds one price.
TEST_F(SummaryEngineTest, PercentagesAreRoundedHalfAwayFromZero) {
  setRanges({{0, 1}, {1, 2}, {2, 3}});
  SummaryEngine engine(engineRanges);
  engine.AddTonsByMineType(1, 0.5, 23.45);    // 23.45 / 1000 x 100 = 2.345 -> 2.35
  engine.AddTonsByMineType(1, 1.5, 1);        // 0.1
  engine.AddTonsByMineType(1, 2.5, 1.0 / 3);  // 0.0333... -> 0.03
  engine.ComputeRangePercentages(1000);
  EXPECT_EQ(column("PercentCoalTons"), (std::vector<double>{2.35, 0.1, 0.03}));
  // A zero total gives 0 in every range, not a division by zero.
  engine.ComputeRangePercentages(0);
  EXPECT_EQ(column("PercentCoalTons"), (std::vector<double>{0, 0, 0}));
}

TEST_F(SummaryEngineTest, EngineCursorLeftOpenWhenTheCallerHadItOpen) {
  setRanges({{0, 10}});
  // Opened by the caller, so the engine must leave it open.
  engineRanges.open();
  SummaryEngine engine(engineRanges);
  engine.AddTonsByMineType(4, 5, 3);
  EXPECT_TRUE(engineRanges.active());
  // Type 4 adds to TS.
  EXPECT_EQ(engineRanges["TS"].asFloat(), 3);  // read afresh, then written
}

// Through the project module: Create Ranges on the editor's cursor with its range rules, the
// engine on its own cursor; the editor sees the engine's sums once it reads again.
TEST(SummaryEngineModuleTest, EditorAndEngineCursorsOfTheProjectModule) {
  test::TempProjectDatabase tdb;
  TQuarnelDataForm mine(tdb.db);
  // The project module builds the summary cursor, the editor's cursor and the engine's cursor,
  // SummaryRanges2T, on one database.
  TProjectDataForm pd(tdb.db, mine);
  pd.SummaryT.open();
  pd.SummaryRangesT.open();

  {
    ScriptedPrompt boxes;
    boxes.expect(PromptKind::Error, kNoSummaryName);
    EXPECT_FALSE(CreateRanges(pd, 0, 10, 3));
    EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
  }

  // Typed but not posted; CreateRanges stores it.
  pd.SummaryT.append();
  pd.SummaryT["SummaryName"].setAsString("Steam coal");
  ScriptedPrompt boxes;  // no box expected from here on
  ASSERT_TRUE(CreateRanges(pd, 0, 10, 3));
  // 0 to 10 by 3 gives [0, 3), [3, 6), [6, 9) and [9, 10), with no closing range.
  ASSERT_EQ(pd.SummaryRangesT.recordCount(), 4);

  SummaryEngine engine(pd);
  engine.ClearRangeTotals();
  EXPECT_TRUE(engine.AddTonsByMineType(9, 6, 120).isEmpty());  // [6, 9)
  EXPECT_TRUE(engine.AddTonsByMineType(11, 9, 30).isEmpty());  // [9, 10)
  // Four ranges, so the totals run: 0, 0, 120 and 120 + 30 = 150.
  engine.AccumulateRunningTotals();
  // The percentages are taken of the running totals: 120/600 = 20 and 150/600 = 25.
  engine.ComputeRangePercentages(600);
  EXPECT_FALSE(pd.SummaryRanges2T.active());

  // Without reading again, the editor's cursor would still show the totals it held before the
  // engine wrote through its own cursor.
  pd.SummaryRangesT.refresh();
  std::vector<double> totals, percents;
  for (pd.SummaryRangesT.first(); !pd.SummaryRangesT.eof(); pd.SummaryRangesT.next()) {
    totals.push_back(pd.SummaryRangesT["Total"].asFloat());
    percents.push_back(pd.SummaryRangesT["PercentCoalTons"].asFloat());
  }
  EXPECT_EQ(totals, (std::vector<double>{0, 0, 120, 150}));
  EXPECT_EQ(percents, (std::vector<double>{0, 0, 20, 25}));
  EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
}

}  // namespace
}  // namespace quarnel
