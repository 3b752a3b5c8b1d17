#pragma once
// The one path of a refused cell edit, for every item view over a dataset (grid, record view,
// property sheet). A value the dataset refuses leaves its editor open on the cell with the text
// typed (Escape drops it), the current cell stays on it, and the row stays in its edit with
// every other value typed; nothing is written. How the value is held, told, offered again and
// dropped with its window is what every control shares: see RefusedValues.h.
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
#include <functional>

class QAbstractItemView;

namespace quarnel {

class EditorTrackingDelegate;
class RefusedValueHold;

class CellEditGuard : public QObject {
 public:
  // commitPending commits the open editor as a command does (the view's own); dropEditor closes
  // an editor without writing its value (the view's own close, reverting).
  CellEditGuard(QAbstractItemView* view, EditorTrackingDelegate* delegate,
                std::function<bool()> commitPending, std::function<void(QWidget*)> dropEditor);

  // Commits an editor through the view's own commit; false when the value was refused. A value
  // refused and not changed since is not offered again: it would only be refused again. When a
  // command asks for it (asked), its message shows once more and the user is taken back to it,
  // unless the window is losing the activation (QuietRefusals).
  bool commit(QWidget* editor, const std::function<void()>& viewCommit, bool asked = false);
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
  // offered again). The dataset asks before anything moves: a value mended in the editor but
  // not entered yet is offered first, and then written or refused with its own message.
  QString heldRefusal();
  // Something was refused for the value held: the focus goes back to its editor.
  void backToRefusedEditor();

  // What the user calls the field of a cell (the column's title by default).
  std::function<QString(const QModelIndex&)> captionOf;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractItemView* view_;
  QPointer<QWidget> viewport_;
  QPointer<EditorTrackingDelegate> delegate_;
  std::function<bool()> commitPending_;
  std::function<void(QWidget*)> dropEditor_;
  RefusedValueHold* hold_;
  QPointer<QWidget> committing_;
  bool refusedNow_ = false;
  QString refusedMessage_;  // of the commit in progress
};

}  // namespace quarnel
