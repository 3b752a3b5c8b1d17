// The small-area reports: the two installed SQL texts and templates over AreaSmall, and the
// header texts kept between runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

#include "app/Registry.h"
#include "app/SmallAreaForm.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "reports/ReportPreview.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// Installed program data lies at a path relative to the test binary; the trailing slash is added
// because folders are joined to file names by plain concatenation.
QString installedData(const char* sub) {
  return QDir(QCoreApplication::applicationDirPath())
             .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/") + QLatin1String(sub)) +
         QLatin1Char('/');
}

class SmallAreaFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The header texts kept between runs go into this temporary registry folder, so no test sees
    // another's.
    setRegistryFolderForTesting(registry.path());
    appFolders().SqlFolder = installedData("SQL");
    appFolders().ReportTemplatesFolder = installedData("RBReports");
    SqlConnection& c = t.db.connection();
    // Tons total 180,000; model 2 holds areas 11 and 13 (160,000) and the ridge holds areas 11 and
    // 12 (120,000), the sums the report test looks for.
    const char* rows[][9] = {
        {"11", "North 1", "40", "2", "0.5", "100000", "Longwall", "Smaller than one LMU", "Ridge"},
        {"12", "North 2", "10", "1", "0.25", "20000", "Dragline", "Smaller than one LMU", "Ridge"},
        {"13", "South 1", "30", "2", "0.75", "60000", "Longwall", "No coal", "Valley"}};
    // The text columns are converted to the types AreaSmall binds: ints for the ids and models,
    // doubles for area, LMU and tons.
    for (const auto& r : rows)
      c.execute(QStringLiteral("INSERT INTO AreaSmall (AreaID, AreaName, Area, MMID, LMU, "
                               "TonsOfCoal, MMName, Message, Geo_Location) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(r[0]).toInt(), QString::fromLatin1(r[1]),
                 QString::fromLatin1(r[2]).toDouble(), QString::fromLatin1(r[3]).toInt(),
                 QString::fromLatin1(r[4]).toDouble(), QString::fromLatin1(r[5]).toDouble(),
                 QString::fromLatin1(r[6]), QString::fromLatin1(r[7]), QString::fromLatin1(r[8])});
    openDatabaseTables(t.db, mineData, projectData);
    // Each report is captured here instead of being shown; a test counts and searches them in
    // order.
    setReportPreviewHandler([this](const ReportDocument& d) { shown.push_back(d); });
  }
  void TearDown() override {
    setReportPreviewHandler({});
    closeDatabaseTables(t.db, mineData, projectData);
    // An expected box that never came, or an unexpected one, fails the test here.
    EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
    setRegistryFolderForTesting({});
  }

  std::unique_ptr<TSmallAreaForm> window() {
    // Every call builds a fresh window over the same modules, standing in for another run.
    auto w = std::make_unique<TSmallAreaForm>();
    w->SetDataModules(&mineData, &projectData);
    return w;
  }

  test::GlobalsScope globals;
  QTemporaryDir registry;
  test::TempProjectDatabase t;
  // Declared after the database and before projectData, since each is built from those declared
  // above it.
  TQuarnelDataForm mineData{t.db};
  TProjectDataForm projectData{t.db, mineData};
  ScriptedPrompt boxes;
  std::vector<ReportDocument> shown;
};

TEST_F(SmallAreaFormTest, BothReportsCarryTheHeadingsKeptBetweenRuns) {
  // This window is destroyed at once; its project text must outlive it.
  window()->SetProjectText(QStringLiteral("   Project: Basin"));
  auto w = window();
  w->SetSeamText(QStringLiteral("   Seam: Herrin No. 6"));
  // Replaces the window holding the seam text.
  w = window();  // as after a restart
  EXPECT_EQ(w->ProjectText(), QStringLiteral("   Project: Basin"));
  EXPECT_EQ(w->SeamText(), QStringLiteral("   Seam: Herrin No. 6"));

  // MMSMRbtn gives the by-model report, first in shown; Button1 gives the by-location one.
  w->MMSMRbtn->click();
  w->Button1->click();
  ASSERT_EQ(shown.size(), 2u);
  for (const ReportDocument& d : shown) {
    EXPECT_TRUE(d.findText(QStringLiteral("   Project: Basin"))) << d.pageText(0).toStdString();
    EXPECT_TRUE(d.findText(QStringLiteral("   Seam: Herrin No. 6")));
    EXPECT_TRUE(d.findText(QStringLiteral("Small Area Report")));
    EXPECT_TRUE(d.findText(QStringLiteral("North 2")));
    EXPECT_TRUE(d.findText(QStringLiteral("180,000")));  // grand total of the tons
  }
  // By mine model: model 1 comes first, model 2's two areas total 160,000 tons.
  const ReportDocument& byModel = shown[0];
  EXPECT_TRUE(byModel.findText(QStringLiteral("Grouped by Mine Model")));
  EXPECT_TRUE(byModel.findText(QStringLiteral("160,000")));
  // Ordered by baseline: North 2, in model 1, must print before North 1, in model 2.
  EXPECT_LT(byModel.findText(QStringLiteral("North 2"))->baseline,
            byModel.findText(QStringLiteral("North 1"))->baseline);
  // By location: the ridge's two areas total 120,000 tons.
  const ReportDocument& byLocation = shown[1];
  EXPECT_TRUE(byLocation.findText(QStringLiteral("Grouped by Geo Location")));
  EXPECT_TRUE(byLocation.findText(QStringLiteral("120,000")));
  // North 1, on the ridge, prints before South 1, in the valley.
  EXPECT_LT(byLocation.findText(QStringLiteral("North 1"))->baseline,
            byLocation.findText(QStringLiteral("South 1"))->baseline);
}

TEST_F(SmallAreaFormTest, AMissingFileIsAnErrorAndPrintsNothing) {
  QTemporaryDir empty;
  // An empty folder, lacking the by-model template.
  appFolders().ReportTemplatesFolder = empty.path() + QLatin1Char('/');
  boxes.expect(PromptKind::Error, QStringLiteral("MMSmallArea.rtm"));
  window()->MMSMRbtnClick();
  appFolders().ReportTemplatesFolder = installedData("RBReports");
  appFolders().SqlFolder = empty.path() + QLatin1Char('/');
  // The location report needs its SQL file; with the SQL folder emptied its box names that file.
  boxes.expect(PromptKind::Error, QStringLiteral("SmallAreaGL.SQL"));
  window()->Button1Click();
  EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace quarnel
