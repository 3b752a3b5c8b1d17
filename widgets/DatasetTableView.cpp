/*
 * Puts one EditorTrackingDelegate on the whole table and a CellEditGuard between Qt's editor
 * handling and the dataset. The commitData, closeEditor and currentChanged overrides each go
 * through the guard, which decides whether a value is written and whether an editor may close. The
 * guard gets two callbacks: commitPending to write an open editor, and closing an editor with its
 * value reverted.
 */
#include "widgets/DatasetTableView.h"

#include <QHeaderView>

#include "widgets/CellEditGuard.h"

namespace quarnel {

// delegate_ is declared before guard_, so it already exists when the guard is given it.
DatasetTableView::DatasetTableView(QWidget* parent)
    : QTableView(parent),
      delegate_(new EditorTrackingDelegate(this)),
      guard_(new CellEditGuard(
          this, delegate_, [this] { return commitPending(); },
          [this](QWidget* e) { closeEditor(e, QAbstractItemDelegate::RevertModelCache); })) {
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

DatasetTableView::~DatasetTableView() = default;

// Outside EditingState the delegate's editor is not reported, even if it still holds one.
QWidget* DatasetTableView::openEditor() const {
  return state() == QAbstractItemView::EditingState ? delegate_->openEditor() : nullptr;
}

bool DatasetTableView::focusFirstEditableCell() {
  // A grid: the current row, its columns as shown.
  const QModelIndex current = currentIndex();
  if (!model() || !current.isValid()) return false;
  QHeaderView* header = horizontalHeader();
  // Walks columns in visual order, so moved columns are honoured; hidden and read-only cells are
  // skipped.
  for (int v = 0; v < header->count(); ++v) {
    const int c = header->logicalIndex(v);
    const QModelIndex cell = model()->index(current.row(), c);
    if (isColumnHidden(c) || !(model()->flags(cell) & Qt::ItemIsEditable)) continue;
    setCurrentIndex(cell);
    scrollTo(cell);
    setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

Dataset* DatasetTableView::pendingDataset() const { return openEditor() ? dataset() : nullptr; }

bool DatasetTableView::commitPending() {
  QWidget* e = openEditor();
  if (!e) return true;
  // A refused value leaves the editor open and returns false; an accepted one closes the editor
  // with NoHint, so the view does not move to another cell.
  if (!guard_->commit(
          e, [this, e] { QTableView::commitData(e); }, true))
    return false;
  closeEditor(e, QAbstractItemDelegate::NoHint);
  return true;
}

void DatasetTableView::discardPending() {
  // RevertModelCache closes the editor without writing its value.
  if (QWidget* e = openEditor()) closeEditor(e, QAbstractItemDelegate::RevertModelCache);
}

void DatasetTableView::reportError(const QString& message) { guard_->refuse(message); }

QString DatasetTableView::heldRefusal() { return guard_->heldRefusal(); }

void DatasetTableView::backToRefusedEditor() { guard_->backToRefusedEditor(); }

void DatasetTableView::setCaptionOf(std::function<QString(const QModelIndex&)> caption) {
  guard_->captionOf = std::move(caption);
}

void DatasetTableView::writeIntoCurrentRecord() {
  delegate_->setCurrentRecordOf([this] { return dataset(); });
}

void DatasetTableView::commitData(QWidget* editor) {
  guard_->commit(editor, [this, editor] { QTableView::commitData(editor); });
}

void DatasetTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // The guard may keep an editor open, for instance one whose value was refused.
  if (guard_->mayClose(editor, hint)) QTableView::closeEditor(editor, hint);
}

void DatasetTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // The base view updates first, so the guard sees the new current cell.
  guard_->currentChanged();
}

}  // namespace quarnel
