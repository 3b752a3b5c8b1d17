// "Calculate All Areas" in threshold-price mode over a generated seam, through the DCF
// Calculator's run logic: per area a mine-model run with the area's values, the threshold
// search, the result records and, for areas below one LPU, the fractional rerun.
//
// The run is set against its floor, measured in the same process so that the ratio holds on a
// busy machine: the threshold searches of the run on in-memory numbers (the yearly inputs of
// each DCF run that searched, caught while it writes, searched again with the engine's search)
// plus SQLite writing the same final rows (every Area row, DCFCal1 and DCFYears) in one
// transaction into a new database. Counters: seconds per area, floor_s (search_floor_s +
// write_floor_s), x_floor (the run's time over the floor) and x_floor_cpu (the same of processor
// time); tables (yearly tables the run built), floor_tables (the floor's: the same),
// stepwise_tables (what the stepwise search builds for the same searches), x_fewer_tables and
// replay_speedup (the stepwise searches' processor time over the floor's); and the memory the
// run takes: rss_growth_MB (the resident set after the run less before it) and peak_growth_MB
// (its high-water mark during the run over the same), neither of which may depend on the number
// of areas. The room for the inputs caught is made before the run, so it counts in neither;
// peak_rss_MB (of the whole process) does count it. The time per area must not grow with the
// seam: compare s_per_area of /250 with /16000.
//
// BM_CalculateAllSeams/<seams>/<areas a seam> values every seam of a project in turn, as a
// database of many seams is valued: wall time, time per area and peak resident set. The full
// shape (200 seams of 250 areas, 50,000 areas) takes minutes; /20/250 is the same shape, shorter.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "engine/DCFCalculation.h"
#include "engine/DCFCalculatorFixture.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFCore.h"
#include "engine/FinancialHelpers.h"
#include "engine/ThresholdSearches.h"
#include "platform/Database.h"
#include "platform/Sqlite.h"
#include "support/BenchTiming.h"
#include "support/Rows.h"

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

// The high-water mark of the resident set since the last resetPeak().
double highWaterMegabytes() {
  long kb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
  }
  return static_cast<double>(kb) / 1024.0;
}

// Gives freed heap back and sets the high-water mark to the resident set now, so that what a
// run takes shows whatever ran before it.
void resetPeak() {
  malloc_trim(0);
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Seconds on the clock and of the process's own processor time: on a busy machine the second
// gives the steadier ratio (the disk waits of the run show in the first only).
// The threshold searches of the run again, on the inputs caught: the arithmetic alone, with the
// engine's search, and the tables they build. With stepwise set, the stepwise search instead.
Seconds searchFloorSeconds(std::span<const test::CaughtSearch> searches, bool stepwise,
                           long& tables) {
  tables = 0;
  return secondsOf([&] {
    for (const test::CaughtSearch& c : searches) {
      const test::ReplayedSearch r =
          stepwise ? test::replayStepwiseSearch(c) : test::replaySearch(c);
      tables += r.tables;
      benchmark::DoNotOptimize(r.search.price);
    }
  });
}

// SQLite writing the run's final rows in one transaction into a new database that holds the
// areas as they were: every Area row updated whole, the DCFCal1 and DCFYears rows inserted.
Seconds writeFloorSeconds(Database& valued, Database& before) {
  const test::TableRows area = test::readTable(valued.connection(), QStringLiteral("Area"));
  const test::TableRows cal = test::readTable(valued.connection(), QStringLiteral("DCFCal1"));
  const test::TableRows years = test::readTable(valued.connection(), QStringLiteral("DCFYears"));
  test::TempProjectDatabase target;
  SqlConnection& conn = target.db.connection();
  {
    Transaction tx(target.db);
    test::insertAll(conn, test::readTable(before.connection(), QStringLiteral("Area")));
    tx.commit();
  }
  return secondsOf([&] {
    Transaction tx(target.db);
    test::updateAll(conn, area, QStringLiteral("AreaID"));
    test::insertAll(conn, cal);
    test::insertAll(conn, years);
    tx.commit();
  });
}

void BM_CalculateAllAreas(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  test::CalculatorFixture f;
  test::generateSeam(f, n);
  // The areas before the run, for the write floor's database.
  test::TempProjectDatabase before;
  {
    const test::TableRows areas = test::readTable(f.tdb.db.connection(), QStringLiteral("Area"));
    Transaction tx(before.db);
    test::insertAll(before.db.connection(), areas);
    tx.commit();
  }
  f.open();
  // An area searches once: its own run, or its fractional rerun when it holds less than one
  // LPU (whose first run finds no unit to value and does not search). The room is made, and
  // written, before the run, so that catching adds nothing to what the run is seen to take.
  std::vector<test::CaughtSearch> searches(static_cast<size_t>(n));
  size_t caught = 0;
  long runTables = 0;
  // Each DCF run posts its area's DCFCal1 record once, while the run logic holds the engine.
  const Attachment catching = f.projectData.DCFCal1T.afterPost.attach([&](Dataset&) {
    const TDCFCalculation* dcf = f.run->DCFEngine();
    if (!dcf) return;
    runTables += dcf->Trials();
    if (!dcf->YearlyInputs().ThresholdMode || dcf->LMUCount() == 0) return;
    const test::CaughtSearch c{dcf->YearlyInputs(), dcf->HurdleRate() / 100};
    if (caught < searches.size())
      searches[caught] = c;
    else
      searches.push_back(c);
    ++caught;
  });
  resetPeak();
  const double rssBefore = residentMegabytes();
  Seconds runSeconds;
  for (auto _ : state) runSeconds = secondsOf([&] { f.run->CalculateAllAreas(); });
  const double rssAfter = residentMegabytes();
  const double peakAfter = highWaterMegabytes();
  // QUARNEL_BENCH_KEEP=<folder> keeps a copy of the valued database (<areas>.sqlite), for
  // comparing the stored results of two builds.
  if (const QByteArray keep = qgetenv("QUARNEL_BENCH_KEEP"); !keep.isEmpty())
    f.tdb.db.connection().execute(
        QStringLiteral("VACUUM INTO ?"),
        {QString::fromLocal8Bit(keep) + QStringLiteral("/%1.sqlite").arg(n)});

  const std::span<const test::CaughtSearch> replayed(searches.data(), caught);
  long floorTables = 0, stepwiseTables = 0;
  const Seconds searchFloor = searchFloorSeconds(replayed, false, floorTables);
  const Seconds stepwiseFloor = searchFloorSeconds(replayed, true, stepwiseTables);
  const Seconds writeFloor = writeFloorSeconds(f.tdb.db, before.db);
  const int calculated =
      f.rows(QStringLiteral("SELECT COUNT(*) FROM Area WHERE Calculated AND ThresholdPrice > 0"));
  state.counters["areas"] = n;
  state.counters["valued"] = calculated;
  state.counters["searches"] = static_cast<double>(caught);
  state.counters["log_lines"] = static_cast<double>(f.reportLog.lines().size()) - 4;
  state.counters["s_per_area"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["tables"] = static_cast<double>(runTables);
  state.counters["floor_tables"] = static_cast<double>(floorTables);
  state.counters["stepwise_tables"] = static_cast<double>(stepwiseTables);
  state.counters["x_fewer_tables"] =
      static_cast<double>(stepwiseTables) / static_cast<double>(std::max(floorTables, 1L));
  state.counters["replay_speedup"] = stepwiseFloor.cpu / searchFloor.cpu;
  state.counters["search_floor_s"] = searchFloor.wall;
  state.counters["write_floor_s"] = writeFloor.wall;
  state.counters["floor_s"] = searchFloor.wall + writeFloor.wall;
  state.counters["x_floor"] = runSeconds.wall / (searchFloor.wall + writeFloor.wall);
  state.counters["x_floor_cpu"] = runSeconds.cpu / (searchFloor.cpu + writeFloor.cpu);
  state.counters["rss_growth_MB"] = rssAfter - rssBefore;
  state.counters["peak_growth_MB"] = peakAfter - rssBefore;
  state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_CalculateAllAreas)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(16000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_CalculateAllSeams(benchmark::State& state) {
  const int seamCount = static_cast<int>(state.range(0));
  const int perSeam = static_cast<int>(state.range(1));
  test::CalculatorFixture f;
  std::vector<int> seams{f.seam};
  for (int s = 1; s < seamCount; ++s)
    seams.push_back(f.addSeam(QStringLiteral("Seam %1").arg(s + 1), true));
  for (size_t s = 0; s < seams.size(); ++s)
    test::generateSeam(f, perSeam, seams[s], 12345u + static_cast<unsigned>(s));
  f.open();
  const double rssBefore = residentMegabytes();
  Seconds runSeconds;
  for (auto _ : state) {
    runSeconds = secondsOf([&] {
      for (const int seam : seams) {
        f.onSeam(seam);
        f.run->CalculateAllAreas();
      }
    });
  }
  const int areas = seamCount * perSeam;
  state.counters["areas"] = areas;
  state.counters["valued"] =
      f.rows(QStringLiteral("SELECT COUNT(*) FROM Area WHERE Calculated AND ThresholdPrice > 0"));
  state.counters["s_per_area"] = benchmark::Counter(
      areas, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["run_s"] = runSeconds.wall;
  state.counters["run_cpu_s"] = runSeconds.cpu;
  state.counters["rss_growth_MB"] = residentMegabytes() - rssBefore;
  state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_CalculateAllSeams)
    ->Args({20, 250})
    ->Args({200, 250})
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
