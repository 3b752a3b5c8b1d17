#include "exchange/core/ExportSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>

#include "exchange/core/ExchangeError.h"

namespace quarnel {

namespace {

// Titles as users know them from their schema files, misspellings included.
constexpr std::array<ExportEntry, kExportEntryCount> kCatalogue{{
    {"DCF", "I", "Resource Area ID", "Area", "AreaID"},
    {"DCF", "A35", "(DCF) Name", "Area", "AreaName"},
    {"DCF", "N", "Minimum Mine Life", "Area", "MineLife"},
    {"DCF", "N", "Coal Tons", "Area", "OrgTonsCoal"},
    {"DCF", "N", "Partings Tons", "Area", "Partings"},
    {"DCF", "N", "Moisture", "Area", "Moisture"},
    {"DCF", "N", "Sulflur Coal", "Area", "Sulfur"},
    {"DCF", "N", "Sulfur Partings", "Area", "SulfurPartings"},
    {"DCF", "N", "Sulfur Dilution", "Area", "SulfurDilution"},
    {"DCF", "N", "Ash Coal", "Area", "Ash"},
    {"DCF", "N", "Ash Partings", "Area", "AshPartings"},
    {"DCF", "N", "Ash Dilution", "Area", "AshDilution"},
    {"DCF", "N", "BTU Coal", "Area", "BTU"},
    {"DCF", "N", "BTU Partings", "Area", "BTUPartings"},
    {"DCF", "N", "BTU Dilution", "Area", "BTUDilution"},
    {"DCF", "N", "Volatile Matter", "Area", "VolatileMatter"},
    {"DCF", "N", "Fixed Carbon", "Area", "FixedCarbon"},
    {"DCF", "N", "Ave Thickness Coal", "Area", "AveThickCoal"},
    {"DCF", "N", "Ave Thickness in-seam parting", "Area", "AveThickParting"},
    {"DCF", "N", "Ave Thickness out-of-seam dilution", "Area", "AveThickDilution"},
    {"DCF", "A35", "Tax Name", "Area", "TaxName"},
    {"DCF", "A35", "Haul Name", "Area", "HaulName"},
    {"DCF", "A35", "Mine Model Name", "Area", "ModelName"},
    {"DCF", "N", "ROM Factor 1", "Area", "ROMFact1"},
    {"DCF", "N", "Pure Coal Tons 1", "Area", "PureCoalTons1"},
    {"DCF", "N", "Partings Coal Tons 1", "Area", "PartingsTons1"},
    {"DCF", "N", "Dilution Tons 1", "Area", "DilutionsTons1"},
    {"DCF", "N", "ROM Factor 2", "Area", "ROMFact2"},
    {"DCF", "N", "Pure Coal Tons 2", "Area", "PureCoalTons2"},
    {"DCF", "N", "Partings Coal Tons 2", "Area", "PartingsTons2"},
    {"DCF", "N", "Dilution Tons 2", "Area", "DilutionsTons2"},
    {"DCF", "N", "Acres", "Area", "Area"},
    {"DCF", "N", "LOM Acres", "Area", "LOMAcres"},
    {"DCF", "N", "LOM Coal Tons", "Area", "LOMCoalTons"},
    {"DCF", "N", "LOM Partings Tons", "Area", "LOMPartingTons"},
    {"DCF", "N", "LOM Dilution Tons", "Area", "LOMDilutionTons"},
    {"DCF", "N", "Coal + Parting + Dilution LPU", "Area", "CoalPtDilLMU"},
    {"DCF", "N", "Internal Rate of Return", "Area", "IRR"},
    {"DCF", "N", "Net Present Value", "Area", "NPV"},
    {"DCF", "N", "Threshold Price", "Area", "ThresholdPrice"},
    {"DCF", "A35", "Taxing District", "Area", "TaxingDistrict"},
    {"DCF", "A35", "Coal Bed Name", "Area", "CoalBedName"},
    {"DCFCal", "N", "Number LPU's", "DCFCal1", "NumLMU"},
    {"DCFCal", "N", "Tons to Market LPU", "DCFCal1", "TonsToMarketLMU"},
    {"DCFCal", "N", "Revised BTU", "DCFCal1", "RevisedBTU"},
    {"DCFCal", "N", "Revised Sulfur", "DCFCal1", "RevisedSulfur"},
    {"DCFCal", "N", "Revised Ash", "DCFCal1", "RevisedAsh"},
    {"DCFCal", "N", "Mine Life Fractional", "DCFCal1", "MineLifeFrac"},
    {"DCFCal", "N", "Number Fractional LPU", "DCFCal1", "NumLMUFrac"},
    {"DCF", "L", "Resource Area Calculated", "Area", "Calculated"},
    {"DCF", "L", "At Least One LPU", "Area", "LMUOk"},
    {"DCF", "L", "Uses Fractional LPU", "Area", "UseFractionalLMU"},
    {"Seam", "N", "Total Coal for All LPU's", "Seam", "TotalLMUToMkt"},
    {"DCF", "N", "D Hurdle Rate", "Area", "HurdleRate"},
}};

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
  const qsizetype b = line.indexOf(close, a + 1);
  if (b < 0) return {};
  return line.mid(a + 1, b - a - 1);
}

}  // namespace

std::span<const ExportEntry> exportCatalogue() { return kCatalogue; }

QString exportEntryText(int index) {
  const ExportEntry& e = entry(index);
  // Two entries have always carried a second blank after the type.
  const QString gap = index == 3 || index == 4 ? QStringLiteral("  ") : QStringLiteral(" ");
  return QStringLiteral("(%1) -- <%2>%3-- \"%4\"")
      .arg(QLatin1String(e.source), QLatin1String(e.type), gap, QLatin1String(e.title));
}

QString programExportName(int index) {
  const QString field = QLatin1String(entry(index).field);
  if (field.size() <= 10) return field;
  return field.left(9) + QString::number(index);
}

bool isValidOwnExportName(const QString& name) {
  if (name.isEmpty() || name.size() > 10) return false;
  for (QChar c : name)
    if (!c.isLetter()) return false;
  return true;
}

QString buildExportLine(int index, const QString& exportName) {
  return exportEntryText(index) + QStringLiteral(" = [") + exportName + QStringLiteral("]{") +
         QString::number(index) + QLatin1Char('}');
}

ExportLine ParseExportSchemaLine(const QString& line) {
  ExportLine out;
  out.source = between(line, u'(', u')');
  const QString type = between(line, u'<', u'>').trimmed();
  QString name = between(line, u'[', u']').trimmed();
  name.replace(QLatin1Char(' '), QLatin1Char('_'));
  out.exportName = name;
  bool ok = false;
  out.index = between(line, u'{', u'}').trimmed().toInt(&ok);
  if (!ok || out.index < 0 || out.index >= kExportEntryCount)
    throw ExchangeError(QStringLiteral("Not an export line (no export value index): %1").arg(line));
  if (type.isEmpty() || !QStringLiteral("AINL").contains(type.at(0).toUpper()))
    throw ExchangeError(QStringLiteral("Not an export line (no value type): %1").arg(line));
  out.type = type.at(0).toUpper();
  if (type.size() > 1) {
    out.size = type.mid(1).toInt(&ok);
    if (!ok || out.size < 0)
      throw ExchangeError(QStringLiteral("Not an export line (bad type size): %1").arg(line));
  }
  out.programField = QLatin1String(kCatalogue[static_cast<size_t>(out.index)].field);
  return out;
}

QString exportSchemaPath(const QString& importExportFolder, const QString& chosenFile) {
  return QDir(importExportFolder).filePath(QFileInfo(chosenFile).fileName());
}

QString saveExportSchema(const QString& importExportFolder, const QString& chosenFile,
                         const QStringList& lines) {
  const QString path = exportSchemaPath(importExportFolder, chosenFile);
  QSaveFile f(path);
  QByteArray text;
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
  for (const QByteArray& raw : f.readAll().split('\n')) {
    QString l = QString::fromUtf8(raw);
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (!l.trimmed().isEmpty()) lines << l;
  }
  return lines;
}

}  // namespace quarnel
