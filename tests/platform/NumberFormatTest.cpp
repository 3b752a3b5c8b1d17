/*
 * Checks the number formatting functions against fixed tables of inputs and the exact text each
 * must return. formatFloat is tested with picture formats covering grouping, rounding, literals,
 * sections, exponents and non-finite values. floatToStr is tested at fifteen significant digits,
 * floatToStrExact with the fewest digits that read back as the same double, and currencyToStr with
 * a fixed currency layout. formatReportNumber takes formats of a percent sign, an optional width
 * and precision, and f, n or m, while parseReportNumberFormat refuses malformed ones. The last
 * test sets a German default locale and expects unchanged output.
 */
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

namespace quarnel {
namespace {

// One row of the picture table: the format text, the value, and the exact text formatFloat must
// return. ReportNumberFormats reuses it with a report format in place of a picture.
struct FormatCase {
  const char* format;
  double value;
  const char* expected;
};

// Rounding must work on the decimal value as written: 2.345 and -1.005 are stored as doubles a
// little closer to zero, yet they must give "2.35" and "-1.01". A third section is used whenever
// the first would show zero, so 0.04 under "0.0" gives "zero". An empty second section falls back
// to the first one with a minus sign, and an empty format gives the general form.
const FormatCase kFormatCases[] = {
    // Grouping and fixed decimals.
    {"#,##0.00", 1234567.891, "1,234,567.89"},
    {"#,##0.00", 0, "0.00"},
    {"#,##0.00", -1234.5, "-1,234.50"},
    {"#,##0.00", 999.999, "1,000.00"},
    {"#,##0.00", 0.5, "0.50"},
    {"#,##0", 1234567, "1,234,567"},
    {"#,##0", 999, "999"},
    {"0,000", 5, "0,005"},
    {"#,#", 1234567, "1,234,567"},
    // Rounding half away from zero, on the decimal value as written.
    {"0.00", 2.345, "2.35"},
    {"0.00", -1.005, "-1.01"},
    {"0.00", 0.285, "0.29"},
    {"0.00", 1.0049999, "1.00"},
    {"0", 2.5, "3"},
    {"0", -2.5, "-3"},
    {"0", 0.5, "1"},
    {"0.000", 1.0005, "1.001"},
    // A value that shows as zero carries no minus sign.
    {"0.00", -0.001, "0.00"},
    {"0", -0.4, "0"},
    // Literal characters.
    {"0.00%", 12.5, "12.50%"},
    {"0.00%", 0.125, "0.13%"},
    {"$#,##0", 1234.5, "$1,235"},
    {"$#,##0", -1234.5, "-$1,235"},
    {"$#,##0", 0, "$0"},
    {"\"Tons: \"#,##0", 1500, "Tons: 1,500"},
    {"0 'x;y'", 3, "3 x;y"},
    {"0 \"a,b.c\"", 3, "3 a,b.c"},
    {"0.00 sq. ft.", 3, "3.00 sq. ft."},
    {"000-00", 12345, "123-45"},
    {"0 'open", 3, "3 open"},
    // Optional and required digits.
    {"#", 0, ""},
    {"#", 7, "7"},
    {"#", 0.4, ""},
    {"#.##", 0.5, ".5"},
    {"0.##", 1, "1"},
    {"0.##", 1.999, "2"},
    {"0.0#", 1.5, "1.5"},
    {"0.0#", 1.256, "1.26"},
    {"000", 7, "007"},
    {"00", 12345, "12345"},
    {".00", 12.5, "12.50"},
    {"#0.0", 0.25, "0.3"},
    {"0", 1e20, "100000000000000000000"},
    {"0.00", 123456789.125, "123456789.13"},
    // Sections.
    {"0.0;(0.0);'zero'", 1.25, "1.3"},
    {"0.0;(0.0);'zero'", -1.25, "(1.3)"},
    {"0.0;(0.0);'zero'", 0, "zero"},
    {"0.0;(0.0);'zero'", 0.04, "zero"},
    {"0.0;(0.0);'zero'", -0.04, "zero"},
    {"0.0;;'zero'", -2.25, "-2.3"},
    {"0.0;;'zero'", 0, "zero"},
    {"0.0;(0.0)", -0.04, "0.0"},
    {"0.0;(0.0);", 0, "0.0"},
    {"#,##0;(#,##0)", -1234, "(1,234)"},
    {";(0)", 12.5, "12.5"},
    {"", 12.5, "12.5"},
    {"", -3, "-3"},
    // Scientific.
    {"0.00E+00", 12345, "1.23E+04"},
    {"0.00E+00", 0.00012345, "1.23E-04"},
    {"0.00E-00", 12345, "1.23E04"},
    {"0.00E-00", 0.00012345, "1.23E-04"},
    {"0.00e+0", 12345, "1.23e+4"},
    {"00.0E+0", 12345, "12.3E+3"},
    {"0.00E+00", 0, "0.00E+00"},
    {"0.00E+00", -12345, "-1.23E+04"},
    {"0.0E+00", 9.96, "1.0E+01"},
    {"0.##E+00", 1e10, "1E+10"},
    {"0.00E+000", 1.5e-300, "1.50E-300"},
    {"0E+0 'units'", 250, "3E+2 units"},
    // Not a finite number.
    {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {"#,##0", -std::numeric_limits<double>::infinity(), "-INF"},
};

// Picked up by googletest through argument-dependent lookup, so a failing parameter prints as its
// format and value instead of raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << '"' << c.format << "\" " << c.value; }

class FormatFloatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatFloatTest, FormatsPicture) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
      << "format \"" << c.format << "\" value " << c.value;
}

// Creates one FormatsPicture test for each row of kFormatCases.
INSTANTIATE_TEST_SUITE_P(Pictures, FormatFloatTest, ::testing::ValuesIn(kFormatCases));

// Switches to exponent form with a bare "E" from 1E15 upward and from 1E-5 downward:
// 123456789012345 stays plain, 0.00001 gives "1E-5". The sum 0.1 + 0.2 is 0.30000000000000004,
// which gives "0.3" at fifteen digits. -0.0 loses its sign.
TEST(NumberFormatTest, FloatToStrUsesFifteenSignificantDigits) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0.1, "0.1"},
      {12.5, "12.5"},
      {1e20, "1E20"},
      {-3, "-3"},
      {0, "0"},
      {-0.0, "0"},
      {100, "100"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-1.5e-7, "-1.5E-7"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1234567890123456.0, "1.23456789012346E15"},
      {2.345, "2.345"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {4.9406564584124654e-324, "4.94065645841247E-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(floatToStr(c.value), c.expected) << c.value;
}

// The same layout with the digits that read back as the same double, and no more.
TEST(NumberFormatTest, FloatToStrExact) {
  // Unlike floatToStr, -0.0 keeps its sign here. The smallest denormal needs only one digit
  // ("5E-324") to read back.
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0.1, "0.1"},
      {1e20, "1E20"},
      {-0.0, "-0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3, "0.3333333333333333"},
      {1234567890123456.0, "1.234567890123456E15"},
      {1.7976931348623157e308, "1.7976931348623157E308"},
      {2.2250738585072014e-308, "2.2250738585072014E-308"},
      {4.9406564584124654e-324, "5E-324"},
      {std::numeric_limits<double>::infinity(), "INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(floatToStrExact(c.value), c.expected) << c.value;
}

// Shows a dollar sign, grouping and two decimals, with negatives in parentheses. A value that
// rounds to zero, such as -0.004, shows as "$0.00" without parentheses.
TEST(NumberFormatTest, CurrencyToStr) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {1234.56, "$1,234.56"}, {-1234.56, "($1,234.56)"}, {0, "$0.00"},      {0.005, "$0.01"},
      {-0.004, "$0.00"},      {1e6, "$1,000,000.00"},    {-0.5, "($0.50)"}, {999.995, "$1,000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(currencyToStr(c.value), c.expected) << c.value;
}

// The width is a minimum filled with leading spaces, n adds grouping, and m adds the currency sign
// with parentheses for negatives.
TEST(NumberFormatTest, ReportNumberFormats) {
  const FormatCase cases[] = {
      {"%6.2f", 3.14159, "  3.14"},
      {"%6.2f", -1.5, " -1.50"},
      {"%20.0n", 1234567.4, "           1,234,567"},
      {"%10.0n", 999.5, "     1,000"},
      {"%12.2m", 1234.5, "   $1,234.50"},
      {"%12.2m", -1234.5, " ($1,234.50)"},
      {"%26.0m", 2500000, "                $2,500,000"},
      {"%12.0m", -0.4, "          $0"},
      {"%6.0f", 80, "    80"},
      {"%2.2f", 12345.678, "12345.68"},  // the width is a least width
      {"%.1n", 12345, "12,345.0"},
      {"%m", 5, "$5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatReportNumber(c.format, c.value), c.expected) << c.format;
  // Not formats: the general form.
  for (const char* bad : {"", "%", "12.2f", "%12.2x", "%12.2", "%999.2f", "%1.16f", "%-5.2f"}) {
    // nullptr is passed where the parsed parts would go; only the accept-or-refuse result is
    // checked. The refused texts have no percent sign, no letter, an unknown letter, a width of
    // 999, a precision of 16 or a minus flag. Each must fall back to the general form "1.5".
    EXPECT_FALSE(parseReportNumberFormat(QString::fromLatin1(bad), nullptr)) << bad;
    EXPECT_EQ(formatReportNumber(bad, 1.5), "1.5") << bad;
  }
}

// The checks are EXPECTs, not ASSERTs, so a failure does not return early, and the saved default
// locale is restored for later tests.
TEST(NumberFormatTest, IgnoresTheSystemLocale) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(formatFloat("#,##0.00", 1234.5), "1,234.50");
  EXPECT_EQ(floatToStr(0.5), "0.5");
  QLocale::setDefault(saved);
}

}  // namespace
}  // namespace quarnel
