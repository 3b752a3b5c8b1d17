/*
 * Test fixture for import code. Each test gets a temporary project database with one project and
 * two seams, the mine and project data forms opened on it, a scripted prompt, and a temporary
 * folder for source files. SetUp inserts the rows before opening the tables, so the datasets see
 * them, and makes the "Upper" seam current. TearDown fails the test if any scripted prompt went
 * unmet. Helpers query the database, write source files, and add stored schemas with their
 * advanced rules.
 */
#pragma once
// A project database with one project and two seams, the data modules open on it, and a
// folder for source files.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "exchange/DbfBytes.h"
#include "exchange/core/SourceReader.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace quarnel::test {

class ImportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    project = insertRow(sql(), QStringLiteral("Project"), {{"ProjectName", "Mine Co  "}});
    otherSeam =
        insertRow(sql(), QStringLiteral("Seam"), {{"ProjectID", project}, {"SeamName", "Lower"}});
    seam =
        insertRow(sql(), QStringLiteral("Seam"), {{"ProjectID", project}, {"SeamName", "Upper"}});
    // Opens the tables the two data forms share. The import window's schema datasets below are
    // opened separately.
    openDatabaseTables(t.db, mine, pd);
    // The import window's own.
    for (Dataset* ds : std::initializer_list<Dataset*>{
             &pd.SchemasT, &pd.SchemaLineT, &pd.SchemaAdvancedT, &pd.SchemaAdLayoutT, &pd.IQSchemaT,
             &pd.IQSchemaFRT, &pd.IQSchemaRecRelT})
      ds->open();
    // Makes "Upper" current; the ASSERT stops SetUp if it cannot be found.
    ASSERT_TRUE(pd.SeamT.locate(QStringLiteral("SeamID"), {seam}));
  }
  // Every expected prompt must have been answered, and no unexpected one shown, by the end of the
  // test.
  void TearDown() override { EXPECT_EQ(prompt.failures(), QStringList()); }

  SqlConnection& sql() { return t.db.connection(); }
  QVariant scalar(const QString& q, const QVariantList& params = {}) {
    return sql().scalar(q, params);
  }
  int count(const QString& table, const QString& where = QStringLiteral("1=1"),
            const QVariantList& params = {}) {
    // The table name and the where text are pasted into the SQL, so they must be fixed text from
    // the tests; values go through params.
    return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where), params)
        .toInt();
  }
  // One column of a query, every row, as text.
  QStringList column(const QString& q, const QVariantList& params = {}) {
    SqlStatement st(sql(), q);
    st.bindAll(params);
    QStringList out;
    // A null shows as "<null>", so comparisons tell it apart from empty text.
    while (st.step())
      out << (st.column(0).isNull() ? QStringLiteral("<null>") : st.column(0).toString());
    return out;
  }

  // Writes the bytes to a file of that name in the temporary folder and returns its path. A failed
  // open marks the test failed but carries on.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // A stored schema with its three advanced items, current in SchemasT.
  void makeSchema(const QString& name, const QStringList& lines) {
    // Rows go in through SQL. SchemasT is refreshed afterwards so that locate can find and select
    // the new schema.
    insertRow(sql(), QStringLiteral("Schemas"), {{"SchemaName", name}});
    // These are the same three kinds, in the same order, that CreateImportSchema makes.
    for (const char* kind : {"Mine Model", "Tax Table", "Haul Cost"})
      insertRow(sql(), QStringLiteral("SchemaAdvanced"),
                {{"SchemaName", name}, {"AdvnacedType", kind}});
    for (const QString& line : lines)
      insertRow(sql(), QStringLiteral("SchemaLine"), {{"SchemaName", name}, {"SchemaLine", line}});
    pd.SchemasT.refresh();
    ASSERT_TRUE(pd.SchemasT.locate(QStringLiteral("SchemaName"), {name}));
  }
  void addRule(const QString& schema, const QString& kind, const QString& field,
               const QString& value, int typeId) {
    // Finds the schema's advanced item of the given kind. The rule row below hangs from it through
    // AdvancedID.
    const QVariant item = scalar(
        QStringLiteral(
            "SELECT AdvancedID FROM SchemaAdvanced WHERE SchemaName = ? AND AdvnacedType = ?"),
        {schema, kind});
    insertRow(sql(), QStringLiteral("SchemaAdLayout"),
              {{"AdvancedID", item},
               {"DBFfieldName", field},
               {"DBFEqualsValue", value},
               {"TypeID", typeId}});
  }

  TempProjectDatabase t;
  TQuarnelDataForm mine{t.db};
  TProjectDataForm pd{t.db, mine};
  QTemporaryDir files;
  ScriptedPrompt prompt;
  // Keys of the rows SetUp inserts; they stay zero until SetUp runs.
  qint64 project = 0, seam = 0, otherSeam = 0;
};

}  // namespace quarnel::test
