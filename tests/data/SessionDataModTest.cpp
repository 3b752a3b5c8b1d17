// Opening the template and the catalogue, and stopping the engine.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "data/Globals.h"
#include "data/Schema.h"
#include "data/SessionDataMod.h"
#include "support/GlobalsScope.h"

using namespace quarnel;

namespace {

class SessionDataModTest : public ::testing::Test {
 protected:
  // Points every folder at the temporary directory and builds the template and catalogue databases
  // there, so each test's TSessionDataMod finds them when it is constructed.
  void SetUp() override {
    Folders& f = appFolders();
    f.TemplateDbFolder = dir.path() + "/template/";
    f.UserCatalogFolder = dir.path() + "/catalogue/";
    f.ExchangeFolder = dir.path() + "/exchange/";
    Schema::builtIn().createDatabase("project", f.TemplateDbFolder);
    Schema::builtIn().createDatabase("catalogue", f.UserCatalogFolder);
  }
  test::GlobalsScope globals;
  QTemporaryDir dir;
};

TEST_F(SessionDataModTest, OpensTemplateAndCatalogueButNoCurrentDatabase) {
  TSessionDataMod m;
  EXPECT_TRUE(m.nxTemplateDB.isOpen());
  EXPECT_TRUE(m.nxDatabaseOfDBTable.active());
  EXPECT_FALSE(m.nxQuarnelData.isOpen());
  EXPECT_FALSE(m.nxExportImportDB.isOpen());
  EXPECT_EQ(m.nxExportImportDB.folder(), appFolders().ExchangeFolder);
  m.TemplateQuarnelDBVersionT.open();
  EXPECT_EQ(m.TemplateQuarnelDBVersionT["DataBaseVersion"].asInteger(), 14);
  // The installed template is never written.
  EXPECT_THROW(m.TemplateQuarnelDBVersionT.edit(), DatasetError);
}

TEST_F(SessionDataModTest, AMissingCatalogueLeavesItClosedWithoutAMessage) {
  // Redirected after SetUp built the catalogue, so the constructor finds no catalogue database,
  // while the template still opens.
  appFolders().UserCatalogFolder = dir.path() + "/nowhere/";
  TSessionDataMod m;
  EXPECT_TRUE(m.nxTemplateDB.isOpen());
  EXPECT_FALSE(m.nxDatabaseOfDBTable.active());
}

TEST_F(SessionDataModTest, CatalogueScrollCallsTheWindowOnlyWhileShown) {
  TSessionDataMod m;
  // Two rows, so that next() from the first row has a row to move to.
  for (const char* n : {"one", "two"}) {
    m.nxDatabaseOfDBTable.append();
    m.nxDatabaseOfDBTable["DbName"].setAsString(n);
    m.nxDatabaseOfDBTable.post();
  }
  int calls = 0;
  // Counts each call the notice makes while the test runs.
  const Attachment shown = m.notices.ShowBackupStatus.attach([&] { ++calls; });
  m.nxDatabaseOfDBTable.first();
  EXPECT_EQ(calls, 0);
  // first() above made no call because scroll events were off; with them on, a single next() gives
  // exactly one call.
  m.ScrollEventsOn = true;
  m.nxDatabaseOfDBTable.next();
  EXPECT_EQ(calls, 1);
}

TEST_F(SessionDataModTest, StopEngineClosesEveryHandleButTheTemplate) {
  TSessionDataMod m;
  // A separate project database in the temporary tree, made current before its handles are opened.
  const QString db = dir.path() + "/project/";
  Schema::builtIn().createDatabase("project", db);
  m.SetCurrentDatabaseFolder(db);
  m.nxQuarnelData.open();
  m.nxQuarnelData2.open();
  m.nxQuarnelDBVersionT.open();
  m.StopEngine();
  EXPECT_FALSE(m.nxQuarnelData.isOpen());
  EXPECT_FALSE(m.nxQuarnelData2.isOpen());
  EXPECT_FALSE(m.nxDatabaseOfDB.isOpen());
  EXPECT_FALSE(m.nxQuarnelDBVersionT.active());
  EXPECT_TRUE(m.nxTemplateDB.isOpen());
  // No write-ahead file is left beside the database once the engine stops.
  EXPECT_FALSE(QFileInfo::exists(db + "Quarnel.sqlite-wal"));
  // The catalogue closed by StopEngine opens again through this call.
  m.OpenCatalogueAndTemplate();
  EXPECT_TRUE(m.nxDatabaseOfDBTable.active());
}

}  // namespace
