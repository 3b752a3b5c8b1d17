/*
 * Wires the copy-source tables on the second handle and the copy-destination tables on the current
 * database into identical master-detail chains, and installs the record filters that limit the
 * source model and the re-linking tables. TS1, TT1 and TTLU accept only rows whose AutoInc key was
 * registered with MarkImported, kept per lower-cased table name. Callers must mark keys before
 * refreshing those tables.
 */
#include "data/CopyDataForm.h"

#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"

namespace quarnel {

namespace {

// The value of an integer column equals a number; an empty column equals nothing.
bool fieldEquals(Dataset& ds, const QString& field, int value) {
  const Field& f = ds.fieldByName(field);
  // The null test comes first, so an empty column never matches, not even the value 0.
  return !f.isNull() && f.asLargeInt() == value;
}

}  // namespace

TCopyDataForm::TCopyDataForm(Database& db, Database& db2, TQuarnelDataForm& mineData)
    : db_(db), db2_(db2), mineData_(mineData) {
  // Each table below links to its section by a field named like the section's key.
  const QString& section = db::MineDataMM::MineDataMMID;
  // Model to section by MMID; the section then masters the labour, equipment-group and mine-data
  // tables through its own key.
  MineDataMMT.setMaster(&MMT, db::MineModel::MMID, db::MineDataMM::MMID);
  for (Table* t : {&PEmLOT, &SEmLOT, &EquipGLOT, &MineDataTT})
    t->setMaster(&MineDataMMT, section, section);
  // Group rows follow their labour row, and equipment rows their equipment group.
  PEmLOGrpT.setMaster(&PEmLOT, db::PEmployLO::PEmployLOID, db::PEmployLOGrp::PEmployLOID);
  SEmLOGrpT.setMaster(&SEmLOT, db::SEmployLO::SEmployLOID, db::SEmployLOGrp::SEmployLOID);
  EquipLOT.setMaster(&EquipGLOT, db::EquipGLO::EquipGrpID, db::EquipmentLO::EquipGrpID);

  // The same chain on the destination side, so copied rows can be written level by level.
  MineDataMMCT.setMaster(&MMCT, db::MineModel::MMID, db::MineDataMM::MMID);
  for (Table* t : {&PEmLOCT, &SEmLOCT, &EquipGLOCT, &MineDataCTT})
    t->setMaster(&MineDataMMCT, section, section);
  PEmLOGrpCT.setMaster(&PEmLOCT, db::PEmployLO::PEmployLOID, db::PEmployLOGrp::PEmployLOID);
  SEmLOGrpCT.setMaster(&SEmLOCT, db::SEmployLO::SEmployLOID, db::SEmployLOGrp::SEmployLOID);
  EquipLOCT.setMaster(&EquipGLOCT, db::EquipGLO::EquipGrpID, db::EquipmentLO::EquipGrpID);

  // The copy source is the model current in the mine-data module, read on every refresh.
  MMT.onFilterRecord = [this](Dataset& ds) {
    Table& current = mineData_.MMT;
    // With no active, non-empty current model every row is rejected, so the copy reads nothing
    // rather than every model.
    if (!current.active() || current.isEmpty()) return false;
    const QVariant id = current[db::MineModel::MMID].value();
    return !id.isNull() && ds[db::MineModel::MMID].value() == id;
  };

  TS1.onFilterRecord = [this](Dataset& ds) { return importedRow(ds); };
  TT1.onFilterRecord = [this](Dataset& ds) {
    return importedRow(ds) && (!RestrictFlag || fieldEquals(ds, RestrictField, RestrictValue));
  };
  TTLU.onFilterRecord = [this](Dataset& ds) {
    return importedRow(ds) && fieldEquals(ds, LookupField, LookupValue);
  };
  // MMT is not switched on here; its filter works only once a caller calls setFiltered on it.
  for (Table* t : {&TS1, &TT1, &TTLU}) t->setFiltered(true);
}

void TCopyDataForm::MarkImported(const QString& table, qint64 key) {
  // Lower-casing here and in IsImported makes the lookup ignore case; a key marked twice is stored
  // once.
  imported_[table.toLower()].insert(key);
}

void TCopyDataForm::ClearImported() { imported_.clear(); }

bool TCopyDataForm::IsImported(const QString& table, qint64 key) const {
  const auto it = imported_.constFind(table.toLower());
  return it != imported_.constEnd() && it->contains(key);
}

bool TCopyDataForm::importedRow(Dataset& ds) const {
  // Only a Table has a name to look up its imported keys; any other dataset shows no rows.
  const auto* table = dynamic_cast<const Table*>(&ds);
  if (!table) return false;
  // The first AutoInc field is taken as the row's key; a row with none, or with a null key, is
  // rejected.
  for (int i = 0; i < ds.fieldCount(); ++i) {
    const Field& f = ds.field(i);
    if (f.dataType() == FieldType::AutoInc)
      return !f.isNull() && IsImported(table->tableName(), f.asLargeInt());
  }
  return false;
}

}  // namespace quarnel
