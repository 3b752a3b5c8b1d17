#include "exchange/core/QualityImport.h"

#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/SchemaNames.h"
#include "exchange/core/ImportSchemas.h"
#include "exchange/core/ImportSupport.h"
#include "exchange/core/ImportTexts.h"
#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel {

using importsupport::text;

TQualityImport::TQualityImport(TProjectDataForm& pd, SourceReader& source)
    : pd_(pd), source_(source) {}

void TQualityImport::readSchema(TProjectDataForm& pd, std::vector<Line>& lines,
                                std::vector<Relationship>& relationships) {
  lines.clear();
  relationships.clear();
  if (pd.IQSchemaT.isEmpty()) return;
  const QVariant schema = pd.IQSchemaT[db::IQSchema::IQName].value();
  SqlConnection& c = pd.IQSchemaT.database()->connection();
  SqlStatement fr(c,
                  QStringLiteral("SELECT IQLine FROM IQSchemaFR WHERE IQName = ? ORDER BY rowid"));
  fr.bind(1, schema);
  while (fr.step()) lines.push_back({fr.column(0).toString(), false, {}});
  SqlStatement rr(c, QStringLiteral("SELECT DBFFieldName, DBFFieldValue, AreaTableFilter FROM "
                                    "IQSchemaRecRel WHERE IQName = ? ORDER BY IQRecRelID"));
  rr.bind(1, schema);
  while (rr.step())
    relationships.push_back(
        {rr.column(0).toString(), rr.column(1).toString(), rr.column(2).toString()});
}

bool TQualityImport::SchemaReady(TProjectDataForm& pd, QStringList* errors) {
  PostQualitySchemaEdits(pd);
  if (pd.ProjectT.isEmpty()) {
    prompts().error(text(kREP22));
    return false;
  }
  std::vector<Line> lines;
  std::vector<Relationship> relationships;
  readSchema(pd, lines, relationships);
  if (lines.empty() || relationships.empty()) {
    prompts().error(text(kNoQualitySchema));
    if (errors) *errors << text(kNoQualitySchemaLine);
    return false;
  }
  return true;
}

bool TQualityImport::run() {
  errors_.clear();
  written_ = 0;
  if (!SchemaReady(pd_, &errors_)) return false;
  std::vector<Relationship> relationships;
  readSchema(pd_, lines_, relationships);
  const QString project = pd_.ProjectT[db::Project::ProjectName].asString().trimmed();
  const QString seam =
      pd_.SeamT.isEmpty() ? QString() : pd_.SeamT[db::Seam::SeamName].asString().trimmed();
  if (!prompts().yesNo(QStringLiteral("Do you want to import quality data into Project: ") +
                       project + QStringLiteral(" and Seam: ") + seam + QLatin1Char('?')))
    return false;

  Dataset& areas = pd_.AreaT;
  if (!areas.active()) areas.open();
  // The other cursors over areas read the values written once the run has ended.
  const ShowStoredRows shown(*areas.database());
  // The run filters AreaT, which windows filter too: their filter comes back when it ends, and
  // a row it left pending is never posted.
  const CursorRestore restore(areas, CursorRestore::CancelEdit | CursorRestore::Filter);
  const ControlsOff quiet(areas);
  importsupport::BatchCommit batch(*areas.database());
  try {
    if (editing(areas)) areas.cancel();
    int done = 0;
    for (const Relationship& rel : relationships) {
      const Pick pick = pickRecord(rel);
      if (pick == Pick::Failed) return false;
      if (pick == Pick::Found) {
        for (const Bookmark& area : selectAreas(rel.filter)) {
          if (!writeArea(area)) return false;
          batch.rowDone();
        }
      }
      if (onProgress) onProgress(++done, static_cast<int>(relationships.size()));
    }
    batch.finish();
  } catch (const FilterError& e) {
    fail(QStringLiteral("The area filter cannot be used: ") + QString::fromUtf8(e.what()));
    return false;
  } catch (const DatasetError& e) {  // a damaged source, the database refusing a row
    fail(e.message());
    return false;
  }
  errors_ << text(kImportFinished);
  return true;
}

// Makes the source record a relationship names the current one. A dBase source is searched for
// the first record whose column, trimmed, equals the value; a comma-separated file for the first
// whose column holds exactly the first quoted literal of the area filter. A relationship whose
// value no record holds is listed and skipped; a column the source lacks ends the import.
TQualityImport::Pick TQualityImport::pickRecord(const Relationship& rel) {
  const QString column = rel.field.trimmed();
  const int col = source_.columnIndex(column);
  if (col < 0) {
    fail(QStringLiteral("%1 has no field named \"%2\", which a record relationship names.")
             .arg(source_.fileName(), column));
    return Pick::Failed;
  }
  const bool dbf = source_.kind() == SourceKind::Dbf;
  const QString wanted = dbf ? rel.value.trimmed() : ExtractQuotedValue(rel.filter);
  source_.rewind();
  while (source_.next()) {
    const QString& t = source_.text(col);
    if (dbf ? t.trimmed() == wanted : t == wanted) return Pick::Found;
  }
  errors_ << QStringLiteral(
                 "No record of %1 has %2 = \"%3\": the areas of the filter \"%4\" are "
                 "left as they were.")
                 .arg(source_.fileName(), column, wanted, rel.filter);
  return Pick::NoMatch;
}

// The areas of the current seam that the filter selects, in the order AreaT shows them.
std::vector<Bookmark> TQualityImport::selectAreas(const QString& filter) {
  Dataset& areas = pd_.AreaT;
  checkAreaFilter(areas, filter);
  areas.setFiltered(false);
  areas.setFilter(filter);
  areas.setFiltered(true);
  std::vector<Bookmark> out;
  if (pd_.SeamT.isEmpty()) return out;
  const qint64 seamId = pd_.SeamT[db::Seam::SeamID].asLargeInt();
  for (areas.first(); !areas.eof(); areas.next())
    if (!areas[db::Area::SeamID].isNull() && areas[db::Area::SeamID].asLargeInt() == seamId)
      out.push_back(areas.bookmark());
  return out;
}

// Gives the area the values of the picked record. A line that cannot be read ends the import
// with nothing of this area stored; a value its field refuses ends it after the values before.
bool TQualityImport::writeArea(const Bookmark& area) {
  Dataset& areas = pd_.AreaT;
  if (!areas.bookmarkValid(area)) return true;
  areas.gotoBookmark(area);
  areas.edit();
  int kind = 0;
  for (Line& l : lines_) {
    if (!l.resolved) {
      l.line = resolveImportLine(l.text, source_, LineRules::Quality, errors_);
      l.resolved = true;
    }
    if (!l.line.ok) {
      areas.cancel();
      errors_ << text(source_.kind() == SourceKind::Dbf ? kQualityFieldsNotFoundDbf
                                                        : kQualityFieldsNotFoundCsv)
              << text(kIncompleteRecord) << text(kImportAborted);
      return false;
    }
    readLineValue(l.line, source_, LineRules::Quality, kind);
    try {
      areas[l.line.programField].setAsString(l.line.value);
    } catch (const ConvertError&) {
      areas.post();
      errors_ << text(kAreaAlpha)
              << QStringLiteral("Error Record#: %1 Field Name: %2  Value: \"%3\"")
                     .arg(source_.recordNumber())
                     .arg(l.line.sourceField, l.line.value);
      return false;
    }
  }
  areas.post();
  ++written_;
  return true;
}

void TQualityImport::fail(const QString& message) {
  errors_ << message << text(kImportAborted);
  prompts().error(message);
}

}  // namespace quarnel
