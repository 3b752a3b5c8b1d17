#include "app/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QToolBar>

#include "app/AppInstances.h"
#include "app/MainForm.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

QPointer<THelpWindow>& theWindow() {
  static QPointer<THelpWindow> window;
  return window;
}

}  // namespace

THelpWindow::THelpWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Quarnel Help"));
  setWindowFlag(Qt::Window);
  Browser = new QTextBrowser(this);
  Browser->setObjectName(QStringLiteral("HelpBrowser"));
  Browser->setOpenExternalLinks(true);
  setCentralWidget(Browser);
  auto* bar = addToolBar(QStringLiteral("Navigation"));
  bar->setMovable(false);
  QAction* back = bar->addAction(QStringLiteral("Back"), Browser, &QTextBrowser::backward);
  QAction* forward = bar->addAction(QStringLiteral("Forward"), Browser, &QTextBrowser::forward);
  bar->addAction(QStringLiteral("Contents"), this, [this] {
    QUrl url = Browser->source();
    url.setFragment(QStringLiteral("contents"));
    showPage(url);
  });
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(Browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(Browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  // Escape closes it, as it closes a dialog.
  auto* closing = new QAction(this);
  closing->setObjectName(QStringLiteral("CloseKey"));
  closing->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(closing, &QAction::triggered, this, &QWidget::close);
  addAction(closing);
  resize(900, 640);
}

void THelpWindow::showPage(const QUrl& url) {
  // The page is read again only when it is another one; a topic of the page shown scrolls to
  // its anchor, and the browser's source names it (Back returns to the topic before).
  Browser->setSource(url);
}

THelpWindow* helpWindow() { return theWindow(); }

bool showHelpWindow(const QUrl& url) {
  if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isReadable()) return false;
  QPointer<THelpWindow>& window = theWindow();
  // Asked for from a modal window, it belongs to that window: a modal window blocks every
  // window but its own, and help must be usable while it is open. Otherwise it is the main
  // window's, or, without one, a window of its own that goes when closed.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner) owner = instances().MainForm;
  const bool first = !window;
  if (first) {
    window = new THelpWindow(owner);
  } else if (window->parentWidget() != owner) {
    window->setParent(owner, window->windowFlags());
  }
  window->setAttribute(Qt::WA_DeleteOnClose, owner == nullptr);
  window->showPage(url);
  if (first) centreOnWindow(*window, owner);
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace quarnel
