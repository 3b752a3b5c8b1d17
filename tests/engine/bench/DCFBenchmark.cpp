// Values one area in threshold-price mode, database write included: the search builds every
// trial's yearly table in memory and the run stores Area, DCFCal1 and the yearly records.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "data/Schema.h"
#include "engine/DCFCalculation.h"
#include "engine/DCFReportLog.h"
#include "engine/FinancialHelpers.h"
#include "platform/Dataset.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

struct Area {
  test::TempProjectDatabase tdb;
  Table seam{QStringLiteral("SeamT"), &tdb.db, QStringLiteral("Seam")};
  Table area{QStringLiteral("AreaT"), &tdb.db, QStringLiteral("Area")};
  Table cal{QStringLiteral("DCFCal1T"), &tdb.db, QStringLiteral("DCFCal1")};
  Table years{QStringLiteral("DCFYearsT"), &tdb.db, QStringLiteral("DCFYears")};
  Table taxes{QStringLiteral("TaxesT"), &tdb.db, QStringLiteral("Taxes")};
  Table haul{QStringLiteral("HaulCostT"), &tdb.db, QStringLiteral("HaulCost")};
  Table prefs{QStringLiteral("ProjectPrefsT"), &tdb.db, QStringLiteral("ProjectPrefs")};
  Table sections{QStringLiteral("MineDataMMT"), &tdb.db, QStringLiteral("MineDataMM")};
  Table areaSmall{QStringLiteral("AreaSmall1T"), &tdb.db, QStringLiteral("AreaSmall")};
  TDCFReportLog log{areaSmall};
  TDCFMineModelResult mm;
  int taxId = 0;

  Area() {
    for (Table* t : {&seam, &area, &cal, &years, &taxes, &haul, &prefs, &sections, &areaSmall})
      t->open();
    area.setMaster(&seam, QStringLiteral("SeamID"), QStringLiteral("SeamID"));
    cal.setMaster(&area, QStringLiteral("SeamID;AreaID"), QStringLiteral("SeamID;ResID"));
    cal.setCreatesRowOnEdit(true);  // as the project module's DCFCal1T
    years.setMaster(&area, QStringLiteral("SeamID;AreaID"), QStringLiteral("SeamID;ResID"));
    seam.append();
    seam[QStringLiteral("HurdleRate")].setAsFloat(10);
    seam[QStringLiteral("NPVNotIRR")].setAsBoolean(true);
    seam.post();
    taxes.append();
    const std::pair<const char*, double> rates[] = {
        {"MarketTon", 40},   {"FedRoyalU", 8},       {"Acquistion", 0.05},    {"StateSales", 6},
        {"CountySales", 1},  {"StateServance", 3.5}, {"StateAdVel", 0.5},     {"StateFlat", 0.02},
        {"BlackLungU", 4.4}, {"MaxBlackLungU", 1.1}, {"PropReal", 50},        {"PropRealPer100", 2},
        {"PropTan", 1.5},    {"TangValueRate", 60},  {"ValueIn2Years", 0.02}, {"Value2Years", 0.1},
        {"CapStock", 0.5},   {"DepletionCoal", 10},  {"StateIncome", 6},      {"FedTax", 35}};
    for (const auto& [name, v] : rates) taxes[QString::fromLatin1(name)].setAsFloat(v);
    taxes.post();
    taxId = taxes[QStringLiteral("TaxID")].asInteger();
    sections.append();
    sections[QStringLiteral("MineTypeID")].setAsInteger(5);
    sections.post();
    area.append();
    area[QStringLiteral("Area")].setAsFloat(3000);
    area[QStringLiteral("OrgTonsCoal")].setAsFloat(27000000);
    area[QStringLiteral("Partings")].setAsFloat(3000000);
    area[QStringLiteral("MineLife")].setAsFloat(20);
    area[QStringLiteral("MMID")].setAsInteger(1);
    area.post();

    mm.MineTypeID = 5;
    auto& s = mm.SectionInputs[0];
    s = {60, 6, 250, 0.15, 1.2, 0.5, 2.0, 10, 90, 50, 500000, 1800, 2500};
    mm.AnnualROMTons[0] = 500000;
    mm.AnnualCosts[0] = {400000, 100000, 300000, 500000, 50000, 150000, 6000000, 750000, 50000};
    mm.CapitalByLife[0] = {2e6, 3e6, 4e6, 5e6, 1e6, 5e5, 2e6};
    mm.TangibleCapitalByLife[0] = {1e6, 1.5e6, 2e6, 2.5e6};
    mm.TotalRealPropertyCapital = 2e6;
  }

  TDCFTables tables() {
    TDCFTables t;
    t.Area = &area;
    t.Seam = &seam;
    t.DCFCal1 = &cal;
    t.DCFYears = &years;
    t.Taxes = &taxes;
    t.ProjectPrefs = &prefs;
    t.MineDataMM = &sections;
    t.FindTaxTable = [this](int id) { return taxes.locate(QStringLiteral("TaxID"), {id}); };
    t.FindHaulCostTable = [this](int id) { return haul.locate(QStringLiteral("HaulID"), {id}); };
    return t;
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
