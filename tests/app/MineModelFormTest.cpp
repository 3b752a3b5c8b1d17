#include "app/MineModelForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "app/CopyForm.h"
#include "app/EEMMSelectForm.h"
#include "data/CopyDataForm.h"
#include "data/CostIndexing.h"
#include "data/MineModelCopy.h"
#include "engine/CISCosts.h"
#include "engine/DCFCalculatorFixture.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "widgets/PageControl.h"
#include "widgets/StatusPanels.h"

namespace quarnel {
namespace {

class MineModelFormTest : public ::testing::Test, public test::CalculatorFixture {
 protected:
  void createForm() {
    open();
    form = std::make_unique<TMineModelForm>(mineData, &projectData, nullptr);
    form->FormActivate();
  }
  void TearDown() override { form.reset(); }
  bool shown(const char* field) {
    QWidget* w = form->AssumptionControl(QString::fromLatin1(field));
    return w && !w->isHidden();
  }
  std::unique_ptr<TMineModelForm> form;
};

// The assumptions page shows the fields of the section's mine type, in the base or the
// cost-indexed view; the cost-indexed view rewrites the fourteen twins first.
TEST_F(MineModelFormTest, AssumptionFieldsPerMineTypeAndCostView) {
  build.costIndex(CostCategory::Explosives, 10);
  createForm();
  ASSERT_TRUE(mineData.FindMineModel(models.longwall));
  form->ShowAssumptionFieldsForMineType();
  EXPECT_TRUE(shown("DWYP"));
  EXPECT_TRUE(shown("PropInsurance"));
  EXPECT_TRUE(shown("HoistCostHour"));
  EXPECT_FALSE(shown("ExplosivesOver"));
  EXPECT_FALSE(shown("CISPropInsurance"));

  mineData.MineDataMMT.next();  // the development section, type 8
  ASSERT_EQ(integer(mineData.MineDataMMT, "MineTypeID"), 8);
  form->LongwallNavClick();
  for (const char* hidden : {"DWYP", "DWYA", "PropInsurance", "PrepPlantCost", "CoalDensity"})
    EXPECT_FALSE(shown(hidden)) << hidden;
  EXPECT_FALSE(form->AssumptionControl(QStringLiteral("TaxID"))->isEnabled());

  mineData.MineDataMMT.first();
  form->CISCostsRadio->setChecked(true);
  form->RadioGroup1Click();
  EXPECT_TRUE(shown("CISExplosives"));
  EXPECT_FALSE(shown("Explosives"));
  EXPECT_FALSE(shown("CISExplosivesOver"));
  const Dataset& md = mineData.MineDataTT;
  for (const CisColumn& c : CisColumns()) {
    const double base = num(md, c.base);
    const double expected = c.category == CostCategory::Explosives ? base * 1.1 : base;
    EXPECT_NEAR(num(md, c.twin), expected, 1e-9) << c.twin;
  }
}

// The notebook refuses its second page without models, then without sections.
TEST_F(MineModelFormTest, PageGuards) {
  createForm();
  ASSERT_TRUE(mineData.FindMineModel(models.noSections));
  {
    ScriptedPrompt prompt;
    prompt.expect(PromptKind::Error, QStringLiteral("MM37"));
    form->Notebook->setCurrentIndex(1);
    EXPECT_EQ(form->Notebook->currentIndex(), 0);
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }
  ASSERT_TRUE(mineData.FindMineModel(models.continuousMiner));
  form->Notebook->setCurrentIndex(1);
  EXPECT_EQ(form->Notebook->currentIndex(), 1);
  EXPECT_EQ(form->StatusBar1->text(QStringLiteral("0")),
            QStringLiteral("Add Salaried Employee Group to Mine Model"));
}

// A line of use "Other" counts units: its shifts box becomes "Unit Data:" with one field
// "Number of Units:" and the production-employee check box; other uses show the shifts, hours
// and hourly costs. Both the editable view and the sorted panel follow their own current line.
TEST_F(MineModelFormTest, EquipmentUseOtherRecaptionsTheLineBoxes) {
  const int other = test::insertRow(tdb.db, "EquipUse", {{"EquipUseName", "Other"}});
  createForm();
  ASSERT_TRUE(mineData.FindMineModel(models.continuousMiner));
  Dataset& lines = mineData.EquipLOT;
  ASSERT_GE(lines.recordCount(), 2);
  lines.first();
  const int otherLine = integer(lines, "EquipLOID");
  lines.edit();
  setInteger(lines, "EquipUseID", other);
  lines.post();
  lines.next();
  const int productionLine = integer(lines, "EquipLOID");
  form->OrderedBtnClick(2);  // opens the sorted view as well
  ASSERT_EQ(form->MemberViews[2]->currentIndex(), 1);

  Dataset* views[2] = {&lines, &mineData.EquipLOQ};
  struct Case {
    int view, line;
    bool other;
  };
  for (const Case c : {Case{0, otherLine, true}, Case{0, productionLine, false},
                       Case{1, otherLine, true}, Case{1, productionLine, false}}) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << (c.other ? " Other" : " Production"));
    ASSERT_TRUE(views[c.view]->locate(QStringLiteral("EquipLOID"), {c.line}));
    const TMineModelForm::EquipmentLineBoxes& b = form->EquipBoxes[c.view];
    QWidget* panel = b.NameBox->parentWidget();
    EXPECT_EQ(b.ShiftsBox->title(), c.other ? "Unit Data:" : "Shifts:");
    EXPECT_EQ(b.FirstShiftCaption->text(), c.other ? "Number of Units:" : "# Uints Shift 1:");
    EXPECT_EQ(b.ProdNotAuxEmp->isVisibleTo(panel), c.other);
    EXPECT_TRUE(b.Controls.at(QStringLiteral("shift1"))->isVisibleTo(panel));
    for (const char* f : {"shift2", "shift3", "shfit4", "hourspershift", "rmhr", "flhr"})
      EXPECT_EQ(b.Controls.at(QString::fromLatin1(f))->isVisibleTo(panel), !c.other) << f;
  }
  // The other view kept what its own line asked for.
  EXPECT_EQ(form->EquipBoxes[0].ShiftsBox->title(), "Shifts:");
}

// A drop adds a member of the current group with the dropped key, and the calculation shows the
// model's figures.
TEST_F(MineModelFormTest, DropAndCalculate) {
  const int category = build.hourlyCategory(QStringLiteral("Roof bolter"), 30, false);
  createForm();
  ASSERT_TRUE(mineData.FindMineModel(models.continuousMiner));
  ASSERT_FALSE(mineData.PEmLOT.isEmpty());
  const int before = mineData.PEmLOGrpT.recordCount();
  TEEMMSelectForm source;
  source.BindDataModule(mineData);
  ASSERT_TRUE(mineData.PEmployeeT.locate(QStringLiteral("PEmployeeID"), {category}));
  const std::unique_ptr<QMimeData> drag(source.DragData(1));
  int kind = -1, key = 0;
  ASSERT_TRUE(ReadMineItem(drag.get(), &kind, &key));
  EXPECT_EQ(kind, 1);
  DropMineItem(mineData, kind, key);
  EXPECT_EQ(mineData.PEmLOGrpT.recordCount(), before + 1);
  EXPECT_EQ(integer(mineData.PEmLOGrpT, "PEmployeeID"), category);
  EXPECT_EQ(integer(mineData.PEmLOGrpT, "PEmployLOID"), integer(mineData.PEmLOT, "PEmployLOID"));

  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Information, QStringLiteral("Continuous miner"));
  form->CalCostBtnClick();
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  EXPECT_GT(form->Cost().Results().CostInCarRawPerTon, 0);
  EXPECT_FALSE(form->CostFields[5]->text().isEmpty());
  EXPECT_EQ(form->CalCostBtn->text(), QStringLiteral("Calculate"));
}

// "Ok" copies the selected model once: afterwards the second button reads "Close".
TEST_F(MineModelFormTest, CopyDialog) {
  Database db2{QStringLiteral("nxQuarnelData2")};
  db2.setFolder(tdb.folder);
  db2.open();
  TCopyDataForm copyData(tdb.db, db2, mineData);
  open();
  ASSERT_TRUE(mineData.FindMineModel(models.longwall));
  const int before = rows(QStringLiteral("SELECT COUNT(*) FROM MineDataMM"));
  {
    TCopyForm dialog(copyData, mineData);
    dialog.show();
    EXPECT_EQ(dialog.CloseBtn->text(), QStringLiteral("Cancel"));
    ScriptedPrompt prompt;
    dialog.OkBtnClick();
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_EQ(dialog.CloseBtn->text(), QStringLiteral("Close"));
    EXPECT_FALSE(dialog.OkBtn->isEnabled());
    EXPECT_EQ(dialog.ProgressBar->value(), 100);
    EXPECT_NE(dialog.Copier().NewModelId, 0);
    dialog.reject();
  }
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM MineDataMM")), before + 2);
}

}  // namespace
}  // namespace quarnel
