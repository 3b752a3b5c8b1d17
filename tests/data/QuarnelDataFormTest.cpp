// The mine-data module's rules on a small database built in code.
#include "data/QuarnelDataForm.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "data/AppState.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// Fixture shared by every test here: a temporary project database, the module under test built on
// it, and helpers that read and write rows straight through SQL, so expectations never depend on
// the datasets being checked.
class QuarnelDataFormTest : public ::testing::Test {
 protected:
  // Closes the module before the members are destroyed, also when a test has already closed it
  // itself.
  void TearDown() override { form.close(); }

  SqlConnection& sql() { return tdb.db.connection(); }

  // Writes a row through the SQL connection rather than through the module's datasets, and returns
  // the new row's key as insertRow gives it.
  qint64 insert(const QString& table, const QVariantMap& values) {
    return insertRow(sql(), table, values);
  }
  // Counts rows of a table that match a WHERE clause; the table name is quoted, the clause is
  // pasted in as text and only params are bound, so callers write the clause themselves and use "1
  // = 1" to count every row.
  int count(const QString& table, const QString& where, const QVariantList& params = {}) {
    return sql()
        .scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(quoteIdent(table), where),
                params)
        .toInt();
  }
  QVariant value(const QString& sqlText, const QVariantList& params = {}) {
    return sql().scalar(sqlText, params);
  }
  double mineData(qint64 section, const QString& field) {
    return value(QStringLiteral("SELECT %1 FROM MineData WHERE MineDataMMID = ?").arg(field),
                 {section})
        .toDouble();
  }

  // Adds a mine model row with only its name set and returns its MMID.
  qint64 model(const QString& name) { return insert("MineModel", {{"ModelName", name}}); }
  // Adds a section of a model as a MineDataMM row plus one MineData row of assumptions keyed by
  // the new MineDataMMID, and returns that key; assumptions presets any MineData columns.
  qint64 section(qint64 mmid, int type, const QVariantMap& assumptions = {}) {
    const qint64 id = insert("MineDataMM", {{"MMID", mmid}, {"MineTypeID", type}});
    QVariantMap row = assumptions;
    // The key is set after copying the map, so an assumptions entry can never point the row at
    // another section.
    row["MineDataMMID"] = id;
    insert("MineData", row);
    return id;
  }

  // Opens the module on the model and puts the main window's first activation behind us.
  void openOn(qint64 mmid) {
    // open() must come first; the finder then moves MMT and the section cursor onto the model.
    form.open();
    // The cast narrows the 64-bit key to the finder's int parameter; the keys in these tests are
    // small.
    ASSERT_TRUE(form.FindMineModel(static_cast<int>(mmid)));
  }

  // The display notices raised, by name.
  std::vector<QString> shownHooks;
  // Holds the attachments made by recordHooks, so the attachment objects outlive each call.
  std::vector<Attachment> recording;
  using Notice = Notification<> MineDataNotices::*;
  // Attaches a callback to each named notification of form.notices that appends the given name to
  // shownHooks, so a test can check which notices fired and in what order.
  void recordHooks(std::initializer_list<std::pair<Notice, const char*>> notices) {
    for (const auto& [notice, name] : notices)
      recording.push_back((form.notices.*notice).attach([this, name = name] {
        shownHooks.push_back(QString::fromLatin1(name));
      }));
  }

  // Members are built in declaration order and destroyed in reverse: the globals scope, then the
  // temporary database, then the form that takes tdb.db, so the form never outlives its database.
  test::GlobalsScope globals;
  test::TempProjectDatabase tdb;
  TQuarnelDataForm form{tdb.db};
};

// The grids of the mine-model window head their columns with the schema's labels, stored and
// lookup fields alike, also after the database was closed and opened again.
TEST_F(QuarnelDataFormTest, FieldsCarryTheSchemasLabels) {
  // One expected heading: the dataset holding the field, the field name and the display label the
  // schema gives it.
  struct Case {
    Dataset* ds;
    const char* field;
    const char* label;
  };
  const Case cases[] = {
      {&form.MMT, "ModelName", "Model Name"},
      {&form.MMT, "MMID", "Mine Model ID"},
      {&form.MineDataTT, "PropInsurance", "Property Insurance"},
      {&form.SEmLOGrpT, "SEmployeeName", "Employee Type"},
      {&form.SEmLOGrpT, "Shift4", "# Employee/Shift 4"},
      {&form.PEmLOGrpT, "PEmployeeID1", "Employee ID"},
      {&form.PEmLOGrpT, "Shift1", "# Employees Shift 1"},
      {&form.PEmLOGrpQ, "HoursPerShift", "Hours Per Shift"},
      {&form.EquipGLOT, "EquipGrpName", "Group Heading"},
  };
  openOn(model("Labelled"));
  // Round 0 checks the labels after the first open, round 1 after close() and open(), so labels
  // lost on close fail round 1.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      // A dataset that is not active after open() is opened by hand, so fieldByName has fields to
      // return.
      if (!c.ds->active()) c.ds->open();
      EXPECT_EQ(c.ds->fieldByName(QString::fromLatin1(c.field)).displayLabel(),
                QString::fromLatin1(c.label))
          << c.ds->name().toStdString() << "." << c.field << " round " << round;
    }
    form.close();
    form.open();
  }
}

// --- cost-indexed and calculated fields of the lookup tables ------------------------------------

TEST_F(QuarnelDataFormTest, CostIndexedFieldsFollowTheirCategoryOrKeepTheBase) {
  // Each case names a dataset with a cost-indexed field, the table and key that find its row, the
  // base column, the cost-indexed field and the CalculatedCCI category indexing it; extra presets
  // columns the category depends on, such as Facilities, which picks category 17 instead of 3 for
  // the same UnitCost.
  struct Case {
    const char* name;
    Table TQuarnelDataForm::*dataset;
    const char* table;
    const char* key;
    const char* base;
    const char* cis;
    int category;
    QVariantMap extra;
  };
  const Case cases[] = {
      {"wage grade", &TQuarnelDataForm::WagesT, "Wages", "WagesID", "Rate", "CISRate", 18, {}},
      {"wage grade view",
       &TQuarnelDataForm::WagesDB,
       "Wages",
       "WagesID",
       "Rate",
       "CISRate",
       18,
       {}},
      {"salaried",
       &TQuarnelDataForm::SEmployeeT,
       "SalariedEmp",
       "SEmployeeID",
       "Rate",
       "CISRate",
       2,
       {}},
      {"equipment",
       &TQuarnelDataForm::EquipT,
       "Equipment",
       "EquipID",
       "UnitCost",
       "CISUnitCost",
       3,
       {{"Facilities", false}}},
      {"facilities",
       &TQuarnelDataForm::EquipT,
       "Equipment",
       "EquipID",
       "UnitCost",
       "CISUnitCost",
       17,
       {{"Facilities", true}}},
      {"fuel and lube",
       &TQuarnelDataForm::EquipT,
       "Equipment",
       "EquipID",
       "FandL",
       "CISFandL",
       7,
       {}},
      {"repair",
       &TQuarnelDataForm::EquipmentDB,
       "Equipment",
       "EquipID",
       "RandM",
       "CISRandM",
       16,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVariantMap row = c.extra;
    row[c.base] = 200.0;
    const qint64 id = insert(c.table, row);
    // Every other category moves too, so a wrong category shows.
    sql().execute(
        "UPDATE CalculatedCCI SET CalculatedPPI = CASE WHEN CCIID = ? THEN 12.5 ELSE 50 END",
        {c.category});
    // The module is opened only after the row and the index are in place, so its datasets read
    // both on open.
    form.open();
    // The member pointer picks which of the module's tables this case checks.
    Table& ds = form.*(c.dataset);
    ASSERT_TRUE(ds.locate(c.key, {id}));
    // With base 200 and the category's CalculatedPPI at 12.5 the indexed value is 200 × (1 + 12.5
    // / 100) = 225; any other category's 50 would give 300 instead.
    EXPECT_DOUBLE_EQ(ds[c.cis].asFloat(), 225.0);

    // A NULL index leaves the field at its base value; refreshing CalculatedCCILUT alone must be
    // enough for the dataset's calculated field to follow.
    sql().execute("UPDATE CalculatedCCI SET CalculatedPPI = NULL WHERE CCIID = ?", {c.category});
    form.CalculatedCCILUT.refresh();
    EXPECT_DOUBLE_EQ(ds[c.cis].asFloat(), 200.0);

    // A missing category row falls back to the base value as well.
    sql().execute("DELETE FROM CalculatedCCI WHERE CCIID = ?", {c.category});
    form.CalculatedCCILUT.refresh();
    EXPECT_DOUBLE_EQ(ds[c.cis].asFloat(), 200.0);
    form.close();
    // Restores categories 1 to 19 at a PPI of 0 for the next case, whose UPDATE only changes rows
    // that already exist.
    sql().execute("DELETE FROM CalculatedCCI");
    for (int cat = 1; cat <= 19; ++cat)
      insert("CalculatedCCI", {{"CCIID", cat}, {"CalculatedPPI", 0.0}});
  }
}

// A PPI posted through CalculatedCCIT must reach WagesT's cost-indexed rate with no refresh by the
// test: category 18 at 12.5 turns the base 200 into 225.
TEST_F(QuarnelDataFormTest, CategoryEditedInTheCostIndexingShowsInTheLookupLists) {
  const qint64 wage = insert("Wages", {{"Rate", 200.0}});
  form.open();
  ASSERT_TRUE(form.WagesT.locate("WagesID", {wage}));
  EXPECT_DOUBLE_EQ(form.WagesT["CISRate"].asFloat(), 200.0);
  ASSERT_TRUE(form.CalculatedCCIT.locate("CCIID", {18}));
  form.CalculatedCCIT.edit();
  form.CalculatedCCIT["CalculatedPPI"].setAsFloat(12.5);
  form.CalculatedCCIT.post();
  EXPECT_DOUBLE_EQ(form.WagesT["CISRate"].asFloat(), 225.0);
}

TEST_F(QuarnelDataFormTest, HaulCostIsDistanceTimesVariableCostPlusFixedCost) {
  const qint64 id =
      insert("HaulCost", {{"Distance", 12.0}, {"VarCost", 0.15}, {"FixedCost", 1.20}});
  form.open();
  // The table and the view over HaulCost must compute the same calculated field.
  for (Table* ds : {&form.HaulCostT, &form.HaulCostDB}) {
    SCOPED_TRACE(ds->name().toStdString());
    ASSERT_TRUE(ds->locate("HaulID", {id}));
    // 12 × 0.15 + 1.20 = 3.00; EXPECT_NEAR allows for the binary rounding of 0.15 and 1.20.
    EXPECT_NEAR((*ds)["HaulCost"].asFloat(), 3.00, 1e-9);
  }
}

TEST_F(QuarnelDataFormTest, TaxZoneShowsItsMineralValuations) {
  const qint64 id = insert("Taxes", {{"StateMineral", 50.0},
                                     {"MineralPer100", 2.0},
                                     {"Value2Years", 1000.0},
                                     {"ValueIn2Years", 400.0}});
  form.open();
  // FindTaxTable moves TaxesT onto the zone before its calculated fields are read.
  ASSERT_TRUE(form.FindTaxTable(static_cast<int>(id)));
  // The expected values match value × StateMineral / 100 × MineralPer100 / 100: 400 × 0.5 × 0.02 =
  // 4 for the unmined value and 1000 × 0.5 × 0.02 = 10 for the mined one.
  EXPECT_DOUBLE_EQ(form.TaxesT["RealUnmined"].asFloat(), 4.0);
  EXPECT_DOUBLE_EQ(form.TaxesT["RealMined"].asFloat(), 10.0);
}

// --- crew and equipment group costs -------------------------------------------------------------

class GroupCostTest : public QuarnelDataFormTest {
 protected:
  // Builds the region-2 setup of the group-cost tests: a wage grade of 20 an hour used by an
  // hourly category, a salaried category at 52000 a year, one equipment item at 100000, and a
  // model with one type-1 section holding one hourly, one salaried and one equipment group of one
  // member or line each.
  void SetUp() override {
    QuarnelDataFormTest::SetUp();
    wage = insert("Wages", {{"RegionID", 2}, {"Rate", 20.0}});
    hourly = insert("ProductionEmp", {{"RegionID", 2}, {"WagesID", wage}});
    salaried = insert("SalariedEmp", {{"RegionID", 2}, {"Rate", 52000.0}});
    equipment = insert("Equipment", {{"RegionID", 2},
                                     {"UnitCost", 100000.0},
                                     {"UsableLife", 5.0},
                                     {"RandM", 10.0},
                                     {"FandL", 5.0}});
    mm = model("Crew model");
    sec = section(mm, 1, {{"DWYP", 250.0}, {"DWYA", 300.0}});
    const qint64 pg = insert("PEmployLO", {{"MIneDataMMID", sec}, {"PEmployLOName", "Face"}});
    // Shifts of 2, 1, 1 and 0 at 8 hours give the 32 hours worked the tests expect.
    insert("PEmployLOGrp", {{"PEmployLOID", pg},
                            {"PEmployeeID", hourly},
                            {"Shift1", 2},
                            {"Shift2", 1},
                            {"Shift3", 1},
                            {"Shift4", 0},
                            {"HoursPerShift", 8.0},
                            {"SortingCode", 0}});
    const qint64 sg = insert("SEmployLO", {{"MineDataMMID", sec}});
    // Shifts of 1, 1, 0 and 1 make three salaried staff, hence the yearly salary of 3 × 52000.
    insert("SEmployLOGrp", {{"SEmployLOID", sg},
                            {"SEmployeeID", salaried},
                            {"Shift1", 1},
                            {"Shift2", 1},
                            {"Shift3", 0},
                            {"Shift4", 1}});
    const qint64 eg = insert("EquipGLO", {{"MineDataMMID", sec}});
    // Units per shift are 2, 2, 1 and 3; the fourth shift's 3 units go in the Shfit4 column, the
    // name the table uses.
    insert("EquipmentLO", {{"EquipGrpID", eg},
                           {"EquipID", equipment},
                           {"EquipUseID", 1},
                           {"Shift1", 2.0},
                           {"Shift2", 2.0},
                           {"Shift3", 1.0},
                           {"Shfit4", 3.0},
                           {"HoursPerShift", 8.0}});
  }
  // Marks the main window's first activation as done and invalidates the calculated fields, so the
  // next read recomputes them with the flag set.
  void activate() {
    appState().firstActivationDone = true;
    Dataset::invalidateCalculatedFields();
  }
  // Keys of the rows built in SetUp; zero until it runs.
  qint64 wage = 0, hourly = 0, salaried = 0, equipment = 0, mm = 0, sec = 0;
};

// Group cost fields read as NULL while the first activation is pending and get values once
// activate() runs, on the query datasets only.
TEST_F(GroupCostTest, GroupCostsStayEmptyUntilTheMainWindowWasActivated) {
  openOn(mm);
  // One hourly member in the group, so the record checked is the one SetUp made.
  ASSERT_EQ(form.PEmLOGrpQ.recordCount(), 1);
  EXPECT_TRUE(form.PEmLOGrpQ["AdShift1"].isNull());
  EXPECT_TRUE(form.SEmLOGrpQ["TSalaryYear"].isNull());
  EXPECT_TRUE(form.EquipLOQ["NumUnits"].isNull());
  activate();
  EXPECT_FALSE(form.PEmLOGrpQ["AdShift1"].isNull());
  // The member tables declare the fields but never fill them.
  EXPECT_TRUE(form.PEmLOGrpT["AdShift1"].isNull());
}

TEST_F(GroupCostTest, HourlyMemberGetsAdjustedShiftRatesFromItsCostIndexedGrade) {
  // Each case sets the index of category 18 (the wage-rate category of the cost-index cases),
  // optionally filters the hourly and wage lists by region, and gives the rates expected for
  // shifts 1 to 3.
  struct Case {
    const char* name;
    double hourlyPpi;
    bool regionFiltersOn;
    double adShift1, adShift2, adShift3;
  } const cases[] = {
      {"base rate", 0, false, 20.94, 21.24, 21.34},
      // Rate 22: 23.03125 to the cent.
      {"indexed rate", 10, false, 23.03, 23.33, 23.43},
      // The member's category and grade are in region 2 while region 3 is chosen.
      {"filtered lists", 0, true, 20.94, 21.24, 21.34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql().execute("UPDATE CalculatedCCI SET CalculatedPPI = ? WHERE CCIID = 18", {c.hourlyPpi});
    // Region 3 is chosen while every setup row is in region 2; it only matters once the lists are
    // filtered.
    appState().hourlyEmployeeRegion = 3;
    appState().wagesRegion = 3;
    openOn(mm);
    // With filtering on, the chosen region 3 hides the member's category and grade; the costs must
    // still come out as in the unfiltered case.
    for (Table* t : {&form.PEmployeeT, &form.WagesT}) t->setFiltered(c.regionFiltersOn);
    if (c.regionFiltersOn) {
      // Confirms the filter really hides the category before the costs are checked.
      ASSERT_FALSE(form.PEmployeeT.locate("PEmployeeID", {hourly}));
    }
    activate();
    // In every case shifts 2 and 3 sit 0.30 and 0.40 above shift 1, and shift 4 is paid like shift
    // 1.
    EXPECT_DOUBLE_EQ(form.PEmLOGrpQ["AdShift1"].asFloat(), c.adShift1);
    EXPECT_DOUBLE_EQ(form.PEmLOGrpQ["AdShift2"].asFloat(), c.adShift2);
    EXPECT_DOUBLE_EQ(form.PEmLOGrpQ["AdShift3"].asFloat(), c.adShift3);
    EXPECT_DOUBLE_EQ(form.PEmLOGrpQ["AdShift4"].asFloat(), c.adShift1);
    // Two workers on shift 1 and one each on shifts 2 and 3, each for 8 hours.
    EXPECT_NEAR(form.PEmLOGrpQ["PayrollDay"].asFloat(),
                (2 * c.adShift1 + c.adShift2 + c.adShift3) * 8, 1e-9);
    EXPECT_DOUBLE_EQ(form.PEmLOGrpQ["HoursWorked"].asFloat(), 32);
    form.close();
    // Each case reopens the module and clears the flag again, so the next case also starts before
    // the first activation.
    appState().firstActivationDone = false;
  }
}

TEST_F(GroupCostTest, SalariedMemberCostsItsCategorysBaseYearlyRate) {
  // Category 2 indexes salaried rates in the cost-index cases; at 10 here the member's Rate must
  // still read the base 52000, so group costs use the unindexed yearly rate.
  sql().execute("UPDATE CalculatedCCI SET CalculatedPPI = 10 WHERE CCIID = 2");
  openOn(mm);
  activate();
  EXPECT_DOUBLE_EQ(form.SEmLOGrpQ["Rate"].asFloat(), 52000);
  EXPECT_DOUBLE_EQ(form.SEmLOGrpQ["TSalaryYear"].asFloat(), 3 * 52000);
  // 24 matches the three staff times eight hours.
  EXPECT_DOUBLE_EQ(form.SEmLOGrpQ["SHoursWorked"].asFloat(), 24);
}

TEST_F(GroupCostTest, ProductionEquipmentLineWithYearlyAndCashCost) {
  // Under Yearly Cost the term is 30000 and straight-line depreciation 300000 / 5 = 60000, giving
  // a daily depreciation of 40 × 100000 / 30000 ≈ 133.33; under Cash Cost all three are 0.
  struct Case {
    const char* costType;
    double depTermCal, aStrLineDep, tDepDay;
  } const cases[] = {
      {"Yearly Cost", 30000, 60000, 40 * 100000.0 / 30000},
      {"Cash Cost", 0, 0, 0},
  };
  openOn(mm);
  activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.costType);
    appState().costType = QString::fromLatin1(c.costType);
    // The cost type is a global, so calculated fields are invalidated after each change for the
    // same open query to pick it up.
    Dataset::invalidateCalculatedFields();
    Query& q = form.EquipLOQ;
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_DOUBLE_EQ(q["NumUnits"].asFloat(), 3);  // the fourth shift's units
    EXPECT_DOUBLE_EQ(q["TotalHrsDay"].asFloat(), 72);
    EXPECT_NEAR(q["DepTermCal"].asFloat(), c.depTermCal, 1e-6);
    EXPECT_NEAR(q["AStrLineDep"].asFloat(), c.aStrLineDep, 1e-6);
    EXPECT_NEAR(q["TDepDay"].asFloat(), c.tDepDay, 1e-6);
    EXPECT_DOUBLE_EQ(q["DevelAmort"].asFloat(), 0);
    EXPECT_NEAR(q["UseLife"].asFloat(), 5, 1e-9);
    // Three units at a unit cost of 100000.
    EXPECT_DOUBLE_EQ(q["TotalEquipCost"].asFloat(), 300000);
    EXPECT_DOUBLE_EQ(q["TRMDay"].asFloat(), 400);  // cost-indexed RandM x 5 units x 8 hours
    // With FandL at 5 the same units and hours give 5 × 5 × 8 = 200.
    EXPECT_DOUBLE_EQ(q["TFLDay"].asFloat(), 200);
  }
}

// --- mine-type rule, stripping ratio and mine-wide values ---------------------------------------

TEST_F(QuarnelDataFormTest, PostingASectionClearsTheFieldsItsMineTypeDoesNotUse) {
  // Cleared fields of the model's first section, in the order
  // HoistCostHour TruckRent StripRatio ExplosivesOver OSpreadShift AutoRent.
  struct Case {
    int type;
    const char* cleared;
  } const cases[] = {
      {0, "...XXX"},  {1, "X..XXX"},  {2, "X..XX."},  {3, "X..XXX"}, {4, "X....."},
      {5, ".XXXXX"},  {6, ".XXXXX"},  {7, "X..XXX"},  {8, ".XXXXX"}, {9, ".XXXXX"},
      {10, ".XXXXX"}, {11, "...XXX"}, {12, ".XXXXX"},
  };
  const char* const fields[] = {"HoistCostHour",  "TruckRent",    "StripRatio",
                                "ExplosivesOver", "OSpreadShift", "AutoRent"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const qint64 mm = model(QStringLiteral("Type %1").arg(c.type));
    // Every listed field starts at 7.0, so a cleared field reads 0.0 and a kept one 7.0; DWYP at
    // 250 is a control value no mine type may touch.
    QVariantMap assumptions{{"DWYP", 250.0}};
    for (const char* f : fields) assumptions[f] = 7.0;
    const qint64 first = section(mm, 1, assumptions);
    openOn(mm);
    // A later section is posted; the rule works on the first one all the same.
    form.MineDataMMT.append();
    form.MineDataMMT["MineTypeID"].setAsInteger(c.type);
    form.MineDataMMT.post();
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(mineData(first, fields[i]), c.cleared[i] == 'X' ? 0.0 : 7.0) << fields[i];
    EXPECT_EQ(mineData(first, "DWYP"), 250.0);
    // The model still has one MineData row after the post, so the appended section brings no
    // assumptions row with it.
    EXPECT_EQ(count("MineData",
                    "MineDataMMID IN (SELECT MineDataMMID FROM MineDataMM WHERE MMID = ?)", {mm}),
              1);
    // Closing between cases lets openOn start the next model from a fresh open.
    form.close();
  }
}

TEST_F(QuarnelDataFormTest, StrippingRatioOfAThreeSectionModel) {
  const qint64 mm = model("TSD");
  // Types 9, 10 and 12 with overburden and coal spreads of 100/20, 300/30 and 50/25; every ratio
  // starts at -1, so an untouched section keeps -1.
  const qint64 s1 =
      section(mm, 9, {{"OSpreadShift", 100.0}, {"PSpreadShift", 20.0}, {"StripRatio", -1.0}});
  const qint64 s2 =
      section(mm, 10, {{"OSpreadShift", 300.0}, {"PSpreadShift", 30.0}, {"StripRatio", -1.0}});
  const qint64 s3 =
      section(mm, 12, {{"OSpreadShift", 50.0}, {"PSpreadShift", 25.0}, {"StripRatio", -1.0}});
  openOn(mm);
  // Moves the section cursor to record n and posts an edit to that section's assumptions through
  // MineDataTT, which follows the section cursor.
  const auto postAssumptions = [&](int sectionNo) {
    form.MineDataMMT.setRecNo(sectionNo);
    form.MineDataTT.edit();
    form.MineDataTT["AveInSeamC"].setAsFloat(40 + sectionNo);
    form.MineDataTT.post();
  };

  // The first section gets the ratio of the first two sections' overburden and coal.
  postAssumptions(1);
  // (100 + 300) overburden over (20 + 30) coal of sections 1 and 2 gives 400 / 50 = 8.
  EXPECT_DOUBLE_EQ(mineData(s1, "StripRatio"), 400.0 / 50.0);
  EXPECT_DOUBLE_EQ(form.MineDataTT["StripRatio"].asFloat(), 8.0);  // the cursor shows it
  EXPECT_EQ(mineData(s2, "StripRatio"), -1.0);
  EXPECT_EQ(mineData(s3, "StripRatio"), -1.0);

  // The second section's post rates the last section on its own values.
  postAssumptions(2);
  // Section 3 alone: 50 / 25 = 2; section 2 itself is not rated.
  EXPECT_DOUBLE_EQ(mineData(s3, "StripRatio"), 2.0);
  EXPECT_EQ(mineData(s2, "StripRatio"), -1.0);

  sql().execute("UPDATE MineData SET StripRatio = -1");
  postAssumptions(3);
  // With every ratio reset to -1, posting the third section changes none of them.
  for (qint64 s : {s1, s2, s3}) EXPECT_EQ(mineData(s, "StripRatio"), -1.0);

  // A cancelled edit recomputes as well.
  form.MineDataMMT.first();
  form.MineDataTT.edit();
  form.MineDataTT["OSpreadShift"].setAsFloat(999);
  form.MineDataTT.cancel();
  // The cancelled edit leaves the stored 100 and 20, so section 1 is rated 8 again over the -1 set
  // before.
  EXPECT_DOUBLE_EQ(mineData(s1, "StripRatio"), 8.0);
}

// One-section models: types 4 and 9 rate O1 / P1, a zero coal spread gives 0 rather than a
// division error, and types 1 and 6 leave the ratio at -1.
TEST_F(QuarnelDataFormTest, StrippingRatioOfOneSectionModels) {
  struct Case {
    int type;
    double o, p, expected;
  } const cases[] = {
      {4, 90, 30, 3}, {4, 90, 0, 0},   {9, 90, 30, 3},  // no second section: O1 / P1
      {9, 0, 0, 0},   {1, 90, 30, -1}, {6, 90, 30, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const qint64 mm = model("One");
    const qint64 s =
        section(mm, c.type, {{"OSpreadShift", c.o}, {"PSpreadShift", c.p}, {"StripRatio", -1.0}});
    openOn(mm);
    form.MineDataTT.edit();
    form.MineDataTT["AveInSeamC"].setAsFloat(40);
    form.MineDataTT.post();
    EXPECT_DOUBLE_EQ(mineData(s, "StripRatio"), c.expected);
    form.close();
  }
}

// Posting the first section copies its tax zone, haul table, FHP, AveInSeamC and DWWP into every
// later section; DWYP and DWYA are copied in the type-6 case only, and PSpreadShift never.
TEST_F(QuarnelDataFormTest, FirstSectionSharesMineWideValuesWithTheOthers) {
  struct Case {
    int first;
    std::vector<int> others;
    bool daysPerYearShared;
  } const cases[] = {{6, {8}, true}, {9, {10, 12}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const qint64 mm = model("Shared");
    section(mm, c.first);
    std::vector<qint64> later;
    for (int t : c.others)
      later.push_back(section(mm, t, {{"DWYP", 1.0}, {"DWYA", 1.0}, {"FHP", 1.0}}));
    openOn(mm);
    form.MineDataTT.edit();
    form.MineDataTT["TaxID"].setAsInteger(5);
    form.MineDataTT["HaulID"].setAsInteger(6);
    form.MineDataTT["FHP"].setAsFloat(1.5);
    form.MineDataTT["AveInSeamC"].setAsFloat(48);
    form.MineDataTT["DWWP"].setAsFloat(240);
    form.MineDataTT["DWYP"].setAsFloat(250);
    form.MineDataTT["DWYA"].setAsFloat(300);
    form.MineDataTT["PSpreadShift"].setAsFloat(1000);  // per section, never shared
    form.MineDataTT.post();
    for (qint64 s : later) {
      EXPECT_EQ(mineData(s, "TaxID"), 5.0);
      EXPECT_EQ(mineData(s, "HaulID"), 6.0);
      EXPECT_EQ(mineData(s, "FHP"), 1.5);
      EXPECT_EQ(mineData(s, "AveInSeamC"), 48.0);
      EXPECT_EQ(mineData(s, "DWWP"), 240.0);
      EXPECT_EQ(mineData(s, "DWYP"), c.daysPerYearShared ? 250.0 : 1.0);
      EXPECT_EQ(mineData(s, "DWYA"), c.daysPerYearShared ? 300.0 : 1.0);
      // 0.0 means the 1000 was not copied; the later sections never set that column.
      EXPECT_EQ(mineData(s, "PSpreadShift"), 0.0);
    }
    form.close();
  }
}

// --- mine models: first section, names in the import schemas, cascades --------------------------

TEST_F(QuarnelDataFormTest, NewModelStartsWithOneSectionAndItsAssumptions) {
  // Posting a new model through MMT must create exactly one section with one assumptions row and
  // move the section and assumption cursors onto it.
  form.open();
  form.MMT.append();
  form.MMT["ModelName"].setAsString("Fresh");
  form.MMT.post();
  // The key is read back from the posted record, so it must already be assigned by the database.
  const qint64 mm = form.MMT["MMID"].asInteger();
  ASSERT_EQ(count("MineDataMM", "MMID = ?", {mm}), 1);
  const qint64 sec = value("SELECT MineDataMMID FROM MineDataMM WHERE MMID = ?", {mm}).toLongLong();
  EXPECT_EQ(form.MineDataMMT["MineDataMMID"].asInteger(), sec);
  EXPECT_EQ(count("MineData", "MineDataMMID = ?", {sec}), 1);
  EXPECT_EQ(form.MineDataTT.recordCount(), 1);

  // Editing the model later adds nothing.
  form.MMT.edit();
  form.MMT["ModelName"].setAsString("Renamed");
  form.MMT.post();
  EXPECT_EQ(count("MineDataMM", "MMID = ?", {mm}), 1);
}

// Fixture with one SchemaAdvanced row of schema S1 for each item kind (tax table, haul cost, mine
// model), keyed by kind in advanced.
class SchemaItemsTest : public QuarnelDataFormTest {
 protected:
  void SetUp() override {
    QuarnelDataFormTest::SetUp();
    for (const char* kind : {"Tax Table", "Haul Cost", "Mine Model"})
      advanced[kind] = insert("SchemaAdvanced", {{"SchemaName", "S1"}, {"AdvnacedType", kind}});
  }
  // Adds a schema item of the given kind that points at row typeId of its table, with the given
  // name, and returns the item's key.
  qint64 item(const char* kind, qint64 typeId, const QString& name) {
    return insert("SchemaAdLayout",
                  {{"AdvancedID", advanced[kind]}, {"TypeID", typeId}, {"Name", name}});
  }
  // Reads an item's name by its key column AdvancedTypeID.
  QString itemName(qint64 id) {
    return value("SELECT Name FROM SchemaAdLayout WHERE AdvancedTypeID = ?", {id}).toString();
  }
  std::map<QString, qint64> advanced;
};

TEST_F(SchemaItemsTest, RenamingALookupRowOrModelRenamesOnlyItsOwnItems) {
  // Each kind with the dataset, table, key and name column whose rename must reach the schema
  // items.
  struct Case {
    const char* kind;
    Table TQuarnelDataForm::*dataset;
    const char* table;
    const char* key;
    const char* nameField;
  } const cases[] = {
      {"Tax Table", &TQuarnelDataForm::TaxesT, "Taxes", "TaxID", "TaxName"},
      {"Haul Cost", &TQuarnelDataForm::HaulCostT, "HaulCost", "HaulID", "HaulName"},
      {"Mine Model", &TQuarnelDataForm::MMT, "MineModel", "MMID", "ModelName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Items are cleared for each case, so names come only from this case.
    sql().execute("DELETE FROM SchemaAdLayout");
    const qint64 id = insert(c.table, {{c.nameField, "Old"}});
    const qint64 own = item(c.kind, id, "Old");
    // Same kind but a different key; it must keep its name.
    const qint64 otherKey = item(c.kind, id + 100, "Other");
    std::vector<qint64> otherKind;
    // Items of the two other kinds point at the same key and must also keep the old name.
    for (const char* k : {"Tax Table", "Haul Cost", "Mine Model"})
      if (QString::fromLatin1(k) != QString::fromLatin1(c.kind))
        otherKind.push_back(item(k, id, "Old"));
    form.open();
    // A window's own filter on the schema items survives the rename.
    form.AST.setFilter("SchemaName = 'S1'");
    form.AST.setFiltered(true);
    form.AST.open();
    Table& ds = form.*(c.dataset);
    ASSERT_TRUE(ds.locate(c.key, {id}));
    ds.edit();
    // A name with single quotes checks that the new name reaches the items intact, apostrophes
    // included.
    ds[c.nameField].setAsString("O'Brien's");
    ds.post();
    EXPECT_EQ(itemName(own), "O'Brien's");
    EXPECT_EQ(itemName(otherKey), "Other");
    for (qint64 o : otherKind) EXPECT_EQ(itemName(o), "Old");
    // The rename leaves the schema window's AST open with its own filter, and leaves ASLayoutT
    // closed.
    EXPECT_TRUE(form.AST.active());
    EXPECT_TRUE(form.AST.filtered());
    EXPECT_EQ(form.AST.filter(), "SchemaName = 'S1'");
    EXPECT_FALSE(form.ASLayoutT.active());
    form.close();
  }
}

// Deleting a tax zone or haul table removes only its own items: an item of the same kind on the
// next key and a mine-model item on the same key stay, two rows in all.
TEST_F(SchemaItemsTest, DeletingATaxZoneOrHaulTableDeletesItsItems) {
  struct Case {
    const char* kind;
    Table TQuarnelDataForm::*dataset;
    const char* table;
    const char* key;
  } const cases[] = {
      {"Tax Table", &TQuarnelDataForm::TaxesT, "Taxes", "TaxID"},
      {"Haul Cost", &TQuarnelDataForm::HaulCostT, "HaulCost", "HaulID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    sql().execute("DELETE FROM SchemaAdLayout");
    // An empty map leaves every column at its default; only the key is needed.
    const qint64 id = insert(c.table, {});
    item(c.kind, id, "Gone");
    const qint64 keep = item(c.kind, id + 1, "Kept");
    const qint64 keepOtherKind = item("Mine Model", id, "Kept");
    form.open();
    ASSERT_TRUE((form.*(c.dataset)).locate(c.key, {id}));
    (form.*(c.dataset)).remove();
    EXPECT_EQ(count(c.table, QStringLiteral("%1 = ?").arg(c.key), {id}), 0);
    EXPECT_EQ(count("SchemaAdLayout", "1 = 1"), 2);
    EXPECT_EQ(itemName(keep), "Kept");
    EXPECT_EQ(itemName(keepOtherKind), "Kept");
    form.close();
  }
}

// Kind 3 for a rename and kind -1 for a delete are both refused with DatasetError.
TEST_F(SchemaItemsTest, UnknownItemKindIsRefused) {
  form.open();
  EXPECT_THROW(form.RenameSchemaItems(3, 1, "x"), DatasetError);
  EXPECT_THROW(form.DeleteSchemaItems(-1, 1), DatasetError);
}

// Fixture whose models fill every table beneath a mine model, so a cascade can be checked table by
// table.
class CascadeTest : public SchemaItemsTest {
 protected:
  // A model with two sections, each with an hourly, a salaried and an equipment group of two
  // members or lines, and two schema items of its own.
  qint64 fullModel(const QString& name) {
    const qint64 mm = model(name);
    // Section types 6 and 8, each with one hourly, one salaried and one equipment group.
    for (int type : {6, 8}) {
      const qint64 s = section(mm, type);
      const qint64 pg = insert("PEmployLO", {{"MIneDataMMID", s}, {"PEmployLOName", "Crew"}});
      const qint64 sg = insert("SEmployLO", {{"MineDataMMID", s}, {"SEmployLOName", "Staff"}});
      const qint64 eg = insert("EquipGLO", {{"MineDataMMID", s}, {"EquipGrpName", "Face"}});
      for (int i = 0; i < 2; ++i) {
        // Members and lines all point at row 1 of their lookup table; only their group keys matter
        // to the cascade.
        insert("PEmployLOGrp", {{"PEmployLOID", pg}, {"PEmployeeID", 1}});
        insert("SEmployLOGrp", {{"SEmployLOID", sg}, {"SEmployeeID", 1}});
        insert("EquipmentLO", {{"EquipGrpID", eg}, {"EquipID", 1}});
      }
    }
    // Two mine-model items of this model, both counted under SchemaAdLayout.
    item("Mine Model", mm, name);
    item("Mine Model", mm, name);
    return mm;
  }
  // Rows of every table beneath a model.
  std::map<QString, int> rowsBeneath(qint64 mm) {
    // Sub-select of the model's sections; every clause below has this as its only placeholder, so
    // mm is the one parameter of each count.
    const QString sections = "SELECT MineDataMMID FROM MineDataMM WHERE MMID = ?";
    return {
        {"MineModel", count("MineModel", "MMID = ?", {mm})},
        {"MineDataMM", count("MineDataMM", "MMID = ?", {mm})},
        {"MineData", count("MineData", "MineDataMMID IN (" + sections + ")", {mm})},
        {"PEmployLO", count("PEmployLO", "MIneDataMMID IN (" + sections + ")", {mm})},
        {"PEmployLOGrp",
         count("PEmployLOGrp",
               "PEmployLOID IN (SELECT PEmployLOID FROM PEmployLO WHERE MIneDataMMID IN (" +
                   sections + "))",
               {mm})},
        {"SEmployLO", count("SEmployLO", "MineDataMMID IN (" + sections + ")", {mm})},
        {"SEmployLOGrp",
         count("SEmployLOGrp",
               "SEmployLOID IN (SELECT SEmployLOID FROM SEmployLO WHERE MineDataMMID IN (" +
                   sections + "))",
               {mm})},
        {"EquipGLO", count("EquipGLO", "MineDataMMID IN (" + sections + ")", {mm})},
        {"EquipmentLO",
         count("EquipmentLO",
               "EquipGrpID IN (SELECT EquipGrpID FROM EquipGLO WHERE MineDataMMID IN (" + sections +
                   "))",
               {mm})},
        {"SchemaAdLayout",
         count("SchemaAdLayout", "TypeID = ? AND AdvancedID = ?", {mm, advanced["Mine Model"]})},
    };
  }
  // Row counts fullModel makes: one model, two sections with one MineData row and one group of
  // each kind each, two members or lines per group, and two schema items.
  const std::map<QString, int> full{{"MineModel", 1},     {"MineDataMM", 2},   {"MineData", 2},
                                    {"PEmployLO", 2},     {"PEmployLOGrp", 4}, {"SEmployLO", 2},
                                    {"SEmployLOGrp", 4},  {"EquipGLO", 2},     {"EquipmentLO", 4},
                                    {"SchemaAdLayout", 2}};
  const std::map<QString, int> none{{"MineModel", 0},     {"MineDataMM", 0},   {"MineData", 0},
                                    {"PEmployLO", 0},     {"PEmployLOGrp", 0}, {"SEmployLO", 0},
                                    {"SEmployLOGrp", 0},  {"EquipGLO", 0},     {"EquipmentLO", 0},
                                    {"SchemaAdLayout", 0}};
};

// The model is deleted while filters hide all its sections and groups; every row beneath it must
// still go, the other model must stay whole and a tax item sharing the key must survive.
TEST_F(CascadeTest, DeletingAModelLeavesNoRowBeneathItAlsoBehindFilters) {
  const qint64 doomed = fullModel("Doomed");
  const qint64 kept = fullModel("Kept");
  const qint64 taxItemWithSameKey = item("Tax Table", doomed, "Zone");
  // Only the copy-model notices are recorded: the first delete leaves one model and must raise
  // Enable alone, deleting the last must end with Disable.
  recordHooks(
      {{&MineDataNotices::EnableMakeCopyOfSelectedModel, "EnableMakeCopyOfSelectedModel"},
       {&MineDataNotices::DisableMakeCopyOfSelectedModel, "DisableMakeCopyOfSelectedModel"}});
  openOn(doomed);
  // The user sees none of the model's sections or groups.
  form.MineDataMMT.setFilter("MineTypeID = 99");
  form.MineDataMMT.setFiltered(true);
  form.PEmLOT.setFilter("PEmployLOName = 'nobody'");
  form.PEmLOT.setFiltered(true);
  ASSERT_TRUE(form.MineDataMMT.isEmpty());

  form.MMT.remove();
  EXPECT_EQ(rowsBeneath(doomed), none);
  EXPECT_EQ(rowsBeneath(kept), full);
  EXPECT_EQ(itemName(taxItemWithSameKey), "Zone");
  EXPECT_EQ(shownHooks, std::vector<QString>{"EnableMakeCopyOfSelectedModel"});

  ASSERT_TRUE(form.FindMineModel(static_cast<int>(kept)));
  form.MMT.remove();
  EXPECT_EQ(rowsBeneath(kept), none);
  EXPECT_EQ(shownHooks.back(), "DisableMakeCopyOfSelectedModel");
}

// A trigger aborts any delete on EquipmentLO; the test expects the whole cascade undone, with
// every row and both dataset counts as before.
TEST_F(CascadeTest, AFailedCascadeDeletesNothing) {
  const qint64 mm = fullModel("Stays");
  // Equipment lines are deleted after the crews: the failure comes half-way.
  sql().exec(
      "CREATE TRIGGER NoLineDelete BEFORE DELETE ON EquipmentLO "
      "BEGIN SELECT RAISE(ABORT, 'lines are locked'); END");
  openOn(mm);
  // The abort comes out of remove() as DatabaseError.
  EXPECT_THROW(form.MMT.remove(), DatabaseError);
  EXPECT_EQ(rowsBeneath(mm), full);
  EXPECT_EQ(form.MMT.recordCount(), 1);
  EXPECT_EQ(form.MineDataMMT.recordCount(), 2);
}

// Removing the second section takes its MineData row and its groups, leaving two members or lines
// of each kind; then each group of the first section goes with its members while the section's
// MineData row stays.
TEST_F(CascadeTest, DeletingASectionOrAGroupTakesWhatIsBeneathIt) {
  const qint64 mm = fullModel("Model");
  openOn(mm);
  const qint64 second = value("SELECT max(MineDataMMID) FROM MineDataMM").toLongLong();
  // Record 2 is expected to be the second section, the largest key read just above.
  form.MineDataMMT.setRecNo(2);
  form.MineDataMMT.remove();
  EXPECT_EQ(count("MineDataMM", "MineDataMMID = ?", {second}), 0);
  EXPECT_EQ(count("MineData", "MineDataMMID = ?", {second}), 0);
  EXPECT_EQ(count("PEmployLO", "MIneDataMMID = ?", {second}), 0);
  EXPECT_EQ(count("SEmployLO", "MineDataMMID = ?", {second}), 0);
  EXPECT_EQ(count("EquipGLO", "MineDataMMID = ?", {second}), 0);
  EXPECT_EQ(count("PEmployLOGrp", "1 = 1"), 2);
  EXPECT_EQ(count("SEmployLOGrp", "1 = 1"), 2);
  EXPECT_EQ(count("EquipmentLO", "1 = 1"), 2);

  struct Case {
    Table TQuarnelDataForm::*group;
    const char* members;
  } const groups[] = {{&TQuarnelDataForm::PEmLOT, "PEmployLOGrp"},
                      {&TQuarnelDataForm::SEmLOT, "SEmployLOGrp"},
                      {&TQuarnelDataForm::EquipGLOT, "EquipmentLO"}};
  // Back on the first section, whose groups now hold the only members left.
  form.MineDataMMT.first();
  for (const Case& g : groups) {
    SCOPED_TRACE(g.members);
    Table& group = form.*(g.group);
    ASSERT_EQ(group.recordCount(), 1);
    group.remove();
    EXPECT_EQ(count(g.members, "1 = 1"), 0);
    // tableName() gives the group table behind the dataset, so both levels are checked empty.
    EXPECT_EQ(count(group.tableName(), "1 = 1"), 0);
  }
  EXPECT_EQ(count("MineData", "1 = 1"), 1);
}

// --- refusals and messages -----------------------------------------------------------------------

// The edit-mode colours: each dataset raises the modes its window shows; the "None" hourly
// category is refused before its mode is shown.
TEST_F(QuarnelDataFormTest, EditModesAreShownForTheDatasetsThatShowThem) {
  // One section with one equipment group and line, plus one row in each lookup table, so every
  // dataset has a last row to edit.
  const qint64 mmid = model("M");
  const qint64 s1 = section(mmid, 1);
  const qint64 group = insert("EquipGLO", {{"MineDataMMID", s1}, {"EquipGrpName", "G"}});
  insert("EquipmentLO", {{"EquipGrpID", group}});
  for (const char* table : {"HaulCost", "Taxes", "Equipment", "SalariedEmp", "Wages"})
    insert(table, {});
  const qint64 miner = insert("ProductionEmp", {{"PEmployeeName", "Miner"}});
  openOn(mmid);
  form.EquipGLOT.first();
  QStringList shown;
  // Records each ShowEditMode notice as dataset name and mode; any mode other than Insert or Edit
  // is logged as Browse.
  const Attachment watching = form.notices.ShowEditMode.attach([&](Dataset& ds, DatasetState mode) {
    const char* text = mode == DatasetState::Insert ? "Insert"
                       : mode == DatasetState::Edit ? "Edit"
                                                    : "Browse";
    shown << ds.name() + QLatin1Char('.') + QLatin1String(text);
  });
  // Edit and cancel, then insert and cancel, on the dataset's last row.
  const auto editAndInsert = [&](Dataset& ds) {
    shown.clear();
    ds.last();
    ds.edit();
    ds.cancel();
    ds.append();
    ds.cancel();
    return shown;
  };
  // The lookup tables raise nothing on edit, but Insert on append and Browse on each cancel.
  for (Dataset* ds : std::initializer_list<Dataset*>{&form.HaulCostT, &form.TaxesT, &form.EquipT,
                                                     &form.SEmployeeT, &form.WagesT}) {
    const QString n = ds->name();
    EXPECT_EQ(editAndInsert(*ds), QStringList({n + ".Browse", n + ".Insert", n + ".Browse"}));
  }
  // The assumption and equipment-line datasets also raise Edit on edit.
  for (Dataset* ds : std::initializer_list<Dataset*>{&form.MineDataTT, &form.EquipLOT}) {
    const QString n = ds->name();
    EXPECT_EQ(editAndInsert(*ds),
              QStringList({n + ".Edit", n + ".Browse", n + ".Insert", n + ".Browse"}));
  }
  // An hourly category other than "None" edits like the other datasets.
  ASSERT_TRUE(form.PEmployeeT.locate("PEmployeeID", {miner}));
  EXPECT_EQ(editAndInsert(form.PEmployeeT),
            QStringList({"PEmployeeT.Edit", "PEmployeeT.Browse", "PEmployeeT.Insert",
                         "PEmployeeT.Browse"}));
  shown.clear();
  // Row 1 is the "None" category; its edit is refused with no mode raised, and MMT raises none
  // either, so nothing is recorded.
  ASSERT_TRUE(form.PEmployeeT.locate("PEmployeeID", {1}));
  EXPECT_THROW(form.PEmployeeT.edit(), EDenyDeleteEdit);
  form.MMT.edit();
  form.MMT.cancel();
  EXPECT_EQ(shown, QStringList());
}

// Editing hourly category 1 ("None") throws EDenyDeleteEdit and leaves the dataset in Browse
// unless ExportMarking is set; any other category edits normally.
TEST_F(QuarnelDataFormTest, NoneHourlyCategoryIsRefusedUnlessTheExportMarksRows) {
  const qint64 other = insert("ProductionEmp", {{"PEmployeeName", "Miner"}});
  struct Case {
    qint64 id;
    bool exportMarking;
    bool refused;
  } const cases[] = {{1, false, true}, {1, true, false}, {other, false, false}};
  form.open();
  for (const Case& c : cases) {
    // The trace shows the case as id × 10 plus the flag.
    SCOPED_TRACE(c.id * 10 + c.exportMarking);
    form.ExportMarking = c.exportMarking;
    ASSERT_TRUE(form.PEmployeeT.locate("PEmployeeID", {c.id}));
    if (c.refused) {
      try {
        form.PEmployeeT.edit();
        ADD_FAILURE() << "edit was not refused";
      } catch (const EDenyDeleteEdit& e) {
        EXPECT_EQ(e.message(), "Can NOT edit \"None\" Employee type!");
      }
      EXPECT_EQ(form.PEmployeeT.state(), DatasetState::Browse);
    } else {
      form.PEmployeeT.edit();
      EXPECT_EQ(form.PEmployeeT.state(), DatasetState::Edit);
      form.PEmployeeT.cancel();
    }
  }
}

// Checking both boxes shows one error prompt and stores the row with SurfaceEquipCoalLoad cleared
// and Facilities kept; a single box posts as set with no prompt.
TEST_F(QuarnelDataFormTest, EquipmentCannotBeBothCoalLoadingAndFacilities) {
  form.open();
  struct Case {
    bool coalLoad, facilities, message;
  } const cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coalLoad * 10 + c.facilities);
    // A fresh script for each case; its failures list must be empty after the post.
    ScriptedPrompt script;
    if (c.message)
      script.expect(PromptKind::Error,
                    "Can not have both Surface Equipment/Coal Loading check box\r"
                    "and Surface Supplies Facilities check box check.");
    form.EquipT.append();
    form.EquipT["SurfaceEquipCoalLoad"].setAsBoolean(c.coalLoad);
    form.EquipT["Facilities"].setAsBoolean(c.facilities);
    form.EquipT.post();
    EXPECT_TRUE(script.failures().isEmpty()) << script.failures().join("; ").toStdString();
    // Key of the row just posted, read from the cursor.
    const qint64 id = form.EquipT["EquipID"].asInteger();
    EXPECT_EQ(value("SELECT SurfaceEquipCoalLoad FROM Equipment WHERE EquipID = ?", {id}).toBool(),
              c.coalLoad && !c.facilities);
    EXPECT_EQ(value("SELECT Facilities FROM Equipment WHERE EquipID = ?", {id}).toBool(),
              c.facilities);
  }
}

// --- region filters and finding by key ---------------------------------------------------------

TEST_F(QuarnelDataFormTest, RegionFiltersOfTheLookupTables) {
  // Each lookup table gets rows in regions 2, 3 and 2 besides the one it starts with, four in all;
  // region 1 shows all four, regions 2 and 3 their own rows, and region 4 none.
  struct Table_ {
    Table TQuarnelDataForm::*dataset;
    const char* table;
    const char* key;
    int AppState::*region;
  } const tables[] = {
      {&TQuarnelDataForm::HaulCostT, "HaulCost", "HaulID", &AppState::haulCostRegion},
      {&TQuarnelDataForm::PEmployeeT, "ProductionEmp", "PEmployeeID",
       &AppState::hourlyEmployeeRegion},
      {&TQuarnelDataForm::SEmployeeT, "SalariedEmp", "SEmployeeID",
       &AppState::salariedEmployeeRegion},
      {&TQuarnelDataForm::WagesT, "Wages", "WagesID", &AppState::wagesRegion},
  };
  for (const Table_& t : tables) {
    SCOPED_TRACE(t.table);
    insert(t.table, {{"RegionID", 2}});
    insert(t.table, {{"RegionID", 3}});
    insert(t.table, {{"RegionID", 2}});
  }
  form.open();
  for (const Table_& t : tables) {
    SCOPED_TRACE(t.table);
    Table& ds = form.*(t.dataset);
    for (const auto& [region, rows] :
         std::vector<std::pair<int, int>>{{1, 4}, {2, 2}, {3, 1}, {4, 0}}) {
      appState().*(t.region) = region;
      ds.setFiltered(false);
      // Switching off and then on applies the region just set.
      ds.setFiltered(true);
      EXPECT_EQ(ds.recordCount(), rows) << "region " << region;
    }
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 4);
  }
  // The tax zones have no region filter.
  insert("Taxes", {{"RegionID", 2}});
  form.TaxesT.refresh();
  form.TaxesT.setFiltered(true);
  // Filtered, TaxesT still shows both rows: the one it starts with and the region-2 one.
  EXPECT_EQ(form.TaxesT.recordCount(), 2);
}

// Region 1 and type 0 each mean any, and when the type list is empty every row shows whatever
// region and type are chosen.
TEST_F(QuarnelDataFormTest, EquipmentFilterByRegionAndType) {
  // Rows by (region, type); the "None" row is (1, 0).
  const qint64 a = insert("Equipment", {{"RegionID", 2}, {"EquipTypeID", 1}});
  const qint64 b = insert("Equipment", {{"RegionID", 2}, {"EquipTypeID", 2}});
  const qint64 c = insert("Equipment", {{"RegionID", 3}, {"EquipTypeID", 1}});
  struct Case {
    bool listEmpty;
    int region, type;
    std::vector<qint64> shown;
  } const cases[] = {
      {true, 2, 1, {1, a, b, c}},  // no type chosen: everything
      {false, 1, 0, {1, a, b, c}}, {false, 2, 0, {a, b}}, {false, 1, 1, {a, c}},
      {false, 2, 1, {a}},          {false, 3, 2, {}},
  };
  form.open();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.region * 10 + k.type);
    appState().equipmentTypeListEmpty = k.listEmpty;
    appState().equipmentRegion = k.region;
    appState().equipmentType = k.type;
    form.EquipT.setFiltered(false);
    form.EquipT.setFiltered(true);
    std::vector<qint64> shown;
    // Walks the filtered rows in order, so the expected keys also fix the order.
    for (form.EquipT.first(); !form.EquipT.eof(); form.EquipT.next())
      shown.push_back(form.EquipT["EquipID"].asInteger());
    EXPECT_EQ(shown, k.shown);
  }
}

// A finder that misses returns false and leaves the cursor on the row it was on.
TEST_F(QuarnelDataFormTest, FindersPositionOnTheKeyOrStayPut) {
  const qint64 haul = insert("HaulCost", {{"RegionID", 2}});
  const qint64 tax = insert("Taxes", {{"TaxName", "Zone"}});
  const qint64 mm = model("Found");
  form.open();
  EXPECT_TRUE(form.FindTaxTable(static_cast<int>(tax)));
  EXPECT_EQ(form.TaxesT["TaxName"].asString(), "Zone");
  EXPECT_FALSE(form.FindTaxTable(999));
  EXPECT_EQ(form.TaxesT["TaxID"].asInteger(), tax);

  EXPECT_TRUE(form.FindMineModel(static_cast<int>(mm)));
  EXPECT_FALSE(form.FindMineModel(999));
  EXPECT_EQ(form.MMT["MMID"].asInteger(), mm);

  // Row 1 is the haul table present from the start, found while no filter is on.
  ASSERT_TRUE(form.FindHaulCostTable(1));
  // Only the rows the region filter accepts are found.
  appState().haulCostRegion = 3;
  form.HaulCostT.setFiltered(true);
  // Region 3 hides the region-2 haul row, so the finder fails.
  EXPECT_FALSE(form.FindHaulCostTable(static_cast<int>(haul)));
  appState().haulCostRegion = 2;
  form.HaulCostT.setFiltered(false);
  form.HaulCostT.setFiltered(true);
  EXPECT_TRUE(form.FindHaulCostTable(static_cast<int>(haul)));
}

// Finding another model must move to its first section, even when the previous model's last
// section was current, and end with four notices in a fixed order.
TEST_F(QuarnelDataFormTest, MovingToAnotherModelShowsItsFirstSection) {
  const qint64 one = model("One");
  const qint64 s1 = section(one, 6);
  section(one, 8);
  const qint64 two = model("Two");
  const qint64 s2 = section(two, 2);
  openOn(one);
  form.MineDataMMT.last();
  recordHooks({{&MineDataNotices::ShowMineModelInStatus, "ShowMineModelInStatus"},
               {&MineDataNotices::ClearCostFields, "ClearCostFields"},
               {&MineDataNotices::PressMiningMethodButton, "PressMiningMethodButton"},
               {&MineDataNotices::ShowEffectiveStripRatio, "ShowEffectiveStripRatio"}});
  ASSERT_TRUE(form.FindMineModel(static_cast<int>(two)));
  EXPECT_EQ(form.MineDataMMT["MineDataMMID"].asInteger(), s2);
  // Earlier notices may fire as well; only the last four are compared.
  ASSERT_GE(shownHooks.size(), 4u);
  EXPECT_EQ(std::vector<QString>(shownHooks.end() - 4, shownHooks.end()),
            (std::vector<QString>{"ShowMineModelInStatus", "ClearCostFields",
                                  "PressMiningMethodButton", "ShowEffectiveStripRatio"}));
  ASSERT_TRUE(form.FindMineModel(static_cast<int>(one)));
  EXPECT_EQ(form.MineDataMMT["MineDataMMID"].asInteger(), s1);
}

// A query's declared calculated field may shadow one of its result columns; the columns after
// it must still land in their own fields.
TEST_F(QuarnelDataFormTest, PlatformQueryWithShadowedColumnKeepsLaterColumns) {
  insert("EquipmentLO", {{"EquipGrpID", 1}, {"RMHr", 9.0}, {"Shift1", 1.0}, {"Shfit4", 3.0}});
  // A bare Query on the project database, outside the module, exercises the platform alone.
  Query q(QStringLiteral("q"), &tdb.db);
  q.setSql(QStringLiteral("SELECT * FROM EquipmentLO"));
  FieldDef rm;
  rm.name = QStringLiteral("RMHr");
  rm.type = FieldType::Float;
  rm.kind = FieldKind::Calculated;
  // The calculated RMHr is added before open, so it shares its name with a column of SELECT *;
  // Shift1, Shfit4 and EquipGrpID must still read their stored values.
  q.addField(rm);
  q.open();
  EXPECT_EQ(q["Shift1"].asFloat(), 1.0);
  EXPECT_EQ(q["Shfit4"].asFloat(), 3.0);
  EXPECT_EQ(q["EquipGrpID"].asInteger(), 1);
}

}  // namespace
}  // namespace quarnel
