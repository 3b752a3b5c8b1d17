#pragma once
// The common part of the controls bound to one field of a dataset: shows the current record's
// value, follows scrolls and state changes, puts the dataset into edit mode when the user
// changes the control, and writes the value. A text the field refuses stays in a line edit for
// the user to mend or drop (Escape), and holds its record as a refused cell value does (see
// RefusedValues.h); a control of choices shows the field's value again and says why.
//
// Either the dataset or the control may go first: a dataset going leaves the control empty.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Dataset.h"
#include "widgets/PendingEdits.h"
#include "widgets/RefusedValues.h"

namespace quarnel {

// Whether rows of the dataset may be inserted, changed and deleted now.
bool datasetWritable(const Dataset& ds);
// Whether a field takes values from a control (stored, not read-only, not an AutoInc key).
bool fieldWritable(const Field& f);
// Runs a dataset operation; returns the message of the error it raised, if any.
std::optional<QString> datasetErrorOf(const std::function<void()>& action);
// Runs a dataset operation and shows its error through prompts().error; false on an error.
bool runShowingErrors(const std::function<void()>& action);

class DbControl : public DatasetObserver, public PendingEdit {
 public:
  ~DbControl() override;

  // Binds the control; a null dataset or an empty name unbinds it.
  void setDataField(Dataset* dataset, const QString& fieldName);
  // By a constant of the schema, checked against the dataset's table (Dataset::checkedName).
  void setDataField(Dataset* dataset, FieldName field) {
    setDataField(dataset, dataset ? dataset->checkedName(field) : field.name());
  }
  Dataset* dataset() const { return ds_.get(); }
  const QString& fieldName() const { return fieldName_; }
  // The bound field, nullptr when unbound, inactive or not found.
  Field* field() const;

  // On (the default): changing the control puts a browsing dataset into edit mode. Off: the
  // control is read-only until the dataset is put into edit or insert mode elsewhere.
  void setAutoEdit(bool on);
  bool autoEdit() const { return autoEdit_; }

  // The user changed the control and the value is not yet written.
  bool modified() const { return modified_; }
  // The user may change the control now.
  bool canEditNow() const;
  // Shows the field's value, dropping a change not yet written.
  void reload();
  // Writes a change not yet written; false when refused (the error was shown). A text refused
  // and not changed since is not offered again; when a command asks for it (asked), its
  // message shows once more, unless the window is losing the activation (QuietRefusals).
  bool commit(bool asked = false);
  // The text refused and held, for its message; empty when none.
  QString heldRefusal() const;

  Dataset* pendingDataset() const override { return modified_ ? ds_.get() : nullptr; }
  bool commitPending() override { return commit(true); }
  void discardPending() override { reload(); }
  void datasetChanged(Dataset& ds, DatasetChange change) override;
  void datasetGone() override;
  QString refusedValue() const override;
  void refusalKept() override;

 protected:
  DbControl() = default;
  // Shows a field's value; nullptr shows the empty control. Must not throw for nullptr.
  virtual void showField(const Field* field) = 0;
  // Writes the control's value into the field (the dataset is in edit or insert mode).
  virtual void writeField(Field& field) = 0;
  // Read-only look of the control.
  virtual void setEditable(bool editable) { (void)editable; }
  // Whether a text the field refuses stays in the control to be mended (line edits).
  virtual bool keepsRefusedText() const { return false; }
  // Called when the user changed the control: puts the dataset into edit mode. False when
  // the change is not allowed or refused; the control then shows the field's value again.
  bool userChanged();
  bool showing() const { return showing_; }

 private:
  QVariant currentValue() const;
  QWidget* widget();
  const QWidget* widget() const;

  ObservedDataset ds_{*this};
  QString fieldName_;
  bool autoEdit_ = true;
  bool modified_ = false;
  bool showing_ = false;                    // the control is being set from the field
  bool writing_ = false;                    // the control is writing to the dataset
  QVariant loaded_;                         // the field's value when last shown
  std::unique_ptr<RefusedValueHold> hold_;  // a text refused, once there was one
};

}  // namespace quarnel
