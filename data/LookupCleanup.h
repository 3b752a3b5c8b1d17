#pragma once
// The lookup clean-up: for one category of lookup rows (haul-cost tables, tax zones, hourly and
// salaried employee categories, wage grades, equipment) finds the rows nothing refers to and
// lists or deletes them, and, before the employee and equipment categories, purges mine-model
// rows that lost their parent. The window (app/MDGarbageForm) only drives it.
#include <QString>
#include <QStringList>
#include <vector>

namespace quarnel {

class TCopyDataForm;
class TQuarnelDataForm;

enum class LookupCategory { HaulCost, Taxes, HourlyEmployee, SalariedEmployee, Wages, Equipment };

// One listed row: the category's columns, and the error of a row kept because its test failed.
struct CleanupLine {
  QStringList cells;
  QString error;
};

class LookupCleanup {
 public:
  LookupCleanup(TQuarnelDataForm& mine, TCopyDataForm& copy) : mine_(mine), copy_(copy) {}

  // The category's list columns ("Haul Cost ID", "Haul Cost Name", ...).
  static QStringList headings(LookupCategory c);
  // Whether the orphan purge runs before the category's scan.
  static bool purgesFirst(LookupCategory c);

  // Walks the category's editing dataset as it shows (its region filter honoured) and looks
  // each key up in the referencing tables through the copy module's GS (and PA on Area for haul
  // costs and taxes). An unreferenced row is deleted through the dataset (its delete rules run)
  // when deleteRows is set and its key is not 1, the walk going on with the row that followed;
  // otherwise it is listed. GS and PA are unfiltered and closed afterwards, also on an error,
  // which is thrown on; rows already deleted stay deleted.
  std::vector<CleanupLine> scan(LookupCategory c, bool deleteRows);

  // Deletes, through plain run-time tables (no rule runs), the sections whose model is gone,
  // then the category's groups whose section is gone, then its members whose group is gone.
  // A section whose test fails with an error is kept and returned with the error. Every table
  // is closed afterwards, also on an error, which is thrown on.
  std::vector<CleanupLine> purgeOrphans(LookupCategory c);

 private:
  TQuarnelDataForm& mine_;
  TCopyDataForm& copy_;
};

}  // namespace quarnel
