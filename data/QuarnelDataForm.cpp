/*
 * Holds the project database's dataset cursors for haul costs, taxes, equipment, employees, wages,
 * cost indices, mine models and their sections, and wires the rules that run when those cursors
 * open, scroll, post, cancel and delete. The constructor only declares fields, links details to
 * masters and attaches handlers. open() opens the cursors with lookup sources and masters first,
 * and close() reverses that order. Editing cursors refresh their read-only views after changes,
 * and deletes of groups, sections and models run as keyed SQL inside transactions. Import-schema
 * item names follow renames and deletions of tax tables, haul-cost tables and models. The rules
 * share MineDataMMTT and MineDataTTT through SecondCursor's depth counter.
 */
#include "data/QuarnelDataForm.h"

#include <algorithm>
#include <bit>
#include <tuple>
#include <utility>
#include <vector>

#include "data/AppState.h"
#include "data/CostIndexing.h"
#include "data/MineModelMethods.h"
#include "data/MineTypes.h"
#include "data/Schema.h"
#include "data/SchemaNames.h"
#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

// Either way the cursor ends active with its rows reread: an open cursor is refreshed and a closed
// one is opened.
void openOrRefresh(Dataset& ds) {
  if (ds.active())
    ds.refresh();
  else
    ds.open();
}

// The rules run at every post of a section's assumptions: a cursor that holds the stored rows
// already is not read again.
void openOrRefreshIfStale(Dataset& ds) {
  // Unlike openOrRefresh, an active cursor whose rows are known current is left alone, so frequent
  // posts do not force a reread.
  if (!ds.active())
    ds.open();
  else if (!ds.rowsKnownCurrent())
    ds.refresh();
}

// The fixed item kinds of the import schemas; the filter text is built only from these.
QString schemaKindText(int kind) {
  switch (kind) {
    case TQuarnelDataForm::TaxTableItems: return QStringLiteral("Tax Table");
    case TQuarnelDataForm::HaulCostItems: return QStringLiteral("Haul Cost");
    case TQuarnelDataForm::MineModelItems: return QStringLiteral("Mine Model");
    default: break;
  }
  // Any other kind throws DatasetError, so selectSchemaItems can never build a filter from a value
  // outside these three texts.
  throw DatasetError(QStringLiteral("Unknown import-schema item kind %1").arg(kind));
}

// Fields of the first section that every later section of a longwall or truck-shovel and
// dragline model shares.
constexpr FieldName kMineWideFields[] = {db::MineData::AveInSeamC,
                                         db::MineData::AveInSeamP,
                                         db::MineData::PropInsurance,
                                         db::MineData::ProfessService,
                                         db::MineData::ReclamationPro,
                                         db::MineData::RailLoadOutCost,
                                         db::MineData::PartingRecoverWash,
                                         db::MineData::CoalRecoverWash,
                                         db::MineData::TaxID,
                                         db::MineData::HaulID,
                                         db::MineData::HoistCostHour,
                                         db::MineData::FHP,
                                         db::MineData::FHP2nd,
                                         db::MineData::FHP3rd,
                                         db::MineData::BurdenRate,
                                         db::MineData::BurdenRateHourly};

// The stored columns of a table that no calculated or lookup field of the same name replaces.
// A query must not select a replaced column: the dataset layer would fill the fields after it
// from the wrong columns.
QString columnsNotShadowed(const QString& table, const QString& alias) {
  // The pointer is used without a check, so the table passed must be one of the built-in schema's
  // project tables.
  const SchemaTable* t = Schema::builtIn().projectTable(table);
  QStringList cols;
  for (const FieldDef& f : t->structure.fields) {
    // A stored field counts as shadowed when a derived field has the same name, compared without
    // case; a stored "rate" and a derived "Rate" drop the stored column.
    const bool shadowed = std::any_of(t->derived.begin(), t->derived.end(), [&](const FieldDef& d) {
      return d.name.compare(f.name, Qt::CaseInsensitive) == 0;
    });
    // Each kept column is written as the alias, a dot and the quoted name, so with alias QU the
    // list is QU.<name>, QU.<name>, joined by commas below.
    if (!shadowed) cols << alias + QLatin1Char('.') + quoteIdent(f.name);
  }
  return cols.join(QStringLiteral(", "));
}

// Raised by PEmployeeT's beforeEdit rule when hourly category 1 is about to be edited outside the
// export's marking.
const QString kNoneEmployeeRefusal = QStringLiteral("Can NOT edit \"None\" Employee type!");
// Shown by EquipT's beforePost when both check boxes are set; the \r splits the message over two
// lines.
const QString kEquipmentBoxesMessage = QStringLiteral(
    "Can not have both Surface Equipment/Coal Loading check box\r"
    "and Surface Supplies Facilities check box check.");

}  // namespace

// The rules' own cursor over the current model's sections and their assumptions: brought up to
// date when a rule starts (other cursors may have added or changed rows), the assumptions
// cursor closed when the outermost rule ends.
class SecondCursor {
 public:
  // Only the outermost rule brings the cursors up to date. A rule nested inside another (for
  // example applyMineTypeRule reached while copyMineWideValues holds a guard) just raises the
  // depth, so the outer rule's position is not lost to a refresh.
  explicit SecondCursor(TQuarnelDataForm& m) : m_(m) {
    if (m_.secondCursorDepth_ == 0) {
      // Sections go first: MineDataTTT is the detail of MineDataMMTT and follows its current row.
      openOrRefreshIfStale(m_.MineDataMMTT);
      openOrRefreshIfStale(m_.MineDataTTT);
    }
    ++m_.secondCursorDepth_;
  }
  // When the depth drops back to zero, the assumptions cursor is closed so the next outermost rule
  // reopens it from stored rows. An exception from close is swallowed because a destructor may run
  // while another exception unwinds.
  ~SecondCursor() {
    if (--m_.secondCursorDepth_ == 0) {
      try {
        m_.MineDataTTT.close();
      } catch (...) {
      }
    }
  }
  // Copying is refused: each guard must lower the depth exactly once, matching its single
  // increment.
  SecondCursor(const SecondCursor&) = delete;
  SecondCursor& operator=(const SecondCursor&) = delete;

 private:
  // The form whose depth counter and cursors the guard shares; the guard must not outlive it.
  TQuarnelDataForm& m_;
};

// Each cursor gets a name, the database and, for tables, the table it reads. Several cursors read
// the same table, so editors, views, lookup sources and report cursors keep separate positions and
// filters.
TQuarnelDataForm::TQuarnelDataForm(Database& db)
    : db_(db),
      HaulCostT(QStringLiteral("HaulCostT"), &db, db::HaulCost::table),
      TaxesT(QStringLiteral("TaxesT"), &db, db::Taxes::table),
      EquipT(QStringLiteral("EquipT"), &db, db::Equipment::table),
      PEmployeeT(QStringLiteral("PEmployeeT"), &db, db::ProductionEmp::table),
      SEmployeeT(QStringLiteral("SEmployeeT"), &db, db::SalariedEmp::table),
      WagesT(QStringLiteral("WagesT"), &db, db::Wages::table),
      HaulCostDB(QStringLiteral("HaulCostDB"), &db, db::HaulCost::table),
      TaxesDB(QStringLiteral("TaxesDB"), &db, db::Taxes::table),
      EquipmentDB(QStringLiteral("EquipmentDB"), &db, db::Equipment::table),
      ProductionEmpDB(QStringLiteral("ProductionEmpDB"), &db, db::ProductionEmp::table),
      SalariedEmpDB(QStringLiteral("SalariedEmpDB"), &db, db::SalariedEmp::table),
      WagesDB(QStringLiteral("WagesDB"), &db, db::Wages::table),
      ProductionEmpLUT(QStringLiteral("ProductionEmpLUT"), &db, db::ProductionEmp::table),
      HaulCost1T(QStringLiteral("HaulCost1T"), &db, db::HaulCost::table),
      Taxes1T(QStringLiteral("Taxes1T"), &db, db::Taxes::table),
      MMT(QStringLiteral("MMT"), &db, db::MineModel::table),
      MineDataMMT(QStringLiteral("MineDataMMT"), &db, db::MineDataMM::table),
      MineDataTT(QStringLiteral("MineDataTT"), &db, db::MineData::table),
      MineDataMMTT(QStringLiteral("MineDataMMTT"), &db, db::MineDataMM::table),
      MineDataTTT(QStringLiteral("MineDataTTT"), &db, db::MineData::table),
      MineDataMM2T(QStringLiteral("MineDataMM2T"), &db, db::MineDataMM::table),
      MineDataMM1T1(QStringLiteral("MineDataMM1T1"), &db, db::MineDataMM::table),
      PEmLOT(QStringLiteral("PEmLOT"), &db, db::PEmployLO::table),
      SEmLOT(QStringLiteral("SEmLOT"), &db, db::SEmployLO::table),
      EquipGLOT(QStringLiteral("EquipGLOT"), &db, db::EquipGLO::table),
      PEmLOGrpT(QStringLiteral("PEmLOGrpT"), &db, db::PEmployLOGrp::table),
      SEmLOGrpT(QStringLiteral("SEmLOGrpT"), &db, db::SEmployLOGrp::table),
      EquipLOT(QStringLiteral("EquipLOT"), &db, db::EquipmentLO::table),
      PEmLOGrpQ(QStringLiteral("PEmLOGrpQ"), &db),
      SEmLOGrpQ(QStringLiteral("SEmLOGrpQ"), &db),
      EquipLOQ(QStringLiteral("EquipLOQ"), &db),
      MineTypeT(QStringLiteral("MineTypeT"), &db, db::ProjectPrefs::table),
      EquipTypeT(QStringLiteral("EquipTypeT"), &db, db::EquipType::table),
      EquipUseT(QStringLiteral("EquipUseT"), &db, db::EquipUse::table),
      RegionT(QStringLiteral("RegionT"), &db, db::Region::table),
      CalculatedCCIT(QStringLiteral("CalculatedCCIT"), &db, db::CalculatedCCI::table),
      CalculatedCCILUT(QStringLiteral("CalculatedCCILUT"), &db, db::CalculatedCCI::table),
      PpiT(QStringLiteral("PpiT"), &db, db::Ppi::table),
      PrepPlantModelT(QStringLiteral("PrepPlantModelT"), &db, db::PrepPlantModel::table),
      PrepPlantInvestmentT(QStringLiteral("PrepPlantInvestmentT"), &db,
                           db::PrepPlantInvestment::table),
      DebugT(QStringLiteral("DebugT"), &db, db::Debug::table),
      AST(QStringLiteral("AST"), &db, db::SchemaAdvanced::table),
      ASLayoutT(QStringLiteral("ASLayoutT"), &db, db::SchemaAdLayout::table) {
  // The three ordered group lists take their key as a named parameter; linkDatasets sets the group
  // cursor that supplies it from its current row.
  PEmLOGrpQ.setSql(
      QStringLiteral("SELECT * FROM \"PEmployLOGrp\" PE WHERE (PE.PEmployLOID = :PEmployLOID) "
                     "ORDER BY PE.SortingCode"));
  SEmLOGrpQ.setSql(
      QStringLiteral("SELECT * FROM \"SEmployLOGrp\" SE WHERE (SE.SEmployLOID = :SEmployLOID) "
                     "ORDER BY SE.SortingCode"));
  // EquipLOQ selects only the unshadowed columns of EquipmentLO, unlike the two SELECT * queries
  // above, so its calculated fields get their own slots.
  EquipLOQ.setSql(QStringLiteral("SELECT %1 FROM \"EquipmentLO\" QU WHERE (QU.EquipGrpID = "
                                 ":EquipGrpID) ORDER BY QU.SortingCode")
                      .arg(columnsNotShadowed(db::EquipmentLO::table, QStringLiteral("QU"))));
  // declareFields comes first; the later steps only set links, filters and handlers, and none of
  // them opens a cursor.
  declareFields();
  linkDatasets();
  wireLookupSources();
  wireRegionFilters();
  wireCalculatedFields();
  wireLookupTableRules();
  wireMineModelRules();
}

// close() may throw from any dataset; the destructor swallows that so destruction never propagates
// an exception.
TQuarnelDataForm::~TQuarnelDataForm() {
  try {
    close();
  } catch (...) {
  }
}

// --- layout ----------------------------------------------------------------------------------

void TQuarnelDataForm::declareFields() {
  const Schema& schema = Schema::builtIn();
  // Each listed cursor gets the schema fields of the table it reads. Lookup-only cursors such as
  // RegionT, EquipTypeT or AST are not in this list and get nothing from this step.
  const std::pair<Dataset*, QString> declared[] = {
      {&HaulCostT, db::HaulCost::table},
      {&HaulCostDB, db::HaulCost::table},
      {&HaulCost1T, db::HaulCost::table},
      {&TaxesT, db::Taxes::table},
      {&TaxesDB, db::Taxes::table},
      {&Taxes1T, db::Taxes::table},
      {&EquipT, db::Equipment::table},
      {&EquipmentDB, db::Equipment::table},
      {&PEmployeeT, db::ProductionEmp::table},
      {&ProductionEmpDB, db::ProductionEmp::table},
      {&ProductionEmpLUT, db::ProductionEmp::table},
      {&SEmployeeT, db::SalariedEmp::table},
      {&SalariedEmpDB, db::SalariedEmp::table},
      {&WagesT, db::Wages::table},
      {&WagesDB, db::Wages::table},
      {&PpiT, db::Ppi::table},
      {&CalculatedCCIT, db::CalculatedCCI::table},
      {&MMT, db::MineModel::table},
      {&MineDataMMT, db::MineDataMM::table},
      {&MineDataMMTT, db::MineDataMM::table},
      {&MineDataMM2T, db::MineDataMM::table},
      {&MineDataMM1T1, db::MineDataMM::table},
      {&MineDataTT, db::MineData::table},
      {&MineDataTTT, db::MineData::table},
      {&PEmLOT, db::PEmployLO::table},
      {&SEmLOT, db::SEmployLO::table},
      {&EquipGLOT, db::EquipGLO::table},
      {&PEmLOGrpT, db::PEmployLOGrp::table},
      {&PEmLOGrpQ, db::PEmployLOGrp::table},
      {&SEmLOGrpT, db::SEmployLOGrp::table},
      {&SEmLOGrpQ, db::SEmployLOGrp::table},
      {&EquipLOT, db::EquipmentLO::table},
      {&EquipLOQ, db::EquipmentLO::table},
  };
  for (const auto& [ds, table] : declared) schema.declareFields(*ds, table);

  // The reports window lists each model with the name of its region. Declared here, not for
  // the table: no other view of the models needs it.
  FieldDef regionName;
  regionName.name = db::Region::RegionName;
  regionName.type = FieldType::String;
  regionName.size = 35;
  regionName.kind = FieldKind::Lookup;
  // The lookup matches MMT's RegionID to Region.RegionID and returns RegionName. Its source cursor
  // is set later by bindLookups, where lookupSource maps the Region table to RegionT.
  regionName.keyFields = db::MineModel::RegionID;
  regionName.lookupKeyFields = db::Region::RegionID;
  regionName.lookupTable = db::Region::table;
  regionName.lookupResultField = db::Region::RegionName;
  MMT.addField(regionName);

  // The printable list of hourly categories shows the grade's base rate.
  for (FieldDef def : schema.projectTable(db::ProductionEmp::table)->derived) {
    // Only the derived Rate field of ProductionEmp is taken. The loop variable is a copy, so
    // redirecting it to Wages.Rate changes ProductionEmpDB alone and leaves the schema unchanged.
    if (def.name.compare(db::ProductionEmp::Rate, Qt::CaseInsensitive) != 0) continue;
    def.lookupResultField = db::Wages::Rate;
    ProductionEmpDB.addField(def);
  }
}

void TQuarnelDataForm::linkDatasets() {
  // Three section cursors follow MMT's current model. MineDataMM1T1 has no master, so it covers
  // the sections of every model, indexed by MMID.
  MineDataMMT.setMaster(&MMT, db::MineModel::MMID, db::MineDataMM::MMID);
  MineDataMMTT.setMaster(&MMT, db::MineModel::MMID, db::MineDataMM::MMID);
  MineDataMM2T.setMaster(&MMT, db::MineModel::MMID, db::MineDataMM::MMID);
  for (Table* t : {&MineDataMMT, &MineDataMMTT, &MineDataMM2T, &MineDataMM1T1})
    t->setIndexFieldNames(db::MineDataMM::MMID);

  // Each assumptions cursor follows its own sections cursor: MineDataTT the page's MineDataMMT,
  // MineDataTTT the rules' MineDataMMTT. Rules can therefore move between sections without moving
  // the page.
  MineDataTT.setMaster(&MineDataMMT, db::MineDataMM::MineDataMMID, db::MineData::MineDataMMID);
  MineDataTTT.setMaster(&MineDataMMTT, db::MineDataMM::MineDataMMID, db::MineData::MineDataMMID);
  MineDataTT.setIndexFieldNames(db::MineData::MineDataMMID);
  MineDataTTT.setIndexFieldNames(db::MineData::MineDataMMID);
  // A section's assumptions are one row, made when first written (typing into the page, the
  // mine-type rule of a new model's first section).
  MineDataTT.setCreatesRowOnEdit(true);
  // Both assumptions cursors create their row on first edit, which applyMineTypeRule and
  // copyMineWideValues rely on when a section has no row yet.
  MineDataTTT.setCreatesRowOnEdit(true);

  // The three group tables follow the page's current section, not the rules' cursor.
  PEmLOT.setMaster(&MineDataMMT, db::MineDataMM::MineDataMMID, db::PEmployLO::MIneDataMMID);
  PEmLOT.setIndexFieldNames(db::PEmployLO::MIneDataMMID);
  SEmLOT.setMaster(&MineDataMMT, db::MineDataMM::MineDataMMID, db::SEmployLO::MineDataMMID);
  SEmLOT.setIndexFieldNames(db::SEmployLO::MineDataMMID);
  EquipGLOT.setMaster(&MineDataMMT, db::MineDataMM::MineDataMMID, db::EquipGLO::MineDataMMID);
  EquipGLOT.setIndexFieldNames(db::EquipGLO::MineDataMMID);

  // Editable member tables follow their group row through a master link; the ordered queries below
  // get the same key as a parameter instead.
  PEmLOGrpT.setMaster(&PEmLOT, db::PEmployLO::PEmployLOID, db::PEmployLOGrp::PEmployLOID);
  PEmLOGrpT.setIndexFieldNames(db::PEmployLOGrp::PEmployLOID);
  SEmLOGrpT.setMaster(&SEmLOT, db::SEmployLO::SEmployLOID, db::SEmployLOGrp::SEmployLOID);
  SEmLOGrpT.setIndexFieldNames(db::SEmployLOGrp::SEmployLOID);
  EquipLOT.setMaster(&EquipGLOT, db::EquipGLO::EquipGrpID, db::EquipmentLO::EquipGrpID);
  EquipLOT.setIndexFieldNames(db::EquipmentLO::EquipGrpID);

  // The queries take :PEmployLOID, :SEmployLOID and :EquipGrpID from the current row of these
  // group cursors.
  PEmLOGrpQ.setParamSource(&PEmLOT);
  SEmLOGrpQ.setParamSource(&SEmLOT);
  EquipLOQ.setParamSource(&EquipGLOT);

  // Unrelated master-detail pairs: PPI rows per cost index, investment rows per prep plant, layout
  // rows per import schema.
  PpiT.setMaster(&CalculatedCCIT, db::CalculatedCCI::CCIID, db::Ppi::CCIID);
  PpiT.setIndexFieldNames(db::Ppi::CCIID);
  PrepPlantInvestmentT.setMaster(&PrepPlantModelT, db::PrepPlantModel::PrepPlantID,
                                 db::PrepPlantInvestment::PrepPlantID);
  PrepPlantInvestmentT.setIndexFieldNames(db::PrepPlantInvestment::PrepPlantID);
  ASLayoutT.setMaster(&AST, db::SchemaAdvanced::AdvancedID, db::SchemaAdLayout::AdvancedID);
  ASLayoutT.setIndexFieldNames(db::SchemaAdLayout::AdvancedID);
}

// Maps a lookup table name, compared without case, to the cursor that serves it. The first match
// wins, and an unknown table gives nullptr. ProductionEmp resolves to ProductionEmpLUT rather than
// the editable PEmployeeT, and CalculatedCCI to CalculatedCCILUT.
Dataset* TQuarnelDataForm::lookupSource(const QString& table) {
  const std::pair<QString, Dataset*> sources[] = {
      {db::EquipType::table, &EquipTypeT},
      {db::EquipUse::table, &EquipUseT},
      {db::Wages::table, &WagesDB},
      {db::ProductionEmp::table, &ProductionEmpLUT},
      {db::SalariedEmp::table, &SalariedEmpDB},
      {db::Equipment::table, &EquipmentDB},
      {db::Taxes::table, &TaxesDB},
      {db::HaulCost::table, &HaulCostDB},
      {db::PrepPlantModel::table, &PrepPlantModelT},
      {db::ProjectPrefs::table, &MineTypeT},
      {db::CalculatedCCI::table, &CalculatedCCILUT},
      {db::Region::table, &RegionT},
  };
  for (const auto& [name, ds] : sources)
    if (table.compare(name, Qt::CaseInsensitive) == 0) return ds;
  return nullptr;
}

// Runs after a dataset opens: each lookup field is pointed at its source cursor, which is null
// when lookupSource knows no such table.
void TQuarnelDataForm::bindLookups(Dataset& ds) {
  for (int i = 0; i < ds.fieldCount(); ++i) {
    Field& f = ds.field(i);
    if (f.kind() != FieldKind::Lookup) continue;
    Dataset* source = lookupSource(f.def().lookupTable);
    f.setLookupDataset(source);
    // A missing source, the dataset itself, or a source that is already open is not opened here;
    // any other source is opened on demand.
    if (source && source != &ds && !source->active()) source->open();
  }
}

void TQuarnelDataForm::wireLookupSources() {
  Dataset* withLookups[] = {
      &MMT,          &PEmployeeT,   &ProductionEmpDB, &ProductionEmpLUT, &PpiT,        &MineDataMMT,
      &MineDataMMTT, &MineDataMM2T, &MineDataMM1T1,   &MineDataTT,       &MineDataTTT, &PEmLOGrpT,
      &PEmLOGrpQ,    &SEmLOGrpT,    &SEmLOGrpQ,       &EquipLOT,         &EquipLOQ};
  // afterOpen is assigned, not added to, so each dataset ends with exactly one handler. That is
  // why EquipT and EquipmentDB get a combined handler below instead of appearing in two lists.
  for (Dataset* ds : withLookups) ds->afterOpen = [this](Dataset& d) { bindLookups(d); };
  // Cost-indexed fields read the categories.
  Dataset* indexed[] = {&WagesT, &WagesDB, &SEmployeeT, &SalariedEmpDB};
  for (Dataset* ds : indexed)
    ds->afterOpen = [this](Dataset&) {
      // calculatedPpi returns no value while CalculatedCCILUT is closed, so it is opened before
      // these datasets compute their cost-indexed fields.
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
  // AST, ASLayoutT and MineDataTTT are not listed: selectSchemaItems and SecondCursor open those
  // when needed.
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

// If any open throws, close() shuts the whole form down and the exception is rethrown, so a failed
// open does not leave some cursors open.
void TQuarnelDataForm::open() {
  try {
    for (Dataset* ds : openOrder(*this)) ds->open();
  } catch (...) {
    close();
    throw;
  }
}

// AST, ASLayoutT and MineDataTTT are closed first because they are opened outside openOrder. Then
// each cursor of openOrder is closed in reverse, details before their masters.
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
  const auto byRegion = [](int AppState::*chosen, FieldName regionField) {
    // The filter holds a pointer to an AppState member and reads it on every call, so a new choice
    // applies without rewiring. For example, wagesRegion 3 keeps only rows whose RegionID is 3,
    // while wagesRegion 1 keeps all rows.
    return [chosen, regionField](Dataset& ds) {
      const int region = appState().*chosen;
      return region == 1 || integer(ds, regionField) == region;
    };
  };
  HaulCostT.onFilterRecord = byRegion(&AppState::haulCostRegion, db::HaulCost::RegionID);
  PEmployeeT.onFilterRecord =
      byRegion(&AppState::hourlyEmployeeRegion, db::ProductionEmp::RegionID);
  SEmployeeT.onFilterRecord =
      byRegion(&AppState::salariedEmployeeRegion, db::SalariedEmp::RegionID);
  WagesT.onFilterRecord = byRegion(&AppState::wagesRegion, db::Wages::RegionID);
  // Region and type filter together, with type 0 meaning any type and region 1 any region. Region
  // 1 with type 4 keeps type-4 rows from every region; region 3 with type 0 keeps region-3 rows of
  // any type; an empty type list shows every row.
  EquipT.onFilterRecord = [](Dataset& ds) {
    const AppState& s = appState();
    if (s.equipmentTypeListEmpty || (s.equipmentRegion == 1 && s.equipmentType == 0)) return true;
    const bool regionOk = integer(ds, db::Equipment::RegionID) == s.equipmentRegion;
    const bool typeOk = integer(ds, db::Equipment::EquipTypeID) == s.equipmentType;
    if (s.equipmentType == 0) return regionOk;
    if (s.equipmentRegion == 1) return typeOk;
    return regionOk && typeOk;
  };
}

// --- calculated fields ------------------------------------------------------------------------

std::optional<double> TQuarnelDataForm::calculatedPpi(int category) {
  // Finds the CalculatedPPI of the row whose CCIID equals the category. A closed lookup cursor or
  // a null value gives no value, which costIndexed then receives.
  if (!CalculatedCCILUT.active()) return std::nullopt;
  const QVariant v = CalculatedCCILUT.lookup(db::CalculatedCCI::CCIID, {category},
                                             db::CalculatedCCI::CalculatedPPI);
  if (v.isNull()) return std::nullopt;
  return v.toDouble();
}

void TQuarnelDataForm::wireCalculatedFields() {
  // One handler serves the editable table, its view and its report cursor, so all three compute
  // the same HaulCost from distance, variable cost and fixed cost.
  for (Dataset* ds : {&HaulCostT, &HaulCostDB, &HaulCost1T})
    ds->onCalcFields = [](Dataset& d) {
      setNum(d, db::HaulCost::HaulCost,
             haulCost(num(d, db::HaulCost::Distance), num(d, db::HaulCost::VarCost),
                      num(d, db::HaulCost::FixedCost)));
    };

  for (Dataset* ds : {&TaxesT, &TaxesDB, &Taxes1T})
    ds->onCalcFields = [](Dataset& d) {
      const TaxValuation t =
          taxValuation(num(d, db::Taxes::StateMineral), num(d, db::Taxes::MineralPer100),
                       num(d, db::Taxes::Value2Years), num(d, db::Taxes::ValueIn2Years));
      setNum(d, db::Taxes::RealUnmined, t.realUnmined);
      setNum(d, db::Taxes::RealMined, t.realMined);
    };

  // The views compute the cost-indexed values too: lookups of other tables read them there.
  for (Dataset* ds : {&WagesT, &WagesDB})
    ds->onCalcFields = [this](Dataset& d) {
      setNum(d, db::Wages::CISRate,
             costIndexed(num(d, db::Wages::Rate), calculatedPpi(CostCategory::HourlyWages)));
    };
  for (Dataset* ds : {&SEmployeeT, &SalariedEmpDB})
    ds->onCalcFields = [this](Dataset& d) {
      setNum(
          d, db::SalariedEmp::CISRate,
          costIndexed(num(d, db::SalariedEmp::Rate), calculatedPpi(CostCategory::SalariedWages)));
    };
  for (Dataset* ds : {&EquipT, &EquipmentDB})
    ds->onCalcFields = [this](Dataset& d) {
      // The unit-cost index category depends on the Facilities flag through
      // equipmentUnitCostCategory. Fuel and lube and repair and maintenance use fixed categories.
      const int unitCategory = equipmentUnitCostCategory(flag(d, db::Equipment::Facilities));
      setNum(d, db::Equipment::CISUnitCost,
             costIndexed(num(d, db::Equipment::UnitCost), calculatedPpi(unitCategory)));
      setNum(d, db::Equipment::CISFandL,
             costIndexed(num(d, db::Equipment::FandL), calculatedPpi(CostCategory::FuelAndLube)));
      setNum(d, db::Equipment::CISRandM,
             costIndexed(num(d, db::Equipment::RandM),
                         calculatedPpi(CostCategory::RepairAndMaintenance)));
    };

  // Group costs: only on the ordered lists, and only once the main window has been shown.
  PEmLOGrpQ.onCalcFields = [](Dataset& d) {
    if (!appState().firstActivationDone) return;
    // The four shift counts go in together with the rate and hours per shift. The adjusted shifts,
    // payroll per day and hours worked come back and are written to the row.
    const HourlyMemberCosts c =
        hourlyMemberCosts(num(d, db::PEmployLOGrp::Rate),
                          {num(d, db::PEmployLOGrp::Shift1), num(d, db::PEmployLOGrp::Shift2),
                           num(d, db::PEmployLOGrp::Shift3), num(d, db::PEmployLOGrp::Shift4)},
                          num(d, db::PEmployLOGrp::HoursPerShift));
    setNum(d, db::PEmployLOGrp::AdShift1, c.adShift1);
    setNum(d, db::PEmployLOGrp::AdShift2, c.adShift2);
    setNum(d, db::PEmployLOGrp::AdShift3, c.adShift3);
    setNum(d, db::PEmployLOGrp::AdShift4, c.adShift4);
    setNum(d, db::PEmployLOGrp::PayrollDay, c.payrollDay);
    setNum(d, db::PEmployLOGrp::HoursWorked, c.hoursWorked);
  };
  SEmLOGrpQ.onCalcFields = [](Dataset& d) {
    if (!appState().firstActivationDone) return;
    const SalariedMemberCosts c =
        salariedMemberCosts(num(d, db::SEmployLOGrp::Rate),
                            {num(d, db::SEmployLOGrp::Shift1), num(d, db::SEmployLOGrp::Shift2),
                             num(d, db::SEmployLOGrp::Shift3), num(d, db::SEmployLOGrp::Shift4)});
    setNum(d, db::SEmployLOGrp::SHoursWorked, c.sHoursWorked);
    setNum(d, db::SEmployLOGrp::TSalaryYear, c.tSalaryYear);
  };
  // Collects one equipment line's inputs, adds the current section's days a year and the
  // application's cash-cost setting, and writes the computed costs back to the line.
  EquipLOQ.onCalcFields = [this](Dataset& d) {
    if (!appState().firstActivationDone) return;
    EquipmentLineInput in;
    in.use = integer(d, db::EquipmentLO::EquipUseID);
    in.unitCost = num(d, db::EquipmentLO::UnitCost);
    in.usableLife = num(d, db::EquipmentLO::UsableLife);
    in.rmHr = num(d, db::EquipmentLO::RMHr);
    in.flHr = num(d, db::EquipmentLO::FLHr);
    in.shifts = {num(d, db::EquipmentLO::Shift1), num(d, db::EquipmentLO::Shift2),
                 num(d, db::EquipmentLO::Shift3), num(d, db::EquipmentLO::Shfit4)};
    in.hoursPerShift = num(d, db::EquipmentLO::HoursPerShift);
    in.prodNotAuxEmp = flag(d, db::EquipmentLO::ProdNotAuxEmp);
    // Days a year of the current section.
    if (MineDataTT.active()) {
      in.dwyp = num(MineDataTT, db::MineData::DWYP);
      in.dwya = num(MineDataTT, db::MineData::DWYA);
    }
    in.cashCost = appState().cashCost();
    const EquipmentLineCosts c = equipmentLineCosts(in);
    setNumIfAny(d, db::EquipmentLO::NumUnits, c.numUnits);
    setNumIfAny(d, db::EquipmentLO::TotalHrsDay, c.totalHrsDay);
    setNumIfAny(d, db::EquipmentLO::DepTermCal, c.depTermCal);
    setNumIfAny(d, db::EquipmentLO::HrDeprec, c.hrDeprec);
    setNumIfAny(d, db::EquipmentLO::AStrLineDep, c.aStrLineDep);
    setNumIfAny(d, db::EquipmentLO::TotalEquipCost, c.totalEquipCost);
    setNumIfAny(d, db::EquipmentLO::DevelAmort, c.develAmort);
    setNumIfAny(d, db::EquipmentLO::UseLife, c.useLife);
    setNumIfAny(d, db::EquipmentLO::TRMDay, c.tRMDay);
    setNumIfAny(d, db::EquipmentLO::TFLDay, c.tFLDay);
    setNumIfAny(d, db::EquipmentLO::TDepDay, c.tDepDay);
  };
}

// --- lookup-table rules -------------------------------------------------------------------------

void TQuarnelDataForm::refreshViews(const std::vector<Dataset*>& views) {
  // Views never hold edits of their own; one that does is left alone rather than posted.
  for (Dataset* v : views)
    if (v->active() && v->state() == DatasetState::Browse) v->refresh();
}

void TQuarnelDataForm::wireLookupTableRules() {
  // Each editable lookup table reports insert mode before a new row starts.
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
  // A cancel changes nothing stored, so no view is refreshed; only the mode display is reset.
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
  // Changes to cost indices refresh the lookup cursor that calculatedPpi reads.
  CalculatedCCIT.afterPost = refreshing({&CalculatedCCILUT});
  CalculatedCCIT.afterDelete = refreshing({&CalculatedCCILUT});

  // Hourly category 1 is the "None" row; only the export's marking may touch it.
  PEmployeeT.beforeEdit = [this](Dataset& ds) {
    // For example, editing the row with PEmployeeID 1 throws EDenyDeleteEdit unless ExportMarking
    // is set, while ID 2 goes on and shows edit mode.
    if (!ExportMarking && integer(ds, db::ProductionEmp::PEmployeeID) == 1)
      throw EDenyDeleteEdit(kNoneEmployeeRefusal);
    notices.ShowEditMode(ds, DatasetState::Edit);
  };

  // When both boxes are checked, the user is told and the coal-loading box is cleared, so the post
  // proceeds with only Facilities set.
  EquipT.beforePost = [](Dataset& ds) {
    Field& coalLoad = ds.fieldByName(db::Equipment::SurfaceEquipCoalLoad);
    if (coalLoad.asBoolean() && flag(ds, db::Equipment::Facilities)) {
      prompts().error(kEquipmentBoxesMessage);
      coalLoad.setAsBoolean(false);
    }
  };

  // Import schemas name tax zones and haul-cost tables; keep their names current.
  const auto renameItems = [this](int kind, FieldName keyField, FieldName nameField,
                                  std::vector<Dataset*> views) {
    // After a post or cancel, layout rows that name this row's key take its current name. An empty
    // table or a null key leaves nothing to rename.
    return [this, kind, keyField, nameField, views](Dataset& ds) {
      notices.ShowEditMode(ds, DatasetState::Browse);
      refreshViews(views);
      if (ds.isEmpty()) return;
      const QVariant key = ds.fieldByName(keyField).value();
      if (key.isNull()) return;
      RenameSchemaItems(kind, key.toInt(), text(ds, nameField));
    };
  };
  TaxesT.afterPost =
      renameItems(TaxTableItems, db::Taxes::TaxID, db::Taxes::TaxName, {&TaxesDB, &Taxes1T});
  // Cancel renames too, using the name the cursor holds once the edit is undone.
  TaxesT.afterCancel = renameItems(TaxTableItems, db::Taxes::TaxID, db::Taxes::TaxName, {});
  HaulCostT.afterPost = renameItems(HaulCostItems, db::HaulCost::HaulID, db::HaulCost::HaulName,
                                    {&HaulCostDB, &HaulCost1T});
  HaulCostT.afterCancel =
      renameItems(HaulCostItems, db::HaulCost::HaulID, db::HaulCost::HaulName, {});

  // The row and the schema items that name it go together or not at all.
  const auto deleteWithItems = [this](int kind, const QString& table, FieldName keyField) {
    // Runs before the dataset removes the row. The schema items and the row are deleted by key,
    // and commit is reached only when both deletes succeed. A null key, as on a row never stored,
    // skips everything.
    return [this, kind, table, keyField](Dataset& ds) {
      const QVariant key = ds.fieldByName(keyField).value();
      if (key.isNull()) return;
      // DeleteSchemaItems opens a Transaction of its own on db_ inside this one.
      Transaction tx(db_);
      DeleteSchemaItems(kind, key.toInt());
      db_.connection().execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                   .arg(quoteIdent(table), quoteIdent(keyField)),
                               {key});
      tx.commit();
    };
  };
  TaxesT.beforeDelete = deleteWithItems(TaxTableItems, db::Taxes::table, db::Taxes::TaxID);
  HaulCostT.beforeDelete =
      deleteWithItems(HaulCostItems, db::HaulCost::table, db::HaulCost::HaulID);
  // The views and report cursors reread after a delete so they drop the removed row.
  TaxesT.afterDelete = refreshing({&TaxesDB, &Taxes1T});
  HaulCostT.afterDelete = refreshing({&HaulCostDB, &HaulCost1T});
}

// --- find by key --------------------------------------------------------------------------------

bool TQuarnelDataForm::FindTaxTable(int taxId) { return TaxesT.locate(db::Taxes::TaxID, {taxId}); }

// Moves HaulCostT to the row with that HaulID and returns whether one was found; FindTaxTable and
// FindMineModel do the same for their tables.
bool TQuarnelDataForm::FindHaulCostTable(int haulId) {
  return HaulCostT.locate(db::HaulCost::HaulID, {haulId});
}

bool TQuarnelDataForm::FindMineModel(int mmid) { return MMT.locate(db::MineModel::MMID, {mmid}); }

// --- import-schema items ------------------------------------------------------------------------

// Filters AST to the items of a kind and ASLayoutT to the rows naming a key. The filter texts
// are built from the fixed kind texts and an integer only.
void TQuarnelDataForm::selectSchemaItems(int kind, int key) {
  // An unknown kind throws here, before any filter has changed.
  const QString kindText = schemaKindText(kind);
  // For example, HaulCostItems with key 7 filters AST to rows whose type text is 'Haul Cost' and
  // ASLayoutT to rows whose TypeID is 7.
  AST.setFilter(QStringLiteral("%1 = '%2'").arg(db::SchemaAdvanced::AdvnacedType, kindText));
  AST.setFiltered(true);
  ASLayoutT.setFilter(QStringLiteral("%1 = %2").arg(db::SchemaAdLayout::TypeID).arg(key));
  ASLayoutT.setFiltered(true);
  // Both cursors are reread so the new filters apply to the rows as now stored.
  openOrRefresh(AST);
  openOrRefresh(ASLayoutT);
}

void TQuarnelDataForm::RenameSchemaItems(int kind, int key, const QString& name) {
  CursorRestore restoreAst(AST), restoreLayout(ASLayoutT);
  selectSchemaItems(kind, key);
  Transaction tx(db_);
  // ASLayoutT follows AST through its master link, so for each schema of the kind, the inner loop
  // walks that schema's layout rows that carry the key. All the posts commit together.
  for (AST.first(); !AST.eof(); AST.next()) {
    for (ASLayoutT.first(); !ASLayoutT.eof(); ASLayoutT.next()) {
      ASLayoutT.edit();
      setText(ASLayoutT, db::SchemaAdLayout::Name, name);
      ASLayoutT.post();
    }
  }
  tx.commit();
}

void TQuarnelDataForm::DeleteSchemaItems(int kind, int key) {
  CursorRestore restoreAst(AST), restoreLayout(ASLayoutT);
  selectSchemaItems(kind, key);
  Transaction tx(db_);
  // Each matching schema's filtered layout rows are removed until none remain; the schema rows
  // themselves stay.
  for (AST.first(); !AST.eof(); AST.next())
    while (!ASLayoutT.isEmpty()) ASLayoutT.remove();
  tx.commit();
}

// --- mine models ------------------------------------------------------------------------------

void TQuarnelDataForm::wireMineModelRules() {
  // ModelInserted tells whether the next post is of a new model: set on insert, cleared on edit,
  // then read and reset by mineModelPosted.
  MMT.afterInsert = [this](Dataset&) { ModelInserted = true; };
  MMT.afterEdit = [this](Dataset&) { ModelInserted = false; };
  MMT.afterPost = [this](Dataset&) { mineModelPosted(); };
  // The model's sections and schema items are removed by SQL before the dataset deletes the model
  // row.
  MMT.beforeDelete = [this](Dataset&) { mineModelDeleting(); };
  MMT.afterDelete = [this](Dataset& ds) {
    if (ds.isEmpty())
      notices.DisableMakeCopyOfSelectedModel();
    else
      notices.EnableMakeCopyOfSelectedModel();
  };
  MMT.afterScroll = [this](Dataset&) { mineModelScrolled(); };

  MineDataMMT.afterScroll = [this](Dataset&) { notices.ShowMineModelInStatus(); };
  // A posted section refreshes the other section views, then applies its mine type's rule to the
  // model's first section.
  MineDataMMT.afterPost = [this](Dataset& ds) {
    refreshViews({&MineDataMM2T, &MineDataMM1T1});
    applyMineTypeRule(integer(ds, db::MineDataMM::MineTypeID));
  };
  MineDataMMT.beforeDelete = [this](Dataset&) { sectionDeleting(); };
  // Edits through MineDataMM2T only refresh the other section cursors; the mine-type rule is not
  // applied.
  MineDataMM2T.afterPost = [this](Dataset&) {
    refreshViews({&MineDataMMT, &MineDataMMTT, &MineDataMM1T1});
  };

  MineDataTT.beforeInsert = [this](Dataset& ds) { notices.ShowEditMode(ds, DatasetState::Insert); };
  MineDataTT.beforeEdit = [this](Dataset& ds) { notices.ShowEditMode(ds, DatasetState::Edit); };
  // Post and cancel of the page's assumptions both run assumptionsSettled, which stores the strip
  // ratio and shares mine-wide values.
  MineDataTT.afterPost = [this](Dataset&) { assumptionsSettled(); };
  MineDataTT.afterCancel = [this](Dataset&) { assumptionsSettled(); };
  MineDataTT.afterScroll = [this](Dataset&) { notices.ShowAssumptionFieldsForMineType(); };

  // A group takes its members or lines with it, in one transaction with the group row. The
  // members' link to the group is named like the group's key.
  const auto deleteGroup = [this](const QString& memberTable, const QString& groupTable,
                                  FieldName keyField) {
    // For example, deleting PEmployLO group 5 runs DELETE FROM PEmployLOGrp WHERE PEmployLOID = 5
    // and then the same on PEmployLO, members before their group.
    return [this, memberTable, groupTable, keyField](Dataset& ds) {
      const QVariant key = ds.fieldByName(keyField).value();
      if (key.isNull()) return;
      SqlConnection& c = db_.connection();
      Transaction tx(db_);
      for (const QString& table : {memberTable, groupTable})
        c.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, keyField.name()), {key});
      tx.commit();
    };
  };
  PEmLOT.beforeDelete =
      deleteGroup(db::PEmployLOGrp::table, db::PEmployLO::table, db::PEmployLO::PEmployLOID);
  SEmLOT.beforeDelete =
      deleteGroup(db::SEmployLOGrp::table, db::SEmployLO::table, db::SEmployLO::SEmployLOID);
  EquipGLOT.beforeDelete =
      deleteGroup(db::EquipmentLO::table, db::EquipGLO::table, db::EquipGLO::EquipGrpID);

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
    // std::exchange above reads and clears the flag in one step, so a later edit of the same model
    // adds no second section. The new section is posted empty; its afterPost applies the mine-type
    // rule, whose edit creates the assumptions row.
    openOrRefresh(MineDataMMT);
    MineDataMMT.insert();
    MineDataMMT.post();
    MineDataMMT.first();
  }
  // Every post, new or edited, renames the model's import-schema items to the current model name.
  RenameSchemaItems(MineModelItems, integer(MMT, db::MineModel::MMID),
                    text(MMT, db::MineModel::ModelName));
}

// The sections cursor follows MMT through its master link. It is opened once, refreshed while MMT
// is inserting, and then placed on the first section.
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

// Deletes one section, or every section of a model, along with everything hanging off them: group
// members, groups, assumptions and finally the section rows. Children go first because their
// subqueries read the parent rows. It opens no transaction, so callers wrap it in one. With
// SectionSet::One and key 12, %1 becomes the MineDataMMID = ? SELECT and each statement binds 12
// once.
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
  const QVariant mmid = MMT.fieldByName(db::MineModel::MMID).value();
  // A model that was never stored has a null MMID and nothing to delete.
  if (mmid.isNull()) return;
  {
    // Schema items, sections and the model row go in one transaction; the dataset's own delete of
    // the row follows afterwards.
    Transaction tx(db_);
    DeleteSchemaItems(MineModelItems, mmid.toInt());
    deleteSections(SectionSet::OfModel, mmid);
    db_.connection().execute(QStringLiteral("DELETE FROM MineModel WHERE MMID = ?"), {mmid});
    tx.commit();
  }
  // MineDataMM1T1 has no master link, so it has to be refreshed to drop the deleted model's
  // sections.
  refreshViews({&MineDataMM1T1});
}

void TQuarnelDataForm::sectionDeleting() {
  const QVariant id = MineDataMMT.fieldByName(db::MineDataMM::MineDataMMID).value();
  if (id.isNull()) return;
  {
    Transaction tx(db_);
    deleteSections(SectionSet::One, id);
    tx.commit();
  }
  // Only the other section cursors reread; the page's MineDataMMT removes its row through its own
  // delete.
  refreshViews({&MineDataMMTT, &MineDataMM2T, &MineDataMM1T1});
}

int TQuarnelDataForm::currentSectionType() const {
  // Returns 0 while the page's sections cursor is closed, otherwise the MineTypeID of its current
  // section.
  if (!MineDataMMT.active()) return 0;
  return integer(MineDataMMT, db::MineDataMM::MineTypeID);
}

void TQuarnelDataForm::applyMineTypeRule(int t) {
  // Fields that do not apply to the model's mine type are cleared in its first section.
  SecondCursor cursor(*this);
  // A model with no sections has no first section to clear.
  if (MineDataMMTT.isEmpty()) return;
  MineDataMMTT.first();
  // MineDataTTT follows the first section, and the edit creates that section's assumptions row if
  // it has none.
  MineDataTTT.first();
  MineDataTTT.edit();
  // Every field FieldsClearedByMineType lists for t is set to 0, and a single post stores them
  // all.
  for (const QString& f : FieldsClearedByMineType(t)) setNum(MineDataTTT, f, 0);
  MineDataTTT.post();
}

void TQuarnelDataForm::UpdateStripRatio() {
  using namespace MineType;
  // Only mine types in StripRatioRule get a ratio computed; the refresh at the end runs for every
  // type.
  const int t = currentSectionType();
  if (StripRatioRule.contains(t)) {
    SecondCursor cursor(*this);
    if (!MineDataMMTT.isEmpty()) {
      const auto spreads = [this]() {
        MineDataTTT.first();
        return std::pair<double, double>(num(MineDataTTT, db::MineData::OSpreadShift),
                                         num(MineDataTTT, db::MineData::PSpreadShift));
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
        // For example, section 1 with overburden 30 and coal 10 and section 2 with 50 and 10 give
        // (30+50)/(10+10) = 4. A single section of 30 and 10 gives 60/20 = 3. Zero coal gives 0.
        ratio = p1 + p2 == 0 ? 0 : (o1 + o2) / (p1 + p2);
      } else {
        // Truck-shovel reads its first section and other types their last; the ratio is then
        // stored in that same section's assumptions.
        if (t == TruckShovel)
          MineDataMMTT.first();
        else
          MineDataMMTT.last();
        const auto [o, p] = spreads();
        ratio = p == 0 ? 0 : o / p;
      }
      MineDataTTT.first();
      // A ratio stored already is not posted again: the post would write nothing.
      const Field& stored = MineDataTTT.fieldByName(db::MineData::StripRatio);
      // The values are compared bit for bit, so any stored difference rewrites the ratio, while an
      // identical value skips the edit and post entirely.
      if (MineDataTTT.isEmpty() || stored.isNull() ||
          std::bit_cast<quint64>(stored.asFloat()) != std::bit_cast<quint64>(ratio)) {
        MineDataTTT.edit();
        setNum(MineDataTTT, db::MineData::StripRatio, ratio);
        MineDataTTT.post();
      }
    }
  }
  // A browsing page cursor whose rows may be stale is reread so it shows ratios the rules wrote
  // through MineDataTTT.
  if (MineDataTT.active() && MineDataTT.state() == DatasetState::Browse &&
      !MineDataTT.rowsKnownCurrent())
    MineDataTT.refresh();
}

void TQuarnelDataForm::ShareMineWideValues() {
  // Only longwall and TSDragline models share values. They are copied from the page's current
  // assumptions to every section after the first.
  const int t = currentSectionType();
  // With no assumptions row there is nothing to share (copying would blank the others).
  if ((t == MineType::Longwall || t == MineType::TSDragline) && !MineDataTT.isEmpty())
    copyMineWideValues(t == MineType::Longwall);
}

void TQuarnelDataForm::assumptionsSettled() {
  using namespace MineType;
  // The mine type is read once, from the page's current section, before the steps below move any
  // cursor.
  const int t = currentSectionType();
  // The ratio is stored first, the mode display returns to browse, and then mine-wide values go to
  // the later sections.
  UpdateStripRatio();
  notices.ShowEditMode(MineDataTT, DatasetState::Browse);
  ShareMineWideValues();
  if (FirstSection.contains(t)) notices.EnablePrepPlantControls();
  if (TSDraglineLayout.contains(t)) notices.ShowEffectiveStripRatio();
}

// Exposes the kMineWideFields list, the sixteen fields the first section shares with later ones.
std::span<const FieldName> TQuarnelDataForm::MineWideFields() { return kMineWideFields; }

void TQuarnelDataForm::copyMineWideValues(bool longwall) {
  // Values are taken from the page's MineDataTT before SecondCursor moves the rules' separate
  // cursors.
  std::vector<std::pair<QString, QVariant>> values;
  const auto take = [&](FieldName f) { values.emplace_back(f, MineDataTT.fieldByName(f).value()); };
  for (const FieldName f : kMineWideFields) take(f);
  // DWYP and DWYA are shared only for longwall; DWWP and DWWA are shared for both types.
  if (longwall) {
    take(db::MineData::DWYP);
    take(db::MineData::DWYA);
  }
  take(db::MineData::DWWP);
  take(db::MineData::DWWA);

  SecondCursor cursor(*this);
  // Section 1 is skipped. For a model with three sections, sections 2 and 3 each get the taken
  // values, with a separate post per section.
  for (int section = 2; section <= MineDataMMTT.recordCount(); ++section) {
    MineDataMMTT.setRecNo(section);
    MineDataTTT.first();
    MineDataTTT.edit();
    for (const auto& [field, value] : values) MineDataTTT.fieldByName(field).setValue(value);
    MineDataTTT.post();
  }
}

// Maps a report pipeline name, compared without case, to its cursor; an unknown name gives
// nullptr.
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
