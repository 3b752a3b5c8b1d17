#pragma once
// Record filter texts of datasets ("MineTypeID = 6 or MineTypeID = 8", "SelectedIE = true").
// Filter texts are stored by users, so they are evaluated here and never handed to SQL.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/FieldType.h"

namespace quarnel {

// A filter text that does not parse, or that cannot be applied to the dataset's fields.
struct FilterError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct FilterOptions {
  bool caseInsensitive = false;   // string comparisons ignore case
  bool noPartialCompare = false;  // a trailing '*' in a string literal is an ordinary character
};

// A field's value for one row; null when !value.isValid() || value.isNull().
struct FilterValue {
  FieldType type;
  QVariant value;
};

class FilterExpression {
 public:
  FilterExpression();  // empty: accepts every row

  // Throws FilterError naming the position (1-based) and what was expected. Blank text gives
  // the empty expression.
  static FilterExpression parse(const QString& text);

  // The condition "[field] = value" for a value a user typed, written so that the value can
  // only be a value: converted to the field's type (a number, true or false, a date in quotes)
  // or, for text, quoted and matching the values that start with it, or with AnyPart the values
  // that hold it anywhere ("[field] contains 'value'"). Throws FilterError with a message for
  // the user when the value does not fit the type.
  enum class TextMatch { Start, AnyPart };
  static QString equalsCondition(const QString& fieldName, FieldType type, const QString& typed,
                                 TextMatch match = TextMatch::Start);

  bool isEmpty() const;
  // Field names the text refers to, as first written, each once (names are case-insensitive).
  QStringList fieldNames() const;

  // fieldValue is called once per referenced field name; it resolves the name without regard
  // to case and throws FilterError for an unknown field. Throws FilterError when a field's type
  // cannot take part in the comparison written (a Date compared with a number, a bare
  // non-Boolean field as a condition). Values that do not convert (ResID = 'abc') never match.
  bool matches(const std::function<FilterValue(const QString&)>& fieldValue,
               const FilterOptions& options = {}) const;

 private:
  std::shared_ptr<const struct FilterNode> root_;
};

}  // namespace quarnel
