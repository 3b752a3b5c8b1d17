/*
 * Each helper inserts one row through a Table and returns the new AutoInc key. Callers pass that
 * key to later helpers to link the rows: model, then section with its MineData assumptions row,
 * then hourly, salaried and equipment groups, then their members and lines. Because a row refers
 * to keys that must already exist, lookups and the model are built first. Lookup rows all get
 * RegionID 1. The cost-index helpers change existing CalculatedCCI rows by SQL instead of
 * inserting rows.
 */
#pragma once
// Small mine models written straight into a project database (no data-module rules run while
// they are built), for the mine-model engine's tests.
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>

#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Sqlite.h"

namespace quarnel::test {

// Inserts one row and returns its AutoInc key (0 when the table has none).
inline int insertRow(Database& db, const QString& table, const QVariantMap& values) {
  Table t(QStringLiteral("fixture"), &db, table);
  t.open();
  t.append();
  // Only the fields named in values are set; every other field is left as append leaves it.
  for (auto it = values.begin(); it != values.end(); ++it)
    t.fieldByName(it.key()).setValue(it.value());
  t.post();
  // Returns the first AutoInc field after post, so a table with several such fields yields only
  // the first.
  for (int i = 0; i < t.fieldCount(); ++i)
    if (t.field(i).dataType() == FieldType::AutoInc) return t.field(i).asInteger();
  return 0;
}

// Workers or units on shifts 1 to 4.
using Shifts = std::array<double, 4>;

class MineModelBuilder {
 public:
  // Keeps a reference, so the Database must outlive the builder, and the reference member makes
  // the builder non-assignable.
  explicit MineModelBuilder(Database& db) : db_(db) {}

  // --- lookups ---
  // An hourly category on its own wage grade.
  int hourlyCategory(const QString& name, double rate, bool mechanic, int gradeCode = 7) {
    // Each hourly category gets its own Wages row, so two categories never share a grade row; the
    // grade code defaults to 7.
    const int wages =
        insertRow(db_, "Wages",
                  {{"RegionID", 1}, {"GradeName", name}, {"GradeCode", gradeCode}, {"Rate", rate}});
    return insertRow(
        db_, "ProductionEmp",
        {{"RegionID", 1}, {"PEmployeeName", name}, {"WagesID", wages}, {"Mechanic", mechanic}});
  }
  int salariedCategory(const QString& name, double yearlyRate) {
    return insertRow(db_, "SalariedEmp",
                     {{"RegionID", 1}, {"SEmployeeName", name}, {"Rate", yearlyRate}});
  }
  int equipmentItem(const QString& name, double unitCost, double usableLife, double randM,
                    double fandL) {
    return insertRow(db_, "Equipment",
                     {{"RegionID", 1},
                      {"EquipName", name},
                      {"UnitCost", unitCost},
                      {"UsableLife", usableLife},
                      {"RandM", randM},
                      {"FandL", fandL},
                      {"Facilities", false}});
  }
  // Takes values by copy, so adding RegionID leaves the caller's map unchanged; a RegionID given
  // by the caller is replaced by 1.
  int taxTable(QVariantMap values) {
    values.insert("RegionID", 1);
    return insertRow(db_, "Taxes", values);
  }
  int haulTable(double distance, double varCost, double fixedCost) {
    return insertRow(db_, "HaulCost",
                     {{"RegionID", 1},
                      {"HaulName", "Rail spur"},
                      {"Distance", distance},
                      {"VarCost", varCost},
                      {"FixedCost", fixedCost}});
  }
  // Percent change of a cost category; a category without a row keeps its base costs.
  void costIndex(int category, double percent) {
    // An UPDATE on a category whose row was removed matches nothing, so calling costIndex after
    // removeCostCategory has no effect.
    db_.connection().execute("UPDATE CalculatedCCI SET CalculatedPPI = ? WHERE CCIID = ?",
                             {percent, category});
  }
  void removeCostCategory(int category) {
    db_.connection().execute("DELETE FROM CalculatedCCI WHERE CCIID = ?", {category});
  }
  int prepPlant(const QVariantMap& investment) {
    const int plant = insertRow(db_, "PrepPlantModel", {{"PrepPlantName", "Heavy media"}});
    QVariantMap row = investment;
    // The investment map is copied before it is linked to the new plant, so the caller's map is
    // not changed.
    row.insert("PrepPlantID", plant);
    insertRow(db_, "PrepPlantInvestment", row);
    return plant;
  }

  // --- the model ---
  int model(const QString& name) {
    return insertRow(db_, "MineModel", {{"ModelName", name}, {"RegionID", 1}});
  }
  // A section with its assumptions row; returns the section's key.
  int section(int mmid, int mineType, QVariantMap assumptions) {
    const int section =
        insertRow(db_, "MineDataMM", {{"MMID", mmid}, {"MineTypeID", mineType}, {"RegionID", 1}});
    // The assumptions row is linked to the new section through MineDataMMID, giving one MineData
    // row per section.
    assumptions.insert("MineDataMMID", section);
    insertRow(db_, "MineData", assumptions);
    return section;
  }
  int hourlyGroup(int section, const QString& name, bool production) {
    return insertRow(
        db_, "PEmployLO",
        {{"MIneDataMMID", section}, {"PEmployLOName", name}, {"ProductionEmployee", production}});
  }
  void hourlyMember(int group, int category, const Shifts& s, double hoursPerShift,
                    int sortingCode = 0) {
    // Shift values s[0] to s[3] go to the four shift fields in order.
    insertRow(db_, "PEmployLOGrp",
              {{"PEmployLOID", group},
               {"PEmployeeID", category},
               {"Shift1", s[0]},
               {"Shift2", s[1]},
               {"Shift3", s[2]},
               {"Shift4", s[3]},
               {"HoursPerShift", hoursPerShift},
               {"SortingCode", sortingCode}});
  }
  int salariedGroup(int section, const QString& name, bool overhead) {
    return insertRow(
        db_, "SEmployLO",
        {{"MineDataMMID", section}, {"SEmployLOName", name}, {"OverHeadGrp", overhead}});
  }
  void salariedMember(int group, int category, const Shifts& s, bool autoRental,
                      int sortingCode = 0) {
    insertRow(db_, "SEmployLOGrp",
              {{"SEmployLOID", group},
               {"SEmployeeID", category},
               {"Shift1", s[0]},
               {"Shift2", s[1]},
               {"Shift3", s[2]},
               {"Shift4", s[3]},
               {"AutoRental", autoRental},
               {"SortingCode", sortingCode}});
  }
  int equipmentGroup(int section, const QString& name) {
    return insertRow(db_, "EquipGLO", {{"MineDataMMID", section}, {"EquipGrpName", name}});
  }
  void equipmentLine(int group, int item, int use, const Shifts& units, double hoursPerShift,
                     const QString& propType, int sortingCode = 0) {
    insertRow(db_, "EquipmentLO",
              {{"EquipGrpID", group},
               {"EquipID", item},
               {"EquipUseID", use},
               {"Shift1", units[0]},
               {"Shift2", units[1]},
               {"Shift3", units[2]},
               {"Shfit4", units[3]},
               {"HoursPerShift", hoursPerShift},
               {"PropType", propType},
               {"SortingCode", sortingCode}});
  }

 private:
  Database& db_;
};

}  // namespace quarnel::test
