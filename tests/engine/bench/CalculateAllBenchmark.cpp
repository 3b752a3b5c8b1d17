// "Calculate All Areas" in threshold-price mode over a generated seam, through the DCF
// Calculator's run logic: per area a mine-model run with the area's values, the threshold
// search, the result records and, for areas below one LPU, the fractional rerun.
//
// Counters: seconds per area, and the growth of the resident set during the run (current RSS
// after the run less before it), which must not depend on the number of areas. For the peak,
// run each size in its own process: --benchmark_filter=BM_CalculateAllAreas/250 and /1000.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "engine/DCFCalculatorFixture.h"
#include "engine/DCFCalculatorRun.h"
#include "platform/Database.h"
#include "platform/Sqlite.h"

namespace quarnel {
namespace {

double residentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A seam of n areas: mostly continuous-miner areas of 1.1 to 3 LPUs, every fifth a longwall
// area, every tenth below one LPU (valued twice).
void generateSeam(test::CalculatorFixture& f, int n) {
  Transaction tx(f.tdb.db);
  unsigned seed = 12345;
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
        {f.seam, f.project, name, a.acres, a.tons, a.partings, a.mineLife, a.mmid, f.models.tax,
         f.models.haul, a.washed, a.geo});
  }
  tx.commit();
}

void BM_CalculateAllAreas(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  test::CalculatorFixture f;
  generateSeam(f, n);
  f.open();
  const double before = residentMegabytes();
  for (auto _ : state) f.run->CalculateAllAreas();
  const double after = residentMegabytes();

  int calculated = 0, lines = 0;
  calculated =
      f.rows(QStringLiteral("SELECT COUNT(*) FROM Area WHERE Calculated AND ThresholdPrice > 0"));
  lines = static_cast<int>(f.reportLog.lines().size()) - 4;  // less the headings and the end
  state.counters["areas"] = n;
  state.counters["valued"] = calculated;
  state.counters["log_lines"] = lines;
  state.counters["s_per_area"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["rss_growth_MB"] = after - before;
  state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_CalculateAllAreas)
    ->Arg(250)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
