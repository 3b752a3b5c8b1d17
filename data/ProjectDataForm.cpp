#include "data/ProjectDataForm.h"

#include "data/MineTypes.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "data/SchemaNames.h"
#include "platform/FieldValues.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "platform/Rounding.h"
#include "platform/Sqlite.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace quarnel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

constexpr char kCannotDeleteRecords[] = "Can NOT Delete Records!";
constexpr char kCannotInsertRecords[] = "Can NOT Insert Records!";
constexpr char kEnterSummaryFirst[] = "You Must enter a \"Cost Summary Name\" first!";
constexpr char kCannotPostRange[] =
    "Can NOT post data:\rYou must enter a \"Cost Summary Name\" first!";

// A cursor of the module's own over the rows of a table whose fields hold given values. It has
// no master and no filter, so what it shows depends on nothing a window does; a null value
// selects no row.
class KeyCursor : public Table {
 public:
  KeyCursor(Database& db, const QString& table, const QString& fields, const QVariantList& values)
      : Table(QStringLiteral("KeyCursor ") + table, &db, table),
        fields_(fields.split(QLatin1Char(';'))),
        values_(values) {
    open();
  }

  void removeAll() {
    while (!isEmpty()) {
      first();
      remove();
    }
  }

 protected:
  std::vector<RowPtr> loadRows(const QStringList&, const QVariantList&) override {
    return Table::loadRows(fields_, values_);
  }

 private:
  QStringList fields_;
  QVariantList values_;
};

void removeWhere(Database& db, const QString& table, const QString& fields,
                 const QVariantList& values) {
  KeyCursor(db, table, fields, values).removeAll();
}

// The results of an area are found by the area's seam and key.
void deleteAreaRows(Database& db, const QVariant& seamId, const QVariant& areaId) {
  removeWhere(db, db::DCFCal1::table, fieldList({db::DCFCal1::SeamID, db::DCFCal1::ResID}),
              {seamId, areaId});
  removeWhere(db, db::DCFYears::table, fieldList({db::DCFYears::SeamID, db::DCFYears::ResID}),
              {seamId, areaId});
}

void deleteSeamRows(Database& db, const QVariant& seamId) {
  KeyCursor areas(db, db::Area::table, db::Area::SeamID, {seamId});
  while (!areas.isEmpty()) {
    areas.first();
    deleteAreaRows(db, seamId, areas[db::Area::AreaID].value());
    areas.remove();
  }
  // Results of areas that were moved to another seam can never be reached again.
  removeWhere(db, db::DCFCal1::table, db::DCFCal1::SeamID, {seamId});
  removeWhere(db, db::DCFYears::table, db::DCFYears::SeamID, {seamId});
}

// Areas of every seam lose a grouping that goes away.
void releaseGrouping(Database& db, const QVariant& groupingId) {
  KeyCursor areas(db, db::Area::table, db::Area::GroupingsID, {groupingId});
  for (areas.first(); !areas.eof(); areas.next()) {
    areas.edit();
    setInteger(areas, db::Area::GroupingsID, -1);
    areas.post();
  }
}

void deleteMethodRows(Database& db, const QVariant& methodId) {
  KeyCursor groupings(db, db::Groupings::table, db::Groupings::MineMethodID, {methodId});
  while (!groupings.isEmpty()) {
    groupings.first();
    releaseGrouping(db, groupings[db::Groupings::GroupingsID].value());
    groupings.remove();
  }
}

void deleteProjectRows(Database& db, const QVariant& projectId) {
  KeyCursor methods(db, db::MineMethod::table, db::MineMethod::ProjectID, {projectId});
  while (!methods.isEmpty()) {
    methods.first();
    deleteMethodRows(db, methods[db::MineMethod::MineMethodID].value());
    methods.remove();
  }
  KeyCursor seams(db, db::Seam::table, db::Seam::ProjectID, {projectId});
  while (!seams.isEmpty()) {
    seams.first();
    deleteSeamRows(db, seams[db::Seam::SeamID].value());
    seams.remove();
  }
}

void deleteAdvancedItemRows(Database& db, const QVariant& advancedId) {
  removeWhere(db, db::SchemaAdLayout::table, db::SchemaAdLayout::AdvancedID, {advancedId});
}

void deleteSchemaRows(Database& db, const QVariant& schemaName) {
  KeyCursor items(db, db::SchemaAdvanced::table, db::SchemaAdvanced::SchemaName, {schemaName});
  while (!items.isEmpty()) {
    items.first();
    deleteAdvancedItemRows(db, items[db::SchemaAdvanced::AdvancedID].value());
    items.remove();
  }
  removeWhere(db, db::SchemaLine::table, db::SchemaLine::SchemaName, {schemaName});
}

// Figures of a section's first assumption row that the area tonnage needs.
struct SectionFigures {
  double a = 0;  // tons per day: PSpreadShift x ShiftsPerDay x NumSpreadsUints
  double mineableRR = 0;
  double outSeamD = 0;
  double partDensity = 0;
  double coalRecoverWash = 0;
  double partingRecoverWash = 0;
};

// The sections of a model in creation order, each with its first assumption row.
std::vector<SectionFigures> sectionFigures(Database& db, const QVariant& mmid) {
  SqlStatement st(
      db.connection(),
      QStringLiteral("SELECT D.PSpreadShift, D.ShiftsPerDay, D.NumSpreadsUints, D.MineableRR, "
                     "D.OutSeamD, D.PartDensity, D.CoalRecoverWash, D.PartingRecoverWash "
                     "FROM MineDataMM MM LEFT JOIN MineData D ON D.MineDataID = "
                     "(SELECT min(D2.MineDataID) FROM MineData D2 "
                     "WHERE D2.MineDataMMID = MM.MineDataMMID) "
                     "WHERE MM.MMID = ? ORDER BY MM.MineDataMMID"));
  st.bind(1, mmid);
  std::vector<SectionFigures> out;
  while (st.step()) {
    SectionFigures s;
    s.a = st.column(0).toDouble() * st.column(1).toDouble() * st.column(2).toDouble();
    s.mineableRR = st.column(3).toDouble();
    s.outSeamD = st.column(4).toDouble();
    s.partDensity = st.column(5).toDouble();
    s.coalRecoverWash = st.column(6).toDouble();
    s.partingRecoverWash = st.column(7).toDouble();
    out.push_back(s);
  }
  return out;
}

// "%16.2n": right-aligned in 16 characters, thousands separators, two decimals.
QString figure16(double v) { return formatFloat(QStringLiteral("#,##0.00"), v).rightJustified(16); }

}  // namespace

double parrBtu(double btu, double sulfur, double ash) {
  const double d = 100 - (1.08 * ash + 0.55 * sulfur);
  if (d == 0) return 0;
  return roundHalfEven((btu - 50 * sulfur) * 100 / d);
}

namespace {

// A search as the mine-data module's find helpers make it (Dataset::locate), except that a list
// already on the wanted row is not moved: moving it again would run its scroll rules and
// invalidate every calculated field, so AreaQ would compute each row once per field read. A
// list that cannot be searched counts as a row not found.
bool findMoving(Table& ds, const QString& key, int value) {
  if (ds.active() && ds.state() == DatasetState::Browse && !ds.isEmpty() && !ds[key].isNull() &&
      ds[key].asInteger() == value)
    return true;
  try {
    return ds.locate(key, {value});
  } catch (const DatasetError&) {
    return false;
  }
}

const QString& mmidName() {
  static const QString n = db::Area::MMID;
  return n;
}
const QString& haulIdName() {
  static const QString n = db::Area::HaulID;
  return n;
}
const QString& taxIdName() {
  static const QString n = db::Area::TaxID;
  return n;
}

int referenceCode(bool model, bool haul, bool tax) {
  // Indexed by missing tax (1) + missing haul (2) + missing model (4).
  static constexpr int kCodes[8] = {0, 1, 2, 4, 3, 5, 6, 7};
  return kCodes[(tax ? 0 : 1) + (haul ? 0 : 2) + (model ? 0 : 4)];
}

// One list searched in place: where findMoving, area after area, would have left it. It is on
// its first row (never moved) or on the first row of the last key it moved to.
class ListInPlace {
 public:
  ListInPlace(Table& ds, const QString& key) : ds_(ds), key_(key) {
    if (!ds.active()) {
      mode_ = Closed;
    } else if (ds.state() != DatasetState::Browse) {
      mode_ = Moving;
    } else {
      mode_ = InPlace;
      if (!ds.isEmpty() && !ds[key].isNull()) startKey_ = ds[key].asInteger();
    }
  }

  // findMoving(value).
  bool find(int value) {
    switch (mode_) {
      case Closed: return false;
      case Moving: return findMoving(ds_, key_, value);
      case InPlace: break;
    }
    if (moved_ ? movedTo_ == value : startKey_ == value) return true;
    return locate(value);
  }
  // Dataset::locate(value), which moves also when the list is on such a row already.
  bool locate(int value) {
    switch (mode_) {
      case Closed: return false;
      case Moving: return ds_.locate(key_, {value});
      case InPlace: break;
    }
    if (!exists(value)) return false;
    moved_ = true;
    movedTo_ = value;
    return true;
  }
  // A field of the row the list would be on.
  QVariant value(const QString& field) {
    if (mode_ != InPlace || !moved_) return ds_[field].value();
    return ds_.lookup(key_, {movedTo_}, field);
  }
  void finish() {
    if (mode_ != InPlace || !moved_) return;
    moved_ = false;
    startKey_ = movedTo_;
    ds_.locate(key_, {movedTo_});
  }

 private:
  bool exists(int value) {
    auto known = exists_.find(value);
    if (known == exists_.end())
      known = exists_.insert(value, !ds_.lookup(key_, {value}, key_).isNull());
    return *known;
  }

  enum Mode { Closed, Moving, InPlace };
  Table& ds_;
  const QString& key_;
  Mode mode_ = Closed;
  std::optional<int> startKey_;
  bool moved_ = false;
  int movedTo_ = 0;
  QHash<int, bool> exists_;
};

}  // namespace

struct AreaReferenceScope::State {
  explicit State(TQuarnelDataForm& m)
      : models(m.MMT, mmidName()), hauls(m.HaulCostT, haulIdName()), taxes(m.TaxesT, taxIdName()) {}
  ListInPlace models, hauls, taxes;
  std::unordered_map<qint64, std::vector<SectionFigures>> sections;  // by MMID
};

TProjectDataForm::TProjectDataForm(Database& db, TQuarnelDataForm& mineData)
    : db_(db), mineData_(mineData) {
  SeamT.setMaster(&ProjectT, db::Project::ProjectID, db::Seam::ProjectID);
  AreaT.setMaster(&SeamT, db::Seam::SeamID, db::Area::SeamID);
  AreaTT.setMaster(&SeamT, db::Seam::SeamID, db::Area::SeamID);
  const QString areaKey = fieldList({db::Area::SeamID, db::Area::AreaID});
  DCFCal1T.setMaster(&AreaT, areaKey, fieldList({db::DCFCal1::SeamID, db::DCFCal1::ResID}));
  // An area's DCF record is one row, made when the DCF engine first writes it.
  DCFCal1T.setCreatesRowOnEdit(true);
  DCFYearsT.setMaster(&AreaT, areaKey, fieldList({db::DCFYears::SeamID, db::DCFYears::ResID}));
  DCFYearsT.setIndexFieldNames(
      fieldList({db::DCFYears::SeamID, db::DCFYears::ResID, db::DCFYears::Year}));
  MineMethodT.setMaster(&ProjectT, db::Project::ProjectID, db::MineMethod::ProjectID);
  GroupingsT.setMaster(&MineMethodT, db::MineMethod::MineMethodID, db::Groupings::MineMethodID);
  SummaryRangesT.setMaster(&SummaryT, db::Summary::SummaryID, db::SummaryRanges::SummaryID);
  SummaryRanges2T.setMaster(&SummaryT, db::Summary::SummaryID, db::SummaryRanges::SummaryID);
  SchemaLineT.setMaster(&SchemasT, db::Schemas::SchemaName, db::SchemaLine::SchemaName);
  SchemaAdvancedT.setMaster(&SchemasT, db::Schemas::SchemaName, db::SchemaAdvanced::SchemaName);
  SchemaAdLayoutT.setMaster(&SchemaAdvancedT, db::SchemaAdvanced::AdvancedID,
                            db::SchemaAdLayout::AdvancedID);
  IQSchemaFRT.setMaster(&IQSchemaT, db::IQSchema::IQName, db::IQSchemaFR::IQName);
  IQSchemaRecRelT.setMaster(&IQSchemaT, db::IQSchema::IQName, db::IQSchemaRecRel::IQName);

  // Ties broken by key so that every run lists the areas in the same order.
  AreaQ.setSql(QStringLiteral(
      "SELECT * FROM Area A WHERE (A.SeamID = :SeamID) ORDER BY A.MineTypeID, A.MMID, A.AreaID"));
  AreaQ2.setSql(
      QStringLiteral("SELECT * FROM Area A WHERE (A.SeamID = :SeamID) ORDER BY A.MMID, A.AreaID"));
  Area1Q.setSql(
      QStringLiteral("SELECT * FROM Area A WHERE (A.SeamID = :SeamID) ORDER BY A.MMID, A.AreaID"));
  AreaSortQ.setSql(QStringLiteral(
      "SELECT * FROM Area A WHERE (A.SeamID = :SeamID) ORDER BY A.SortingCode, A.AreaID"));
  for (Query* q : {&AreaQ, &AreaQ2, &Area1Q, &AreaSortQ}) q->setParamSource(&SeamT);
  DCFCal1Q.setSql(
      QStringLiteral("SELECT * FROM Area, DCFCal1 WHERE (Area.SeamID = DCFCal1.SeamID) AND "
                     "(Area.AreaID = DCFCal1.ResID)"));
  SmallArea1Q.setSql(QStringLiteral("SELECT * FROM AreaSmall A ORDER BY MMID"));

  wireProjects();
  wireAreas();
  wireSummaries();
  wireSchemas();
}

TProjectDataForm::~TProjectDataForm() = default;

// --- projects, seams, mining methods and groupings ------------------------------------------

void TProjectDataForm::wireProjects() {
  Schema::builtIn().declareFields(ProjectT, db::Project::table);
  Schema::builtIn().declareFields(SeamT, db::Seam::table);

  ProjectT.afterScroll = [this](Dataset&) { notices.ShowProjectSeamInStatus(); };
  SeamT.afterScroll = [this](Dataset&) { notices.ShowProjectSeamInStatus(); };

  // The key of a new project is known only once it is stored, and the cursor need not be on
  // it afterwards, so the key is taken from the row just written.
  ProjectT.beforePost = [this](Dataset& ds) {
    projectInserting_ = ds.state() == DatasetState::Insert;
    projectPosting_ = ds[db::Project::ProjectID].value();
  };
  ProjectT.afterPost = [this](Dataset&) {
    const QVariant id = projectInserting_ ? keyOfRowId(db::Project::table, db::Project::ProjectID,
                                                       db_.connection().lastInsertRowId())
                                          : projectPosting_;
    addMiningMethods(id);
  };
  ProjectT.beforeDelete = [this](Dataset& ds) {
    const QVariant id = storedValue(ds, db::Project::table, db::Project::ProjectID);
    cascade(
        ds,
        [&] {
          deleteProjectRows(db_, id);
          removeWhere(db_, db::Project::table, db::Project::ProjectID, {id});
        },
        true);
  };

  SeamT.onCalcFields = [](Dataset& ds) {
    setNum(ds, db::Seam::MAFBTU,
           parrBtu(num(ds, db::Seam::BTU), num(ds, db::Seam::Sulfur), num(ds, db::Seam::Ash)));
  };
  SeamT.beforeDelete = [this](Dataset& ds) {
    const QVariant id = storedValue(ds, db::Seam::table, db::Seam::SeamID);
    cascade(
        ds,
        [&] {
          deleteSeamRows(db_, id);
          removeWhere(db_, db::Seam::table, db::Seam::SeamID, {id});
        },
        true);
  };

  MineMethodT.beforeDelete = [this](Dataset& ds) {
    const QVariant id = storedValue(ds, db::MineMethod::table, db::MineMethod::MineMethodID);
    cascade(
        ds,
        [&] {
          deleteMethodRows(db_, id);
          removeWhere(db_, db::MineMethod::table, db::MineMethod::MineMethodID, {id});
        },
        true);
  };
  GroupingsT.beforePost = [this](Dataset& ds) {
    setProject(ds, db::Groupings::MineMethodID, db::MineMethod::table, db::Groupings::ProjectID);
  };
  GroupingsT.beforeDelete = [this](Dataset& ds) {
    const QVariant id = storedValue(ds, db::Groupings::table, db::Groupings::GroupingsID);
    cascade(
        ds,
        [&] {
          releaseGrouping(db_, id);
          removeWhere(db_, db::Groupings::table, db::Groupings::GroupingsID, {id});
        },
        true);
  };

  ProjectPrefsT.beforeDelete = [](Dataset&) {
    throw EDenyDeleteEdit(QString::fromUtf8(kCannotDeleteRecords));
  };
  ProjectPrefsT.beforeInsert = [](Dataset&) {
    throw EDenyDeleteEdit(QString::fromUtf8(kCannotInsertRecords));
  };
}

// One mining method per mine type but the longwall development section, once per project.
void TProjectDataForm::addMiningMethods(const QVariant& projectId) {
  if (projectId.isNull() || !projectId.isValid()) return;
  KeyCursor methods(db_, db::MineMethod::table, db::MineMethod::ProjectID, {projectId});
  if (!methods.isEmpty()) return;
  Table types(QStringLiteral("MineTypes"), &db_, db::ProjectPrefs::table);
  types.setIndexFieldNames(db::ProjectPrefs::MineTypeID);
  types.open();
  Transaction tr(db_);
  for (types.first(); !types.eof(); types.next()) {
    const int type = integer(types, db::ProjectPrefs::MineTypeID);
    if (type == MineType::LongwallDevelopment) continue;
    methods.append();
    methods[db::MineMethod::ProjectID].setValue(projectId);
    setText(methods, db::MineMethod::MineMethodName, text(types, db::ProjectPrefs::MineTypeName));
    setInteger(methods, db::MineMethod::MineTypeID, type);
    methods.post();
  }
  tr.commit();
}

// --- areas and their results -----------------------------------------------------------------

void TProjectDataForm::wireAreas() {
  for (Dataset* ds : std::initializer_list<Dataset*>{
           &AreaT, &AreaLUT, &AreaQ, &AreaQ2, &Area1Q, &AreaSortQ, &AreaTT, &DCF1T, &CheckTable,
           &Table1nx, &DCFTestT1, &DCFTestT2, &DCFTestT3, &DCFTestT4, &DCFCal1Q}) {
    Schema::builtIn().declareFields(*ds, db::Area::table);
    // Lookup fields exist once the dataset is open. The names come from views that no region
    // filter narrows, so a filter on the editing datasets does not blank an area's names.
    ds->afterOpen = [this](Dataset& d) {
      for (int i = 0; i < d.fieldCount(); ++i) {
        Field& f = d.field(i);
        if (f.kind() != FieldKind::Lookup) continue;
        const QString& table = f.def().lookupTable;
        if (table.compare(db::Taxes::table, Qt::CaseInsensitive) == 0)
          f.setLookupDataset(&mineData_.TaxesDB);
        else if (table.compare(db::HaulCost::table, Qt::CaseInsensitive) == 0)
          f.setLookupDataset(&mineData_.HaulCostDB);
        else if (table.compare(db::MineModel::table, Qt::CaseInsensitive) == 0)
          f.setLookupDataset(&mineData_.MMT);
      }
      Dataset::invalidateCalculatedFields();
    };
  }
  AreaT.onCalcFields = [this](Dataset& ds) { calcAreaStrings(ds); };
  AreaQ2.onCalcFields = [this](Dataset& ds) { calcAreaStrings(ds); };
  AreaQ.onCalcFields = [this](Dataset& ds) { calcAreaTonnage(ds); };
  DCF1T.onCalcFields = calcFlowPrice;
  DCFCal1Q.onCalcFields = calcFlowPrice;

  // Every new area is stored with its key before the user fills it in; the importer posts its
  // own rows. The new row is found again by its key: the last row need not be the new one
  // (another order or a filter), and editing it would change another area.
  AreaT.afterInsert = [this](Dataset& ds) {
    if (ImportInProgress) return;
    ds.post();
    const QVariant id =
        keyOfRowId(db::Area::table, db::Area::AreaID, db_.connection().lastInsertRowId());
    if (!id.isNull() && ds.locate(db::Area::AreaID, {id})) ds.edit();
  };
  AreaT.beforePost = [this](Dataset& ds) {
    setProject(ds, db::Area::SeamID, db::Seam::table, db::Area::ProjectID);
    notices.ResetAreaInspectors();
  };
  AreaT.beforeDelete = [this](Dataset& ds) {
    const QVariant seam = storedValue(ds, db::Area::table, db::Area::SeamID);
    const QVariant id = storedValue(ds, db::Area::table, db::Area::AreaID);
    cascade(
        ds,
        [&] {
          deleteAreaRows(db_, seam, id);
          removeWhere(db_, db::Area::table, db::Area::AreaID, {id});
        },
        true);
  };

  const auto totalMarket = [](Dataset& ds) {
    double sum = 0;
    for (const QString& name : {db::DCFYears::CMkt1, db::DCFYears::PMkt1, db::DCFYears::DMkt1,
                                db::DCFYears::CMkt2, db::DCFYears::PMkt2, db::DCFYears::DMkt2,
                                db::DCFYears::CMkt3, db::DCFYears::PMkt3, db::DCFYears::DMkt3})
      sum += num(ds, name);
    setNum(ds, db::DCFYears::TotalMarket, sum);
  };
  for (Table* t : {&DCFYearsT, &DCFYears1T}) {
    Schema::builtIn().declareFields(*t, db::DCFYears::table);
    t->onCalcFields = totalMarket;
  }
}

void TProjectDataForm::calcAreaStrings(Dataset& ds) {
  setText(ds, db::Area::MineModelInfo,
          text(ds, db::Area::TaxName) + kCrLf + text(ds, db::Area::HaulName) + kCrLf +
              text(ds, db::Area::ModelName));
  setText(ds, db::Area::MineDataInfo,
          QStringLiteral("A: ") + figure16(num(ds, db::Area::Area)) + kCrLf +
              QStringLiteral("C: ") + figure16(num(ds, db::Area::OrgTonsCoal)) + kCrLf +
              QStringLiteral("P: ") + figure16(num(ds, db::Area::Partings)) + kCrLf +
              QStringLiteral("Washed: ") +
              (flag(ds, db::Area::Washed) ? QStringLiteral("Yes") : QStringLiteral("No")) + kCrLf +
              QStringLiteral("Life: ") + floatToStr(num(ds, db::Area::MineLife)));
  setText(ds, db::Area::GeneralInfo,
          text(ds, db::Area::TaxingDistrict) + kCrLf + text(ds, db::Area::CoalBedName) + kCrLf);
}

// A rate-of-return run stores 0 as the threshold price and the hurdle rate; a threshold-price run
// stores the price it found and the seam's hurdle rate, and 0 as the market price.
void TProjectDataForm::calcFlowPrice(Dataset& ds) {
  const bool threshold =
      num(ds, db::Area::ThresholdPrice) != 0 || num(ds, db::Area::HurdleRate) != 0;
  setNum(ds, db::Area::FlowPrice,
         threshold ? num(ds, db::Area::ThresholdPrice) : num(ds, db::Area::MarketPrice));
  setText(ds, db::Area::FlowPriceCaption,
          threshold ? QStringLiteral("Sold at threshold price ($/ton):")
                    : QStringLiteral("Sold at market price ($/ton):"));
  setText(ds, db::Area::FlowPriceHeading,
          threshold ? QStringLiteral("Threshold $") : QStringLiteral("Market $"));
}

// Tons of the area as its mine model would mine and wash them; only during the seam summary.
void TProjectDataForm::calcAreaTonnage(Dataset& ds) {
  if (!AreaQCalcEnabled) return;
  AreasOk = CheckAreaReferences(ds) == 0;
  if (!AreasOk) {
    for (const QString& name :
         {db::Area::MineableTons, db::Area::ROM, db::Area::CleanTons, db::Area::CleanTonsCost})
      setNum(ds, name, 0);
    return;
  }
  const bool washed = flag(ds, db::Area::Washed);
  const double costPerTon =
      washed ? num(ds, db::Area::WashedCostPerTon) : num(ds, db::Area::CostPerTon);

  const QVariant mmid = ds[mmidName()].value();
  std::vector<SectionFigures> read;
  const std::vector<SectionFigures>* found = nullptr;
  const bool wholeKey = mmid.typeId() == QMetaType::LongLong || mmid.typeId() == QMetaType::Int;
  if (referenceScope_ && wholeKey) {
    auto known = referenceScope_->sections.find(mmid.toLongLong());
    if (known == referenceScope_->sections.end())
      known = referenceScope_->sections.emplace(mmid.toLongLong(), sectionFigures(db_, mmid)).first;
    found = &known->second;
  } else {
    read = sectionFigures(db_, mmid);
    found = &read;
  }
  const std::vector<SectionFigures>& sections = *found;
  const SectionFigures first = sections.empty() ? SectionFigures{} : sections.front();
  double sumA = 0, sumAR = 0;
  for (const SectionFigures& s : sections) {
    sumA += s.a;
    sumAR += s.a * s.mineableRR;
  }
  const double recovery = sumA != 0 ? sumAR / sumA : first.mineableRR;

  const double acres = num(ds, db::Area::Area);
  const double partings = num(ds, db::Area::Partings);
  setNum(ds, db::Area::DilutionInchesAreaCal, acres * first.outSeamD);
  const double tonsCoal = num(ds, db::Area::OrgTonsCoal);
  setNum(ds, db::Area::TonsCoal, tonsCoal);
  const double minedCoal = tonsCoal * recovery / 100;
  const double cleanCoal = washed ? first.coalRecoverWash * minedCoal / 100 : minedCoal;
  const double dilTons = acres * first.outSeamD * first.partDensity / 12;
  setNum(ds, db::Area::DilTons, dilTons);
  const double minedParting = (partings + dilTons) * recovery / 100;
  const double cleanParting = washed ? first.partingRecoverWash * minedParting / 100 : minedParting;
  setNum(ds, db::Area::MineableTons, tonsCoal + dilTons + partings);
  setNum(ds, db::Area::ROM, minedCoal + minedParting);
  setNum(ds, db::Area::CleanTons, cleanCoal + cleanParting);
  setNum(ds, db::Area::CleanTonsCost, cleanCoal * costPerTon + cleanParting * costPerTon);
}

AreaReferenceScope::AreaReferenceScope(TProjectDataForm& project) : project_(project) {
  if (project.referenceScope_) return;
  state_ = std::make_unique<State>(project.mineData_);
  project.referenceScope_ = state_.get();
}

AreaReferenceScope::~AreaReferenceScope() {
  try {
    finish();
  } catch (...) {
  }
  if (state_) project_.referenceScope_ = nullptr;
}

void AreaReferenceScope::finish() {
  if (!state_) return;
  // In the order the checks search them.
  state_->models.finish();
  state_->hauls.finish();
  state_->taxes.finish();
}

QVariant AreaReferenceScope::findTaxTable(int taxId, const QString& field, bool* found) {
  TQuarnelDataForm& m = project_.mineData_;
  if (!project_.referenceScope_) {
    try {
      *found = m.FindTaxTable(taxId);
    } catch (const DatasetError&) {
      *found = false;
    }
    return *found ? m.TaxesT[field].value() : QVariant();
  }
  ListInPlace& taxes = project_.referenceScope_->taxes;
  try {
    *found = taxes.locate(taxId);
  } catch (const DatasetError&) {
    *found = false;
  }
  return *found ? taxes.value(field) : QVariant();
}

int TProjectDataForm::CheckAreaReferences(Dataset& area) {
  const int mmid = area[mmidName()].asInteger();
  const int haulId = area[haulIdName()].asInteger();
  const int taxId = area[taxIdName()].asInteger();
  if (AreaReferenceScope::State* s = referenceScope_)
    return referenceCode(s->models.find(mmid), s->hauls.find(haulId), s->taxes.find(taxId));
  const bool model = findMoving(mineData_.MMT, mmidName(), mmid);
  const bool haul = findMoving(mineData_.HaulCostT, haulIdName(), haulId);
  const bool tax = findMoving(mineData_.TaxesT, taxIdName(), taxId);
  return referenceCode(model, haul, tax);
}

// --- summaries ---------------------------------------------------------------------------

void TProjectDataForm::wireSummaries() {
  // The schema's labels head the columns of every view of them.
  const std::pair<Dataset*, QString> declared[] = {
      {&SummaryT, db::Summary::table},
      {&SummaryRangesT, db::SummaryRanges::table},
      {&SummaryRanges2T, db::SummaryRanges::table},
      {&SummaryReportT, db::SummaryUserReports::table}};
  for (const auto& [ds, table] : declared) Schema::builtIn().declareFields(*ds, table);

  // A pending new summary counts as a row: posting a range posts it first.
  const auto summaryHasRow = [this] {
    return SummaryT.active() && (!SummaryT.isEmpty() || SummaryT.state() == DatasetState::Insert);
  };
  const auto needSummary = [summaryHasRow](Dataset& ds) {
    if (summaryHasRow()) return;
    prompts().error(QString::fromUtf8(kEnterSummaryFirst));
    ds.cancel();
  };
  SummaryRangesT.afterInsert = needSummary;
  SummaryRangesT.afterEdit = needSummary;
  SummaryRangesT.beforePost = [this, summaryHasRow](Dataset& ds) {
    if (!summaryHasRow()) throw EDenyPost(QString::fromUtf8(kCannotPostRange));
    if (editing(SummaryT)) {
      // Storing the summary makes its ranges follow it, which posts this row as well.
      SummaryT.post();
      if (!editing(ds)) return;
    }
    // A range entered under a summary that was not stored yet has no summary key. One that
    // has a key keeps it: a range posted because the summary list moved on is not carried
    // over to the summary now current.
    if (isNull(ds, db::SummaryRanges::SummaryID) && !SummaryT.isEmpty())
      ds[db::SummaryRanges::SummaryID].setValue(SummaryT[db::Summary::SummaryID].value());
  };
  SummaryT.beforeDelete = [this](Dataset& ds) {
    const QVariant id = storedValue(ds, db::Summary::table, db::Summary::SummaryID);
    cascade(
        ds,
        [&] {
          removeWhere(db_, db::SummaryRanges::table, db::SummaryRanges::SummaryID, {id});
          removeWhere(db_, db::Summary::table, db::Summary::SummaryID, {id});
        },
        false);
  };
}

// --- import schemas ----------------------------------------------------------------------

void TProjectDataForm::wireSchemas() {
  // The schema's labels caption the columns of every view of them.
  const std::pair<Dataset*, QString> declared[] = {{&SchemasT, db::Schemas::table},
                                                   {&SchemaLineT, db::SchemaLine::table},
                                                   {&SchemaAdvancedT, db::SchemaAdvanced::table},
                                                   {&SchemaAdLayoutT, db::SchemaAdLayout::table},
                                                   {&IQSchemaT, db::IQSchema::table},
                                                   {&IQSchemaFRT, db::IQSchemaFR::table},
                                                   {&IQSchemaRecRelT, db::IQSchemaRecRel::table}};
  for (const auto& [ds, table] : declared) Schema::builtIn().declareFields(*ds, table);

  SchemasT.beforeDelete = [this](Dataset& ds) {
    const QVariant name = storedValue(ds, db::Schemas::table, db::Schemas::SchemaName);
    cascade(
        ds,
        [&] {
          deleteSchemaRows(db_, name);
          removeWhere(db_, db::Schemas::table, db::Schemas::SchemaName, {name});
        },
        false);
  };
  SchemaAdvancedT.beforeDelete = [this](Dataset& ds) {
    const QVariant id = storedValue(ds, db::SchemaAdvanced::table, db::SchemaAdvanced::AdvancedID);
    cascade(
        ds,
        [&] {
          deleteAdvancedItemRows(db_, id);
          removeWhere(db_, db::SchemaAdvanced::table, db::SchemaAdvanced::AdvancedID, {id});
        },
        false);
  };
  IQSchemaT.beforeDelete = [this](Dataset& ds) {
    const QVariant name = storedValue(ds, db::IQSchema::table, db::IQSchema::IQName);
    cascade(
        ds,
        [&] {
          removeWhere(db_, db::IQSchemaFR::table, db::IQSchemaFR::IQName, {name});
          removeWhere(db_, db::IQSchemaRecRel::table, db::IQSchemaRecRel::IQName, {name});
          removeWhere(db_, db::IQSchema::table, db::IQSchema::IQName, {name});
        },
        false);
  };

  SchemaAdvancedT.afterScroll = [this](Dataset& ds) {
    const QString kind = text(ds, db::SchemaAdvanced::AdvnacedType).trimmed();
    if (kind == QLatin1String("Mine Model")) {
      AdvancedPickDataset = &mineData_.MMT;
      AdvancedPickField = db::Area::ModelName;
    } else if (kind == QLatin1String("Tax Table")) {
      AdvancedPickDataset = &mineData_.TaxesT;
      AdvancedPickField = db::Area::TaxName;
    } else if (kind == QLatin1String("Haul Cost")) {
      AdvancedPickDataset = &mineData_.HaulCostT;
      AdvancedPickField = db::Area::HaulName;
    }
    notices.ShowAdvancedPickList();
  };
}

// --- helpers -----------------------------------------------------------------------------

void TProjectDataForm::cascade(Dataset& removing, const std::function<void()>& body,
                               bool areaViews) {
  {
    Transaction tr(db_);
    body();
    tr.commit();
  }
  if (!areaViews) return;
  // Views that no master link reloads, and the area lists when groupings were released.
  for (Dataset* ds : std::initializer_list<Dataset*>{
           &AreaT, &AreaTT, &AreaLUT, &GroupingsLUT, &AreaQ, &AreaQ2, &Area1Q, &AreaSortQ, &DCF1T,
           &CheckTable, &Table1nx, &DCFTestT1, &DCFTestT2, &DCFTestT3, &DCFTestT4, &DCFYears1T,
           &DCFCal1Q}) {
    if (ds == &removing || !ds->active() || ds->state() != DatasetState::Browse) continue;
    ds->refresh();
  }
}

// The project of the row's parent; the current project only when the parent is not found. A
// row being edited is posted when its masters move on, and by then the current project is
// another one.
void TProjectDataForm::setProject(Dataset& ds, FieldName link, const QString& parentTable,
                                  FieldName projectField) {
  SqlConnection& c = db_.connection();
  const QVariant key = ds[link].value();
  const quint64 changes = c.tableChanges(parentTable);
  const qint64 others = c.dataVersion();
  ParentProject& last = lastParent_;
  QVariant project;
  if (last.connection == c.serial() && last.changes == changes && last.others == others &&
      last.table == parentTable && last.key.typeId() == key.typeId() && last.key == key) {
    project = last.project;
  } else {
    project = c.scalar(QStringLiteral("SELECT ProjectID FROM %1 WHERE %2 = ?")
                           .arg(quoteIdent(parentTable), quoteIdent(link)),
                       {key});
    last = {parentTable, key, project, c.serial(), changes, others};
  }
  if (project.isNull() && ProjectT.active() && !ProjectT.isEmpty())
    project = ProjectT[db::Project::ProjectID].value();
  if (!project.isNull()) ds[projectField].setValue(project);
}

QVariant TProjectDataForm::storedValue(const Dataset& ds, const QString& table,
                                       const QString& field) {
  return db_.connection().scalar(
      QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(quoteIdent(field), quoteIdent(table)),
      {ds.currentRowId()});
}

QVariant TProjectDataForm::keyOfRowId(const QString& table, const QString& keyField, qint64 rowid) {
  return db_.connection().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                     .arg(quoteIdent(keyField), quoteIdent(table)),
                                 {rowid});
}

Dataset* TProjectDataForm::pipeline(const QString& name) {
  const std::pair<const char*, Dataset*> pipes[] = {
      {"ProjectPL", &ProjectT},
      {"SeamPL", &SeamT},
      {"DCFTPipeLine", &AreaT},
      {"DCFCal1PL", &DCFCal1Q},
      {"DCFYears1PL", &DCFYears1T},
      {"ppDBPipeline1", &DCF1T},
      {"DBPipeline1", &DCF1T},  // both spellings are in use
      {"DFCpl1", &DCFTestT1},
      {"DFCpl2", &DCFTestT2},
      {"DFCpl3", &DCFTestT3},
      {"DFCpl4", &DCFTestT4},
      {"SummaryRangesPL", &SummaryRangesT},
      {"SummaryReportPL", &SummaryReportT},
      {"SummaryReport", &SummaryReportT},
      {"SmallAreaPL", &SmallArea1Q},
      {"rbFolderPL", &rbFolderT},
      {"rbItemPL", &rbItemT},
      {"rbTablePL", &rbTableT},
      {"rbJoinPL", &rbJoinT},
      {"rbFieldPL", &rbFieldT},
  };
  for (const auto& [pipe, ds] : pipes)
    if (name.compare(QLatin1String(pipe), Qt::CaseInsensitive) == 0) return ds;
  return nullptr;
}

}  // namespace quarnel
