#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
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
// a query's values).
void toStorage(FieldType type, QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::LongLong:
      if (type == FieldType::Integer || type == FieldType::AutoInc) return;
      break;
    case QMetaType::Double:
      if (type == FieldType::Float || type == FieldType::Currency) return;
      break;
    case QMetaType::QString:
      if (type == FieldType::String || type == FieldType::Memo) return;
      break;
    case QMetaType::QByteArray:
      if (type == FieldType::Blob) return;
      break;
    default:
      if (!v.isValid()) return;
  }
  v = fromStorage(type, v);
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

Dataset::RowPtr Table::readRow(SqlStatement& st) {
  RowPtr r = rowToFill();
  sqlite3_stmt* h = st.handle();
  r->rowid = sqlite3_column_int64(h, 0);
  const std::vector<FieldType>& types = statements().types;
  std::vector<QVariant>& values = r->values;
  for (size_t i = 0; i < types.size(); ++i) {
    const int col = static_cast<int>(i) + 1;
    const FieldType type = types[i];
    // Numbers that fit their field, as fromStorage would give them, read without going through
    // a variant first: every load of rows passes here, value by value.
    const bool whole = type == FieldType::Integer || type == FieldType::AutoInc;
    const bool fraction = type == FieldType::Float || type == FieldType::Currency;
    switch (sqlite3_column_type(h, col)) {
      case SQLITE_NULL: values.emplace_back(); continue;
      case SQLITE_INTEGER:
        if (whole) {
          values.emplace_back(static_cast<qint64>(sqlite3_column_int64(h, col)));
          continue;
        }
        if (fraction) {
          values.emplace_back(static_cast<double>(sqlite3_column_int64(h, col)));
          continue;
        }
        break;
      case SQLITE_FLOAT:
        if (fraction) {
          values.emplace_back(sqlite3_column_double(h, col));
          continue;
        }
        break;
      default: break;
    }
    values.push_back(fromStorage(type, st.column(col)));
  }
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
  std::vector<RowPtr> rows;
  while (st.step()) rows.push_back(readRow(st));
  return rows;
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
  std::vector<QVariant>& values = after->values;
  if (updated_.row != &before || values.size() != types.size() ||
      before.values.size() != types.size())
    return nullptr;
  const std::vector<size_t> wrote = std::exchange(updated_, {}).written;
  // The values written, in the forms they read back in; every other value is the one loaded.
  std::vector<QVariant> written;
  written.reserve(wrote.size());
  for (size_t i : wrote) {
    written.push_back(values[i]);
    if (!readsBackAs(types[i], written.back())) return nullptr;
  }
  values = before.values;
  for (size_t k = 0; k < wrote.size(); ++k) values[wrote[k]] = std::move(written[k]);
  after->rowid = before.rowid;
  // As a row read: calculated values are made again when read, and until then hold nothing.
  std::fill(after->calc.begin(), after->calc.end(), QVariant());
  after->calcGeneration = 0;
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
      if (const QVariant& v = row.values[sql.inserted[k]]; v.isValid())
        st.bind(static_cast<int>(k) + 1, v);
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
    if (!sameValue(before.values[i], after.values[i])) changed.push_back(i);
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
    for (size_t i : changed) st.bind(++pos, after.values[i]);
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
  bool same = changes == lastRun_.changes && others == lastRun_.others;
  for (qsizetype i = 0; same && i < now.size(); ++i)
    same = now[i].typeId() == lastRun_.values[i].typeId() && now[i] == lastRun_.values[i];
  if (!same && !lastRun_.names.isEmpty()) {
    // Rows of an earlier run with these parameter values stand in, as a table's details do.
    keepLoad({true, lastRun_.values, lastRun_.changes, lastRun_.others}, changes, others);
    if (takeEarlierLoad(now, changes, others)) {
      lastRun_.values = now;
      reloadRows(true, true);
      return;
    }
  }
  reloadRows(true, same);
}

bool Query::rowsMayBeStale() {
  Database* db = database();
  if (!lastRun_.valid || !db || !db->isOpen()) return true;
  SqlConnection& c = db->connection();
  return sourceChangesNow(c) != lastRun_.changes || c.dataVersion() != lastRun_.others;
}

void Query::forgetLoads() {
  Dataset::forgetLoads();
  lastRun_ = {};
}

void Query::run() {
  Database& db = requireDb(database(), name());
  lastRun_ = {};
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
  if (readsFor_ != sql_) {
    // The tables the text reads, so that writes to other tables leave the rows standing.
    reads_ = db.connection().tablesRead(sql_);
    if (reads_ && reads_->empty()) reads_.reset();
    readsFor_ = sql_;
  }
  last.changes = sourceChangesNow(db.connection());
  last.others = db.connection().dataVersion();
  for (int i = 1; i <= st.parameterCount(); ++i) {
    QString pn = st.parameterName(i);
    if (pn.isEmpty()) continue;
    pn.remove(0, 1);
    const QVariant v = paramValues({pn}).constFirst();
    st.bind(i, v);
    last.names << pn;
    last.values << v;
  }
  // A statement kept prepared from before a change of the schema is prepared again at its first
  // step: its columns are read after it.
  const bool firstRow = st.step();
  const int n = st.columnCount();
  // The columns' fields follow from their names and declared types alone: while the statement
  // gives the same ones as at the last run, they are taken as made then.
  bool sameColumns = described_.names.size() == static_cast<size_t>(n);
  for (int c = 0; sameColumns && c < n; ++c) {
    const char* name = sqlite3_column_name(st.handle(), c);
    const char* decl = sqlite3_column_decltype(st.handle(), c);
    const auto i = static_cast<size_t>(c);
    sameColumns =
        name && described_.names[i] == name &&
        (decl ? described_.declared[i] && described_.types[i] == decl : !described_.declared[i]);
  }
  if (!sameColumns) {
    described_ = {};
    described_.cols.resize(static_cast<size_t>(n));
    described_.typed.resize(static_cast<size_t>(n), false);
    QSet<QString> seen;
    for (int c = 0; c < n; ++c) {
      FieldDef& d = described_.cols[static_cast<size_t>(c)];
      QString base = st.columnName(c);
      QString nm = base;
      QString key = lowered(nm);
      for (int k = 1; seen.contains(key); ++k) {
        nm = base + QStringLiteral("_%1").arg(k);
        key = lowered(nm);
      }
      seen.insert(key);
      d.name = nm;
      described_.typed[static_cast<size_t>(c)] =
          parseSqlDeclType(st.columnDeclType(c), &d.type, &d.size);
      const char* name = sqlite3_column_name(st.handle(), c);
      const char* decl = sqlite3_column_decltype(st.handle(), c);
      described_.names.emplace_back(name ? name : "");
      described_.types.emplace_back(decl ? decl : "");
      described_.declared.push_back(decl != nullptr);
    }
  }
  std::vector<FieldDef> cols = described_.cols;
  std::vector<bool> typed = described_.typed;
  // Each row is read once into the row the dataset will hold, in column order; its values take
  // their fields' representation when every row is read (a column's type may still change).
  std::vector<RowPtr> rows;
  std::vector<bool> guessed(static_cast<size_t>(n), false);
  qint64 id = 0;
  for (bool row = firstRow; row; row = st.step()) {
    RowPtr r = std::make_shared<Row>();
    r->rowid = ++id;
    r->values.reserve(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
      const QVariant& v = r->values.emplace_back(st.column(c));
      FieldDef& d = cols[static_cast<size_t>(c)];
      // An expression typed by its first value as whole numbers that yields a fraction later
      // holds numbers with fractions.
      if (guessed[static_cast<size_t>(c)] && d.type == FieldType::Integer &&
          v.typeId() == QMetaType::Double)
        d.type = FieldType::Float;
      if (!typed[static_cast<size_t>(c)] && v.isValid()) {
        guessed[static_cast<size_t>(c)] = true;
        switch (v.typeId()) {
          case QMetaType::LongLong: d.type = FieldType::Integer; break;
          case QMetaType::Double: d.type = FieldType::Float; break;
          case QMetaType::QByteArray: d.type = FieldType::Blob; break;
          default: d.type = FieldType::String; d.size = 255;
        }
        typed[static_cast<size_t>(c)] = true;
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
      toStorage(cols[static_cast<size_t>(c)].type, r->values[static_cast<size_t>(c)]);
  columns_ = std::move(cols);
  result_ = std::move(rows);
  ran_ = true;
  last.valid = true;
  lastRun_ = std::move(last);
}

std::vector<FieldDef> Query::loadFieldDefs() {
  run();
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
      r->calc.resize(static_cast<size_t>(calcFieldCount()));
      rows.push_back(std::move(r));
      continue;
    }
    RowPtr full = newRow();
    full->rowid = r->rowid;
    for (size_t i = 0; i < full->values.size() && i < source.size(); ++i)
      if (source[i] >= 0 && static_cast<size_t>(source[i]) < r->values.size())
        full->values[i] = r->values[static_cast<size_t>(source[i])];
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
