#pragma once
// Numeric routines shared by the valuation engines and the data rules: powers, net present
// value, internal rate of return and decimal rounding. All arithmetic runs in long double (x87
// extended on amd64); rows of yearly values are doubles. The routines keep no state.
//
// Arithmetic faults that the x87 would trap on are thrown as typed errors, so callers can tell
// a zero division from an overflow; none of the routines returns infinity or NaN for them.
#include <QString>

#include <cstdint>
#include <span>
#include <stdexcept>

namespace quarnel {

// Base of the arithmetic faults below.
class EMathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A finite non-zero value divided by zero (also the logarithm of zero).
class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

// 0/0, 0 x infinity, the logarithm of a negative number, a NaN operand.
class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

// A result too large for long double from finite operands.
class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
};

// An integer that cannot be represented, such as the magnitude of INT32_MIN.
class EIntOverflow : public EMathError {
 public:
  EIntOverflow() : EMathError("Integer overflow") {}
};

// A value outside the range of the integer it must be stored in.
class ERangeError : public EMathError {
 public:
  ERangeError() : EMathError("Range check error") {}
};

// Failure of a financial routine, with its numeric code. Not a math error: the DCF engine
// catches this one and turns it into its failure value while math errors propagate.
class EStFinError : public std::runtime_error {
 public:
  EStFinError(int code, const QString& message)
      : std::runtime_error(message.toStdString()), code_(code), message_(message) {}
  int code() const { return code_; }
  const QString& message() const { return message_; }

 private:
  int code_;
  QString message_;
};

// The rate of return did not settle within its step limit, or the net present value is flat.
inline constexpr int kStFinNoConvergence = 181;

// Message of an EStFinError code; empty for codes these routines do not raise.
QString StFinErrorMessage(int code);

[[noreturn]] void RaiseStFinError(int code);

// base^exponent by repeated squaring. Any base to the power 0 is 1. Throws EZeroDivide for a
// zero base with a negative exponent, EIntOverflow for INT32_MIN, EOverflow when too large.
long double IntegerPower(long double base, std::int32_t exponent);

// base^exponent. Whole exponents go through IntegerPower, so negative bases work with them;
// otherwise exp(exponent x ln base): EInvalidOp for a negative base, EZeroDivide for a zero
// base with a negative exponent, EOverflow when too large.
long double RealPower(long double base, long double exponent);

// RealPower(10, exponent).
long double Exp10(long double exponent);

// Sum of values[k] / (1 + rate)^(k + 1): the first value is discounted one full period.
// rate is a fraction (0.1 is ten percent); an empty row gives 0.
long double NpvOfValues(long double rate, std::span<const double> values);

// Rate (a fraction) at which NpvOfValues is zero; guess 0 means start at 0.1. The classic
// Newton iteration from the guess gives it where that ends on a root; where it does not, the
// rate above -100% nearest the guess. Throws EStFinError kStFinNoConvergence when the values
// have no rate above -100%.
long double IrrOfValues(std::span<const double> values, long double guess = 0);

// value rounded to places decimals (negative places round to tens, hundreds, ...). Normal mode
// rounds halves away from zero, treating a value that lies within representation error of a
// half as the half; bankers mode rounds exact halves of the binary value to the even
// neighbour. Throws ERangeError when value x 10^places (less its integer part when places > 0)
// does not fit a 32-bit integer.
long double RoundToPlaces(long double value, std::int32_t places, bool bankers);

}  // namespace quarnel
