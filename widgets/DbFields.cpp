/*
 * Implements the entry controls declared in DbFields.h on top of DbControl. Every constructor
 * connects a user-change signal of its widget to userChanged() and ends with reload(), so the
 * control shows its bound field from the start. Check boxes, radio groups and lookup combos commit
 * at once. DbEdit commits on editingFinished, and DbMemo commits when it loses the focus. Each
 * control turns a field (or nullptr) into the widget's state in showField, and the widget's state
 * back into the field in writeField. Radio groups and combos find their item through fieldHolds.
 * The combo rebuilds its items from a second dataset watched through ListObserver.
 */
#include "widgets/DbFields.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "platform/FieldValues.h"

namespace quarnel {

namespace {

// Whether a field holds a value, compared in the field's own type (so 1 matches "1" in a text
// field). A null field, or a value the field cannot hold, matches nothing.
bool fieldHolds(const Field& f, const QVariant& candidate) {
  try {
    // convert may throw for a candidate the field cannot hold. Example: an integer field holding 1
    // matches the candidate "1", because "1" converts to 1.
    return !f.isNull() && f.convert(candidate) == f.value();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// --- DbEdit ---------------------------------------------------------------------------------

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent) {
  // textEdited fires only for the user's typing, not for setText, so showing a value is never
  // taken for a change.
  connect(this, &QLineEdit::textEdited, this, [this] { userChanged(); });
  // editingFinished comes on Return or on losing the focus, so the text is written then rather
  // than on each key.
  connect(this, &QLineEdit::editingFinished, this, [this] { commit(); });
  reload();
}

void DbEdit::showField(const Field* f) {
  // Typing stops at a text field's size rather than being cut when written.
  const bool sized = f && f->dataType() == FieldType::String && f->size() > 0;
  // 32767 is QLineEdit's own default, so unsized and non-text fields set no real limit. Example: a
  // String field of size 10 accepts 10 characters.
  setMaxLength(sized ? f->size() : 32767);
  setText(f ? fieldText(*f) : QString());
}

void DbEdit::writeField(Field& f) { f.setAsString(text()); }

void DbEdit::focusInEvent(QFocusEvent* e) {
  // Set before reload, so that DbNumberEdit::fieldText already sees the focus and shows the plain
  // number.
  focused_ = true;
  // Before the base class, which may select the whole text.
  if (!modified()) reload();
  QLineEdit::focusInEvent(e);
}

void DbEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);  // finishes editing: the value is written
  // A context menu takes the focus only for a moment.
  if (e->reason() == Qt::PopupFocusReason) return;
  // Cleared before reload, so a number goes back to its display format.
  focused_ = false;
  if (!modified()) reload();
}

void DbEdit::keyPressEvent(QKeyEvent* e) {
  // Without a pending change, Escape goes to the base class and may reach a parent such as a
  // dialog. Accepting it here keeps it in the control.
  if (e->key() == Qt::Key_Escape && modified()) {
    reload();
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

// --- DbNumberEdit ---------------------------------------------------------------------------

DbNumberEdit::DbNumberEdit(QWidget* parent) : DbEdit(parent) {
  // DbEdit's constructor ran reload() while the object was still a DbEdit, so DbEdit::fieldText
  // was used then. This reload shows the value through the override.
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  reload();
}

QString DbNumberEdit::fieldText(const Field& f) const {
  return focused() ? f.asString() : f.displayText();
}

// Trimmed, so spaces around a typed number do not make the field refuse it.
void DbNumberEdit::writeField(Field& f) { f.setAsString(text().trimmed()); }

// --- DbCheckBox -----------------------------------------------------------------------------

DbCheckBox::DbCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  connect(this, &QCheckBox::clicked, this, [this] {
    // When userChanged refuses, the control already shows the field's value again, so nothing is
    // committed.
    if (userChanged()) commit();
  });
  reload();
}

void DbCheckBox::showField(const Field* f) { setChecked(f && f->asBoolean()); }

void DbCheckBox::writeField(Field& f) { f.setAsBoolean(isChecked()); }

// --- DbRadioGroup ---------------------------------------------------------------------------

DbRadioGroup::DbRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
  new QVBoxLayout(this);
  connect(group_, &QButtonGroup::idClicked, this, [this](int) {
    if (userChanged()) commit();
  });
  reload();
}

void DbRadioGroup::addItem(const QString& caption, const QVariant& value) {
  auto* b = new QRadioButton(caption, this);
  layout()->addWidget(b);
  // The button's id is its index in values_, so checkedId() doubles as an index into values_.
  // Example: the third addItem gets id 2.
  group_->addButton(b, itemCount());
  values_.push_back(value);
  // A new item may be the one that matches the field's value, so the selection is worked out
  // again.
  reload();
}

void DbRadioGroup::clearItems() {
  for (QAbstractButton* b : group_->buttons()) {
    group_->removeButton(b);
    delete b;
  }
  values_.clear();
}

QRadioButton* DbRadioGroup::itemButton(int index) const {
  return qobject_cast<QRadioButton*>(group_->button(index));
}

QVariant DbRadioGroup::itemValue(int index) const {
  // Any index out of range, -1 (nothing checked) included, yields an invalid QVariant.
  return index >= 0 && index < itemCount() ? values_[static_cast<size_t>(index)] : QVariant();
}

int DbRadioGroup::checkedIndex() const { return group_->checkedId(); }

void DbRadioGroup::checkOnly(int index) {
  // An exclusive group cannot uncheck its last checked button.
  group_->setExclusive(false);
  // An index of -1 unchecks every button.
  for (QAbstractButton* b : group_->buttons()) b->setChecked(group_->id(b) == index);
  group_->setExclusive(true);
}

void DbRadioGroup::showField(const Field* f) {
  int match = -1;
  // The first item that matches wins; later items holding an equal value are never checked.
  for (int i = 0; f && i < itemCount() && match < 0; ++i)
    if (fieldHolds(*f, values_[static_cast<size_t>(i)])) match = i;
  checkOnly(match);
}

void DbRadioGroup::writeField(Field& f) { f.setValue(itemValue(checkedIndex())); }

// --- DbLookupCombo --------------------------------------------------------------------------

class DbLookupCombo::ListObserver : public DatasetObserver {
 public:
  explicit ListObserver(DbLookupCombo* combo) : combo_(combo) {}
  void datasetChanged(Dataset&, DatasetChange change) override {
    // Moving the lookup dataset changes none of its rows.
    if (change.kind != DatasetChange::Scroll) combo_->reloadList();
  }
  void datasetGone() override { combo_->reloadList(); }
  ObservedDataset list{*this};

 private:
  DbLookupCombo* combo_;
};

DbLookupCombo::DbLookupCombo(QWidget* parent)
    : QComboBox(parent), listObserver_(std::make_unique<ListObserver>(this)) {
  connect(this, &QComboBox::activated, this, [this](int) {
    if (userChanged()) commit();
  });
  reload();
}

DbLookupCombo::~DbLookupCombo() = default;

Dataset* DbLookupCombo::lookupDataset() const { return listObserver_->list.get(); }

void DbLookupCombo::setLookup(Dataset* list, const QString& keyField, const QString& displayField) {
  listObserver_->list.observe(list);
  keyField_ = keyField;
  displayField_ = displayField;
  reloadList();
}

void DbLookupCombo::reloadList() {
  // The list is cleared first. If the lookup dataset is missing or inactive, or either field is
  // not found, the combo stays empty.
  clear();
  Dataset* list = lookupDataset();
  if (list && list->active()) {
    Field* key = list->findField(keyField_);
    Field* shown = list->findField(displayField_);
    if (key && shown) {
      const int keyIndex = fieldIndex(*list, *key);
      const int shownIndex = fieldIndex(*list, *shown);
      // The row being inserted is listed once it has a key.
      const int rows = list->recordCount() + (list->state() == DatasetState::Insert ? 1 : 0);
      for (int r = 0; r < rows; ++r) {
        try {
          const QVariant k = list->valueAt(r, keyIndex);
          // A row whose key is null is skipped. This is why an inserted row with no key yet does
          // not appear.
          if (!k.isNull() && k.isValid()) addItem(list->displayTextAt(r, shownIndex), k);
        } catch (const std::exception&) {
          // a calculated key or name that fails leaves its row out
        }
      }
    }
  }
  // clear() dropped the selection, so the item matching the bound field is picked again.
  reload();
}

void DbLookupCombo::showField(const Field* f) {
  int match = -1;
  for (int i = 0; f && i < count() && match < 0; ++i)
    if (fieldHolds(*f, itemData(i))) match = i;
  setCurrentIndex(match);
}

void DbLookupCombo::writeField(Field& f) {
  const int i = currentIndex();
  // With no item chosen, an invalid QVariant is written.
  f.setValue(i >= 0 ? itemData(i) : QVariant());
}

// --- DbMemo ---------------------------------------------------------------------------------

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged fires for setPlainText as well, so a change is taken as the user's only when the
    // field is not being shown.
    if (!showing()) userChanged();
  });
  reload();
}

void DbMemo::showField(const Field* f) { setPlainText(f ? f->asString() : QString()); }

void DbMemo::writeField(Field& f) { f.setAsString(toPlainText()); }

void DbMemo::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  // Losing the focus to a context menu does not write the text.
  if (e->reason() != Qt::PopupFocusReason) commit();
}

}  // namespace quarnel
