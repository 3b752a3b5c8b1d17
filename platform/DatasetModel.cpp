#include "platform/DatasetModel.h"

#include <QScopedValueRollback>
#include <exception>

namespace quarnel {

namespace {

// Marks of the current row in the vertical header, by the dataset's state.
QString cursorMark(DatasetState state) {
  switch (state) {
    case DatasetState::Edit: return QStringLiteral("\u270E");
    case DatasetState::Insert: return QStringLiteral("*");
    default: return QStringLiteral("\u25B6");
  }
}

}  // namespace

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent) {
  ds_.observe(dataset);
  columns_ = liveColumns();
  rows_ = liveRowCount();
  shownRow_ = currentRow();
}

DatasetModel::~DatasetModel() {
  if (selection_) disconnect(selectionConn_);
}

void DatasetModel::datasetGone() { resetLayout(); }

std::vector<int> DatasetModel::liveColumns() const {
  std::vector<int> cols;
  if (!ds_ || !ds_->active()) return cols;
  for (int i = 0; i < ds_->fieldCount(); ++i)
    if (ds_->field(i).visible()) cols.push_back(i);
  return cols;
}

int DatasetModel::liveRowCount() const {
  if (!ds_ || !ds_->active()) return 0;
  // recordCount() leaves out the row being inserted, which the view shows at its position.
  return ds_->recordCount() + (ds_->state() == DatasetState::Insert ? 1 : 0);
}

int DatasetModel::fieldIndex(int column) const {
  return column >= 0 && column < static_cast<int>(columns_.size())
             ? columns_[static_cast<size_t>(column)]
             : -1;
}

int DatasetModel::columnOf(int fieldIndex) const {
  for (size_t c = 0; c < columns_.size(); ++c)
    if (columns_[c] == fieldIndex) return static_cast<int>(c);
  return -1;
}

int DatasetModel::currentRow() const {
  if (!ds_ || !ds_->active()) return -1;
  return ds_->recNo() - 1;
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() ||
      !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  // The cached layout may run ahead of the dataset while its controls are disabled.
  const int row = datasetRow(index.row());
  const int fi = columns_[static_cast<size_t>(index.column())];
  if (row < 0 || row >= liveRowCount() || fi >= ds_->fieldCount()) return {};
  const Field& f = ds_->field(fi);
  try {
    switch (role) {
      case Qt::DisplayRole: return ds_->displayTextAt(row, fi);
      case Qt::EditRole: return ds_->valueAt(row, fi);
      case EditTextRole:
        if (f.dataType() == FieldType::Boolean) return {};
        return ds_->textAt(row, fi);
      case Qt::CheckStateRole:
        if (f.dataType() != FieldType::Boolean) return {};
        return static_cast<int>(ds_->valueAt(row, fi).toBool() ? Qt::Checked : Qt::Unchecked);
      case Qt::TextAlignmentRole:
        if (!isNumericType(f.dataType())) return {};
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
      default: return {};
    }
  } catch (const std::exception&) {
    // A calculated or lookup field that fails to compute shows nothing rather than
    // unwinding through the view's painting.
    return {};
  }
}

void DatasetModel::setFieldTitle(const QString& fieldName, const QString& title) {
  if (title.isEmpty())
    titles_.remove(fieldName.toLower());
  else
    titles_.insert(fieldName.toLower(), title);
  if (const int columns = columnCount(); columns > 0)
    emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  if (orientation == Qt::Horizontal) {
    const int fi = fieldIndex(section);
    if (fi < 0 || !ds_->active() || fi >= ds_->fieldCount()) return {};
    const Field& f = ds_->field(fi);
    if (const auto title = titles_.constFind(f.fieldName().toLower()); title != titles_.cend())
      return *title;
    return f.displayLabel().isEmpty() ? f.fieldName() : f.displayLabel();
  }
  if (section >= rows_) return {};
  return datasetRow(section) == currentRow() ? cursorMark(ds_->state()) : QString();
}

bool DatasetModel::editable(int column) const {
  const int fi = fieldIndex(column);
  if (fi < 0 || !ds_->active() || fi >= ds_->fieldCount() || ds_->readOnly()) return false;
  if (dynamic_cast<const Query*>(ds_.get())) return false;  // query results are never written back
  const Field& f = ds_->field(fi);
  // AutoInc values are the database's to assign; a blob has no text form to edit in a cell.
  return !f.readOnly() && !f.isCalculated() && f.dataType() != FieldType::AutoInc &&
         f.dataType() != FieldType::Blob;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
  if (!index.isValid() ||
      !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return Qt::NoItemFlags;
  Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (editable(index.column())) {
    fl |= Qt::ItemIsEditable;
    if (ds_->field(fieldIndex(index.column())).dataType() == FieldType::Boolean)
      fl |= Qt::ItemIsUserCheckable;
  }
  return fl;
}

bool DatasetModel::moveCursor(int row) {
  const int from = ds_->recNo() - 1;
  if (row == from) return true;
  const DatasetState st = ds_->state();
  if (st == DatasetState::Edit || st == DatasetState::Insert) {
    // Posting may re-sort the row being left or filter it out (an unchanged inserted row is
    // dropped), so the target is found again from where that row went; moving by the old
    // number would land on another record.
    const int before = liveRowCount();
    ds_->checkBrowseMode();
    const int after = liveRowCount();
    if (after != before && after != before - 1) return false;  // rows came or went elsewhere
    if (from >= 0 && row > from) --row;
    if (after == before) {
      const int to = ds_->recNo() - 1;
      if (to >= 0 && row >= to) ++row;
    }
  }
  if (row < 0 || row >= liveRowCount()) return false;
  if (row != ds_->recNo() - 1) ds_->setRecNo(row + 1);
  return ds_->recNo() - 1 == row;
}

bool DatasetModel::moveToRow(int row) {
  if (row < 0 || row >= liveRowCount()) return false;
  QString message;
  bool ok = true;
  bool found = false;
  {
    QScopedValueRollback<bool> guard(movingCursor_, true);
    try {
      found = moveCursor(row);
    } catch (const DatasetError& e) {
      ok = false;
      message = e.message();
    } catch (const std::exception& e) {
      ok = false;
      message = QString::fromUtf8(e.what());
    }
  }
  syncSelection();
  if (!ok) {
    // A click that asked for the move goes on to select the row clicked: the record's row shows
    // selected again once the view is done with it.
    QMetaObject::invokeMethod(this, &DatasetModel::reselectCurrent, Qt::QueuedConnection);
    fail(message);
  }
  return ok && found;
}

void DatasetModel::reselectCurrent() {
  if (!selection_ || selection_->model() != this || movingCursor_) return;
  const int row = currentRow();
  if (row < 0 || row >= rows_ || columns_.empty()) return;
  const QModelIndex cur = selection_->currentIndex();
  QScopedValueRollback<bool> guard(settingCurrent_, true);
  selection_->setCurrentIndex(index(row, cur.isValid() ? cur.column() : 0),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() ||
      !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return false;
  if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
  if (!editable(index.column())) return false;
  const int fi = fieldIndex(index.column());
  const bool check = role == Qt::CheckStateRole;
  if (check && ds_->field(fi).dataType() != FieldType::Boolean) return false;
  if (index.row() >= liveRowCount()) return false;

  QString message;
  bool ok = true;
  bool found = false;
  {
    QScopedValueRollback<bool> guard(movingCursor_, true);
    try {
      // The record shown at the index may be gone once the row being left is posted.
      found = moveCursor(index.row());
      if (found) {
        if (ds_->state() == DatasetState::Browse) ds_->edit();
        Field& f = ds_->field(fi);
        if (check)
          f.setValue(value.toInt() == Qt::Checked);
        else if (value.typeId() == QMetaType::QString)
          f.setAsString(value.toString());
        else
          f.setValue(value);
      }
    } catch (const DatasetError& e) {
      ok = false;
      message = e.message();
    } catch (const std::exception& e) {
      ok = false;
      message = QString::fromUtf8(e.what());
    }
  }
  syncSelection();
  if (!ok) {
    fail(message);
    return false;
  }
  if (!found) return false;
  rowChanged(currentRow());
  return true;
}

void DatasetModel::fail(const QString& message) {
  lastError_ = message;
  emit error(message);
}

void DatasetModel::rowChanged(int row) {
  if (row < 0 || row >= rows_ || columns_.empty()) return;
  emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
}

void DatasetModel::headerRowChanged(int row) {
  if (row >= 0 && row < rows_) emit headerDataChanged(Qt::Vertical, row, row);
}

void DatasetModel::resetLayout() {
  beginResetModel();
  columns_ = liveColumns();
  rows_ = liveRowCount();
  const int old = shownRow_;
  shownRow_ = currentRow();
  endResetModel();
  if (shownRow_ != old) emit currentRowChanged(shownRow_);
  // A reset clears the selection model's current index.
  syncSelection();
}

void DatasetModel::cursorMoved() {
  const int row = currentRow();
  const int old = shownRow_;
  shownRow_ = row;
  if (old != row) {
    headerRowChanged(old);
    headerRowChanged(row);
  }
  emit currentRowChanged(row);
  syncSelection();
}

namespace {

// Where a row shown before a row change shows after it, -1 when it went.
int rowAfter(const DatasetChange& change, int row) {
  const int at = change.row;
  switch (change.kind) {
    case DatasetChange::RowInserted: return row >= at ? row + 1 : row;
    case DatasetChange::RowRemoved:
      if (row == at) return -1;
      return row > at ? row - 1 : row;
    case DatasetChange::RowMoved: {
      if (row == at) return change.to;
      const int without = row > at ? row - 1 : row;
      return without >= change.to ? without + 1 : without;
    }
    default: return row;
  }
}

}  // namespace

int DatasetModel::datasetRow(int row) const { return rowAfter(moving_, row); }

bool DatasetModel::fits(const DatasetChange& change) const {
  if (columns_ != liveColumns()) return false;
  const int live = liveRowCount();
  switch (change.kind) {
    case DatasetChange::Layout: return false;
    case DatasetChange::RowInserted:
      return change.row >= 0 && change.row <= rows_ && live == rows_ + 1;
    case DatasetChange::RowRemoved:
      return change.row >= 0 && change.row < rows_ && live == rows_ - 1;
    case DatasetChange::RowMoved:
      return change.row >= 0 && change.row < rows_ && change.to >= 0 && change.to < rows_ &&
             live == rows_;
    default: return live == rows_;
  }
}

void DatasetModel::datasetChanged(Dataset& /*ds*/, DatasetChange change) {
  // A change the model cannot follow row by row (the rows or fields are not what it showed,
  // several changes told as one) resets it.
  if (!fits(change)) {
    resetLayout();
    return;
  }
  const int r = change.row;
  switch (change.kind) {
    case DatasetChange::RowInserted:
    case DatasetChange::RowRemoved:
    case DatasetChange::RowMoved: {
      // Between the begin and the end the views still count the rows as before.
      moving_ = change;
      if (change.kind == DatasetChange::RowInserted) {
        beginInsertRows({}, r, r);
        moving_ = DatasetChange::Layout;
        ++rows_;
        endInsertRows();
      } else if (change.kind == DatasetChange::RowRemoved) {
        beginRemoveRows({}, r, r);
        moving_ = DatasetChange::Layout;
        --rows_;
        endRemoveRows();
      } else if (change.to != r) {
        beginMoveRows({}, r, r, {}, change.to > r ? change.to + 1 : change.to);
        moving_ = DatasetChange::Layout;
        endMoveRows();
      }
      moving_ = DatasetChange::Layout;
      // The row that showed the cursor moved with the rows.
      if (shownRow_ >= 0) shownRow_ = rowAfter(change, shownRow_);
      if (change.kind == DatasetChange::RowMoved) rowChanged(change.to);
      break;
    }
    default: break;
  }
  if (change.kind == DatasetChange::Scroll || currentRow() != shownRow_) {
    cursorMoved();
    if (change.kind == DatasetChange::Scroll) return;
  }
  const int row = currentRow();
  if (change.kind == DatasetChange::Record || change.kind == DatasetChange::State) rowChanged(row);
  headerRowChanged(row);
}

void DatasetModel::setSelectionModel(QItemSelectionModel* selection) {
  if (selection_) disconnect(selectionConn_);
  selection_ = selection;
  if (!selection_) return;
  selectionConn_ = connect(selection_, &QItemSelectionModel::currentChanged, this,
                           &DatasetModel::onCurrentChanged);
  syncSelection();
}

void DatasetModel::syncSelection() {
  // While the model moves the cursor, intermediate rows (and resets) are not shown; the
  // mover syncs once at the end.
  if (!selection_ || selection_->model() != this || movingCursor_ || settingCurrent_) return;
  const int row = currentRow();
  const QModelIndex cur = selection_->currentIndex();
  QScopedValueRollback<bool> guard(settingCurrent_, true);
  if (row < 0 || row >= rows_ || columns_.empty()) {
    if (cur.isValid()) selection_->clearCurrentIndex();
    return;
  }
  if (cur.isValid() && cur.row() == row) return;
  const int col = cur.isValid() ? cur.column() : 0;
  selection_->setCurrentIndex(index(row, col),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DatasetModel::onCurrentChanged(const QModelIndex& current, const QModelIndex& /*previous*/) {
  if (settingCurrent_ || movingCursor_ || !current.isValid() || current.model() != this) return;
  // The selection model moves its current index off a row being removed: the cursor has
  // moved already and is shown once the removal is through.
  if (moving_.kind != DatasetChange::Layout) return;
  // A handler before this one set the current index again (a view keeping a refused edit on
  // its row): this change is over.
  if (current != selection_->currentIndex()) return;
  if (current.row() == currentRow()) return;
  moveToRow(current.row());
}

}  // namespace quarnel
