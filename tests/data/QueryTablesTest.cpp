// The tables each query of the program reads, as the dataset layer reads them off the compiled
// statement, against what SQLite's authorizer reports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// The tables the authorizer is told a statement reads (lower-case, sorted, each once).
std::vector<std::string> authorised(const QString& file, const QString& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::vector<std::string> tables;
  sqlite3_set_authorizer(
      db,
      [](void* out, int action, const char* table, const char*, const char*, const char*) {
        if (action == SQLITE_READ && table) {
          std::string t(table);
          std::transform(t.begin(), t.end(), t.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
          static_cast<std::vector<std::string>*>(out)->push_back(t);
        }
        return SQLITE_OK;
      },
      &tables);
  sqlite3_stmt* st = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_EQ(rc, SQLITE_OK) << sql.toStdString();
  std::sort(tables.begin(), tables.end());
  tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
  return tables;
}

// A query's rows are kept across moves of its parameter source only while the tables it reads
// stay unchanged; those tables are read off its program, whose form SQLite does not promise.
// Every query text the program runs is known for certain, to be exactly the tables it reads.
TEST(QueryTablesTest, EveryQueryOfTheProgramHasTheTablesItReadsKnown) {
  test::GlobalsScope globals;
  test::TempProjectDatabase tdb;
  TQuarnelDataForm mineData{tdb.db};
  TProjectDataForm projectData{tdb.db, mineData};
  std::vector<std::pair<QString, QString>> texts;  // where from, text
  for (const Query* q : {&mineData.PEmLOGrpQ, &mineData.SEmLOGrpQ, &mineData.EquipLOQ,
                         &projectData.AreaQ, &projectData.AreaQ2, &projectData.Area1Q,
                         &projectData.AreaSortQ, &projectData.DCFCal1Q, &projectData.SmallArea1Q})
    texts.emplace_back(q->name(), q->sql());
  // The texts the windows load from the program's files (area orders, reports).
  const QDir sql(QStringLiteral(QUARNEL_PROGRAMDATA_SOURCE "SQL"));
  const QStringList files = sql.entryList(QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    QFile f(sql.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    texts.emplace_back(name, QString::fromUtf8(f.readAll()));
  }
  // The export's DCF result rows (exchange/core/ResultExport.cpp), some of their columns.
  texts.emplace_back(QStringLiteral("DCFCalExport"),
                     QStringLiteral("SELECT ResID,\"ThresholdPrice\",\"IRR\" FROM \"DCFCal1\" "
                                    "WHERE SeamID = :SeamID"));
  SqlConnection& c = tdb.db.connection();
  for (const auto& [from, text] : texts) {
    SCOPED_TRACE(from.toStdString());
    const auto read = c.tablesRead(text);
    ASSERT_TRUE(read.has_value()) << text.toStdString();
    EXPECT_FALSE(read->empty());
    EXPECT_EQ(*read, authorised(c.file(), text)) << text.toStdString();
  }
}

}  // namespace
}  // namespace quarnel
