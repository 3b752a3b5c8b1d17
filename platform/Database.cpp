#include "platform/Database.h"

#include <algorithm>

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
  if (!readOnly_) conn->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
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
}

SqlConnection& Database::connection() {
  if (!conn_) open();
  return *conn_;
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
  c.exec(QStringLiteral("SAVEPOINT ") + savepoint_);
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
  db_.connection().exec(QStringLiteral("RELEASE ") + savepoint_);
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
  const std::vector<Dataset*> open = db_.datasets();
  for (Dataset* ds : open) {
    if (!ds->active()) continue;
    try {
      ds->reloadAfterRollback();
    } catch (...) {
    }
  }
}

}  // namespace quarnel
