#pragma once
// The project window's tools that act on every area of the current seam at once, and the
// clean-up of rows left without a parent. Each works on the dataset it is given (the project
// data module's AreaT), so the rules of its events hold; headless.
#include <QString>
#include <QVariantList>
#include <array>
#include <utility>
#include <vector>

#include "data/SchemaNames.h"

namespace quarnel {

class Database;
class Dataset;
class TQuarnelDataForm;

// Deletes, without asking, the areas without a seam and the seams without a project (a key
// that is null or negative), in one transaction. Returns the rows deleted.
int PurgeOrphanRows(Database& db);

// Area names: which lookup names to use and in which order.
enum class AreaNameOrder {
  ModelTaxHaul = 0,
  ModelHaulTax,
  TaxHaulModel,
  TaxModelHaul,
  HaulModelTax,
  HaulTaxModel
};
struct AreaNameParts {
  bool model = false, tax = false, haul = false;
};
inline constexpr int kAreaNameLength = 35;
// The three parts joined by hyphens in the order, an unused part empty; at most 35 characters.
QString BuildAreaName(const QString& model, const QString& tax, const QString& haul,
                      AreaNameParts use, AreaNameOrder order);
// Names every area from its ModelName, TaxName and HaulName. Returns the areas named.
int CreateAreaNames(Dataset& areas, AreaNameParts use, AreaNameOrder order);

// The ten quality fields the seam-quality dialog writes, in the dialog's order.
inline const std::array<QString, 10> kAreaQualityFields = {
    db::Area::Sulfur,  db::Area::SulfurPartings, db::Area::SulfurDilution,
    db::Area::Ash,     db::Area::AshPartings,    db::Area::AshDilution,
    db::Area::BTU,     db::Area::BTUPartings,    db::Area::BTUDilution,
    db::Area::Moisture};
// Writes the values into every area. Returns the areas written.
int CopyQualityToAreas(Dataset& areas, const std::array<double, 10>& values);

// Deletes every area the dataset shows, from the first; an error ends the run (rows deleted
// before it stay deleted) and so does a deletion that removed nothing. Returns the rows deleted.
int DeleteAllAreas(Dataset& areas);

// The mine models the areas use, in the order of the dataset (Area1Q: by MMID), each once:
// (MMID, ModelName). A key that MMT does not find (missing, or hidden by its filter) is left
// out; MMT stays on the last model found.
std::vector<std::pair<int, QString>> UsedMineModels(Dataset& areasByModel, TQuarnelDataForm& m);

// Gives every area that uses oldModel the model newModel. The keys are collected first, so
// posting a row that leaves a filter skips no other; nothing is done when the two are the same
// model. An error ends the run; the areas changed before it keep the new model. Returns the
// areas changed.
int ChangeAreasMineModel(Dataset& areas, int oldModel, int newModel);

}  // namespace quarnel
