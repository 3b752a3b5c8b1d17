/*
 * Thin helpers over a dataset's fields. Each by-name function finds the field with fieldByName and
 * calls the matching Field reader or writer. Each FieldName overload turns the constant into a
 * name through Dataset::checkedName and then calls the by-name version, so both kinds of call end
 * in the same place.
 */
#include "platform/FieldValues.h"

#include "platform/Dataset.h"

namespace quarnel {

namespace {

// Takes the dataset as const so readers and writers can share it; the Field it gives back is
// mutable either way.
Field& named(const Dataset& ds, const QString& field) { return ds.fieldByName(field); }

}  // namespace

double num(const Dataset& ds, const QString& field) { return named(ds, field).asFloat(); }

double numOrZero(const Dataset& ds, const QString& field) {
  // findField gives null for a missing name, which reads as 0 here instead of throwing.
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
  // An empty optional writes nothing, so the field keeps whatever it held, null included.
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
  // Any other state counts as not editing.
  return ds.state() == DatasetState::Edit || ds.state() == DatasetState::Insert;
}

int fieldIndex(const Dataset& ds, const Field& f) {
  // Compares addresses, so only the very same Field object matches; a field of the same name on
  // another dataset gives -1. The search is linear in the number of fields.
  for (int i = 0; i < ds.fieldCount(); ++i)
    if (&ds.field(i) == &f) return i;
  return -1;
}

// The name must exist, because fieldByName is called before the search.
int fieldIndex(const Dataset& ds, const QString& field) { return fieldIndex(ds, named(ds, field)); }

// The FieldName overloads from here on resolve the constant through checkedName and then reuse the
// by-name versions above.
double num(const Dataset& ds, FieldName field) { return num(ds, ds.checkedName(field)); }

double numOrZero(const Dataset& ds, FieldName field) {
  return numOrZero(ds, ds.checkedName(field));
}

std::int32_t integer(const Dataset& ds, FieldName field) {
  return integer(ds, ds.checkedName(field));
}

bool flag(const Dataset& ds, FieldName field) { return flag(ds, ds.checkedName(field)); }

QString text(const Dataset& ds, FieldName field) { return text(ds, ds.checkedName(field)); }

bool isNull(const Dataset& ds, FieldName field) { return isNull(ds, ds.checkedName(field)); }

void setNum(Dataset& ds, FieldName field, double value) {
  setNum(ds, ds.checkedName(field), value);
}

void setNumIfAny(Dataset& ds, FieldName field, const std::optional<double>& value) {
  setNumIfAny(ds, ds.checkedName(field), value);
}

void setInteger(Dataset& ds, FieldName field, std::int64_t value) {
  setInteger(ds, ds.checkedName(field), value);
}

void setFlag(Dataset& ds, FieldName field, bool value) {
  setFlag(ds, ds.checkedName(field), value);
}

void setText(Dataset& ds, FieldName field, const QString& value) {
  setText(ds, ds.checkedName(field), value);
}

int fieldIndex(const Dataset& ds, FieldName field) { return fieldIndex(ds, ds.checkedName(field)); }

}  // namespace quarnel
