#include "engine/DCFCalculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseTables.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "engine/DCFEngineFixture.h"
#include "engine/DCFReportLog.h"
#include "engine/FinancialHelpers.h"
#include "engine/MineModelCalculation.h"
#include "engine/ThresholdSearches.h"
#include "platform/Dataset.h"
#include "platform/Prompt.h"

namespace quarnel {
namespace {

// --- pure pieces -----------------------------------------------------------------------------

TEST(DCFScheduleTest, NumberOfYearsAndEndYearFromTheRamp) {
  struct Case {
    double start;
    int percent;
    double life;
    int startYear, endYear;
    double fraction;
  };
  const Case cases[] = {
      {1, 100, 20, 1, 21, 0},   // a full first year: 21 records
      {1, 50, 20, 1, 22, 0.5},  // a partial first year adds a partial last year
      {2.9, 100, 5, 2, 7, 0},   // 2.9 years count as 2 pre-production years
      {0.5, 75, 10, 0, 11, 0.75}, {1, 100, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    const TUnitSchedule s = MakeUnitSchedule(c.start, c.percent, c.life);
    EXPECT_EQ(s.StartYear, c.startYear) << c.start;
    EXPECT_EQ(s.EndYear, c.endYear) << c.start << " " << c.percent;
    EXPECT_EQ(s.UnitYears, c.endYear);
    EXPECT_DOUBLE_EQ(s.FirstYearFraction, c.fraction);
    const int span = c.endYear - c.startYear;
    EXPECT_DOUBLE_EQ(s.RealPropertyShare, span > 0 ? 1.0 / span : 0);
  }
}

// A single-unit model with round figures; tests change what they look at.
TDCFYearlyInputs singleUnit(double life, int percent, double start = 1) {
  TDCFYearlyInputs in;
  in.MineModel.MineTypeID = 5;
  auto& s = in.MineModel.SectionInputs[0];
  s.MineableRR = 50;
  s.CoalRecoverWash = 90;
  s.PartingRecoverWash = 10;
  in.UnitTonsPerYear[0] = {1000, 100, 50, 1150};
  in.UnitOM[0] = 10;
  in.MineLifeLPU = life;
  in.InPlacePerYear = 2000;
  in.Schedules[0] = MakeUnitSchedule(start, percent, life);
  in.NumYears = in.Schedules[0].UnitYears;
  return in;
}

TEST(DCFScheduleTest, RampProducesPartialFirstAndLastYears) {
  TSalvageByClass salvage{};
  TDCFYearlyInputs in = singleUnit(3, 40);
  in.MineModel.CapitalByLife[0] = {300, 0, 0, 0, 0, 300000, 0};
  const TDCFYearlyTable t = BuildYearlyTable(in, 30, 0, salvage);
  ASSERT_EQ(t.Years.size(), 5u);
  const double expectedPercent[] = {0, 40, 100, 100, 60};
  double cum = 0;
  for (int i = 0; i < 5; ++i) {
    const TDCFYear& y = t.Years[size_t(i)];
    const double p = expectedPercent[i];
    EXPECT_EQ(y.Year, i + 1);
    EXPECT_NEAR(y.CROM[0], 1000 * p / 100, 1e-9) << "year " << i + 1;
    EXPECT_NEAR(y.CMkt[0], 1000 * 90 * p / 10000, 1e-9);
    EXPECT_NEAR(y.DMkt[0], 50 * 10 * p / 10000, 1e-9);  // dilution at the parting recovery
    EXPECT_NEAR(y.OMROM[0], 10 * 1150 * p / 100, 1e-9);
    cum += y.CROM[0] / 0.5;
    EXPECT_NEAR(y.CumInSitu, cum, 1e-9);
  }
  // The 30-year factors differ between full and partial years in their last digits.
  EXPECT_NEAR(t.Years[2].Dep[5][0], 10000.00002, 1e-7);
  EXPECT_NEAR(t.Years[1].Dep[5][0] / 0.4, 10000.000002, 1e-7);
  TDCFYearlyInputs half = singleUnit(3, 50);
  half.MineModel.CapitalByLife[0][5] = 300000;
  TSalvageByClass s2{};
  EXPECT_NEAR(BuildYearlyTable(half, 30, 0, s2).Years[1].Dep[5][0], 5000.000001, 1e-8);
  // Real-property depreciation only in StartYear < Year <= EndYear.
  EXPECT_EQ(t.Years[0].DepreciateRealProp[0], 0);
}

TEST(DCFScheduleTest, FullRampWithLaterStart) {
  TSalvageByClass salvage{};
  TDCFYearlyInputs in = singleUnit(3, 100, 2);
  in.NumYears = 7;
  const TDCFYearlyTable t = BuildYearlyTable(in, 30, 0, salvage);
  const double expected[] = {0, 0, 1000, 1000, 1000, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t.Years[size_t(i)].CROM[0], expected[i]) << i + 1;
}

TEST(DCFCapitalTest, ClassesBoughtAgainAndSalvage) {
  TDCFYearlyInputs in = singleUnit(10, 100);
  in.MineModel.CapitalByLife[0] = {3000, 5000, 0, 0, 0, 30000, 7000};
  TSalvageByClass salvage{};
  const TDCFYearlyTable t = BuildYearlyTable(in, 30, 0, salvage);
  ASSERT_EQ(t.Years.size(), 11u);
  for (int y = 1; y <= 11; ++y) {
    const TDCFYear& r = t.Years[size_t(y - 1)];
    const bool bought3 = y == 1 || y == 4 || y == 7 || y == 10;
    EXPECT_EQ(r.Cap[0][0], bought3 ? 3000 : 0) << "3-year class, year " << y;
    EXPECT_EQ(r.Cap[1][0], y == 1 || y == 6 ? 5000 : 0) << "5-year class, year " << y;
    EXPECT_EQ(r.Cap[5][0], y == 1 ? 30000 : 0);
    EXPECT_EQ(r.CapRealProp[0], y == 1 ? 7000 : 0);
  }
  EXPECT_NEAR(salvage[0][0], 2.0 / 3 * 3000, 1e-9);  // year 10: trunc(3 - 1) / 3
  EXPECT_EQ(salvage[0][1], 0);                       // year 6: trunc(5 - 5) / 5
  EXPECT_NEAR(salvage[0][5], 20.0 / 30 * 30000, 1e-9);
  EXPECT_NEAR(SalvageTotal(salvage), 2000 + 20000, 1e-9);
  // Every unit starting in year 1 pays its seven capital figures in year 1's outlay.
  EXPECT_EQ(t.Years[0].CapOutLay, 3000 + 5000 + 30000 + 7000);

  // A partial first year takes its fraction off the salvage years.
  TDCFYearlyInputs half = singleUnit(10, 50);
  half.MineModel.CapitalByLife[0][5] = 30000;
  TSalvageByClass s2{};
  BuildYearlyTable(half, 30, 0, s2);
  EXPECT_NEAR(s2[0][5], 19.0 / 30 * 30000, 1e-9);
  // Several units: unit 1 keeps one more year of its salvage.
  half.MineModel.MultiSection = true;
  TSalvageByClass s3{};
  BuildYearlyTable(half, 30, 0, s3);
  EXPECT_NEAR(s3[0][5], 20.0 / 30 * 30000, 1e-9);
}

TEST(DCFCapitalTest, LateStartBuysBeforeItsStartAndCarriesYearOne) {
  TDCFYearlyInputs in = singleUnit(6, 100, 4);
  in.MineModel.CapitalByLife[0] = {3000, 0, 0, 0, 0, 0, 7000};
  TSalvageByClass salvage{};
  TDCFYearlyTable t = BuildYearlyTable(in, 30, 0, salvage);
  // Year 1 lies 3 years before the start: a replacement year of the 3-year class.
  EXPECT_EQ(t.Years[0].Cap[0][0], 3000);
  EXPECT_EQ(t.Years[3].Cap[0][0], 3000);
  EXPECT_EQ(t.Years[3].CapRealProp[0], 7000);
  EXPECT_EQ(t.Years[0].CapOutLay, 0);  // no unit starts in year 1

  // Year 1's outlay and acquisition costs are carried into year 2 with interest.
  TDCFYearlyInputs early = singleUnit(6, 100, 1);
  early.MineModel.CapitalByLife[0] = {3000, 0, 0, 0, 0, 0, 7000};
  early.MineModel.SectionInputs[0].CISExploreResCost = 100;
  early.Tax.Acquistion = 0.5;
  TSalvageByClass s2{};
  t = BuildYearlyTable(early, 30, 0.10, s2);
  EXPECT_EQ(t.Years[0].CapOutLay, 10000);
  EXPECT_NEAR(t.Years[1].CapOutLay, 11000, 1e-9);
  const double acq = 0.5 * 1000 * 6 / 0.5;
  EXPECT_NEAR(t.Years[0].AcqCostPreDev, acq + 100, 1e-9);
  EXPECT_NEAR(t.Years[1].AcqCostPreDev, 1.21 * (acq + 100), 1e-6);
  EXPECT_EQ(t.Years[1].DevelopCarried, 100);
  EXPECT_EQ(t.AfterTaxIncomeByYear[1], 0);
  EXPECT_EQ(t.Years[0].TotalOperatingCost, 0);  // year 1 has no income figures
}

TEST(DCFTaxTest, TangibleSharesCycle) {
  // 3-year class: 1, 0.6666667, 0.3333334, then 1 again; 10-year: tenths down to 0.1.
  struct Case {
    int cls;
    std::vector<double> shares;
  };
  const Case cases[] = {
      {0, {1, 0.6666667, 0.3333334, 1, 0.6666667}},
      {1, {1, 0.8, 0.6, 0.4, 0.2, 1}},
      {2, {1, 6 / 7.0, 5 / 7.0, 4 / 7.0, 3 / 7.0, 2 / 7.0, 1 / 7.0, 1}},
      {3, {1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 1}},
  };
  for (const Case& c : cases) {
    double share = 1;
    for (size_t i = 0; i < c.shares.size(); ++i) {
      EXPECT_NEAR(share, c.shares[i], 2e-7) << "class " << c.cls << " year " << i + 1;
      share = NextTangibleShare(c.cls, share);
    }
  }
}

TEST(DCFTaxTest, TangibleAndRealPropertyTaxInTheTable) {
  TDCFYearlyInputs in = singleUnit(4, 100);
  in.MineModel.TangibleCapitalByLife[0] = {300000, 0, 0, 0};
  in.MineModel.TotalRealPropertyCapital = 1000000;
  in.Tax.PropTan = 2;
  in.Tax.TangValueRate = 50;  // rate 1 per 100 dollars
  in.Tax.PropReal = 50;
  in.Tax.PropRealPer100 = 2;
  TSalvageByClass salvage{};
  const TDCFYearlyTable t = BuildYearlyTable(in, 30, 0, salvage);
  ASSERT_EQ(t.Years.size(), 5u);
  const double tangible[] = {0, 3000, 2000.0001, 1000.0002, 3000};
  const double real[] = {0, 1, 0.75, 0.5, 0.25};  // decrement 1 / 4 from year 2
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(t.Years[size_t(i)].TangPropTax, tangible[i], 1e-3) << "year " << i + 1;
    EXPECT_NEAR(t.Years[size_t(i)].RealPropTax, 2 * (0.5 * 1000000) * real[i] / 100, 1e-6);
  }

  // Two units: unit 1 pays half of this year's tax and half of last year's.
  TDCFYearlyInputs two = in;
  two.UnitCode = 1;
  two.Schedules[1] = MakeUnitSchedule(3, 100, 4);  // unit 2 produces from year 4 on
  two.NumYears = 7;
  TSalvageByClass s2{};
  const TDCFYearlyTable t2 = BuildYearlyTable(two, 30, 0, s2);
  EXPECT_NEAR(t2.Years[1].TangPropTax, 1500, 1e-3);
  EXPECT_NEAR(t2.Years[2].TangPropTax, 1000.00005 + 1500, 1e-3);
  EXPECT_NEAR(t2.Years[3].TangPropTax, 500.0001 + 1000.00005, 1e-3);
}

TEST(DCFTaxTest, DepletionChainAndItsLimits) {
  struct Case {
    double depletion, income, basis;
    double deduc, excess, reduced, credit, taxBasis;
  };
  const Case cases[] = {
      {1000, 1500, 250, 750, 500, 650, 650, 850},  // limited to half the income
      {1000, 1500, 2000, 750, 0, 750, 750, 750},   // within the basis: no excess
      {300, 1500, 100, 300, 200, 260, 260, 1240},  // below the limit
      {1000, -500, 0, 0, 0, 0, 0, 0},              // a loss: no depletion, no tax
      {-100, 1500, 0, 0, 0, 0, 0, 1500},           // negative depletion counts as none
  };
  for (const Case& c : cases) {
    const TDCFIncomeTaxes t = ComputeIncomeTaxes(c.depletion, c.income, c.basis, 5, 34);
    EXPECT_DOUBLE_EQ(t.PerDepDeduc, c.deduc) << c.depletion << " " << c.income;
    EXPECT_DOUBLE_EQ(t.Excess, c.excess);
    EXPECT_DOUBLE_EQ(t.PerDepDucRed, c.reduced);
    EXPECT_DOUBLE_EQ(t.NetDepCredit, c.credit);
    EXPECT_DOUBLE_EQ(t.TaxIncomeBasis, c.taxBasis);
  }
  const TDCFIncomeTaxes t = ComputeIncomeTaxes(0, 1000, 0, 5, 34);
  EXPECT_DOUBLE_EQ(t.StateIncomeTax, 50);
  EXPECT_DOUBLE_EQ(t.FedTaxIncome, 950);
  EXPECT_DOUBLE_EQ(t.FedTax, 323);
}

TEST(DCFTaxTest, FiveYearAverageIncome) {
  std::array<double, 101> byYear{};
  for (int y = 1; y <= 10; ++y) byYear[size_t(y)] = y * 100;
  EXPECT_DOUBLE_EQ(Get5YearAvgIncome(byYear, 1), 100);
  EXPECT_DOUBLE_EQ(Get5YearAvgIncome(byYear, 3), 200);
  EXPECT_DOUBLE_EQ(Get5YearAvgIncome(byYear, 7), 500);  // years 3 to 7
}

TEST(DCFSearchTest, SearchRules) {
  std::vector<double> calls;
  auto linear = [&](double a, double b) {
    return [&calls, a, b](double p) {
      calls.push_back(p);
      return a * p + b;
    };
  };
  // Within 1 of zero at 12.0: accepted at once.
  TThresholdSearch s = SearchThresholdPriceStepwise(linear(0, 0.6));
  EXPECT_EQ(s.outcome, TThresholdSearch::Outcome::Accepted);
  EXPECT_EQ(s.price, 12.0);
  EXPECT_EQ(s.trials, 1);

  // +3 at 5.0, -2 at 4.0: the nearer crossing steps back to 5.0 and the next phase goes up.
  calls.clear();
  s = SearchThresholdPriceStepwise(linear(5, -22));
  ASSERT_GT(calls.size(), 11u);
  EXPECT_DOUBLE_EQ(calls[8], 4.0);
  EXPECT_NEAR(calls[9], 5.1, 1e-12);
  EXPECT_EQ(s.outcome, TThresholdSearch::Outcome::Searched);
  // The rules end 0.0011 below the root 4.4: the fourth phase steps back to 4.399, and the
  // fifth takes its direction from the NPV of 4.400, one step down.
  EXPECT_NEAR(s.price, 4.3989, 1e-9);

  // An NPV of exactly 0 does not end a phase.
  calls.clear();
  SearchThresholdPriceStepwise(linear(1, -10));
  EXPECT_DOUBLE_EQ(calls[2], 10.0);
  EXPECT_DOUBLE_EQ(calls[3], 9.0);
}

TEST(DCFSearchTest, EveryPhaseHasTheTrialLimit) {
  // Never crossing in the first phase: the 1001st trial ends the search.
  int n = 0;
  TThresholdSearch s = SearchThresholdPriceStepwise([&](double) {
    ++n;
    return -5.0;
  });
  EXPECT_EQ(s.outcome, TThresholdSearch::Outcome::TrialLimit);
  EXPECT_EQ(n, 1 + 1001);
  // An NPV that turns positive once and then never negative again used to loop for ever in
  // the second phase.
  n = 0;
  s = SearchThresholdPriceStepwise([&](double) { return ++n == 1 ? -5.0 : 5.0; }, 50);
  EXPECT_EQ(s.outcome, TThresholdSearch::Outcome::TrialLimit);
  EXPECT_EQ(n, 1 + 1 + 51);
}

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

// The bracketing search ends as the stepwise one: outcome, price and the last trial (whose table
// the run keeps), over NPVs given as functions of the price, some of which it cannot bracket.
TEST(DCFSearchTest, BracketingEndsAsTheStepwiseSearch) {
  using Npv = std::function<double(double)>;
  using enum TThresholdSearch::Outcome;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto line = [](double slope, double root) -> Npv {
    return [=](double p) { return slope * (p - root); };
  };
  auto except = [](Npv f, double at, double v) -> Npv {
    return [=](double p) { return p == at ? v : f(p); };
  };
  const struct Case {
    const char* name;
    Npv npv;
    std::function<bool(double)> leavesMessage;  // a trial the quiet one cannot make
    bool stepwise;                              // the search must go stepwise
    TThresholdSearch::Outcome outcome;
    int maxTrials;  // 0: as many as the stepwise search
  } cases[] = {
      {"accepted at 12.0", [](double) { return 0.6; }, {}, false, Accepted, 1},
      {"root above 12.0", line(1e5, 36.2937), {}, false, Searched, 40},
      {"root below 12.0, stepping back", line(5, 4.4), {}, false, Searched, 40},
      {"NPV 0 on a stepped price", line(1, 10), {}, false, Searched, 40},
      {"kinked",
       [](double p) { return p < 40 ? p - 40 : 1e6 * (p - 40); },
       {},
       false,
       Searched,
       40},
      {"crossing at trial 1000", line(1, 1011.5), {}, false, Searched, 45},
      {"crossing at trial 1001, nearer 0", line(1, 1012.7), {}, false, TrialLimit, 22},
      {"crossing at trial 1001, farther from 0", line(1, 1012.3), {}, false, TrialLimit, 22},
      {"crossing beyond trial 1001", line(1, 5000), {}, false, TrialLimit, 12},
      {"never crossing going down", line(1, -5000), {}, false, TrialLimit, 12},
      {"NPV falling", line(-1, 30), {}, true, TrialLimit, 0},
      {"NPV flat", [](double) { return -5.0; }, {}, true, TrialLimit, 0},
      {"no number at 12.0", [nan](double) { return nan; }, {}, true, TrialLimit, 0},
      {"no number next to the crossing", except(line(1, 36.5), 36, nan), {}, true, Searched, 0},
      // Up from 12.0 the gallop tries 13, 15, 19, 27 and 43, the stepwise search every price
      // up to 37.
      {"a dip the gallop sees", except(line(1, 36.29), 43, -100), {}, true, Searched, 0},
      {"the failure value on the way",
       except(line(1, 36.29), 19, kDCFFailure),
       {},
       true,
       Searched,
       0},
      {"a message on the gallop's way", line(1, 36.29), [](double p) { return p == 43; }, true,
       Searched, 0},
      {"a message at every trial", line(1, 36.29), [](double) { return true; }, true, Searched, 0},
      {"a message at the crossing", line(1, 36.29), [](double p) { return p == 37; }, true,
       Searched, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> stepwiseTrials, loudTrials;
    const TThresholdSearch expected = SearchThresholdPriceStepwise([&](double p) {
      stepwiseTrials.push_back(p);
      return c.npv(p);
    });
    const TThresholdSearch s = SearchThresholdPrice(
        [&](double p) -> std::optional<double> {
          if (c.leavesMessage && c.leavesMessage(p)) return std::nullopt;
          return c.npv(p);
        },
        [&](double p) {
          loudTrials.push_back(p);
          return c.npv(p);
        });
    EXPECT_EQ(expected.outcome, c.outcome);
    EXPECT_EQ(s.outcome, expected.outcome);
    EXPECT_EQ(bitsOf(s.price), bitsOf(expected.price)) << s.price << " " << expected.price;
    EXPECT_EQ(bitsOf(s.lastTrial), bitsOf(stepwiseTrials.back()));
    EXPECT_EQ(bitsOf(expected.lastTrial), bitsOf(stepwiseTrials.back()));
    EXPECT_EQ(s.stepwise, c.stepwise);
    if (c.maxTrials) {
      EXPECT_LE(s.trials, c.maxTrials);
    }
    // A trial that leaves a message is made as the stepwise search makes it, in its order, and
    // no trial it does not make.
    size_t at = 0;
    for (const double p : loudTrials) {
      while (at < stepwiseTrials.size() && bitsOf(stepwiseTrials[at]) != bitsOf(p)) ++at;
      ASSERT_LT(at++, stepwiseTrials.size()) << "a trial the stepwise search does not make: " << p;
    }
    if (c.leavesMessage) {
      const auto loud = std::count_if(loudTrials.begin(), loudTrials.end(), c.leavesMessage);
      EXPECT_EQ(loud, std::count_if(stepwiseTrials.begin(), stepwiseTrials.end(), c.leavesMessage));
    }
  }
}

// Yearly inputs of generated one-section areas, the test model's figures scaled and the tax
// zone's rates varied; every eighth area pays a severance tax of 150% of the price, so its NPV
// falls as the price rises.
TEST(DCFSearchTest, GeneratedAreasEndAsWithTheStepwiseSearch) {
  unsigned seed = 2024;
  auto next = [&seed](double lo, double hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + (hi - lo) * static_cast<double>((seed >> 8) % 100000) / 100000.0;
  };
  int areas = 0, falling = 0, differ = 0;
  long tables = 0, stepwiseTables = 0;  // of the areas whose NPV rises
  for (int i = 0; i < 240; ++i) {
    TDCFMineModelResult mm = test::oneSection();
    mm.AnnualROMTons[0] = next(2e5, 3e6);
    auto& cost = mm.AnnualCosts[0];
    for (double* v : {&cost.FuelAndLubes, &cost.Explosives, &cost.OperatingSupplies,
                      &cost.RepairParts, &cost.AllRentals, &cost.GeneralExpenses,
                      &cost.DirectCostRaw, &cost.Overhead, &cost.PropertyInsurance})
      *v *= next(0.2, 3);
    for (double& v : mm.CapitalByLife[0]) v *= next(0.1, 5);
    mm.SectionInputs[0].MineableRR = next(40, 95);
    TDCFAreaInputs in;
    in.MMID = 1;
    in.MineLife = next(5, 40);
    in.OrgTonsCoal = mm.AnnualROMTons[0] * in.MineLife * next(1.5, 5);
    in.Area = in.OrgTonsCoal / next(6000, 12000);
    in.Partings = in.OrgTonsCoal * next(0, 0.2);
    const TDCFAreaTons tons = ComputeAreaTons(in, mm, nullptr);
    test::CaughtSearch c;
    TDCFYearlyInputs& y = c.inputs;
    y.ThresholdMode = true;
    y.MineModel = mm;
    y.MineLifeLPU = tons.MineLifeLPU;
    y.InPlacePerYear = tons.InPlacePerYear;
    y.UnitTonsPerYear = tons.UnitTonsPerYear;
    y.UnitOM = tons.StoredOM;
    y.UnitSalesTaxItem = tons.StoredSalesTaxItem;
    y.Tax.FedRoyalU = next(0, 10);
    y.Tax.Acquistion = next(0.01, 1);
    y.Tax.StateServance = i % 8 == 7 ? 150 : next(0, 8);
    y.Tax.StateAdVel = next(0, 2);
    y.Tax.BlackLungU = 4.4;
    y.Tax.MaxBlackLungU = next(0.5, 2);
    y.Tax.PropReal = 50;
    y.Tax.PropRealPer100 = 2;
    y.Tax.ValueIn2Years = next(0, 2);
    y.Tax.DepletionCoal = next(0, 15);
    y.Tax.StateIncome = next(0, 9);
    y.Tax.FedTax = next(0, 35);
    y.Schedules[0] = MakeUnitSchedule(std::floor(next(1, 3.99)), static_cast<int>(next(25, 100)),
                                      tons.MineLifeLPU);
    y.NumYears = y.Schedules[0].UnitYears;
    c.carry = next(0, 0.25);
    if (tons.LMUCount == 0 || y.NumYears >= 100) continue;
    ++areas;
    const test::ReplayedSearch fast = test::replaySearch(c);
    const test::ReplayedSearch stepwise = test::replayStepwiseSearch(c);
    if (!test::sameSearchResult(fast.search, stepwise.search)) {
      ++differ;
      ADD_FAILURE() << "area " << i << ": " << fast.search.price << " for "
                    << stepwise.search.price;
    }
    if (i % 8 == 7) {
      ++falling;
      EXPECT_TRUE(fast.search.stepwise) << "area " << i;
    } else {
      tables += fast.tables;
      stepwiseTables += stepwise.tables;
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GE(areas, 200);
  EXPECT_GE(falling, 25);
  std::printf("%d generated areas, %d with NPV falling; the others %ld tables, stepwise %ld\n",
              areas, falling, tables, stepwiseTables);
  EXPECT_LT(tables * 4, stepwiseTables);
}

// --- area tons and the logical production unit ----------------------------------------------

using test::oneSection;

TEST(DCFAreaTonsTest, ThicknessAndRunOfMineFactor) {
  TDCFMineModelResult mm = oneSection();
  mm.SectionInputs[0].PartDensity = 2500;
  TDCFAreaInputs a;
  a.MMID = 1;
  a.Area = 1000;
  a.OrgTonsCoal = 9000000;
  a.Partings = 1000 * 2500 * 2;  // 24 inches of parting
  a.MineLife = 10;
  const TDCFAreaTons t = ComputeAreaTons(a, mm, nullptr);
  EXPECT_DOUBLE_EQ(t.AveThickCoal, 5);
  EXPECT_DOUBLE_EQ(t.AveThickParting, 24);
  EXPECT_DOUBLE_EQ(t.ROMFact[0], 5 * 1800 + 0.5 * 2500 + 2 * 2500);
  EXPECT_DOUBLE_EQ(t.MineHieght, 60 + 24 + 6);
  // Zero area: thicknesses 0, no error.
  a.Area = 0;
  EXPECT_EQ(ComputeAreaTons(a, mm, nullptr).AveThickCoal, 0);
  // No model: only the thicknesses; the stored unit tons are used as they are.
  a.Area = 1000;
  a.MMID = 0;
  a.StoredUnitTons[0] = {600, 0, 0};
  const TDCFAreaTons noModel = ComputeAreaTons(a, mm, nullptr);
  EXPECT_FALSE(noModel.UnitsWritten);
  EXPECT_EQ(noModel.UnitTonsPerYear[0][kCoal], 600);
}

TEST(DCFAreaTonsTest, StandardAndFractionalUnits) {
  // A model consuming 1,000,000 tons of coal in place per year (600,000 at 60%).
  TDCFMineModelResult mm = oneSection();
  TDCFAreaInputs a;
  a.MMID = 0;
  a.Area = 1000;
  a.StoredUnitTons[0] = {600000, 0, 0};
  a.MineLife = 20;
  struct Case {
    double quotient;
    bool fractional;
    double count, life, q;
    bool ok;
  };
  const Case cases[] = {
      {2.5, false, 2, 20, 2.5, true},
      {2.5, true, 1, 30, 2.5 * 20 / 30, true},  // 10 more years from the half LPU
      {0.25, true, 1, 5, 1, true},
      {2.04, true, 0, 0, 0, false},  // the fraction holds less than a year of coal
      {0.7, false, 0, 20, 0.7, true},
  };
  for (const Case& c : cases) {
    a.OrgTonsCoal = c.quotient * 20 * 1000000;
    a.UseFractionalLMU = c.fractional;
    const TDCFAreaTons t = ComputeAreaTons(a, mm, nullptr);
    EXPECT_NEAR(t.LMUQuotient, c.quotient, 1e-12);
    EXPECT_EQ(t.LMUCount, c.count) << c.quotient << (c.fractional ? " fractional" : "");
    EXPECT_EQ(t.MineLifeLPU, c.life);
    EXPECT_NEAR(t.FractionalQuotient, c.q, 1e-12);
    EXPECT_EQ(t.LMUOk, c.ok);
    const bool tooSmall =
        !t.Notices.empty() && t.Notices.back() == TDCFAreaTons::Notice::FractionTooSmall;
    EXPECT_EQ(tooSmall, !c.ok);
  }
  // Mine life 0.4 rounds to 0: noticed, and no LPU.
  a.MineLife = 0.4;
  a.UseFractionalLMU = false;
  const TDCFAreaTons t = ComputeAreaTons(a, mm, nullptr);
  ASSERT_EQ(t.Notices.size(), 1u);
  EXPECT_EQ(t.Notices[0], TDCFAreaTons::Notice::MineLifeZero);
  EXPECT_EQ(t.LMUQuotient, 0);
}

TEST(DCFAreaTonsTest, DebugFiguresReplaceTheFirstTwoUnits) {
  TDCFMineModelResult mm = oneSection();
  mm.SectionClass = 2;
  TDCFDebugFigures d;
  d.EOMLW = 11;
  d.EOMCM = 22;
  d.STLW = 33;
  d.STCM = 44;
  d.Y3CM = 1;
  d.Y3LW = 2;
  d.TotRealProp = 9;
  TDCFAreaInputs a;
  a.MMID = 1;
  a.Area = 1000;
  a.OrgTonsCoal = 9e6;
  a.MineLife = 10;
  const TDCFAreaTons t = ComputeAreaTons(a, mm, &d);
  EXPECT_EQ(t.StoredOM[0], 11);
  EXPECT_EQ(t.StoredOM[1], 22);
  EXPECT_EQ(t.StoredOM[2], t.UnitOMPerTon[2]);  // unit 3 is never replaced
  EXPECT_EQ(t.StoredSalesTaxItem[0], 33);
  EXPECT_EQ(t.StoredSalesTaxItem[1], 44);
  ApplyDebugCapital(mm, d);
  EXPECT_EQ(mm.CapitalByLife[0][0], 1);    // unit 1 from the CM figures
  EXPECT_EQ(mm.CapitalByLife[1][0], 2);    // unit 2 from the LW figures
  EXPECT_EQ(mm.CapitalByLife[0][4], 1e6);  // the 20- and 30-year classes stay
  EXPECT_EQ(mm.TotalRealPropertyCapital, 9);
}

// --- the engine on a database ------------------------------------------------------------------

// Figures printed by tests/engine/dcf_reference.py for the area below.
constexpr double kReferenceIrr = 18.0731950437;
constexpr double kReferenceIrrFromStored5 = 18.7057733555;
constexpr double kReferenceThreshold = 36.293700;

class DCFEngineTest : public ::testing::Test, public test::DCFArea {};

TEST_F(DCFEngineTest, RateOfReturnMatchesTheIndependentDerivation) {
  setRamp(5, 1, 50);
  ScriptedPrompt prompt;
  run();
  EXPECT_NEAR(areaF("IRR"), kReferenceIrr, 1e-4);
  EXPECT_TRUE(areaB("Calculated"));
  EXPECT_TRUE(areaB("LMUOk"));
  EXPECT_EQ(areaF("MarketPrice"), 40);
  EXPECT_EQ(areaF("HurdleRate"), 0);
  EXPECT_EQ(areaF("ThresholdPrice"), 0);
  EXPECT_EQ(years.recordCount(), 12);
  EXPECT_NEAR(cal[QStringLiteral("NumLMU")].asFloat(), 2.025, 1e-12);
  EXPECT_EQ(cal[QStringLiteral("YearlyHoursWorked")].asFloat(), 250000);
  EXPECT_GT(cal[QStringLiteral("Salvage")].asFloat(), 0);
  // The stored years are in Year order and carry their after-tax income.
  years.first();
  EXPECT_EQ(years[QStringLiteral("Year")].asInteger(), 1);
  EXPECT_EQ(years[QStringLiteral("AfterTaxIncome")].asFloat(), 0);
  years.next();
  EXPECT_LT(years[QStringLiteral("AfterTaxIncome")].asFloat(), 0);  // year 2 pays the outlay
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
}

TEST_F(DCFEngineTest, StoredFailureValueDoesNotSeedTheFirstPass) {
  setRamp(5, 1, 50);
  // A stored -9999 used to carry year 1 at a factor of -98.99 and fail again for ever.
  setArea("IRR", kDCFFailure);
  setArea("Calculated", false);
  run();
  EXPECT_NEAR(areaF("IRR"), kReferenceIrr, 1e-4);
  EXPECT_TRUE(areaB("Calculated"));
  // A valid stored rate is still the first pass's carry rate.
  setArea("IRR", 5.0);
  run();
  EXPECT_NEAR(areaF("IRR"), kReferenceIrrFromStored5, 1e-4);
}

TEST_F(DCFEngineTest, ThresholdPriceMatchesTheIndependentDerivation) {
  setRamp(5, 1, 50);
  setSeam("NPVNotIRR", true);
  setArea("IRR", 12.5);
  run();
  EXPECT_NEAR(areaF("ThresholdPrice"), kReferenceThreshold, 0.0002);
  EXPECT_TRUE(areaB("Calculated"));
  EXPECT_EQ(areaF("HurdleRate"), 10);
  EXPECT_EQ(areaF("IRR"), 0);
  EXPECT_EQ(areaF("MarketPrice"), 0);
  // After a search the table has an extra first year holding only the moved costs.
  ASSERT_EQ(years.recordCount(), 13);
  years.first();
  EXPECT_EQ(years[QStringLiteral("Year")].asInteger(), 1);
  EXPECT_EQ(years[QStringLiteral("Exploration")].asFloat(), 500000);
  EXPECT_GT(years[QStringLiteral("AcqCost")].asFloat(), 0);
  EXPECT_TRUE(years[QStringLiteral("CapOutLay")].isNull());
  years.next();
  EXPECT_EQ(years[QStringLiteral("Year")].asInteger(), 2);
  EXPECT_EQ(years[QStringLiteral("Exploration")].asFloat(), 0);
  EXPECT_GT(years[QStringLiteral("CapOutLay")].asFloat(), 0);  // stays with the former year 1
}

TEST_F(DCFEngineTest, ThresholdModeWithoutAWholeUnit) {
  setRamp(5, 1, 50);
  setSeam("NPVNotIRR", true);
  setArea("OrgTonsCoal", 9000000);  // 0.675 LPU
  setArea("Area", 1000);
  run();
  EXPECT_TRUE(areaB("Calculated"));
  EXPECT_FALSE(areaB("LMUOk"));
  EXPECT_EQ(areaF("ThresholdPrice"), 0);
  EXPECT_EQ(years.recordCount(), 0);
  EXPECT_FALSE(cal[QStringLiteral("Salvage")].isNull());
}

TEST_F(DCFEngineTest, HundredYearsMarksTheAreaFailed) {
  setRamp(5, 95, 50);  // 95 + 10 + 1 years
  setArea("Calculated", true);
  setArea("IRR", 14.2);
  log.StartLog();
  run();
  EXPECT_EQ(areaF("IRR"), kDCFFailure);
  EXPECT_FALSE(areaB("Calculated"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].Message,
            QStringLiteral("ERROR -- Fractional LPU could not be calculated.  Needed 106 years "
                           "to mine all coal"));
  EXPECT_EQ(areaSmall.recordCount(), 1);
  EXPECT_EQ(areaSmall[QStringLiteral("Geo_Location")].asString(), QStringLiteral("37.1N 81.5W"));

  // In a single run the box says so, and threshold mode marks the price.
  log.StopLog();
  setSeam("NPVNotIRR", true);
  setArea("Calculated", true);
  setArea("ThresholdPrice", 31.5);
  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Warning, QStringLiteral("years to mine all coal for this area"));
  run();
  EXPECT_EQ(areaF("ThresholdPrice"), kDCFFailure);
  EXPECT_FALSE(areaB("Calculated"));
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
}

TEST_F(DCFEngineTest, SearchThatNeverCrossesEndsWithREP27) {
  setRamp(5, 1, 50);
  setSeam("NPVNotIRR", true);
  setSeam("HurdleRate", -100);  // no NPV can be computed: every trial counts as negative
  setArea("Calculated", true);
  setArea("ThresholdPrice", 31.5);
  log.StartLog();
  run();
  EXPECT_EQ(areaF("ThresholdPrice"), kDCFFailure);
  EXPECT_FALSE(areaB("Calculated"));
  // One NPV message for the run, then REP27.
  EXPECT_EQ(logMessages(),
            QStringList({QStringLiteral("Error in Calculating NPV"), QString::fromLatin1(kREP27)}));
}

// What the engine stores after its search, against the stepwise search over the same inputs:
// the threshold price or the REP27 failure, and the yearly records of the stepwise search's last
// trial.
TEST_F(DCFEngineTest, StoresWhatTheStepwiseSearchGives) {
  setRamp(5, 1, 50);
  setSeam("NPVNotIRR", true);
  const struct Case {
    const char* name;
    const char* taxField;
    double value;
    TThresholdSearch::Outcome outcome;
    bool builtAgain;  // the search builds another table after the last trial's
  } cases[] = {
      {"normal", "Acquistion", 0.05, TThresholdSearch::Outcome::Searched, false},
      {"normal, the last trial's table built again", "Acquistion", 1.75,
       TThresholdSearch::Outcome::Searched, true},
      {"normal, higher severance tax", "StateServance", 9, TThresholdSearch::Outcome::Searched,
       false},
      {"crossing beyond the trial limit", "Acquistion", 5000, TThresholdSearch::Outcome::TrialLimit,
       false},
      {"NPV falling", "StateServance", 150, TThresholdSearch::Outcome::TrialLimit, false},
  };
  const QString moved[] = {QStringLiteral("Exploration"), QStringLiteral("AcqCost"),
                           QStringLiteral("AcqCostPreDev"), QStringLiteral("DevelopCarried")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    taxes.edit();
    taxes[QString::fromLatin1(c.taxField)].setAsFloat(c.value);
    taxes.post();
    log.StartLog();
    TDCFCalculation calc(tables(), mm, log, 1, taxId, 5);
    calc.CalculateDCF();
    const test::CaughtSearch caught{calc.YearlyInputs(), calc.HurdleRate() / 100};
    const test::ReplayedSearch stepwise = test::replayStepwiseSearch(caught);
    ASSERT_EQ(stepwise.search.outcome, c.outcome);
    EXPECT_EQ(test::replaySearch(caught).builtAgain, c.builtAgain);
    const bool searched = c.outcome == TThresholdSearch::Outcome::Searched;
    EXPECT_EQ(bitsOf(areaF("ThresholdPrice")),
              bitsOf(searched ? stepwise.search.price : kDCFFailure));
    EXPECT_EQ(areaB("Calculated"), searched);
    EXPECT_EQ(logMessages(), searched ? QStringList() : QStringList({QString::fromLatin1(kREP27)}));
    if (c.value != 150) {
      EXPECT_LT(calc.Trials() * 2, stepwise.tables);
    }

    TSalvageByClass salvage{};
    const TDCFYearlyTable last =
        BuildYearlyTable(caught.inputs, stepwise.search.lastTrial, caught.carry, salvage);
    // After a search the stored table has the extra first year.
    const int extra = searched ? 1 : 0;
    ASSERT_EQ(years.recordCount(), static_cast<int>(last.Years.size()) + extra);
    QStringList differ;
    years.first();
    for (int i = 0; i < extra; ++i) years.next();
    for (const TDCFYear& y : last.Years) {
      for (const TDCFYearColumn& column : DCFYearColumns()) {
        if (extra && y.Year == 1 &&
            std::find(std::begin(moved), std::end(moved), column.name) != std::end(moved))
          continue;
        if (bitsOf(years[column.name].asFloat()) != bitsOf(column.value(y)))
          differ << QStringLiteral("year %1 %2").arg(y.Year).arg(column.name);
      }
      years.next();
    }
    EXPECT_TRUE(differ.isEmpty()) << differ.size() << " values differ, first "
                                  << differ.value(0).toStdString();
    taxes.edit();
    taxes[QString::fromLatin1(c.taxField)].setAsFloat(c.taxField[0] == 'A' ? 0.05 : 3.5);
    taxes.post();
  }
}

TEST_F(DCFEngineTest, ErrorInsideTheRunMarksTheAreaAndReachesTheCaller) {
  setRamp(5, 1, 50);
  setArea("Calculated", true);
  setArea("IRR", 14.2);
  taxes.edit();
  taxes[QStringLiteral("MarketTon")].setAsFloat(1e307);
  taxes.post();
  log.StartLog();
  EXPECT_THROW(run(), EMathError);
  area.refresh();
  EXPECT_EQ(areaF("IRR"), kDCFFailure);
  EXPECT_FALSE(areaB("Calculated"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].Message.startsWith(QStringLiteral("Error in calculating the DCF")));
}

TEST_F(DCFEngineTest, ALosingCashFlowHasARateOnlyThroughItsSalvage) {
  setRamp(5, 1, 50);
  taxes.edit();
  taxes[QStringLiteral("MarketTon")].setAsFloat(0);
  taxes.post();
  // Coal sold for nothing loses money every year; the equipment's salvage after the last year
  // is the one income, so that flow still has a rate (the Newton iteration alone finds none).
  // Without equipment capital there is no salvage and no rate.
  const struct {
    bool equipment;
    double irr;
  } cases[] = {{true, -77.4058}, {false, kDCFFailure}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.equipment ? "salvage at the end" : "no salvage");
    if (!c.equipment)
      for (int k = 0; k < 6; ++k) mm.CapitalByLife[0][static_cast<size_t>(k)] = 0;
    ScriptedPrompt prompt;
    if (!c.equipment) prompt.expect(PromptKind::Error, QStringLiteral("Error in Calculating IRR"));
    run();
    EXPECT_NEAR(areaF("IRR"), c.irr, 1e-4);
    EXPECT_EQ(areaB("Calculated"), c.equipment);
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }
}

TEST_F(DCFEngineTest, FewerUnitsLeaveNoStaleResultFields) {
  setRamp(5, 1, 50);
  cal.append();
  cal[QStringLiteral("CCRecovered")].setAsFloat(123);
  cal[QStringLiteral("OMCM")].setAsFloat(5);
  cal[QStringLiteral("CSPlace")].setAsFloat(7);
  cal.post();
  run();
  EXPECT_EQ(cal.recordCount(), 1);
  EXPECT_EQ(cal[QStringLiteral("CCRecovered")].asFloat(), 0);
  EXPECT_EQ(cal[QStringLiteral("OMCM")].asFloat(), 0);
  EXPECT_EQ(cal[QStringLiteral("CSPlace")].asFloat(), 0);
  EXPECT_NEAR(cal[QStringLiteral("CLRecovered")].asFloat(), 800000, 1e-6);
}

TEST_F(DCFEngineTest, FractionalRunTooSmallIsLoggedWithItsFigures) {
  setRamp(5, 1, 50);
  setArea("UseFractionalLMU", true);  // 2.025 LPU: the fraction holds a quarter year
  log.StartLog();
  run();
  ASSERT_FALSE(log.lines().empty());
  const TDCFReportLogLine& line = log.lines()[0];
  EXPECT_EQ(line.Message, QStringLiteral("Not enough coal to be mined in fractional part of LPU."));
  EXPECT_EQ(line.LMUText, QStringLiteral("      2.03"));
  EXPECT_EQ(line.TonsText, QStringLiteral("             333,333"));
  areaSmall.first();
  EXPECT_DOUBLE_EQ(areaSmall[QStringLiteral("LMU")].asFloat(), 2.03);
  EXPECT_DOUBLE_EQ(areaSmall[QStringLiteral("TonsOfCoal")].asFloat(), 333333);
  EXPECT_FALSE(areaB("LMUOk"));
  EXPECT_EQ(cal[QStringLiteral("NumLMUFrac")].asFloat(), 0);
}

TEST_F(DCFEngineTest, MissingTaxTableFallsBackToNone) {
  setRamp(5, 1, 50);
  log.StartLog();
  TDCFCalculation calc(tables(), mm, log, 1, 999, 5);
  EXPECT_EQ(taxes[QStringLiteral("TaxID")].asInteger(), 1);
  EXPECT_EQ(logMessages(),
            QStringList(QStringLiteral("Can NOT find the tax table you wanted to use")));
}

TEST_F(DCFEngineTest, MultiUnitModelsLeaveTheirFirstUnitsMineType) {
  setRamp(5, 1, 50);
  mm.SectionClass = 1;
  mm.MultiSection = true;
  mm.SectionInputs[1] = mm.SectionInputs[0];
  mm.SectionInputs[3] = mm.SectionInputs[0];
  mm.AnnualROMTons[1] = 200000;
  TDCFCalculation calc(tables(), mm, log, 1, taxId, 6);
  calc.CalculateDCF();
  EXPECT_EQ(calc.MineTypeID(), 6);
  EXPECT_EQ(calc.UnitCode(), 1);
  EXPECT_TRUE(areaB("IsLongWall"));
  // Longwall ramp of the template: 2 years, 25%; both units 2 + life + 1 years.
  EXPECT_EQ(calc.NumYears(), 2 + int(calc.MineLifeLPU()) + 1);
}

// The engine on the data modules' own datasets, as the DCF Calculator runs it.
TEST(DCFDataModuleTest, ValuesTheCurrentAreaOfTheDataModules) {
  test::TempProjectDatabase tdb;
  TQuarnelDataForm mineData(tdb.db);
  TProjectDataForm projectData(tdb.db, mineData);
  openDatabaseTables(tdb.db, mineData, projectData);
  Table areaSmall(QStringLiteral("AreaSmall1T"), &tdb.db, QStringLiteral("AreaSmall"));
  TDCFReportLog log(areaSmall);

  Table& tax = mineData.TaxesT;
  tax.append();
  tax[QStringLiteral("RegionID")].setAsInteger(1);
  const std::pair<const char*, double> rates[] = {
      {"MarketTon", 40},      {"FedRoyalU", 8},        {"Acquistion", 0.05},
      {"StateSales", 6},      {"CountySales", 1},      {"StateServance", 3.5},
      {"StateAdVel", 0.5},    {"StateFlat", 0.02},     {"BlackLungU", 4.4},
      {"MaxBlackLungU", 1.1}, {"BlackLungS", 4.4},     {"MaxBlackLungS", 0.55},
      {"PropReal", 50},       {"PropRealPer100", 2},   {"PropTan", 1.5},
      {"TangValueRate", 60},  {"ValueIn2Years", 0.02}, {"Value2Years", 0.1},
      {"CapStock", 0.5},      {"DepletionCoal", 10},   {"StateIncome", 6},
      {"FedTax", 35},         {"StateMineral", 50},    {"MineralPer100", 1}};
  for (const auto& [name, v] : rates) tax[QString::fromLatin1(name)].setAsFloat(v);
  tax.post();
  const int taxId = tax[QStringLiteral("TaxID")].asInteger();

  Table& project = projectData.ProjectT;
  project.append();
  project[QStringLiteral("ProjectName")].setAsString(QStringLiteral("Appalachia"));
  project.post();
  Table& seam = projectData.SeamT;
  seam.append();
  seam[QStringLiteral("HurdleRate")].setAsFloat(10);
  seam[QStringLiteral("NPVNotIRR")].setAsBoolean(true);
  seam.post();
  Table& area = projectData.AreaT;
  area.append();
  area.edit();
  const std::pair<const char*, double> values[] = {
      {"Area", 3000}, {"OrgTonsCoal", 27000000}, {"Partings", 3000000}, {"MineLife", 10}};
  for (const auto& [name, v] : values) area[QString::fromLatin1(name)].setAsFloat(v);
  area[QStringLiteral("MMID")].setAsInteger(1);
  area[QStringLiteral("TaxID")].setAsInteger(taxId);
  area[QStringLiteral("HaulID")].setAsInteger(1);
  area.post();

  TDCFCalculation calc(DCFTablesOf(mineData, projectData), oneSection(), log, 1, taxId, 5);
  calc.CalculateDCF();
  EXPECT_NEAR(area[QStringLiteral("ThresholdPrice")].asFloat(), kReferenceThreshold, 0.0002);
  EXPECT_TRUE(area[QStringLiteral("Calculated")].asBoolean());
  EXPECT_EQ(projectData.DCFYearsT.recordCount(), 13);
  EXPECT_EQ(projectData.DCFCal1T.recordCount(), 1);
  EXPECT_EQ(projectData.DCFCal1T[QStringLiteral("ResID")].asInteger(),
            area[QStringLiteral("AreaID")].asInteger());
}

TEST(DCFDataModuleTest, ReadsTheMineModelResultsItNeeds) {
  test::TempProjectDatabase tdb;
  TQuarnelDataForm mineData(tdb.db);
  mineData.open();
  TMineModelCalculation m(mineData, 1, 1, 0, 0, 0, 0, true, false);
  m.SectionClass = 2;
  m.MultiSection = true;
  m.MineTypeID = 9;
  m.SectionInputs[SI::OutSeamD][3] = 7;
  m.SectionInputs[SI::CISExploreResCost][1] = 11;
  m.SectionInputs[SI::PartDensity][2] = 2400;
  m.SectionTons[ST::AnnualROMTons][2] = 300000;
  m.CostLines[13][1].Annual = 13;  // "Direct Cost, Raw"
  m.CostLines[18][0].Annual = 18;  // "Propery Insurance"
  m.CostLines[8][2].Annual = 8;    // "All Rentals"
  m.CapitalByLife[TMineModelCalculation::MineLifeCapital][2] = 77;
  m.CapitalByLife[4][0] = 44;
  m.TangibleCapitalByLife[3][1] = 33;
  m.TotalRealPropertyCapital = 5;
  m.ProductionManHours = 100;
  m.AuxiliaryManHours = 20;
  const TDCFMineModelResult r = DCFInputsFromMineModel(m);
  EXPECT_EQ(r.SectionClass, 2);
  EXPECT_TRUE(r.MultiSection);
  EXPECT_EQ(r.MineTypeID, 9);
  EXPECT_EQ(r.SectionInputs[3].OutSeamD, 7);
  EXPECT_EQ(r.SectionInputs[1].CISExploreResCost, 11);
  EXPECT_EQ(r.SectionInputs[2].PartDensity, 2400);
  EXPECT_EQ(r.AnnualROMTons[2], 300000);
  EXPECT_EQ(r.AnnualCosts[1].DirectCostRaw, 13);
  EXPECT_EQ(r.AnnualCosts[0].PropertyInsurance, 18);
  EXPECT_EQ(r.AnnualCosts[2].AllRentals, 8);
  EXPECT_EQ(r.CapitalByLife[2][kMineLifeCapital], 77);
  EXPECT_EQ(r.CapitalByLife[0][4], 44);
  EXPECT_EQ(r.TangibleCapitalByLife[1][3], 33);
  EXPECT_EQ(r.TotalRealPropertyCapital, 5);
  EXPECT_EQ(r.ProductionManHours + r.AuxiliaryManHours, 120);
}

}  // namespace
}  // namespace quarnel
