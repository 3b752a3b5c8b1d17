#include "widgets/CellEditGuard.h"

#include <QAbstractItemView>
#include <QEvent>

#include "widgets/EditorTrackingDelegate.h"
#include "widgets/RefusedValues.h"

namespace quarnel {

CellEditGuard::CellEditGuard(QAbstractItemView* view, EditorTrackingDelegate* delegate,
                             std::function<bool()> commitPending,
                             std::function<void(QWidget*)> dropEditor)
    : QObject(view),
      view_(view),
      viewport_(view->viewport()),
      delegate_(delegate),
      commitPending_(std::move(commitPending)),
      dropEditor_(std::move(dropEditor)),
      hold_(new RefusedValueHold(
          [this] {
            if (QWidget* e = refusedEditor()) dropEditor_(e);
          },
          this)) {
  captionOf = [this](const QModelIndex& index) {
    const QAbstractItemModel* m = view_->model();
    return m ? m->headerData(index.column(), Qt::Horizontal).toString() : QString();
  };
  viewport_->installEventFilter(this);
  delegate->onWrongRecord = [](const QString& message) { showRefusal(message); };
  delegate->holdsRefusal = [this](const QWidget* editor) {
    return editor && editor == refusedEditor() && hold_->unchanged();
  };
}

QWidget* CellEditGuard::refusedEditor() const {
  QWidget* held = hold_->control();
  return held && delegate_ && held == delegate_->openEditor() ? held : nullptr;
}

QString CellEditGuard::heldRefusal() {
  QWidget* e = refusedEditor();
  if (!e || e == committing_) return {};
  // Mended since its refusal: written now, or refused with its own message, never with the
  // message of the text it replaced. Nothing has moved yet, and the record is the one it was
  // typed for.
  if (!hold_->unchanged()) {
    commitPending_();
    e = refusedEditor();
  }
  return e ? hold_->message() : QString();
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

bool CellEditGuard::commit(QWidget* editor, const std::function<void()>& viewCommit, bool asked) {
  // Let go of already (its model was reset while it was committed): nothing to commit.
  if (!editor || !delegate_ || delegate_->released(editor)) return true;
  if (editor == refusedEditor() && hold_->unchanged()) {
    if (asked && !QuietRefusals::active()) {
      showRefusal(hold_->message());
      backToRefusedEditor();
    }
    return false;
  }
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
    if (e) {
      const QModelIndex at = delegate_ ? delegate_->openIndex() : QModelIndex();
      hold_->hold(e, refusedMessage_, at.isValid() ? captionOf(at) : QString());
    }
    return false;
  }
  if (hold_->control() == editor) hold_->release();
  return true;
}

bool CellEditGuard::mayClose(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Let go of already (a reset while its value was committed): closing it again would use it.
  if (!delegate_ || delegate_->released(editor)) return false;
  if (editor && editor == refusedEditor()) {
    if (hint != QAbstractItemDelegate::RevertModelCache) return false;
    hold_->release();  // dropped (Escape)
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
  showRefusal(message);
}

bool CellEditGuard::eventFilter(QObject* watched, QEvent* event) {
  // While a refused value is held, a click in the view moves nowhere: the message shows again
  // and the focus goes back to the editor, so that the window never looks frozen.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (watched == viewport_ && refusedEditor()) {
        showRefusal(hold_->message());
        backToRefusedEditor();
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
