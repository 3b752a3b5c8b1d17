#include "exchange/core/ResultExport.h"

#include <QDir>
#include <QSaveFile>
#include <QSet>

#include "data/Messages.h"
#include "exchange/core/ExchangeError.h"
#include "exchange/core/XlsxWorkbook.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

Dataset* sourceDataset(const ExportSources& sources, const QString& source) {
  if (source == QLatin1String(kExportSourceArea)) return sources.area;
  if (source == QLatin1String(kExportSourceDcf)) return sources.dcfCal;
  if (source == QLatin1String(kExportSourceSeam)) return sources.seam;
  return nullptr;
}

bool knownSource(const QString& source) {
  return source == QLatin1String(kExportSourceArea) || source == QLatin1String(kExportSourceDcf) ||
         source == QLatin1String(kExportSourceSeam);
}

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// One column's reading: the field to read, or the placeholder of an unknown source.
struct ColumnReader {
  const Field* field = nullptr;
  QChar type;
  QVariant placeholder;
};

QVariant readValue(const ColumnReader& r) {
  if (!r.field) return r.placeholder;
  switch (r.type.unicode()) {
    case 'A': return r.field->asString().trimmed();
    case 'I': return QVariant(r.field->asLargeInt());
    case 'N': return QVariant(r.field->asFloat());
    default: return boolText(r.field->asBoolean());
  }
}

QString textValue(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double: return floatToStr(v.toDouble());
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    default: return v.toString();
  }
}

}  // namespace

std::vector<ExportColumn> excelExportColumns(const std::vector<ExportLine>& lines) {
  std::vector<ExportColumn> out;
  QSet<QString> taken;  // lower case
  for (const ExportLine& line : lines) {
    ExportColumn c;
    c.line = line;
    QString name = line.exportName.isEmpty() ? line.programField : line.exportName;
    if (taken.contains(name.toLower())) {
      const QString base = name + QString::number(line.index);
      name = base;
      for (int n = 2; taken.contains(name.toLower()); ++n)
        name = base + QLatin1Char('_') + QString::number(n);
    }
    taken.insert(name.toLower());
    c.name = name;
    c.def.name = name;
    switch (line.type.unicode()) {
      case 'A':
        c.def.type = FieldType::String;
        c.def.size = 35;
        break;
      case 'I': c.def.type = FieldType::Integer; break;
      case 'L':
        c.def.type = FieldType::String;
        c.def.size = 5;
        break;
      default: c.def.type = FieldType::Float;
    }
    out.push_back(std::move(c));
  }
  return out;
}

ExportTable readExportTable(const QStringList& schemaLines, const ExportSources& sources,
                            ExportTarget target, const std::function<void(const QString&)>& warn) {
  std::vector<ExportLine> lines;
  for (const QString& l : schemaLines) lines.push_back(ParseExportSchemaLine(l));
  if (lines.empty()) throw ExchangeError(QStringLiteral("The export schema has no lines"));
  ExportTable table;
  table.columns = excelExportColumns(lines);
  if (!sources.area) throw ExchangeError(QStringLiteral("No areas to export"));

  const bool excel = target == ExportTarget::Excel;
  std::vector<ColumnReader> readers;
  QStringList warnings;
  for (const ExportColumn& c : table.columns) {
    ColumnReader r;
    r.type = c.line.type;
    if (knownSource(c.line.source)) {
      Dataset* ds = sourceDataset(sources, c.line.source);
      if (!ds) throw ExchangeError(QStringLiteral("No %1 data to export").arg(c.line.source));
      r.field = &ds->fieldByName(c.line.programField);
    } else if (r.type == u'A') {
      r.placeholder = excel ? QStringLiteral("ERROR") : QStringLiteral("Error");
      warnings << QLatin1String(excel ? kExcelTextSourceError : kTextTextSourceError);
    } else {
      r.placeholder = r.type == u'L'   ? QVariant(boolText(false))
                      : r.type == u'I' ? QVariant(qint64(0))
                                       : QVariant(0.0);
      warnings << QLatin1String(excel ? kExcelValueSourceError : kTextValueSourceError);
    }
    readers.push_back(r);
  }

  Dataset& area = *sources.area;
  const Bookmark here = area.bookmark();
  area.disableControls();
  try {
    for (area.first(); !area.eof(); area.next()) {
      std::vector<QVariant> row;
      row.reserve(readers.size());
      for (const ColumnReader& r : readers) row.push_back(readValue(r));
      table.rows.push_back(std::move(row));
    }
    if (area.bookmarkValid(here)) area.gotoBookmark(here);
  } catch (...) {
    area.enableControls();
    throw;
  }
  area.enableControls();
  if (warn && !table.rows.empty())
    for (const QString& w : warnings) warn(w);
  return table;
}

void storeExcelExportTable(Database& exchange, const ExportTable& table) {
  try {
    // The exchange folder starts without a database: create its file.
    if (!exchange.isOpen() && !DatabaseFolder::isDatabase(exchange.folder())) {
      if (!QDir().mkpath(exchange.folder()))
        throw ExchangeError(QLatin1String(kIE2) + exchange.folder());
      SqlConnection(DatabaseFolder(exchange.folder()).file(), SqlConnection::Mode::ReadWriteCreate);
    }
    SqlConnection& conn = exchange.connection();
    Transaction tx(exchange);
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(kExcelExportTable)));
    TableStructure s;
    s.name = QLatin1String(kExcelExportTable);
    QStringList marks;
    for (const ExportColumn& c : table.columns) {
      s.fields.push_back(c.def);
      marks << QStringLiteral("?");
    }
    conn.exec(createTableSql(s));
    SqlStatement insert(conn, QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                  .arg(quoteIdent(kExcelExportTable), marks.join(u',')));
    for (const auto& row : table.rows) {
      for (size_t i = 0; i < row.size(); ++i) insert.bind(static_cast<int>(i) + 1, row[i]);
      while (insert.step()) {
      }
      insert.reset();
    }
    tx.commit();
  } catch (const DatasetError& e) {
    throw ExchangeError(QLatin1String(kAV30) + QLatin1Char('\r') + e.message());
  }
}

QString exportSheetName(int count) {
  return QLatin1String(kExportSheetName) + (count > 0 ? QString::number(count) : QString());
}

QString exportRangeName(int count) {
  return QLatin1String(kExportRangeName) + QString::number(count);
}

void exportToWorkbook(XlsxWorkbook& workbook, const ExportTable& table, const QString& path) {
  XlsxSheet sheet;
  const int count = workbook.sheetCount();
  sheet.name = exportSheetName(count);
  sheet.definedName = exportRangeName(count);
  for (const ExportColumn& c : table.columns) sheet.headings << c.name;
  sheet.rows = table.rows;
  workbook.addSheet(std::move(sheet));
  try {
    workbook.save(path);
  } catch (...) {
    workbook.removeLastSheet();
    throw;
  }
}

QString csvField(const QString& value) {
  static const QString special = QStringLiteral(",\"\r\n");
  bool quote = false;
  for (QChar c : value)
    if (special.contains(c)) {
      quote = true;
      break;
    }
  if (!quote) return value;
  QString q = value;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

void writeExportText(const QString& path, const ExportTable& table) {
  QByteArray out;
  if (!table.rows.empty()) {
    QStringList heading;
    for (const ExportColumn& c : table.columns) heading << csvField(c.line.programField);
    out += heading.join(u',').toUtf8() + "\r\n";
    for (const auto& row : table.rows) {
      QStringList fields;
      for (const QVariant& v : row) fields << csvField(textValue(v));
      out += fields.join(u',').toUtf8() + "\r\n";
    }
  }
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
    throw ExchangeError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
}

}  // namespace quarnel
