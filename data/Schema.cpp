/*
 * Turns the line-based schema text into databases, each holding tables with stored fields, a key,
 * indexes, seed rows and derived (calc and lookup) fields. Schema::parse reads the text in one
 * pass, keeping pointers to the open database and table, then runs a second pass that checks every
 * key, index and seed-row name against the stored fields, ignoring case. builtIn parses the
 * compiled text once. createDatabase writes one kind of database into a new SQLite file, and
 * declareFields puts the derived fields and the stored-field labels on a dataset.
 */
#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <optional>

#include "data/ReportDictionary.h"
#include "platform/Dataset.h"
#include "platform/QuotedText.h"
#include "platform/Sqlite.h"

namespace quarnel {

// The compiled schema text, read as UTF-8 by builtIn.
extern const char* const kSchemaText;

namespace {

// "A;;B" gives ["A", "B"]. Blanks inside a part are kept, so "A; B" yields " B", which then fails
// the name check in parse.
QStringList splitKeys(QStringView s) {
  QStringList keys;
  for (QStringView k : s.tokenize(u';', Qt::SkipEmptyParts)) keys.append(k.toString());
  return keys;
}

// Field names compare without regard to case. Schema names are plain ASCII, lowered here at a
// fraction of the cost of QString::toLower, which takes any other name.
QString lowerName(QStringView name) {
  // Lowercases ASCII into a preallocated buffer: "SeamID" gives "seamid". At the first character
  // at or above 0x80 the buffer is discarded and the whole name goes through toLower.
  QString lower(name.size(), Qt::Uninitialized);
  QChar* out = lower.data();
  for (QChar c : name) {
    if (c.unicode() >= 0x80) return name.toString().toLower();
    *out++ = c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
  }
  return lower;
}

// Space plus the control characters 0x09 to 0x0D (tab, line feed, vertical tab, form feed,
// carriage return).
bool isBlank(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Takes the next run of non-blanks off the front of s, after any blanks.
QStringView nextWord(QStringView& s) {
  // When only blanks remain, it returns an empty view and leaves s empty; the callers rely on this
  // to detect missing or extra words.
  qsizetype i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  const qsizetype start = i;
  while (i < s.size() && !isBlank(s[i])) ++i;
  const QStringView word = s.sliced(start, i - start);
  s = s.sliced(i);
  return word;
}

// Every member is a view into the parsed line, so it is valid only while the schema text lives.
struct LookupLine {
  QStringView name, type, keyFields, table, lookupKeyFields, resultField, label;
};

// Reads "lookup <Name> <Type> <KeyFields> -> <Table>.<Keys> : <Result> ["Label"]".
std::optional<LookupLine> readLookup(QStringView line) {
  // For "lookup N T K -> Tab.K2 : R "L"", the head is "lookup N T K", the target "Tab.K2" and the
  // tail R "L". The colon is searched only after the arrow, so a colon in the head is ignored.
  const qsizetype arrow = line.indexOf(u"->");
  const qsizetype colon = arrow < 0 ? -1 : line.indexOf(u':', arrow + 2);
  if (colon < 0) return std::nullopt;
  LookupLine l;
  QStringView head = line.first(arrow);
  nextWord(head);  // "lookup"
  l.name = nextWord(head);
  l.type = nextWord(head);
  l.keyFields = nextWord(head);
  QStringView target = line.sliced(arrow + 2, colon - arrow - 2);
  const QStringView targetWord = nextWord(target);
  const qsizetype dot = targetWord.indexOf(u'.');
  // The dot must have at least one character before it. Only the first dot splits, so "Tab.A.B"
  // gives the keys "A.B".
  if (dot > 0) {
    l.table = targetWord.first(dot);
    l.lookupKeyFields = targetWord.sliced(dot + 1);
  }
  QStringView tail = line.sliced(colon + 1);
  l.resultField = nextWord(tail);
  while (!tail.isEmpty() && isBlank(tail.front())) tail = tail.sliced(1);
  if (!tail.isEmpty()) {  // the label
    // Anything after the result word must be one quoted label with no inner quote; an unquoted
    // extra word rejects the line.
    if (tail.size() < 2 || tail.front() != u'"' || tail.back() != u'"') return std::nullopt;
    l.label = tail.sliced(1, tail.size() - 2);
    if (l.label.contains(u'"')) return std::nullopt;
  }
  // An empty table name passes this test trivially but is rejected just below.
  const bool tableName = std::all_of(l.table.begin(), l.table.end(), [](QChar c) {
    return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_');
  });
  // A fifth word in the head or a second word in the target also rejects the line.
  if (l.keyFields.isEmpty() || !nextWord(head).isEmpty() || l.table.isEmpty() || !tableName ||
      l.lookupKeyFields.isEmpty() || !nextWord(target).isEmpty() || l.resultField.isEmpty())
    return std::nullopt;
  return l;
}

// Splits "A=1 B='x y' C=true" into field/value pairs.
QVariantMap parseRow(QStringView text, int lineNo) {
  QVariantMap row;
  int i = 0;
  const int n = static_cast<int>(text.size());
  auto fail = [&](const QString& why) {
    throw SchemaError(QStringLiteral("Schema line %1: %2").arg(lineNo).arg(why));
  };
  while (i < n) {
    while (i < n && text[i].isSpace()) ++i;
    if (i >= n) break;
    const int eq = static_cast<int>(text.indexOf(u'=', i));
    if (eq < 0) fail(QStringLiteral("expected Field=value"));
    const QString name = text.sliced(i, eq - i).trimmed().toString();
    i = eq + 1;
    QVariant value;
    if (i < n && text[i] == u'\'') {
      const std::optional<QString> s = readQuoted(text, i);
      if (!s) fail(QStringLiteral("unterminated text"));
      value = *s;
    } else {
      const int start = i;
      while (i < n && !text[i].isSpace()) ++i;
      const QStringView tok = text.sliced(start, i - start);
      bool ok = false;
      // true and false match in any case. Integer is tried before double, so "3" is a qint64 and
      // "3.0" a double.
      if (tok.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        value = true;
      else if (tok.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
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

// Linear scan that returns the first table matching in any case.
const SchemaTable* SchemaDatabase::table(const QString& n) const {
  for (const SchemaTable& t : tables)
    if (t.structure.name.compare(n, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

Schema Schema::parse(const QString& text) {
  Schema s;
  SchemaDatabase* db = nullptr;
  SchemaTable* table = nullptr;
  // One set per table, in the order the tables open across all databases; the check after the loop
  // walks the tables in the same order.
  std::vector<QSet<QString>> storedNames;  // each table's stored fields, lower case, in order
  int lineNo = 0;
  // Empty lines are not skipped by tokenize, so lineNo matches the text's own line numbers; a
  // trailing '\r' is removed by trimmed().
  for (const QStringView rawLine : QStringView(text).tokenize(u'\n')) {
    ++lineNo;
    auto fail = [&](const QString& why) {
      throw SchemaError(QStringLiteral("Schema line %1: %2").arg(lineNo).arg(why));
    };
    QStringView line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    // The statement's word ends at the first blank; what follows it is its argument.
    const qsizetype wordEnd = line.indexOf(u' ');
    const QStringView word = wordEnd < 0 ? line : line.first(wordEnd);
    const QStringView argument = wordEnd < 0 ? QStringView() : line.sliced(wordEnd + 1).trimmed();
    // A new database is pushed only while no table is open, so no SchemaTable pointer is left
    // dangling when databases_ grows.
    if (word == u"database") {
      if (table) fail(QStringLiteral("table not closed"));
      s.databases_.push_back(SchemaDatabase{argument.toString(), {}});
      db = &s.databases_.back();
      continue;
    }
    if (word == u"table") {
      if (!db) fail(QStringLiteral("table outside a database"));
      if (table) fail(QStringLiteral("table not closed"));
      db->tables.push_back(SchemaTable{});
      table = &db->tables.back();
      table->structure.name = argument.toString();
      storedNames.emplace_back();
      continue;
    }
    if (!table) fail(QStringLiteral("statement outside a table"));
    if (word == u"end") {
      // An AutoInc field replaces any key line with itself alone; if there are several AutoInc
      // fields, the last one wins.
      for (const FieldDef& f : table->structure.fields)
        if (f.type == FieldType::AutoInc) table->structure.primaryKey = QStringList{f.name};
      table = nullptr;
      continue;
    }
    if (word == u"key") {
      // A later key line replaces an earlier one.
      table->structure.primaryKey = splitKeys(argument);
      continue;
    }
    if (word == u"index") {
      IndexStructure idx;
      idx.fields = splitKeys(argument);
      // Table "Area" with "A;B" gives the index name "Area_A_B".
      idx.name = table->structure.name + QLatin1Char('_') + idx.fields.join(QLatin1Char('_'));
      table->structure.indexes.append(std::move(idx));
      continue;
    }
    if (word == u"row") {
      // Drops the three letters "row" and parses the rest as Field=value pairs.
      table->rows.push_back(parseRow(line.sliced(3), lineNo));
      continue;
    }
    if (word == u"lookup") {
      const std::optional<LookupLine> l = readLookup(line);
      if (!l) fail(QStringLiteral("bad lookup"));
      FieldDef f;
      f.name = l->name.toString();
      if (!parseFieldType(l->type, &f.type, &f.size)) fail(QStringLiteral("bad type"));
      f.kind = FieldKind::Lookup;
      f.keyFields = l->keyFields.toString();
      f.lookupTable = l->table.toString();
      f.lookupKeyFields = l->lookupKeyFields.toString();
      f.lookupResultField = l->resultField.toString();
      f.displayLabel = l->label.toString();
      // Lookups go into derived and never into storedNames, so they are neither checked for
      // duplicates nor accepted as key, index or row names.
      table->derived.push_back(std::move(f));
      continue;
    }
    // A field or calc line: the type is the last word before the optional label.
    FieldDef f;
    const bool calc = word == u"calc";
    if (calc) line = argument;
    // The label is the last quoted text, set off from the type by ASCII blanks.
    if (line.size() >= 2 && line.endsWith(u'"')) {
      const qsizetype open = line.lastIndexOf(u'"', line.size() - 2);
      if (open > 0 && isBlank(line[open - 1])) {
        f.displayLabel = line.sliced(open + 1, line.size() - open - 2).toString();
        line = line.first(open).trimmed();
      }
    }
    // The name is everything before the last space, so a name may contain spaces.
    const qsizetype sp = line.lastIndexOf(u' ');
    if (sp < 0) fail(QStringLiteral("expected a name and a type"));
    f.name = line.first(sp).trimmed().toString();
    if (!parseFieldType(line.sliced(sp + 1), &f.type, &f.size))
      fail(QStringLiteral("bad type '%1'").arg(line.sliced(sp + 1)));
    if (calc) {
      f.kind = FieldKind::Calculated;
      table->derived.push_back(std::move(f));
    } else {
      // The duplicate check ignores case: "Area" and "AREA" collide.
      QSet<QString>& stored = storedNames.back();
      const qsizetype before = stored.size();
      stored.insert(lowerName(f.name));
      if (stored.size() == before) fail(QStringLiteral("field '%1' declared twice").arg(f.name));
      table->structure.fields.append(std::move(f));
    }
  }
  if (table)
    throw SchemaError(QStringLiteral("Schema: table %1 not closed").arg(table->structure.name));
  // Seed rows and keys must name stored fields.
  auto stored = storedNames.cbegin();
  // Derived fields are not accepted here; only stored field names pass the check.
  for (const SchemaDatabase& d : s.databases_) {
    for (const SchemaTable& t : d.tables) {
      const auto known = [&](const QString& name) { return stored->contains(lowerName(name)); };
      for (const QString& k : t.structure.primaryKey)
        if (!known(k))
          throw SchemaError(
              QStringLiteral("Schema: key field %1.%2 unknown").arg(t.structure.name, k));
      for (const IndexStructure& i : t.structure.indexes)
        for (const QString& k : i.fields)
          if (!known(k))
            throw SchemaError(
                QStringLiteral("Schema: index field %1.%2 unknown").arg(t.structure.name, k));
      for (const QVariantMap& r : t.rows)
        for (auto it = r.begin(); it != r.end(); ++it)
          if (!known(it.key()))
            throw SchemaError(
                QStringLiteral("Schema: row field %1.%2 unknown").arg(t.structure.name, it.key()));
      ++stored;
    }
  }
  return s;
}

const Schema& Schema::builtIn() {
  // Parsed once, on the first call. If parse throws, the static is left uninitialised and the next
  // call tries again.
  static const Schema s = parse(QString::fromUtf8(kSchemaText));
  return s;
}

// Exact, case-sensitive match, unlike SchemaDatabase::table.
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
  // Removes a stale ".new" left by a failed run so the connection starts from an empty file.
  QFile::remove(temp);
  // A project database also gets the report designer's data dictionary, made from the tables
  // it describes (only here: the program itself never needs it).
  std::vector<std::pair<QString, QVariantMap>> dictionary;
  if (d.name == QLatin1String("project")  // not a schema name
  )
    dictionary = reportDictionaryRows(d);
  {
    // The block closes the connection before the rename. All tables, indexes and rows are written
    // in one transaction.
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
      // Dictionary rows go into the table whose name matches in any case, after that table's seed
      // rows.
      for (const auto& [table, row] : dictionary)
        if (t.structure.name.compare(table, Qt::CaseInsensitive) == 0) insert(row);
    }
    conn.exec(QStringLiteral("COMMIT"));
  }
  // Fails when target.file() already exists.
  if (!QFile::rename(temp, target.file())) {
    QFile::remove(temp);
    throw DatabaseError(QStringLiteral("Cannot create '%1'").arg(target.file()));
  }
}

void Schema::declareFields(Dataset& ds, const QString& table, const QString& kind) const {
  // An unknown kind throws from database() before the table check.
  const SchemaTable* t = database(kind).table(table);
  if (!t) throw SchemaError(QStringLiteral("Schema has no table '%1'").arg(table));
  for (const FieldDef& f : t->derived) ds.addField(f);
  for (const FieldDef& f : t->structure.fields)
    if (!f.displayLabel.isEmpty()) ds.setStoredFieldLabel(f.name, f.displayLabel);
}

}  // namespace quarnel
