/*
 * Exercises TAreaSeamImport end to end. Each test writes a source file, either a dBase table
 * (through the shapelib command-line tools or dbfBytes) or comma-separated text. It defines a
 * schema whose lines map a quoted target field to a bracketed source column and a braced field
 * index, scripts the expected prompts, and runs the import. It then checks the stored Area or Seam
 * rows, the run's error list, its counters and the state of the project datasets. The first schema
 * line decides between an area and a seam import, and later rules and checked constants can
 * override key columns.
 */
#include "exchange/core/AreaSeamImport.h"

#include <QProcess>

#include "data/Messages.h"
#include "engine/GeneratedSamples.h"
#include "exchange/ImportFixture.h"
#include "exchange/core/ImportTexts.h"

namespace quarnel {
namespace {

using test::dbfBytes;

// Fixture adding import helpers to ImportFixture, which supplies pd, the project and seam ids, the
// scripted prompt and the SQL helpers used below; reader is declared before run_, so the language
// destroys run_ first and the reader outlives the import built from it.
class AreaSeamImportTest : public test::ImportFixture {
 protected:
  // Runs the import of a file with the current schema, answering the question with Yes.
  bool import(SourceKind kind, const QString& path, TAreaSeamImport** out = nullptr,
              const ImportConstants& constants = {}) {
    // Each call replaces both members, so a pointer handed out through out stays valid only until
    // the next import call.
    reader = openSource(kind, path);
    run_ = std::make_unique<TAreaSeamImport>(pd, *reader);
    // Constants are copied in after construction and before run(), so they apply to this run only.
    run_->constants = constants;
    if (out) *out = run_.get();
    return run_->run();
  }
  // The fixture's project is Mine Co and its selected seam Upper; an area import names both in its
  // question, while a seam import (see TheFirstLineDecidesBetweenSeamsAndAreas) names only the
  // project.
  void expectQuestion() {
    prompt.expect(PromptKind::Confirmation,
                  QStringLiteral("Do you want to import data into Project: Mine Co and Seam: "
                                 "Upper?"),
                  PromptAnswer::Yes);
  }
  // fields is pasted as an SQL expression into the SELECT while seamId is bound; ordering by
  // AreaID gives the rows in the order they were stored.
  QStringList areas(const QString& fields, qint64 seamId) {
    return column(
        QStringLiteral("SELECT %1 FROM Area WHERE SeamID = ? ORDER BY AreaID").arg(fields),
        {seamId});
  }
  // Reads the error list of the last run, so it is only meaningful after run_ has been set.
  const QStringList& errors() const { return run_->errorList(); }

  std::unique_ptr<SourceReader> reader;
  std::unique_ptr<TAreaSeamImport> run_;
};

// Runs a shapelib tool whose program name is args[0]; an ASSERT failing here returns from this
// helper only, and the test body goes on with an incomplete file.
void shapelib(const QStringList& args) {
  QProcess p;
  p.start(args.first(), args.mid(1));
  // Returns false if the program could not be started or did not end within Qt's default wait.
  ASSERT_TRUE(p.waitForFinished());
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Columns come from dbfcreate: NAME is text of width 20, ACRES is numeric of width 10 with 2
// decimals, COAL is numeric of width 12 with 0 decimals, and BED is text of width 10.
TEST_F(AreaSeamImportTest, AreasFromADbfTableWrittenByShapelib) {
  const QString path = files.filePath(QStringLiteral("Areas.dbf"));
  shapelib({"dbfcreate", path, "-s", "NAME", "20", "-n", "ACRES", "10", "2", "-n", "COAL", "12",
            "0", "-s", "BED", "10"});
  shapelib({"dbfadd", path, "North Block", "120.5", "1500000", "Pittsburgh"});
  // The empty COAL value must be stored as NULL; it shows as '-' in the expected row.
  shapelib({"dbfadd", path, "South", "7", "", "Sewickley"});
  // The schema names the column [coal] while the table has COAL, so the column lookup ignores
  // case.
  makeSchema(QStringLiteral("GIS"),
             {QStringLiteral("Areas -- \"Area Name\" = [NAME]{0}"),
              QStringLiteral("Areas -- \"Area Acres\" = [ACRES]{1}"),
              QStringLiteral("Areas -- \"Tons of Coal to be mined\" = [coal]{2}"),
              QStringLiteral("Areas -- \"Coal Bed Name\" = [BED]{23}")});
  expectQuestion();
  TAreaSeamImport* run = nullptr;
  std::vector<std::pair<qint64, double>> progress;
  // The run is built by hand rather than through import() so that onProgress can be attached
  // before run() starts.
  reader = openSource(SourceKind::Dbf, path);
  run_ = std::make_unique<TAreaSeamImport>(pd, *reader);
  // Each record reports its number and the share done: with 2 records the pairs are (1, 0.5) and
  // (2, 1.0).
  run_->onProgress = [&](qint64 n, double share) { progress.emplace_back(n, share); };
  run = run_.get();
  EXPECT_TRUE(run->run());
  EXPECT_EQ(errors(), QStringList({"Import Finished"}));
  // seamImport() is false because the first schema line targets Areas.
  EXPECT_FALSE(run->seamImport());
  EXPECT_EQ(run->rowsPosted(), 2);
  EXPECT_EQ(areas(QStringLiteral("AreaName || '|' || Area || '|' || ifnull(OrgTonsCoal, '-') || "
                                 "'|' || CoalBedName || '|' || ProjectID"),
                  seam),
            QStringList({QStringLiteral("North Block|120.5|1500000.0|Pittsburgh|%1").arg(project),
                         QStringLiteral("South|7.0|-|Sewickley|%1").arg(project)}));
  // Rows go only to the selected seam; the fixture's other seam gets none.
  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("SeamID = ?"), {otherSeam}), 0);
  EXPECT_EQ(progress, (std::vector<std::pair<qint64, double>>{{1, 0.5}, {2, 1.0}}));
  EXPECT_FALSE(pd.ImportInProgress);
  EXPECT_EQ(pd.AreaT.recordCount(), 2);  // the area view shows them
}

TEST_F(AreaSeamImportTest, AreasFromACsvFileWithQuotedFieldsAndAMark) {
  // The file starts with a UTF-8 byte order mark, which must not become part of the first header
  // name "Name". It has CRLF line ends, a quoted field with an escaped comma and doubled quotes,
  // and a quoted field spanning two lines.
  const QString path = write(QStringLiteral("Areas.csv"),
                             "\xEF\xBB\xBFName,Acres,Washed,District\r\n"
                             "\"Block, \"\"A\"\"\",12.5,N,\"Two\r\nLines\"\r\n"
                             "B,3,0,\r\n"
                             "C,,yes,Z\r\n");
  makeSchema(QStringLiteral("CSV"),
             {QStringLiteral("Areas -- \"Area Name\" = [Name]{0}"),
              QStringLiteral("Areas -- \"Area Acres\" = [Acres]{1}"),
              QStringLiteral("Areas -- \"Washed?\" = [Washed]{7}"),
              QStringLiteral("Areas -- \"Taxing District\" = [District]{22}")});
  expectQuestion();
  // Tracing the rows: "N" and "yes" give Washed 1 and "0" gives 0; C's empty Acres stores NULL,
  // and B's empty District reads back as ''.
  EXPECT_TRUE(import(SourceKind::Csv, path));
  // Washed is true unless the text is "0".
  EXPECT_EQ(areas(QStringLiteral("AreaName || '|' || ifnull(Area, '-') || '|' || Washed || '|' || "
                                 "ifnull(TaxingDistrict, '')"),
                  seam),
            QStringList({"Block, \"A\"|12.5|1|Two\r\nLines", "B|3.0|0|", "C|-|1|Z"}));
  // The seam's area query, open before the run, shows them too.
  QStringList queried;
  // AreaQ was open before the run, and it lists the new rows without being reopened here.
  pd.AreaQ.forEachRow([&] { queried << pd.AreaQ[QStringLiteral("AreaName")].asString(); });
  EXPECT_EQ(queried, QStringList({"Block, \"A\"", "B", "C"}));
}

// Unlike text, a logical column is read by its value: T gives 1, while F and "?" both give 0.
TEST_F(AreaSeamImportTest, WashedFromALogicalColumnTakesItsValue) {
  const QString path =
      write(QStringLiteral("W.dbf"),
            dbfBytes({{"NAME", 'C', 5}, {"WASHED", 'L', 1}}, {{"a", "T"}, {"b", "F"}, {"c", "?"}}));
  makeSchema(QStringLiteral("W"), {QStringLiteral("Areas -- \"Area Name\" = [NAME]{0}"),
                                   QStringLiteral("Areas -- \"Washed?\" = [WASHED]{7}")});
  expectQuestion();
  EXPECT_TRUE(import(SourceKind::Dbf, path));
  EXPECT_EQ(areas(QStringLiteral("AreaName || Washed"), seam), QStringList({"a1", "b0", "c0"}));
}

// The first schema line targets Seam, so the whole file becomes seams and the Areas line is
// ignored. The line with two spaces after "--" is still parsed.
TEST_F(AreaSeamImportTest, TheFirstLineDecidesBetweenSeamsAndAreas) {
  const QString path =
      write(QStringLiteral("Seams.csv"), "Seam,Sulfur,Acres\nPittsburgh,1.2,10\nSewickley,x,20\n");
  makeSchema(QStringLiteral("Seams"), {QStringLiteral("Seam --  \"Seam Name\" = [Seam]{24}"),
                                       QStringLiteral("Areas -- \"Area Acres\" = [Acres]{1}"),
                                       QStringLiteral("Seam -- \"Sulfur\" = [Sulfur]{25}")});
  prompt.expect(PromptKind::Confirmation,
                QStringLiteral("Do you want to import data into Project: Mine Co?"),
                PromptAnswer::Yes);
  // Refusing a seam value raises this single error box; the seam itself is still stored, with
  // Sulfur NULL.
  prompt.expect(PromptKind::Error, QString::fromUtf8(kSeamAlpha));
  TAreaSeamImport* run = nullptr;
  EXPECT_FALSE(pd.ImportInProgress);
  EXPECT_TRUE(import(SourceKind::Csv, path, &run));
  EXPECT_TRUE(run->seamImport());
  // Lower and Upper are the fixture's seams; the two imported seams follow them in SeamID order.
  EXPECT_EQ(column(QStringLiteral("SELECT SeamName || '|' || ifnull(Sulfur, '-') FROM Seam "
                                  "WHERE ProjectID = ? ORDER BY SeamID"),
                   {project}),
            QStringList({"Lower|-", "Upper|-", "Pittsburgh|1.2", "Sewickley|-"}));
  EXPECT_EQ(count(QStringLiteral("Area")), 0);  // area lines are skipped
  // Record numbers count data lines from 1, not counting the header, so Sewickley is record 2.
  EXPECT_EQ(errors(),
            QStringList({"Error Record#: 2 Field Name: Sulfur  Value: \"x\"", "Import Finished"}));
}

// Each refused value is logged with its record, field and raw text, followed by the alpha message.
// The field is stored as NULL while the rest of the row is kept. "12a" is refused as well, so a
// partial parse does not count.
TEST_F(AreaSeamImportTest, AlphaTextInANumberColumnIsRefusedAndTheAreaStillStored) {
  // Texts a number parser takes for infinity or "not a number" are no values of a field.
  const QString path = write(QStringLiteral("A.csv"),
                             "Name,Acres,Life\nA,12a,20\nB,5,x\nC,6,7\nD,inf,-INF\nE,nan,8\n");
  makeSchema(QStringLiteral("A"), {QStringLiteral("Areas -- \"Area Name\" = [Name]{0}"),
                                   QStringLiteral("Areas -- \"Area Acres\" = [Acres]{1}"),
                                   QStringLiteral("Areas -- \"Mine Life\" = [Life]{9}")});
  expectQuestion();
  // One box for the whole import; every refusal is listed.
  prompt.expect(PromptKind::Error, QStringLiteral("Field with alpha characters can NOT be used!"));
  EXPECT_TRUE(import(SourceKind::Csv, path));
  EXPECT_EQ(errors(),
            QStringList({"Error Record#: 1 Field Name: Acres  Value: \"12a\"",
                         "Field with alpha characters can NOT be used!",
                         "Error Record#: 2 Field Name: Life  Value: \"x\"",
                         "Field with alpha characters can NOT be used!",
                         "Error Record#: 4 Field Name: Acres  Value: \"inf\"",
                         "Field with alpha characters can NOT be used!",
                         "Error Record#: 4 Field Name: Life  Value: \"-INF\"",
                         "Field with alpha characters can NOT be used!",
                         "Error Record#: 5 Field Name: Acres  Value: \"nan\"",
                         "Field with alpha characters can NOT be used!", "Import Finished"}));
  EXPECT_EQ(areas(QStringLiteral("AreaName || '|' || ifnull(Area, '-') || '|' || "
                                 "ifnull(MineLife, '-')"),
                  seam),
            QStringList({"A|-|20.0", "B|5.0|-", "C|6.0|7.0", "D|-|-", "E|-|8.0"}));
}

// The field's dBase type decides: a C column is refused for a numeric target even when its text,
// here "12", reads as a number.
TEST_F(AreaSeamImportTest, TextColumnsOfADbfTableAreRefusedForNumbers) {
  const QString path = write(QStringLiteral("T.dbf"),
                             dbfBytes({{"NAME", 'C', 5}, {"ACRES", 'C', 5}}, {{"a", "12"}}));
  makeSchema(QStringLiteral("T"), {QStringLiteral("Areas -- \"Area Name\" = [NAME]{0}"),
                                   QStringLiteral("Areas -- \"Area Acres\" = [ACRES]{1}")});
  expectQuestion();
  prompt.expect(PromptKind::Error, QStringLiteral("Field with alpha characters can NOT be used!."));
  EXPECT_TRUE(import(SourceKind::Dbf, path));
  EXPECT_EQ(errors().first(), QStringLiteral("Error Record#: 1 Field Name: ACRES  Value: \"12\""));
  EXPECT_EQ(areas(QStringLiteral("AreaName || ifnull(Area, '-')"), seam), QStringList({"a-"}));
}

// Row 1 matches no rule and keeps the file's 11, 21 and 31. Row 2 has Method LW and Zone "B ", so
// the rules give 12, 22 and 32. Row 3 has Zone C, giving Tax 23. The rule with "lw" never matches,
// so value comparison is case-sensitive.
TEST_F(AreaSeamImportTest, KeysComeFromLinesThenRulesThenConstants) {
  const QString path = write(QStringLiteral("K.csv"),
                             "Name,Model,Tax,Haul,Method,Zone\n"
                             "lines,11,21,31,CM,none\n"
                             "rules,11,21,31,LW,B \n"
                             "last rule wins,11,21,31,LW,C\n");
  makeSchema(QStringLiteral("K"), {QStringLiteral("Areas -- \"Area Name\" = [Name]{0}"),
                                   QStringLiteral("Areas -- \"Mine Model ID\" = [Model]{6}"),
                                   QStringLiteral("Areas -- \"Tax Table ID\" = [Tax]{4}"),
                                   QStringLiteral("Areas -- \"Haul Cost Table ID\" = [Haul]{5}")});
  // The column name and value carry extra spaces yet match row 2's Method "LW", so both are
  // trimmed before comparing.
  addRule(QStringLiteral("K"), QStringLiteral("Mine Model"), QStringLiteral(" Method "),
          QStringLiteral("LW "), 12);
  addRule(QStringLiteral("K"), QStringLiteral("Tax Table"), QStringLiteral("Zone"),
          QStringLiteral("B"), 22);
  addRule(QStringLiteral("K"), QStringLiteral("Tax Table"), QStringLiteral("Zone"),
          QStringLiteral("C"), 23);
  addRule(QStringLiteral("K"), QStringLiteral("Tax Table"), QStringLiteral("Method"),
          QStringLiteral("lw"), 99);  // case differs: no match
  addRule(QStringLiteral("K"), QStringLiteral("Haul Cost"), QStringLiteral("Method"),
          QStringLiteral("LW"), 32);
  expectQuestion();
  EXPECT_TRUE(import(SourceKind::Csv, path));
  EXPECT_EQ(areas(QStringLiteral("AreaName || ':' || MMID || ',' || TaxID || ',' || HaulID"), seam),
            QStringList({"lines:11,21,31", "rules:12,22,32", "last rule wins:12,23,32"}));

  // A checked constant beats both.
  pd.AreaT.refresh();
  // Checked constants override both the file values and the rules, for Tax and Mine Model only;
  // HaulID keeps its file or rule value (31, 32, 32).
  ImportConstants constants;
  constants.taxTable = true;
  constants.taxId = 40;
  constants.mineModel = true;
  constants.modelId = 50;
  expectQuestion();
  // The second run appends to the same seam, which is why mid(3) skips the three areas stored by
  // the first run.
  EXPECT_TRUE(import(SourceKind::Csv, path, nullptr, constants));
  EXPECT_EQ(areas(QStringLiteral("MMID || ',' || TaxID || ',' || HaulID"), seam).mid(3),
            QStringList({"50,40,31", "50,40,32", "50,40,32"}));
  // The area view shows the areas it had and those imported, on the last one imported.
  EXPECT_EQ(pd.AreaT.recordCount(), 6);
  EXPECT_EQ(pd.AreaT.recNo(), 6);
  EXPECT_EQ(pd.AreaT[QStringLiteral("MMID")].asInteger(), 50);
}

// The rule's column Gone is absent from the file, so the import fails although the schema lines
// themselves resolve.
TEST_F(AreaSeamImportTest, ARuleNamingAMissingColumnEndsTheImport) {
  const QString path = write(QStringLiteral("R.csv"), "Name\na\nb\n");
  makeSchema(QStringLiteral("R"), {QStringLiteral("Areas -- \"Area Name\" = [Name]{0}")});
  addRule(QStringLiteral("R"), QStringLiteral("Haul Cost"), QStringLiteral("Gone"),
          QStringLiteral("x"), 3);
  expectQuestion();
  EXPECT_FALSE(import(SourceKind::Csv, path));
  EXPECT_EQ(errors(),
            QStringList({"Error -- Field names for CSV schema NOT found in CSV file",
                         "Check Area table.  There may be an incomplete record added!",
                         "Quarnel field= \"AreaName\"  CSV field= \"Name\"", "Import aborted"}));
  // Despite the warning in the list, no row is stored, and AreaT is back in Browse rather than
  // left mid-insert.
  EXPECT_EQ(count(QStringLiteral("Area")), 0);
  EXPECT_EQ(pd.AreaT.state(), DatasetState::Browse);
}

// An import that ends in the middle of record 500 of 1,000: the 499 areas before stay, the
// one being filled is dropped, and nothing later stores it.
TEST_F(AreaSeamImportTest, EndingEarlyLeavesNoHalfFilledArea) {
  // Record 500 alone has MMID 99999999999, which is above the 32-bit integer limit of 2147483647;
  // the other records carry 7 there.
  std::vector<std::vector<QByteArray>> records;
  for (int i = 1; i <= 1000; ++i)
    records.push_back({QByteArray("Area ") + QByteArray::number(i), QByteArray::number(i) + ".5",
                       i == 500 ? "99999999999" : "7"});
  const QString path =
      write(QStringLiteral("Big.dbf"),
            dbfBytes({{"NAME", 'C', 12}, {"ACRES", 'N', 8, 1}, {"MMID", 'N', 12}}, records));
  makeSchema(QStringLiteral("Big"), {QStringLiteral("Areas -- \"Area Name\" = [NAME]{0}"),
                                     QStringLiteral("Areas -- \"Mine Model ID\" = [MMID]{6}"),
                                     QStringLiteral("Areas -- \"Area Acres\" = [ACRES]{1}")});
  expectQuestion();
  prompt.expect(PromptKind::Error, QStringLiteral("Big.dbf, record 500, field MMID"));
  TAreaSeamImport* run = nullptr;
  EXPECT_FALSE(import(SourceKind::Dbf, path, &run));
  // recordsRead counts the failing record 500, while rowsPosted counts only the 499 stored before
  // it.
  EXPECT_EQ(run->recordsRead(), 500);
  EXPECT_EQ(run->rowsPosted(), 499);
  ASSERT_EQ(errors().size(), 2);
  EXPECT_TRUE(errors()[0].startsWith(QStringLiteral("Error -- Big.dbf, record 500, field MMID: ")))
      << errors()[0].toStdString();
  EXPECT_EQ(errors()[1], QStringLiteral("Import aborted"));
  EXPECT_FALSE(pd.ImportInProgress);
  EXPECT_EQ(pd.AreaT.state(), DatasetState::Browse);
  // Moving and editing afterwards stores nothing more.
  pd.AreaT.first();
  pd.SeamT.first();
  pd.SeamT.last();
  EXPECT_EQ(count(QStringLiteral("Area")), 499);
  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("Area IS NULL OR AreaName = 'Area 500'")),
            0);

  // A comma-separated file whose record 500 is malformed ends there too, the error list naming
  // it: a record with a field too many, one cut short (the file ends inside it, or it lacks a
  // field), a NUL byte in a value.
  makeSchema(QStringLiteral("Csv"),
             {QStringLiteral("Areas -- \"Area Name\" = [Name]{0}"),
              QStringLiteral("Areas -- \"Area Acres\" = [Acres]{1}"),
              QStringLiteral("Areas -- \"Tons of Coal to be mined\" = [Tons]{2}")});
  // Each case changes only record 500 of a 1,000-record file; last marks a file that ends with
  // that record.
  const struct {
    const char* what;
    QByteArray record500;
    bool last;  // the file ends with it
    const char* says;
  } cases[] = {
      {"more fields", ",1,2,3\n", false, "has more fields than the first line names (3)"},
      {"cut short", ",55", true, "has fewer fields than the first line names (3)"},
      {"a field missing", ",559.34\n", false, "has fewer fields than the first line names (3)"},
      {"NUL byte", QByteArray(",5\0\x35\x39,1\n", 8), false, "has a NUL byte in field Acres"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing Area and refreshing the view lets each case count its own 499 stored rows.
    sql().exec("DELETE FROM Area");
    pd.AreaT.refresh();
    QByteArray csv = "Name,Acres,Tons\n";
    // A "cut short" file stops at record 500 with no line end, so the file ends inside that
    // record.
    for (int i = 1; i <= (c.last ? 500 : 1000); ++i)
      csv += QByteArray("C") + QByteArray::number(i) + (i == 500 ? c.record500 : ",1,2\n");
    const QString error = QStringLiteral("Big.csv: record 500 ") + QString::fromUtf8(c.says);
    expectQuestion();
    prompt.expect(PromptKind::Error, error);
    EXPECT_FALSE(import(SourceKind::Csv, write(QStringLiteral("Big.csv"), csv)));
    EXPECT_EQ(errors(), QStringList({"Error -- " + error, "Import aborted"}));
    EXPECT_EQ(count(QStringLiteral("Area")), 499);
    EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("AreaName = 'C500'")), 0);
  }
}

// Each block breaks one precondition in turn; no Area row may result from any of them.
TEST_F(AreaSeamImportTest, NothingIsImportedWithoutProjectSchemaOrConsent) {
  const QString path = write(QStringLiteral("N.csv"), "Name\na\n");
  const QString empty = write(QStringLiteral("E.csv"), "Name\n");

  // No lines.
  makeSchema(QStringLiteral("Empty"), {});
  // With no schema lines at all, this box is the only prompt and the list holds a single entry.
  prompt.expect(PromptKind::Error, QString::fromUtf8(kNoBasicSchema));
  EXPECT_FALSE(import(SourceKind::Csv, path));
  EXPECT_EQ(errors(), QStringList({"No basic schema!"}));

  // A first line whose column the file lacks.
  makeSchema(QStringLiteral("Wrong"), {QStringLiteral("Areas -- \"Area Name\" = [NAME2]{0}")});
  EXPECT_FALSE(import(SourceKind::Csv, path));
  EXPECT_EQ(errors().first(), QStringLiteral("Field 'NAME2' not found!"));
  EXPECT_EQ(errors().last(), QStringLiteral("Import aborted!"));

  // "No".
  makeSchema(QStringLiteral("Ok"), {QStringLiteral("Areas -- \"Area Name\" = [Name]{0}")});
  // The prompt is matched on its leading text, and the answer No makes run() return false.
  prompt.expect(PromptKind::Confirmation, QStringLiteral("Do you want to import"),
                PromptAnswer::No);
  EXPECT_FALSE(import(SourceKind::Csv, path));

  // An empty source still asks and finishes.
  expectQuestion();
  // A file with only a header still asks, stores nothing and reports Import Finished.
  EXPECT_TRUE(import(SourceKind::Csv, empty));
  EXPECT_EQ(errors(), QStringList({"Import Finished"}));

  // A later line that cannot be read ends the import before the first area is stored.
  makeSchema(QStringLiteral("Later"), {QStringLiteral("Areas -- \"Area Name\" = [Name]{0}"),
                                       QStringLiteral("Areas -- \"Area Acres\" = [Acres]{1")});
  expectQuestion();
  // The second line's index brace is never closed, so the schema fails while being read, before
  // any area is stored.
  EXPECT_FALSE(import(SourceKind::Csv, path));
  EXPECT_TRUE(errors().first().contains(QStringLiteral("has no field index")));

  // No seam in the project.
  sql().execute(QStringLiteral("DELETE FROM Seam"));
  // The view is refreshed so that it no longer shows the deleted seams.
  pd.SeamT.refresh();
  // Makes Ok the current schema again; its single line is readable.
  pd.SchemasT.locate(QStringLiteral("SchemaName"), {"Ok"});
  // With no seam left, the question names an empty seam.
  prompt.expect(PromptKind::Confirmation, QStringLiteral("and Seam: ?"), PromptAnswer::Yes);
  prompt.expect(PromptKind::Error, QString::fromUtf8(kREP23));
  EXPECT_FALSE(import(SourceKind::Csv, path));

  // No project.
  sql().execute(QStringLiteral("DELETE FROM Project"));
  pd.ProjectT.refresh();
  // Once the project itself is gone, only this error box is expected and run() fails.
  prompt.expect(PromptKind::Error, QString::fromUtf8(kREP22));
  EXPECT_FALSE(import(SourceKind::Csv, path));
  EXPECT_EQ(count(QStringLiteral("Area")), 0);
  EXPECT_FALSE(pd.ImportInProgress);
}

// The area file the program installs for new users, as comma-separated text and as a dBase
// table, imported with the samples' schema "Sample Areas" into a new seam of each sample: every
// record becomes an area with its figures, and the schema's rules give it the mine model, tax
// zone and haul table its codes name.
TEST(InstalledAreaFilesTest, ImportWithTheSamplesSchemaIntoANewSeam) {
  // The installed area files are found relative to the test executable's folder.
  const QString installed =
      QDir(QCoreApplication::applicationDirPath())
          .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/ImportExportDB/"));
  // Each row holds name, acres, tons, partings, mine life, bed, district, then the names of the
  // joined mine model, tax and haul entries. An area whose MMID, TaxID or HaulID matched nothing
  // would drop out of the inner joins.
  const QStringList expected = {
      "Laurel Fork North|620.0|4464000.0|403000.0|10.0|No. 5 Block|Boone Co., WV|"
      "CM-2 Room and Pillar, 2 units|West Virginia - Boone County|Truck to rail loadout, 6 mi",
      "Laurel Fork South|480.0|3744000.0|416000.0|9.0|No. 5 Block|Boone Co., WV|"
      "CM-2 Room and Pillar, 2 units|West Virginia - Boone County|Truck to rail loadout, 6 mi",
      "Lick Run North|700.0|5880000.0|758333.0|12.0|No. 5 Block|Pike Co., KY|"
      "CM-2 Room and Pillar, 2 units|Kentucky - Pike County|Truck to rail loadout, 18 mi",
      "Bear Branch Deep|1450.0|15660000.0|628333.0|16.0|Eagle|Boone Co., WV|"
      "LW-1 Longwall, 1,000 ft face|West Virginia - Boone County|Overland belt to plant, 2 mi",
      "Pond Fork Deep|1200.0|11880000.0|780000.0|14.0|Eagle|Boone Co., WV|"
      "LW-1 Longwall, 1,000 ft face|West Virginia - Boone County|Overland belt to plant, 2 mi",
      "Seng Creek Bench|210.0|1386000.0|91000.0|7.0|Stockton|Boone Co., WV|"
      "CS-2 Contour Strip, 2 spreads|West Virginia - Boone County|Truck to rail loadout, 6 mi",
      "Cazy Fork Bench|260.0|1560000.0|169000.0|8.0|Stockton|Boone Co., WV|"
      "CS-2 Contour Strip, 2 spreads|West Virginia - Boone County|Truck to rail loadout, 6 mi",
      "Rock Lick Highwall|150.0|1035000.0|32500.0|5.0|Stockton|Pike Co., KY|"
      "HW-1 Highwall Miner|Kentucky - Pike County|Truck to rail loadout, 18 mi",
  };
  const std::pair<SourceKind, const char*> sources[] = {{SourceKind::Csv, "SampleAreas.csv"},
                                                        {SourceKind::Dbf, "SampleAreas.dbf"}};
  // Two samples times two formats gives four runs, each on a fresh copy in its own temporary
  // folder.
  for (const char* sample : {"DodaruziRI", "RevivAR"})
    for (const auto& [kind, file] : sources) {
      SCOPED_TRACE(std::string(sample) + " " + file);
      QTemporaryDir tmp;
      const QString folder = test::copyOfGeneratedSample(QLatin1String(sample), tmp);
      ASSERT_FALSE(folder.isEmpty());
      Database db(QStringLiteral("nxQuarnelData"));
      db.setFolder(folder);
      TQuarnelDataForm mine(db);
      TProjectDataForm pd(db, mine);
      openDatabaseTables(db, mine, pd);
      // The four schema datasets are opened here, before the Sample Areas schema is located.
      for (Dataset* ds : std::initializer_list<Dataset*>{&pd.SchemasT, &pd.SchemaLineT,
                                                         &pd.SchemaAdvancedT, &pd.SchemaAdLayoutT})
        ds->open();
      ASSERT_TRUE(
          pd.SchemasT.locate(QStringLiteral("SchemaName"), {QStringLiteral("Sample Areas")}));
      // A new seam is appended, and its SeamID is read only after post().
      pd.SeamT.append();
      pd.SeamT[QStringLiteral("SeamName")].setAsString(QStringLiteral("Imported"));
      pd.SeamT.post();
      const QVariant seam = pd.SeamT[QStringLiteral("SeamID")].value();

      // The prompt is scripted per run, and failures() collects any prompt that did not match what
      // was expected.
      ScriptedPrompt prompt;
      prompt.expect(PromptKind::Confirmation, QStringLiteral("and Seam: Imported?"),
                    PromptAnswer::Yes);
      const std::unique_ptr<SourceReader> reader =
          openSource(kind, installed + QLatin1String(file));
      // reader is declared before run, so it is destroyed after it.
      TAreaSeamImport run(pd, *reader);
      EXPECT_TRUE(run.run());
      EXPECT_EQ(run.errorList(), QStringList{"Import Finished"});
      EXPECT_EQ(prompt.failures(), QStringList());

      QStringList areas;
      {
        SqlStatement st(
            db.connection(),
            QStringLiteral(
                "SELECT a.AreaName || '|' || a.Area || '|' || a.OrgTonsCoal || '|' || a.Partings "
                "|| "
                "'|' || a.MineLife || '|' || a.CoalBedName || '|' || a.TaxingDistrict || '|' || "
                "m.ModelName || '|' || t.TaxName || '|' || h.HaulName FROM Area a "
                "JOIN MineModel m ON m.MMID = a.MMID JOIN Taxes t ON t.TaxID = a.TaxID "
                "JOIN HaulCost h ON h.HaulID = a.HaulID WHERE a.SeamID = ? ORDER BY a.AreaID"));
        // SqlStatement binds parameters starting at 1.
        st.bind(1, seam);
        while (st.step()) areas << st.column(0).toString();
      }
      EXPECT_EQ(areas, expected);
      // The tables are closed before tmp goes out of scope at the end of the loop body.
      closeDatabaseTables(db, mine, pd);
    }
}

}  // namespace
}  // namespace quarnel
