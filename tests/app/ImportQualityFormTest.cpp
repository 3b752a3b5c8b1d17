/*
 * Drives the quality-import window against the exchange fixture's project database, with the
 * fixture's prompt stub scripted in advance for each box or input the window raises. The first
 * test walks the whole flow in order: open a CSV source, name a schema, pair a CSV column with a
 * quality field, relate a CSV value to a filtered set of areas, preview, then import. The second
 * checks which refusal an import click gives when the schema or the source is missing. The third
 * runs the modal entry point through a stubbed runner.
 */
#include "app/ImportQualityForm.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/ExchangeWindowsFixture.h"
#include "exchange/core/ImportSourceTable.h"
#include "exchange/core/ImportTexts.h"
#include "widgets/StatusPanels.h"

namespace quarnel {
namespace {

using ImportQualityFormTest = test::ExchangeWindowsTest;

// A second seam, Lower, holds its own area named B2 with Ash 1, so the last check can tell an
// import kept to the current seam from one that matches area names anywhere.
TEST_F(ImportQualityFormTest, BuildsRelationshipsPreviewsAndImportsIntoTheSeamOnly) {
  const qint64 lower =
      insertRow(sql(), QStringLiteral("Seam"), {{"ProjectID", project}, {"SeamName", "Lower"}});
  for (const char* name : {"B1", "B2"})
    insertRow(sql(), QStringLiteral("Area"), {{"SeamID", seam}, {"AreaName", name}, {"Ash", 1}});
  const qint64 other =
      insertRow(sql(), QStringLiteral("Area"), {{"SeamID", lower}, {"AreaName", "B2"}, {"Ash", 1}});
  // The rows went in through SQL, so the area dataset is refreshed to see them.
  pd->AreaT.refresh();
  // The CSV's second column, Ash, carries 9.5 for B1 and 11 for B2; only B2 is related later, so
  // only 11 should land.
  const QString csv = write(QStringLiteral("quality.csv"), "Block,Ash\r\nB1,9.5\r\nB2,11\r\n");

  TImportQualityForm form(*pd);
  form.CurrentProjectName = QStringLiteral("Mine Co");
  form.CurrentSeamName = QStringLiteral("Upper");
  form.CSVFile1->setChecked(true);
  form.show();
  EXPECT_EQ(form.StatusBar->text(TImportQualityForm::SourcePanel),
            QStringLiteral("CSV File Closed"));
  EXPECT_EQ(form.StatusBar->text(TImportQualityForm::ProjectPanel),
            QStringLiteral("Project: Mine Co"));
  EXPECT_EQ(form.AcceptFieldBtn->text(),
            QStringLiteral("4. After Selecting CSV and Quarnel Fields Click here to accept "
                           "Relationship -->:"));
  // Accepting a relationship before any source is open is refused with this box.
  prompt.expect(PromptKind::Error,
                QStringLiteral("Must open an import table before you can add schema items!"));
  form.AcceptFieldClick();

  chosen = {csv};
  form.OpenSourceBtnClick();
  EXPECT_EQ(form.StatusBar->text(TImportQualityForm::SourcePanel), QStringLiteral("CSV File Open"));
  EXPECT_EQ(form.StatusBar->text(TImportQualityForm::FilePanel), QStringLiteral("quality.csv"));
  prompt.expectInput(QStringLiteral("Enter Name for Schema"), QStringLiteral("Quality"));
  form.CreateSchemaBtnClick();
  // Row 1 of the import fields is the CSV's Ash column, paired with the first quality field; the
  // stored schema line quotes the area field and brackets the CSV column.
  form.ImportFieldList->setCurrentRow(1);
  form.QualityFieldList->setCurrentRow(0);
  form.AcceptFieldClick();
  EXPECT_EQ(scalar("SELECT IQLine FROM IQSchemaFR").toString(),
            QStringLiteral("Areas -- \"Ash Coal\" = [Ash]{0}"));

  // Relating on the first CSV column, Block, lists its values in file order, and B2 is chosen.
  form.RelateFieldList->setCurrentRow(0);
  EXPECT_EQ(test::listItems(form.RecordValueList), (QStringList{"B1", "B2"}));
  form.RecordValueList->setCurrentRow(1);
  // A filter naming no field of the areas is refused and the one shown stays.
  prompt.expectInput(QStringLiteral("Filter of the areas"), QStringLiteral("Nonsense = 1"));
  prompt.expect(PromptKind::Error, QStringLiteral("Nonsense"));
  form.SetFilterClick();
  EXPECT_EQ(form.FilterLabel->text(), QStringLiteral("none"));
  prompt.expectInput(QStringLiteral("Filter of the areas"), QStringLiteral("AreaName = 'B2'"));
  form.SetFilterClick();
  EXPECT_EQ(form.FilterLabel->text(), QStringLiteral("AreaName = 'B2'"));
  form.AcceptRecordClick();
  EXPECT_EQ(scalar("SELECT DBFFieldName || ' ' || DBFFieldValue || ' ' || AreaTableFilter "
                   "FROM IQSchemaRecRel")
                .toString(),
            QStringLiteral("Block B2 AreaName = 'B2'"));

  // The preview enables the fourth tab and reuses the status panels for counts: two areas in the
  // seam, one passing the filter.
  form.ViewResultsClick();
  EXPECT_TRUE(form.Notebook->isTabEnabled(3));
  EXPECT_EQ(form.StatusBar->text(TImportQualityForm::ProjectPanel),
            QStringLiteral("Total Records: 2"));
  EXPECT_EQ(form.StatusBar->text(TImportQualityForm::SeamPanel),
            QStringLiteral("Filtered Records: 1"));
  // Leaving the preview tab disables it again and drops the filter from the area dataset.
  form.Notebook->setCurrentIndex(0);
  EXPECT_FALSE(form.Notebook->isTabEnabled(3));
  EXPECT_FALSE(pd->AreaTT.filtered());

  // The confirmation names the project and seam set on the form; answering Yes runs the import,
  // whose last log line is Import Finished.
  prompt.expect(
      PromptKind::Confirmation,
      QStringLiteral("Do you want to import quality data into Project: Mine Co and Seam: Upper?"),
      PromptAnswer::Yes);
  form.ImportBtnClick();
  EXPECT_EQ(test::listItems(form.ErrorList).value(form.ErrorList->count() - 1),
            QStringLiteral("Import Finished"));
  // B1 had no relation, so it keeps Ash 1; B2 takes 11 from the CSV; the Lower seam's B2 stays at
  // 1.
  EXPECT_EQ(scalar("SELECT group_concat(AreaName || '=' || Ash, ' ') FROM Area WHERE SeamID = ? "
                   "ORDER BY AreaID",
                   {seam})
                .toString(),
            QStringLiteral("B1=1.0 B2=11.0"));
  EXPECT_EQ(scalar("SELECT Ash FROM Area WHERE AreaID = ?", {other}).toDouble(), 1.0);
}

// "3. Import Quality Data" checks the schema before the source, each refusal one box.
TEST_F(ImportQualityFormTest, ImportChecksTheSchemaFirstThenTheSource) {
  // Counts the boxes before and after a real mouse click on the button, so each case proves that
  // exactly one box was raised.
  const auto import = [this](TImportQualityForm& form, const QString& box) {
    form.show();
    const qsizetype shown = prompt.shown().size();
    prompt.expect(PromptKind::Error, box);
    QTest::mouseClick(form.ImportBtn, Qt::LeftButton);
    EXPECT_EQ(prompt.shown().size(), shown + 1);
  };
  {
    // No schema and no source: the schema is asked for.
    TImportQualityForm form(*pd);
    import(form, QString::fromUtf8(kNoQualitySchema));
    // The refusal is also written to the error list as a line of its own.
    EXPECT_EQ(test::listItems(form.ErrorList),
              QStringList{QString::fromUtf8(kNoQualitySchemaLine)});
  }
  // A whole schema stored earlier, no source opened yet: the source is asked for.
  insertRow(sql(), QStringLiteral("IQSchema"), {{"IQName", "Quality"}});
  insertRow(sql(), QStringLiteral("IQSchemaFR"),
            {{"IQName", "Quality"}, {"IQLine", "Areas -- \"Ash Coal\" = [Ash]{0}"}});
  insertRow(sql(), QStringLiteral("IQSchemaRecRel"),
            {{"IQName", "Quality"},
             {"DBFFieldName", "Block"},
             {"DBFFieldValue", "B1"},
             {"AreaTableFilter", "AreaName = 'B1'"}});
  TImportQualityForm form(*pd);
  import(form, QStringLiteral("Must open an import table before you can import!"));
  // With the schema present, the missing source is reported by box only, and the error list stays
  // empty.
  EXPECT_TRUE(test::listItems(form.ErrorList).isEmpty());
}

TEST_F(ImportQualityFormTest, TheProjectWindowsEntryShowsAWindowOfItsOwnModally) {
  QStringList seen;
  // The runner stands in for the modal loop: it records the title, the seam passed in and whether
  // the CSV source is preselected, then returns 0 as if the window were closed.
  setModalRunner([&](QDialog& d) {
    auto& form = static_cast<TImportQualityForm&>(d);
    seen << d.windowTitle() << form.CurrentSeamName << QString::number(form.CSVFile1->isChecked());
    return 0;
  });
  TImportQualityForm::RunQualityImport(nullptr, 0, QStringLiteral("Mine Co"),
                                       QStringLiteral("Upper"));
  // The runner is cleared so it cannot reach later tests.
  setModalRunner({});
  EXPECT_EQ(seen, (QStringList{"Import Quality Data", "Upper", "1"}));
  // Freed with its tables closed.
  EXPECT_FALSE(pd->IQSchemaT.active());
  EXPECT_FALSE(pd->AreaTT.active());
}

}  // namespace
}  // namespace quarnel
