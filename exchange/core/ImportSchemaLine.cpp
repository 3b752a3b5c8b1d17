/*
 * Maps the index in a stored schema line to an Area or Seam field and reads such lines against an
 * open source. Lines are built from importCaption and buildSchemaLine. Reading first splits out
 * the bracketed column and the braced index, then finds and classifies that column in the source
 * (resolveImportLine), then takes the current record's text (readLineValue). Faults in a line go
 * into the caller's error list followed by the abort text; column type problems go to prompts() as
 * boxes or notices. The quality map is a slice of the area/seam table, so a quality index and its
 * area/seam counterpart share title and field.
 */
#include "exchange/core/ImportSchemaLine.h"

#include "data/SchemaNames.h"
#include "exchange/core/ImportTexts.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

// The position in this table is the index stored in braces: 0 to 23 are Area fields and 24 to 54
// Seam fields, 55 in all. Inserting an entry would therefore change what stored lines point to.
// kQuality copies entries 10 to 21, Ash Coal to Volatile Matter, so quality index 0 is Ash Coal.
// kQuality reads this table during static initialization, so it must stay declared after it.
const std::vector<ImportTarget> kAreaSeam = {
    {"Area Name", db::Area::AreaName},
    {"Area Acres", db::Area::Area},
    {"Tons of Coal to be mined", db::Area::OrgTonsCoal},
    {"Tons of Partings to be mined", db::Area::Partings},
    {"Tax Table ID", db::Area::TaxID},
    {"Haul Cost Table ID", db::Area::HaulID},
    {"Mine Model ID", db::Area::MMID},
    {"Washed?", db::Area::Washed},
    {"Groupings Name", db::Area::GroupingsID},
    {"Mine Life", db::Area::MineLife},
    {"Ash Coal", db::Area::Ash},
    {"Ash Parting", db::Area::AshPartings},
    {"Ash Diluiton", db::Area::AshDilution},
    {"Sulfur Coal", db::Area::Sulfur},
    {"Sulfur Parting", db::Area::SulfurPartings},
    {"Sulfur Dilution", db::Area::SulfurDilution},
    {"BTU Coal", db::Area::BTU},
    {"BTU Parting", db::Area::BTUPartings},
    {"BTU Dilution", db::Area::BTUDilution},
    {"Moisture", db::Area::Moisture},  // not a schema name: a title
    {"Fixed Carbon", db::Area::FixedCarbon},
    {"Volatile Matter", db::Area::VolatileMatter},
    {"Taxing District", db::Area::TaxingDistrict},
    {"Coal Bed Name", db::Area::CoalBedName},
    {"Seam Name", db::Seam::SeamName},
    {"Sulfur", db::Seam::Sulfur},             // not a schema name: a title
    {"Ash", db::Seam::Ash},                   // not a schema name: a title
    {"BTU", db::Seam::BTU},                   // not a schema name: a title
    {"Moisture", db::Seam::PercentMoisture},  // not a schema name: a title
    {"Orginal Tons Coal", db::Seam::OrgTonsCoal},
    {"Pre-Mined Underground Tons Coal", db::Seam::PreMinedCoalU},
    {"Pre-Mined Underground Tons Parting", db::Seam::PartingPrevUG},
    {"Pre-Mined Underground Tons Area", db::Seam::PreMinedCoalUArea},
    {"Pre-Mined Surface Tons Coal", db::Seam::PreMinedCoalS},
    {"Pre-Mined Surface Tons Parting", db::Seam::PartingPrevSM},
    {"Pre-Mined Surface Tons Area", db::Seam::PreMinedCoalSArea},
    {"Less than Restrictions Tons Coal", db::Seam::Less12},
    {"Less than Restrictions Tons Parting", db::Seam::PartingLessThan},
    {"Less than Restrictions Tons Area", db::Seam::Less12Area},
    {"Environmental Res Tons Coal", db::Seam::Env},
    {"Environmental Res Tons Parting", db::Seam::PartingEN},
    {"Environmental Res Tons Area", db::Seam::EnvArea},
    {"Barrier Restrictions Tons Coal", db::Seam::Barries},
    {"Barrier Restrictions Tons Parting", db::Seam::PartingBR},
    {"Barrier Restrictions Tons Area", db::Seam::BarriesArea},
    {"Tech Restrcitions Tons Coal", db::Seam::Tech},
    {"Tech Restrcitions Tons Parting", db::Seam::PartingTR},
    {"Tech Restrcitions Tons Area", db::Seam::TechArea},
    {"Dilution Denstiy", db::Seam::DilutionDensity},
    {"Hurdle Rate", db::Seam::HurdleRate},
    {"Sulfur Sold", db::Seam::SulfurSold},
    {"Ash Sold", db::Seam::AshSold},
    {"BTU Sold", db::Seam::BTUSold},
    {"Mined Coal Density", db::Seam::MinedCoalDensity},
    {"Mined Parting Density", db::Seam::MinedPartingDensity},
};

// The quality fields are the area's quality fields, in the same order.
const std::vector<ImportTarget> kQuality(kAreaSeam.begin() + 10, kAreaSeam.begin() + 22);

// Quality lines use the 12-entry quality map; area and seam lines use the full one.
IndexMap mapOf(LineRules rules) {
  return rules == LineRules::Quality ? IndexMap::Quality : IndexMap::AreaSeam;
}

// The box joins three texts, with the middle one chosen by source kind; any kind other than DBF
// gets the CSV text.
void showUnsupportedType(SourceKind kind) {
  prompts().error(
      QString::fromUtf8(kUnsupportedTypeHead) +
      QString::fromUtf8(kind == SourceKind::Dbf ? kUnsupportedTypeDbf : kUnsupportedTypeCsv) +
      QString::fromUtf8(kUnsupportedTypeTail));
}

}  // namespace

// Both maps are built at static initialization and live for the whole program, so the returned
// reference stays valid.
const std::vector<ImportTarget>& importTargets(IndexMap map) {
  return map == IndexMap::Quality ? kQuality : kAreaSeam;
}

// An index outside the map gives an empty caption, which callers take to mean no such field.
QString importCaption(IndexMap map, int index) {
  const auto& targets = importTargets(map);
  if (index < 0 || index >= static_cast<int>(targets.size())) return {};
  const ImportTarget& t = targets[static_cast<size_t>(index)];
  // Area or Seam is decided by the field's table, not by the index, so every quality caption
  // starts with "Areas --".
  const bool seam = t.field.table().name() == db::Seam::table.name();
  QString prefix = seam ? QStringLiteral("Seam -- ") : QStringLiteral("Areas -- ");
  // Only index 24, Seam Name, gets a second blank: Seam --  "Seam Name".
  if (map == IndexMap::AreaSeam && index == kLastAreaIndex + 1) prefix += QLatin1Char(' ');
  return prefix + QLatin1Char('"') + QString::fromUtf8(t.title) + QLatin1Char('"');
}

QStringList importCaptions(IndexMap map) {
  QStringList out;
  for (int i = 0; i < static_cast<int>(importTargets(map).size()); ++i)
    out << importCaption(map, i);
  return out;
}

// No width check happens here; callers compare the result with kSchemaLineWidth.
QString buildSchemaLine(const QString& caption, const QString& column, int index) {
  return caption + QStringLiteral(" = [") + column + QStringLiteral("]{") + QString::number(index) +
         QLatin1Char('}');
}

// Areas -- "Area Acres" = [ACRES]{1} gives column ACRES and index 1.
SchemaLineParts splitSchemaLine(const QString& line, IndexMap map) {
  SchemaLineParts p;
  const QString quoted = QLatin1Char('"') + line + QLatin1Char('"');
  const qsizetype open = line.indexOf(QLatin1Char('['));
  // The first ] anywhere in the line is used, so a ] before the [ or an empty [] is reported as no
  // source field.
  const qsizetype close = line.indexOf(QLatin1Char(']'));
  if (open < 0 || close <= open + 1) {
    p.problem = QStringLiteral("The schema line %1 names no source field in [ ].").arg(quoted);
    return p;
  }
  // The column keeps any blanks inside the brackets; it must match the source column as written.
  p.column = line.mid(open + 1, close - open - 1);
  const qsizetype brace = line.indexOf(QLatin1Char('{'));
  const qsizetype end = line.indexOf(QLatin1Char('}'));
  bool ok = false;
  // Empty braces or text that is not a number, such as {x}, leave ok false, and the index is reset
  // to -1.
  if (brace >= 0 && end > brace + 1) p.index = line.mid(brace + 1, end - brace - 1).toInt(&ok);
  if (!ok) {
    p.index = -1;
    p.problem = QStringLiteral("The schema line %1 has no field index in { }.").arg(quoted);
    return p;
  }
  // An out-of-range index stays in p.index alongside the problem, so callers must check problem
  // before using the index.
  if (p.index < 0 || p.index >= static_cast<int>(importTargets(map).size()))
    p.problem = QStringLiteral("The schema line %1 has the index %2, which names no Quarnel field.")
                    .arg(quoted)
                    .arg(p.index);
  return p;
}

ImportLine resolveImportLine(const QString& line, const SourceReader& source, LineRules rules,
                             QStringList& errorList) {
  ImportLine r;
  const IndexMap map = mapOf(rules);
  const SchemaLineParts parts = splitSchemaLine(line, map);
  r.sourceField = parts.column;
  // A malformed line leaves index and column at -1, so both Parse functions skip readLineValue for
  // it.
  if (!parts.problem.isEmpty()) {
    errorList << parts.problem << QString::fromUtf8(kImportAbortedBang);
    return r;
  }
  r.index = parts.index;
  // splitSchemaLine has already range-checked the index, so this lookup stays within the map.
  r.programField = importTargets(map)[static_cast<size_t>(r.index)].field.name();
  // The column is looked up by the bracketed name; a miss adds the five-line explanation and the
  // abort text, and leaves ok false.
  r.column = source.columnIndex(parts.column);
  if (r.column < 0) {
    errorList << QStringLiteral("Field '%1' not found!").arg(parts.column) << QStringLiteral("   ")
              << QStringLiteral("Field name in DBF table could not be matched to a field")
              << QStringLiteral("  name in schema.  Field names in Schema must match exactly")
              << QStringLiteral("  field names in the DBF table.")
              << QString::fromUtf8(kImportAbortedBang);
    return r;
  }
  r.columnClass = source.columns()[static_cast<size_t>(r.column)].columnClass;
  switch (r.columnClass) {
    case ColumnClass::Text:
    case ColumnClass::Integer:
    case ColumnClass::Float:
    case ColumnClass::Logical: r.ok = true; break;
    // A date or unknown column is accepted, with a notice, only for area and seam lines from a DBF
    // source. Otherwise the type box is shown and ok stays false, but column is already set, so
    // the Parse functions still read its value.
    case ColumnClass::DateTime:
    case ColumnClass::Unknown:
      if (rules == LineRules::AreaSeam && source.kind() == SourceKind::Dbf) {
        prompts().information(QString::fromUtf8(
            r.columnClass == ColumnClass::DateTime ? kNoticeDateType : kNoticeUnknownType));
        r.ok = true;
      } else {
        showUnsupportedType(source.kind());
      }
      break;
    // Refused columns always get the type box and add nothing to the error list.
    case ColumnClass::Refused: showUnsupportedType(source.kind()); break;
  }
  return r;
}

void readLineValue(ImportLine& line, const SourceReader& source, LineRules rules, int& valueKind) {
  // The value comes from the source's current record, so reading the same line on another record
  // gives another value.
  const QString& text = source.text(line.column);
  // Quality values keep their blanks; area and seam values are trimmed.
  line.value = rules == LineRules::AreaSeam ? text.trimmed() : text;
  // The kind is the column class as an int. For a date or unknown column valueKind is left alone,
  // so the line takes the kind of the line read before it: a Text line followed by a DateTime line
  // gives both kind 0.
  if (line.columnClass == ColumnClass::Text || line.columnClass == ColumnClass::Integer ||
      line.columnClass == ColumnClass::Float || line.columnClass == ColumnClass::Logical)
    valueKind = static_cast<int>(line.columnClass);
  line.valueKind = valueKind;
}

ImportLine ParseImportSchemaLine(const QString& line, const SourceReader& source, int& valueKind,
                                 QStringList& errorList) {
  ImportLine r = resolveImportLine(line, source, LineRules::AreaSeam, errorList);
  // The value is read whenever the column was found, even when ok is false.
  if (r.column >= 0) readLineValue(r, source, LineRules::AreaSeam, valueKind);
  return r;
}

ImportLine ParseQualitySchemaLine(const QString& line, const SourceReader& source,
                                  QStringList& errorList) {
  ImportLine r = resolveImportLine(line, source, LineRules::Quality, errorList);
  // The kind starts at 0 for each quality line, so a date or unknown column there reports text,
  // and nothing carries over between lines.
  int kind = 0;
  if (r.column >= 0) readLineValue(r, source, LineRules::Quality, kind);
  return r;
}

}  // namespace quarnel
