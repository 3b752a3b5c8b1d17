/*
 * Drives TQualityImport end to end against a project database prepared by ImportFixture. SetUp
 * fills one seam with three areas and another seam with one, stores the quality schema Q that
 * reads the ASH and SULFUR fields, and writes a three-record DBF. Each test adds relationships
 * with relate(), which tie a value of a source field to a filter over the Area table, then calls
 * import(), which queues the expected prompts before the run. The outcome is read back through
 * quality(), one 'name:ash/sulfur' text per area of a seam, and through the run's error list.
 */
#include "exchange/core/QualityImport.h"

#include "exchange/ImportFixture.h"
#include "exchange/core/ImportTexts.h"

namespace quarnel {
namespace {

using test::dbfBytes;

class QualityImportTest : public test::ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    // Every area starts with Ash 1 and no sulfur, which quality() shows as '1.0/-', so any value
    // an import writes stands out.
    for (const char* name : {"North", "North Two", "South"})
      insertRow(sql(), QStringLiteral("Area"), {{"SeamID", seam}, {"AreaName", name}, {"Ash", 1}});
    // An area of the other seam shares the name North, so a filter that escaped the current seam
    // would change it too.
    insertRow(sql(), QStringLiteral("Area"),
              {{"SeamID", otherSeam}, {"AreaName", "North"}, {"Ash", 1}});
    // The rows go in through SQL, so the dataset is refreshed to see them; IQSchemaT is refreshed
    // the same way below.
    pd.AreaT.refresh();
    insertRow(sql(), QStringLiteral("IQSchema"), {{"IQName", "Q"}});
    // Two schema lines, one reading the source field ASH and one reading SULFUR.
    for (const char* line :
         {"Areas -- \"Ash Coal\" = [ASH]{0}", "Areas -- \"Sulfur Coal\" = [SULFUR]{3}"})
      insertRow(sql(), QStringLiteral("IQSchemaFR"), {{"IQName", "Q"}, {"IQLine", line}});
    pd.IQSchemaT.refresh();
    // SITE A appears twice with different values and B once; the second A record shows which of
    // two matching records an import takes.
    dbfPath = write(QStringLiteral("Quality.dbf"),
                    dbfBytes({{"SITE", 'C', 4}, {"ASH", 'N', 6, 2}, {"SULFUR", 'N', 6, 2}},
                             {{"A", "10.5", "1.1"}, {"B", "20.5", "2.2"}, {"A", "99", "9.9"}}));
  }
  // Adds one relationship of schema Q: records whose field has the value supply the data, and the
  // filter picks the areas that receive it.
  void relate(const QString& field, const QString& value, const QString& filter) {
    insertRow(sql(), QStringLiteral("IQSchemaRecRel"),
              {{"IQName", "Q"},
               {"DBFFieldName", field},
               {"DBFFieldValue", value},
               {"AreaTableFilter", filter}});
  }
  // Answers the question with Yes; errorBox is a text the error box that follows holds.
  bool import(SourceKind kind, const QString& path, const QString& errorBox = {}) {
    // The question is expected before anything runs; an expected error box follows it only when
    // one is given.
    prompt.expect(PromptKind::Confirmation,
                  QStringLiteral("Do you want to import quality data into Project: Mine Co and "
                                 "Seam: Upper?"),
                  PromptAnswer::Yes);
    if (!errorBox.isEmpty()) prompt.expect(PromptKind::Error, errorBox);
    // The reader is kept in the fixture because the import is built on a reference to it.
    reader = openSource(kind, path);
    run_ = std::make_unique<TQualityImport>(pd, *reader);
    return run_->run();
  }
  // One 'AreaName:Ash/Sulfur' text per area of the seam, in AreaID order, with '-' for a null
  // value.
  QStringList quality(qint64 seamId) {
    return column(QStringLiteral("SELECT AreaName || ':' || ifnull(Ash, '-') || '/' || "
                                 "ifnull(Sulfur, '-') FROM Area WHERE SeamID = ? ORDER BY AreaID"),
                  {seamId});
  }
  // Valid only after import() has created run_.
  const QStringList& errors() const { return run_->errorList(); }

  QString dbfPath;
  // Declared before run_, so run_ is destroyed first and never outlives the reader it refers to.
  std::unique_ptr<SourceReader> reader;
  std::unique_ptr<TQualityImport> run_;
};

TEST_F(QualityImportTest, EachRelationshipWritesItsRecordIntoItsAreas) {
  // ' A ' with its blanks still matches the records whose SITE is A, and 'North*' selects both
  // North and North Two.
  relate(QStringLiteral("SITE"), QStringLiteral(" A "), QStringLiteral("AreaName = 'North*'"));
  relate(QStringLiteral("SITE"), QStringLiteral("B"), QStringLiteral("AreaName = 'North Two'"));
  EXPECT_TRUE(import(SourceKind::Dbf, dbfPath));
  EXPECT_EQ(errors(), QStringList({"Import Finished"}));
  // The first record with SITE A is taken; the later relationship wins where both select.
  EXPECT_EQ(quality(seam), QStringList({"North:10.5/1.1", "North Two:20.5/2.2", "South:1.0/-"}));
  EXPECT_EQ(quality(otherSeam), QStringList({"North:1.0/-"}));
}

TEST_F(QualityImportTest, AFilterNeverReachesAnotherSeam) {
  // Filters that try to widen themselves, by an always-true 'or' or by naming SeamID, still change
  // only areas of the current seam.
  relate(QStringLiteral("SITE"), QStringLiteral("B"), QStringLiteral("AreaName = 'x' or 1 = 1"));
  relate(QStringLiteral("SITE"), QStringLiteral("A"), QStringLiteral("SeamID <> 0"));
  EXPECT_TRUE(import(SourceKind::Dbf, dbfPath));
  // The A relationship comes second and overwrites all three areas with the first A record.
  EXPECT_EQ(quality(seam), QStringList({"North:10.5/1.1", "North Two:10.5/1.1", "South:10.5/1.1"}));
  EXPECT_EQ(quality(otherSeam), QStringList({"North:1.0/-"}));
}

TEST_F(QualityImportTest, AFilterOnAnUnknownFieldEndsTheImportAndTheAreaFilterComesBack) {
  // A filter set on the area dataset before the import must be restored whatever the import does
  // to it.
  pd.AreaT.setFilter(QStringLiteral("AreaName = 'South'"));
  pd.AreaT.setFiltered(true);
  relate(QStringLiteral("SITE"), QStringLiteral("A"), QStringLiteral("AreaName = 'North'"));
  // This filter is refused after the first relationship has already written North, which keeps its
  // values.
  relate(QStringLiteral("SITE"), QStringLiteral("B"), QStringLiteral("Area_Name = 'x'; DROP"));
  EXPECT_FALSE(import(SourceKind::Dbf, dbfPath, QStringLiteral("The area filter cannot be used")));
  ASSERT_FALSE(errors().isEmpty());
  EXPECT_EQ(errors().last(), QStringLiteral("Import aborted"));
  EXPECT_EQ(quality(seam), QStringList({"North:10.5/1.1", "North Two:1.0/-", "South:1.0/-"}));
  EXPECT_EQ(pd.AreaT.filter(), QStringLiteral("AreaName = 'South'"));
  EXPECT_TRUE(pd.AreaT.filtered());
  // One record again: the restored filter selects only South.
  EXPECT_EQ(pd.AreaT.recordCount(), 1);

  // A well-formed filter naming a field Area does not have is refused before any row is read.
  sql().execute(QStringLiteral("DELETE FROM IQSchemaRecRel"));
  relate(QStringLiteral("SITE"), QStringLiteral("B"), QStringLiteral("Nothing = 'x'"));
  EXPECT_FALSE(import(SourceKind::Dbf, dbfPath, QStringLiteral("Field 'Nothing' not found")));
}

TEST_F(QualityImportTest, ARelationshipMatchingNoRecordIsSkipped) {
  relate(QStringLiteral("SITE"), QStringLiteral("Z"), QStringLiteral("AreaName = 'South'"));
  relate(QStringLiteral("SITE"), QStringLiteral("B"), QStringLiteral("AreaName = 'North'"));
  EXPECT_TRUE(import(SourceKind::Dbf, dbfPath));
  ASSERT_EQ(errors().size(), 2);
  EXPECT_EQ(errors()[0],
            QStringLiteral("No record of Quality.dbf has SITE = \"Z\": the areas of the filter "
                           "\"AreaName = 'South'\" are left as they were."));
  EXPECT_EQ(quality(seam), QStringList({"North:20.5/2.2", "North Two:1.0/-", "South:1.0/-"}));
}

TEST_F(QualityImportTest, CsvRecordsArePickedByTheFiltersQuotedValue) {
  // The file's first line names the fields; the second record's SULFUR is a letter.
  const QString path =
      write(QStringLiteral("Q.csv"), "SITE,ASH,SULFUR\nNorth,3.5,0.5\nSouth,4.5,x\n");
  // The value stored with each relationship plays no part here: the 'North' filter gets the North
  // record and the 'South' filter the South record.
  relate(QStringLiteral("SITE"), QStringLiteral("ignored"), QStringLiteral("AreaName = 'North'"));
  relate(QStringLiteral("SITE"), QString(), QStringLiteral("AreaName = 'South'"));
  EXPECT_FALSE(import(SourceKind::Csv, path));
  // The refused sulfur ends the import; the ash before it is kept.
  EXPECT_EQ(errors(), QStringList({"Field with alpha characters can NOT be used!",
                                   "Error Record#: 2 Field Name: SULFUR  Value: \"x\""}));
  EXPECT_EQ(quality(seam), QStringList({"North:3.5/0.5", "North Two:1.0/-", "South:4.5/-"}));
}

TEST_F(QualityImportTest, ALineThatCannotBeReadWritesNothing) {
  // Inserted after SetUp refreshed IQSchemaT, with a WATER field that the DBF does not have.
  sql().execute(
      QStringLiteral("INSERT INTO IQSchemaFR (IQName, IQLine) VALUES ('Q', "
                     "'Areas -- \"Moisture\" = [WATER]{9}')"));
  relate(QStringLiteral("SITE"), QStringLiteral("A"), QStringLiteral("AreaName = 'North'"));
  EXPECT_FALSE(import(SourceKind::Dbf, dbfPath));
  EXPECT_EQ(errors().mid(errors().size() - 3),
            QStringList({"Error -- Field names of DBF file in schema NOT found in DBF file",
                         "Check Area table.  There may be an incomplete record added!",
                         "Import aborted"}));
  EXPECT_EQ(quality(seam), QStringList({"North:1.0/-", "North Two:1.0/-", "South:1.0/-"}));
  // The area dataset is left browsing, not in the middle of an edit.
  EXPECT_EQ(pd.AreaT.state(), DatasetState::Browse);
}

TEST_F(QualityImportTest, NothingHappensWithoutRelationships) {
  // Only the error box is expected; import() is not used, so no confirmation is queued.
  prompt.expect(PromptKind::Error, QString::fromUtf8(kNoQualitySchema));
  reader = openSource(SourceKind::Dbf, dbfPath);
  TQualityImport run(pd, *reader);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(run.errorList(), QStringList({"No schema!"}));
}

}  // namespace
}  // namespace quarnel
