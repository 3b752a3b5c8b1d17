#pragma once
// A database is a folder holding one SQLite file. This class answers every question asked of
// a database folder: is it a database, which tables it has, their structure, creating,
// copying, restructuring and packing tables, and closing every connection on it.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "platform/FieldType.h"

namespace quarnel {

class SqlConnection;

struct IndexStructure {
  QString name;
  QStringList fields;
  bool unique = false;
};

struct TableStructure {
  QString name;
  QVector<FieldDef> fields;  // stored fields only
  QStringList primaryKey;    // empty, the AutoInc field, or the declared key fields
  QVector<IndexStructure> indexes;
  // No trigger on the table, and every column declared by a type's name alone (and a size), so
  // of the affinity the name gives: a value of its field's type reads back as it was written,
  // in the forms SQLite stores it in.
  bool storesAsWritten = true;

  const FieldDef* field(const QString& name) const;  // case-insensitive
  // Same fields (names case-insensitive, types, sizes), key and indexes, in any order.
  bool sameLayout(const TableStructure& other) const;
};

// Column declaration used in the SQLite file for a field type, and back.
QString sqlDeclType(FieldType type, int size);
// alone: the text is the type's name and size only, nothing after them.
bool parseSqlDeclType(const QString& decl, FieldType* type, int* size, bool* alone = nullptr);
QString createTableSql(const TableStructure& t);
QStringList createIndexSql(const TableStructure& t);

class DatabaseFolder {
 public:
  static const QString kFileName;  // "Quarnel.sqlite"

  explicit DatabaseFolder(const QString& folder);
  const QString& folder() const { return folder_; }
  QString file() const;
  // True when the folder holds a database file.
  bool isDatabase() const;
  static bool isDatabase(const QString& folder) { return DatabaseFolder(folder).isDatabase(); }
  // True when the file begins with an SQLite database header; read without opening the file
  // as a database, so a file that is none is never touched (SQLite would take an empty file
  // for a new database and write to it), and through SQLite's file layer, so that asking about
  // a file the process holds open leaves its connections' locks in place.
  static bool isSqliteFile(const QString& path);
  // PRAGMA quick_check of a database file, opened read-only: empty when the file is sound,
  // otherwise what the check (or the failed open) reports, first problems first. A settled
  // file (a back-up or a copy, which nothing writes) is read as it stands, without side files
  // and leaving none behind.
  static QString quickCheck(const QString& path, bool settled = false);
  // How many times this process ran the check.
  static int quickChecks();
  // What tells a database file's state apart, for knowing whether it changed since it was last
  // found sound: of the file and of its write-ahead log and rollback journal, whether each is
  // there and not empty, its device and inode, size, and times of change to the nanosecond (the
  // status-change time moves with every write, also one that puts the modification time back),
  // and the headers' change counters and salts. Empty when the file cannot be examined.
  static QString fileStamp(const QString& path);
  // The name to open a database file read-only by, settled as above.
  static QString readOnlyName(const QString& path, bool settled);

  QStringList tableNames() const;
  bool hasTable(const QString& table) const;  // case-insensitive
  TableStructure tableStructure(const QString& table) const;

  // Creates the database file when missing, then the table with its indexes.
  void createTable(const TableStructure& structure);
  void dropTable(const QString& table);
  // Appends the rows of the same table of another database, fields matched by name without
  // regard to case; fields the source lacks stay null. Returns the number of rows copied.
  int copyRows(const DatabaseFolder& source, const QString& table, const QString& sourceTable = {});
  // Rebuilds a table to a new structure keeping the values of same-named fields, in one
  // transaction: on failure the table is left as it was.
  void restructureTable(const TableStructure& target);
  // The same inside the caller's transaction, so that several tables change together. The
  // table's AutoInc counter is carried over: keys once handed out are never handed out again.
  static void restructureTable(SqlConnection& conn, const TableStructure& target);
  // The AutoInc counter of a table (sqlite_sequence), null when it has none; and raising it to
  // at least a value (a table without an AutoInc field keeps none).
  static QVariant sequenceOf(SqlConnection& conn, const QString& table);
  static void keepSequenceAtLeast(SqlConnection& conn, const TableStructure& table,
                                  const QVariant& seq);
  // Reclaims free space (VACUUM).
  void pack();

  // Closes every handle of the process on this folder, checkpointing its write-ahead log,
  // so that the folder's files may be copied. Returns how many handles were closed.
  static int stopEngine(const QString& folder);
  // Normalised folder text used to compare folders.
  static QString canonical(const QString& folder);

  static TableStructure readStructure(SqlConnection& conn, const QString& table);
  // Every table's structure as readStructure reads it, by its name in lower case, in a few
  // statements for all; a table whose columns readStructure refuses is left out.
  static QHash<QString, TableStructure> readStructures(SqlConnection& conn);
  static QStringList readTableNames(SqlConnection& conn);

 private:
  QString folder_;
};

}  // namespace quarnel
