// Values every seam of both generated sample databases through "Calculate All Areas" and
// compares what the run stored with files committed beside this test: every table the run
// changes, row by row, numbers at full precision. Every other table must be as the sample had
// it. A change to the engines or the dataset layer that moves one stored number fails here.
//
// To write the expected files anew (only for a change meant to move numbers, said so in its
// commit): QUARNEL_WRITE_GOLDEN=1 test_engine --gtest_filter='*SampleGolden*'
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

#include "data/AppState.h"
#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFReportLog.h"
#include "engine/GeneralLog.h"
#include "engine/GeneratedSamples.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"

namespace quarnel {
namespace {

QString goldenFile(const QString& sample) {
  return QStringLiteral(QUARNEL_GOLDEN_DIR "/") + sample + QStringLiteral(".valued.txt");
}

QString valueText(const SqlStatement& st, int col) {
  const QVariant v = st.column(col);
  switch (st.columnStorageType(col)) {
    case SQLITE_NULL: return QStringLiteral("null");
    case SQLITE_INTEGER: return QString::number(v.toLongLong());
    case SQLITE_FLOAT: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", v.toDouble());
      return QString::fromLatin1(buffer);
    }
    case SQLITE_BLOB:
      return QStringLiteral("x'") + QString::fromLatin1(v.toByteArray().toHex()) + '\'';
    default: {
      QString s = v.toString();
      s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
      s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
      s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
      s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
      return QLatin1Char('"') + s + QLatin1Char('"');
    }
  }
}

// Every table of the database by name: a heading of its columns, then one line per row in
// rowid order, values tab-separated.
std::map<QString, QString> tableTexts(const QString& folder) {
  SqlConnection conn(folder + QLatin1Char('/') + DatabaseFolder::kFileName,
                     SqlConnection::Mode::ReadOnly);
  QStringList names;
  {
    SqlStatement st(conn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (st.step()) names << st.column(0).toString();
  }
  std::map<QString, QString> out;
  for (const QString& name : names) {
    SqlStatement st(conn,
                    QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(quoteIdent(name)));
    QString text = QStringLiteral("table ") + name;
    for (int c = 1; c < st.columnCount(); ++c) text += QLatin1Char('\t') + st.columnName(c);
    text += QLatin1Char('\n');
    while (st.step()) {
      for (int c = 0; c < st.columnCount(); ++c)
        text += (c ? QStringLiteral("\t") : QString()) + valueText(st, c);
      text += QLatin1Char('\n');
    }
    out[name] = text;
  }
  return out;
}

void valueEverySeam(const QString& folder, const QString& logs) {
  Database db(QStringLiteral("nxQuarnelData"));
  db.setFolder(folder);
  TQuarnelDataForm mineData(db);
  TProjectDataForm projectData(db, mineData);
  openDatabaseTables(db, mineData, projectData);
  TDCFReportLog log(projectData.AreaSmall1T);
  TGeneralLog generalLog(logs);
  ScriptedPrompt boxes;  // a batch run shows no box
  TDCFCalculatorRun run(mineData, projectData, log, generalLog);
  Table& projects = projectData.ProjectT;
  Table& seams = projectData.SeamT;
  for (projects.first(); !projects.eof(); projects.next())
    for (seams.first(); !seams.eof(); seams.next()) run.CalculateAllAreas();
  closeDatabaseTables(db, mineData, projectData);
}

class SampleGoldenTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { appState().firstActivationDone = true; }
  test::GlobalsScope globals;
};

TEST_P(SampleGoldenTest, StoresExactlyTheExpectedValues) {
  const QString sample = QString::fromLatin1(GetParam());
  QTemporaryDir tmp;
  const QString folder = test::copyOfGeneratedSample(sample, tmp);
  ASSERT_FALSE(folder.isEmpty());
  const std::map<QString, QString> before = tableTexts(folder);
  QDir().mkpath(tmp.filePath(QStringLiteral("logs")));
  valueEverySeam(folder, tmp.filePath(QStringLiteral("logs/")));
  const std::map<QString, QString> after = tableTexts(folder);

  // The tables the run changed, in name order.
  QString valued;
  for (const auto& [name, text] : after) {
    const auto was = before.find(name);
    if (was == before.end() || was->second != text) valued += text;
  }
  ASSERT_FALSE(valued.isEmpty()) << "the run stored nothing";
  if (qEnvironmentVariableIsSet("QUARNEL_WRITE_GOLDEN")) {
    QFile file(goldenFile(sample));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(valued.toUtf8());
    return;
  }
  QFile file(goldenFile(sample));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
  const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  const QStringList actual = valued.split(QLatin1Char('\n'));
  // The first line that differs names its table (the last heading before it) and row.
  QString table;
  for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    const QString e = i < expected.size() ? expected[i] : QStringLiteral("<end>");
    const QString a = i < actual.size() ? actual[i] : QStringLiteral("<end>");
    if (e.startsWith(QLatin1String("table "))) table = e;
    ASSERT_EQ(a, e) << "line " << i + 1 << " of " << qPrintable(file.fileName()) << ", "
                    << qPrintable(table);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleGoldenTest, ::testing::Values("DodaruziRI", "RevivAR"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
}  // namespace quarnel
