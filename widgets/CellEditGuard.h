#pragma once
// The one path of a refused cell edit, for every item view over a dataset (grid, record view,
// property sheet). A value the dataset refuses leaves its editor open on the cell with the text
// typed (Escape drops it), the current cell stays on it, and the row stays in its edit with
// every other value typed; nothing is written. The message shows once the view is done with
// the editor: a box run from inside the view's commit or close of an editor would let the view
// delete the editor the commit is still using.
//
// While the value is held, the record it was typed for stays current: the model observing the
// dataset answers the dataset's question with heldRefusal(), so that every move of the dataset
// or of a master is refused with the same message (Dataset::checkBrowseMode), wherever it
// comes from, and the user is taken back to the editor. A click elsewhere in the view shows the
// message again.
//
// The view routes its commitData, closeEditor and currentChanged through the guard and reports
// every refusal of its model through refuse().
#include <QAbstractItemDelegate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QAbstractItemView;

namespace quarnel {

class EditorTrackingDelegate;

class CellEditGuard : public QObject {
 public:
  CellEditGuard(QAbstractItemView* view, EditorTrackingDelegate* delegate);

  // Commits an editor through the view's own commit. A value already refused and not changed
  // since is not offered again unless forced (the view commits again as the focus leaves the
  // editor for the message box). False when the value was refused.
  bool commit(QWidget* editor, const std::function<void()>& viewCommit, bool force = false);
  // Whether the view may close the editor: not one holding a refused value (unless dropped),
  // nor one the view has let go of already.
  bool mayClose(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);
  // After the view's current cell changed: back to the cell of a refused value.
  void currentChanged();
  // A refusal of the view's model: shown once the view is done with the editor.
  void refuse(const QString& message);
  // The editor that holds a refused value, nullptr when none.
  QWidget* refusedEditor() const;
  // The message of the value the editor holds refused, empty when none (or while it is being
  // offered again).
  QString heldRefusal() const;
  // Something was refused for the value held: the focus goes back to its editor.
  void backToRefusedEditor();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showLater(const QString& message);

  QAbstractItemView* view_;
  QPointer<QWidget> viewport_;
  QPointer<EditorTrackingDelegate> delegate_;
  QPointer<QWidget> committing_;
  bool refusedNow_ = false;
  QPointer<QWidget> refused_;
  QVariant refusedValue_;
  QString refusedMessage_;
  bool messageQueued_ = false;
  QString queuedMessage_;
};

}  // namespace quarnel
