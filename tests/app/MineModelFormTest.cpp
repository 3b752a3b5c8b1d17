#include "app/MineModelForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBox>

#include "app/AppInstances.h"
#include "app/CopyForm.h"
#include "app/EEMMSelectForm.h"
#include "app/MineDataForm.h"
#include "app/SetupForm.h"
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

// Each "Goto" button opens the mine-data window on its entry page, folder and title; the tax
// and haul buttons post the model's pending edit first, the crew and equipment ones do not.
TEST_F(MineModelFormTest, GotoButtonsOpenTheMineDataWindowOnTheirPage) {
  createForm();
  AppInstances& in = instances();
  const AppInstances kept = in;
  TMineDataForm mineDataForm;
  in.QuarnelDataForm = &mineData;
  in.MineDataForm = &mineDataForm;
  ASSERT_TRUE(mineData.FindMineModel(models.continuousMiner));
  auto member = [this](const char* caption) {
    for (QPushButton* b : form->findChildren<QPushButton*>())
      if (b->text() == QLatin1String(caption)) return b;
    return static_cast<QPushButton*>(nullptr);
  };
  struct Case {
    QPushButton* button;
    int page;
    int folder;
    const char* title;
    bool posts;
  };
  const std::vector<Case> cases{
      {form->GotoTaxBtn, 2, 1, "Tax Data Entry", true},
      {form->GotoHaulBtn, 0, 0, "Haul Cost Entry", true},
      {member("Goto Salaried Employee table"), 8, 3, "Salaried Employee Entry", false},
      {member("Goto Hourly Employee table"), 6, 3, "Hourly Employees Entry", false},
      {member("Goto Equipment table"), 4, 2, "Equipment Entry", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_NE(c.button, nullptr);
    mineDataForm.hide();
    const QString name = QStringLiteral("Renamed %1").arg(++n);
    mineData.MMT.edit();
    setText(mineData.MMT, "ModelName", name);
    c.button->click();
    EXPECT_TRUE(mineDataForm.isVisible());
    EXPECT_EQ(mineDataForm.ActivePage(), c.page);
    EXPECT_EQ(mineDataForm.OutlookBar->currentIndex(), c.folder);
    EXPECT_EQ(mineDataForm.TitleCaption->text(), QLatin1String(c.title));
    EXPECT_EQ(mineData.MMT.state() == DatasetState::Browse, c.posts);
    EXPECT_EQ(
        rows(QStringLiteral("SELECT COUNT(*) FROM MineModel WHERE ModelName = '%1'").arg(name)),
        c.posts ? 1 : 0);
    if (!c.posts) mineData.MMT.cancel();
  }
  mineDataForm.UnbindData();
  in = kept;
}

// Both notebooks show their tabs as the Setup window's "Use Dialogs Tabs" says at activation.
TEST_F(MineModelFormTest, TabsFollowTheSetupWindowsChoice) {
  createForm();
  TSetupForm setup;
  instances().SetupForm = &setup;
  setup.UseDialogTabsCB->setChecked(true);
  for (bool on : {false, true}) {
    setup.UseDialogsTabsCB->setChecked(on);
    form->FormActivate();
    EXPECT_EQ(form->Notebook->tabsVisible(), on);
    EXPECT_EQ(form->OVCNotebookEquip->tabsVisible(), on);
  }
  instances().SetupForm = nullptr;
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
