/*
 * A QStyledItemDelegate that remembers, in mutable members, the one editor it last created. It
 * also keeps that editor's cell and what it last put into the editor. When setCurrentRecordOf
 * names a dataset, it records the key of that dataset's current record at creation. setEditorData
 * uses what was shown to leave typed text alone, and setModelData compares the record key so a
 * value is never written into another record. destroyEditor forgets the editor and marks it
 * released, and eventFilter keeps an editor that holds a refusal out of Qt's focus-out handling.
 * Creating another editor replaces the tracked one.
 */
#include "widgets/EditorTrackingDelegate.h"

#include <QFocusEvent>
#include <QItemEditorFactory>
#include <QLineEdit>
#include <QMetaProperty>
#include <algorithm>

#include "platform/Dataset.h"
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
  const Dataset* ds = recordOf_ ? recordOf_() : nullptr;
  // Without a named dataset, or with an inactive one, opened_ stays false and setModelData writes
  // without checking the record.
  opened_ = ds && ds->active();
  openedOn_ = opened_ ? ds->currentRecordKey() : 0;
  return e;
}

void EditorTrackingDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                          const QModelIndex& index) const {
  const Dataset* ds = recordOf_ ? recordOf_() : nullptr;
  // Only the tracked editor is checked. Its value is dropped when the current record's key is no
  // longer the one taken in createEditor.
  if (ds && opened_ && editor == editor_ && !ds->isCurrentRecord(openedOn_)) {
    const QString message = QStringLiteral(
        "The value typed was not written: the record it was typed for is no longer the current "
        "one.");
    qCritical("%s", qPrintable(message));
    if (onWrongRecord) onWrongRecord(message);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

void EditorTrackingDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // Typed into: what the user typed stays, whatever the model shows meanwhile.
  if (editor == editor_ && shown_.isValid() && editorValue(editor) != shown_) return;
  const QVariant text = index.data(DatasetModel::EditTextRole);
  const QMetaProperty p = editor->metaObject()->userProperty();
  // The edit text is written only into an editor whose user property is a string; other editors
  // get the base class's value.
  if (text.isValid() && p.isValid() && p.typeId() == QMetaType::QString)
    p.write(editor, text);
  else
    QStyledItemDelegate::setEditorData(editor, index);
  if (editor == editor_) shown_ = editorValue(editor);
}

void EditorTrackingDelegate::updateEditorGeometry(QWidget* editor,
                                                  const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const {
  QStyledItemDelegate::updateEditorGeometry(editor, option, index);
  auto* line = qobject_cast<QLineEdit*>(editor);
  QWidget* area = editor->parentWidget();
  if (!line || !area) return;
  const QMargins text = line->textMargins();
  // Needed width = text advance + both text margins + two average characters + 8 pixels. Example:
  // 300 px of text, no margins and 7 px characters give 322, so a 200 px cell is widened to 322,
  // or to the area's edge if that comes sooner.
  const int need = line->fontMetrics().horizontalAdvance(line->text()) + text.left() +
                   text.right() + 2 * line->fontMetrics().averageCharWidth() + 8;
  QRect r = editor->geometry();
  if (need <= r.width()) return;
  const bool rightToLeft = option.direction == Qt::RightToLeft;
  // Right to left, the editor grows leftwards and stops at 0; otherwise it grows rightwards and
  // stops at the area's last pixel.
  if (rightToLeft)
    r.setLeft(std::max(0, r.right() - need + 1));
  else
    r.setRight(std::min(area->width() - 1, r.left() + need - 1));
  editor->setGeometry(r);
}

void EditorTrackingDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (editor_ == editor) {
    editor_ = nullptr;
    index_ = QPersistentModelIndex();
    shown_ = QVariant();
  }
  // Recorded even for an editor that is not tracked, so released() can tell it is being deleted.
  released_ = editor;
  QStyledItemDelegate::destroyEditor(editor, index);
}

bool EditorTrackingDelegate::eventFilter(QObject* object, QEvent* event) {
  // Returning false skips the base filter's handling of this focus loss, so the editor holding the
  // refusal stays as it is.
  if (event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason && holdsRefusal &&
      holdsRefusal(qobject_cast<QWidget*>(object)))
    return false;
  return QStyledItemDelegate::eventFilter(object, event);
}

QVariant EditorTrackingDelegate::editorValue(const QWidget* editor) {
  if (!editor) return {};
  const QMetaProperty p = editor->metaObject()->userProperty();
  // An editor without a user property yields an invalid QVariant.
  return p.isValid() ? p.read(editor) : QVariant();
}

}  // namespace quarnel
