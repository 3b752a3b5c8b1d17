#pragma once
// Editing the import schemas (area and seam imports) and the quality schemas: what the buttons
// of the schema pages do, on the project data module's datasets. Questions and messages go
// through prompts(), so the windows only pass on what the user chose.
#include <QString>

namespace quarnel {

class Dataset;
class TProjectDataForm;
class TQuarnelDataForm;

// --- import schemas (Schemas, SchemaLine, SchemaAdvanced, SchemaAdLayout) ----------------------

// Posts each of the four schema datasets that is being edited or inserted.
void PostSchemaEdits(TProjectDataForm& pd);
// Asks for a name and stores a schema with its three advanced items ("Mine Model", "Tax Table",
// "Haul Cost"). A name already used is refused with a message and nothing is stored.
bool CreateImportSchema(TProjectDataForm& pd);
// Stores a line of the current schema relating a source column to the program field of the
// given index (area and seam index map). Refused with a message when there is no schema, and
// when the line would not fit its 75 characters.
bool AddImportSchemaLine(TProjectDataForm& pd, int index, const QString& sourceColumn);
// Stores a rule under the current advanced item: when sourceColumn holds value, the imported
// area gets the key of the current row of MMT, TaxesT or HaulCostT (by the item's kind).
bool AddAdvancedRule(TProjectDataForm& pd, TQuarnelDataForm& mineData, const QString& sourceColumn,
                     const QString& value);
// Asks for a new name of the current schema and gives it to the schema, its lines and its
// advanced items in one transaction. A name another schema has is refused with a message and
// nothing changes; a cancelled question or the same name changes nothing.
bool RenameImportSchema(TProjectDataForm& pd);

// --- quality schemas (IQSchema, IQSchemaFR, IQSchemaRecRel) ------------------------------------

void PostQualitySchemaEdits(TProjectDataForm& pd);
bool CreateQualitySchema(TProjectDataForm& pd);
// The step 4 button: sourceOpen is false while the source panel reads "Table Closed"; an empty
// sourceColumn or an index below 0 is a list with nothing selected.
bool AddQualityFieldRelationship(TProjectDataForm& pd, bool sourceOpen, int index,
                                 const QString& sourceColumn);
// The "3d. Accept relationship" button; areaFilter is the filter text shown beside step 3c.
bool AddRecordRelationship(TProjectDataForm& pd, bool sourceOpen, const QString& sourceColumn,
                           const QString& sourceValue, const QString& areaFilter);

// The text between the first and the second single quote; empty with fewer than two.
QString ExtractQuotedValue(const QString& text);

// Parses an area filter and checks that every field it names is a field of the areas; throws
// FilterError naming what is wrong.
void checkAreaFilter(const Dataset& areas, const QString& filter);

// The "View results" step of the quality window: the view's rows without a filter, then with
// the filter applied (it stays applied). Throws FilterError for a text the areas cannot take.
struct FilterCounts {
  int total = 0;
  int filtered = 0;
};
FilterCounts previewAreaFilter(Dataset& areaView, const QString& filter);

}  // namespace quarnel
