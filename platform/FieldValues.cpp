#include "platform/FieldValues.h"

#include <array>

#include "platform/Dataset.h"

namespace quarnel {

namespace {

// Found without building a QString of the name (its characters are widened in place): rules
// and engines read fields in loops.
Field* find(const Dataset& ds, const char* field) {
  const QLatin1StringView name(field);
  std::array<char16_t, 64> wide;
  if (static_cast<size_t>(name.size()) <= wide.size()) {
    for (qsizetype i = 0; i < name.size(); ++i)
      wide[static_cast<size_t>(i)] = static_cast<unsigned char>(name[i].toLatin1());
    return ds.findField(
        QString::fromRawData(reinterpret_cast<const QChar*>(wide.data()), name.size()));
  }
  for (int i = 0; i < ds.fieldCount(); ++i)
    if (ds.field(i).fieldName().compare(name, Qt::CaseInsensitive) == 0) return &ds.field(i);
  return nullptr;
}

Field& named(const Dataset& ds, const char* field) {
  if (Field* f = find(ds, field)) return *f;
  return ds.fieldByName(QLatin1String(field));  // throws the dataset's own error
}

}  // namespace

double num(const Dataset& ds, const char* field) { return named(ds, field).asFloat(); }

double numOrZero(const Dataset& ds, const char* field) {
  const Field* f = find(ds, field);
  return f ? f->asFloat() : 0;
}

std::int32_t integer(const Dataset& ds, const char* field) { return named(ds, field).asInteger(); }

bool flag(const Dataset& ds, const char* field) { return named(ds, field).asBoolean(); }

QString text(const Dataset& ds, const char* field) { return named(ds, field).asString(); }

bool isNull(const Dataset& ds, const char* field) { return named(ds, field).isNull(); }

void setNum(Dataset& ds, const char* field, double value) { named(ds, field).setAsFloat(value); }

void setNumIfAny(Dataset& ds, const char* field, const std::optional<double>& value) {
  if (value) setNum(ds, field, *value);
}

void setInteger(Dataset& ds, const char* field, std::int64_t value) {
  named(ds, field).setAsInteger(value);
}

void setFlag(Dataset& ds, const char* field, bool value) { named(ds, field).setAsBoolean(value); }

void setText(Dataset& ds, const char* field, const QString& value) {
  named(ds, field).setAsString(value);
}

bool editing(const Dataset& ds) {
  return ds.state() == DatasetState::Edit || ds.state() == DatasetState::Insert;
}

int fieldIndex(const Dataset& ds, const Field& f) {
  for (int i = 0; i < ds.fieldCount(); ++i)
    if (&ds.field(i) == &f) return i;
  return -1;
}

int fieldIndex(const Dataset& ds, const char* field) { return fieldIndex(ds, named(ds, field)); }

}  // namespace quarnel
