#pragma once
// Modal windows and folder dialogs of the database windows go through these functions, so
// that tests can drive the windows and answer the dialogs headless. By default a modal window
// runs QDialog::exec, and a folder or file dialog is one of widgets/FileDialogs.
#include <QString>
#include <functional>

#include "widgets/FileDialogs.h"

class QDialog;
class QWidget;

namespace quarnel {

// Shows the window modally and returns its result code.
int execModal(QDialog& dialog);
// Shows a window that is no dialog (a base-form window) modally: the caller waits until the
// window hides, then gets its result code, read by `result`.
int execModalWindow(QWidget& window, const std::function<int()>& result);
// A folder chosen by the user, empty when the dialog was cancelled.
QString chooseFolderDialog(QWidget* parent, const QString& caption, const QString& start);

// A file chosen by the user, empty when the dialog was cancelled.
QString chooseFileDialog(QWidget* parent, const FileDialogRequest& request);

using ModalRunner = std::function<int(QDialog&)>;
using ModalWindowRunner = std::function<void(QWidget&)>;
using FolderChooser = std::function<QString(const QString& caption, const QString& start)>;
using FileChooser = std::function<QString(const FileDialogRequest& request)>;
// Replace the defaults (tests); an empty function restores them. A window runner stands for
// the time the window is shown: the result is read from the window when it returns.
void setModalRunner(ModalRunner runner);
void setModalWindowRunner(ModalWindowRunner runner);
void setFolderChooser(FolderChooser chooser);
void setFileChooser(FileChooser chooser);

}  // namespace quarnel
