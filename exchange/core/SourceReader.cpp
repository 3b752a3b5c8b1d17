/*
 * Shared part of the import sources. It keeps the column list and the current record's texts,
 * which the dBase and comma-separated readers fill, and finds columns by name without regard to
 * case. value() turns a column's text into a typed value according to the column's field type.
 * openSource picks the reader by kind; the path form opens the file read-only and hands it over
 * with only its bare name for messages.
 */
#include "exchange/core/SourceReader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include "exchange/core/SourceFormats.h"

namespace quarnel {

SourceReader::SourceReader(SourceKind kind, const QString& fileName)
    : kind_(kind), fileName_(fileName) {}

SourceReader::~SourceReader() = default;

void SourceReader::setColumns(std::vector<SourceColumn> columns) {
  columns_ = std::move(columns);
  // One empty text per column, so text() stays in range for every column before the first record.
  record_.assign(columns_.size(), QString());
}

int SourceReader::columnIndex(const QString& name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

const QString& SourceReader::text(int column) const {
  static const QString kNone;
  // Out-of-range columns, including -1 from columnIndex, give a shared empty text instead of
  // failing.
  if (column < 0 || column >= static_cast<int>(record_.size())) return kNone;
  return record_[static_cast<size_t>(column)];
}

QVariant SourceReader::value(int column) const {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return {};
  // Numbers, logicals and dates are parsed from the trimmed text, so " 42 " reads as 42 and an
  // all-blank text is null.
  const QString t = text(column).trimmed();
  if (t.isEmpty()) return {};
  bool ok = false;
  switch (columns_[static_cast<size_t>(column)].type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
      // A text that does not parse as a whole number, such as "4x2", gives null rather than 0.
      const qint64 n = t.toLongLong(&ok);
      return ok ? QVariant(n) : QVariant();
    }
    case FieldType::Float:
    case FieldType::Currency: {
      const double d = t.toDouble(&ok);
      return ok ? QVariant(d) : QVariant();
    }
    case FieldType::Boolean: {
      // dBase logicals: T, Y true; F, N false; '?' and anything else unknown.
      const QChar c = t.at(0).toUpper();
      if (c == QLatin1Char('T') || c == QLatin1Char('Y')) return QVariant(true);
      if (c == QLatin1Char('F') || c == QLatin1Char('N')) return QVariant(false);
      return {};
    }
    case FieldType::Date: {
      // Only an eight-digit year, month, day text gives a date; any other shape is null.
      const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
      return d.isValid() ? QVariant(d) : QVariant();
    }
    // Date-time columns always read as null here.
    case FieldType::DateTime: return {};
    case FieldType::Blob: return QVariant(t.toLatin1());
    case FieldType::String:
    // Unlike the other types, texts keep their surrounding blanks.
    case FieldType::Memo: return QVariant(text(column));
  }
  return {};
}

QString SourceReader::problem(const QString& what) const {
  return QStringLiteral("%1: %2").arg(fileName_, what);
}

std::unique_ptr<SourceReader> openSource(SourceKind kind, std::unique_ptr<QIODevice> device,
                                         const QString& fileName) {
  // Every kind other than Dbf goes to the comma-separated reader.
  if (kind == SourceKind::Dbf) return openDbfSource(std::move(device), fileName);
  return openCsvSource(std::move(device), fileName);
}

std::unique_ptr<SourceReader> openSource(SourceKind kind, const QString& path) {
  auto file = std::make_unique<QFile>(path);
  const QString name = QFileInfo(path).fileName();
  if (!file->open(QIODevice::ReadOnly))
    throw SourceError(QStringLiteral("%1: %2").arg(name, file->errorString()));
  // The returned reader owns the open file from here on.
  return openSource(kind, std::move(file), name);
}

}  // namespace quarnel
