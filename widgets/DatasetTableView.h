#pragma once
// Base of the table views over a dataset (grid, record view): an open cell editor is a change
// not yet written (see PendingEdits.h). Refused edits and moves are shown through
// prompts().error once the view is done with its editor (see CellEditGuard.h). Delegates set
// on single columns derive from EditorTrackingDelegate.
#include <QTableView>
#include <functional>

#include "platform/Dataset.h"
#include "widgets/EditorTrackingDelegate.h"
#include "widgets/PendingEdits.h"

namespace quarnel {

class CellEditGuard;

class DatasetTableView : public QTableView, public PendingEdit {
  Q_OBJECT

 public:
  ~DatasetTableView() override;
  virtual Dataset* dataset() const = 0;

  // The cell editor still open, nullptr when none.
  QWidget* openEditor() const;
  // The keyboard focus to the current record's first cell the user may edit, so that typing
  // lands there (after an insertion); false when there is none.
  virtual bool focusFirstEditableCell();

  Dataset* pendingDataset() const override;
  bool commitPending() override;  // keeps the editor open when the value is refused
  void discardPending() override;

 protected:
  explicit DatasetTableView(QWidget* parent);
  // Shows a refused edit or move.
  void reportError(const QString& message);
  // What the model observing the dataset answers for the view (see CellEditGuard.h).
  QString heldRefusal();
  void backToRefusedEditor();
  // What the user calls the field of a cell, named when a refused value is dropped (the
  // column's title by default).
  void setCaptionOf(std::function<QString(const QModelIndex&)> caption);
  // The view writes into the dataset's current record: its editors remember their record.
  void writeIntoCurrentRecord();

  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  EditorTrackingDelegate* delegate_;
  CellEditGuard* guard_;
};

}  // namespace quarnel
