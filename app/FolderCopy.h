#pragma once
// Copying or moving every file of one folder into another, without questions.
#include <QString>

namespace quarnel {

enum FolderCopyMode { CopyFiles = 0, MoveFiles = 1 };

// Copies (mode 0) or moves (mode 1) the files of the source folder, not its sub-folders, into
// the destination folder, which is created when missing. Nothing is overwritten: a file whose
// name the destination holds already arrives under a new name ("<name> - Copy.<ext>",
// "<name> - Copy (2).<ext>", ...). The first failure stops the work, shows
// "QNDD -- Error copying files: " with the reason and returns false; files done stay done.
// An empty source folder copies nothing and succeeds.
bool CopyFolderFiles(const QString& sourceFolder, const QString& destinationFolder, int mode);

// The name a file arrives under in a folder: its own when free, otherwise the first free
// "<base> - Copy[ (n)][.<suffix>]".
QString freeFileName(const QString& folder, const QString& fileName);

}  // namespace quarnel
