/*
 * Edits the import schemas and quality schemas held in the project data form. It creates named
 * schemas, adds field lines, advanced rules and record relationships, renames an import schema,
 * and checks area filters. Each creating, adding or renaming action first posts pending edits of
 * its group of datasets, then appends through those datasets. Creation and renaming run inside a
 * Transaction that is committed only at the end, and name clashes are found by counting rows that
 * carry the name. Refusals are shown through prompts() and reported to the caller as false.
 */
#include "exchange/core/ImportSchemas.h"

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "exchange/core/ImportSchemaLine.h"
#include "exchange/core/ImportSupport.h"
#include "exchange/core/ImportTexts.h"
#include "platform/Database.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel {

using importsupport::text;

namespace {

void postIfEditing(Dataset& ds) {
  // Datasets that editing() reports as not editing are left untouched.
  if (editing(ds)) ds.post();
}

// A value longer than its field would be stored cut, and then no longer name what it named.
bool fits(Field& field, const QString& value, const QString& what) {
  // A size of 0 or less means no limit. For a 10-character field, a 12-character value shows the
  // error and returns false before any row is appended.
  if (field.size() <= 0 || value.size() <= field.size()) return true;
  prompts().error(QStringLiteral("The %1 is longer than %2 characters and cannot be stored:\r%3")
                      .arg(what)
                      .arg(field.size())
                      .arg(value));
  return false;
}

// Stores the row the dataset is inserting with a name; a name already used is refused. The
// caller's transaction takes back whatever else it stored.
bool postNamed(Dataset& ds, FieldName nameField, const QString& name) {
  try {
    ds[nameField].setAsString(name);
    ds.post();
    return true;
  } catch (const DatasetError& e) {
    // The count uses what the field holds after setAsString, which is the value the failed post
    // tried to store.
    const QString stored = ds[nameField].asString();
    // Cancelling drops the half-made row before the count and the prompt.
    ds.cancel();
    const bool used = ds.database()
                          ->connection()
                          .scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                                      .arg(quoteIdent(nameField.table()), quoteIdent(nameField)),
                                  {stored})
                          .toInt() > 0;
    // Any other failure shows the dataset's own message; in both cases false is returned and
    // nothing is committed here.
    prompts().error(used ? text(kSchemaNameUsed) : e.message());
    return false;
  }
}

// Starting from the default means a dialog confirmed without changes also gives the default.
QString askName() {
  QString name = text(kDefaultSchemaName);
  // A cancelled question keeps the default.
  if (!prompts().input(text(kInputSchemaCaption), text(kInputSchemaLabel), &name))
    name = text(kDefaultSchemaName);
  return name;
}

}  // namespace

// --- import schemas ----------------------------------------------------------------------------

void PostSchemaEdits(TProjectDataForm& pd) {
  // All four schema datasets are posted, so the action that follows starts from stored rows.
  for (Dataset* ds :
       {static_cast<Dataset*>(&pd.SchemasT), static_cast<Dataset*>(&pd.SchemaAdvancedT),
        static_cast<Dataset*>(&pd.SchemaLineT), static_cast<Dataset*>(&pd.SchemaAdLayoutT)})
    postIfEditing(*ds);
}

bool CreateImportSchema(TProjectDataForm& pd) {
  PostSchemaEdits(pd);
  // The Transaction covers the schema row and its three items; a refused name returns before
  // commit.
  Transaction tr(*pd.SchemasT.database());
  pd.SchemasT.append();
  // askName never gives up, so a cancelled question still creates the schema under the default
  // name.
  if (!postNamed(pd.SchemasT, db::Schemas::SchemaName, askName())) return false;
  // The items take the new schema's name through the master link.
  for (const char* kind : {"Mine Model", "Tax Table", "Haul Cost"}) {
    // One item is added per kind; AddAdvancedRule later picks its source table from the item's
    // trimmed type text.
    pd.SchemaAdvancedT.append();
    pd.SchemaAdvancedT[db::SchemaAdvanced::AdvnacedType].setAsString(text(kind));
    pd.SchemaAdvancedT.post();
  }
  tr.commit();
  return true;
}

bool AddImportSchemaLine(TProjectDataForm& pd, int index, const QString& sourceColumn) {
  PostSchemaEdits(pd);
  if (pd.SchemasT.isEmpty()) {
    prompts().error(text(kCreateSchemaBeforeItems));
    return false;
  }
  const QString caption = importCaption(IndexMap::AreaSeam, index);
  // An index outside the area/seam map or an empty column returns false without any message.
  if (caption.isEmpty() || sourceColumn.isEmpty()) return false;
  const QString line = buildSchemaLine(caption, sourceColumn, index);
  // Areas -- "Area Acres" = [ACRES]{1} is 29 characters plus the column, so for index 1 the column
  // may have at most 46 characters.
  if (line.size() > kSchemaLineWidth) {
    prompts().error(text(kSchemaLineTooLong) + line);
    return false;
  }
  pd.SchemaLineT.append();
  pd.SchemaLineT[db::SchemaLine::SchemaLine].setAsString(line);
  pd.SchemaLineT.post();
  return true;
}

bool AddAdvancedRule(TProjectDataForm& pd, TQuarnelDataForm& mineData, const QString& sourceColumn,
                     const QString& value) {
  PostSchemaEdits(pd);
  if (pd.SchemasT.isEmpty()) {
    prompts().error(text(kCreateSchemaBeforeAdvanced));
    return false;
  }
  Dataset* source = nullptr;
  QString nameField, keyField;
  // The rule belongs to the currently selected advanced item; the item's trimmed type chooses the
  // mine data table whose current row names the rule.
  if (!pd.SchemaAdvancedT.isEmpty()) {
    const QString kind = pd.SchemaAdvancedT[db::SchemaAdvanced::AdvnacedType].asString().trimmed();
    if (kind == QLatin1String("Mine Model")) {
      source = &mineData.MMT;
      nameField = db::MineModel::ModelName;
      keyField = db::MineModel::MMID;
    } else if (kind == QLatin1String("Tax Table")) {
      source = &mineData.TaxesT;
      nameField = db::Taxes::TaxName;
      keyField = db::Taxes::TaxID;
    } else if (kind == QLatin1String("Haul Cost")) {
      source = &mineData.HaulCostT;
      nameField = db::HaulCost::HaulName;
      keyField = db::HaulCost::HaulID;
    }
  }
  if (!source) {
    prompts().error(text(kSelectAdvancedItem));
    return false;
  }
  Dataset& rules = pd.SchemaAdLayoutT;
  // The rules dataset is opened first so fits can read its field sizes.
  if (!rules.active()) rules.open();
  if (!fits(rules[db::SchemaAdLayout::DBFfieldName], sourceColumn, QStringLiteral("field name")) ||
      !fits(rules[db::SchemaAdLayout::DBFEqualsValue], value, QStringLiteral("value")))
    return false;
  // Without an open, non-empty source the rule is still stored, with only the column and the value
  // and no name or key.
  const bool found = source->active() && !source->isEmpty();
  rules.append();
  rules[db::SchemaAdLayout::DBFfieldName].setAsString(sourceColumn);
  rules[db::SchemaAdLayout::DBFEqualsValue].setAsString(value);
  if (found) {
    // The name and key come from the source's current record.
    rules[db::SchemaAdLayout::Name].setAsString((*source)[nameField].asString());
    rules[db::SchemaAdLayout::TypeID].setValue((*source)[keyField].value());
  }
  rules.post();
  return true;
}

bool RenameImportSchema(TProjectDataForm& pd) {
  PostSchemaEdits(pd);
  Table& schemas = pd.SchemasT;
  // An empty schema table, a cancelled question or an unchanged name returns false without a
  // message.
  if (schemas.isEmpty()) return false;
  Field& nameField = schemas[db::Schemas::SchemaName];
  const QString current = nameField.asString();
  QString name = current;
  if (!prompts().input(text(kEditSchemaCaption), text(kEditSchemaLabel), &name)) return false;
  // The name is cut to the field size before the comparison. With a size of 20, typing 25
  // characters keeps the first 20, and if those equal the current name nothing happens.
  if (nameField.size() > 0) name.truncate(nameField.size());
  if (name == current) return false;

  // Checked first: the lines and items must not move to a name the schema cannot take.
  SqlConnection& c = schemas.database()->connection();
  if (c.scalar(QStringLiteral("SELECT count(*) FROM Schemas WHERE SchemaName = ?"), {name})
          .toInt() > 0) {
    prompts().error(text(kSchemaNameUsed));
    return false;
  }
  try {
    Transaction tr(*schemas.database());
    // Lines and items are renamed by SQL first and the schema row last, all in one transaction. A
    // DatasetError from any step shows its message and returns before commit.
    c.execute(QStringLiteral("UPDATE SchemaAdvanced SET SchemaName = ? WHERE SchemaName = ?"),
              {name, current});
    c.execute(QStringLiteral("UPDATE SchemaLine SET SchemaName = ? WHERE SchemaName = ?"),
              {name, current});
    schemas.edit();
    nameField.setAsString(name);
    schemas.post();  // its lines and items follow the renamed row
    tr.commit();
  } catch (const DatasetError& e) {
    prompts().error(e.message());
    return false;
  }
  return true;
}

// --- quality schemas ---------------------------------------------------------------------------

void PostQualitySchemaEdits(TProjectDataForm& pd) {
  // The three quality schema datasets are posted, so the action that follows starts from stored
  // rows.
  for (Dataset* ds : {static_cast<Dataset*>(&pd.IQSchemaT), static_cast<Dataset*>(&pd.IQSchemaFRT),
                      static_cast<Dataset*>(&pd.IQSchemaRecRelT)})
    postIfEditing(*ds);
}

// A quality schema gets no items, unlike an import schema; only its named row is stored.
bool CreateQualitySchema(TProjectDataForm& pd) {
  PostQualitySchemaEdits(pd);
  Transaction tr(*pd.IQSchemaT.database());
  pd.IQSchemaT.append();
  if (!postNamed(pd.IQSchemaT, db::IQSchema::IQName, askName())) return false;
  tr.commit();
  return true;
}

bool AddQualityFieldRelationship(TProjectDataForm& pd, bool sourceOpen, int index,
                                 const QString& sourceColumn) {
  PostQualitySchemaEdits(pd);
  QString refusal;
  // The first failing condition wins, checked in the order: table open, schema, import field,
  // Quarnel field. Each message names the wizard step to return to.
  if (!sourceOpen)
    refusal = text(kOpenTableFirst) + QStringLiteral("\rReturn to step 1 to open an import table.");
  else if (pd.IQSchemaT.isEmpty())
    refusal = text(kNameSchemaFirst) + QStringLiteral("\rReturn to step 2 and name a new schema.");
  else if (sourceColumn.isEmpty())
    refusal =
        text(kSelectImportField) + QStringLiteral("\rReturn to step 3 and select an import field.");
  else if (importCaption(IndexMap::Quality, index).isEmpty())
    refusal = text(kSelectQuarnelField) +
              QStringLiteral("\rReturn to step 3 and select a Quarnel field.");
  if (!refusal.isEmpty()) {
    prompts().error(refusal);
    return false;
  }
  const QString line =
      buildSchemaLine(importCaption(IndexMap::Quality, index), sourceColumn, index);
  // The same width rule applies as for area lines; every quality caption starts with "Areas --"
  // because all quality fields belong to Area.
  if (line.size() > kSchemaLineWidth) {
    prompts().error(text(kSchemaLineTooLong) + line);
    return false;
  }
  pd.IQSchemaFRT.append();
  pd.IQSchemaFRT[db::IQSchemaFR::IQLine].setAsString(line);
  pd.IQSchemaFRT.post();
  return true;
}

bool AddRecordRelationship(TProjectDataForm& pd, bool sourceOpen, const QString& sourceColumn,
                           const QString& sourceValue, const QString& areaFilter) {
  PostQualitySchemaEdits(pd);
  QString refusal;
  // The schema is checked before the open table here, the reverse of AddQualityFieldRelationship.
  if (pd.IQSchemaT.isEmpty())
    refusal = text(kNameSchemaFirst) +
              QStringLiteral(
                  "\rReturn to step 2 of \"Create Field Relationships for a Schema\""
                  "\rand name a new schema.");
  else if (!sourceOpen)
    refusal =
        text(kOpenTableFirst) + QStringLiteral("\rReturn to step 2a to open an import table.");
  else if (sourceColumn.isEmpty())
    refusal = text(kSelectImportField) +
              QStringLiteral("\rReturn to step 2b and select an import field.");
  if (!refusal.isEmpty()) {
    prompts().error(refusal);
    return false;
  }
  Dataset& rels = pd.IQSchemaRecRelT;
  // The relationships dataset is opened first so fits can read its field sizes.
  if (!rels.active()) rels.open();
  // All three values are checked before appending, so one value that is too long stores nothing.
  if (!fits(rels[db::IQSchemaRecRel::DBFFieldName], sourceColumn, QStringLiteral("field name")) ||
      !fits(rels[db::IQSchemaRecRel::DBFFieldValue], sourceValue, QStringLiteral("value")) ||
      !fits(rels[db::IQSchemaRecRel::AreaTableFilter], areaFilter, QStringLiteral("area filter")))
    return false;
  rels.append();
  rels[db::IQSchemaRecRel::DBFFieldName].setAsString(sourceColumn);
  rels[db::IQSchemaRecRel::DBFFieldValue].setAsString(sourceValue);
  rels[db::IQSchemaRecRel::AreaTableFilter].setAsString(areaFilter);
  rels.post();
  return true;
}

// Takes the text between the first two single quotes: Name = 'North' gives North, and fewer than
// two quotes gives an empty string.
QString ExtractQuotedValue(const QString& text) {
  const qsizetype first = text.indexOf(QLatin1Char('\''));
  if (first < 0) return {};
  const qsizetype second = text.indexOf(QLatin1Char('\''), first + 1);
  if (second < 0) return {};
  return text.mid(first + 1, second - first - 1);
}

void checkAreaFilter(const Dataset& areas, const QString& filter) {
  // Only the field names are checked; the first name the dataset lacks throws FilterError naming
  // it.
  for (const QString& name : FilterExpression::parse(filter).fieldNames())
    if (!areas.findField(name))
      throw FilterError(QStringLiteral("Field '%1' not found").arg(name).toStdString());
}

FilterCounts previewAreaFilter(Dataset& areaView, const QString& filter) {
  FilterCounts n;
  // The filter is switched off first so the total counts every record.
  areaView.setFiltered(false);
  n.total = areaView.recordCount();
  // If the check throws, the view is left unfiltered and setFilter has not run.
  checkAreaFilter(areaView, filter);
  areaView.setFilter(filter);
  areaView.setFiltered(true);
  // With 120 areas of which 15 pass, the result is total 120 and filtered 15, and the view stays
  // filtered on the new expression.
  n.filtered = areaView.recordCount();
  return n;
}

}  // namespace quarnel
