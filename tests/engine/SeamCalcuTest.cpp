#include "engine/SeamCalcu.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantMap>

#include <vector>

#include "data/CalcErrorList.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

namespace r = resource_row;
namespace c = resource_col;

// The fixture: project "North" with seam A (the current seam) and seam B, four mine models,
// two tax zones and one cost summary with four price ranges.
//
// Models (one assumption row per section; a = tons per shift x shifts x units):
//   CS Model A  type 1: a 200, recovery 80, dilution 2 in at 120 t/acre-ft, washes 90 / 10
//   CS Model B  type 1: a 100, recovery 90, no dilution
//   LW Model A  type 6 (a 3000, recovery 60, washes coal 80, parting 0) and type 8 (a 1000,
//               recovery 40): recovery (3000 x 60 + 1000 x 40) / 4000 = 55
//   LW Model B  type 6
// Tax zones: market price 30 and 40 per ton; TaxID 99 does not exist.
//
// Areas of seam A, in AreaQ's order (type, model, key), with the tonnage the area query gives:
//   A5 type 0, CS A, 10 ac, coal 1000, unwashed at 5: dilution 10 x 2 = 20 in, 10 x 2 x 120 / 12
//      = 200 t; mineable 1200, ROM 800 + 200 x 0.8 = 960, clean 960, cost 4800; market 30
//   A1 type 1, CS A, 100 ac, coal 10000, parting 1000, washed at 20: dilution 200 in, 2000 t;
//      mineable 13000, ROM 8000 + 3000 x 0.8 = 10400, clean 7200 + 240 = 7440, cost 148800;
//      market 30
//   A2 type 1, CS B, 50 ac, coal 4000, unwashed at 26: mineable 4000, ROM = clean = 3600,
//      cost 93600; market 30
//   A3 type 8 (normalised to 6), LW A, 200 ac, coal 20000, parting 2000, washed at 28:
//      mineable 22000, ROM 11000 + 1100 = 12100, clean 8800, cost 246400; market 40
//   A4 type 6, LW B, 80 ac, parting 500, tax zone 99 missing: no tonnage (its 500 t of parting
//      still count in its method row), no market price but counted
// Area sum 440, dilution inches 220: mean 0.5 in. Market price (30 x 3 + 40) / 5 = 26.
class SeamCalcuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const qint64 csA = model("CS Model A", {{1,
                                             {{"PSpreadShift", 100},
                                              {"ShiftsPerDay", 2},
                                              {"NumSpreadsUints", 1},
                                              {"MineableRR", 80},
                                              {"OutSeamD", 2},
                                              {"PartDensity", 120},
                                              {"CoalRecoverWash", 90},
                                              {"PartingRecoverWash", 10}}}});
    const qint64 csB = model("CS Model B", {{1,
                                             {{"PSpreadShift", 100},
                                              {"ShiftsPerDay", 1},
                                              {"NumSpreadsUints", 1},
                                              {"MineableRR", 90}}}});
    lwA = model("LW Model A", {{6,
                                {{"PSpreadShift", 1000},
                                 {"ShiftsPerDay", 3},
                                 {"NumSpreadsUints", 1},
                                 {"MineableRR", 60},
                                 {"CoalRecoverWash", 80}}},
                               {8,
                                {{"PSpreadShift", 500},
                                 {"ShiftsPerDay", 2},
                                 {"NumSpreadsUints", 1},
                                 {"MineableRR", 40}}}});
    const qint64 lwB = model("LW Model B", {{6, {{"MineableRR", 50}}}});
    tax30 = insert("Taxes", {{"TaxName", "Zone 30"}, {"RegionID", 1}, {"MarketTon", 30}});
    tax40 = insert("Taxes", {{"TaxName", "Zone 40"}, {"RegionID", 1}, {"MarketTon", 40}});

    project = insert("Project", {{"ProjectName", "North"}, {"LessThanHeading", "< 14 Inches"}});
    seamA = insert("Seam", {{"ProjectID", project},
                            {"SeamName", "A"},
                            {"OrgTonsCoal", 100000},
                            {"PreMinedCoalU", 5000},
                            {"PartingPrevUG", 500},
                            {"PreMinedCoalUArea", 50},
                            {"PreMinedCoalS", 3000},
                            {"PartingPrevSM", 300},
                            {"PreMinedCoalSArea", 30},
                            {"Less12", 2000},
                            {"PartingLessThan", 200},
                            {"Less12Area", 20},
                            {"Env", 1000},
                            {"PartingEN", 100},
                            {"EnvArea", 10},
                            {"Tech", 4000},
                            {"PartingTR", 400},
                            {"TechArea", 40},
                            {"Barries", 1500},
                            {"PartingBR", 150},
                            {"BarriesArea", 15},
                            {"DilutionDensity", 120},
                            {"UseGroupings", false},
                            {"Sulfur", 1},
                            {"Ash", 10},
                            {"BTU", 12000},
                            {"PercentMoisture", 5}});
    area(seamA, "A1", 1, csA, tax30,
         {{"Area", 100},
          {"OrgTonsCoal", 10000},
          {"Partings", 1000},
          {"Washed", true},
          {"WashedCostPerTon", 20},
          {"CostPerTon", 15}});
    area(seamA, "A2", 1, csB, tax30, {{"Area", 50}, {"OrgTonsCoal", 4000}, {"CostPerTon", 26}});
    a3 = area(seamA, "A3", 8, lwA, tax40,
              {{"Area", 200},
               {"OrgTonsCoal", 20000},
               {"Partings", 2000},
               {"Washed", true},
               {"WashedCostPerTon", 28}});
    area(seamA, "A4", 6, lwB, 99,
         {{"Area", 80},
          {"OrgTonsCoal", 10000},
          {"Partings", 500},
          {"Washed", true},
          {"WashedCostPerTon", 30},
          {"Sulfur", 2},
          {"Ash", 8},
          {"BTU", 11000},
          {"Moisture", 7}});
    area(seamA, "A5", 0, csA, tax30, {{"Area", 10}, {"OrgTonsCoal", 1000}, {"CostPerTon", 5}});

    // Seam B: one longwall area still carrying its model's last section type.
    seamB = insert("Seam", {{"ProjectID", project},
                            {"SeamName", "B"},
                            {"OrgTonsCoal", 50000},
                            {"PreMinedCoalU", 1000},
                            {"PartingPrevUG", 100},
                            {"PreMinedCoalUArea", 10},
                            {"DilutionDensity", 60}});
    b1 = area(seamB, "B1", 8, lwA, tax40,
              {{"Area", 110}, {"OrgTonsCoal", 10000}, {"Washed", true}, {"WashedCostPerTon", 30}});

    const qint64 summary = insert("Summary", {{"SummaryName", "Cost"}});
    for (const auto& [from, to] : {std::pair{0, 10}, {10, 21}, {21, 26}, {26, 28}})
      insert("SummaryRanges", {{"SummaryID", summary}, {"FirstValue", from}, {"SecondValue", to}});

    mine.open();
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectPrefsT, &pd.ProjectT, &pd.SeamT,
                                                       &pd.AreaT, &pd.SummaryT, &pd.AreaQ})
      ds->open();
    ASSERT_TRUE(pd.SeamT.locate("SeamID", {seamA}));
  }

  void TearDown() override {
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.AreaQ, &pd.SummaryT, &pd.AreaT,
                                                       &pd.SeamT, &pd.ProjectT, &pd.ProjectPrefsT})
      ds->close();
    mine.close();
  }

  SqlConnection& sql() { return tdb.db.connection(); }
  qint64 insert(const QString& table, const QVariantMap& values) {
    return insertRow(sql(), table, values);
  }
  qint64 model(const QString& name, const std::vector<std::pair<int, QVariantMap>>& sections) {
    const qint64 mmid = insert("MineModel", {{"ModelName", name}, {"RegionID", 1}});
    for (const auto& [type, assumptions] : sections) {
      QVariantMap row = assumptions;
      row["MineDataMMID"] =
          insert("MineDataMM", {{"MMID", mmid}, {"MineTypeID", type}, {"RegionID", 1}});
      insert("MineData", row);
    }
    return mmid;
  }
  qint64 area(qint64 seam, const QString& name, int type, qint64 mmid, qint64 taxId,
              QVariantMap values) {
    values["SeamID"] = seam;
    values["ProjectID"] = project;
    values["AreaName"] = name;
    values["MineTypeID"] = type;
    values["MMID"] = mmid;
    values["TaxID"] = taxId;
    values["HaulID"] = 1;
    return insert("Area", values);
  }
  int storedType(qint64 areaId) {
    return sql().scalar("SELECT MineTypeID FROM Area WHERE AreaID = ?", {areaId}).toInt();
  }
  std::vector<double> rangeColumn(const char* column) {
    std::vector<double> out;
    SqlStatement st(sql(), QStringLiteral("SELECT %1 FROM SummaryRanges ORDER BY SummaryRangeID")
                               .arg(QLatin1String(column)));
    while (st.step()) out.push_back(st.column(0).toDouble());
    return out;
  }
  void setUseGroupings(bool on) {
    pd.SeamT.edit();
    pd.SeamT["UseGroupings"].setAsBoolean(on);
    pd.SeamT.post();
  }

  // Runs a summary with the one box that the area without tax zone raises.
  void run(TSeamCalcu& calc, int missingTaxBoxes = 1) {
    ScriptedPrompt boxes;
    for (int i = 0; i < missingTaxBoxes; ++i)
      boxes.expect(PromptKind::Error, "Error reading finding Tax table to get market ton cost");
    calc.CalculateSummary();
    EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join('\n').toStdString();
  }

  test::GlobalsScope globals;
  test::TempProjectDatabase tdb;
  TQuarnelDataForm mine{tdb.db};
  TProjectDataForm pd{tdb.db, mine};
  qint64 project = 0, seamA = 0, seamB = 0, a3 = 0, b1 = 0, lwA = 0, tax30 = 0, tax40 = 0;
};

struct LineExpect {
  const char* name;
  bool total;
  double mineable, rom, clean, cost;
};

void expectLines(const TSeamCalcu& calc, bool economic, const std::vector<LineExpect>& want) {
  ASSERT_EQ(calc.LineCount(), static_cast<int>(want.size()));
  for (int n = 1; n <= calc.LineCount(); ++n) {
    SCOPED_TRACE(testing::Message() << (economic ? "economic line " : "group line ") << n);
    const TGroupLine& got = economic ? calc.EconomicLine(n) : calc.GroupLine(n);
    const LineExpect& w = want[static_cast<size_t>(n - 1)];
    EXPECT_EQ(got.GroupName, QString(w.name));
    EXPECT_EQ(got.IsTotalLine, w.total);
    EXPECT_DOUBLE_EQ(got.MineableTons, w.mineable);
    EXPECT_DOUBLE_EQ(got.ROMTons, w.rom);
    EXPECT_DOUBLE_EQ(got.CleanTons, w.clean);
    EXPECT_DOUBLE_EQ(got.CleanCost, w.cost);
    EXPECT_DOUBLE_EQ(got.CostPerTon, w.clean != 0 ? w.cost / w.clean : 0);
    EXPECT_DOUBLE_EQ(got.ROMPercent, w.mineable != 0 ? w.rom / w.mineable * 100 : 0);
    EXPECT_DOUBLE_EQ(got.CleanPercent, w.rom != 0 ? w.clean / w.rom * 100 : 0);
  }
}

void expectRow(const std::array<double, 9>& row, std::vector<double> want, int line) {
  want.resize(9, 0);
  for (size_t col = 0; col < 9; ++col)
    EXPECT_NEAR(row[col], want[col], 1e-9)
        << "resource table row of line " << line << ", column " << col;
}
#define EXPECT_ROW(row, ...) expectRow(calc.ResourceTable[row], __VA_ARGS__, __LINE__)

template <size_t N>
void expectCells(const std::array<double, N>& row, std::vector<double> want, const char* what) {
  want.resize(N, 0);
  for (size_t col = 0; col < N; ++col) EXPECT_NEAR(row[col], want[col], 1e-9) << what << col;
}

TEST_F(SeamCalcuTest, SeamSummaryWithoutGroupings) {
  TSeamCalcu calc(pd, mine);
  run(calc);

  // The type the DCF Calculator left on A3 is gone for good; B1 belongs to another seam.
  EXPECT_EQ(storedType(a3), 6);
  EXPECT_EQ(storedType(b1), 8);
  EXPECT_EQ(calc.LessThanHeading, "< 14 Inches");
  EXPECT_DOUBLE_EQ(calc.AverageDilutionInches, 0.5);  // 220 / 440

  // One group per mine type, each followed by its total; type 0 has no name.
  //   contour strip: A1 + A2 = 17000, 14000, 11040, 242400
  //   longwall: A3 + A4 = 22000, 12100, 8800, 246400
  expectLines(calc, false,
              {{"", false, 1200, 960, 960, 4800},
               {"Total -- ", true, 1200, 960, 960, 4800},
               {"Contour Strip", false, 17000, 14000, 11040, 242400},
               {"Total -- Contour Strip", true, 17000, 14000, 11040, 242400},
               {"Longwall", false, 22000, 12100, 8800, 246400},
               {"Total -- Longwall", true, 22000, 12100, 8800, 246400}});

  // Seam sums; dilution tons = 120 / 12 x 0.5 = 5 per restricted acre.
  //   in place: parting 3500 + 800 + 850 = 5150, dilution 2000 + 400 + 425 = 2825: 107975
  // Shares are c3 x 100 / 107975 rounded to 2 places; recoveries from ROM and clean tons:
  //   contour strip 14000 / 17000 = 82.35 %, 11040 / 14000 = 78.86 %
  //   longwall 12100 / 22000 = 55 %, 8800 / 12100 = 72.73 %
  //   underground 12100 x 100 / 22500 = 53.78 %; all 26100 x 100 / 39500 = 66.08 %,
  //   19840 x 100 / 26100 = 76.02 %
  EXPECT_ROW(r::TotalInPlace, {100000, 5150, 2825, 107975, 100});
  EXPECT_ROW(r::MinedUnderground, {5000, 500, 250, 5750, 5.33});
  EXPECT_ROW(r::MinedSurface, {3000, 300, 150, 3450, 3.2});
  EXPECT_ROW(r::MinedOut, {8000, 800, 400, 9200, 8.52});
  EXPECT_ROW(r::ThinCoal, {2000, 200, 100, 2300, 2.13});
  EXPECT_ROW(r::Environmental, {1000, 100, 50, 1150, 1.07});
  EXPECT_ROW(r::Technical, {4000, 400, 200, 4600, 4.26});
  EXPECT_ROW(r::Barrier, {1500, 150, 75, 1725, 1.6});
  EXPECT_ROW(r::TotalRestrictions, {8500, 850, 425, 9775, 9.05});
  EXPECT_ROW(r::ContinuousMiner, {});
  EXPECT_ROW(r::Longwall, {20000, 2500, 0, 22500, 20.84, 55, 12100, 72.73, 8800});
  EXPECT_ROW(r::TotalUnderground, {20000, 2500, 0, 22500, 20.84, 53.78, 12100, 72.73, 8800});
  EXPECT_ROW(r::Auger, {});
  EXPECT_ROW(r::ContourStrip, {14000, 1000, 2000, 17000, 15.74, 82.35, 14000, 78.86, 11040});
  for (int row : {r::Dragline, r::MountainTop, r::TruckShovel, r::TruckShovelDragline, r::Highwall})
    EXPECT_ROW(row, {});
  EXPECT_ROW(r::TotalSurface, {14000, 1000, 2000, 17000, 15.74, 82.35, 14000, 78.86, 11040});
  EXPECT_ROW(r::TotalMineable, {34000, 3500, 2000, 39500, 36.58, 66.08, 26100, 76.02, 19840});

  // Method rows: contour strip (1) and longwall (6); the others are all 0.
  //   loss rates (100 - 82.35) / 100 and (100 - 55) / 100; wash losses 100 - 78.86, 100 - 72.73
  //   lost in mining 17000 - 14000, 22500 - 12100; in washing 14000 - 11040, 12100 - 8800
  const auto& m = calc.MethodRecoveryTable;
  expectCells(
      m[1],
      {17000, 100, 0.1765, 0, 3000, 17.65, 21.14, 0, 2960, 2960.0 / 170, 11040, 11040.0 / 170},
      "contour strip, column ");
  expectCells(m[6],
              {22500, 100, 0.45, 0, 10400, 45, 27.27, 0, 3300, 3300.0 / 225, 8800, 8800.0 / 225},
              "longwall, column ");
  for (size_t row : {0, 2, 3, 4, 5, 7, 8}) expectCells(m[row], {}, "empty method row, column ");
  // Seam quality: Parr (12000 - 50) x 100 / 88.65 = 13479.98 -> 13480; market price 26.
  expectCells(m[9], {1, 0, 10, 0, 12000, 24, 0, 5, 0, 13480, 26}, "quality, column ");
  expectCells(
      m[10],
      {9775, 100, 2300, 2300 / 97.75, 1150, 1150 / 97.75, 4600, 4600 / 97.75, 1725, 1725 / 97.75},
      "restricted, column ");
  //   lost in mining 39500 - 26100, in washing 26100 - 19840
  expectCells(m[11],
              {107975, 100, 9200, 9200 / 1079.75, 9775, 9775 / 1079.75, 13400, 13400 / 1079.75,
               6260, 6260 / 1079.75, 19840, 19840 / 1079.75},
              "recoverable, column ");

  // At or below the market price of 26: the longwall group at 28 keeps only its name.
  expectLines(calc, true,
              {{"", false, 1200, 960, 960, 4800},
               {"Total -- ", true, 1200, 960, 960, 4800},
               {"Contour Strip", false, 17000, 14000, 11040, 242400},
               {"Total -- Contour Strip", true, 17000, 14000, 11040, 242400},
               {"Longwall", false, 0, 0, 0, 0},
               {"Total -- Longwall", true, 0, 0, 0, 0}});

  // Cost classes: contour strip at 21.96 in class 5, longwall at 28 in class 6; type 0 has no
  // column. 11040 x 100 / 107975 = 10.2245.. -> 10.23 (the dropped part is looked at through
  // one rounded digit), 8800 x 100 / 107975 = 8.15.
  const auto& k = calc.CostClassTable;
  expectCells(k[5], {0, 11040, 0, 0, 0, 0, 0, 0, 0, 11040, 10.23}, "class 5, column ");
  expectCells(k[6], {0, 0, 0, 0, 0, 0, 8800, 0, 0, 8800, 8.15}, "class 6, column ");
  for (size_t row : {0, 1, 2, 3, 4, 7, 8, 9}) expectCells(k[row], {}, "empty class, column ");

  // Ranges [0,10) [10,21) [21,26) [26,28): contour strip at 21.96 in the third; longwall at 28
  // in none, which the error list reports.
  EXPECT_EQ(rangeColumn("CS"), (std::vector<double>{0, 0, 11040, 0}));
  EXPECT_EQ(rangeColumn("LW"), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(rangeColumn("Total"), (std::vector<double>{0, 0, 11040, 0}));
  EXPECT_EQ(rangeColumn("PercentCoalTons"), (std::vector<double>{0, 0, 10.23, 0}));
  EXPECT_EQ(calcErrors().lines(), QStringList{QString(kSR35)});
}

TEST_F(SeamCalcuTest, SeamSummaryWithGroupingsQualityFromAreaAndCumulativeRanges) {
  setUseGroupings(true);
  TSeamCalcu calc(pd, mine);
  calc.QualityFromArea = true;
  calc.AtOrAbovePrice = true;
  run(calc);

  // One group per model within each mine type.
  expectLines(calc, false,
              {{"CS Model A", false, 1200, 960, 960, 4800},
               {"Total -- ", true, 1200, 960, 960, 4800},
               {"CS Model A", false, 13000, 10400, 7440, 148800},
               {"CS Model B", false, 4000, 3600, 3600, 93600},
               {"Total -- Contour Strip", true, 17000, 14000, 11040, 242400},
               {"LW Model A", false, 22000, 12100, 8800, 246400},
               {"LW Model B", false, 0, 0, 0, 0},
               {"Total -- Longwall", true, 22000, 12100, 8800, 246400}});
  // CS Model B costs exactly the market price of 26 and stays; LW Model A at 28 does not.
  expectLines(calc, true,
              {{"CS Model A", false, 1200, 960, 960, 4800},
               {"Total -- ", true, 1200, 960, 960, 4800},
               {"CS Model A", false, 13000, 10400, 7440, 148800},
               {"CS Model B", false, 4000, 3600, 3600, 93600},
               {"Total -- Contour Strip", true, 17000, 14000, 11040, 242400},
               {"LW Model A", false, 0, 0, 0, 0},
               {"LW Model B", false, 0, 0, 0, 0},
               {"Total -- Longwall", true, 0, 0, 0, 0}});

  // Groupings change no row of the resource table.
  EXPECT_ROW(r::ContourStrip, {14000, 1000, 2000, 17000, 15.74, 82.35, 14000, 78.86, 11040});
  EXPECT_ROW(r::Longwall, {20000, 2500, 0, 22500, 20.84, 55, 12100, 72.73, 8800});

  // Quality of the last area in the query's order, A4: Parr (11000 - 100) x 100 / 90.26 =
  // 12076.22 -> 12076.
  expectCells(calc.MethodRecoveryTable[9], {2, 0, 8, 0, 11000, 22, 0, 7, 0, 12076, 26},
              "quality, column ");

  // Classes: CS A at 20 in 5, CS B at 26 and LW A at 28 in 6, LW B at 0 in 0 with no tons.
  const auto& k = calc.CostClassTable;
  expectCells(k[5], {0, 7440, 0, 0, 0, 0, 0, 0, 0, 7440, 6.89}, "class 5, column ");
  //   12400 x 100 / 107975 = 11.484..
  expectCells(k[6], {0, 3600, 0, 0, 0, 0, 8800, 0, 0, 12400, 11.48}, "class 6, column ");
  expectCells(k[0], {}, "class 0, column ");

  // Per range: CS A at 20 in [10,21), CS B at 26 in [26,28) (a price on a bound goes to the
  // range it starts), LW B's 0 tons at 0 in [0,10), LW A at 28 in none. Cumulated down the
  // four ranges: 0, 7440, 7440, 11040.
  EXPECT_EQ(rangeColumn("CS"), (std::vector<double>{0, 7440, 7440, 11040}));
  EXPECT_EQ(rangeColumn("Total"), (std::vector<double>{0, 7440, 7440, 11040}));
  EXPECT_EQ(rangeColumn("PercentCoalTons"), (std::vector<double>{0, 6.89, 6.89, 10.23}));
  EXPECT_EQ(calcErrors().lines(), QStringList{QString(kSR35)});
}

// A project report reads every seam's records, and seam B's area keeps type 8: it forms a
// block of its own beside seam A's longwall block, and both land in the longwall row.
//   B1: 110 ac, coal 10000, recovery 55, washed 80: mineable 10000, ROM 5500, clean 4400,
//   cost 4400 x 30 = 132000.
//   Area sum 550, dilution inches 220: mean 0.4; dilution per acre 120 / 12 x 0.4 = 4 in
//   seam A, 60 / 12 x 0.4 = 2 in seam B.
TEST_F(SeamCalcuTest, ProjectSummaryAddsEverySeamAndBlocksSharingARow) {
  pd.AreaQ.close();
  pd.AreaQ.setSql(
      "SELECT * FROM Area A WHERE (A.ProjectID = :ProjectID) ORDER BY A.MineTypeID, A.MMID");
  pd.AreaQ.setParamSource(&pd.ProjectT);
  pd.AreaQ.open();
  TSeamCalcu calc(pd, mine);
  calc.CurrentSeamOnly = false;
  run(calc);

  EXPECT_EQ(storedType(a3), 6);
  EXPECT_EQ(storedType(b1), 8);  // only the current seam's areas are normalised
  EXPECT_EQ(pd.SeamT["SeamID"].asInteger(), seamA);
  EXPECT_DOUBLE_EQ(calc.AverageDilutionInches, 0.4);

  ASSERT_EQ(calc.LineCount(), 8);
  EXPECT_EQ(calc.GroupLine(6).GroupName, "Total -- Longwall");
  EXPECT_EQ(calc.GroupLine(7).GroupName, "Longwall Development");
  EXPECT_EQ(calc.GroupLine(8).GroupName, "Total -- Longwall Development");
  EXPECT_DOUBLE_EQ(calc.GroupLine(8).ROMTons, 5500);

  // Coal 100000 + 50000; mined underground 5000 + 1000, 500 + 100, 4 x 50 + 2 x 10.
  // In place: parting 3500 + 900 + 850 = 5250; dilution 2000 + (220 + 120) + 4 x 85 = 2680.
  EXPECT_ROW(r::TotalInPlace, {150000, 5250, 2680, 157930, 100});
  EXPECT_ROW(r::MinedUnderground, {6000, 600, 220, 6820, 4.32});
  EXPECT_ROW(r::ThinCoal, {2000, 200, 80, 2280, 1.44});
  // Longwall row: both blocks. ROM 12100 + 5500 = 17600 of 22000 + 10000 mineable = 55 %,
  // clean 8800 + 4400 = 13200 of 17600 = 75 %. (Keeping only the later block would give
  // 5500, 4400 and 80 %.)
  EXPECT_ROW(r::Longwall, {30000, 2500, 0, 32500, 20.58, 55, 17600, 75, 13200});
  EXPECT_DOUBLE_EQ(calc.ResourceTable[r::TotalMineable][c::ROMTons], 14000 + 17600);
  EXPECT_DOUBLE_EQ(calc.ResourceTable[r::TotalMineable][c::CleanTons], 11040 + 13200);
  // Market price (30 x 3 + 40 x 2) / 6 areas.
  EXPECT_DOUBLE_EQ(calc.MethodRecoveryTable[9][10], 170.0 / 6);
}

// Without areas the table holds the seam records alone; parting and dilution in place are 0.
TEST_F(SeamCalcuTest, SeamWithoutAreas) {
  const qint64 empty = insert("Seam", {{"ProjectID", project},
                                       {"SeamName", "C"},
                                       {"OrgTonsCoal", 5000},
                                       {"Less12", 100},
                                       {"PartingLessThan", 25},
                                       {"Less12Area", 4},
                                       {"DilutionDensity", 100}});
  pd.SeamT.refresh();
  ASSERT_TRUE(pd.SeamT.locate("SeamID", {empty}));
  TSeamCalcu calc(pd, mine);
  run(calc, 0);
  EXPECT_EQ(calc.LineCount(), 0);
  EXPECT_EQ(calc.AverageDilutionInches, 0);
  EXPECT_ROW(r::TotalInPlace, {5000, 0, 0, 5000, 100});
  EXPECT_ROW(r::ThinCoal, {100, 25, 0, 125, 2.5});
  EXPECT_ROW(r::TotalRestrictions, {100, 25, 0, 125, 2.5});
  for (int row = r::ContinuousMiner; row <= r::TotalMineable; ++row) EXPECT_ROW(row, {});
  for (size_t row = 0; row <= 8; ++row) expectCells(calc.MethodRecoveryTable[row], {}, "method ");
  EXPECT_EQ(calc.MethodRecoveryTable[9][10], 0);  // no areas, no market price
  EXPECT_TRUE(calcErrors().isEmpty());
}

TEST_F(SeamCalcuTest, NormalisationRewritesSectionTypesAndKeepsTheCurrentArea) {
  const qint64 seamD = insert("Seam", {{"ProjectID", project}, {"SeamName", "D"}});
  std::vector<std::pair<qint64, int>> areas;  // area, type expected afterwards
  for (const auto& [type, after] :
       {std::pair{10, 9}, {12, 9}, {8, 6}, {5, 5}, {9, 9}, {6, 6}, {0, 0}, {11, 11}})
    areas.emplace_back(area(seamD, QString("D%1").arg(type), type, lwA, tax30, {}), after);
  pd.SeamT.refresh();
  ASSERT_TRUE(pd.SeamT.locate("SeamID", {seamD}));
  ASSERT_TRUE(pd.AreaT.locate("AreaID", {areas[3].first}));
  {
    TSeamCalcu calc(pd, mine);
    run(calc, 0);
  }
  for (const auto& [id, type] : areas) EXPECT_EQ(storedType(id), type) << id;
  EXPECT_EQ(pd.AreaT["AreaID"].asInteger(), areas[3].first);
  EXPECT_EQ(pd.AreaQ.recordCount(), 8);
}

TEST_F(SeamCalcuTest, OnlyOneAtATime) {
  {
    TSeamCalcu first(pd, mine);
    EXPECT_THROW({ TSeamCalcu second(pd, mine); }, ESeamCalcuInUse);
    run(first);  // the first is unharmed
    EXPECT_EQ(first.LineCount(), 6);
  }
  TSeamCalcu again(pd, mine);  // free again once the first is gone
  EXPECT_EQ(again.LineCount(), 0);
}

TEST(SeamCalcuClassesTest, CostClassBounds) {
  const std::pair<double, int> cases[] = {
      {-1, 0}, {0, 0},     {3.99, 0},  {4, 1},     {7.99, 1},  {8, 2},  {11.99, 2},
      {12, 3}, {16, 4},    {19.99, 4}, {20, 5},    {24.99, 5}, {25, 6}, {29.99, 6},
      {30, 7}, {39.99, 7}, {40, 8},    {49.99, 8}, {50, 9},    {1e6, 9}};
  for (const auto& [cost, cls] : cases) EXPECT_EQ(TSeamCalcu::GetCostClass(cost), cls) << cost;
}

TEST(SeamCalcuClassesTest, MineTypeRowsAndColumns) {
  struct Case {
    int type, row, column;
  };
  const Case cases[] = {{1, r::ContourStrip, 1},
                        {2, r::Dragline, 2},
                        {3, r::MountainTop, 3},
                        {4, r::TruckShovel, 4},
                        {5, r::ContinuousMiner, 5},
                        {6, r::Longwall, 6},
                        {7, r::Auger, 0},
                        {8, r::Longwall, 6},
                        {9, r::TruckShovelDragline, 7},
                        {10, r::TruckShovelDragline, 7},
                        {11, r::Highwall, 8},
                        {12, r::TruckShovelDragline, 7},
                        {0, -1, -1},
                        {13, -1, -1}};
  for (const Case& x : cases) {
    EXPECT_EQ(TSeamCalcu::MethodRow(x.type), x.row) << x.type;
    EXPECT_EQ(TSeamCalcu::CostClassColumn(x.type), x.column) << x.type;
  }
}

TEST(SeamCalcuClassesTest, GroupRatesGiveZeroForZeroDivisors) {
  TGroupLine line;
  line.CleanCost = 50;
  TSeamCalcu::CalculateGroupRates(line);
  EXPECT_EQ(line.CostPerTon, 0);
  EXPECT_EQ(line.ROMPercent, 0);
  EXPECT_EQ(line.CleanPercent, 0);
}

}  // namespace
}  // namespace quarnel
