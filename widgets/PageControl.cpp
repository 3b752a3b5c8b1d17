/*
 * The tab widget remembers the page that stands and how many pages there were when it was taken,
 * so each currentChanged can be judged. A change the user or code chose is offered to the
 * callback. A refused change puts the old page back under a reentrancy flag, so only the changes
 * that stand reach pageChanged.
 */
#include "widgets/PageControl.h"

#include <QScopedValueRollback>
#include <QTabBar>
#include <exception>

#include "platform/Prompt.h"

namespace quarnel {

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
  connect(this, &QTabWidget::currentChanged, this, &PageControl::onCurrentChanged);
}

void PageControl::setCanChangePage(std::function<bool(int, int)> canChange) {
  canChange_ = std::move(canChange);
}

void PageControl::setTabsVisible(bool on) { tabBar()->setVisible(on); }

bool PageControl::tabsVisible() const { return !tabBar()->isHidden(); }

void PageControl::tabInserted(int index) {
  QTabWidget::tabInserted(index);
  // After a tab is added or removed, both values take the widget's new state, so the next
  // currentChanged compares against the page set as it is now.
  page_ = currentIndex();
  pages_ = count();
}

void PageControl::tabRemoved(int index) {
  QTabWidget::tabRemoved(index);
  page_ = currentIndex();
  pages_ = count();
}

void PageControl::onCurrentChanged(int index) {
  if (reverting_) return;
  // Pages added or removed move the current index without a choice being made; there is no
  // old page to return to then.
  const bool choice = page_ >= 0 && index >= 0 && count() == pages_ && index != page_;
  if (choice && canChange_) {
    bool allowed = false;
    try {
      // A callback that throws has its message shown, and the change counts as refused, because
      // allowed stays false.
      allowed = canChange_(page_, index);
    } catch (const std::exception& e) {
      prompts().error(QString::fromUtf8(e.what()));
    }
    if (!allowed) {
      // While the flag is set, the currentChanged that setCurrentIndex emits returns at once, so
      // the revert is neither asked about nor reported. The rollback clears the flag on return.
      QScopedValueRollback<bool> guard(reverting_, true);
      setCurrentIndex(page_);
      return;
    }
  }
  page_ = index;
  pages_ = count();
  emit pageChanged(index);
}

}  // namespace quarnel
