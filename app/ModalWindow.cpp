/*
 * Routes each modal window and each folder or file choice through a replaceable function, falling
 * back to Qt's own modal handling when no replacement is set. Four function-local statics hold the
 * current replacements; the setters at the end overwrite them. execModalWindow builds its own
 * modal wait: it runs a local event loop that a hide filter on the window ends, then reads the
 * result.
 */
#include "app/ModalWindow.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>

namespace quarnel {

namespace {

// Created on first call and empty until a setter fills it, so an empty runner means the default
// path.
ModalRunner& runner() {
  static ModalRunner r;
  return r;
}

ModalWindowRunner& windowRunner() {
  static ModalWindowRunner r;
  return r;
}

// Ends the loop when the window it watches hides.
class HideWatcher : public QObject {
 public:
  explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}
  // Returns false so the hide event still reaches the window; the filter only watches.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide) loop_.quit();
    return false;
  }

 private:
  QEventLoop& loop_;
};

FolderChooser& chooser() {
  static FolderChooser c;
  return c;
}

FileChooser& fileChooser() {
  static FileChooser c;
  return c;
}

}  // namespace

int execModal(QDialog& dialog) {
  // Copied: the runner may replace itself while the window runs.
  if (const ModalRunner r = runner()) return r(dialog);
  return dialog.exec();
}

int execModalWindow(QWidget& window, const std::function<int()>& result) {
  // With a runner no event loop runs here: the runner's return marks the window as done, and the
  // result is read at once.
  if (const ModalWindowRunner r = windowRunner()) {
    r(window);
    return result();
  }
  window.setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  HideWatcher watcher(loop);
  // The watcher lives on this stack frame, so it is removed before return; the window outlives it.
  window.installEventFilter(&watcher);
  window.show();
  window.raise();
  window.activateWindow();
  // Its showing may have closed it already (nothing to show).
  if (window.isVisible()) loop.exec(QEventLoop::DialogExec);
  window.removeEventFilter(&watcher);
  // Undoes the modality set above, so a later plain show of the same window is not modal.
  window.setWindowModality(Qt::NonModal);
  return result();
}

QString chooseFolderDialog(QWidget* parent, const QString& caption, const QString& start) {
  if (const FolderChooser c = chooser()) return c(caption, start);
  return runFolderDialog(parent, caption, start);
}

QString chooseFileDialog(QWidget* parent, const FileDialogRequest& request) {
  if (const FileChooser c = fileChooser()) return c(request);
  return runFileDialog(parent, request);
}

void setModalRunner(ModalRunner r) { runner() = std::move(r); }
void setModalWindowRunner(ModalWindowRunner r) { windowRunner() = std::move(r); }
void setFolderChooser(FolderChooser c) { chooser() = std::move(c); }
void setFileChooser(FileChooser c) { fileChooser() = std::move(c); }

}  // namespace quarnel
