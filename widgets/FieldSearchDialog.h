#pragma once
// The filter and locate dialogs of the widget kit: a field of a dataset and a value typed for
// it. The value becomes a value of the field's type (FilterExpression::equalsCondition for a
// filter, Field::convert for a search), never filter syntax, so a typed text cannot change
// what the filter selects beyond that one field.
#include <QDialog>
#include <QString>

#include "platform/Dataset.h"
#include "platform/FilterExpression.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quarnel {

// The dataset shows only the rows whose field equals the typed value (text: the values that
// start with it, or hold it anywhere); a blank value removes the filter. A value that does not
// fit the field is refused with a message and changes nothing. Returns whether the filter was
// applied.
bool applyFieldFilter(Dataset& ds, const QString& fieldName, const QString& typed,
                      FilterExpression::TextMatch match = FilterExpression::TextMatch::Start);

// Moves to the first row whose field holds the typed value (text: ignoring case, or starting
// with it, as the options say). Says so and stays when no row does, or when the value does not
// fit the field. Returns whether the cursor moved to a match.
bool locateFieldValue(Dataset& ds, const QString& fieldName, const QString& typed,
                      const LocateOptions& options);

class FieldSearchDialog : public QDialog {
  Q_OBJECT

 public:
  enum Mode { Filter, Locate };

  // Lists the dataset's stored fields in their order and chooses defaultField when it has it.
  FieldSearchDialog(Dataset& ds, Mode mode, const QString& defaultField = {},
                    QWidget* parent = nullptr);

  Mode mode() const { return mode_; }
  // How a filter matches text fields (at the start of the value unless set).
  void setTextMatch(FilterExpression::TextMatch match);
  // Applies what the dialog holds: the filter, or the search.
  bool apply();

  QComboBox* FieldCombo = nullptr;
  QLineEdit* ValueEdit = nullptr;
  QCheckBox* CaseInsensitiveCB = nullptr;  // Locate only
  QCheckBox* PartialKeyCB = nullptr;       // Locate only

 private:
  Dataset& ds_;
  Mode mode_;
  FilterExpression::TextMatch match_ = FilterExpression::TextMatch::Start;
  QLabel* noteLabel_ = nullptr;
};

}  // namespace quarnel
