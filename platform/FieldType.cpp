#include "platform/FieldType.h"

#include <QRegularExpression>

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

bool parseFieldType(const QString& text, FieldType* type, int* size) {
  static const QRegularExpression re(
      QStringLiteral("^\\s*([A-Za-z]+)\\s*(?:\\(\\s*(\\d+)\\s*\\))?\\s*$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return false;
  const QString name = m.captured(1);
  *size = 0;
  static const FieldType all[] = {FieldType::AutoInc,  FieldType::Integer, FieldType::Float,
                                  FieldType::Currency, FieldType::Boolean, FieldType::Date,
                                  FieldType::DateTime, FieldType::String,  FieldType::Memo,
                                  FieldType::Blob};
  for (FieldType t : all) {
    if (name.compare(fieldTypeName(t), Qt::CaseInsensitive) == 0) {
      *type = t;
      if (t == FieldType::String) {
        *size = m.captured(2).isEmpty() ? 20 : m.captured(2).toInt();
        if (*size <= 0) return false;
      } else if (!m.captured(2).isEmpty()) {
        return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace quarnel
