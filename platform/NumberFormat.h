#pragma once
// Display formats of numeric fields. Figures always use "." for the decimal point and "," for
// thousands, whatever the system locale says.
#include <QString>

namespace quarnel {

// Picture format: up to three sections "positive;negative;zero". In a section: '0' digit,
// '#' optional digit, '.' decimal point (the first one), ',' in the integer part turns on
// thousands grouping, "E+ E- e+ e-" followed by '0's scientific notation, "..." and '...'
// literal text, anything else literal. Values are rounded half away from zero on their
// 15-significant-digit decimal form, so 2.345 with "0.00" gives "2.35". A value that rounds to
// zero takes the zero section, or the positive one without a minus sign. An empty format, or
// an empty positive section, gives floatToStr.
QString formatFloat(const QString& format, double value);

// General format with 15 significant digits: "0.1", "12.5", "-3", "1E20", "1E-5".
QString floatToStr(double value);
// The same layout with the fewest significant digits (up to 17) that read back as the same
// double, for files other programs read: "0.30000000000000004", "1.7976931348623157E308",
// "5E-324"; negative zero keeps its sign.
QString floatToStrExact(double value);

// "$1,234.56"; negative "($1,234.56)".
QString currencyToStr(double value);

// Number formats of the printed reports, "%W.Pf", "%W.Pn" and "%W.Pm": W is the least width in
// characters (blank-padded on the left), P the count of decimals; f is plain fixed point, n the
// same with thousands separators, m a currency amount as currencyToStr writes it. W and P may
// be left out ("%.2n", "%8f", "%m": no padding, no decimals). Widths above 64 and more than 15
// decimals are not formats.
struct ReportNumberFormat {
  int width = 0;
  int decimals = 0;
  char style = 'f';
};
// The format a text names, or nothing when it is not one.
bool parseReportNumberFormat(const QString& text, ReportNumberFormat* format);
QString formatReportNumber(const ReportNumberFormat& format, double value);
// A text that is not a format gives floatToStr.
QString formatReportNumber(const QString& format, double value);

}  // namespace quarnel
