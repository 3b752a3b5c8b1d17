#include "platform/DatabaseFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/Sqlite.h"

namespace quarnel {

const QString DatabaseFolder::kFileName = QStringLiteral("Quarnel.sqlite");

// Linear scan returning the first field whose name matches without regard to case, or null when
// none does.
const FieldDef* TableStructure::field(const QString& n) const {
  for (const FieldDef& f : fields)
    if (f.name.compare(n, Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}

namespace {
QStringList lowered(const QStringList& l) {
  QStringList r;
  for (const QString& s : l) r << s.toLower();
  return r;
}
}  // namespace

// Fields are matched by lookup, so their order is ignored, but the key lists must match position
// by position after lowering. Each index becomes its lowered fields joined by ';', with '!' added
// when unique, and the two sets are compared, so index names and order never matter. For example,
// a unique index on (Id, Name) becomes "id;name!".
bool TableStructure::sameLayout(const TableStructure& o) const {
  if (fields.size() != o.fields.size()) return false;
  for (const FieldDef& f : fields) {
    const FieldDef* g = o.field(f.name);
    if (!g || g->type != f.type || g->size != f.size) return false;
  }
  if (lowered(primaryKey) != lowered(o.primaryKey)) return false;
  QSet<QString> a, b;
  for (const IndexStructure& i : indexes)
    a.insert(lowered(i.fields).join(';') + (i.unique ? "!" : ""));
  for (const IndexStructure& i : o.indexes)
    b.insert(lowered(i.fields).join(';') + (i.unique ? "!" : ""));
  return a == b;
}

// AutoInc and Integer both declare INTEGER, so reading the type back gives Integer, and settleKey
// makes it AutoInc again from the AUTOINCREMENT keyword. A String field of size 30 gives
// VARCHAR(30).
QString sqlDeclType(FieldType type, int size) {
  switch (type) {
    case FieldType::AutoInc: return QStringLiteral("INTEGER");
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::Float: return QStringLiteral("FLOAT");
    case FieldType::Currency: return QStringLiteral("CURRENCY");
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::Date: return QStringLiteral("DATE");
    case FieldType::DateTime: return QStringLiteral("DATETIME");
    case FieldType::String: return QStringLiteral("VARCHAR(%1)").arg(size);
    case FieldType::Memo: return QStringLiteral("TEXT");
    case FieldType::Blob: return QStringLiteral("BLOB");
  }
  return {};
}

namespace {

// Covers space and the control characters from tab through carriage return.
bool asciiSpace(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool asciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool asciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Returns false when no letter word starts the text or the word is no known type name; in the
// second case size has already been set to 0. Examples: " varchar ( 12 ) " gives String of size 12
// with alone true. "INTEGER NOT NULL" gives Integer with alone false. "CHAR" gives String of the
// default size 20.
bool parseDeclType(const QString& decl, FieldType* type, int* size, bool* alone) {
  // A word of letters and an optional size in brackets, blanks around each: scanned by hand, as
  // a regular expression would cost the start-up its compiling.
  const QStringView d(decl);
  const qsizetype length = d.size();
  qsizetype i = 0;
  while (i < length && asciiSpace(d[i])) ++i;
  const qsizetype wordStart = i;
  while (i < length && asciiLetter(d[i])) ++i;
  if (i == wordStart) return false;
  const QStringView word = d.sliced(wordStart, i - wordStart);
  while (i < length && asciiSpace(d[i])) ++i;
  QStringView digits;
  // A bracket that does not hold digits closed by ')' is not consumed: i stays at the '(', so the
  // rest counts as trailing text and alone becomes false, e.g. for "VARCHAR(n)".
  if (i < length && d[i] == u'(') {
    qsizetype j = i + 1;
    while (j < length && asciiSpace(d[j])) ++j;
    const qsizetype digitsStart = j;
    while (j < length && asciiDigit(d[j])) ++j;
    const qsizetype digitsEnd = j;
    while (j < length && asciiSpace(d[j])) ++j;
    if (digitsEnd > digitsStart && j < length && d[j] == u')') {
      digits = d.sliced(digitsStart, digitsEnd - digitsStart);
      i = j + 1;
    }
  }
  *alone = d.sliced(i).trimmed().isEmpty();
  const QString n = word.toString().toUpper();
  *size = 0;
  if (n == "INTEGER" || n == "INT")
    *type = FieldType::Integer;
  else if (n == "FLOAT" || n == "REAL" || n == "DOUBLE")
    *type = FieldType::Float;
  else if (n == "CURRENCY")
    *type = FieldType::Currency;
  else if (n == "BOOLEAN")
    *type = FieldType::Boolean;
  else if (n == "DATE")
    *type = FieldType::Date;
  else if (n == "DATETIME")
    *type = FieldType::DateTime;
  else if (n == "VARCHAR" || n == "CHAR") {
    *type = FieldType::String;
    *size = digits.isEmpty() ? 20 : digits.toInt();
  } else if (n == "TEXT")
    *type = FieldType::Memo;
  else if (n == "BLOB")
    *type = FieldType::Blob;
  else
    return false;
  return true;
}

}  // namespace

bool parseSqlDeclType(const QString& decl, FieldType* type, int* size, bool* alone) {
  // Every open of a table and every run of a query parses its columns' types: the few texts a
  // database declares are parsed once per thread.
  struct Parsed {
    bool ok = false;
    FieldType type = FieldType::String;
    int size = 0;
    bool alone = false;
  };
  // Kept per thread, so no lock is taken. The key is the exact declared text, so "int" and "INT"
  // are two entries.
  thread_local QHash<QString, Parsed> parsed;
  auto it = parsed.constFind(decl);
  if (it == parsed.cend()) {
    // Clearing everything at 256 texts bounds the cache; later lookups simply parse again.
    if (parsed.size() >= 256) parsed.clear();  // texts of queries typed by hand stay few too
    Parsed p;
    // parseDeclType writes the size only after finding a word, so -1 marks a text with no word at
    // all.
    p.size = -1;  // stays so when the text is no type at all
    p.ok = parseDeclType(decl, &p.type, &p.size, &p.alone);
    it = parsed.insert(decl, p);
  }
  if (!it->ok) {
    // Gives the same outputs on failure as an uncached parse. An unknown word (cached size 0)
    // resets the caller's size, a text with no word (cached -1) leaves it untouched, and the type
    // is left as the caller had it in both cases.
    if (it->size == 0) *size = 0;  // a word that names no type: the size was reset all the same
    return false;
  }
  *type = it->type;
  *size = it->size;
  // alone may be null, as the declaration defaults it.
  if (alone) *alone = it->alone;
  return true;
}

// When a field is AutoInc, its column carries the key inline and t.primaryKey is not written as a
// table constraint. Otherwise a non-empty key list becomes a trailing PRIMARY KEY constraint in
// list order.
QString createTableSql(const TableStructure& t) {
  QStringList cols;
  bool autoKey = false;
  for (const FieldDef& f : t.fields) {
    QString c = quoteIdent(f.name) + QLatin1Char(' ') + sqlDeclType(f.type, f.size);
    if (f.type == FieldType::AutoInc) {
      c += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
      autoKey = true;
    }
    cols << c;
  }
  if (!autoKey && !t.primaryKey.isEmpty()) {
    QStringList k;
    for (const QString& f : t.primaryKey) k << quoteIdent(f);
    cols << QStringLiteral("PRIMARY KEY (%1)").arg(k.join(", "));
  }
  return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(t.name), cols.join(", "));
}

QStringList createIndexSql(const TableStructure& t) {
  QStringList out;
  for (const IndexStructure& i : t.indexes) {
    QStringList k;
    for (const QString& f : i.fields) k << quoteIdent(f);
    // An unnamed index is named after the table and its fields: table Orders with fields A and B
    // gives Orders_A_B.
    const QString name = i.name.isEmpty() ? t.name + QLatin1Char('_') + i.fields.join('_') : i.name;
    out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
               .arg(i.unique ? "UNIQUE " : "", quoteIdent(name), quoteIdent(t.name), k.join(", "));
  }
  return out;
}

DatabaseFolder::DatabaseFolder(const QString& folder) : folder_(folder) {}

QString DatabaseFolder::file() const { return QDir(folder_).filePath(kFileName); }

// An empty folder text is never a database, even though QDir would resolve it to the current
// directory.
bool DatabaseFolder::isDatabase() const { return !folder_.isEmpty() && QFileInfo(file()).isFile(); }

bool DatabaseFolder::isSqliteFile(const QString& path) {
  // The 16 bytes include the text's closing zero, so all 16 must match, and a file shorter than
  // that never does.
  static const QByteArray kHeader("SQLite format 3", 16);  // with its closing zero byte
  QByteArray head;
  readFileThroughSqlite(
      path,
      [&](const QByteArray& piece) {
        head = piece;
        return false;
      },
      static_cast<int>(kHeader.size()));
  return head == kHeader;
}

// An unsettled file is opened by its plain path. A settled one is opened by its fully encoded file
// URL with SQLite's immutable=1 parameter, so SQLite reads it without locking it and without side
// files.
QString DatabaseFolder::readOnlyName(const QString& path, bool settled) {
  if (!settled) return path;
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
         QStringLiteral("?immutable=1");
}

namespace {
// Counts every call of quickCheck in this process, including those that stop at the header test.
int quickChecksRun = 0;
}  // namespace

int DatabaseFolder::quickChecks() { return quickChecksRun; }

QString DatabaseFolder::quickCheck(const QString& path, bool settled) {
  ++quickChecksRun;
  // The header test comes before any open, so a file that is no database is never opened as one.
  if (!isSqliteFile(path))
    return QStringLiteral("%1 is not a database file").arg(QDir::toNativeSeparators(path));
  QStringList problems;
  try {
    SqlConnection conn(readOnlyName(path, settled), SqlConnection::Mode::ReadOnly);
    // quick_check(5) reports at most five problems. A sound file yields a single "ok" row, which
    // is dropped, leaving the result empty.
    SqlStatement st(conn, QStringLiteral("PRAGMA quick_check(5)"));
    while (st.step()) {
      const QString line = st.column(0).toString();
      if (line != QLatin1String("ok")) problems << line;
    }
  } catch (const std::exception& e) {
    problems << QString::fromUtf8(e.what());
  }
  return problems.join(QLatin1Char('\n'));
}

// Each of the three files adds parts in a fixed order. A missing file, or an empty side file, adds
// "none". Otherwise a file adds device:inode:size:mtime.ns:ctime.ns, followed by hex header bytes
// for the database file and for a log of at least 32 bytes. A stat failure other than a missing
// file, or a database file shorter than 100 bytes, makes the whole stamp empty.
QString DatabaseFolder::fileStamp(const QString& path) {
  QStringList parts;
  // The header bytes that move with the content: of the database, the change counter and page
  // count (24..31) and the version-valid-for number (92..95); of a log, its whole 32-byte header
  // (checkpoint sequence, salts, checksums).
  const auto header = [](const QString& file, int size) {
    QByteArray head;
    readFileThroughSqlite(
        file,
        [&](const QByteArray& piece) {
          head = piece;
          return false;
        },
        size);
    return head;
  };
  for (const char* suffix : {"", "-wal", "-journal"}) {
    const QString file = path + QLatin1String(suffix);
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) {
      // Only ENOENT counts as absent. Any other error leaves the state unknown, so no stamp is
      // given rather than a partial one.
      if (errno != ENOENT) return {};
      parts << QStringLiteral("none");
      continue;
    }
    // An empty log or journal holds nothing: a reader may leave one behind.
    if (*suffix != '\0' && st.st_size == 0) {
      parts << QStringLiteral("none");
      continue;
    }
    parts << QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
                 .arg(st.st_dev)
                 .arg(st.st_ino)
                 .arg(st.st_size)
                 .arg(st.st_mtim.tv_sec)
                 .arg(st.st_mtim.tv_nsec)
                 .arg(st.st_ctim.tv_sec)
                 .arg(st.st_ctim.tv_nsec);
    if (*suffix == '\0') {
      const QByteArray head = header(file, 100);
      if (head.size() < 100) return {};
      parts << QString::fromLatin1((head.mid(24, 8) + head.mid(92, 4)).toHex());
    } else if (std::strcmp(suffix, "-wal") == 0 && st.st_size >= 32) {
      parts << QString::fromLatin1(header(file, 32).toHex());
    }
  }
  return parts.join(QLatin1Char(' '));
}

// canonicalFilePath resolves links but is empty for a path that does not exist; such a folder is
// compared by its cleaned absolute path instead.
QString DatabaseFolder::canonical(const QString& folder) {
  QFileInfo fi(folder);
  QString c = fi.canonicalFilePath();
  if (c.isEmpty()) c = QDir::cleanPath(fi.absoluteFilePath());
  return c;
}

QStringList DatabaseFolder::readTableNames(SqlConnection& conn) {
  QStringList names;
  // The underscore is escaped because it is a LIKE wildcard that would otherwise match any
  // character after "sqlite".
  SqlStatement st(conn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
  while (st.step()) names << st.column(0).toString();
  return names;
}

namespace {

// The key in its order of declaration, and an AUTOINCREMENT key field an AutoInc one.
void settleKey(TableStructure& t, QVector<QPair<int, QString>>& pk, bool autoinc) {
  std::sort(pk.begin(), pk.end());
  for (const auto& p : pk) t.primaryKey << p.second;
  if (autoinc && t.primaryKey.size() == 1) {
    for (FieldDef& f : t.fields)
      if (f.name == t.primaryKey.first() && f.type == FieldType::Integer)
        f.type = FieldType::AutoInc;
  }
}

}  // namespace

// Reads all tables in three statements, merged by lower-cased name: first the tables with their
// trigger counts and AUTOINCREMENT flag, then all columns, then all created indexes. A table with
// a column type parseSqlDeclType refuses is marked refused, its later columns are skipped, and it
// is left out at the end; readStructure would throw instead.
QHash<QString, TableStructure> DatabaseFolder::readStructures(SqlConnection& conn) {
  struct Read {
    TableStructure t;
    bool autoinc = false;
    bool refused = false;
    QVector<QPair<int, QString>> pk;
  };
  QHash<QString, Read> read;
  {
    SqlStatement st(conn, QStringLiteral("SELECT name, sql, (SELECT count(*) FROM sqlite_master g "
                                         "WHERE g.type = 'trigger' AND g.tbl_name = t.name "
                                         "COLLATE NOCASE) FROM sqlite_master t "
                                         "WHERE type = 'table'"));
    while (st.step()) {
      Read r;
      r.t.name = st.column(0).toString();
      // Any trigger on the table, matched by name without case, clears storesAsWritten.
      r.t.storesAsWritten = st.column(2).toLongLong() == 0;
      r.autoinc =
          st.column(1).toString().contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
      read.insert(r.t.name.toLower(), r);
    }
  }
  {
    SqlStatement st(conn, QStringLiteral("SELECT t.name, p.name, p.type, p.pk FROM sqlite_master "
                                         "t, pragma_table_info(t.name) p WHERE t.type = 'table' "
                                         "ORDER BY t.name, p.cid"));
    while (st.step()) {
      auto r = read.find(st.column(0).toString().toLower());
      if (r == read.end() || r->refused) continue;
      FieldDef f;
      f.name = st.column(1).toString();
      bool alone = false;
      if (!parseSqlDeclType(st.column(2).toString(), &f.type, &f.size, &alone)) {
        r->refused = true;
        continue;
      }
      const int pkPos = st.column(3).toInt();
      if (pkPos > 0) r->pk << qMakePair(pkPos, f.name);
      // One column with text after its type clears storesAsWritten for the whole table.
      if (!alone) r->t.storesAsWritten = false;
      r->t.fields << f;
    }
  }
  {
    SqlStatement st(conn, QStringLiteral("SELECT t.name, i.seq, i.name, i.\"unique\", c.name "
                                         "FROM sqlite_master t, pragma_index_list(t.name) i, "
                                         "pragma_index_info(i.name) c WHERE t.type = 'table' "
                                         "AND i.origin = 'c' ORDER BY t.name, i.seq, c.seqno"));
    // Rows arrive ordered by table, index seq and column seqno. A new IndexStructure starts
    // whenever the table or the seq changes, and each following row adds the next column to it.
    // The Read is told apart by its address, since read gains no entries in this loop.
    Read* last = nullptr;
    qint64 lastSeq = -1;
    while (st.step()) {
      auto r = read.find(st.column(0).toString().toLower());
      // Refused tables still collect indexes here; they are dropped afterwards.
      if (r == read.end()) continue;
      const qint64 seq = st.column(1).toLongLong();
      if (&*r != last || seq != lastSeq) {
        IndexStructure i;
        i.name = st.column(2).toString();
        i.unique = st.column(3).toInt() != 0;
        r->t.indexes << i;
        last = &*r;
        lastSeq = seq;
      }
      r->t.indexes.last().fields << st.column(4).toString();
    }
  }
  QHash<QString, TableStructure> structures;
  for (auto r = read.begin(); r != read.end(); ++r) {
    if (r->refused) continue;
    settleKey(r->t, r->pk, r->autoinc);
    structures.insert(r.key(), r->t);
  }
  return structures;
}

TableStructure DatabaseFolder::readStructure(SqlConnection& conn, const QString& table) {
  TableStructure t;
  bool autoinc = false;
  {
    SqlStatement st(
        conn, QStringLiteral("SELECT name, sql, (SELECT count(*) FROM sqlite_master g "
                             "WHERE g.type = 'trigger' AND g.tbl_name = t.name COLLATE NOCASE) "
                             "FROM sqlite_master t WHERE type = 'table' "
                             "AND name = ? COLLATE NOCASE"));
    st.bind(1, table);
    if (!st.step()) throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(table));
    t.name = st.column(0).toString();
    t.storesAsWritten = st.column(2).toLongLong() == 0;
    autoinc =
        st.column(1).toString().contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
  }
  QVector<QPair<int, QString>> pk;
  {
    SqlStatement st(conn, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
    st.bind(1, t.name);
    while (st.step()) {
      FieldDef f;
      f.name = st.column(0).toString();
      bool alone = false;
      if (!parseSqlDeclType(st.column(1).toString(), &f.type, &f.size, &alone))
        throw DatabaseError(QStringLiteral("Field '%1' of table '%2' has an unknown type '%3'")
                                .arg(f.name, t.name, st.column(1).toString()));
      const int pkPos = st.column(2).toInt();
      if (pkPos > 0) pk << qMakePair(pkPos, f.name);
      if (!alone) t.storesAsWritten = false;
      t.fields << f;
    }
  }
  settleKey(t, pk, autoinc);
  SqlStatement il(conn,
                  QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?)"));
  il.bind(1, t.name);
  while (il.step()) {
    if (il.column(2).toString() != QLatin1String("c")) continue;  // key constraints are not indexes
    IndexStructure i;
    i.name = il.column(0).toString();
    i.unique = il.column(1).toInt() != 0;
    // One statement per index reads its columns in key order.
    SqlStatement ic(conn, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
    ic.bind(1, i.name);
    while (ic.step()) i.fields << ic.column(0).toString();
    t.indexes << i;
  }
  return t;
}

// Opens a read-only connection for this call alone. It throws when the folder holds no database,
// where hasTable answers false.
QStringList DatabaseFolder::tableNames() const {
  if (!isDatabase())
    throw DatabaseError(QStringLiteral("'%1' is not a database folder").arg(folder_));
  SqlConnection conn(file(), SqlConnection::Mode::ReadOnly);
  return readTableNames(conn);
}

bool DatabaseFolder::hasTable(const QString& table) const {
  if (!isDatabase()) return false;
  SqlConnection conn(file(), SqlConnection::Mode::ReadOnly);
  return conn.scalar(QStringLiteral(
                         "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? "
                         "COLLATE NOCASE"),
                     {table})
             .toInt() > 0;
}

TableStructure DatabaseFolder::tableStructure(const QString& table) const {
  if (!isDatabase())
    throw DatabaseError(QStringLiteral("'%1' is not a database folder").arg(folder_));
  SqlConnection conn(file(), SqlConnection::Mode::ReadOnly);
  return readStructure(conn, table);
}

void DatabaseFolder::createTable(const TableStructure& s) {
  // mkpath also succeeds when the folder already exists, and the ReadWriteCreate connection then
  // creates the file if it is missing.
  if (!QDir().mkpath(folder_))
    throw DatabaseError(QStringLiteral("Cannot create folder '%1'").arg(folder_));
  SqlConnection conn(file(), SqlConnection::Mode::ReadWriteCreate);
  // BEGIN IMMEDIATE takes the write lock at once, so the table and its indexes appear together, or
  // not at all after the rollback; the error is then rethrown.
  conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
  try {
    conn.exec(createTableSql(s));
    for (const QString& sql : createIndexSql(s)) conn.exec(sql);
    conn.exec(QStringLiteral("COMMIT"));
  } catch (...) {
    conn.exec(QStringLiteral("ROLLBACK"));
    throw;
  }
}

void DatabaseFolder::dropTable(const QString& table) {
  SqlConnection conn(file(), SqlConnection::Mode::ReadWrite);
  // IF EXISTS makes a missing table no error. The connection opens without creating the file.
  conn.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(table)));
}

// Fields come from the target's list and are kept only when the source has one of the same name
// without regard to case; source fields the target lacks are ignored. Both structures are read
// first, so a missing table on either side throws before any write, and with no field in common
// nothing is opened and 0 is returned.
int DatabaseFolder::copyRows(const DatabaseFolder& source, const QString& table,
                             const QString& sourceTable) {
  const QString srcName = sourceTable.isEmpty() ? table : sourceTable;
  const TableStructure target = tableStructure(table);
  const TableStructure src = source.tableStructure(srcName);
  QStringList to, from;
  for (const FieldDef& f : target.fields) {
    if (const FieldDef* g = src.field(f.name)) {
      to << quoteIdent(f.name);
      from << quoteIdent(g->name);
    }
  }
  if (to.isEmpty()) return 0;
  SqlConnection conn(file(), SqlConnection::Mode::ReadWrite);
  // The source path is bound, never spliced into the statement.
  conn.execute(QStringLiteral("ATTACH DATABASE ? AS src"), {source.file()});
  int n = 0;
  try {
    n = conn.execute(
        QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM src.%4")
            .arg(quoteIdent(target.name), to.join(", "), from.join(", "), quoteIdent(src.name)));
  } catch (...) {
    // The source is detached on failure as on success, and the error is then rethrown.
    conn.exec(QStringLiteral("DETACH DATABASE src"));
    throw;
  }
  conn.exec(QStringLiteral("DETACH DATABASE src"));
  return n;
}

void DatabaseFolder::restructureTable(const TableStructure& target) {
  // Wraps the in-transaction version in BEGIN IMMEDIATE and COMMIT, rolling back and rethrowing on
  // any failure.
  SqlConnection conn(file(), SqlConnection::Mode::ReadWrite);
  conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
  try {
    restructureTable(conn, target);
    conn.exec(QStringLiteral("COMMIT"));
  } catch (...) {
    conn.exec(QStringLiteral("ROLLBACK"));
    throw;
  }
}

// Reads the current structure and AutoInc counter, builds the target under a temporary name, and
// copies the same-named fields. It then drops the old table, renames the new one, adds the indexes
// and raises the counter. The counter is read first because dropping the table removes its
// sqlite_sequence row.
void DatabaseFolder::restructureTable(SqlConnection& conn, const TableStructure& target) {
  const TableStructure old = readStructure(conn, target.name);
  const QVariant seq = sequenceOf(conn, old.name);
  TableStructure temp = target;
  temp.name = target.name + QStringLiteral("__restructure");
  // The indexes are made only after the rename: the old table's indexes keep their names until it
  // is dropped, and unnamed ones are named after the final table name.
  temp.indexes.clear();
  QStringList to, from;
  for (const FieldDef& f : target.fields) {
    if (const FieldDef* g = old.field(f.name)) {
      to << quoteIdent(f.name);
      from << quoteIdent(g->name);
    }
  }
  // A table already holding the temporary name is dropped first, so the CREATE cannot fail on it.
  conn.exec(QStringLiteral("DROP TABLE IF EXISTS main.%1").arg(quoteIdent(temp.name)));
  conn.exec(createTableSql(temp));
  // With no field in common, the rebuilt table starts empty.
  if (!to.isEmpty())
    conn.exec(
        QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM main.%4")
            .arg(quoteIdent(temp.name), to.join(", "), from.join(", "), quoteIdent(old.name)));
  conn.exec(QStringLiteral("DROP TABLE main.%1").arg(quoteIdent(old.name)));
  conn.exec(QStringLiteral("ALTER TABLE main.%1 RENAME TO %2")
                .arg(quoteIdent(temp.name), quoteIdent(target.name)));
  for (const QString& sql : createIndexSql(target)) conn.exec(sql);
  keepSequenceAtLeast(conn, target, seq);
}

QVariant DatabaseFolder::sequenceOf(SqlConnection& conn, const QString& table) {
  const bool hasSequences =
      conn.scalar(QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' "
                                 "AND name = 'sqlite_sequence'"))
          .toInt() > 0;
  // sqlite_sequence exists only after some AUTOINCREMENT table was created, so its presence is
  // tested first, and an invalid value is returned without it.
  if (!hasSequences) return {};
  return conn.scalar(
      QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE name = ? COLLATE NOCASE"),
      {table});
}

void DatabaseFolder::keepSequenceAtLeast(SqlConnection& conn, const TableStructure& table,
                                         const QVariant& seq) {
  const bool autoInc = std::any_of(table.fields.begin(), table.fields.end(),
                                   [](const FieldDef& f) { return f.type == FieldType::AutoInc; });
  // Nothing is done for a table without an AutoInc field, or when no counter was found (invalid or
  // null).
  if (!autoInc || !seq.isValid() || seq.isNull()) return;
  // Creating the AutoInc table made sqlite_sequence; the row appears with the first insert.
  if (conn.execute(QStringLiteral("UPDATE main.sqlite_sequence SET seq = max(seq, ?) "
                                  "WHERE name = ? COLLATE NOCASE"),
                   {seq, table.name}) == 0)
    conn.execute(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"),
                 {table.name, seq});
}

void DatabaseFolder::pack() {
  if (!isDatabase())
    throw DatabaseError(QStringLiteral("'%1' is not a database folder").arg(folder_));
  // VACUUM rebuilds the whole file, so it needs an existing database, checked above.
  SqlConnection conn(file(), SqlConnection::Mode::ReadWrite);
  conn.exec(QStringLiteral("VACUUM"));
}

int DatabaseFolder::stopEngine(const QString& folder) {
  const QString c = canonical(folder);
  int n = 0;
  for (Database* db : Database::allHandles()) {
    // Folders are compared in canonical form, so different spellings of the same folder match;
    // only open handles are closed and counted.
    if (db->isOpen() && canonical(db->folder()) == c) {
      db->close();
      ++n;
    }
  }
  return n;
}

}  // namespace quarnel
