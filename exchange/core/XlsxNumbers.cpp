/*
 * Corrects the number cells of a finished .xlsx file so that they read back as the doubles
 * written. note records, per sheet, the cells whose 16-digit text would not give the value back.
 * putInto then reads the whole zip file and rewrites each affected worksheet entry: it inflates
 * it, splices the exact texts into the noted cells' values and deflates it again. It copies the
 * other entries unchanged, then writes a new central directory and end record over the file. A
 * sheet's cells must be noted in the order its XML holds them, because the rewrite finds them in a
 * single forward scan.
 */
#include "exchange/core/XlsxNumbers.h"

#include <zlib.h>

#include <QFile>
#include <charconv>
#include <clocale>
#include <cmath>
#include <string_view>

#include "exchange/core/ExchangeError.h"
#include "exchange/core/XlsxWorkbook.h"
#include "platform/NumberFormat.h"

namespace quarnel {

namespace {

[[noreturn]] void fail(const QString& file, const QString& why) {
  throw ExchangeError(QStringLiteral("Cannot write the workbook %1: %2").arg(file, why));
}

// --- the zip container: little-endian fields, no zip64 (libxlsxwriter writes none unless asked)

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfCentral = 0x06054b50;
constexpr uint16_t kHasDescriptor = 0x0008;  // sizes after the data; ours are in the header
constexpr uint16_t kDeflated = 8;

uint32_t field(const QByteArray& b, qsizetype at, int bytes) {
  uint32_t v = 0;
  // Little-endian: the bytes 0x50 0x4b at `at` with bytes 2 give 0x4b50. Callers keep at + bytes
  // within b.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + i]);
  return v;
}

void append(QByteArray& out, uint32_t v, int bytes) {
  // Least significant byte first, the inverse of field().
  for (int i = 0; i < bytes; ++i, v >>= 8) out.append(char(v & 0xff));
}

// An entry's central-directory fields, kept so that the entry can be written again.
struct Entry {
  uint16_t madeBy = 0, needed = 0, flags = 0, method = 0, time = 0, date = 0, internal = 0;
  uint32_t crc = 0, compressedSize = 0, size = 0, external = 0;
  QByteArray name;
  qsizetype data = 0;  // where its compressed bytes start
};

// The entries the central directory lists, in its order.
std::vector<Entry> readEntries(const QByteArray& zip, const QString& file) {
  const auto damaged = [&file] { fail(file, QStringLiteral("the file written is no workbook")); };
  // The end record is 22 bytes and ends the file unless a comment of up to 0xFFFF bytes follows
  // it, so its signature is searched for backwards over that span.
  qsizetype end = zip.size() - 22;
  const qsizetype lowest = std::max<qsizetype>(0, end - 0xFFFF);
  while (end >= lowest && field(zip, end, 4) != kEndOfCentral) --end;
  if (end < lowest) damaged();
  // The entry count and the directory's offset come from the end record.
  std::vector<Entry> entries(field(zip, end + 10, 2));
  qsizetype at = field(zip, end + 16, 4);
  for (Entry& e : entries) {
    if (at + 46 > zip.size() || field(zip, at, 4) != kCentralHeader) damaged();
    e.madeBy = uint16_t(field(zip, at + 4, 2));
    e.needed = uint16_t(field(zip, at + 6, 2));
    e.flags = uint16_t(field(zip, at + 8, 2));
    e.method = uint16_t(field(zip, at + 10, 2));
    e.time = uint16_t(field(zip, at + 12, 2));
    e.date = uint16_t(field(zip, at + 14, 2));
    e.crc = field(zip, at + 16, 4);
    e.compressedSize = field(zip, at + 20, 4);
    e.size = field(zip, at + 24, 4);
    const qsizetype nameLength = field(zip, at + 28, 2);
    // The central header's own name, extra and comment lengths decide where the next header
    // starts, 46 bytes after this one plus those lengths.
    const qsizetype skipped = field(zip, at + 30, 2) + field(zip, at + 32, 2);
    e.internal = uint16_t(field(zip, at + 36, 2));
    e.external = field(zip, at + 38, 4);
    const qsizetype local = field(zip, at + 42, 4);
    e.name = zip.mid(at + 46, nameLength);
    if (local + 30 > zip.size() || field(zip, local, 4) != kLocalHeader) damaged();
    // Data starts 30 bytes after the local header, past that header's own name and extra field,
    // whose lengths may differ from the central header's.
    e.data = local + 30 + field(zip, local + 26, 2) + field(zip, local + 28, 2);
    if (e.data + e.compressedSize > zip.size()) damaged();
    at += 46 + nameLength + skipped;
  }
  return entries;
}

// Appends an entry's local header and data to out, and its central header to central.
void writeEntry(QByteArray& out, QByteArray& central, const Entry& e, QByteArrayView data,
                const QString& file) {
  const qsizetype offset = out.size();
  // Offsets and sizes are 32-bit fields, since no zip64 records are written.
  if (offset + data.size() > 0xFFFFFFFFLL) fail(file, QStringLiteral("it is larger than 4 GB"));
  // The sizes and CRC now sit in the headers, so the descriptor flag is cleared.
  const uint16_t flags = e.flags & ~kHasDescriptor;
  const auto common = [&](QByteArray& to) {
    append(to, e.needed, 2);
    append(to, flags, 2);
    append(to, e.method, 2);
    append(to, e.time, 2);
    append(to, e.date, 2);
    append(to, e.crc, 4);
    // The compressed size is that of data, which for a rewritten sheet differs from
    // e.compressedSize.
    append(to, uint32_t(data.size()), 4);
    append(to, e.size, 4);
    append(to, uint32_t(e.name.size()), 2);
    append(to, 0, 2);  // no extra field
  };
  append(out, kLocalHeader, 4);
  common(out);
  out += e.name;
  out += data;
  append(central, kCentralHeader, 4);
  append(central, e.madeBy, 2);
  common(central);
  append(central, 0, 2);  // no comment
  append(central, 0, 2);  // disk
  append(central, e.internal, 2);
  append(central, e.external, 4);
  // Points the central header at this entry's local header in out.
  append(central, uint32_t(offset), 4);
  central += e.name;
}

// --- a worksheet's text, streamed from its compressed entry into a new one

class SheetRewrite {
  // The writer compressed the sheet once already; compressing it again at a fast level costs a
  // third of the time of the writer's level, for some 15-25% more bytes.
  static constexpr int kLevel = 2;

 public:
  explicit SheetRewrite(const QString& file) : file_(file) {
    // Both streams are raw deflate (negative window bits), because zip entries carry no zlib
    // header.
    if (inflateInit2(&in_, -MAX_WBITS) != Z_OK ||
        deflateInit2(&out_, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      fail(file_, QStringLiteral("out of memory"));
  }
  ~SheetRewrite() {
    inflateEnd(&in_);
    deflateEnd(&out_);
  }
  SheetRewrite(const SheetRewrite&) = delete;
  SheetRewrite& operator=(const SheetRewrite&) = delete;

  template <class Cells>
  QByteArray run(QByteArrayView compressed, const Cells& cells, uint32_t* crc, uint32_t* size) {
    in_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    in_.avail_in = uInt(compressed.size());
    std::string pending;
    auto cell = cells.begin();
    std::string marker;
    // The marker is the start of the next noted cell, for example column 2, row 0 gives `<c
    // r="C1"`. The closing quote keeps C1 from matching C10.
    const auto mark = [&] {
      if (cell != cells.end())
        marker = "<c r=\"" + xlsxColumnName(cell->column).toStdString() +
                 std::to_string(cell->row + 1) + '"';
    };
    mark();
    for (bool ended = false; !ended;) {
      ended = inflatePiece(&pending);
      // Each noted cell's value is replaced; pending[0, from) has gone on, and what may still
      // hold the start of the next noted cell waits for the next piece.
      const std::string_view text(pending);
      size_t from = 0;
      size_t keep = 0;
      while (cell != cells.end()) {
        const size_t at = text.find(marker, from);
        const size_t valueEnd = at == text.npos ? at : text.find("</v>", at);
        if (valueEnd == text.npos) {
          // When the cell or its `</v>` has not arrived yet, the text from the cell's start is
          // held back. If no start is found, the last marker.size() - 1 bytes are held back, in
          // case a marker is split across pieces.
          keep = at != text.npos
                     ? at
                     : std::max(from, text.size() - std::min(text.size(), marker.size() - 1));
          break;
        }
        const size_t value = text.find("<v>", at);
        // Between the marker and `<v>` there may be no other element and no type attribute, so
        // only a plain number cell is accepted.
        if (value > valueEnd || text.substr(at, value - at).find('<', 1) != text.npos ||
            text.substr(at, value - at).find(" t=\"") != text.npos)
          fail(file_, QStringLiteral("cell %1 is no number").arg(QString::fromStdString(marker)));
        // Everything up to and including `<v>` passes on, then the exact text; from jumps to
        // `</v>`, which drops the old digits.
        put(text.substr(from, value + 3 - from), false);
        put(cell->text, false);
        from = valueEnd;
        ++cell;
        mark();
      }
      if (cell == cells.end()) keep = text.size();
      // The sheet ended while noted cells were still unfound, so they are not in it.
      if (ended && cell != cells.end())
        fail(file_, QStringLiteral("no cell %1").arg(QString::fromStdString(marker)));
      put(text.substr(from, keep - from), false);
      // pending keeps only what still waits for the next piece.
      pending.erase(0, keep);
    }
    // The final put with Z_FINISH flushes the stream; crc and size are those of the uncompressed
    // text.
    put(pending, true);
    *crc = crc_;
    *size = size_;
    return result_;
  }

 private:
  // Inflates the next piece onto text; true once the entry is all read.
  bool inflatePiece(std::string* text) {
    constexpr size_t kPiece = 256 * 1024;
    const size_t before = text->size();
    text->resize(before + kPiece);
    in_.next_out = reinterpret_cast<Bytef*>(text->data() + before);
    in_.avail_out = kPiece;
    const int rc = inflate(&in_, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) fail(file_, QStringLiteral("a sheet cannot be read"));
    // The text shrinks back to the bytes actually inflated.
    text->resize(before + kPiece - in_.avail_out);
    return rc == Z_STREAM_END;
  }

  void put(std::string_view text, bool last) {
    // Zip headers need the CRC and length of the uncompressed text, so they are summed as it goes
    // out.
    crc_ = uint32_t(crc32(crc_, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    size_ += uint32_t(text.size());
    out_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    out_.avail_in = uInt(text.size());
    for (;;) {
      const qsizetype before = result_.size();
      result_.resize(before + 64 * 1024);
      out_.next_out = reinterpret_cast<Bytef*>(result_.data() + before);
      out_.avail_out = 64 * 1024;
      const int rc = deflate(&out_, last ? Z_FINISH : Z_NO_FLUSH);
      result_.resize(result_.size() - out_.avail_out);
      // Without finishing, put is done once all input is taken and output space is left; when
      // finishing, only at Z_STREAM_END. Z_BUF_ERROR only means no progress, and the loop grows
      // result_ again.
      if (rc == Z_STREAM_END || (!last && out_.avail_in == 0 && out_.avail_out > 0)) return;
      if (rc != Z_OK && rc != Z_BUF_ERROR) fail(file_, QStringLiteral("a sheet cannot be written"));
    }
  }

  QString file_;
  z_stream in_{};
  z_stream out_{};
  QByteArray result_;
  // zlib's crc32 starts from 0.
  uint32_t crc_ = 0;
  uint32_t size_ = 0;
};

}  // namespace

ExactNumbers::ExactNumbers() {
  const char* point = std::localeconv()->decimal_point;
  // Only a single "." counts; any other point makes note() record every value that is not whole.
  pointIsDot_ = point && point[0] == '.' && point[1] == 0;
}

void ExactNumbers::note(int sheet, uint32_t row, uint16_t column, double value) {
  // Whole numbers of up to 15 digits print as they are, also under another decimal point.
  if (!std::isfinite(value) || (std::fabs(value) < 1e15 && value == std::trunc(value))) return;
  if (pointIsDot_) {
    // The writer's digits: the value rounded to 16 significant digits.
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 15).ptr;
    double back = 0;
    if (std::from_chars(text, end, back).ec == std::errc() && back == value) return;
  }
  // sheets_ grows to reach the index; the sheets in between stay empty and are skipped by putInto.
  if (sheets_.size() <= size_t(sheet)) sheets_.resize(size_t(sheet) + 1);
  sheets_[size_t(sheet)].push_back({row, column, floatToStrExact(value).toStdString()});
}

void ExactNumbers::putInto(const QString& workbookFile) const {
  // With nothing noted, the file is left untouched.
  if (sheets_.empty()) return;
  QFile f(workbookFile);
  if (!f.open(QIODevice::ReadOnly)) fail(workbookFile, f.errorString());
  const QByteArray zip = f.readAll();
  f.close();
  QByteArray out, central;
  const std::vector<Entry> entries = readEntries(zip, workbookFile);
  // Each entry is copied, because run() overwrites its crc and size.
  for (Entry e : entries) {
    QByteArrayView data(zip.constData() + e.data, e.compressedSize);
    QByteArray rewritten;
    for (size_t s = 0; s < sheets_.size(); ++s) {
      // Sheet index s is the entry xl/worksheets/sheet(s+1).xml, so sheet 0 is sheet1.xml.
      if (sheets_[s].empty() || e.name != QByteArrayLiteral("xl/worksheets/sheet") +
                                              QByteArray::number(qsizetype(s) + 1) +
                                              QByteArrayLiteral(".xml"))
        continue;
      // Only a deflated sheet can be streamed through SheetRewrite.
      if (e.method != kDeflated) fail(workbookFile, QStringLiteral("a sheet is not compressed"));
      rewritten = SheetRewrite(workbookFile).run(data, sheets_[s], &e.crc, &e.size);
      data = rewritten;
    }
    writeEntry(out, central, e, data, workbookFile);
  }
  const qsizetype centralAt = out.size();
  out += central;
  append(out, kEndOfCentral, 4);
  append(out, 0, 4);  // this disk, the directory's disk
  // The same count goes in as this disk's entries and as the total.
  append(out, uint32_t(entries.size()), 2);
  append(out, uint32_t(entries.size()), 2);
  append(out, uint32_t(central.size()), 4);
  append(out, uint32_t(centralAt), 4);
  append(out, 0, 2);  // no comment
  // The rebuilt archive is written over the file in place, truncating it.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size())
    fail(workbookFile, f.errorString());
}

}  // namespace quarnel
