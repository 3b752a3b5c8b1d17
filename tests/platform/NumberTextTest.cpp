// A number field reads a text exactly as QString::toDouble and QString::toLongLong read it:
// the same texts taken, the same ones refused, the same number to the last bit.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

#include "platform/Dataset.h"
#include "support/FieldDefs.h"

using namespace quarnel;

namespace {

// What Qt reads: the number, or nothing for a text a number field refuses (no number,
// infinity, not a number, or a whole number out of the field's range).
std::optional<double> qtFloat(const QString& text) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<qint64> qtInteger(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
    return std::nullopt;
  return n;
}

// What the field makes of the text; nothing when it refuses it.
std::optional<QVariant> fieldReads(const Field& f, const QString& text) {
  try {
    return f.convert(QVariant(text));
  } catch (const ConvertError&) {
    return std::nullopt;
  }
}

void expectReadAsQtReads(const QString& text) {
  SCOPED_TRACE(text.toStdString());
  const Field real(nullptr, test::fieldDef(QStringLiteral("Tons"), FieldType::Float), 0);
  const Field whole(nullptr, test::fieldDef(QStringLiteral("Count"), FieldType::Integer), 0);
  const std::optional<QVariant> d = fieldReads(real, text);
  const std::optional<double> qd = qtFloat(text);
  ASSERT_EQ(d.has_value(), qd.has_value());
  if (d) {
    ASSERT_EQ(d->typeId(), QMetaType::Double);
    const double got = d->toDouble();
    EXPECT_EQ(std::memcmp(&got, &*qd, sizeof got), 0) << got << " " << *qd;
  }
  const std::optional<QVariant> n = fieldReads(whole, text);
  const std::optional<qint64> qn = qtInteger(text);
  ASSERT_EQ(n.has_value(), qn.has_value());
  if (n) {
    EXPECT_EQ(n->toLongLong(), *qn);
  }
}

TEST(NumberTextTest, NumberFieldsReadTextsAsQtReadsThem) {
  const char* const texts[] = {
      // plain numbers, blanks around them
      "0", "1.25", "12500", " 1.25", "20.5 ", "\t-0.5\r\n", "00012", "-0", "-0.0",
      // the forms of a fraction and an exponent
      "5.", ".5", "-.5", "-5.", "+1", "+.5", "1e5", "1E-05", "1e+05", "1e005", "1e", "e5", ".", "-",
      "+", "--1", "1..2", "1.2.3",
      // limits: the least and greatest doubles, numbers too small or too large for one
      "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "2.2250738585072011e-308",
      "1.7976931348623157e308", "1.7976931348623159e308", "1e999", "1e-400",
      "0.1000000000000000055511151231257827021181583404541015625",
      "123456789012345678901234567890123456789012345678901234567890",
      // whole numbers at and beyond the field's range and a 64-bit one
      "2147483647", "2147483648", "-2147483648", "-2147483649", "9223372036854775807",
      "9223372036854775808",
      // no numbers
      "", "   ", "abc", "12a", "0x10", "1,000", "1 000", "1_000", "$12", "12%",
      // infinity and not a number in the spellings both readers know
      "inf", "-inf", "+INF", "Infinity", "nan", "NaN", "-nan", "nan(1)"};
  for (const char* t : texts) expectReadAsQtReads(QString::fromLatin1(t));
  // Beyond ASCII: blanks Qt trims, digits of other scripts, full-width digits.
  for (const char16_t* t : {u"1.5\u00a0", u"\u20031.5", u"\u0663", u"\uff11\uff12", u"1\u00b2"})
    expectReadAsQtReads(QString::fromUtf16(t));
}

TEST(NumberTextTest, GeneratedTextsReadAsQtReadsThem) {
  // Short texts of the characters numbers are written with, most of them numbers.
  std::mt19937 random(32);
  const char alphabet[] = "0123456789012345678901234567890123456789.eE+- ";
  for (int i = 0; i < 20000; ++i) {
    QString text;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k)
      text += QLatin1Char(alphabet[random() % (sizeof alphabet - 1)]);
    expectReadAsQtReads(text);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
