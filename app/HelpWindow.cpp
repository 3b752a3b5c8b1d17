#include "app/HelpWindow.h"

#include <QAction>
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
  QUrl page = url;
  page.setFragment(QString());
  if (Browser->source().adjusted(QUrl::RemoveFragment) != page) {
    Browser->setSource(url);
  } else if (!url.fragment().isEmpty()) {
    Browser->scrollToAnchor(url.fragment());
  }
}

THelpWindow* helpWindow() { return theWindow(); }

bool showHelpWindow(const QUrl& url) {
  if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isReadable()) return false;
  QPointer<THelpWindow>& window = theWindow();
  const bool first = !window;
  if (first) {
    TMainForm* main = instances().MainForm;
    window = new THelpWindow(main);
    if (!main) window->setAttribute(Qt::WA_DeleteOnClose);
  }
  window->showPage(url);
  if (first) centreOnWindow(*window, instances().MainForm);
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace quarnel
