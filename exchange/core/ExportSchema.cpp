/*
 * Keeps the fixed catalogue of 54 exportable values and converts between catalogue entries, export
 * lines and schema files. buildExportLine joins exportEntryText, an export name and the index.
 * ParseExportSchemaLine reads back only the delimited parts and takes the program field from the
 * catalogue by index. Schema files are read and written in the import folder under the chosen
 * file's name: writing ends each line with CR LF, and reading accepts LF or CR LF. Bad indexes,
 * unreadable lines and file failures all throw ExchangeError.
 */
#include "exchange/core/ExportSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>

#include "data/SchemaNames.h"
#include "exchange/core/ExchangeError.h"

namespace quarnel {

namespace {

// Titles as users know them from their schema files, misspellings included.
constexpr std::array<ExportEntry, kExportEntryCount> kCatalogue{{
    {kExportSourceArea, "I", "Resource Area ID", db::Area::AreaID},
    {kExportSourceArea, "A35", "(DCF) Name", db::Area::AreaName},
    {kExportSourceArea, "N", "Minimum Mine Life", db::Area::MineLife},
    {kExportSourceArea, "N", "Coal Tons", db::Area::OrgTonsCoal},
    {kExportSourceArea, "N", "Partings Tons", db::Area::Partings},
    {kExportSourceArea, "N", "Moisture", db::Area::Moisture},  // not a schema name: a title
    {kExportSourceArea, "N", "Sulflur Coal", db::Area::Sulfur},
    {kExportSourceArea, "N", "Sulfur Partings", db::Area::SulfurPartings},
    {kExportSourceArea, "N", "Sulfur Dilution", db::Area::SulfurDilution},
    {kExportSourceArea, "N", "Ash Coal", db::Area::Ash},
    {kExportSourceArea, "N", "Ash Partings", db::Area::AshPartings},
    {kExportSourceArea, "N", "Ash Dilution", db::Area::AshDilution},
    {kExportSourceArea, "N", "BTU Coal", db::Area::BTU},
    {kExportSourceArea, "N", "BTU Partings", db::Area::BTUPartings},
    {kExportSourceArea, "N", "BTU Dilution", db::Area::BTUDilution},
    {kExportSourceArea, "N", "Volatile Matter", db::Area::VolatileMatter},
    {kExportSourceArea, "N", "Fixed Carbon", db::Area::FixedCarbon},
    {kExportSourceArea, "N", "Ave Thickness Coal", db::Area::AveThickCoal},
    {kExportSourceArea, "N", "Ave Thickness in-seam parting", db::Area::AveThickParting},
    {kExportSourceArea, "N", "Ave Thickness out-of-seam dilution", db::Area::AveThickDilution},
    {kExportSourceArea, "A35", "Tax Name", db::Area::TaxName},
    {kExportSourceArea, "A35", "Haul Name", db::Area::HaulName},
    {kExportSourceArea, "A35", "Mine Model Name", db::Area::ModelName},
    {kExportSourceArea, "N", "ROM Factor 1", db::Area::ROMFact1},
    {kExportSourceArea, "N", "Pure Coal Tons 1", db::Area::PureCoalTons1},
    {kExportSourceArea, "N", "Partings Coal Tons 1", db::Area::PartingsTons1},
    {kExportSourceArea, "N", "Dilution Tons 1", db::Area::DilutionsTons1},
    {kExportSourceArea, "N", "ROM Factor 2", db::Area::ROMFact2},
    {kExportSourceArea, "N", "Pure Coal Tons 2", db::Area::PureCoalTons2},
    {kExportSourceArea, "N", "Partings Coal Tons 2", db::Area::PartingsTons2},
    {kExportSourceArea, "N", "Dilution Tons 2", db::Area::DilutionsTons2},
    {kExportSourceArea, "N", "Acres", db::Area::Area},
    {kExportSourceArea, "N", "LOM Acres", db::Area::LOMAcres},
    {kExportSourceArea, "N", "LOM Coal Tons", db::Area::LOMCoalTons},
    {kExportSourceArea, "N", "LOM Partings Tons", db::Area::LOMPartingTons},
    {kExportSourceArea, "N", "LOM Dilution Tons", db::Area::LOMDilutionTons},
    {kExportSourceArea, "N", "Coal + Parting + Dilution LPU", db::Area::CoalPtDilLMU},
    {kExportSourceArea, "N", "Internal Rate of Return", db::Area::IRR},
    {kExportSourceArea, "N", "Net Present Value", db::Area::NPV},
    {kExportSourceArea, "N", "Threshold Price", db::Area::ThresholdPrice},
    {kExportSourceArea, "A35", "Taxing District", db::Area::TaxingDistrict},
    {kExportSourceArea, "A35", "Coal Bed Name", db::Area::CoalBedName},
    {kExportSourceDcf, "N", "Number LPU's", db::DCFCal1::NumLMU},
    {kExportSourceDcf, "N", "Tons to Market LPU", db::DCFCal1::TonsToMarketLMU},
    {kExportSourceDcf, "N", "Revised BTU", db::DCFCal1::RevisedBTU},
    {kExportSourceDcf, "N", "Revised Sulfur", db::DCFCal1::RevisedSulfur},
    {kExportSourceDcf, "N", "Revised Ash", db::DCFCal1::RevisedAsh},
    {kExportSourceDcf, "N", "Mine Life Fractional", db::DCFCal1::MineLifeFrac},
    {kExportSourceDcf, "N", "Number Fractional LPU", db::DCFCal1::NumLMUFrac},
    {kExportSourceArea, "L", "Resource Area Calculated", db::Area::Calculated},
    {kExportSourceArea, "L", "At Least One LPU", db::Area::LMUOk},
    {kExportSourceArea, "L", "Uses Fractional LPU", db::Area::UseFractionalLMU},
    {kExportSourceSeam, "N", "Total Coal for All LPU's", db::Seam::TotalLMUToMkt},
    {kExportSourceArea, "N", "D Hurdle Rate", db::Area::HurdleRate},
}};

// Every lookup by index goes through here, so exportEntryText, programExportName and
// buildExportLine throw ExchangeError for an index outside 0 to 53 instead of reading past the
// array.
const ExportEntry& entry(int index) {
  if (index < 0 || index >= kExportEntryCount)
    throw ExchangeError(QStringLiteral("No export value has the index %1").arg(index));
  return kCatalogue[static_cast<size_t>(index)];
}

// The text between the first opening and the first closing delimiter after it; null when the
// line has no such pair.
QString between(const QString& line, QChar open, QChar close) {
  const qsizetype a = line.indexOf(open);
  if (a < 0) return {};
  // The close is searched only after the open, so in "(DCF) -- <N>" the pair ( ) gives DCF, and a
  // close that comes before the open does not count.
  const qsizetype b = line.indexOf(close, a + 1);
  if (b < 0) return {};
  return line.mid(a + 1, b - a - 1);
}

}  // namespace

// A view of the fixed array; its order is the index order that export lines carry in braces.
std::span<const ExportEntry> exportCatalogue() { return kCatalogue; }

QString exportEntryText(int index) {
  const ExportEntry& e = entry(index);
  // Two entries have always carried a second blank after the type.
  const QString gap = index == 3 || index == 4 ? QStringLiteral("  ") : QStringLiteral(" ");
  // Index 7 gives (DCF) -- <N> -- "Sulfur Partings"; indices 3 and 4, Coal Tons and Partings Tons,
  // give <N>  -- with two blanks.
  return QStringLiteral("(%1) -- <%2>%3-- \"%4\"")
      .arg(QLatin1String(e.source), QLatin1String(e.type), gap, QLatin1String(e.title));
}

// The name comes from the catalogue's field, not its title; a field of exactly 10 characters is
// kept whole, and from 11 characters on only the first 9 stay before the index.
QString programExportName(int index) {
  const QString& field = entry(index).field.name();
  if (field.size() <= 10) return field;
  return field.left(9) + QString::number(index);
}

// QChar::isLetter accepts letters of any script, so digits, blanks and underscores are refused, as
// are an empty name and any name of 11 or more characters.
bool isValidOwnExportName(const QString& name) {
  if (name.isEmpty() || name.size() > 10) return false;
  for (QChar c : name)
    if (!c.isLetter()) return false;
  return true;
}

// Sulfur Partings with the name SulfurPar7 gives (DCF) -- <N> -- "Sulfur Partings" =
// [SulfurPar7]{7}, which ParseExportSchemaLine reads back as index 7.
QString buildExportLine(int index, const QString& exportName) {
  return exportEntryText(index) + QStringLiteral(" = [") + exportName + QStringLiteral("]{") +
         QString::number(index) + QLatin1Char('}');
}

ExportLine ParseExportSchemaLine(const QString& line) {
  ExportLine out;
  // The source is kept as written, untrimmed and not checked against the known sources.
  out.source = between(line, u'(', u')');
  const QString type = between(line, u'<', u'>').trimmed();
  // The name is trimmed before blanks become underscores: [ Sulfur Par ] gives Sulfur_Par.
  QString name = between(line, u'[', u']').trimmed();
  name.replace(QLatin1Char(' '), QLatin1Char('_'));
  out.exportName = name;
  bool ok = false;
  out.index = between(line, u'{', u'}').trimmed().toInt(&ok);
  // The index is checked before the type, so a line lacking both reports the missing index.
  if (!ok || out.index < 0 || out.index >= kExportEntryCount)
    throw ExchangeError(QStringLiteral("Not an export line (no export value index): %1").arg(line));
  // Only the type's first character is checked, uppercased, so <n> is read as N and <a35> as A.
  if (type.isEmpty() || !QStringLiteral("AINL").contains(type.at(0).toUpper()))
    throw ExchangeError(QStringLiteral("Not an export line (no value type): %1").arg(line));
  out.type = type.at(0).toUpper();
  // The rest of the type is its size: A35 gives 35 and N leaves 0, while A-1 or Ax throws.
  if (type.size() > 1) {
    out.size = type.mid(1).toInt(&ok);
    if (!ok || out.size < 0)
      throw ExchangeError(QStringLiteral("Not an export line (bad type size): %1").arg(line));
  }
  // The program field follows the index alone, so a line whose title or type disagrees with the
  // catalogue still maps to the indexed field.
  out.programField = kCatalogue[static_cast<size_t>(out.index)].field.name();
  return out;
}

// Only the file name of the chosen path is kept: some/other/Mine.AES with the folder F gives
// F/Mine.AES.
QString exportSchemaPath(const QString& importExportFolder, const QString& chosenFile) {
  return QDir(importExportFolder).filePath(QFileInfo(chosenFile).fileName());
}

QString saveExportSchema(const QString& importExportFolder, const QString& chosenFile,
                         const QStringList& lines) {
  const QString path = exportSchemaPath(importExportFolder, chosenFile);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the earlier schema file as it was.
  QSaveFile f(path);
  QByteArray text;
  // Every line gets CR LF, the last one included; an empty list writes an empty file.
  for (const QString& l : lines) text += l.toUtf8() + "\r\n";
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
    throw ExchangeError(
        QStringLiteral("Cannot write the export schema %1: %2").arg(path, f.errorString()));
  return path;
}

QStringList loadExportSchema(const QString& importExportFolder, const QString& chosenFile) {
  const QString path = exportSchemaPath(importExportFolder, chosenFile);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw ExchangeError(
        QStringLiteral("Cannot open the export schema %1: %2").arg(path, f.errorString()));
  QStringList lines;
  // Splitting on LF and dropping a trailing CR reads both CR LF and LF files. The empty piece
  // after the final CR LF written by saveExportSchema is dropped with the blank lines.
  for (const QByteArray& raw : f.readAll().split('\n')) {
    QString l = QString::fromUtf8(raw);
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    // Lines that are kept are not trimmed; only lines made entirely of whitespace are left out.
    if (!l.trimmed().isEmpty()) lines << l;
  }
  return lines;
}

}  // namespace quarnel
