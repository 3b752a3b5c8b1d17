#pragma once
// A cell delegate that remembers the editor it opened: item views offer no way to reach it, and
// the views over a dataset must commit or drop an edit still open before the dataset moves.
// An editor the user has typed into keeps its text while the view shows the model's values
// again (a record that enters its edit state redraws every value of it).
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVariant>

namespace quarnel {

class EditorTrackingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

  // The editor still open, nullptr when none; the cell it edits.
  QWidget* openEditor() const { return editor_.data(); }
  QModelIndex openIndex() const { return editor_ ? QModelIndex(index_) : QModelIndex(); }
  // Whether the view has let go of this editor (it is being deleted).
  bool released(const QWidget* editor) const { return editor && editor == released_; }
  // The value an editor holds (its user property: a line edit's text, a box's value).
  static QVariant editorValue(const QWidget* editor);

 private:
  mutable QPointer<QWidget> editor_;
  mutable QPointer<QWidget> released_;
  mutable QPersistentModelIndex index_;
  mutable QVariant shown_;  // what the open editor was last given to show
};

}  // namespace quarnel
