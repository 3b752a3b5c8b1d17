#pragma once
// Listing of report template files: the recursive file listing behind the end-user report
// list, its include test, and the list entries that keep each template's full path (a template
// in a sub-folder runs from that sub-folder, never from a same-named file above it).
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace quarnel {

inline constexpr char kInvalidStartingDirectory[] = "Invalid starting directory";
inline constexpr char kStringListIsFull[] = "String list is full";

class FileListingError : public std::runtime_error {
 public:
  explicit FileListingError(const char* message) : std::runtime_error(message) {}
};

struct DirectoryEntry {
  QString name;
  bool isFolder = false;
};

enum class ListingPass { Files, Folders };

// Whether an entry is taken: in the file pass added to the list, in the folder pass descended
// into. Setting *abort ends the listing.
using IncludeTest = std::function<bool(const DirectoryEntry& entry, ListingPass pass, bool* abort)>;

// Appends to list the full path of every entry of startFolder that the include test accepts
// (every entry without a test), the entries "." and ".." included, sorted by name without
// regard to case; with recurse, then for each sub-folder in that order the same, depth first.
// The process's current folder is never changed. A start folder that does not exist raises
// FileListingError(kInvalidStartingDirectory) and lists nothing; running out of memory raises
// FileListingError(kStringListIsFull). A folder reached again through a link is not listed
// twice.
void EnumerateFiles(const QString& startFolder, QStringList& list, bool recurse,
                    const IncludeTest& include = {});

// The include test of the report lists: in the file pass folders and files whose extension is
// ".rtm" in any case; in the folder pass every folder.
bool IncludeReportFile(const DirectoryEntry& entry, ListingPass pass, bool* abort);

bool IsDirectory(const QString& path);

// One line of the end-user report list: the name shown and the file it runs.
struct ReportListEntry {
  QString name;
  QString path;
};

// The report list of a listing by EnumerateFiles: every entry but the first (the start
// folder's own ".") and the ".." entries, shown by its last path component.
std::vector<ReportListEntry> ReportListEntries(const QStringList& listing);

}  // namespace quarnel
