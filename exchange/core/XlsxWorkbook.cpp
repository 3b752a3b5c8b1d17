#include "exchange/core/XlsxWorkbook.h"

#include <QDate>
#include <QDateTime>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <memory>

#include "exchange/core/ExchangeError.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/QuotedText.h"

// After the Qt headers: plain C, but its queue macros need not be seen by Qt.
#include <xlsxwriter.h>

namespace quarnel {

namespace {

// Excel's longest cell text, counted here in UTF-8 bytes as the writer counts it.
constexpr qsizetype kMaxCellText = 32767;

QByteArray cellText(const QString& s) {
  QByteArray utf8 = s.toUtf8();
  if (utf8.size() <= kMaxCellText) return utf8;
  QString cut = s.left(kMaxCellText);
  while ((utf8 = cut.toUtf8()).size() > kMaxCellText) cut.chop(1);
  return utf8;
}

struct WorkbookCloser {
  void operator()(lxw_workbook* wb) const {
    if (wb) workbook_close(wb);
  }
};

void check(lxw_error err, const char* what) {
  if (err != LXW_NO_ERROR)
    throw ExchangeError(QStringLiteral("Cannot write the workbook (%1): %2")
                            .arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(err))));
}

lxw_datetime toLxw(const QDate& d, const QTime& t) {
  lxw_datetime out{};
  out.year = d.year();
  out.month = d.month();
  out.day = d.day();
  out.hour = t.hour();
  out.min = t.minute();
  out.sec = t.second() + t.msec() / 1000.0;
  return out;
}

void writeCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const QVariant& v,
               lxw_format* dateFormat, lxw_format* dateTimeFormat) {
  if (!v.isValid() || v.isNull()) return;
  lxw_error err = LXW_NO_ERROR;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short: err = worksheet_write_number(ws, row, col, v.toDouble(), nullptr); break;
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      if (std::isfinite(d))
        err = worksheet_write_number(ws, row, col, d, nullptr);
      else
        err = worksheet_write_string(ws, row, col, floatToStr(d).toUtf8().constData(), nullptr);
      break;
    }
    case QMetaType::Bool: err = worksheet_write_boolean(ws, row, col, v.toBool(), nullptr); break;
    case QMetaType::QDate: {
      const QDate d = v.toDate();
      if (!d.isValid()) return;
      lxw_datetime dt = toLxw(d, QTime(0, 0));
      err = worksheet_write_datetime(ws, row, col, &dt, dateFormat);
      break;
    }
    case QMetaType::QDateTime: {
      const QDateTime t = v.toDateTime();
      if (!t.isValid()) return;
      lxw_datetime dt = toLxw(t.date(), t.time());
      err = worksheet_write_datetime(ws, row, col, &dt, dateTimeFormat);
      break;
    }
    case QMetaType::QByteArray: return;
    default: {
      const QByteArray text = cellText(v.toString());
      if (text.isEmpty()) return;
      err = worksheet_write_string(ws, row, col, text.constData(), nullptr);
    }
  }
  check(err, "cell");
}

// Columns as wide as their heading and their texts (judged on the first rows), so that
// nothing shows cut off; set before the first row, as rows are written out at once.
void setColumnWidths(lxw_worksheet* ws, const XlsxSheet& sheet) {
  constexpr size_t kRowsJudged = 1000;
  constexpr double kNumberWidth = 10, kMinWidth = 6, kMaxWidth = 60;
  for (int c = 0; c < static_cast<int>(sheet.headings.size()); ++c) {
    double width = static_cast<double>(sheet.headings[c].size());
    for (size_t r = 0; r < std::min(kRowsJudged, sheet.rows.size()); ++r) {
      const auto& row = sheet.rows[r];
      if (static_cast<size_t>(c) >= row.size()) continue;
      const QVariant& v = row[static_cast<size_t>(c)];
      width = std::max(width, v.typeId() == QMetaType::QString
                                  ? static_cast<double>(v.toString().size())
                                  : kNumberWidth);
    }
    check(worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                               std::clamp(width + 1, kMinWidth, kMaxWidth), nullptr),
          "column");
  }
}

void writeWorkbook(const std::vector<XlsxSheet>& sheets, const QString& file) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // rows are written in order, so nothing is kept
  const QByteArray name = QFile::encodeName(file);
  std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new_opt(name.constData(), &options));
  if (!wb) throw ExchangeError(QStringLiteral("Cannot create the workbook %1").arg(file));
  lxw_format* dateFormat = workbook_add_format(wb.get());
  format_set_num_format(dateFormat, "yyyy-mm-dd");
  lxw_format* dateTimeFormat = workbook_add_format(wb.get());
  format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");

  lxw_worksheet* last = nullptr;
  for (const XlsxSheet& sheet : sheets) {
    const QByteArray sheetName = sheet.name.toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), sheetName.constData());
    if (!ws) throw ExchangeError(QStringLiteral("Not a valid worksheet name: %1").arg(sheet.name));
    const int columns = static_cast<int>(sheet.headings.size());
    setColumnWidths(ws, sheet);
    for (int c = 0; c < columns; ++c)
      writeCell(ws, 0, static_cast<lxw_col_t>(c), sheet.headings[c], nullptr, nullptr);
    lxw_row_t r = 1;
    for (const auto& row : sheet.rows) {
      const int n = std::min(columns, static_cast<int>(row.size()));
      for (int c = 0; c < n; ++c)
        writeCell(ws, r, static_cast<lxw_col_t>(c), row[static_cast<size_t>(c)], dateFormat,
                  dateTimeFormat);
      ++r;
    }
    if (!sheet.definedName.isEmpty()) {
      const QString range = QStringLiteral("=%1!$A$1:$%2$%3")
                                .arg(quoted(sheet.name), xlsxColumnName(std::max(columns, 1) - 1))
                                .arg(sheet.rows.size() + 1);
      check(workbook_define_name(wb.get(), sheet.definedName.toUtf8().constData(),
                                 range.toUtf8().constData()),
            "defined name");
    }
    last = ws;
  }
  if (!last) last = workbook_add_worksheet(wb.get(), nullptr);  // a workbook has a sheet
  worksheet_activate(last);
  check(workbook_close(wb.release()), "file");
}

}  // namespace

QString xlsxColumnName(int column) {
  QString name;
  for (int c = column + 1; c > 0; c = (c - 1) / 26) name.prepend(QChar(u'A' + (c - 1) % 26));
  return name;
}

void XlsxWorkbook::save(const QString& path) const {
  // The writer needs a file name: it writes a temporary file, which then replaces the target
  // as a whole (QSaveFile: the old file stays until the new one is complete).
  QTemporaryFile temp;
  if (!temp.open())
    throw ExchangeError(
        QStringLiteral("Cannot write the workbook %1: %2").arg(path, temp.errorString()));
  temp.close();
  writeWorkbook(sheets_, temp.fileName());
  if (!temp.open())
    throw ExchangeError(
        QStringLiteral("Cannot write the workbook %1: %2").arg(path, temp.errorString()));
  const QByteArray data = temp.readAll();
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
    throw ExchangeError(
        QStringLiteral("Cannot write the workbook %1: %2").arg(path, out.errorString()));
}

XlsxSheet sheetFromDataset(Dataset& ds, const QString& sheetName, const QString& definedName) {
  XlsxSheet sheet;
  sheet.name = sheetName;
  sheet.definedName = definedName;
  std::vector<const Field*> read;
  for (int i = 0; i < ds.fieldCount(); ++i) {
    if (ds.field(i).dataType() == FieldType::Blob) continue;
    read.push_back(&ds.field(i));
    sheet.headings << ds.field(i).fieldName();
  }
  ds.forEachRow([&] {
    std::vector<QVariant> row;
    row.reserve(read.size());
    for (const Field* f : read) row.push_back(f->value());
    sheet.rows.push_back(std::move(row));
  });
  return sheet;
}

}  // namespace quarnel
