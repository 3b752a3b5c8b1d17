#pragma once
// The summary engine: sums tons by mining method into the price ranges of the current cost
// summary (a Summary row and its SummaryRanges rows). The seam summary feeds it each area
// group's clean tons at the group's cost per ton; the DCF tons by price range feed it each
// area's tons to market at its threshold price.
//
// A range holds a price p when FirstValue <= p < SecondValue. Ranges are read in the table's
// order (by SummaryID, then as stored). Every changed range is posted at once; the writes of
// one operation go to the database in one transaction.
//
// Create Ranges, the range generator of the summary setup window, is here as well so that
// the window only collects its three numbers and shows the boxes this code raises.
#include <QString>
#include <QStringList>
#include <array>

namespace quarnel {

class Dataset;
class TProjectDataForm;

class SummaryEngine {
 public:
  // ranges: the engine's own cursor over SummaryRanges, a detail of the Summary cursor whose
  // current row is the current summary; opened (or refreshed) at the start of each operation
  // and closed at its end unless it was open before.
  explicit SummaryEngine(Dataset& ranges);
  // The project module's engine cursor SummaryRanges2T, a detail of its SummaryT.
  explicit SummaryEngine(TProjectDataForm& data);

  // Zeroes the nine method columns, Total and PercentCoalTons of every range.
  void ClearRangeTotals();
  // Adds the tons to the method column of the mine type (see MethodColumn). A type without a
  // column adds nothing and returns an empty message; otherwise returns AddTonsToRange's.
  QString AddTonsByMineType(int mineTypeId, double price, double tons);
  // Adds the tons to column and Total of every range holding the price (overlapping ranges
  // each get them). Returns an empty text when a range matched, otherwise the SR35 warning.
  QString AddTonsToRange(const QString& column, double price, double tons);
  // Turns the ranges into cumulative sums: range k then holds the tons of ranges 1 to k, and
  // its Total their sum. Only with more than two ranges; with one or two nothing changes.
  void AccumulateRunningTotals();
  // PercentCoalTons := Total / seamTons x 100, rounded to 2 places (half away from zero);
  // 0 for every range when seamTons is 0.
  void ComputeRangePercentages(double seamTons);

  // The nine method columns, in the order the reports print them.
  static const std::array<QString, 9>& MethodColumns();
  // Column of a mine type ("CS", "LW", "TSD", ...); empty for a type without one.
  static QString MethodColumn(int mineTypeId);
  // Sum of the nine method columns of the ranges cursor's current row.
  static double SumMethodColumns(const Dataset& ranges);

 private:
  class Session;
  Dataset& ranges_;
};

// Ranges are generated in integer ten-thousandths of a dollar, so bounds never drift however
// many increments are added. At most this many ranges (the empty closing range included).
inline constexpr int kMaxCreatedRanges = 1000;

// Create Ranges: replaces every range of the current summary with [start, start + increment),
// [start + increment, start + 2 x increment), ... and a closing range that ends at end (empty,
// [end, end), when end - start is a whole multiple of the increment). Refuses, with an error
// box and without changing anything: end not above start, an increment of 0 or less or above
// end - start, more than kMaxCreatedRanges ranges, and a missing summary (a pending insert or
// edit of the summary is posted first). All rows are written in one transaction. Returns
// whether the ranges were created.
bool CreateRanges(Dataset& summary, Dataset& ranges, double start, double end, double increment);
// On the module's SummaryT and the editor's cursor SummaryRangesT.
bool CreateRanges(TProjectDataForm& data, double start, double end, double increment);

// The error boxes of Create Ranges.
inline constexpr char kStartNotBelowEnd[] = "Starting value must be less than Ending Value";
inline constexpr char kIncrementTooLarge[] =
    "The increment is larger than the difference between the ending\r"
    "value and the starting value.  Reduce the increment or change \r"
    "the starting value and/or the ending value.";
inline constexpr char kNoSummaryName[] = "You Must enter a \"Cost Summary Name\" first!";
// Built with kMaxCreatedRanges.
QString TooManyRangesMessage();

}  // namespace quarnel
