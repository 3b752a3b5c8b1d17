#include "widgets/CellEditGuard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>

#include "platform/Prompt.h"
#include "widgets/EditorTrackingDelegate.h"

namespace quarnel {

CellEditGuard::CellEditGuard(QAbstractItemView* view, EditorTrackingDelegate* delegate)
    : QObject(view), view_(view), viewport_(view->viewport()), delegate_(delegate) {
  viewport_->installEventFilter(this);
  delegate->onWrongRecord = [this](const QString& message) { showLater(message); };
  delegate->holdsRefusal = [this](const QWidget* editor) {
    return editor && editor == refusedEditor() &&
           EditorTrackingDelegate::editorValue(editor) == refusedValue_;
  };
}

QWidget* CellEditGuard::refusedEditor() const {
  return refused_ && delegate_ && refused_ == delegate_->openEditor() ? refused_.data() : nullptr;
}

QString CellEditGuard::heldRefusal() const {
  QWidget* e = refusedEditor();
  return e && e != committing_ ? refusedMessage_ : QString();
}

void CellEditGuard::backToRefusedEditor() {
  // Queued, so that the editor has the focus again before the message of the move refused
  // shows: the box gives the focus back to it as it goes.
  const QPointer<CellEditGuard> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (QWidget* e = self ? self->refusedEditor() : nullptr) e->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

bool CellEditGuard::commit(QWidget* editor, const std::function<void()>& viewCommit, bool force) {
  // Let go of already (its model was reset while it was committed): nothing to commit.
  if (!editor || !delegate_ || delegate_->released(editor)) return true;
  // Refused and not changed since: offered again only when asked for (a Post command), and not
  // while its message or any other is still to be read (the window losing the focus to the box
  // commits).
  if ((!force || messageQueued_ || qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) &&
      editor == refusedEditor() && EditorTrackingDelegate::editorValue(editor) == refusedValue_)
    return false;
  const QPointer<QWidget> e(editor);
  const QPointer<QWidget> outer = committing_;
  const bool outerRefused = refusedNow_;
  committing_ = editor;
  refusedNow_ = false;
  viewCommit();
  const bool refused = refusedNow_;
  committing_ = outer;
  refusedNow_ = outerRefused;
  if (refused) {
    refused_ = e;
    refusedValue_ = EditorTrackingDelegate::editorValue(e);
    return false;
  }
  if (refused_ == editor) refused_ = nullptr;
  return true;
}

bool CellEditGuard::mayClose(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Let go of already (a reset while its value was committed): closing it again would use it.
  if (!delegate_ || delegate_->released(editor)) return false;
  if (editor && editor == refusedEditor()) {
    if (hint != QAbstractItemDelegate::RevertModelCache) return false;
    refused_ = nullptr;  // dropped (Escape)
  }
  return true;
}

void CellEditGuard::currentChanged() {
  if (!refusedEditor()) return;
  const QModelIndex at = delegate_->openIndex();
  QItemSelectionModel* selection = view_->selectionModel();
  if (!at.isValid() || !selection || selection->currentIndex() == at) return;
  QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
  if (view_->selectionBehavior() == QAbstractItemView::SelectRows) how |= QItemSelectionModel::Rows;
  selection->setCurrentIndex(at, how);
}

void CellEditGuard::refuse(const QString& message) {
  if (committing_) {
    refusedNow_ = true;
    refusedMessage_ = message;
  }
  showLater(message);
}

void CellEditGuard::showLater(const QString& message) {
  // One box for one refusal.
  if (messageQueued_ && message == queuedMessage_) return;
  messageQueued_ = true;
  queuedMessage_ = message;
  const QPointer<CellEditGuard> self(this);
  QMetaObject::invokeMethod(
      QApplication::instance(),
      [self, message] {
        prompts().error(message);
        if (self) self->messageQueued_ = false;
        // Back into the editor to mend the value.
        if (QWidget* e = self ? self->refusedEditor() : nullptr) e->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

bool CellEditGuard::eventFilter(QObject* watched, QEvent* event) {
  // While a refused value is held, a click in the view moves nowhere: the message shows again
  // and the focus goes back to the editor, so that the window never looks frozen.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (watched == viewport_ && refusedEditor()) {
        showLater(refusedMessage_);
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      if (watched == viewport_ && refusedEditor()) return true;
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quarnel
