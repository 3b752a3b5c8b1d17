#pragma once
// Field types of the dataset layer and their storage names.
#include <QString>
#include <QVariant>

namespace quarnel {

enum class FieldType {
  AutoInc,
  Integer,
  Float,
  Currency,
  Boolean,
  Date,
  DateTime,
  String,
  Memo,
  Blob
};

// Name as written in schema text and in SQLite column declarations' first word.
QString fieldTypeName(FieldType t);
// Parses "Integer", "String(35)", "String" (20 characters) ...; returns false on an unknown name.
bool parseFieldType(QStringView text, FieldType* type, int* size);

inline bool isNumericType(FieldType t) {
  return t == FieldType::AutoInc || t == FieldType::Integer || t == FieldType::Float ||
         t == FieldType::Currency;
}
inline bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

// A field's declaration: stored fields come from the table, calculated and lookup
// fields are declared by the code that owns the dataset.
enum class FieldKind { Data, Calculated, Lookup };

struct FieldDef {
  QString name;
  FieldType type = FieldType::Integer;
  int size = 0;  // characters of a String field
  FieldKind kind = FieldKind::Data;
  QString displayLabel;
  // Lookup fields: keyFields of this dataset match lookupKeyFields of lookupTable;
  // the value is lookupResultField of the row found.
  QString keyFields;
  QString lookupTable;
  QString lookupKeyFields;
  QString lookupResultField;
};

}  // namespace quarnel
