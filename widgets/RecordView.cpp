#include "widgets/RecordView.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "widgets/DbControl.h"

namespace quarnel {

class RecordView::Model : public QAbstractTableModel, public DatasetObserver {
 public:
  Model(Dataset* ds, QObject* parent) : QAbstractTableModel(parent) {
    ds_.observe(ds);
    fields_ = liveFields();
  }

  Dataset* dataset() const { return ds_.get(); }
  int fieldIndex(int row) const {
    return row >= 0 && row < static_cast<int>(fields_.size()) ? fields_[static_cast<size_t>(row)]
                                                              : -1;
  }
  std::function<void(const QString&)> onError;
  // The view's editor answers for the model (DatasetObserver::refusedValue, refusalKept).
  std::function<QString()> heldRefusal;
  std::function<void()> onRefusalKept;
  QString refusedValue() const override { return heldRefusal ? heldRefusal() : QString(); }
  void refusalKept() override {
    if (onRefusalKept) onRefusalKept();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : 2;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const Field* f = fieldAt(index);
    if (!f) return {};
    if (index.column() == kCaptionColumn)
      return role == Qt::DisplayRole ? QVariant(caption(*f)) : QVariant();
    try {
      switch (role) {
        case Qt::DisplayRole: return f->displayText();
        case Qt::EditRole: return f->asString();
        case Qt::TextAlignmentRole:
          if (!isNumericType(f->dataType())) return {};
          return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        default: return {};
      }
    } catch (const std::exception&) {
      return {};  // a calculated value that fails shows nothing
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == kCaptionColumn) return QStringLiteral("Field");
    if (section == kValueColumn) return QStringLiteral("Value");
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    const Field* f = fieldAt(index);
    if (!f) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == kValueColumn && datasetWritable(*ds_) && fieldWritable(*f))
      fl |= Qt::ItemIsEditable;
    return fl;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    Field* f = fieldAt(index);
    if (!f || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const std::optional<QString> err = datasetErrorOf([&] {
      if (ds_->state() == DatasetState::Browse) ds_->edit();
      f->setAsString(value.toString());
    });
    if (err) {
      if (onError) onError(*err);
      return false;
    }
    return true;
  }

  void datasetGone() override {
    beginResetModel();
    fields_.clear();
    endResetModel();
  }

  void datasetChanged(Dataset&, DatasetChange change) override {
    if (change.kind == DatasetChange::Layout && fields_ != liveFields()) {
      beginResetModel();
      fields_ = liveFields();
      endResetModel();
      return;
    }
    if (!fields_.empty())
      emit dataChanged(index(0, kValueColumn),
                       index(static_cast<int>(fields_.size()) - 1, kValueColumn));
  }

 private:
  static QString caption(const Field& f) {
    return f.displayLabel().isEmpty() ? f.fieldName() : f.displayLabel();
  }
  std::vector<int> liveFields() const {
    std::vector<int> out;
    if (!ds_ || !ds_->active()) return out;
    for (int i = 0; i < ds_->fieldCount(); ++i)
      if (ds_->field(i).visible()) out.push_back(i);
    return out;
  }
  Field* fieldAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    const int fi = fieldIndex(index.row());
    if (fi < 0 || !ds_ || !ds_->active() || fi >= ds_->fieldCount()) return nullptr;
    return &ds_->field(fi);
  }

  ObservedDataset ds_{*this};
  std::vector<int> fields_;
};

RecordView::RecordView(QWidget* parent) : DatasetTableView(parent) {
  setCaptionOf([](const QModelIndex& index) {
    return index.siblingAtColumn(kCaptionColumn).data().toString();
  });
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  writeIntoCurrentRecord();
}

RecordView::~RecordView() { setDataset(nullptr); }

void RecordView::setDataset(Dataset* ds) {
  if (model_ && model_->dataset() == ds) return;
  QItemSelectionModel* oldSelection = selectionModel();
  Model* old = model_;
  model_ = ds ? new Model(ds, this) : nullptr;
  setModel(model_);
  if (oldSelection && oldSelection != selectionModel()) delete oldSelection;
  delete old;
  if (!model_) return;
  model_->onError = [this](const QString& m) { reportError(m); };
  model_->heldRefusal = [this] { return DatasetTableView::heldRefusal(); };
  model_->onRefusalKept = [this] { backToRefusedEditor(); };
}

Dataset* RecordView::dataset() const { return model_ ? model_->dataset() : nullptr; }

int RecordView::fieldIndex(int row) const { return model_ ? model_->fieldIndex(row) : -1; }

bool RecordView::focusFirstEditableCell() {
  if (!model_) return false;
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QModelIndex cell = model_->index(row, kValueColumn);
    if (!(model_->flags(cell) & Qt::ItemIsEditable)) continue;
    setCurrentIndex(cell);
    scrollTo(cell);
    setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

}  // namespace quarnel
