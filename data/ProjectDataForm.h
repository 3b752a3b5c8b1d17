#pragma once
// The data module of projects, seams, areas and their DCF results, mining methods and
// groupings, cost summaries, import schemas and the report catalogue, with the rules that must
// hold wherever one of their rows changes. One instance lives for the whole run; windows,
// engines and importers work on its datasets directly. The current project, seam and area of
// the program are the current rows of ProjectT, SeamT and AreaT.
//
// Deletions cascade by key through cursors of the module's own, which no window can filter,
// and all rows beneath a deleted row go in one transaction together with the row itself;
// afterwards the area and result views that no master link reloads are refreshed.
//
// Rules reach windows only through the module's notices (ProjectDataNotices below), which have
// no listener without windows.
//
// The area datasets bind their lookup fields (TaxName, HaulName, ModelName) in their afterOpen
// rules, to the mine-data module's unfiltered TaxesDB and HaulCostDB and to its MMT; windows
// attach to dataset events (DatasetEvent::attach) and leave the rules in place.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "data/SchemaNames.h"
#include "platform/Database.h"
#include "platform/Dataset.h"

namespace quarnel {

class TQuarnelDataForm;
class TProjectDataForm;

// A seam's moist, mineral-matter-free heat value (MAFBTU) by the Parr formula, to whole Btu
// (halves to even); 0 when the divisor is 0.
double parrBtu(double btu, double sulfur, double ash);

// The display routines of the project, area and import-schema windows that the rules call.
struct ProjectDataNotices {
  Notification<> ShowProjectSeamInStatus;  // ProjectT or SeamT scrolled
  Notification<> ResetAreaInspectors;      // before an AreaT post
  Notification<> ShowAdvancedPickList;     // the current advanced item may be another
};

// Checks the references of many areas in a row (a report's area checks, the seam summary)
// without moving the mine-model, haul-cost and tax lists at every area: windows showing those
// lists follow each move (the mine-model window refits its grids). While a scope lives,
// CheckAreaReferences looks the rows up in place and the area tonnage reads each model's
// sections once; finish(), or the end of the scope, moves each list once, to the row the checks
// one by one would have left it on. A list in edit or insert state is checked as always (the
// search posts it and moves); a scope inside another changes nothing. Nothing may write the
// three lists, the models or their sections while a scope lives.
class AreaReferenceScope {
 public:
  explicit AreaReferenceScope(TProjectDataForm& project);
  ~AreaReferenceScope();  // finish(), failures dropped
  AreaReferenceScope(const AreaReferenceScope&) = delete;
  AreaReferenceScope& operator=(const AreaReferenceScope&) = delete;

  // The tax table taxId as FindTaxTable finds it (it always searches): the value of one of its
  // fields, and whether it exists. TaxesT ends on it when the scope finishes.
  QVariant findTaxTable(int taxId, const QString& field, bool* found);
  void finish();

  struct State;

 private:
  TProjectDataForm& project_;
  std::unique_ptr<State> state_;  // null: an outer scope is the one in force
};

class TProjectDataForm {
 public:
  // db is the current database; mineData must outlive this module (the area lookups and the
  // reference check read its datasets). Nothing is opened here.
  TProjectDataForm(Database& db, TQuarnelDataForm& mineData);
  ~TProjectDataForm();
  TProjectDataForm(const TProjectDataForm&) = delete;
  TProjectDataForm& operator=(const TProjectDataForm&) = delete;

  // Looks up the current row's MMID, HaulID and TaxID with the mine-data module's find
  // helpers, which leave MMT, HaulCostT and TaxesT on the rows found. 0 when all exist;
  // otherwise what is missing: 1 tax zone, 2 haul-cost table, 3 mine model, 4 tax and haul,
  // 5 tax and model, 6 haul and model, 7 all three. A dataset already on the wanted row is not
  // moved. Never fails: a key that finds no row (also one hidden by a region filter) or a
  // closed dataset counts as missing.
  // Inside an AreaReferenceScope the lists are left where they are until the scope finishes.
  int CheckAreaReferences(Dataset& area);

  // The dataset a report template addresses by pipeline name, or nullptr.
  Dataset* pipeline(const QString& name);

  // Module state.
  bool AreasOk = false;           // the last AreaQ row computed had all its referenced rows
  bool ImportInProgress = false;  // an area import runs: new areas are not posted by the rule
  bool AreaQCalcEnabled = false;  // AreaQ's tonnage fields are computed (seam summary)

  // The import-schema window's pick list follows the current advanced item: the mine-data
  // dataset, the field it shows and the key of its rows. Set whenever the current item may be
  // another (SchemaAdvancedT scrolled or posted, its rows read again for another schema) and
  // it is of a known kind, left as they were otherwise; the window's ShowAdvancedPickList
  // notice then repaints.
  Dataset* AdvancedPickDataset = nullptr;
  QString AdvancedPickField;
  QString AdvancedPickKey;
  // The same on demand (the window's item list clicked).
  void FollowAdvancedItem();

  ProjectDataNotices notices;

 private:
  friend class AreaReferenceScope;
  Database& db_;
  TQuarnelDataForm& mineData_;
  AreaReferenceScope::State* referenceScope_ = nullptr;

 public:
  Table ProjectT{QStringLiteral("ProjectT"), &db_, db::Project::table};
  Table SeamT{QStringLiteral("SeamT"), &db_, db::Seam::table};
  Table AreaT{QStringLiteral("AreaT"), &db_, db::Area::table};
  Table DCFCal1T{QStringLiteral("DCFCal1T"), &db_, db::DCFCal1::table};
  Table DCFYearsT{QStringLiteral("DCFYearsT"), &db_, db::DCFYears::table};
  Table MineMethodT{QStringLiteral("MineMethodT"), &db_, db::MineMethod::table};
  Table GroupingsT{QStringLiteral("GroupingsT"), &db_, db::Groupings::table};
  Table GroupingsLUT{QStringLiteral("GroupingsLUT"), &db_, db::Groupings::table};
  Table AreaLUT{QStringLiteral("AreaLUT"), &db_, db::Area::table};
  Table ProjectPrefsT{QStringLiteral("ProjectPrefsT"), &db_, db::ProjectPrefs::table};
  Table SummaryT{QStringLiteral("SummaryT"), &db_, db::Summary::table};
  Table SummaryRangesT{QStringLiteral("SummaryRangesT"), &db_, db::SummaryRanges::table};
  Table SummaryRanges2T{QStringLiteral("SummaryRanges2T"), &db_, db::SummaryRanges::table};
  Table SummaryReportT{QStringLiteral("SummaryReportT"), &db_, db::SummaryUserReports::table};
  Query AreaQ{QStringLiteral("AreaQ"), &db_};
  Query AreaQ2{QStringLiteral("AreaQ2"), &db_};
  Query Area1Q{QStringLiteral("Area1Q"), &db_};
  Query AreaSortQ{QStringLiteral("AreaSortQ"), &db_};
  Query DCFCal1Q{QStringLiteral("DCFCal1Q"), &db_};
  Table AreaTT{QStringLiteral("AreaTT"), &db_, db::Area::table};
  Table DCF1T{QStringLiteral("DCF1T"), &db_, db::Area::table};
  Table CheckTable{QStringLiteral("CheckTable"), &db_, db::Area::table};
  Table Table1nx{QStringLiteral("Table1nx"), &db_, db::Area::table};
  Table DCFTestT1{QStringLiteral("DCFTestT1"), &db_, db::Area::table};
  Table DCFTestT2{QStringLiteral("DCFTestT2"), &db_, db::Area::table};
  Table DCFTestT3{QStringLiteral("DCFTestT3"), &db_, db::Area::table};
  Table DCFTestT4{QStringLiteral("DCFTestT4"), &db_, db::Area::table};
  Table DCFYears1T{QStringLiteral("DCFYears1T"), &db_, db::DCFYears::table};
  Table AreaSmall1T{QStringLiteral("AreaSmall1T"), &db_, db::AreaSmall::table};
  Query SmallArea1Q{QStringLiteral("SmallArea1Q"), &db_};
  Table SchemasT{QStringLiteral("SchemasT"), &db_, db::Schemas::table};
  Table SchemaLineT{QStringLiteral("SchemaLineT"), &db_, db::SchemaLine::table};
  Table SchemaAdvancedT{QStringLiteral("SchemaAdvancedT"), &db_, db::SchemaAdvanced::table};
  Table SchemaAdLayoutT{QStringLiteral("SchemaAdLayoutT"), &db_, db::SchemaAdLayout::table};
  Table IQSchemaT{QStringLiteral("IQSchemaT"), &db_, db::IQSchema::table};
  Table IQSchemaFRT{QStringLiteral("IQSchemaFRT"), &db_, db::IQSchemaFR::table};
  Table IQSchemaRecRelT{QStringLiteral("IQSchemaRecRelT"), &db_, db::IQSchemaRecRel::table};
  Table rbFolderT{QStringLiteral("rbFolderT"), &db_, db::rbFolder::table};
  Table rbItemT{QStringLiteral("rbItemT"), &db_, db::rbItem::table};
  Table rbTableT{QStringLiteral("rbTableT"), &db_, db::rbTable::table};
  Table rbJoinT{QStringLiteral("rbJoinT"), &db_, db::rbJoin::table};
  Table rbFieldT{QStringLiteral("rbFieldT"), &db_, db::rbField::table};
  // Generic tables named at run time; Table2 belongs on the exchange database, which its
  // user assigns with setDatabase.
  Table PTableT{QStringLiteral("PTableT"), &db_};
  Table Table2{QStringLiteral("Table2")};

 private:
  void wireProjects();
  void wireAreas();
  void wireSummaries();
  void wireSchemas();
  void calcAreaStrings(Dataset& ds);
  void calcAreaTonnage(Dataset& ds);
  // FlowPrice, FlowPriceCaption, FlowPriceHeading, ByRateOfReturn and ByThresholdPrice of an
  // area's row (the schema tells them).
  static void calcFlowPrice(Dataset& ds);
  void addMiningMethods(const QVariant& projectId);
  // Runs a cascade, which also removes the row itself, in one transaction; then the other
  // views over areas, groupings and results are refreshed when the cascade reached them.
  void cascade(Dataset& removing, const std::function<void()>& body, bool areaViews);
  // The stored value of a field of a dataset's current row: an unposted edit of a key must
  // not decide which rows a cascade removes.
  // Area and grouping rows carry the project of their seam or mining method: `link` is the
  // row's link to its parent, named like the parent's key.
  void setProject(Dataset& ds, FieldName link, const QString& parentTable, FieldName projectField);
  QVariant storedValue(const Dataset& ds, const QString& table, const QString& field);
  QVariant keyOfRowId(const QString& table, const QString& keyField, qint64 rowid);

  bool projectInserting_ = false;
  QVariant projectPosting_;
  // The project setProject last found for a parent row, kept while nothing changed the parent
  // table: an import posts every area of one seam.
  struct ParentProject {
    QString table;
    QVariant key, project;
    quint64 connection = 0, changes = 0;
    qint64 others = 0;
  };
  ParentProject lastParent_;
};

}  // namespace quarnel
