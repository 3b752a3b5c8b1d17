#include "widgets/DataGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <exception>

#include "platform/CursorGuards.h"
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
  model_->setSelectionModel(selectionModel());
  watchReloads();
}

void DataGrid::fitColumnsToContents() {
  if (!model_) return;
  int last = -1;
  for (int c = 0; c < model_->columnCount(); ++c)
    if (!isColumnHidden(c)) last = c;
  for (int c = 0; c < last; ++c)
    if (!isColumnHidden(c)) resizeColumnToContents(c);
  horizontalHeader()->setStretchLastSection(true);
}

void DataGrid::setKeepColumnsFitted(bool on) {
  keepFitted_ = on;
  watchReloads();
  if (on) fitColumnsToContents();
}

void DataGrid::watchReloads() {
  if (!model_ || !keepFitted_) return;
  // A reload lays the columns out anew.
  connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::fitColumnsToContents,
          Qt::UniqueConnection);
  connect(model_, &QAbstractItemModel::layoutChanged, this, &DataGrid::fitColumnsToContents,
          Qt::UniqueConnection);
}

void DataGrid::setShownFields(const QStringList& fields) {
  shownFields_ = fields;
  if (!model_) return;
  connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::applyShownFields,
          Qt::UniqueConnection);
  connect(model_, &QAbstractItemModel::layoutChanged, this, &DataGrid::applyShownFields,
          Qt::UniqueConnection);
  applyShownFields();
}

void DataGrid::applyShownFields() {
  Dataset* ds = dataset();
  if (!model_ || !ds) return;
  const int columns = model_->columnCount();
  for (int c = 0; c < columns; ++c) {
    const int f = model_->fieldIndex(c);
    setColumnHidden(
        c, !shownFields_.isEmpty() &&
               (f < 0 || !shownFields_.contains(ds->field(f).fieldName(), Qt::CaseInsensitive)));
  }
  for (int i = 0; i < shownFields_.size(); ++i)
    for (int c = 0; c < columns; ++c) {
      const int f = model_->fieldIndex(c);
      if (f >= 0 && ds->field(f).fieldName().compare(shownFields_[i], Qt::CaseInsensitive) == 0)
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(c), static_cast<int>(i));
    }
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

}  // namespace quarnel
