#pragma once
// A project database with one project and two seams, the data modules open on it, a folder for
// source files, and a dBase table writer for files no outside tool writes (damaged headers,
// code pages, deleted records).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "exchange/core/SourceReader.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace quarnel::test {

struct DbfColumn {
  const char* name;
  char type;
  int size;
  int decimals = 0;
};

// A dBase table as bytes: values are padded to their column (text on the right, others on
// the left); records listed in deleted carry the deletion mark.
inline QByteArray dbfBytes(const std::vector<DbfColumn>& columns,
                           const std::vector<std::vector<QByteArray>>& records,
                           unsigned char languageDriver = 0x57,
                           const std::vector<int>& deleted = {}) {
  const int headerLength = 32 + 32 * static_cast<int>(columns.size()) + 1;
  int recordLength = 1;
  for (const DbfColumn& c : columns) recordLength += c.size;
  QByteArray b(32, '\0');
  b[0] = 0x03;
  b[1] = 124;
  b[2] = 1;
  b[3] = 1;
  const auto n = static_cast<quint32>(records.size());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  b[8] = static_cast<char>(headerLength & 0xFF);
  b[9] = static_cast<char>(headerLength >> 8);
  b[10] = static_cast<char>(recordLength & 0xFF);
  b[11] = static_cast<char>(recordLength >> 8);
  b[29] = static_cast<char>(languageDriver);
  for (const DbfColumn& c : columns) {
    QByteArray d(32, '\0');
    const QByteArray name(c.name);
    d.replace(0, name.size(), name);
    d[11] = c.type;
    d[16] = static_cast<char>(c.size);
    d[17] = static_cast<char>(c.decimals);
    b += d;
  }
  b += '\x0D';
  for (size_t r = 0; r < records.size(); ++r) {
    const bool gone =
        std::find(deleted.begin(), deleted.end(), static_cast<int>(r)) != deleted.end();
    b += gone ? '*' : ' ';
    for (size_t i = 0; i < columns.size(); ++i) {
      const QByteArray v =
          i < records[r].size() ? records[r][i].left(columns[i].size) : QByteArray();
      const QByteArray pad(columns[i].size - v.size(), ' ');
      b += columns[i].type == 'C' ? v + pad : pad + v;
    }
  }
  b += '\x1A';
  return b;
}

class ImportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    project = insertRow(sql(), QStringLiteral("Project"), {{"ProjectName", "Mine Co  "}});
    otherSeam =
        insertRow(sql(), QStringLiteral("Seam"), {{"ProjectID", project}, {"SeamName", "Lower"}});
    seam =
        insertRow(sql(), QStringLiteral("Seam"), {{"ProjectID", project}, {"SeamName", "Upper"}});
    mine.open();
    for (Dataset* ds : std::initializer_list<Dataset*>{
             &pd.ProjectT, &pd.SeamT, &pd.AreaT, &pd.SchemasT, &pd.SchemaLineT, &pd.SchemaAdvancedT,
             &pd.SchemaAdLayoutT, &pd.IQSchemaT, &pd.IQSchemaFRT, &pd.IQSchemaRecRelT})
      ds->open();
    ASSERT_TRUE(pd.SeamT.locate(QStringLiteral("SeamID"), {seam}));
  }
  void TearDown() override { EXPECT_EQ(prompt.failures(), QStringList()); }

  SqlConnection& sql() { return t.db.connection(); }
  QVariant scalar(const QString& q, const QVariantList& params = {}) {
    return sql().scalar(q, params);
  }
  int count(const QString& table, const QString& where = QStringLiteral("1=1"),
            const QVariantList& params = {}) {
    return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where), params)
        .toInt();
  }
  // One column of a query, every row, as text.
  QStringList column(const QString& q, const QVariantList& params = {}) {
    SqlStatement st(sql(), q);
    st.bindAll(params);
    QStringList out;
    while (st.step())
      out << (st.column(0).isNull() ? QStringLiteral("<null>") : st.column(0).toString());
    return out;
  }

  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // A stored schema with its three advanced items, current in SchemasT.
  void makeSchema(const QString& name, const QStringList& lines) {
    insertRow(sql(), QStringLiteral("Schemas"), {{"SchemaName", name}});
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
  qint64 project = 0, seam = 0, otherSeam = 0;
};

}  // namespace quarnel::test
