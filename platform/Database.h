#pragma once
// A database handle: pointed at a folder, then opened. It owns one SQLite connection; the
// datasets on it are closed when it closes. Two handles on one folder each have their own
// connection and see each other's committed rows (write-ahead log, so readers never block
// a writer).
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "platform/DatabaseFolder.h"

namespace quarnel {

class Dataset;
class SqlConnection;

class Database {
 public:
  explicit Database(const QString& name = {});
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const QString& name() const { return name_; }
  // Pointing a handle at another folder closes it first.
  void setFolder(const QString& folder);
  const QString& folder() const { return folder_; }
  DatabaseFolder folderInfo() const { return DatabaseFolder(folder_); }
  // Read-only handles never write the file (installed template databases).
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool readOnly() const { return readOnly_; }

  // Throws DatabaseError when the folder holds no database.
  void open();
  void close();
  bool isOpen() const { return conn_ != nullptr; }
  SqlConnection& connection();
  // A table's structure as the database declares it (DatabaseFolder::readStructure), read once
  // per schema version of the file: every open of a dataset asks for it.
  const TableStructure& tableStructure(const QString& table);

  // Datasets register themselves so that closing the handle closes them.
  void attach(Dataset* ds);
  void detach(Dataset* ds);
  const std::vector<Dataset*>& datasets() const { return datasets_; }
  // After rows were written past the datasets (a run's own SQL, cursors of its own, a bulk
  // append), every open dataset of the handles on this folder whose rows may no longer be the
  // stored ones reads them again (Dataset::refreshIfChanged), in the order they were opened, so
  // that masters go before their details. Throws the first failure, after trying them all.
  void refreshChangedDatasets();

  // Every handle of the process, for stopping the engine on a folder.
  static const std::vector<Database*>& allHandles();

 private:
  friend class Transaction;
  friend class BatchCommits;
  QString name_;
  QString folder_;
  bool readOnly_ = false;
  std::unique_ptr<SqlConnection> conn_;
  std::vector<Dataset*> datasets_;
  int transactionDepth_ = 0;
  int batches_ = 0;  // BatchCommits alive: the outermost one alone changes and restores the sync
  qint64 structuresVersion_ = -1;              // the schema version the structures were read at
  QHash<QString, TableStructure> structures_;  // by lower-case table name
};

// A scoped transaction: rolls back unless committed. The outermost holds the write lock from its
// start (other connections' writers wait for it); nested transactions become savepoints. After a
// rollback the open datasets of the handle are refreshed, so no cursor shows rows that were never
// stored.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();
  void rollback();

 private:
  Database& db_;
  QString savepoint_;  // empty for the outermost
  bool done_ = false;
};

// A batch run's commits (Calculate All): while it lives, a commit of the handle is not synced to
// the disk on its own. In the write-ahead log a commit stays atomic and survives the process
// being killed; only a power failure may take the last commits back, never half of one. At its
// end the log is synced and copied into the database file, and commits are synced again as
// before, so user edits keep full durability. A batch inside another (a run of many seams) leaves
// it all to the outer one.
class BatchCommits {
 public:
  explicit BatchCommits(Database& db);
  ~BatchCommits();
  BatchCommits(const BatchCommits&) = delete;
  BatchCommits& operator=(const BatchCommits&) = delete;

 private:
  void relax();
  Database& db_;
  QString synchronous_;  // the setting to put back; empty when none was changed
};

}  // namespace quarnel
