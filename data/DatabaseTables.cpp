/*
 * Holds the fixed lists of datasets: the order they open in, marked by labelled steps, and the
 * order they close in. openDatabaseTables opens the handle and then walks the open list; if
 * anything fails, it closes everything and rethrows. closeDatabaseTables announces Closing, then
 * closes each dataset in turn, collecting failures instead of stopping. It closes the
 * preparation-plant tables only when they are active, and the handle last. databaseNotices gives
 * every caller the same shared instance.
 */
#include "data/DatabaseTables.h"

#include <exception>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/Database.h"

namespace quarnel {

std::vector<OpenStep> databaseOpenSteps(TQuarnelDataForm& m, TProjectDataForm& p) {
  // Pairs a step label with its dataset; a null dataset marks a label-only step.
  const auto s = [](const QString& label, Dataset* ds) { return OpenStep{label, ds}; };
  return {
      s(db::Region::table, &m.RegionT),
      s("HaulCostT", &m.HaulCostT),
      s("TaxesT", &m.TaxesT),
      s("EquipT", &m.EquipT),
      s("PEmployeeT", &m.PEmployeeT),
      s("SEmployeeT", &m.SEmployeeT),
      s("WagesT", &m.WagesT),
      s("MineTypeT", &m.MineTypeT),
      s("MineDataMMTT", &m.MineDataMMTT),
      s("MineDataMMT", &m.MineDataMMT),
      s("MMT", &m.MMT),
      s("MineDataTT", &m.MineDataTT),
      s("PEmLOT", &m.PEmLOT),
      s("PEmLOGrpT", &m.PEmLOGrpT),
      s("SEmLOT", &m.SEmLOT),
      s("SEmLOGrpT", &m.SEmLOGrpT),
      s("EquipGLOT", &m.EquipGLOT),
      s("EquipLOT", &m.EquipLOT),
      s("EquipUseT", &m.EquipUseT),
      s("EquipTypeT", &m.EquipTypeT),
      s("DebugT", &m.DebugT),
      s("TaxesDB", &m.TaxesDB),
      s("EquipmentDB", &m.EquipmentDB),
      s(" ProductionEmpDB", &m.ProductionEmpDB),  // the leading blank is the label's
      s("SalariedEmpDB", &m.SalariedEmpDB),
      s("WagesDB", &m.WagesDB),
      s("HaulCostDB", &m.HaulCostDB),
      s("EquipLOQ", &m.EquipLOQ),
      s("CalculatedCCIT", &m.CalculatedCCIT),
      s("PPIT", &m.PpiT),
      s("CalculatedCCILUT", &m.CalculatedCCILUT),
      s("ProjectT", &p.ProjectT),
      s("SeamT", &p.SeamT),
      s("AreaT", &p.AreaT),
      s("DCFCal1T", &p.DCFCal1T),
      s("DCFYearsT", &p.DCFYearsT),
      s("MineMethodT", &p.MineMethodT),
      s("GroupingsT", &p.GroupingsT),
      s("GroupingsLUT", &p.GroupingsLUT),
      // AreaLUT (every area) is not opened here: only a grouping's delete refreshes it, and
      // only when someone opened it.
      s(kDatabaseOpenStep, nullptr),
      s("ProjectPrefsT", &p.ProjectPrefsT),
      s("SummaryT", &p.SummaryT),
      s("SummaryRangesT", &p.SummaryRangesT),
      s("areaQ", &p.AreaQ),
      s("MineDataMM2T", &m.MineDataMM2T),
      s("AreaSmall1T", &p.AreaSmall1T),
      s("SmallArea1Q", &p.SmallArea1Q),
  };
}

// The closing order differs from the opening order. It also holds AreaLUT, which the open list
// leaves out, while the DatabaseOpen marker has no entry here.
std::vector<Dataset*> databaseCloseOrder(TQuarnelDataForm& m, TProjectDataForm& p) {
  return {
      &m.HaulCostT,   &m.TaxesT,         &m.EquipT,          &m.PEmployeeT,    &m.SEmployeeT,
      &m.RegionT,     &m.WagesT,         &m.MineDataTT,      &m.MineTypeT,     &m.MMT,
      &m.MineDataMMT, &m.PEmLOT,         &m.PEmLOGrpT,       &m.SEmLOT,        &m.SEmLOGrpT,
      &m.EquipGLOT,   &m.EquipLOT,       &m.EquipUseT,       &m.MineDataMMTT,  &m.EquipTypeT,
      &m.TaxesDB,     &m.EquipmentDB,    &m.ProductionEmpDB, &m.SalariedEmpDB, &m.WagesDB,
      &m.HaulCostDB,  &m.DebugT,         &m.CalculatedCCIT,  &m.PpiT,          &m.CalculatedCCILUT,
      &p.ProjectT,    &p.SeamT,          &p.AreaT,           &p.DCFCal1T,      &p.DCFYearsT,
      &p.MineMethodT, &p.GroupingsT,     &p.GroupingsLUT,    &p.AreaLUT,       &p.ProjectPrefsT,
      &p.SummaryT,    &p.SummaryRangesT, &m.MineDataMM2T,    &p.SmallArea1Q,   &p.AreaSmall1T};
}

// A function-local static, created on the first call; every caller shares this same instance.
DatabaseNotices& databaseNotices() {
  static DatabaseNotices notices;
  return notices;
}

// reached is called before each dataset opens, so a caller can record the step that was in
// progress when something failed. Opened fires only after every step has succeeded.
void openDatabaseTables(Database& db, TQuarnelDataForm& m, TProjectDataForm& p,
                        const std::function<void(const OpenStep&)>& reached) {
  try {
    db.open();
    for (const OpenStep& step : databaseOpenSteps(m, p)) {
      if (reached) reached(step);
      if (step.dataset) step.dataset->open();
    }
  } catch (...) {
    // The original exception is rethrown after the cleanup, and the cleanup's own result is
    // discarded.
    closeDatabaseTables(db, m, p);
    throw;
  }
  databaseNotices().Opened();
}

bool closeDatabaseTables(Database& db, TQuarnelDataForm& m, TProjectDataForm& p) {
  bool ok = true;
  // Each close is wrapped on its own, so one failure sets ok to false but does not stop the
  // datasets after it or the handle from closing.
  const auto close = [&ok](auto& closing) {
    try {
      closing.close();
    } catch (const std::exception&) {
      ok = false;
    }
  };
  try {
    databaseNotices().Closing();
  } catch (const std::exception&) {
    ok = false;
  }
  for (Dataset* ds : databaseCloseOrder(m, p)) close(*ds);
  // These two tables are closed only when active.
  for (Dataset* ds : {&m.PrepPlantModelT, &m.PrepPlantInvestmentT})
    if (ds->active()) close(*ds);
  close(db);
  return ok;
}

}  // namespace quarnel
