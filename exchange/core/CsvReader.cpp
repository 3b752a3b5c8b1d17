// Comma-separated files through libcsv: the first line names the columns, every column is text.
// The file is parsed a block at a time; the records a block completes wait in one buffer.
#include <csv.h>

#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

#include "exchange/core/ImportTexts.h"
#include "exchange/core/SourceFormats.h"

namespace quarnel {

namespace {

constexpr qint64 kBlock = 16 * 1024;
// A field this long is taken for a quote left open; it would otherwise swallow the file.
constexpr size_t kMaxField = 1024 * 1024;
constexpr size_t kMaxFields = 4096;
// libcsv's parser state inside a field (csv_parser::pstate).
constexpr int kFieldBegun = 2;

// A NUL byte ends a text wherever texts are C strings (the database, list and message
// widgets), so a value holding one would be stored and shown cut at it: such a file is refused.
bool holdsNul(QByteArrayView field) { return field.contains('\0'); }

// Where text follows the closing quote of a quoted field (`"Alpha"x,...`). libcsv, lenient
// about stray quotes, would take the quote and that text into the field and go on inside it up
// to the next quote: the field would swallow the separators and records after it. The quotes
// are followed here as libcsv follows them, a block at a time.
class QuoteWatch {
 public:
  void restart() { state_ = State::Between; }
  // The offset in this block of the first byte after a closing quote that neither ends the
  // field nor doubles the quote; -1 when there is none.
  qsizetype find(QByteArrayView block) {
    for (qsizetype i = 0; i < block.size(); ++i) {
      const char c = block[i];
      const bool ends = c == ',' || c == '\r' || c == '\n';
      switch (state_) {
        case State::Between:  // blanks before a field are not part of it
          if (c == '"')
            state_ = State::Quoted;
          else if (!ends && c != ' ' && c != '\t')
            state_ = State::Plain;
          break;
        case State::Plain:
          if (ends) state_ = State::Between;
          break;
        case State::Quoted:
          if (c == '"') state_ = State::Closed;
          break;
        case State::Closed:  // a doubled quote goes on, blanks may trail
          if (ends)
            state_ = State::Between;
          else if (c == '"')
            state_ = State::Quoted;
          else if (c == ' ' || c == '\t')
            state_ = State::ClosedBlank;
          else
            return i;
          break;
        case State::ClosedBlank:
          if (ends)
            state_ = State::Between;
          else if (c != ' ' && c != '\t')
            return i;
          break;
      }
    }
    return -1;
  }

 private:
  enum class State { Between, Plain, Quoted, Closed, ClosedBlank };
  State state_ = State::Between;
};

class CsvReader : public SourceReader {
 public:
  CsvReader(std::unique_ptr<QIODevice> device, const QString& fileName)
      : SourceReader(SourceKind::Csv, fileName), device_(std::move(device)) {
    start();
    if (!take()) throw SourceError(QString::fromUtf8(kCsvCannotOpen));
    std::vector<SourceColumn> columns;
    QSet<QString> names;
    for (const QByteArrayView raw : taken_) {
      if (holdsNul(raw))
        throw SourceError(problem(QStringLiteral("its first line has a NUL byte")));
      SourceColumn c;
      c.name = decode(raw).trimmed();
      if (c.name.isEmpty() || names.contains(c.name.toUpper()))
        throw SourceError(QString::fromUtf8(kCsvCannotOpen));
      names.insert(c.name.toUpper());
      columns.push_back(c);
    }
    setColumns(std::move(columns));
  }

  void rewind() override {
    start();
    take();
    setRecordNumber(0);
    for (QString& s : record()) s.clear();
  }

  bool next() override {
    if (!take()) return false;
    const size_t width = record().size();
    const qint64 number = recordNumber() + 1;
    for (size_t i = width; i < taken_.size(); ++i)
      if (!taken_[i].trimmed().isEmpty())
        throw SourceError(problem(QStringLiteral("record %1 has more fields than the first line "
                                                 "names (%2)")
                                      .arg(number)
                                      .arg(width)));
    // A file cut short ends inside a record: its last value would be read cut and the rest
    // empty.
    if (taken_.size() < width)
      throw SourceError(problem(QStringLiteral("record %1 has fewer fields than the first line "
                                               "names (%2)")
                                    .arg(number)
                                    .arg(width)));
    for (size_t i = 0; i < width; ++i) {
      if (holdsNul(taken_[i]))
        throw SourceError(problem(QStringLiteral("record %1 has a NUL byte in field %2")
                                      .arg(number)
                                      .arg(columns()[i].name)));
      record()[i] = decode(taken_[i]);
    }
    setRecordNumber(number);
    return true;
  }

  double progress() const override {
    return size_ <= 0 ? 1.0 : static_cast<double>(consumed_) / static_cast<double>(size_);
  }

 private:
  void start() {
    // Lenient about stray quotes; a quote still open at the end of the file is an error.
    parser_.restart();
    quotes_.restart();
    bytes_.clear();
    ends_.clear();
    records_.clear();
    nextRecord_ = 0;
    taken_.clear();
    recordFields_ = 0;
    tooWide_ = false;
    ended_ = false;
    failure_.clear();
    consumed_ = 0;
    completed_ = 0;
    // Asked once: a file's size is a system call, and progress is asked after every record.
    size_ = device_->size();
    if (!device_->seek(0)) throw SourceError(problem(QStringLiteral("cannot be read")));
    // A byte-order mark is not part of the first column's name.
    if (device_->peek(3) == QByteArrayLiteral("\xEF\xBB\xBF")) {
      device_->read(3);
      consumed_ = 3;
    }
  }

  // Takes the next complete record (the header first) into taken_; false at the end of the
  // file. A problem found while parsing ahead is raised once the records before it have been
  // taken.
  bool take() {
    taken_.clear();
    while (nextRecord_ == records_.size()) {
      if (!failure_.isEmpty()) throw SourceError(problem(failure_));
      if (ended_) return false;
      dropTaken();
      parseBlock();
    }
    const size_t first = nextRecord_ == 0 ? 0 : records_[nextRecord_ - 1];
    for (size_t f = first; f < records_[nextRecord_]; ++f) {
      const qsizetype from = f == 0 ? 0 : ends_[f - 1];
      taken_.emplace_back(bytes_.constData() + from, ends_[f] - from);
    }
    ++nextRecord_;
    return true;
  }

  // Once every complete record is taken, only the fields of the record still being parsed stay.
  void dropTaken() {
    const size_t first = records_.empty() ? 0 : records_.back();
    const qsizetype from = first == 0 ? 0 : ends_[first - 1];
    bytes_.remove(0, from);
    ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(first));
    for (qsizetype& end : ends_) end -= from;
    records_.clear();
    nextRecord_ = 0;
  }

  // Records are numbered from the header's 0, so completed_ is the number of the record that
  // the parser is inside.
  void parseBlock() {
    const QByteArray block = device_->read(kBlock);
    if (block.isEmpty()) {
      ended_ = true;
      // libcsv reports a quote left open only in its strict mode, which would also refuse the
      // stray quotes spreadsheets accept (5'10"), so its state is asked directly.
      if (parser_.p.pstate == kFieldBegun && parser_.p.quoted)
        failure_ = QStringLiteral("ends inside a quoted field (record %1)").arg(completed_);
      else
        csv_fini(&parser_.p, onField, onRecord, this);
    } else {
      consumed_ += block.size();
      // The records before the fault are read, and the parser stands in its record.
      const qsizetype afterQuote = quotes_.find(block);
      const qsizetype length = afterQuote < 0 ? block.size() : afterQuote;
      const size_t done = csv_parse(&parser_.p, block.constData(), static_cast<size_t>(length),
                                    onField, onRecord, this);
      if (afterQuote >= 0 && done == static_cast<size_t>(length))
        failure_ = QStringLiteral("has text after the closing quote of a field in record %1")
                       .arg(completed_);
      else if (done != static_cast<size_t>(length))
        failure_ = QStringLiteral("cannot be parsed in record %1: %2")
                       .arg(completed_)
                       .arg(QString::fromUtf8(csv_strerror(csv_error(&parser_.p))));
      else if (csv_get_buffer_size(&parser_.p) > kMaxField)
        failure_ =
            QStringLiteral("has a field longer than 1 MB in record %1 (is a quote left open?)")
                .arg(completed_);
    }
    if (tooWide_ && failure_.isEmpty())
      failure_ =
          QStringLiteral("record %1 has more than %2 fields").arg(completed_).arg(kMaxFields);
    if (!failure_.isEmpty()) ended_ = true;
  }

  static void onField(void* s, size_t length, void* data) {
    auto* self = static_cast<CsvReader*>(data);
    if (self->recordFields_ >= kMaxFields) {
      self->tooWide_ = true;
      return;
    }
    self->bytes_.append(static_cast<const char*>(s), static_cast<qsizetype>(length));
    self->ends_.push_back(self->bytes_.size());
    ++self->recordFields_;
  }

  static void onRecord(int, void* data) {
    auto* self = static_cast<CsvReader*>(data);
    if (self->tooWide_) return;  // the rest is not delivered
    self->records_.push_back(self->ends_.size());
    self->recordFields_ = 0;
    ++self->completed_;
  }

  // UTF-8 when the bytes are, else the Windows code page spreadsheets write.
  QString decode(QByteArrayView bytes) {
    // ASCII reads alike in both, without a decoder.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0; }))
      return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError()) return s;
    if (!fallback_) fallback_.emplace("windows-1252", QStringDecoder::Flag::Stateless);
    if (!fallback_->isValid()) return QString::fromLatin1(bytes);
    return fallback_->decode(bytes);
  }

  // Freed however the reader ends, a header refused in the constructor included.
  struct Parser {
    csv_parser p{};
    bool live = false;
    ~Parser() { stop(); }
    void stop() {
      if (live) csv_free(&p);
      live = false;
    }
    void restart() {
      stop();
      csv_init(&p, 0);
      live = true;
    }
  };

  std::unique_ptr<QIODevice> device_;
  Parser parser_;
  QuoteWatch quotes_;
  // The fields parsed and not yet dropped, one after the other in one buffer: the records the
  // last block completed, then the fields of the record still being parsed. ends_ holds where
  // each field ends, records_ where each complete record's fields end (indexes into ends_).
  QByteArray bytes_;
  std::vector<qsizetype> ends_;
  std::vector<size_t> records_;
  size_t nextRecord_ = 0;              // the complete record to take next
  std::vector<QByteArrayView> taken_;  // the fields of the record taken last, into bytes_
  size_t recordFields_ = 0;            // fields of the record being parsed
  bool tooWide_ = false;
  bool ended_ = false;
  QString failure_;
  qint64 consumed_ = 0;
  qint64 size_ = 0;  // of the file, read at the start
  qint64 completed_ = 0;
  std::optional<QStringDecoder> fallback_;  // made when first needed
};

}  // namespace

std::unique_ptr<SourceReader> openCsvSource(std::unique_ptr<QIODevice> device,
                                            const QString& fileName) {
  return std::make_unique<CsvReader>(std::move(device), fileName);
}

}  // namespace quarnel
