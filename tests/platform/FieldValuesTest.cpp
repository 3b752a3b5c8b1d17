// The field helpers and the shared rounding.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Rounding.h"
#include "support/FieldDefs.h"

using namespace quarnel;
using test::fieldDef;

namespace {

// Fixture giving each test a fresh temporary folder that holds one Seam table, a database opened
// on that folder, and the dataset "Seams" opened on the Seam table.
class FieldValuesTest : public ::testing::Test {
 protected:
  // The table must exist on disk before the database opens the folder, and the database must be
  // open before the dataset opens, so these steps keep this order.
  void SetUp() override {
    TableStructure t;
    t.name = "Seam";
    // The order of this list fixes the field indexes, so Density sits at index 2, as a later test
    // checks.
    t.fields = {fieldDef("SeamID", FieldType::AutoInc), fieldDef("SeamName", FieldType::String, 10),
                fieldDef("Density", FieldType::Float), fieldDef("Layers", FieldType::Integer),
                fieldDef("Active", FieldType::Boolean)};
    DatabaseFolder(dir.path()).createTable(t);
    db.setFolder(dir.path());
    db.open();
    seams.open();
  }

  // Members are built in declaration order and destroyed in reverse, so the folder exists before
  // the database and the dataset, and the dataset, which holds a pointer to db, goes before db
  // does.
  QTemporaryDir dir;
  Database db{"FieldValuesTest"};
  Table seams{"Seams", &db, "Seam"};
};

// append puts the dataset in edit state and post leaves it; the later edit then cancel throws away
// the pending 2.5, so the read still sees the posted 1.32.
TEST_F(FieldValuesTest, WritesAndReadsEveryKindByName) {
  seams.append();
  EXPECT_TRUE(editing(seams));
  setText(seams, "seamname", "Pittsburgh");  // names without regard to case
  setNum(seams, "Density", 1.32);
  setInteger(seams, "Layers", 3);
  setFlag(seams, "Active", true);
  setNumIfAny(seams, "Density", std::nullopt);  // no value: the field keeps its own
  seams.post();
  EXPECT_FALSE(editing(seams));
  EXPECT_EQ(text(seams, "SeamName"), "Pittsburgh");
  EXPECT_DOUBLE_EQ(num(seams, "Density"), 1.32);
  EXPECT_EQ(integer(seams, "Layers"), 3);
  EXPECT_TRUE(flag(seams, "Active"));
  EXPECT_FALSE(isNull(seams, "Density"));
  seams.edit();
  setNumIfAny(seams, "Density", 2.5);
  seams.cancel();
  EXPECT_DOUBLE_EQ(num(seams, "Density"), 1.32);
}

// A row posted with no values reads as zero, false or empty text through the typed readers, so
// only isNull tells a null apart from a real zero. numOrZero tolerates an unknown name, while num
// and fieldIndex throw DatasetError.
TEST_F(FieldValuesTest, NullReadsAsZeroAndAMissingFieldOnlyWhereTheNameSaysSo) {
  seams.append();
  seams.post();
  EXPECT_TRUE(isNull(seams, "Density"));
  EXPECT_EQ(num(seams, "Density"), 0);
  EXPECT_EQ(integer(seams, "Layers"), 0);
  EXPECT_FALSE(flag(seams, "Active"));
  EXPECT_EQ(text(seams, "SeamName"), "");
  EXPECT_EQ(numOrZero(seams, "NoSuchField"), 0);
  EXPECT_THROW(num(seams, "NoSuchField"), DatasetError);
  EXPECT_THROW(fieldIndex(seams, "NoSuchField"), DatasetError);
  EXPECT_EQ(fieldIndex(seams, "Density"), 2);
  // fieldIndex also takes a field object; field() at that index returns the same object as the
  // lookup by name, so the two are compared by address.
  EXPECT_EQ(&seams.field(fieldIndex(seams, seams["Layers"])), &seams["Layers"]);
}

// The schema's constants (data/SchemaNames.h) carry their table. Many tables share field names,
// so a constant of another table finds its namesake: a debug build refuses it instead.
TEST_F(FieldValuesTest, AFieldConstantNamesItsTable) {
  // With this style, gtest runs each death-test statement in a child process that starts the test
  // over from the beginning.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static const QString seamTable = "Seam", pitTable = "Pit", density = "Density", pitId = "PitID";
  const FieldName seamDensity{TableName(seamTable), density};
  const FieldName pitDensity{TableName(pitTable), density};
  const FieldName pitKey{TableName(pitTable), pitId};
  TableStructure pit;
  pit.name = pitTable;
  pit.fields = {fieldDef("PitID", FieldType::AutoInc), fieldDef("Density", FieldType::Float)};
  // Gives the folder a second table so that the joined query below reads two tables.
  DatabaseFolder(dir.path()).createTable(pit);

  seams.append();
  setNum(seams, seamDensity, 1.5);
  seams.post();
  EXPECT_DOUBLE_EQ(num(seams, seamDensity), 1.5);
  // A constant of the dataset's own table resolves to the same field object as a lookup by the
  // bare name in lower case.
  EXPECT_EQ(&seams[seamDensity], seams.findField(QStringLiteral("density")));
  // In a debug build the call must abort with a message that matches this regular expression,
  // hence the escaped parentheses; in a release build the statement only runs.
  EXPECT_DEBUG_DEATH(num(seams, pitDensity),
                     "Seams \\(Table Seam\\) read through the field Density of table Pit");
  EXPECT_DEBUG_DEATH(seams.findField(pitDensity), "field Density of table Pit");
  // A name found at run time is no constant: it reads whatever table has it.
  EXPECT_DOUBLE_EQ(num(seams, pitDensity.name()), 1.5);

  // A query takes the constants of every table it reads, once it ran.
  Query joined("Joined", &db);
  // The join condition is always false, so each Seam row comes back with null Pit columns: the
  // query reads both tables, Density is the 1.5 posted above, and PitID is null.
  joined.setSql("SELECT s.SeamID, p.PitID, s.Density FROM Seam s LEFT JOIN Pit p ON 0");
  joined.open();
  EXPECT_DOUBLE_EQ(num(joined, seamDensity), 1.5);
  EXPECT_TRUE(isNull(joined, pitKey));
  Query seamsOnly("SeamsOnly", &db);
  seamsOnly.setSql("SELECT * FROM Seam");
  seamsOnly.open();
  // This query reads only Seam, so a Pit constant aborts here too; a query shows its own name
  // where a table shows "Table Seam".
  EXPECT_DEBUG_DEATH(num(seamsOnly, pitDensity), "SeamsOnly \\(SeamsOnly\\) read through");
}

// Each pair is an input and its expected rounding. Ties go to the even neighbour: 2.5 gives 2 and
// -3.5 gives -4. 1e12 + 0.5 can be held exactly in a double, so it is a true tie and gives 1e12.
TEST(RoundingTest, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, double> cases[] = {{0.5, 0}, {1.5, 2},  {2.5, 2},   {-2.5, -2},
                                             {2.4, 2}, {2.6, 3},  {-0.5, -0}, {1e12 + 0.5, 1e12},
                                             {7.0, 7}, {-3.5, -4}};
  for (const auto& [v, expected] : cases) {
    EXPECT_EQ(roundHalfEven(v), expected) << v;
    // Only 1e12 + 0.5 is left out here, because its result lies outside the int32 range.
    if (std::fabs(v) < 1e9) {
      EXPECT_EQ(roundHalfEvenInt32(v), expected) << v;
    }
  }
  constexpr double inf = std::numeric_limits<double>::infinity();
  // NaN and infinity give 0, while finite values beyond the range clamp to the int32 limits
  // instead.
  EXPECT_EQ(roundHalfEvenInt32(std::nan("")), 0);
  EXPECT_EQ(roundHalfEvenInt32(inf), 0);
  EXPECT_EQ(roundHalfEvenInt32(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(roundHalfEvenInt32(-1e12), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
