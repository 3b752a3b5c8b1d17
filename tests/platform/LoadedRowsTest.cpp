// The rows of a load of several groups of rows (RowPacker::kGroupRows each), held packed, the
// first groups each in a block of its own and the later ones together in a chunk: every value as
// stored, and a table's and a query's rows as edits, posts, cancels, inserts, deletes, orders,
// filters, searches, bookmarks, calculated fields and reloads meet them.
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"
#include "support/FieldDefs.h"

using namespace quarnel;
using test::fieldDef;

namespace {

// Eight groups, the last one partly filled: four in blocks of their own, four in a chunk (a seam
// of 700 of them, two).
constexpr int kRows = 900;

// What row n holds, as SQLite is given it: whole numbers and fractions, texts of ASCII and of
// other characters, empty texts and nulls, and values that do not fit their field (kept as
// stored: text in a number column, a date that is no date).
QVariantList stored(int n) {
  const QVariant null;
  QVariant name = QStringLiteral("Area %1").arg(n, 3, 10, QLatin1Char('0'));
  if (n % 7 == 0) name = QStringLiteral("gr\u00fcn %1").arg(n);
  if (n % 11 == 0) name = QStringLiteral("area %1").arg(n);
  if (n % 13 == 0) name = null;
  if (n == 5) name = QString::fromUtf8("", 0);
  QVariant tons = n < 128 ? QVariant(double(n * 1000)) : QVariant(n / 7.0);
  if (n % 17 == 0) tons = null;
  if (n == 200) tons = QStringLiteral("n/a");
  QVariant washed = n % 3 == 0 ? null : QVariant(n % 2);
  QVariant updated = QDate(2024, 1, 1).addDays(n).toString(Qt::ISODate);
  if (n % 19 == 0) updated = null;
  if (n == 250) updated = QStringLiteral("soon");
  const QVariant notes = n % 2 ? QVariant(QString(n, QChar(u'x'))) : null;
  return {n <= 200 ? 1 : 2, name, tons, washed, updated, notes, n * 5};
}

// The same as the dataset reads it back.
QVariantList read(int n) {
  QVariantList v = stored(n);
  if (v[2].typeId() == QMetaType::Double) v[2] = QVariant(v[2].toDouble());
  if (v[3].isValid()) v[3] = QVariant(v[3].toInt() == 1);
  if (v[4].isValid() && v[4] != QVariant(QStringLiteral("soon")))
    v[4] = QDate::fromString(v[4].toString(), Qt::ISODate);
  v[0] = QVariant(v[0].toLongLong());
  v[6] = QVariant(v[6].toLongLong());
  return v;
}

const QStringList kFields = {"SeamID", "AreaName", "Tons", "Washed", "Updated", "Notes", "Sort"};

class LoadedRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path() + "/db";
    TableStructure t;
    t.name = "Area";
    t.fields = {fieldDef("AreaID", FieldType::AutoInc),      fieldDef("SeamID", FieldType::Integer),
                fieldDef("AreaName", FieldType::String, 35), fieldDef("Tons", FieldType::Float),
                fieldDef("Washed", FieldType::Boolean),      fieldDef("Updated", FieldType::Date),
                fieldDef("Notes", FieldType::Memo),          fieldDef("Sort", FieldType::Integer)};
    DatabaseFolder(folder).createTable(t);
    TableStructure seams;
    seams.name = "Seam";
    seams.fields = {fieldDef("SeamID", FieldType::AutoInc),
                    fieldDef("SeamName", FieldType::String)};
    DatabaseFolder(folder).createTable(seams);
    db.setFolder(folder);
    db.open();
    SqlConnection& c = db.connection();
    c.exec("BEGIN");
    c.exec("INSERT INTO Seam (SeamName) VALUES ('One'), ('Two'), ('Three')");
    for (int n = 1; n <= kRows; ++n)
      c.execute(
          "INSERT INTO Area (SeamID, AreaName, Tons, Washed, Updated, Notes, Sort) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          stored(n));
    c.exec("COMMIT");
  }

  // Every field of the rows shown, against what rows `from` to `to` hold.
  void expectRows(Dataset& ds, int from, int to) {
    ASSERT_EQ(ds.recordCount(), to - from + 1);
    for (int n = from; n <= to; ++n) {
      SCOPED_TRACE(n);
      const int row = n - from;
      EXPECT_EQ(ds.valueAt(row, fieldIndex(ds, "AreaID")), QVariant(qint64(n)));
      const QVariantList want = read(n);
      for (int f = 0; f < kFields.size(); ++f) {
        const QVariant got = ds.valueAt(row, fieldIndex(ds, kFields[f]));
        EXPECT_EQ(got.typeId(), want[f].typeId()) << kFields[f].toStdString();
        EXPECT_EQ(got, want[f]) << kFields[f].toStdString();
        if (want[f].typeId() == QMetaType::QString) {
          EXPECT_EQ(got.toString().isNull(), want[f].toString().isNull());
        }
      }
    }
  }

  QTemporaryDir dir;
  QString folder;
  Database db{"LoadedRows"};
};

TEST_F(LoadedRowsTest, ATableAndAQueryReadEveryValueAsStored) {
  Table areas("Areas", &db, "Area");
  areas.open();
  expectRows(areas, 1, kRows);
  // The current row reads the same through its fields, a value kept as stored refusing to be a
  // number.
  areas.setRecNo(200);
  EXPECT_EQ(areas["Tons"].asString(), "n/a");
  EXPECT_THROW(areas["Tons"].asFloat(), ConvertError);
  areas.setRecNo(7);
  EXPECT_EQ(areas["AreaName"].asString(), QStringLiteral("gr\u00fcn 7"));
  EXPECT_EQ(areas["Tons"].asFloat(), 7000.0);
  EXPECT_EQ(areas["Updated"].asDate(), QDate(2024, 1, 8));

  Query q("Areas", &db);
  q.setSql("SELECT * FROM Area WHERE SeamID = :SeamID ORDER BY AreaID");
  q.setParam("SeamID", 2);
  q.open();
  expectRows(q, 201, kRows);
  q.setParam("SeamID", 1);
  q.close();
  q.open();
  expectRows(q, 1, 200);
}

TEST_F(LoadedRowsTest, EditsPostsAndCancelsWorkOnRowsOfEveryGroup) {
  Table areas("Areas", &db, "Area");
  Table other("Other", &db, "Area");
  areas.open();
  other.open();
  for (const int n : {2, 140, 290, 700, 899}) {
    SCOPED_TRACE(n);
    areas.setRecNo(n);
    areas.edit();
    areas["AreaName"].setAsString(QStringLiteral("Edited \u6df1 %1").arg(n));
    areas["Tons"].clear();
    areas.cancel();
    EXPECT_EQ(areas["AreaName"].value(), read(n)[1]);
    EXPECT_EQ(areas["Tons"].value(), read(n)[2]);
    areas.edit();
    areas["AreaName"].setAsString(QStringLiteral("Edited \u6df1 %1").arg(n));
    areas["Tons"].setAsFloat(0.25);
    areas.post();
    EXPECT_EQ(areas["AreaName"].asString(), QStringLiteral("Edited \u6df1 %1").arg(n));
    EXPECT_EQ(areas["Tons"].value(), QVariant(0.25));
    // Its neighbours in the group are as they were.
    for (const int k : {n - 1, n + 1}) {
      EXPECT_EQ(areas.valueAt(k - 1, fieldIndex(areas, "AreaName")), read(k)[1]);
      EXPECT_EQ(areas.valueAt(k - 1, fieldIndex(areas, "Notes")), read(k)[5]);
    }
  }
  // As stored: another cursor reads the same once it reads again, and so does this one.
  other.refresh();
  areas.refresh();
  for (Dataset* ds : {static_cast<Dataset*>(&areas), static_cast<Dataset*>(&other)}) {
    ds->setRecNo(140);
    EXPECT_EQ(text(*ds, "AreaName"), QStringLiteral("Edited \u6df1 140"));
    EXPECT_EQ(num(*ds, "Tons"), 0.25);
    ds->setRecNo(141);
    EXPECT_EQ(ds->fieldByName("AreaName").value(), read(141)[1]);
  }

  // An insertion and a deletion among rows held packed.
  areas.append();
  areas["AreaName"].setAsString("New");
  areas["Tons"].setAsFloat(12.5);
  areas.post();
  EXPECT_EQ(areas.recordCount(), kRows + 1);
  EXPECT_EQ(integer(areas, "AreaID"), kRows + 1);
  areas.setRecNo(10);
  areas.remove();
  EXPECT_EQ(areas.recordCount(), kRows);
  EXPECT_EQ(integer(areas, "AreaID"), 11);
  EXPECT_EQ(areas["Notes"].value(), read(11)[5]);
  areas.refresh();
  EXPECT_EQ(areas.recordCount(), kRows);
  areas.last();
  EXPECT_EQ(num(areas, "Tons"), 12.5);
}

TEST_F(LoadedRowsTest, OrdersFiltersSearchesAndBookmarksReadThePackedValues) {
  Table areas("Areas", &db, "Area");
  areas.addField(fieldDef("TwiceSort", FieldType::Integer, 0, FieldKind::Calculated));
  areas.onCalcFields = [](Dataset& d) { setInteger(d, "TwiceSort", integer(d, "Sort") * 2); };
  areas.open();

  // By name: nulls first, then without regard to case, then with it; ASCII texts and texts of
  // other characters compare alike wherever they are held.
  areas.setIndexFieldNames("AreaName;AreaID");
  std::vector<int> want(kRows);
  for (int n = 1; n <= kRows; ++n) want[n - 1] = n;
  std::stable_sort(want.begin(), want.end(), [](int a, int b) {
    const QVariant x = stored(a)[1], y = stored(b)[1];
    if (!x.isValid() || !y.isValid()) return !x.isValid() && y.isValid();
    const int c = x.toString().compare(y.toString(), Qt::CaseInsensitive);
    return c ? c < 0 : x.toString().compare(y.toString()) < 0;
  });
  std::vector<int> order;
  areas.forEachRow([&] { order.push_back(integer(areas, "AreaID")); });
  EXPECT_EQ(order, want);

  areas.setIndexFieldNames("");
  ASSERT_TRUE(areas.locate("AreaName", {QStringLiteral("GR\u00dcN 14")}, {true, false}));
  EXPECT_EQ(integer(areas, "AreaID"), 14);
  EXPECT_EQ(integer(areas, "TwiceSort"), 140);
  ASSERT_TRUE(areas.locate("AreaName", {QStringLiteral("area 15")}, {true, true}));
  EXPECT_EQ(integer(areas, "AreaID"), 150);
  ASSERT_TRUE(areas.findKey({250}));
  const Bookmark mark = areas.bookmark();
  EXPECT_EQ(areas.lookup("Sort", {1250}, "Updated"), QVariant(QStringLiteral("soon")));

  areas.setFilter("Sort > 1000 and Washed = True");
  areas.setFiltered(true);
  int shown = 0;
  for (int n = 201; n <= kRows; ++n)
    if (read(n)[3] == QVariant(true)) ++shown;
  EXPECT_EQ(areas.recordCount(), shown);
  areas.setFiltered(false);

  areas.refresh();
  ASSERT_TRUE(areas.bookmarkValid(mark));
  areas.first();
  areas.gotoBookmark(mark);
  EXPECT_EQ(integer(areas, "AreaID"), 250);
  EXPECT_EQ(integer(areas, "TwiceSort"), 2500);
  areas.edit();
  setInteger(areas, "Sort", 7);
  EXPECT_EQ(integer(areas, "TwiceSort"), 14);
  areas.post();
  EXPECT_EQ(integer(areas, "TwiceSort"), 14);
  EXPECT_EQ(text(areas, "Updated"), "soon");
}

TEST_F(LoadedRowsTest, DetailRowsFollowTheirMasterAndComeBackAsKept) {
  Table seams("Seams", &db, "Seam");
  Table areas("Areas", &db, "Area");
  areas.setMaster(&seams, "SeamID", "SeamID");
  seams.open();
  areas.open();
  expectRows(areas, 1, 200);
  seams.next();
  expectRows(areas, 201, kRows);
  seams.next();
  EXPECT_EQ(areas.recordCount(), 0);
  // A few areas for the third seam, so that its rows are put aside and taken again.
  db.connection().exec("UPDATE Area SET SeamID = 3 WHERE AreaID BETWEEN 296 AND 300");
  seams.prior();
  seams.next();
  ASSERT_EQ(areas.recordCount(), 5);
  seams.prior();
  seams.next();
  ASSERT_EQ(areas.recordCount(), 5);
  areas.last();
  areas.edit();
  areas["Notes"].setAsString("kept");
  areas.post();
  seams.prior();
  seams.next();
  areas.last();
  EXPECT_EQ(text(areas, "Notes"), "kept");
  EXPECT_EQ(areas["AreaName"].value(), read(300)[1]);
  areas.prior();
  EXPECT_EQ(areas["Notes"].value(), read(299)[5]);
}

}  // namespace
