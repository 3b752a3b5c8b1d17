#pragma once
// The help pages shown in the program itself: a browser window over the installed HTML
// pages, opened at the topic of a help context. It needs no web browser on the machine.
#include <QMainWindow>
#include <QUrl>

class QTextBrowser;

namespace quarnel {

class THelpWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit THelpWindow(QWidget* parent = nullptr);

  // Shows a local page at its fragment ("index.html#context-710").
  void showPage(const QUrl& url);
  QTextBrowser* Browser = nullptr;
};

// The run's help window, made on first use and shown at the URL. It belongs to the modal window
// open, if any, so that no modal window blocks it; else to the main window when there is one.
// Returns false when the URL is not a readable local file.
bool showHelpWindow(const QUrl& url);
// The help window when it exists.
THelpWindow* helpWindow();

}  // namespace quarnel
