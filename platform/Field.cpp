/*
 * Converts values between the forms a Field is given or asked for and the one representation each
 * field type is stored in. Integers are 64-bit numbers held to the 32-bit range, Float and
 * Currency are doubles, and dates are QDate or QDateTime, with numbers and dates interchangeable
 * through a day count from kEpoch. convert() shapes incoming values for storage. The as...()
 * readers go through typedValue(), which refuses a stored value in the wrong representation, and
 * then turn it into the type asked for, while asString() and displayText() show such a value as it
 * stands. Reading and writing the row itself is left to the owning Dataset through readValue and
 * writeValue.
 */
#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Dataset.h"
#include "platform/NumberFormat.h"

namespace quarnel {

namespace {

// Day 0 of the classic date-time number: 1899-12-30.
const QDate kEpoch(1899, 12, 30);

// Tries ISO first, then month/day/year; an invalid result of one form falls through to the next.
QDate parseDate(const QString& s) {
  QDate d = QDate::fromString(s, Qt::ISODate);
  if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("M/d/yyyy"));
  // Qt reads a two-digit year as 19yy, so adding 100 years moves it to 20yy: "5/1/24" gives
  // 2024-05-01. An invalid date stays invalid after addYears and is returned as such.
  if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("M/d/yy")).addYears(100);
  return d;
}

// Tries the forms from the most precise down; a text that holds only a date becomes that date at
// midnight.
QDateTime parseDateTime(const QString& s) {
  QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODate);
  if (!t.isValid()) t = QDateTime::fromString(s, QStringLiteral("M/d/yyyy h:mm:ss"));
  if (!t.isValid()) t = QDateTime::fromString(s, QStringLiteral("M/d/yyyy h:mm"));
  if (!t.isValid()) {
    const QDate d = parseDate(s);
    if (d.isValid()) t = QDateTime(d, QTime(0, 0));
  }
  return t;
}

bool isNumberVariant(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
  }
}

// Days since the epoch as a fraction: 1899-12-31 12:00 is one and a half days after it, so it
// gives 1.5. Dates before the epoch come out negative.
double dateToNumber(const QDateTime& t) {
  const qint64 ms = QDateTime(kEpoch, QTime(0, 0)).msecsTo(t);
  return static_cast<double>(ms) / 86400000.0;
}

QDateTime numberToDate(double d) {
  // Rounds to the nearest millisecond, so 1.5 gives back 1899-12-31 12:00:00.000.
  return QDateTime(kEpoch, QTime(0, 0)).addMSecs(static_cast<qint64>(std::llround(d * 86400000.0)));
}

QString dateText(const QDate& d) {
  // An invalid date shows as an empty text.
  return d.isValid() ? d.toString(QStringLiteral("M/d/yyyy")) : QString();
}

// Whether a stored value is in the representation of the field's type. One that is not was
// read from the database as it stood there, because it does not fit the type.
bool fitsType(FieldType type, const QVariant& v) {
  switch (type) {
    case FieldType::AutoInc:
    // convert() stores integer types as LongLong whatever width the value came in, so only that
    // type fits here.
    case FieldType::Integer: return v.typeId() == QMetaType::LongLong;
    case FieldType::Float:
    case FieldType::Currency: return v.typeId() == QMetaType::Double;
    case FieldType::Boolean: return v.typeId() == QMetaType::Bool;
    case FieldType::Date: return v.typeId() == QMetaType::QDate;
    case FieldType::DateTime: return v.typeId() == QMetaType::QDateTime;
    default: return true;
  }
}

// A short text of ASCII characters as bytes, without the blanks QString::trimmed removes: a
// longer text, or one holding any other character, is not taken and reads as no number.
class AsciiText {
 public:
  explicit AsciiText(const QString& text) {
    const QStringView view(text);
    const char16_t* p = view.utf16();
    const char16_t* end = p + view.size();
    const auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (p < end && blank(*p)) ++p;
    while (end > p && blank(end[-1])) --end;
    // A trimmed text over 48 characters leaves taken_ false, so every read() fails and callers
    // fall back to Qt.
    if (end - p > static_cast<qsizetype>(sizeof bytes_)) return;
    for (; p < end; ++p) {
      // Any non-ASCII character also leaves the text untaken; size_ may then hold a partial
      // prefix, which read() never looks at.
      if (*p >= 0x80) return;
      bytes_[size_++] = static_cast<char>(*p);
    }
    taken_ = true;
  }
  // Reads the whole text as a number of type T; false when any of it is left over or the number
  // does not fit T.
  template <typename T>
  bool read(T* value) const {
    if (!taken_) return false;
    // std::from_chars takes no leading '+' and no blanks, so such texts fail here and go the Qt
    // way.
    const auto [end, error] = std::from_chars(bytes_, bytes_ + size_, *value);
    return error == std::errc() && end == bytes_ + size_;
  }

 private:
  char bytes_[48];
  int size_ = 0;
  bool taken_ = false;
};

// A text as a floating-point number. QString::toDouble also reads "inf", "-inf" and "nan",
// which no number field holds: they are refused as any other text that is no number.
// std::from_chars reads every text it reads whole as QString::toDouble reads it, to the last
// bit, without the locale pass (imports convert every value of every record); whatever it does
// not read whole goes through Qt, so the same texts are taken and refused.
bool textToFloat(const QString& text, double* value) {
  // A text read whole is final here: "inf" or "nan" read by from_chars is refused by the
  // finiteness test without trying Qt.
  if (AsciiText(text).read(value)) return std::isfinite(*value);
  bool ok = false;
  *value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(*value);
}

// A text as a whole number, as QString::toLongLong reads it (the same way through
// std::from_chars where that reads the whole text).
bool textToInteger(const QString& text, qint64* value) {
  long long n = 0;
  // A number beyond long long fails from_chars as out of range, and Qt's toLongLong then refuses
  // it too.
  if (AsciiText(text).read(&n)) {
    *value = n;
    return true;
  }
  bool ok = false;
  *value = text.trimmed().toLongLong(&ok);
  return ok;
}

// Money as a currency field shows it ("$7,000.00", "($1,250.50)" for less than nothing): the
// sign, the brackets and the separators of thousands go, the number stays. False when the text
// is not written that way.
bool moneyToFloat(const QString& text, double* value) {
  // Captures: 1 is a leading minus, 2 an opening bracket, 3 the number, 4 a closing bracket.
  // Groups of thousands must hold exactly three digits, so "1,25" is not money.
  static const QRegularExpression money(QStringLiteral(
      R"(^\s*(-?)\s*(\(?)\s*\$?\s*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d*)?|\.\d+)\s*(\)?)\s*$)"));
  const QRegularExpressionMatch m = money.match(text);
  // Refuses an unpaired bracket, and a minus together with brackets as in "-($5)".
  if (!m.hasMatch() || m.capturedLength(2) != m.capturedLength(4) ||
      (m.capturedLength(1) > 0 && m.capturedLength(2) > 0))
    return false;
  // "($1,250.50)" leaves "1,250.50", which reads as 1250.5 once the commas go and is negated below
  // to -1250.5.
  if (!textToFloat(m.captured(3).remove(QLatin1Char(',')), value)) return false;
  if (m.capturedLength(1) > 0 || m.capturedLength(2) > 0) *value = -*value;
  return true;
}

// The word used in the "is not a valid ... value" messages.
const char* typeWord(FieldType type) {
  switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer: return "integer";
    case FieldType::Float:
    case FieldType::Currency: return "floating point";
    case FieldType::Boolean: return "boolean";
    case FieldType::Date: return "date";
    case FieldType::DateTime: return "date and time";
    default: return "text";
  }
}

}  // namespace

Field::Field(Dataset* ds, const FieldDef& def, int slot) : ds_(ds), def_(def), slot_(slot) {}

void Field::refuseValue(const QString& what) const {
  // The message starts with the dataset's description of this field's value, followed by what is
  // wrong with it.
  throw ConvertError(ds_->describeValue(*this) + QStringLiteral(": ") + what);
}

QVariant Field::typedValue() const {
  QVariant v = value();
  // A null value passes as it is; only a non-null value in the wrong representation is refused.
  if (v.isValid() && !fitsType(def_.type, v))
    refuseValue(QStringLiteral("'%1' is not a valid %2 value")
                    .arg(v.toString(), QLatin1String(typeWord(def_.type))));
  return v;
}

QVariant Field::convert(const QVariant& in) const {
  // Null in gives null out for every type, so no conversion is tried.
  if (!in.isValid() || in.isNull()) return {};
  const auto bad = [&](const char* what) {
    return ConvertError(
        QStringLiteral("'%1' is not a valid %2 value").arg(in.toString(), QLatin1String(what)));
  };
  switch (def_.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
      qint64 n = 0;
      // true becomes 1 and false becomes 0.
      if (in.typeId() == QMetaType::Bool) {
        n = in.toBool() ? 1 : 0;
      } else if (in.typeId() == QMetaType::Double || in.typeId() == QMetaType::Float) {
        const double d = in.toDouble();
        // The bound keeps the double inside the 32-bit range before the cast, so 3e9 is refused
        // here rather than wrapped.
        if (!std::isfinite(d) || std::fabs(d) > 2147483647.0)
          throw ConvertError(
              QStringLiteral("Value %1 is out of range for field '%2'").arg(d).arg(def_.name));
        // nearbyint rounds by the current rounding mode, by default to nearest with ties to even,
        // so 2.5 stores 2 and 3.5 stores 4.
        n = static_cast<qint64>(std::nearbyint(d));
      } else if (isNumberVariant(in)) {
        n = in.toLongLong();
      } else {
        // Text must read as a whole number: " 42 " gives 42, while "4.2" and "abc" are refused.
        if (!textToInteger(in.toString(), &n)) throw bad("integer");
      }
      // Whole-number sources are held to the 32-bit range too: "2147483648" reads but is refused
      // here.
      if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        throw ConvertError(
            QStringLiteral("Value %1 is out of range for field '%2'").arg(n).arg(def_.name));
      // Stored as qint64, the representation fitsType expects for integer fields.
      return QVariant(n);
    }
    case FieldType::Float:
    case FieldType::Currency: {
      if (in.typeId() == QMetaType::Bool) return QVariant(in.toBool() ? 1.0 : 0.0);
      if (isNumberVariant(in)) return QVariant(in.toDouble());
      // Dates become day numbers as dateToNumber counts them, so 1900-01-01 gives 2.0.
      if (in.typeId() == QMetaType::QDate)
        return QVariant(dateToNumber(QDateTime(in.toDate(), QTime(0, 0))));
      if (in.typeId() == QMetaType::QDateTime) return QVariant(dateToNumber(in.toDateTime()));
      double d = 0;
      // Plain number text is tried first. Only a Currency field also takes money text, so
      // "$7,000.00" stores 7000 there but is refused for a Float field.
      if (!textToFloat(in.toString(), &d) &&
          !(def_.type == FieldType::Currency && moneyToFloat(in.toString(), &d)))
        throw bad("floating point");
      return QVariant(d);
    }
    case FieldType::Boolean: {
      if (in.typeId() == QMetaType::Bool) return in;
      // Any nonzero number is true, 0.5 included.
      if (isNumberVariant(in)) return QVariant(in.toDouble() != 0.0);
      // Texts are matched after trimming and lowering, so " YES " is true; any other word is
      // refused.
      const QString s = in.toString().trimmed().toLower();
      if (s == "true" || s == "t" || s == "yes" || s == "y" || s == "1") return QVariant(true);
      if (s == "false" || s == "f" || s == "no" || s == "n" || s == "0") return QVariant(false);
      throw bad("boolean");
    }
    case FieldType::Date: {
      if (in.typeId() == QMetaType::QDate) return in;
      if (in.typeId() == QMetaType::QDateTime) return QVariant(in.toDateTime().date());
      // The fraction of a day is dropped: 2.75 gives 1900-01-01.
      if (isNumberVariant(in)) return QVariant(numberToDate(in.toDouble()).date());
      const QDate d = parseDate(in.toString().trimmed());
      if (!d.isValid()) throw bad("date");
      return QVariant(d);
    }
    case FieldType::DateTime: {
      if (in.typeId() == QMetaType::QDateTime) return in;
      // A date becomes that date at midnight.
      if (in.typeId() == QMetaType::QDate) return QVariant(QDateTime(in.toDate(), QTime(0, 0)));
      if (isNumberVariant(in)) return QVariant(numberToDate(in.toDouble()));
      const QDateTime t = parseDateTime(in.toString().trimmed());
      if (!t.isValid()) throw bad("date and time");
      return QVariant(t);
    }
    case FieldType::String: {
      QString s;
      // Doubles, Booleans and dates are written the way the field's own texts show them, not by
      // QVariant's conversion.
      if (in.typeId() == QMetaType::Double)
        s = floatToStr(in.toDouble());
      else if (in.typeId() == QMetaType::Bool)
        s = in.toBool() ? "True" : "False";
      else if (in.typeId() == QMetaType::QDate)
        s = dateText(in.toDate());
      else
        s = in.toString();
      // A size of 0 means no limit. A longer text is cut, not refused: "abcdef" put into a
      // String(4) stores "abcd".
      if (def_.size > 0 && s.size() > def_.size) s.truncate(def_.size);
      return QVariant(s);
    }
    case FieldType::Memo:
      // Memo takes text of any length; only doubles get the number formatting.
      if (in.typeId() == QMetaType::Double) return QVariant(floatToStr(in.toDouble()));
      return QVariant(in.toString());
    case FieldType::Blob: return QVariant(in.toByteArray());
  }
  // Reached only by a type value outside the enumerators.
  return {};
}

bool Field::isNull() const {
  // Null covers both an absent value and a null one.
  const QVariant v = ds_->readValue(*this);
  return !v.isValid() || v.isNull();
}

QVariant Field::value() const { return ds_->readValue(*this); }

qint64 Field::asLargeInt() const {
  const QVariant v = typedValue();
  // A null value reads as 0.
  if (!v.isValid()) return 0;
  switch (def_.type) {
    case FieldType::Float:
    case FieldType::Currency: {
      const double d = v.toDouble();
      // The bound is just under the qint64 limit of about 9.22e18, so the cast after rounding
      // cannot overflow.
      if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        refuseValue(QStringLiteral("value %1 is out of range").arg(d));
      return static_cast<qint64>(std::nearbyint(d));
    }
    case FieldType::Boolean: return v.toBool() ? 1 : 0;
    case FieldType::String:
    case FieldType::Memo: {
      bool ok = false;
      // Text is read as a whole number only: "3.5" in a String field is refused here, not rounded.
      const qint64 n = v.toString().trimmed().toLongLong(&ok);
      if (!ok) refuseValue(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
      return n;
    }
    case FieldType::Date:
    // Truncates the day number toward zero: 1900-01-01 18:00 is 2.75 and gives 2.
    case FieldType::DateTime: return static_cast<qint64>(asFloat());
    default: return v.toLongLong();
  }
}

qint32 Field::asInteger() const {
  const qint64 n = asLargeInt();
  // asLargeInt has already converted and checked the value; this only narrows it, refusing for
  // example 3000000000 from a Float field.
  if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
    refuseValue(QStringLiteral("value %1 is out of range").arg(n));
  return static_cast<qint32>(n);
}

double Field::asFloat() const {
  const QVariant v = typedValue();
  // A null value reads as 0.0.
  if (!v.isValid()) return 0.0;
  switch (def_.type) {
    case FieldType::Boolean: return v.toBool() ? 1.0 : 0.0;
    case FieldType::Date: return dateToNumber(QDateTime(v.toDate(), QTime(0, 0)));
    case FieldType::DateTime: return dateToNumber(v.toDateTime());
    case FieldType::String:
    case FieldType::Memo: {
      double d = 0;
      if (!textToFloat(v.toString(), &d))
        refuseValue(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
      return d;
    }
    default: return v.toDouble();
  }
}

bool Field::asBoolean() const {
  const QVariant v = typedValue();
  if (!v.isValid()) return false;
  if (def_.type == FieldType::Boolean) return v.toBool();
  // Numeric fields are true when nonzero.
  if (isNumericType(def_.type)) return v.toDouble() != 0.0;
  const QString s = v.toString().trimmed().toLower();
  // Any other text, unknown words included, reads as false rather than being refused.
  return s == "true" || s == "t" || s == "yes" || s == "y" || s == "1";
}

QString Field::asString() const {
  const QVariant v = value();
  if (!v.isValid()) return {};
  if (!fitsType(def_.type, v)) return v.toString();  // shown as it is stored
  switch (def_.type) {
    case FieldType::Float:
    case FieldType::Currency: return floatToStr(v.toDouble());
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date: return dateText(v.toDate());
    case FieldType::DateTime: {
      const QDateTime t = v.toDateTime();
      // A DateTime at exactly midnight shows as its date only ("5/1/2024"); any other shows its
      // time too, as in "5/1/2024 13:45:10".
      if (t.time() == QTime(0, 0)) return dateText(t.date());
      return dateText(t.date()) + QLatin1Char(' ') + t.time().toString(QStringLiteral("h:mm:ss"));
    }
    // Blobs show as lowercase hex, two characters to a byte.
    case FieldType::Blob: return QString::fromLatin1(v.toByteArray().toHex());
    default: return v.toString();
  }
}

// Takes the date part of asDateTime, so a DateTime field loses its time and a text is parsed as
// date and time first.
QDate Field::asDate() const { return asDateTime().date(); }

QDateTime Field::asDateTime() const {
  const QVariant v = typedValue();
  // A null value reads as an invalid QDateTime.
  if (!v.isValid()) return {};
  switch (def_.type) {
    case FieldType::Date: return QDateTime(v.toDate(), QTime(0, 0));
    case FieldType::DateTime: return v.toDateTime();
    case FieldType::Float:
    case FieldType::Currency:
    // Integer, Float and Currency values count as day numbers: 2 gives 1900-01-01.
    case FieldType::Integer: return numberToDate(v.toDouble());
    // Other types, text among them, are parsed as text, and a text that no date form reads is
    // refused.
    default: {
      const QDateTime t = parseDateTime(v.toString().trimmed());
      if (!t.isValid()) refuseValue(QStringLiteral("'%1' is not a valid date").arg(v.toString()));
      return t;
    }
  }
}

QString Field::displayText() const {
  const QVariant v = value();
  if (!v.isValid()) return {};
  // A value in the wrong representation shows as it is stored, as in asString.
  if (!fitsType(def_.type, v)) return v.toString();
  if (def_.type == FieldType::Float || def_.type == FieldType::Currency ||
      def_.type == FieldType::Integer || def_.type == FieldType::AutoInc) {
    // A display format takes over for each number type. Without one only Currency has its own
    // form; the other types fall through to asString.
    if (!displayFormat_.isEmpty()) return formatFloat(displayFormat_, v.toDouble());
    if (def_.type == FieldType::Currency) return currencyToStr(v.toDouble());
  }
  // Date and DateTime use the display format through QDateTime::toString.
  if ((def_.type == FieldType::Date || def_.type == FieldType::DateTime) &&
      !displayFormat_.isEmpty())
    return asDateTime().toString(displayFormat_);
  return asString();
}

void Field::setAsString(const QString& v) {
  // An empty text writes null, not an empty string or zero.
  if (v.isEmpty()) {
    setValue(QVariant());
    return;
  }
  // A number field given a number it reads whole takes the number itself, as convert() would
  // make it of the text (imports set every field of every record by its text); any other text
  // is converted, or refused, as convert() does.
  switch (def_.type) {
    case FieldType::Float:
    case FieldType::Currency:
      // The fast path takes only finite numbers read whole from ASCII: " 1.5 " stores 1.5, while
      // "inf" and "$7" fall through to writing the text.
      if (double d = 0; AsciiText(v).read(&d) && std::isfinite(d)) {
        setValue(QVariant(d));
        return;
      }
      break;
    case FieldType::Integer:
      // AutoInc is not listed here, so its text is always passed on as text.
      if (long long n = 0; AsciiText(v).read(&n)) {
        setValue(QVariant(static_cast<qint64>(n)));
        return;
      }
      break;
    default: break;
  }
  // Any other text is handed to the dataset as it is.
  setValue(QVariant(v));
}

void Field::setValue(const QVariant& v) { ds_->writeValue(*this, v); }

void Field::setLookupDataset(Dataset* ds) {
  // Setting the same dataset again skips the invalidation.
  if (ds == lookupDs_) return;
  lookupDs_ = ds;
  // Called through the Dataset class rather than through ds_.
  Dataset::invalidateCalculatedFields();
}

}  // namespace quarnel
