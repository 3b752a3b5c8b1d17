/*
 * Each dialog ends in the first runFileDialog, which gives it a type provider that reads only the
 * suffix and then shows it modally. The other two build a QFileDialog on the stack for a file or a
 * folder and pass it on.
 */
#include "widgets/FileDialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>

namespace quarnel {

namespace {

// Names a file's type by its suffix alone, never asking the MIME database.
class SuffixTypes : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("Folder");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix + QStringLiteral(" File");
  }
};

}  // namespace

QString runFileDialog(QFileDialog& dialog) {
  // One static provider serves every dialog, so it lives past each dialog that keeps a pointer to
  // it.
  static SuffixTypes types;
  dialog.setIconProvider(&types);
  // An accepted dialog with nothing selected answers empty, the same as a cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

QString runFileDialog(QWidget* parent, const FileDialogRequest& request) {
  QFileDialog dialog(parent, request.caption, request.start, request.filter);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(request.defaultSuffix);
  return runFileDialog(dialog);
}

QString runFolderDialog(QWidget* parent, const QString& caption, const QString& start) {
  QFileDialog dialog(parent, caption, start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  return runFileDialog(dialog);
}

}  // namespace quarnel
