#include "widgets/EditorTrackingDelegate.h"

#include <QItemEditorFactory>
#include <QMetaProperty>

#include "platform/DatasetModel.h"

namespace quarnel {

QWidget* EditorTrackingDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
  // A value with a text form is edited as that text, whatever its type: every text typed
  // reaches the field, which takes or refuses it (a spin box would round to its own decimals,
  // a date box keep to its own range, and neither take letters).
  QWidget* e = index.data(DatasetModel::EditTextRole).isValid()
                   ? QItemEditorFactory::defaultFactory()->createEditor(QMetaType::QString, parent)
                   : QStyledItemDelegate::createEditor(parent, option, index);
  editor_ = e;
  index_ = index;
  shown_ = QVariant();
  return e;
}

void EditorTrackingDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // Typed into: what the user typed stays, whatever the model shows meanwhile.
  if (editor == editor_ && shown_.isValid() && editorValue(editor) != shown_) return;
  const QVariant text = index.data(DatasetModel::EditTextRole);
  const QMetaProperty p = editor->metaObject()->userProperty();
  if (text.isValid() && p.isValid() && p.typeId() == QMetaType::QString)
    p.write(editor, text);
  else
    QStyledItemDelegate::setEditorData(editor, index);
  if (editor == editor_) shown_ = editorValue(editor);
}

void EditorTrackingDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (editor_ == editor) {
    editor_ = nullptr;
    index_ = QPersistentModelIndex();
    shown_ = QVariant();
  }
  released_ = editor;
  QStyledItemDelegate::destroyEditor(editor, index);
}

QVariant EditorTrackingDelegate::editorValue(const QWidget* editor) {
  if (!editor) return {};
  const QMetaProperty p = editor->metaObject()->userProperty();
  return p.isValid() ? p.read(editor) : QVariant();
}

}  // namespace quarnel
