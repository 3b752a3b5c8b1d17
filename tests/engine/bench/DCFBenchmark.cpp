// Values one area in threshold-price mode, database write included: the search builds each
// trial's yearly table in memory and the run stores Area, DCFCal1 and the yearly records. And the
// threshold searches of a generated seam of 1,000 areas against the stepwise search.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include <time.h>

#include <chrono>
#include <utility>
#include <vector>

#include "engine/DCFEngineFixture.h"
#include "engine/ThresholdSearches.h"

namespace quarnel {
namespace {

// The test's area in threshold-price mode over a 20-year life, mined at half the test model's
// rate: about 200 trials and 23 yearly records.
struct Area : test::DCFArea {
  Area() {
    setSeam("NPVNotIRR", true);
    setArea("MineLife", 20);
    taxes.edit();
    taxes[QStringLiteral("StateMineral")].setAsFloat(0);  // no mineral-property tax
    taxes.post();
    mm.AnnualROMTons[0] = 500000;
    mm.AnnualCosts[0] = {400000, 100000, 300000, 500000, 50000, 150000, 6000000, 750000, 50000};
  }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counters: tables (built by one run) and stepwise_tables (the stepwise search's); floor_ms (the
// same search on in-memory numbers, measured in the same run), x_floor (a run's time over it:
// what reading the inputs and writing the results add, disk waits included) and x_floor_cpu
// (the same of processor time).
void BM_ThresholdPriceOfOneArea(benchmark::State& state) {
  Area a;
  int tables = 0;
  test::CaughtSearch caught;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = cpuNow();
  for (auto _ : state) {
    TDCFCalculation calc(a.tables(), a.mm, a.log, 1, a.taxId, 5);
    calc.CalculateDCF();
    tables = calc.Trials();
    caught = {calc.YearlyInputs(), calc.HurdleRate() / 100};
    benchmark::DoNotOptimize(calc.TrialPrice());
  }
  const double run = secondsSince(start), runCpu = cpuNow() - cpuStart;
  const auto floorStart = std::chrono::steady_clock::now();
  const double floorCpuStart = cpuNow();
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    benchmark::DoNotOptimize(test::replaySearch(caught).search.price);
  const double floor = secondsSince(floorStart), floorCpu = cpuNow() - floorCpuStart;
  state.counters["tables"] = tables;
  state.counters["stepwise_tables"] = test::replayStepwiseSearch(caught).tables;
  state.counters["years"] = a.years.recordCount();
  state.counters["price"] = a.area[QStringLiteral("ThresholdPrice")].asFloat();
  state.counters["floor_ms"] = floor * 1e3 / static_cast<double>(state.iterations());
  state.counters["x_floor"] = run / floor;
  state.counters["x_floor_cpu"] = runCpu / floorCpu;
}
BENCHMARK(BM_ThresholdPriceOfOneArea)->Unit(benchmark::kMillisecond);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) void zeroUpperHalves() { _mm256_zeroupper(); }
void clearUpperHalves() {
  if (__builtin_cpu_supports("avx")) zeroUpperHalves();
}
#else
void clearUpperHalves() {}
#endif

// Tables built each right after a field looked up by name (a string hash with the program's
// seed) against the same with the upper halves of the vector registers cleared between the two,
// in the same run. On processors with VAES and AVX-512, Qt 6.4's seeded hash leaves those halves
// in use, which doubled the cost of the table's SSE arithmetic until the table cleared them
// first. Counter x_after_lookup: the first time over the second (about 1 since).
void BM_TableAfterAFieldLookup(benchmark::State& state) {
  Area a;
  TDCFCalculation calc(a.tables(), a.mm, a.log, 1, a.taxId, 5);
  calc.CalculateDCF();
  const test::CaughtSearch caught{calc.YearlyInputs(), calc.HurdleRate() / 100};
  const QString name = QStringLiteral("Area");
  const size_t seed = QHashSeed::globalSeed();
  double afterLookup = 0, afterClear = 0;
  for (auto _ : state) {
    for (const bool clear : {false, true}) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 100; ++i) {
        benchmark::DoNotOptimize(qHash(name, seed));
        if (clear) clearUpperHalves();
        benchmark::DoNotOptimize(test::replayNpv(caught, 40.0 + i * 0.01));
      }
      (clear ? afterClear : afterLookup) += secondsSince(start);
    }
  }
  state.counters["x_after_lookup"] = afterLookup / afterClear;
  state.counters["seeded"] = seed != 0;
}
BENCHMARK(BM_TableAfterAFieldLookup)->Unit(benchmark::kMillisecond);

// The threshold searches of "Calculate All Areas" over a generated seam (the searches caught from
// one run), replayed on in-memory numbers with the engine's search. Counters: tables (built by
// all searches), stepwise_tables (the stepwise search's), x_fewer_tables; differ (searches whose
// outcome, price or kept table differ from the stepwise search's: must be 0); floor_s (building
// the same tables on their own, without a search, measured in the same run) and x_floor (the
// searches' time over it); stepwise_s and speedup (the stepwise replay's time over the search's).
void BM_ThresholdSearches(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  test::CalculatorFixture f;
  test::generateSeam(f, n);
  f.open();
  std::vector<test::CaughtSearch> searches;
  {
    const Attachment catching = test::catchSearches(f.projectData.DCFCal1T, *f.run, searches);
    f.run->CalculateAllAreas();
  }
  // The prices each search builds, for the floor.
  std::vector<std::vector<double>> prices;
  long tables = 0, stepwiseTables = 0, differ = 0;
  for (const test::CaughtSearch& c : searches) {
    test::ReplayedSearch fast = test::replaySearch(c, true);
    const test::ReplayedSearch stepwise = test::replayStepwiseSearch(c);
    tables += fast.tables;
    stepwiseTables += stepwise.tables;
    if (!test::sameSearchResult(fast.search, stepwise.search)) ++differ;
    prices.push_back(std::move(fast.prices));
  }

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (const test::CaughtSearch& c : searches)
      benchmark::DoNotOptimize(test::replaySearch(c).search.price);
  const double run = secondsSince(start) / static_cast<double>(state.iterations());

  const auto floorStart = std::chrono::steady_clock::now();
  for (benchmark::IterationCount it = 0; it < state.iterations(); ++it)
    for (size_t i = 0; i < searches.size(); ++i)
      for (const double price : prices[i])
        benchmark::DoNotOptimize(test::replayNpv(searches[i], price));
  const double floor = secondsSince(floorStart) / static_cast<double>(state.iterations());

  const auto stepwiseStart = std::chrono::steady_clock::now();
  for (benchmark::IterationCount it = 0; it < state.iterations(); ++it)
    for (const test::CaughtSearch& c : searches)
      benchmark::DoNotOptimize(test::replayStepwiseSearch(c).search.price);
  const double stepwise = secondsSince(stepwiseStart) / static_cast<double>(state.iterations());

  state.counters["areas"] = n;
  state.counters["searches"] = static_cast<double>(searches.size());
  state.counters["tables"] = static_cast<double>(tables);
  state.counters["stepwise_tables"] = static_cast<double>(stepwiseTables);
  state.counters["x_fewer_tables"] =
      static_cast<double>(stepwiseTables) / static_cast<double>(std::max(tables, 1L));
  state.counters["differ"] = static_cast<double>(differ);
  state.counters["floor_s"] = floor;
  state.counters["x_floor"] = run / floor;
  state.counters["stepwise_s"] = stepwise;
  state.counters["speedup"] = stepwise / run;
}
BENCHMARK(BM_ThresholdSearches)->Arg(1000)->Unit(benchmark::kMillisecond);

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
