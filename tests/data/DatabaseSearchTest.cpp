// The search of a folder tree for databases.
#include <QFile>
#include <QFileInfo>

#include "data/DatabaseFiles.h"
#include "data/DatabaseSearch.h"
#include "data/MaintenanceFixture.h"
#include "support/FileLocks.h"

using namespace quarnel;
using quarnel::test::MaintenanceTest;

namespace {

class SearchTest : public MaintenanceTest {
 protected:
  void SetUp() override {
    MaintenanceTest::SetUp();
    // Found and new; found and catalogued already (stored with a trailing "/").
    newDatabase("a/db1");
    newDatabase("b/db2");
    addCatalogueRow("Second", root + "/master/Databases/b/db2/");
    // The installed sample databases and a back-up copy are never added.
    Schema::builtIn().createDatabase("project", appFolders().SampleDb1Folder);
    Schema::builtIn().createDatabase("project", root + "/backups/db1");
    writeMarkerFile(root + "/backups/db1/" + kRestoreToMarker, {"db1", "x", "y"});
    // A database file of something else, and a file that is no database at all.
    QDir().mkpath(root + "/other/notours");
    SqlConnection(root + "/other/notours/Quarnel.sqlite", SqlConnection::Mode::ReadWriteCreate)
        .exec("CREATE TABLE Something (x INTEGER)");
    QDir().mkpath(root + "/other/text");
    QFile f(root + "/other/text/Quarnel.sqlite");
    f.open(QIODevice::WriteOnly);
    f.write("not a database");
    f.close();
    // A link back into the tree would find db1 a second time under another name.
    QFile::link(root + "/master/Databases/a", root + "/other/link");
  }
};

TEST_F(SearchTest, AddsOnlyNewDatabaseFolders) {
  DatabaseSearch s(*session, appFolders().TemplateDbFolder);
  s.rootFolder = root;
  int events = 0;
  s.processEvents = [&] { ++events; };
  s.StartSearch();

  const QString db1 = root + "/master/Databases/a/db1";
  const QString db2 = root + "/master/Databases/b/db2";
  QStringList found = s.found;
  found.sort();
  EXPECT_EQ(found, (QStringList{db1 + "/Quarnel.sqlite", db2 + "/Quarnel.sqlite"}));
  EXPECT_EQ(s.databasesFound, 2);
  EXPECT_EQ(s.databasesAdded, 1);
  EXPECT_EQ(s.status, "(2 matching items found)");
  EXPECT_GT(events, 5);
  ASSERT_EQ(catalogueCount(), 2);
  Table& t = session->nxDatabaseOfDBTable;
  ASSERT_TRUE(t.locate("DbPath", {db1}));
  EXPECT_EQ(t["DbName"].asString(), db1.left(35));

  // Closing: only through the close button once a search ran.
  EXPECT_FALSE(s.CanClose());
  EXPECT_TRUE(s.closeEnabled);
  EXPECT_TRUE(s.startEnabled);
  s.CloseSearchDialog();
  EXPECT_TRUE(s.CanClose());

  // A second search adds nothing; the counters run on while the window is open.
  s.StartSearch();
  EXPECT_EQ(s.databasesFound, 4);
  EXPECT_EQ(s.databasesAdded, 1);
  EXPECT_EQ(catalogueCount(), 2);
}

TEST_F(SearchTest, CancelStopsTheWalk) {
  DatabaseSearch s(*session, appFolders().TemplateDbFolder);
  s.rootFolder = root;
  s.processEvents = [&] { s.CancelSearch(); };
  s.StartSearch();
  EXPECT_TRUE(s.found.isEmpty());
  EXPECT_EQ(s.status, "(0 matching items found)");
  EXPECT_EQ(catalogueCount(), 1);
  EXPECT_TRUE(s.closeEnabled);
  EXPECT_FALSE(s.cancelEnabled);
}

TEST_F(SearchTest, TheHiddenOptionsFilterAndKeepTheList) {
  const QString db1 = root + "/master/Databases/a/db1/Quarnel.sqlite";
  const QString db2 = root + "/master/Databases/b/db2/Quarnel.sqlite";
  {
    SqlConnection conn(db1, SqlConnection::Mode::ReadWrite);
    conn.exec("INSERT INTO Project (ProjectName) VALUES ('Big Stone Gap')");
  }
  DatabaseSearch s(*session, appFolders().TemplateDbFolder);
  s.rootFolder = root;
  // Defaults: recursive, no text filter, the list cleared at each start, duplicates skipped.
  EXPECT_TRUE(s.recursive && s.clearListBeforeSearch && s.skipDuplicates && !s.withText);
  EXPECT_TRUE(s.textFilter.isEmpty());

  s.textFilter = "big STONE";
  s.withText = true;
  s.StartSearch();
  EXPECT_EQ(s.found, QStringList{db1});
  EXPECT_EQ(s.textFilterHistory, QStringList{"big STONE"});
  s.withText = false;
  s.StartSearch();
  EXPECT_EQ(s.found, QStringList{db2});

  // Kept between searches, and a file found again is listed once or twice as told.
  s.clearListBeforeSearch = false;
  s.textFilter.clear();
  s.StartSearch();
  QStringList found = s.found;
  found.sort();
  EXPECT_EQ(found, (QStringList{db1, db2}));
  s.skipDuplicates = false;
  s.StartSearch();
  EXPECT_EQ(s.found.size(), 4);
  // Not recursive: the root's own folder only.
  s.clearListBeforeSearch = true;
  s.recursive = false;
  s.StartSearch();
  EXPECT_TRUE(s.found.isEmpty());
  s.rootFolder = root + "/master/Databases/a/db1";
  s.StartSearch();
  EXPECT_EQ(s.found, QStringList{db1});
}

TEST_F(SearchTest, TheTextFilterLeavesTheOpenDatabasesLocked) {
  const QString db1 = root + "/master/Databases/a/db1";
  session->SetCurrentDatabaseFolder(db1);
  // Read once, as any working database is: its connection keeps its shared lock from then on.
  session->nxQuarnelData.connection().scalar("SELECT count(*) FROM Project");
  const QStringList open = {file(db1), file(appFolders().UserCatalogFolder)};
  for (const QString& f : open) ASSERT_TRUE(test::holdsSharedLock(f)) << f.toStdString();

  // The search reads the catalogue's file and the current database's among the others.
  DatabaseSearch s(*session, appFolders().TemplateDbFolder);
  s.rootFolder = root;
  s.textFilter = "PROJECTNAME";
  s.withText = true;
  s.StartSearch();
  EXPECT_TRUE(s.found.contains(file(db1)));
  for (const QString& f : open) EXPECT_TRUE(test::holdsSharedLock(f)) << f.toStdString();
}

TEST_F(SearchTest, ARootThatIsNoFolderFindsNothing) {
  for (const QString& r : {QString(), QString("relative"), root + "/missing"}) {
    DatabaseSearch s(*session, appFolders().TemplateDbFolder);
    s.rootFolder = r;
    s.StartSearch();
    EXPECT_EQ(s.status, "(0 matching items found)");
  }
  EXPECT_EQ(catalogueCount(), 1);
}

}  // namespace
