/*
 * Checks AutoSizeGridColumns, which gives each column the widest measured text among its field
 * name and the trimmed display text of every row, plus ten pixels. The rows come either as a list
 * or through a callback that visits rows. The tests fix the padding and the cap on grids wider
 * than 40, where only 39 columns are measured. They also fix the zero returned for unmeasured or
 * unmeasurable columns, and the empty result when there are no columns.
 */
#include "platform/GridAutoSize.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

// Seven pixels a character, so widths are easy to read.
int charWidth(const QString& text) { return 7 * static_cast<int>(text.size()); }

// Builds distinct two- or three-character field names, all narrower than the eight-character row
// text, so that text alone sets every measured width.
QStringList names(int n) {
  QStringList result;
  for (int i = 0; i < n; ++i) result << QStringLiteral("F%1").arg(i);  // "F0".."F40"
  return result;
}

TEST(GridAutoSizeTest, EmptyDatasetLeavesFieldNameWidths) {
  const auto widths =
      AutoSizeGridColumns(2, {"ID", "AreaName"}, charWidth, std::vector<QStringList>{});
  EXPECT_EQ(widths, (std::vector<int>{2 * 7 + 10, 8 * 7 + 10}));
}

TEST(GridAutoSizeTest, WidestTrimmedTextOfAnyRowWins) {
  const std::vector<QStringList> rows = {
      {"1", "   North block   "},  // trimmed to 11 characters
      {"12345", "x"},
      {"12", "South"},
  };
  const auto widths = AutoSizeGridColumns(2, {"ID", "AreaName"}, charWidth, rows);
  // Later, narrower rows do not shrink a column; blanks around a text do not widen it.
  EXPECT_EQ(widths, (std::vector<int>{5 * 7 + 10, 11 * 7 + 10}));
}

TEST(GridAutoSizeTest, OnlyFirst39ColumnsOfAGridWiderThan40AreSized) {
  struct Case {
    int columns;
    int sized;
  };
  // Each case pairs a column count with how many columns get measured: up to 40 all are, and past
  // 40 only 39 are. For example, 41 columns give 39 widths of 66 and two zeros.
  for (const Case c : {Case{39, 39}, Case{40, 40}, Case{41, 39}, Case{60, 39}}) {
    SCOPED_TRACE(c.columns);
    int highestColumnRead = -1;
    const auto widths =
        AutoSizeGridColumns(c.columns, names(c.columns), charWidth,
                            [&](const std::function<void(const DisplayTextFn&)>& visitRow) {
                              visitRow([&](int column) {
                                // Tracking the highest column index read shows that unmeasured
                                // columns are never asked for their text, not just left out of the
                                // result.
                                highestColumnRead = std::max(highestColumnRead, column);
                                return QStringLiteral("abcdefgh");
                              });
                            });
    ASSERT_EQ(static_cast<int>(widths.size()), c.columns);
    for (int i = 0; i < c.columns; ++i) {
      EXPECT_EQ(widths[i], i < c.sized ? 8 * 7 + 10 : 0) << "column " << i;
    }
    EXPECT_EQ(highestColumnRead, c.sized - 1);
  }
}

TEST(GridAutoSizeTest, MissingNamesAndShortRowsCountAsEmptyTexts) {
  // Column 0 takes the wider of "Name" and "abc", 4 characters or 38 pixels; columns 1 and 2
  // measure empty text, 0 + 10 = 10.
  const auto widths = AutoSizeGridColumns(3, {"Name"}, charWidth, {{"abc"}});
  EXPECT_EQ(widths, (std::vector<int>{4 * 7 + 10, 10, 10}));
}

TEST(GridAutoSizeTest, NonPositiveComputedWidthLeavesTheColumn) {
  // A measure that reports nothing useful must not shrink columns to nothing.
  const auto widths = AutoSizeGridColumns(
      2, {"A", "B"}, [](const QString& t) { return t == "A" ? -10 : -50; },
      std::vector<QStringList>{});
  // The measured widths are -10 + 10 = 0 and -50 + 10 = -40, and both come back as 0.
  EXPECT_EQ(widths, (std::vector<int>{0, 0}));
}

TEST(GridAutoSizeTest, NoColumnsGivesNoWidths) {
  // A zero or negative column count gives an empty result even when rows are supplied.
  EXPECT_TRUE(AutoSizeGridColumns(0, {}, charWidth, std::vector<QStringList>{{"x"}}).empty());
  EXPECT_TRUE(AutoSizeGridColumns(-1, {}, charWidth, std::vector<QStringList>{}).empty());
}

}  // namespace
}  // namespace quarnel
