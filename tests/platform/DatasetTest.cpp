// The dataset layer on a small database built in each test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"
#include "support/CriticalMessages.h"
#include "support/FieldDefs.h"
#include "support/Rows.h"

#include <sqlite3.h>

using namespace quarnel;
using test::fieldDef;

namespace {

// A calculated field of the seams: twice their density.
void addTwiceDensity(Table& seams) {
  seams.addField(fieldDef("TwiceDensity", FieldType::Float, 0, FieldKind::Calculated));
  seams.onCalcFields = [](Dataset& d) { d["TwiceDensity"].setAsFloat(d["Density"].asFloat() * 2); };
}

TableStructure masterTable() {
  TableStructure t;
  t.name = "Seam";
  t.fields = {fieldDef("SeamID", FieldType::AutoInc), fieldDef("SeamName", FieldType::String, 10),
              fieldDef("Density", FieldType::Float),  fieldDef("Active", FieldType::Boolean),
              fieldDef("Price", FieldType::Currency), fieldDef("Updated", FieldType::Date),
              fieldDef("Notes", FieldType::Memo)};
  return t;
}

TableStructure detailTable() {
  TableStructure t;
  t.name = "Area";
  t.fields = {fieldDef("AreaID", FieldType::AutoInc), fieldDef("SeamID", FieldType::Integer),
              fieldDef("ResID", FieldType::Integer), fieldDef("AreaName", FieldType::String, 35),
              fieldDef("Tons", FieldType::Float)};
  t.indexes = {IndexStructure{"Area_SeamID", {"SeamID"}, false}};
  return t;
}

class DatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path() + "/db";
    DatabaseFolder f(folder);
    f.createTable(masterTable());
    f.createTable(detailTable());
    TableStructure dcf;
    dcf.name = "DCF";
    dcf.fields = {fieldDef("SeamID", FieldType::Integer), fieldDef("ResID", FieldType::Integer),
                  fieldDef("Result", FieldType::String, 20)};
    dcf.indexes = {IndexStructure{"DCF_SeamID_ResID", {"SeamID", "ResID"}, false}};
    f.createTable(dcf);
    db.setFolder(folder);
    db.open();
  }

  // Adds seams named as given with densities 1, 2, 3 ...
  void addSeams(const QStringList& names, Table& t) {
    double d = 1;
    for (const QString& n : names) {
      t.append();
      t["SeamName"].setAsString(n);
      t["Density"].setAsFloat(d++);
      t.post();
    }
  }

  // Seams s1 and s2, their areas and each area's DCF rows, linked as the data modules link them,
  // open.
  void link(Table& seams, Table& areas, Table& dcf) {
    seams.open();
    addSeams({"s1", "s2"}, seams);
    areas.setMaster(&seams, "SeamID", "SeamID");
    dcf.setMaster(&areas, "SeamID;AreaID", "SeamID;ResID");
    areas.open();
    dcf.open();
  }

  int countRows(const QString& table) {
    return db.connection().scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt();
  }

  QTemporaryDir dir;
  QString folder;
  Database db{"test"};
};

TEST_F(DatasetTest, FieldsAreFoundWithoutRegardToCaseAndConvert) {
  Table t("SeamT", &db, "seam");
  t.open();
  EXPECT_EQ(t.tableName(), "Seam");
  EXPECT_EQ(&t.fieldByName("SEAMNAME"), &t.fieldByName("SeamName"));
  EXPECT_EQ(t.findField("nope"), nullptr);
  EXPECT_THROW(t.fieldByName("nope"), DatasetError);
  // Names beyond ASCII compare as Qt compares them, the plain ones beside them too.
  Query wide("Wide", &db);
  wide.setSql(QStringLiteral("SELECT 1 AS \"Größe\", 2 AS Tons, 3 AS \"tons_\""));
  wide.open();
  EXPECT_EQ(wide.findField(QStringLiteral("GRÖßE")), &wide.field(0));
  EXPECT_EQ(wide.findField("TONS"), &wide.field(1));
  EXPECT_EQ(wide.findField("Tons_"), &wide.field(2));
  EXPECT_EQ(wide.findField("Gross"), nullptr);
  // Signs one case bit apart from each other are no letters that differ in case; a name longer
  // than any the index was sized for is found too.
  const QString longName(70, QLatin1Char('n'));
  Query signs("Signs", &db);
  signs.setSql(
      QStringLiteral("SELECT 1 AS \"x@\", 2 AS \"x`\", 3 AS \"[a]\", 4 AS \"{A}\", 5 AS ") +
      longName);
  signs.open();
  EXPECT_EQ(signs.findField("X@"), &signs.field(0));
  EXPECT_EQ(signs.findField("x`"), &signs.field(1));
  EXPECT_EQ(signs.findField("[A]"), &signs.field(2));
  EXPECT_EQ(signs.findField("{a}"), &signs.field(3));
  EXPECT_EQ(signs.findField("{a]"), nullptr);
  EXPECT_EQ(signs.findField(longName.toUpper()), &signs.field(4));

  t.append();
  // Null reads as 0, false, "".
  EXPECT_TRUE(t["Density"].isNull());
  EXPECT_EQ(t["Density"].asFloat(), 0.0);
  EXPECT_FALSE(t["Active"].asBoolean());
  EXPECT_EQ(t["SeamName"].asString(), "");

  t["SeamName"].setAsString("A very long seam name");  // cut to 10, not padded
  t["Density"].setAsString("1.25");
  t["Active"].setAsString("True");
  t["Price"].setAsFloat(12.5);
  t["Updated"].setAsString("2024-05-01");
  // Texts that read as infinity or "not a number" are no numbers of a field.
  for (const char* text : {"abc", "inf", "-inf", "+INF", "nan", "NaN", "1e999"})
    EXPECT_THROW(t["Density"].setAsString(text), ConvertError) << text;
  EXPECT_THROW(t["Active"].setAsString("maybe"), ConvertError);
  t["Notes"].setAsString("");
  EXPECT_TRUE(t["Notes"].isNull());
  t.post();

  // The AutoInc key is there right after Post, and values survive the round trip.
  EXPECT_EQ(t["SeamID"].asInteger(), 1);
  t.close();
  t.open();
  EXPECT_EQ(t["SeamName"].asString(), "A very lon");
  EXPECT_DOUBLE_EQ(t["Density"].asFloat(), 1.25);
  EXPECT_EQ(t["Density"].asString(), "1.25");
  EXPECT_TRUE(t["Active"].asBoolean());
  EXPECT_EQ(t["Active"].asString(), "True");
  EXPECT_EQ(t["Updated"].asDate(), QDate(2024, 5, 1));
  EXPECT_EQ(t["Price"].displayText(), "$12.50");
  t["Density"].setDisplayFormat("0.000");
  EXPECT_EQ(t["Density"].displayText(), "1.250");
  EXPECT_EQ(t["Density"].asInteger(), 1);
}

// A money field takes the text it shows (a currency sign, separators of thousands, brackets for
// less than nothing) and stores the number; other texts are refused as before, and a float
// field takes no money text.
TEST_F(DatasetTest, AMoneyFieldTakesTheTextItShows) {
  Table t("SeamT", &db, "seam");
  t.open();
  t.append();
  Field& price = t["Price"];
  const std::pair<const char*, double> taken[] = {
      {"$7,000.00", 7000}, {"($1,250.50)", -1250.5},        {"-$3.25", -3.25}, {" $ 12 ", 12},
      {"7,000", 7000},     {"$1,234,567.891", 1234567.891}, {"$.5", 0.5},      {"1e3", 1000}};
  for (const auto& [text, value] : taken) {
    price.setAsString(QString::fromLatin1(text));
    EXPECT_DOUBLE_EQ(price.asFloat(), value) << text;
  }
  for (double value : {6000.0, -1250.5, 0.25, 1234567.89, 0.0}) {
    price.setAsFloat(value);
    const QString shown = price.displayText();
    price.clear();
    price.setAsString(shown);
    EXPECT_DOUBLE_EQ(price.asFloat(), value) << shown.toStdString();
  }
  for (const char* text : {"$7,00.00", "1,2345", "$$5", "($5", "-($5)", "5$", "$", "abc"})
    EXPECT_THROW(price.setAsString(QString::fromLatin1(text)), ConvertError) << text;
  EXPECT_THROW(t["Density"].setAsString("$7,000.00"), ConvertError);
  t.cancel();
}

TEST_F(DatasetTest, IntegerFieldsRefuseValuesOutOfRange) {
  Table t("AreaT", &db, "Area");
  t.open();
  t.append();
  EXPECT_THROW(t["SeamID"].setAsFloat(3e9), ConvertError);
  EXPECT_THROW(t["SeamID"].setAsString("12x"), ConvertError);
  t["SeamID"].setAsFloat(2.5);  // rounds half to even, as the classic Round did
  EXPECT_EQ(t["SeamID"].asInteger(), 2);
  EXPECT_THROW(t["AreaID"].setAsInteger(5), DatasetError);  // keys are the database's
  t.cancel();
}

TEST_F(DatasetTest, StoredValuesThatDoNotFitTheirFieldAreNamedNotRead) {
  // As a damaged or hand-edited file holds them: SQLite keeps what it is given.
  db.connection().exec(
      "INSERT INTO Seam (SeamName, Density, Active, Price, Updated) VALUES "
      "('ok', 1.5, 1, 2, '2024-05-01'), ('bad', 'lots', 'maybe', 'x', 'soon');"
      "INSERT INTO Area (SeamID, ResID, Tons) VALUES (3000000000, 2.7, 5), (7.0, 1, 'none')");
  Table seams("SeamT", &db, "Seam");
  seams.open();
  EXPECT_DOUBLE_EQ(seams["Density"].asFloat(), 1.5);
  EXPECT_TRUE(seams["Active"].asBoolean());
  seams.last();
  struct Case {
    Dataset* ds;
    const char* field;
    std::function<void(Field&)> read;
    const char* message;
  };
  Table areas("AreaT", &db, "Area");
  areas.open();
  const Case cases[] = {
      {&seams, "Density", [](Field& f) { f.asFloat(); },
       "Table Seam, field Density, SeamID 2: 'lots' is not a valid floating point value"},
      {&seams, "Active", [](Field& f) { f.asBoolean(); },
       "Table Seam, field Active, SeamID 2: 'maybe' is not a valid boolean value"},
      {&seams, "Price", [](Field& f) { f.asInteger(); },
       "Table Seam, field Price, SeamID 2: 'x' is not a valid floating point value"},
      {&seams, "Updated", [](Field& f) { f.asDate(); },
       "Table Seam, field Updated, SeamID 2: 'soon' is not a valid date value"},
      {&areas, "SeamID", [](Field& f) { f.asInteger(); },
       "Table Area, field SeamID, AreaID 1: value 3000000000 is out of range"},
      {&areas, "ResID", [](Field& f) { f.asFloat(); },
       "Table Area, field ResID, AreaID 1: '2.7' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Field& f = c.ds->fieldByName(c.field);
    try {
      c.read(f);
      ADD_FAILURE() << "read without a word";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_FALSE(f.isNull());
  }
  // Shown as stored, so the user sees what to mend; a whole number stored as REAL is a number.
  EXPECT_EQ(seams["Active"].asString(), "maybe");
  EXPECT_EQ(seams["Density"].displayText(), "lots");
  EXPECT_EQ(areas["SeamID"].asLargeInt(), 3000000000LL);
  areas.last();
  EXPECT_EQ(areas["SeamID"].asInteger(), 7);
  EXPECT_THROW(areas["Tons"].asFloat(), ConvertError);
  // An expression typed by its first value as whole numbers keeps the fractions of later ones.
  Query q("Q", &db);
  q.setSql("SELECT CASE WHEN AreaID = 1 THEN 1 ELSE 2.5 END AS v FROM Area ORDER BY AreaID");
  q.open();
  q.last();
  EXPECT_DOUBLE_EQ(q["v"].asFloat(), 2.5);
  // Mending the value through the dataset stores it typed.
  areas.edit();
  areas["Tons"].setAsFloat(12);
  areas.post();
  EXPECT_DOUBLE_EQ(areas["Tons"].asFloat(), 12);
}

TEST_F(DatasetTest, NavigationFlagsFollowTheClassicModel) {
  Table t("SeamT", &db, "Seam");
  t.open();
  EXPECT_TRUE(t.isEmpty());
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(t.bof());
  addSeams({"a", "b", "c"}, t);
  EXPECT_EQ(t.recordCount(), 3);

  t.first();
  EXPECT_TRUE(t.bof());
  EXPECT_FALSE(t.eof());
  QStringList seen;
  while (!t.eof()) {
    seen << t["SeamName"].asString();
    t.next();
  }
  EXPECT_EQ(seen, QStringList({"a", "b", "c"}));
  EXPECT_EQ(t.recNo(), 3);  // Next at the end sets Eof without moving

  t.last();
  EXPECT_TRUE(t.eof());
  seen.clear();
  while (!t.bof()) {
    seen << t["SeamName"].asString();
    t.prior();
  }
  EXPECT_EQ(seen, QStringList({"c", "b", "a"}));

  t.first();
  EXPECT_EQ(t.moveBy(5), 2);
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.moveBy(-1), -1);
  EXPECT_EQ(t["SeamName"].asString(), "b");

  const Bookmark b = t.bookmark();
  t.first();
  t.gotoBookmark(b);
  EXPECT_EQ(t["SeamName"].asString(), "b");
  EXPECT_TRUE(t.bookmarkValid(b));
}

TEST_F(DatasetTest, EventsRunInOrderAndStateChanges) {
  Table t("SeamT", &db, "Seam");
  QStringList log;
  t.beforeInsert = [&](Dataset&) { log << "BeforeInsert"; };
  t.onNewRecord = [&](Dataset& d) {
    log << "OnNewRecord";
    d["Density"].setAsFloat(1.3);
  };
  t.afterInsert = [&](Dataset&) { log << "AfterInsert"; };
  t.beforeEdit = [&](Dataset&) { log << "BeforeEdit"; };
  t.afterEdit = [&](Dataset&) { log << "AfterEdit"; };
  t.beforePost = [&](Dataset&) { log << "BeforePost"; };
  t.afterPost = [&](Dataset&) { log << "AfterPost"; };
  t.beforeCancel = [&](Dataset&) { log << "BeforeCancel"; };
  t.afterCancel = [&](Dataset&) { log << "AfterCancel"; };
  t.beforeDelete = [&](Dataset&) { log << "BeforeDelete"; };
  t.afterDelete = [&](Dataset&) { log << "AfterDelete"; };
  t.open();

  t.insert();
  EXPECT_EQ(t.state(), DatasetState::Insert);
  EXPECT_DOUBLE_EQ(t["Density"].asFloat(), 1.3);  // default from OnNewRecord
  EXPECT_FALSE(t.modified());
  t["SeamName"].setAsString("x");
  t.post();
  EXPECT_EQ(t.state(), DatasetState::Browse);
  t.edit();
  t.edit();  // no-op while editing
  t["SeamName"].setAsString("y");
  t.cancel();
  EXPECT_EQ(t["SeamName"].asString(), "x");
  t.remove();
  EXPECT_TRUE(t.isEmpty());
  EXPECT_EQ(log, QStringList({"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost",
                              "AfterPost", "BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel",
                              "BeforeDelete", "AfterDelete"}));
  EXPECT_THROW(t.remove(), DatasetError);  // empty
}

TEST_F(DatasetTest, EditWithNoCurrentRecordWritesNothing) {
  Table t("SeamT", &db, "Seam");
  t.open();
  EXPECT_THROW(t.edit(), DatasetError);
  EXPECT_EQ(t.state(), DatasetState::Browse);
  t.post();
  EXPECT_EQ(countRows("Seam"), 0);
  // A filter that passes nothing leaves no record to edit either.
  addSeams({"North"}, t);
  t.setFilter("SeamID = -1");
  t.setFiltered(true);
  EXPECT_THROW(t.edit(), DatasetError);
  t.checkBrowseMode();
  EXPECT_EQ(countRows("Seam"), 1);
  EXPECT_THROW(Table("x", &db, "Seam")["SeamName"], DatasetError);  // no fields before open
}

TEST_F(DatasetTest, ARefusedFilterLeavesTheDatasetAsItWas) {
  Table t("AreaT", &db, "Area");
  t.open();
  for (const char* name : {"North", "South", "East"}) {
    t.append();
    t["SeamID"].setAsInteger(1);
    t["AreaName"].setAsString(name);
    t.post();
  }
  t.setFilter("AreaName <> 'South'");
  t.setFiltered(true);
  t.last();
  const auto state = [&t] {
    return QStringList{t.filter(), t.filtered() ? "on" : "off", QString::number(t.recordCount()),
                       t["AreaName"].asString()};
  };
  const QStringList before = state();
  // Unknown field names (a value typed where a field belongs), comparisons the types rule out,
  // and syntax errors: each is refused before anything changes.
  for (const char* text : {"AreaID = abc", "Tons = yes", "AreaName = 'x' or Nothing > 1",
                           "AreaID = AreaName and Tons", "AreaID = = 1"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(t.setFilter(text), FilterError);
    EXPECT_EQ(state(), before);
    t.refresh();
    EXPECT_EQ(state(), before);
  }
  // Switching filtering on is checked the same way: a closed dataset keeps its fields.
  t.setFiltered(false);
  t.close();
  EXPECT_THROW(t.setFilter("Nothing = 1"), FilterError);
  t.open();
  EXPECT_EQ(t.recordCount(), 3);
  EXPECT_EQ(t.filter(), "AreaName <> 'South'");
}

TEST_F(DatasetTest, RefusalInABeforeEventLeavesStateAsItWas) {
  Table t("SeamT", &db, "Seam");
  t.open();
  addSeams({"keep"}, t);
  t.beforePost = [](Dataset& d) {
    if (d["SeamName"].asString() == "bad") throw EDenyPost("Can NOT post this");
  };
  t.beforeDelete = [](Dataset&) { throw EDenyDeleteEdit("Can NOT delete"); };
  t.beforeEdit = [](Dataset& d) {
    if (d["Density"].asFloat() > 5) throw EDenyDeleteEdit("Can NOT edit");
  };

  t.edit();
  t["SeamName"].setAsString("bad");
  try {
    t.post();
    FAIL() << "post was not refused";
  } catch (const EDenyPost& e) {
    EXPECT_EQ(e.message(), "Can NOT post this");
  }
  EXPECT_EQ(t.state(), DatasetState::Edit);
  EXPECT_EQ(t["SeamName"].asString(), "bad");  // the edit stays for the user to mend
  t.cancel();
  EXPECT_EQ(t["SeamName"].asString(), "keep");

  EXPECT_THROW(t.remove(), EDenyDeleteEdit);
  EXPECT_EQ(t.recordCount(), 1);
  EXPECT_EQ(countRows("Seam"), 1);

  t.edit();
  t["Density"].setAsFloat(9);
  t.post();
  EXPECT_THROW(t.edit(), EDenyDeleteEdit);
  EXPECT_EQ(t.state(), DatasetState::Browse);
}

// Windows attach to an event beside the module's rule: the rule runs first and may still
// refuse; listeners come and go without touching it or each other.
TEST_F(DatasetTest, ListenersAttachBesideTheRuleAndDetach) {
  Table t("SeamT", &db, "Seam");
  QStringList log;
  t.beforePost = [&](Dataset& d) {
    log << "rule";
    if (d["SeamName"].asString() == "bad") throw EDenyPost("Can NOT post this");
  };
  Attachment first = t.beforePost.attach([&](Dataset&) { log << "first"; });
  Attachment second = t.beforePost.attach([&](Dataset&) { log << "second"; });
  t.open();
  addSeams({"a"}, t);
  EXPECT_EQ(log, QStringList({"rule", "first", "second"}));

  log.clear();
  t.edit();
  t["SeamName"].setAsString("bad");
  EXPECT_THROW(t.post(), EDenyPost);
  EXPECT_EQ(log, QStringList({"rule"}));  // refused: no listener hears of it
  t.cancel();

  log.clear();
  first.detach();
  EXPECT_FALSE(first.attached());
  t.beforePost = [&](Dataset&) { log << "new rule"; };  // a rule replaced keeps the listeners
  addSeams({"b"}, t);
  EXPECT_EQ(log, QStringList({"new rule", "second"}));

  log.clear();
  {
    const Attachment scoped = t.beforePost.attach([&](Dataset&) { log << "scoped"; });
  }
  t.beforePost = nullptr;
  addSeams({"c"}, t);
  EXPECT_EQ(log, QStringList({"second"}));
}

// What the guards see of a dataset's views: the current seam at each notice.
struct SeamWatcher : DatasetObserver {
  QStringList seen;
  void datasetChanged(Dataset& ds, DatasetChange) override {
    seen << (ds.active() && !ds.isEmpty() ? ds["SeamName"].asString() : QStringLiteral("-"));
  }
};

// The restore order: a pending edit is cancelled before the filter comes back (which would post
// it), a cursor that was closed is closed before its filter comes back (its rows are not shown
// once more), and the row comes back after the filter, which may be the only one to show it.
// Also when the task ends by an exception.
TEST_F(DatasetTest, CursorRestoreCancelsThenClosesThenFiltersThenMoves) {
  Table t("SeamT", &db, "Seam");
  t.open();
  addSeams({"a", "b", "c"}, t);
  t.setFilter("Density < 3");
  t.setFiltered(true);
  ASSERT_TRUE(t.locate("SeamName", {"b"}));
  try {
    const CursorRestore keep(t, CursorRestore::Filter | CursorRestore::Position);
    t.setFilter("Density > 2");  // the task's own filter hides the row
    t.first();
    throw EDenyPost("the task fails");
  } catch (const EDenyPost&) {
  }
  EXPECT_EQ(t.filter(), "Density < 3");
  EXPECT_TRUE(t.filtered());
  EXPECT_EQ(t["SeamName"].asString(), "b");

  // An edit the task left pending goes first: the filter coming back does not post it.
  {
    const CursorRestore keep(t, CursorRestore::CancelEdit | CursorRestore::Filter);
    t.setFiltered(false);
    t.edit();
    t["SeamName"].setAsString("changed");
  }
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(t["SeamName"].asString(), "b");
  EXPECT_TRUE(t.filtered());

  t.close();
  t.setFiltered(false);
  t.setFilter("");
  SeamWatcher watcher;
  Attachment observing = t.observe(&watcher);
  {
    const CursorRestore keep(t);
    t.setFilter("Density > 1");
    t.setFiltered(true);
    t.open();
    watcher.seen.clear();
  }
  observing.detach();
  EXPECT_FALSE(t.active());
  EXPECT_EQ(t.filter(), "");
  EXPECT_FALSE(t.filtered());
  EXPECT_EQ(watcher.seen, QStringList({"-"}));  // closed, and nothing after
}

// Views stay quiet during a walk and hear of it once, with the row back, when the guards are
// declared in the documented order.
TEST_F(DatasetTest, ControlsOffTellsTheViewsOnceAfterTheRowIsBack) {
  Table t("SeamT", &db, "Seam");
  t.open();
  addSeams({"a", "b", "c"}, t);
  ASSERT_TRUE(t.locate("SeamName", {"b"}));
  SeamWatcher watcher;
  Attachment observing = t.observe(&watcher);
  {
    const ControlsOff quiet(t);
    const CursorRestore keep(t, CursorRestore::Position);
    for (t.first(); !t.eof(); t.next()) {
    }
    EXPECT_TRUE(watcher.seen.isEmpty());
  }
  observing.detach();
  EXPECT_EQ(watcher.seen, QStringList({"b"}));
}

TEST(NotificationTest, ListenersJoiningOrLeavingDuringARunAndAfterTheNotificationIsGone) {
  auto notice = std::make_unique<Notification<int>>();
  QStringList log;
  Attachment late;
  std::vector<Attachment> attached;
  attached.push_back(notice->attach([&](int v) {
    log << QStringLiteral("a%1").arg(v);
    attached[1].detach();  // leaves before its turn: not called
    if (!late.attached())
      late = notice->attach([&](int w) { log << QStringLiteral("late%1").arg(w); });
  }));
  attached.push_back(notice->attach([&](int v) { log << QStringLiteral("b%1").arg(v); }));
  attached.push_back(notice->attach([&](int v) {
    log << QStringLiteral("c%1").arg(v);
    attached[2].detach();  // leaves while it runs: this call ends normally
    log << QStringLiteral("c%1 done").arg(v);
  }));
  (*notice)(1);
  EXPECT_EQ(log, QStringList({"a1", "c1", "c1 done"}));  // one attached meanwhile waits
  log.clear();
  (*notice)(2);
  EXPECT_EQ(log, QStringList({"a2", "late2"}));
  notice.reset();  // attachments may outlive what they attached to
  late.detach();
  EXPECT_FALSE(attached[0].attached());
}

TEST_F(DatasetTest, HandlersMayReenterTheLayer) {
  Table seams("SeamT", &db, "Seam");
  Table areas("AreaT", &db, "Area");
  seams.open();
  areas.open();
  // A new area is stored at once and edited again, as the project rules do.
  areas.afterInsert = [&](Dataset& d) {
    d["AreaName"].setAsString("new");
    d.post();
    d.edit();
  };
  // Posting a seam posts an area of another dataset.
  seams.afterPost = [&](Dataset& d) {
    Table other("AreaT2", &db, "Area");
    other.open();
    other.append();
    other["SeamID"].setAsInteger(d["SeamID"].asInteger());
    other["AreaName"].setAsString("from seam");
    other.post();
  };
  areas.append();
  EXPECT_EQ(areas.state(), DatasetState::Edit);
  EXPECT_GT(areas["AreaID"].asInteger(), 0);
  areas["Tons"].setAsFloat(7);
  areas.post();
  addSeams({"s"}, seams);
  EXPECT_EQ(countRows("Area"), 2);
  areas.refresh();
  EXPECT_EQ(areas.recordCount(), 2);
}

TEST_F(DatasetTest, MovingOffAnEditedRowPostsIt) {
  Table t("SeamT", &db, "Seam");
  t.open();
  addSeams({"a", "b"}, t);
  t.first();
  t.edit();
  t["SeamName"].setAsString("a2");
  t.next();
  EXPECT_EQ(t.state(), DatasetState::Browse);
  t.first();
  EXPECT_EQ(t["SeamName"].asString(), "a2");
  // An unchanged insert is dropped when the cursor leaves it.
  t.insert();
  t.last();
  EXPECT_EQ(t.recordCount(), 2);
}

// A posted insert takes its place in the view's order and filter, whether or not it sorts
// last; a table reopened with another layout inserts with the new layout.
TEST_F(DatasetTest, InsertedRowsTakeTheirPlaceInOrderAndFilter) {
  Table t("SeamT", &db, "Seam");
  t.open();
  addSeams({"b", "d"}, t);
  const auto names = [&] {
    QStringList out;
    for (t.first(); !t.eof(); t.next()) out << t["SeamName"].asString();
    return out;
  };
  addSeams({"e"}, t);  // key order: after every row
  EXPECT_EQ(t["SeamName"].asString(), "e");
  EXPECT_FALSE(t.eof());
  t.setIndexFieldNames("SeamName");
  addSeams({"c", "f"}, t);
  EXPECT_EQ(names(), QStringList({"b", "c", "d", "e", "f"}));
  t.setFilter("SeamName <> 'a'");
  t.setFiltered(true);
  addSeams({"a"}, t);  // stored, not shown
  EXPECT_EQ(t["SeamName"].asString(), "f");
  addSeams({"g"}, t);
  EXPECT_EQ(t["SeamName"].asString(), "g");
  EXPECT_EQ(names(), QStringList({"b", "c", "d", "e", "f", "g"}));
  EXPECT_EQ(countRows("Seam"), 7);

  t.close();
  db.connection().exec("ALTER TABLE Seam ADD COLUMN Rank INTEGER");
  t.setFiltered(false);
  t.open();
  t.append();
  t["SeamName"].setAsString("h");
  t["Rank"].setAsInteger(3);
  t.post();
  EXPECT_EQ(db.connection().scalar("SELECT Rank FROM Seam WHERE SeamName = 'h'").toInt(), 3);
}

TEST_F(DatasetTest, FilterTextAndRecordFilter) {
  Table t("AreaT", &db, "Area");
  t.open();
  struct R {
    QVariant seam;
    QString name;
  };
  for (const R& r : {R{1, "North"}, R{1, "O'Hara"}, R{2, "South"}, R{QVariant(), "Loose"}}) {
    t.append();
    t["SeamID"].setValue(r.seam);
    t["AreaName"].setAsString(r.name);
    t.post();
  }
  struct Case {
    const char* filter;
    QStringList names;
  } cases[] = {
      {"SeamID = '1'", {"North", "O'Hara"}},
      {"not SeamID >= 0", {"Loose"}},
      {"AreaName = 'O''Hara'", {"O'Hara"}},
      {"SeamID = 1 and (AreaName = 'North' or AreaName = 'South')", {"North"}},
      {"SeamID = null", {"Loose"}},
      {"SeamID <> 1", {"South"}},
  };
  for (const Case& c : cases) {
    t.setFilter(c.filter);
    t.setFiltered(true);
    QStringList got;
    for (t.first(); !t.eof(); t.next()) got << t["AreaName"].asString();
    EXPECT_EQ(got, c.names) << c.filter;
    EXPECT_EQ(t.recordCount(), c.names.size()) << c.filter;
  }
  t.setFiltered(false);
  EXPECT_EQ(t.recordCount(), 4);
  EXPECT_THROW(t.setFilter("SeamID = = 1"), FilterError);

  t.onFilterRecord = [](Dataset& d) { return d["AreaName"].asString().startsWith("S"); };
  t.setFilter("");
  t.setFiltered(true);
  EXPECT_EQ(t.recordCount(), 1);
  // A posted row that no longer passes the filter leaves the view.
  t.first();
  t.edit();
  t["AreaName"].setAsString("Gone");
  t.post();
  EXPECT_EQ(t.recordCount(), 0);
}

TEST_F(DatasetTest, TwoFieldLinkFollowsTheMasterAndFillsNewRows) {
  Table seams("SeamT", &db, "Seam");
  Table areas("AreaT", &db, "Area");
  Table dcf("DCFCal1T", &db, "DCF");
  link(seams, areas, dcf);

  seams.first();
  EXPECT_TRUE(areas.isEmpty());
  EXPECT_TRUE(dcf.isEmpty());  // a detail of an empty master is empty
  for (const char* n : {"a", "b"}) {
    areas.append();
    EXPECT_EQ(areas["SeamID"].asInteger(), seams["SeamID"].asInteger());
    areas["AreaName"].setAsString(n);
    areas.post();
  }
  areas.first();
  dcf.append();
  EXPECT_EQ(dcf["SeamID"].asInteger(), 1);
  EXPECT_EQ(dcf["ResID"].asInteger(), areas["AreaID"].asInteger());
  dcf["Result"].setAsString("result");
  dcf.post();
  EXPECT_EQ(dcf.recordCount(), 1);
  areas.next();
  EXPECT_TRUE(dcf.isEmpty());
  areas.first();
  EXPECT_EQ(dcf.recordCount(), 1);

  seams.next();
  EXPECT_TRUE(areas.isEmpty());
  EXPECT_TRUE(dcf.isEmpty());
  seams.first();
  EXPECT_EQ(areas.recordCount(), 2);
  seams.close();
  EXPECT_TRUE(areas.isEmpty());
}

// Counts the statements a connection runs whose text holds a piece, through SQLite's trace. A
// connection has one trace, so one counter counts several pieces, each apart.
class StatementCounter {
 public:
  StatementCounter(Database& db, std::vector<const char*> pieces)
      : conn_(db.connection().handle()), pieces_(std::move(pieces)), counts_(pieces_.size()) {
    sqlite3_trace_v2(conn_, SQLITE_TRACE_STMT, &StatementCounter::traced, this);
  }
  StatementCounter(Database& db, const char* piece)
      : StatementCounter(db, std::vector<const char*>{piece}) {}
  ~StatementCounter() { sqlite3_trace_v2(conn_, 0, nullptr, nullptr); }
  int count(size_t piece = 0) const { return counts_[piece]; }

 private:
  static int traced(unsigned, void* self, void* stmt, void*) {
    auto* c = static_cast<StatementCounter*>(self);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    for (size_t i = 0; sql && i < c->pieces_.size(); ++i)
      if (std::strstr(sql, c->pieces_[i])) ++c->counts_[i];
    return 0;
  }
  sqlite3* conn_;
  std::vector<const char*> pieces_;
  std::vector<int> counts_;
};

class Recorder : public DatasetObserver {
 public:
  void datasetChanged(Dataset&, DatasetChange c) override { changes.push_back(c); }
  std::vector<DatasetChange> changes;
};

// Areas a1 to a3, each with a DCF row "of <name>"; the areas end on a1.
void addAreasWithResults(Table& areas, Table& dcf) {
  for (const char* name : {"a1", "a2", "a3"}) {
    areas.append();
    areas["AreaName"].setAsString(name);
    areas.post();
    dcf.append();
    dcf["Result"].setAsString(QStringLiteral("of ") + name);
    dcf.post();
  }
  areas.first();
}

// A view holding a value it refused, as a grid's editor does until the value is mended.
class RefusingView : public Recorder {
 public:
  QString refusedValue() const override { return held; }
  void refusalKept() override { ++kept; }
  QString held;
  int kept = 0;
};

// While a view of a dataset or of a detail holds a refused value, every move of the dataset,
// and of its masters (the detail would follow), is refused with the same message before
// anything changes: the record the value was typed for stays current, with its edit.
TEST_F(DatasetTest, AValueHeldRefusedKeepsItsRecordAndItsMastersWhereTheyAre) {
  Table seams("SeamT", &db, "Seam");
  Table areas("AreaT", &db, "Area");
  Table dcf("DCFCal1T", &db, "DCF");
  link(seams, areas, dcf);
  seams.first();
  addAreasWithResults(areas, dcf);
  areas.next();  // a2
  RefusingView view;
  Attachment observing = dcf.observe(&view);
  dcf.edit();
  dcf["Result"].setAsString("typed");
  view.held = QStringLiteral("'x' is not a valid floating point value");
  const QString held = view.held;
  const auto where = [&] {
    return QStringList{seams["SeamName"].asString(), areas["AreaName"].asString(),
                       dcf["Result"].asString(), QString::number(int(dcf.state()))}
        .join(u'|');
  };
  const QString before = where();
  const std::pair<const char*, std::function<void()>> moves[] = {
      {"the master's next", [&] { areas.next(); }},
      {"the master's post",
       [&] {
         areas.edit();
         areas["Tons"].setAsFloat(3);
         areas.post();
       }},
      {"the top master's move", [&] { seams.last(); }},
      {"the top master's refresh", [&] { seams.refresh(); }},
      {"the top master's filter",
       [&] {
         seams.setFilter(QStringLiteral("SeamName = 's2'"));
         seams.setFiltered(true);
       }},
      {"the master's locate", [&] { areas.locate("AreaName", {"a3"}); }},
      {"the master's order", [&] { areas.setIndexFieldNames("AreaName"); }},
      {"an insertion", [&] { areas.insert(); }},
      {"a deletion", [&] { areas.remove(); }},
      {"its own post", [&] { dcf.post(); }},
      {"its own move", [&] { dcf.first(); }},
  };
  for (const auto& [what, move] : moves) {
    SCOPED_TRACE(what);
    const int kept = view.kept;
    try {
      move();
      ADD_FAILURE() << "not refused";
    } catch (const DatasetError& e) {
      EXPECT_EQ(e.message(), held);
    }
    EXPECT_EQ(view.kept, kept + 1);
    if (editing(areas)) areas.cancel();
    EXPECT_EQ(where(), before);
  }
  EXPECT_EQ(seams.refusedValueHeld(), held);
  EXPECT_EQ(countRows("DCF"), 3);

  // Mended, the value goes to its record and the moves go on.
  view.held.clear();
  EXPECT_TRUE(seams.refusedValueHeld().isEmpty());
  areas.next();
  EXPECT_EQ(areas["AreaName"].asString(), "a3");
  EXPECT_EQ(
      db.connection().scalar(QStringLiteral("SELECT Result FROM DCF WHERE ResID = 2")).toString(),
      "typed");
  observing.detach();
}

// A view observes through an attachment: it detaches as the view goes, and a dataset going
// first tells its views, which hold nothing of it afterwards. An observer let go while the
// others are told is told no more.
TEST_F(DatasetTest, ObservationLetsGoAsEitherSideGoes) {
  struct View : Recorder {
    ObservedDataset held{*this};
    int gone = 0;
    void datasetGone() override {
      ++gone;
      EXPECT_EQ(held.get(), nullptr);
    }
  };
  struct Dropping : DatasetObserver {
    std::unique_ptr<View>* victim = nullptr;
    void datasetChanged(Dataset&, DatasetChange) override { victim->reset(); }
  };
  auto t = std::make_unique<Table>("SeamT", &db, "Seam");
  t->open();
  auto first = std::make_unique<View>();
  auto second = std::make_unique<View>();
  first->held.observe(t.get());
  second->held.observe(t.get());
  addSeams({"a", "b"}, *t);
  EXPECT_FALSE(second->changes.empty());
  second.reset();
  first->changes.clear();
  t->first();
  EXPECT_EQ(first->changes.size(), 1u);

  Dropping dropping;
  auto third = std::make_unique<View>();
  dropping.victim = &third;
  Attachment droppingAttached = t->observe(&dropping);
  third->held.observe(t.get());
  t->next();
  EXPECT_EQ(third, nullptr);
  droppingAttached.detach();

  auto fourth = std::make_unique<View>();
  fourth->held.observe(t.get());
  Attachment plain = t->observe(&dropping);
  t.reset();
  EXPECT_EQ(first->gone, 1);
  EXPECT_EQ(first->held.get(), nullptr);
  EXPECT_EQ(fourth->gone, 1);
  EXPECT_FALSE(plain.attached());
  first.reset();
  fourth.reset();
}

// An editor remembers the record it was opened on by its key; a row being inserted keeps its
// key once posted.
TEST_F(DatasetTest, ARecordKeepsItsKeyForAnEditorFromItsInsertionOn) {
  Table t("SeamT", &db, "Seam");
  t.open();
  addSeams({"a", "b"}, t);
  t.first();
  const qint64 a = t.currentRecordKey();
  t.next();
  EXPECT_FALSE(t.isCurrentRecord(a));
  const qint64 b = t.currentRecordKey();
  EXPECT_TRUE(t.isCurrentRecord(b));
  t.append();
  const qint64 inserted = t.currentRecordKey();
  EXPECT_FALSE(t.isCurrentRecord(b));
  t["SeamName"].setAsString("c");
  t.post();
  EXPECT_TRUE(t.isCurrentRecord(inserted));
  t.append();
  EXPECT_FALSE(t.isCurrentRecord(inserted));
  t.cancel();
  EXPECT_TRUE(t.isCurrentRecord(inserted));
  t.first();
  EXPECT_FALSE(t.isCurrentRecord(inserted));
}

// A walk over the areas with their DCF rows held still: the rows do not follow each area, and
// once the hold ends they follow the area the walk ended on, once; nested holds end at the outer.
TEST_F(DatasetTest, DetailsHeldStillFollowOnceWhenTheHoldEnds) {
  Table seams("SeamT", &db, "Seam"), areas("AreaT", &db, "Area"), dcf("DCFT", &db, "DCF");
  link(seams, areas, dcf);
  addAreasWithResults(areas, dcf);
  ASSERT_EQ(dcf["Result"].asString(), "of a1");
  Recorder seen;
  Attachment observing = dcf.observe(&seen);
  StatementCounter reads(db, "FROM \"DCF\"");
  {
    const DetailsOff still(areas);
    {
      const DetailsOff inner(areas);
      for (areas.first(); !areas.eof(); areas.next()) EXPECT_EQ(dcf["Result"].asString(), "of a1");
    }
    EXPECT_EQ(dcf["Result"].asString(), "of a1");  // the outer hold still holds
    areas.locate("AreaName", {"a2"});
    EXPECT_EQ(reads.count(), 0);
    EXPECT_TRUE(seen.changes.empty());
  }
  EXPECT_EQ(dcf["Result"].asString(), "of a2");
  EXPECT_EQ(reads.count(), 1);
  EXPECT_EQ(seen.changes.size(), 1u);
  observing.detach();
  // Without a move the end of a hold reloads nothing.
  { const DetailsOff still(areas); }
  EXPECT_EQ(reads.count(), 1);
}

TEST_F(DatasetTest, AHeldDetailStaysWhileTheOthersFollowAndCatchesUpOnce) {
  Table seams("SeamT", &db, "Seam"), areas("AreaT", &db, "Area"), dcf("DCFT", &db, "DCF");
  link(seams, areas, dcf);
  Table other("OtherDCFT", &db, "DCF");  // a second detail of the areas, not held
  other.setMaster(&areas, "SeamID;AreaID", "SeamID;ResID");
  other.open();
  addAreasWithResults(areas, dcf);
  ASSERT_EQ(dcf["Result"].asString(), "of a1");
  StatementCounter reads(db, "FROM \"DCF\"");
  {
    const FollowingOff still(dcf);
    {
      const FollowingOff inner(dcf);
      for (areas.first(); !areas.eof(); areas.next()) {
        EXPECT_EQ(dcf["Result"].asString(), "of a1");
        EXPECT_EQ(other["Result"].asString(), "of " + areas["AreaName"].asString());
      }
    }
    areas.locate("AreaName", {"a2"});
    EXPECT_EQ(dcf["Result"].asString(), "of a1");  // the outer hold still holds
  }
  EXPECT_EQ(dcf["Result"].asString(), "of a2");
  EXPECT_EQ(other["Result"].asString(), "of a2");
  const int afterHold = reads.count();
  // Without a move the end of a hold reloads nothing.
  { const FollowingOff still(dcf); }
  EXPECT_EQ(reads.count(), afterHold);
}

TEST_F(DatasetTest, AMasterMoveToTheSameKeysReloadsTheDetailsOnlyWhenTheirTableChanged) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  Table areas("AreaT", &db, "Area");
  areas.setMaster(&seams, "SeamID", "SeamID");
  areas.open();
  Table other("OtherAreaT", &db, "Area");  // another cursor on the details' table
  other.open();
  Database second("second");
  second.setFolder(folder);
  second.open();
  Table elsewhere("ElsewhereT", &second, "Area");  // the same table through another handle
  elsewhere.open();

  struct Case {
    const char* change;
    std::function<void()> make;
    bool reloads;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, false},
      {"the details' own insert",
       [&] {
         areas.append();
         areas["AreaName"].setAsString("own");
         areas.post();
       },
       false},
      {"the details' own edit",
       [&] {
         areas.last();
         areas.edit();
         areas["AreaName"].setAsString("own edit");
         areas.post();
       },
       false},
      {"the details' own delete", [&] { areas.remove(); }, false},
      {"a row of another table",
       [&] { db.connection().execute("INSERT INTO DCF (SeamID) VALUES (1)"); }, false},
      {"another cursor's insert",
       [&] {
         other.append();
         other["SeamID"].setAsInteger(1);
         other["AreaName"].setAsString("other");
         other.post();
       },
       true},
      {"an update in SQL",
       [&] {
         db.connection().execute("UPDATE Area SET AreaName = 'sql' WHERE AreaName = 'other'");
       },
       true},
      {"another handle's commit",
       [&] {
         elsewhere.append();
         elsewhere["SeamID"].setAsInteger(1);
         elsewhere["AreaName"].setAsString("elsewhere");
         elsewhere.post();
       },
       true},
      {"a rolled-back insert",
       [&] {
         Transaction tx(db);
         db.connection().execute("INSERT INTO Area (SeamID, AreaName) VALUES (1, 'gone')");
       },
       false},  // the rollback itself loaded every cursor of the handle again
      {"the table emptied", [&] { other.emptyTable(); }, true},
  };
  seams.first();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    c.make();
    StatementCounter loads(db, "FROM \"Area\" WHERE \"SeamID\" = ?");
    // The master posted with its key unchanged, then moved to a row with other keys and back.
    seams.edit();
    seams["Density"].setAsFloat(seams["Density"].asFloat() + 1);
    seams.post();
    EXPECT_EQ(loads.count(), c.reloads ? 1 : 0);
    QStringList shown;
    areas.forEachRow([&] { shown << areas["AreaName"].asString(); });
    const QStringList stored =
        test::rows(folder, "SELECT AreaName FROM Area WHERE SeamID = 1 ORDER BY AreaID");
    EXPECT_EQ(shown, stored);
    EXPECT_EQ(areas.eof(), stored.isEmpty());
    seams.next();
    EXPECT_TRUE(areas.isEmpty());
    seams.first();
    QStringList back;
    areas.forEachRow([&] { back << areas["AreaName"].asString(); });
    EXPECT_EQ(back, stored);
  }
}

TEST_F(DatasetTest, AMasterBackOnKeysItShowedTakesTheRowsKeptThenOnlyWhileTheirTableStands) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  Table areas("AreaT", &db, "Area");
  areas.setMaster(&seams, "SeamID", "SeamID");
  areas.open();
  seams.first();
  for (const char* n : {"a", "b"}) {
    areas.append();
    areas["AreaName"].setAsString(n);
    areas.post();
  }
  Table other("OtherAreaT", &db, "Area");
  other.open();
  Database second("second");
  second.setFolder(folder);
  second.open();
  Table elsewhere("ElsewhereT", &second, "Area");
  elsewhere.open();
  auto insertInto = [](Table& t, const char* name) {
    t.append();
    t["SeamID"].setAsInteger(1);
    t["AreaName"].setAsString(name);
    t.post();
  };

  struct Case {
    const char* change;  // made while the master shows the other seam
    std::function<void()> make;
    bool reloads;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, false},
      {"a row of another table",
       [&] { db.connection().execute("INSERT INTO DCF (SeamID) VALUES (1)"); }, false},
      {"a row of the other seam",
       [&] {
         areas.append();
         areas["AreaName"].setAsString("on s2");
         areas.post();
       },
       true},
      {"another cursor's insert", [&] { insertInto(other, "other"); }, true},
      {"an update in SQL",
       [&] { db.connection().execute("UPDATE Area SET AreaName = 'sql' WHERE AreaName = 'a'"); },
       true},
      {"another handle's commit", [&] { insertInto(elsewhere, "elsewhere"); }, true},
      {"a rolled-back insert",
       [&] {
         Transaction tx(db);
         db.connection().execute("INSERT INTO Area (SeamID, AreaName) VALUES (1, 'gone')");
       },
       true},
      {"the details refreshed", [&] { areas.refresh(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    seams.first();
    seams.next();
    c.make();
    StatementCounter loads(db, "FROM \"Area\" WHERE \"SeamID\" = ?");
    seams.first();
    EXPECT_EQ(loads.count(), c.reloads ? 1 : 0);
    QStringList shown;
    areas.forEachRow([&] { shown << areas["AreaName"].asString(); });
    EXPECT_EQ(shown,
              test::rows(folder, "SELECT AreaName FROM Area WHERE SeamID = 1 ORDER BY AreaID"));
  }
}

// An import's bulk append: each row is written through the rules and stays current, taken as
// written; the rows before it are let go and read again, as stored, by whatever needs them; the
// details follow once, at the end, and the views hear once.
TEST_F(DatasetTest, ABulkAppendWritesRowsWithoutHoldingThemAndReadsThemAgainWhenNeeded) {
  Table seams("SeamT", &db, "Seam");
  Table areas("AreaT", &db, "Area");
  Table dcf("DCFCal1T", &db, "DCF");
  link(seams, areas, dcf);
  seams.first();
  for (const char* n : {"a", "b"}) {
    areas.append();
    areas["AreaName"].setAsString(n);
    areas.post();
  }
  // The result the details show once the last row of the bulk (AreaID 7) is current.
  db.connection().execute("INSERT INTO DCF (SeamID, ResID, Result) VALUES (1, 7, 'last')");
  areas.beforePost = [](Dataset& d) { d["Tons"].setAsFloat(d["Tons"].asFloat() + 1); };
  QStringList posted;
  const Attachment afterPost = areas.afterPost.attach(
      [&](Dataset& d) { posted << d["AreaName"].asString() + d["AreaID"].asString(); });
  Recorder views;
  Attachment observing = areas.observe(&views);
  views.changes.clear();

  // Rows read back after a post, rows read again, details loaded.
  enum { ReadBack, ReadAgain, DetailLoads };
  const StatementCounter counted(
      db, {"FROM \"Area\" WHERE rowid = ?", "FROM \"Area\" WHERE \"SeamID\" = ?", "FROM \"DCF\""});
  {
    const ControlsOff quiet(areas);
    const BulkAppend stream(areas);
    for (int i = 1; i <= 5; ++i) {
      areas.append();
      areas["AreaName"].setAsString(QStringLiteral("bulk %1").arg(i));
      areas.post();
      EXPECT_EQ(areas["AreaID"].asInteger(), 2 + i);
      EXPECT_EQ(areas["Tons"].asFloat(), 1);
      EXPECT_EQ(areas["SeamID"].asInteger(), 1);
      EXPECT_FALSE(areas.isEmpty());  // told without reading the rows again
      if (i == 3) {
        // Needed meanwhile: read again with the current row kept, then let go at the next post.
        EXPECT_EQ(areas.recordCount(), 5);
        EXPECT_EQ(areas.recNo(), 5);
        db.connection().execute("UPDATE Area SET AreaName = 'changed' WHERE AreaName = 'bulk 2'");
      }
    }
    EXPECT_EQ(counted.count(ReadBack), 0);
    EXPECT_EQ(counted.count(ReadAgain), 1);
    EXPECT_EQ(counted.count(DetailLoads), 0);
    EXPECT_TRUE(views.changes.empty());
  }
  EXPECT_EQ(counted.count(DetailLoads), 1);
  EXPECT_EQ(dcf["Result"].asString(), "last");
  EXPECT_EQ(views.changes, std::vector<DatasetChange>{DatasetChange::Layout});
  observing.detach();
  EXPECT_EQ(posted, QStringList({"bulk 13", "bulk 24", "bulk 35", "bulk 46", "bulk 57"}));
  EXPECT_EQ(areas["AreaName"].asString(), "bulk 5");
  EXPECT_EQ(areas.recNo(), 7);
  {
    // An insertion and an edit go on across a reading of the rows.
    const BulkAppend stream(areas);
    const auto add = [&](const char* name) {
      areas.append();
      areas["AreaName"].setAsString(name);
    };
    add("bulk 6");
    areas.post();
    add("cancelled");
    EXPECT_EQ(areas.recordCount(), 8);
    EXPECT_EQ(areas.recNo(), 9);  // shown last, where an append puts it
    areas.cancel();
    add("bulk 7");
    areas.post();
    areas.edit();
    areas["Tons"].setAsFloat(5);
    EXPECT_EQ(areas.recordCount(), 9);
    areas.post();
  }
  QStringList shown;
  areas.forEachRow([&] { shown << areas["AreaName"].asString() + areas["Tons"].asString(); });
  EXPECT_EQ(shown, QStringList({"a", "b", "bulk 11", "changed1", "bulk 31", "bulk 41", "bulk 51",
                                "bulk 61", "bulk 76"}));
  EXPECT_EQ(test::rows(folder, "SELECT count(*) FROM Area"), QStringList({"9"}));
  EXPECT_EQ(areas["AreaName"].asString(), "bulk 7");
  areas.first();
  EXPECT_EQ(areas["AreaName"].asString(), "a");
}

// A run that writes past the cursors (its own SQL, one cursor of many) leaves every open
// dataset on the folder showing the stored rows: those whose rows it changed read them again,
// through either handle, the others keep theirs, and an edit in progress stays as typed.
TEST_F(DatasetTest, AfterWritesPastTheCursorsEveryOpenDatasetShowsTheStoredRows) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  Query names("NamesQ", &db);
  names.setSql("SELECT SeamName FROM Seam ORDER BY SeamID");
  names.open();
  Table editing("EditingT", &db, "Seam");
  editing.open();
  Table areas("AreaT", &db, "Area");  // a table nothing writes
  areas.open();
  Database second("second");
  second.setFolder(folder);
  second.open();
  Table elsewhere("ElsewhereT", &second, "Seam");
  elsewhere.open();
  std::map<const Dataset*, int> refreshed;
  std::vector<Attachment> counting;
  for (Dataset* ds : std::initializer_list<Dataset*>{&seams, &names, &editing, &areas, &elsewhere})
    counting.push_back(ds->afterRefresh.attach([&](Dataset& d) { ++refreshed[&d]; }));
  const auto shown = [](Dataset& ds) {
    QStringList out;
    ds.forEachRow([&] { out << ds["SeamName"].asString(); });
    return out;
  };
  editing.first();
  editing.edit();
  editing["SeamName"].setAsString("typed");
  // A query reads its rows when first needed: these are read, so they can be out of date.
  EXPECT_EQ(shown(names), (QStringList{"s1", "s2"}));

  db.connection().execute("INSERT INTO Seam (SeamName) VALUES ('s3')");
  { const ShowStoredRows after(db); }
  const QStringList stored = {"s1", "s2", "s3"};
  EXPECT_EQ(shown(seams), stored);
  EXPECT_EQ(shown(names), stored);
  EXPECT_EQ(shown(elsewhere), stored);
  EXPECT_EQ((std::map<const Dataset*, int>{{&seams, 1}, {&names, 1}, {&elsewhere, 1}}), refreshed);
  EXPECT_EQ(editing.state(), DatasetState::Edit);
  EXPECT_EQ(editing["SeamName"].asString(), "typed");

  // A cursor's own post keeps its rows current; the others read them again, once.
  refreshed.clear();
  seams.append();
  seams["SeamName"].setAsString("s4");
  seams.post();
  db.refreshChangedDatasets();
  db.refreshChangedDatasets();
  EXPECT_EQ(shown(names), shown(seams));
  EXPECT_EQ(shown(elsewhere), shown(seams));
  EXPECT_EQ((std::map<const Dataset*, int>{{&names, 1}, {&elsewhere, 1}}), refreshed);
}

// A master moved to the row it stood on: the details keep their rows and place, and those below
// them that something wrote past read theirs again.
TEST_F(DatasetTest, AMasterBackOnItsRowLeavesTheDetailsAndRefreshesWhatChangedBelow) {
  Table seams("SeamT", &db, "Seam"), areas("AreaT", &db, "Area"), dcf("DCFT", &db, "DCF");
  link(seams, areas, dcf);
  seams.first();
  for (const char* name : {"a1", "a2", "a3"}) {
    areas.append();
    areas["AreaName"].setAsString(name);
    areas.post();
  }
  areas.setRecNo(2);
  const QVariant area = areas["AreaID"].value();
  db.connection().execute("INSERT INTO DCF (SeamID, ResID, Result) VALUES (?, ?, 'written')",
                          {seams["SeamID"].value(), area});
  EXPECT_TRUE(dcf.isEmpty());
  seams.first();
  EXPECT_EQ(areas.recNo(), 2);
  EXPECT_EQ(areas.recordCount(), 3);
  EXPECT_FALSE(areas.bof());
  EXPECT_FALSE(areas.eof());
  ASSERT_EQ(dcf.recordCount(), 1);
  EXPECT_EQ(dcf["Result"].asString(), "written");
  // Rows written past the detail itself are read again.
  db.connection().execute("UPDATE Area SET AreaName = 'renamed' WHERE AreaID = ?", {area});
  seams.first();
  EXPECT_EQ(areas.recNo(), 2);
  EXPECT_EQ(areas["AreaName"].asString(), "renamed");
}

// Rows known to be those a refresh would read, and every way they stop being so.
TEST_F(DatasetTest, RowsAreKnownCurrentUntilSomethingWritesPastTheCursor) {
  Table seams("SeamT", &db, "Seam"), areas("AreaT", &db, "Area"), dcf("DCFT", &db, "DCF");
  link(seams, areas, dcf);
  Table other("OtherT", &db, "Seam");
  other.open();
  EXPECT_TRUE(seams.rowsKnownCurrent());
  // Another cursor's post, then a read again.
  other.append();
  other["SeamName"].setAsString("s3");
  other.post();
  EXPECT_FALSE(seams.rowsKnownCurrent());
  seams.refresh();
  EXPECT_TRUE(seams.rowsKnownCurrent());
  // Its own post, and an edit in progress.
  seams.first();
  seams.edit();
  EXPECT_FALSE(seams.rowsKnownCurrent());
  seams["SeamName"].setAsString("s1b");
  seams.post();
  EXPECT_TRUE(seams.rowsKnownCurrent());
  // Another handle's commit.
  Database second("second");
  second.setFolder(folder);
  second.open();
  second.connection().execute("UPDATE Seam SET Density = 9");
  EXPECT_FALSE(seams.rowsKnownCurrent());
  seams.refresh();
  // A detail that does not follow its master while held.
  EXPECT_TRUE(areas.rowsKnownCurrent());
  {
    const FollowingOff held(areas);
    seams.next();
    EXPECT_FALSE(areas.rowsKnownCurrent());
  }
  EXPECT_TRUE(areas.rowsKnownCurrent());
  areas.close();
  EXPECT_FALSE(areas.rowsKnownCurrent());
}

TEST_F(DatasetTest, AQueryRunsAgainOnlyForOtherParametersOrAChangeOfWhatItReads) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  for (int seam : {1, 1, 2})
    db.connection().execute("INSERT INTO Area (SeamID) VALUES (?)", {seam});
  db.connection().exec(
      "CREATE VIEW SeamsInUse AS SELECT SeamID FROM Seam WHERE SeamName IS NOT "
      "NULL OR SeamID IN (SELECT SeamID FROM DCF)");
  db.connection().exec("CREATE TABLE Other (X INTEGER)");
  Query areas("AreaQ", &db);
  // Seam and DCF are read only inside a view in a subquery.
  areas.setSql(
      "SELECT AreaID FROM Area WHERE SeamID = :SeamID AND AreaID >= :Least AND SeamID IN "
      "(SELECT SeamID FROM SeamsInUse)");
  areas.setParamSource(&seams);
  int least = 0;
  areas.setParam("Least", least);
  areas.open();
  Database second("second");
  second.setFolder(folder);
  second.open();

  struct Case {
    const char* change;
    std::function<void()> make;
    bool runs;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, false},
      {"a row of a table it does not read",
       [&] { db.connection().execute("INSERT INTO Other (X) VALUES (1)"); }, false},
      {"a row of its own table",
       [&] { db.connection().execute("INSERT INTO Area (SeamID) VALUES (2)"); }, true},
      {"a row of a table read through the view",
       [&] { db.connection().execute("INSERT INTO DCF (SeamID) VALUES (1)"); }, true},
      // A table emptied whole is seen by no row count: it counts as a change of every table.
      {"a table it does not read emptied whole",
       [&] { db.connection().execute("DELETE FROM Other"); }, true},
      {"another handle's commit",
       [&] { second.connection().execute("INSERT INTO Area (SeamID) VALUES (1)"); }, true},
      {"a parameter set",
       [&] {
         least = 2;
         areas.setParam("Least", least);
       },
       true},
  };
  seams.first();
  areas.recordCount();  // read: it runs when its rows are first needed
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    seams.next();  // the change is made while the query shows the other seam
    c.make();
    StatementCounter runs(db, "WHERE SeamID = :SeamID");
    seams.first();  // back onto the row it showed before
    QStringList shown;
    areas.forEachRow([&] { shown << areas["AreaID"].asString(); });
    EXPECT_EQ(runs.count(), c.runs ? 1 : 0);
    EXPECT_EQ(shown, test::rows(folder, QStringLiteral("SELECT AreaID FROM Area WHERE SeamID = 1 "
                                                       "AND AreaID >= %1")
                                            .arg(least)));
  }
}

// A query whose columns all declare their types reads its rows when they are first needed, for
// the parameters' values of when it opened or its source last moved: a window that opens it, or
// moves through seams it shows none of, reads no area twice. One with a column of an expression,
// whose field takes its type from the values, reads as it opens.
TEST_F(DatasetTest, AQueryOfDeclaredColumnsReadsItsRowsWhenFirstNeeded) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2", "s3"}, seams);
  for (int seam : {1, 1, 2, 3, 3, 3})
    db.connection().execute("INSERT INTO Area (SeamID) VALUES (?)", {seam});
  Query areas("AreaQ", &db);
  areas.setSql("SELECT * FROM Area WHERE SeamID = :SeamID ORDER BY AreaID");
  areas.setParamSource(&seams);
  StatementCounter runs(db, "WHERE SeamID = :SeamID");
  seams.first();
  areas.open();
  EXPECT_EQ(areas.fieldByName("AreaName").dataType(), FieldType::String);
  seams.next();
  seams.last();
  seams.first();
  EXPECT_EQ(runs.count(), 0);
  EXPECT_FALSE(areas.eof());
  EXPECT_EQ(areas["SeamID"].asInteger(), 1);
  EXPECT_EQ(areas.recordCount(), 2);
  EXPECT_EQ(runs.count(), 1);

  // Moved to the second seam, then held while the seams move on: it shows the second seam's
  // rows, read when first needed.
  areas.next();
  seams.next();
  {
    const DetailsOff held(seams);
    seams.next();
    EXPECT_EQ(areas.recordCount(), 1);
    EXPECT_EQ(areas["SeamID"].asInteger(), 2);
  }
  EXPECT_EQ(runs.count(), 2);
  EXPECT_EQ(areas.recordCount(), 3);  // followed the third seam when the hold ended
  EXPECT_EQ(areas.recNo(), 1);

  Query counted("CountQ", &db);
  counted.setSql("SELECT SeamID, count(*) AS N FROM Area GROUP BY SeamID");
  StatementCounter counts(db, "count(*) AS N");
  counted.open();
  EXPECT_EQ(counts.count(), 1);
  EXPECT_EQ(counted.fieldByName("N").dataType(), FieldType::Integer);
  EXPECT_EQ(counted.recordCount(), 3);
}

TEST_F(DatasetTest, AnotherHandlesCommitIsSeenOnceThisHandlesWriteTransactionEnds) {
  Database second("second");
  second.setFolder(folder);
  second.open();
  SqlConnection& c = db.connection();
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    qint64 during = 0;
    {
      Transaction tx(db);
      c.execute("INSERT INTO DCF (SeamID) VALUES (1)");
      during = c.dataVersion();
      EXPECT_EQ(c.dataVersion(), during);
      if (commit) tx.commit();
    }
    second.connection().execute("INSERT INTO Area (SeamID) VALUES (1)");
    Transaction tx(db);
    c.execute("INSERT INTO DCF (SeamID) VALUES (2)");
    EXPECT_NE(c.dataVersion(), during);
    tx.commit();
  }
}

// A transaction reads before it writes (a rule's look-up, a cursor following its master). A
// commit of another connection landing in between would leave it reading a state that is no
// longer the latest, and SQLite then refuses every write of it: the other connection waits
// for it instead.
TEST_F(DatasetTest, ACommitElsewhereNeverFailsTheWritesOfATransactionUnderWay) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1"}, seams);
  SqlConnection other(db.connection().file(), SqlConnection::Mode::ReadWrite);
  sqlite3_busy_timeout(other.handle(), 0);  // refused at once rather than after a wait
  const auto commitElsewhere = [&] {
    try {
      other.execute("INSERT INTO Area (SeamID) VALUES (1)");
      return true;
    } catch (const DatabaseError&) {
      return false;
    }
  };
  {
    Transaction tx(db);
    seams.refresh();
    EXPECT_FALSE(commitElsewhere());
    seams.edit();
    seams["SeamName"].setAsString("s1b");
    seams.post();
    tx.commit();
  }
  EXPECT_TRUE(commitElsewhere());
  EXPECT_EQ(test::rows(folder, "SELECT SeamName FROM Seam"), QStringList{"s1b"});
  EXPECT_EQ(countRows("Area"), 1);
}

// Rows read while another connection commits are the state before that commit or after it: they
// are never taken for the state after it, neither as they are held nor as put aside for a master
// coming back to their keys.
TEST_F(DatasetTest, RowsReadAsAnotherConnectionCommitsAreNotTakenAsCurrent) {
  // Commits through another connection just after a load of its rows has read them.
  class CommitAfterLoad : public Table {
   public:
    using Table::Table;
    std::function<void()> afterLoad;

   protected:
    std::vector<RowPtr> loadRows(const QStringList& fields, const QVariantList& values) override {
      std::vector<RowPtr> rows = Table::loadRows(fields, values);
      if (afterLoad) std::exchange(afterLoad, nullptr)();
      return rows;
    }
  };
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  seams.first();
  SqlConnection other(db.connection().file(), SqlConnection::Mode::ReadWrite);
  CommitAfterLoad areas("AreaT", &db, "Area");
  areas.setMaster(&seams, "SeamID", "SeamID");
  const auto commitAfterLoad = [&] {
    areas.afterLoad = [&] { other.execute("INSERT INTO Area (SeamID) VALUES (1)"); };
  };
  const auto stored = [&] {
    return db.connection().scalar("SELECT count(*) FROM Area WHERE SeamID = 1").toInt();
  };
  struct Case {
    const char* read;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"as it opens",
       [&] {
         commitAfterLoad();
         areas.open();
       }},
      {"after a bulk append let them go",
       [&] {
         {
           const BulkAppend bulk(areas);
           areas.append();
           areas.post();
         }
         commitAfterLoad();
         areas.recordCount();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    c.make();
    EXPECT_NE(areas.recordCount(), stored());
    EXPECT_FALSE(areas.rowsKnownCurrent());
    seams.next();
    seams.first();  // back onto the keys the rows were read for
    EXPECT_EQ(areas.recordCount(), stored());
  }
}

// A handle reads a table's structure again wherever the file declares something other than what
// was read before, though nothing else tells: another program changed the schema while the handle
// was closed, or the file was replaced by one of the same schema version (a restore) but another
// layout.
TEST(TableStructureTest, ReadAgainWhereverTheFileDeclaresAnotherLayout) {
  QTemporaryDir dir;
  const auto fileOf = [&](const char* name) {
    return DatabaseFolder(dir.filePath(QString::fromLatin1(name))).file();
  };
  const auto make = [&](const char* name, const char* added) {
    QDir().mkpath(dir.filePath(QString::fromLatin1(name)));
    SqlConnection c(fileOf(name), SqlConnection::Mode::ReadWriteCreate);
    c.exec("CREATE TABLE T (a INTEGER)");
    c.exec(QStringLiteral("ALTER TABLE T ADD COLUMN %1").arg(QString::fromLatin1(added)));
    return c.scalar("PRAGMA schema_version").toLongLong();
  };
  const qint64 version = make("live", "b INTEGER");
  ASSERT_EQ(make("other", "c VARCHAR(10)"), version);

  Database db("Structures");
  db.setFolder(dir.filePath("live"));
  const auto fields = [&] {
    db.open();
    QStringList names;
    for (const FieldDef& f : db.tableStructure("T").fields) names << f.name;
    db.close();
    return names;
  };
  EXPECT_EQ(fields(), QStringList({"a", "b"}));
  ASSERT_TRUE(QFile::remove(fileOf("live")));
  ASSERT_TRUE(QFile::copy(fileOf("other"), fileOf("live")));
  EXPECT_EQ(fields(), QStringList({"a", "c"}));
  SqlConnection(fileOf("live"), SqlConnection::Mode::ReadWrite)
      .exec("ALTER TABLE T ADD COLUMN d FLOAT");
  EXPECT_EQ(fields(), QStringList({"a", "c", "d"}));
}

TEST_F(DatasetTest, AQueryShowsTheColumnsOfTheSchemaAsItIsWhenItRuns) {
  Query q("DCFQ", &db);
  q.setSql("SELECT * FROM DCF");
  for (const bool withRow : {false, true}) {
    SCOPED_TRACE(withRow ? "a row" : "no row");
    q.open();
    const int before = q.fieldCount();
    q.close();
    // The statement stays prepared in the connection's cache across the change.
    db.connection().exec(QStringLiteral("ALTER TABLE DCF ADD COLUMN Extra%1 INTEGER").arg(before));
    if (withRow) db.connection().execute("INSERT INTO DCF (SeamID) VALUES (1)");
    q.open();
    EXPECT_EQ(q.fieldCount(), before + 1);
    EXPECT_EQ(q.recordCount(), withRow ? 1 : 0);
    q.close();
  }
}

TEST_F(DatasetTest, TheTablesAStatementReadsAreKnownBeforeItRuns) {
  SqlConnection& c = db.connection();
  using Names = std::vector<std::string>;
  EXPECT_EQ(c.tablesRead("SELECT COUNT(*) FROM DCF"), Names{"dcf"});
  EXPECT_EQ(c.tablesRead("SELECT a.AreaName FROM Area a JOIN \"Seam\" s ON s.SeamID = a.SeamID "
                         "WHERE EXISTS (SELECT 1 FROM DCF)"),
            (Names{"area", "dcf", "seam"}));
  EXPECT_EQ(c.tablesRead("SELECT 1"), Names{});
  EXPECT_EQ(c.tablesRead("SELECT * FROM NoSuchTable"), std::nullopt);
  c.exec("CREATE VIEW AreasOfSeams AS SELECT a.AreaName FROM Area a JOIN Seam s USING (SeamID)");
  EXPECT_EQ(c.tablesRead("SELECT count(*) FROM AreasOfSeams"), (Names{"area", "seam"}));
  c.exec("CREATE TEMP TABLE Scratch (x INTEGER)");
  EXPECT_EQ(c.tablesRead("SELECT x, SeamName FROM Scratch JOIN Seam ON 1"),
            (Names{"scratch", "seam"}));
  // Read through an index alone, behind a comment, through a common table expression.
  EXPECT_EQ(c.tablesRead("SELECT count(*) FROM Area WHERE SeamID = 2"), Names{"area"});
  EXPECT_EQ(c.tablesRead("/* areas */ -- of seams\n WITH s AS (SELECT SeamID FROM Seam) "
                         "SELECT count(*) FROM s"),
            Names{"seam"});
  // What cannot be told for certain: a table-valued function reads what it reads, a PRAGMA the
  // schema.
  for (const char* uncertain :
       {"SELECT name FROM pragma_table_info('Area')", "SELECT value FROM json_each('[1, 2]')",
        "SELECT a.AreaName FROM Area a, json_each('[1]')", "PRAGMA table_info(Area)"})
    EXPECT_EQ(c.tablesRead(uncertain), std::nullopt) << uncertain;
}

// A query whose tables cannot be told for certain runs again at every move of its parameter
// source, where one whose tables are known keeps its rows while nothing changed them.
TEST_F(DatasetTest, AQueryWhoseTablesAreNotKnownForCertainRunsAtEveryMove) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  Query columns("ColumnsQ", &db);
  columns.setSql("SELECT count(*) AS N FROM pragma_table_info('Seam') WHERE :SeamID > 0");
  columns.setParamSource(&seams);
  seams.first();
  columns.open();
  const int before = columns["N"].asInteger();
  seams.next();
  db.connection().exec("ALTER TABLE Seam ADD COLUMN Depth FLOAT");
  seams.first();
  EXPECT_EQ(columns["N"].asInteger(), before + 1);
  EXPECT_TRUE(columns.refreshIfChanged());
}

TEST_F(DatasetTest, AskingWhatAStatementReadsLeavesPreparedStatementsStanding) {
  sqlite3* handle = db.connection().handle();
  sqlite3_stmt* kept = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT count(*) FROM Area", -1, &kept, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(kept), SQLITE_ROW);
  sqlite3_reset(kept);
  ASSERT_TRUE(db.connection().tablesRead("SELECT AreaName FROM Area").has_value());
  ASSERT_EQ(sqlite3_step(kept), SQLITE_ROW);
  // Compiled again only if it had been expired.
  EXPECT_EQ(sqlite3_stmt_status(kept, SQLITE_STMTSTATUS_REPREPARE, 0), 0);
  sqlite3_finalize(kept);
}

TEST_F(DatasetTest, ForEachRowReadsEveryVisibleRowWithoutMoving) {
  Table seams("SeamT", &db, "Seam");
  addTwiceDensity(seams);
  seams.open();
  addSeams({"s1", "s2", "s3", "s4"}, seams);
  for (int seam : {1, 2, 2})
    db.connection().execute("INSERT INTO Area (SeamID) VALUES (?)", {seam});
  Table areas("AreaT", &db, "Area");
  areas.setMaster(&seams, "SeamID", "SeamID");
  areas.open();
  int scrolls = 0;
  seams.afterScroll = [&scrolls](Dataset&) { ++scrolls; };
  seams.setFilter("SeamName <> 's3'");
  seams.setFiltered(true);
  seams.first();
  seams.next();
  seams.edit();
  seams["SeamName"].setAsString("edited");
  scrolls = 0;

  QStringList seen;
  seams.forEachRow([&] {
    seen << seams["SeamName"].asString() + "=" + seams["TwiceDensity"].asString();
    EXPECT_EQ(areas.recordCount(), 2);  // the details stay with the current row
  });
  EXPECT_EQ(seen, (QStringList{"s1=2", "edited=4", "s4=8"}));
  EXPECT_EQ(seams.state(), DatasetState::Edit);
  EXPECT_EQ(seams.recNo(), 2);
  EXPECT_EQ(seams["SeamName"].asString(), "edited");
  EXPECT_EQ(scrolls, 0);
  seams.cancel();

  seams.append();  // the row being inserted is not visited
  seen.clear();
  seams.forEachRow([&] { seen << seams["SeamName"].asString(); });
  EXPECT_EQ(seen, (QStringList{"s1", "s2", "s4"}));
  seams.cancel();
  seams.close();
  EXPECT_THROW(seams.forEachRow([] {}), DatasetError);
}

TEST_F(DatasetTest, TwoCursorsOnOneTableAreIndependent) {
  Table a("A", &db, "Seam");
  Table b("B", &db, "Seam");
  a.open();
  b.open();
  addSeams({"x", "y", "z"}, a);
  EXPECT_EQ(b.recordCount(), 0);  // b sees the posts after a refresh
  b.refresh();
  EXPECT_EQ(b.recordCount(), 3);
  b.setFilter("SeamName <> 'y'");
  b.setFiltered(true);
  a.first();
  b.last();
  EXPECT_EQ(a["SeamName"].asString(), "x");
  EXPECT_EQ(b["SeamName"].asString(), "z");
  EXPECT_EQ(a.recordCount(), 3);
  EXPECT_EQ(b.recordCount(), 2);
  // Editing a row another cursor already changed fails loudly rather than losing data.
  b.first();
  a.first();
  a.remove();
  b.edit();
  b["SeamName"].setAsString("late");
  EXPECT_THROW(b.post(), DatasetError);
  b.cancel();
}

// A post writes the fields its edit changed, to the columns of the table open now: the texts of
// the writes are kept per layout and per set of changed fields.
TEST_F(DatasetTest, PostsWriteTheChangedFieldsToTheTableAsItIsNow) {
  Table t("SeamT", &db, "Seam");
  t.open();
  addSeams({"a", "b"}, t);
  const QString stored = "SELECT SeamName, Density, Price, Notes FROM %1 ORDER BY SeamID";
  struct Edit {
    const char* what;
    std::function<void()> change;
    QStringList rows;  // of the table the dataset shows
  };
  const std::vector<Edit> edits = {
      {"one field",
       [&] { t["Density"].setAsFloat(5); },
       {"a|5|<null>|<null>", "b|2|<null>|<null>"}},
      {"another field",
       [&] { t["SeamName"].setAsString("a2"); },
       {"a2|5|<null>|<null>", "b|2|<null>|<null>"}},
      {"both and a third",
       [&] {
         t["SeamName"].setAsString("a3");
         t["Density"].setAsFloat(6);
         t["Price"].setAsFloat(1.25);
       },
       {"a3|6|1.25|<null>", "b|2|<null>|<null>"}},
      {"the first again",
       [&] { t["Density"].setAsFloat(7); },
       {"a3|7|1.25|<null>", "b|2|<null>|<null>"}},
      {"a value set to null",
       [&] { t["Price"].clear(); },
       {"a3|7|<null>|<null>", "b|2|<null>|<null>"}},
      {"after close and open",
       [&] {
         t.cancel();
         t.close();
         t.open();
         t.edit();
         t["Density"].setAsFloat(8);
       },
       {"a3|8|<null>|<null>", "b|2|<null>|<null>"}},
      {"after a column before the field was dropped",
       [&] {
         t.cancel();
         t.close();
         db.connection().exec("ALTER TABLE Seam DROP COLUMN Updated");
         t.open();
         t.edit();
         t["Notes"].setAsString("n");
         t["Density"].setAsFloat(9);
       },
       {"a3|9|<null>|n", "b|2|<null>|<null>"}},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    t.first();
    t.edit();
    e.change();
    t.post();
    EXPECT_EQ(test::rows(folder, stored.arg("Seam")), e.rows);
  }
  // Another table of the same layout: the fields stay as they were, the writes go to it.
  t.close();
  {
    TableStructure same = masterTable();
    same.name = "Seam2";
    same.fields.removeIf([](const FieldDef& f) { return f.name == "Updated"; });
    db.connection().exec(createTableSql(same));
  }
  db.connection().exec("INSERT INTO Seam2 SELECT * FROM Seam");
  t.setTableName("Seam2");
  t.open();
  t.first();
  t.edit();
  t["Notes"].setAsString("n2");
  t["Density"].setAsFloat(10);
  t.post();
  EXPECT_EQ(test::rows(folder, stored.arg("Seam2")),
            QStringList({"a3|10|<null>|n2", "b|2|<null>|<null>"}));
  EXPECT_EQ(test::rows(folder, stored.arg("Seam")),
            QStringList({"a3|9|<null>|n", "b|2|<null>|<null>"}));
}

// What a cursor shows and what a new cursor reads from the file: of the same type, null alike
// and equal, numbers to the bit.
void expectShownAsStored(Dataset& shown, Dataset& stored) {
  for (const QString& name : stored.fieldNames()) {
    SCOPED_TRACE(name.toStdString());
    const QVariant a = shown[name].value(), b = stored[name].value();
    EXPECT_EQ(a.typeId(), b.typeId());
    EXPECT_EQ(a.isNull(), b.isNull());
    if (b.typeId() == QMetaType::Double) {
      const double x = a.toDouble(), y = b.toDouble();
      EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << x << " " << y;
    } else {
      EXPECT_EQ(a, b);
      if (b.typeId() == QMetaType::QString) {
        EXPECT_EQ(a.toString().isNull(), b.toString().isNull());
      }
    }
  }
}

TEST_F(DatasetTest, APostShowsTheRowAsStoredReadingItBackOnlyWhereItCannotTell) {
  TableStructure kinds;
  kinds.name = "Kinds";
  kinds.fields = {fieldDef("KindID", FieldType::AutoInc), fieldDef("Whole", FieldType::Integer),
                  fieldDef("Real", FieldType::Float),     fieldDef("Money", FieldType::Currency),
                  fieldDef("Flag", FieldType::Boolean),   fieldDef("Name", FieldType::String, 20),
                  fieldDef("Notes", FieldType::Memo),     fieldDef("Day", FieldType::Date),
                  fieldDef("Stamp", FieldType::DateTime), fieldDef("Bytes", FieldType::Blob)};
  db.connection().exec(createTableSql(kinds));
  db.connection().exec("INSERT INTO Kinds (Whole, Real, Money, Name) VALUES (1, 1.5, 2, 'k')");
  db.connection().exec(
      "CREATE TABLE Loose (LooseID INTEGER PRIMARY KEY AUTOINCREMENT, "
      "Real FLOAT TEXT, Whole INTEGER)");
  db.connection().exec("INSERT INTO Loose (Real, Whole) VALUES (1.5, 1)");
  Table t("KindsT", &db, "Kinds");
  t.open();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::function<void()> change;
    int readBacks;  // of the row after the post
  };
  const std::vector<Case> cases = {
      {"a whole number", [&] { t["Whole"].setAsInteger(7); }, 0},
      {"a whole number cleared", [&] { t["Whole"].clear(); }, 0},
      {"a fraction", [&] { t["Real"].setAsFloat(0.1 + 0.2); }, 0},
      {"a fraction that is whole", [&] { t["Real"].setAsFloat(3); }, 0},
      {"a large whole fraction", [&] { t["Real"].setAsFloat(std::ldexp(1.0, 60)); }, 0},
      {"negative zero", [&] { t["Real"].setAsFloat(-0.0); }, 0},
      {"not a number", [&] { t["Real"].setAsFloat(nan); }, 0},
      {"infinity", [&] { t["Real"].setAsFloat(inf); }, 0},
      {"money, negative zero", [&] { t["Money"].setAsFloat(-0.0); }, 0},
      {"money, a whole amount", [&] { t["Money"].setAsFloat(1e18); }, 0},
      {"money, an amount", [&] { t["Money"].setAsFloat(12.5); }, 0},
      {"a flag", [&] { t["Flag"].setAsBoolean(true); }, 0},
      {"a flag off", [&] { t["Flag"].setAsBoolean(false); }, 0},
      {"empty text", [&] { t["Name"].setAsString(""); }, 0},
      {"null text", [&] { t["Name"].setValue(QVariant(QString())); }, 0},
      {"text", [&] { t["Name"].setAsString(QString::fromUtf8("h\xc3\xa9llo")); }, 0},
      {"text with a nul", [&] { t["Notes"].setAsString(QString("a") + QChar(0) + "b"); }, 1},
      {"text with half a pair", [&] { t["Notes"].setAsString(QString(QChar(0xd800))); }, 1},
      {"a day", [&] { t["Day"].setAsDateTime(QDateTime(QDate(2026, 12, 14), QTime())); }, 1},
      {"a stamp", [&] { t["Stamp"].setAsDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4))); }, 1},
      {"bytes", [&] { t["Bytes"].setValue(QByteArray("\x01\x02", 2)); }, 1},
      {"a value as it was", [&] { t["Whole"].setValue(t["Whole"].value()); }, 0},
      {"several",
       [&] {
         t["Whole"].setAsInteger(9);
         t["Real"].setAsFloat(-2.25);
         t["Name"].setAsString("n");
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.first();
    t.edit();
    c.change();
    {
      StatementCounter readBack(db, "SELECT rowid");
      t.post();
      EXPECT_EQ(readBack.count(), c.readBacks);
    }
    Table stored("StoredT", &db, "Kinds");
    stored.open();
    expectShownAsStored(t, stored);
  }

  // Where the row may have changed beside the post, it is read back: another cursor's write,
  // another connection's, a trigger's, a column whose type does not say how it stores.
  Table other("OtherT", &db, "Kinds");
  other.open();
  SqlConnection second(folder + "/" + DatabaseFolder::kFileName, SqlConnection::Mode::ReadWrite);
  Table loose("LooseT", &db, "Loose");
  loose.open();
  const std::vector<std::pair<const char*, std::function<void()>>> beside = {
      {"another cursor's write",
       [&] {
         other.edit();
         other["Name"].setAsString("other");
         other.post();
       }},
      {"another connection's", [&] { second.exec("UPDATE Kinds SET Notes = 'second'"); }},
      {"a trigger's",
       [&] {
         db.connection().exec(
             "CREATE TRIGGER touch AFTER UPDATE OF Whole ON Kinds BEGIN "
             "UPDATE Kinds SET Money = 99 WHERE KindID = new.KindID; END");
       }},
  };
  for (const auto& [what, change] : beside) {
    SCOPED_TRACE(what);
    change();
    t.first();
    t.edit();
    t["Whole"].setAsInteger(t["Whole"].asInteger() + 1);
    {
      StatementCounter readBack(db, "SELECT rowid");
      t.post();
      EXPECT_EQ(readBack.count(), 1);
    }
    Table stored("StoredT", &db, "Kinds");
    stored.open();
    expectShownAsStored(t, stored);
  }
  EXPECT_EQ(t["Money"].asFloat(), 99);
  {
    SCOPED_TRACE("a column whose type does not say how it stores");
    loose.first();
    loose.edit();
    loose["Real"].setAsFloat(0.1 + 0.2);
    {
      StatementCounter readBack(db, "SELECT rowid");
      loose.post();
      EXPECT_EQ(readBack.count(), 1);
    }
    Table stored("StoredT", &db, "Loose");
    stored.open();
    expectShownAsStored(loose, stored);
  }
}

TEST_F(DatasetTest, IndexOrderFindKeyFindNearestAndLocate) {
  Table t("SeamT", &db, "Seam");
  t.open();
  addSeams({"Cedar", "apple", "Birch", "banana"}, t);
  t.setIndexFieldNames("SeamName");
  QStringList order;
  for (t.first(); !t.eof(); t.next()) order << t["SeamName"].asString();
  EXPECT_EQ(order, QStringList({"apple", "banana", "Birch", "Cedar"}));

  EXPECT_TRUE(t.findKey({"Birch"}));
  EXPECT_EQ(t["SeamName"].asString(), "Birch");
  EXPECT_FALSE(t.findKey({"Oak"}));
  EXPECT_EQ(t["SeamName"].asString(), "Birch");  // position kept
  t.findNearest({"BA"});
  EXPECT_EQ(t["SeamName"].asString(), "banana");
  t.findNearest({"zz"});
  EXPECT_EQ(t["SeamName"].asString(), "Cedar");

  EXPECT_TRUE(t.locate("SeamName", {"cedar"}, LocateOptions{true, false}));
  EXPECT_EQ(t["Density"].asFloat(), 1.0);
  EXPECT_FALSE(t.locate("SeamName", {"cedar"}));
  EXPECT_TRUE(t.locate("SeamName;Density", {"b", 4.0}, LocateOptions{false, true}));
  EXPECT_EQ(t["SeamName"].asString(), "banana");
  EXPECT_EQ(t.lookup("Density", {3.0}, "SeamName").toString(), "Birch");
  EXPECT_EQ(t["SeamName"].asString(), "banana");  // lookup does not move
  EXPECT_FALSE(t.lookup("Density", {42.0}, "SeamName").isValid());

  t.setIndexFieldNames("");  // back to key order
  t.first();
  EXPECT_EQ(t["SeamName"].asString(), "Cedar");
  EXPECT_TRUE(t.findKey({2}));
  EXPECT_EQ(t["SeamName"].asString(), "apple");
}

// locate, findKey and lookup by a whole-number field answer from an index of the rows shown:
// after every kind of change they must find what a scan from the first row finds.
TEST_F(DatasetTest, KeyFieldSearchesFindTheFirstRowShownAfterEveryChange) {
  Table areas("AreaT", &db, "Area");
  areas.open();
  const int seamIds[] = {2, 1, 2, 3, 1, 2};
  for (int seam : seamIds) {
    areas.append();
    areas["SeamID"].setAsInteger(seam);
    areas["AreaName"].setAsString(QStringLiteral("a%1").arg(areas.recordCount()));
    areas.post();
  }
  // The AreaID of the first row shown holding the seam, by a scan; 0 when none.
  auto firstShown = [&](int seam) {
    int found = 0;
    const int column = areas.fieldByName("SeamID").slot();
    for (int r = 0; r < areas.recordCount() && !found; ++r)
      if (!areas.valueAt(r, column).isNull() && areas.valueAt(r, column).toLongLong() == seam)
        found = areas.valueAt(r, 0).toInt();
    return found;
  };
  auto expectAgreement = [&](const char* after) {
    SCOPED_TRACE(after);
    for (int seam = 0; seam <= 4; ++seam) {
      const int want = firstShown(seam);
      const int before = areas.isEmpty() ? 0 : areas["AreaID"].asInteger();
      EXPECT_EQ(areas.locate("SeamID", {seam}), want != 0) << seam;
      EXPECT_EQ(areas.isEmpty() ? 0 : areas["AreaID"].asInteger(), want ? want : before) << seam;
      const QVariant looked = areas.lookup("SeamID", {seam}, "AreaID");
      EXPECT_EQ(looked.isValid() ? looked.toInt() : 0, want) << seam;
    }
  };
  expectAgreement("loading");
  areas.setIndexFieldNames("AreaName");
  areas.last();
  areas.edit();
  areas["AreaName"].setAsString("a0");  // sorts first now
  areas.post();
  expectAgreement("a post that moves the row");
  ASSERT_TRUE(areas.locate("SeamID", {3}));
  areas.edit();
  areas["SeamID"].setAsInteger(4);  // the indexed field changes, the row keeps its place
  areas.post();
  expectAgreement("a post that changes the field");
  ASSERT_TRUE(areas.locate("SeamID", {1}));
  areas.remove();
  expectAgreement("a delete");
  areas.append();
  areas["SeamID"].setAsInteger(3);
  areas["AreaName"].setAsString("zz");
  areas.post();
  expectAgreement("an insert");
  areas.setFilter("AreaName <> 'a0'");
  areas.setFiltered(true);
  expectAgreement("a filter");
  areas.setFiltered(false);
  areas.setIndexFieldNames("");
  ASSERT_TRUE(areas.findKey({3}));  // the key order: AreaID
  EXPECT_EQ(areas["AreaID"].asInteger(), 3);
  // A value kept as stored that is no whole number is compared as a scan compares it.
  db.connection().execute("INSERT INTO Area (SeamID, AreaName) VALUES ('2', 'text')");
  db.connection().execute("INSERT INTO Area (SeamID, AreaName) VALUES (2.5, 'fraction')");
  areas.refresh();
  expectAgreement("values that are no whole numbers");
}

// Structures are read once per schema version: a table changed by this handle, by another
// connection or by a rolled-back change opens as it is now.
TEST_F(DatasetTest, ATableOpensWithItsStructureAfterEveryChangeOfTheSchema) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  EXPECT_EQ(seams.findField("Depth"), nullptr);
  seams.close();
  db.connection().exec("ALTER TABLE Seam ADD COLUMN Depth FLOAT");
  seams.open();
  EXPECT_NE(seams.findField("Depth"), nullptr);
  seams.close();
  {
    SqlConnection other(db.connection().file(), SqlConnection::Mode::ReadWrite);
    other.exec("ALTER TABLE Seam ADD COLUMN Width FLOAT");
  }
  seams.open();
  EXPECT_NE(seams.findField("Width"), nullptr);
  seams.close();
  {
    Transaction tx(db);
    db.connection().exec("ALTER TABLE Seam ADD COLUMN Height FLOAT");
    seams.open();
    EXPECT_NE(seams.findField("Height"), nullptr);
    seams.close();
  }  // rolled back
  db.connection().exec("ALTER TABLE Seam ADD COLUMN Length FLOAT");
  seams.open();
  EXPECT_EQ(seams.findField("Height"), nullptr);
  EXPECT_NE(seams.findField("Length"), nullptr);
}

// A detail follows its master's key through a change of the master's layout: the master's
// fields are made anew, and the detail finds them again.
TEST_F(DatasetTest, ADetailFollowsItsMasterAcrossAChangeOfTheMastersLayout) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  for (int seam : {1, 2, 2})
    db.connection().execute("INSERT INTO Area (SeamID) VALUES (?)", {seam});
  Table areas("AreaT", &db, "Area");
  areas.setMaster(&seams, "SeamID", "SeamID");
  areas.open();
  seams.first();
  EXPECT_EQ(areas.recordCount(), 1);
  seams.close();
  db.connection().exec("ALTER TABLE Seam ADD COLUMN Depth FLOAT");
  seams.open();
  seams.last();
  EXPECT_EQ(areas.recordCount(), 2);
  seams.first();
  EXPECT_EQ(areas.recordCount(), 1);
}

// A stored field's label set on the dataset holds across closing and opening, also when the
// table's layout changed and the fields are made again; a label a window set on the field
// stands while the field lives.
TEST_F(DatasetTest, StoredFieldLabelsHoldAcrossCloseAndOpen) {
  Table seams("SeamT", &db, "Seam");
  addTwiceDensity(seams);
  seams.setStoredFieldLabel("density", "Coal Density");
  seams.setStoredFieldLabel("TwiceDensity", "Not for a calculated field");
  seams.open();
  EXPECT_EQ(seams["Density"].displayLabel(), "Coal Density");
  EXPECT_EQ(seams["TwiceDensity"].displayLabel(), "");
  EXPECT_EQ(seams["SeamName"].displayLabel(), "");
  seams["SeamName"].setDisplayLabel("Seam");
  seams.close();
  seams.setStoredFieldLabel("Price", "Price $");  // on a closed dataset's field
  seams.open();
  EXPECT_EQ(seams["Density"].displayLabel(), "Coal Density");
  EXPECT_EQ(seams["SeamName"].displayLabel(), "Seam");
  EXPECT_EQ(seams["Price"].displayLabel(), "Price $");
  seams.close();
  db.connection().exec("ALTER TABLE Seam ADD COLUMN Depth FLOAT");
  seams.open();
  EXPECT_EQ(seams["Density"].displayLabel(), "Coal Density");
  EXPECT_EQ(seams["Price"].displayLabel(), "Price $");
  EXPECT_EQ(seams["SeamName"].displayLabel(), "");
}

// A batch run's commits wait for no disk sync; before and after it, and inside a transaction
// opened before it, commits are synced as set.
TEST_F(DatasetTest, BatchCommitsRelaxTheSyncForTheirLifeOnly) {
  auto synchronous = [&] { return db.connection().scalar("PRAGMA synchronous").toInt(); };
  const int usual = synchronous();
  ASSERT_NE(usual, 1);
  {
    const BatchCommits batch(db);
    EXPECT_EQ(synchronous(), 1);  // NORMAL
    Transaction tx(db);
    db.connection().execute("INSERT INTO Seam (SeamName) VALUES ('s')");
    tx.commit();
  }
  EXPECT_EQ(synchronous(), usual);
  EXPECT_EQ(countRows("Seam"), 1);
  {
    Transaction outer(db);
    const BatchCommits batch(db);
    EXPECT_EQ(synchronous(), usual);
  }
  EXPECT_EQ(synchronous(), usual);
  // A batch inside another leaves the setting and the copy into the file to the outer one.
  auto fileSize = [&] { return QFileInfo(folder + "/Quarnel.sqlite").size(); };
  qint64 before = 0;
  {
    const BatchCommits outer(db);
    {
      const BatchCommits inner(db);
      before = fileSize();
      Transaction tx(db);
      for (int i = 0; i < 200; ++i)
        db.connection().execute("INSERT INTO Seam (SeamName) VALUES (?)",
                                {QString(500, QChar(u'a' + i % 26))});
      tx.commit();
    }
    EXPECT_EQ(synchronous(), 1);
    EXPECT_EQ(fileSize(), before);  // still in the log
  }
  EXPECT_EQ(synchronous(), usual);
  EXPECT_GT(fileSize(), before);  // copied at the outer batch's end
  EXPECT_EQ(countRows("Seam"), 201);
}

// A batch that cannot put the sync setting back (it ends inside a transaction) says so and closes
// the handle: nothing is committed unsynced after it, and the next opening syncs as before.
TEST_F(DatasetTest, ABatchThatCannotRestoreTheSyncClosesItsHandle) {
  const int usual = db.connection().scalar("PRAGMA synchronous").toInt();
  Table seams("SeamT", &db, "Seam");
  seams.open();
  test::CriticalMessages critical;
  {
    std::optional<BatchCommits> batch(std::in_place, db);
    Transaction tx(db);
    addSeams({"not committed"}, seams);
    batch.reset();
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(seams.active());
  }
  ASSERT_EQ(critical.messages.size(), 1);
  EXPECT_TRUE(critical.messages[0].startsWith("Restoring the synchronous setting after a batch: "))
      << critical.messages[0].toStdString();
  db.open();
  EXPECT_EQ(db.connection().scalar("PRAGMA synchronous").toInt(), usual);
  EXPECT_EQ(countRows("Seam"), 0);
}

// What a guard or a transaction ends with cannot be passed on from its destructor: a failure
// there is logged as critical, and the rest of the ending still happens.
TEST_F(DatasetTest, FailuresOfGuardsAndRollbacksEndingAreLoggedAsCritical) {
  // Fails every load of its rows while armed.
  class Failing : public Table {
   public:
    using Table::Table;
    bool failing = false;

   protected:
    std::vector<RowPtr> loadRows(const QStringList& fields, const QVariantList& values) override {
      if (failing) throw DatabaseError("disk I/O error");
      return Table::loadRows(fields, values);
    }
  };
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  Failing areas("AreaT", &db, "Area");
  areas.setMaster(&seams, "SeamID", "SeamID");
  areas.open();
  Table other("OtherT", &db, "Seam");
  other.open();
  // From here the areas' rows must be read: a row of no seam changes their table.
  const auto arm = [&] {
    db.connection().execute("INSERT INTO Area (SeamID) VALUES (0)");
    areas.failing = true;
  };
  struct Case {
    const char* what;
    std::function<void()> make;
    QStringList logged;
  };
  const std::vector<Case> cases = {
      {"a bulk append whose details cannot follow",
       [&] {
         const BulkAppend bulk(seams);
         seams.append();
         seams["SeamName"].setAsString("s3");
         seams.post();
         arm();
       },
       {"Ending a bulk append: disk I/O error"}},
      {"held details that cannot follow",
       [&] {
         const DetailsOff held(seams);
         seams.first();
         arm();
       },
       {"Letting the details follow again: disk I/O error"}},
      {"a detail held that cannot follow",
       [&] {
         const FollowingOff held(areas);
         seams.next();
         arm();
       },
       {"Letting a detail follow again: disk I/O error"}},
      {"rows a run wrote that cannot be read again",
       [&] {
         const ShowStoredRows shown(db);
         db.connection().execute("INSERT INTO Area (SeamID) VALUES (?)", {seams["SeamID"].value()});
         arm();
       },
       {"Reading the rows a run wrote: disk I/O error"}},
      {"a cursor whose close is refused",
       [&] {
         other.close();
         const CursorRestore restore(other, CursorRestore::OpenState);
         other.open();
         other.beforeClose = [](Dataset&) { throw EDenyPost("not now"); };
       },
       {"Restoring a cursor: not now"}},
      {"a savepoint released behind its back",
       [&] {
         Transaction outer(db);
         Transaction inner(db);
         db.connection().exec("RELEASE sp2");
       },
       {"Rolling back a transaction: no such savepoint: sp2 (ROLLBACK TO sp2)"}},
      {"a rollback after which a cursor cannot be read again",
       [&] {
         Transaction tx(db);
         arm();
       },
       // The seams are read again first, their areas following them.
       {"Reading SeamT again after a rollback: disk I/O error",
        "Reading AreaT again after a rollback: disk I/O error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::CriticalMessages critical;
    c.make();
    areas.failing = false;
    other.beforeClose = nullptr;
    EXPECT_EQ(critical.messages, c.logged) << critical.messages.join('\n').toStdString();
    EXPECT_TRUE(db.isOpen());
    EXPECT_FALSE(db.connection().inTransaction());
    if (!areas.active()) areas.open();
    areas.refresh();  // reads again once the failure is gone
    EXPECT_EQ(areas.recordCount(),
              db.connection()
                  .scalar("SELECT count(*) FROM Area WHERE SeamID = ?", {seams["SeamID"].value()})
                  .toInt());
  }
}

TEST_F(DatasetTest, CalculatedAndLookupFields) {
  Table seams("SeamT", &db, "Seam");
  addTwiceDensity(seams);
  seams.open();
  addSeams({"s1", "s2"}, seams);

  Table areas("AreaT", &db, "Area");
  FieldDef name = fieldDef("SeamName", FieldType::String, 10);
  name.kind = FieldKind::Lookup;
  name.keyFields = "SeamID";
  name.lookupTable = "Seam";
  name.lookupKeyFields = "SeamID";
  name.lookupResultField = "SeamName";
  areas.addField(name);
  FieldDef twice2 = name;
  twice2.name = "SeamTwice";
  twice2.type = FieldType::Float;
  twice2.lookupResultField = "TwiceDensity";  // a calculated field of the other dataset
  areas.addField(twice2);
  areas.open();
  areas.append();
  areas["SeamID"].setAsInteger(1);
  areas.post();
  // Read before the lookup is bound (a view reads as the dataset opens): empty, then the row's.
  EXPECT_EQ(areas["SeamName"].asString(), "");
  areas["SeamName"].setLookupDataset(&seams);
  areas["SeamTwice"].setLookupDataset(&seams);
  EXPECT_EQ(areas["SeamName"].asString(), "s1");

  areas.append();
  areas["SeamID"].setAsInteger(2);
  EXPECT_EQ(areas["SeamName"].asString(), "s2");  // follows the edit buffer
  areas.post();
  EXPECT_DOUBLE_EQ(areas["SeamTwice"].asFloat(), 4.0);
  EXPECT_THROW(areas["SeamName"].setAsString("x"), DatasetError);

  // A changed master row shows at the next read.
  seams.last();
  seams.edit();
  seams["Density"].setAsFloat(5);
  seams.post();
  EXPECT_DOUBLE_EQ(seams["TwiceDensity"].asFloat(), 10.0);
  EXPECT_DOUBLE_EQ(areas["SeamTwice"].asFloat(), 10.0);

  // The lookup honours the other dataset's filter; a missing key reads empty.
  seams.setFilter("SeamName = 's1'");
  seams.setFiltered(true);
  EXPECT_TRUE(areas["SeamName"].isNull());
  areas.edit();
  areas["SeamID"].setAsInteger(99);
  EXPECT_EQ(areas["SeamName"].asString(), "");
  areas.cancel();

  // Calculated fields also serve filters.
  seams.setFilter("TwiceDensity > 3");
  EXPECT_EQ(seams.recordCount(), 1);
}

// A lookup finds its fields by name again whenever its lookup dataset is another one or makes its
// fields anew (a query whose columns changed places), and reads null from a closed one.
TEST_F(DatasetTest, ALookupFollowsItsLookupDatasetsFields) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  Table areas("AreaT", &db, "Area");
  FieldDef name = fieldDef("SeamName", FieldType::String, 10);
  name.kind = FieldKind::Lookup;
  name.keyFields = "SeamID";
  name.lookupKeyFields = "SeamID";
  name.lookupResultField = "SeamName";
  areas.addField(name);
  areas.open();
  areas.append();
  areas["SeamID"].setAsInteger(2);
  areas.post();

  Query first("First", &db), second("Second", &db);
  first.setSql("SELECT SeamID, SeamName FROM Seam");
  second.setSql("SELECT Density, SeamName || '!' AS SeamName, SeamID FROM Seam");
  first.open();
  second.open();
  areas["SeamName"].setLookupDataset(&first);
  EXPECT_EQ(areas["SeamName"].asString(), "s2");
  areas["SeamName"].setLookupDataset(&second);
  EXPECT_EQ(areas["SeamName"].asString(), "s2!");
  areas["SeamName"].setLookupDataset(&first);
  EXPECT_EQ(areas["SeamName"].asString(), "s2");
  first.setSql("SELECT SeamName || '?' AS SeamName, Density, SeamID FROM Seam");
  first.open();
  EXPECT_EQ(areas["SeamName"].asString(), "s2?");
  first.close();
  Dataset::invalidateCalculatedFields();
  EXPECT_TRUE(areas["SeamName"].isNull());
  // A field the lookup dataset no longer has fails the read.
  first.setSql("SELECT SeamID FROM Seam");
  first.open();
  EXPECT_THROW(areas["SeamName"].value(), DatasetError);
}

// A query's rows hold each value in its field's representation, also where the column's type
// was settled only by a later row, and where a declared calculated field takes a column's place.
TEST_F(DatasetTest, AQueryHoldsItsValuesAsItsFieldsTypes) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  Query q("SeamQ", &db);
  q.setSql(
      "SELECT SeamID, CASE SeamID WHEN 1 THEN 3 ELSE 2.5 END AS X, Density, "
      "SeamName FROM Seam ORDER BY SeamID");
  q.open();
  EXPECT_EQ(q["X"].dataType(), FieldType::Float);
  EXPECT_EQ(q["X"].value().typeId(), QMetaType::Double);
  EXPECT_EQ(q["SeamID"].value().typeId(), QMetaType::LongLong);
  EXPECT_EQ(q["SeamName"].value().typeId(), QMetaType::QString);
  q.last();
  EXPECT_DOUBLE_EQ(q["X"].asFloat(), 2.5);

  Query shadowed("Shadowed", &db);
  shadowed.addField(fieldDef("X", FieldType::Float, 0, FieldKind::Calculated));
  shadowed.onCalcFields = [](Dataset& d) { d["X"].setAsFloat(-1); };
  shadowed.setSql(q.sql());
  shadowed.open();
  shadowed.last();
  EXPECT_DOUBLE_EQ(shadowed["X"].asFloat(), -1);
  EXPECT_DOUBLE_EQ(shadowed["Density"].asFloat(), 2);
  EXPECT_EQ(shadowed["SeamName"].asString(), "s2");
}

// A query's fields follow the columns of each run: the same names with other declared types,
// repeated names and expressions.
TEST_F(DatasetTest, AQueryMakesItsFieldsFromTheColumnsOfEachRun) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1"}, seams);
  Query q("SeamQ", &db);
  const auto fields = [&](const QString& sql) {
    q.setSql(sql);
    q.open();
    QStringList out;
    for (int i = 0; i < q.fieldCount(); ++i)
      out << q.field(i).fieldName() + ":" +
                 QString::number(static_cast<int>(q.field(i).dataType()));
    return out.join(' ');
  };
  const auto typed = [](const char* name, FieldType t) {
    return QString::fromLatin1(name) + ":" + QString::number(static_cast<int>(t));
  };
  struct Case {
    const char* sql;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"SELECT Density AS X FROM Seam", {typed("X", FieldType::Float)}},
      {"SELECT SeamName AS X FROM Seam", {typed("X", FieldType::String)}},
      {"SELECT SeamName AS X FROM Seam", {typed("X", FieldType::String)}},
      {"SELECT 1 AS X FROM Seam", {typed("X", FieldType::Integer)}},
      {"SELECT 1.5 AS X FROM Seam", {typed("X", FieldType::Float)}},
      {"SELECT SeamName, SeamName FROM Seam",
       {typed("SeamName", FieldType::String), typed("SeamName_1", FieldType::String)}},
      {"SELECT SeamName, Density FROM Seam",
       {typed("SeamName", FieldType::String), typed("Density", FieldType::Float)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(fields(c.sql), c.expected.join(' '));
  }
}

TEST_F(DatasetTest, QueryWithParametersFromAnotherDataset) {
  Table seams("SeamT", &db, "Seam");
  seams.open();
  addSeams({"s1", "s2"}, seams);
  Table areas("AreaT", &db, "Area");
  areas.open();
  for (int s : {1, 1, 2}) {
    areas.append();
    areas["SeamID"].setAsInteger(s);
    areas["Tons"].setAsFloat(10 * s);
    areas.post();
  }
  Query q("AreaQ", &db);
  q.setSql(
      "SELECT a.AreaID, a.Tons, s.SeamName, s.SeamID FROM Area a JOIN Seam s ON s.SeamID = "
      "a.SeamID "
      "WHERE a.SeamID = :SeamID ORDER BY a.AreaID");
  EXPECT_EQ(q.paramNames(), QStringList({"SeamID"}));
  q.setParamSource(&seams);
  seams.first();
  q.open();
  EXPECT_EQ(q.recordCount(), 2);
  EXPECT_EQ(q["SeamName"].asString(), "s1");
  seams.next();
  EXPECT_EQ(q.recordCount(), 1);  // runs again when the source moves
  EXPECT_DOUBLE_EQ(q["Tons"].asFloat(), 20.0);
  EXPECT_THROW(q.edit(), DatasetError);

  Query dup("Dup", &db);
  dup.setSql("SELECT a.SeamID, s.SeamID, s.SeamID FROM Area a JOIN Seam s ON s.SeamID = a.SeamID");
  dup.open();
  EXPECT_EQ(dup.fieldNames(), QStringList({"SeamID", "SeamID_1", "SeamID_2"}));

  QTemporaryDir d;
  Query fromFile("F", &db);
  EXPECT_THROW(fromFile.loadSqlFromFile(d.path() + "/missing.SQL"), DatasetError);

  // SQL files keep their lines: "FROM Area A" and "WHERE" stay apart, whatever the line ends.
  auto write = [&](const char* name, const QByteArray& text) {
    QFile f(d.path() + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return f.fileName();
  };
  fromFile.loadSqlFromFile(write("Lines.SQL",
                                 "SELECT *\r\nFROM Area A\r\nWHERE (A.Tons > :Least)\r\n"
                                 "ORDER BY A.Tons; -- the largest last\r\n"));
  fromFile.setParam("Least", 15);
  fromFile.open();
  EXPECT_EQ(fromFile.recordCount(), 1);
  fromFile.close();
  // A text that would change the database, or holds a second statement, is refused.
  const qint64 stored = db.connection().scalar("SELECT COUNT(*) FROM Area").toLongLong();
  for (const char* text :
       {"DELETE FROM Area", "SELECT * FROM Area; DELETE FROM Area", "UPDATE Area SET Tons = 0"}) {
    Query bad("Bad", &db);
    bad.setSql(text);
    EXPECT_THROW(bad.open(), DatasetError) << text;
  }
  EXPECT_EQ(db.connection().scalar("SELECT COUNT(*) FROM Area").toLongLong(), stored);
}

TEST_F(DatasetTest, RunTimeTablesAndTransactions) {
  Table t("Temp", &db, "Scratch");
  EXPECT_FALSE(t.exists());
  t.createTable({fieldDef("ID", FieldType::AutoInc), fieldDef("Name", FieldType::String, 20)});
  EXPECT_TRUE(t.exists());
  t.open();
  t.append();
  t["Name"].setAsString("kept");
  t.post();
  {
    Transaction tr(db);
    t.append();
    t["Name"].setAsString("rolled back");
    t.post();
    EXPECT_EQ(t.recordCount(), 2);
  }                               // no commit
  EXPECT_EQ(t.recordCount(), 1);  // the cursor was refreshed after the rollback
  EXPECT_EQ(countRows("Scratch"), 1);
  {
    Transaction outer(db);
    {
      Transaction inner(db);
      t.append();
      t["Name"].setAsString("inner");
      t.post();
      inner.commit();
    }
    outer.commit();
  }
  EXPECT_EQ(countRows("Scratch"), 2);
  t.emptyTable();
  EXPECT_TRUE(t.isEmpty());
}

TEST_F(DatasetTest, SecondHandleSeesCommittedRowsAndStopEngineClosesBoth) {
  Database second("second");
  second.setFolder(folder);
  second.open();
  Table a("A", &db, "Seam");
  Table b("B", &second, "Seam");
  a.open();
  b.open();
  {
    // A reader on the other handle does not block the writer.
    SqlConnection& reader = second.connection();
    reader.exec("BEGIN");
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM Seam").toInt(), 0);
    addSeams({"w"}, a);
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM Seam").toInt(), 0);  // as when it began
    reader.exec("COMMIT");
  }
  b.refresh();
  EXPECT_EQ(b.recordCount(), 1);

  EXPECT_EQ(DatabaseFolder::stopEngine(folder + "/"), 2);
  EXPECT_FALSE(db.isOpen());
  EXPECT_FALSE(second.isOpen());
  EXPECT_FALSE(a.active());
  EXPECT_FALSE(QFileInfo::exists(folder + "/Quarnel.sqlite-wal"));  // safe to copy now
}

// Views are told the row a post, an insertion or a deletion changes, so that they move that
// row alone; an edit posted where it sorts elsewhere moves it.
TEST_F(DatasetTest, ViewsAreToldTheRowsThatPostsInsertionsAndDeletionsChange) {
  Table t("SeamT", &db, "Seam");
  t.open();
  addSeams({"a", "b", "c"}, t);
  t.setIndexFieldNames("SeamName");
  // Rows named here leave the view at its next rebuild, with no change of their own.
  QStringList hidden;
  t.onFilterRecord = [&](Dataset& d) { return !hidden.contains(d["SeamName"].asString()); };
  t.setFiltered(true);
  Recorder r;
  Attachment observing = t.observe(&r);
  using C = DatasetChange;
  struct Case {
    const char* what;
    int at;  // the row the cursor is put on first
    std::function<void()> act;
    std::vector<DatasetChange> told;
  };
  const Case cases[] = {
      {"an edit posted in place",
       1,
       [&] {
         t.edit();
         t["Density"].setAsFloat(5);
         t.post();
       },
       {C(C::State, 1), C::Record, C(C::State, 1)}},
      {"an edit posted where it sorts last",
       0,
       [&] {
         t.edit();
         t["SeamName"].setAsString("z");
         t.post();
       },
       {C(C::State, 0), C::Record, C(C::RowMoved, 0, 2)}},  // b c z
      {"an insertion posted where it sorts",
       1,
       [&] {
         t.insert();
         t["SeamName"].setAsString("d");
         t.post();
       },
       {C(C::RowInserted, 1), C::Record, C(C::RowMoved, 1, 2)}},  // b c d z
      {"an edit cancelled",
       2,
       [&] {
         t.edit();
         t["Density"].setAsFloat(7);
         t.cancel();
       },
       {C(C::State, 2), C::Record, C(C::State, 2)}},
      {"an append cancelled",
       0,
       [&] {
         t.append();
         t.cancel();
       },
       {C(C::RowInserted, 4), C(C::RowRemoved, 4)}},
      {"a deletion", 1, [&] { t.remove(); }, {C(C::RowRemoved, 1)}},  // b d z
      {"an edit posted as another row leaves",
       0,
       [&] {
         hidden << "d";
         t.edit();
         t["SeamName"].setAsString("y");
         t.post();
       },
       {C(C::State, 0), C::Record, C::Layout}},  // y z: no one row moved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.setRecNo(c.at + 1);
    r.changes.clear();
    c.act();
    EXPECT_EQ(r.changes, c.told);
  }
  observing.detach();
  QStringList shown;
  for (t.first(); !t.eof(); t.next()) shown << t["SeamName"].asString();
  EXPECT_EQ(shown, QStringList({"y", "z"}));
}

TEST_F(DatasetTest, DisabledControlsHearOnceAtTheEnd) {
  Table t("SeamT", &db, "Seam");
  Recorder r;
  Attachment observing = t.observe(&r);
  t.open();
  r.changes.clear();
  t.disableControls();
  addSeams({"a", "b", "c"}, t);
  for (t.first(); !t.eof(); t.next()) {
  }
  EXPECT_TRUE(r.changes.empty());
  t.enableControls();
  ASSERT_EQ(r.changes.size(), 1u);
  EXPECT_EQ(r.changes[0], DatasetChange::Layout);
  observing.detach();
}

// The structures of every table read at once are those read a table at a time: keys in their
// declared order, an AUTOINCREMENT key, indexes of several fields in order, a table with a
// trigger or a column not declared by a type alone; a table of a type unknown is left to the
// reading of it alone, which refuses it.
TEST(TableStructures, EveryTableReadAtOnceAsReadAlone) {
  QTemporaryDir dir;
  SqlConnection c(dir.filePath("s.sqlite"), SqlConnection::Mode::ReadWriteCreate);
  c.exec(
      "CREATE TABLE Areas (AreaID INTEGER PRIMARY KEY AUTOINCREMENT, AreaName VARCHAR(35), "
      "Tons FLOAT, Washed BOOLEAN)");
  c.exec("CREATE TABLE Pairs (X INTEGER, Y INTEGER, Note VARCHAR(10), PRIMARY KEY (Y, X))");
  c.exec("CREATE INDEX PairsNote ON Pairs (Note, X)");
  c.exec("CREATE UNIQUE INDEX PairsX ON Pairs (X)");
  c.exec("CREATE TABLE mixedCase (K INTEGER, V FLOAT NOT NULL DEFAULT 0)");
  c.exec("CREATE TABLE Watched (K INTEGER)");
  c.exec("CREATE TRIGGER WatchedCount AFTER INSERT ON Watched BEGIN SELECT 1; END");
  c.exec("CREATE TABLE Odd (Thing WIBBLE)");
  const QHash<QString, TableStructure> all = DatabaseFolder::readStructures(c);
  int tables = 0;
  for (const QString& name : DatabaseFolder::readTableNames(c)) {
    SCOPED_TRACE(name.toStdString());
    ++tables;
    const auto it = all.constFind(name.toLower());
    if (it == all.cend()) {
      EXPECT_THROW(DatabaseFolder::readStructure(c, name), DatabaseError);
      continue;
    }
    const TableStructure alone = DatabaseFolder::readStructure(c, name);
    EXPECT_EQ(it->name, alone.name);
    ASSERT_EQ(it->fields.size(), alone.fields.size());
    for (int f = 0; f < alone.fields.size(); ++f) {
      EXPECT_EQ(it->fields[f].name, alone.fields[f].name);
      EXPECT_EQ(it->fields[f].type, alone.fields[f].type);
      EXPECT_EQ(it->fields[f].size, alone.fields[f].size);
    }
    EXPECT_EQ(it->primaryKey, alone.primaryKey);
    EXPECT_EQ(it->storesAsWritten, alone.storesAsWritten);
    ASSERT_EQ(it->indexes.size(), alone.indexes.size());
    for (int i = 0; i < alone.indexes.size(); ++i) {
      EXPECT_EQ(it->indexes[i].name, alone.indexes[i].name);
      EXPECT_EQ(it->indexes[i].fields, alone.indexes[i].fields);
      EXPECT_EQ(it->indexes[i].unique, alone.indexes[i].unique);
    }
  }
  EXPECT_GE(tables, 5);
  EXPECT_FALSE(all.contains("odd"));
  EXPECT_EQ(all.value("pairs").primaryKey, QStringList({"Y", "X"}));
  ASSERT_EQ(all.value("pairs").indexes.size(), 2);
  EXPECT_EQ(all.value("areas").fields[0].type, FieldType::AutoInc);
  EXPECT_FALSE(all.value("watched").storesAsWritten);
  EXPECT_TRUE(all.value("areas").storesAsWritten);
}

}  // namespace
