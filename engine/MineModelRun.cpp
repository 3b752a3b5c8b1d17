// The mine-model engine's life and order of work, and everything it reads from and writes to the
// data modules. The steps it runs compute on the records read here (MineModelCalculation.cpp).
#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <iterator>
#include <optional>
#include <tuple>
#include <utility>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/CostIndexing.h"
#include "data/MineTypes.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/CISCosts.h"
#include "engine/MineModelCalculation.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Rounding.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

const QString kTaxTableMissing = QStringLiteral(
    "Can NOT find the tax table you wanted to use. Using the default tax table NONE");
const QString kHaulTableMissing = QStringLiteral(
    "Can NOT find the Haul table you wanted to use. Using the default Haul Cost table NONE");

// The "None" rows every area falls back to.
constexpr int kNoneKey = 1;

// The MineData fields of the SectionInputs rows, read before the section's stripping ratio is
// written back, and those read after it.
const std::pair<int, QString> kFieldsBeforeStripRatio[] = {
    {SI::MineableRR, db::MineData::MineableRR},
    {SI::AveInSeamC, db::MineData::AveInSeamC},
    {SI::AveInSeamP, db::MineData::AveInSeamP},
    {SI::OutSeamD, db::MineData::OutSeamD},
    {SI::PSpreadShift, db::MineData::PSpreadShift},
    {SI::OSpreadShift, db::MineData::OSpreadShift},
    {SI::DWYP, db::MineData::DWYP},
    {SI::DWYA, db::MineData::DWYA},
    {SI::NumSpreadsUints, db::MineData::NumSpreadsUints},
    {SI::ShiftsDayProduc, db::MineData::ShiftsDayProduc},
    {SI::DWWP, db::MineData::DWWP},
    {SI::DWWA, db::MineData::DWWA},
    {SI::CISExplosives, db::MineData::CISExplosives},
    {SI::CISExplosivesOver, db::MineData::CISExplosivesOver},
    {SI::BurdenRate, db::MineData::BurdenRate},
    {SI::BurdenRateHourly, db::MineData::BurdenRateHourly},
    {SI::CISOpSupplies, db::MineData::CISOpSupplies},
    {SI::CISEquipRentSY, db::MineData::CISEquipRentSY},
    {SI::CISGenUtilMonth, db::MineData::CISGenUtilMonth},
    {SI::CISAutoRent, db::MineData::CISAutoRent},
    {SI::CISTruckRent, db::MineData::CISTruckRent},
    {SI::CISPropInsurance, db::MineData::CISPropInsurance},
    {SI::CISProfessService, db::MineData::CISProfessService},
    {SI::CISGenExpenseSpread, db::MineData::CISGenExpenseSpread},
    {SI::CISExploreResCost, db::MineData::CISExploreResCost},
    {SI::CoalDensity, db::MineData::CoalDensity},
    {SI::PartDensity, db::MineData::PartDensity},
    {SI::StripRatio, db::MineData::StripRatio},
};
const std::pair<int, QString> kFieldsAfterStripRatio[] = {
    {SI::ReclamationPro, db::MineData::ReclamationPro},
    {SI::CISRailLoadOutCost, db::MineData::CISRailLoadOutCost},
    {SI::CoalRecoverWash, db::MineData::CoalRecoverWash},
    {SI::PartingRecoverWash, db::MineData::PartingRecoverWash},
    {SI::FHP, db::MineData::FHP},
    {SI::FHP2nd, db::MineData::FHP2nd},
    {SI::FHP3rd, db::MineData::FHP3rd},
    {SI::CISHoistCostHour, db::MineData::CISHoistCostHour},
};

QString errorText(const std::exception& e) {
  if (const auto* d = dynamic_cast<const DatasetError*>(&e)) return d->message();
  return QString::fromUtf8(e.what());
}

// One edit of the current row; a failure leaves the cursor browsing, not half-written.
template <typename Assign>
void editRow(Dataset& ds, Assign assign) {
  ds.edit();
  try {
    assign();
    ds.post();
  } catch (...) {
    if (editing(ds)) ds.cancel();
    throw;
  }
}

const QString kNotPutBack =
    QStringLiteral("Could not put back the first section's own thicknesses and densities");

// Back to the very rows that received an area's values, even if a caller moved the model. False
// when one of them is not there.
bool returnToAreaRows(TQuarnelDataForm& data, const TModelReads::AreaRows& rows) {
  Dataset& mmt = data.MMT;
  Dataset& mm = data.MineDataMMT;
  Dataset& md = data.MineDataTT;
  bool found = !mmt.isEmpty() && integer(mmt, db::MineModel::MMID) == rows.model;
  if (!found) found = data.FindMineModel(rows.model);
  if (found) {
    mm.first();
    found = !mm.isEmpty() && integer(mm, db::MineDataMM::MineDataMMID) == rows.section;
    if (!found) found = mm.locate(db::MineDataMM::MineDataMMID, {rows.section});
  }
  if (found) {
    md.first();
    found = !md.isEmpty() && integer(md, db::MineData::MineDataID) == rows.assumptions;
    if (!found) found = md.locate(db::MineData::MineDataID, {rows.assumptions});
  }
  return found;
}

// Texts of the report records are cut to their lengths.
QString cut(const Dataset& ds, const QString& field, int length) {
  return text(ds, field).left(length);
}

}  // namespace

// --- life of the object ------------------------------------------------------------------------

TMineModelCalculation::TMineModelCalculation(TQuarnelDataForm& data, int haulId, int taxId,
                                             double aveThickCoal, double aveThickParting,
                                             double coalDensity, double partingDensity, bool washed,
                                             bool useAreaValues, TModelReads* batchReads)
    : HaulID(haulId),
      TaxID(taxId),
      AveThickCoal(aveThickCoal),
      AveThickParting(aveThickParting),
      CoalDensity(coalDensity),
      PartingDensity(partingDensity),
      Washed(washed),
      UseAreaValues(useAreaValues),
      data_(&data),
      modelReads_(batchReads) {
  in_.Washed = washed;
  try {
    if (data.MMT.active() && !data.MMT.isEmpty())
      ModelName = text(data.MMT, db::MineModel::ModelName);
    in_.ModelName = ModelName;
    if (UseAreaValues) pushAreaValues();
    if (!data.FindTaxTable(TaxID)) {
      AddError(kTaxTableMissing);
      data.FindTaxTable(kNoneKey);
    }
    if (!data.FindHaulCostTable(HaulID)) {
      AddError(kHaulTableMissing);
      data.FindHaulCostTable(kNoneKey);
    }
    readTablesUsed();
    // A batch opens them only for crews it reads: crews kept from an earlier area need none, and
    // an open query is reloaded with every move beneath the section cursor.
    if (!modelReads_) openMemberQueries();
  } catch (const std::exception& e) {
    constructionFailed_ = true;
    AddError(errorText(e));
  }
}

TMineModelCalculation::TMineModelCalculation(TMineModelInputs inputs)
    : HaulID(0),
      TaxID(0),
      AveThickCoal(0),
      AveThickParting(0),
      CoalDensity(0),
      PartingDensity(0),
      Washed(inputs.Washed),
      UseAreaValues(false),
      ModelName(inputs.ModelName),
      in_(std::move(inputs)) {
  if (!in_.Sections.empty()) sectionType_ = in_.Sections.front().MineTypeID;
}

TMineModelCalculation::~TMineModelCalculation() {
  restoreAreaValues();
  closeMemberQueries();
}

void TMineModelCalculation::AddError(const QString& message) {
  calcErrors().add(ModelName + QStringLiteral(": ") + message);
  CalcError = true;
}

// --- the run ------------------------------------------------------------------------------------

void TMineModelCalculation::Calculate() {
  if (constructionFailed_) return;
  try {
    run();
  } catch (const std::exception& e) {
    AddError(errorText(e));
  }
}

void TMineModelCalculation::run() {
  for (auto& s : SectionManHours) s.fill(0);
  ProductionManHours = AuxiliaryManHours = SalariedManHours = 0;
  TonsPerManHour = 0;
  romTotal_ = washedTotal_ = 0;

  readModel();
  MineTypeID = in_.FirstSectionType;

  InitializeCalculation();
  if (!CalcReady) return;

  if (SectionClass == 1 || SectionClass == 2) {
    moveToFirstSection();
    bool loaded = LoadSection(0);
    if (loaded) {
      moveToNextSection();
      loaded = LoadSection(1);
      if (SectionClass == 2) {
        moveToNextSection();
        loaded = LoadSection(2) && loaded;
      }
    }
    if (loaded) {
      const int last = SectionClass == 1 ? 1 : 2;
      CombineSections(last);
      for (int s = 0; s <= last; ++s) CalculateDirectCosts(s);
      CombineDirectCosts();
    } else {
      CalcError = true;
    }
  } else {
    // On the section the record count walked to last: the first, unless the model had more
    // than three sections.
    if (LoadSection(0))
      CalculateDirectCosts(0);
    else
      CalcError = true;
  }

  CopyCostSummary();
  SetTonsPerManHour();
}

void TMineModelCalculation::CountModelRecords() {
  readModelRecords();
  EquipGroupCount = in_.EquipGroupCount;
  EquipLineCount = in_.EquipLineCount;
  HourlyGroupCount = in_.HourlyGroupCount;
  HourlyLineCount = in_.HourlyLineCount;
  SalariedGroupCount = in_.SalariedGroupCount;
  SalariedLineCount = in_.SalariedLineCount;
  SectionClass = sectionClassOf(in_.FirstSectionType);
  MultiSection = SectionClass != 0;
}

bool TMineModelCalculation::LoadSection(int s) {
  readSection(s);
  return computeSection(s);
}

// --- the first section while the engine lives -----------------------------------------------

void TMineModelCalculation::pushAreaValues() {
  Dataset& mm = data_->MineDataMMT;
  Dataset& md = data_->MineDataTT;
  // The cursors an earlier engine of the batch owes a return to its model's first section: where
  // the moves below take them too, those moves settle it.
  std::optional<TModelReads::Owed> owed = modelReads_ ? modelReads_->takeReturn() : std::nullopt;
  if (owed &&
      (mm.isEmpty() ||
       mm.valueAt(0, fieldIndex(mm, db::MineDataMM::MineDataMMID)).toInt() != owed->rows.section)) {
    TModelReads::returnNow(*owed);
    owed.reset();
  }
  // A model without a first section or without its assumptions has nothing to stand in for;
  // an edit there would insert a row.
  if (mm.isEmpty()) return;
  mm.first();
  if (!md.isEmpty()) md.first();
  if (owed && (md.isEmpty() || integer(md, db::MineData::MineDataID) != owed->rows.assumptions)) {
    TModelReads::returnNow(*owed);
    mm.first();
    if (!md.isEmpty()) md.first();
  }
  if (modelReads_) {
    SqlConnection& conn = data_->database().connection();
    onFirstRowsSince_ = {conn.anyChanges(), conn.dataVersion()};
  }
  if (md.isEmpty()) return;
  SavedAveInSeamC = num(md, db::MineData::AveInSeamC);
  SavedAveInSeamP = num(md, db::MineData::AveInSeamP);
  SavedCoalDensity = num(md, db::MineData::CoalDensity);
  SavedPartDensity = num(md, db::MineData::PartDensity);
  areaModelId_ = integer(data_->MMT, db::MineModel::MMID);
  areaSectionId_ = integer(mm, db::MineDataMM::MineDataMMID);
  areaAssumptionsId_ = integer(md, db::MineData::MineDataID);
  // From here on the destructor puts the saved values back, whatever happens next.
  areaValuesPushed_ = true;
  if (areaValuesCanStayInMemory()) {
    areaValuesInMemory_ = true;
    // Posting the area's values would share the first section's mine-wide values with a
    // longwall model's other sections; the values put back are shared again. Reads of those
    // sections take the area's thicknesses in memory; the rest is shared here, once a model.
    if (readSectionType() == MineType::Longwall &&
        !modelReads_->sectionsShared(*data_, areaModelId_, CoalDensity, PartingDensity)) {
      data_->ShareMineWideValues();
      densitiesToShare_ = true;
    }
    return;
  }
  editRow(md, [&] {
    setNum(md, db::MineData::AveInSeamC, AveThickCoal);
    setNum(md, db::MineData::AveInSeamP, AveThickParting);
    setNum(md, db::MineData::CoalDensity, CoalDensity);
    setNum(md, db::MineData::PartDensity, PartingDensity);
  });
}

// Inside a batch run the area's values need not be written where the posts of the first
// section's assumptions change nothing else that the run reads or leaves: a model whose first
// section's type has no stripping-ratio rule and shares nothing (or is a longwall whose other
// sections have no rules of their own), and values that read back from the database as they
// were written (numbers, the saved ones not null: putting them back writes 0 for a null).
bool TMineModelCalculation::areaValuesCanStayInMemory() const {
  if (!modelReads_) return false;
  Dataset& mm = data_->MineDataMMT;
  const Dataset& md = data_->MineDataTT;
  for (const QString& field : {db::MineData::AveInSeamC, db::MineData::AveInSeamP,
                               db::MineData::CoalDensity, db::MineData::PartDensity})
    if (md.fieldByName(field).value().typeId() != QMetaType::Double) return false;
  for (const double v : {AveThickCoal, AveThickParting, CoalDensity, PartingDensity})
    if (!std::isfinite(v) || (v == 0 && std::signbit(v))) return false;
  const int typeColumn = fieldIndex(mm, db::MineDataMM::MineTypeID);
  const auto typeAt = [&](int row) { return mm.valueAt(row, typeColumn).toInt(); };
  // A type with a stripping-ratio rule runs it when the first section's assumptions are posted.
  const int first = typeAt(0);
  if (MineType::StripRatioRule.contains(first)) return false;
  if (first == MineType::Longwall)
    for (int row = 1; row < mm.recordCount(); ++row)
      if (const int t = typeAt(row);
          MineType::StripRatioRule.contains(t) || t == MineType::Longwall)
        return false;
  return true;
}

// What the section's assumptions row would have held with the area's values posted: the first
// section's row holds them all; a longwall model's other sections its thicknesses (shared).
void TMineModelCalculation::useAreaValuesRead(TMineSectionInputs& section) const {
  const Dataset& mm = data_->MineDataMMT;
  const Dataset& md = data_->MineDataTT;
  if (mm.isEmpty() || md.isEmpty()) return;
  auto& a = section.Assumptions;
  if (integer(mm, db::MineDataMM::MineDataMMID) == areaSectionId_) {
    if (integer(md, db::MineData::MineDataID) != areaAssumptionsId_) return;
    a[SI::AveInSeamC] = AveThickCoal;
    a[SI::AveInSeamP] = AveThickParting;
    a[SI::CoalDensity] = CoalDensity;
    a[SI::PartDensity] = PartingDensity;
  } else if (in_.FirstSectionType == MineType::Longwall) {
    a[SI::AveInSeamC] = AveThickCoal;
    a[SI::AveInSeamP] = AveThickParting;
  }
}

void TMineModelCalculation::restoreAreaValues() {
  if (!areaValuesPushed_) return;
  areaValuesPushed_ = false;
  const TModelReads::AreaRows rows{areaModelId_, areaSectionId_, areaAssumptionsId_};
  if (areaValuesInMemory_ && modelReads_->running()) {
    modelReads_->oweReturn(*data_, rows, ModelName);
    return;
  }
  try {
    if (!returnToAreaRows(*data_, rows)) {
      AddError(kNotPutBack + QStringLiteral(": its row was not found."));
      return;
    }
    if (areaValuesInMemory_) return;  // the cursors are back; the row was never written
    Dataset& md = data_->MineDataTT;
    editRow(md, [&] {
      setNum(md, db::MineData::AveInSeamC, SavedAveInSeamC);
      setNum(md, db::MineData::AveInSeamP, SavedAveInSeamP);
      setNum(md, db::MineData::CoalDensity, SavedCoalDensity);
      setNum(md, db::MineData::PartDensity, SavedPartDensity);
    });
  } catch (const std::exception& e) {
    AddError(kNotPutBack + QStringLiteral(": ") + errorText(e));
  } catch (...) {
  }
}

void TMineModelCalculation::openMemberQueries() {
  for (Dataset* q :
       {static_cast<Dataset*>(&data_->PEmLOGrpQ), static_cast<Dataset*>(&data_->SEmLOGrpQ),
        static_cast<Dataset*>(&data_->EquipLOQ)}) {
    if (q->active()) continue;
    q->open();
    openedQueries_.push_back(q);
  }
}

void TMineModelCalculation::closeMemberQueries() {
  // Queries the windows had open stay open: their grids show them.
  for (Dataset* q : openedQueries_) {
    try {
      q->close();
    } catch (...) {
    }
  }
  openedQueries_.clear();
}

// --- section cursor -----------------------------------------------------------------------------

// The first assumptions row of a section is the one that counts.
void TMineModelCalculation::moveToFirstSection() {
  if (!data_) return;
  data_->MineDataMMT.first();
  if (!data_->MineDataTT.isEmpty()) data_->MineDataTT.first();
}

// Inside a batch the engine's own move to the first rows (pushAreaValues) holds until readModel
// when no cursor moved and nothing was written since: moving there again would keep every row
// and position beneath and only redo the work.
bool TMineModelCalculation::stillOnFirstRows() {
  const auto since = std::exchange(onFirstRowsSince_, std::nullopt);
  if (!since) return false;
  SqlConnection& conn = data_->database().connection();
  if (since->first != conn.anyChanges() || since->second != conn.dataVersion()) return false;
  const Dataset& mm = data_->MineDataMMT;
  const Dataset& md = data_->MineDataTT;
  return !mm.isEmpty() && mm.recNo() == 1 && mm.bof() && !mm.eof() &&
         (md.isEmpty() || (md.recNo() == 1 && md.bof()));
}

// From the last section this stays on the last one.
void TMineModelCalculation::moveToNextSection() {
  if (!data_) return;
  data_->MineDataMMT.next();
  if (!data_->MineDataTT.isEmpty()) data_->MineDataTT.first();
}

int TMineModelCalculation::readSectionType() const {
  const Dataset& mm = data_->MineDataMMT;
  if (!mm.active() || mm.isEmpty()) return 0;
  return integer(mm, db::MineDataMM::MineTypeID);
}

// --- reading ------------------------------------------------------------------------------------

// The positioned tax and haul-cost tables; the helpers on their own read them too.
void TMineModelCalculation::readTablesUsed() {
  in_.Tax = ReadTaxRates(data_->TaxesT);
  const Dataset& haul = data_->HaulCostT;
  in_.Haul = THaulCostFigures{};
  if (!haul.isEmpty())
    in_.Haul = {true, num(haul, db::HaulCost::Distance), num(haul, db::HaulCost::VarCost),
                num(haul, db::HaulCost::FixedCost)};
  sectionType_ = readSectionType();
}

void TMineModelCalculation::readModel() {
  if (!data_) return;
  Dataset& mm = data_->MineDataMMT;
  Dataset& md = data_->MineDataTT;
  // Every section of a longwall or truck-shovel-and-dragline model mines at the first section's
  // densities.
  if (!stillOnFirstRows()) moveToFirstSection();
  const int firstType = readSectionType();
  bool walked = false;
  // The densities written into the assumptions of every section, or of every one after the
  // first.
  const auto giveDensities = [&](bool fromSecond, double coalDensity, double partDensity) {
    mm.first();
    if (fromSecond) mm.next();
    for (; !mm.isEmpty() && !mm.eof(); mm.next()) {
      if (md.isEmpty()) continue;
      md.first();
      editRow(md, [&] {
        setNum(md, db::MineData::CoalDensity, coalDensity);
        setNum(md, db::MineData::PartDensity, partDensity);
      });
    }
    walked = true;
  };
  if (areaValuesInMemory_) {
    // The first section keeps its own densities; the others receive the area's, unless they
    // hold them from an earlier area of the batch.
    if (densitiesToShare_ && firstType == MineType::Longwall && !md.isEmpty()) {
      giveDensities(true, CoalDensity, PartingDensity);
      modelReads_->keepSectionsShared(*data_, areaModelId_, CoalDensity, PartingDensity);
    }
  } else if ((firstType == MineType::Longwall || firstType == MineType::TSDragline) &&
             !md.isEmpty()) {
    giveDensities(false, num(md, db::MineData::CoalDensity), num(md, db::MineData::PartDensity));
  }
  // Moving to the first section again where the cursors already stand would only reload what
  // hangs below it.
  if (walked) moveToFirstSection();
  in_.FirstSectionType = readSectionType();
  atFirstSection_ = true;
}

void TMineModelCalculation::readModelRecords() {
  if (!data_) return;
  Dataset& mm = data_->MineDataMMT;
  for (PerSectionCount* c : {&in_.EquipGroupCount, &in_.EquipLineCount, &in_.HourlyGroupCount,
                             &in_.HourlyLineCount, &in_.SalariedGroupCount, &in_.SalariedLineCount})
    c->fill(0);

  // The run counts right after readModel left the cursors on the first section.
  if (!std::exchange(atFirstSection_, false)) moveToFirstSection();
  in_.FirstSectionType = readSectionType();
  const int modelId = data_->MMT.isEmpty() ? 0 : integer(data_->MMT, db::MineModel::MMID);
  const auto take = [&](const TModelReads::Counts& c) {
    in_.EquipGroupCount = c.EquipGroup;
    in_.EquipLineCount = c.EquipLine;
    in_.HourlyGroupCount = c.HourlyGroup;
    in_.HourlyLineCount = c.HourlyLine;
    in_.SalariedGroupCount = c.SalariedGroup;
    in_.SalariedLineCount = c.SalariedLine;
  };
  if (modelReads_ && !data_->MMT.isEmpty()) {
    if (const auto* kept = modelReads_->counts(*data_, modelId)) {
      take(*kept);
      // Where the walk leaves the cursor: a one-section model reads the section it ends on; a
      // model of several sections goes back to its first before it reads any. A model with one
      // row of sections stands on it already, and goes back to its start with the area's rows.
      if (!mm.isEmpty() && (mm.recordCount() > 1 || !areaValuesPushed_) &&
          sectionClassOf(in_.FirstSectionType) == 0)
        mm.last();
      return;
    }
  }

  // A one-section model keeps its first section and loses at most its last two.
  bool removed = false;
  if (sectionClassOf(in_.FirstSectionType) == 0) {
    for (int k = 0; k < 2; ++k) {
      if (mm.recordCount() > 1) {
        mm.last();
        mm.remove();
        removed = true;
      }
    }
  }

  const auto countLines = [](Dataset& groups, Dataset& members, std::int32_t& groupCount,
                             std::int32_t& lineCount) {
    groupCount = groups.recordCount();
    lineCount = 0;
    for (groups.first(); !groups.isEmpty() && !groups.eof(); groups.next())
      lineCount += members.recordCount();
  };
  int i = 0;
  for (mm.first(); !mm.isEmpty() && !mm.eof(); mm.next(), ++i) {
    if (i >= kSectionCount) continue;  // walked, not counted
    countLines(data_->EquipGLOT, data_->EquipLOT, in_.EquipGroupCount[i], in_.EquipLineCount[i]);
    countLines(data_->SEmLOT, data_->SEmLOGrpT, in_.SalariedGroupCount[i],
               in_.SalariedLineCount[i]);
    countLines(data_->PEmLOT, data_->PEmLOGrpT, in_.HourlyGroupCount[i], in_.HourlyLineCount[i]);
  }
  // A walk that removed sections would remove more next time: it is not kept.
  if (modelReads_ && !removed && !data_->MMT.isEmpty())
    modelReads_->keepCounts(*data_, modelId,
                            {in_.EquipGroupCount, in_.EquipLineCount, in_.HourlyGroupCount,
                             in_.HourlyLineCount, in_.SalariedGroupCount, in_.SalariedLineCount});
}

// --- counts kept across a batch run -------------------------------------------------------------

namespace {

// tablesChanges takes the tables' names in lower case.
std::vector<std::string> lowered(std::initializer_list<QString> tables) {
  std::vector<std::string> names;
  for (const QString& t : tables) names.push_back(t.toLower().toStdString());
  return names;
}

}  // namespace

TModelReads::Stamp TModelReads::stampOf(TQuarnelDataForm& data,
                                        const std::vector<std::string>& tables) {
  SqlConnection& conn = data.database().connection();
  return {conn.serial(), conn.tablesChanges(tables), conn.dataVersion()};
}

TModelReads::Stamp TModelReads::modelRowsStamp(TQuarnelDataForm& data) {
  // The model's sections, groups and lines, and the lists their lookups read.
  static const std::vector<std::string> kRead = lowered(
      {db::MineDataMM::table, db::EquipGLO::table, db::EquipmentLO::table, db::SEmployLO::table,
       db::SEmployLOGrp::table, db::PEmployLO::table, db::PEmployLOGrp::table,
       db::ProductionEmp::table, db::Wages::table, db::SalariedEmp::table, db::Equipment::table,
       db::EquipType::table, db::EquipUse::table, db::CalculatedCCI::table});
  return stampOf(data, kRead);
}

TModelReads::Stamp TModelReads::sectionsStamp(TQuarnelDataForm& data) {
  // The sections and their assumptions.
  static const std::vector<std::string> kRead =
      lowered({db::MineData::table, db::MineDataMM::table});
  return stampOf(data, kRead);
}

TModelReads::Stamp TModelReads::costsStamp(TQuarnelDataForm& data) {
  // The assumptions and the cost indexes.
  static const std::vector<std::string> kRead =
      lowered({db::CalculatedCCI::table, db::MineData::table});
  return stampOf(data, kRead);
}

const TModelReads::Counts* TModelReads::counts(TQuarnelDataForm& data, int modelId) {
  const auto found = counts_.find(modelId);
  if (found == counts_.end()) return nullptr;
  if (!(found->second.first == modelRowsStamp(data))) {
    counts_.erase(found);
    return nullptr;
  }
  return &found->second.second;
}

void TModelReads::keepCounts(TQuarnelDataForm& data, int modelId, const Counts& counts) {
  counts_[modelId] = {modelRowsStamp(data), counts};
}

bool TModelReads::sectionsShared(TQuarnelDataForm& data, int modelId, double coalDensity,
                                 double partingDensity) {
  const auto found = shared_.find(modelId);
  if (found == shared_.end()) return false;
  const SharedKept& k = found->second;
  if (k.stamp == sectionsStamp(data) &&
      std::bit_cast<quint64>(k.coalDensity) == std::bit_cast<quint64>(coalDensity) &&
      std::bit_cast<quint64>(k.partingDensity) == std::bit_cast<quint64>(partingDensity))
    return true;
  shared_.erase(found);
  return false;
}

bool TModelReads::costsIndexed(TQuarnelDataForm& data, int assumptionsId) {
  const auto found = costs_.find(assumptionsId);
  return found != costs_.end() && found->second == costsStamp(data);
}

void TModelReads::keepCostsIndexed(TQuarnelDataForm& data, int assumptionsId) {
  costs_[assumptionsId] = costsStamp(data);
}

void TModelReads::keepSectionsShared(TQuarnelDataForm& data, int modelId, double coalDensity,
                                     double partingDensity) {
  shared_[modelId] = {sectionsStamp(data), coalDensity, partingDensity};
}

const TModelReads::Crews* TModelReads::crews(TQuarnelDataForm& data, int sectionId, double dwyp,
                                             double dwya) {
  const auto found = crews_.find(sectionId);
  if (found == crews_.end()) return nullptr;
  const CrewsKept& k = found->second;
  // The days compared bit for bit: the equipment's figures were computed from them.
  if (!(k.stamp == modelRowsStamp(data)) ||
      std::bit_cast<quint64>(k.dwyp) != std::bit_cast<quint64>(dwyp) ||
      std::bit_cast<quint64>(k.dwya) != std::bit_cast<quint64>(dwya)) {
    crews_.erase(found);
    return nullptr;
  }
  return &k.crews;
}

void TModelReads::keepCrews(TQuarnelDataForm& data, int sectionId, double dwyp, double dwya,
                            Crews crews) {
  crews_[sectionId] = {modelRowsStamp(data), dwyp, dwya, std::move(crews)};
}

void TModelReads::startRun() {
  if (keepBetweenRuns_)
    owed_.reset();
  else
    clear();
  running_ = true;
}

void TModelReads::endRun() {
  if (const std::optional<Owed> owed = takeReturn()) returnNow(*owed);
  if (!keepBetweenRuns_) clear();
  running_ = false;
}

void TModelReads::oweReturn(TQuarnelDataForm& data, const AreaRows& rows,
                            const QString& modelName) {
  owed_ = Owed{&data, rows, modelName};
}

std::optional<TModelReads::Owed> TModelReads::takeReturn() {
  const std::optional<Owed> owed = std::exchange(owed_, std::nullopt);
  if (!owed) return std::nullopt;
  // Moving to another model moved every cursor beneath it: the return would be undone.
  const Dataset& mmt = owed->data->MMT;
  if (!mmt.active() || mmt.isEmpty() || integer(mmt, db::MineModel::MMID) != owed->rows.model)
    return std::nullopt;
  return owed;
}

void TModelReads::returnNow(const Owed& owed) {
  const auto problem = [&](const QString& text) {
    calcErrors().add(owed.modelName + QStringLiteral(": ") + kNotPutBack + text);
  };
  try {
    if (!returnToAreaRows(*owed.data, owed.rows))
      problem(QStringLiteral(": its row was not found."));
  } catch (const std::exception& e) {
    problem(QStringLiteral(": ") + errorText(e));
  } catch (...) {
  }
}

void TModelReads::clear() {
  owed_.reset();
  counts_.clear();
  crews_.clear();
  shared_.clear();
  costs_.clear();
}

// The current section, in the order the data modules' rules expect: its cost-indexed
// columns rewritten (each post runs the assumption rules), its assumptions read, its stripping
// ratio written back, the rest of its assumptions read, then its salaried crews, hourly crews
// and equipment walked, and for the first section the calculator's tables read when its costs
// apply.
void TMineModelCalculation::readSection(int s) {
  if (!data_) return;
  Dataset& md = data_->MineDataTT;
  if (static_cast<int>(in_.Sections.size()) <= s) in_.Sections.resize(static_cast<size_t>(s) + 1);
  TMineSectionInputs& section = in_.Sections[static_cast<size_t>(s)];
  section = TMineSectionInputs{};

  // Cost-indexed columns found current before stay so while their rows and the indexes do.
  const int assumptionsId = md.isEmpty() ? 0 : integer(md, db::MineData::MineDataID);
  const bool keepsCosts = modelReads_ && !md.isEmpty() && md.state() == DatasetState::Browse;
  if (!(keepsCosts && modelReads_->costsIndexed(*data_, assumptionsId))) {
    UpdateCISCosts(*data_);
    if (keepsCosts) modelReads_->keepCostsIndexed(*data_, assumptionsId);
  }
  section.MineTypeID = readSectionType();
  sectionType_ = section.MineTypeID;

  auto& a = section.Assumptions;
  for (const auto& [row, field] : kFieldsBeforeStripRatio) a[row] = num(md, field);
  if (areaValuesInMemory_) useAreaValuesRead(section);
  if (MineType::Overburden.contains(section.MineTypeID) && !md.isEmpty()) {
    const double ratio =
        UpdateStripRatio(a[SI::StripRatio], a[SI::PSpreadShift], a[SI::OSpreadShift]);
    editRow(md, [&] { setNum(md, db::MineData::StripRatio, ratio); });
  }
  for (const auto& [row, field] : kFieldsAfterStripRatio) a[row] = num(md, field);
  section.CISPrepPlantCost = num(md, db::MineData::CISPrepPlantCost);
  section.PrepPlantID = integer(md, db::MineData::PrepPlantID);
  section.AllowUserPrepPlantCost = flag(md, db::MineData::AllowUserPrepPlantCost);
  section.UsePrepPlant = flag(md, db::MineData::UsePrepPlant);
  const AppState& app = appState();
  in_.PrepPlantCalculator = app.prepPlantCalculatorEnabled && app.allowPrepPlantCosts;
  in_.DefaultPrepPlantCostText = app.defaultPrepPlantCostText;

  const int sectionId =
      data_->MineDataMMT.isEmpty() ? 0 : integer(data_->MineDataMMT, db::MineDataMM::MineDataMMID);
  const double dwyp = a[SI::DWYP], dwya = a[SI::DWYA];
  if (const TModelReads::Crews* kept = modelReads_ && !data_->MineDataMMT.isEmpty()
                                           ? modelReads_->crews(*data_, sectionId, dwyp, dwya)
                                           : nullptr) {
    section.SalariedGroups = kept->SalariedGroups;
    section.HourlyGroups = kept->HourlyGroups;
    section.EquipmentGroups = kept->EquipmentGroups;
  } else {
    openMemberQueries();
    readCrews(section);
    if (modelReads_ && !data_->MineDataMMT.isEmpty())
      modelReads_->keepCrews(
          *data_, sectionId, dwyp, dwya,
          {section.SalariedGroups, section.HourlyGroups, section.EquipmentGroups});
  }

  if (s == 0 && usesCalculatorCost(section)) readPrepPlantFigures(section.PrepPlantID);
}

// The section's salaried crews, hourly crews and equipment, in that order. The equipment's
// calculated figures read the section's days a year from its assumptions row.
void TMineModelCalculation::readCrews(TMineSectionInputs& section) {
  Dataset& salariedGroups = data_->SEmLOT;
  Dataset& salariedMembers = data_->SEmLOGrpQ;
  for (salariedGroups.first(); !salariedGroups.isEmpty() && !salariedGroups.eof();
       salariedGroups.next()) {
    TSalariedGroupInput& g = section.SalariedGroups.emplace_back();
    g.Name = cut(salariedGroups, db::SEmployLO::SEmployLOName, 60);
    g.Overhead = flag(salariedGroups, db::SEmployLO::OverHeadGrp);
    for (salariedMembers.first(); !salariedMembers.isEmpty() && !salariedMembers.eof();
         salariedMembers.next()) {
      TSalariedMemberInput& m = g.Members.emplace_back();
      const Dataset& d = salariedMembers;
      m.Line.EmployeeName = cut(d, db::SEmployLOGrp::SEmployeeName, 35);
      m.Line.Shift1 = integer(d, db::SEmployLOGrp::Shift1);
      m.Line.Shift2 = integer(d, db::SEmployLOGrp::Shift2);
      m.Line.Shift3 = integer(d, db::SEmployLOGrp::Shift3);
      m.Line.Shift4 = integer(d, db::SEmployLOGrp::Shift4);
      m.Line.Rate = num(d, db::SEmployLOGrp::Rate);
      m.Line.TSalaryYear = num(d, db::SEmployLOGrp::TSalaryYear);
      m.SHoursWorked = num(d, db::SEmployLOGrp::SHoursWorked);
      m.AutoRental = flag(d, db::SEmployLOGrp::AutoRental);
    }
  }

  Dataset& hourlyGroups = data_->PEmLOT;
  Dataset& hourlyMembers = data_->PEmLOGrpQ;
  for (hourlyGroups.first(); !hourlyGroups.isEmpty() && !hourlyGroups.eof(); hourlyGroups.next()) {
    THourlyGroupInput& g = section.HourlyGroups.emplace_back();
    g.Name = cut(hourlyGroups, db::PEmployLO::PEmployLOName, 60);
    g.Production = flag(hourlyGroups, db::PEmployLO::ProductionEmployee);
    for (hourlyMembers.first(); !hourlyMembers.isEmpty() && !hourlyMembers.eof();
         hourlyMembers.next()) {
      THourlyMemberInput& m = g.Members.emplace_back();
      const Dataset& d = hourlyMembers;
      THourlyLine& b = m.Line;
      b.EmployeeName = cut(d, db::PEmployLOGrp::PEmployeeName, 35);
      b.Shift1 = integer(d, db::PEmployLOGrp::Shift1);
      b.Shift2 = integer(d, db::PEmployLOGrp::Shift2);
      b.Shift3 = integer(d, db::PEmployLOGrp::Shift3);
      b.Shift4 = integer(d, db::PEmployLOGrp::Shift4);
      b.HoursPerShift = num(d, db::PEmployLOGrp::HoursPerShift);
      b.PayrollDay = num(d, db::PEmployLOGrp::PayrollDay);
      // A grade that is no whole number shows as -1.
      bool gradeOk = false;
      const int gradeCode = isNull(d, db::PEmployLOGrp::GradeCode)
                                ? 0
                                : text(d, db::PEmployLOGrp::GradeCode).trimmed().toInt(&gradeOk);
      b.GradeCode = gradeOk ? gradeCode : -1;
      b.Rate = num(d, db::PEmployLOGrp::Rate);
      b.AdShift1 = num(d, db::PEmployLOGrp::AdShift1);
      b.AdShift2 = num(d, db::PEmployLOGrp::AdShift2);
      b.AdShift3 = num(d, db::PEmployLOGrp::AdShift3);
      b.AdShift4 = num(d, db::PEmployLOGrp::AdShift4);
      m.Mechanic = flag(d, db::PEmployLOGrp::Mechanic);
      m.HoursWorked = num(d, db::PEmployLOGrp::HoursWorked);
    }
  }

  Dataset& equipmentGroups = data_->EquipGLOT;
  Dataset& equipment = data_->EquipLOQ;
  for (equipmentGroups.first(); !equipmentGroups.isEmpty() && !equipmentGroups.eof();
       equipmentGroups.next()) {
    TEquipmentGroupInput& g = section.EquipmentGroups.emplace_back();
    g.Name = cut(equipmentGroups, db::EquipGLO::EquipGrpName, 60);
    for (equipment.first(); !equipment.isEmpty() && !equipment.eof(); equipment.next()) {
      TEquipmentLineInput& line = g.Lines.emplace_back();
      const Dataset& d = equipment;
      TEquipmentOperatingLine& op = line.Operating;
      op.EquipmentName = cut(d, db::EquipmentLO::EquipName, 35);
      op.Shift1 = roundHalfEvenInt32(num(d, db::EquipmentLO::Shift1));
      op.Shift2 = roundHalfEvenInt32(num(d, db::EquipmentLO::Shift2));
      op.Shift3 = roundHalfEvenInt32(num(d, db::EquipmentLO::Shift3));
      op.Shfit4 = roundHalfEvenInt32(num(d, db::EquipmentLO::Shfit4));
      op.HoursPerShift = roundHalfEvenInt32(num(d, db::EquipmentLO::HoursPerShift));
      op.TRMDay = num(d, db::EquipmentLO::TRMDay);
      op.TFLDay = num(d, db::EquipmentLO::TFLDay);
      op.TDepDay = num(d, db::EquipmentLO::TDepDay);
      op.RMHr = num(d, db::EquipmentLO::RMHr);
      op.FLHr = num(d, db::EquipmentLO::FLHr);
      op.HrDeprec = num(d, db::EquipmentLO::HrDeprec);
      TEquipmentCapitalLine& cl = line.Capital;
      cl.EquipmentName = op.EquipmentName;
      cl.NumUnits = roundHalfEvenInt32(num(d, db::EquipmentLO::NumUnits));
      cl.TotalHrsDay = roundHalfEvenInt32(num(d, db::EquipmentLO::TotalHrsDay));
      cl.UnitCost = num(d, db::EquipmentLO::UnitCost);
      cl.DepTermCal = num(d, db::EquipmentLO::DepTermCal);
      cl.HrDeprec = op.HrDeprec;
      cl.AStrLineDep = num(d, db::EquipmentLO::AStrLineDep);
      cl.TotalEquipCost = num(d, db::EquipmentLO::TotalEquipCost);
      cl.DevelAmort = num(d, db::EquipmentLO::DevelAmort);
      cl.UseLife = num(d, db::EquipmentLO::UseLife);
      line.PropType = text(d, db::EquipmentLO::PropType).trimmed();
    }
  }
}

void TMineModelCalculation::readPrepPlantFigures(std::int32_t plantId) {
  Dataset& plant = data_->PrepPlantModelT;
  Dataset& investment = data_->PrepPlantInvestmentT;
  TPrepPlantFigures& f = in_.PrepPlant;
  f = TPrepPlantFigures{};
  if (!plant.active()) plant.open();
  if (!investment.active()) investment.open();
  if (!plant.locate(db::PrepPlantModel::PrepPlantID, {plantId})) return;
  f.Found = true;
  f.SurfaceFacilitiesPpi =
      CalculatedPpiOfCategory(*data_, CostCategory::SurfaceFacilities).value_or(0);
  if (investment.isEmpty()) return;
  const std::pair<double TPrepPlantFigures::*, QString> fields[] = {
      {&TPrepPlantFigures::IIPE, db::PrepPlantInvestment::IIPE},
      {&TPrepPlantFigures::CMP, db::PrepPlantInvestment::CMP},
      {&TPrepPlantFigures::HCCPTons, db::PrepPlantInvestment::HCCPTons},
      {&TPrepPlantFigures::DOH, db::PrepPlantInvestment::DOH},
      {&TPrepPlantFigures::AOD, db::PrepPlantInvestment::AOD},
      {&TPrepPlantFigures::EIPPI, db::PrepPlantInvestment::EIPPI},
      {&TPrepPlantFigures::ALE, db::PrepPlantInvestment::ALE},
      {&TPrepPlantFigures::AIRBM, db::PrepPlantInvestment::AIRBM},
      {&TPrepPlantFigures::SPMOE, db::PrepPlantInvestment::SPMOE},
      {&TPrepPlantFigures::HOandMC, db::PrepPlantInvestment::HOandMC}};
  for (const auto& [member, field] : fields) f.*member = num(investment, field);
}

}  // namespace quarnel
