/*
 * Lists a folder tree into a string list for the report list. EnumerateFiles checks the start
 * folder and hands its absolute path to Listing::branch. For each folder, branch first appends
 * every accepted entry, then recurses depth first into the accepted sub-folders. The include test
 * can veto entries and, by setting the shared abort flag, stop the whole walk. ReportListEntries
 * turns the result into name and path pairs.
 */
#include "reportkit/ReportFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <new>

namespace quarnel {

namespace {

struct Listing {
  QStringList& list;
  bool recurse;
  const IncludeTest& include;
  bool abort = false;
  // Keyed by canonical path, so a folder reached again through a link resolves to the same key and
  // is skipped.
  QSet<QString> visited;  // canonical paths of the folders listed

  QFileInfoList entries(const QString& folder) const {
    QDir dir(folder);
    return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System,
                             QDir::Name | QDir::IgnoreCase);
  }

  void branch(const QString& folder) {
    if (visited.contains(QFileInfo(folder).canonicalFilePath())) return;
    visited.insert(QFileInfo(folder).canonicalFilePath());
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    const QFileInfoList all = entries(folder);
    for (const QFileInfo& info : all) {
      if (abort) break;
      const DirectoryEntry entry{info.fileName(), info.isDir()};
      // Without a test every entry is taken, including "." and "..", since the filter does not
      // exclude them.
      if (!include || include(entry, ListingPass::Files, &abort)) {
        try {
          list.append(prefix + entry.name);
        } catch (const std::bad_alloc&) {
          // Out-of-memory is reported as a FileListingError rather than as a bare std::bad_alloc.
          throw FileListingError(kStringListIsFull);
        }
      }
    }
    if (abort || !recurse) return;
    for (const QFileInfo& info : all) {
      if (abort) break;
      const QString name = info.fileName();
      // "." and ".." must be skipped here: ".." resolves to the parent, which is not in visited,
      // so the walk would climb upward.
      if (!info.isDir() || name == u"." || name == u"..") continue;
      if (!include || include({name, true}, ListingPass::Folders, &abort)) branch(prefix + name);
    }
  }
};

}  // namespace

void EnumerateFiles(const QString& startFolder, QStringList& list, bool recurse,
                    const IncludeTest& include) {
  if (startFolder.isEmpty() || !IsDirectory(startFolder))
    throw FileListingError(kInvalidStartingDirectory);
  Listing listing{list, recurse, include, false, {}};
  // The absolute path makes every appended entry a full path.
  listing.branch(QFileInfo(startFolder).absoluteFilePath());
}

bool IncludeReportFile(const DirectoryEntry& entry, ListingPass pass, bool* abort) {
  (void)abort;
  if (pass == ListingPass::Folders) return true;
  // Folders pass in the file pass too, so sub-folders appear in the list beside the ".rtm" files.
  return entry.isFolder || entry.name.toUpper().endsWith(QLatin1String(".RTM"));
}

bool IsDirectory(const QString& path) { return QFileInfo(path).isDir(); }

std::vector<ReportListEntry> ReportListEntries(const QStringList& listing) {
  std::vector<ReportListEntry> out;
  // Starts at 1 because entry 0 is the start folder's own "." entry.
  for (qsizetype i = 1; i < listing.size(); ++i) {
    const QString name = listing[i].section(u'/', -1);
    if (name == u"..") continue;
    out.push_back({name, listing[i]});
  }
  return out;
}

}  // namespace quarnel
