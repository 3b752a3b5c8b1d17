/*
 * Gives each test a fresh database folder in a temporary directory, holding a Seam table and a
 * MineType lookup table. SetUp creates the tables, opens the database and then the seams table on
 * it. Tests add rows with addSeams and read stored values back with stored. TearDown fails the
 * test when the scripted prompt recorded any failures. The members are built in their declared
 * order: dir, then db, then seams, which names &db.
 */
#pragma once
// A small database for the widget kit's tests: seams with a mine-type key and a lookup table of
// mine types. Every box shown must be expected through `prompt`.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/FieldDefs.h"

namespace quarnel::test {

class WidgetTest : public ::testing::Test {
 protected:
  // The tables are created through DatabaseFolder before db.setFolder and db.open, so the open
  // finds them; seams.open comes last because it needs the open database.
  void SetUp() override {
    const QString folder = dir.path() + QStringLiteral("/db");
    DatabaseFolder f(folder);
    TableStructure seam;
    seam.name = QStringLiteral("Seam");
    seam.fields = {
        fieldDef("SeamID", FieldType::AutoInc), fieldDef("SeamName", FieldType::String, 20),
        fieldDef("Density", FieldType::Float),  fieldDef("Price", FieldType::Currency),
        fieldDef("Active", FieldType::Boolean), fieldDef("MineTypeID", FieldType::Integer),
        fieldDef("Notes", FieldType::Memo),     fieldDef("Opened", FieldType::Date)};
    f.createTable(seam);
    TableStructure mineType;
    mineType.name = QStringLiteral("MineType");
    mineType.fields = {fieldDef("MineTypeID", FieldType::Integer),
                       fieldDef("MineTypeName", FieldType::String, 20)};
    // Only MineType declares a primary key here.
    mineType.primaryKey = {QStringLiteral("MineTypeID")};
    f.createTable(mineType);
    db.setFolder(folder);
    db.open();
    seams.open();
  }

  void TearDown() override {
    // Each failure the scripted prompt recorded is printed on its own line.
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }

  // Seams "S01", "S02", ... with densities 1, 2, ...
  void addSeams(int n) {
    for (int i = 1; i <= n; ++i) {
      seams.append();
      // arg(i, 2, 10, '0') pads the number to two digits, so i = 3 gives "S03".
      seams["SeamName"].setAsString(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')));
      seams["Density"].setAsFloat(i);
      seams.post();
    }
    // Leaves the cursor on the first seam.
    seams.first();
  }

  // Runs an SQL query that returns a single value, for checking what was written.
  QVariant stored(const QString& sql) { return db.connection().scalar(sql); }

  QTemporaryDir dir;
  Database db{QStringLiteral("widgets")};
  Table seams{QStringLiteral("SeamT"), &db, QStringLiteral("Seam")};
  ScriptedPrompt prompt;
};

}  // namespace quarnel::test
