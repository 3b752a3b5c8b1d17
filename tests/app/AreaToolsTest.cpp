// The project window's area tools and dialogs on a seam of real mine models.
#include "data/AreaTools.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/ProjectDialogs.h"
#include "engine/DCFCalculatorFixture.h"
#include "exchange/ExchangeTestSupport.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "support/Rows.h"
#include "widgets/DataGrid.h"

namespace quarnel {
namespace {

// Fixture on the calculator's test database with a scripted prompt; TearDown fails the test when
// the prompt recorded any failure, so each box a test brings up must be expected with
// prompt.expect before the call that shows it.
class AreaToolsTest : public ::testing::Test, public test::CalculatorFixture {
 protected:
  void TearDown() override {
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }
  // One string per result row of the test database; a row of several columns comes back joined
  // with '|', as the quality check below reads ten columns as "1|2|...|0".
  QStringList rows(const QString& sql) { return test::rows(tdb.folder, sql); }
  ScriptedPrompt prompt;
};

// Each case gives the chosen parts, the order and the name expected; an unchosen part leaves an
// empty slot but keeps its dashes, so only the model gives "M--".
TEST_F(AreaToolsTest, AreaNamesJoinTheChosenPartsInOrder) {
  const struct {
    AreaNameParts use;
    AreaNameOrder order;
    const char* name;
  } cases[] = {
      {{true, true, true}, AreaNameOrder::ModelTaxHaul, "M-T-H"},
      {{true, true, true}, AreaNameOrder::ModelHaulTax, "M-H-T"},
      {{true, true, true}, AreaNameOrder::TaxHaulModel, "T-H-M"},
      {{true, true, true}, AreaNameOrder::TaxModelHaul, "T-M-H"},
      {{true, true, true}, AreaNameOrder::HaulModelTax, "H-M-T"},
      {{true, true, true}, AreaNameOrder::HaulTaxModel, "H-T-M"},
      {{true, false, false}, AreaNameOrder::ModelTaxHaul, "M--"},
      {{false, true, false}, AreaNameOrder::ModelTaxHaul, "-T-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BuildAreaName("M", "T", "H", c.use, c.order), QString::fromLatin1(c.name));
  // The joined name is cut to 35 characters: three 35-character parts with two dashes make 107
  // characters, of which only the first part comes back.
  const QString long35(35, u'x');
  EXPECT_EQ(BuildAreaName(long35, long35, long35, {true, true, true}, AreaNameOrder::ModelTaxHaul),
            long35);
}

TEST_F(AreaToolsTest, CreateNamesWritesEveryAreaOfTheSeam) {
  addArea(cmArea("A", 1));
  addArea(longwallArea("B", 1e6));
  open();
  TCreateAreaNameForm dialog(projectData);
  // No part is checked yet, so the click only shows the error and both names stay as they were.
  prompt.expect(PromptKind::Error, QStringLiteral("Need to select a name from the \"Select Name"));
  dialog.CreateNamesClick();
  EXPECT_EQ(rows(QStringLiteral("SELECT AreaName FROM Area ORDER BY AreaID")),
            (QStringList{"A", "B"}));
  // With model and haul chosen in the default model-tax-haul order, the unchosen tax leaves an
  // empty slot, hence the double dash between the model and haul names.
  dialog.ModelCB->setChecked(true);
  dialog.HaulCB->setChecked(true);
  dialog.CreateNamesClick();
  EXPECT_EQ(rows(QStringLiteral("SELECT AreaName FROM Area ORDER BY AreaID")),
            (QStringList{"Continuous miner--Rail spur", "Longwall--Rail spur"}));
}

TEST_F(AreaToolsTest, QualityGoesToEveryAreaWhenConfirmed) {
  for (const char* n : {"A", "B"}) addArea(cmArea(n, 1));
  open();
  TQualitySeamToAreaForm dialog(projectData);
  // Boxes 0 to 9 get 1 to 10; their order is the order of the quality columns read back below.
  for (int i = 0; i < 10; ++i) dialog.Values[i]->setText(QString::number(i + 1));
  dialog.Values[9]->clear();  // an empty box gives 0
  // Answering No writes nothing: no area gets a sulfur value.
  prompt.expect(PromptKind::Warning, QStringLiteral("Do you wish to place Seam quality"),
                PromptAnswer::No);
  dialog.CopyQualityToAllAreas();
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Area WHERE Sulfur IS NOT NULL")),
            QStringList{"0"});
  prompt.expect(PromptKind::Warning, QStringLiteral("Do you wish to place Seam quality"),
                PromptAnswer::Yes);
  // Yes writes the same ten values to both areas of the seam.
  dialog.CopyQualityToAllAreas();
  EXPECT_EQ(rows(QStringLiteral("SELECT Sulfur, SulfurPartings, SulfurDilution, Ash, AshPartings, "
                                "AshDilution, BTU, BTUPartings, BTUDilution, Moisture FROM Area")),
            (QStringList{"1|2|3|4|5|6|7|8|9|0", "1|2|3|4|5|6|7|8|9|0"}));
}

TEST_F(AreaToolsTest, BulkChangeChangesEveryAreaOfTheOldModel) {
  QList<int> cm;
  // Five continuous-miner areas, one longwall area, and one area whose MMID 9999 no mine model
  // has.
  for (int i = 0; i < 5; ++i) cm << addArea(cmArea(QStringLiteral("CM%1").arg(i), 1));
  const int lw = addArea(longwallArea("LW", 1e6));
  test::CalculatorArea gone = cmArea("Gone", 1);
  gone.mmid = 9999;
  addArea(gone);
  open();
  TChangeMMForm dialog(mineData, projectData);
  dialog.FillUsedMineModelList();
  // Areas by MMID: the continuous miner, then the longwall; the missing model is left out.
  ASSERT_EQ(dialog.UsedKeys, (QStringList{QString::number(models.continuousMiner),
                                          QString::number(models.longwall)}));
  EXPECT_EQ(dialog.UsedLB->item(0)->text(), QStringLiteral("Continuous miner"));
  EXPECT_EQ(dialog.NewModelEdit->text(), QStringLiteral("Longwall"));  // the last found
  // Choosing a used model enables Ok and copies its name into the old-model box.
  dialog.UsedLB->setCurrentRow(0);
  EXPECT_TRUE(dialog.OkBtn->isEnabled());
  EXPECT_EQ(dialog.OldModelEdit->text(), QStringLiteral("Continuous miner"));
  prompt.expect(PromptKind::Warning,
                QStringLiteral("Do you really want to change the mine model?"));
  dialog.OkBtnClick();
  // The five continuous-miner areas plus the longwall area make six; the area of the missing model
  // keeps MMID 9999.
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Area WHERE MMID = %1").arg(models.longwall)),
            QStringList{"6"});
  // After the change the used-model list is filled again and holds only the longwall.
  EXPECT_EQ(dialog.UsedKeys, QStringList{QString::number(models.longwall)});
  EXPECT_TRUE(areaValue(lw, "MMID").toInt() == models.longwall);
  // The same model for old and new changes nothing.
  EXPECT_EQ(ChangeAreasMineModel(projectData.AreaT, models.longwall, models.longwall), 0);
}

// Cancelling the confirmation leaves "Ok" disabled until a used model is clicked again, also
// the model still chosen.
TEST_F(AreaToolsTest, BulkChangeClickOnTheChosenModelArmsOkAgain) {
  const int cm = addArea(cmArea("CM", 1));
  addArea(longwallArea("LW", 1e6));
  open();
  TChangeMMForm dialog(mineData, projectData);
  dialog.FillUsedMineModelList();
  dialog.show();
  QCoreApplication::processEvents();
  QListWidget* used = dialog.UsedLB;
  // Clicks go through the list's viewport at the row's centre, so the list's own click handling
  // runs rather than a plain setCurrentRow.
  const auto clickUsed = [used](int row) {
    QTest::mouseClick(used->viewport(), Qt::LeftButton, {},
                      used->visualItemRect(used->item(row)).center());
  };
  clickUsed(0);
  ASSERT_TRUE(dialog.OkBtn->isEnabled());
  // Cancelling leaves the area on its old model and disables Ok.
  prompt.expect(PromptKind::Warning, QStringLiteral("Do you really want to change the mine model?"),
                PromptAnswer::Cancel);
  QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
  EXPECT_FALSE(dialog.OkBtn->isEnabled());
  EXPECT_EQ(areaValue(cm, "MMID").toInt(), models.continuousMiner);

  // A click on the row already current arms Ok again, as the second confirmation then goes
  // through.
  clickUsed(0);
  EXPECT_TRUE(dialog.OkBtn->isEnabled());
  prompt.expect(PromptKind::Warning,
                QStringLiteral("Do you really want to change the mine model?"));
  QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
  EXPECT_EQ(areaValue(cm, "MMID").toInt(), models.longwall);
  dialog.reject();
}

// The list of all models shows each name whole on one line.
TEST_F(AreaToolsTest, BulkChangeListsEveryModelNameWhole) {
  // A long name with a comma, so the width check has something that could wrap.
  tdb.db.connection().execute(
      QStringLiteral(
          "UPDATE MineModel SET ModelName = 'CS-2 Contour Strip, 2 spreads' WHERE MMID = ?"),
      {models.longwall});
  addArea(longwallArea("LW", 1e6));
  open();
  TChangeMMForm dialog(mineData, projectData);
  dialog.FillUsedMineModelList();
  dialog.show();
  QCoreApplication::processEvents();
  DataGrid* grid = dialog.ModelGrid;
  // The grid column showing the dataset's ModelName field; a negative value means the field is not
  // shown.
  const int name = grid->datasetModel()->columnOf(fieldIndex(mineData.MMT, "ModelName"));
  ASSERT_GE(name, 0);
  // The column is at least as wide as both its content and its header want.
  EXPECT_GE(grid->columnWidth(name),
            static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(name));
  EXPECT_GE(grid->columnWidth(name), grid->horizontalHeader()->sectionSizeHint(name));
  // Each row stays under two line spacings, so no name was wrapped onto a second line.
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    EXPECT_LT(grid->rowHeight(row), 2 * grid->fontMetrics().lineSpacing()) << row;
  dialog.reject();
}

TEST_F(AreaToolsTest, DeleteAllAreasRemovesTheSeamsAreasWithTheirResults) {
  for (const char* n : {"A", "B", "C"}) addArea(cmArea(n, 1));
  const int otherSeam = addSeam("Other", true);
  addArea(cmArea("Elsewhere", 1), otherSeam);
  open();
  // Only the three areas of the current seam go; the count returned is the number deleted and the
  // other seam's area stays.
  EXPECT_EQ(DeleteAllAreas(projectData.AreaT), 3);
  EXPECT_EQ(rows(QStringLiteral("SELECT AreaName FROM Area")), QStringList{"Elsewhere"});
}

TEST_F(AreaToolsTest, ReviewListsOneMethodAndWritesItsWorkbook) {
  addArea(cmArea("A", 1));
  addArea(cmArea("B", 2));
  addArea(longwallArea("LW", 1e6));
  // The two continuous-miner areas get mine type 5 and the longwall area type 8.
  tdb.db.connection().execute(QStringLiteral("UPDATE Area SET MineTypeID = 5 WHERE MMID = ?"),
                              {models.continuousMiner});
  tdb.db.connection().execute(QStringLiteral("UPDATE Area SET MineTypeID = 8 WHERE MMID = ?"),
                              {models.longwall});
  open();
  TAreaReviewForm review(projectData);
  QTemporaryDir out;
  review.WorkbookFolder = out.path();
  QString opened;
  review.OpenWorkbook = [&](const QString& p) {
    opened = p;
    return true;
  };
  review.FormActivate();
  EXPECT_EQ(review.AreaLB->count(), 0);  // contour
  review.SetMethod(5);                   // longwall: types 6 and 8
  ASSERT_EQ(review.AreaLB->count(), 1);
  EXPECT_EQ(review.FilterText, QStringLiteral("(MineTypeID = 6) or (MineTypeID = 8)"));
  // The filter for a method joins its mine types with "or"; a method of one type gives a single
  // condition.
  EXPECT_EQ(TAreaReviewForm::MiningMethodFilter(8),
            QStringLiteral("(MineTypeID = 9) or (MineTypeID = 10) or (MineTypeID = 12)"));
  EXPECT_EQ(TAreaReviewForm::MiningMethodFilter(7), QStringLiteral("(MineTypeID = 11)"));
  // Method 4 lists both type-5 areas.
  review.SetMethod(4);
  ASSERT_EQ(review.AreaLB->count(), 2);
  // The two listed areas were added with 1 and 2, so the total is (1 + 2) times the tons per unit.
  const double tons = 3 * kCmTonsPerLpu;
  EXPECT_NEAR(review.Total(), tons, 1e-6);
  EXPECT_TRUE(review.AreaLB->item(0)->text().contains(QStringLiteral("  --  ")));
  // Toggling twice brings back the same selection and total.
  review.ToggleClick();
  review.ToggleClick();
  EXPECT_NEAR(review.Total(), tons, 1e-6);
  // The project window shows every area again.
  EXPECT_FALSE(projectData.AreaT.filtered());
  EXPECT_EQ(projectData.AreaT.recordCount(), 3);

  // The workbook goes into WorkbookFolder and its path is passed to OpenWorkbook, caught here in
  // opened.
  review.ExcelClick();
  ASSERT_FALSE(opened.isEmpty());
  // Reads the sheet's title, the range of the defined name AreaRange0, the last row number and the
  // AreaName of the first data row.
  const QStringList lines =
      test::runPython(QStringLiteral("import openpyxl,sys\n"
                                     "wb=openpyxl.load_workbook(sys.argv[1])\n"
                                     "ws=wb.worksheets[0]\n"
                                     "print(ws.title)\n"
                                     "print(wb.defined_names['AreaRange0'].attr_text)\n"
                                     "h=[c.value for c in ws[1]]\n"
                                     "print(ws.max_row)\n"
                                     "print(ws.cell(2,h.index('AreaName')+1).value)\n"),
                      {opened})
          .trimmed()
          .split(u'\n');
  ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Contin Miner"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("'Contin Miner'!$A$1:")))
      << lines[1].toStdString();
  // Three rows: the header and the two continuous-miner areas.
  EXPECT_EQ(lines[2], QStringLiteral("3"));
  EXPECT_EQ(lines[3], QStringLiteral("A"));
  // The export leaves the project window's area table with all its records.
  EXPECT_EQ(projectData.AreaT.recordCount(), 3);

  // An empty list says so.
  review.SetMethod(0);
  prompt.expect(PromptKind::Error, QStringLiteral("List Box is empty.  Can NOT display"));
  review.ExcelClick();
}

TEST_F(AreaToolsTest, PickerWritesTheKeyAndKeepsWhatWasTyped) {
  const int id = addArea(cmArea("A", 1));
  open();
  TTaxHaulMMSelectForm picker(mineData, projectData);
  Dataset& area = projectData.AreaT;
  // The area is in edit with a name typed but not yet posted.
  area.edit();
  setText(area, "AreaName", QStringLiteral("Typed"));
  picker.TableName = QStringLiteral("MineModel");
  picker.KeyField = QStringLiteral("MMID");
  picker.DisplayField = QStringLiteral("ModelName");
  picker.CurrentKey = models.continuousMiner;
  picker.Target = &area;
  appState().regionFilterOn = true;
  picker.UseFilter = true;
  picker.FilterText = QStringLiteral("RegionID = 2");  // never applies to mine models
  // Activation opens the pick table on the chosen table, positioned on CurrentKey; the filter does
  // not apply, so all three mine models are there.
  picker.FormActivate();
  EXPECT_EQ(text(projectData.PTableT, "ModelName"), QStringLiteral("Continuous miner"));
  EXPECT_EQ(projectData.PTableT.recordCount(), 3);
  // Cancel leaves the typed name on the area and closes the pick table.
  picker.CancelBtnClick();
  EXPECT_EQ(areaValue(id, "AreaName").toString(), QStringLiteral("Typed"));
  EXPECT_FALSE(projectData.PTableT.active());

  picker.FormActivate();
  // Ok writes the key of the pick table's current row into the target's KeyField.
  ASSERT_TRUE(projectData.PTableT.locate(QStringLiteral("MMID"), {models.longwall}));
  picker.OkBtnClick();
  EXPECT_EQ(areaValue(id, "MMID").toInt(), models.longwall);

  // Tax tables follow the region switch when the filter is to be used.
  picker.TableName = QStringLiteral("Taxes");
  picker.KeyField = QStringLiteral("TaxID");
  picker.DisplayField = QStringLiteral("TaxName");
  // With the region switch on, the region filter applies to taxes and leaves none; off, the taxes
  // are listed again.
  picker.FormActivate();
  EXPECT_EQ(projectData.PTableT.recordCount(), 0);
  picker.CancelBtnClick();
  appState().regionFilterOn = false;
  picker.FormActivate();
  EXPECT_GE(projectData.PTableT.recordCount(), 1);
  picker.CancelBtnClick();
}

}  // namespace
}  // namespace quarnel
