#pragma once
// A cell delegate that remembers the editor it opened: item views offer no way to reach it, and
// the views over a dataset must commit or drop an edit still open before the dataset moves.
// An editor the user has typed into keeps its text while the view shows the model's values
// again (a record that enters its edit state redraws every value of it).
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVariant>
#include <functional>

namespace quarnel {

class Dataset;

class EditorTrackingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  // The cell's place, widened when the text typed needs more (towards the view's edge), so that
  // a text kept for correction reads whole rather than cut at its start.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

  // A view that writes into its dataset's current record (a property sheet, a record view)
  // names the dataset: an editor remembers the record it was opened on, and its value is never
  // written into another one. That would be a programming error (the record moved under an
  // editor left open): it is logged as critical and told through onWrongRecord instead.
  void setCurrentRecordOf(std::function<Dataset*()> dataset) { recordOf_ = std::move(dataset); }
  std::function<void(const QString&)> onWrongRecord;
  // An editor holding a value refused, unchanged since: the window losing the focus (to a box,
  // to another window) leaves it as it is. Qt's delegate would hand the focus to the view for
  // when the window comes back, and what the user types then would not reach the editor.
  std::function<bool(const QWidget*)> holdsRefusal;

  // The editor still open, nullptr when none; the cell it edits.
  QWidget* openEditor() const { return editor_.data(); }
  QModelIndex openIndex() const { return editor_ ? QModelIndex(index_) : QModelIndex(); }
  // Whether the view has let go of this editor (it is being deleted).
  bool released(const QWidget* editor) const { return editor && editor == released_; }
  // The value an editor holds (its user property: a line edit's text, a box's value).
  static QVariant editorValue(const QWidget* editor);

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  mutable QPointer<QWidget> editor_;
  mutable QPointer<QWidget> released_;
  mutable QPersistentModelIndex index_;
  mutable QVariant shown_;  // what the open editor was last given to show
  std::function<Dataset*()> recordOf_;
  mutable bool opened_ = false;  // on a record of recordOf_, whose key is openedOn_
  mutable qint64 openedOn_ = 0;
};

}  // namespace quarnel
