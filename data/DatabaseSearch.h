#pragma once
// The search of a folder tree for database folders, below the window "Search for Quarnel
// Databases": walks the tree (never through symbolic links), recognises a database folder by
// its database file holding the version table, skips the template, the two sample databases
// and back-up copies, and catalogues every folder the catalogue does not list yet.
#include <QString>
#include <QStringList>
#include <functional>

namespace quarnel {

class TSessionDataMod;

class DatabaseSearch {
 public:
  // skipFolder: the template folder, never catalogued.
  DatabaseSearch(TSessionDataMod& session, const QString& skipFolder);

  // Window state.
  QString rootFolder;  // the "&Directory:" field
  QStringList found;   // one line per accepted database file
  int databasesFound = 0;
  int databasesAdded = 0;
  QString status = QStringLiteral("Ready");
  bool startEnabled = true;
  bool cancelEnabled = false;
  bool closeEnabled = true;
  bool MayClose = true;

  // The window's hidden options, with their defaults (kept in its settings file).
  bool recursive = true;              // "&Recursive": sub-folders are searched
  QString textFilter;                 // the text filter; empty: no filter
  QStringList textFilterHistory;      // the filter's earlier texts
  bool withText = false;              // "&With text:" selected, else "With&out text:"
  bool clearListBeforeSearch = true;  // "C&lear list before search"
  bool skipDuplicates = true;         // "Skip d&uplicates"

  // Called for every folder entered and file looked at while the search runs: the window
  // repaints and lets pending messages through, so that its Cancel button can call Cancel().
  std::function<void()> processEvents;

  // "&Start Search": runs to the end of the tree or until cancelled.
  void StartSearch();
  // "&Cancel Search".
  void CancelSearch();
  // "Close Search Dialog" closes; any other close only before the first search.
  void CloseSearchDialog() { MayClose = true; }
  bool CanClose() const { return MayClose; }
  // Any option control changed.
  void OptionsChanged() { status = QStringLiteral("Ready"); }

  bool running() const { return running_; }

 private:
  bool cancelled();
  // The text filter: whether the file passes it (read whole, compared in lower case).
  bool passesTextFilter(const QString& file) const;
  void foundFile(const QString& file);
  bool skipped(const QString& folder) const;

  TSessionDataMod& session_;
  QString skipFolder_;
  bool running_ = false;
  bool cancel_ = false;
};

}  // namespace quarnel
