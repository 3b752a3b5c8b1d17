#include "platform/Sqlite.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <utility>

#include <sqlite3.h>

#include <QDateTime>

#include "platform/Errors.h"

namespace quarnel {

QString quoteIdent(const QString& name) {
  QString q = name;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

bool readFileThroughSqlite(const QString& path, const std::function<bool(const QByteArray&)>& piece,
                           int pieceSize) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs || pieceSize <= 0) return false;
  QByteArray full(vfs->mxPathname + 1, '\0');
  // A path through a symbolic link comes back resolved, with SQLITE_OK_SYMLINK: SQLite's own
  // opening follows it too, and so must this read.
  if ((vfs->xFullPathname(vfs, path.toUtf8().constData(), static_cast<int>(full.size()),
                          full.data()) &
       0xff) != SQLITE_OK)
    return false;
  // Named as SQLite names a database file, and kept while the file is open.
  const std::unique_ptr<const char, void (*)(sqlite3_filename)> name(
      sqlite3_create_filename(full.constData(), "", "", 0, nullptr), &sqlite3_free_filename);
  const std::unique_ptr<sqlite3_file, void (*)(void*)> file(
      static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile)), &sqlite3_free);
  if (!name || !file) return false;
  std::memset(file.get(), 0, static_cast<size_t>(vfs->szOsFile));
  int outFlags = 0;
  const int rc = vfs->xOpen(vfs, name.get(), file.get(), SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB,
                            &outFlags);
  // A file whose methods are set is closed even when the open failed.
  const sqlite3_io_methods* io = file->pMethods;
  bool ok = rc == SQLITE_OK;
  sqlite3_int64 size = 0;
  if (ok) ok = io->xFileSize(file.get(), &size) == SQLITE_OK;
  QByteArray buffer;
  for (sqlite3_int64 at = 0; ok && at < size; at += buffer.size()) {
    buffer.resize(static_cast<qsizetype>(std::min<sqlite3_int64>(pieceSize, size - at)));
    ok = io->xRead(file.get(), buffer.data(), static_cast<int>(buffer.size()), at) == SQLITE_OK;
    if (ok && !piece(buffer)) break;
  }
  if (io) io->xClose(file.get());
  return ok;
}

namespace {

// Set before SQLite starts. A savepoint inside a transaction keeps the pages it changes in a
// sub-journal, written to a temporary file once it outgrows SQLite's default of 64 KiB: a run
// that stores each area in a savepoint of its own would write every changed page twice. Nothing
// reads SQLite's memory statistics, which take a global lock around every allocation.
const bool kSubJournalsInMemory = [] {
  sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 16 << 20);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return true;
}();

}  // namespace

SqlConnection::SqlConnection(const QString& file, Mode mode) : file_(file) {
  (void)kSubJournalsInMemory;
  static std::atomic<quint64> made{0};
  serial_ = ++made;
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  switch (mode) {
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
  }
  const QByteArray path = file.toUtf8();
  if (sqlite3_open_v2(path.constData(), &db_, flags, nullptr) != SQLITE_OK) {
    const QString msg =
        db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(QStringLiteral("Cannot open database %1: %2").arg(file, msg));
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 5000);
  sqlite3_update_hook(db_, &SqlConnection::rowChanged, this);
  sqlite3_rollback_hook(db_, &SqlConnection::rolledBack, this);
  sqlite3_commit_hook(db_, &SqlConnection::committing, this);
}

namespace {

std::string loweredAscii(const char* name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

}  // namespace

void SqlConnection::rowChanged(void* self, int, const char*, const char* table, long long) {
  auto* c = static_cast<SqlConnection*>(self);
  ++c->hookedRows_;
  ++c->tableChanges_[loweredAscii(table)];
}

void SqlConnection::rolledBack(void* self) {
  auto* c = static_cast<SqlConnection*>(self);
  ++c->untracked_;
  c->writeTxnVersion_.reset();
}

int SqlConnection::committing(void* self) {
  auto* c = static_cast<SqlConnection*>(self);
  c->writeTxnVersion_.reset();
  if (c->writer_ && !c->writing_) {
    // The transaction's pages spilled into the log already: the log changed before the commit.
    if (c->spilled() != c->spilledSeen_)
      c->writer_->lost();
    else
      c->writer_->before();
  }
  return 0;  // the commit goes ahead
}

int SqlConnection::logWritten(void* self, sqlite3* db, const char* database, int pages) {
  auto* c = static_cast<SqlConnection*>(self);
  // SQLite's own hook, which this one replaces, does the same at its default.
  constexpr int kCheckpointPages = 1000;
  if (pages >= kCheckpointPages) sqlite3_wal_checkpoint(db, database);
  c->spilledSeen_ = c->spilled();
  c->writer_->after();
  return SQLITE_OK;
}

long long SqlConnection::spilled() const {
  int now = 0, highest = 0;
  sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_SPILL, &now, &highest, 0);
  return now;
}

void SqlConnection::followWrites() {
  if (writer_) return;
  writer_ = std::make_unique<SoundFile::Writer>(file_);
  spilledSeen_ = spilled();
  sqlite3_wal_hook(db_, &SqlConnection::logWritten, this);
}

void SqlConnection::execWrite(const QString& sql) {
  if (!writer_) {
    exec(sql);
    return;
  }
  // One write from before to after, whatever the statement commits on the way (a change of the
  // journal mode writes a rollback journal before its commit).
  writer_->before();
  writing_ = true;
  try {
    exec(sql);
  } catch (...) {
    writing_ = false;
    writer_->lost();
    throw;
  }
  writing_ = false;
  spilledSeen_ = spilled();
  writer_->after();
}

void SqlConnection::countUnhookedChanges() {
  const long long total = sqlite3_total_changes64(db_);
  if (static_cast<quint64>(total - totalSeen_) > hookedRows_ - hookedSeen_) ++untracked_;
  totalSeen_ = total;
  hookedSeen_ = hookedRows_;
}

quint64 SqlConnection::anyChanges() {
  countUnhookedChanges();
  return untracked_ + hookedRows_;
}

quint64 SqlConnection::tableChanges(const QString& table) {
  countUnhookedChanges();
  // The same few names are asked for over and over (each post asks for its table's): each
  // keeps where its count is. A count made here for a table not yet changed starts at 0, as
  // the hook would start it.
  const auto asked = std::find_if(countOf_.begin(), countOf_.end(),
                                  [&](const auto& name) { return name.first == table; });
  if (asked != countOf_.end()) return untracked_ + *asked->second;
  constexpr size_t kMaxNames = 32;
  if (countOf_.size() >= kMaxNames) countOf_.clear();
  const quint64& count = tableChanges_[loweredAscii(table.toUtf8().constData())];
  countOf_.emplace_back(table, &count);
  return untracked_ + count;
}

namespace {

// The tables a statement reads, told by an authorizer while it is compiled. Setting an
// authorizer expires every prepared statement of the connection, so this is only the fallback.
std::optional<std::vector<std::string>> tablesAuthorised(sqlite3* db, const QByteArray& text) {
  std::vector<std::string> tables;
  sqlite3_set_authorizer(
      db,
      [](void* out, int action, const char* table, const char*, const char*, const char*) {
        // Every column a statement reads is authorised with its table; a table read for no
        // column (count(*)) is authorised once with an empty column name.
        if (action == SQLITE_READ && table)
          static_cast<std::vector<std::string>*>(out)->push_back(loweredAscii(table));
        return SQLITE_OK;
      },
      &tables);
  sqlite3_stmt* stmt = nullptr;
  const int rc =
      sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &stmt, nullptr);
  sqlite3_set_authorizer(db, nullptr, nullptr);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_OK) return std::nullopt;
  return tables;
}

// The first word of a statement, past blanks and comments, lower-case.
std::string firstWord(const QByteArray& text) {
  qsizetype i = 0;
  for (;;) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (text.mid(i, 2) == "--") {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.mid(i, 2) == "/*") {
      const qsizetype end = text.indexOf("*/", i + 2);
      i = end < 0 ? text.size() : end + 2;
    } else {
      break;
    }
  }
  std::string word;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
  return word;
}

// How an opcode of a reading program bears on the tables it reads.
enum class OpenKind { None, Table, Private, Unknown };

OpenKind openKind(const char* op) {
  // A table or index of the database, by its root page.
  if (std::strcmp(op, "OpenRead") == 0 || std::strcmp(op, "ReopenIdx") == 0) return OpenKind::Table;
  // Cursors of the statement's own: sorters, temporary results, copies of a cursor.
  for (const char* own : {"OpenEphemeral", "OpenAutoindex", "OpenPseudo", "OpenDup", "SorterOpen"})
    if (std::strcmp(op, own) == 0) return OpenKind::Private;
  // Any other opening, a virtual table's steps (what a table-valued function reads is its own)
  // and programs run from within (triggers, statements run as text).
  if (std::strstr(op, "Open") ||
      (op[0] == 'V' && std::isupper(static_cast<unsigned char>(op[1]))) ||
      std::strcmp(op, "Program") == 0 || std::strcmp(op, "SqlExec") == 0 ||
      std::strcmp(op, "ParseSchema") == 0)
    return OpenKind::Unknown;
  return OpenKind::None;
}

}  // namespace

std::optional<std::vector<std::string>> SqlConnection::tablesRead(const QString& sql) {
  // Read off the statement's program: each table or index it opens for reading, by its root
  // page. SQLite does not promise the form of that listing, so anything it does not show as
  // known here makes the answer uncertain. Only the main database's pages are named here;
  // anything else goes to the authorizer.
  const QByteArray text = sql.toUtf8();
  const std::string word = firstWord(text);
  if (word != "select" && word != "with" && word != "values") return std::nullopt;
  std::vector<int> roots;
  bool elsewhere = false;
  {
    sqlite3_stmt* explain = nullptr;
    const QByteArray explained = QByteArrayLiteral("EXPLAIN ") + text;
    const int rc = sqlite3_prepare_v2(db_, explained.constData(),
                                      static_cast<int>(explained.size()), &explain, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(explain, &sqlite3_finalize);
    if (rc != SQLITE_OK || !explain) return std::nullopt;
    // Columns: addr, opcode, p1, p2, p3, p4, p5, comment.
    const auto named = [explain](int col, const char* name) {
      const char* n = sqlite3_column_name(explain, col);
      return n && std::strcmp(n, name) == 0;
    };
    if (sqlite3_column_count(explain) < 7 || !named(1, "opcode") || !named(3, "p2") ||
        !named(4, "p3") || !named(6, "p5"))
      return std::nullopt;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(explain)) == SQLITE_ROW) {
      const char* op = reinterpret_cast<const char*>(sqlite3_column_text(explain, 1));
      if (!op) return std::nullopt;
      switch (openKind(op)) {
        case OpenKind::None:
        case OpenKind::Private: continue;
        case OpenKind::Unknown: return std::nullopt;
        case OpenKind::Table: break;
      }
      // The root page given in a register rather than in p2 (OPFLAG_P2ISREG).
      constexpr int kRootInRegister = 0x10;
      if (sqlite3_column_int(explain, 6) & kRootInRegister) return std::nullopt;
      if (sqlite3_column_int(explain, 4) != 0) elsewhere = true;
      roots.push_back(sqlite3_column_int(explain, 3));
    }
    if (step != SQLITE_DONE) return std::nullopt;
  }
  std::vector<std::string> tables;
  if (elsewhere) {
    auto told = tablesAuthorised(db_, text);
    if (!told) return std::nullopt;
    tables = std::move(*told);
  } else if (!roots.empty()) {
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    size_t found = 0;
    if (std::binary_search(roots.begin(), roots.end(), 1)) {
      tables.emplace_back("sqlite_master");
      ++found;
    }
    SqlStatement pages(*this, QStringLiteral("SELECT rootpage, tbl_name FROM sqlite_master "
                                             "WHERE rootpage > 1"));
    while (pages.step()) {
      const int root = pages.column(0).toInt();
      if (!std::binary_search(roots.begin(), roots.end(), root)) continue;
      tables.push_back(loweredAscii(pages.column(1).toString().toUtf8().constData()));
      ++found;
    }
    // A page no table or index of the schema starts at.
    if (found != roots.size()) return std::nullopt;
  }
  std::sort(tables.begin(), tables.end());
  tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
  return tables;
}

quint64 SqlConnection::tablesChanges(const std::vector<std::string>& tables) {
  countUnhookedChanges();
  quint64 sum = 0;
  for (const std::string& t : tables) {
    sum += untracked_;
    if (const auto found = tableChanges_.find(t); found != tableChanges_.end())
      sum += found->second;
  }
  return sum;
}

qint64 SqlConnection::dataVersion() {
  // While this connection holds the write lock no other connection can commit, so a value read
  // earlier in the same write transaction still holds (cursors ask at every move).
  const bool writing = sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE;
  if (writing && writeTxnVersion_) return *writeTxnVersion_;
  // Otherwise through its own statement, kept prepared.
  if (!dataVersion_ &&
      sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &dataVersion_, nullptr) != SQLITE_OK)
    fail(QStringLiteral("Cannot prepare \"PRAGMA data_version\""));
  const int rc = sqlite3_step(dataVersion_);
  const qint64 version = rc == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : 0;
  sqlite3_reset(dataVersion_);
  if (rc != SQLITE_ROW) fail(QStringLiteral("PRAGMA data_version"));
  if (writing) writeTxnVersion_ = version;
  return version;
}

SqlConnection::~SqlConnection() {
  sqlite3_finalize(dataVersion_);
  for (sqlite3_stmt* st : std::as_const(cache_)) sqlite3_finalize(st);
  for (const Slot& slot : slots_) sqlite3_finalize(slot.stmt);
  if (db_) {
    // The last connection to close copies the log into the file and removes it. With a
    // statement still open the close waits for it, and what it writes then is not followed.
    const bool closes = sqlite3_next_stmt(db_, nullptr) == nullptr;
    if (writer_) closes ? writer_->before() : writer_->lost();
    const bool closed = sqlite3_close_v2(db_) == SQLITE_OK && closes;
    if (writer_) closed ? writer_->after() : writer_->lost();
  }
  writer_.reset();  // the last handle's close on a file followed records it sound
}

sqlite3_stmt* SqlConnection::takeCached(const QString& sql) { return cache_.take(sql); }

void SqlConnection::giveBack(const QString& sql, sqlite3_stmt* stmt) {
  constexpr int kMaxCached = 128;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (cache_.size() >= kMaxCached) {
    sqlite3_finalize(stmt);
    return;
  }
  // One look-up of the text: an empty slot takes the statement, a taken one keeps its own.
  sqlite3_stmt*& kept = cache_[sql];
  if (kept)
    sqlite3_finalize(stmt);
  else
    kept = stmt;
}

int SqlConnection::statementSlot(const QString& sql) {
  const auto found = slotOf_.constFind(sql);
  if (found != slotOf_.cend()) return found.value();
  slots_.push_back({sql, nullptr});
  const int slot = static_cast<int>(slots_.size()) - 1;
  slotOf_.insert(sql, slot);
  return slot;
}

void SqlConnection::giveBack(int slot, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  sqlite3_stmt*& kept = slots_[static_cast<size_t>(slot)].stmt;
  if (kept)
    sqlite3_finalize(stmt);
  else
    kept = stmt;
}

void SqlConnection::fail(const QString& what) const {
  throw DatabaseError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db_))));
}

void SqlConnection::exec(const QString& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
    const QString msg = QString::fromUtf8(err ? err : "unknown error");
    sqlite3_free(err);
    throw DatabaseError(QStringLiteral("%1 (%2)").arg(msg, sql.left(200)));
  }
}

int SqlConnection::execute(const QString& sql, const QVariantList& params) {
  SqlStatement st(*this, sql);
  st.bindAll(params);
  while (st.step()) {
  }
  return changes();
}

QVariant SqlConnection::scalar(const QString& sql, const QVariantList& params) {
  SqlStatement st(*this, sql);
  st.bindAll(params);
  if (st.step()) return st.column(0);
  return {};
}

qint64 SqlConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int SqlConnection::changes() const { return sqlite3_changes(db_); }
bool SqlConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

SqlStatement::SqlStatement(SqlConnection& conn, const QString& sql) : conn_(conn), sql_(sql) {
  stmt_ = conn.takeCached(sql);
  if (stmt_)
    cached_ = true;
  else
    prepare();
}

SqlStatement::SqlStatement(SqlConnection& conn, int slot)
    : conn_(conn), sql_(conn.slots_.at(static_cast<size_t>(slot)).sql), slot_(slot) {
  stmt_ = std::exchange(conn.slots_[static_cast<size_t>(slot)].stmt, nullptr);
  if (stmt_)
    cached_ = true;
  else
    prepare();
}

void SqlStatement::prepare() {
  const QByteArray text = sql_.toUtf8();
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(conn_.handle(), text.constData(), static_cast<int>(text.size()), &stmt_,
                         &tail) != SQLITE_OK) {
    conn_.fail(QStringLiteral("Cannot prepare \"%1\"").arg(sql_.left(200)));
  }
  if (!stmt_) throw DatabaseError(QStringLiteral("Empty SQL statement"));
  // A text holding more than its first statement is not kept for reuse.
  single_ = tail == nullptr || QByteArray(tail).trimmed().isEmpty();
  if (!single_) {
    // Blanks and comments after the statement are no second statement.
    sqlite3_stmt* next = nullptr;
    if (sqlite3_prepare_v2(conn_.handle(), tail, -1, &next, nullptr) == SQLITE_OK && !next)
      single_ = true;
    sqlite3_finalize(next);
  }
  cached_ = single_;
}

bool SqlStatement::readOnly() const { return sqlite3_stmt_readonly(stmt_) != 0; }

SqlStatement::~SqlStatement() {
  if (!cached_)
    sqlite3_finalize(stmt_);
  else if (slot_ >= 0)
    conn_.giveBack(slot_, stmt_);
  else
    conn_.giveBack(sql_, stmt_);
}

void SqlStatement::bind(int pos, double value) {
  if (sqlite3_bind_double(stmt_, pos, value) != SQLITE_OK)
    conn_.fail(QStringLiteral("Cannot bind parameter %1").arg(pos));
}

void SqlStatement::bind(int pos, qint64 value) {
  if (sqlite3_bind_int64(stmt_, pos, value) != SQLITE_OK)
    conn_.fail(QStringLiteral("Cannot bind parameter %1").arg(pos));
}

void SqlStatement::bind(int pos, const QVariant& value) {
  if (value.isNull()) {  // an invalid variant is null too
    if (sqlite3_bind_null(stmt_, pos) != SQLITE_OK)
      conn_.fail(QStringLiteral("Cannot bind parameter %1").arg(pos));
    return;
  }
  // The common types read in place, without a conversion call.
  switch (value.typeId()) {
    case QMetaType::Double: bind(pos, *static_cast<const double*>(value.constData())); return;
    case QMetaType::LongLong: bind(pos, *static_cast<const qint64*>(value.constData())); return;
    case QMetaType::Int: bind(pos, *static_cast<const int*>(value.constData())); return;
    default: break;
  }
  int rc = SQLITE_OK;
  switch (value.typeId()) {
    case QMetaType::Bool: rc = sqlite3_bind_int(stmt_, pos, value.toBool() ? 1 : 0); break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short: rc = sqlite3_bind_int64(stmt_, pos, value.toLongLong()); break;
    case QMetaType::Float: rc = sqlite3_bind_double(stmt_, pos, value.toDouble()); break;
    case QMetaType::QByteArray: {
      const QByteArray b = value.toByteArray();
      rc = sqlite3_bind_blob64(stmt_, pos, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                               SQLITE_TRANSIENT);
      break;
    }
    case QMetaType::QDate:
      rc = sqlite3_bind_text(stmt_, pos, value.toDate().toString(Qt::ISODate).toUtf8().constData(),
                             -1, SQLITE_TRANSIENT);
      break;
    case QMetaType::QDateTime:
      rc = sqlite3_bind_text(stmt_, pos,
                             value.toDateTime().toString(Qt::ISODateWithMs).toUtf8().constData(),
                             -1, SQLITE_TRANSIENT);
      break;
    default: {
      const QByteArray t = value.toString().toUtf8();
      rc = sqlite3_bind_text(stmt_, pos, t.constData(), static_cast<int>(t.size()),
                             SQLITE_TRANSIENT);
    }
  }
  if (rc != SQLITE_OK) conn_.fail(QStringLiteral("Cannot bind parameter %1").arg(pos));
}

void SqlStatement::bindAll(const QVariantList& values) {
  for (int i = 0; i < values.size(); ++i) bind(i + 1, values[i]);
}

int SqlStatement::parameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

QString SqlStatement::parameterName(int pos) const {
  const char* n = sqlite3_bind_parameter_name(stmt_, pos);
  return n ? QString::fromUtf8(n) : QString();
}

bool SqlStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const QString msg = QString::fromUtf8(sqlite3_errmsg(conn_.handle()));
  sqlite3_reset(stmt_);
  throw DatabaseError(QStringLiteral("%1 (%2)").arg(msg, sql_.left(200)));
}

void SqlStatement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void SqlStatement::rewind() { sqlite3_reset(stmt_); }

int SqlStatement::columnCount() const { return sqlite3_column_count(stmt_); }
QString SqlStatement::columnName(int col) const {
  return QString::fromUtf8(sqlite3_column_name(stmt_, col));
}
QString SqlStatement::columnDeclType(int col) const {
  const char* t = sqlite3_column_decltype(stmt_, col);
  return t ? QString::fromUtf8(t) : QString();
}
int SqlStatement::columnStorageType(int col) const { return sqlite3_column_type(stmt_, col); }

QVariant SqlStatement::column(int col) const {
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt_, col)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, col));
    case SQLITE_TEXT:
      return QVariant(
          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col)),
                            sqlite3_column_bytes(stmt_, col)));
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(stmt_, col);
      return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, col)));
    }
    default: return {};
  }
}

qint64 insertRow(SqlConnection& conn, const QString& table, const QVariantMap& values) {
  if (values.isEmpty()) {
    conn.execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table)));
    return conn.lastInsertRowId();
  }
  QStringList cols, marks;
  QVariantList vals;
  for (auto it = values.begin(); it != values.end(); ++it) {
    cols << quoteIdent(it.key());
    marks << QStringLiteral("?");
    vals << it.value();
  }
  conn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(quoteIdent(table), cols.join(QStringLiteral(", ")),
                        marks.join(QStringLiteral(", "))),
               vals);
  return conn.lastInsertRowId();
}

}  // namespace quarnel
