// The end-user reports: the ranges as a comma-separated file, the display of a user's template
// with the current area's data, and the report explorer's catalogue.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>

#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/ReportDictionary.h"
#include "engine/GeneratedSamples.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "reports/DCFReportsForm.h"
#include "reports/EndUserReports.h"
#include "reports/ReportExplorer.h"
#include "reports/ReportExplorerForm.h"
#include "reports/ReportPreview.h"
#include "reports/TemplateReport.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// A file that cannot be opened yields a visible marker, so a byte comparison fails with a readable
// value instead of matching an empty file.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// An ASSERT in a void helper returns only from the helper, so the calling test carries on after a
// failed open.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(SummaryRangesCsvTest, ThirteenQuotedValuesEachFollowedByACommaNullLeftEmptyCrLf) {
  test::TempProjectDatabase t;
  // HW is left out of the insert, so it stays null; PercentCoalTons is bound to 100/3 so its
  // printed digits can be checked.
  t.db.connection().execute(
      QStringLiteral("INSERT INTO SummaryRanges (SummaryID, FirstValue, SecondValue, Auger, CS, "
                     "DL, MT, TS, CM, LW, TSD, Total, PercentCoalTons) "
                     "VALUES (1, 20, 30, 1000.5, 0, 2500, 0, 0, 0, 12345.25, 0, 15845.75, ?)"),
      {100.0 / 3});
  Table ranges(QStringLiteral("r"), &t.db, QStringLiteral("SummaryRanges"));
  ranges.open();
  const QString path = t.dir.filePath(QStringLiteral("ranges.csv"));
  // The old file is longer than the CSV, so the exact match below fails if saving overwrites in
  // place and leaves the old tail.
  writeFile(path,
            "an older file, longer than the new one ......................................"
            "..........................................................................."
            ".........................");
  ASSERT_TRUE(saveSummaryRangesCsv(ranges, path));
  // The expected bytes show the header's "Percent Coal Tons" with blanks, every value quoted and
  // followed by a comma (the last one too), the null HW as an empty field between two commas, and
  // 100/3 written as 33.3333333333333.
  EXPECT_EQ(readFile(path),
            QByteArray("FirstValue,SecondValue,Auger,CS,DL,MT,TS,CM,LW,HW,TSD,Total,"
                       "Percent Coal Tons\r\n"
                       "\"20\",\"30\",\"1000.5\",\"0\",\"2500\",\"0\",\"0\",\"0\",\"12345.25\",,"
                       "\"0\",\"15845.75\",\"33.3333333333333\",\r\n"));

  // A second cursor over the same table, filtered to a SummaryID no row has.
  Table none(QStringLiteral("n"), &t.db, QStringLiteral("SummaryRanges"));
  none.open();
  none.setFilter(QStringLiteral("SummaryID = 2"));
  none.setFiltered(true);
  // With no rows, summaryRangesCsv gives the header line alone.
  EXPECT_EQ(summaryRangesCsv(none),
            QByteArray("FirstValue,SecondValue,Auger,CS,DL,MT,TS,CM,LW,HW,TSD,Total,"
                       "Percent Coal Tons\r\n"));
}

class SampleReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test works on its own copy of the sample in a temporary folder.
    folder = test::copyOfGeneratedSample(QStringLiteral("RevivAR"), tmp);
    ASSERT_FALSE(folder.isEmpty());
    db.setFolder(folder);
    openDatabaseTables(db, mineData, projectData);
    // Previews are captured instead of shown; the handler holds this fixture, so TearDown clears
    // it before the fixture goes away.
    setReportPreviewHandler([this](const ReportDocument& d) { shown.push_back(d); });
  }
  void TearDown() override {
    setReportPreviewHandler({});
    closeDatabaseTables(db, mineData, projectData);
    // Fails the test if the scripted prompts recorded any failure.
    EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
  }

  // The five report cursors are closed and carry no filter.
  void expectUndone() {
    // The casts give the braced list one element type, Dataset*, so the five datasets of different
    // classes can be walked in one loop.
    for (Dataset* ds :
         {static_cast<Dataset*>(&projectData.DCF1T), static_cast<Dataset*>(&projectData.DCFCal1Q),
          static_cast<Dataset*>(&projectData.DCFYears1T), static_cast<Dataset*>(&mineData.Taxes1T),
          static_cast<Dataset*>(&mineData.HaulCost1T)}) {
      EXPECT_FALSE(ds->active()) << ds->name().toStdString();
      EXPECT_FALSE(ds->filtered()) << ds->name().toStdString();
      EXPECT_TRUE(ds->filter().isEmpty()) << ds->name().toStdString();
    }
  }

  test::GlobalsScope globals;
  QTemporaryDir tmp;
  QString folder;
  Database db{QStringLiteral("nxQuarnelData")};
  TQuarnelDataForm mineData{db};
  TProjectDataForm projectData{db, mineData};
  ScriptedPrompt boxes;
  std::vector<ReportDocument> shown;
};

// Each call of displayUserReport, whether it succeeds or fails, is expected to leave the five
// report cursors closed and unfiltered.
TEST_F(SampleReportsTest, DisplaySelectedReportAlwaysRemovesItsFilters) {
  const QString good = tmp.filePath(QStringLiteral("Areas.rtm"));
  writeFile(good,
            "report \"Areas\"\n"
            "data DBPipeline1 TaxPL HaulCostPL DCFCal1PL DCFYears1PL\n"
            "band title height 0.3\n"
            "  field TaxPL.TaxName at 0 0 width 5\n"
            "end\n"
            "band detail DBPipeline1 height 0.2\n"
            "  field AreaName at 0 0 width 3\n"
            "end\n");
  // The broken template reads a field its pipeline lacks.
  const QString broken = tmp.filePath(QStringLiteral("Broken.rtm"));
  writeFile(broken,
            "report \"Broken\"\ndata DBPipeline1\nband detail DBPipeline1 height 0.2\n"
            "  field NoSuchField at 0 0\nend\n");
  TemplateReport report;
  report.Pipelines = DataModulePipelines(mineData, projectData);

  // Two areas of different tax tables, one after the other: each finds its own.
  Table& seam = projectData.SeamT;
  Table& area = projectData.AreaT;
  ASSERT_TRUE(area.active());
  seam.first();
  area.first();
  // The tax table of the first area of the first seam, to be told apart from a second one.
  const int firstTax = integer(area, "TaxID");
  int secondSeam = 0, secondArea = 0;
  QString secondTaxName;
  // The break leaves only the inner loop; seam.next() still runs once more before !secondArea ends
  // the outer loop, so both cursors are moved again below.
  for (seam.first(); !seam.eof() && !secondArea; seam.next())
    for (area.first(); !area.eof(); area.next())
      if (integer(area, "TaxID") != firstTax) {
        secondSeam = integer(seam, "SeamID");
        secondArea = integer(area, "AreaID");
        break;
      }
  // The sample must hold an area with another tax table, or the second display would prove
  // nothing.
  ASSERT_GT(secondArea, 0);
  seam.first();
  area.first();
  // The first display runs at the first area of the first seam.
  ASSERT_TRUE(displayUserReport(report, good, mineData, projectData));
  expectUndone();
  ASSERT_TRUE(seam.locate(QStringLiteral("SeamID"), {secondSeam}));
  ASSERT_TRUE(area.locate(QStringLiteral("AreaID"), {secondArea}));
  // The expected tax name is read straight from the Taxes table for the second area's TaxID.
  secondTaxName = db.connection()
                      .scalar(QStringLiteral("SELECT TaxName FROM Taxes WHERE TaxID = ?"),
                              {integer(area, "TaxID")})
                      .toString();
  ASSERT_TRUE(displayUserReport(report, good, mineData, projectData));
  expectUndone();
  ASSERT_EQ(shown.size(), 2u);
  // The page text is printed on failure to show what the report held.
  EXPECT_TRUE(shown[1].findText(secondTaxName.trimmed())) << shown[1].pageText(0).toStdString();
  // Different text on the two first pages shows that the second display read the second area, not
  // the first one's data.
  EXPECT_NE(shown[0].pageText(0), shown[1].pageText(0));

  // A template that fails, and an area that cannot be used: the same.
  boxes.expect(PromptKind::Error, QStringLiteral("NoSuchField"));
  EXPECT_FALSE(displayUserReport(report, broken, mineData, projectData));
  expectUndone();
  // With the area cursor closed, there is no current area for the report to use.
  area.close();
  boxes.expect(PromptKind::Error, QStringLiteral("Can not use the area that is currently"));
  EXPECT_FALSE(displayUserReport(report, good, mineData, projectData));
  expectUndone();
  // Neither failed call added a preview.
  EXPECT_EQ(shown.size(), 2u);
}

// Every template the program installs for the user previews through "Display Selected Report"
// over each sample, at the first area of each seam, without a box.
TEST(InstalledUserTemplatesTest, EachPreviewsOverBothSamples) {
  // The templates are found relative to the test program's own folder.
  const QString installed =
      QDir(QCoreApplication::applicationDirPath())
          .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/Reports/"));
  const QStringList templates =
      QDir(installed).entryList({QStringLiteral("*.rtm")}, QDir::Files, QDir::Name);
  // The folder is printed on failure, to show where the four templates were looked for.
  ASSERT_EQ(templates.size(), 4) << installed.toStdString();
  std::vector<ReportDocument> shown;
  setReportPreviewHandler([&shown](const ReportDocument& d) { shown.push_back(d); });
  for (const char* sample : {"DodaruziRI", "RevivAR"}) {
    // Built inside the loop, so each sample's globals are set up and torn down apart from the
    // other's.
    test::GlobalsScope globals;
    QTemporaryDir tmp;
    const QString folder = test::copyOfGeneratedSample(QLatin1String(sample), tmp);
    ASSERT_FALSE(folder.isEmpty());
    Database db(QStringLiteral("nxQuarnelData"));
    db.setFolder(folder);
    TQuarnelDataForm mineData(db);
    TProjectDataForm projectData(db, mineData);
    openDatabaseTables(db, mineData, projectData);
    TemplateReport report;
    report.Pipelines = DataModulePipelines(mineData, projectData);
    ScriptedPrompt boxes;
    for (projectData.SeamT.first(); !projectData.SeamT.eof(); projectData.SeamT.next()) {
      // Only the first area of each seam is used; the inner loop runs every template there.
      projectData.AreaT.first();
      const QString area = projectData.AreaT[QStringLiteral("AreaName")].asString().trimmed();
      for (const QString& name : templates) {
        SCOPED_TRACE(
            QStringLiteral("%1, %2: %3").arg(QLatin1String(sample), area, name).toStdString());
        // Cleared before each template so that exactly one preview per call can be checked.
        shown.clear();
        EXPECT_TRUE(displayUserReport(report, installed + name, mineData, projectData));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_GT(shown[0].pageCount(), 0);
      }
    }
    EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
    closeDatabaseTables(db, mineData, projectData);
  }
  setReportPreviewHandler({});
}

TEST_F(SampleReportsTest, ExplorerRoundTripKeepsTheTemplatesBytes) {
  // The CRLF ending and the comments in the template make a byte-for-byte equal export show the
  // stored text was kept as imported.
  const QByteArray original =
      "# A user's template\r\nreport \"Tax zones\"\ndata TaxPL\n"
      "band detail TaxPL height 0.2\n  field TaxName at 0 0 width 3 # the name\nend\n";
  const QString source = tmp.filePath(QStringLiteral("Tax zones.rtm"));
  writeFile(source, original);
  ReportExplorerStore store(projectData.rbFolderT, projectData.rbItemT);
  TReportExplorerForm explorer(store, DataModulePipelines(mineData, projectData));

  // Scripts the answer to the folder-name prompt that NewFolderClick raises.
  boxes.expectInput(QStringLiteral("Folder name"), QStringLiteral("Mine"));
  explorer.NewFolderClick();
  const int folderId = explorer.SelectedFolder();
  ASSERT_GT(folderId, 0);
  // Stands in for the file dialog, so ImportClick reads the file written above.
  explorer.ChooseImportFile = [&] { return source; };
  explorer.ImportClick();
  const int itemId = explorer.SelectedItem();
  ASSERT_GT(itemId, 0);
  EXPECT_EQ(explorer.Tree->currentItem()->text(0), QStringLiteral("Tax zones"));
  EXPECT_EQ(explorer.Tree->currentItem()->parent()->text(0), QStringLiteral("Mine"));

  boxes.expectInput(QStringLiteral("New name"), QStringLiteral("Zones"));
  explorer.RenameClick();
  EXPECT_EQ(explorer.Tree->currentItem()->text(0), QStringLiteral("Zones"));
  QString suggested;
  const QString target = tmp.filePath(QStringLiteral("exported.rtm"));
  // Records the file name the explorer suggests and answers with the target path.
  explorer.ChooseExportFile = [&](const QString& s) {
    suggested = s;
    return target;
  };
  explorer.ExportClick();
  // The suggested name follows the renamed tree item, "Zones", and not the imported file's name.
  EXPECT_EQ(suggested, QStringLiteral("Zones.rtm"));
  // Renaming changes the tree label only; the exported bytes still read "Tax zones" in the report
  // line.
  EXPECT_EQ(readFile(target), original);

  explorer.PreviewClick();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_GT(shown[0].texts(0).size(), 1u);

  // A file that is no template is refused, nothing stored.
  const QString junk = tmp.filePath(QStringLiteral("junk.rtm"));
  writeFile(junk, "this is not a template\n");
  explorer.ChooseImportFile = [&] { return junk; };
  // The error names the refused file and its first line.
  boxes.expect(PromptKind::Error, QStringLiteral("junk.rtm, line 1"));
  explorer.ImportClick();
  // Only the earlier import is stored.
  EXPECT_EQ(store.items().size(), 1u);

  // The designer stores checked text only; deleting the folder takes its report with it.
  explorer.Select(folderId, itemId);
  // Stands in for running the designer; the new text counts as accepted only when Validate finds
  // no fault.
  explorer.RunDesigner = [](TReportDesignerForm& d) {
    d.Editor->setPlainText(
        QStringLiteral("report \"Zones\"\ndata TaxPL\nband detail TaxPL "
                       "height 0.3\n  field TaxName at 0 0\nend\n"));
    return d.Validate().isEmpty();
  };
  explorer.DesignClick();
  EXPECT_TRUE(store.templateText(itemId).contains("height 0.3"));
  // An item id of 0 selects the folder itself, so DeleteClick acts on the folder.
  explorer.Select(folderId, 0);
  // The delete warning is answered Yes.
  boxes.expect(PromptKind::Warning, QStringLiteral("Delete the folder \"Mine\""),
               PromptAnswer::Yes);
  explorer.DeleteClick();
  EXPECT_TRUE(store.folders().empty());
  EXPECT_TRUE(store.items().empty());
}

TEST_F(SampleReportsTest, TheDataDictionaryDescribesThePipelinesAndJoinsThem) {
  const ReportDictionary dictionary =
      ReportDictionary::read(projectData.rbTableT, projectData.rbFieldT, projectData.rbJoinT);
  // The walk below needs the dictionary to hold at least ten tables.
  ASSERT_GE(dictionary.tables.size(), 10u);
  // Every table is a pipeline the templates can read, every field one its dataset gives.
  const PipelineResolver pipelines = DataModulePipelines(mineData, projectData);
  for (const ReportDictionary::Table& t : dictionary.tables) {
    Dataset* ds = pipelines(t.name);
    ASSERT_TRUE(ds) << t.name.toStdString();
    EXPECT_FALSE(t.alias.isEmpty());
    EXPECT_FALSE(t.fields.empty()) << t.name.toStdString();
    // A closed dataset is opened only to look its fields up and closed again, so the check leaves
    // each cursor as it found it.
    const bool wasOpen = ds->active();
    if (!wasOpen) ds->open();
    for (const ReportDictionary::Field& f : t.fields)
      EXPECT_TRUE(ds->findField(f.name)) << t.name.toStdString() << "." << f.name.toStdString();
    if (!wasOpen) ds->close();
  }
  for (const ReportDictionary::Join& j : dictionary.joins)
    for (const auto& [table, fields] : {std::pair{j.table1, j.fields1}, {j.table2, j.fields2}}) {
      ASSERT_TRUE(dictionary.table(table)) << table.toStdString();
      for (const QString& f : fields) {
        const auto& known = dictionary.table(table)->fields;
        EXPECT_TRUE(
            std::any_of(known.begin(), known.end(), [&](const auto& k) { return k.name == f; }))
            << table.toStdString() << "." << f.toStdString();
      }
    }
  // Titles from the schema's labels; one field of a name in a pipeline over two tables.
  const auto* areas = dictionary.table(QStringLiteral("DCFCal1PL"));
  ASSERT_TRUE(areas);
  const auto count = [&](const char* name) {
    return std::count_if(areas->fields.begin(), areas->fields.end(),
                         [&](const auto& f) { return f.name == QLatin1String(name); });
  };
  // The pipeline reads two tables, yet each of these names appears once among its fields.
  EXPECT_EQ(count("SeamID"), 1);
  EXPECT_EQ(count("ResID"), 1);
  const auto areaId = std::find_if(areas->fields.begin(), areas->fields.end(),
                                   [](const auto& f) { return f.name == QLatin1String("AreaID"); });
  ASSERT_NE(areaId, areas->fields.end());
  // The alias comes from the schema's label for the field.
  EXPECT_EQ(areaId->alias, QStringLiteral("Area ID"));

  // The designer joins a pipeline to the detail band by the dictionary: the result runs.
  ReportExplorerStore store(projectData.rbFolderT, projectData.rbItemT);
  store.setDictionary(projectData.rbTableT, projectData.rbFieldT, projectData.rbJoinT);
  // The data line carries a trailing comment, which the inserts below must keep at its end.
  TReportDesignerForm d(
      "report \"Areas\"\ndata DCFTPipeLine # the areas\n"
      "band detail DCFTPipeLine height 0.2\n  field AreaName at 0 0\nend\n",
      QStringLiteral("Areas"), pipelines, store.dictionary());
  EXPECT_GT(d.Dictionary->topLevelItemCount(), 9);
  // The band is inserted at the end of the text; moving up to the start of the line puts the
  // cursor before the new band's "end", where the field goes.
  d.Editor->moveCursor(QTextCursor::End);
  d.InsertBand(QStringLiteral("DCFYears1PL"));
  d.Editor->moveCursor(QTextCursor::Up);
  d.Editor->moveCursor(QTextCursor::StartOfLine);
  d.InsertField(QStringLiteral("DCFYears1PL"), QStringLiteral("Year"));
  const QString text = QString::fromUtf8(d.Text());
  // The new pipeline is added to the data line ahead of its comment.
  EXPECT_TRUE(text.contains(QStringLiteral("data DCFTPipeLine DCFYears1PL # the areas")))
      << text.toStdString();
  // The band becomes a subdetail linked by the dictionary's join, SeamID to SeamID and ResID to
  // AreaID, and the field is qualified by its pipeline and given a width of 1.5.
  EXPECT_TRUE(text.contains(
      QStringLiteral("band subdetail DCFYears1PL height 0.2 link SeamID=SeamID link ResID=AreaID\n"
                     "  field DCFYears1PL.Year at 0 0 width 1.5\nend\n")))
      << text.toStdString();
  EXPECT_EQ(d.Validate(), QString()) << d.Validate().toStdString();
  d.Preview();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(d.Message->text().isEmpty()) << d.Message->text().toStdString();

  // A pipeline the dictionary does not join to the detail band is refused with a message.
  d.InsertBand(QStringLiteral("SummaryRangesPL"));
  EXPECT_EQ(QString::fromUtf8(d.Text()), text);
  EXPECT_TRUE(d.Message->text().contains(QStringLiteral("SummaryRangesPL")));
}

TEST(ReportDesignerTest, ValidateNamesTheLine) {
  TReportDesignerForm d("report \"x\"\nband detail Nowhere height 0.2\nend\n",
                        QStringLiteral("Mine"), {});
  // Messages start with the report's name and the line at fault.
  EXPECT_TRUE(d.Validate().startsWith(QStringLiteral("Mine, line 2")))
      << d.Validate().toStdString();
  // A template with nothing to print is no template.
  d.Editor->setPlainText(QStringLiteral("report \"x\"\n"));
  EXPECT_EQ(d.Validate(), QStringLiteral("Mine, line 1: the template has no band"));
  d.Editor->setPlainText(QStringLiteral("report \"x\"\nband title height 0.3\nend\n"));
  // A title band alone needs no pipeline and passes.
  EXPECT_TRUE(d.Validate().isEmpty()) << d.Validate().toStdString();
}

}  // namespace
}  // namespace quarnel
