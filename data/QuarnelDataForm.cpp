#include "data/QuarnelDataForm.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "data/AppState.h"
#include "data/CostIndexing.h"
#include "data/MineTypes.h"
#include "data/Schema.h"
#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

bool oneOf(int value, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

void openOrRefresh(Dataset& ds) {
  if (ds.active())
    ds.refresh();
  else
    ds.open();
}

// The fixed item kinds of the import schemas; the filter text is built only from these.
QString schemaKindText(int kind) {
  switch (kind) {
    case TQuarnelDataForm::TaxTableItems: return QStringLiteral("Tax Table");
    case TQuarnelDataForm::HaulCostItems: return QStringLiteral("Haul Cost");
    case TQuarnelDataForm::MineModelItems: return QStringLiteral("Mine Model");
    default: break;
  }
  throw DatasetError(QStringLiteral("Unknown import-schema item kind %1").arg(kind));
}

// Fields of the first section that every later section of a longwall or truck-shovel and
// dragline model shares.
const char* const kMineWideFields[] = {
    "AveInSeamC",     "AveInSeamP",      "PropInsurance",      "ProfessService",
    "ReclamationPro", "RailLoadOutCost", "PartingRecoverWash", "CoalRecoverWash",
    "TaxID",          "HaulID",          "HoistCostHour",      "FHP",
    "FHP2nd",         "FHP3rd",          "BurdenRate",         "BurdenRateHourly"};

// The stored columns of a table that no calculated or lookup field of the same name replaces.
// A query must not select a replaced column: the dataset layer would fill the fields after it
// from the wrong columns.
QString columnsNotShadowed(const QString& table, const QString& alias) {
  const SchemaTable* t = Schema::builtIn().projectTable(table);
  QStringList cols;
  for (const FieldDef& f : t->structure.fields) {
    const bool shadowed = std::any_of(t->derived.begin(), t->derived.end(), [&](const FieldDef& d) {
      return d.name.compare(f.name, Qt::CaseInsensitive) == 0;
    });
    if (!shadowed) cols << alias + QLatin1Char('.') + quoteIdent(f.name);
  }
  return cols.join(QStringLiteral(", "));
}

const QString kNoneEmployeeRefusal = QStringLiteral("Can NOT edit \"None\" Employee type!");
const QString kEquipmentBoxesMessage = QStringLiteral(
    "Can not have both Surface Equipment/Coal Loading check box\r"
    "and Surface Supplies Facilities check box check.");

}  // namespace

// The rules' own cursor over the current model's sections and their assumptions: brought up to
// date when a rule starts (other cursors may have added or changed rows), the assumptions
// cursor closed when the outermost rule ends.
class SecondCursor {
 public:
  explicit SecondCursor(TQuarnelDataForm& m) : m_(m) {
    if (m_.secondCursorDepth_ == 0) {
      openOrRefresh(m_.MineDataMMTT);
      openOrRefresh(m_.MineDataTTT);
    }
    ++m_.secondCursorDepth_;
  }
  ~SecondCursor() {
    if (--m_.secondCursorDepth_ == 0) {
      try {
        m_.MineDataTTT.close();
      } catch (...) {
      }
    }
  }
  SecondCursor(const SecondCursor&) = delete;
  SecondCursor& operator=(const SecondCursor&) = delete;

 private:
  TQuarnelDataForm& m_;
};

TQuarnelDataForm::TQuarnelDataForm(Database& db)
    : db_(db),
      HaulCostT(QStringLiteral("HaulCostT"), &db, QStringLiteral("HaulCost")),
      TaxesT(QStringLiteral("TaxesT"), &db, QStringLiteral("Taxes")),
      EquipT(QStringLiteral("EquipT"), &db, QStringLiteral("Equipment")),
      PEmployeeT(QStringLiteral("PEmployeeT"), &db, QStringLiteral("ProductionEmp")),
      SEmployeeT(QStringLiteral("SEmployeeT"), &db, QStringLiteral("SalariedEmp")),
      WagesT(QStringLiteral("WagesT"), &db, QStringLiteral("Wages")),
      HaulCostDB(QStringLiteral("HaulCostDB"), &db, QStringLiteral("HaulCost")),
      TaxesDB(QStringLiteral("TaxesDB"), &db, QStringLiteral("Taxes")),
      EquipmentDB(QStringLiteral("EquipmentDB"), &db, QStringLiteral("Equipment")),
      ProductionEmpDB(QStringLiteral("ProductionEmpDB"), &db, QStringLiteral("ProductionEmp")),
      SalariedEmpDB(QStringLiteral("SalariedEmpDB"), &db, QStringLiteral("SalariedEmp")),
      WagesDB(QStringLiteral("WagesDB"), &db, QStringLiteral("Wages")),
      ProductionEmpLUT(QStringLiteral("ProductionEmpLUT"), &db, QStringLiteral("ProductionEmp")),
      HaulCost1T(QStringLiteral("HaulCost1T"), &db, QStringLiteral("HaulCost")),
      Taxes1T(QStringLiteral("Taxes1T"), &db, QStringLiteral("Taxes")),
      MMT(QStringLiteral("MMT"), &db, QStringLiteral("MineModel")),
      MineDataMMT(QStringLiteral("MineDataMMT"), &db, QStringLiteral("MineDataMM")),
      MineDataTT(QStringLiteral("MineDataTT"), &db, QStringLiteral("MineData")),
      MineDataMMTT(QStringLiteral("MineDataMMTT"), &db, QStringLiteral("MineDataMM")),
      MineDataTTT(QStringLiteral("MineDataTTT"), &db, QStringLiteral("MineData")),
      MineDataMM2T(QStringLiteral("MineDataMM2T"), &db, QStringLiteral("MineDataMM")),
      MineDataMM1T1(QStringLiteral("MineDataMM1T1"), &db, QStringLiteral("MineDataMM")),
      PEmLOT(QStringLiteral("PEmLOT"), &db, QStringLiteral("PEmployLO")),
      SEmLOT(QStringLiteral("SEmLOT"), &db, QStringLiteral("SEmployLO")),
      EquipGLOT(QStringLiteral("EquipGLOT"), &db, QStringLiteral("EquipGLO")),
      PEmLOGrpT(QStringLiteral("PEmLOGrpT"), &db, QStringLiteral("PEmployLOGrp")),
      SEmLOGrpT(QStringLiteral("SEmLOGrpT"), &db, QStringLiteral("SEmployLOGrp")),
      EquipLOT(QStringLiteral("EquipLOT"), &db, QStringLiteral("EquipmentLO")),
      PEmLOGrpQ(QStringLiteral("PEmLOGrpQ"), &db),
      SEmLOGrpQ(QStringLiteral("SEmLOGrpQ"), &db),
      EquipLOQ(QStringLiteral("EquipLOQ"), &db),
      MineTypeT(QStringLiteral("MineTypeT"), &db, QStringLiteral("ProjectPrefs")),
      EquipTypeT(QStringLiteral("EquipTypeT"), &db, QStringLiteral("EquipType")),
      EquipUseT(QStringLiteral("EquipUseT"), &db, QStringLiteral("EquipUse")),
      RegionT(QStringLiteral("RegionT"), &db, QStringLiteral("Region")),
      CalculatedCCIT(QStringLiteral("CalculatedCCIT"), &db, QStringLiteral("CalculatedCCI")),
      CalculatedCCILUT(QStringLiteral("CalculatedCCILUT"), &db, QStringLiteral("CalculatedCCI")),
      PpiT(QStringLiteral("PpiT"), &db, QStringLiteral("Ppi")),
      PrepPlantModelT(QStringLiteral("PrepPlantModelT"), &db, QStringLiteral("PrepPlantModel")),
      PrepPlantInvestmentT(QStringLiteral("PrepPlantInvestmentT"), &db,
                           QStringLiteral("PrepPlantInvestment")),
      DebugT(QStringLiteral("DebugT"), &db, QStringLiteral("Debug")),
      AST(QStringLiteral("AST"), &db, QStringLiteral("SchemaAdvanced")),
      ASLayoutT(QStringLiteral("ASLayoutT"), &db, QStringLiteral("SchemaAdLayout")) {
  PEmLOGrpQ.setSql(
      QStringLiteral("SELECT * FROM \"PEmployLOGrp\" PE WHERE (PE.PEmployLOID = :PEmployLOID) "
                     "ORDER BY PE.SortingCode"));
  SEmLOGrpQ.setSql(
      QStringLiteral("SELECT * FROM \"SEmployLOGrp\" SE WHERE (SE.SEmployLOID = :SEmployLOID) "
                     "ORDER BY SE.SortingCode"));
  EquipLOQ.setSql(
      QStringLiteral("SELECT %1 FROM \"EquipmentLO\" QU WHERE (QU.EquipGrpID = "
                     ":EquipGrpID) ORDER BY QU.SortingCode")
          .arg(columnsNotShadowed(QStringLiteral("EquipmentLO"), QStringLiteral("QU"))));
  declareFields();
  linkDatasets();
  wireLookupSources();
  wireRegionFilters();
  wireCalculatedFields();
  wireLookupTableRules();
  wireMineModelRules();
}

TQuarnelDataForm::~TQuarnelDataForm() {
  notices.Destroying();
  try {
    close();
  } catch (...) {
  }
}

// --- layout ----------------------------------------------------------------------------------

void TQuarnelDataForm::declareFields() {
  const Schema& schema = Schema::builtIn();
  const std::pair<Dataset*, const char*> declared[] = {
      {&HaulCostT, "HaulCost"},
      {&HaulCostDB, "HaulCost"},
      {&HaulCost1T, "HaulCost"},
      {&TaxesT, "Taxes"},
      {&TaxesDB, "Taxes"},
      {&Taxes1T, "Taxes"},
      {&EquipT, "Equipment"},
      {&EquipmentDB, "Equipment"},
      {&PEmployeeT, "ProductionEmp"},
      {&ProductionEmpDB, "ProductionEmp"},
      {&ProductionEmpLUT, "ProductionEmp"},
      {&SEmployeeT, "SalariedEmp"},
      {&SalariedEmpDB, "SalariedEmp"},
      {&WagesT, "Wages"},
      {&WagesDB, "Wages"},
      {&PpiT, "Ppi"},
      {&CalculatedCCIT, "CalculatedCCI"},
      {&MMT, "MineModel"},
      {&MineDataMMT, "MineDataMM"},
      {&MineDataMMTT, "MineDataMM"},
      {&MineDataMM2T, "MineDataMM"},
      {&MineDataMM1T1, "MineDataMM"},
      {&MineDataTT, "MineData"},
      {&MineDataTTT, "MineData"},
      {&PEmLOT, "PEmployLO"},
      {&SEmLOT, "SEmployLO"},
      {&EquipGLOT, "EquipGLO"},
      {&PEmLOGrpT, "PEmployLOGrp"},
      {&PEmLOGrpQ, "PEmployLOGrp"},
      {&SEmLOGrpT, "SEmployLOGrp"},
      {&SEmLOGrpQ, "SEmployLOGrp"},
      {&EquipLOT, "EquipmentLO"},
      {&EquipLOQ, "EquipmentLO"},
  };
  for (const auto& [ds, table] : declared) schema.declareFields(*ds, QLatin1String(table));

  // The reports window lists each model with the name of its region. Declared here, not for
  // the table: no other view of the models needs it.
  FieldDef regionName;
  regionName.name = QStringLiteral("RegionName");
  regionName.type = FieldType::String;
  regionName.size = 35;
  regionName.kind = FieldKind::Lookup;
  regionName.keyFields = regionName.lookupKeyFields = QStringLiteral("RegionID");
  regionName.lookupTable = QStringLiteral("Region");
  regionName.lookupResultField = QStringLiteral("RegionName");
  MMT.addField(regionName);

  // The printable list of hourly categories shows the grade's base rate.
  for (FieldDef def : schema.projectTable(QStringLiteral("ProductionEmp"))->derived) {
    if (def.name.compare(QLatin1String("Rate"), Qt::CaseInsensitive) != 0) continue;
    def.lookupResultField = QStringLiteral("Rate");
    ProductionEmpDB.addField(def);
  }
}

void TQuarnelDataForm::linkDatasets() {
  MineDataMMT.setMaster(&MMT, QStringLiteral("MMID"), QStringLiteral("MMID"));
  MineDataMMTT.setMaster(&MMT, QStringLiteral("MMID"), QStringLiteral("MMID"));
  MineDataMM2T.setMaster(&MMT, QStringLiteral("MMID"), QStringLiteral("MMID"));
  for (Table* t : {&MineDataMMT, &MineDataMMTT, &MineDataMM2T, &MineDataMM1T1})
    t->setIndexFieldNames(QStringLiteral("MMID"));

  MineDataTT.setMaster(&MineDataMMT, QStringLiteral("MineDataMMID"),
                       QStringLiteral("MineDataMMID"));
  MineDataTTT.setMaster(&MineDataMMTT, QStringLiteral("MineDataMMID"),
                        QStringLiteral("MineDataMMID"));
  MineDataTT.setIndexFieldNames(QStringLiteral("MineDataMMID"));
  MineDataTTT.setIndexFieldNames(QStringLiteral("MineDataMMID"));
  // A section's assumptions are one row, made when first written (typing into the page, the
  // mine-type rule of a new model's first section).
  MineDataTT.setCreatesRowOnEdit(true);
  MineDataTTT.setCreatesRowOnEdit(true);

  PEmLOT.setMaster(&MineDataMMT, QStringLiteral("MineDataMMID"), QStringLiteral("MIneDataMMID"));
  PEmLOT.setIndexFieldNames(QStringLiteral("MIneDataMMID"));
  SEmLOT.setMaster(&MineDataMMT, QStringLiteral("MineDataMMID"), QStringLiteral("MineDataMMID"));
  SEmLOT.setIndexFieldNames(QStringLiteral("MineDataMMID"));
  EquipGLOT.setMaster(&MineDataMMT, QStringLiteral("MineDataMMID"), QStringLiteral("MineDataMMID"));
  EquipGLOT.setIndexFieldNames(QStringLiteral("MineDataMMID"));

  PEmLOGrpT.setMaster(&PEmLOT, QStringLiteral("PEmployLOID"), QStringLiteral("PEmployLOID"));
  PEmLOGrpT.setIndexFieldNames(QStringLiteral("PEmployLOID"));
  SEmLOGrpT.setMaster(&SEmLOT, QStringLiteral("SEmployLOID"), QStringLiteral("SEmployLOID"));
  SEmLOGrpT.setIndexFieldNames(QStringLiteral("SEmployLOID"));
  EquipLOT.setMaster(&EquipGLOT, QStringLiteral("EquipGrpID"), QStringLiteral("EquipGrpID"));
  EquipLOT.setIndexFieldNames(QStringLiteral("EquipGrpID"));

  PEmLOGrpQ.setParamSource(&PEmLOT);
  SEmLOGrpQ.setParamSource(&SEmLOT);
  EquipLOQ.setParamSource(&EquipGLOT);

  PpiT.setMaster(&CalculatedCCIT, QStringLiteral("CCIID"), QStringLiteral("CCIID"));
  PpiT.setIndexFieldNames(QStringLiteral("CCIID"));
  PrepPlantInvestmentT.setMaster(&PrepPlantModelT, QStringLiteral("PrepPlantID"),
                                 QStringLiteral("PrepPlantID"));
  PrepPlantInvestmentT.setIndexFieldNames(QStringLiteral("PrepPlantID"));
  ASLayoutT.setMaster(&AST, QStringLiteral("AdvancedID"), QStringLiteral("AdvancedID"));
  ASLayoutT.setIndexFieldNames(QStringLiteral("AdvancedID"));
}

Dataset* TQuarnelDataForm::lookupSource(const QString& table) {
  const std::pair<const char*, Dataset*> sources[] = {
      {"EquipType", &EquipTypeT},
      {"EquipUse", &EquipUseT},
      {"Wages", &WagesDB},
      {"ProductionEmp", &ProductionEmpLUT},
      {"SalariedEmp", &SalariedEmpDB},
      {"Equipment", &EquipmentDB},
      {"Taxes", &TaxesDB},
      {"HaulCost", &HaulCostDB},
      {"PrepPlantModel", &PrepPlantModelT},
      {"ProjectPrefs", &MineTypeT},
      {"CalculatedCCI", &CalculatedCCILUT},
      {"Region", &RegionT},
  };
  for (const auto& [name, ds] : sources)
    if (table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return ds;
  return nullptr;
}

void TQuarnelDataForm::bindLookups(Dataset& ds) {
  for (int i = 0; i < ds.fieldCount(); ++i) {
    Field& f = ds.field(i);
    if (f.kind() != FieldKind::Lookup) continue;
    Dataset* source = lookupSource(f.def().lookupTable);
    f.setLookupDataset(source);
    if (source && source != &ds && !source->active()) source->open();
  }
}

void TQuarnelDataForm::wireLookupSources() {
  Dataset* withLookups[] = {
      &MMT,          &PEmployeeT,   &ProductionEmpDB, &ProductionEmpLUT, &PpiT,        &MineDataMMT,
      &MineDataMMTT, &MineDataMM2T, &MineDataMM1T1,   &MineDataTT,       &MineDataTTT, &PEmLOGrpT,
      &PEmLOGrpQ,    &SEmLOGrpT,    &SEmLOGrpQ,       &EquipLOT,         &EquipLOQ};
  for (Dataset* ds : withLookups) ds->afterOpen = [this](Dataset& d) { bindLookups(d); };
  // Cost-indexed fields read the categories.
  Dataset* indexed[] = {&WagesT, &WagesDB, &SEmployeeT, &SalariedEmpDB};
  for (Dataset* ds : indexed)
    ds->afterOpen = [this](Dataset&) {
      if (!CalculatedCCILUT.active()) CalculatedCCILUT.open();
    };
  for (Dataset* ds : {&EquipT, &EquipmentDB})
    ds->afterOpen = [this](Dataset& d) {
      bindLookups(d);
      if (!CalculatedCCILUT.active()) CalculatedCCILUT.open();
    };
}

// --- opening and closing -----------------------------------------------------------------------

namespace {

// Lookup sources before the datasets that read them, masters before their details.
std::vector<Dataset*> openOrder(TQuarnelDataForm& m) {
  return {&m.RegionT,       &m.EquipTypeT,       &m.EquipUseT,
          &m.MineTypeT,     &m.CalculatedCCILUT, &m.CalculatedCCIT,
          &m.PpiT,          &m.PrepPlantModelT,  &m.PrepPlantInvestmentT,
          &m.WagesDB,       &m.ProductionEmpDB,  &m.ProductionEmpLUT,
          &m.SalariedEmpDB, &m.EquipmentDB,      &m.TaxesDB,
          &m.HaulCostDB,    &m.HaulCost1T,       &m.Taxes1T,
          &m.WagesT,        &m.PEmployeeT,       &m.SEmployeeT,
          &m.EquipT,        &m.TaxesT,           &m.HaulCostT,
          &m.MMT,           &m.MineDataMMT,      &m.MineDataTT,
          &m.MineDataMMTT,  &m.MineDataMM2T,     &m.MineDataMM1T1,
          &m.PEmLOT,        &m.PEmLOGrpT,        &m.SEmLOT,
          &m.SEmLOGrpT,     &m.EquipGLOT,        &m.EquipLOT,
          &m.PEmLOGrpQ,     &m.SEmLOGrpQ,        &m.EquipLOQ,
          &m.DebugT};
}

}  // namespace

void TQuarnelDataForm::open() {
  try {
    for (Dataset* ds : openOrder(*this)) ds->open();
  } catch (...) {
    close();
    throw;
  }
}

void TQuarnelDataForm::close() {
  ASLayoutT.close();
  AST.close();
  MineDataTTT.close();
  const std::vector<Dataset*> order = openOrder(*this);
  for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->close();
}

// --- region filters ---------------------------------------------------------------------------

void TQuarnelDataForm::wireRegionFilters() {
  // Region 1 is the default group: choosing it shows every row.
  const auto byRegion = [](int AppState::*chosen) {
    return [chosen](Dataset& ds) {
      const int region = appState().*chosen;
      return region == 1 || integer(ds, "RegionID") == region;
    };
  };
  HaulCostT.onFilterRecord = byRegion(&AppState::haulCostRegion);
  PEmployeeT.onFilterRecord = byRegion(&AppState::hourlyEmployeeRegion);
  SEmployeeT.onFilterRecord = byRegion(&AppState::salariedEmployeeRegion);
  WagesT.onFilterRecord = byRegion(&AppState::wagesRegion);
  EquipT.onFilterRecord = [](Dataset& ds) {
    const AppState& s = appState();
    if (s.equipmentTypeListEmpty || (s.equipmentRegion == 1 && s.equipmentType == 0)) return true;
    const bool regionOk = integer(ds, "RegionID") == s.equipmentRegion;
    const bool typeOk = integer(ds, "EquipTypeID") == s.equipmentType;
    if (s.equipmentType == 0) return regionOk;
    if (s.equipmentRegion == 1) return typeOk;
    return regionOk && typeOk;
  };
}

// --- calculated fields ------------------------------------------------------------------------

std::optional<double> TQuarnelDataForm::calculatedPpi(int category) {
  if (!CalculatedCCILUT.active()) return std::nullopt;
  const QVariant v =
      CalculatedCCILUT.lookup(QStringLiteral("CCIID"), {category}, QStringLiteral("CalculatedPPI"));
  if (v.isNull()) return std::nullopt;
  return v.toDouble();
}

void TQuarnelDataForm::wireCalculatedFields() {
  for (Dataset* ds : {&HaulCostT, &HaulCostDB, &HaulCost1T})
    ds->onCalcFields = [](Dataset& d) {
      setNum(d, "HaulCost", haulCost(num(d, "Distance"), num(d, "VarCost"), num(d, "FixedCost")));
    };

  for (Dataset* ds : {&TaxesT, &TaxesDB, &Taxes1T})
    ds->onCalcFields = [](Dataset& d) {
      const TaxValuation t = taxValuation(num(d, "StateMineral"), num(d, "MineralPer100"),
                                          num(d, "Value2Years"), num(d, "ValueIn2Years"));
      setNum(d, "RealUnmined", t.realUnmined);
      setNum(d, "RealMined", t.realMined);
    };

  // The views compute the cost-indexed values too: lookups of other tables read them there.
  for (Dataset* ds : {&WagesT, &WagesDB})
    ds->onCalcFields = [this](Dataset& d) {
      setNum(d, "CISRate", costIndexed(num(d, "Rate"), calculatedPpi(CostCategory::HourlyWages)));
    };
  for (Dataset* ds : {&SEmployeeT, &SalariedEmpDB})
    ds->onCalcFields = [this](Dataset& d) {
      setNum(d, "CISRate", costIndexed(num(d, "Rate"), calculatedPpi(CostCategory::SalariedWages)));
    };
  for (Dataset* ds : {&EquipT, &EquipmentDB})
    ds->onCalcFields = [this](Dataset& d) {
      const int unitCategory = equipmentUnitCostCategory(flag(d, "Facilities"));
      setNum(d, "CISUnitCost", costIndexed(num(d, "UnitCost"), calculatedPpi(unitCategory)));
      setNum(d, "CISFandL", costIndexed(num(d, "FandL"), calculatedPpi(CostCategory::FuelAndLube)));
      setNum(d, "CISRandM",
             costIndexed(num(d, "RandM"), calculatedPpi(CostCategory::RepairAndMaintenance)));
    };

  // Group costs: only on the ordered lists, and only once the main window has been shown.
  PEmLOGrpQ.onCalcFields = [](Dataset& d) {
    if (!appState().firstActivationDone) return;
    const HourlyMemberCosts c = hourlyMemberCosts(
        num(d, "Rate"), {num(d, "Shift1"), num(d, "Shift2"), num(d, "Shift3"), num(d, "Shift4")},
        num(d, "HoursPerShift"));
    setNum(d, "AdShift1", c.adShift1);
    setNum(d, "AdShift2", c.adShift2);
    setNum(d, "AdShift3", c.adShift3);
    setNum(d, "AdShift4", c.adShift4);
    setNum(d, "PayrollDay", c.payrollDay);
    setNum(d, "HoursWorked", c.hoursWorked);
  };
  SEmLOGrpQ.onCalcFields = [](Dataset& d) {
    if (!appState().firstActivationDone) return;
    const SalariedMemberCosts c = salariedMemberCosts(
        num(d, "Rate"), {num(d, "Shift1"), num(d, "Shift2"), num(d, "Shift3"), num(d, "Shift4")});
    setNum(d, "SHoursWorked", c.sHoursWorked);
    setNum(d, "TSalaryYear", c.tSalaryYear);
  };
  EquipLOQ.onCalcFields = [this](Dataset& d) {
    if (!appState().firstActivationDone) return;
    EquipmentLineInput in;
    in.use = integer(d, "EquipUseID");
    in.unitCost = num(d, "UnitCost");
    in.usableLife = num(d, "UsableLife");
    in.rmHr = num(d, "RMHr");
    in.flHr = num(d, "FLHr");
    in.shifts = {num(d, "Shift1"), num(d, "Shift2"), num(d, "Shift3"), num(d, "Shfit4")};
    in.hoursPerShift = num(d, "HoursPerShift");
    in.prodNotAuxEmp = flag(d, "ProdNotAuxEmp");
    // Days a year of the current section.
    if (MineDataTT.active()) {
      in.dwyp = num(MineDataTT, "DWYP");
      in.dwya = num(MineDataTT, "DWYA");
    }
    in.cashCost = appState().cashCost();
    const EquipmentLineCosts c = equipmentLineCosts(in);
    setNumIfAny(d, "NumUnits", c.numUnits);
    setNumIfAny(d, "TotalHrsDay", c.totalHrsDay);
    setNumIfAny(d, "DepTermCal", c.depTermCal);
    setNumIfAny(d, "HrDeprec", c.hrDeprec);
    setNumIfAny(d, "AStrLineDep", c.aStrLineDep);
    setNumIfAny(d, "TotalEquipCost", c.totalEquipCost);
    setNumIfAny(d, "DevelAmort", c.develAmort);
    setNumIfAny(d, "UseLife", c.useLife);
    setNumIfAny(d, "TRMDay", c.tRMDay);
    setNumIfAny(d, "TFLDay", c.tFLDay);
    setNumIfAny(d, "TDepDay", c.tDepDay);
  };
}

// --- lookup-table rules -------------------------------------------------------------------------

void TQuarnelDataForm::refreshViews(const std::vector<Dataset*>& views) {
  // Views never hold edits of their own; one that does is left alone rather than posted.
  for (Dataset* v : views)
    if (v->active() && v->state() == DatasetState::Browse) v->refresh();
}

void TQuarnelDataForm::wireLookupTableRules() {
  const auto insertColour = [this](Dataset& ds) { notices.ShowEditMode(ds, DatasetState::Insert); };
  for (Dataset* ds : {&HaulCostT, &EquipT, &SEmployeeT, &WagesT, &PEmployeeT, &TaxesT})
    ds->beforeInsert = insertColour;

  // Other cursors over a lookup table show its changes at once.
  const auto refreshing = [this](std::vector<Dataset*> views) {
    return [this, views](Dataset&) { refreshViews(views); };
  };
  const auto settled = [this](std::vector<Dataset*> views) {
    return [this, views](Dataset& ds) {
      notices.ShowEditMode(ds, DatasetState::Browse);
      refreshViews(views);
    };
  };

  EquipT.afterPost = settled({&EquipmentDB});
  EquipT.afterCancel = settled({});
  EquipT.afterDelete = refreshing({&EquipmentDB});
  SEmployeeT.afterPost = settled({&SalariedEmpDB});
  SEmployeeT.afterCancel = settled({});
  SEmployeeT.afterDelete = refreshing({&SalariedEmpDB});
  WagesT.afterPost = settled({&WagesDB});
  WagesT.afterCancel = settled({});
  WagesT.afterDelete = refreshing({&WagesDB});
  PEmployeeT.afterPost = settled({&ProductionEmpDB, &ProductionEmpLUT});
  PEmployeeT.afterCancel = settled({});
  PEmployeeT.afterDelete = refreshing({&ProductionEmpDB, &ProductionEmpLUT});
  CalculatedCCIT.afterPost = refreshing({&CalculatedCCILUT});
  CalculatedCCIT.afterDelete = refreshing({&CalculatedCCILUT});

  // Hourly category 1 is the "None" row; only the export's marking may touch it.
  PEmployeeT.beforeEdit = [this](Dataset& ds) {
    if (!ExportMarking && integer(ds, "PEmployeeID") == 1)
      throw EDenyDeleteEdit(kNoneEmployeeRefusal);
    notices.ShowEditMode(ds, DatasetState::Edit);
  };

  EquipT.beforePost = [](Dataset& ds) {
    Field& coalLoad = ds.fieldByName(QStringLiteral("SurfaceEquipCoalLoad"));
    if (coalLoad.asBoolean() && flag(ds, "Facilities")) {
      prompts().error(kEquipmentBoxesMessage);
      coalLoad.setAsBoolean(false);
    }
  };

  // Import schemas name tax zones and haul-cost tables; keep their names current.
  const auto renameItems = [this](int kind, const char* keyField, const char* nameField,
                                  std::vector<Dataset*> views) {
    return [this, kind, keyField, nameField, views](Dataset& ds) {
      notices.ShowEditMode(ds, DatasetState::Browse);
      refreshViews(views);
      if (ds.isEmpty()) return;
      const QVariant key = ds.fieldByName(QLatin1String(keyField)).value();
      if (key.isNull()) return;
      RenameSchemaItems(kind, key.toInt(), text(ds, nameField));
    };
  };
  TaxesT.afterPost = renameItems(TaxTableItems, "TaxID", "TaxName", {&TaxesDB, &Taxes1T});
  TaxesT.afterCancel = renameItems(TaxTableItems, "TaxID", "TaxName", {});
  HaulCostT.afterPost =
      renameItems(HaulCostItems, "HaulID", "HaulName", {&HaulCostDB, &HaulCost1T});
  HaulCostT.afterCancel = renameItems(HaulCostItems, "HaulID", "HaulName", {});

  // The row and the schema items that name it go together or not at all.
  const auto deleteWithItems = [this](int kind, const char* table, const char* keyField) {
    return [this, kind, table, keyField](Dataset& ds) {
      const QVariant key = ds.fieldByName(QLatin1String(keyField)).value();
      if (key.isNull()) return;
      Transaction tx(db_);
      DeleteSchemaItems(kind, key.toInt());
      db_.connection().execute(
          QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
              .arg(quoteIdent(QLatin1String(table)), quoteIdent(QLatin1String(keyField))),
          {key});
      tx.commit();
    };
  };
  TaxesT.beforeDelete = deleteWithItems(TaxTableItems, "Taxes", "TaxID");
  HaulCostT.beforeDelete = deleteWithItems(HaulCostItems, "HaulCost", "HaulID");
  TaxesT.afterDelete = refreshing({&TaxesDB, &Taxes1T});
  HaulCostT.afterDelete = refreshing({&HaulCostDB, &HaulCost1T});
}

// --- find by key --------------------------------------------------------------------------------

bool TQuarnelDataForm::FindTaxTable(int taxId) {
  return TaxesT.locate(QStringLiteral("TaxID"), {taxId});
}

bool TQuarnelDataForm::FindHaulCostTable(int haulId) {
  return HaulCostT.locate(QStringLiteral("HaulID"), {haulId});
}

bool TQuarnelDataForm::FindMineModel(int mmid) {
  return MMT.locate(QStringLiteral("MMID"), {mmid});
}

// --- import-schema items ------------------------------------------------------------------------

// Filters AST to the items of a kind and ASLayoutT to the rows naming a key. The filter texts
// are built from the fixed kind texts and an integer only.
void TQuarnelDataForm::selectSchemaItems(int kind, int key) {
  const QString kindText = schemaKindText(kind);
  AST.setFilter(QStringLiteral("AdvnacedType = '%1'").arg(kindText));
  AST.setFiltered(true);
  ASLayoutT.setFilter(QStringLiteral("TypeID = %1").arg(key));
  ASLayoutT.setFiltered(true);
  openOrRefresh(AST);
  openOrRefresh(ASLayoutT);
}

void TQuarnelDataForm::RenameSchemaItems(int kind, int key, const QString& name) {
  CursorRestore restoreAst(AST), restoreLayout(ASLayoutT);
  selectSchemaItems(kind, key);
  Transaction tx(db_);
  for (AST.first(); !AST.eof(); AST.next()) {
    for (ASLayoutT.first(); !ASLayoutT.eof(); ASLayoutT.next()) {
      ASLayoutT.edit();
      setText(ASLayoutT, "Name", name);
      ASLayoutT.post();
    }
  }
  tx.commit();
}

void TQuarnelDataForm::DeleteSchemaItems(int kind, int key) {
  CursorRestore restoreAst(AST), restoreLayout(ASLayoutT);
  selectSchemaItems(kind, key);
  Transaction tx(db_);
  for (AST.first(); !AST.eof(); AST.next())
    while (!ASLayoutT.isEmpty()) ASLayoutT.remove();
  tx.commit();
}

// --- mine models ------------------------------------------------------------------------------

void TQuarnelDataForm::wireMineModelRules() {
  MMT.afterInsert = [this](Dataset&) { ModelInserted = true; };
  MMT.afterEdit = [this](Dataset&) { ModelInserted = false; };
  MMT.afterPost = [this](Dataset&) { mineModelPosted(); };
  MMT.beforeDelete = [this](Dataset&) { mineModelDeleting(); };
  MMT.afterDelete = [this](Dataset& ds) {
    if (ds.isEmpty())
      notices.DisableMakeCopyOfSelectedModel();
    else
      notices.EnableMakeCopyOfSelectedModel();
  };
  MMT.afterScroll = [this](Dataset&) { mineModelScrolled(); };

  MineDataMMT.afterScroll = [this](Dataset&) { notices.ShowMineModelInStatus(); };
  MineDataMMT.afterPost = [this](Dataset& ds) {
    refreshViews({&MineDataMM2T, &MineDataMM1T1});
    applyMineTypeRule(integer(ds, "MineTypeID"));
  };
  MineDataMMT.beforeDelete = [this](Dataset&) { sectionDeleting(); };
  MineDataMM2T.afterPost = [this](Dataset&) {
    refreshViews({&MineDataMMT, &MineDataMMTT, &MineDataMM1T1});
  };

  MineDataTT.beforeInsert = [this](Dataset& ds) { notices.ShowEditMode(ds, DatasetState::Insert); };
  MineDataTT.beforeEdit = [this](Dataset& ds) { notices.ShowEditMode(ds, DatasetState::Edit); };
  MineDataTT.afterPost = [this](Dataset&) { assumptionsSettled(); };
  MineDataTT.afterCancel = [this](Dataset&) { assumptionsSettled(); };
  MineDataTT.afterScroll = [this](Dataset&) { notices.ShowAssumptionFieldsForMineType(); };

  // A group takes its members or lines with it, in one transaction with the group row.
  const auto deleteGroup = [this](const char* memberTable, const char* groupTable,
                                  const char* keyField) {
    return [this, memberTable, groupTable, keyField](Dataset& ds) {
      const QVariant key = ds.fieldByName(QLatin1String(keyField)).value();
      if (key.isNull()) return;
      SqlConnection& c = db_.connection();
      Transaction tx(db_);
      for (const char* table : {memberTable, groupTable})
        c.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                      .arg(QLatin1String(table), QLatin1String(keyField)),
                  {key});
      tx.commit();
    };
  };
  PEmLOT.beforeDelete = deleteGroup("PEmployLOGrp", "PEmployLO", "PEmployLOID");
  SEmLOT.beforeDelete = deleteGroup("SEmployLOGrp", "SEmployLO", "SEmployLOID");
  EquipGLOT.beforeDelete = deleteGroup("EquipmentLO", "EquipGLO", "EquipGrpID");

  for (Dataset* ds : {&PEmLOT, &SEmLOT, &EquipGLOT})
    ds->afterScroll = [this](Dataset&) { notices.ShowGroupCaptions(); };
  for (Dataset* ds : std::initializer_list<Dataset*>{&EquipLOT, &EquipLOQ})
    ds->afterScroll = [this](Dataset&) { notices.ShowEquipmentUseFields(); };
  EquipLOT.beforeInsert = [this](Dataset& ds) { notices.ShowEditMode(ds, DatasetState::Insert); };
  EquipLOT.beforeEdit = [this](Dataset& ds) { notices.ShowEditMode(ds, DatasetState::Edit); };
  EquipLOT.afterPost = [this](Dataset& ds) { notices.ShowEditMode(ds, DatasetState::Browse); };
  EquipLOT.afterCancel = [this](Dataset& ds) { notices.ShowEditMode(ds, DatasetState::Browse); };
}

void TQuarnelDataForm::mineModelPosted() {
  // A new model starts with one section; the mine-type rule gives it its assumptions row.
  if (std::exchange(ModelInserted, false)) {
    openOrRefresh(MineDataMMT);
    MineDataMMT.insert();
    MineDataMMT.post();
    MineDataMMT.first();
  }
  RenameSchemaItems(MineModelItems, integer(MMT, "MMID"), text(MMT, "ModelName"));
}

void TQuarnelDataForm::mineModelScrolled() {
  if (!MineDataMMT.active()) MineDataMMT.open();
  // A model being inserted has no sections yet.
  else if (MMT.state() == DatasetState::Insert)
    MineDataMMT.refresh();
  MineDataMMT.first();
  notices.ShowMineModelInStatus();
  notices.ClearCostFields();
  notices.PressMiningMethodButton();
  notices.ShowEffectiveStripRatio();
}

void TQuarnelDataForm::deleteSections(SectionSet set, const QVariant& key) {
  // Every statement is fixed text; the key is bound.
  const QString sections =
      set == SectionSet::One
          ? QStringLiteral("SELECT MineDataMMID FROM MineDataMM WHERE MineDataMMID = ?")
          : QStringLiteral("SELECT MineDataMMID FROM MineDataMM WHERE MMID = ?");
  const char* const statements[] = {
      "DELETE FROM PEmployLOGrp WHERE PEmployLOID IN "
      "(SELECT PEmployLOID FROM PEmployLO WHERE MIneDataMMID IN (%1))",
      "DELETE FROM PEmployLO WHERE MIneDataMMID IN (%1)",
      "DELETE FROM SEmployLOGrp WHERE SEmployLOID IN "
      "(SELECT SEmployLOID FROM SEmployLO WHERE MineDataMMID IN (%1))",
      "DELETE FROM SEmployLO WHERE MineDataMMID IN (%1)",
      "DELETE FROM EquipmentLO WHERE EquipGrpID IN "
      "(SELECT EquipGrpID FROM EquipGLO WHERE MineDataMMID IN (%1))",
      "DELETE FROM EquipGLO WHERE MineDataMMID IN (%1)",
      "DELETE FROM MineData WHERE MineDataMMID IN (%1)",
  };
  SqlConnection& c = db_.connection();
  for (const char* s : statements) c.execute(QString::fromLatin1(s).arg(sections), {key});
  c.execute(set == SectionSet::One ? QStringLiteral("DELETE FROM MineDataMM WHERE MineDataMMID = ?")
                                   : QStringLiteral("DELETE FROM MineDataMM WHERE MMID = ?"),
            {key});
}

void TQuarnelDataForm::mineModelDeleting() {
  // By key, not through the (possibly filtered) detail cursors: nothing of the model stays.
  const QVariant mmid = MMT.fieldByName(QStringLiteral("MMID")).value();
  if (mmid.isNull()) return;
  {
    Transaction tx(db_);
    DeleteSchemaItems(MineModelItems, mmid.toInt());
    deleteSections(SectionSet::OfModel, mmid);
    db_.connection().execute(QStringLiteral("DELETE FROM MineModel WHERE MMID = ?"), {mmid});
    tx.commit();
  }
  refreshViews({&MineDataMM1T1});
}

void TQuarnelDataForm::sectionDeleting() {
  const QVariant id = MineDataMMT.fieldByName(QStringLiteral("MineDataMMID")).value();
  if (id.isNull()) return;
  {
    Transaction tx(db_);
    deleteSections(SectionSet::One, id);
    tx.commit();
  }
  refreshViews({&MineDataMMTT, &MineDataMM2T, &MineDataMM1T1});
}

int TQuarnelDataForm::currentSectionType() const {
  if (!MineDataMMT.active()) return 0;
  return integer(MineDataMMT, "MineTypeID");
}

void TQuarnelDataForm::applyMineTypeRule(int t) {
  using namespace MineType;
  // Fields that do not apply to the model's mine type are cleared in its first section.
  SecondCursor cursor(*this);
  if (MineDataMMTT.isEmpty()) return;
  MineDataMMTT.first();
  MineDataTTT.first();
  MineDataTTT.edit();
  const auto zero = [this](const char* f) { setNum(MineDataTTT, f, 0); };
  if (oneOf(t, {ContourStrip, Dragline, MountainTop, TruckShovel, Auger})) zero("HoistCostHour");
  if (oneOf(t, {ContinuousMiner, Longwall, LongwallDevelopment, TSDragline, TSDraglineSecond,
                TSDraglineThird})) {
    zero("TruckRent");
    zero("StripRatio");
  }
  if (t != TruckShovel) {
    zero("ExplosivesOver");
    zero("OSpreadShift");
  }
  if (t != Dragline && t != TruckShovel) zero("AutoRent");
  MineDataTTT.post();
}

void TQuarnelDataForm::UpdateStripRatio() {
  using namespace MineType;
  const int t = currentSectionType();
  if (oneOf(t, {TruckShovel, TSDragline, TSDraglineSecond})) {
    SecondCursor cursor(*this);
    if (!MineDataMMTT.isEmpty()) {
      const auto spreads = [this]() {
        MineDataTTT.first();
        return std::pair<double, double>(num(MineDataTTT, "OSpreadShift"),
                                         num(MineDataTTT, "PSpreadShift"));
      };
      double ratio = 0;
      if (t == TSDragline) {
        // Overburden and coal of the first two sections; a model without a second section
        // counts the first twice.
        MineDataMMTT.first();
        const auto [o1, p1] = spreads();
        double o2 = o1, p2 = p1;
        if (MineDataMMTT.recordCount() > 1) {
          MineDataMMTT.setRecNo(2);
          std::tie(o2, p2) = spreads();
          MineDataMMTT.first();
        }
        ratio = p1 + p2 == 0 ? 0 : (o1 + o2) / (p1 + p2);
      } else {
        if (t == TruckShovel)
          MineDataMMTT.first();
        else
          MineDataMMTT.last();
        const auto [o, p] = spreads();
        ratio = p == 0 ? 0 : o / p;
      }
      MineDataTTT.first();
      MineDataTTT.edit();
      setNum(MineDataTTT, "StripRatio", ratio);
      MineDataTTT.post();
    }
  }
  if (MineDataTT.active() && MineDataTT.state() == DatasetState::Browse) MineDataTT.refresh();
}

void TQuarnelDataForm::ShareMineWideValues() {
  const int t = currentSectionType();
  // With no assumptions row there is nothing to share (copying would blank the others).
  if ((t == MineType::Longwall || t == MineType::TSDragline) && !MineDataTT.isEmpty())
    copyMineWideValues(t == MineType::Longwall);
}

void TQuarnelDataForm::assumptionsSettled() {
  using namespace MineType;
  const int t = currentSectionType();
  UpdateStripRatio();
  notices.ShowEditMode(MineDataTT, DatasetState::Browse);
  ShareMineWideValues();
  if (oneOf(t, {ContourStrip, Dragline, MountainTop, TruckShovel, ContinuousMiner, Longwall, Auger,
                TSDragline, Highwall}))
    notices.EnablePrepPlantControls();
  if (oneOf(t, {TSDragline, TSDraglineSecond, TSDraglineThird})) notices.ShowEffectiveStripRatio();
}

void TQuarnelDataForm::copyMineWideValues(bool longwall) {
  std::vector<std::pair<QString, QVariant>> values;
  const auto take = [&](const char* f) {
    values.emplace_back(QLatin1String(f), MineDataTT.fieldByName(QLatin1String(f)).value());
  };
  for (const char* f : kMineWideFields) take(f);
  if (longwall) {
    take("DWYP");
    take("DWYA");
  }
  take("DWWP");
  take("DWWA");

  SecondCursor cursor(*this);
  for (int section = 2; section <= MineDataMMTT.recordCount(); ++section) {
    MineDataMMTT.setRecNo(section);
    MineDataTTT.first();
    MineDataTTT.edit();
    for (const auto& [field, value] : values) MineDataTTT.fieldByName(field).setValue(value);
    MineDataTTT.post();
  }
}

Dataset* TQuarnelDataForm::pipeline(const QString& name) {
  const std::pair<const char*, Dataset*> pipes[] = {
      {"HaulCostPL", &HaulCost1T},
      {"TaxPL", &Taxes1T},
      {"MineModelPL", &MMT},
  };
  for (const auto& [pipe, ds] : pipes)
    if (name.compare(QLatin1String(pipe), Qt::CaseInsensitive) == 0) return ds;
  return nullptr;
}

}  // namespace quarnel
