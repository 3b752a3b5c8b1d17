#include "engine/FinancialHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

namespace {

// The rate of return by the classic Newton iteration on the net present value. Its stored
// results are kept wherever it ends on a root.
long double NewtonIrr(std::span<const double> values, long double start) {
  long double x = start;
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

int signOf(long double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Whether the iteration's rate is a root: the net present value is 0 there or takes both signs
// within the iteration's own tolerance of it. Near -100% the value there is the rounding of
// terms that grow without bound, so its size says nothing; its sign change does.
bool endsOnRoot(std::span<const double> values, long double rate) {
  if (!(rate > -1)) return false;
  if (NpvOfValues(rate, values) == 0) return true;
  const long double reach = std::min(kIrrTolerance, (1 + rate) / 2);
  const int below = signOf(NpvOfValues(rate - reach, values));
  const int above = signOf(NpvOfValues(rate + reach, values));
  return below == 0 || above == 0 || below != above;
}

// The rates above -100% are the positive roots x = 1 / (1 + rate) of the polynomial
// v[0] + v[1] x + v[2] x^2 + ... (the net present value divided by x). The polynomials below
// hold their coefficients from the constant term up.
using Poly = std::vector<long double>;

// A value of the polynomial's sign at x > 0, kept within range: for x above 1 the value
// divided by x^degree, from the coefficients in the other order.
long double signedValue(const Poly& p, long double x) {
  long double sum = 0;
  if (x <= 1) {
    for (auto c = p.rbegin(); c != p.rend(); ++c) sum = sum * x + *c;
  } else {
    const long double y = 1 / x;
    for (const long double c : p) sum = sum * y + c;
  }
  return sum;
}

int signChanges(const Poly& p) {
  int changes = 0;
  int last = 0;
  for (const long double c : p) {
    const int s = signOf(c);
    if (s != 0 && last != 0 && s != last) ++changes;
    if (s != 0) last = s;
  }
  return changes;
}

// Above every positive root of p (Cauchy's bound); p's last coefficient is not 0.
long double rootBound(const Poly& p) {
  long double largest = 0;
  for (std::size_t i = 0; i + 1 < p.size(); ++i)
    largest = std::max(largest, std::fabs(p[i] / p.back()));
  return 1 + largest;
}

// The root in [a, b] of a polynomial that is monotonic there and whose signs at a and b
// differ: halved (geometrically while the ends lie far apart) until the ends are neighbours.
long double bisect(const Poly& p, long double a, long double b) {
  const int signA = signOf(signedValue(p, a));
  for (;;) {
    const long double m = b > 4 * a ? std::sqrt(a) * std::sqrt(b) : a + (b - a) / 2;
    if (!(m > a && m < b))
      return std::fabs(signedValue(p, a)) <= std::fabs(signedValue(p, b)) ? a : b;
    const int s = signOf(signedValue(p, m));
    if (s == 0) return m;
    (s == signA ? a : b) = m;
  }
}

// Every root of p in (lo, hi), rising. Between two neighbouring roots of the derivative the
// polynomial is monotonic, so each of its roots lies alone in such a stretch, found by halving;
// a polynomial without sign changes has no positive root (Descartes), which ends the descent.
std::vector<long double> positiveRoots(const Poly& p, long double lo, long double hi) {
  std::vector<long double> turns;
  if (p.size() > 2) {
    Poly derivative(p.size() - 1);
    long double largest = 0;
    for (std::size_t k = 1; k < p.size(); ++k) {
      derivative[k - 1] = p[k] * static_cast<long double>(k);
      largest = std::max(largest, std::fabs(derivative[k - 1]));
    }
    for (long double& c : derivative) c /= largest;  // only signs matter; keeps them in range
    if (signChanges(derivative) > 0) turns = positiveRoots(derivative, lo, hi);
  }
  std::vector<long double> ends{lo};
  ends.insert(ends.end(), turns.begin(), turns.end());
  ends.push_back(hi);
  std::vector<long double> roots;
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    const int a = signOf(signedValue(p, ends[i]));
    const int b = signOf(signedValue(p, ends[i + 1]));
    if (a == 0 && i > 0) {
      roots.push_back(ends[i]);  // a root where the polynomial turns
    } else if (a != 0 && b != 0 && a != b) {
      roots.push_back(bisect(p, ends[i], ends[i + 1]));
    }
  }
  return roots;
}

// The rate above -100% nearest to start; error 181 when there is none.
long double bracketedIrr(std::span<const double> values, long double start) {
  std::size_t first = 0;
  std::size_t end = values.size();
  while (first < end && values[first] == 0) ++first;
  while (end > first && values[end - 1] == 0) --end;
  Poly p(values.begin() + static_cast<std::ptrdiff_t>(first),
         values.begin() + static_cast<std::ptrdiff_t>(end));
  if (signChanges(p) == 0) RaiseStFinError(kStFinNoConvergence);
  long double largest = 0;
  for (const long double c : p) largest = std::max(largest, std::fabs(c));
  for (long double& c : p) c /= largest;
  const Poly reversed(p.rbegin(), p.rend());
  const long double lo = 1 / (2 * rootBound(reversed));
  const long double hi = 2 * rootBound(p);
  bool found = false;
  long double best = 0;
  for (const long double x : positiveRoots(p, lo, hi)) {
    const long double rate = 1 / x - 1;
    if (!found || std::fabs(rate - start) < std::fabs(best - start)) best = rate;
    found = true;
  }
  if (!found) RaiseStFinError(kStFinNoConvergence);
  return best;
}

}  // namespace

long double IrrOfValues(std::span<const double> values, long double guess) {
  const long double start = guess == 0 ? kIrrDefaultGuess : guess;
  // The iteration can end on a rate that is no root, or find none where one exists (it may
  // run off towards infinity or stall at the -0.999 floor): then every rate is bracketed.
  try {
    const long double rate = NewtonIrr(values, start);
    if (endsOnRoot(values, rate)) return rate;
  } catch (const EStFinError&) {
  }
  return bracketedIrr(values, start);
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
