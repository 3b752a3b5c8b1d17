// Restructuring a database to the template's layout, table by table.
#include <QUrl>
#include <algorithm>
#include <vector>

#include "data/DatabaseFiles.h"
#include "data/DatabaseMaintenance.h"
#include "data/Globals.h"
#include "data/SchemaNames.h"
#include "data/SessionDataMod.h"
#include "platform/DatabaseFolder.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

const QString kUpdateNotFinished = QStringLiteral("Updating error.  Update not finished");

// Returns the message a DatasetError carries; for any other exception it returns its what() text,
// read as UTF-8.
QString errorText(const std::exception& e) {
  if (const auto* d = dynamic_cast<const DatasetError*>(&e)) return d->message();
  return QString::fromUtf8(e.what());
}

}  // namespace

// Clears UpdateError first, so a failure left from an earlier run does not carry over. An empty
// catalogue gets a prompt and no log. The open database is closed only when it lives in the
// selected folder, checked before the conversion starts.
void DatabaseCatalogue::UpdateDatabaseStructure() {
  UpdateError = false;
  if (catalogueEmpty()) {
    prompts().error(QString::fromLatin1(kNoDatabasesToRestructure));
    return;
  }
  const QString folder = selectedPath();
  // Tables are rebuilt under the open datasets' feet otherwise.
  if (DatabaseIsOpen && sameFolder(folder, session_.nxQuarnelData.folder())) closeOpenDatabase();
  UpdateDatabaseStructureOf(folder);
}

// A bad path, or a failure to open the target or the template, only sets UpdateError here. The log
// is still cleared and started, and the table work is skipped, so the log ends with
// kUpdateNotFinished.
void DatabaseCatalogue::UpdateDatabaseStructureOf(const QString& folder) {
  UpdateError = false;
  Database& target = session_.nxDBtoBeUpdated;
  try {
    if (const QString problem = databasePathProblem(folder); !problem.isEmpty())
      throw DatabaseError(problem);
    target.close();
    target.setFolder(normalFolderPath(folder));
    target.open();
    session_.nxTemplateDB.open();
  } catch (const std::exception&) {
    UpdateError = true;
  }
  updateLogVisible = true;
  updateLog.clear();
  log(QStringLiteral("Update started"));
  log(QStringLiteral("     Only tables that need to be restructured will be listed."));
  repaint();

  QStringList newTables;
  if (!UpdateError) {
    QStringList tables, templateTables;
    try {
      // If either listing throws, UpdateError is set. The sorts and the empty check below still
      // run on whatever lists were filled.
      tables = DatabaseFolder(target.folder()).tableNames();
      templateTables = DatabaseFolder(appFolders().TemplateDbFolder).tableNames();
    } catch (const std::exception&) {
      UpdateError = true;
    }
    tables.sort(Qt::CaseInsensitive);
    templateTables.sort(Qt::CaseInsensitive);
    // Only the target's list drops names starting with '_'. Such a table counts as absent, so if
    // the template has it, it is copied in as a new table.
    tables.removeIf([](const QString& n) { return n.startsWith(QLatin1Char('_')); });
    // With nothing to compare there is nothing to convert: a folder without tables is not an
    // older database.
    if (tables.isEmpty() || templateTables.isEmpty()) UpdateError = true;

    // Every table converts in one transaction: a failure anywhere leaves the whole database as
    // it was, never half converted.
    ConversionScope conversion(*this, target);
    // begin() logs its own error. It is not called at all when the lists already failed, so
    // began() stays false.
    if (!UpdateError && !conversion.begin()) UpdateError = true;
    // Matching ignores case: a target table "regiont" matches the template's "RegionT" and is
    // restructured under the target's spelling. The loop stops at the first table that fails, and
    // the remaining template tables are left as they are.
    for (const QString& name : templateTables) {
      if (UpdateError) break;
      const auto it = std::find_if(tables.cbegin(), tables.cend(), [&](const QString& n) {
        return n.compare(name, Qt::CaseInsensitive) == 0;
      });
      if (it != tables.cend()) {
        if (!RestructureTableToTemplate(*it)) UpdateError = true;
      } else {
        newTables << name;
        log(QStringLiteral("     New table added.  Table Name:  ") + name);
      }
      repaint();
    }
    if (!UpdateError) {
      // The mine types always come from the template.
      const QString prefs = db::ProjectPrefs::table;
      if (!newTables.contains(prefs, Qt::CaseInsensitive)) newTables << prefs;
      CopyTemplateTables(target.folder(), newTables);
    }
    // Commit runs only when every step succeeded. A failed COMMIT leaves committed_ false, so the
    // scope's destructor rolls back at the end of this block.
    if (!UpdateError && !conversion.commit()) UpdateError = true;
    if (UpdateError && conversion.began())
      log(QStringLiteral("     No table was changed: the database is as it was before."));
  }

  // The ConversionScope has already been destroyed by this point, so the rollback and detach
  // happen before the target handle closes.
  log(UpdateError ? kUpdateNotFinished : QStringLiteral("Finished Update"));
  session_.nxTableToBeUpdated.close();
  target.close();
  repaint();
}

DatabaseCatalogue::ConversionScope::ConversionScope(DatabaseCatalogue& catalogue, Database& target)
    : catalogue_(catalogue), target_(target) {}

// Each flag is set only after its statement succeeds, so the destructor undoes exactly what
// happened. BEGIN IMMEDIATE takes the write lock at the start, not at the first write. Publishing
// the connection in conversion_ makes the restructure and copy helpers work inside this one
// transaction.
bool DatabaseCatalogue::ConversionScope::begin() {
  try {
    SqlConnection& conn = target_.connection();
    // The installed template is only ever read.
    const QString uri = QUrl::fromLocalFile(DatabaseFolder(appFolders().TemplateDbFolder).file())
                            .toString(QUrl::FullyEncoded) +
                        QStringLiteral("?mode=ro");
    conn.execute(QStringLiteral("ATTACH DATABASE ? AS tpl"), {uri});
    attached_ = true;
    conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
    began_ = true;
    catalogue_.conversion_ = &conn;
    return true;
  } catch (const std::exception& e) {
    catalogue_.log(QStringLiteral("     ") + errorText(e));
    return false;
  }
}

// Precondition: begin() returned true, so conversion_ is not null. The caller guarantees this,
// because UpdateError is set whenever begin() fails. committed_ is set only after COMMIT succeeds.
bool DatabaseCatalogue::ConversionScope::commit() {
  try {
    catalogue_.conversion_->exec(QStringLiteral("COMMIT"));
    committed_ = true;
    return true;
  } catch (const std::exception& e) {
    catalogue_.log(QStringLiteral("     ") + errorText(e));
    return false;
  }
}

// conversion_ is cleared first, so helpers called later open their own connections. If ATTACH
// succeeded but BEGIN failed, conversion_ is null and the target's connection is used to detach. A
// rollback runs only for a transaction that was begun, is not committed, and is still open.
DatabaseCatalogue::ConversionScope::~ConversionScope() {
  SqlConnection* conn = catalogue_.conversion_;
  catalogue_.conversion_ = nullptr;
  if (!conn && !attached_) return;
  try {
    SqlConnection& c = conn ? *conn : target_.connection();
    if (began_ && !committed_ && c.inTransaction()) c.exec(QStringLiteral("ROLLBACK"));
    if (attached_) c.exec(QStringLiteral("DETACH DATABASE tpl"));
  } catch (const std::exception&) {
    // Closing the handle afterwards ends what is left.
  }
}

// Returns false, without touching the table, when either structure cannot be read. A table whose
// layout already matches returns true and logs nothing, which is why only changed tables appear in
// the log.
bool DatabaseCatalogue::RestructureTableToTemplate(const QString& table) {
  bool ok = true;
  TableStructure wanted, current;
  try {
    wanted = DatabaseFolder(appFolders().TemplateDbFolder).tableStructure(table);
  } catch (const std::exception&) {
    log(QStringLiteral("Template Dictionary not found! Table:  ") + table);
    ok = false;
  }
  try {
    // Inside the conversion the tables are read as it has left them.
    current = conversion_ ? DatabaseFolder::readStructure(*conversion_, table)
                          : DatabaseFolder(session_.nxDBtoBeUpdated.folder()).tableStructure(table);
  } catch (const std::exception&) {
    log(QStringLiteral("Table to be updated Dictionary not found! Table:  ") + table);
    ok = false;
  }
  if (!ok || wanted.sameLayout(current)) return ok;
  try {
    // A table that fails keeps its old layout and rows.
    if (conversion_)
      DatabaseFolder::restructureTable(*conversion_, wanted);
    else
      DatabaseFolder(session_.nxDBtoBeUpdated.folder()).restructureTable(wanted);
    log(QStringLiteral("Restructured Table:  ") + table);
  } catch (const std::exception& e) {
    log(QStringLiteral("Error Restructuring Table:  ") + table);
    log(QStringLiteral("     ") + errorText(e));
    ok = false;
  }
  // The table handle is closed after every restructuring attempt, whether it succeeded or failed.
  session_.nxTableToBeUpdated.close();
  return ok;
}

// For each named table this drops the table, recreates it from the template with its indexes,
// copies the template's rows and restores the key sequence. Inside a conversion it uses that
// connection and transaction. Otherwise it attaches the template to a connection of its own and
// wraps the copy in its own transaction. Any failure is logged, sets UpdateError and returns
// false.
bool DatabaseCatalogue::CopyTemplateTables(const QString& destination, const QStringList& tables) {
  setPanel(BackupPanel, QStringLiteral("Copying Data"));
  try {
    const DatabaseFolder source(appFolders().TemplateDbFolder);
    const DatabaseFolder target(destination.trimmed());
    if (!target.isDatabase())
      throw DatabaseError(QStringLiteral("'%1' is not a database folder").arg(destination));
    std::vector<TableStructure> structures;
    // Every template structure is read before any table is dropped, so a table missing from the
    // template fails the copy before anything changes.
    for (const QString& t : tables) structures.push_back(source.tableStructure(t));

    const auto copy = [&structures](SqlConnection& conn) {
      for (const TableStructure& s : structures) {
        const QString name = quoteIdent(s.name);
        // Keys once handed out in the replaced table are not handed out again.
        const QVariant seq = DatabaseFolder::sequenceOf(conn, s.name);
        conn.exec(QStringLiteral("DROP TABLE IF EXISTS main.%1").arg(name));
        conn.exec(createTableSql(s));
        for (const QString& sql : createIndexSql(s)) conn.exec(sql);
        QStringList fields;
        for (const FieldDef& f : s.fields) fields << quoteIdent(f.name);
        // The template's field list is used on both sides. For fields A and B this becomes INSERT
        // INTO main."T" ("A", "B") SELECT "A", "B" FROM tpl."T".
        conn.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM tpl.%1")
                      .arg(name, fields.join(QStringLiteral(", "))));
        DatabaseFolder::keepSequenceAtLeast(conn, s, seq);
      }
    };
    if (conversion_) {
      copy(*conversion_);  // part of the conversion's transaction, the template attached
    } else {
      SqlConnection conn(target.file(), SqlConnection::Mode::ReadWrite);
      // The installed template is only ever read.
      const QString uri = QUrl::fromLocalFile(source.file()).toString(QUrl::FullyEncoded) +
                          QStringLiteral("?mode=ro");
      conn.execute(QStringLiteral("ATTACH DATABASE ? AS tpl"), {uri});
      try {
        conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
        copy(conn);
        conn.exec(QStringLiteral("COMMIT"));
      } catch (...) {
        // The rollback comes first, then the detach, so the connection closes without the template
        // attached. The error is rethrown to the outer catch, which logs it.
        if (conn.inTransaction()) conn.exec(QStringLiteral("ROLLBACK"));
        conn.exec(QStringLiteral("DETACH DATABASE tpl"));
        throw;
      }
      conn.exec(QStringLiteral("DETACH DATABASE tpl"));
    }
  } catch (const std::exception& e) {
    log(QStringLiteral("QNDD -- Error copying files: ") + errorText(e));
    log(QStringLiteral("     Coping new tables to database to be updated failed!"));
    setPanel(BackupPanel, QStringLiteral("ERROR: Update failed in Coping new tables!"));
    UpdateError = true;
    return false;
  }
  setPanel(BackupPanel, QStringLiteral("Copy Finished"));
  return true;
}

}  // namespace quarnel
