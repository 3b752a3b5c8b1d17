#include "widgets/DatasetTableView.h"

#include <QPointer>
#include <QStyledItemDelegate>

#include "platform/Prompt.h"

namespace quarnel {

// Remembers the editor it opened: the view offers no way to reach it.
class DatasetTableView::Delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* e = QStyledItemDelegate::createEditor(parent, option, index);
    editor = e;
    return e;
  }
  void destroyEditor(QWidget* e, const QModelIndex& index) const override {
    if (editor == e) editor = nullptr;
    QStyledItemDelegate::destroyEditor(e, index);
  }
  mutable QPointer<QWidget> editor;
};

DatasetTableView::DatasetTableView(QWidget* parent)
    : QTableView(parent), delegate_(new Delegate(this)) {
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

DatasetTableView::~DatasetTableView() = default;

QWidget* DatasetTableView::openEditor() const {
  return state() == QAbstractItemView::EditingState ? delegate_->editor.data() : nullptr;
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
