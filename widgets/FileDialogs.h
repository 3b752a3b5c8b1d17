#pragma once
// The program's open, save and folder dialogs: each is a QFileDialog that lists a folder's files
// as they are when it opens. Qt's dialogs name a file's type through the MIME database, and in a
// run that finds none (XDG_DATA_DIRS naming only folders of the program's own, as its packaged
// and test starts set it) every file dialog after the first one of the run lists its folder as
// empty, whatever it holds; these name a file's type by its suffix instead. Every file dialog of
// the program runs through here.
#include <QString>

class QFileDialog;
class QWidget;

namespace quarnel {

// An open or save dialog: its caption, the folder it starts in (or a file there, which it
// proposes), its filter ("CSV text files (*.csv)", several split by ";;"), the extension a typed
// name without one receives, and whether it saves.
// Each member is initialised, so that a request names only the members it sets.
struct FileDialogRequest {
  QString caption{};
  QString start{};
  QString filter{};
  QString defaultSuffix{};
  bool save = false;
};

// Runs a dialog the caller made (for settings of its own) modally; the file or folder chosen,
// empty when it was cancelled.
QString runFileDialog(QFileDialog& dialog);
// The file chosen in an open or save dialog as `request` describes it; empty when cancelled.
QString runFileDialog(QWidget* parent, const FileDialogRequest& request);
// The folder chosen in a folder dialog; empty when cancelled.
QString runFolderDialog(QWidget* parent, const QString& caption, const QString& start);

}  // namespace quarnel
