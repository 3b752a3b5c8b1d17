#pragma once
// Files of database folders: which folder paths a folder command accepts, copying the files of
// one database folder into another without ever leaving half a file behind, and the two marker
// files that tie a database folder to its back-up folder.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace quarnel {

// In the database folder: line 1 the back-up folder, line 2 "Last Back-up: " and the time.
inline constexpr char kBackedUpToMarker[] = "QNDbBackedupTo.QND";
// In the back-up folder: line 1 the catalogue name, line 2 the database folder, line 3 the time.
inline constexpr char kRestoreToMarker[] = "QNDbRestoreTo.QND";
// Width of the catalogue's DbPath: a longer path would be cut and then name another folder.
inline constexpr int kDbPathMaxLength = 255;

// Why a folder command must refuse this folder path (empty, relative, too long for the
// catalogue), as the text to show; empty when the path is usable.
QString databasePathProblem(const QString& folder);

// The folder as the catalogue stores it: absolute, cleaned, without a trailing "/".
QString normalFolderPath(const QString& folder);
// Whether two texts name the same folder: symbolic links resolved where the folders exist,
// "." and ".." and trailing "/" ignored; letter case counts unless told otherwise.
bool sameFolder(const QString& a, const QString& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Files of a database folder that are copied: the regular files at its top (no sub-folders,
// no symbolic links) except the two markers and SQLite's own side files (-wal, -shm,
// -journal), which belong to one folder only.
QStringList databaseFolderFiles(const QString& folder);

// Copies the files of a database folder into another. Refuses a source that holds no
// database, and a destination that is the source. Every file is first written under a
// temporary name and only renamed over its final name once all are copied, so a failure
// leaves the destination as it was; a destination folder that the copy had to create is
// removed again. Before a file is replaced, SQLite side files left beside it are removed (they
// would be applied to the new file) and confirmReplace, when set, is asked with the names
// that would be replaced; its refusal fails the copy as cancelled.
struct FolderCopyResult {
  bool ok = false;
  QString error;  // the reason, for the user, when not ok
};
FolderCopyResult copyDatabaseFolder(
    const QString& from, const QString& to,
    const std::function<bool(const QStringList& replaced)>& confirmReplace = {});

// Marker files: one value per line, each line ended by CR LF. Written whole or not at all.
bool writeMarkerFile(const QString& path, const QStringList& lines);
// The lines of a marker, without line ends; empty when the file is missing or unreadable.
QStringList readMarkerFile(const QString& path);
QString markerPath(const QString& folder, const char* marker);

// The date and time written into both markers of one back-up.
QString markerDateTime(const QDateTime& when);

// The catalogue window's back-up status of a database folder: line 2 of its back-up marker,
// trimmed, or "No back-ups".
QString backupStatusText(const QString& databaseFolder);

}  // namespace quarnel
