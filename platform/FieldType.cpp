/*
 * Maps each field type to its schema name and back. parseFieldType reads a name, with an optional
 * size in brackets, and matches it without regard to case against fieldTypeName. The two therefore
 * agree on every spelling.
 */
#include "platform/FieldType.h"

#include <algorithm>

namespace quarnel {

QString fieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::AutoInc: return QStringLiteral("AutoInc");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Currency: return QStringLiteral("Currency");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::String: return QStringLiteral("String");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Blob: return QStringLiteral("Blob");
  }
  return {};
}

bool parseFieldType(QStringView text, FieldType* type, int* size) {
  // Name, then an optional "(digits)"; ASCII blanks may surround each part.
  const qsizetype n = text.size();
  qsizetype i = 0;
  // Blanks are the ASCII space and tab through carriage return; any other Unicode space ends the
  // parse as leftover text.
  const auto skipBlanks = [&] {
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  };
  const auto scan = [&](auto wanted) {
    const qsizetype start = i;
    while (i < n && wanted(text[i].unicode())) ++i;
    return text.sliced(start, i - start);
  };
  skipBlanks();
  // The name is a run of ASCII letters only, so "String2" stops at the digit and fails as leftover
  // text.
  const QStringView name =
      scan([](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); });
  skipBlanks();
  QStringView digits;
  if (i < n && text[i] == u'(') {
    ++i;
    skipBlanks();
    digits = scan([](char16_t c) { return c >= u'0' && c <= u'9'; });
    skipBlanks();
    // Refuses "String()", an unclosed "String(35" and brackets holding anything but digits.
    if (digits.isEmpty() || i == n || text[i] != u')') return false;
    ++i;
    skipBlanks();
  }
  // Everything must be consumed, so "Integer x" fails. The size is written only after this point,
  // and the type only for a known name.
  if (name.isEmpty() || i != n) return false;
  *size = 0;
  static const FieldType all[] = {FieldType::AutoInc,  FieldType::Integer, FieldType::Float,
                                  FieldType::Currency, FieldType::Boolean, FieldType::Date,
                                  FieldType::DateTime, FieldType::String,  FieldType::Memo,
                                  FieldType::Blob};
  // std::equal with both ranges also requires equal lengths, so "Int" does not match "Integer".
  for (FieldType t : all) {
    // Both are ASCII letters, so setting bit 5 of each makes the comparison ignore case.
    const QString typeName = fieldTypeName(t);
    const auto sameLetter = [](QChar a, QChar b) {
      return (a.unicode() | 0x20) == (b.unicode() | 0x20);
    };
    if (std::equal(name.begin(), name.end(), typeName.begin(), typeName.end(), sameLetter)) {
      *type = t;
      // A String without a size gets 20. Digits too large for int make toInt return 0, which is
      // refused below just as "String(0)" is.
      if (t == FieldType::String) {
        *size = digits.isEmpty() ? 20 : digits.toInt();
        if (*size <= 0) return false;
      } else if (!digits.isEmpty()) {
        // Only String takes a size, so "Integer(4)" is refused.
        return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace quarnel
