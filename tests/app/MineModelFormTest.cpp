#include "app/MineModelForm.h"

#include <gtest/gtest.h>

#include <iterator>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolBox>

#include "app/AppInstances.h"
#include "app/CopyForm.h"
#include "app/EEMMSelectForm.h"
#include "app/HelpKeys.h"
#include "app/MineDataForm.h"
#include "app/SetupForm.h"
#include "data/CalcErrorList.h"
#include "data/CopyDataForm.h"
#include "data/CostIndexing.h"
#include "data/MineModelCopy.h"
#include "engine/CISCosts.h"
#include "engine/DCFCalculatorFixture.h"
#include "engine/ToolProcess.h"
#include "platform/FieldValues.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbFields.h"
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

// What a user does with the mouse and keys: type into a cell of the grid's current row or into
// a field, choose from a list, click a navigator's button.
void typeIntoGrid(DataGrid* grid, const char* field, const QVariant& value) {
  DatasetModel* model = grid->datasetModel();
  const int column = model->columnOf(grid->dataset()->fieldNames().indexOf(field));
  ASSERT_GE(column, 0) << field;
  ASSERT_TRUE(model->setData(model->index(model->currentRow(), column), value)) << field;
}
void typeInto(QWidget* w, const QVariant& value) {
  auto* e = qobject_cast<QLineEdit*>(w);
  ASSERT_TRUE(e);
  e->selectAll();
  QTest::keyClicks(e, value.toString());
  QTest::keyClick(e, Qt::Key_Return);
}
void choose(QComboBox* list, const QString& item) {
  const int i = list->findText(item);
  ASSERT_GE(i, 0) << item.toStdString();
  list->setCurrentIndex(i);
  emit list->activated(i);
}
void press(QWidget* page, DatasetNavigator::Button b) {
  auto* nav = page->findChild<DatasetNavigator*>();
  ASSERT_TRUE(nav && nav->doAction(b));
}

// A new user builds a one-section model from nothing on the window: a new model, its mining
// method, its assumptions typed in, a salaried and an hourly crew and an equipment group filled by
// dropping categories and items, then "Calculate". The figures shown are those the statement tool
// prints for the same model, to the last bit.
TEST_F(MineModelFormTest, NewUserBuildsAOneSectionModelAndCalculatesIt) {
  const int foreman = build.salariedCategory(QStringLiteral("Section foreman"), 85000);
  const int miner = build.hourlyCategory(QStringLiteral("Miner operator"), 29.5, false);
  const int machine = build.equipmentItem(QStringLiteral("Miner"), 3500000, 10, 60, 25);
  createForm();

  ASSERT_TRUE(form->ModelPage->MMNavigator->doAction(DatasetNavigator::Insert));
  typeIntoGrid(form->ModelPage->MMTGrid, "ModelName", QStringLiteral("First model"));
  ASSERT_TRUE(form->ModelPage->MMNavigator->doAction(DatasetNavigator::Post));
  const int mmid = integer(mineData.MMT, "MMID");
  for (QPushButton* b : form->ModelPage->MethodButtons)
    if (b->text() == QLatin1String("Continous Miner")) b->click();
  ASSERT_EQ(mineData.MineDataMMT.recordCount(), 1);
  EXPECT_EQ(integer(mineData.MineDataMMT, "MineTypeID"), 5);

  form->Notebook->setCurrentIndex(1);
  form->OVCNotebookEquip->setCurrentIndex(3);
  ASSERT_EQ(form->OVCNotebookEquip->currentIndex(), 3);
  const QVariantMap assumptions = test::calculatorAssumptions(models.tax, models.haul);
  for (auto it = assumptions.begin(); it != assumptions.end(); ++it) {
    QWidget* w = form->AssumptionControl(it.key());
    ASSERT_TRUE(w) << it.key().toStdString();
    if (w->isHidden() || !w->isEnabled()) continue;  // not asked of this mine type
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
      if (box->isChecked() != it.value().toBool()) box->click();
    } else {
      typeInto(w, it.value());
    }
  }

  // A group of each kind, named on its group page, then a member dropped on its member page.
  auto addGroup = [&](int kind, const char* nameField, const QString& name, bool production) {
    form->OVCNotebookEquip->setCurrentIndex(kind);
    QWidget* groups = form->MemberPages[kind]->widget(0);
    press(groups, DatasetNavigator::Insert);
    typeIntoGrid(form->MemberPages[kind]->GroupGrid, nameField, name);
    if (production) groups->findChild<QCheckBox*>()->click();  // "Production Employee Group"
    press(groups, DatasetNavigator::Post);
    form->MemberPages[kind]->setCurrentIndex(1);
    ASSERT_EQ(form->MemberPages[kind]->currentIndex(), 1);
  };
  // A foreman on each of two shifts; six miners on each of two shifts.
  addGroup(0, "SEmployLOName", QStringLiteral("Supervision"), false);
  DropMineItem(mineData, 0, foreman);
  for (const auto& [field, value] : {std::pair{"Shift1", 1}, {"Shift2", 1}})
    typeIntoGrid(form->MemberPages[0]->MemberGrid, field, value);
  press(form->MemberPages[0]->MemberViews->widget(0), DatasetNavigator::Post);
  addGroup(1, "PEmployLOName", QStringLiteral("Face crew"), true);
  DropMineItem(mineData, 1, miner);
  for (const auto& [field, value] : {std::pair{"Shift1", 6}, {"Shift2", 6}, {"HoursPerShift", 8}})
    typeIntoGrid(form->MemberPages[1]->MemberGrid, field, value);
  press(form->MemberPages[1]->MemberViews->widget(0), DatasetNavigator::Post);

  // One production machine, two units on each of two shifts.
  addGroup(2, "EquipGrpName", QStringLiteral("Face equipment"), false);
  DropMineItem(mineData, 2, machine);
  const TEquipmentLineView& line = *form->MemberPages[2]->EquipmentViews[0];
  choose(line.UseList, QStringLiteral("Production"));
  for (const auto& [field, value] : {std::pair{"shift1", 2}, {"shift2", 2}, {"hourspershift", 8}})
    typeInto(line.Controls.at(QString::fromLatin1(field)), value);
  form->Notebook->setCurrentIndex(0);  // posts what is pending

  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM MineData JOIN MineDataMM USING "
                                "(MineDataMMID) WHERE MMID = %1 AND PSpreadShift = 1000")
                     .arg(mmid)),
            1);
  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Information, QStringLiteral("First model"));
  form->ModelPage->CalCostBtn->click();
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  EXPECT_EQ(form->ModelPage->CalCostBtn->text(), QStringLiteral("Calculate"));
  EXPECT_TRUE(calcErrors().lines().isEmpty()) << calcErrors().lines().join('\n').toStdString();

  const test::ToolRun tool =
      test::statement({tdb.folder, QStringLiteral("--model"), QString::number(mmid)});
  ASSERT_EQ(tool.exitCode, 0) << tool.errors.toStdString();
  const TModelCostResults& shown = form->Cost().Results();
  const std::pair<const char*, double> figures[] = {
      {"DIInCarRaw", shown.DIInCarRaw},
      {"DIInCarRawPerTon", shown.DIInCarRawPerTon},
      {"DIInCarWashed", shown.DIInCarWashed},
      {"DIInCarWashedPerTon", shown.DIInCarWashedPerTon},
      {"CostInCarRaw", shown.CostInCarRaw},
      {"CostInCarRawPerTon", shown.CostInCarRawPerTon},
      {"CostInCarWashed", shown.CostInCarWashed},
      {"CostInCarWashedPerTon", shown.CostInCarWashedPerTon}};
  const QStringList summary = test::section(tool.lines, QStringLiteral("# Summary"));
  ASSERT_EQ(summary.size(), 8);
  for (size_t i = 0; i < std::size(figures); ++i) {
    const QStringList f = summary[int(i)].split(QLatin1Char('\t'));
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0], QString::fromLatin1(figures[i].first));
    EXPECT_EQ(f[1].toDouble(), figures[i].second) << figures[i].first;
  }
  EXPECT_GT(shown.CostInCarRawPerTon, 0);
  EXPECT_EQ(form->ModelPage->CostFields[5]->text(),
            formatReportNumber(QStringLiteral("%0.2m"), shown.CostInCarRawPerTon));
}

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

  // A stored flag no calculation reads has no place on the page.
  EXPECT_EQ(form->AssumptionControl(QStringLiteral("PrivateRoyalityRate")), nullptr);
  for (const QLabel* label : form->findChildren<QLabel*>())
    EXPECT_FALSE(label->text().contains(QStringLiteral("Royalty"))) << label->text().toStdString();

  mineData.MineDataMMT.first();
  form->AssumptionsPage->CISCostsRadio->setChecked(true);
  form->RadioGroup1Click();
  EXPECT_TRUE(shown("CISExplosives"));
  EXPECT_FALSE(shown("Explosives"));
  EXPECT_FALSE(shown("CISExplosivesOver"));
  const Dataset& md = mineData.MineDataTT;
  for (const CisColumn& c : CisColumns()) {
    const double base = num(md, c.base);
    const double expected = c.category == CostCategory::Explosives ? base * 1.1 : base;
    EXPECT_NEAR(num(md, c.twin), expected, 1e-9) << c.twin.toStdString();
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
  EXPECT_EQ(form->StatusBar1->text(TMineModelForm::ActionPanel),
            QStringLiteral("Add Salaried Employee Group to Mine Model"));
}

// F1 shows the topic that "Help on Topic" shows: the model page's, then each inner page's.
TEST_F(MineModelFormTest, F1ShowsTheHelpTopicOfThePageShown) {
  createForm();
  ASSERT_TRUE(mineData.FindMineModel(models.continuousMiner));
  test::HelpKeys help;
  std::vector<std::optional<int>> byMenu, byF1;
  const auto ask = [&] {
    byMenu.push_back(help.topic(form->HelpOnTopic1));
    byF1.push_back(help.f1(*form));
  };
  ask();
  form->Notebook->setCurrentIndex(1);
  for (int inner = 0; inner < 4; ++inner) {
    form->OVCNotebookEquip->setCurrentIndex(inner);
    ask();
  }
  EXPECT_EQ(byMenu, (std::vector<std::optional<int>>{720, 1, 2, 4, 210}));
  EXPECT_EQ(byF1, byMenu);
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
      {form->AssumptionsPage->GotoTaxBtn, 2, 1, "Tax Data Entry", true},
      {form->AssumptionsPage->GotoHaulBtn, 0, 0, "Haul Cost Entry", true},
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
  // The sorted view lists the "Other" line first.
  for (lines.next(); !lines.eof(); lines.next()) {
    lines.edit();
    setInteger(lines, "SortingCode", 5);
    lines.post();
  }
  lines.last();
  const int productionLine = integer(lines, "EquipLOID");
  form->OrderedBtnClick(2);
  ASSERT_EQ(form->MemberPages[2]->MemberViews->currentIndex(), 1);
  ASSERT_EQ(integer(mineData.EquipLOQ, "EquipLOID"), otherLine);
  // The sorted view shows its line's fields as soon as it opens.
  EXPECT_EQ(form->MemberPages[2]->EquipmentViews[1]->ShiftsBox->title(), "Unit Data:");

  Dataset* views[2] = {&lines, &mineData.EquipLOQ};
  struct Case {
    int view, line;
    bool other;
  };
  for (const Case c : {Case{0, otherLine, true}, Case{0, productionLine, false},
                       Case{1, otherLine, true}, Case{1, productionLine, false}}) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << (c.other ? " Other" : " Production"));
    ASSERT_TRUE(views[c.view]->locate(QStringLiteral("EquipLOID"), {c.line}));
    const TEquipmentLineView& b = *form->MemberPages[2]->EquipmentViews[c.view];
    QWidget* panel = b.NameBox->parentWidget();
    EXPECT_EQ(b.ShiftsBox->title(), c.other ? "Unit Data:" : "Shifts:");
    EXPECT_EQ(b.FirstShiftCaption->text(), c.other ? "Number of Units:" : "# Uints Shift 1:");
    EXPECT_EQ(b.ProdNotAuxEmp->isVisibleTo(panel), c.other);
    EXPECT_TRUE(b.Controls.at(QStringLiteral("shift1"))->isVisibleTo(panel));
    for (const char* f : {"shift2", "shift3", "shfit4", "hourspershift", "rmhr", "flhr"})
      EXPECT_EQ(b.Controls.at(QString::fromLatin1(f))->isVisibleTo(panel), !c.other) << f;
  }
  // The other view kept what its own line asked for.
  EXPECT_EQ(form->MemberPages[2]->EquipmentViews[0]->ShiftsBox->title(), "Shifts:");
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
  EXPECT_FALSE(form->ModelPage->CostFields[5]->text().isEmpty());
  EXPECT_EQ(form->ModelPage->CalCostBtn->text(), QStringLiteral("Calculate"));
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

// The column titles a grid shows, left to right.
std::string columnTitles(DataGrid* grid) {
  QStringList titles;
  const QHeaderView* header = grid->horizontalHeader();
  for (int v = 0; v < header->count(); ++v) {
    const int c = header->logicalIndex(v);
    if (!grid->isColumnHidden(c))
      titles << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  return titles.join(QStringLiteral(" | ")).toStdString();
}

// The salaried and hourly group pages hold their groups in the box "Production Employee
// Layout Grouping:"; the equipment groups have no such box.
TEST_F(MineModelFormTest, EmployeeGroupPagesBoxTheirGroups) {
  createForm();
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    QWidget* page = form->MemberPages[kind]->widget(0);
    const QList<QGroupBox*> boxes = page->findChildren<QGroupBox*>();
    if (kind == 2) {
      EXPECT_TRUE(boxes.isEmpty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->title(), QStringLiteral("Production Employee Layout Grouping:"));
    EXPECT_TRUE(boxes[0]->isAncestorOf(form->MemberPages[kind]->GroupGrid));
    EXPECT_TRUE(boxes[0]->isAncestorOf(page->findChild<QCheckBox*>()));
  }
}

// The salaried and hourly member pages: each grid shows only its own columns (the sorted ones
// titled their own way), and the boxes beside the editable grid show the current member.
TEST_F(MineModelFormTest, EmployeeMemberPagesShowTheirColumnsAndTheCurrentMember) {
  SqlConnection& sql = tdb.db.connection();
  sql.execute(
      QStringLiteral("UPDATE Wages SET GradeCode = 3, Reference = 'Face mechanic', "
                     "Rate = 31.25 WHERE GradeName = 'CM mechanic'"));
  sql.execute(QStringLiteral("UPDATE ProductionEmp SET UpDateDate = ? WHERE "
                             "PEmployeeName = 'CM mechanic'"),
              {QDate(2024, 3, 15)});
  sql.execute(
      QStringLiteral("UPDATE SEmployLOGrp SET AutoRental = 0 WHERE SEmployeeID IN "
                     "(SELECT SEmployeeID FROM SalariedEmp WHERE SEmployeeName = "
                     "'CM superintendent')"));
  createForm();
  ASSERT_TRUE(mineData.FindMineModel(models.continuousMiner));
  form->Notebook->setCurrentIndex(1);
  for (int kind = 0; kind < 2; ++kind) {
    form->OVCNotebookEquip->setCurrentIndex(kind);
    form->MemberPages[kind]->setCurrentIndex(1);
    ASSERT_EQ(form->MemberPages[kind]->currentIndex(), 1);
  }

  // Each grid with its columns; a sorted grid is read while its view shows.
  const struct {
    int kind;
    bool sorted;
    QStringList titles;
  } grids[] = {
      {0,
       false,
       {"Employee Type", "Employee ID", "# Employee/Shift 1", "# Employee/Shift 2",
        "# Employee/Shift 3", "# Employee/Shift 4"}},
      {0,
       true,
       {"Employee Name", "Employee ID", "# Employee/Shift 1", "# Employee/Shift 2",
        "# Employee/Shift 3"}},
      {1,
       false,
       {"Employee Type", "Employee ID", "Hours Per Shift", "# Employees Shift 1",
        "# Employees Shift 2", "# Employees Shift 3", "# Employees Shift 4"}},
      {1,
       true,
       {"Employee Name", "Employee ID", "Hours Per Shift", "# Employees/Shift 1",
        "# Employees/Shift 2", "# Employees/Shift 3"}},
  };
  for (const auto& g : grids) {
    if (g.sorted) form->MemberPages[g.kind]->OrderedButton->click();
    EXPECT_EQ(columnTitles(g.sorted ? form->MemberPages[g.kind]->SortedGrid
                                    : form->MemberPages[g.kind]->MemberGrid),
              g.titles.join(QStringLiteral(" | ")).toStdString());
    if (g.sorted) form->MemberPages[g.kind]->OrderedButton->click();
  }

  // Salaried: the foreman of "Supervision", then through "Change Group:" the superintendent of
  // "Office", who has no auto rental.
  auto text = [&](int kind, const char* field) {
    return qobject_cast<QLineEdit*>(
               form->MemberPages[kind]->EmployeeBoxes.at(QString::fromLatin1(field)))
        ->text();
  };
  auto checked = [&](int kind, const char* field) {
    return qobject_cast<QCheckBox*>(
               form->MemberPages[kind]->EmployeeBoxes.at(QString::fromLatin1(field)))
        ->isChecked();
  };
  form->OVCNotebookEquip->setCurrentIndex(0);
  QWidget* salariedPage = form->MemberPages[0]->widget(1);
  EXPECT_EQ(text(0, "rate"), QStringLiteral("$85,000.00"));
  EXPECT_TRUE(checked(0, "autorental"));
  auto* changeGroup = salariedPage->findChildren<DatasetNavigator*>().first();
  ASSERT_EQ(changeGroup->dataset(), &mineData.SEmLOT);
  ASSERT_TRUE(changeGroup->doAction(DatasetNavigator::Next));
  EXPECT_EQ(text(0, "rate"), QStringLiteral("$120,000.00"));
  EXPECT_FALSE(checked(0, "autorental"));

  // Hourly: the operator, then the mechanic chosen in the grid.
  form->OVCNotebookEquip->setCurrentIndex(1);
  EXPECT_FALSE(form->MemberPages[1]->EmployeeDetailsBox->isEnabled());
  EXPECT_EQ(text(1, "gradecode"), QStringLiteral("7"));
  EXPECT_EQ(text(1, "rate"), QStringLiteral("$29.50"));
  EXPECT_FALSE(checked(1, "mechanic"));
  ASSERT_TRUE(form->MemberPages[1]->MemberGrid->datasetModel()->moveToRow(1));
  EXPECT_EQ(text(1, "gradecode"), QStringLiteral("3"));
  EXPECT_EQ(text(1, "reference"), QStringLiteral("Face mechanic"));
  EXPECT_EQ(text(1, "rate"), QStringLiteral("$31.25"));
  EXPECT_TRUE(checked(1, "mechanic"));
  EXPECT_EQ(text(1, "updatedate"), QStringLiteral("3/15/2024"));
}

// "Pay Rate:" is closed while the sorted salaried view shows and open again on "Edit"; the
// editable and the sorted grid take turns.
TEST_F(MineModelFormTest, OrderedClosesPayRateUntilEdit) {
  createForm();
  ASSERT_TRUE(mineData.FindMineModel(models.continuousMiner));
  form->Notebook->setCurrentIndex(1);
  form->MemberPages[0]->setCurrentIndex(1);
  ASSERT_EQ(form->MemberPages[0]->currentIndex(), 1);
  const struct {
    QString caption;
    bool payRate, sortedShown;
  } steps[] = {{"Edit", false, true}, {"Ordered", true, false}, {"Edit", false, true}};
  EXPECT_TRUE(form->MemberPages[0]->PayRateEdit->isEnabled());
  for (const auto& s : steps) {
    form->MemberPages[0]->OrderedButton->click();
    EXPECT_EQ(form->MemberPages[0]->OrderedButton->text(), s.caption);
    EXPECT_EQ(form->MemberPages[0]->PayRateEdit->isEnabled(), s.payRate) << s.caption.toStdString();
    EXPECT_EQ(form->MemberPages[0]->MemberViews->currentWidget()->isAncestorOf(
                  form->MemberPages[0]->SortedGrid),
              s.sortedShown);
  }
}

}  // namespace
}  // namespace quarnel
