#pragma once
// Files of database folders: which folder paths a folder command accepts, copying the files of
// one database folder into another without ever leaving half a file behind, and the two marker
// files that tie a database folder to its back-up folder.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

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
// no symbolic links) except the markers, SQLite's own side files (-wal, -shm, -journal) and the
// files of a copy in progress, which belong to one folder only.
QStringList databaseFolderFiles(const QString& folder);

// Copies the files of a database folder into another. Refuses a source that holds no
// database, and a destination that is the source. Every file is first written under a
// temporary name and synced to the disk, then the markers given are written the same way, and
// only then is each renamed over its final name, the files before the markers: a failure
// leaves the destination as it was, and a copy killed part-way leaves either the whole new
// copy or the old contents (see recoverInterruptedCopies). A destination folder that the copy
// had to create is removed again on failure. Before a file is replaced, SQLite side files left
// beside it are removed (they would be applied to the new file) and confirmReplace, when set,
// is asked with the names that would be replaced; its refusal fails the copy as cancelled.
struct FolderCopyResult {
  bool ok = false;
  QString error;  // the reason, for the user, when not ok
};
struct FolderCopyOptions {
  std::function<bool(const QStringList& replaced)> confirmReplace;
  // Marker files (name, lines) that arrive in the destination with the copy.
  std::vector<std::pair<QString, QStringList>> markers;
  // Checks the copied database file before it replaces anything; a text refuses the copy.
  std::function<QString(const QString& copiedFile)> verify;
  // A copy holds the folders at both of its ends: while another copy holds either, this copy
  // waits for it, ten minutes at most. Asked between looks (about twenty times a second) with what
  // to tell the user; its false fails the copy as cancelled. When the wait ends, whichever way, it
  // is told with an empty text (its answer then counts for nothing). A lock whose holder is gone
  // does not count: one naming a process this machine no longer runs, and one naming none (its copy
  // was killed before it wrote its process id, or it cannot be read) once it is a second old.
  std::function<bool(const QString& why)> whileWaiting;
};
FolderCopyResult copyDatabaseFolder(const QString& from, const QString& to,
                                    const FolderCopyOptions& options = {});

// A copy killed part-way leaves files under temporary names in its destination, and in its
// source a note naming that destination. This settles the folder and any destination its note
// names: a copy killed before its files were in place is removed (the folder keeps what it
// held), one killed after has its markers put in place too. Every copy does this first; so
// does opening a database. A folder that a running copy holds (as its source or destination)
// is left to that copy: no copy's temporary files are removed while it runs.
void recoverInterruptedCopies(const QString& folder);
// The steps of a copy as they happen ("copied", "synced", "renamed", ...), for tests that stop
// a copy at each of them; empty by default.
void setCopyStepHookForTesting(std::function<void(const QString& step)> hook);

// Why a back-up or a copy cannot be taken as a Quarnel database: not a database file, damaged
// (PRAGMA quick_check), or without its structure version (the version table and its row).
// Empty when it can. The file is read as it stands and nothing is written beside it.
QString databaseFileProblem(const QString& file);
// The structure version a database file holds, -1 when it cannot be read. Read-only; a
// settled file (a back-up, a copy) is read as it stands, one that may be open is read with
// its write-ahead log.
int databaseFileVersion(const QString& file, bool settled = true);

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
