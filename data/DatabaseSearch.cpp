/*
 * Walks the folder tree under rootFolder looking for database files, and runs each one through the
 * text filter, the duplicate check, the version-table test and the skip list. Folders that pass
 * are added to the catalogue table unless it already lists them, and their files are recorded in
 * found. cancelled() runs processEvents, so a Cancel click during the walk sets cancel_, which is
 * checked after each folder and each matching file. The button flags are set at the start and end
 * of StartSearch and in CancelSearch.
 */
#include "data/DatabaseSearch.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "data/DatabaseFiles.h"
#include "data/Globals.h"
#include "data/SchemaNames.h"
#include "data/SessionDataMod.h"
#include "platform/DatabaseFolder.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace fs = std::filesystem;

namespace {

QString searchingIn(const QString& path) {
  return QStringLiteral("Searching in %1...").arg(QDir::toNativeSeparators(path));
}

}  // namespace

DatabaseSearch::DatabaseSearch(TSessionDataMod& session, const QString& skipFolder)
    : session_(session), skipFolder_(skipFolder) {}

// Pending events are handled before the flag is read, so a Cancel click queued during this step
// takes effect at once.
bool DatabaseSearch::cancelled() {
  if (processEvents) processEvents();
  return cancel_;
}

void DatabaseSearch::CancelSearch() {
  closeEnabled = true;
  cancel_ = true;
  cancelEnabled = false;
  MayClose = false;
}

void DatabaseSearch::StartSearch() {
  MayClose = false;
  closeEnabled = false;
  startEnabled = false;
  cancelEnabled = true;
  // The filter text joins the history only when it is not empty and not already there (exact
  // match).
  if (clearListBeforeSearch) found.clear();
  if (!textFilter.isEmpty() && !textFilterHistory.contains(textFilter))
    textFilterHistory << textFilter;
  running_ = true;
  cancel_ = false;
  try {
    const QString root = QDir::cleanPath(rootFolder.trimmed());
    // An invalid root, or one that is not a folder, skips the walk; the status line still reports
    // the count.
    if (databasePathProblem(root).isEmpty() && QFileInfo(root).isDir()) {
      status = searchingIn(root);
      if (!cancelled()) {
        std::error_code ec;
        // Symbolic links to folders are not followed: they could lead out of the tree or
        // round in a circle.
        fs::recursive_directory_iterator it(fs::path(root.toStdString()),
                                            fs::directory_options::skip_permission_denied, ec);
        // Any iteration error ends the walk quietly. disable_recursion_pending stops descent into
        // the current entry, so a non-recursive search sees only the root's direct entries.
        for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
          if (!recursive) it.disable_recursion_pending();
          std::error_code sec;
          // symlink_status reports a link as a link, so links to files or folders match neither
          // branch and are passed over.
          const fs::file_status st = it->symlink_status(sec);
          if (sec) continue;
          const QString path = QString::fromStdString(it->path().string());
          if (fs::is_directory(st)) {
            status = searchingIn(path);
            if (cancelled()) break;
          } else if (fs::is_regular_file(st) &&
                     it->path().filename() == DatabaseFolder::kFileName.toStdString()) {
            status = searchingIn(path);
            foundFile(path);
            if (cancelled()) break;
          }
        }
      }
    }
  } catch (const std::exception&) {
    // What was found and added so far stays.
  }
  // The count covers the whole list, including entries from earlier searches when the list was not
  // cleared.
  status = QStringLiteral("(%1 matching items found)").arg(found.size());
  startEnabled = true;
  cancelEnabled = false;
  closeEnabled = true;
  running_ = false;
}

// The template folder and the two sample folders are compared ignoring case. A folder holding the
// restore marker counts as a back-up copy.
bool DatabaseSearch::skipped(const QString& folder) const {
  const Folders& f = appFolders();
  for (const QString& other : {skipFolder_, f.SampleDb1Folder, f.SampleDb2Folder})
    if (sameFolder(folder, other, Qt::CaseInsensitive)) return true;
  // A back-up copy.
  return QFileInfo(markerPath(folder, kRestoreToMarker)).isFile();
}

bool DatabaseSearch::passesTextFilter(const QString& file) const {
  if (textFilter.isEmpty()) return true;
  // Read through SQLite: the file may be one this program has open (the catalogue, the
  // current database).
  QByteArray content;
  readFileThroughSqlite(file, [&](const QByteArray& piece) {
    content += piece;
    return true;
  });
  // Both sides are lower-cased, so with filter "Coal" and withText false, a file containing "coal"
  // is rejected.
  const bool contains = content.toLower().contains(textFilter.toLower().toUtf8());
  return contains == withText;
}

// The duplicate check compares exact path strings. databasesFound counts every database folder
// that passes. A folder longer than kDbPathMaxLength, or one whose catalogue row cannot be
// appended, is not catalogued, but its file still goes into found.
void DatabaseSearch::foundFile(const QString& file) {
  if (!passesTextFilter(file)) return;
  if (skipDuplicates && found.contains(file)) return;
  const QString folder = QFileInfo(file).absolutePath();
  bool isDatabase = false;
  try {
    isDatabase = DatabaseFolder(folder).hasTable(db::QuarnelDBVersion::table);
  } catch (const std::exception&) {
    // Not a database file of this program.
  }
  if (!isDatabase || skipped(folder)) return;
  ++databasesFound;

  Table& t = session_.nxDatabaseOfDBTable;
  if (t.active() && folder.size() <= kDbPathMaxLength) {
    // Read without moving the catalogue's cursor; letter case counts, as folder names do.
    int pathField = -1;
    // If several fields match the name, the last one wins.
    for (int i = 0; i < t.fieldCount(); ++i)
      if (t.field(i).fieldName().compare(db::DatabaseOfDB::DbPath, Qt::CaseInsensitive) == 0)
        pathField = i;
    bool listed = false;
    for (int row = 0, n = t.recordCount(); pathField >= 0 && row < n && !listed; ++row) {
      const QString p = t.valueAt(row, pathField).toString().trimmed();
      // Stored paths are trimmed and cleaned, then compared with the folder exactly, case
      // included.
      listed = !p.isEmpty() && QDir::cleanPath(p) == folder;
    }
    if (!listed) {
      try {
        t.append();
        t[db::DatabaseOfDB::DbName].setAsString(folder);
        t[db::DatabaseOfDB::DbPath].setAsString(folder);
        t.post();
        ++databasesAdded;
      } catch (const std::exception&) {
        if (t.state() == DatasetState::Insert) t.cancel();
      }
    }
  }
  found << file;
}

}  // namespace quarnel
