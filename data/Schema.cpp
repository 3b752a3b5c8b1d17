#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "data/ReportDictionary.h"
#include "platform/Dataset.h"
#include "platform/QuotedText.h"
#include "platform/Sqlite.h"

namespace quarnel {

extern const char* const kSchemaText;

namespace {

QStringList splitKeys(const QString& s) { return s.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// Splits "A=1 B='x y' C=true" into field/value pairs.
QVariantMap parseRow(const QString& text, int lineNo) {
  QVariantMap row;
  int i = 0;
  const int n = static_cast<int>(text.size());
  auto fail = [&](const QString& why) {
    throw SchemaError(QStringLiteral("Schema line %1: %2").arg(lineNo).arg(why));
  };
  while (i < n) {
    while (i < n && text[i].isSpace()) ++i;
    if (i >= n) break;
    const int eq = text.indexOf(QLatin1Char('='), i);
    if (eq < 0) fail(QStringLiteral("expected Field=value"));
    const QString name = text.mid(i, eq - i).trimmed();
    i = eq + 1;
    QVariant value;
    if (i < n && text[i] == QLatin1Char('\'')) {
      const std::optional<QString> s = readQuoted(text, i);
      if (!s) fail(QStringLiteral("unterminated text"));
      value = *s;
    } else {
      const int start = i;
      while (i < n && !text[i].isSpace()) ++i;
      const QString tok = text.mid(start, i - start);
      bool ok = false;
      if (tok.compare("true", Qt::CaseInsensitive) == 0)
        value = true;
      else if (tok.compare("false", Qt::CaseInsensitive) == 0)
        value = false;
      else if (const qint64 v = tok.toLongLong(&ok); ok)
        value = v;
      else if (const double d = tok.toDouble(&ok); ok)
        value = d;
      else
        fail(QStringLiteral("bad value '%1'").arg(tok));
    }
    row.insert(name, value);
  }
  return row;
}

}  // namespace

const SchemaTable* SchemaDatabase::table(const QString& n) const {
  for (const SchemaTable& t : tables)
    if (t.structure.name.compare(n, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

Schema Schema::parse(const QString& text) {
  Schema s;
  SchemaDatabase* db = nullptr;
  SchemaTable* table = nullptr;
  QSet<QString> tableFields;  // the current table's stored fields, lower case
  const QStringList lines = text.split(QLatin1Char('\n'));
  static const QRegularExpression labelRe(QStringLiteral("\\s+\"([^\"]*)\"\\s*$"));
  static const QRegularExpression lookupRe(
      QStringLiteral("^lookup\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s*->\\s*([A-Za-z0-9_]+)\\.(\\S+)\\s*:"
                     "\\s*(\\S+)(?:\\s+\"([^\"]*)\")?\\s*$"));
  for (int ln = 0; ln < lines.size(); ++ln) {
    const int lineNo = ln + 1;
    auto fail = [&](const QString& why) {
      throw SchemaError(QStringLiteral("Schema line %1: %2").arg(lineNo).arg(why));
    };
    QString line = lines[ln].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QString word = line.section(QLatin1Char(' '), 0, 0);
    if (word == QLatin1String("database")) {
      if (table) fail(QStringLiteral("table not closed"));
      s.databases_.push_back(SchemaDatabase{line.section(QLatin1Char(' '), 1).trimmed(), {}});
      db = &s.databases_.back();
      continue;
    }
    if (word == QLatin1String("table")) {
      if (!db) fail(QStringLiteral("table outside a database"));
      if (table) fail(QStringLiteral("table not closed"));
      db->tables.push_back(SchemaTable{});
      table = &db->tables.back();
      table->structure.name = line.section(QLatin1Char(' '), 1).trimmed();
      tableFields.clear();
      continue;
    }
    if (!table) fail(QStringLiteral("statement outside a table"));
    if (word == QLatin1String("end")) {
      for (const FieldDef& f : table->structure.fields)
        if (f.type == FieldType::AutoInc) table->structure.primaryKey = QStringList{f.name};
      table = nullptr;
      continue;
    }
    if (word == QLatin1String("key")) {
      table->structure.primaryKey = splitKeys(line.section(QLatin1Char(' '), 1).trimmed());
      continue;
    }
    if (word == QLatin1String("index")) {
      IndexStructure idx;
      idx.fields = splitKeys(line.section(QLatin1Char(' '), 1).trimmed());
      idx.name = table->structure.name + QLatin1Char('_') + idx.fields.join(QLatin1Char('_'));
      table->structure.indexes << idx;
      continue;
    }
    if (word == QLatin1String("row")) {
      table->rows.push_back(parseRow(line.mid(3), lineNo));
      continue;
    }
    if (word == QLatin1String("lookup")) {
      const auto m = lookupRe.match(line);
      if (!m.hasMatch()) fail(QStringLiteral("bad lookup"));
      FieldDef f;
      f.name = m.captured(1);
      if (!parseFieldType(m.captured(2), &f.type, &f.size)) fail(QStringLiteral("bad type"));
      f.kind = FieldKind::Lookup;
      f.keyFields = m.captured(3);
      f.lookupTable = m.captured(4);
      f.lookupKeyFields = m.captured(5);
      f.lookupResultField = m.captured(6);
      f.displayLabel = m.captured(7);
      table->derived.push_back(f);
      continue;
    }
    // A field or calc line: the type is the last word before the optional label.
    FieldDef f;
    bool calc = false;
    if (word == QLatin1String("calc")) {
      calc = true;
      line = line.mid(4).trimmed();
    }
    if (line.endsWith(QLatin1Char('"'))) {
      const auto lm = labelRe.match(line);
      if (lm.hasMatch()) {
        f.displayLabel = lm.captured(1);
        line = line.left(lm.capturedStart()).trimmed();
      }
    }
    const int sp = line.lastIndexOf(QLatin1Char(' '));
    if (sp < 0) fail(QStringLiteral("expected a name and a type"));
    f.name = line.left(sp).trimmed();
    if (!parseFieldType(line.mid(sp + 1), &f.type, &f.size))
      fail(QStringLiteral("bad type '%1'").arg(line.mid(sp + 1)));
    if (calc) {
      f.kind = FieldKind::Calculated;
      table->derived.push_back(f);
    } else {
      const QString lower = f.name.toLower();
      if (tableFields.contains(lower))
        fail(QStringLiteral("field '%1' declared twice").arg(f.name));
      tableFields.insert(lower);
      table->structure.fields << f;
    }
  }
  if (table)
    throw SchemaError(QStringLiteral("Schema: table %1 not closed").arg(table->structure.name));
  // Seed rows and keys must name stored fields.
  for (const SchemaDatabase& d : s.databases_) {
    for (const SchemaTable& t : d.tables) {
      QSet<QString> stored;
      for (const FieldDef& f : t.structure.fields) stored.insert(f.name.toLower());
      for (const QString& k : t.structure.primaryKey)
        if (!stored.contains(k.toLower()))
          throw SchemaError(
              QStringLiteral("Schema: key field %1.%2 unknown").arg(t.structure.name, k));
      for (const IndexStructure& i : t.structure.indexes)
        for (const QString& k : i.fields)
          if (!stored.contains(k.toLower()))
            throw SchemaError(
                QStringLiteral("Schema: index field %1.%2 unknown").arg(t.structure.name, k));
      for (const QVariantMap& r : t.rows)
        for (auto it = r.begin(); it != r.end(); ++it)
          if (!stored.contains(it.key().toLower()))
            throw SchemaError(
                QStringLiteral("Schema: row field %1.%2 unknown").arg(t.structure.name, it.key()));
    }
  }
  return s;
}

const Schema& Schema::builtIn() {
  static const Schema s = parse(QString::fromUtf8(kSchemaText));
  return s;
}

const SchemaDatabase& Schema::database(const QString& name) const {
  for (const SchemaDatabase& d : databases_)
    if (d.name == name) return d;
  throw SchemaError(QStringLiteral("Schema has no database '%1'").arg(name));
}

const SchemaTable* Schema::projectTable(const QString& name) const {
  return database("project").table(name);  // not a schema name
}

void Schema::createDatabase(const QString& kind, const QString& folder) const {
  const SchemaDatabase& d = database(kind);
  DatabaseFolder target(folder);
  if (target.isDatabase())
    throw DatabaseError(QStringLiteral("'%1' already holds a database").arg(folder));
  if (!QDir().mkpath(folder))
    throw DatabaseError(QStringLiteral("Cannot create folder '%1'").arg(folder));
  // Build under a temporary name and rename, so a failure leaves no half database behind.
  const QString temp = target.file() + QStringLiteral(".new");
  QFile::remove(temp);
  // A project database also gets the report designer's data dictionary, made from the tables
  // it describes (only here: the program itself never needs it).
  std::vector<std::pair<QString, QVariantMap>> dictionary;
  if (d.name == QLatin1String("project")  // not a schema name
  )
    dictionary = reportDictionaryRows(d);
  {
    SqlConnection conn(temp, SqlConnection::Mode::ReadWriteCreate);
    conn.exec(QStringLiteral("BEGIN"));
    for (const SchemaTable& t : d.tables) {
      conn.exec(createTableSql(t.structure));
      for (const QString& sql : createIndexSql(t.structure)) conn.exec(sql);
      const auto insert = [&](const QVariantMap& r) {
        QVariantMap named;  // the schema's spelling of each field
        for (auto it = r.begin(); it != r.end(); ++it)
          named.insert(t.structure.field(it.key())->name, it.value());
        insertRow(conn, t.structure.name, named);
      };
      for (const QVariantMap& r : t.rows) insert(r);
      for (const auto& [table, row] : dictionary)
        if (t.structure.name.compare(table, Qt::CaseInsensitive) == 0) insert(row);
    }
    conn.exec(QStringLiteral("COMMIT"));
  }
  if (!QFile::rename(temp, target.file())) {
    QFile::remove(temp);
    throw DatabaseError(QStringLiteral("Cannot create '%1'").arg(target.file()));
  }
}

void Schema::declareFields(Dataset& ds, const QString& table) const {
  const SchemaTable* t = projectTable(table);
  if (!t) throw SchemaError(QStringLiteral("Schema has no table '%1'").arg(table));
  for (const FieldDef& f : t->derived) ds.addField(f);
  for (const FieldDef& f : t->structure.fields)
    if (!f.displayLabel.isEmpty()) ds.setStoredFieldLabel(f.name, f.displayLabel);
}

}  // namespace quarnel
