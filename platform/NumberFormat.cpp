#include "platform/NumberFormat.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace quarnel {

namespace {

// |value| = 0.<digits> x 10^exp; digits has no leading or trailing zeros, empty for zero.
struct Decimal {
  std::string digits;
  int exp = 0;
  bool isZero() const { return digits.empty(); }
};

void trimTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exp = 0;
}

// The decimal form of |v| with 15 significant digits, or (precision 0) with the fewest that
// read back as v. Rounding works on this text rather than on the binary value, so 2.345 (stored
// as 2.34499999...) rounds as written.
Decimal toDecimal(double v, int precision = 15) {
  Decimal d;
  v = std::fabs(v);
  if (v == 0 || !std::isfinite(v)) return d;
  char buf[64];
  const auto res =
      precision > 0
          ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1)
          : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string s(buf, res.ptr);  // d.ddde+XX, or de+XX with one digit
  const size_t e = s.find('e');
  d.digits = s.substr(0, 1) + (e > 1 ? s.substr(2, e - 2) : std::string());
  d.exp = std::atoi(s.c_str() + e + 1) + 1;
  trimTrailingZeros(d);
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero.
void roundDigits(Decimal& d, int keep) {
  if (keep >= int(d.digits.size())) return;
  if (keep < 0) {
    d = Decimal();
    return;
  }
  const bool up = d.digits[size_t(keep)] >= '5';
  d.digits.resize(size_t(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[size_t(i)] == '9') d.digits[size_t(i--)] = '0';
    if (i >= 0) {
      ++d.digits[size_t(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exp;
    }
  }
  trimTrailingZeros(d);
}

// Digit at decimal position k of the value, where position 0 is the first digit after the point
// and negative positions are in the integer part (-1 the units).
char digitAt(const Decimal& d, int k) {
  const int index = d.exp + k;
  return index >= 0 && index < int(d.digits.size()) ? d.digits[size_t(index)] : '0';
}

// Integer part without leading zeros ("" for values below 1).
std::string integerDigits(const Decimal& d) {
  std::string s;
  for (int k = -d.exp; k < 0; ++k) s += digitAt(d, k);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Picture sections

struct Item {
  enum Kind { Literal, IntDigit, Point, FracDigit, Exponent } kind;
  QString text;  // Literal: the text; Exponent: the letter as written
};

struct Section {
  QString source;
  std::vector<Item> items;
  int intCount = 0;   // integer placeholders
  int minInt = 0;     // integer digits always shown: placeholders from the first '0' on
  int fracCount = 0;  // fraction placeholders
  int minFrac = 0;    // fraction digits always shown: up to the last '0'
  bool grouping = false;
  bool scientific = false;
  bool expAlwaysSigned = false;  // E+ rather than E-
  int expDigits = 1;
  bool hasPoint = false;
};

QStringList splitSections(const QString& format) {
  QStringList out;
  QString current;
  QChar quote;
  for (const QChar c : format) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      out.append(current);
      current.clear();
      continue;
    }
    current += c;
  }
  out.append(current);
  return out;
}

Section parseSection(const QString& s) {
  Section sec;
  sec.source = s;
  auto literal = [&sec](const QString& text) {
    if (text.isEmpty()) return;
    if (!sec.items.empty() && sec.items.back().kind == Item::Literal)
      sec.items.back().text += text;
    else
      sec.items.push_back({Item::Literal, text});
  };
  bool firstZeroSeen = false;
  const int n = int(s.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = s[i];
    if (c == u'"' || c == u'\'') {
      int close = int(s.indexOf(c, i + 1));
      if (close < 0) close = n;
      literal(s.mid(i + 1, close - i - 1));
      i = close;
    } else if ((c == u'0' || c == u'#') && !sec.scientific) {
      if (sec.hasPoint) {
        ++sec.fracCount;
        if (c == u'0') sec.minFrac = sec.fracCount;
        sec.items.push_back({Item::FracDigit, {}});
      } else {
        ++sec.intCount;
        if (c == u'0') firstZeroSeen = true;
        if (firstZeroSeen) ++sec.minInt;
        sec.items.push_back({Item::IntDigit, {}});
      }
    } else if (c == u'.' && !sec.hasPoint && !sec.scientific) {
      sec.hasPoint = true;
      sec.items.push_back({Item::Point, {}});
    } else if (c == u',') {
      // Never printed; in the integer part it asks for thousands separators.
      if (!sec.hasPoint && !sec.scientific) sec.grouping = true;
    } else if ((c == u'E' || c == u'e') && !sec.scientific && i + 1 < n &&
               (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      sec.scientific = true;
      sec.expAlwaysSigned = s[i + 1] == u'+';
      int zeros = 0;
      i += 1;
      while (i + 1 < n && s[i + 1] == u'0') {
        ++zeros;
        ++i;
      }
      sec.expDigits = std::clamp(zeros, 1, 4);
      sec.items.push_back({Item::Exponent, QString(c)});
    } else {
      literal(QString(c));
    }
  }
  return sec;
}

// The digits a section shows for one value, before they are laid into the picture.
struct Rendering {
  std::string intDigits;  // without leading zeros
  std::string fracDigits;
  QString exponent;
};

// Rounds |value| to what the section can show; false when that is zero.
bool prepare(const Section& sec, double value, Rendering* r) {
  Decimal d = toDecimal(value);
  if (!sec.scientific) {
    roundDigits(d, d.exp + sec.fracCount);
    r->intDigits = integerDigits(d);
    for (int k = 0; k < sec.fracCount; ++k) r->fracDigits += digitAt(d, k);
  } else {
    const int significant = std::max(1, sec.intCount + sec.fracCount);
    roundDigits(d, significant);
    const int shownExp = d.isZero() ? 0 : d.exp - sec.intCount;
    std::string mantissa = d.digits;
    mantissa.resize(size_t(sec.intCount + sec.fracCount), '0');
    r->intDigits = mantissa.substr(0, size_t(sec.intCount));
    r->fracDigits = mantissa.substr(size_t(sec.intCount));
    const size_t firstNonZero = r->intDigits.find_first_not_of('0');
    r->intDigits.erase(0, firstNonZero == std::string::npos ? r->intDigits.size() : firstNonZero);
    QString digits = QString::number(std::abs(shownExp));
    digits = digits.rightJustified(sec.expDigits, u'0');
    r->exponent = shownExp < 0 ? u'-' + digits : sec.expAlwaysSigned ? u'+' + digits : digits;
  }
  while (int(r->fracDigits.size()) > sec.minFrac && r->fracDigits.back() == '0')
    r->fracDigits.pop_back();
  return !d.isZero();
}

QString layOut(const Section& sec, const Rendering& r) {
  QString out;
  const int n = int(r.intDigits.size());
  // Integer digit at place p (0 = units), with the separator that follows it.
  auto place = [&](int p, bool forced) {
    if (p < n)
      out += QChar::fromLatin1(r.intDigits[size_t(n - 1 - p)]);
    else if (forced)
      out += u'0';
    else
      return;
    if (sec.grouping && p > 0 && p % 3 == 0) out += u',';
  };
  bool overflowDone = false;
  // Digits beyond the integer placeholders go where the first placeholder stands.
  auto overflow = [&]() {
    if (overflowDone) return;
    overflowDone = true;
    for (int p = n - 1; p >= sec.intCount; --p) place(p, false);
  };
  int intIndex = 0;
  int fracIndex = 0;
  for (const Item& item : sec.items) {
    switch (item.kind) {
      case Item::Literal: out += item.text; break;
      case Item::IntDigit: {
        overflow();
        const int p = sec.intCount - 1 - intIndex++;
        place(p, p < sec.minInt);
        break;
      }
      case Item::Point:
        overflow();
        if (!r.fracDigits.empty()) out += u'.';
        break;
      case Item::FracDigit:
        if (fracIndex < int(r.fracDigits.size()))
          out += QChar::fromLatin1(r.fracDigits[size_t(fracIndex)]);
        ++fracIndex;
        break;
      case Item::Exponent:
        overflow();
        out += item.text + r.exponent;
        break;
    }
  }
  return out;
}

// The general layout of a decimal form: plain from 0.0001 to 15 digits before the point, else
// one digit before the point and an exponent.
QString generalLayout(double value, const Decimal& d) {
  if (d.isZero()) return QStringLiteral("0");
  QString out = value < 0 ? QStringLiteral("-") : QString();
  const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
  if (d.exp > 15 || d.exp < -3) {
    out += digits.left(1);
    if (digits.size() > 1) out += u'.' + digits.mid(1);
    out += u'E' + QString::number(d.exp - 1);
    return out;
  }
  if (d.exp <= 0) return out + QStringLiteral("0.") + QString(-d.exp, u'0') + digits;
  out += digits.left(d.exp).leftJustified(d.exp, u'0');
  if (digits.size() > d.exp) out += u'.' + digits.mid(d.exp);
  return out;
}

}  // namespace

QString floatToStr(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  return generalLayout(value, toDecimal(value));
}

QString floatToStrExact(double value) {
  if (!std::isfinite(value)) return floatToStr(value);
  if (value == 0) return std::signbit(value) ? QStringLiteral("-0") : QStringLiteral("0");
  return generalLayout(value, toDecimal(value, 0));
}

QString formatFloat(const QString& format, double value) {
  if (format.isEmpty() || !std::isfinite(value)) return floatToStr(value);
  const QStringList parts = splitSections(format);
  if (parts[0].isEmpty()) return floatToStr(value);
  const Section positive = parseSection(parts[0]);
  const bool hasNegative = parts.size() > 1 && !parts[1].isEmpty();
  const bool hasZero = parts.size() > 2 && !parts[2].isEmpty();

  Rendering r;
  const bool negative = value < 0;
  if (value != 0) {
    const Section chosen = negative && hasNegative ? parseSection(parts[1]) : positive;
    if (prepare(chosen, value, &r)) {
      const QString text = layOut(chosen, r);
      return negative && !hasNegative ? u'-' + text : text;
    }
  }
  // Zero, or a value that shows as zero: never with a minus sign.
  const Section zero = hasZero ? parseSection(parts[2]) : positive;
  r = Rendering();
  prepare(zero, 0, &r);
  return layOut(zero, r);
}

QString currencyToStr(double value) {
  return formatFloat(QStringLiteral("$#,##0.00;($#,##0.00)"), value);
}

bool parseReportNumberFormat(const QString& text, ReportNumberFormat* format) {
  static const QRegularExpression re(QStringLiteral("^%(\\d{0,2})(?:\\.(\\d{1,2}))?([fnm])$"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return false;
  ReportNumberFormat f;
  f.width = m.captured(1).isEmpty() ? 0 : m.captured(1).toInt();
  f.decimals = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
  f.style = char(m.captured(3).at(0).unicode());
  if (f.width > 64 || f.decimals > 15) return false;
  if (format) *format = f;
  return true;
}

QString formatReportNumber(const ReportNumberFormat& format, double value) {
  QString number = format.style == 'f' ? QStringLiteral("0") : QStringLiteral("#,##0");
  if (format.decimals > 0) number += u'.' + QString(format.decimals, u'0');
  const QString picture = format.style == 'm' ? QStringLiteral("$%1;($%1)").arg(number) : number;
  return formatFloat(picture, value).rightJustified(format.width, u' ');
}

QString formatReportNumber(const QString& format, double value) {
  ReportNumberFormat f;
  return parseReportNumberFormat(format, &f) ? formatReportNumber(f, value) : floatToStr(value);
}

}  // namespace quarnel
