#pragma once
// The schema line: one field relationship of an import schema, stored as text of the form
//   Areas -- "Area Acres" = [ACRES]{1}
// the caption of a program field, the source column in brackets and the field's index in the
// index map in braces. Only the bracketed name and the braced index are read back.
#include <QString>
#include <QStringList>
#include <vector>

#include "exchange/core/SourceReader.h"
#include "platform/FieldName.h"

namespace quarnel {

// Width of the stored line (SchemaLine.SchemaLine, IQSchemaFR.IQLine).
inline constexpr int kSchemaLineWidth = 75;

// One program field a line can feed.
struct ImportTarget {
  const char* title;  // as shown in the caption, misspellings included
  FieldName field;    // of Area or Seam
};

// Area and seam imports: 0 to 23 are Area fields, 24 to 54 Seam fields.
enum class IndexMap { AreaSeam, Quality };
const std::vector<ImportTarget>& importTargets(IndexMap map);
// Lines with an index above this one make a seam import.
inline constexpr int kLastAreaIndex = 23;

// "Areas -- \"Area Name\"", "Seam --  \"Seam Name\"" (two blanks for index 24 only), ...
QString importCaption(IndexMap map, int index);
QStringList importCaptions(IndexMap map);  // in index order
// caption + " = [" + column + "]{" + index + "}"
QString buildSchemaLine(const QString& caption, const QString& column, int index);

// The bracketed column and braced index of a stored line, checked against the map's size.
struct SchemaLineParts {
  QString column;
  int index = -1;
  QString problem;  // empty when the line is readable
};
SchemaLineParts splitSchemaLine(const QString& line, IndexMap map);

// What reading a line against an open source gives (ParseImportSchemaLine's outputs).
struct ImportLine {
  bool ok = false;
  int index = -1;
  QString sourceField;   // the column name in the line
  QString programField;  // from the index map
  int valueKind = 0;     // 0 text, 1 integer, 2 floating point, 3 logical
  QString value;         // the column's text in the current record
  int column = -1;       // the column's position in the source
  ColumnClass columnClass = ColumnClass::Text;
};

// How a line is read: an area or seam line accepts date and unknown columns with a notice and
// keeps the kind of the line read before it; a quality line refuses them and keeps the value
// untrimmed.
enum class LineRules { AreaSeam, Quality };

// The part of reading a line that does not depend on the record: finds the column, classifies
// it, and on failure shows the type box or appends the error-list lines (the column that is
// not there, or what is wrong with the line) and "Import aborted!". Notices and boxes go
// through prompts(). valueKind is left as it is for a date or unknown column.
ImportLine resolveImportLine(const QString& line, const SourceReader& source, LineRules rules,
                             QStringList& errorList);
// Takes the value of a resolved line from the source's current record and sets its kind:
// valueKind carries the kind from line to line, as date and unknown columns keep it.
void readLineValue(ImportLine& line, const SourceReader& source, LineRules rules, int& valueKind);

// Both steps at once, for one line and the current record.
ImportLine ParseImportSchemaLine(const QString& line, const SourceReader& source, int& valueKind,
                                 QStringList& errorList);
ImportLine ParseQualitySchemaLine(const QString& line, const SourceReader& source,
                                  QStringList& errorList);

}  // namespace quarnel
