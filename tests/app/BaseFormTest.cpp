// The common base form: the region switch and the inherited menus.
#include <QCheckBox>

#include "AppFixture.h"
#include "app/BaseForm.h"
#include "app/RaveReportForm.h"
#include "data/QuarnelDataForm.h"
#include "support/TempDatabase.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// SetUp registers the mine data and the reports window in the program-wide instances, where the
// base form finds them; TearDown clears the instances before destroying the mine data, so nothing
// still points at it.
class BaseFormTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    mineData = std::make_unique<TQuarnelDataForm>(database.db);
    instances().QuarnelDataForm = mineData.get();
    instances().RaveReportForm = &reports;
  }
  void TearDown() override {
    instances() = AppInstances{};
    mineData.reset();
    AppTest::TearDown();
  }

  // The datasets the switch filters, in the order it sets them.
  std::vector<Dataset*> switched() const {
    TQuarnelDataForm& m = *mineData;
    return {&m.EquipT,     &m.WagesT,    &m.TaxesT,    &m.PEmployeeT,
            &m.SEmployeeT, &m.HaulCostT, &m.MineDataTT};
  }

  TempProjectDatabase database;
  std::unique_ptr<TQuarnelDataForm> mineData;
  TRaveReportForm reports;
};

TEST_F(BaseFormTest, TheRegionSwitchFiltersTheRegionDatasetsAndSetsTheMainWindowsSwitch) {
  // Not shown yet, so the switch is not visible.
  TForm2 form;
  EXPECT_FALSE(form.RegionCheckB->isVisible());
  EXPECT_EQ(form.RegionCheckB->text(), QStringLiteral(" Filter by Region\\Mine Data Group"));
  form.RegionCheckB->setChecked(true);
  EXPECT_TRUE(appState().regionFilterOn);
  for (Dataset* ds : switched()) EXPECT_TRUE(ds->filtered()) << ds->name().toStdString();
  // Datasets outside the switch are left alone.
  EXPECT_FALSE(mineData->TaxesDB.filtered());
  EXPECT_FALSE(mineData->MMT.filtered());

  // Turning it off in another window unfilters all of them at once.
  TForm2 other;
  // The second window takes its box's state from the program-wide switch; unchecking it there
  // turns the switch off for all windows.
  other.CopyRegionSwitch();
  EXPECT_TRUE(other.RegionCheckB->isChecked());
  other.RegionCheckB->setChecked(false);
  EXPECT_FALSE(appState().regionFilterOn);
  for (Dataset* ds : switched()) EXPECT_FALSE(ds->filtered()) << ds->name().toStdString();
}

TEST_F(BaseFormTest, TheSwitchRunsOnlyOnAChange) {
  TForm2 form;
  mineData->TaxesT.setFiltered(true);    // set by someone else
  // The box is already unchecked, so setting it unchecked again changes nothing and the switch
  // does not run.
  form.RegionCheckB->setChecked(false);  // already off
  EXPECT_TRUE(mineData->TaxesT.filtered());
}

TEST_F(BaseFormTest, ReportsEntriesShowTheReportsWindowOnTheirPage) {
  TForm2 form;
  // Each report entry shows the reports window on its own page.
  form.Project1Click();
  EXPECT_TRUE(reports.isVisible());
  EXPECT_EQ(reports.ActivePage(), 1);
  form.DiscountedCashFlow1Click();
  EXPECT_EQ(reports.ActivePage(), 2);
  form.MineModel1Click();
  EXPECT_EQ(reports.ActivePage(), 0);
  reports.hide();
}

TEST_F(BaseFormTest, HelpEntriesOfAWorkingWindow) {
  // With the help folder set, each entry opens a page through the recording opener, three in all.
  appFolders().HelpFolder = programData + QStringLiteral("QNHelp/");
  TForm2 form;
  form.Contents1Click();
  EXPECT_EQ(helpPages().lastCommand(), HelpPages::Command::Contents);
  EXPECT_EQ(helpPages().lastNumber(), 0);  // the main window's Contents passes 28
  form.Introduction1Click();
  EXPECT_EQ(helpPages().lastNumber(), 710);
  form.ProjectTour1Click();
  EXPECT_EQ(helpPages().lastNumber(), 760);
  EXPECT_EQ(opened.size(), 3);
}

}  // namespace
