#include "engine/FinancialHelpers.h"

#include <cmath>
#include <limits>

namespace quarnel {

namespace {

// Rate of return: slope step, tolerance on the change of the rate, step limit, default start
// and the trial rate used for any rate at or below -1, where the discount factor is 0 or
// negative.
constexpr long double kIrrSlopeStep = 0.00001L;
constexpr long double kIrrTolerance = 0.00001L;
constexpr int kIrrMaxSteps = 100;
constexpr long double kIrrDefaultGuess = 0.1L;
constexpr long double kIrrRateFloor = -0.999L;

// Checked arithmetic: results that the x87 would trap on are thrown instead of returned.
void checkResult(long double r, long double a, long double b) {
  if (std::isnan(r)) throw EInvalidOp();
  if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) throw EOverflow();
}

long double add(long double a, long double b) {
  const long double r = a + b;
  checkResult(r, a, b);
  return r;
}

long double sub(long double a, long double b) {
  const long double r = a - b;
  checkResult(r, a, b);
  return r;
}

long double mul(long double a, long double b) {
  const long double r = a * b;
  checkResult(r, a, b);
  return r;
}

long double div(long double a, long double b) {
  if (b == 0) {
    if (a == 0 || std::isnan(a)) throw EInvalidOp();
    if (std::isfinite(a)) throw EZeroDivide();
  }
  const long double r = a / b;
  checkResult(r, a, b);
  return r;
}

}  // namespace

QString StFinErrorMessage(int code) {
  if (code == kStFinNoConvergence) return QStringLiteral("Function does not converge");
  return {};
}

void RaiseStFinError(int code) { throw EStFinError(code, StFinErrorMessage(code)); }

long double IntegerPower(long double base, std::int32_t exponent) {
  if (exponent == std::numeric_limits<std::int32_t>::min()) throw EIntOverflow();
  std::int32_t magnitude = exponent < 0 ? -exponent : exponent;
  long double result = 1;
  while (magnitude > 0) {
    while (magnitude % 2 == 0) {
      magnitude /= 2;
      base = mul(base, base);
    }
    --magnitude;
    result = mul(result, base);
  }
  return exponent < 0 ? div(1, result) : result;
}

long double RealPower(long double base, long double exponent) {
  if (exponent == 0) return 1;
  if (base == 0 && exponent > 0) return 0;
  if (std::trunc(exponent) == exponent &&
      std::fabs(exponent) <= std::numeric_limits<std::int32_t>::max()) {
    return IntegerPower(base, static_cast<std::int32_t>(exponent));
  }
  if (std::isnan(base) || std::isnan(exponent) || base < 0) throw EInvalidOp();
  if (base == 0) throw EZeroDivide();
  const long double power = mul(exponent, std::log(base));
  const long double result = std::exp(power);
  if (std::isinf(result) && std::isfinite(power)) throw EOverflow();
  return result;
}

long double Exp10(long double exponent) { return RealPower(10, exponent); }

long double NpvOfValues(long double rate, std::span<const double> values) {
  const long double factor = add(1, rate);
  long double sum = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const long double discount = RealPower(factor, static_cast<long double>(k + 1));
    sum = add(sum, div(values[k], discount));
  }
  return sum;
}

long double IrrOfValues(std::span<const double> values, long double guess) {
  long double x = guess == 0 ? kIrrDefaultGuess : guess;
  long double x0 = 0;
  int steps = 0;
  do {
    x0 = x > -1 ? x : kIrrRateFloor;
    const long double f0 = NpvOfValues(x0, values);
    const long double f1 = NpvOfValues(add(x0, kIrrSlopeStep), values);
    const long double slope = sub(f1, f0);
    if (slope == 0) {
      // A flat value gives Newton no direction: end as not converged.
      steps = kIrrMaxSteps;
    } else {
      x = sub(x0, div(mul(kIrrSlopeStep, f0), slope));
    }
    ++steps;
  } while (std::fabs(sub(x, x0)) >= kIrrTolerance && steps <= kIrrMaxSteps);
  if (steps > kIrrMaxSteps) RaiseStFinError(kStFinNoConvergence);
  return x;
}

long double RoundToPlaces(long double value, std::int32_t places, bool bankers) {
  const long double scale = Exp10(places);
  // Splitting off the integer part keeps the scaled value within 32 bits for large values.
  const long double whole = places > 0 ? std::trunc(value) : 0;
  const long double scaled = mul(sub(value, whole), scale);
  const long double kept = std::trunc(scaled);
  if (!(kept >= std::numeric_limits<std::int32_t>::min() &&
        kept <= std::numeric_limits<std::int32_t>::max())) {
    throw ERangeError();
  }
  if (bankers) return add(whole, div(std::nearbyint(scaled), scale));

  // The dropped part is judged by one digit, itself rounded half to even: a double stored a
  // hair below a half (2.345 is 2.34499999...) still moves away from zero. Stored results of
  // earlier runs were rounded this way, so the rule stays as it is.
  const long double rest = scaled - kept;
  const long double digit = std::nearbyint(mul(rest, 10.0L));
  long double rounded = kept;
  if (std::fabs(digit) >= 5) rounded += rest > 0 ? 1 : -1;
  return add(whole, div(rounded, scale));
}

}  // namespace quarnel
