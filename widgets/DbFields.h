#pragma once
// Entry controls bound to a field of a dataset (see DbControl for the shared behaviour).
// Text controls write their value when editing finishes (Return or leaving the control);
// check boxes, radio groups and lookup combos write as soon as the user changes them.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>
#include <memory>
#include <vector>

#include "widgets/DbControl.h"

class QButtonGroup;
class QRadioButton;

namespace quarnel {

// Text of a field. An input mask, when wanted, is set with QLineEdit::setInputMask. Escape
// drops the change not yet written, a text refused included.
class DbEdit : public QLineEdit, public DbControl {
  Q_OBJECT

 public:
  explicit DbEdit(QWidget* parent = nullptr);

 protected:
  // Text shown for a field's value; focused() tells whether the user is at the control.
  virtual QString fieldText(const Field& f) const { return f.asString(); }
  bool focused() const { return focused_; }

  void showField(const Field* f) override;
  void writeField(Field& f) override;
  void setEditable(bool editable) override { setReadOnly(!editable); }
  bool keepsRefusedText() const override { return true; }
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool focused_ = false;
};

// A number or currency field: shown through the field's display format (a Currency field
// without one as "$1,234.56") while the control has no focus, as the plain number while it is
// being edited; right-aligned.
class DbNumberEdit : public DbEdit {
  Q_OBJECT

 public:
  explicit DbNumberEdit(QWidget* parent = nullptr);

 protected:
  QString fieldText(const Field& f) const override;
  void writeField(Field& f) override;
};

// A Boolean field (or any field that converts from a Boolean). A null value shows unchecked.
class DbCheckBox : public QCheckBox, public DbControl {
  Q_OBJECT

 public:
  explicit DbCheckBox(const QString& text = {}, QWidget* parent = nullptr);

 protected:
  void showField(const Field* f) override;
  void writeField(Field& f) override;
};

// A choice among items, each storing its own value. A value that matches no item checks none.
class DbRadioGroup : public QGroupBox, public DbControl {
  Q_OBJECT

 public:
  explicit DbRadioGroup(const QString& title = {}, QWidget* parent = nullptr);

  void addItem(const QString& caption, const QVariant& value);
  void clearItems();
  int itemCount() const { return static_cast<int>(values_.size()); }
  QRadioButton* itemButton(int index) const;
  QVariant itemValue(int index) const;
  // The item checked, -1 when none.
  int checkedIndex() const;

 protected:
  void showField(const Field* f) override;
  void writeField(Field& f) override;

 private:
  void checkOnly(int index);
  QButtonGroup* group_;
  std::vector<QVariant> values_;
};

// Lists the display field of a lookup dataset and writes the chosen row's key field into the
// bound field. The list follows the lookup dataset's rows (its filter honoured) without ever
// moving its cursor. Either dataset or the control may go first.
class DbLookupCombo : public QComboBox, public DbControl {
  Q_OBJECT

 public:
  explicit DbLookupCombo(QWidget* parent = nullptr);
  ~DbLookupCombo() override;

  void setLookup(Dataset* list, const QString& keyField, const QString& displayField);
  void setLookup(Dataset* list, FieldName keyField, FieldName displayField) {
    setLookup(list, list ? list->checkedName(keyField) : keyField.name(),
              list ? list->checkedName(displayField) : displayField.name());
  }
  Dataset* lookupDataset() const;
  // Reads the lookup dataset's rows again.
  void reloadList();

 protected:
  void showField(const Field* f) override;
  void writeField(Field& f) override;

 private:
  class ListObserver;
  std::unique_ptr<ListObserver> listObserver_;
  QString keyField_;
  QString displayField_;
};

// A memo (multi-line text) field; written when the control loses the focus.
class DbMemo : public QPlainTextEdit, public DbControl {
  Q_OBJECT

 public:
  explicit DbMemo(QWidget* parent = nullptr);

 protected:
  void showField(const Field* f) override;
  void writeField(Field& f) override;
  void setEditable(bool editable) override { setReadOnly(!editable); }
  void focusOutEvent(QFocusEvent* e) override;
};

}  // namespace quarnel
