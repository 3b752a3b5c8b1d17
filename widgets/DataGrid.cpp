#include "widgets/DataGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <exception>

#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"
#include "platform/GridAutoSize.h"
#include "widgets/DbControl.h"

namespace quarnel {

DataGrid::DataGrid(QWidget* parent) : DatasetTableView(parent) {}

DataGrid::~DataGrid() {
  // The model goes first, while the view it reports to still exists.
  setDataset(nullptr);
}

void DataGrid::setDataset(Dataset* ds) {
  if (model_ && model_->dataset() == ds) return;
  QItemSelectionModel* oldSelection = selectionModel();
  DatasetModel* old = model_;
  model_ = ds ? new DatasetModel(ds, this) : nullptr;
  setModel(model_);  // the view makes a new selection model; the old one is ours to delete
  if (oldSelection && oldSelection != selectionModel()) delete oldSelection;
  delete old;
  if (!model_) return;
  connect(model_, &DatasetModel::error, this, &DataGrid::reportError);
  model_->heldRefusal = [this] { return DatasetTableView::heldRefusal(); };
  model_->onRefusalKept = [this] { backToRefusedEditor(); };
  model_->setSelectionModel(selectionModel());
  watchReloads();
  if (!shownFields_.isEmpty()) applyShownFields();
}

void DataGrid::fitColumnsToContents() {
  if (!model_) return;
  // The column shown last (columns may be moved) takes the rest of the width.
  QHeaderView* header = horizontalHeader();
  int last = -1;
  for (int v = 0; v < header->count(); ++v)
    if (!isColumnHidden(header->logicalIndex(v))) last = header->logicalIndex(v);
  for (int c = 0; c < model_->columnCount(); ++c)
    if (c != last && !isColumnHidden(c)) resizeColumnToContents(c);
  horizontalHeader()->setStretchLastSection(true);
}

void DataGrid::setKeepColumnsFitted(bool on) {
  keepFitted_ = on;
  watchReloads();
  if (on) fitColumnsToContents();
}

void DataGrid::setShownFields(const QStringList& fieldNames) {
  shownFields_ = fieldNames;
  watchReloads();
  applyShownFields();
  if (keepFitted_) fitColumnsToContents();
}

void DataGrid::applyShownFields() {
  if (!model_ || !model_->dataset()) return;
  Dataset& ds = *model_->dataset();
  QHeaderView* header = horizontalHeader();
  for (int c = 0; c < model_->columnCount(); ++c) {
    const int f = model_->fieldIndex(c);
    const bool shown =
        shownFields_.isEmpty() ||
        (f >= 0 && shownFields_.contains(ds.field(f).fieldName(), Qt::CaseInsensitive));
    setColumnHidden(c, !shown);
  }
  int place = 0;
  for (const QString& name : shownFields_) {
    const Field* field = ds.active() ? ds.findField(name) : nullptr;
    const int c = field ? model_->columnOf(fieldIndex(ds, *field)) : -1;
    if (c < 0) continue;
    const int from = header->visualIndex(c);
    if (from != place) header->moveSection(from, place);
    ++place;
  }
}

void DataGrid::watchReloads() {
  if (!model_) return;
  connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::layOutColumns,
          Qt::UniqueConnection);
  connect(model_, &QAbstractItemModel::layoutChanged, this, &DataGrid::layOutColumns,
          Qt::UniqueConnection);
  connect(model_, &QAbstractItemModel::columnsInserted, this, &DataGrid::layOutColumns,
          Qt::UniqueConnection);
  // Rows come and change one by one too (a post, an insertion): fitted columns widen to them.
  connect(model_, &QAbstractItemModel::rowsInserted, this, &DataGrid::rowsCame,
          Qt::UniqueConnection);
  connect(model_, &QAbstractItemModel::dataChanged, this, &DataGrid::rowsChanged,
          Qt::UniqueConnection);
}

void DataGrid::rowsCame(const QModelIndex&, int first, int last) { widenForRows(first, last); }

void DataGrid::rowsChanged(const QModelIndex& from, const QModelIndex& to) {
  widenForRows(from.row(), to.row());
}

void DataGrid::widenForRows(int first, int last) {
  if (!keepFitted_ || !model_ || first < 0) return;
  // A few rows changed: the width they need, without measuring every row again. Widths only
  // grow here; a reload fits them anew.
  last = std::min(last, first + 50);
  QHeaderView* header = horizontalHeader();
  int shownLast = -1;
  for (int v = 0; v < header->count(); ++v)
    if (!isColumnHidden(header->logicalIndex(v))) shownLast = header->logicalIndex(v);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const int grid = showGrid() ? 1 : 0;
  for (int c = 0; c < model_->columnCount(); ++c) {
    if (c == shownLast || isColumnHidden(c)) continue;
    int need = 0;
    for (int r = first; r <= last && r < model_->rowCount(); ++r) {
      const QModelIndex index = model_->index(r, c);
      QAbstractItemDelegate* d = itemDelegateForIndex(index);
      if (d) need = std::max(need, d->sizeHint(option, index).width() + grid);
    }
    if (need > columnWidth(c)) setColumnWidth(c, need);
  }
}

void DataGrid::layOutColumns() {
  // The chosen columns come back first, in their order; then the widths fit them, the column
  // now shown last taking the rest.
  if (!shownFields_.isEmpty()) applyShownFields();
  if (keepFitted_) fitColumnsToContents();
}

Dataset* DataGrid::dataset() const { return model_ ? model_->dataset() : nullptr; }

void DataGrid::autoSizeColumns() {
  Dataset* ds = dataset();
  if (!ds || !ds->active()) return;
  const int columns = model_->columnCount();
  QStringList names;
  for (int c = 0; c < columns; ++c) names << ds->field(model_->fieldIndex(c)).fieldName();
  const QFontMetrics fm(font());
  const TextWidthFn width = [&fm](const QString& text) { return fm.horizontalAdvance(text); };
  const DisplayTextFn text = [&](int column) {
    const int fi = model_->fieldIndex(column);
    if (fi < 0) return QString();
    try {
      return ds->field(fi).displayText();
    } catch (const std::exception&) {
      return QString();  // a calculated value that fails counts as empty
    }
  };
  std::vector<int> widths;
  const bool ok = runShowingErrors([&] {
    // Views follow once at the end rather than at every row.
    const ControlsOff quiet(*ds);
    widths = AutoSizeGridColumns(columns, names, width, [&](const auto& visitRow) {
      ds->first();
      while (!ds->eof()) {
        visitRow(text);
        ds->next();
      }
      ds->first();
    });
  });
  if (!ok) return;
  for (int c = 0; c < columns && c < static_cast<int>(widths.size()); ++c)
    if (widths[static_cast<size_t>(c)] > 0) setColumnWidth(c, widths[static_cast<size_t>(c)]);
}

DataGrid* fittedGrid(Dataset* ds, QWidget* parent) {
  auto* grid = new DataGrid(parent);
  grid->setDataset(ds);
  grid->setKeepColumnsFitted(true);
  return grid;
}

// A list of one-line rows whose columns fit their contents, also after every reload.
DataGrid* readOnlyGrid(Dataset* ds, QWidget* parent, const char* name, int minimumRows) {
  auto* grid = new DataGrid(parent);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setDataset(ds);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setWordWrap(false);
  const int rowHeight = grid->fontMetrics().height() + 6;
  grid->verticalHeader()->setDefaultSectionSize(rowHeight);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->setMinimumHeight(rowHeight * (minimumRows + 1) + 4);
  grid->setKeepColumnsFitted(true);
  return grid;
}

}  // namespace quarnel
