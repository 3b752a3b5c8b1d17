#pragma once
// What the DCF tests and benchmarks share: the generated seam of "Calculate All Areas", and the
// threshold searches of a run replayed on in-memory numbers, each search building its tables as
// the engine builds them.
#include <QString>

#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <vector>

#include "engine/DCFCalculation.h"
#include "engine/DCFCalculatorFixture.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFCore.h"
#include "engine/FinancialHelpers.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Sqlite.h"

namespace quarnel::test {

// A seam of n areas: mostly continuous-miner areas of 1.1 to 3 LPUs, every fifth a longwall
// area, every tenth below one LPU (valued twice).
inline void generateSeam(test::CalculatorFixture& f, int n, int seam = 0, unsigned seed = 12345) {
  if (!seam) seam = f.seam;
  Transaction tx(f.tdb.db);
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 10000) / 10000.0;
  };
  for (int i = 0; i < n; ++i) {
    test::CalculatorArea a;
    const QString name = QStringLiteral("Block %1").arg(i + 1, 4, 10, QLatin1Char('0'));
    if (i % 5 == 4)
      a = f.longwallArea(name, 100e6 + 80e6 * next());
    else if (i % 10 == 3)
      a = f.cmArea(name, 0.3 + 0.5 * next());
    else
      a = f.cmArea(name, 1.1 + 1.9 * next());
    f.tdb.db.connection().execute(
        "INSERT INTO Area (SeamID, ProjectID, AreaName, Area, OrgTonsCoal, Partings, MineLife, "
        "MMID, TaxID, HaulID, Washed, GroupingsID, Geo_Location) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1, ?)",
        {seam, f.project, name, a.acres, a.tons, a.partings, a.mineLife, a.mmid, f.models.tax,
         f.models.haul, a.washed, a.geo});
  }
  tx.commit();
}

// What one DCF run searched over.
struct CaughtSearch {
  TDCFYearlyInputs inputs;
  double carry = 0;  // the hurdle rate, a fraction
};

// While attached, catches what each threshold search of the run logic's DCF runs searched over:
// each DCF run posts its area's DCFCal1 record once, while the run logic holds the engine.
[[nodiscard]] inline Attachment catchSearches(Dataset& dcfCal1, const TDCFCalculatorRun& run,
                                              std::vector<CaughtSearch>& into) {
  return dcfCal1.afterPost.attach([&run, &into](Dataset&) {
    const TDCFCalculation* dcf = run.DCFEngine();
    if (dcf && dcf->YearlyInputs().ThresholdMode && dcf->LMUCount() != 0)
      into.push_back({dcf->YearlyInputs(), dcf->HurdleRate() / 100});
  });
}

// One search on in-memory numbers: its result, the tables it built and, when asked for, their
// prices in order.
struct ReplayedSearch {
  TThresholdSearch search;
  int tables = 0;
  bool builtAgain = false;  // the last trial's table, built again at the end
  std::vector<double> prices;
};

// The NPV of a price's table as the engine computes it: the table's own years discounted (the
// entries after them are 0).
inline double replayNpv(const CaughtSearch& c, double price) {
  TSalvageByClass salvage{};
  const TDCFYearlyTable t = BuildYearlyTable(c.inputs, price, c.carry, salvage);
  const auto flow = CashFlowOf(t, SalvageTotal(salvage));
  const size_t used = std::min(t.Years.size(), flow.size());
  return static_cast<double>(NpvOfValues(c.carry, std::span<const double>(flow.data(), used)));
}

// The engine's search: the bracketing one, then the last trial's table again when another was
// built after it.
inline ReplayedSearch replaySearch(const CaughtSearch& c, bool keepPrices = false) {
  ReplayedSearch r;
  double built = 0;
  auto npv = [&](double price) {
    ++r.tables;
    built = price;
    if (keepPrices) r.prices.push_back(price);
    return replayNpv(c, price);
  };
  r.search =
      SearchThresholdPrice([&](double price) { return std::optional<double>(npv(price)); }, npv);
  r.builtAgain = built != r.search.lastTrial;
  if (r.builtAgain) npv(r.search.lastTrial);
  return r;
}

inline ReplayedSearch replayStepwiseSearch(const CaughtSearch& c) {
  ReplayedSearch r;
  r.search = SearchThresholdPriceStepwise([&](double price) {
    ++r.tables;
    return replayNpv(c, price);
  });
  return r;
}

// Whether two searches end alike, to the bit: outcome, price and the table kept.
inline bool sameSearchResult(const TThresholdSearch& a, const TThresholdSearch& b) {
  return a.outcome == b.outcome &&
         std::bit_cast<quint64>(a.price) == std::bit_cast<quint64>(b.price) &&
         std::bit_cast<quint64>(a.lastTrial) == std::bit_cast<quint64>(b.lastTrial);
}

}  // namespace quarnel::test
