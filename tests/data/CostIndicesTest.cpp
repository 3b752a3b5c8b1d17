/*
 * Checks how PPI changes are weighted within a category and how CalculateCostIndices writes those
 * results into CalculatedCCI through a data form open on a temporary project database.
 * weightedPpiChange is tested alone with a callback that counts zero-division messages; the
 * fixture inserts Ppi rows directly, runs the calculation with scripted prompts, and reads the
 * results back with SQL.
 */
#include "data/CostIndices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "data/CostIndexing.h"
#include "data/QuarnelDataForm.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

TEST(WeightedPpiChange, WeighsEachChangeByItsShareAndCountsZeroDivisionsAsNothing) {
  int zeros = 0;
  const auto count = [&] { ++zeros; };
  // 10% at weight 1 and 20% at weight 3: (10 + 60) / 4 = 17.5.
  EXPECT_DOUBLE_EQ(weightedPpiChange({{100, 110, 1}, {100, 120, 3}}, count), 17.5);
  EXPECT_EQ(zeros, 0);
  // The zero-begin index still counts in the total weight.
  EXPECT_DOUBLE_EQ(weightedPpiChange({{0, 110, 1}, {100, 110, 1}}, count), 5.0);
  EXPECT_EQ(zeros, 1);
  // Weights summing to 0 give 0 and one callback per index, so the count goes from 1 to 3; an
  // empty list gives 0 without any.
  EXPECT_EQ(weightedPpiChange({{100, 110, 0}, {100, 120, 0}}, count), 0.0);
  EXPECT_EQ(zeros, 3);
  EXPECT_EQ(weightedPpiChange({}, count), 0.0);
  EXPECT_EQ(zeros, 3);
  EXPECT_DOUBLE_EQ(weightedPpiChange({{200, 150, 2}}, count), -25.0);
  // INT_MAX plus 1 overflows the weight total; a change of 1e600 times is out of the double's
  // range.
  EXPECT_THROW(
      weightedPpiChange({{100, 110, std::numeric_limits<int>::max()}, {100, 110, 1}}, count),
      std::overflow_error);
  EXPECT_THROW(weightedPpiChange({{1e-300, 1e300, 1}}, count), std::range_error);
}

// mine is built on t.db, so t is declared before it; the form is opened with the fixture and
// closed in the destructor body, before t is destroyed.
class CostIndicesTest : public ::testing::Test {
 protected:
  CostIndicesTest() { mine.open(); }
  ~CostIndicesTest() override { mine.close(); }

  void index(int category, double begin, double end, int weight) {
    insertRow(
        t.db.connection(), QStringLiteral("Ppi"),
        {{"CCIID", category}, {"BeginValue", begin}, {"EndValue", end}, {"PPIWeighting", weight}});
  }
  QVariant ppi(int category) {
    return t.db.connection().scalar(
        QStringLiteral("SELECT CalculatedPPI FROM CalculatedCCI WHERE CCIID = ?"), {category});
  }

  test::GlobalsScope globals;
  test::TempProjectDatabase t;
  TQuarnelDataForm mine{t.db};
};

TEST_F(CostIndicesTest, EveryCategoryGetsItsWeightedChange) {
  index(1, 100, 110, 1);
  index(1, 100, 120, 3);
  index(2, 0, 50, 1);  // shows the message, counts 0
  index(2, 100, 110, 1);
  index(3, 100, 110, 0);  // weights summing to 0: a message for each index
  index(3, 100, 130, 0);
  // Every result starts at 9, so a category the calculation skipped would show.
  t.db.connection().exec(QStringLiteral("UPDATE CalculatedCCI SET CalculatedPPI = 9"));
  mine.CalculatedCCIT.refresh();
  mine.CalculatedCCIT.setRecNo(5);

  ScriptedPrompt prompt;
  for (int i = 0; i < 3; ++i)
    prompt.expect(PromptKind::Error, QStringLiteral("Begin values can not be zero!"));
  // Three messages: one for category 2's zero begin, two for category 3's zero weights.
  EXPECT_TRUE(CalculateCostIndices(mine));
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();

  EXPECT_DOUBLE_EQ(ppi(1).toDouble(), 17.5);
  EXPECT_DOUBLE_EQ(ppi(2).toDouble(), 5.0);
  EXPECT_EQ(ppi(3).toDouble(), 0.0);
  EXPECT_EQ(ppi(4).toDouble(), 0.0);  // no indexes, no message
  // The calculation leaves the CalculatedCCI cursor where it found it.
  EXPECT_EQ(mine.CalculatedCCIT.recNo(), 5);
  SqlStatement all(t.db.connection(), QStringLiteral("SELECT CalculatedPPI FROM CalculatedCCI"));
  while (all.step()) EXPECT_TRUE(std::isfinite(all.column(0).toDouble()));
}

TEST_F(CostIndicesTest, AnOverflowStopsAtTheCategoryAndLeavesTheRestAsTheyWere) {
  index(1, 100, 110, 1);
  index(2, 100, 110, std::numeric_limits<int>::max());
  index(2, 100, 110, 1);
  index(3, 100, 110, 1);
  t.db.connection().exec(QStringLiteral("UPDATE CalculatedCCI SET CalculatedPPI = 9"));
  mine.CalculatedCCIT.refresh();

  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Error, QStringLiteral("Calculations not finished!  Aborting"));
  EXPECT_FALSE(CalculateCostIndices(mine));
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  // Categories are done in order: 1 is written before 2 overflows, and 2 and 3 keep their 9.
  EXPECT_DOUBLE_EQ(ppi(1).toDouble(), 10.0);
  EXPECT_EQ(ppi(2).toDouble(), 9.0);
  EXPECT_EQ(ppi(3).toDouble(), 9.0);
}

TEST_F(CostIndicesTest, APendingIndexIsPostedFirst) {
  mine.CalculatedCCIT.first();
  // The appended index is neither posted nor given a CCIID; the 30% on category 1 shows it was
  // posted and tied to the first CalculatedCCI record.
  mine.PpiT.append();
  mine.PpiT[QStringLiteral("BeginValue")].setAsFloat(100);
  mine.PpiT[QStringLiteral("EndValue")].setAsFloat(130);
  mine.PpiT[QStringLiteral("PPIWeighting")].setAsInteger(2);
  EXPECT_TRUE(CalculateCostIndices(mine));
  EXPECT_DOUBLE_EQ(ppi(1).toDouble(), 30.0);
}

}  // namespace
}  // namespace quarnel
