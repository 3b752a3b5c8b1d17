#include "platform/FieldValues.h"

#include "platform/Dataset.h"

namespace quarnel {

namespace {

Field& named(const Dataset& ds, const QString& field) { return ds.fieldByName(field); }

}  // namespace

double num(const Dataset& ds, const QString& field) { return named(ds, field).asFloat(); }

double numOrZero(const Dataset& ds, const QString& field) {
  const Field* f = ds.findField(field);
  return f ? f->asFloat() : 0;
}

std::int32_t integer(const Dataset& ds, const QString& field) {
  return named(ds, field).asInteger();
}

bool flag(const Dataset& ds, const QString& field) { return named(ds, field).asBoolean(); }

QString text(const Dataset& ds, const QString& field) { return named(ds, field).asString(); }

bool isNull(const Dataset& ds, const QString& field) { return named(ds, field).isNull(); }

void setNum(Dataset& ds, const QString& field, double value) { named(ds, field).setAsFloat(value); }

void setNumIfAny(Dataset& ds, const QString& field, const std::optional<double>& value) {
  if (value) setNum(ds, field, *value);
}

void setInteger(Dataset& ds, const QString& field, std::int64_t value) {
  named(ds, field).setAsInteger(value);
}

void setFlag(Dataset& ds, const QString& field, bool value) {
  named(ds, field).setAsBoolean(value);
}

void setText(Dataset& ds, const QString& field, const QString& value) {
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

int fieldIndex(const Dataset& ds, const QString& field) { return fieldIndex(ds, named(ds, field)); }

}  // namespace quarnel
