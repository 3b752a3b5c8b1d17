#include "app/ModalWindow.h"

#include <QDialog>

namespace quarnel {

namespace {

ModalRunner& runner() {
  static ModalRunner r;
  return r;
}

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

QString chooseFolderDialog(QWidget* parent, const QString& caption, const QString& start) {
  if (const FolderChooser c = chooser()) return c(caption, start);
  return runFolderDialog(parent, caption, start);
}

QString chooseFileDialog(QWidget* parent, const FileDialogRequest& request) {
  if (const FileChooser c = fileChooser()) return c(request);
  return runFileDialog(parent, request);
}

void setModalRunner(ModalRunner r) { runner() = std::move(r); }
void setFolderChooser(FolderChooser c) { chooser() = std::move(c); }
void setFileChooser(FileChooser c) { fileChooser() = std::move(c); }

}  // namespace quarnel
