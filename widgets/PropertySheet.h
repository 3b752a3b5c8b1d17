#pragma once
// A property sheet over a dataset: captions down the left, grouped into rows that open and
// close, and one data column per record side by side (one to five), the current record's
// column marked. Values are edited in the current record's column through the dataset (its
// edit mode, events and rules apply); clicking another record's column makes it current.
// Rows with an ellipsis report a click on it instead of editing (pickers). Refused values and
// moves are shown through prompts().error once the sheet is done with its editor (see
// CellEditGuard.h). Either the dataset or the sheet may go first: a dataset going leaves the
// sheet empty.
#include <QString>
#include <QTreeView>
#include <memory>
#include <vector>

#include "platform/Dataset.h"
#include "widgets/PendingEdits.h"

namespace quarnel {

class CellEditGuard;

struct SheetItem {
  enum Flag : unsigned { ReadOnly = 1, Ellipsis = 2, Check = 4, Shaded = 8 };
  SheetItem(QString caption_, QString field_ = {}, unsigned flags_ = 0,
            std::vector<SheetItem> children_ = {})
      : caption(std::move(caption_)),
        field(std::move(field_)),
        flags(flags_),
        children(std::move(children_)) {}
  QString caption;
  QString field;  // empty: a row without a value of its own
  unsigned flags = 0;
  std::vector<SheetItem> children;
};

class PropertySheet : public QTreeView, public PendingEdit {
  Q_OBJECT

 public:
  static constexpr int kMaxColumns = 5;

  explicit PropertySheet(QWidget* parent = nullptr);
  ~PropertySheet() override;

  // The rows; the header of a record's column shows headerField's value.
  void setItems(std::vector<SheetItem> items, const QString& headerField = {});
  void setDataset(Dataset* ds);
  Dataset* dataset() const;
  // Data columns shown, clamped to 1..kMaxColumns.
  void setRecordColumns(int n);
  int recordColumns() const;
  // The dataset row a data column shows (0-based, -1 for none); the column of the current one.
  int rowOfColumn(int column) const;
  int currentColumn() const;
  // The field of a sheet row, empty for none; the model index of a field's value.
  QString fieldAt(const QModelIndex& index) const;
  QModelIndex indexOf(const QString& field, int column = 1) const;
  // The text the sheet shows for a field of the current record.
  QString shownText(const QString& field) const;
  // The keyboard focus to the current record's first value the user may edit, so that typing
  // lands there (after an insertion); false when there is none.
  bool focusFirstEditableCell();

  Dataset* pendingDataset() const override;
  bool commitPending() override;
  void discardPending() override;

  // Sizes the columns: captions whole, each record as wide as its header and values (up to
  // a limit), the rest of the width shared; when the records need more, the sheet scrolls
  // sideways, and the captions stay in view over the records. Done again after every change of
  // what is shown and of the sheet's width.
  void fitColumns();
  // The captions shown over the records while the sheet is scrolled sideways.
  QTreeView* captionColumn() const { return captions_; }
  // Scrolled sideways, a record is brought into view beside the captions, not under them.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 signals:
  // The ellipsis of a row was clicked; the record is the current one.
  void ellipsisClicked(const QString& field);
  // A value was written to a field of the current record.
  void fieldEdited(const QString& field);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void updateGeometries() override;
  // Refused values: see CellEditGuard.h.
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  class Model;
  class Delegate;
  static constexpr int kMinCaptionWidth = 150;
  static constexpr int kMaxRecordWidth = 320;
  void onClicked(const QModelIndex& index);
  void fitColumnsLater();
  // The captions' view follows the sheet: its groups, rows, scroll and first column.
  void followWithCaptions();
  bool fitPending_ = false;
  QTreeView* captions_ = nullptr;
  Model* model_;
  Delegate* delegate_;
  CellEditGuard* guard_;
};

}  // namespace quarnel
