#include "app/ModalWindow.h"

#include <QDialog>
#include <QFileDialog>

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
  return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

QString chooseFileDialog(QWidget* parent, const FileDialogSpec& spec) {
  if (const FileChooser c = fileChooser()) return c(spec);
  QFileDialog dialog(parent, spec.caption, spec.start, spec.filter);
  dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(spec.defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void setModalRunner(ModalRunner r) { runner() = std::move(r); }
void setFolderChooser(FolderChooser c) { chooser() = std::move(c); }
void setFileChooser(FileChooser c) { fileChooser() = std::move(c); }

}  // namespace quarnel
