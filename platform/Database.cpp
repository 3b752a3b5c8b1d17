#include "platform/Database.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/Dataset.h"
#include "platform/Errors.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {
std::vector<Database*>& registry() {
  static std::vector<Database*> handles;
  return handles;
}

// Every table's structure follows from the schema's declarations alone (the main schema's and the
// connection's temporary one), so the structures read once serve every later opening of a file
// that declares the same: a close and reopen, another handle, another file of the same template.
// Keyed by the declarations' whole text, not by a version number or a file: a file replaced by
// another (a restore) or changed by another program counts up from where it stood, or not at all.
QString schemaText(SqlConnection& c) {
  SqlStatement st(c, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master UNION ALL "
                                    "SELECT type, name, tbl_name, sql FROM sqlite_temp_master"));
  QString text;
  while (st.step())
    for (int i = 0; i < 4; ++i) {
      text += st.column(i).toString();
      text += QChar(i == 3 ? u'\n' : u'\t');
    }
  return text;
}

class KnownSchemas {
 public:
  bool find(const QString& text, QHash<QString, TableStructure>* out) {
    const std::lock_guard<std::mutex> hold(mutex_);
    for (auto it = known_.begin(); it != known_.end(); ++it)
      if (it->first == text) {
        *out = it->second;
        std::rotate(known_.begin(), it, it + 1);  // most recent first
        return true;
      }
    return false;
  }
  void add(const QString& text, const QHash<QString, TableStructure>& structures) {
    const std::lock_guard<std::mutex> hold(mutex_);
    known_.insert(known_.begin(), {text, structures});
    if (known_.size() > kKept) known_.pop_back();
  }

 private:
  static constexpr size_t kKept = 4;  // a program holds a few files of few layouts at once
  std::mutex mutex_;
  std::vector<std::pair<QString, QHash<QString, TableStructure>>> known_;
};

KnownSchemas& knownSchemas() {
  static KnownSchemas known;
  return known;
}

// Closes a handle that must not go on as it is; the connection closes whatever its datasets do.
void closeAfterFailure(Database& db) {
  try {
    db.close();
  } catch (...) {
    logDroppedError("Closing the database");
  }
}
}  // namespace

const std::vector<Database*>& Database::allHandles() { return registry(); }

Database::Database(const QString& name) : name_(name) { registry().push_back(this); }

Database::~Database() {
  try {
    close();
  } catch (...) {
    logDroppedError("Closing the database");
  }
  // Datasets outliving their handle must not reach back into it.
  for (Dataset* ds : datasets_) ds->databaseDestroyed();
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void Database::refreshChangedDatasets() {
  if (!isOpen()) return;
  std::exception_ptr first;
  // A copy: a refresh may open or close datasets of a handle (details following a master).
  const std::vector<Database*> handles = registry();
  for (Database* h : handles) {
    if (!h->isOpen() || h->folder() != folder_) continue;
    const std::vector<Dataset*> open = h->datasets();
    for (Dataset* ds : open) {
      if (!ds->active()) continue;
      try {
        ds->refreshIfChanged();
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
  }
  if (first) std::rethrow_exception(first);
}

void Database::setFolder(const QString& folder) {
  if (folder == folder_) return;
  close();
  folder_ = folder;
}

void Database::open() {
  if (conn_) return;
  DatabaseFolder f(folder_);
  if (!f.isDatabase())
    throw DatabaseError(QStringLiteral("'%1' is not a Quarnel database folder").arg(folder_));
  // SQLite takes an empty or foreign file for a new database and writes to it.
  if (!DatabaseFolder::isSqliteFile(f.file()))
    throw DatabaseError(QStringLiteral("'%1' holds no database file").arg(folder_));
  auto conn = std::make_unique<SqlConnection>(
      f.file(), readOnly_ ? SqlConnection::Mode::ReadOnly : SqlConnection::Mode::ReadWrite);
  if (!readOnly_) {
    conn->followWrites();
    // A file in another journal mode has its header written.
    conn->execWrite(QStringLiteral("PRAGMA journal_mode=WAL"));
    // A transaction keeps up to 16 MiB of changed pages until its commit (a batch of an import
    // or of Calculate All) rather than spilling them into the log before it, which the
    // following of the file's soundness cannot tell from another program's write.
    conn->exec(QStringLiteral("PRAGMA cache_spill=4096"));
  }
  conn->exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
  conn_ = std::move(conn);
}

void Database::close() {
  if (!conn_) return;
  // Copy: closing a dataset may detach others. A dataset whose close fails (a rule refusing)
  // keeps the connection from closing no more than the others do: the first failure is passed on
  // once all are closed.
  std::exception_ptr first;
  const std::vector<Dataset*> open = datasets_;
  for (Dataset* ds : open) {
    try {
      ds->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  // The last connection to close checkpoints the log and removes the -wal and -shm files.
  conn_.reset();
  transactionDepth_ = 0;
  structures_.clear();
  if (first) std::rethrow_exception(first);
}

SqlConnection& Database::connection() {
  if (!conn_) open();
  return *conn_;
}

const TableStructure& Database::tableStructure(const QString& table) {
  SqlConnection& c = connection();
  // Any change of the schema, by this connection or another, counts up its version.
  const qint64 version = c.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
  if (version != structuresVersion_) {
    structures_.clear();
    structuresVersion_ = version;
  }
  // Every table's at once the first time: the datasets of a window open one after another. A
  // schema the batch cannot read (a table of a module not at hand) is read a table at a time,
  // which reports what fails for the table asked for.
  if (structures_.isEmpty()) {
    try {
      const QString text = schemaText(c);
      if (!knownSchemas().find(text, &structures_)) {
        structures_ = DatabaseFolder::readStructures(c);
        // Kept only when no other connection changed the schema while it was read.
        if (c.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong() == version)
          knownSchemas().add(text, structures_);
      }
    } catch (const std::exception&) {
      structures_.clear();
    }
  }
  const QString key = table.toLower();
  auto it = structures_.find(key);
  if (it == structures_.end())
    it = structures_.insert(key, DatabaseFolder::readStructure(c, table));
  return it.value();
}

void Database::attach(Dataset* ds) {
  if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end()) datasets_.push_back(ds);
}

void Database::detach(Dataset* ds) {
  datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), ds), datasets_.end());
}

Transaction::Transaction(Database& db) : db_(db) {
  SqlConnection& c = db_.connection();
  // The outermost takes the write lock as it begins. Begun without it, it would read the
  // database as it stood at its first read, and a commit of another connection landing before
  // its first write would make SQLite refuse that write and every later one of it; other writers
  // wait for it instead, as they would once it wrote. A read-only handle writes nothing. The
  // texts go through the statement cache: they repeat, and a run opens many.
  if (!c.inTransaction() && !db_.readOnly()) {
    c.execute(QStringLiteral("BEGIN IMMEDIATE"));
  } else {
    savepoint_ = QStringLiteral("sp%1").arg(db_.transactionDepth_ + 1);
    c.execute(QStringLiteral("SAVEPOINT ") + savepoint_);
  }
  ++db_.transactionDepth_;
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    rollback();
  } catch (...) {
    logDroppedError("Rolling back a transaction");
    // Left inside a transaction, the handle would keep every later write from being stored.
    if (savepoint_.isEmpty() && db_.isOpen() && db_.connection().inTransaction())
      closeAfterFailure(db_);
  }
}

void Transaction::commit() {
  if (done_) return;
  db_.connection().execute(savepoint_.isEmpty() ? QStringLiteral("COMMIT")
                                                : QStringLiteral("RELEASE ") + savepoint_);
  done_ = true;
  if (db_.transactionDepth_ > 0) --db_.transactionDepth_;
}

void Transaction::rollback() {
  if (done_) return;
  done_ = true;
  if (db_.transactionDepth_ > 0) --db_.transactionDepth_;  // none once the handle closed
  if (!db_.isOpen()) return;
  SqlConnection& c = db_.connection();
  if (!savepoint_.isEmpty()) {
    c.exec(QStringLiteral("ROLLBACK TO ") + savepoint_);
    c.exec(QStringLiteral("RELEASE ") + savepoint_);
  } else if (c.inTransaction()) {  // unless an error already ended it
    c.exec(QStringLiteral("ROLLBACK"));
  }
  c.changedEveryTable();
  // A schema change rolled back takes the schema version back with it.
  db_.structures_.clear();
  db_.structuresVersion_ = -1;
  const std::vector<Dataset*> open = db_.datasets();
  for (Dataset* ds : open)
    if (ds->active()) ds->dropEditAfterRollback();
  for (Dataset* ds : open) {
    if (!ds->active()) continue;
    try {
      ds->reloadAfterRollback();
    } catch (...) {
      // The others are still read again; this one shows what it showed.
      logDroppedError(
          qPrintable(QStringLiteral("Reading %1 again after a rollback").arg(ds->name())));
    }
  }
}

BatchCommits::BatchCommits(Database& db) : db_(db) {
  if (db_.batches_ == 0 && !db_.readOnly()) relax();
  ++db_.batches_;
}

void BatchCommits::relax() {
  SqlConnection& c = db_.connection();
  // The setting cannot change inside a transaction: commits are then the outer one's.
  if (c.inTransaction()) return;
  // Only the write-ahead log keeps unsynced commits whole.
  if (c.scalar(QStringLiteral("PRAGMA journal_mode"))
          .toString()
          .compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
    return;
  synchronous_ = c.scalar(QStringLiteral("PRAGMA synchronous")).toString();
  c.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

BatchCommits::~BatchCommits() {
  --db_.batches_;
  if (synchronous_.isEmpty() || !db_.isOpen()) return;
  SqlConnection& c = db_.connection();
  try {
    c.exec(QStringLiteral("PRAGMA synchronous=") + synchronous_);
    if (c.scalar(QStringLiteral("PRAGMA synchronous")).toString() != synchronous_)
      throw DatabaseError(QStringLiteral("the setting did not change"));
  } catch (...) {
    logDroppedError("Restoring the synchronous setting after a batch");
    // Closed, so that no later commit goes unsynced; its close syncs what the batch wrote.
    closeAfterFailure(db_);
    return;
  }
  try {
    // Syncs the log, then copies what no reader still needs into the database file.
    c.execWrite(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
  } catch (...) {
    logDroppedError("Syncing the log after a batch");
  }
}

}  // namespace quarnel
