#include "widgets/DatasetTableView.h"

#include "platform/Prompt.h"

namespace quarnel {

DatasetTableView::DatasetTableView(QWidget* parent)
    : QTableView(parent), delegate_(new EditorTrackingDelegate(this)) {
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

DatasetTableView::~DatasetTableView() = default;

QWidget* DatasetTableView::openEditor() const {
  return state() == QAbstractItemView::EditingState ? delegate_->openEditor() : nullptr;
}

Dataset* DatasetTableView::pendingDataset() const { return openEditor() ? dataset() : nullptr; }

bool DatasetTableView::commitPending() {
  QWidget* e = openEditor();
  if (!e) return true;
  const int before = errors_;
  commitData(e);
  if (errors_ != before) return false;
  closeEditor(e, QAbstractItemDelegate::NoHint);
  return true;
}

void DatasetTableView::discardPending() {
  if (QWidget* e = openEditor()) closeEditor(e, QAbstractItemDelegate::RevertModelCache);
}

void DatasetTableView::reportError(const QString& message) {
  ++errors_;
  prompts().error(message);
}

}  // namespace quarnel
