#include "exchange/core/XlsxWorkbook.h"

#include <QDate>
#include <QDateTime>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "exchange/core/ExchangeError.h"
#include "exchange/core/XlsxNumbers.h"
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

// Where a sheet's number cells are written: the sheet's place in the workbook, and the cells
// whose value the writer's text would not give back.
struct NumberCells {
  ExactNumbers* exact;
  int sheet;
};

void writeCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const QVariant& v,
               lxw_format* dateFormat, lxw_format* dateTimeFormat, const NumberCells& numbers) {
  if (!v.isValid() || v.isNull()) return;
  lxw_error err = LXW_NO_ERROR;
  const auto number = [&](double d) {
    numbers.exact->note(numbers.sheet, row, col, d);
    return worksheet_write_number(ws, row, col, d, nullptr);
  };
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short: err = number(v.toDouble()); break;
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      if (std::isfinite(d))
        err = number(d);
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
constexpr size_t kRowsJudged = 1000;

void setColumnWidths(lxw_worksheet* ws, const QStringList& headings, const XlsxRow* rows,
                     size_t count) {
  constexpr double kNumberWidth = 10, kMinWidth = 6, kMaxWidth = 60;
  for (int c = 0; c < static_cast<int>(headings.size()); ++c) {
    double width = static_cast<double>(headings[c].size());
    for (size_t r = 0; r < std::min(kRowsJudged, count); ++r) {
      const XlsxRow& row = rows[r];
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

// One workbook file written sheet by sheet and row by row: rows go out in order and are not
// kept (the writer's constant-memory mode; texts become inline strings).
class WorkbookWriter {
 public:
  explicit WorkbookWriter(const QString& file) : file_(file) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray name = QFile::encodeName(file);
    wb_.reset(workbook_new_opt(name.constData(), &options));
    if (!wb_) throw ExchangeError(QStringLiteral("Cannot create the workbook %1").arg(file));
    dateFormat_ = workbook_add_format(wb_.get());
    format_set_num_format(dateFormat_, "yyyy-mm-dd");
    dateTimeFormat_ = workbook_add_format(wb_.get());
    format_set_num_format(dateTimeFormat_, "yyyy-mm-dd hh:mm:ss");
  }

  // The sheet's heading, with its columns sized on the first of its rows (sample).
  void beginSheet(const XlsxSheet& sheet, const XlsxRow* sample, size_t sampleCount) {
    const QByteArray sheetName = sheet.name.toUtf8();
    ws_ = workbook_add_worksheet(wb_.get(), sheetName.constData());
    if (!ws_) throw ExchangeError(QStringLiteral("Not a valid worksheet name: %1").arg(sheet.name));
    columns_ = static_cast<int>(sheet.headings.size());
    setColumnWidths(ws_, sheet.headings, sample, sampleCount);
    ++sheet_;
    for (int c = 0; c < columns_; ++c)
      writeCell(ws_, 0, static_cast<lxw_col_t>(c), sheet.headings[c], nullptr, nullptr,
                {&exact_, sheet_});
    row_ = 1;
  }

  void writeRow(const XlsxRow& row) {
    const int n = std::min(columns_, static_cast<int>(row.size()));
    for (int c = 0; c < n; ++c)
      writeCell(ws_, row_, static_cast<lxw_col_t>(c), row[static_cast<size_t>(c)], dateFormat_,
                dateTimeFormat_, {&exact_, sheet_});
    ++row_;
  }

  void endSheet(const XlsxSheet& sheet) {
    if (!sheet.definedName.isEmpty()) {
      const QString range = QStringLiteral("=%1!$A$1:$%2$%3")
                                .arg(quoted(sheet.name), xlsxColumnName(std::max(columns_, 1) - 1))
                                .arg(row_);
      check(workbook_define_name(wb_.get(), sheet.definedName.toUtf8().constData(),
                                 range.toUtf8().constData()),
            "defined name");
    }
  }

  void writeSheet(const XlsxSheet& sheet) {
    beginSheet(sheet, sheet.rows.data(), sheet.rows.size());
    for (const XlsxRow& row : sheet.rows) writeRow(row);
    endSheet(sheet);
  }

  // The last sheet is the one shown when the workbook opens.
  void close() {
    if (!ws_) ws_ = workbook_add_worksheet(wb_.get(), nullptr);  // a workbook has a sheet
    worksheet_activate(ws_);
    check(workbook_close(wb_.release()), "file");
    exact_.putInto(file_);
  }

 private:
  QString file_;
  ExactNumbers exact_;
  int sheet_ = -1;
  std::unique_ptr<lxw_workbook, WorkbookCloser> wb_;
  lxw_format* dateFormat_ = nullptr;
  lxw_format* dateTimeFormat_ = nullptr;
  lxw_worksheet* ws_ = nullptr;
  int columns_ = 0;
  lxw_row_t row_ = 0;
};

QString openTemporary(QTemporaryFile& temp, const QString& path) {
  if (!temp.open())
    throw ExchangeError(
        QStringLiteral("Cannot write the workbook %1: %2").arg(path, temp.errorString()));
  temp.close();  // the writer opens it by name
  return temp.fileName();
}

// Puts the written temporary file in the target's place as a whole (QSaveFile: the old file
// stays until the new one is complete, and the target gets the usual permissions).
void replaceTarget(QTemporaryFile& temp, const QString& path) {
  if (!temp.open())
    throw ExchangeError(
        QStringLiteral("Cannot write the workbook %1: %2").arg(path, temp.errorString()));
  const QByteArray data = temp.readAll();
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
    throw ExchangeError(
        QStringLiteral("Cannot write the workbook %1: %2").arg(path, out.errorString()));
}

}  // namespace

QString xlsxColumnName(int column) {
  QString name;
  for (int c = column + 1; c > 0; c = (c - 1) / 26) name.prepend(QChar(u'A' + (c - 1) % 26));
  return name;
}

void XlsxWorkbook::save(const QString& path) const {
  QTemporaryFile temp;
  WorkbookWriter writer(openTemporary(temp, path));
  for (const XlsxSheet& sheet : sheets_) writer.writeSheet(sheet);
  writer.close();
  replaceTarget(temp, path);
}

XlsxSave::XlsxSave(XlsxWorkbook& workbook, const QString& path, XlsxSheet sheet, size_t capacity)
    : workbook_(workbook),
      path_(path),
      sheet_(std::move(sheet)),
      file_(std::make_unique<QTemporaryFile>()) {
  sheet_.rows.assign(capacity, {});
  writer_ = std::thread([this, name = openTemporary(*file_, path_)] { write(name); });
}

XlsxSave::~XlsxSave() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
  join();
}

void XlsxSave::join() {
  if (writer_.joinable()) writer_.join();
}

void XlsxSave::add(XlsxRow row) {
  if (count_ >= sheet_.rows.size()) throw std::length_error("More rows than the sheet holds");
  sheet_.rows[count_++] = std::move(row);
  // Handed over in groups: a lock per row would cost more than the row.
  constexpr size_t kGroup = 64;
  if (count_ % kGroup == 0) {
    {
      std::lock_guard lock(mutex_);
      published_ = count_;
    }
    changed_.notify_all();
  }
}

void XlsxSave::finish() {
  {
    std::lock_guard lock(mutex_);
    published_ = count_;
    finished_ = true;
  }
  changed_.notify_all();
}

// The writer's thread: the earlier sheets, then the new one's rows as they are published.
void XlsxSave::write(const QString& file) {
  try {
    WorkbookWriter writer(file);
    for (const XlsxSheet& sheet : workbook_.sheets()) writer.writeSheet(sheet);
    // Waits until more than `from` rows are published or all are in; false when cancelled.
    size_t ready = 0;
    bool done = false;
    const auto wait = [&](size_t from) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return cancelled_ || finished_ || published_ > from; });
      ready = published_;
      done = finished_;  // published_ is then every row
      return !cancelled_;
    };
    if (!wait(kRowsJudged - 1)) return;  // the columns are sized on the first rows
    writer.beginSheet(sheet_, sheet_.rows.data(), ready);
    for (size_t r = 0;;) {
      for (; r < ready; ++r) writer.writeRow(sheet_.rows[r]);
      if (done) break;
      if (!wait(r)) return;
    }
    writer.endSheet(sheet_);
    writer.close();
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void XlsxSave::commit() {
  finish();
  join();
  if (failure_) std::rethrow_exception(failure_);
  replaceTarget(*file_, path_);
  sheet_.rows.resize(count_);
  workbook_.addSheet(std::move(sheet_));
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
