// The dataset layer on a small database built in each test.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Sqlite.h"
#include "support/FieldDefs.h"

using namespace quarnel;
using test::fieldDef;

namespace {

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
  EXPECT_THROW(t["Density"].setAsString("abc"), ConvertError);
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

TEST_F(DatasetTest, EditOnAnEmptyDatasetAppends) {
  Table t("SeamT", &db, "Seam");
  t.open();
  t.edit();
  EXPECT_EQ(t.state(), DatasetState::Insert);
  EXPECT_THROW(Table("x", &db, "Seam")["SeamName"], DatasetError);  // no fields before open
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

// The restore order: a cursor that was closed is closed before its filter comes back (its rows
// are not shown once more), and the row comes back after the filter, which may be the only one
// to show it. Also when the task ends by an exception.
TEST_F(DatasetTest, CursorRestoreClosesThenFiltersThenMoves) {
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

  t.close();
  t.setFiltered(false);
  t.setFilter("");
  SeamWatcher watcher;
  t.addObserver(&watcher);
  {
    const CursorRestore keep(t);
    t.setFilter("Density > 1");
    t.setFiltered(true);
    t.open();
    watcher.seen.clear();
  }
  t.removeObserver(&watcher);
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
  t.addObserver(&watcher);
  {
    const ControlsOff quiet(t);
    const CursorRestore keep(t, CursorRestore::Position);
    for (t.first(); !t.eof(); t.next()) {
    }
    EXPECT_TRUE(watcher.seen.isEmpty());
  }
  t.removeObserver(&watcher);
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
  seams.open();
  addSeams({"s1", "s2"}, seams);
  areas.setMaster(&seams, "SeamID", "SeamID");
  dcf.setMaster(&areas, "SeamID;AreaID", "SeamID;ResID");
  areas.open();
  dcf.open();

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

TEST_F(DatasetTest, CalculatedAndLookupFields) {
  Table seams("SeamT", &db, "Seam");
  FieldDef twice = fieldDef("TwiceDensity", FieldType::Float);
  twice.kind = FieldKind::Calculated;
  seams.addField(twice);
  seams.onCalcFields = [](Dataset& d) { d["TwiceDensity"].setAsFloat(d["Density"].asFloat() * 2); };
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
  areas["SeamName"].setLookupDataset(&seams);
  areas["SeamTwice"].setLookupDataset(&seams);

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
    Transaction tr(second);
    EXPECT_EQ(b.recordCount(), 0);
    addSeams({"w"}, a);
    tr.commit();
  }
  b.refresh();
  EXPECT_EQ(b.recordCount(), 1);

  EXPECT_EQ(DatabaseFolder::stopEngine(folder + "/"), 2);
  EXPECT_FALSE(db.isOpen());
  EXPECT_FALSE(second.isOpen());
  EXPECT_FALSE(a.active());
  EXPECT_FALSE(QFileInfo::exists(folder + "/Quarnel.sqlite-wal"));  // safe to copy now
}

class Recorder : public DatasetObserver {
 public:
  void datasetChanged(Dataset&, DatasetChange c) override { changes.push_back(c); }
  std::vector<DatasetChange> changes;
};

TEST_F(DatasetTest, DisabledControlsHearOnceAtTheEnd) {
  Table t("SeamT", &db, "Seam");
  Recorder r;
  t.addObserver(&r);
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
  t.removeObserver(&r);
}

}  // namespace
