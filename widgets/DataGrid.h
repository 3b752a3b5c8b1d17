#pragma once
// The data-aware grid: a table view over a DatasetModel. The grid's current row and the
// dataset's cursor follow each other; cell edits go through the dataset, and an edit or move
// the dataset refuses is shown through prompts().error. Either the dataset or the grid may go
// first: a dataset going leaves the grid empty.
#include <QStringList>

#include "platform/DatasetModel.h"
#include "widgets/DatasetTableView.h"

namespace quarnel {

class DataGrid : public DatasetTableView {
  Q_OBJECT

 public:
  explicit DataGrid(QWidget* parent = nullptr);
  ~DataGrid() override;

  void setDataset(Dataset* ds);
  Dataset* dataset() const override;
  DatasetModel* datasetModel() const { return model_; }

  // Widens the columns to their contents in the grid's font: each starts at its field name's
  // width, every row's display text may widen it (10 pixels added to each text). The dataset
  // is walked from its first row and left on its first row. Wide grids size only their first
  // columns (see GridAutoSize.h).
  void autoSizeColumns();
  // Fits the shown columns to their header and the rows on show, the last one taking the rest
  // of the width; the cursor stays where it is. With keepColumnsFitted, again after every
  // reload of the data.
  void fitColumnsToContents();
  void setKeepColumnsFitted(bool on);
  // Shows only the named fields' columns, in the order named (empty: every visible field, in
  // field order); kept through every reload of the data.
  void setShownFields(const QStringList& fieldNames);

 private:
  void watchReloads();
  // After a reload: the shown fields, then the fitted widths.
  void layOutColumns();
  // Fitted columns as wide as the rows first..last need.
  void widenForRows(int first, int last);
  void rowsCame(const QModelIndex& parent, int first, int last);
  void rowsChanged(const QModelIndex& from, const QModelIndex& to);
  void applyShownFields();
  DatasetModel* model_ = nullptr;
  bool keepFitted_ = false;
  QStringList shownFields_;
};

// A grid over ds whose columns fit their contents, also after every reload.
DataGrid* fittedGrid(Dataset* ds, QWidget* parent);
// A read-only list of one-line rows, whole rows selected, at least minimumRows rows high, whose
// columns fit their contents, also after every reload.
DataGrid* readOnlyGrid(Dataset* ds, QWidget* parent, const char* name, int minimumRows);

}  // namespace quarnel
