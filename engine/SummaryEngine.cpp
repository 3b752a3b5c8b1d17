/*
 * Keeps ton totals by mining method in the price ranges of a summary's ranges cursor, and
 * generates those ranges. Each engine operation builds a Session, walks every row from first to
 * eof with edit and post, and calls commit only at the end, so an early return commits nothing.
 * The nine method columns are always visited in one fixed order, which index-based loops rely on.
 * CreateRanges works in integer ticks, so bounds built by adding the increment again and again
 * stay exact.
 */
#include "engine/SummaryEngine.h"

#include <QLocale>

#include <cmath>
#include <optional>

#include "data/Messages.h"
#include "data/MineTypes.h"
#include "data/ProjectDataForm.h"
#include "data/SchemaNames.h"
#include "engine/FinancialHelpers.h"
#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

// Index i of this array is also the slot in AccumulateRunningTotals' running array, so the two
// must stay the same size and order.
const std::array<QString, 9> kMethodColumns = {
    db::SummaryRanges::Auger, db::SummaryRanges::CS,  db::SummaryRanges::DL,
    db::SummaryRanges::MT,    db::SummaryRanges::TS,  db::SummaryRanges::CM,
    db::SummaryRanges::LW,    db::SummaryRanges::TSD, db::SummaryRanges::HW};

// Opens a transaction on the dataset's database, when it has one.
void beginWrite(std::optional<Transaction>& t, Dataset& ds) {
  // Without a database t stays empty, and Session::commit and CreateRanges then have nothing to
  // commit.
  if (Database* db = ds.database()) t.emplace(*db);
}

}  // namespace

// One engine operation: the ranges cursor is read afresh at the start and closed at the end
// (unless the caller had it open), and the operation's writes form one transaction.
class SummaryEngine::Session {
 public:
  // restore_ is constructed before the body runs, so it is in place before the open or refresh
  // below.
  explicit Session(Dataset& ranges) : restore_(ranges, CursorRestore::OpenState) {
    if (ranges.active())
      ranges.refresh();
    else
      ranges.open();
    // The transaction starts after the refresh or open, so those reads are not part of it.
    beginWrite(write_, ranges);
  }
  // Non-copyable: each operation owns exactly one restore guard and one transaction.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  void commit() {
    if (write_) write_->commit();
  }

 private:
  CursorRestore restore_;             // closes the cursor after write_ has ended
  std::optional<Transaction> write_;  // rolls back unless committed
};

SummaryEngine::SummaryEngine(Dataset& ranges) : ranges_(ranges) {}

SummaryEngine::SummaryEngine(TProjectDataForm& data) : ranges_(data.SummaryRanges2T) {}

const std::array<QString, 9>& SummaryEngine::MethodColumns() { return kMethodColumns; }

// Several mine types share one column: both longwall types go to LW and the three TS dragline
// types go to TSD. An unknown id gives an empty string, which AddTonsByMineType takes to mean that
// nothing is added.
QString SummaryEngine::MethodColumn(int mineTypeId) {
  switch (mineTypeId) {
    case MineType::ContourStrip: return db::SummaryRanges::CS;
    case MineType::Dragline: return db::SummaryRanges::DL;
    case MineType::MountainTop: return db::SummaryRanges::MT;
    case MineType::TruckShovel: return db::SummaryRanges::TS;
    case MineType::ContinuousMiner: return db::SummaryRanges::CM;
    case MineType::Longwall:
    case MineType::LongwallDevelopment: return db::SummaryRanges::LW;
    case MineType::Auger: return db::SummaryRanges::Auger;
    case MineType::TSDragline:
    case MineType::TSDraglineSecond:
    case MineType::TSDraglineThird: return db::SummaryRanges::TSD;
    case MineType::Highwall: return db::SummaryRanges::HW;
    default: return {};
  }
}

double SummaryEngine::SumMethodColumns(const Dataset& ranges) {
  double sum = 0;
  for (const QString& column : kMethodColumns) sum += num(ranges, column);
  return sum;
}

void SummaryEngine::ClearRangeTotals() {
  Session s(ranges_);
  for (ranges_.first(); !ranges_.eof(); ranges_.next()) {
    ranges_.edit();
    for (const QString& column : kMethodColumns) ranges_[column].setAsFloat(0);
    ranges_[db::SummaryRanges::Total].setAsFloat(0);
    ranges_[db::SummaryRanges::PercentCoalTons].setAsFloat(0);
    ranges_.post();
  }
  s.commit();
}

QString SummaryEngine::AddTonsByMineType(int mineTypeId, double price, double tons) {
  const QString column = MethodColumn(mineTypeId);
  if (column.isEmpty()) return {};
  return AddTonsToRange(column, price, tons);
}

QString SummaryEngine::AddTonsToRange(const QString& column, double price, double tons) {
  Session s(ranges_);
  bool placed = false;
  for (ranges_.first(); !ranges_.eof(); ranges_.next()) {
    const double from = ranges_[db::SummaryRanges::FirstValue].asCurrency();
    const double to = ranges_[db::SummaryRanges::SecondValue].asCurrency();
    // Half-open test: with ranges [10,20) and [20,30), a price of 20 lands only in the second. The
    // loop does not stop at a match, so every range holding the price is updated.
    if (!(from <= price && price < to)) continue;
    ranges_.edit();
    Field& f = ranges_[column];
    // The tons are added to the stored value, so repeated calls accumulate until ClearRangeTotals
    // zeroes the row.
    f.setAsFloat(f.asFloat() + tons);
    ranges_[db::SummaryRanges::Total].setAsFloat(ranges_[db::SummaryRanges::Total].asFloat() +
                                                 tons);
    ranges_.post();
    placed = true;
  }
  s.commit();
  // The SR35 text is returned rather than shown here; the commit still happens even when no range
  // matched.
  return placed ? QString() : QString::fromLatin1(kSR35);
}

void SummaryEngine::AccumulateRunningTotals() {
  Session s(ranges_);
  // Returning here skips commit, and no row has been edited yet.
  if (ranges_.recordCount() <= 2) return;
  // running keeps the previous row's values after they were accumulated, so each row adds an
  // already cumulative sum: CS values 5, 3, 4 become 5, 8, 12.
  std::array<double, 9> running{};
  bool firstRange = true;
  for (ranges_.first(); !ranges_.eof(); ranges_.next()) {
    ranges_.edit();
    if (!firstRange) {
      for (size_t i = 0; i < kMethodColumns.size(); ++i) {
        Field& f = ranges_[kMethodColumns[i]];
        f.setAsFloat(f.asFloat() + running[i]);
      }
    }
    for (size_t i = 0; i < kMethodColumns.size(); ++i)
      running[i] = ranges_[kMethodColumns[i]].asFloat();
    // Total is recomputed from the cumulative columns rather than accumulated separately, so it
    // always equals their sum.
    ranges_[db::SummaryRanges::Total].setAsFloat(SumMethodColumns(ranges_));
    ranges_.post();
    firstRange = false;
  }
  s.commit();
}

void SummaryEngine::ComputeRangePercentages(double seamTons) {
  Session s(ranges_);
  for (ranges_.first(); !ranges_.eof(); ranges_.next()) {
    double percent = 0;
    if (seamTons != 0) {
      // Widened to long double before dividing. Example: Total 1234.5 of seamTons 5000 gives
      // 24.69.
      percent = static_cast<double>(RoundToPlaces(
          static_cast<long double>(ranges_[db::SummaryRanges::Total].asFloat()) / seamTons * 100, 2,
          false));
    }
    ranges_.edit();
    ranges_[db::SummaryRanges::PercentCoalTons].setAsFloat(percent);
    ranges_.post();
  }
  s.commit();
}

// --- Create Ranges -----------------------------------------------------------------------------

namespace {

// Money in ten-thousandths of a dollar, the precision of a currency field.
constexpr double kTicksPerDollar = 10000.0;
// The setup window takes at most ten digits before the point; anything far beyond cannot be a
// price and would not fit the integer arithmetic below.
constexpr double kLargestValue = 1e11;

// NaN, infinities and magnitudes above 1e11 are rejected before scaling; 1e11 x 10000 = 1e15 fits
// easily in qint64. Example: 12.345 becomes 123450 ticks.
std::optional<qint64> toTicks(double value) {
  if (!std::isfinite(value) || std::fabs(value) > kLargestValue) return std::nullopt;
  return std::llround(value * kTicksPerDollar);
}

double fromTicks(qint64 ticks) { return static_cast<double>(ticks) / kTicksPerDollar; }

constexpr char kValueOutOfRange[] =
    "Starting value, ending value and increment must be numbers of at most ten digits.";

}  // namespace

// The English locale formats 1000 as "1,000".
QString TooManyRangesMessage() {
  return QStringLiteral(
             "This would create more than %1 price ranges.\r"
             "Increase the increment or reduce the difference between the starting value\r"
             "and the ending value.")
      .arg(QLocale(QLocale::English).toString(kMaxCreatedRanges));
}

bool CreateRanges(Dataset& summary, Dataset& ranges, double start, double end, double increment) {
  const std::optional<qint64> s = toTicks(start), e = toTicks(end), inc = toTicks(increment);
  if (!s || !e || !inc) {
    prompts().error(QString::fromLatin1(kValueOutOfRange));
    return false;
  }
  // The check is made in ticks, so two values that round to the same tick count count as equal and
  // are refused.
  if (!(*e > *s)) {
    prompts().error(QString::fromLatin1(kStartNotBelowEnd));
    return false;
  }
  // An increment of 0 would never reach the end; a negative one walks away from it.
  if (*inc <= 0 || *inc > *e - *s) {
    prompts().error(QString::fromLatin1(kIncrementTooLarge));
    return false;
  }
  // Example: start 10, end 25, increment 4 gives whole = 150000 / 40000 = 3, so the ranges are
  // [10,14), [14,18), [18,22) and the closing range [22,25). With increment 5 the closing range is
  // the empty [25,25).
  const qint64 whole = (*e - *s) / *inc;  // full-width ranges; one closing range follows
  // The + 1 counts the closing range.
  if (whole + 1 > kMaxCreatedRanges) {
    prompts().error(TooManyRangesMessage());
    return false;
  }

  // A summary typed in but not yet stored has no key for its ranges yet.
  if (editing(summary)) summary.post();
  if (!summary.active() || summary.isEmpty()) {
    prompts().error(QString::fromLatin1(kNoSummaryName));
    return false;
  }
  if (!ranges.active()) ranges.open();
  ranges.checkBrowseMode();

  {
    std::optional<Transaction> write;
    beginWrite(write, ranges);
    ControlsOff quiet(ranges);
    try {
      // Removes every row visible through the cursor before any new row is appended.
      while (!ranges.isEmpty()) {
        ranges.first();
        ranges.remove();
      }
      // The summary key is read once and stamped on each appended row.
      const QVariant summaryId = summary[db::Summary::SummaryID].value();
      qint64 c = *s;
      auto addRange = [&](qint64 from, qint64 to) {
        ranges.append();
        ranges[db::SummaryRanges::SummaryID].setValue(summaryId);
        setNum(ranges, db::SummaryRanges::FirstValue, fromTicks(from));
        setNum(ranges, db::SummaryRanges::SecondValue, fromTicks(to));
        ranges.post();
      };
      // c moves on by one increment after each range, so after the loop it is start + whole x
      // increment, where the closing range begins.
      for (qint64 i = 0; i < whole; ++i, c += *inc) addRange(c, c + *inc);
      addRange(c, *e);
      if (write) write->commit();
    } catch (...) {
      // On any exception a half-filled append is cancelled, the uncommitted transaction is
      // dropped, and the exception is rethrown.
      if (editing(ranges)) ranges.cancel();
      write.reset();
      throw;
    }
  }
  // Reached only after the write scope has closed.
  ranges.first();
  return true;
}

bool CreateRanges(TProjectDataForm& data, double start, double end, double increment) {
  return CreateRanges(data.SummaryT, data.SummaryRangesT, start, end, increment);
}

}  // namespace quarnel
