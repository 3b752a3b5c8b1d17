#include "exchange/core/ResultExport.h"

#include <QDir>
#include <QHash>
#include <QPair>
#include <QSaveFile>
#include <QSet>

#include "data/AreaValuation.h"
#include "data/Messages.h"
#include "data/SchemaNames.h"
#include "exchange/core/ExchangeError.h"
#include "exchange/core/XlsxWorkbook.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

enum class Source { Area, Dcf, Seam, Unknown };

Source sourceOf(const QString& source) {
  if (source == QLatin1String(kExportSourceArea)) return Source::Area;
  if (source == QLatin1String(kExportSourceDcf)) return Source::Dcf;
  if (source == QLatin1String(kExportSourceSeam)) return Source::Seam;
  return Source::Unknown;
}

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// A value as its line's type makes it: "A" trimmed text, "I" integer, "N" float, "L" text.
QVariant readValue(const Field& f, QChar type) {
  switch (type.unicode()) {
    case 'A': return f.asString().trimmed();
    case 'I': return QVariant(f.asLargeInt());
    case 'N': return QVariant(f.asFloat());
    default: return boolText(f.asBoolean());
  }
}

// What an empty field reads as: an area without a DCF result row.
QVariant emptyValue(QChar type) {
  switch (type.unicode()) {
    case 'A': return QString();
    case 'I': return QVariant(qint64(0));
    case 'N': return QVariant(0.0);
    default: return boolText(false);
  }
}

QString textValue(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double: return floatToStrExact(v.toDouble());  // read back as written
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    default: return v.toString();
  }
}

using AreaKey = QPair<qint64, qint64>;  // SeamID, AreaID

// What an area field holds as a result of its DCF run: the rate of return of a run by that
// method, the threshold price and hurdle rate of one by the threshold price, and the net present
// value, which no run writes (an import may have stored one). A result the area's run did not
// give is written as an empty value, not as the 0 stored in its place.
enum class Result { None, RateOfReturn, ThresholdPrice, StoredOnly };

Result resultOf(const QString& field) {
  const auto is = [&](const QString& name) {
    return field.compare(name, Qt::CaseInsensitive) == 0;
  };
  if (is(db::Area::IRR)) return Result::RateOfReturn;
  if (is(db::Area::ThresholdPrice) || is(db::Area::HurdleRate)) return Result::ThresholdPrice;
  if (is(db::Area::NPV)) return Result::StoredOnly;
  return Result::None;
}

// The DCF result rows of the areas' seams, each as the values of the DCF columns, by the
// area they follow (their SeamID and ResID). Throws when a column's field is missing.
QHash<AreaKey, std::vector<QVariant>> dcfResults(Dataset& area,
                                                 const std::vector<ExportColumn>& columns,
                                                 const std::vector<size_t>& dcfColumns) {
  QHash<AreaKey, std::vector<QVariant>> out;
  // Only the columns wanted: the result rows are wide.
  QStringList wanted{db::DCFCal1::ResID};
  for (size_t c : dcfColumns) wanted << quoteIdent(columns[c].line.programField);
  Query q(QStringLiteral("DCFCalExport"), area.database());
  q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE SeamID = :SeamID")
               .arg(wanted.join(u','), quoteIdent(db::DCFCal1::table)));
  QSet<qint64> seams;
  const Field& seamId = area.fieldByName(db::Area::SeamID);
  area.forEachRow([&] { seams.insert(seamId.asLargeInt()); });
  if (seams.isEmpty()) seams.insert(-1);  // to check the fields all the same
  for (const qint64 seam : std::as_const(seams)) {
    q.close();
    q.setParam(db::DCFCal1::SeamID, seam);
    q.open();
    std::vector<const Field*> fields;
    for (size_t c : dcfColumns) fields.push_back(&q.fieldByName(columns[c].line.programField));
    const Field& resId = q.fieldByName(db::DCFCal1::ResID);
    q.forEachRow([&] {
      std::vector<QVariant> values;
      for (size_t i = 0; i < fields.size(); ++i)
        values.push_back(readValue(*fields[i], columns[dcfColumns[i]].line.type));
      out.insert(AreaKey(seam, resId.asLargeInt()), std::move(values));
    });
  }
  return out;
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

namespace {

// The export's columns and where each value comes from, all found before any row is read.
class ExportReader {
 public:
  ExportReader(const QStringList& schemaLines, const ExportSources& sources, ExportTarget target);
  const std::vector<ExportColumn>& columns() const { return columns_; }
  // At least the number of rows read() makes.
  size_t capacity() const { return static_cast<size_t>(area_.recordCount()) + 1; }
  // One row per area the dataset shows, from its first, without moving its cursor.
  void read(const std::function<void(XlsxRow&&)>& row);
  // Once per line whose source is none of the three.
  void warn(const std::function<void(const QString&)>& warn) const {
    if (warn)
      for (const QString& w : warnings_) warn(w);
  }

 private:
  std::vector<ExportColumn> columns_;
  Dataset& area_;
  std::vector<Source> source_;
  std::vector<const Field*> areaFields_;
  std::vector<Result> results_;
  // The stored results an area's valuation is told by (AreaValuation.h); null when no column
  // holds a result of one method.
  const Field* irr_ = nullptr;
  const Field* thresholdPrice_ = nullptr;
  const Field* hurdleRate_ = nullptr;
  const Field* marketPrice_ = nullptr;
  std::vector<QVariant> fixed_;  // seam values and placeholders
  QStringList warnings_;
  QHash<AreaKey, std::vector<QVariant>> dcf_;
  const Field* seamId_ = nullptr;
  const Field* areaId_ = nullptr;
};

Dataset& areaOf(const ExportSources& sources) {
  if (!sources.area) throw ExchangeError(QStringLiteral("No areas to export"));
  return *sources.area;
}

std::vector<ExportColumn> columnsOf(const QStringList& schemaLines) {
  std::vector<ExportLine> lines;
  for (const QString& l : schemaLines) lines.push_back(ParseExportSchemaLine(l));
  if (lines.empty()) throw ExchangeError(QStringLiteral("The export schema has no lines"));
  return excelExportColumns(lines);
}

ExportReader::ExportReader(const QStringList& schemaLines, const ExportSources& sources,
                           ExportTarget target)
    : columns_(columnsOf(schemaLines)), area_(areaOf(sources)) {
  const bool excel = target == ExportTarget::Excel;
  const size_t n = columns_.size();
  source_.resize(n);
  areaFields_.assign(n, nullptr);
  results_.assign(n, Result::None);
  fixed_.resize(n);
  std::vector<size_t> dcfColumns;
  for (size_t c = 0; c < n; ++c) {
    const ExportLine& line = columns_[c].line;
    source_[c] = sourceOf(line.source);
    switch (source_[c]) {
      case Source::Area:
        areaFields_[c] = &area_.fieldByName(line.programField);
        if (line.type == u'N' || line.type == u'I') results_[c] = resultOf(line.programField);
        if ((results_[c] == Result::RateOfReturn || results_[c] == Result::ThresholdPrice) &&
            !irr_) {
          irr_ = &area_.fieldByName(db::Area::IRR);
          thresholdPrice_ = &area_.fieldByName(db::Area::ThresholdPrice);
          hurdleRate_ = &area_.fieldByName(db::Area::HurdleRate);
          marketPrice_ = &area_.fieldByName(db::Area::MarketPrice);
        }
        break;
      case Source::Dcf: dcfColumns.push_back(c); break;
      case Source::Seam:
        if (!sources.seam) throw ExchangeError(QStringLiteral("No seam to export"));
        fixed_[c] = readValue(sources.seam->fieldByName(line.programField), line.type);
        break;
      case Source::Unknown:
        if (line.type == u'A') {
          fixed_[c] = excel ? QStringLiteral("ERROR") : QStringLiteral("Error");
          warnings_ << QLatin1String(excel ? kExcelTextSourceError : kTextTextSourceError);
        } else {
          fixed_[c] = emptyValue(line.type);
          warnings_ << QLatin1String(excel ? kExcelValueSourceError : kTextValueSourceError);
        }
    }
  }
  if (!dcfColumns.empty()) {
    dcf_ = dcfResults(area_, columns_, dcfColumns);
    seamId_ = &area_.fieldByName(db::Area::SeamID);
    areaId_ = &area_.fieldByName(db::Area::AreaID);
  }
}

void ExportReader::read(const std::function<void(XlsxRow&&)>& visit) {
  const size_t n = columns_.size();
  // The areas are read where they are: the cursor stays and no detail reloads per area.
  area_.forEachRow([&] {
    XlsxRow row(n);
    const std::vector<QVariant>* result = nullptr;
    if (seamId_) {
      const auto it = dcf_.constFind(AreaKey(seamId_->asLargeInt(), areaId_->asLargeInt()));
      if (it != dcf_.constEnd()) result = &it.value();
    }
    const AreaValuation valuation =
        irr_ ? areaValuation(irr_->asFloat(), thresholdPrice_->asFloat(), hurdleRate_->asFloat(),
                             marketPrice_->asFloat())
             : AreaValuation::None;
    size_t d = 0;
    for (size_t c = 0; c < n; ++c) {
      switch (source_[c]) {
        case Source::Area: {
          const Result r = results_[c];
          const bool given =
              r == Result::None ||
              (r == Result::RateOfReturn && valuation == AreaValuation::RateOfReturn) ||
              (r == Result::ThresholdPrice && valuation == AreaValuation::ThresholdPrice) ||
              (r == Result::StoredOnly && !areaFields_[c]->isNull());
          row[c] = given ? readValue(*areaFields_[c], columns_[c].line.type) : QVariant();
          break;
        }
        case Source::Dcf:
          row[c] = result ? (*result)[d] : emptyValue(columns_[c].line.type);
          ++d;
          break;
        default: row[c] = fixed_[c];
      }
    }
    visit(std::move(row));
  });
}

// The table ExcelExport made anew from the columns and the rows, in one transaction.
void storeRows(Database& exchange, const std::vector<ExportColumn>& columns, const XlsxRow* rows,
               size_t count) {
  try {
    // The exchange folder starts without a database: create its file.
    if (!exchange.isOpen() && !DatabaseFolder::isDatabase(exchange.folder())) {
      if (!QDir().mkpath(exchange.folder()))
        throw ExchangeError(QLatin1String(kIE2) + exchange.folder());
      // WAL mode writes the file's header: an empty file is no database to open.
      SqlConnection(DatabaseFolder(exchange.folder()).file(), SqlConnection::Mode::ReadWriteCreate)
          .exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    SqlConnection& conn = exchange.connection();
    Transaction tx(exchange);
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(kExcelExportTable)));
    TableStructure s;
    s.name = QLatin1String(kExcelExportTable);
    QStringList marks;
    for (const ExportColumn& c : columns) {
      s.fields.push_back(c.def);
      marks << QStringLiteral("?");
    }
    conn.exec(createTableSql(s));
    SqlStatement insert(conn, QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                  .arg(quoteIdent(kExcelExportTable), marks.join(u',')));
    for (size_t r = 0; r < count; ++r) {
      const XlsxRow& row = rows[r];
      for (size_t i = 0; i < row.size(); ++i) insert.bind(static_cast<int>(i) + 1, row[i]);
      while (insert.step()) {
      }
      insert.reset();
    }
    tx.commit();
  } catch (const DatasetError& e) {
    throw ExchangeError(QLatin1String(kAV30) + QLatin1Char('\r') + e.message());
  } catch (const std::exception& e) {
    throw ExchangeError(QLatin1String(kAV30) + QLatin1Char('\r') + QString::fromUtf8(e.what()));
  }
}

}  // namespace

ExportTable readExportTable(const QStringList& schemaLines, const ExportSources& sources,
                            ExportTarget target, const std::function<void(const QString&)>& warn) {
  ExportReader reader(schemaLines, sources, target);
  ExportTable table;
  table.columns = reader.columns();
  table.rows.reserve(reader.capacity());
  reader.read([&](XlsxRow&& row) { table.rows.push_back(std::move(row)); });
  if (!table.rows.empty()) reader.warn(warn);
  return table;
}

void storeExcelExportTable(Database& exchange, const ExportTable& table) {
  storeRows(exchange, table.columns, table.rows.data(), table.rows.size());
}

size_t exportToExcel(const QStringList& schemaLines, const ExportSources& sources,
                     Database& exchange, XlsxWorkbook& workbook, const QString& path,
                     const std::function<void(const QString&)>& warn) {
  ExportReader reader(schemaLines, sources, ExportTarget::Excel);
  XlsxSheet sheet;
  sheet.name = exportSheetName(workbook.sheetCount());
  sheet.definedName = exportRangeName(workbook.sheetCount());
  for (const ExportColumn& c : reader.columns()) sheet.headings << c.name;
  XlsxSave save(workbook, path, std::move(sheet), reader.capacity());
  reader.read([&](XlsxRow&& row) { save.add(std::move(row)); });
  save.finish();
  if (save.rowCount() > 0) reader.warn(warn);
  storeRows(exchange, reader.columns(), save.rows(), save.rowCount());
  save.commit();
  return save.rowCount();
}

QString exportSheetName(int count) {
  return QLatin1String(kExportSheetName) + (count > 0 ? QString::number(count) : QString());
}

QString exportRangeName(int count) {
  return QLatin1String(kExportRangeName) + QString::number(count);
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
