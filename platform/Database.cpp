#include "platform/Database.h"

#include <algorithm>
#include <exception>

#include "platform/Dataset.h"
#include "platform/Errors.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {
std::vector<Database*>& registry() {
  static std::vector<Database*> handles;
  return handles;
}
}  // namespace

const std::vector<Database*>& Database::allHandles() { return registry(); }

Database::Database(const QString& name) : name_(name) { registry().push_back(this); }

Database::~Database() {
  try {
    close();
  } catch (...) {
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
  // Copy: closing a dataset may detach others.
  const std::vector<Dataset*> open = datasets_;
  for (Dataset* ds : open) ds->close();
  // The last connection to close checkpoints the log and removes the -wal and -shm files.
  conn_.reset();
  transactionDepth_ = 0;
  structures_.clear();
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
  savepoint_ = QStringLiteral("sp%1").arg(++db_.transactionDepth_);
  // Through the statement cache: the texts repeat with the depth, and a run opens many.
  c.execute(QStringLiteral("SAVEPOINT ") + savepoint_);
}

Transaction::~Transaction() {
  if (!done_) {
    try {
      rollback();
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  if (done_) return;
  db_.connection().execute(QStringLiteral("RELEASE ") + savepoint_);
  done_ = true;
  --db_.transactionDepth_;
}

void Transaction::rollback() {
  if (done_) return;
  done_ = true;
  --db_.transactionDepth_;
  if (!db_.isOpen()) return;
  SqlConnection& c = db_.connection();
  c.exec(QStringLiteral("ROLLBACK TO ") + savepoint_);
  c.exec(QStringLiteral("RELEASE ") + savepoint_);
  c.changedEveryTable();
  // A schema change rolled back takes the schema version back with it.
  db_.structures_.clear();
  db_.structuresVersion_ = -1;
  const std::vector<Dataset*> open = db_.datasets();
  for (Dataset* ds : open) {
    if (!ds->active()) continue;
    try {
      ds->reloadAfterRollback();
    } catch (...) {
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
  try {
    SqlConnection& c = db_.connection();
    c.exec(QStringLiteral("PRAGMA synchronous=") + synchronous_);
    // Syncs the log, then copies what no reader still needs into the database file.
    c.execWrite(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
  } catch (...) {
  }
}

}  // namespace quarnel
