#pragma once
// Thin RAII wrapper over the SQLite C API. Every value crosses as a QVariant.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/SoundFile.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quarnel {

// Quotes an identifier for SQL text: "Name" with inner quotes doubled.
QString quoteIdent(const QString& name);

class SqlConnection;

class SqlStatement {
 public:
  SqlStatement(SqlConnection& conn, const QString& sql);
  // The statement kept in a slot of the connection (SqlConnection::statementSlot).
  SqlStatement(SqlConnection& conn, int slot);
  ~SqlStatement();
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  // 1-based positions as in SQLite; a null or invalid QVariant binds NULL.
  void bind(int pos, const QVariant& value);
  // Numbers bound as they are, without a variant: bulk writes bind them by the thousand.
  void bind(int pos, double value);
  void bind(int pos, qint64 value);
  void bind(int pos, int value) { bind(pos, static_cast<qint64>(value)); }
  void bindAll(const QVariantList& values);
  int parameterCount() const;
  QString parameterName(int pos) const;  // with its prefix (":Name"), empty for "?"
  // Returns true while a row is available.
  bool step();
  // Ready to step again, every value unbound (NULL).
  void reset();
  // Ready to step again with the values bound kept: rows that bind every value anyway need not
  // unbind them first.
  void rewind();
  int columnCount() const;
  QString columnName(int col) const;
  QString columnDeclType(int col) const;  // empty for expressions
  int columnStorageType(int col) const;   // SQLITE_INTEGER ... SQLITE_NULL
  QVariant column(int col) const;         // qint64, double, QString, QByteArray or null
  sqlite3_stmt* handle() { return stmt_; }
  // False when the text holds more than its first statement.
  bool singleStatement() const { return single_; }
  // True when the statement cannot change the database.
  bool readOnly() const;

 private:
  void prepare();

  SqlConnection& conn_;
  sqlite3_stmt* stmt_ = nullptr;
  QString sql_;
  int slot_ = -1;  // the slot it goes back to; -1: the cache of texts
  bool cached_ = false;
  bool single_ = true;
};

class SqlConnection {
 public:
  enum class Mode { ReadWrite, ReadWriteCreate, ReadOnly };
  SqlConnection(const QString& file, Mode mode);
  ~SqlConnection();
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  void exec(const QString& sql);
  // Runs a statement with positional parameters; returns the number of changed rows.
  int execute(const QString& sql, const QVariantList& params = {});
  // First column of the first row, or null.
  QVariant scalar(const QString& sql, const QVariantList& params = {});
  qint64 lastInsertRowId() const;
  int changes() const;
  bool inTransaction() const;
  const QString& file() const { return file_; }
  sqlite3* handle() { return db_; }
  [[noreturn]] void fail(const QString& what) const;

  // A count of what this connection changed in a table: every row it inserted, updated or
  // deleted there (SQLite's update hook), raised also by every change no row count shows (a
  // table emptied whole, a rollback). While it stays equal the table holds what it held, as far
  // as this connection can tell; what other connections commit shows in dataVersion().
  quint64 tableChanges(const QString& table);
  // The same count over every table.
  quint64 anyChanges();
  // The tables a query reads (lower-case, each once; views and subqueries resolved to their
  // tables), read off its compiled program. nullopt when that cannot be told for certain: the
  // text does not prepare, is no SELECT (a PRAGMA reads the schema), reads through a virtual
  // table (a table-valued function) or holds anything the reading does not know; its rows may
  // then be stale whenever asked.
  std::optional<std::vector<std::string>> tablesRead(const QString& sql);
  // The count over the given tables (lower-case names, as tablesRead gives them).
  quint64 tablesChanges(const std::vector<std::string>& tables);
  // Moves whenever another connection commits (PRAGMA data_version).
  qint64 dataVersion();
  // A change that no count sees (a rollback to a savepoint) counts for every table.
  void changedEveryTable() { ++untracked_; }

  // A slot that keeps the prepared statement of a text run over and over by one caller (a
  // table's insert, once per row of an import): SqlStatement(conn, slot) takes it from there
  // without looking its long text up each time. The same text gives the same slot; slots last
  // as long as the connection.
  int statementSlot(const QString& sql);
  // Tells this connection from every other one of the process, one made later included: what
  // a caller holds of a connection (a slot) is its own while the serial is the same.
  quint64 serial() const { return serial_; }

  // A database handle's connection: a file found sound is followed through its writes
  // (SoundFile). Its commits are copied into the file by this connection itself, as SQLite would
  // (once the log holds a thousand pages), so that every write of the file is seen.
  void followWrites();
  // Runs a statement that writes the file other than by committing (a checkpoint, a change of
  // the journal mode) as a followed write.
  void execWrite(const QString& sql);

 private:
  friend class SqlStatement;
  // Prepared statements are kept for reuse: cursors reload the same statements over and over.
  sqlite3_stmt* takeCached(const QString& sql);
  void giveBack(const QString& sql, sqlite3_stmt* stmt);
  void giveBack(int slot, sqlite3_stmt* stmt);

  static void rowChanged(void* self, int op, const char* database, const char* table,
                         long long rowid);
  static void rolledBack(void* self);
  static int committing(void* self);
  static int logWritten(void* self, sqlite3* db, const char* database, int pages);
  // Pages this connection wrote to the log before a commit (its cache full).
  long long spilled() const;
  void countUnhookedChanges();

  sqlite3* db_ = nullptr;
  QString file_;
  QHash<QString, sqlite3_stmt*> cache_;                    // statements not in use
  sqlite3_stmt* dataVersion_ = nullptr;                    // PRAGMA data_version
  std::unordered_map<std::string, quint64> tableChanges_;  // by lower-case table name
  quint64 hookedRows_ = 0;                                 // rows the update hook saw
  quint64 untracked_ = 0;                                  // changes counted for every table
  // The totals at the last look: SQLite counting more rows than the hook saw means a change
  // the hook missed (a DELETE of a whole table).
  long long totalSeen_ = 0;
  quint64 hookedSeen_ = 0;
  // dataVersion() as read inside the write transaction now open; cleared when it ends.
  std::optional<qint64> writeTxnVersion_;
  // Counts of tableChanges_ by the names tableChanges() was asked for (elements of an
  // unordered map stay where they are).
  std::vector<std::pair<QString, const quint64*>> countOf_;
  struct Slot {
    QString sql;
    sqlite3_stmt* stmt = nullptr;  // not in use
  };
  std::vector<Slot> slots_;
  QHash<QString, int> slotOf_;  // by text
  quint64 serial_ = 0;
  std::unique_ptr<SoundFile::Writer> writer_;  // while it follows its writes
  long long spilledSeen_ = 0;                  // spilled() after its last write
  bool writing_ = false;                       // inside execWrite
};

// Reads a file through SQLite's own file layer, handing it on in pieces of at most pieceSize bytes
// until `piece` returns false or the file ends; false when the file cannot be opened or read.
// Closing any descriptor of a file drops every POSIX lock the process holds on it, those of its
// open connections too: another program may then take itself for the last user of a database
// and remove its write-ahead log. SQLite's layer keeps its descriptor open until those
// connections let go of their locks, so a database file that may be open is read only here.
bool readFileThroughSqlite(const QString& path, const std::function<bool(const QByteArray&)>& piece,
                           int pieceSize = 1 << 20);

// Inserts one row given by field name; every identifier quoted, every value bound. Returns the
// new rowid.
qint64 insertRow(SqlConnection& conn, const QString& table, const QVariantMap& values);

}  // namespace quarnel
