// The end-user reports window: the report list, the explorer button by the Options choice, and
// the copy of the ranges the explorer's reports read.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/EndUserReportForm.h"
#include "data/DatabaseFiles.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "reports/ReportPreview.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// The reports folder gets two templates whose extensions differ only in case, a text file and a
// template inside a subfolder. The summary tables get one range row, which the explorer's copy
// must carry over.
TEST(EndUserReportFormTest, ListsTheUsersTemplatesAndCopiesTheRangesForTheExplorer) {
  test::GlobalsScope globals;
  ScriptedPrompt boxes;
  QTemporaryDir reports;
  // Each file is created empty; mkpath makes the "old" subfolder that the fourth path needs before
  // the file can be opened.
  for (const char* f : {"a.rtm", "b.RTM", "c.txt", "old/d.rtm"}) {
    QDir().mkpath(QFileInfo(reports.filePath(QLatin1String(f))).path());
    QFile file(reports.filePath(QLatin1String(f)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // GlobalsScope puts the folders back when the test ends, so pointing the reports folder at the
  // temporary one affects only this test.
  appFolders().ReportsFolder = reports.path() + QLatin1Char('/');

  test::TempProjectDatabase t;
  t.db.connection().execute(QStringLiteral("INSERT INTO Summary (SummaryName) VALUES ('S')"));
  // SummaryID 1 is the row just inserted into the empty Summary table, so the range belongs to
  // summary 'S'.
  t.db.connection().execute(
      QStringLiteral("INSERT INTO SummaryRanges (SummaryID, FirstValue, SecondValue, Total) VALUES "
                     "(1, 20, 30, 5)"));
  TQuarnelDataForm mineData(t.db);
  TProjectDataForm projectData(t.db, mineData);
  // The project data form is built on the mine data form, so both must exist before the tables are
  // opened together.
  openDatabaseTables(t.db, mineData, projectData);
  TEndUserReportForm w;
  w.SetDataModules(&mineData, &projectData);

  bool explorerShown = true;
  // The hook reads explorerShown by reference, so changing the flag before the second FormActivate
  // changes what the window is told.
  w.UseReportExplorer = [&] { return explorerShown; };
  w.FormActivate();
  EXPECT_FALSE(w.Button1->isHidden());
  QStringList names;
  for (int i = 0; i < w.ReportsLB->count(); ++i) names << w.ReportsLB->item(i)->text();
  // mid(1) drops the leading "..", so the list must be a.rtm, b.RTM, old, ".", d.rtm: both
  // templates whatever the case of their extension, no c.txt, and the subfolder's entries after
  // them.
  EXPECT_EQ(names, (QStringList{"..", "a.rtm", "b.RTM", "old", ".", "d.rtm"}).mid(1))
      << names.join(' ').toStdString();
  EXPECT_EQ(w.ReportsLB->currentRow(), 0);
  explorerShown = false;
  // Each activation asks the hook again, so the explorer button now hides.
  w.FormActivate();
  EXPECT_TRUE(w.Button1->isHidden());

  int rowsSeen = -1;
  // The hook reads the copied table's row count while the explorer would be running, which proves
  // the copy is made before the explorer opens.
  w.RunExplorer = [&](QDialog&) { rowsSeen = projectData.SummaryReportT.recordCount(); };
  w.Button1Click();
  EXPECT_EQ(rowsSeen, 1);
  // After the explorer returns, the copy is closed again.
  EXPECT_FALSE(projectData.SummaryReportT.active());
  EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
  closeDatabaseTables(t.db, mineData, projectData);
}

// On first use the window lists the templates the program installs for the user, and "Display
// Selected Report" previews the one chosen over a sample database.
TEST(EndUserReportFormTest, ListsTheInstalledTemplatesAndPreviewsOneOverASample) {
  test::GlobalsScope globals;
  ScriptedPrompt boxes;
  // The templates installed next to the test program, reached relative to the folder of the
  // running executable.
  appFolders().ReportsFolder = QDir(QCoreApplication::applicationDirPath())
                                   .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/"
                                                            "Reports/"));
  QTemporaryDir tmp;
  const QString folder = tmp.filePath(QStringLiteral("db"));
  // The sample is copied into a temporary folder, so the sample itself is never written to.
  ASSERT_TRUE(copyDatabaseFolder(QStringLiteral(QUARNEL_SAMPLE_DATABASES "DodaruziRI"), folder).ok);
  Database db(QStringLiteral("nxQuarnelData"));
  db.setFolder(folder);
  TQuarnelDataForm mineData(db);
  TProjectDataForm projectData(db, mineData);
  openDatabaseTables(db, mineData, projectData);
  std::vector<ReportDocument> shown;
  setReportPreviewHandler([&shown](const ReportDocument& d) { shown.push_back(d); });
  {
    // The window lives in its own block so that it is destroyed before the preview handler is
    // reset and the tables are closed.
    TEndUserReportForm w;
    w.SetDataModules(&mineData, &projectData);
    w.show();
    w.FormActivate();
    QStringList names;
    for (int i = 0; i < w.ReportsLB->count(); ++i) names << w.ReportsLB->item(i)->text();
    EXPECT_EQ(names, (QStringList{"CashFlow.rtm", "ResouceArea.rtm", "TaxHaulReport.rtm",
                                  "TonsCostSummary.rtm"}));
    // The tax name of the current area must appear in the previewed report. It is read before the
    // click, while the area row is still the one the report will use.
    const QString taxZone = projectData.AreaT[QStringLiteral("TaxName")].asString().trimmed();
    w.ReportsLB->setCurrentRow(
        static_cast<int>(names.indexOf(QStringLiteral("TaxHaulReport.rtm"))));
    // A real mouse click, so the button's connected slot is exercised rather than called directly.
    QTest::mouseClick(w.DisplayReportBTN, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(taxZone.isEmpty());
    // On failure, the first page's text is printed to show what the report contained.
    EXPECT_TRUE(shown[0].findText(taxZone)) << shown[0].pageText(0).toStdString();
  }
  setReportPreviewHandler({});
  EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
  closeDatabaseTables(db, mineData, projectData);
}

}  // namespace
}  // namespace quarnel
