// Values one area in threshold-price mode, database write included: the search builds every
// trial's yearly table in memory and the run stores Area, DCFCal1 and the yearly records.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "engine/DCFEngineFixture.h"
#include "engine/FinancialHelpers.h"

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

void BM_ThresholdPriceOfOneArea(benchmark::State& state) {
  Area a;
  int trials = 0;
  for (auto _ : state) {
    TDCFCalculation calc(a.tables(), a.mm, a.log, 1, a.taxId, 5);
    calc.CalculateDCF();
    trials = calc.Trials();
    benchmark::DoNotOptimize(calc.TrialPrice());
  }
  state.counters["trials"] = trials;
  state.counters["years"] = a.years.recordCount();
  state.counters["price"] = a.area[QStringLiteral("ThresholdPrice")].asFloat();
}
BENCHMARK(BM_ThresholdPriceOfOneArea)->Unit(benchmark::kMillisecond);

// The same search without the database: what the trials cost on their own.
void BM_ThresholdSearchInMemory(benchmark::State& state) {
  Area a;
  TDCFAreaInputs in;
  in.MMID = 1;
  in.Area = 3000;
  in.OrgTonsCoal = 27000000;
  in.Partings = 3000000;
  in.MineLife = 20;
  const TDCFAreaTons tons = ComputeAreaTons(in, a.mm, nullptr);
  TDCFYearlyInputs y;
  y.ThresholdMode = true;
  y.MineModel = a.mm;
  y.MineLifeLPU = tons.MineLifeLPU;
  y.InPlacePerYear = tons.InPlacePerYear;
  y.UnitTonsPerYear = tons.UnitTonsPerYear;
  y.UnitOM = tons.StoredOM;
  y.UnitSalesTaxItem = tons.StoredSalesTaxItem;
  y.Tax.MarketTon = 40;
  y.Schedules[0] = MakeUnitSchedule(1, 50, tons.MineLifeLPU);
  y.NumYears = y.Schedules[0].UnitYears;
  for (auto _ : state) {
    TSalvageByClass salvage{};
    const TThresholdSearch s = SearchThresholdPrice([&](double price) {
      const TDCFYearlyTable t = BuildYearlyTable(y, price, 0.1, salvage);
      const auto flow = CashFlowOf(t, SalvageTotal(salvage));
      return static_cast<double>(NpvOfValues(0.1, flow));
    });
    benchmark::DoNotOptimize(s.price);
  }
}
BENCHMARK(BM_ThresholdSearchInMemory)->Unit(benchmark::kMillisecond);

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
