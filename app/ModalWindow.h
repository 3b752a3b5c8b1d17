#pragma once
// Modal windows and folder dialogs of the database windows go through these functions, so
// that tests can drive the windows and answer the dialogs headless. By default a modal window
// runs QDialog::exec and a folder dialog is QFileDialog::getExistingDirectory.
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace quarnel {

// Shows the window modally and returns its result code.
int execModal(QDialog& dialog);
// A folder chosen by the user, empty when the dialog was cancelled.
QString chooseFolderDialog(QWidget* parent, const QString& caption, const QString& start);

using ModalRunner = std::function<int(QDialog&)>;
using FolderChooser = std::function<QString(const QString& caption, const QString& start)>;
// Replace the defaults (tests); an empty function restores them.
void setModalRunner(ModalRunner runner);
void setFolderChooser(FolderChooser chooser);

}  // namespace quarnel
