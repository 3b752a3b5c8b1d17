// Opening and closing a database's fixed list of datasets, without the main window.
#include <gtest/gtest.h>

#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

class OpenDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { tdb.db.close(); }

  // Every dataset of the list, and the other tables a failure must not leave open.
  std::vector<Dataset*> everything() {
    std::vector<Dataset*> all = {&mine.PrepPlantModelT, &mine.ProductionEmpLUT};
    for (const OpenStep& s : databaseOpenSteps(mine, projects))
      if (s.dataset) all.push_back(s.dataset);
    return all;
  }

  test::GlobalsScope globals;
  test::TempProjectDatabase tdb;
  TQuarnelDataForm mine{tdb.db};
  TProjectDataForm projects{tdb.db, mine};
};

TEST_F(OpenDatabaseTest, OpensTheHandleAndEveryStepThenClosesThemAll) {
  QStringList reached;
  openDatabaseTables(tdb.db, mine, projects,
                     [&](const OpenStep& s) { reached << s.label.trimmed(); });
  EXPECT_TRUE(tdb.db.isOpen());
  EXPECT_EQ(reached.size(), 47);
  EXPECT_EQ(reached.indexOf(kDatabaseOpenStep), 39);
  // Every area is read only where a grouping's delete needs them.
  EXPECT_FALSE(projects.AreaLUT.active());
  for (const OpenStep& s : databaseOpenSteps(mine, projects)) {
    if (s.dataset) {
      EXPECT_TRUE(s.dataset->active()) << qPrintable(s.label);
    }
  }
  mine.PrepPlantModelT.open();  // opened on demand, closed with the rest

  EXPECT_TRUE(closeDatabaseTables(tdb.db, mine, projects));
  EXPECT_FALSE(tdb.db.isOpen());
  for (Dataset* ds : everything()) EXPECT_FALSE(ds->active()) << qPrintable(ds->name());
}

// All or nothing: a step that fails, at the first dataset, after the "DatabaseOpen" point or at
// the last, leaves no dataset and no handle open, and the failure reaches the caller.
TEST_F(OpenDatabaseTest, AFailingStepLeavesNothingOpen) {
  for (const char* failing : {"Region", "ProjectPrefsT", "SmallArea1Q"}) {
    SCOPED_TRACE(failing);
    QString last;
    EXPECT_THROW(openDatabaseTables(tdb.db, mine, projects,
                                    [&](const OpenStep& s) {
                                      last = s.label;
                                      if (s.label == QLatin1String(failing))
                                        throw DatabaseError(QStringLiteral("cannot be read"));
                                    }),
                 DatabaseError);
    EXPECT_EQ(last, QLatin1String(failing));
    EXPECT_FALSE(tdb.db.isOpen());
    for (Dataset* ds : everything()) EXPECT_FALSE(ds->active()) << qPrintable(ds->name());
  }
}

}  // namespace
}  // namespace quarnel
