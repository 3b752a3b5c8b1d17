#pragma once
// The mine-data module: every dataset over the mine-data lookup tables and the mine-model
// tables of the current database, with the rules that must hold wherever their rows are read,
// inserted, changed or deleted. Windows, engines and other modules use the datasets directly.
//
// Rules reach windows only through the module's notices (MineDataNotices below), which have no
// listener without windows.
//
// Lookup fields read through unfiltered views (the *DB datasets, ProductionEmpLUT and the small
// lookup tables), so the region filters of the editing datasets never blank a rate or a name
// that a crew member, an equipment line or an assumption row refers to. The afterOpen rules of
// the datasets with lookup fields bind them and open their sources; windows attach to dataset
// events (DatasetEvent::attach) and leave the rules in place.
#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "platform/Dataset.h"

namespace quarnel {

class Database;

// The display routines of the mine-model and mine-data windows that the rules call. A window
// attaches its routine (`Attachment a = mineData.notices.ShowGroupCaptions.attach(...)`).
struct MineDataNotices {
  // A model or section came into view, or the assumptions were settled.
  Notification<> ShowMineModelInStatus, ClearCostFields, PressMiningMethodButton,
      ShowEffectiveStripRatio, EnablePrepPlantControls;
  // MineDataTT, a group (PEmLOT, SEmLOT, EquipGLOT), or an equipment line (EquipLOT, EquipLOQ)
  // scrolled.
  Notification<> ShowAssumptionFieldsForMineType, ShowGroupCaptions, ShowEquipmentUseFields;
  // After a model is deleted: "Make Copy of Selected Model" follows whether models are left.
  Notification<> EnableMakeCopyOfSelectedModel, DisableMakeCopyOfSelectedModel;
  // Edit-mode colours and texts: the dataset and the mode to show, Insert (before an insert),
  // Edit (before an edit) or Browse (after a post or cancel). Raised for HaulCostT, EquipT,
  // SEmployeeT, WagesT, PEmployeeT (grid selection), TaxesT (mode text), MineDataTT
  // (assumption panel) and EquipLOT (line group boxes), for each only in the modes it shows.
  Notification<Dataset&, DatasetState> ShowEditMode;
};

class TQuarnelDataForm {
 private:
  Database& db_;  // first: the datasets below are built on it

 public:
  explicit TQuarnelDataForm(Database& db);
  ~TQuarnelDataForm();
  TQuarnelDataForm(const TQuarnelDataForm&) = delete;
  TQuarnelDataForm& operator=(const TQuarnelDataForm&) = delete;

  Database& database() const { return db_; }

  MineDataNotices notices;

  // Opens every dataset the module keeps open while a database is open, lookup sources first;
  // close() closes them all, the on-demand cursors included.
  void open();
  void close();

  // Look a key up in TaxesT, HaulCostT or MMT through the dataset's current filter; on success
  // the dataset stays on the row, otherwise its position is unchanged.
  bool FindTaxTable(int taxId);
  bool FindHaulCostTable(int haulId);
  bool FindMineModel(int mmid);

  // Import-schema items that name a tax zone, haul-cost table or mine model by key.
  enum SchemaItemKind { TaxTableItems = 0, HaulCostItems = 1, MineModelItems = 2 };
  // Sets the Name of the items of that kind and key; throws DatasetError for an unknown kind.
  void RenameSchemaItems(int kind, int key, const QString& name);
  // Deletes the items of that kind and key; throws DatasetError for an unknown kind.
  void DeleteSchemaItems(int kind, int key);

  // The dataset a report template addresses by pipeline name (HaulCostPL, TaxPL, MineModelPL),
  // or nullptr.
  Dataset* pipeline(const QString& name);

  // Derives the stripping ratio of the current model's truck-shovel sections from their
  // overburden and coal production per shift, then refreshes MineDataTT.
  void UpdateStripRatio();
  // Copies the current section's mine-wide assumptions to the model's other sections when it is
  // a longwall or truck-shovel-and-dragline section, as every post of its assumptions does.
  void ShareMineWideValues();
  // The assumptions it shares besides DWWP and DWWA (and DWYP and DWYA in a longwall model).
  static std::span<const FieldName> MineWideFields();

  // Set by the mine-model export while it marks rows: the "None" hourly category may be edited.
  bool ExportMarking = false;
  // The current MMT edit is an insertion (its first section is created on post).
  bool ModelInserted = false;

  // Lookup editing datasets (region-filtered while Filtered is on).
  Table HaulCostT, TaxesT, EquipT, PEmployeeT, SEmployeeT, WagesT;
  // Unfiltered views: printable lists and lookup sources.
  Table HaulCostDB, TaxesDB, EquipmentDB, ProductionEmpDB, SalariedEmpDB, WagesDB;
  // ProductionEmp with the cost-indexed grade rate: the source of crew members' lookups.
  Table ProductionEmpLUT;
  // Unfiltered views for the tax and haul-cost report.
  Table HaulCost1T, Taxes1T;

  // Mine models: current model, its current section and that section's assumptions.
  Table MMT, MineDataMMT, MineDataTT;
  // Second cursor over the current model's sections and their assumptions (rules).
  Table MineDataMMTT, MineDataTTT;
  // Third cursor over the current model's sections (mine-model window); all sections.
  Table MineDataMM2T, MineDataMM1T1;
  // Groups of the current section and members or lines of the current group.
  Table PEmLOT, SEmLOT, EquipGLOT;
  Table PEmLOGrpT, SEmLOGrpT, EquipLOT;
  // The current group's members or lines ordered by SortingCode, with the group costs.
  Query PEmLOGrpQ, SEmLOGrpQ, EquipLOQ;

  Table MineTypeT;  // ProjectPrefs: the mine types
  Table EquipTypeT, EquipUseT, RegionT;
  Table CalculatedCCIT, CalculatedCCILUT, PpiT;
  Table PrepPlantModelT, PrepPlantInvestmentT;
  Table DebugT;
  Table AST, ASLayoutT;  // SchemaAdvanced and SchemaAdLayout

 private:
  void declareFields();
  void linkDatasets();
  void wireLookupSources();
  void wireRegionFilters();
  void wireCalculatedFields();
  void wireLookupTableRules();
  void wireMineModelRules();
  void selectSchemaItems(int kind, int key);

  void bindLookups(Dataset& ds);
  Dataset* lookupSource(const QString& table);
  std::optional<double> calculatedPpi(int category);

  void mineModelPosted();
  void mineModelScrolled();
  void mineModelDeleting();
  void sectionDeleting();
  void applyMineTypeRule(int mineType);
  void assumptionsSettled();
  void copyMineWideValues(bool longwall);
  int currentSectionType() const;

  // Deletes sections with everything beneath them, by key (inside the caller's transaction).
  enum class SectionSet { One, OfModel };
  void deleteSections(SectionSet set, const QVariant& key);
  void refreshViews(const std::vector<Dataset*>& views);

  friend class SecondCursor;
  int secondCursorDepth_ = 0;
};

}  // namespace quarnel
