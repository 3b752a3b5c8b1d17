#include "app/ModalWindow.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>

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

// Names a file's type by its suffix alone. Qt's provider asks the MIME database, and in a run
// that finds none (XDG_DATA_DIRS naming only folders of the program's own, as its packaged and
// test starts set it) every file dialog after the first one of the run lists its folder as
// empty, whatever it holds.
class SuffixTypes : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("Folder");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix + QStringLiteral(" File");
  }
};

// A dialog of the run's own kind: it lists a folder's files as they are when it opens.
void showFilesAsTheyAre(QFileDialog& dialog) {
  static SuffixTypes types;
  dialog.setIconProvider(&types);
}

}  // namespace

int execModal(QDialog& dialog) {
  // Copied: the runner may replace itself while the window runs.
  if (const ModalRunner r = runner()) return r(dialog);
  return dialog.exec();
}

QString chooseFolderDialog(QWidget* parent, const QString& caption, const QString& start) {
  if (const FolderChooser c = chooser()) return c(caption, start);
  QFileDialog dialog(parent, caption, start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  showFilesAsTheyAre(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

QString chooseFileDialog(QWidget* parent, const FileDialogSpec& spec) {
  if (const FileChooser c = fileChooser()) return c(spec);
  QFileDialog dialog(parent, spec.caption, spec.start, spec.filter);
  dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(spec.defaultSuffix);
  showFilesAsTheyAre(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void setModalRunner(ModalRunner r) { runner() = std::move(r); }
void setFolderChooser(FolderChooser c) { chooser() = std::move(c); }
void setFileChooser(FileChooser c) { fileChooser() = std::move(c); }

}  // namespace quarnel
