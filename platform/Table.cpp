#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <sqlite3.h>

#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

// Brings a value read from SQLite into the representation of the field's type. A value that
// does not fit the type (text in a number or yes/no column, a fraction in an integer column, a
// date that is no date) is kept as it was stored: reading it as the field's type then fails
// with a message naming the table, the field and the row, where it would otherwise read as 0
// or False without a word.
QVariant fromStorage(FieldType type, const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  const int stored = v.typeId();
  switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
      if (stored == QMetaType::LongLong) return v;
      if (stored == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == std::trunc(d) && std::fabs(d) < 9.2e18) return QVariant(static_cast<qint64>(d));
      }
      return v;
    case FieldType::Float:
    case FieldType::Currency:
      if (stored == QMetaType::Double) return v;
      if (stored == QMetaType::LongLong) return QVariant(v.toDouble());
      return v;
    case FieldType::Boolean:
      if (stored == QMetaType::LongLong || stored == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == 0 || d == 1) return QVariant(d == 1);
      } else if (stored == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == "true" || s == "t" || s == "1") return QVariant(true);
        if (s == "false" || s == "f" || s == "0") return QVariant(false);
      }
      return v;
    case FieldType::Date: {
      const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
      return d.isValid() ? QVariant(d) : v;
    }
    case FieldType::DateTime: {
      QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
      if (!t.isValid()) t = QDateTime::fromString(v.toString(), Qt::ISODate);
      if (!t.isValid()) {
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (d.isValid()) t = QDateTime(d, QTime(0, 0));
      }
      return t.isValid() ? QVariant(t) : v;
    }
    case FieldType::String:
    case FieldType::Memo: return QVariant(v.toString());
    case FieldType::Blob: return QVariant(v.toByteArray());
  }
  return {};
}

// fromStorage in place, leaving alone the values already in the field's representation (most of
// a query's values). Values: RowValues, or the row a RowPacker reads.
template <typename Values>
void toStorage(FieldType type, Values& values, size_t i) {
  switch (values.kind(i)) {
    case RowValues::Null: return;
    case RowValues::Integer:
      if (type == FieldType::Integer || type == FieldType::AutoInc) return;
      break;
    case RowValues::Float:
      if (type == FieldType::Float || type == FieldType::Currency) return;
      break;
    case RowValues::Text:
      if (isTextType(type)) return;
      break;
    default: break;
  }
  const QVariant v = values.get(i);
  if (type == FieldType::Blob && v.typeId() == QMetaType::QByteArray) return;
  values.set(i, fromStorage(type, v));
}

bool sameValue(const QVariant& a, const QVariant& b) {
  const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
  if (an || bn) return an == bn;
  // The types fields hold, compared as QVariant compares them, without its generic path: a post
  // compares every stored value of the row.
  if (a.typeId() == b.typeId()) {
    switch (a.typeId()) {
      case QMetaType::Double:
        return *static_cast<const double*>(a.constData()) ==
               *static_cast<const double*>(b.constData());
      case QMetaType::LongLong:
        return *static_cast<const qint64*>(a.constData()) ==
               *static_cast<const qint64*>(b.constData());
      case QMetaType::Bool:
        return *static_cast<const bool*>(a.constData()) == *static_cast<const bool*>(b.constData());
      case QMetaType::QString:
        return *static_cast<const QString*>(a.constData()) ==
               *static_cast<const QString*>(b.constData());
      default: break;
    }
  }
  return a == b;
}

// sameValue of two held values, read in place where they are of one kind: a post compares every
// stored value of the row.
bool sameHeld(const RowValues& a, const RowValues& b, size_t i) {
  const RowValues::Kind k = a.kind(i);
  if (k == b.kind(i)) {
    switch (k) {
      case RowValues::Null: return true;
      case RowValues::Integer:
      case RowValues::Bool: return a.integer(i) == b.integer(i);
      case RowValues::Float: return a.fraction(i) == b.fraction(i);
      case RowValues::Text: return a.text(i) == b.text(i);
      default: break;
    }
  }
  return sameValue(a.get(i), b.get(i));
}

void bindHeld(SqlStatement& st, int pos, const RowValues& values, size_t i) {
  switch (values.kind(i)) {
    case RowValues::Integer: st.bind(pos, values.integer(i)); return;
    case RowValues::Float: st.bind(pos, values.fraction(i)); return;
    default: st.bind(pos, values.get(i));
  }
}

// A value of a row read from SQLite as SQLite holds it (the result's columns of a query).
template <typename Values>
void setStored(Values& values, size_t i, sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: values.setInteger(i, sqlite3_value_int64(v)); return;
    case SQLITE_FLOAT: values.setFraction(i, sqlite3_value_double(v)); return;
    case SQLITE_TEXT:
      values.setUtf8(i, reinterpret_cast<const char*>(sqlite3_value_text(v)),
                     sqlite3_value_bytes(v));
      return;
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
      values.set(i, QVariant(QByteArray(bytes, sqlite3_value_bytes(v))));
      return;
    }
    default: values.setNull(i);
  }
}

// QString::toLower, without its full Unicode pass for names of ASCII characters: every run of a
// query lowers each of its column names.
QString lowered(const QString& name) {
  QString out = name;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const char16_t c = out[i].unicode();
    if (c >= 0x80) return name.toLower();
    if (c >= u'A' && c <= u'Z') out[i] = QChar(static_cast<char16_t>(c + 32));
  }
  return out;
}

Database& requireDb(Database* db, const QString& name) {
  if (!db) throw DatasetError(QStringLiteral("%1: No database assigned").arg(name));
  return *db;
}

}  // namespace

// --- Table -----------------------------------------------------------------------------------

Table::Table(const QString& name, Database* db, const QString& tableName)
    : Dataset(name), table_(tableName) {
  setDatabase(db);
}

void Table::setTableName(const QString& t) {
  if (active())
    throw DatasetError(
        QStringLiteral("%1: Cannot change the table of an open dataset").arg(name()));
  table_ = t;
}

QString Table::sourceName() const { return QStringLiteral("Table ") + table_; }

bool Table::readsTable(const QString& table) const {
  return table_.compare(table, Qt::CaseInsensitive) == 0;
}

bool Table::canModify() const { return !readOnly() && !(database() && database()->readOnly()); }

bool Table::exists() const {
  Database& db = requireDb(database(), name());
  return db.connection()
             .scalar(QStringLiteral(
                         "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? "
                         "COLLATE NOCASE"),
                     {table_})
             .toInt() > 0;
}

void Table::createTable(const std::vector<FieldDef>& fields, const QStringList& key) {
  Database& db = requireDb(database(), name());
  TableStructure s;
  s.name = table_;
  for (const FieldDef& f : fields)
    if (f.kind == FieldKind::Data) s.fields << f;
  s.primaryKey = key;
  db.connection().exec(createTableSql(s));
}

std::optional<quint64> Table::sourceChanges() {
  Database* db = database();
  if (!db || !db->isOpen()) return std::nullopt;
  return db->connection().tableChanges(table_);
}

qint64 Table::othersVersion() {
  Database* db = database();
  return db && db->isOpen() ? db->connection().dataVersion() : 0;
}

void Table::emptyTable() {
  Database& db = requireDb(database(), name());
  if (active()) checkBrowseMode();
  db.connection().exec(QStringLiteral("DELETE FROM %1").arg(quoteIdent(table_)));
  if (active()) reloadRows(false);
}

std::vector<FieldDef> Table::loadFieldDefs() {
  Database& db = requireDb(database(), name());
  if (table_.isEmpty()) throw DatasetError(QStringLiteral("%1: No table name").arg(name()));
  const TableStructure& s = db.tableStructure(table_);
  table_ = s.name;
  keyFields_ = s.primaryKey;
  return std::vector<FieldDef>(s.fields.begin(), s.fields.end());
}

int Table::Statements::Kept::in(SqlConnection& c, const QString& text) {
  if (connection != c.serial()) {
    slot = c.statementSlot(text);
    connection = c.serial();
  }
  return slot;
}

Table::Statements& Table::statements() {
  if (sql_.layout != layoutVersion() || sql_.table != table_) {
    sql_ = {};
    sql_.layout = layoutVersion();
    sql_.table = table_;
    sql_.quotedTable = quoteIdent(table_);
    QStringList cols{QStringLiteral("rowid")};
    for (int i : storedFieldIndexes()) {
      sql_.quoted.push_back(quoteIdent(field(i).fieldName()));
      sql_.types.push_back(field(i).dataType());
      cols << sql_.quoted.back();
    }
    sql_.select = cols.join(QStringLiteral(", "));
  }
  return sql_;
}

namespace {

// The stored values of the statement's row (rowid, then one column a slot) as fromStorage gives
// them. Values: RowValues, or the row a RowPacker reads.
template <typename Values>
void readValues(SqlStatement& st, const std::vector<FieldType>& types, Values& values) {
  sqlite3_stmt* h = st.handle();
  for (size_t i = 0; i < types.size(); ++i) {
    const int col = static_cast<int>(i) + 1;
    const FieldType type = types[i];
    // Values that fit their field, as fromStorage would give them, are read without going
    // through a variant: every load of rows passes here, value by value. The column's value is
    // taken once (unprotected, which a connection of one thread reads like any other).
    sqlite3_value* v = sqlite3_column_value(h, col);
    const bool whole = type == FieldType::Integer || type == FieldType::AutoInc;
    const bool fraction = type == FieldType::Float || type == FieldType::Currency;
    switch (sqlite3_value_type(v)) {
      case SQLITE_NULL: continue;
      case SQLITE_INTEGER: {
        const qint64 n = sqlite3_value_int64(v);
        if (whole) {
          values.setInteger(i, n);
          continue;
        }
        if (fraction) {
          values.setFraction(i, static_cast<double>(n));
          continue;
        }
        if (type == FieldType::Boolean) {
          if (n == 0 || n == 1)
            values.setBool(i, n == 1);
          else
            values.setInteger(i, n);
          continue;
        }
        break;
      }
      case SQLITE_FLOAT:
        if (fraction) {
          values.setFraction(i, sqlite3_value_double(v));
          continue;
        }
        break;
      case SQLITE_TEXT:
        if (isTextType(type)) {
          values.setUtf8(i, reinterpret_cast<const char*>(sqlite3_value_text(v)),
                         sqlite3_value_bytes(v));
          continue;
        }
        break;
      default: break;
    }
    values.set(i, fromStorage(type, st.column(col)));
  }
}

}  // namespace

Dataset::RowPtr Table::readRow(SqlStatement& st) {
  RowPtr r = newRow();
  r->rowid = sqlite3_column_int64(st.handle(), 0);
  readValues(st, statements().types, r->values);
  return r;
}

std::vector<Dataset::RowPtr> Table::loadRows(const QStringList& linkFields,
                                             const QVariantList& linkValues) {
  Database& db = requireDb(database(), name());
  for (int i = 0; i < linkFields.size(); ++i)
    if (i >= linkValues.size() || !linkValues[i].isValid() || linkValues[i].isNull()) return {};
  Statements& sql = statements();
  if (sql.rows.isEmpty() || sql.rowsLink != linkFields) {
    QString text = QStringLiteral("SELECT %1 FROM %2").arg(sql.select, quoteIdent(table_));
    if (!linkFields.isEmpty()) {
      QStringList conds;
      for (const QString& f : linkFields) conds << quoteIdent(f) + QStringLiteral(" = ?");
      text += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    }
    sql.rows = text + QStringLiteral(" ORDER BY rowid");
    sql.rowsLink = linkFields;
    sql.rowsKept = {};
  }
  SqlStatement st(db.connection(), sql.rowsKept.in(db.connection(), sql.rows));
  for (int i = 0; i < linkFields.size(); ++i) st.bind(i + 1, linkValues[i]);
  const std::vector<FieldType>& types = sql.types;
  RowsRead rows(types.size());
  while (st.step()) readValues(st, types, rows.add(sqlite3_column_int64(st.handle(), 0)));
  return rows.take();
}

Dataset::RowPtr Table::loadRow(qint64 rowid) {
  Database& db = requireDb(database(), name());
  Statements& sql = statements();
  if (sql.row.isEmpty())
    sql.row =
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(sql.select, quoteIdent(table_));
  SqlStatement st(db.connection(), sql.rowKept.in(db.connection(), sql.row));
  st.bind(1, rowid);
  if (!st.step()) return nullptr;
  return readRow(st);
}

namespace {

// Where `v`, of a field of `type`, written into a column of the affinity the type's name gives,
// reads back in a form known here: `v` becomes that form. The forms are SQLite's: no NaN (it
// stores null), no negative zero (a whole number, it is stored as the integer 0), text as its
// UTF-8 gives it back.
bool readsBackAs(FieldType type, QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    v = QVariant();
    return true;
  }
  switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer: return v.typeId() == QMetaType::LongLong;
    case FieldType::Float:
    case FieldType::Currency: {
      if (v.typeId() != QMetaType::Double) return false;
      const double d = *static_cast<const double*>(v.constData());
      if (std::isnan(d))
        v = QVariant();
      else if (d == 0)
        v = QVariant(0.0);
      return true;
    }
    case FieldType::Boolean: return v.typeId() == QMetaType::Bool;
    case FieldType::String:
    case FieldType::Memo: {
      if (v.typeId() != QMetaType::QString) return false;
      const QString& text = *static_cast<const QString*>(v.constData());
      if (text.isEmpty()) {
        v = QVariant(QString::fromUtf8("", 0));
        return true;
      }
      return text.isValidUtf16() && !text.contains(QChar(0));
    }
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Blob: return false;
  }
  return false;
}

}  // namespace

Dataset::RowPtr Table::rowAsUpdated(const Row& before, const RowPtr& after) {
  Database* db = database();
  try {
    if (!db || !db->isOpen() || !db->tableStructure(table_).storesAsWritten) return nullptr;
  } catch (const std::exception&) {
    return nullptr;  // read back instead, which tells what is wrong
  }
  const std::vector<FieldType>& types = statements().types;
  RowValues& values = after->values;
  if (updated_.row != &before || values.size() != types.size() ||
      before.values.size() != types.size())
    return nullptr;
  const std::vector<size_t> wrote = std::exchange(updated_, {}).written;
  // The values written, in the forms they read back in; every other value is the one loaded.
  std::vector<QVariant> written;
  written.reserve(wrote.size());
  for (size_t i : wrote) {
    written.push_back(values.get(i));
    if (!readsBackAs(types[i], written.back())) return nullptr;
  }
  values = before.values;
  for (size_t k = 0; k < wrote.size(); ++k) values.set(wrote[k], written[k]);
  after->rowid = before.rowid;
  // As a row read: calculated values are made again when read, and until then hold nothing.
  after->calc.reset();
  after->inserted = false;
  return after;
}

qint64 Table::storeInsert(const Row& row) {
  Database& db = requireDb(database(), name());
  if (db.readOnly())
    throw DatasetError(QStringLiteral("%1: Cannot modify a read-only database").arg(name()));
  Statements& sql = statements();
  if (sql.insert.isEmpty()) {
    QStringList cols, marks;
    for (size_t i = 0; i < sql.types.size(); ++i) {
      if (sql.types[i] == FieldType::AutoInc) continue;
      cols << sql.quoted[i];
      marks << QStringLiteral("?");
      sql.inserted.push_back(i);
    }
    sql.insert = cols.isEmpty()
                     ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table_))
                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(quoteIdent(table_), cols.join(", "), marks.join(", "));
  }
  SqlConnection& c = db.connection();
  {
    SqlStatement st(c, sql.insertKept.in(c, sql.insert));
    // A parameter not bound is null (a statement comes back from its slot with none bound): a
    // new row leaves most fields empty.
    for (size_t k = 0; k < sql.inserted.size(); ++k)
      if (!row.values.isNull(sql.inserted[k]))
        bindHeld(st, static_cast<int>(k) + 1, row.values, sql.inserted[k]);
    while (st.step()) {
    }
  }
  return c.lastInsertRowId();
}

void Table::storeUpdate(const Row& before, const Row& after) {
  Database& db = requireDb(database(), name());
  updated_ = {&before, {}};
  std::vector<size_t>& changed = updated_.written;
  for (size_t i = 0; i < storedFieldIndexes().size(); ++i)
    if (!sameHeld(before.values, after.values, i)) changed.push_back(i);
  if (changed.empty()) return;
  if (db.readOnly())
    throw DatasetError(QStringLiteral("%1: Cannot modify a read-only database").arg(name()));
  Statements& sql = statements();
  auto text = sql.updates.find(changed);
  if (text == sql.updates.end()) {
    constexpr size_t kMaxUpdateTexts = 64;
    if (sql.updates.size() >= kMaxUpdateTexts) sql.updates.clear();
    QString t = QStringLiteral("UPDATE ") + sql.quotedTable + QStringLiteral(" SET ");
    for (size_t k = 0; k < changed.size(); ++k) {
      if (k) t += QStringLiteral(", ");
      t += sql.quoted[changed[k]] + QStringLiteral(" = ?");
    }
    t += QStringLiteral(" WHERE rowid = ?");
    text = sql.updates.emplace(changed, std::move(t)).first;
  }
  SqlConnection& c = db.connection();
  {
    SqlStatement st(c, text->second);
    int pos = 0;
    for (size_t i : changed) bindHeld(st, ++pos, after.values, i);
    st.bind(++pos, before.rowid);
    while (st.step()) {
    }
  }
  if (c.changes() != 1)
    throw DatasetError(
        QStringLiteral("%1: Record not found or changed by another user").arg(name()));
}

void Table::storeDelete(const Row& row) {
  Database& db = requireDb(database(), name());
  if (db.readOnly())
    throw DatasetError(QStringLiteral("%1: Cannot modify a read-only database").arg(name()));
  // A row another cursor already deleted is simply gone.
  db.connection().execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(table_)),
                          {row.rowid});
}

// --- Query -----------------------------------------------------------------------------------

Query::Query(const QString& name, Database* db) : Dataset(name) {
  setDatabase(db);
  setReadOnly(true);
}

void Query::setSql(const QString& sql) {
  close();
  sql_ = sql;
  readsFor_.clear();
  reads_.reset();
  readsKnown_ = false;
  typedColumns_ = false;
  bound_ = {};
}

void Query::loadSqlFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    throw DatasetError(QStringLiteral("Cannot read SQL file '%1': %2").arg(path, f.errorString()));
  setSql(QString::fromUtf8(f.readAll()));
}

void Query::setParamSource(Dataset* source) { setMaster(source, {}, {}); }

void Query::setParam(const QString& name, const QVariant& value) {
  QString n = name;
  if (n.startsWith(QLatin1Char(':'))) n.remove(0, 1);
  params_.insert(n.toLower(), value);
}

QStringList Query::paramNames() const {
  QStringList out;
  static const QRegularExpression re(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
  auto it = re.globalMatch(sql_);
  while (it.hasNext()) {
    const QString n = it.next().captured(1);
    if (!out.contains(n, Qt::CaseInsensitive)) out << n;
  }
  return out;
}

QVariantList Query::paramValues(const QStringList& names) const {
  QVariantList values;
  for (const QString& n : names) {
    QVariant v;
    const auto it = params_.constFind(n.toLower());
    if (it != params_.constEnd())
      v = *it;
    else if (master() && master()->active())
      if (Field* f = master()->findField(n)) v = f->value();
    values << v;
  }
  return values;
}

bool Query::readsTable(const QString& table) const {
  if (!reads_) return true;
  return std::any_of(reads_->begin(), reads_->end(), [&table](const std::string& t) {
    return table.compare(QLatin1StringView(t.data(), static_cast<qsizetype>(t.size())),
                         Qt::CaseInsensitive) == 0;
  });
}

quint64 Query::sourceChangesNow(SqlConnection& c) const {
  return reads_ ? c.tablesChanges(*reads_) : c.anyChanges();
}

void Query::masterMoved() {
  Database* db = database();
  if (!lastRun_.valid || !db || !db->isOpen()) {
    reloadRows(true);
    return;
  }
  const QVariantList now = paramValues(lastRun_.names);
  const quint64 changes = sourceChangesNow(db->connection());
  const qint64 others = db->connection().dataVersion();
  // Rows not read yet are read for the parameters' values now, unless rows kept stand in. Rows
  // of a text whose tables are not known for certain are never kept.
  bool same =
      readsKnown_ && !rowsDeferred() && changes == lastRun_.changes && others == lastRun_.others;
  for (qsizetype i = 0; same && i < now.size(); ++i)
    same = now[i].typeId() == lastRun_.values[i].typeId() && now[i] == lastRun_.values[i];
  if (!same && readsKnown_ && !lastRun_.names.isEmpty()) {
    // Rows of an earlier run with these parameter values stand in, as a table's details do.
    keepLoad({true, lastRun_.values, lastRun_.changes, lastRun_.others}, changes, others);
    if (takeEarlierLoad(now, changes, others)) {
      lastRun_.values = now;
      lastRun_.changes = changes;
      lastRun_.others = others;
      reloadRows(true, true);
      return;
    }
  }
  reloadRows(true, same);
}

bool Query::rowsMayBeStale() {
  Database* db = database();
  if (!lastRun_.valid || !readsKnown_ || !db || !db->isOpen()) return true;
  SqlConnection& c = db->connection();
  return sourceChangesNow(c) != lastRun_.changes || c.dataVersion() != lastRun_.others;
}

void Query::forgetLoads() {
  Dataset::forgetLoads();
  lastRun_ = {};
}

namespace {

// Whether the text after a statement's first one holds another statement (blanks and comments
// are none).
bool holdsAnother(sqlite3* db, const char* tail) {
  if (!tail || QByteArray(tail).trimmed().isEmpty()) return false;
  sqlite3_stmt* next = nullptr;
  const bool another = sqlite3_prepare_v2(db, tail, -1, &next, nullptr) != SQLITE_OK || next;
  sqlite3_finalize(next);
  return another;
}

}  // namespace

bool Query::takeColumns(sqlite3_stmt* st) {
  const int n = sqlite3_column_count(st);
  // The columns' fields follow from their names and declared types alone: while the statement
  // gives the same ones as at the last run, they are taken as made then.
  bool sameColumns = described_.names.size() == static_cast<size_t>(n);
  for (int c = 0; sameColumns && c < n; ++c) {
    const char* name = sqlite3_column_name(st, c);
    const char* decl = sqlite3_column_decltype(st, c);
    const auto i = static_cast<size_t>(c);
    sameColumns =
        name && described_.names[i] == name &&
        (decl ? described_.declared[i] && described_.types[i] == decl : !described_.declared[i]);
  }
  if (sameColumns) return false;
  described_ = {};
  described_.cols.resize(static_cast<size_t>(n));
  described_.typed.resize(static_cast<size_t>(n), false);
  QSet<QString> seen;
  for (int c = 0; c < n; ++c) {
    FieldDef& d = described_.cols[static_cast<size_t>(c)];
    const char* name = sqlite3_column_name(st, c);
    const char* decl = sqlite3_column_decltype(st, c);
    const QString base = QString::fromUtf8(name);
    QString nm = base;
    QString key = lowered(nm);
    for (int k = 1; seen.contains(key); ++k) {
      nm = base + QStringLiteral("_%1").arg(k);
      key = lowered(nm);
    }
    seen.insert(key);
    d.name = nm;
    described_.typed[static_cast<size_t>(c)] =
        parseSqlDeclType(decl ? QString::fromUtf8(decl) : QString(), &d.type, &d.size);
    described_.names.emplace_back(name ? name : "");
    described_.types.emplace_back(decl ? decl : "");
    described_.declared.push_back(decl != nullptr);
  }
  return true;
}

void Query::noteTablesRead(SqlConnection& c) {
  if (readsFor_ == sql_) return;
  reads_ = c.tablesRead(sql_);
  readsKnown_ = reads_.has_value();
  if (reads_ && reads_->empty()) reads_.reset();
  readsFor_ = sql_;
}

bool Query::describe() {
  Database& db = requireDb(database(), name());
  if (sql_.trimmed().isEmpty()) return false;
  // Prepared anew: a statement kept from before a change of the schema would tell the columns
  // it had then until its first step.
  const QByteArray text = sql_.toUtf8();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  sqlite3* handle = db.connection().handle();
  const int rc =
      sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &raw, &tail);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, &sqlite3_finalize);
  // Whatever would fail or is not a plain reading of typed columns runs as it always did.
  if (rc != SQLITE_OK || !st || !sqlite3_stmt_readonly(st.get()) || holdsAnother(handle, tail))
    return false;
  for (int c = 0; c < sqlite3_column_count(st.get()); ++c)
    if (!sqlite3_column_decltype(st.get(), c)) return false;
  takeColumns(st.get());
  if (std::find(described_.typed.begin(), described_.typed.end(), false) != described_.typed.end())
    return false;
  paramNames_.clear();
  for (int i = 1; i <= sqlite3_bind_parameter_count(st.get()); ++i)
    if (const char* n = sqlite3_bind_parameter_name(st.get(), i); n && *n)
      paramNames_ << QString::fromUtf8(n + 1);
  columns_ = described_.cols;
  noteTablesRead(db.connection());
  // A key column of a query is an ordinary number: it is never assigned here.
  for (FieldDef& d : columns_)
    if (d.type == FieldType::AutoInc) d.type = FieldType::Integer;
  return true;
}

bool Query::deferLoad() {
  if (ran_ || !typedColumns_) return false;
  // The parameters' values of this moment are the ones the rows will be read for.
  bound_ = {true, paramNames_, paramValues(paramNames_)};
  return true;
}

void Query::run() {
  Database& db = requireDb(database(), name());
  lastRun_ = {};
  const Bound bound = std::exchange(bound_, {});
  if (sql_.trimmed().isEmpty())
    throw DatasetError(QStringLiteral("%1: No SQL statement").arg(name()));
  SqlStatement st(db.connection(), sql_);
  // SQL texts are read from files: a query only ever reads, and runs one statement.
  if (!st.singleStatement())
    throw DatasetError(
        QStringLiteral("%1: the SQL text holds more than one statement").arg(name()));
  if (!st.readOnly())
    throw DatasetError(QStringLiteral("%1: the SQL text would change the database").arg(name()));
  LastRun last;
  noteTablesRead(db.connection());
  last.changes = sourceChangesNow(db.connection());
  last.others = db.connection().dataVersion();
  for (int i = 1; i <= st.parameterCount(); ++i) {
    QString pn = st.parameterName(i);
    if (pn.isEmpty()) continue;
    pn.remove(0, 1);
    // Rows left to be read are read for the parameters' values noted then.
    const qsizetype at = bound.noted ? bound.names.indexOf(pn) : -1;
    const QVariant v = at >= 0 ? bound.values[at] : paramValues({pn}).constFirst();
    st.bind(i, v);
    last.names << pn;
    last.values << v;
  }
  // A statement kept prepared from before a change of the schema is prepared again at its first
  // step: its columns are read after it.
  const bool firstRow = st.step();
  const int n = st.columnCount();
  takeColumns(st.handle());
  std::vector<FieldDef> cols = described_.cols;
  std::vector<bool> typed = described_.typed;
  std::vector<RowPtr> rows;
  qint64 id = 0;
  if (std::find(typed.begin(), typed.end(), false) == typed.end()) {
    // Every column declares its type: each row takes its fields' representation as it is read,
    // into the rows of the load.
    for (FieldDef& d : cols)
      if (d.type == FieldType::AutoInc) d.type = FieldType::Integer;
    RowsRead read(static_cast<size_t>(n));
    for (bool row = firstRow; row; row = st.step()) {
      RowPacker& values = read.add(++id);
      for (int c = 0; c < n; ++c) {
        const auto i = static_cast<size_t>(c);
        setStored(values, i, sqlite3_column_value(st.handle(), c));
        toStorage(cols[i].type, values, i);
      }
    }
    rows = read.take();
  } else {
    // Each row is read once into the row the dataset will hold, in column order; its values take
    // their fields' representation when every row is read (a column's type may still change).
    std::vector<bool> guessed(static_cast<size_t>(n), false);
    for (bool row = firstRow; row; row = st.step()) {
      RowPtr r = std::make_shared<Row>();
      r->rowid = ++id;
      r->values = RowValues(static_cast<size_t>(n));
      for (int c = 0; c < n; ++c) {
        const auto i = static_cast<size_t>(c);
        setStored(r->values, i, sqlite3_column_value(st.handle(), c));
        const RowValues::Kind kind = r->values.kind(i);
        FieldDef& d = cols[i];
        // An expression typed by its first value as whole numbers that yields a fraction later
        // holds numbers with fractions.
        if (guessed[i] && d.type == FieldType::Integer && kind == RowValues::Float)
          d.type = FieldType::Float;
        if (!typed[i] && kind != RowValues::Null) {
          guessed[i] = true;
          switch (kind) {
            case RowValues::Integer: d.type = FieldType::Integer; break;
            case RowValues::Float: d.type = FieldType::Float; break;
            case RowValues::Other: d.type = FieldType::Blob; break;
            default: d.type = FieldType::String; d.size = 255;
          }
          typed[i] = true;
        }
      }
      rows.push_back(std::move(r));
    }
    for (int c = 0; c < n; ++c) {
      if (!typed[static_cast<size_t>(c)]) {
        cols[static_cast<size_t>(c)].type = FieldType::String;
        cols[static_cast<size_t>(c)].size = 255;
      }
      // A key column of a query is an ordinary number: it is never assigned here.
      if (cols[static_cast<size_t>(c)].type == FieldType::AutoInc)
        cols[static_cast<size_t>(c)].type = FieldType::Integer;
    }
    for (const RowPtr& r : rows)
      for (int c = 0; c < n; ++c)
        toStorage(cols[static_cast<size_t>(c)].type, r->values, static_cast<size_t>(c));
  }
  typedColumns_ =
      std::find(described_.typed.begin(), described_.typed.end(), false) == described_.typed.end();
  paramNames_ = last.names;
  columns_ = std::move(cols);
  result_ = std::move(rows);
  ran_ = true;
  last.valid = true;
  lastRun_ = std::move(last);
}

std::vector<FieldDef> Query::loadFieldDefs() {
  // Columns that all declare their types tell the fields without a row read: the rows are read
  // when first needed (deferLoad).
  ran_ = false;
  typedColumns_ = describe();
  if (!typedColumns_) run();
  return columns_;
}

std::vector<Dataset::RowPtr> Query::loadRows(const QStringList&, const QVariantList&) {
  if (!ran_) run();
  ran_ = false;
  // Stored fields take their result column by name: a declared calculated field may shadow
  // a column, which then has no slot.
  std::vector<int> source;
  for (int i : storedFieldIndexes()) {
    // Column names are unique without regard to case: the column in the field's own place,
    // named alike, is the one (the usual case, found without a search).
    const auto own = static_cast<size_t>(source.size());
    if (own < columns_.size() && columns_[own].name == field(i).fieldName()) {
      source.push_back(static_cast<int>(own));
      continue;
    }
    int col = -1;
    for (size_t c = 0; c < columns_.size() && col < 0; ++c)
      if (columns_[c].name.compare(field(i).fieldName(), Qt::CaseInsensitive) == 0)
        col = static_cast<int>(c);
    source.push_back(col);
  }
  bool inPlace = source.size() == columns_.size();
  for (size_t i = 0; inPlace && i < source.size(); ++i) inPlace = source[i] == static_cast<int>(i);
  std::vector<RowPtr> rows;
  rows.reserve(result_.size());
  for (RowPtr& r : result_) {
    // Every column is a field in its own place (the usual case): the row read is the row held.
    if (inPlace) {
      rows.push_back(std::move(r));
      continue;
    }
    RowPtr full = newRow();
    full->rowid = r->rowid;
    for (size_t i = 0; i < full->values.size() && i < source.size(); ++i)
      if (source[i] >= 0 && static_cast<size_t>(source[i]) < r->values.size())
        full->values.set(i, r->values.get(static_cast<size_t>(source[i])));
    rows.push_back(full);
  }
  result_.clear();
  return rows;
}

Dataset::RowPtr Query::loadRow(qint64) { return nullptr; }
qint64 Query::storeInsert(const Row&) {
  throw DatasetError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(name()));
}
void Query::storeUpdate(const Row&, const Row&) {
  throw DatasetError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(name()));
}
void Query::storeDelete(const Row&) {
  throw DatasetError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(name()));
}

}  // namespace quarnel
