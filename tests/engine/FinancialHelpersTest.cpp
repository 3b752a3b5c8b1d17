#include "engine/FinancialHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace quarnel {
namespace {

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Expected results are exact binary values unless a tolerance is given.
struct PowerCase {
  const char* name;
  std::function<long double()> run;
  long double expected;
  long double tolerance = 0;
};

TEST(FinancialHelpersTest, Powers) {
  const PowerCase cases[] = {
      {"IntegerPower(2, -2)", [] { return IntegerPower(2, -2); }, 0.25L},
      {"IntegerPower(2, 10)", [] { return IntegerPower(2, 10); }, 1024},
      {"IntegerPower(3, 5)", [] { return IntegerPower(3, 5); }, 243},
      {"IntegerPower(-2, 3)", [] { return IntegerPower(-2, 3); }, -8},
      {"IntegerPower(-2, -3)", [] { return IntegerPower(-2, -3); }, -0.125L},
      {"IntegerPower(0, 0)", [] { return IntegerPower(0, 0); }, 1},
      {"IntegerPower(0, 5)", [] { return IntegerPower(0, 5); }, 0},
      {"IntegerPower(-1, max)", [] { return IntegerPower(-1, kIntMax); }, -1},
      {"IntegerPower(0.5, 64)", [] { return IntegerPower(0.5L, 64); }, std::ldexp(1.0L, -64)},
      {"RealPower(0, 0)", [] { return RealPower(0, 0); }, 1},
      {"RealPower(0, 3)", [] { return RealPower(0, 3); }, 0},
      {"RealPower(0, 0.5)", [] { return RealPower(0, 0.5L); }, 0},
      {"RealPower(-2, 3)", [] { return RealPower(-2, 3); }, -8},
      {"RealPower(-2, -2)", [] { return RealPower(-2, -2); }, 0.25L},
      {"RealPower(4, 0.5)", [] { return RealPower(4, 0.5L); }, 2, 1e-17L},
      {"RealPower(8, -1/3)", [] { return RealPower(8, -1.0L / 3); }, 0.5L, 1e-17L},
      {"Exp10(2)", [] { return Exp10(2); }, 100},
      {"Exp10(-2)", [] { return Exp10(-2); }, 0.01L, 1e-20L},
      {"Exp10(0.5)", [] { return Exp10(0.5L); }, std::sqrt(10.0L), 1e-17L},
  };
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const long double result = c.run();
    if (c.tolerance == 0) {
      EXPECT_EQ(result, c.expected);
    } else {
      EXPECT_LE(std::fabs(result - c.expected), c.tolerance) << static_cast<double>(result);
    }
  }
}

struct RoundCase {
  long double value;
  std::int32_t places;
  bool bankers;
  double expected;
};

TEST(FinancialHelpersTest, RoundToPlaces) {
  const RoundCase cases[] = {
      // Decimal halves stored a hair below the half still move away from zero.
      {2.345, 2, false, 2.35},
      {-1.005, 2, false, -1.01},
      {1.005, 2, false, 1.01},
      {2.344, 2, false, 2.34},
      // The dropped part counts by its first digit, itself rounded: .48 of a cent moves up,
      // .45 (digit 4.5, to even) does not.
      {2.3448, 2, false, 2.35},
      {-2.3448, 2, false, -2.35},
      {0.0046, 2, false, 0.01},
      {2.3444, 2, false, 2.34},
      {2.3451, 2, false, 2.35},
      // Exact binary halves, normal mode: away from zero.
      {0.125, 2, false, 0.13},
      {-0.125, 2, false, -0.13},
      {2.5, 0, false, 3},
      {-1.5, 0, false, -2},
      {0.4, 0, false, 0},
      // Negative places round to tens, hundreds.
      {1234.5678, -2, false, 1200},
      {1250, -2, false, 1300},
      {-1250, -2, false, -1300},
      // The integer part is split off, so large values keep their cents.
      {12345678.125, 2, false, 12345678.13},
      {3e9, 2, false, 3e9},
      {0, 2, false, 0},
      // Bankers mode: halves of the binary value go to the even neighbour.
      {2.5, 0, true, 2},
      {3.5, 0, true, 4},
      {-2.5, 0, true, -2},
      {-3.5, 0, true, -4},
      {0.125, 2, true, 0.12},
      {-0.375, 2, true, -0.38},
      {2.6, 0, true, 3},
      {20.9449, 2, true, 20.94},
      {12345678.125, 2, true, 12345678.12},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<double>(c.value)) + " to " + std::to_string(c.places) +
                 (c.bankers ? " bankers" : " normal"));
    EXPECT_EQ(static_cast<double>(RoundToPlaces(c.value, c.places, c.bankers)), c.expected);
  }
}

TEST(FinancialHelpersTest, NetPresentValue) {
  const std::vector<double> one = {110};
  // The first value is discounted one full period.
  EXPECT_NEAR(static_cast<double>(NpvOfValues(0.1L, one)), 100.0, 1e-12);
  EXPECT_EQ(NpvOfValues(0.1L, {}), 0);
  EXPECT_EQ(NpvOfValues(0, std::vector<double>{100, 50, -25}), 125);
  EXPECT_NEAR(static_cast<double>(NpvOfValues(0.1L, std::vector<double>{110, 121, 133.1})), 300.0,
              1e-12);
  // Below -1 the discount factor is negative and whole exponents still work:
  // 4 / -2 + 4 / 4.
  EXPECT_EQ(NpvOfValues(-3, std::vector<double>{4, 4}), -1);
}

TEST(FinancialHelpersTest, RateOfReturn) {
  struct IrrCase {
    std::vector<double> values;
    long double guess;
    double expected;
  };
  const IrrCase cases[] = {
      {{-100, 110}, 0, 0.1},
      {{-100, 110}, 0.5L, 0.1},
      // A trial rate at or below -1 is evaluated at -0.999, not at the pole.
      {{-100, 110}, -1, 0.1},
      {{-100, 110}, -5, 0.1},
      // -100 + 60 x + 60 x^2 = 0 with x = 1 / (1 + r).
      {{-100, 60, 60}, 0, 120.0 / (std::sqrt(27600.0) - 60) - 1},
      {{-1000, 300, 400, 500}, 0, 0.0889633947},
  };
  for (const IrrCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values) + " guess " +
                 std::to_string(static_cast<double>(c.guess)));
    const long double rate = IrrOfValues(c.values, c.guess);
    EXPECT_NEAR(static_cast<double>(rate), c.expected, 1e-5);
    EXPECT_NEAR(static_cast<double>(NpvOfValues(rate, c.values)), 0.0, 1e-3);
  }
}

// A row of the DCF's shape: all 100 entries, those after the mine's last year 0.
std::vector<double> dcfRow(std::vector<double> years) {
  years.resize(100, 0.0);
  return years;
}

// Where the Newton iteration ends on a root (the net present value changes sign within its
// tolerance of the rate), its rate is kept to the last bit; where it finds none, every rate
// above -100% is bracketed and the one nearest the guess returned.
TEST(FinancialHelpersTest, RateOfReturnKeepsTheIterationsRootsAndBracketsTheRest) {
  struct IrrCase {
    const char* what;
    std::vector<double> values;
    long double expected;
    bool kept;  // the iteration's own result, bit for bit
  };
  const IrrCase cases[] = {
      {"one sign change", {-100, 110}, 0xc.ccccccccccccccdp-7L, true},
      {"two years", {-100, 60, 60}, 0x8.5cc5c507d58d7fbp-6L, true},
      {"three years", {-1000, 300, 400, 500}, 0xb.63270b62ef61daep-7L, true},
      {"a mine with a replacement year",
       dcfRow({-48500000, -1250000, 6100000, 7400000, 7900000, 8100000, 8050000, -3500000, 8200000,
               8300000, 8150000, 7900000, 4200000}),
       0xe.06e2fabf4499a36p-8L, true},
      // Two rates, -36.936 % and -98.76074 %: the iteration falls below -100 %, goes on from
      // -0.999 and ends on the second. The value there is millions, the rounding of terms of
      // 7e12, and it changes sign 1e-8 away.
      {"two rates, the iteration's near -100 %",
       {-29017047, 7993948, 6631236, -83351},
       -0xf.cd3d5d603e4e02ap-4L,
       true},
      // The iteration finds no rate (the first runs off towards infinity).
      {"one rate the iteration misses",
       {-62349545, 2149024, 12064176, -580360, 2239358},
       -0.441978693759789765L,
       false},
      {"a losing mine",
       dcfRow({-2487000, -910000, 41000, 58000, 62000, 60000, 51000, 54000, 42000, 167000}),
       -0.242112128089772727L, false},
      {"two rates the iteration misses, -41.95 % nearer the guess than -57.81 %",
       dcfRow({-113737000, 4110000, 3736000, 3348000, 4070000, 2935000, 4374000, -2582000}),
       -0.419537030509401609L, false},
  };
  for (const IrrCase& c : cases) {
    SCOPED_TRACE(c.what);
    const long double rate = IrrOfValues(c.values, 0);
    if (c.kept) {
      EXPECT_EQ(rate, c.expected) << static_cast<double>(rate);
    } else {
      EXPECT_NEAR(static_cast<double>(rate), static_cast<double>(c.expected), 1e-15);
    }
    // A root in any case: the value changes sign across it.
    const long double reach = 1e-8L;
    EXPECT_LT(NpvOfValues(rate - reach, c.values) * NpvOfValues(rate + reach, c.values), 0);
  }
}

TEST(FinancialHelpersTest, RateOfReturnWithoutRootRaisesNoConvergence) {
  const std::vector<std::vector<double>> rows = {
      {100, 110},    // no sign change
      {-100, -110},  // no sign change
      {},            // flat: no slope
      {0, 0, 0},     // flat: no slope
      // Two sign changes and still no rate: -100 + 50 x - 100 x^2 < 0 for every x = 1/(1+r).
      {-100, 50, -100},
      // -100 + 230 x - 133 x^2 peaks at -0.56 (x = 0.865, a rate of 15.6 %).
      dcfRow({-100, 230, -133}),
  };
  for (const std::vector<double>& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row));
    try {
      IrrOfValues(row, 0);
      ADD_FAILURE() << "no error";
    } catch (const EStFinError& e) {
      EXPECT_EQ(e.code(), 181);
      EXPECT_EQ(e.message(), QStringLiteral("Function does not converge"));
      EXPECT_STREQ(e.what(), "Function does not converge");
    }
  }
}

// Each faulting operation must throw its own error type, not return infinity or NaN.
template <typename Error>
void expectError(const char* name, const std::function<long double()>& run) {
  SCOPED_TRACE(name);
  try {
    const long double result = run();
    ADD_FAILURE() << "returned " << static_cast<double>(result);
  } catch (const Error&) {
  } catch (const std::exception& e) {
    ADD_FAILURE() << "wrong error: " << e.what();
  }
}

TEST(FinancialHelpersTest, ArithmeticFaultsRaiseTypedErrors) {
  const std::vector<double> one = {110};
  const std::vector<double> zeroFirst = {0, 5};

  expectError<EZeroDivide>("IntegerPower(0, -1)", [] { return IntegerPower(0, -1); });
  expectError<EZeroDivide>("RealPower(0, -2)", [] { return RealPower(0, -2); });
  expectError<EZeroDivide>("RealPower(0, -0.5)", [] { return RealPower(0, -0.5L); });
  expectError<EZeroDivide>("NPV at -1", [&] { return NpvOfValues(-1, one); });

  expectError<EInvalidOp>("RealPower(-2, 0.5)", [] { return RealPower(-2, 0.5L); });
  expectError<EInvalidOp>("RealPower(-2, 3e9)", [] { return RealPower(-2, 3e9L); });
  expectError<EInvalidOp>("RealPower(2, NaN)", [] {
    return RealPower(2, std::numeric_limits<long double>::quiet_NaN());
  });
  // 0 / 0 is an invalid operation, as on the x87, not a zero division.
  expectError<EInvalidOp>("NPV of 0 at -1", [&] { return NpvOfValues(-1, zeroFirst); });
  expectError<EInvalidOp>("RoundToPlaces(NaN)", [] {
    return RoundToPlaces(std::numeric_limits<long double>::quiet_NaN(), 2, false);
  });

  expectError<EOverflow>("IntegerPower(10, 5000)", [] { return IntegerPower(10, 5000); });
  expectError<EOverflow>("RealPower(10, 5000.5)", [] { return RealPower(10, 5000.5L); });
  expectError<EOverflow>("Exp10(5000)", [] { return Exp10(5000); });

  expectError<EIntOverflow>("IntegerPower(2, INT32_MIN)", [] { return IntegerPower(2, kIntMin); });

  expectError<ERangeError>("RoundToPlaces(3e9, 0)", [] { return RoundToPlaces(3e9L, 0, false); });
  expectError<ERangeError>("RoundToPlaces(-3e9, 0, bankers)",
                           [] { return RoundToPlaces(-3e9L, 0, true); });
  expectError<ERangeError>("RoundToPlaces(0.5, 10)", [] { return RoundToPlaces(0.5L, 10, false); });
}

TEST(FinancialHelpersTest, ErrorsShareTheirBaseButNotWithTheFinancialError) {
  EXPECT_THROW(IntegerPower(0, -1), EMathError);
  EXPECT_THROW(RoundToPlaces(3e9L, 0, false), EMathError);
  // The DCF engine catches EStFinError alone; math errors must not be caught with it.
  bool caughtAsMath = false;
  try {
    RaiseStFinError(181);
  } catch (const EMathError&) {
    caughtAsMath = true;
  } catch (const EStFinError&) {
  }
  EXPECT_FALSE(caughtAsMath);
}

}  // namespace
}  // namespace quarnel
