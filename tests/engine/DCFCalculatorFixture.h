#pragma once
// A project database with a seam of areas valued by real mine models, and the DCF Calculator's
// run logic over the two data modules, for the calculator's tests and its benchmark.
//
// Models: a continuous miner (one section, 1,000,000 raw tons a year), a longwall with its
// development section, and a model without sections. Every area lies in one seam with a coal
// density of 1,800 and a parting density of 2,000 tons per acre-foot; a 20-year life of the
// continuous miner takes about 28 million tons of coal in place.
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFReportLog.h"
#include "engine/GeneralLog.h"
#include "engine/MineModelFixture.h"
#include "platform/Dataset.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel::test {

struct CalculatorModels {
  int tax = 0, haul = 0;
  int continuousMiner = 0, longwall = 0, noSections = 0;
};

inline QVariantMap calculatorAssumptions(int tax, int haul) {
  return {{"MineableRR", 80},
          {"AveInSeamC", 54},
          {"AveInSeamP", 6},
          {"OutSeamD", 2},
          {"CoalDensity", 1800},
          {"PartDensity", 2000},
          {"PSpreadShift", 1000},
          {"OSpreadShift", 0},
          {"DWYP", 250},
          {"DWYA", 250},
          {"NumSpreadsUints", 2},
          {"ShiftsDayProduc", 2},
          {"DWWP", 250},
          {"DWWA", 5},
          {"Explosives", 0.1},
          {"BurdenRate", 30},
          {"BurdenRateHourly", 35},
          {"OpSupplies", 1500},
          {"EquipRentSY", 5000},
          {"GenUtilMonth", 40000},
          {"AutoRent", 600},
          {"TruckRent", 900},
          {"PropInsurance", 0.8},
          {"ProfessService", 0.15},
          {"GenExpenseSpread", 400},
          {"ReclamationPro", 0.25},
          {"RailLoadOutCost", 0.6},
          {"PartingRecoverWash", 10},
          {"CoalRecoverWash", 85},
          {"FHP", 10},
          {"FHP2nd", 5},
          {"FHP3rd", 5},
          {"HoistCostHour", 0},
          {"ExploreResCost", 1500000},
          {"PrepPlantCost", 3.5},
          {"AllowUserPrepPlantCost", true},
          {"UsePrepPlant", false},
          {"TaxID", tax},
          {"HaulID", haul}};
}

// Crews and equipment of one production section.
inline void staffSection(MineModelBuilder& b, int section, const QString& what) {
  const int face = b.hourlyGroup(section, what + " crew", true);
  b.hourlyMember(face, b.hourlyCategory(what + " operator", 29.50, false), {6, 6, 0, 0}, 8);
  b.hourlyMember(face, b.hourlyCategory(what + " mechanic", 31.00, true), {2, 2, 1, 0}, 8);
  const int support = b.hourlyGroup(section, what + " support", false);
  b.hourlyMember(support, b.hourlyCategory(what + " laborer", 24.00, false), {3, 3, 1, 0}, 8);
  const int supervision = b.salariedGroup(section, "Supervision", false);
  b.salariedMember(supervision, b.salariedCategory(what + " foreman", 85000), {2, 2, 1, 0}, true);
  const int office = b.salariedGroup(section, "Office", true);
  b.salariedMember(office, b.salariedCategory(what + " superintendent", 120000), {1, 0, 0, 0},
                   true);
  const int equipment = b.equipmentGroup(section, what + " equipment");
  b.equipmentLine(equipment, b.equipmentItem(what + " machine", 3500000, 10, 60, 25), 1,
                  {2, 2, 0, 0}, 8, "Tang");
  b.equipmentLine(equipment, b.equipmentItem(what + " haulage", 450000, 7, 15, 8), 1, {4, 4, 0, 0},
                  8, "Tang");
  b.equipmentLine(equipment, b.equipmentItem(what + " belt", 2000000, 20, 10, 5), 1, {1, 1, 1, 0},
                  8, "Real");
}

inline CalculatorModels buildCalculatorModels(MineModelBuilder& b) {
  CalculatorModels m;
  m.tax = b.taxTable({{"TaxName", "Wise County"}, {"MarketTon", 55},       {"RoyalU24", 8},
                      {"StateRoyalU", 0},         {"RoyalS36", 8},         {"StateRoyalS", 0},
                      {"Acquistion", 0.05},       {"FedRoyalU", 0},        {"FedRoyalS", 0},
                      {"StateMineral", 20},       {"MineralPer100", 1},    {"ValueIn2Years", 2},
                      {"Value2Years", 10},        {"PropReal", 50},        {"PropRealPer100", 2},
                      {"BlackLungU", 4.4},        {"MaxBlackLungU", 1.10}, {"BlackLungS", 4.4},
                      {"MaxBlackLungS", 0.55},    {"StateServance", 1},    {"StateAdVel", 0.5},
                      {"StateFlat", 0.01},        {"CountySales", 1},      {"SMCRAU", 0.12},
                      {"SMCRAS", 0.28},           {"StateSales", 5.3},     {"PropTan", 1.5},
                      {"TangValueRate", 60},      {"CapStock", 0.5},       {"DepletionCoal", 10},
                      {"StateIncome", 6},         {"FedTax", 35}});
  m.haul = b.haulTable(25, 0.08, 1.5);

  m.continuousMiner = b.model("Continuous miner");
  staffSection(b, b.section(m.continuousMiner, 5, calculatorAssumptions(m.tax, m.haul)), "CM");

  m.longwall = b.model("Longwall");
  QVariantMap production = calculatorAssumptions(m.tax, m.haul);
  production.insert("PSpreadShift", 3500);
  production.insert("NumSpreadsUints", 1);
  production.insert("MineableRR", 85);
  staffSection(b, b.section(m.longwall, 6, production), "Longwall");
  QVariantMap development = calculatorAssumptions(m.tax, m.haul);
  development.insert("PSpreadShift", 700);
  development.insert("NumSpreadsUints", 2);
  development.insert("MineableRR", 60);
  staffSection(b, b.section(m.longwall, 8, development), "Development");

  m.noSections = b.model("Unfinished model");
  return m;
}

struct CalculatorArea {
  QString name;
  double acres = 0, tons = 0, partings = 0, mineLife = 20;
  int mmid = 0, tax = 0, haul = 0;
  bool washed = true;
  QString geo = QStringLiteral("37.0N 82.6W");
};

// The database, the data modules on it, the two logs and the run logic. The data modules are
// opened by open(), after the rows have been written.
class CalculatorFixture {
 public:
  CalculatorFixture() {
    appState().firstActivationDone = true;  // crew and equipment costs are computed
    models = buildCalculatorModels(build);
    project = insertRow(tdb.db, "Project", {{"ProjectName", "Big Stone Gap"}});
    seam = addSeam("Taggart", true);
  }
  ~CalculatorFixture() {
    run.reset();
    closeDatabaseTables(tdb.db, mineData, projectData);
  }

  int addSeam(const QString& name, bool threshold, double partingDensity = 2000) {
    return insertRow(tdb.db, "Seam",
                     {{"ProjectID", project},
                      {"SeamName", name},
                      {"HurdleRate", 12},
                      {"NPVNotIRR", threshold},
                      {"MinedCoalDensity", 1800},
                      {"MinedPartingDensity", partingDensity}});
  }
  int addArea(const CalculatorArea& a, int seamId = 0) {
    return insertRow(tdb.db, "Area",
                     {{"SeamID", seamId ? seamId : seam},
                      {"ProjectID", project},
                      {"AreaName", a.name},
                      {"Area", a.acres},
                      {"OrgTonsCoal", a.tons},
                      {"Partings", a.partings},
                      {"MineLife", a.mineLife},
                      {"MMID", a.mmid},
                      {"TaxID", a.tax ? a.tax : models.tax},
                      {"HaulID", a.haul ? a.haul : models.haul},
                      {"Washed", a.washed},
                      {"GroupingsID", -1},
                      {"Geo_Location", a.geo}});
  }
  // A continuous-miner area holding this many LPUs of coal (thickness about 54 inches).
  CalculatorArea cmArea(const QString& name, double lpus) const {
    CalculatorArea a;
    a.name = name;
    a.tons = lpus * kCmTonsPerLpu;
    a.acres = a.tons / (4.5 * 1800);
    a.partings = a.acres * 0.5 * 2000;  // 6 inches
    a.mmid = models.continuousMiner;
    return a;
  }
  CalculatorArea longwallArea(const QString& name, double tons) const {
    CalculatorArea a;
    a.name = name;
    a.tons = tons;
    a.acres = tons / (6 * 1800);
    a.partings = a.acres * 0.25 * 2000;
    a.mmid = models.longwall;
    return a;
  }

  // Opens the database as the program does, on the fixture's project and seam.
  void open() {
    openDatabaseTables(tdb.db, mineData, projectData);
    projectData.ProjectT.locate(QStringLiteral("ProjectID"), {project});
    projectData.SeamT.locate(QStringLiteral("SeamID"), {seam});
  }
  void onSeam(int seamId) { projectData.SeamT.locate(QStringLiteral("SeamID"), {seamId}); }

  QVariant stored(const char* table, const char* keyField, int key, const char* field) {
    return tdb.db.connection().scalar(
        QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?").arg(field, table, keyField),
        {key});
  }
  QVariant areaValue(int areaId, const char* field) {
    return stored("Area", "AreaID", areaId, field);
  }
  int rows(const QString& sql, const QVariantList& params = {}) {
    return tdb.db.connection().scalar(sql, params).toInt();
  }
  // The general log's files, read back after a dump.
  QString generalLogText() {
    QString all;
    for (const QString& f :
         QDir(logs.path()).entryList({QStringLiteral("QNGeneral*.log")}, QDir::Files, QDir::Name)) {
      QFile file(logs.path() + QLatin1Char('/') + f);
      if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
    }
    return all;
  }

  // Coal in place one continuous-miner LPU takes over 20 years (read off a first run:
  // 1,000,000 raw tons a year of which 54/62 are coal, at 80 % recovery).
  static constexpr double kCmTonsPerLpu = 20 * 1000000.0 * 54 / 62 / 0.8;

  GlobalsScope globals;
  TempProjectDatabase tdb;
  MineModelBuilder build{tdb.db};
  CalculatorModels models;
  int project = 0, seam = 0;
  TQuarnelDataForm mineData{tdb.db};
  TProjectDataForm projectData{tdb.db, mineData};
  TDCFReportLog reportLog{projectData.AreaSmall1T};
  QTemporaryDir logs;
  TGeneralLog generalLog{logs.path()};
  std::unique_ptr<TDCFCalculatorRun> run =
      std::make_unique<TDCFCalculatorRun>(mineData, projectData, reportLog, generalLog);
};

}  // namespace quarnel::test
