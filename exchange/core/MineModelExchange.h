#pragma once
// The mine-model exchange: one mine model with everything it refers to, moved between project
// databases in an exchange file (*.QNMMx).
//
// The exchange file is a Microsoft Cabinet (MS-ZIP) holding one SQLite database under the name
// kExchangeMember: the fifteen exchange tables, created empty from the template's structure
// and holding the model's rows with their keys of the source database in the old-key columns,
// and the table ExchangeInfo (format version, structure version, the model's key and name in
// the source database, date of the export).
//
// Export marks the model's rows (SelectedIE, old key := key), copies the marked rows into a
// new exchange database and writes the cabinet; marks and copy happen in one transaction of
// the source database, and a failure leaves neither marks nor a cabinet. Import checks the
// file, copies its rows in one transaction with new keys and rewrites their references through
// the old-to-new key map of each table; a failure leaves the database as it was.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

namespace quarnel {

class Database;
class TCopyDataForm;

struct ExchangeTable {
  QString table;
  QString key;     // its AutoInc key
  QString oldKey;  // the row's key in the database it came from
};
// The project tables of the schema that carry SelectedIE and Old<Key>, in the schema's order
// (the order serves progress alone: each table is read and written by name).
std::span<const ExchangeTable> exchangeTables();

// A reference of an exchange table that the import rewrites: the column holds a key of
// `parent`. Each field of an exchange table named like another one's key (the link to its
// master row, the key of a lookup) is one. Other references (mine types, preparation plants,
// equipment uses) name rows every database has and are kept as they are.
struct ExchangeReference {
  QString table;
  QString column;
  QString parent;
};
std::span<const ExchangeReference> exchangeReferences();

inline constexpr char kExchangeFileSuffix[] = ".QNMMx";
inline constexpr char kExchangeMember[] = "MineModel.sqlite";
inline constexpr char kExchangeInfoTable[] = "ExchangeInfo";
inline constexpr int kExchangeFormatVersion = 1;
inline constexpr char kExportCompleted[] = "Export Completed";

// The exchange file for a folder and a typed name: only the name's last component counts.
// Empty when that component is empty.
QString exchangeFilePath(const QString& folder, const QString& typedName);
// True when the folder is the program's exchange folder (without regard to case or to a
// trailing separator), which may not receive exchange files.
bool isExchangeFolder(const QString& folder, const QString& exchangeFolder);

struct ExchangeInfo {
  int formatVersion = 0;
  int structureVersion = 0;
  qint64 sourceModel = 0;
  QString modelName;
  QDateTime exported;
};

class MineModelExport {
 public:
  // db: the current project database; templateFolder: the template database (the exchange
  // tables' structure); exchangeFolder: where the exchange database is built, in a folder of
  // its own that is removed afterwards.
  MineModelExport(Database& db, const QString& templateFolder, const QString& exchangeFolder);

  // Progress of the window's bars (0 to 100), and the "Comments:" list.
  std::function<void(int)> overallProgress;
  std::function<void(int)> taskProgress;
  QStringList comments;              // lookups the model refers to that do not exist
  QHash<QString, int> rowsExported;  // by table
  // The export date the file records; when not valid, the time of the export. A file written
  // at build time takes a fixed one, so that the same model gives the same file.
  QDateTime exportDate;

  // Writes the model into the exchange file `file` (see exchangeFilePath). Throws ExchangeError
  // saying what failed; then nothing is written and the database is as it was.
  void Export(qint64 mmid, const QString& file);

 private:
  void MarkModelForExport(qint64 mmid);
  void BuildExchangeDatabase(const QString& file, qint64 mmid);
  void progress(const std::function<void(int)>& bar, int value) const {
    if (bar) bar(value);
  }

  Database& db_;
  QString templateFolder_;
  QString exchangeFolder_;
};

class MineModelImport {
 public:
  // db: the current project database. exchangeFolder: where the file is extracted, into a
  // new folder of its own that is removed afterwards. copy, when given, is told the keys of
  // the imported rows (its TS1, TT1 and TTLU show them).
  MineModelImport(Database& db, const QString& exchangeFolder, TCopyDataForm* copy = nullptr);

  std::function<void(int)> progress;
  // Old-to-new keys of the rows added, by table.
  QHash<QString, QHash<qint64, qint64>> keyMaps;
  QHash<QString, int> rowsImported;
  ExchangeInfo info;

  // Adds the file's model to the database and returns its new key. Throws ExchangeError with
  // the numbered message and the detail; then nothing is added.
  qint64 Import(const QString& file);

 private:
  void bar(int value) const {
    if (progress) progress(value);
  }

  Database& db_;
  QString exchangeFolder_;
  TCopyDataForm* copy_;
};

// Reads and checks an extracted exchange database: a sound SQLite file without views or
// triggers, the info table of this format and structure version, the fifteen tables, exactly
// one mine model and no section of another. Throws ExchangeError saying what is wrong.
ExchangeInfo checkExchangeDatabase(const QString& file);

}  // namespace quarnel
