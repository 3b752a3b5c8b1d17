/*
 * Moves one mine model between projects as a cabinet file that holds a single SQLite database. The
 * tables that travel, and the references among them, are read once from the built-in project
 * schema. Export works inside one project transaction: it marks the model's rows with SelectedIE
 * and copies each key into its Old column, copies the marked rows into a new database shaped like
 * the template along with an info row, packs that database, and clears the marks before
 * committing. Import extracts the database and checks it, inserts every table's rows so they get
 * new keys, and then rewrites each reference through maps from old keys to new ones, all in one
 * transaction.
 */
#include "exchange/core/MineModelExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "data/CopyDataForm.h"
#include "data/DatabaseMaintenance.h"
#include "data/Messages.h"
#include "data/Schema.h"
#include "data/SchemaNames.h"
#include "exchange/core/Cabinet.h"
#include "exchange/core/ExchangeError.h"
#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/DatabaseFolder.h"
#include "platform/Dataset.h"
#include "platform/Sqlite.h"
#include "platform/WorkFolder.h"

namespace quarnel {

namespace {

// Rows to export are marked by SelectedIE, which every exchange table carries.
const QString& selectedMark() { return db::MineModel::SelectedIE; }

// The exchange tables in the schema's table order, with every reference between them;
// readExchangeLists builds this once.
struct ExchangeLists {
  std::vector<ExchangeTable> tables;
  std::vector<ExchangeReference> references;
};

// A table travels when it has a single primary key field of type AutoInc, a SelectedIE field, and
// a field named Old followed by the key's name, so a key K with a field OldK gives {table, K,
// OldK}. A reference is any field of an exchange table whose name matches the key of another
// exchange table, ignoring case.
ExchangeLists readExchangeLists() {
  ExchangeLists out;
  const SchemaDatabase& project =
      Schema::builtIn().database(QStringLiteral("project"));  // not a schema name
  for (const SchemaTable& t : project.tables) {
    const TableStructure& s = t.structure;
    if (s.primaryKey.size() != 1 || !s.field(selectedMark())) continue;
    const FieldDef* key = s.field(s.primaryKey.front());
    if (!key || key->type != FieldType::AutoInc) continue;
    if (const FieldDef* oldKey = s.field(QStringLiteral("Old") + key->name))
      out.tables.push_back({s.name, key->name, oldKey->name});
  }
  // The address test skips the table itself, so a table's own key is never taken as a reference. A
  // field that matches the keys of two other tables gives one reference to each.
  for (const ExchangeTable& t : out.tables)
    for (const FieldDef& f : project.table(t.table)->structure.fields)
      for (const ExchangeTable& parent : out.tables)
        if (&parent != &t && f.name.compare(parent.key, Qt::CaseInsensitive) == 0)
          out.references.push_back({t.table, f.name, parent.table});
  return out;
}

const ExchangeLists& exchangeLists() {
  // Built on first use and shared by every later call; C++ runs this initialisation only once,
  // even across threads.
  static const ExchangeLists lists = readExchangeLists();
  return lists;
}

// The info table is the exchange file's own; its model name is the source's MineModel.ModelName.
constexpr char kInfoModelName[] = "ModelName";  // not a schema name

// A reference that finds no row of its parent among the rows imported.
constexpr qint64 kNoRow = -1;

inline constexpr char kTableCopyError[] = "Error -- Moving data from table: ";

QString q(const QString& ident) { return quoteIdent(ident); }

// Rows of a query, columns found by name without regard to case.
struct RowSet {
  QStringList columns;
  std::vector<QVariantList> rows;
  // Returns the first column whose name matches, or -1 when none does. Callers pass that -1 to
  // QList::value, which then yields a null QVariant.
  int column(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
      if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
};

// Reads every row into memory at once. Column names come from the statement, so SELECT * gives the
// table's own names.
RowSet readRows(SqlConnection& conn, const QString& sql, const QVariantList& params = {}) {
  RowSet out;
  SqlStatement st(conn, sql);
  st.bindAll(params);
  for (int i = 0; i < st.columnCount(); ++i) out.columns << st.columnName(i);
  while (st.step()) {
    QVariantList row;
    row.reserve(out.columns.size());
    for (int i = 0; i < out.columns.size(); ++i) row << st.column(i);
    out.rows.push_back(std::move(row));
  }
  return out;
}

// Appends the rows to a table, fields matched by name without regard to case and converted to
// the table's field types; the table gives the keys. `fixed` values override the rows'.
// Returns the new keys in row order.
std::vector<qint64> insertRows(SqlConnection& conn, const TableStructure& target,
                               const RowSet& rows, const QVariantMap& fixed = {}) {
  // There is one entry per bound parameter, in the order of the column list, so parameter i+1 is
  // targets[i].
  struct Target {
    Field converter;
    int source;  // column in rows, -1 for a fixed value
    QVariant fixedValue;
  };
  std::vector<Target> targets;
  QStringList names, marks;
  // AutoInc fields are left out so that the table assigns new keys. A field that is neither in
  // `fixed` nor among the row's columns is left out as well and takes its column default.
  for (const FieldDef& f : target.fields) {
    if (f.type == FieldType::AutoInc) continue;
    QVariant fixedValue;
    bool isFixed = false;
    // The loop does not stop at the first match. If two keys of `fixed` differ only by case, the
    // later one in map order wins.
    for (auto it = fixed.begin(); it != fixed.end(); ++it)
      if (it.key().compare(f.name, Qt::CaseInsensitive) == 0) {
        fixedValue = it.value();
        isFixed = true;
      }
    const int source = rows.column(f.name);
    if (!isFixed && source < 0) continue;
    targets.push_back(Target{Field(nullptr, f, 0), isFixed ? -1 : source, fixedValue});
    names << quoteIdent(f.name);
    marks << QStringLiteral("?");
  }
  std::vector<qint64> keys;
  keys.reserve(rows.rows.size());
  // With no columns at all, each source row still becomes one row made only of defaults.
  const QString sql =
      names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(target.name))
                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdent(target.name), names.join(u','), marks.join(u','));
  SqlStatement insert(conn, sql);
  for (const QVariantList& row : rows.rows) {
    for (size_t i = 0; i < targets.size(); ++i) {
      const Target& t = targets[i];
      const QVariant v = t.source < 0 ? t.fixedValue : row[t.source];
      // Every target is bound for every row, so no value from the previous row stays bound after
      // reset().
      insert.bind(static_cast<int>(i) + 1, t.converter.convert(v));
    }
    // Stepping until no result is left runs the insert to its end.
    while (insert.step()) {
    }
    insert.reset();
    // Read right after each insert, so keys[i] belongs to rows.rows[i].
    keys.push_back(conn.lastInsertRowId());
  }
  return keys;
}

// Matches the table name without regard to case and reads the structure under the name the
// database stores. A table that is missing throws ExchangeError naming it.
TableStructure structureOf(SqlConnection& conn, const QString& table) {
  const QStringList names = DatabaseFolder::readTableNames(conn);
  for (const QString& n : names)
    if (n.compare(table, Qt::CaseInsensitive) == 0) return DatabaseFolder::readStructure(conn, n);
  throw ExchangeError(QStringLiteral("The table %1 is missing").arg(table));
}

// The info table that exists only in the exchange file: format and structure versions, the
// exported model's key and name, and the export time.
TableStructure infoStructure() {
  TableStructure s;
  s.name = QLatin1String(kExchangeInfoTable);
  const auto add = [&s](const char* name, FieldType type, int size = 0) {
    FieldDef f;
    f.name = QLatin1String(name);
    f.type = type;
    f.size = size;
    s.fields.push_back(f);
  };
  add("FormatVersion", FieldType::Integer);
  add("StructureVersion", FieldType::Integer);
  add("SourceMMID", FieldType::Integer);
  add(kInfoModelName, FieldType::String, 35);
  add("ExportDate", FieldType::DateTime);
  return s;
}

// A new folder of its own below the exchange folder. Folders that killed runs left there go
// first.
std::unique_ptr<WorkFolder> workFolder(const QString& exchangeFolder, const char* kind) {
  // Creates the exchange folder and any missing parents; a folder that already exists passes.
  if (!QDir().mkpath(exchangeFolder))
    throw ExchangeError(QLatin1String(kIE5) + QLatin1Char('\r') + QLatin1String(kIE2) +
                        exchangeFolder);
  auto dir = std::make_unique<WorkFolder>(exchangeFolder, QLatin1String(kind));
  if (!dir->isValid())
    throw ExchangeError(QLatin1String(kIE5) + QLatin1Char('\r') + QLatin1String(kIE3) + u' ' +
                        dir->errorString());
  return dir;
}

// Opens an exchange database for reading only, with its schema distrusted.
std::unique_ptr<SqlConnection> openForReading(const QString& file) {
  // query_only makes SQLite refuse any write through this connection. trusted_schema=OFF keeps
  // functions and virtual tables named in the file's schema from running unless they are marked
  // harmless. Both are set before anything is read.
  auto conn = std::make_unique<SqlConnection>(file, SqlConnection::Mode::ReadOnly);
  conn->exec(QStringLiteral("PRAGMA trusted_schema=OFF"));
  conn->exec(QStringLiteral("PRAGMA query_only=ON"));
  return conn;
}

}  // namespace

std::span<const ExchangeTable> exchangeTables() { return exchangeLists().tables; }
std::span<const ExchangeReference> exchangeReferences() { return exchangeLists().references; }

// Keeps only the last path component of what was typed, so the file always lands in `folder`.
// Example: ' old\north ' is trimmed, becomes 'old/north', and gives folder/north plus
// kExchangeFileSuffix. 'north/' has an empty last component, so the result is empty.
QString exchangeFilePath(const QString& folder, const QString& typedName) {
  QString name = typedName.trimmed();
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  name = QFileInfo(name).fileName();
  if (name.isEmpty()) return {};
  return QDir(folder).filePath(name + QLatin1String(kExchangeFileSuffix));
}

// Cleans both paths, turns native separators into '/' and drops trailing slashes, then compares
// them ignoring case, so 'C:\Ex\' and 'c:/ex' are the same folder. An empty folder never matches.
bool isExchangeFolder(const QString& folder, const QString& exchangeFolder) {
  const auto plain = [](QString f) {
    f = QDir::cleanPath(QDir::fromNativeSeparators(f));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
    return f;
  };
  return !folder.isEmpty() &&
         plain(folder).compare(plain(exchangeFolder), Qt::CaseInsensitive) == 0;
}

// --- Export ------------------------------------------------------------------------------

MineModelExport::MineModelExport(Database& db, const QString& templateFolder,
                                 const QString& exchangeFolder)
    : db_(db), templateFolder_(templateFolder), exchangeFolder_(exchangeFolder) {}

// Requires exactly one MineModel row with this key, otherwise it throws kIE11. A DatasetError
// becomes an ExchangeError with the same message; other exceptions pass on unchanged. Both bars
// end at 100 only on success.
void MineModelExport::Export(qint64 mmid, const QString& file) {
  comments.clear();
  rowsExported.clear();
  progress(overallProgress, 10);
  progress(taskProgress, 0);
  try {
    SqlConnection& conn = db_.connection();
    if (conn.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                        .arg(q(db::MineModel::table), q(db::MineModel::MMID)),
                    {mmid})
            .toLongLong() != 1)
      throw ExchangeError(QLatin1String(kIE11));

    // Resets only the rows whose mark is set, in every exchange table.
    const auto clearMarks = [&conn] {
      for (const ExchangeTable& t : exchangeTables())
        conn.execute(
            QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %2").arg(q(t.table), q(selectedMark())));
    };
    Transaction tx(db_);
    clearMarks();  // marks a failed run may have left must not travel with this model
    progress(overallProgress, 33);
    MarkModelForExport(mmid);
    progress(overallProgress, 66);
    BuildExchangeDatabase(file, mmid);
    // Marks are cleared before the commit, so of this run's writes the commit keeps only the keys
    // copied into the Old columns by the marking.
    clearMarks();
    try {
      // The exchange file is already written at this point. If the commit fails, the file is
      // removed so that no exchange file is left from this run.
      tx.commit();
    } catch (...) {
      QFile::remove(file);
      throw;
    }
  } catch (const ExchangeError&) {
    throw;
  } catch (const DatasetError& e) {
    throw ExchangeError(e.message());
  }
  progress(overallProgress, 100);
  progress(taskProgress, 100);
}

// Order matters, because each step's sub-select reads the marks that earlier steps set. The walk
// goes from the model to its sections, then to their MineData rows and the taxes and haul costs
// those name, then through PEmployLO, SEmployLO and EquipGLO to the employees, wages and equipment
// they reach. A step placed above the one that marks its parents would mark nothing.
void MineModelExport::MarkModelForExport(qint64 mmid) {
  SqlConnection& conn = db_.connection();
  // Finds the exchange entry by exact table name; a table that is not an exchange table throws.
  const auto find = [](const QString& table) -> const ExchangeTable& {
    for (const ExchangeTable& t : exchangeTables())
      if (t.table == table) return t;
    throw ExchangeError(QStringLiteral("Unknown exchange table %1").arg(table));
  };
  // Marks the rows of the column's table whose column is among `keys` (a sub-select).
  const auto mark = [&](FieldName column, const QString& keys, const QVariantList& params = {}) {
    const ExchangeTable& t = find(column.table());
    // Also copies each marked row's key into its Old column, which the import uses to re-link
    // rows. Example: mark(MineDataMM::MMID, "?", {mmid}) sets SelectedIE to 1 and fills the Old
    // key column on every section row whose MMID is mmid.
    conn.execute(QStringLiteral("UPDATE %1 SET %2 = 1, %3 = %4 WHERE %5 IN (%6)")
                     .arg(q(t.table), q(selectedMark()), q(t.oldKey), q(t.key), q(column), keys),
                 params);
  };
  const auto marked = [](FieldName column) {
    // The sub-select of the column's values over the marked rows of its table, for example the
    // TaxID of every marked MineData row.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
        .arg(q(column), q(column.table()), q(selectedMark()));
  };
  // A marked row referring to a lookup row that does not exist: one comment per such row.
  const auto missing = [&](FieldName column, TableName lookup, const char* message) {
    const ExchangeTable& l = find(lookup);
    // A NULL reference never equals a key, so a marked row with no value in the column also counts
    // as missing.
    const qint64 n =
        conn.scalar(QStringLiteral("SELECT count(*) FROM %1 AS c WHERE c.%2 AND NOT EXISTS "
                                   "(SELECT 1 FROM %3 AS l WHERE l.%4 = c.%5)")
                        .arg(q(column.table()), q(selectedMark()), q(l.table), q(l.key), q(column)))
            .toLongLong();
    // Adds one comment per row: three marked rows without their lookup add the message three
    // times.
    for (qint64 i = 0; i < n; ++i) comments << QLatin1String(message);
  };

  // The model row and its sections are marked by the model key itself; every later step follows
  // the marks already set.
  mark(db::MineModel::MMID, QStringLiteral("?"), {mmid});
  mark(db::MineDataMM::MMID, QStringLiteral("?"), {mmid});
  progress(taskProgress, 20);
  mark(db::MineData::MineDataMMID, marked(db::MineDataMM::MineDataMMID));
  mark(db::Taxes::TaxID, marked(db::MineData::TaxID));
  missing(db::MineData::TaxID, db::Taxes::table, "No tax table found");
  mark(db::HaulCost::HaulID, marked(db::MineData::HaulID));
  missing(db::MineData::HaulID, db::HaulCost::table, "No Haul Cost table found");
  progress(taskProgress, 40);
  mark(db::PEmployLO::MIneDataMMID, marked(db::MineDataMM::MineDataMMID));
  mark(db::PEmployLOGrp::PEmployLOID, marked(db::PEmployLO::PEmployLOID));
  mark(db::ProductionEmp::PEmployeeID, marked(db::PEmployLOGrp::PEmployeeID));
  missing(db::PEmployLOGrp::PEmployeeID, db::ProductionEmp::table,
          "No Hourly employee lookup table found");
  mark(db::Wages::WagesID, marked(db::ProductionEmp::WagesID));
  missing(db::ProductionEmp::WagesID, db::Wages::table, "No Wages lookup table found");
  progress(taskProgress, 60);
  mark(db::SEmployLO::MineDataMMID, marked(db::MineDataMM::MineDataMMID));
  mark(db::SEmployLOGrp::SEmployLOID, marked(db::SEmployLO::SEmployLOID));
  mark(db::SalariedEmp::SEmployeeID, marked(db::SEmployLOGrp::SEmployeeID));
  missing(db::SEmployLOGrp::SEmployeeID, db::SalariedEmp::table, "No Salaried lookup table found");
  progress(taskProgress, 80);
  mark(db::EquipGLO::MineDataMMID, marked(db::MineDataMM::MineDataMMID));
  mark(db::EquipmentLO::EquipGrpID, marked(db::EquipGLO::EquipGrpID));
  mark(db::Equipment::EquipID, marked(db::EquipmentLO::EquipID));
  missing(db::EquipmentLO::EquipID, db::Equipment::table, "No Equipment lookup table found");
  progress(taskProgress, 100);
}

// Writes the database into a new work folder, then packs it into `file` as the single member
// kExchangeMember.
void MineModelExport::BuildExchangeDatabase(const QString& file, qint64 mmid) {
  SqlConnection& source = db_.connection();
  const auto work = workFolder(exchangeFolder_, "export");
  const QString exchangeFile = QDir(work->path()).filePath(QLatin1String(kExchangeMember));
  {
    // The template database is opened only to read table structures, and only for reading.
    SqlConnection templ(DatabaseFolder(templateFolder_).file(), SqlConnection::Mode::ReadOnly);
    SqlConnection out(exchangeFile, SqlConnection::Mode::ReadWriteCreate);
    // In DELETE journal mode no journal or write-ahead file remains after the commit, so the one
    // database file holds everything that gets packed.
    out.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    // All tables and the info row are written in one transaction.
    out.exec(QStringLiteral("BEGIN"));

    const TableStructure info = infoStructure();
    out.exec(createTableSql(info));
    const RowSet model = readRows(
        source,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
            .arg(q(db::MineModel::ModelName), q(db::MineModel::table), q(db::MineModel::MMID)),
        {mmid});
    RowSet infoRow;
    infoRow.columns = QStringList{"FormatVersion", "StructureVersion", "SourceMMID", kInfoModelName,
                                  "ExportDate"};
    // The model name is null if no model row was read. exportDate is used when it is valid,
    // otherwise the current time.
    infoRow.rows.push_back({kExchangeFormatVersion, DatabaseCatalogue::RequiredDatabaseVersion(),
                            mmid, model.rows.empty() ? QVariant() : model.rows.front().value(0),
                            exportDate.isValid() ? exportDate : QDateTime::currentDateTime()});
    insertRows(out, info, infoRow);

    int i = 0;
    for (const ExchangeTable& t : exchangeTables()) {
      // The task bar moves six points per table.
      progress(taskProgress, 6 * ++i);
      try {
        // Created empty: rows the template's tables hold do not travel.
        const TableStructure s = structureOf(templ, t.table);
        // Each table gets the template's indexes, then the source's marked rows are copied into
        // it.
        out.exec(createTableSql(s));
        for (const QString& sql : createIndexSql(s)) out.exec(sql);
        const RowSet rows = readRows(
            source, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(q(t.table), q(selectedMark())));
        insertRows(out, s, rows);
        // Per-table counts of the rows written, for the caller.
        rowsExported.insert(t.table, static_cast<int>(rows.rows.size()));
      } catch (const DatasetError& e) {
        throw ExchangeError(QLatin1String(kTableCopyError) + t.table + QLatin1Char('\r') +
                            e.message());
      }
    }
    out.exec(QStringLiteral("COMMIT"));
  }
  // Read only after the block above has closed both connections, so the file on disk is complete.
  QFile f(exchangeFile);
  if (!f.open(QIODevice::ReadOnly))
    throw ExchangeError(QStringLiteral("Cannot read %1: %2").arg(exchangeFile, f.errorString()));
  writeCabinet(file, {{QLatin1String(kExchangeMember), f.readAll()}});
}

// --- Import ------------------------------------------------------------------------------

ExchangeInfo checkExchangeDatabase(const QString& file) {
  // Checks run in this order: SQLite quick_check, no views or triggers, a single info row with the
  // expected format and structure versions, each exchange table present with its Old key field,
  // exactly one mine model, and no section outside that model. The first failure throws
  // ExchangeError, and a DatasetError is turned into one.
  try {
    const auto conn = openForReading(file);
    const QVariant check = conn->scalar(QStringLiteral("PRAGMA quick_check"));
    if (check.toString() != QLatin1String("ok"))
      throw ExchangeError(
          QStringLiteral("The exchange database is damaged: %1").arg(check.toString()));
    if (conn->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN "
                                    "('view', 'trigger')"))
            .toLongLong() != 0)
      throw ExchangeError(QStringLiteral("The exchange database holds views or triggers"));

    const TableStructure infoTable = structureOf(*conn, kExchangeInfoTable);
    const RowSet info =
        readRows(*conn, QStringLiteral("SELECT * FROM %1").arg(quoteIdent(infoTable.name)));
    // Called only after the single-row check below, so front() has a row. An absent column gives a
    // null QVariant, which reads as 0 or as empty text.
    const auto value = [&info](const char* column) {
      const int c = info.column(QLatin1String(column));
      return c < 0 ? QVariant() : info.rows.front().value(c);
    };
    if (info.rows.size() != 1)
      throw ExchangeError(QStringLiteral("The exchange database has no single info row"));
    ExchangeInfo out;
    out.formatVersion = value("FormatVersion").toInt();
    out.structureVersion = value("StructureVersion").toInt();
    out.sourceModel = value("SourceMMID").toLongLong();
    out.modelName = value(kInfoModelName).toString();
    // The export date is parsed as ISO text with milliseconds; text in any other form leaves it
    // invalid without failing the check.
    out.exported = QDateTime::fromString(value("ExportDate").toString(), Qt::ISODateWithMs);
    if (out.formatVersion != kExchangeFormatVersion)
      throw ExchangeError(
          QStringLiteral("The exchange file has format version %1; this program reads version %2")
              .arg(out.formatVersion)
              .arg(kExchangeFormatVersion));
    if (out.structureVersion != DatabaseCatalogue::RequiredDatabaseVersion())
      throw ExchangeError(QStringLiteral("The exchange file has structure version %1; this "
                                         "program reads version %2")
                              .arg(out.structureVersion)
                              .arg(DatabaseCatalogue::RequiredDatabaseVersion()));
    for (const ExchangeTable& t : exchangeTables()) {
      const TableStructure s = structureOf(*conn, t.table);
      if (!s.field(t.oldKey))
        throw ExchangeError(
            QStringLiteral("The table %1 of the exchange file has no %2").arg(t.table, t.oldKey));
    }
    const qint64 models =
        conn->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(q(db::MineModel::table)))
            .toLongLong();
    if (models != 1)
      throw ExchangeError(
          QStringLiteral("The exchange file holds %1 mine models, not one").arg(models));
    // A section re-links to the model only through the model's old key; one of another model
    // would arrive belonging to none.
    const qint64 strays =
        conn->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NULL OR %2 IS NOT "
                                    "(SELECT %3 FROM %4)")
                         .arg(q(db::MineDataMM::table), q(db::MineDataMM::MMID),
                              q(db::MineModel::OldMMID), q(db::MineModel::table)))
            .toLongLong();
    if (strays != 0)
      throw ExchangeError(
          QStringLiteral("The exchange file holds %1 sections of no mine model in it").arg(strays));
    return out;
  } catch (const ExchangeError&) {
    throw;
  } catch (const DatasetError& e) {
    throw ExchangeError(e.message());
  }
}

MineModelImport::MineModelImport(Database& db, const QString& exchangeFolder, TCopyDataForm* copy)
    : db_(db), exchangeFolder_(exchangeFolder), copy_(copy) {}

// The steps and their bar values are: file present (0), work folder made (20), member extracted
// (40), database checked (55), rows inserted with new keys (70), references rewritten (80), then
// the commit and the copy form (100). Returns the new key of the model row; the check allowed only
// one such row.
qint64 MineModelImport::Import(const QString& file) {
  // Whichever way Import ends, by return or by exception, the bar goes back to 0.
  struct BarAtZero {
    const MineModelImport* self;
    ~BarAtZero() { self->bar(0); }
  } atExit{this};
  keyMaps.clear();
  rowsImported.clear();
  bar(0);
  if (!QFileInfo(file).isFile()) throw ExchangeError(QLatin1String(kIE6));
  const auto work = workFolder(exchangeFolder_, "import");
  bar(20);

  // Only the expected member, written under a name of our own inside the new folder.
  const QString extracted = QDir(work->path()).filePath(QLatin1String(kExchangeMember));
  try {
    const QByteArray content = readSingleCabinetMember(file, QLatin1String(kExchangeMember));
    QFile out(extracted);
    // NewOnly refuses a file that already exists, and a write shorter than the content also fails.
    if (!out.open(QIODevice::NewOnly) || out.write(content) != content.size())
      throw ExchangeError(QStringLiteral("Cannot write %1: %2").arg(extracted, out.errorString()));
  } catch (const ExchangeError& e) {
    // Any extraction failure is reported under kIE10; a failed check is reported under kIE8 below.
    throw ExchangeError(QLatin1String(kIE10) + QLatin1Char('\r') + e.message());
  }
  bar(40);
  try {
    info = checkExchangeDatabase(extracted);
  } catch (const ExchangeError& e) {
    throw ExchangeError(QLatin1String(kIE8) + QLatin1Char('\r') + e.message());
  }
  bar(55);

  QString table;
  QHash<QString, std::vector<qint64>> newKeys;
  try {
    const auto in = openForReading(extracted);
    SqlConnection& conn = db_.connection();
    // The rows go in by SQL: the cursors over these tables (the lookups the engine searches
    // by key among them) read them once they are committed.
    const ShowStoredRows shown(db_);
    Transaction tx(db_);
    // Each row's references as the file holds them, by table.
    QHash<QString, RowSet> originals;
    // Every exchange table has both; each table's own constants name them alike.
    const QVariantMap imported{{db::MineModel::RegionID, 1}, {selectedMark(), false}};
    for (const ExchangeTable& t : exchangeTables()) {
      table = t.table;
      const TableStructure target = structureOf(conn, t.table);
      // Rows are ordered by rowid so that row i here and key i from insertRows describe the same
      // record.
      RowSet rows =
          readRows(*in, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(q(t.table)));
      std::vector<qint64> keys = insertRows(conn, target, rows, imported);
      QHash<qint64, qint64>& map = keyMaps[table];
      const int old = rows.column(t.oldKey);
      for (size_t i = 0; i < keys.size(); ++i) {
        const QVariant v = rows.rows[i].value(old);
        // A null old key is not mapped, and among rows that share an old key the first one keeps
        // the mapping.
        if (!v.isNull() && !map.contains(v.toLongLong())) map.insert(v.toLongLong(), keys[i]);
      }
      rowsImported.insert(table, static_cast<int>(keys.size()));
      // QHash::insert takes its value by const reference: emplace moves it in.
      originals.emplace(table, std::move(rows));
      newKeys.emplace(table, std::move(keys));
    }
    bar(70);

    // Each imported row once: every reference from its value in the file through the map of
    // the table it names; no imported row found gives -1.
    for (const ExchangeTable& t : exchangeTables()) {
      table = t.table;
      QStringList sets;
      // For each reference of this table: its column among the file's rows, and the key map of its
      // parent table.
      std::vector<std::pair<int, const QHash<qint64, qint64>*>> refs;
      const RowSet& rows = originals[table];
      for (const ExchangeReference& r : exchangeReferences()) {
        if (table != r.table) continue;
        sets << quoteIdent(r.column) + QStringLiteral(" = ?");
        // A reference column the file lacks gives index -1, whose values read as null and so are
        // stored as -1.
        refs.emplace_back(rows.column(r.column), &keyMaps[r.parent]);
      }
      // A table with no references needs no rewriting.
      if (sets.isEmpty()) continue;
      SqlStatement update(conn, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                    .arg(q(t.table), sets.join(u','), q(t.key)));
      const std::vector<qint64>& keys = newKeys[table];
      for (size_t i = 0; i < keys.size(); ++i) {
        int p = 1;
        for (const auto& [column, map] : refs) {
          const QVariant v = rows.rows[i].value(column);
          // Example: a file value of 7 with the parent map {7 → 12} stores 12. A value of 9 whose
          // parent row was not imported, or a null value, stores -1.
          update.bind(p++, v.isNull() ? kNoRow : map->value(v.toLongLong(), kNoRow));
        }
        // The last parameter picks the row by its new key.
        update.bind(p, keys[i]);
        while (update.step()) {
        }
        update.reset();
      }
    }
    bar(80);
    tx.commit();
  } catch (const DatasetError& e) {
    // `table` holds the table being worked on when the error arose, so the message names it.
    throw ExchangeError(QLatin1String(kIE9) + QLatin1Char('\r') + QLatin1String(kTableCopyError) +
                        table + QLatin1Char('\r') + e.message());
  }

  // Only with a copy form: it is cleared first, then told each table and new key that was
  // imported.
  if (copy_) {
    copy_->ClearImported();
    for (auto it = newKeys.begin(); it != newKeys.end(); ++it)
      for (qint64 key : it.value()) copy_->MarkImported(it.key(), key);
  }
  bar(100);
  return newKeys.value(db::MineModel::table).front();
}

}  // namespace quarnel
