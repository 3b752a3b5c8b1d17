// A table inserting rows over connections that come and go.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Sqlite.h"
#include "support/FieldDefs.h"

using namespace quarnel;
using test::fieldDef;

namespace {

// Creates Area on disk and opens two Database handles on that folder. One Table then inserts rows,
// first as its handle closes and reopens, then after it moves to the other handle. All four rows
// are read back through db: ids 1 to 4 come from the AutoInc field, and Notes, never set, reads as
// null.
TEST(TableInsertTest, RowsInsertThroughEveryConnectionTheTableMeets) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/db";
  TableStructure s;
  s.name = "Area";
  s.fields = {fieldDef("AreaID", FieldType::AutoInc), fieldDef("AreaName", FieldType::String, 20),
              fieldDef("Tons", FieldType::Float), fieldDef("Notes", FieldType::Memo)};
  DatabaseFolder(folder).createTable(s);
  Database db, other;
  for (Database* d : {&db, &other}) {
    d->setFolder(folder);
    d->open();
  }
  Table t("AreaT", &db, "Area");
  // Opens the table before every row, which includes the rows after the handle reopened and after
  // setDatabase.
  const auto add = [&](const QString& name, double tons) {
    t.open();
    t.append();
    t["AreaName"].setAsString(name);
    t["Tons"].setAsFloat(tons);
    t.post();
  };
  add("a", 1.5);
  add("b", 2.5);
  // The handle opens again on a new connection; then the table moves to another handle.
  db.close();
  db.open();
  add("c", 3.5);
  // The table is closed before it is moved to the other handle.
  t.close();
  t.setDatabase(&other);
  add("d", 4.5);
  SqlStatement rows(db.connection(),
                    QStringLiteral("SELECT AreaID, AreaName, Tons, Notes IS NULL FROM Area"));
  QStringList held;
  while (rows.step()) {
    QStringList row;
    for (int c = 0; c < 4; ++c) row << rows.column(c).toString();
    held << row.join('|');
  }
  EXPECT_EQ(held, QStringList({"1|a|1.5|1", "2|b|2.5|1", "3|c|3.5|1", "4|d|4.5|1"}));
}

}  // namespace
