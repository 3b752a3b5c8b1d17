#include "data/AreaTools.h"

#include "data/QuarnelDataForm.h"
#include "platform/CursorGuards.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"

namespace quarnel {

namespace {

// Deletes every row a spare cursor on the table shows through the filter.
int purge(Database& db, const QString& table, const QString& filter) {
  Table spare(QStringLiteral("Purge") + table, &db, table);
  spare.setFilter(filter);
  spare.setFiltered(true);
  spare.open();
  int deleted = 0;
  while (!spare.isEmpty()) {
    const int before = spare.recordCount();
    spare.first();
    spare.remove();
    if (spare.recordCount() >= before) break;
    ++deleted;
  }
  spare.close();
  return deleted;
}

// Walks the rows the dataset shows from the first; a step that leaves the row's place in
// the view still moves on.
template <class Visit>
int forEachArea(Dataset& areas, Visit&& visit) {
  if (editing(areas)) areas.post();
  ControlsOff quiet(areas);
  int done = 0;
  for (areas.first(); !areas.eof(); areas.next()) {
    visit();
    ++done;
  }
  return done;
}

}  // namespace

int PurgeOrphanRows(Database& db) {
  return purge(db, QStringLiteral("Area"), QStringLiteral("not SeamID >= 0")) +
         purge(db, QStringLiteral("Seam"), QStringLiteral("not ProjectID >= 0"));
}

QString BuildAreaName(const QString& model, const QString& tax, const QString& haul,
                      AreaNameParts use, AreaNameOrder order) {
  const QString m = use.model ? model : QString();
  const QString t = use.tax ? tax : QString();
  const QString h = use.haul ? haul : QString();
  QString joined;
  const QChar dash = u'-';
  switch (order) {
    case AreaNameOrder::ModelTaxHaul: joined = m + dash + t + dash + h; break;
    case AreaNameOrder::ModelHaulTax: joined = m + dash + h + dash + t; break;
    case AreaNameOrder::TaxHaulModel: joined = t + dash + h + dash + m; break;
    case AreaNameOrder::TaxModelHaul: joined = t + dash + m + dash + h; break;
    case AreaNameOrder::HaulModelTax: joined = h + dash + m + dash + t; break;
    case AreaNameOrder::HaulTaxModel: joined = h + dash + t + dash + m; break;
  }
  return joined.left(kAreaNameLength);
}

int CreateAreaNames(Dataset& areas, AreaNameParts use, AreaNameOrder order) {
  return forEachArea(areas, [&] {
    const QString name = BuildAreaName(text(areas, "ModelName"), text(areas, "TaxName"),
                                       text(areas, "HaulName"), use, order);
    areas.edit();
    setText(areas, "AreaName", name);
    areas.post();
  });
}

int CopyQualityToAreas(Dataset& areas, const std::array<double, 10>& values) {
  return forEachArea(areas, [&] {
    areas.edit();
    for (size_t i = 0; i < values.size(); ++i) setNum(areas, kAreaQualityFields[i], values[i]);
    areas.post();
  });
}

int DeleteAllAreas(Dataset& areas) {
  if (editing(areas)) areas.cancel();
  ControlsOff quiet(areas);
  int deleted = 0;
  areas.first();
  while (!areas.isEmpty()) {
    const int before = areas.recordCount();
    areas.remove();
    if (areas.recordCount() >= before) break;
    ++deleted;
  }
  return deleted;
}

std::vector<std::pair<int, QString>> UsedMineModels(Dataset& areasByModel, TQuarnelDataForm& m) {
  std::vector<std::pair<int, QString>> used;
  int previous = -999;
  ControlsOff quiet(areasByModel);
  for (areasByModel.first(); !areasByModel.eof(); areasByModel.next()) {
    if (isNull(areasByModel, "MMID")) continue;
    const int mmid = integer(areasByModel, "MMID");
    if (mmid == previous || !m.FindMineModel(mmid)) continue;
    used.emplace_back(mmid, text(m.MMT, "ModelName"));
    previous = mmid;
  }
  return used;
}

int ChangeAreasMineModel(Dataset& areas, int oldModel, int newModel) {
  if (oldModel == newModel) return 0;
  if (editing(areas)) areas.post();
  ControlsOff quiet(areas);
  CursorRestore keep(areas, CursorRestore::Position | CursorRestore::CancelEdit);
  QVariantList keys;
  areas.forEachRow([&] {
    if (!isNull(areas, "MMID") && integer(areas, "MMID") == oldModel)
      keys << integer(areas, "AreaID");
  });
  int changed = 0;
  for (const QVariant& key : keys) {
    if (!areas.locate(QStringLiteral("AreaID"), {key})) continue;
    areas.edit();
    setInteger(areas, "MMID", newModel);
    areas.post();
    ++changed;
  }
  return changed;
}

}  // namespace quarnel
