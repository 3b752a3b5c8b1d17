/*
 * Tests the export and import of one mine model through a cabinet file holding a single SQLite
 * database. Export copies the model and every row it references into a copy of the template
 * database and packs it. Import unpacks that database into the exchange folder, checks it, and
 * adds its rows to the target under new keys. The fixture builds a template and two project
 * databases, giving the source two models and the target one. Helpers dump the exchange tables,
 * describe a model by names instead of keys, and rebuild cabinets from altered or reordered
 * databases.
 */
#include "exchange/core/MineModelExchange.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <set>
#include <string>

#include "data/CopyDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "exchange/ExchangeTestSupport.h"
#include "exchange/core/Cabinet.h"
#include "exchange/core/ExchangeError.h"
#include "platform/Sqlite.h"
#include "support/KilledRun.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

using Dump = QMap<QString, QList<QVariantList>>;

// Every row of the fifteen exchange tables, in key order.
Dump dump(SqlConnection& c) {
  // Rows come out in rowid order, so comparing dumps taken before and after shows new rows at the
  // end and any changed old row in its place.
  Dump out;
  for (const ExchangeTable& t : exchangeTables()) {
    // The table name comes from exchangeTables(), so only names the schema defines are pasted into
    // the SQL.
    SqlStatement st(c, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(t.table));
    while (st.step()) {
      QVariantList row;
      for (int i = 0; i < st.columnCount(); ++i) row << st.column(i);
      out[t.table] << row;
    }
  }
  return out;
}

QString nameOf(SqlConnection& c, const char* table, const char* name, const char* key,
               const QVariant& id) {
  const QVariant v =
      c.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(name, table, key), {id});
  // A reference to a missing row shows as "<missing id>" instead of failing, so two descriptions
  // simply compare unequal.
  return v.isNull() ? QStringLiteral("<missing %1>").arg(id.toString()) : v.toString();
}

// The model as a user sees it: everything reached through its references, without keys.
QStringList describe(SqlConnection& c, qint64 mmid) {
  // Walks from the model through its sections to assumptions, crews, staff and fleets, printing
  // names and values but no keys. A copy with new keys therefore describes the same as its source.
  QStringList out{nameOf(c, "MineModel", "ModelName || ' / ' || MMMemo", "MMID", mmid)};
  SqlStatement sections(
      c, "SELECT MineDataMMID, MineTypeID FROM MineDataMM WHERE MMID = ? ORDER BY MineDataMMID");
  sections.bind(1, mmid);
  while (sections.step()) {
    const QVariant s = sections.column(0);
    out << QStringLiteral("section type %1").arg(sections.column(1).toInt());
    SqlStatement md(c, "SELECT TaxID, HaulID, StripRatio FROM MineData WHERE MineDataMMID = ?");
    md.bind(1, s);
    while (md.step())
      out << QStringLiteral(" assumptions %1, %2, %3")
                 .arg(nameOf(c, "Taxes", "TaxName", "TaxID", md.column(0)),
                      nameOf(c, "HaulCost", "HaulName", "HaulID", md.column(1)),
                      md.column(2).toString());
    SqlStatement crews(c,
                       "SELECT PEmployLOID, PEmployLOName FROM PEmployLO WHERE MIneDataMMID = ?");
    crews.bind(1, s);
    while (crews.step()) {
      out << " crew " + crews.column(1).toString();
      SqlStatement m(c, "SELECT PEmployeeID, Shift1 FROM PEmployLOGrp WHERE PEmployLOID = ?");
      m.bind(1, crews.column(0));
      while (m.step()) {
        // The wage grade is reached through the employee's own row, not through the crew member.
        const QVariant wages =
            c.scalar("SELECT WagesID FROM ProductionEmp WHERE PEmployeeID = ?", {m.column(0)});
        out << QStringLiteral("  %1 (%2) x%3")
                   .arg(nameOf(c, "ProductionEmp", "PEmployeeName", "PEmployeeID", m.column(0)),
                        nameOf(c, "Wages", "GradeName || ' ' || Rate", "WagesID", wages),
                        m.column(1).toString());
      }
    }
    SqlStatement staff(c,
                       "SELECT SEmployLOID, SEmployLOName FROM SEmployLO WHERE MineDataMMID = ?");
    staff.bind(1, s);
    while (staff.step()) {
      out << " staff " + staff.column(1).toString();
      SqlStatement m(c, "SELECT SEmployeeID FROM SEmployLOGrp WHERE SEmployLOID = ?");
      m.bind(1, staff.column(0));
      while (m.step())
        out << "  " + nameOf(c, "SalariedEmp", "SEmployeeName || ' ' || Rate", "SEmployeeID",
                             m.column(0));
    }
    SqlStatement fleet(c, "SELECT EquipGrpID, EquipGrpName FROM EquipGLO WHERE MineDataMMID = ?");
    fleet.bind(1, s);
    while (fleet.step()) {
      out << " fleet " + fleet.column(1).toString();
      SqlStatement m(c, "SELECT EquipID, EquipUseID FROM EquipmentLO WHERE EquipGrpID = ?");
      m.bind(1, fleet.column(0));
      while (m.step())
        out << QStringLiteral("  %1 use %2")
                   .arg(nameOf(c, "Equipment", "EquipName || ' ' || UnitCost", "EquipID",
                               m.column(0)),
                        m.column(1).toString());
    }
  }
  return out;
}

class MineModelExchangeTest : public ::testing::Test {
 protected:
  MineModelExchangeTest() {
    templateFolder = dir.filePath(QStringLiteral("template"));
    // The template must exist before any export, since export copies it.
    Schema::builtIn().createDatabase(QStringLiteral("project"), templateFolder);
    exchangeFolder = dir.filePath(QStringLiteral("docs/ImportExportMM"));
    file = dir.filePath(QStringLiteral("MineModels/Strip.QNMMx"));
    // Only the MineModels folder is made here; the exchange folder is left for export and import
    // to create.
    QDir().mkpath(dir.filePath(QStringLiteral("MineModels")));
    // The source holds "Strip" with 3 sections and "Other" with 1. The target already holds
    // "Existing", so its tables are not empty before an import.
    model = addModel(source.db.connection(), QStringLiteral("Strip"), 3);
    addModel(source.db.connection(), QStringLiteral("Other"), 1);
    addModel(target.db.connection(), QStringLiteral("Existing"), 1);
  }

  // A model of `sections` sections sharing one tax zone and haul table; every hourly crew has
  // the same operator (with his wage grade) and the built-in "None" helper.
  static qint64 addModel(SqlConnection& c, const QString& name, int sections) {
    // Each call adds its own wage grade, employees, equipment, tax zone and haul table, all named
    // after the model.
    const qint64 wages = insertRow(c, "Wages", {{"GradeName", name + " grade"}, {"Rate", 21.5}});
    const qint64 op =
        insertRow(c, "ProductionEmp", {{"PEmployeeName", name + " operator"}, {"WagesID", wages}});
    const qint64 boss =
        insertRow(c, "SalariedEmp", {{"SEmployeeName", name + " foreman"}, {"Rate", 90000}});
    const qint64 dozer =
        insertRow(c, "Equipment", {{"EquipName", name + " dozer"}, {"UnitCost", 1.5e6}});
    const qint64 tax = insertRow(c, "Taxes", {{"TaxName", name + " zone"}, {"RegionID", 3}});
    const qint64 haul = insertRow(c, "HaulCost", {{"HaulName", name + " haul"}, {"RegionID", 3}});
    const qint64 mmid = insertRow(c, "MineModel",
                                  {{"ModelName", name},
                                   {"MMMemo", "memo of " + name},
                                   {"RegionID", 3},
                                   {"Date", QDate(2020, 1, 2)}});
    for (int s = 1; s <= sections; ++s) {
      const QString tag = QStringLiteral("%1 %2").arg(name).arg(s);
      const qint64 sec =
          insertRow(c, "MineDataMM", {{"MMID", mmid}, {"MineTypeID", s}, {"RegionID", 3}});
      insertRow(c, "MineData",
                {{"MineDataMMID", sec}, {"TaxID", tax}, {"HaulID", haul}, {"StripRatio", s * 1.5}});
      const qint64 crew =
          insertRow(c, "PEmployLO", {{"MIneDataMMID", sec}, {"PEmployLOName", tag}});
      insertRow(c, "PEmployLOGrp", {{"PEmployLOID", crew}, {"PEmployeeID", op}, {"Shift1", s}});
      // Employee key 1 is the template's "None" helper. With two members per crew, three sections
      // give six PEmployLOGrp rows.
      insertRow(c, "PEmployLOGrp", {{"PEmployLOID", crew}, {"PEmployeeID", 1}, {"Shift1", 1}});
      const qint64 staff =
          insertRow(c, "SEmployLO", {{"MineDataMMID", sec}, {"SEmployLOName", tag}});
      insertRow(c, "SEmployLOGrp", {{"SEmployLOID", staff}, {"SEmployeeID", boss}});
      const qint64 fleet = insertRow(c, "EquipGLO", {{"MineDataMMID", sec}, {"EquipGrpName", tag}});
      insertRow(c, "EquipmentLO", {{"EquipGrpID", fleet}, {"EquipID", dozer}, {"EquipUseID", 2}});
    }
    return mmid;
  }

  void exportModel() {
    // Export reads the source database, copies from the template folder and works in the exchange
    // folder. Lookups it cannot find are collected in comments.
    MineModelExport ex(source.db, templateFolder, exchangeFolder);
    ex.Export(model, file);
    comments = ex.comments;
  }

  // The exchange database of the file, extracted to a file of the test's own.
  QString extract(const QString& cabinet) {
    // Each call gets a new numbered file, so several extracts in one test never overwrite each
    // other.
    const QString path = dir.filePath(QStringLiteral("extracted-%1.sqlite").arg(++extracted));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(readSingleCabinetMember(cabinet, QLatin1String(kExchangeMember)));
    return path;
  }

  // A cabinet of an exchange database changed by `sql`.
  QString crafted(const QString& sql) {
    // Extracts the exchange database, applies sql to it, and packs it again under the proper
    // member name. The cabinet itself is therefore well formed, and any refusal comes from the
    // database contents.
    const QString db = extract(file);
    {
      SqlConnection c(db, SqlConnection::Mode::ReadWrite);
      // The inner scope ends the connection before the file is read back.
      c.exec(sql);
    }
    QFile f(db);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // The name reuses the extract's number, so each crafted file is distinct.
    const QString path = dir.filePath(QStringLiteral("crafted-%1.QNMMx").arg(extracted));
    writeCabinet(path, {{QLatin1String(kExchangeMember), f.readAll()}});
    return path;
  }

  // A cabinet of the exchange database with its tables written in the reverse order.
  QString reordered() {
    const QString from = extract(file);
    const QString db = dir.filePath(QStringLiteral("reordered.sqlite"));
    {
      SqlConnection c(db, SqlConnection::Mode::ReadWriteCreate);
      c.execute(QStringLiteral("ATTACH DATABASE ? AS old"), {from});
      QStringList names, creates;
      // Descending rowid of old.sqlite_master creates the tables in reverse order; SQLite's
      // internal tables are skipped.
      SqlStatement tables(c,
                          "SELECT name, sql FROM old.sqlite_master WHERE type = 'table' "
                          "AND name NOT LIKE 'sqlite%' ORDER BY rowid DESC");
      while (tables.step()) {
        names << tables.column(0).toString();
        creates << tables.column(1).toString();
      }
      for (qsizetype i = 0; i < names.size(); ++i) {
        c.exec(creates[i]);
        c.exec(
            QStringLiteral("INSERT INTO main.%1 SELECT * FROM old.%1").arg(quoteIdent(names[i])));
      }
      c.exec("DETACH DATABASE old");
    }
    QFile f(db);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString path = dir.filePath(QStringLiteral("reordered.QNMMx"));
    writeCabinet(path, {{QLatin1String(kExchangeMember), f.readAll()}});
    return path;
  }

  QTemporaryDir dir;
  QString templateFolder, exchangeFolder, file;
  test::TempProjectDatabase source, target;
  qint64 model = 0;
  QStringList comments;
  int extracted = 0;
};

TEST_F(MineModelExchangeTest, ExportWritesTheModelAndWhatItRefersToInOneFile) {
  SqlConnection& src = source.db.connection();
  // A mark a failed run left behind on another model's row.
  src.exec("UPDATE EquipmentLO SET SelectedIE = 1 WHERE EquipLOID = 4");
  const Dump before = dump(src);
  exportModel();
  EXPECT_TRUE(comments.isEmpty());
  EXPECT_EQ(test::runTool(QStringLiteral("gcab"), {QStringLiteral("-t"), file}),
            QStringLiteral("MineModel.sqlite\n"));
  // Export clears every SelectedIE mark, including the stray one on a row of the other model.
  EXPECT_EQ(src.scalar("SELECT count(*) FROM EquipmentLO WHERE SelectedIE").toInt(), 0);
  // Only the marks and the old keys changed in the source.
  for (const ExchangeTable& t : exchangeTables())
    EXPECT_EQ(
        src.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE SelectedIE").arg(t.table)).toInt(),
        0)
        << t.table.toStdString();
  // Project rows are compared whole; the exchange tables may differ only in marks and old keys.
  EXPECT_EQ(dump(src)["Project"], before["Project"]);

  SqlConnection x(extract(file), SqlConnection::Mode::ReadOnly);
  // Worked: three sections give three rows in each section table, and six PEmployLOGrp rows. The
  // two wage grades and two hourly employees are the model's own plus the "None" helper's.
  const std::map<QString, int> rows{{"Wages", 2},        {"SalariedEmp", 1},   {"Equipment", 1},
                                    {"Taxes", 1},        {"ProductionEmp", 2}, {"HaulCost", 1},
                                    {"MineData", 3},     {"MineModel", 1},     {"MineDataMM", 3},
                                    {"PEmployLO", 3},    {"PEmployLOGrp", 6},  {"SEmployLO", 3},
                                    {"SEmployLOGrp", 3}, {"EquipGLO", 3},      {"EquipmentLO", 3}};
  for (const auto& [table, n] : rows)
    EXPECT_EQ(x.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), n)
        << table.toStdString();
  // The template's "None" rows travel only where the model uses them (the helper's category,
  // and through it its wage grade).
  EXPECT_EQ(x.scalar("SELECT count(*) FROM Equipment WHERE OldEquipID = 1").toInt(), 0);
  EXPECT_EQ(x.scalar("SELECT count(*) FROM ProductionEmp WHERE OldPEmployeeID = 1").toInt(), 1);
  EXPECT_EQ(x.scalar("SELECT OldMMID FROM MineModel").toLongLong(), model);
  // Old keys are the source keys; Strip's sections were inserted first, so they are 1, 2 and 3.
  EXPECT_EQ(x.scalar("SELECT group_concat(OldMineDataMMID) FROM MineDataMM").toString(),
            QStringLiteral("1,2,3"));
  // The info read from the extract holds structure version 14, the source model key and name, and
  // a valid export time.
  const ExchangeInfo info = checkExchangeDatabase(extract(file));
  EXPECT_EQ(info.structureVersion, 14);
  EXPECT_EQ(info.sourceModel, model);
  EXPECT_EQ(info.modelName, QStringLiteral("Strip"));
  EXPECT_TRUE(info.exported.isValid());
}

TEST_F(MineModelExchangeTest, ImportAddsAnIndependentLinkedCopyAndChangesNoOtherRow) {
  exportModel();
  SqlConnection& dst = target.db.connection();
  Database db2{QStringLiteral("nxQuarnelData2")};
  db2.setFolder(target.folder);
  TQuarnelDataForm mine{target.db};
  // The copy form is built on the target and a second database object in the target's folder;
  // IsImported is checked through it below.
  TCopyDataForm copy{target.db, db2, mine};
  const Dump before = dump(dst);
  const QStringList expected = describe(source.db.connection(), model);

  QList<qint64> models;
  QSet<qint64> sections;
  // The same file is imported twice, to show that each import makes a new, independent copy.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    MineModelImport im(target.db, exchangeFolder, &copy);
    QList<int> bars;
    im.progress = [&bars](int v) { bars << v; };
    const qint64 mmid = im.Import(file);
    models << mmid;
    // The progress callback collects every value; the last one is 0.
    EXPECT_EQ(bars.last(), 0);
    EXPECT_EQ(im.info.modelName, QStringLiteral("Strip"));
    // The model has the same key as the one the database had, and its sections' new keys are
    // the next section's old keys: each reference is rewritten once.
    EXPECT_EQ(describe(dst, mmid), expected);
    // No section key repeats across the two runs.
    for (const qint64 s : im.keyMaps["MineDataMM"]) {
      EXPECT_FALSE(sections.contains(s));
      sections.insert(s);
    }
    EXPECT_TRUE(copy.IsImported(QStringLiteral("MineModel"), mmid));
    // Only the imported model is marked as imported; the target's own model, key 1, is not.
    EXPECT_FALSE(copy.IsImported(QStringLiteral("MineModel"), 1));
    EXPECT_EQ(im.rowsImported["PEmployLOGrp"], 6);

    // Every reference of an imported row names a row of this import.
    for (const ExchangeReference& r : exchangeReferences()) {
      const QHash<qint64, qint64>& children = im.keyMaps[r.table];
      const QHash<qint64, qint64>& parents = im.keyMaps[r.parent];
      const QList<qint64> parentKeys = parents.values();
      for (const qint64 child : children) {
        // Finds the child table's key field in exchangeTables(), or empty text if the table is not
        // listed.
        const QString keyField = [&] {
          for (const ExchangeTable& t : exchangeTables())
            if (t.table == r.table) return t.key;
          return QString();
        }();
        const qint64 ref = dst.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                          .arg(r.column, r.table, keyField),
                                      {child})
                               .toLongLong();
        // Every reference column of every imported row must point to a row added by this same
        // import.
        EXPECT_TRUE(parentKeys.contains(ref))
            << (r.table + u'.' + r.column).toStdString() << " = " << ref;
      }
    }
  }
  EXPECT_NE(models[0], models[1]);
  // The hourly operator both crews share arrives once per import.
  EXPECT_EQ(dst.scalar("SELECT count(*) FROM ProductionEmp WHERE PEmployeeName = 'Strip operator'")
                .toInt(),
            2);

  const Dump after = dump(dst);
  // Old rows are compared as the leading rows of each table, since new rows follow them in rowid
  // order.
  for (auto it = before.begin(); it != before.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    ASSERT_GE(after[it.key()].size(), it.value().size());
    EXPECT_EQ(after[it.key()].mid(0, it.value().size()), it.value());  // no old row changed
  }
  // Worked: new rows are those whose key is above the table's last key before the imports. Every
  // such row must have RegionID 1 and no mark, although the source rows were given RegionID 3.
  for (const ExchangeTable& t : exchangeTables())
    EXPECT_EQ(dst.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 > ? AND (RegionID <> 1 "
                                        "OR SelectedIE)")
                             .arg(t.table, t.key),
                         {before[t.table].isEmpty() ? 0 : before[t.table].last().value(0)})
                  .toInt(),
              0)
        << t.table.toStdString();
  // A successful import leaves the exchange folder empty.
  EXPECT_TRUE(QDir(exchangeFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// The import reads each table by name: a file whose tables come in another order (files
// written before the order followed the schema) imports the same model.
TEST_F(MineModelExchangeTest, TheOrderOfTheTablesInTheFileDoesNotMatter) {
  exportModel();
  MineModelImport im(target.db, exchangeFolder);
  // The reordered file gives the same description and row count as the file in schema order.
  const qint64 mmid = im.Import(reordered());
  EXPECT_EQ(describe(target.db.connection(), mmid), describe(source.db.connection(), model));
  EXPECT_EQ(im.rowsImported["PEmployLOGrp"], 6);
}

// The tables and references a file holds are part of its format. They are read from the schema
// (the tables that carry SelectedIE and Old<Key>; their fields named like another one's key),
// and must stay the ones files have always held.
TEST(MineModelExchangeFormatTest, TheSchemaGivesTheTablesAndReferencesFilesHold) {
  std::set<std::string> tables, references;
  // Each table is flattened to "table key oldKey" text, and each reference to "table.column
  // parent", so the sets compare as plain strings.
  for (const ExchangeTable& t : exchangeTables())
    tables.insert((t.table + u' ' + t.key + u' ' + t.oldKey).toStdString());
  for (const ExchangeReference& r : exchangeReferences())
    references.insert((r.table + u'.' + r.column + u' ' + r.parent).toStdString());
  EXPECT_EQ(tables,
            (std::set<std::string>{
                "Wages WagesID OldWagesID", "SalariedEmp SEmployeeID OldSEmployeeID",
                "Equipment EquipID OldEquipID", "Taxes TaxID OldTaxID",
                "ProductionEmp PEmployeeID OldPEmployeeID", "HaulCost HaulID OldHaulID",
                "MineData MineDataID OldMineDataID", "MineModel MMID OldMMID",
                "MineDataMM MineDataMMID OldMineDataMMID", "PEmployLO PEmployLOID OldPEmployLOID",
                "PEmployLOGrp PELOGrpID OLDPELOGrpID", "SEmployLO SEmployLOID OldSEmployLOID",
                "SEmployLOGrp SELOGrpID OldSELOGrpID", "EquipGLO EquipGrpID OldEquipGrpID",
                "EquipmentLO EquipLOID OldEquipLOID"}));
  EXPECT_EQ(references,
            (std::set<std::string>{
                "MineDataMM.MMID MineModel", "PEmployLO.MIneDataMMID MineDataMM",
                "SEmployLO.MineDataMMID MineDataMM", "EquipGLO.MineDataMMID MineDataMM",
                "MineData.MineDataMMID MineDataMM", "PEmployLOGrp.PEmployLOID PEmployLO",
                "PEmployLOGrp.PEmployeeID ProductionEmp", "SEmployLOGrp.SEmployLOID SEmployLO",
                "SEmployLOGrp.SEmployeeID SalariedEmp", "EquipmentLO.EquipGrpID EquipGLO",
                "EquipmentLO.EquipID Equipment", "MineData.HaulID HaulCost", "MineData.TaxID Taxes",
                "ProductionEmp.WagesID Wages"}));
}

TEST_F(MineModelExchangeTest, AFailingTableLeavesTheDatabaseUnchanged) {
  exportModel();
  SqlConnection& dst = target.db.connection();
  // The trigger makes every insert into EquipmentLO abort with the message "no room".
  dst.exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON EquipmentLO "
      "BEGIN SELECT RAISE(ABORT, 'no room'); END");
  const Dump before = dump(dst);
  MineModelImport im(target.db, exchangeFolder);
  try {
    im.Import(file);
    ADD_FAILURE() << "imported";
  } catch (const ExchangeError& e) {
    // The error starts with "IE9. " and names both the failing table and the database's own
    // message.
    EXPECT_TRUE(e.message().startsWith(QLatin1String("IE9. "))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QLatin1String("from table: EquipmentLO")));
    EXPECT_TRUE(e.message().contains(QLatin1String("no room")));
  }
  // Nothing of the failed import stays in any exchange table.
  EXPECT_EQ(dump(dst), before);
}

TEST_F(MineModelExchangeTest, AFailedExportWritesNoFileAndLeavesNoMarks) {
  SqlConnection& src = source.db.connection();
  const Dump before = dump(src);
  {
    // The template lacks a table: it cannot be copied.
    SqlConnection t(DatabaseFolder(templateFolder).file(), SqlConnection::Mode::ReadWrite);
    // With EquipmentLO dropped from the template, the copy fails at that table.
    t.exec("DROP TABLE EquipmentLO");
  }
  MineModelExport ex(source.db, templateFolder, exchangeFolder);
  try {
    ex.Export(model, file);
    ADD_FAILURE() << "exported";
  } catch (const ExchangeError& e) {
    EXPECT_TRUE(
        e.message().startsWith(QLatin1String("Error -- Moving data from table: EquipmentLO")))
        << e.message().toStdString();
  }
  // The failed export leaves no file and no change in the source, marks included.
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(dump(src), before);

  // Marking fails.
  src.exec("CREATE TRIGGER refuse BEFORE UPDATE ON EquipGLO BEGIN SELECT RAISE(ABORT, 'x'); END");
  // The same export object is reused after its earlier failure, and it again writes no file and
  // leaves the source unchanged.
  EXPECT_THROW(ex.Export(model, file), ExchangeError);
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(dump(src), before);
  EXPECT_TRUE(QDir(exchangeFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

  // A model key with no row throws.
  EXPECT_THROW(ex.Export(999, file), ExchangeError);  // no such model
}

TEST_F(MineModelExchangeTest, AKilledImportLeavesItsFolderToTheNextImport) {
  exportModel();
  // The body runs in a run that is killed when progress reaches 40, so its working folder stays
  // behind.
  test::runKilledPartWay([&] {
    MineModelImport im(target.db, exchangeFolder);
    im.progress = [](int v) {
      if (v == 40) test::killNow();  // the exchange database is extracted
    };
    im.Import(file);
  });
  // The killed run leaves exactly one subfolder, which holds the extracted member.
  const QStringList left = QDir(exchangeFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(QDir(exchangeFolder).filePath(left[0] + u'/' + kExchangeMember)));

  MineModelImport im(target.db, exchangeFolder);
  // The next import removes the folder left behind as well as its own.
  im.Import(file);
  EXPECT_TRUE(QDir(exchangeFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(MineModelExchangeTest, AMissingLookupIsListedAndImportsAsMinusOne) {
  source.db.connection().exec("UPDATE MineData SET TaxID = 999 WHERE MineDataID = 1");
  exportModel();
  // A tax key with no Taxes row adds the comment "No tax table found", but the export still goes
  // on.
  EXPECT_EQ(comments, QStringList{"No tax table found"});
  MineModelImport im(target.db, exchangeFolder);
  im.Import(file);
  // keyMaps maps source MineData key 1, the row changed above, to its new key in the target.
  const qint64 assumptions = im.keyMaps["MineData"].value(1);
  EXPECT_EQ(target.db.connection()
                .scalar("SELECT TaxID FROM MineData WHERE MineDataID = ?", {assumptions})
                .toInt(),
            -1);
}

TEST_F(MineModelExchangeTest, FilesThatAreNotSoundExchangeFilesAreRefused) {
  exportModel();
  const QString notCab = dir.filePath(QStringLiteral("text.QNMMx"));
  {
    QFile f(notCab);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a cabinet");
  }
  const QString twoMembers = dir.filePath(QStringLiteral("two.QNMMx"));
  writeCabinet(twoMembers, {{QLatin1String(kExchangeMember), "a"}, {"other.txt", "b"}});
  const QString otherName = dir.filePath(QStringLiteral("other.QNMMx"));
  writeCabinet(otherName, {{"Quarnel.sqlite", "a"}});
  const QString notDb = dir.filePath(QStringLiteral("notdb.QNMMx"));
  writeCabinet(notDb, {{QLatin1String(kExchangeMember), QByteArray(4096, 'x')}});

  // Each case pairs a file with the code its error must start with. IE6 is a missing file; IE10 a
  // bad cabinet, wrong member count or wrong member name; IE8 an unsound database.
  struct Case {
    QString file;
    const char* code;
  };
  const Case cases[] = {
      {dir.filePath(QStringLiteral("missing.QNMMx")), "IE6."},
      {notCab, "IE10."},
      {twoMembers, "IE10."},
      {otherName, "IE10."},
      {notDb, "IE8."},
      {crafted("INSERT INTO MineModel (ModelName) VALUES ('second')"), "IE8."},
      {crafted("DELETE FROM MineModel"), "IE8."},
      // Sections of no model of the file, or of none at all.
      {crafted("UPDATE MineDataMM SET MMID = MMID + 100 WHERE rowid = 2"), "IE8."},
      {crafted("UPDATE MineDataMM SET MMID = NULL WHERE rowid = 1"), "IE8."},
      {crafted("CREATE VIEW v AS SELECT 1"), "IE8."},
      {crafted("CREATE TRIGGER t AFTER INSERT ON Wages BEGIN DELETE FROM Taxes; END"), "IE8."},
      {crafted("UPDATE ExchangeInfo SET FormatVersion = 2"), "IE8."},
      {crafted("UPDATE ExchangeInfo SET StructureVersion = 13"), "IE8."},
      {crafted("DROP TABLE ExchangeInfo"), "IE8."},
      {crafted("DROP TABLE SEmployLOGrp"), "IE8."},
  };
  SqlConnection& dst = target.db.connection();
  const Dump before = dump(dst);
  // Each file gets a fresh import object, and none may change the target or leave files behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    MineModelImport im(target.db, exchangeFolder);
    try {
      im.Import(c.file);
      ADD_FAILURE() << "imported";
    } catch (const ExchangeError& e) {
      EXPECT_TRUE(e.message().startsWith(QLatin1String(c.code))) << e.message().toStdString();
    }
  }
  EXPECT_EQ(dump(dst), before);
  EXPECT_TRUE(QDir(exchangeFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(MineModelExchangeTest, AMemberNamedOutsideItsFolderIsRefusedAndWritesNothing) {
  exportModel();
  const QByteArray content = readSingleCabinetMember(file, QLatin1String(kExchangeMember));
  const QString evil = dir.filePath(QStringLiteral("evil.QNMMx"));
  writeCabinet(evil, {{QStringLiteral("../") + kExchangeMember, content}});
  // The cabinet stores the separator as a backslash, so the member reads back as "..\" followed by
  // the member name.
  EXPECT_EQ(cabinetMembers(evil), QStringList{QStringLiteral("..\\") + kExchangeMember});
  const QStringList around = QDir(dir.filePath(QStringLiteral("docs"))).entryList(QDir::AllEntries);
  MineModelImport im(target.db, exchangeFolder);
  try {
    im.Import(evil);
    ADD_FAILURE() << "imported";
  } catch (const ExchangeError& e) {
    EXPECT_TRUE(e.message().startsWith(QLatin1String("IE10."))) << e.message().toStdString();
  }
  // Nothing new appears in docs, beside the exchange folder, and no member is written there.
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("docs"))).entryList(QDir::AllEntries), around);
  EXPECT_TRUE(QDir(exchangeFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("docs/") + kExchangeMember)));
}

TEST(MineModelExchangeFilesTest, FileNamesAndTheRefusedFolder) {
  // Only the last part of the name is kept, with either separator, and ".QNMMx" is added. A
  // trailing separator leaves no name and gives empty text.
  EXPECT_EQ(exchangeFilePath(QStringLiteral("/home/u/MineModels/"), QStringLiteral("Strip")),
            QStringLiteral("/home/u/MineModels/Strip.QNMMx"));
  EXPECT_EQ(exchangeFilePath(QStringLiteral("/home/u/MineModels"), QStringLiteral("a/b/Strip")),
            QStringLiteral("/home/u/MineModels/Strip.QNMMx"));
  EXPECT_EQ(exchangeFilePath(QStringLiteral("/m"), QStringLiteral("C:\\dir\\Strip")),
            QStringLiteral("/m/Strip.QNMMx"));
  EXPECT_TRUE(exchangeFilePath(QStringLiteral("/m"), QStringLiteral("dir/")).isEmpty());
  // The folders compare equal regardless of case and of a trailing separator. A parent folder, or
  // an empty path, is not the exchange folder.
  EXPECT_TRUE(isExchangeFolder(QStringLiteral("/home/u/Quarnel/importexportmm"),
                               QStringLiteral("/home/u/Quarnel/ImportExportMM/")));
  EXPECT_FALSE(isExchangeFolder(QStringLiteral("/home/u/Quarnel"),
                                QStringLiteral("/home/u/Quarnel/ImportExportMM/")));
  EXPECT_FALSE(isExchangeFolder({}, QStringLiteral("/home/u/Quarnel/ImportExportMM/")));
}

}  // namespace
}  // namespace quarnel
