/*
 * Builds a temporary project database holding one seam, one tax zone, one mine-model section row
 * and one area, with the tables linked the way the DCF engine reads them, so a test can run the
 * engine on that area and then read area fields and log messages. The DCFArea constructor opens
 * every table, sets the master-detail links, then appends the seam, tax, section and area rows in
 * that order. tables() gives the engine pointers to those same tables plus lookup callbacks, and
 * run() passes them, the model results in mm and the report log to a TDCFCalculation. setArea,
 * setSeam and setRamp change inputs before a run; areaF, areaB and logMessages read results after
 * it.
 */
#pragma once
// One area of a one-section model on a seam of its own project database, with the cursors the
// DCF engine works on: the engine's tests and its benchmark value it.
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <utility>

#include "data/Schema.h"
#include "engine/DCFCalculation.h"
#include "engine/DCFReportLog.h"
#include "platform/Dataset.h"
#include "support/TempDatabase.h"

namespace quarnel::test {

// A one-section continuous-miner model's results with round figures.
inline TDCFMineModelResult oneSection() {
  TDCFMineModelResult mm;
  mm.MineTypeID = 5;
  // Only element 0 of each per-section array is filled, which is the one section this model has.
  auto& s = mm.SectionInputs[0];
  s.MineableRR = 60;
  s.OutSeamD = 6;
  s.DWYP = 250;
  s.SMCRAFeePerTon = 0.15;
  s.HaulCost = 1.2;
  s.CISRailLoadOutCost = 0.5;
  s.PrepPlantCostPerTon = 2.0;
  s.PartingRecoverWash = 10;
  s.CoalRecoverWash = 90;
  s.CISHoistCostHour = 50;
  s.CISExploreResCost = 500000;
  s.CoalDensity = 1800;
  s.PartDensity = 2500;
  mm.AnnualROMTons[0] = 1000000;
  // Positional lists: each figure goes to the element at the same place, so reordering them
  // changes which cost or capital item it feeds.
  mm.AnnualCosts[0] = {400000, 100000, 300000, 500000, 50000, 150000, 12000000, 1500000, 100000};
  mm.CapitalByLife[0] = {2e6, 3e6, 4e6, 5e6, 1e6, 5e5, 2e6};
  mm.TangibleCapitalByLife[0] = {1e6, 1.5e6, 2e6, 2.5e6};
  mm.TotalRealPropertyCapital = 2e6;
  mm.ProductionManHours = 200000;
  mm.AuxiliaryManHours = 50000;
  return mm;
}

// The area "North Block": 3,000 acres, 27 million tons of coal, a mine life of 10 years, on the
// seam "Pittsburgh" (rate of return, hurdle rate 10 %), taxed by a zone with a market price of
// 40, valued with the results of oneSection(). Tests and benchmarks change what they look at.
struct DCFArea {
  // Declared first, so the database exists before any Table below is constructed against tdb.db.
  TempProjectDatabase tdb;
  Table seam{QStringLiteral("SeamT"), &tdb.db, QStringLiteral("Seam")};
  Table area{QStringLiteral("AreaT"), &tdb.db, QStringLiteral("Area")};
  Table cal{QStringLiteral("DCFCal1T"), &tdb.db, QStringLiteral("DCFCal1")};
  Table years{QStringLiteral("DCFYearsT"), &tdb.db, QStringLiteral("DCFYears")};
  Table taxes{QStringLiteral("TaxesT"), &tdb.db, QStringLiteral("Taxes")};
  Table haul{QStringLiteral("HaulCostT"), &tdb.db, QStringLiteral("HaulCost")};
  Table prefs{QStringLiteral("ProjectPrefsT"), &tdb.db, QStringLiteral("ProjectPrefs")};
  Table sections{QStringLiteral("MineDataMMT"), &tdb.db, QStringLiteral("MineDataMM")};
  Table debug{QStringLiteral("DebugT"), &tdb.db, QStringLiteral("Debug")};
  Table areaSmall{QStringLiteral("AreaSmall1T"), &tdb.db, QStringLiteral("AreaSmall")};
  // Must come after areaSmall, which is constructed earlier by member order and which the log
  // writes into.
  TDCFReportLog log{areaSmall};
  TDCFMineModelResult mm = oneSection();
  // Stays 0 until the constructor reads the key of the posted tax row.
  int taxId = 0;

  DCFArea() {
    Schema::builtIn().declareFields(taxes, QStringLiteral("Taxes"));
    // With the rates below (StateMineral 50, MineralPer100 1, ValueIn2Years 0.02, Value2Years
    // 0.1), RealUnmined = 50/100 × 1/100 × 0.02 = 0.0001 and RealMined = 50 × 0.1/100 × 1/100 =
    // 0.0005.
    taxes.onCalcFields = [](Dataset& d) {
      const double mineral = d[QStringLiteral("StateMineral")].asFloat();
      const double per100 = d[QStringLiteral("MineralPer100")].asFloat();
      d[QStringLiteral("RealUnmined")].setAsFloat(mineral / 100 * per100 / 100 *
                                                  d[QStringLiteral("ValueIn2Years")].asFloat());
      d[QStringLiteral("RealMined")].setAsFloat(
          mineral * d[QStringLiteral("Value2Years")].asFloat() / 100 * per100 / 100);
    };
    // Every table is opened before the master links are set and before any rows are appended.
    for (Table* t :
         {&seam, &area, &cal, &years, &taxes, &haul, &prefs, &sections, &debug, &areaSmall})
      t->open();
    area.setMaster(&seam, QStringLiteral("SeamID"), QStringLiteral("SeamID"));
    // cal and years show only the rows whose SeamID and ResID match the current area's SeamID and
    // AreaID, so moving the area cursor changes what they show.
    cal.setMaster(&area, QStringLiteral("SeamID;AreaID"), QStringLiteral("SeamID;ResID"));
    cal.setCreatesRowOnEdit(true);  // as the project module's DCFCal1T
    years.setMaster(&area, QStringLiteral("SeamID;AreaID"), QStringLiteral("SeamID;ResID"));
    // Years rows are ordered by Year.
    years.setIndexFieldNames(QStringLiteral("Year"));

    // The seam row is posted before the area is appended, so the area is added while this seam is
    // the current master row.
    seam.append();
    seam[QStringLiteral("SeamName")].setAsString(QStringLiteral("Pittsburgh"));
    seam[QStringLiteral("HurdleRate")].setAsFloat(10);
    // false: the seam is valued by rate of return against the hurdle rate of 10.
    seam[QStringLiteral("NPVNotIRR")].setAsBoolean(false);
    seam.post();

    taxes.append();
    const std::pair<const char*, double> rates[] = {
        {"MarketTon", 40},       {"FedRoyalU", 8},        {"StateRoyalU", 0},
        {"RoyalU24", 0},         {"Acquistion", 0.05},    {"StateSales", 6},
        {"CountySales", 1},      {"StateServance", 3.5},  {"StateAdVel", 0.5},
        {"StateFlat", 0.02},     {"BlackLungU", 4.4},     {"MaxBlackLungU", 1.10},
        {"BlackLungS", 4.4},     {"MaxBlackLungS", 0.55}, {"PropReal", 50},
        {"PropRealPer100", 2},   {"PropTan", 1.5},        {"TangValueRate", 60},
        {"ValueIn2Years", 0.02}, {"Value2Years", 0.1},    {"CapStock", 0.5},
        {"DepletionCoal", 10},   {"StateIncome", 6},      {"FedTax", 35},
        {"StateMineral", 50},    {"MineralPer100", 1}};
    for (const auto& [name, v] : rates) taxes[QString::fromLatin1(name)].setAsFloat(v);
    taxes.post();
    // Read after post(), so this is the key the stored row received; the area row and run() both
    // use it.
    taxId = taxes[QStringLiteral("TaxID")].asInteger();

    // The area below refers to this row through MMID 1.
    sections.append();
    sections[QStringLiteral("MMID")].setAsInteger(1);
    sections[QStringLiteral("MineTypeID")].setAsInteger(5);
    sections.post();

    area.append();
    area[QStringLiteral("AreaName")].setAsString(QStringLiteral("North Block"));
    area[QStringLiteral("Area")].setAsFloat(3000);
    area[QStringLiteral("OrgTonsCoal")].setAsFloat(27000000);
    area[QStringLiteral("Partings")].setAsFloat(3000000);
    area[QStringLiteral("MineLife")].setAsFloat(10);
    area[QStringLiteral("MMID")].setAsInteger(1);
    area[QStringLiteral("TaxID")].setAsInteger(taxId);
    area[QStringLiteral("HaulID")].setAsInteger(1);
    area[QStringLiteral("Geo_Location")].setAsString(QStringLiteral("37.1N 81.5W"));
    area.post();
  }

  TDCFTables tables() {
    TDCFTables t;
    t.Area = &area;
    t.Seam = &seam;
    t.DCFCal1 = &cal;
    t.DCFYears = &years;
    t.Taxes = &taxes;
    t.ProjectPrefs = &prefs;
    t.MineDataMM = &sections;
    t.Debug = &debug;
    // Both lookups capture this, so the returned TDCFTables is usable only while this DCFArea
    // lives.
    t.FindTaxTable = [this](int id) { return taxes.locate(QStringLiteral("TaxID"), {id}); };
    t.FindHaulCostTable = [this](int id) { return haul.locate(QStringLiteral("HaulID"), {id}); };
    return t;
  }

  // Edits whatever area row is current, which is North Block unless a test has moved the cursor.
  void setArea(const char* field, const QVariant& v) {
    area.edit();
    area[QString::fromLatin1(field)].setValue(v);
    area.post();
  }
  void setSeam(const char* field, const QVariant& v) {
    seam.edit();
    seam[QString::fromLatin1(field)].setValue(v);
    seam.post();
  }
  void setRamp(int mineType, double start, int percent) {
    // This fixture appends no ProjectPrefs rows, so the row must already be in the project
    // database; a missing one throws here instead of leaving the ramp unchanged.
    if (!prefs.locate(QStringLiteral("MineTypeID"), {mineType}))
      throw std::runtime_error("no production ramp for the mine type");
    prefs.edit();
    prefs[QStringLiteral("YearsStartProd")].setAsFloat(start);
    prefs[QStringLiteral("FirstYearProdPercent")].setAsInteger(percent);
    prefs.post();
  }
  // Both read the current area row, e.g. the fields left there after run().
  double areaF(const char* field) { return area[QString::fromLatin1(field)].asFloat(); }
  bool areaB(const char* field) { return area[QString::fromLatin1(field)].asBoolean(); }

  void run() {
    // The 5 matches the MineTypeID given to mm and to the section row.
    TDCFCalculation calc(tables(), mm, log, 1, taxId, 5);
    calc.CalculateDCF();
  }
  QStringList logMessages() const {
    QStringList out;
    // Keeps only the message text of each line, in log order.
    for (const auto& l : log.lines()) out << l.Message;
    return out;
  }
};

}  // namespace quarnel::test
