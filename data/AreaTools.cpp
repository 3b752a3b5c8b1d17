/*
 * Bulk edits and deletes over the area rows a dataset shows, plus a direct SQL purge of rows with
 * a null or negative parent key. The row walkers post or cancel a pending edit first, then step
 * from the first row, with a ControlsOff held on the dataset for the whole walk.
 */
#include "data/AreaTools.h"

#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

// Walks the rows the dataset shows from the first; a step that leaves the row's place in
// the view still moves on.
template <class Visit>
int forEachArea(Dataset& areas, Visit&& visit) {
  // A pending edit is posted before first() moves the cursor.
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
  // The rows the filters "not SeamID >= 0" and "not ProjectID >= 0" show: a key that is null
  // or negative. Asked of SQLite directly, so a big database is not read whole to find none.
  Transaction tx(db);
  SqlConnection& c = db.connection();
  // Areas go first, then seams; areas under a seam deleted here keep their positive SeamID and
  // stay.
  const int deleted =
      c.execute(QStringLiteral("DELETE FROM Area WHERE SeamID IS NULL OR SeamID < 0")) +
      c.execute(QStringLiteral("DELETE FROM Seam WHERE ProjectID IS NULL OR ProjectID < 0"));
  tx.commit();
  return deleted;
}

QString BuildAreaName(const QString& model, const QString& tax, const QString& haul,
                      AreaNameParts use, AreaNameOrder order) {
  // An unused part is empty but its hyphens stay: model "M1" and haul "H2" without tax, in
  // ModelTaxHaul order, give "M1--H2", and no part at all gives "--".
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
  // Longer joins are cut to the first 35 characters.
  return joined.left(kAreaNameLength);
}

int CreateAreaNames(Dataset& areas, AreaNameParts use, AreaNameOrder order) {
  return forEachArea(areas, [&] {
    const QString name =
        BuildAreaName(text(areas, db::Area::ModelName), text(areas, db::Area::TaxName),
                      text(areas, db::Area::HaulName), use, order);
    areas.edit();
    setText(areas, db::Area::AreaName, name);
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
  // The pending edit is cancelled here, not posted.
  if (editing(areas)) areas.cancel();
  ControlsOff quiet(areas);
  int deleted = 0;
  areas.first();
  while (!areas.isEmpty()) {
    const int before = areas.recordCount();
    areas.remove();
    // Stops when a deletion did not lower the count, which would otherwise loop forever.
    if (areas.recordCount() >= before) break;
    ++deleted;
  }
  return deleted;
}

std::vector<std::pair<int, QString>> UsedMineModels(Dataset& areasByModel, TQuarnelDataForm& m) {
  std::vector<std::pair<int, QString>> used;
  // Only repeats on consecutive rows are skipped, so each model appears once only because the rows
  // are sorted by MMID.
  int previous = -999;
  ControlsOff quiet(areasByModel);
  for (areasByModel.first(); !areasByModel.eof(); areasByModel.next()) {
    if (isNull(areasByModel, db::Area::MMID)) continue;
    const int mmid = integer(areasByModel, db::Area::MMID);
    // A key that is not found leaves previous unchanged, so the next row with that key is looked
    // up again.
    if (mmid == previous || !m.FindMineModel(mmid)) continue;
    used.emplace_back(mmid, text(m.MMT, db::MineModel::ModelName));
    previous = mmid;
  }
  return used;
}

int ChangeAreasMineModel(Dataset& areas, int oldModel, int newModel) {
  if (oldModel == newModel) return 0;
  if (editing(areas)) areas.post();
  ControlsOff quiet(areas);
  // CursorRestore is given Position and CancelEdit for the whole run.
  CursorRestore keep(areas, CursorRestore::Position | CursorRestore::CancelEdit);
  QVariantList keys;
  areas.forEachRow([&] {
    if (!isNull(areas, db::Area::MMID) && integer(areas, db::Area::MMID) == oldModel)
      keys << integer(areas, db::Area::AreaID);
  });
  int changed = 0;
  for (const QVariant& key : keys) {
    // A key the dataset no longer finds is skipped and not counted.
    if (!areas.locate(db::Area::AreaID, {key})) continue;
    areas.edit();
    setInteger(areas, db::Area::MMID, newModel);
    areas.post();
    ++changed;
  }
  return changed;
}

}  // namespace quarnel
