#pragma once
// A field definition in one call, for the tables tests build in code.
#include <QString>

#include "platform/FieldType.h"

namespace quarnel::test {

inline FieldDef fieldDef(const QString& name, FieldType type, int size = 0,
                         FieldKind kind = FieldKind::Data) {
  FieldDef d;
  d.name = name;
  d.type = type;
  d.size = size;
  d.kind = kind;
  return d;
}

}  // namespace quarnel::test
