#pragma once
// A cell delegate that remembers the editor it opened: item views offer no way to reach it, and
// the views over a dataset must commit or drop an edit still open before the dataset moves.
#include <QPointer>
#include <QStyledItemDelegate>

namespace quarnel {

class EditorTrackingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* e = QStyledItemDelegate::createEditor(parent, option, index);
    editor_ = e;
    return e;
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    if (editor_ == editor) editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
  }
  // The editor still open, nullptr when none.
  QWidget* openEditor() const { return editor_.data(); }

 private:
  mutable QPointer<QWidget> editor_;
};

}  // namespace quarnel
