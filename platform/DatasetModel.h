#pragma once
// Presents a dataset to an item view: a column per visible field, a row per visible record.
// Reads never move the dataset's cursor; edits go through the dataset, so its events and rules
// apply. The view's current row and the dataset's cursor follow each other.
#include <QAbstractTableModel>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "platform/Dataset.h"

namespace quarnel {

class DatasetModel : public QAbstractTableModel, public DatasetObserver {
  Q_OBJECT

 public:
  // A value's text as the field reads it (Field::asString), for editors that edit the text
  // the field converts; none for booleans, which are checked.
  static constexpr int EditTextRole = Qt::UserRole + 1;

  // The dataset may be inactive; the model follows it when it opens. Either may go first: a
  // dataset going leaves the model empty.
  explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);
  ~DatasetModel() override;

  Dataset* dataset() const { return ds_.get(); }
  // Index of the dataset field shown in a column, -1 when out of range.
  int fieldIndex(int column) const;
  // Column showing a dataset field, -1 when the field is hidden.
  int columnOf(int fieldIndex) const;
  // The dataset's current row as a view row, -1 when it has none.
  int currentRow() const;

  // The column title of a field in this view only, in place of the field's display label
  // (which every view of the dataset shares); kept while the dataset closes and reopens.
  // An empty title gives the label back.
  void setFieldTitle(const QString& fieldName, const QString& title);

  // Binds the selection model of the view showing this model (nullptr unbinds). Its current
  // index follows the cursor; a current row chosen by the user moves the cursor there.
  void setSelectionModel(QItemSelectionModel* selection);
  QItemSelectionModel* selectionModel() const { return selection_; }

  // Moves the cursor to the record shown at a view row, posting a pending edit first. Returns
  // false when the dataset refuses (error is emitted) or the record is no longer there.
  bool moveToRow(int row);

  // Message of the last refused edit or move.
  const QString& lastError() const { return lastError_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  void datasetChanged(Dataset& ds, DatasetChange change) override;
  void datasetGone() override;
  // A value refused and kept in the view's editor: the view answers for the model.
  QString refusedValue() const override { return heldRefusal ? heldRefusal() : QString(); }
  void refusalKept() override {
    if (onRefusalKept) onRefusalKept();
  }
  std::function<QString()> heldRefusal;
  std::function<void()> onRefusalKept;

 signals:
  // The dataset refused an edit or a move (a rule's message, a text that does not convert).
  void error(const QString& message);
  // The cursor moved; -1 when the dataset has no current row.
  void currentRowChanged(int row);

 private:
  std::vector<int> liveColumns() const;
  int liveRowCount() const;
  // Whether the change can be followed row by row from what the model shows.
  bool fits(const DatasetChange& change) const;
  // The dataset's row shown at a view row: they differ only while a row change is told.
  int datasetRow(int row) const;
  void resetLayout();
  void rowChanged(int row);
  void headerRowChanged(int row);
  void cursorMoved();
  void syncSelection();
  void reselectCurrent();
  void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
  // Moves to the record shown at a view row; false when it can no longer be found.
  bool moveCursor(int row);
  void fail(const QString& message);
  bool editable(int column) const;

  ObservedDataset ds_{*this};
  std::vector<int> columns_;        // dataset field index of each column
  QHash<QString, QString> titles_;  // by field name in lower case
  int rows_ = 0;
  int shownRow_ = -1;                             // the row whose header shows the cursor
  DatasetChange moving_ = DatasetChange::Layout;  // the row change being told, Layout: none
  QPointer<QItemSelectionModel> selection_;
  QMetaObject::Connection selectionConn_;
  bool movingCursor_ = false;    // the model itself is moving the dataset
  bool settingCurrent_ = false;  // the model itself is setting the view's current index
  QString lastError_;
};

}  // namespace quarnel
