/*
 * Exercises the import schema editing operations on the fixture's database. It covers: creating a
 * schema with its three advanced items; adding lines under the 75-character limit; adding advanced
 * rules keyed by the current model or tax row; renaming a schema together with its lines and
 * items; the ordered checks for quality field and record relationships; and the quoted value and
 * area filter helpers. Each user answer and each expected error box is scripted on the prompt
 * before the call that shows it, and the rows written are read back with SQL.
 */
#include "exchange/core/ImportSchemas.h"

#include "exchange/ImportFixture.h"
#include "exchange/core/ImportSchemaLine.h"
#include "exchange/core/ImportTexts.h"

namespace quarnel {
namespace {

class ImportSchemasTest : public test::ImportFixture {
 protected:
  // The item kinds of one schema, in key order, which is the order they were inserted.
  QStringList items(const QString& schema) {
    return column(
        QStringLiteral("SELECT AdvnacedType FROM SchemaAdvanced WHERE SchemaName = ? ORDER BY "
                       "AdvancedID"),
        {schema});
  }
  // The lines of one schema, in rowid order, which is the order they were stored.
  QStringList lines(const QString& schema) {
    return column(
        QStringLiteral("SELECT SchemaLine FROM SchemaLine WHERE SchemaName = ? ORDER BY rowid"),
        {schema});
  }
};

TEST_F(ImportSchemasTest, ASchemaIsMadeWithItsThreeItemsAndAUsedNameIsRefused) {
  prompt.expectInput(QStringLiteral("Enter Name for Schema: "), QStringLiteral("Alpha"));
  EXPECT_TRUE(CreateImportSchema(pd));
  // The three items are added in this order, and the new schema becomes the current row.
  EXPECT_EQ(items(QStringLiteral("Alpha")), QStringList({"Mine Model", "Tax Table", "Haul Cost"}));
  EXPECT_EQ(pd.SchemasT[QStringLiteral("SchemaName")].asString(), QStringLiteral("Alpha"));
  // The advanced detail dataset follows the current schema and shows its three items.
  EXPECT_EQ(pd.SchemaAdvancedT.recordCount(), 3);

  prompt.expectInput(QStringLiteral("Enter Name for Schema: "), QStringLiteral("Alpha"));
  prompt.expect(PromptKind::Error, QString::fromUtf8(kSchemaNameUsed));
  // A used name is refused after the error box. No row is added, and SchemasT is back in Browse
  // rather than left in an insert or edit state.
  EXPECT_FALSE(CreateImportSchema(pd));
  EXPECT_EQ(count(QStringLiteral("Schemas")), 1);
  EXPECT_EQ(count(QStringLiteral("SchemaAdvanced")), 3);
  EXPECT_EQ(pd.SchemasT.state(), DatasetState::Browse);

  // A cancelled question still makes a schema, named "None".
  prompt.expectInput(QStringLiteral("Enter Name for Schema: "), QString(), false);
  EXPECT_TRUE(CreateImportSchema(pd));
  // The schema named "None" gets the same three items as a named one.
  EXPECT_EQ(items(QStringLiteral("None")).size(), 3);
}

TEST_F(ImportSchemasTest, LinesAreStoredWholeOrNotAtAll) {
  prompt.expect(PromptKind::Error, QString::fromUtf8(kCreateSchemaBeforeItems));
  // With no current schema, the line is refused with an error box and nothing is stored.
  EXPECT_FALSE(AddImportSchemaLine(pd, 1, QStringLiteral("ACRES")));

  makeSchema(QStringLiteral("Alpha"), {});
  EXPECT_TRUE(AddImportSchemaLine(pd, 1, QStringLiteral("ACRES")));
  EXPECT_TRUE(AddImportSchemaLine(pd, 24, QStringLiteral("SEAM")));
  // Each line joins the caption, the column in brackets and the index in braces. Caption 24's
  // double blank is kept.
  EXPECT_EQ(lines(QStringLiteral("Alpha")), QStringList({"Areas -- \"Area Acres\" = [ACRES]{1}",
                                                         "Seam --  \"Seam Name\" = [SEAM]{24}"}));
  // 75 characters fit; one more would lose the index when stored.
  const QString caption = importCaption(IndexMap::AreaSeam, 31);
  // Worked: room is what is left of 75 characters after the caption and " = []{31}". A column of
  // room letters therefore makes a line of exactly 75 characters.
  const int room = 75 - buildSchemaLine(caption, QString(), 31).size();
  EXPECT_TRUE(AddImportSchemaLine(pd, 31, QString(room, QLatin1Char('x'))));
  prompt.expect(PromptKind::Error, QStringLiteral("longer than 75 characters"));
  EXPECT_FALSE(AddImportSchemaLine(pd, 31, QString(room + 1, QLatin1Char('y'))));
  // The refused line added nothing: the two earlier lines plus the 75-character one.
  EXPECT_EQ(lines(QStringLiteral("Alpha")).size(), 3);
  // The 75-character line kept its "{31}" ending, so it was stored whole.
  EXPECT_TRUE(lines(QStringLiteral("Alpha")).last().endsWith(QStringLiteral("]{31}")));
}

TEST_F(ImportSchemasTest, RulesTakeTheKeyOfTheCurrentModelTaxOrHaulRow) {
  prompt.expect(PromptKind::Error, QString::fromUtf8(kCreateSchemaBeforeAdvanced));
  // Without a current schema, the rule is refused before any model or tax row is read.
  EXPECT_FALSE(AddAdvancedRule(pd, mine, QStringLiteral("ZONE"), QStringLiteral("A")));

  const qint64 model = insertRow(sql(), QStringLiteral("MineModel"), {{"ModelName", "Deep"}});
  const qint64 tax = insertRow(sql(), QStringLiteral("Taxes"), {{"TaxName", "Zone A"}});
  // Rows inserted through SQL are refreshed into the mine datasets before locate can find them.
  mine.MMT.refresh();
  mine.TaxesT.refresh();
  ASSERT_TRUE(mine.MMT.locate(QStringLiteral("MMID"), {model}));
  ASSERT_TRUE(mine.TaxesT.locate(QStringLiteral("TaxID"), {tax}));
  makeSchema(QStringLiteral("Alpha"), {});
  ASSERT_TRUE(pd.SchemaAdvancedT.locate(QStringLiteral("AdvnacedType"), {"Mine Model"}));
  // With the Mine Model item current, the rule takes the key and name of the current MMT row,
  // "Deep".
  EXPECT_TRUE(AddAdvancedRule(pd, mine, QStringLiteral("METHOD"), QStringLiteral("LW")));
  ASSERT_TRUE(pd.SchemaAdvancedT.locate(QStringLiteral("AdvnacedType"), {"Tax Table"}));
  // With the Tax Table item current, the rule takes the key and name of the current TaxesT row
  // instead.
  EXPECT_TRUE(AddAdvancedRule(pd, mine, QStringLiteral("ZONE"), QStringLiteral("A")));
  // Each rule reads back as its item kind, field=value, the type key taken from the current row,
  // and that row's name, in rule key order.
  EXPECT_EQ(column(QStringLiteral("SELECT A.AdvnacedType || ':' || L.DBFfieldName || '=' || "
                                  "L.DBFEqualsValue || '->' || L.TypeID || ' ' || L.Name "
                                  "FROM SchemaAdLayout L JOIN SchemaAdvanced A "
                                  "ON A.AdvancedID = L.AdvancedID ORDER BY L.AdvancedTypeID")),
            QStringList({QStringLiteral("Mine Model:METHOD=LW->%1 Deep").arg(model),
                         QStringLiteral("Tax Table:ZONE=A->%1 Zone A").arg(tax)}));
}

TEST_F(ImportSchemasTest, ARenameMovesEverythingOrNothing) {
  makeSchema(QStringLiteral("Other"), {QStringLiteral("o [A]{0}")});
  makeSchema(QStringLiteral("Alpha"), {QStringLiteral("a [A]{0}"), QStringLiteral("b [B]{1}")});

  // A name another schema has: refused before anything moves.
  prompt.expectInput(QStringLiteral("Enter Name: "), QStringLiteral("Other"));
  prompt.expect(PromptKind::Error, QString::fromUtf8(kSchemaNameUsed));
  // The refusal comes before anything moves: Alpha keeps its two lines and three items, and Other
  // is unchanged.
  EXPECT_FALSE(RenameImportSchema(pd));
  EXPECT_EQ(lines(QStringLiteral("Alpha")).size(), 2);
  EXPECT_EQ(items(QStringLiteral("Alpha")).size(), 3);
  EXPECT_EQ(lines(QStringLiteral("Other")), QStringList({"o [A]{0}"}));

  // The same name, or a cancelled question: nothing changes.
  prompt.expectInput(QStringLiteral("Enter Name: "), QStringLiteral("Alpha"));
  // Entering the schema's own name returns false with no error box.
  EXPECT_FALSE(RenameImportSchema(pd));
  prompt.expectInput(QStringLiteral("Enter Name: "), QString(), false);
  // A cancelled question also returns false, and exactly one Alpha row remains.
  EXPECT_FALSE(RenameImportSchema(pd));
  EXPECT_EQ(count(QStringLiteral("Schemas"), QStringLiteral("SchemaName = 'Alpha'")), 1);

  prompt.expectInput(QStringLiteral("Enter Name: "), QStringLiteral("Beta"));
  // The rename moves both lines and all three items to Beta and leaves nothing under Alpha.
  EXPECT_TRUE(RenameImportSchema(pd));
  EXPECT_EQ(lines(QStringLiteral("Beta")), QStringList({"a [A]{0}", "b [B]{1}"}));
  EXPECT_EQ(items(QStringLiteral("Beta")).size(), 3);
  EXPECT_EQ(lines(QStringLiteral("Alpha")), QStringList());
  // The current SchemasT row shows the new name.
  EXPECT_EQ(pd.SchemasT[QStringLiteral("SchemaName")].asString(), QStringLiteral("Beta"));
  EXPECT_EQ(pd.SchemaLineT.recordCount(), 2);  // the detail views follow
  EXPECT_EQ(pd.SchemaAdvancedT.recordCount(), 3);
}

TEST_F(ImportSchemasTest, QualityRelationshipsAreCheckedInOrder) {
  // The filter is valid text, so until the last call only the earlier checks can fail.
  const QString column = QStringLiteral("ASH"), filter = QStringLiteral("AreaName = 'North'");
  prompt.expect(PromptKind::Error, QStringLiteral("Return to step 1 to open an import table."));
  // The flag says whether an import table is open. Without one, the step 1 error comes before the
  // schema is even checked.
  EXPECT_FALSE(AddQualityFieldRelationship(pd, false, 0, column));
  prompt.expect(PromptKind::Error, QStringLiteral("Return to step 2 and name a new schema."));
  // With a table open but no quality schema yet, the step 2 error comes instead.
  EXPECT_FALSE(AddQualityFieldRelationship(pd, true, 0, column));
  prompt.expect(PromptKind::Error,
                QStringLiteral("Return to step 2 of \"Create Field Relationships for a Schema\""
                               "\rand name a new schema."));
  // The record relationship gives its own step 2 wording, split into two lines by a carriage
  // return.
  EXPECT_FALSE(AddRecordRelationship(pd, true, column, QStringLiteral("A"), filter));

  prompt.expectInput(QStringLiteral("Enter Name for Schema: "), QStringLiteral("Quality"));
  // Once a quality schema exists, neither call below stops at step 2.
  EXPECT_TRUE(CreateQualitySchema(pd));
  prompt.expect(PromptKind::Error, QStringLiteral("Return to step 3 and select an import field."));
  // An empty import column is refused with the step 3 error.
  EXPECT_FALSE(AddQualityFieldRelationship(pd, true, 0, QString()));
  prompt.expect(PromptKind::Error, QStringLiteral("Return to step 3 and select a Quarnel field."));
  // An index of -1 stands for no program field chosen.
  EXPECT_FALSE(AddQualityFieldRelationship(pd, true, -1, column));
  EXPECT_TRUE(AddQualityFieldRelationship(pd, true, 0, column));
  // this-> is needed because the local string column hides the fixture's column method. Index 0 of
  // the quality map gives the "Ash Coal" caption.
  EXPECT_EQ(this->column(QStringLiteral("SELECT IQLine FROM IQSchemaFR")),
            QStringList({"Areas -- \"Ash Coal\" = [ASH]{0}"}));

  prompt.expect(PromptKind::Error, QStringLiteral("Return to step 2a to open an import table."));
  // The table-open check still comes first for record relationships.
  EXPECT_FALSE(AddRecordRelationship(pd, false, column, QStringLiteral("A"), filter));
  prompt.expect(PromptKind::Error, QStringLiteral("Return to step 2b and select an import field."));
  EXPECT_FALSE(AddRecordRelationship(pd, true, QString(), QStringLiteral("A"), filter));
  prompt.expect(PromptKind::Error, QStringLiteral("longer than 240 characters"));
  // A filter of 241 characters is one over the 240 allowed.
  EXPECT_FALSE(AddRecordRelationship(pd, true, column, QStringLiteral("A"), QString(241, 'x')));
  // The stored row keeps the schema name, the column, the value and the filter text unchanged.
  EXPECT_TRUE(AddRecordRelationship(pd, true, QStringLiteral("SITE"), QStringLiteral("A"), filter));
  EXPECT_EQ(this->column(QStringLiteral("SELECT IQName || ':' || DBFFieldName || '=' || "
                                        "DBFFieldValue || ' ' || AreaTableFilter "
                                        "FROM IQSchemaRecRel")),
            QStringList({"Quality:SITE=A AreaName = 'North'"}));
}

TEST_F(ImportSchemasTest, QuotedValuesAndFilterPreview) {
  const struct {
    const char* text;
    const char* value;
  } cases[] = {{"AreaName = 'North'", "North"},
               {"(A = 'x') or (B = 'y')", "x"},
               {"AreaName = 'Abbot''s'", "Abbot"},
               {"AreaName = 'open", ""},
               {"Area > 5", ""}};
  // Worked: the value is the text between the first pair of single quotes. "'Abbot''s'" stops at
  // the first closing quote and gives "Abbot". An unclosed quote, or no quote at all, gives empty
  // text.
  for (const auto& c : cases)
    EXPECT_EQ(ExtractQuotedValue(QString::fromUtf8(c.text)), QString::fromUtf8(c.value)) << c.text;

  for (const char* name : {"North", "South", "North Two"})
    insertRow(sql(), QStringLiteral("Area"), {{"SeamID", seam}, {"AreaName", name}});
  // A fourth area named "North" sits on the other seam of the same project.
  insertRow(sql(), QStringLiteral("Area"), {{"SeamID", otherSeam}, {"AreaName", "North"}});
  pd.AreaTT.open();
  // Worked: "North*" matches "North" and "North Two", so 2 of the 3 areas on the current seam
  // pass. The other seam's "North" counts in neither total nor filtered.
  const FilterCounts n = previewAreaFilter(pd.AreaTT, QStringLiteral("AreaName = 'North*'"));
  EXPECT_EQ(n.total, 3);
  EXPECT_EQ(n.filtered, 2);
  // An unknown field, or an expression cut short, throws FilterError instead of giving a count.
  EXPECT_THROW(previewAreaFilter(pd.AreaTT, QStringLiteral("Nonsense = 1")), FilterError);
  EXPECT_THROW(previewAreaFilter(pd.AreaTT, QStringLiteral("AreaName = ")), FilterError);
}

}  // namespace
}  // namespace quarnel
