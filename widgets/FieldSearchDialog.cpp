/*
 * Builds a dialog that filters a dataset, or finds a record in it, by the value of one field. The
 * free functions that do the work can also run without the dialog. apply() passes the chosen field
 * and the typed text to applyFieldFilter in Filter mode, and otherwise to locateFieldValue with
 * the two check boxes' options. Both functions report their errors through prompts() and return
 * false then. Accepting the dialog only closes it: apply() must still be called for the choice to
 * take effect.
 */
#include "widgets/FieldSearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/Errors.h"
#include "platform/FieldType.h"
#include "platform/FilterExpression.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

QString filterNote(FilterExpression::TextMatch match) {
  return match == FilterExpression::TextMatch::AnyPart
             ? QStringLiteral(
                   "Text fields match any part of the value; an empty value shows every record.")
             : QStringLiteral(
                   "Text fields match at the start of the value; an empty value shows every "
                   "record.");
}

}  // namespace

bool applyFieldFilter(Dataset& ds, const QString& fieldName, const QString& typed,
                      FilterExpression::TextMatch match) {
  // A blank or all-space text removes the filter: filtering is switched off, then the expression
  // is cleared.
  if (typed.trimmed().isEmpty()) {
    ds.setFiltered(false);
    ds.setFilter(QString());
    return true;
  }
  try {
    const Field& f = ds.fieldByName(fieldName);
    // Checked whole before it replaces the filter in use: a refusal changes nothing.
    ds.setFilter(FilterExpression::equalsCondition(f.fieldName(), f.dataType(), typed, match));
    // Switched on only after setFilter has taken the expression. A FilterError leaves both the old
    // filter and the filtering state as they were.
    ds.setFiltered(true);
  } catch (const FilterError& e) {
    prompts().error(QStringLiteral("The filter can not be used:\r") +
                    QString::fromLocal8Bit(e.what()));
    return false;
  }
  return true;
}

bool locateFieldValue(Dataset& ds, const QString& fieldName, const QString& typed,
                      const LocateOptions& options) {
  bool found = false;
  try {
    const Field& f = ds.fieldByName(fieldName);
    // Text is searched as typed; anything else must be a value of the field's type.
    const QVariant value = isTextType(f.dataType()) ? QVariant(typed) : f.convert(typed);
    found = ds.locate(f.fieldName(), {value}, options);
  } catch (const DatasetError& e) {
    prompts().error(QStringLiteral("The record can not be searched for:\r") + e.message());
    return false;
  }
  // Not finding a record also returns false, but after an information message rather than an
  // error.
  if (!found)
    prompts().information(
        QStringLiteral("No record has %1 \"%2\".").arg(fieldName, typed.trimmed()));
  return found;
}

FieldSearchDialog::FieldSearchDialog(Dataset& ds, Mode mode, const QString& defaultField,
                                     QWidget* parent)
    : QDialog(parent), ds_(ds), mode_(mode) {
  setObjectName(mode == Filter ? QStringLiteral("FilterDialog") : QStringLiteral("LocateDialog"));
  setWindowTitle(mode == Filter ? QStringLiteral("Set Filter") : QStringLiteral("Locate Record"));
  FieldCombo = new QComboBox(this);
  FieldCombo->setObjectName(QStringLiteral("FieldCombo"));
  for (int i = 0; i < ds.fieldCount(); ++i) {
    const Field& f = ds.field(i);
    // Only fields of kind Data are offered.
    if (f.kind() == FieldKind::Data) FieldCombo->addItem(f.fieldName());
  }
  // setCurrentText picks an item only if it is listed, so a default field that is missing, or not
  // a Data field, leaves the first field chosen.
  if (const Field* f = defaultField.isEmpty() ? nullptr : ds.findField(defaultField))
    FieldCombo->setCurrentText(f->fieldName());
  ValueEdit = new QLineEdit(this);
  ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Field"), FieldCombo);
  form->addRow(QStringLiteral("Value"), ValueEdit);
  QString note;
  if (mode == Filter) {
    // A filter that is in use shows in the dialog, so the user knows what a blank removes.
    if (ds.filtered() && !ds.filter().isEmpty()) {
      auto* current = new QLabel(ds.filter(), this);
      current->setObjectName(QStringLiteral("CurrentFilter"));
      current->setWordWrap(true);
      form->addRow(QStringLiteral("In use"), current);
    }
    note = filterNote(match_);
  } else {
    // The check boxes exist only outside Filter mode, and apply() reads them only there.
    CaseInsensitiveCB = new QCheckBox(QStringLiteral("Ignore case"), this);
    CaseInsensitiveCB->setObjectName(QStringLiteral("CaseInsensitiveCB"));
    CaseInsensitiveCB->setChecked(true);
    PartialKeyCB = new QCheckBox(QStringLiteral("Match the start of the value"), this);
    PartialKeyCB->setObjectName(QStringLiteral("PartialKeyCB"));
    PartialKeyCB->setChecked(true);
    form->addRow(CaseInsensitiveCB);
    form->addRow(PartialKeyCB);
    note = QStringLiteral("Finds the first record shown whose field holds the value.");
  }
  noteLabel_ = new QLabel(note, this);
  noteLabel_->setWordWrap(true);
  form->addRow(noteLabel_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  setMinimumWidth(420);
}

void FieldSearchDialog::setTextMatch(FilterExpression::TextMatch match) {
  match_ = match;
  // Only the Filter note depends on the text match; the Locate note stays fixed.
  if (mode_ == Filter) noteLabel_->setText(filterNote(match));
}

bool FieldSearchDialog::apply() {
  const QString field = FieldCombo->currentText();
  if (mode_ == Filter) return applyFieldFilter(ds_, field, ValueEdit->text(), match_);
  LocateOptions options;
  options.caseInsensitive = CaseInsensitiveCB->isChecked();
  options.partialKey = PartialKeyCB->isChecked();
  return locateFieldValue(ds_, field, ValueEdit->text(), options);
}

}  // namespace quarnel
