/*
 * Checks TMineModelCalculation against figures worked out by hand. Each test builds its mine
 * models, crews, equipment, tax and haul tables into a temporary project database with
 * MineModelBuilder, opens the model through TQuarnelDataForm, builds a calculation on it and calls
 * Calculate, then reads its tons, crews, equipment and 37-line cost statement, or the errors
 * collected by calcErrors. The steps must come in that order: rows first, then openModel to put
 * the cursors on the model, then the calculation. The tests also follow several sections combining
 * into kMineColumn, reads kept by TModelReads across runs, the area's values written into the
 * first section and put back, the preparation-plant cost sources, the cost-indexed twins kept by
 * UpdateCISCosts, and runs replayed from recorded inputs.
 */
#include "engine/MineModelCalculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/CostIndexing.h"
#include "data/Messages.h"
#include "data/QuarnelDataForm.h"
#include "engine/CISCosts.h"
#include "engine/MineModelFixture.h"
#include "engine/SameMineModelResults.h"
#include "platform/DatabaseFolder.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

using test::Shifts;

// Results are sums of a few dozen products; allow for the rounding of their doubles.
void expectAmount(double actual, double expected, const QString& what) {
  // The tolerance is relative, with a floor of 1e-9 for small values: a line of 12,829,676.2 may
  // be off by about 0.013, and a line expected to be 0 by 1e-9.
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what.toStdString();
}

// Indexed by statement line, so entry 0 is empty and entries 1 to 37 line up with Cost(line,
// column). Each Name is compared character for character.
const char* const kLineNames[38] = {"",
                                    "Payroll",
                                    "Burden",
                                    "Fuel and Lubes",
                                    "Explosives",
                                    "Operating Supplies",
                                    "Repair Parts/Maintenance Supply",
                                    "Utilities",
                                    "All Rentals",
                                    "Professional Service",
                                    "Reclamation Provision",
                                    "General Expenses",
                                    "Hoisting Cost",
                                    "Direct Cost, Raw",
                                    "Depreciation",
                                    "Aquisiton/Depletion",
                                    "Amortization",
                                    "Overhead",
                                    "Propery Insurance",
                                    "State Sales Tax",
                                    "Real Property Tax",
                                    "Tangible Property Tax",
                                    "Total Indirect Cost",
                                    "Wash Plant Cost, Washed",
                                    "Loadout Cost, Sold",
                                    "D & I in Car, Raw",
                                    "D & I in Car, Washed",
                                    "Coal Haulage Cost, Raw",
                                    "Private, State, Acquisition",
                                    "Royalty Federal Lands",
                                    "State Mineral Tax",
                                    "Black Lung Tax",
                                    "Servance Tax",
                                    "Other Tax",
                                    "SMRCA Tax",
                                    "Total Tax",
                                    "Cost in Car, Raw",
                                    "Cost in Car, Washed"};

// The continuous-miner section: 54 in of coal and 6 in of parting at 1,800 t per acre-foot,
// 1,000 t per unit and shift, 250 days, 2 units, 2 shifts.
QVariantMap continuousMinerAssumptions(int tax, int haul) {
  // Keys are the section's assumption fields; TaxID and HaulID tie the section to the tax and haul
  // tables built beside it.
  return {{"MineableRR", 80},
          {"AveInSeamC", 54},
          {"AveInSeamP", 6},
          {"OutSeamD", 0},
          {"CoalDensity", 1800},
          {"PartDensity", 1800},
          {"PSpreadShift", 1000},
          {"OSpreadShift", 0},
          {"DWYP", 250},
          {"DWYA", 250},
          {"NumSpreadsUints", 2},
          {"ShiftsDayProduc", 2},
          {"DWWP", 250},
          {"DWWA", 5},
          {"StripRatio", 0},
          {"Explosives", 0.5},
          {"ExplosivesOver", 0},
          {"BurdenRate", 30},
          {"BurdenRateHourly", 25},
          {"OpSupplies", 100},
          {"EquipRentSY", 1000},
          {"GenUtilMonth", 5000},
          {"AutoRent", 500},
          {"TruckRent", 800},
          {"PropInsurance", 1.5},
          {"ProfessService", 0.1},
          {"GenExpenseSpread", 50},
          {"ReclamationPro", 0.2},
          {"RailLoadOutCost", 0.5},
          {"PartingRecoverWash", 30},
          {"CoalRecoverWash", 80},
          {"FHP", 10},
          {"FHP2nd", 5},
          {"FHP3rd", 5},
          {"HoistCostHour", 10},
          {"ExploreResCost", 2000000},
          {"PrepPlantCost", 2.5},
          {"AllowUserPrepPlantCost", false},
          {"UsePrepPlant", false},
          {"TaxID", tax},
          {"HaulID", haul}};
}

// The row ids the builder returned, so a test can open the model and look up the section
// afterwards.
struct Cm {
  int model = 0, section = 0, tax = 0, haul = 0;
};
// Each switch removes one part of the standard model, so the checks that stop or flag a run can be
// reached one at a time.
struct CmOptions {
  QVariantMap assumptions;  // overrides
  bool equipmentGroup = true;
  bool equipmentLine = true;
  bool salaried = true;
  bool hourlyMember = true;
  int extraSections = 0;
};

class MineModelCalculationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appState().firstActivationDone = true;  // crew and equipment costs are computed
    appState().defaultPrepPlantCostText = QStringLiteral("3.49");
  }
  // Closes the data module before the fixture's members, including the temporary database, are
  // destroyed.
  void TearDown() override { data.close(); }

  // Market price 40; underground: private royalty 8 %, black lung 4.4 % capped at 1.10 a ton,
  // reclamation fee 0.15; surface: royalties 1 % + 5 %, black lung capped at 0.55, fee 0.35.
  int standardTaxes() { return standardTaxesIn(build); }
  // Static, so tests that build into their own database get the same tax table.
  static int standardTaxesIn(test::MineModelBuilder& b) {
    return b.taxTable({{"TaxName", "County"}, {"MarketTon", 40},       {"RoyalU24", 8},
                       {"StateRoyalU", 0},    {"RoyalS36", 5},         {"StateRoyalS", 1},
                       {"Acquistion", 0},     {"FedRoyalU", 0},        {"FedRoyalS", 2},
                       {"StateMineral", 10},  {"ValueIn2Years", 2},    {"PropReal", 0.5},
                       {"PropRealPer100", 3}, {"BlackLungU", 4.4},     {"MaxBlackLungU", 1.10},
                       {"BlackLungS", 4.4},   {"MaxBlackLungS", 0.55}, {"StateServance", 1},
                       {"StateAdVel", 0.5},   {"StateFlat", 0.01},     {"CountySales", 1},
                       {"SMCRAU", 0.15},      {"SMCRAS", 0.35},        {"StateSales", 6},
                       {"PropTan", 2},        {"TangValueRate", 50}});
  }
  // 10 miles at 0.10 plus 1.00: 2.00 a ton.
  int standardHaul() { return build.haulTable(10, 0.1, 1); }

  // One continuous-miner section, washed: one hourly member (a mechanic at 20.00 an hour, two
  // on shift 1 and one on shift 4), a foreman with a company car on shifts 1 and 2, an overhead
  // manager, and one continuous miner on two 8-hour shifts.
  Cm buildContinuousMiner(const CmOptions& o = {}) { return buildContinuousMinerIn(build, o); }
  // The same model in another database.
  static Cm buildContinuousMinerIn(test::MineModelBuilder& b, const CmOptions& o) {
    Cm cm;
    cm.tax = standardTaxesIn(b);
    cm.haul = b.haulTable(10, 0.1, 1);
    b.costIndex(CostCategory::OperationalSupplies, 10);
    cm.model = b.model("CM Model");
    QVariantMap a = continuousMinerAssumptions(cm.tax, cm.haul);
    // QVariantMap::insert replaces an existing key, so each override takes the place of the
    // standard value instead of being added beside it.
    for (auto it = o.assumptions.begin(); it != o.assumptions.end(); ++it)
      a.insert(it.key(), it.value());
    cm.section = b.section(cm.model, 5, a);

    const int hourly = b.hourlyGroup(cm.section, "Face Crew", true);
    // The four counts are per shift; with 8 hours they give the 2 + 1 = 3 mechanics and the G1 and
    // G4 pays of the hand derivation.
    if (o.hourlyMember)
      b.hourlyMember(hourly, b.hourlyCategory("Miner", 20.00, true), {2, 0, 0, 1}, 8);
    if (o.salaried) {
      const int supervision = b.salariedGroup(cm.section, "Supervision", false);
      b.salariedMember(supervision, b.salariedCategory("Foreman", 60000), {1, 1, 0, 0}, true);
      const int office = b.salariedGroup(cm.section, "Office", true);
      b.salariedMember(office, b.salariedCategory("Manager", 100000), {1, 0, 0, 0}, false);
    }
    if (o.equipmentGroup) {
      const int face = b.equipmentGroup(cm.section, "Face Equipment");
      if (o.equipmentLine)
        b.equipmentLine(face, b.equipmentItem("Continuous Miner", 1000000, 10, 20, 10), 1,
                        {1, 1, 0, 0}, 8, "Tang");
    }
    // Each extra section gets a salaried group named Surplus, which lets the surplus-section test
    // count which sections' groups were deleted with them.
    for (int i = 0; i < o.extraSections; ++i) {
      const int extra = b.section(cm.model, 5, continuousMinerAssumptions(cm.tax, cm.haul));
      b.salariedGroup(extra, "Surplus", false);
    }
    return cm;
  }

  // FindMineModel leaves the data module's cursors on the model; every later read, the haul and
  // tax ids in modelRun included, comes from there.
  void openModel(int mmid) {
    data.open();
    ASSERT_TRUE(data.FindMineModel(mmid));
  }

  // The model alone, as the mine-model window runs it.
  std::unique_ptr<TMineModelCalculation> modelRun() {
    // The haul and tax ids come from the current section row, and the four zeros with the final
    // false write no area values into the section.
    const int haul = data.MineDataTT.fieldByName("HaulID").asInteger();
    const int tax = data.MineDataTT.fieldByName("TaxID").asInteger();
    auto calc = std::make_unique<TMineModelCalculation>(data, haul, tax, 0, 0, 0, 0, true, false);
    calc->Calculate();
    return calc;
  }

  // Reads straight through SQL rather than the data module, so it sees what the calculation
  // actually wrote to the table.
  QVariant stored(const char* table, const char* keyField, int key, const char* field) {
    return tdb.db.connection().scalar(
        QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?").arg(field, table, keyField),
        {key});
  }
  int rows(const QString& sql, const QVariantList& params = {}) {
    return tdb.db.connection().scalar(sql, params).toInt();
  }
  // Every calculation error is prefixed with the model's name, here CM Model.
  QString errorLine(const QString& message) { return QStringLiteral("CM Model: ") + message; }

  test::GlobalsScope globals;
  test::TempProjectDatabase tdb;
  TQuarnelDataForm data{tdb.db};
  test::MineModelBuilder build{tdb.db};
};

// --- the single-section statement, derived by hand --------------------------------------------

TEST_F(MineModelCalculationTest, ContinuousMinerStatementMatchesHandDerivation) {
  const Cm cm = buildContinuousMiner();
  openModel(cm.model);
  const auto calc = modelRun();
  // CalcReady is checked first, so a run that stopped early fails here and not at every later
  // figure.
  ASSERT_TRUE(calc->CalcReady);
  ASSERT_FALSE(calc->CalcError) << calcErrors().lines().join('\n').toStdString();
  EXPECT_EQ(calc->SectionClass, 0);
  EXPECT_FALSE(calc->MultiSection);
  EXPECT_EQ(calc->MineTypeID, 5);

  // Tons. Base B = 1,000 x 250 days x 2 units x 2 shifts = 1,000,000 (a continuous miner
  // ignores the stripping ratio). Weights per acre: coal 54/12 x 1,800 = 8,100, parting
  // 6/12 x 1,800 = 900, of 9,000: coal 0.9 B, parting 0.1 B. Washed: 80 % of 900,000 coal plus
  // 30 % of 100,000 parting = 750,000.
  expectAmount(calc->SectionTons[ST::Coal][0], 900000, "coal tons");
  expectAmount(calc->SectionTons[ST::Parting][0], 100000, "parting tons");
  expectAmount(calc->AnnualROMTons(0), 1000000, "run-of-mine tons");
  expectAmount(calc->AnnualWashedTons(0), 750000, "washed tons");
  // (54 x 80 + 6 x 30) x 1,800 / (60 x 1,800) = 75 %.
  expectAmount(calc->SectionInputs[SI::WashRecovery][0], 75, "wash recovery");

  // Crews. AdShift1 = 20/8 x 7.25 + 20/8 x 0.75 x 1.5 = 20.9375 -> 20.94 (AdShift4 the same).
  // G1 = 8 h x 2 x 20.94 = 335.04, G4 = 8 h x 1 x 20.94 = 167.52; with FHP 10 % on shifts 1
  // and 4: O = 1.1 x 502.56 = 552.816 a day; x 250 production days = 138,204. Salaried:
  // foreman 2 x 60,000 = 120,000; the manager's 100,000 is overhead only.
  expectAmount(calc->HourlyPayroll[0], 138204, "hourly payroll");
  expectAmount(calc->SalariedPayroll[0], 120000, "salaried payroll");
  expectAmount(calc->OverheadSalaries[0], 100000, "overhead salaries");
  EXPECT_EQ(calc->MechanicCount[0], 3);
  EXPECT_EQ(calc->CompanyCarCount[0], 2);

  // Equipment (cash cost): repair 20/h and fuel 10/h over (1 + 1) x 8 = 16 h a day, x 250.
  expectAmount(calc->AnnualRepairMaint[0], 80000, "repair");
  expectAmount(calc->AnnualFuelLube[0], 40000, "fuel");
  expectAmount(calc->TotalEquipmentCost[0], 1000000, "capital");
  // CapitalByLife[3] is the class that takes the 10-year life.
  expectAmount(calc->CapitalByLife[3][0], 1000000, "8-10 year class");         // life 10 years
  expectAmount(calc->TangibleCapitalByLife[3][0], 1000000, "tangible class");  // "Tang"

  // Expected statement. Explosives: 1,000,000 t x 0.50. Operating supplies: 250 x 2 x 2 x 110
  // (100 indexed by 10 %). Rentals: 2 x 1,000 x 12 + 2 cars x 12 x 500 + 3 mechanics x 12 x
  // 800. Sales tax: 6 % of lines 3+4+5+6+8+11 = 844,800. Acquisition: 2,000,000 / 1,000,000 /
  // 10 = 0.20 a washed ton. Property insurance 1.5 per 100 of 1,000,000; tangible tax 2 x 50 /
  // 10,000 x 1,000,000. Wash plant: default 3.49 x 100 / 80 = 4.3625 a raw ton. Haulage 2.00.
  // Royalty (0 + 8) % x 40 = 3.20 a washed ton; state mineral 10 x 750 / 100 x 2 x 0.5;
  // black lung capped at 1.10 x 750,000; severance 1 % x 40; other tax 40 x 750,000 x (0.005 +
  // 0.01) + 1 % x 844,800; reclamation fee 0.15.
  struct Line {
    int line;
    double annual;
    double perTon;
  };
  const Line expected[] = {
      {1, 258204, 0.258204},                // 120,000 + 138,204
      {2, 77461.2, 0.0774612},              // 30 % burden
      {3, 40000, 0.04},                     // fuel and lubes
      {4, 500000, 0.5},                     //
      {5, 110000, 0.11},                    //
      {6, 80000, 0.08},                     // repair
      {7, 60000, 0.06},                     // 5,000 x 12
      {8, 64800, 0.0648},                   // 24,000 + 12,000 + 28,800
      {9, 100000, 0.1},                     // 0.10 x 1,000,000
      {10, 200000, 0.2},                    // 0.20 x 1,000,000
      {11, 50000, 0.05},                    // 250 x 2 x 2 x 50
      {12, 5000, 0.005},                    // 250 x 2 shifts x 10
      {13, 1545465.2, 1.5454652},           // lines 1 to 12
      {14, 0, 0},                           // cash cost: no depreciation
      {15, 150000, 0.2},                    // 0.20 x 750,000 washed tons, per washed ton
      {16, 0, 0},                           //
      {17, 100000, 0.1},                    // overhead
      {18, 15000, 0.015},                   //
      {19, 50688, 0.050688},                //
      {20, 0, 0},                           // no real property
      {21, 10000, 0.01},                    //
      {22, 325688, 0.325688},               // lines 14 to 21
      {23, 4362500, 4.3625},                //
      {24, 500000, 0.5},                    // 0.50 x 1,000,000
      {25, 2371153.2, 2.3711532},           // lines 22 + 13 + 24
      {26, 6733653.2, 6733653.2 / 750000},  // + line 23, per washed ton
      {27, 2000000, 2},                     //
      {28, 2400000, 3.2},                   //
      {29, 0, 0},                           // no federal royalty
      {30, 75, 0.0001},                     //
      {31, 825000, 1.1},                    // 1.76 a ton by price, capped
      {32, 300000, 0.4},                    //
      {33, 458448, 0.611264},               // 450,000 + 8,448
      {34, 112500, 0.15},                   //
      {35, 4096023, 5.461364},              // lines 28 to 34
      {36, 8467176.2, 9.8325172},           // 5.461364 + 2.3711532 + 2 a ton
      {37, 12829676.2, 12829676.2 / 750000},
  };
  for (const Line& l : expected) {
    const TCostCell& c = calc->Cost(l.line, 0);
    const QString what = QStringLiteral("line %1").arg(l.line);
    EXPECT_EQ(c.Name, QString::fromLatin1(kLineNames[l.line])) << what.toStdString();
    expectAmount(c.Annual, l.annual, what + " annual");
    expectAmount(c.PerTon, l.perTon, what + " per ton");
    // A single-section model leaves the combined column empty.
    EXPECT_EQ(calc->Cost(l.line, kMineColumn).Annual, 0) << what.toStdString();
  }

  // The summary comes from column 0.
  expectAmount(calc->DIInCarRaw, 2371153.2, "DIInCarRaw");
  expectAmount(calc->DIInCarRawPerTon, 2.3711532, "DIInCarRawPerTon");
  expectAmount(calc->CostInCarRaw, 8467176.2, "CostInCarRaw");
  expectAmount(calc->CostInCarRawPerTon, 9.8325172, "CostInCarRawPerTon");
  expectAmount(calc->CostInCarWashedPerTon, 12829676.2 / 750000, "CostInCarWashedPerTon");

  // Man-hours: 24 production and 16 + 8 salaried hours a day, x 250 days x 1.1.
  expectAmount(calc->ProductionManHours, 6600, "production hours");
  expectAmount(calc->SalariedManHours, 6600, "salaried hours");
  expectAmount(calc->AuxiliaryManHours, 0, "auxiliary hours");
  expectAmount(calc->TonsPerManHour, 1000000.0 / 13200, "tons per man-hour");
}

TEST_F(MineModelCalculationTest, ReportLinesCarryMembersAndGroupTotals) {
  const Cm cm = buildContinuousMiner();
  openModel(cm.model);
  const auto calc = modelRun();
  ASSERT_TRUE(calc->CalcReady);

  // Hourly: the member, then the group's "Total Line" with the shift pays and O.
  const THourlyLine& member = calc->HourlyLines.At(0, 0);
  EXPECT_EQ(member.GroupName, "Face Crew");
  EXPECT_EQ(member.EmployeeName, "Miner");
  EXPECT_EQ(member.GradeCode, 7);
  EXPECT_DOUBLE_EQ(member.AdShift1, 20.94);
  // After a group's members comes its total row, named Total Line, with no employee name.
  const THourlyLine& total = calc->HourlyLines.At(1, 0);
  EXPECT_EQ(total.GroupName, "Total Line");
  expectAmount(total.AdShift1, 335.04, "G1");
  expectAmount(total.AdShift4, 167.52, "G4");
  expectAmount(total.PayrollDay, 502.56, "T");
  // The total row carries T in PayrollDay and O = 1.1 x T in Rate.
  expectAmount(total.Rate, 552.816, "O");
  EXPECT_TRUE(total.EmployeeName.isEmpty());

  // Salaried: one row per member, group after group.
  EXPECT_EQ(calc->SalariedLines.At(0, 0).GroupName, "Supervision");
  EXPECT_EQ(calc->SalariedLines.At(1, 0).EmployeeName, "Manager");
  EXPECT_DOUBLE_EQ(calc->SalariedLines.At(1, 0).TSalaryYear, 100000);

  // Equipment: the line, its daily and annual totals; capital: the line and its total.
  const auto& ops = calc->EquipmentOperatingLines;
  EXPECT_EQ(ops.At(0, 0).EquipmentName, "Continuous Miner");
  EXPECT_EQ(ops.At(0, 0).HoursPerShift, 8);
  // Row 1 is the group's daily total, 20 an hour over 16 hours = 320; row 2, the total row,
  // multiplies it by 250 days to 80,000.
  EXPECT_DOUBLE_EQ(ops.At(1, 0).TRMDay, 320);  // 20 x 16 h
  EXPECT_EQ(ops.At(2, 0).GroupName, "Total Line");
  EXPECT_DOUBLE_EQ(ops.At(2, 0).TRMDay, 80000);  // x 250 days
  const auto& capital = calc->EquipmentCapitalLines;
  EXPECT_EQ(capital.At(0, 0).NumUnits, 1);
  EXPECT_EQ(capital.At(0, 0).TotalHrsDay, 24);
  EXPECT_EQ(capital.At(0, 0).RealProp, "No");
  EXPECT_DOUBLE_EQ(capital.At(0, 0).UseLife, 10);
  EXPECT_DOUBLE_EQ(capital.At(1, 0).TotalEquipCost, 1000000);
}

TEST_F(MineModelCalculationTest, CashCostDropsDepreciationButKeepsCapital) {
  const Cm cm = buildContinuousMiner();
  struct Case {
    const char* costType;
    double depreciation;  // line 14
    double hourlyDepreciation;
  };
  // Yearly cost: 1,000,000 over 10 years x 250 days x 24 h = 16.667 an hour; straight line
  // 16.667 x 24 h x 250 days = 100,000 a year; hourly 16.667 x 16 h x 250 = 66,666.67.
  const Case cases[] = {{"Yearly Cost", 100000, 1000000.0 / 60000 * 16 * 250}, {"Cash Cost", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.costType);
    // The cost type is a global read during the run; changing it between cases is the only
    // difference between them.
    appState().costType = QString::fromLatin1(c.costType);
    // Drops the calculated fields worked out under the previous case's cost type, so the reopened
    // model computes them again.
    Dataset::invalidateCalculatedFields();
    openModel(cm.model);
    const auto calc = modelRun();
    ASSERT_TRUE(calc->CalcReady);
    ASSERT_FALSE(calc->CalcError);
    expectAmount(calc->Cost(14, 0).Annual, c.depreciation, "line 14");
    expectAmount(calc->AnnualHourlyDepreciation[0], c.hourlyDepreciation, "hourly depreciation");
    expectAmount(calc->Cost(22, 0).Annual, 325688 + c.depreciation, "line 22");
    expectAmount(calc->CapitalByLife[3][0], 1000000, "capital by life");
    // Closed so the next case's openModel starts from a fresh open.
    data.close();
  }
}

// --- several sections ---------------------------------------------------------------------------

class SeveralSectionsTest : public MineModelCalculationTest {
 protected:
  // A plain section: no parting, no FHP, 90 % coal recovery in the wash plant and a user
  // preparation-plant cost of 3.00. Tests add the production and recovery figures they need.
  QVariantMap simpleAssumptions(int tax, int haul) {
    return {{"AveInSeamC", 60},
            {"AveInSeamP", 0},
            {"OutSeamD", 0},
            {"CoalDensity", 1800},
            {"PartDensity", 2000},
            {"DWYP", 250},
            {"DWYA", 200},
            {"NumSpreadsUints", 1},
            {"ShiftsDayProduc", 2},
            {"DWWP", 240},
            {"CoalRecoverWash", 90},
            {"PartingRecoverWash", 0},
            {"FHP", 0},
            {"ExploreResCost", 400000},
            {"AllowUserPrepPlantCost", true},
            {"PrepPlantCost", 3.0},
            {"TaxID", tax},
            {"HaulID", haul}};
  }
};

TEST_F(SeveralSectionsTest, LongwallCombinesIntoTheMineColumn) {
  const int tax = standardTaxes(), haul = standardHaul();
  const int mm = build.model("Longwall");
  QVariantMap production = simpleAssumptions(tax, haul);
  production.insert("MineableRR", 50);
  production.insert("PSpreadShift", 600);  // 600 x 250 x 1 x 2 = 300,000 t
  const int longwall = build.section(mm, 6, production);
  // The development section's own densities are blank: it must mine at the first section's.
  // Its own preparation-plant choice says "default", but the first section's user cost holds.
  QVariantMap development = simpleAssumptions(tax, haul);
  development.insert("MineableRR", 90);
  development.insert("PSpreadShift", 200);  // 100,000 t
  // A density of 0 stands for blank here.
  development.insert("CoalDensity", 0);
  development.insert("PartDensity", 0);
  development.insert("AllowUserPrepPlantCost", false);
  development.insert("PrepPlantCost", 0);
  const int dev = build.section(mm, 8, development);

  const int miner = build.hourlyCategory("Miner", 20.00, false);
  const int foreman = build.salariedCategory("Foreman", 60000);
  build.hourlyMember(build.hourlyGroup(longwall, "Longwall Crew", true), miner, {1, 0, 0, 0}, 8);
  build.salariedMember(build.salariedGroup(longwall, "Supervision", false), foreman, {1, 0, 0, 0},
                       false);
  build.salariedMember(build.salariedGroup(longwall, "Office", true),
                       build.salariedCategory("Manager", 100000), {1, 0, 0, 0}, false);
  build.equipmentLine(build.equipmentGroup(longwall, "Face"),
                      build.equipmentItem("Shearer", 500000, 5, 10, 5), 1, {1, 1, 0, 0}, 8, "None");
  build.hourlyMember(build.hourlyGroup(dev, "Development Crew", false), miner, {1, 0, 0, 0}, 8);
  build.salariedMember(build.salariedGroup(dev, "Supervision", false), foreman, {1, 0, 0, 0},
                       false);
  // An equipment group with no lines must still write its total rows.
  build.equipmentGroup(dev, "Spare");  // a group without lines

  openModel(mm);
  const auto calc = modelRun();
  ASSERT_TRUE(calc->CalcReady);
  ASSERT_FALSE(calc->CalcError) << calcErrors().lines().join('\n').toStdString();
  EXPECT_EQ(calc->SectionClass, 1);
  EXPECT_TRUE(calc->MultiSection);

  // The densities went to the development section and stay there.
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", dev, "CoalDensity").toDouble(), 1800);
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", dev, "PartDensity").toDouble(), 2000);

  expectAmount(calc->AnnualROMTons(0), 300000, "longwall tons");
  expectAmount(calc->AnnualROMTons(1), 100000, "development tons");
  expectAmount(calc->AnnualROMTons(kMineColumn), 400000, "mine tons");
  // No parting and 90 % coal recovery: 0.9 x 400,000 = 360,000.
  expectAmount(calc->AnnualWashedTons(kMineColumn), 360000, "mine washed tons");
  // 50 % x 300,000/400,000 + 90 % x 100,000/400,000 = 60 %.
  expectAmount(calc->SectionInputs[SI::MineableRR][kMineColumn], 60, "combined recovery");

  // Payroll: hourly G1 = 8 x 20.94 = 167.52 a day, x 250 production days in the longwall
  // (41,880) and x 200 auxiliary days in the development section (33,504); a foreman in each.
  expectAmount(calc->Cost(1, 0).Annual, 101880, "longwall payroll");
  expectAmount(calc->Cost(1, 1).Annual, 93504, "development payroll");
  expectAmount(calc->Cost(1, kMineColumn).Annual, 195384, "mine payroll");
  expectAmount(calc->Cost(1, kMineColumn).PerTon, 195384.0 / 400000, "mine payroll per ton");
  EXPECT_TRUE(calc->Cost(1, kMineColumn).Name.isEmpty());

  // Overhead: each section carries the average, the mine the whole 100,000.
  expectAmount(calc->SectionInputs[SI::OverheadCost][0], 50000, "overhead 0");
  expectAmount(calc->SectionInputs[SI::OverheadCost][1], 50000, "overhead 1");
  expectAmount(calc->Cost(17, kMineColumn).Annual, 100000, "mine overhead");
  EXPECT_EQ(calc->Cost(17, kMineColumn).Name, "Overhead");

  // Exploration spread over the mine's tons: 400,000 / 400,000 / 10 = 0.10 in every column.
  for (int c = 0; c < kColumnCount; ++c)
    expectAmount(calc->SectionInputs[SI::ExplorationCostPerTon][c], 0.1, "exploration");
  // The first section's user cost of 3.00 holds for the development section too.
  expectAmount(calc->SectionInputs[SI::PrepPlantCostPerTon][1], 3.0, "development prep cost");
  // No preparation-plant index is set in this test, so 3.00 x 400,000 raw tons = 1,200,000.
  expectAmount(calc->Cost(23, kMineColumn).Annual, 1200000, "mine wash plant");

  // The summary is the mine column's.
  EXPECT_DOUBLE_EQ(calc->CostInCarRaw, calc->Cost(36, kMineColumn).Annual);
  EXPECT_DOUBLE_EQ(calc->DIInCarWashedPerTon, calc->Cost(26, kMineColumn).PerTon);
  expectAmount(calc->Cost(26, kMineColumn).PerTon, calc->Cost(26, kMineColumn).Annual / 360000,
               "washed per ton");

  // Man-hours x 240 days: production 8, auxiliary 8, salaried 8 + 8 + 8 a day.
  expectAmount(calc->ProductionManHours, 1920, "production hours");
  expectAmount(calc->AuxiliaryManHours, 1920, "auxiliary hours");
  expectAmount(calc->SalariedManHours, 5760, "salaried hours");
  expectAmount(calc->TonsPerManHour, 400000.0 / 9600, "tons per man-hour");

  // The empty group still writes its two operating total rows and one capital total row.
  EXPECT_EQ(calc->EquipmentOperatingLines.At(0, 1).GroupName, "Total Line");
  EXPECT_EQ(calc->EquipmentOperatingLines.At(1, 1).GroupName, "Total Line");
  EXPECT_EQ(calc->EquipmentCapitalLines.At(0, 1).GroupName, "Total Line");
}

TEST_F(SeveralSectionsTest, TruckShovelAndDraglineCombinesThreeSections) {
  const int tax = standardTaxes(), haul = standardHaul();
  const int mm = build.model("TSD");
  struct SectionSetup {
    int type;
    double recovery, coal, overburden;
  };
  // Production 1,000 / 500 / 250 t a shift, one unit, one shift, 250 days; overburden 3, 4 and
  // 2 times that.
  const SectionSetup setups[] = {{9, 90, 1000, 3000}, {10, 80, 500, 2000}, {12, 70, 250, 500}};
  int sections[3] = {};
  for (int i = 0; i < 3; ++i) {
    QVariantMap a = simpleAssumptions(tax, haul);
    // One shift and 100 % coal recovery make each section's washed tons equal its raw tons.
    a.insert("ShiftsDayProduc", 1);
    a.insert("CoalRecoverWash", 100);
    a.insert("DWYA", 250);
    a.insert("MineableRR", setups[i].recovery);
    a.insert("PSpreadShift", setups[i].coal);
    a.insert("OSpreadShift", setups[i].overburden);
    a.insert("Explosives", 0.2);
    a.insert("ExplosivesOver", 0.1);
    sections[i] = build.section(mm, setups[i].type, a);
  }
  build.hourlyMember(build.hourlyGroup(sections[0], "Pit", true),
                     build.hourlyCategory("Operator", 20, false), {1, 0, 0, 0}, 8);
  build.salariedMember(build.salariedGroup(sections[0], "Supervision", false),
                       build.salariedCategory("Foreman", 60000), {1, 0, 0, 0}, false);
  // The only overhead salary sits in the third section, yet the share below goes to each section
  // alike.
  build.salariedMember(build.salariedGroup(sections[2], "Office", true),
                       build.salariedCategory("Manager", 90000), {1, 0, 0, 0}, false);
  build.equipmentLine(build.equipmentGroup(sections[0], "Loading"),
                      build.equipmentItem("Shovel", 800000, 20, 30, 20), 1, {1, 0, 0, 0}, 8,
                      "Tang");

  openModel(mm);
  const auto calc = modelRun();
  ASSERT_TRUE(calc->CalcReady);
  ASSERT_FALSE(calc->CalcError) << calcErrors().lines().join('\n').toStdString();
  // Three sections give a different SectionClass from the two-section longwall model.
  EXPECT_EQ(calc->SectionClass, 2);

  // Tons: coal production without the stripping ratio, 250,000 / 125,000 / 62,500.
  const double tons[3] = {250000, 125000, 62500};
  for (int s = 0; s < 3; ++s) expectAmount(calc->AnnualROMTons(s), tons[s], "section tons");
  expectAmount(calc->AnnualROMTons(kMineColumn), 437500, "mine tons");

  // Stripping ratios 3, 4 and 2; the mine's (3,000 + 2,000 + 500) / (1,000 + 500 + 250).
  expectAmount(calc->SectionInputs[SI::StripRatio][0], 3, "ratio 0");
  expectAmount(calc->SectionInputs[SI::StripRatio][1], 4, "ratio 1");
  expectAmount(calc->SectionInputs[SI::StripRatio][2], 2, "ratio 2");
  expectAmount(calc->SectionInputs[SI::StripRatio][kMineColumn], 5500.0 / 1750, "mine ratio");
  // The sections' ratios are written back to their rows, not only held in SectionInputs.
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", sections[1], "StripRatio").toDouble(), 4);
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", sections[2], "StripRatio").toDouble(), 2);

  // (90 x 250,000 + 80 x 125,000 + 70 x 62,500) / 437,500.
  expectAmount(calc->SectionInputs[SI::MineableRR][kMineColumn], 36875000.0 / 437500,
               "combined recovery");

  // Explosives on overburden at 0.10 plus coal at 0.20: 750,000 x 0.1 + 250,000 x 0.2 =
  // 125,000; 500,000 x 0.1 + 125,000 x 0.2 = 75,000; 125,000 x 0.1 + 62,500 x 0.2 = 25,000.
  const double explosives[3] = {125000, 75000, 25000};
  for (int s = 0; s < 3; ++s) expectAmount(calc->Cost(4, s).Annual, explosives[s], "explosives");
  expectAmount(calc->Cost(4, kMineColumn).Annual, 225000, "mine explosives");
  expectAmount(calc->Cost(4, kMineColumn).PerTon, 225000.0 / 437500, "mine explosives per ton");

  // Surface black lung: 1.76 a ton by price, capped at 0.55, on every section's washed tons.
  expectAmount(calc->Cost(31, 0).Annual, 0.55 * 250000, "black lung 0");
  // With 100 % recovery washed tons equal raw tons, so the mine's per-ton figure is the cap
  // itself.
  expectAmount(calc->Cost(31, kMineColumn).PerTon, 0.55, "mine black lung per ton");

  // Overhead averaged over three sections; the mine carries all of it.
  for (int s = 0; s < 3; ++s)
    expectAmount(calc->SectionInputs[SI::OverheadCost][s], 30000, "overhead share");
  expectAmount(calc->Cost(17, kMineColumn).Annual, 90000, "mine overhead");

  // Every combined line is the sum of the three sections.
  for (int line = 1; line <= 37; ++line)
    expectAmount(
        calc->Cost(line, kMineColumn).Annual,
        calc->Cost(line, 0).Annual + calc->Cost(line, 1).Annual + calc->Cost(line, 2).Annual,
        QStringLiteral("combined line %1").arg(line));
}

TEST_F(SeveralSectionsTest, LongwallWithOneSectionCountsItTwice) {
  const int tax = standardTaxes(), haul = standardHaul();
  const int mm = build.model("Short longwall");
  QVariantMap a = simpleAssumptions(tax, haul);
  a.insert("PSpreadShift", 600);
  const int only = build.section(mm, 6, a);
  build.hourlyMember(build.hourlyGroup(only, "Crew", true),
                     build.hourlyCategory("Miner", 20, false), {1, 0, 0, 0}, 8);
  build.salariedMember(build.salariedGroup(only, "Supervision", false),
                       build.salariedCategory("Foreman", 60000), {1, 0, 0, 0}, false);
  build.equipmentGroup(only, "Face");

  openModel(mm);
  const auto calc = modelRun();
  ASSERT_TRUE(calc->CalcReady);
  ASSERT_FALSE(calc->CalcError);
  // The single longwall section is also calculated as the second column, so the mine's tons come
  // out at twice the section's.
  expectAmount(calc->AnnualROMTons(1), calc->AnnualROMTons(0), "development = production");
  expectAmount(calc->AnnualROMTons(kMineColumn), 2 * calc->AnnualROMTons(0), "twice");
}

// --- a model's reads kept across the areas of a batch run ----------------------------------

TEST_F(MineModelCalculationTest, ModelReadsAreKeptUntilWhatTheyReadChanges) {
  const Cm cm = buildContinuousMiner();
  openModel(cm.model);
  // Keeps what one run read for the next run of the same model.
  TModelReads kept;
  // nullptr makes a run read everything itself; comparing against such a run shows that nothing
  // stale was used.
  const auto run = [&](TModelReads* reads) {
    auto calc =
        std::make_unique<TMineModelCalculation>(data, cm.haul, cm.tax, 0, 0, 0, 0, true, false);
    calc->ReuseModelReads(reads);
    calc->Calculate();
    return calc;
  };
  // Read from the table on each call, so crewsKept asks for the day counts stored now, after any
  // change to them.
  const auto days = [&](const char* field) {
    return stored("MineData", "MineDataMMID", cm.section, field).toDouble();
  };
  const auto crewsKept = [&] {
    return kept.crews(data, cm.section, days("DWYP"), days("DWYA")) != nullptr;
  };
  // Two areas of the model: the second reads what the first kept; the area's values written
  // into the first section are no change of what was read.
  for (const double coal : {45.0, 50.0}) {
    // Area values written into the first section must not count as a change: the second area is
    // expected to reuse what the first kept.
    TMineModelCalculation area(data, cm.haul, cm.tax, coal, 15, 2000, 2000, true, true);
    area.ReuseModelReads(&kept);
    area.Calculate();
    ASSERT_FALSE(area.CalcError) << calcErrors().lines().join('\n').toStdString();
    EXPECT_EQ(area.HourlyLineCount[0], 1);
    EXPECT_NE(kept.counts(data, cm.model), nullptr);
    EXPECT_TRUE(crewsKept());
  }
  test::expectSameResults(*run(&kept), *run(nullptr));

  // Each change of what the model reads: nothing stale is used, the next run reads it again and
  // its results are those of a run that keeps nothing.
  const int other = build.model("Other");
  using Count = PerSectionCount TMineModelCalculation::*;
  struct Change {
    const char* name;
    std::function<void()> apply;
    bool countsDropped;
    bool costMoves;  // an empty group or another model's section moves nothing
    Count count;     // and its first section's figure after the change
    int expected;
  };
  const auto sql = [&](const char* statement) { tdb.db.connection().execute(statement); };
  // Captured by reference and filled as the changes apply, so each member change adds to the group
  // made by the change before it; the order of the array matters.
  int hourly = 0, salaried = 0, equipment = 0;
  const Change changes[] = {
      {"hourly group", [&] { hourly = build.hourlyGroup(cm.section, "Second", false); }, true,
       false, &TMineModelCalculation::HourlyGroupCount, 2},
      {"hourly member",
       [&] { build.hourlyMember(hourly, build.hourlyCategory("Helper", 15, false), {1}, 8); }, true,
       true, &TMineModelCalculation::HourlyLineCount, 2},
      {"salaried group", [&] { salaried = build.salariedGroup(cm.section, "Second", false); }, true,
       false, &TMineModelCalculation::SalariedGroupCount, 3},
      {"salaried member",
       [&] { build.salariedMember(salaried, build.salariedCategory("Clerk", 30000), {1}, false); },
       true, true, &TMineModelCalculation::SalariedLineCount, 3},
      {"equipment group", [&] { equipment = build.equipmentGroup(cm.section, "Second"); }, true,
       false, &TMineModelCalculation::EquipGroupCount, 2},
      {"equipment line",
       [&] {
         build.equipmentLine(equipment, build.equipmentItem("Scoop", 1000, 10, 2, 1), 1, {1}, 8,
                             "Tang");
       },
       true, true, &TMineModelCalculation::EquipLineCount, 2},
      {"a section of another model",
       [&] { build.section(other, 5, continuousMinerAssumptions(cm.tax, cm.haul)); }, true, false,
       &TMineModelCalculation::EquipLineCount, 2},
      {"an hourly rate", [&] { sql("UPDATE Wages SET Rate = Rate * 2"); }, true, true,
       &TMineModelCalculation::HourlyLineCount, 2},
      {"a salaried rate", [&] { sql("UPDATE SalariedEmp SET Rate = Rate + 1000"); }, true, true,
       &TMineModelCalculation::SalariedLineCount, 3},
      {"an equipment cost", [&] { sql("UPDATE Equipment SET UnitCost = UnitCost * 3"); }, true,
       true, &TMineModelCalculation::EquipLineCount, 2},
      {"a cost index", [&] { build.costIndex(CostCategory::FuelAndLube, 25); }, true, true,
       &TMineModelCalculation::EquipLineCount, 2},
      {"the section's days a year",
       [&] { sql("UPDATE MineData SET DWYP = DWYP - 20, DWYA = DWYA - 10"); }, false, true,
       &TMineModelCalculation::EquipLineCount, 2},
  };
  // For each change: a fresh run before, the change, a check of what was dropped, a reopen, and a
  // run that must refill the kept reads and match a run that keeps nothing.
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const auto before = run(nullptr);
    c.apply();
    EXPECT_EQ(kept.counts(data, cm.model) == nullptr, c.countsDropped);
    // Whatever the change, the crews kept for the section are gone.
    EXPECT_FALSE(crewsKept());
    // Reopened so the run sees the changed rows through the data module.
    data.close();
    openModel(cm.model);
    const auto after = run(&kept);
    // Counts add up across changes: after the clerk there are three salaried lines (foreman,
    // manager, clerk). The section of another model and the days change leave the equipment line
    // count at 2.
    EXPECT_EQ(((*after).*c.count)[0], c.expected);
    if (c.costMoves) {
      // Only these changes must move the cost; a new empty group or another model's section is
      // checked just for dropped reads.
      EXPECT_NE(after->CostInCarRaw, before->CostInCarRaw);
    }
    EXPECT_NE(kept.counts(data, cm.model), nullptr);
    EXPECT_TRUE(crewsKept());
    test::expectSameResults(*run(&kept), *run(nullptr));
  }

  // What one run kept serves the next, where the caller asks for it.
  const auto reopen = [&](const char* changeMeanwhile) {
    data.close();
    tdb.db.close();
    if (changeMeanwhile)
      SqlConnection(DatabaseFolder(tdb.folder).file(), SqlConnection::Mode::ReadWrite)
          .execute(changeMeanwhile);
    tdb.db.open();
    openModel(cm.model);
  };
  reopen(nullptr);
  // startRun and endRun bracket each run; by default endRun discards what the run kept.
  kept.startRun();
  const auto first = run(&kept);
  kept.endRun();
  EXPECT_EQ(kept.counts(data, cm.model), nullptr);  // unless asked, each run starts afresh
  // From here on endRun keeps the reads for the next run.
  kept.keepBetweenRuns();
  kept.startRun();
  run(&kept);
  kept.endRun();
  kept.startRun();
  EXPECT_NE(kept.counts(data, cm.model), nullptr);
  EXPECT_TRUE(crewsKept());
  // The reads kept from the earlier run give the same results as the first run.
  test::expectSameResults(*run(&kept), *first);
  kept.endRun();
  // A connection opened anew counts from nothing again, as the one the reads were kept from
  // did: its counts say nothing of what changed while neither was open.
  reopen("UPDATE Wages SET Rate = Rate * 2");
  kept.startRun();
  const auto after = run(&kept);
  kept.endRun();
  // The doubled rates reached the result, and it matches a run that keeps nothing.
  EXPECT_NE(after->CostInCarRaw, first->CostInCarRaw);
  test::expectSameResults(*after, *run(nullptr));
}

// --- the area's values in the first section --------------------------------------------------

TEST_F(MineModelCalculationTest, AreaValuesAreUsedAndTheFirstSectionRestored) {
  const Cm cm = buildContinuousMiner();
  openModel(cm.model);
  {
    // 45 in of coal and 15 in of parting at 2,000: coal 7,500 of 10,000 per acre, 0.75 B.
    TMineModelCalculation calc(data, cm.haul, cm.tax, 45, 15, 2000, 2000, true, true);
    // The constructor writes the area's values into the section before Calculate is called.
    EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", cm.section, "AveInSeamC").toDouble(), 45);
    calc.Calculate();
    ASSERT_FALSE(calc.CalcError) << calcErrors().lines().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(calc.SectionInputs[SI::AveInSeamC][0], 45);
    expectAmount(calc.SectionTons[ST::Coal][0], 750000, "coal tons at the area's values");
    // Keeps the section's own seam height while the area's is in the table.
    EXPECT_DOUBLE_EQ(calc.SavedAveInSeamC, 54);
  }
  // By the time calc has gone out of scope the section holds its own values again.
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", cm.section, "AveInSeamC").toDouble(), 54);
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", cm.section, "AveInSeamP").toDouble(), 6);
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", cm.section, "CoalDensity").toDouble(), 1800);
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", cm.section, "PartDensity").toDouble(), 1800);
}

TEST_F(MineModelCalculationTest, FirstSectionRestoredAfterAFailedRun) {
  struct Case {
    const char* name;
    CmOptions options;
    const char* defaultCost;
  };
  CmOptions noEquipment;
  noEquipment.equipmentGroup = false;
  const Case cases[] = {
      {"MM16 stops the run", noEquipment, "3.49"},
      {"default prep-plant cost not a number", CmOptions{}, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own database, so a failed run leaves nothing behind for the next.
    test::TempProjectDatabase own;
    TQuarnelDataForm module(own.db);
    test::MineModelBuilder b(own.db);
    const Cm cm = buildContinuousMinerIn(b, c.options);
    // Set after the model is built, so only the run reads the bad text.
    appState().defaultPrepPlantCostText = QString::fromLatin1(c.defaultCost);
    calcErrors().clear();
    module.open();
    ASSERT_TRUE(module.FindMineModel(cm.model));
    {
      TMineModelCalculation calc(module, cm.haul, cm.tax, 45, 15, 2000, 2000, true, true);
      calc.Calculate();
      // Both cases stop with an error, after the area's values were written by the constructor.
      EXPECT_TRUE(calc.CalcError);
    }
    const auto value = [&](const char* field) {
      return own.db.connection()
          .scalar(QStringLiteral("SELECT \"%1\" FROM MineData WHERE MineDataMMID = ?").arg(field),
                  {cm.section})
          .toDouble();
    };
    EXPECT_DOUBLE_EQ(value("AveInSeamC"), 54);
    EXPECT_DOUBLE_EQ(value("AveInSeamP"), 6);
    EXPECT_DOUBLE_EQ(value("CoalDensity"), 1800);
    EXPECT_DOUBLE_EQ(value("PartDensity"), 1800);
    module.close();
  }
}

// A longwall area run puts the first section back but leaves the area's densities, 1,700 and
// 1,900, in the development section.
TEST_F(SeveralSectionsTest, LongwallAreaRunLeavesTheAreaDensitiesInTheDevelopmentSection) {
  const int tax = standardTaxes(), haul = standardHaul();
  const int mm = build.model("Longwall");
  QVariantMap a = simpleAssumptions(tax, haul);
  a.insert("PSpreadShift", 600);
  const int longwall = build.section(mm, 6, a);
  const int dev = build.section(mm, 8, a);
  build.hourlyMember(build.hourlyGroup(longwall, "Crew", true),
                     build.hourlyCategory("Miner", 20, false), {1, 0, 0, 0}, 8);
  build.salariedMember(build.salariedGroup(longwall, "Supervision", false),
                       build.salariedCategory("Foreman", 60000), {1, 0, 0, 0}, false);
  build.equipmentGroup(longwall, "Face");

  openModel(mm);
  {
    TMineModelCalculation calc(data, haul, tax, 50, 10, 1700, 1900, true, true);
    calc.Calculate();
    ASSERT_FALSE(calc.CalcError) << calcErrors().lines().join('\n').toStdString();
  }
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", longwall, "AveInSeamC").toDouble(), 60);
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", longwall, "CoalDensity").toDouble(), 1800);
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", longwall, "PartDensity").toDouble(), 2000);
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", dev, "CoalDensity").toDouble(), 1700);
  EXPECT_DOUBLE_EQ(stored("MineData", "MineDataMMID", dev, "PartDensity").toDouble(), 1900);
}

// --- checks that stop or flag a run -----------------------------------------------------------

TEST_F(MineModelCalculationTest, MissingCrewsOrEquipmentStopTheRun) {
  struct Case {
    const char* name;
    CmOptions options;
    const char* message;  // nullptr: the run goes on
  };
  CmOptions noEquipment, emptyGroup, noSalaried, noHourly;
  noEquipment.equipmentGroup = false;
  emptyGroup.equipmentLine = false;
  noSalaried.salaried = false;
  noHourly.hourlyMember = false;
  // The emptyGroup case passes: the group's total rows count as equipment lines.
  const Case cases[] = {
      {"no equipment at all", noEquipment, kMM16},
      {"an equipment group without lines counts its total rows", emptyGroup, nullptr},
      {"no salaried employees", noSalaried, kMM18},
      {"an hourly group without members", noHourly, kMM19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempProjectDatabase own;
    TQuarnelDataForm module(own.db);
    test::MineModelBuilder b(own.db);
    const Cm cm = buildContinuousMinerIn(b, c.options);
    calcErrors().clear();
    module.open();
    ASSERT_TRUE(module.FindMineModel(cm.model));
    TMineModelCalculation calc(module, cm.haul, cm.tax, 0, 0, 0, 0, true, false);
    calc.Calculate();
    if (c.message) {
      EXPECT_FALSE(calc.CalcReady);
      EXPECT_TRUE(calc.CalcError);
      // Exactly one error line, prefixed with the model name.
      EXPECT_EQ(calcErrors().lines(), QStringList{errorLine(QString::fromLatin1(c.message))});
      EXPECT_TRUE(calc.Cost(1, 0).Name.isEmpty());
    } else {
      EXPECT_TRUE(calc.CalcReady);
      EXPECT_FALSE(calc.CalcError) << calcErrors().lines().join('\n').toStdString();
    }
  }
}

TEST_F(MineModelCalculationTest, ZeroWashedTonsEndWithMM34AndNoStatement) {
  CmOptions o;
  // With both recoveries at 0 no coal leaves the wash plant, so washed tons are 0.
  o.assumptions = {{"CoalRecoverWash", 0}, {"PartingRecoverWash", 0}};
  const Cm cm = buildContinuousMiner(o);
  openModel(cm.model);
  const auto calc = modelRun();
  // Unlike the crew and equipment checks, this one comes after the run is ready: CalcReady stays
  // true while CalcError is set.
  EXPECT_TRUE(calc->CalcReady);
  EXPECT_TRUE(calc->CalcError);
  EXPECT_EQ(calcErrors().lines(), QStringList{errorLine(QString::fromLatin1(kMM34))});
  EXPECT_TRUE(calc->Cost(13, 0).Name.isEmpty());
  EXPECT_EQ(calc->CostInCarRaw, 0);
  // The man-hour step still runs.
  expectAmount(calc->ProductionManHours, 6600, "production hours");
}

TEST_F(MineModelCalculationTest, MissingTaxOrHaulTableFallsBackToNone) {
  struct Case {
    const char* name;
    bool badTax;
    const char* message;
  };
  const Case cases[] = {
      {"tax", true,
       "Can NOT find the tax table you wanted to use. Using the default tax table NONE"},
      {"haul", false,
       "Can NOT find the Haul table you wanted to use. Using the default Haul Cost table NONE"},
  };
  const Cm cm = buildContinuousMiner();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calcErrors().clear();
    openModel(cm.model);
    // 999 matches no row, so the calculation falls back to the table with id 1, which the message
    // calls NONE.
    TMineModelCalculation calc(data, c.badTax ? cm.haul : 999, c.badTax ? 999 : cm.tax, 0, 0, 0, 0,
                               true, false);
    calc.Calculate();
    EXPECT_TRUE(calc.CalcError);
    EXPECT_EQ(calcErrors().lines(), QStringList{errorLine(QString::fromLatin1(c.message))});
    if (c.badTax) {
      // The data module's tax cursor is left on the fallback row.
      EXPECT_EQ(data.TaxesT.fieldByName("TaxID").asInteger(), 1);
      EXPECT_EQ(calc.Cost(35, 0).Annual, 0);  // the "None" zone levies nothing
    } else {
      EXPECT_EQ(data.HaulCostT.fieldByName("HaulID").asInteger(), 1);
      EXPECT_EQ(calc.Cost(27, 0).Annual, 0);
    }
    data.close();
  }
}

TEST_F(MineModelCalculationTest, SurplusSectionsOfAOneSectionModelAreDeleted) {
  struct Case {
    int extra;
    int kept;  // at most the last two go
  };
  // With 2 extra sections there are 3, and 2 go; with 3 extra there are 4, still only 2 go.
  for (const Case& c : {Case{2, 1}, Case{3, 2}}) {
    SCOPED_TRACE(c.extra);
    test::TempProjectDatabase own;
    TQuarnelDataForm module(own.db);
    test::MineModelBuilder b(own.db);
    CmOptions o;
    o.extraSections = c.extra;
    const Cm cm = buildContinuousMinerIn(b, o);
    module.open();
    ASSERT_TRUE(module.FindMineModel(cm.model));
    TMineModelCalculation calc(module, cm.haul, cm.tax, 0, 0, 0, 0, true, false);
    calc.Calculate();
    const auto count = [&](const char* sql) { return own.db.connection().scalar(sql).toInt(); };
    EXPECT_EQ(count("SELECT COUNT(*) FROM MineDataMM"), c.kept);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MineData"), c.kept);
    // The first section always stays.
    EXPECT_EQ(count("SELECT MIN(MineDataMMID) FROM MineDataMM"), cm.section);
    // The surplus sections' groups went with them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SEmployLO WHERE SEmployLOName = 'Surplus'"), c.kept - 1);
    module.close();
  }
}

// --- preparation-plant cost -------------------------------------------------------------------

TEST_F(MineModelCalculationTest, PrepPlantCostComesFromTheChosenSource) {
  // Calculator figures: I = 1,000,000 (+ the category-17 index), W = 10 x 100 x 10 x 250 / 4 =
  // 625,000, 2,500 operating hours; A = I x 1 / 20 / 2,500 = 20, B = 5, C = (I/2 + W) x 10 %
  // / 2,500 = 45, D = 25,000 / 2,500 = 10: (20 + 5 + 45 + 10) / 100 t = 0.80 a ton.
  const QVariantMap plant = {{"IIPE", 1000000}, {"CMP", 10},   {"HCCPTons", 100}, {"DOH", 10},
                             {"AOD", 250},      {"EIPPI", 0},  {"ALE", 20},       {"AIRBM", 10},
                             {"SPMOE", 25000},  {"HOandMC", 5}};
  struct Case {
    const char* name;
    bool calculatorEnabled, calculatorAllowed;
    QVariantMap assumptions;
    QVariantMap plantChange;  // applied to the plant's figures; "none" = no plant row
    double facilitiesIndex;   // category 17
    const char* defaultText;
    double expected;
    const char* error;
  };
  // Calculator A = 1,000,000 / 20 / 2,500 = 20 as worked above; with no asset life A drops, giving
  // (5 + 45 + 10) / 100 = 0.60. With no coal recovery and no user cost the result is 0 with no
  // error. Default text with blanks around the number is accepted, but a comma decimal is not a
  // number.
  const Case cases[] = {
      {"setup default at 80 % recovery: 3.49 x 100 / 80",
       false,
       false,
       {},
       {},
       0,
       "3.49",
       4.3625,
       nullptr},
      {"default text with blanks", false, false, {}, {}, 0, " 3.49 ", 4.3625, nullptr},
      {"no coal recovery, no user cost",
       false,
       false,
       {{"CoalRecoverWash", 0}},
       {},
       0,
       "3.49",
       0,
       nullptr},
      {"calculator chosen but its menu items off",
       false,
       false,
       {{"UsePrepPlant", true}},
       {},
       0,
       "3.49",
       4.3625,
       nullptr},
      {"calculator installed but its costs not allowed",
       true,
       false,
       {{"UsePrepPlant", true}},
       {},
       0,
       "3.49",
       4.3625,
       nullptr},
      {"user cost 2.50 indexed by 10 %",
       false,
       false,
       {{"AllowUserPrepPlantCost", true}},
       {},
       0,
       "3.49",
       2.75,
       nullptr},
      {"calculator", true, true, {{"UsePrepPlant", true}}, {}, 0, "3.49", 0.8, nullptr},
      {"calculator with no asset life drops A",
       true,
       true,
       {{"UsePrepPlant", true}},
       {{"ALE", 0}},
       0,
       "3.49",
       0.6,
       nullptr},
      // I = 1,100,000: A = 22, B = 5.5, C = (550,000 + 625,000) x 10 % / 2,500 = 47, D = 10.
      {"calculator indexed by 10 %",
       true,
       true,
       {{"UsePrepPlant", true}},
       {},
       10,
       "3.49",
       0.845,
       nullptr},
      {"calculator plant missing",
       true,
       true,
       {{"UsePrepPlant", true}},
       {{"none", true}},
       0,
       "3.49",
       0,
       "Could not find Prep Plant Program Costs!"},
      {"default in a comma locale",
       false,
       false,
       {},
       {},
       0,
       "3,49",
       0,
       "The default Prep Plant cost per ton in Setup is not a number: \"3,49\""},
      {"default not a number",
       false,
       false,
       {},
       {},
       0,
       "abc",
       0,
       "The default Prep Plant cost per ton in Setup is not a number: \"abc\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempProjectDatabase own;
    TQuarnelDataForm module(own.db);
    test::MineModelBuilder b(own.db);
    QVariantMap figures = plant;
    for (auto it = c.plantChange.begin(); it != c.plantChange.end(); ++it)
      figures.insert(it.key(), it.value());
    // 999 names no plant row, which is how the missing-plant case is built.
    const int plantId = c.plantChange.contains("none") ? 999 : b.prepPlant(figures);
    // Applies only to a user cost: 2.50 x 1.10 = 2.75; the Setup default of 3.49 is not indexed.
    b.costIndex(CostCategory::PrepPlant, 10);
    b.costIndex(CostCategory::SurfaceFacilities, c.facilitiesIndex);
    CmOptions o;
    o.assumptions = c.assumptions;
    o.assumptions.insert("PrepPlantID", plantId);
    const Cm cm = buildContinuousMinerIn(b, o);
    appState().prepPlantCalculatorEnabled = c.calculatorEnabled;
    appState().allowPrepPlantCosts = c.calculatorAllowed;
    appState().defaultPrepPlantCostText = QString::fromLatin1(c.defaultText);
    calcErrors().clear();
    module.open();
    ASSERT_TRUE(module.FindMineModel(cm.model));
    TMineModelCalculation calc(module, cm.haul, cm.tax, 0, 0, 0, 0, true, false);
    calc.Calculate();
    // Checked in every case, error cases included, where the cost falls to 0.
    expectAmount(calc.SectionInputs[SI::PrepPlantCostPerTon][0], c.expected, "prep cost");
    if (c.error) {
      EXPECT_TRUE(calc.CalcError);
      EXPECT_EQ(calcErrors().lines(), QStringList{errorLine(QString::fromLatin1(c.error))});
    } else {
      EXPECT_FALSE(calc.CalcError) << calcErrors().lines().join('\n').toStdString();
      expectAmount(calc.Cost(23, 0).Annual, c.expected * 1000000, "wash plant line");
    }
    module.close();
  }
}

// --- tax-table helpers ------------------------------------------------------------------------

TEST_F(MineModelCalculationTest, BlackLungTaxIsCappedPerTon) {
  struct Case {
    double tons, cap, expected;
  };
  // 1,000 t x 40 x 4.4 % = 1,760 by price.
  const Case cases[] = {{1000, 1.10, 1100}, {1000, 2.00, 1760}, {0, 1.10, 0}};
  const Cm cm = buildContinuousMiner();
  for (const Case& c : cases) {
    // Written through SQL before openModel, so the open reads the new cap.
    tdb.db.connection().execute("UPDATE Taxes SET MaxBlackLungU = ? WHERE TaxID = ?",
                                {c.cap, cm.tax});
    openModel(cm.model);
    TMineModelCalculation calc(data, cm.haul, cm.tax, 0, 0, 0, 0, true, false);
    // Called without Calculate: the tax cursor set by the open is enough. The cap of 2.00 lies
    // above the 1.76 by price, so 1,760 stands.
    EXPECT_DOUBLE_EQ(calc.CalculateBlackLungTax(c.tons), c.expected) << c.cap;
    data.close();
  }
}

// --- cost-indexed columns -----------------------------------------------------------------------

TEST_F(MineModelCalculationTest, UpdateCISCostsRewritesTheFourteenTwins) {
  const Cm cm = buildContinuousMiner();
  // Every category moves by its own number in percent; Exploration (5) has no row.
  for (int category = 1; category <= 19; ++category) build.costIndex(category, category);
  // Exploration then has no index row, so its twin must equal its base (percent 0).
  build.removeCostCategory(CostCategory::Exploration);
  openModel(cm.model);

  struct Twin {
    const char* base;
    const char* twin;
    int category;
  };
  const Twin twins[] = {
      {"EquipRentSY", "CISEquipRentSY", 4},        {"GenUtilMonth", "CISGenUtilMonth", 9},
      {"ProfessService", "CISProfessService", 14}, {"GenExpenseSpread", "CISGenExpenseSpread", 8},
      {"OpSupplies", "CISOpSupplies", 12},         {"RailLoadOutCost", "CISRailLoadOutCost", 15},
      {"HoistCostHour", "CISHoistCostHour", 10},   {"Explosives", "CISExplosives", 6},
      {"ExplosivesOver", "CISExplosivesOver", 6},  {"AutoRent", "CISAutoRent", 1},
      {"TruckRent", "CISTruckRent", 11},           {"ExploreResCost", "CISExploreResCost", 5},
      {"PrepPlantCost", "CISPrepPlantCost", 13},   {"PropInsurance", "CISPropInsurance", 19}};
  // The categories cursor as the cost-indexing window may leave it, on some category: filtered
  // (the indexes are found by filtering it) or not (found by key). It keeps its filter.
  struct Case {
    const char* filter;
    int currentCategory;
  };
  Dataset& categories = data.CalculatedCCIT;
  for (const Case c : {Case{"CCIID > 3", 7}, Case{"", 3}}) {
    SCOPED_TRACE(c.filter);
    data.MineDataTT.edit();
    // All twins start at 0, so each must be rewritten for the check to pass.
    for (const Twin& t : twins) setNum(data.MineDataTT, t.twin, 0);
    data.MineDataTT.post();
    categories.setFilter(c.filter);
    // Filtered only when there is filter text.
    categories.setFiltered(*c.filter != 0);
    ASSERT_TRUE(categories.locate("CCIID", {c.currentCategory}));

    UpdateCISCosts(data);

    for (const Twin& t : twins) {
      const double base = stored("MineData", "MineDataMMID", cm.section, t.base).toDouble();
      const double percent = t.category == CostCategory::Exploration ? 0 : t.category;
      // Each twin is base + base x percent / 100: truck rent 800 in category 11 gives 888.
      EXPECT_NEAR(stored("MineData", "MineDataMMID", cm.section, t.twin).toDouble(),
                  base * percent / 100 + base, 1e-9)
          << t.twin;
    }
    // The categories cursor keeps the filter it had before.
    EXPECT_EQ(categories.filter(), c.filter);
    EXPECT_EQ(categories.filtered(), *c.filter != 0);
    // The section row is left out of edit.
    EXPECT_EQ(data.MineDataTT.state(), DatasetState::Browse);
  }
}

// A twin already holding its indexed cost is not posted again (each post reruns the assumption
// rules); one whose base or index moved is.
TEST_F(MineModelCalculationTest, UpdateCISCostsPostsOnlyTwinsThatChange) {
  const Cm cm = buildContinuousMiner();
  for (int category = 1; category <= 19; ++category) build.costIndex(category, category);
  openModel(cm.model);
  int posts = 0;
  // Counts every post of the section row while the attachment lives.
  const Attachment counting = data.MineDataTT.afterPost.attach([&](Dataset&) { ++posts; });
  UpdateCISCosts(data);
  EXPECT_GT(posts, 0);
  posts = 0;
  UpdateCISCosts(data);
  // All twins already hold their indexed values, so nothing is posted.
  EXPECT_EQ(posts, 0);
  data.MineDataTT.edit();
  setNum(data.MineDataTT, "TruckRent", 1234);
  data.MineDataTT.post();
  posts = 0;
  UpdateCISCosts(data);
  // Only the truck-rent twin moved: 1,234 x 1.11 = 1,369.74.
  EXPECT_EQ(posts, 1);
  EXPECT_NEAR(stored("MineData", "MineDataMMID", cm.section, "CISTruckRent").toDouble(),
              1234 * 1.11, 1e-9);
}

TEST_F(MineModelCalculationTest, UpdateCISCostsLeavesASectionWithoutAssumptionsAlone) {
  const int mm = build.model("Empty");
  // A section with no MineData row: UpdateCISCosts must not create one.
  test::insertRow(tdb.db, "MineDataMM", {{"MMID", mm}, {"MineTypeID", 5}});
  openModel(mm);
  UpdateCISCosts(data);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM MineData"), 0);
}

TEST_F(MineModelCalculationTest, AModelWithoutSectionsReportsMM16AndWritesNothing) {
  const int mm = build.model("Empty");
  openModel(mm);
  // The area's values are passed, yet with no section there is nowhere to write them.
  TMineModelCalculation calc(data, 1, 1, 45, 15, 2000, 2000, true, true);
  calc.Calculate();
  EXPECT_FALSE(calc.CalcReady);
  EXPECT_EQ(calcErrors().lines(),
            QStringList{QStringLiteral("Empty: ") + QString::fromLatin1(kMM16)});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM MineData"), 0);
}

// --- the steps compute on what the run read ---------------------------------------------------

TEST_F(MineModelCalculationTest, ARunOnRecordedInputsRepeatsTheRunItsErrorsIncluded) {
  const QVariantMap plant = {{"IIPE", 1000000}, {"CMP", 10},   {"HCCPTons", 100}, {"DOH", 10},
                             {"AOD", 250},      {"EIPPI", 0},  {"ALE", 20},       {"AIRBM", 10},
                             {"SPMOE", 25000},  {"HOandMC", 5}};
  struct Case {
    const char* name;
    bool calculator;
    bool plantMissing;
    const char* defaultText;
    bool areaValues;
  };
  const Case cases[] = {
      {"Setup default", false, false, "3.49", false},
      {"area values", false, false, "3.49", true},
      {"calculator", true, false, "3.49", false},
      {"calculator plant missing", true, true, "3.49", false},
      {"default not a number", false, false, "abc", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempProjectDatabase own;
    TQuarnelDataForm module(own.db);
    test::MineModelBuilder b(own.db);
    CmOptions o;
    o.assumptions.insert("UsePrepPlant", true);
    // 999 names no plant row, for the missing-plant case.
    o.assumptions.insert("PrepPlantID", c.plantMissing ? 999 : b.prepPlant(plant));
    b.costIndex(CostCategory::SurfaceFacilities, 10);
    const Cm cm = buildContinuousMinerIn(b, o);
    appState().prepPlantCalculatorEnabled = c.calculator;
    appState().allowPrepPlantCosts = c.calculator;
    appState().defaultPrepPlantCostText = QString::fromLatin1(c.defaultText);
    module.open();
    ASSERT_TRUE(module.FindMineModel(cm.model));

    // Cleared before each run, so each list holds only its own run's errors.
    calcErrors().clear();
    TMineModelCalculation onData(module, cm.haul, cm.tax, c.areaValues ? 45 : 0,
                                 c.areaValues ? 15 : 0, c.areaValues ? 2000 : 0,
                                 c.areaValues ? 2000 : 0, true, c.areaValues);
    onData.Calculate();
    const QStringList errors = calcErrors().lines();
    calcErrors().clear();
    // Built from what onData read alone, with no data module, so every figure and error has to
    // come from the recorded inputs.
    TMineModelCalculation recorded(onData.Inputs());
    recorded.Calculate();
    // The replay reports the same errors as the run on the database, in the same order.
    EXPECT_EQ(calcErrors().lines(), errors);
    test::expectSameResults(onData, recorded);
  }
}

}  // namespace
}  // namespace quarnel
