#pragma once
// Reading and writing a field of a dataset's current row by name: the one set of helpers that
// rules, engines, windows and tools use instead of spelling out fieldByName(...).asFloat().
// A name the dataset does not have throws DatasetError, except where the helper's name says
// otherwise (numOrZero). Reading a null value gives 0, false or "" (see Field).
//
// Each helper takes the field by a constant of the schema (db::Area::MineLife), checked against
// the dataset's table (Dataset::checkedName), or by a plain name found at run time.
#include <QString>
#include <cstdint>
#include <optional>

#include "platform/FieldName.h"

namespace quarnel {

class Dataset;
class Field;

double num(const Dataset& ds, const QString& field);
// 0 also when the dataset has no such field (datasets of older layouts).
double numOrZero(const Dataset& ds, const QString& field);
std::int32_t integer(const Dataset& ds, const QString& field);
bool flag(const Dataset& ds, const QString& field);
QString text(const Dataset& ds, const QString& field);
bool isNull(const Dataset& ds, const QString& field);

// Writing needs the dataset in edit or insert state (Field::setValue).
void setNum(Dataset& ds, const QString& field, double value);
// Leaves the field as it is when there is no value.
void setNumIfAny(Dataset& ds, const QString& field, const std::optional<double>& value);
void setInteger(Dataset& ds, const QString& field, std::int64_t value);
void setFlag(Dataset& ds, const QString& field, bool value);
void setText(Dataset& ds, const QString& field, const QString& value);

// The dataset holds an edit or an insertion not yet posted.
bool editing(const Dataset& ds);

// Position of a field among the dataset's fields (Dataset::field(i)); -1 for a field of another
// dataset.
int fieldIndex(const Dataset& ds, const Field& f);
int fieldIndex(const Dataset& ds, const QString& field);

double num(const Dataset& ds, FieldName field);
double numOrZero(const Dataset& ds, FieldName field);
std::int32_t integer(const Dataset& ds, FieldName field);
bool flag(const Dataset& ds, FieldName field);
QString text(const Dataset& ds, FieldName field);
bool isNull(const Dataset& ds, FieldName field);
void setNum(Dataset& ds, FieldName field, double value);
void setNumIfAny(Dataset& ds, FieldName field, const std::optional<double>& value);
void setInteger(Dataset& ds, FieldName field, std::int64_t value);
void setFlag(Dataset& ds, FieldName field, bool value);
void setText(Dataset& ds, FieldName field, const QString& value);
int fieldIndex(const Dataset& ds, FieldName field);

}  // namespace quarnel
