// dBase III/IV tables through shapelib. The header is checked here before shapelib sees the
// file, so every record shapelib reads lies inside the file and inside its record buffer.
#include <shapefil.h>

#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "exchange/core/SourceFormats.h"

namespace quarnel {

namespace {

// --- shapelib reads through these hooks; its file handle is the device -----------------------

thread_local QIODevice* tOpening = nullptr;

QIODevice* device(SAFile f) { return reinterpret_cast<QIODevice*>(f); }

SAFile hookOpen(const char* name, const char*) {
  // Only the table itself: companion files (.cpg) are not read.
  const size_t n = std::strlen(name);
  if (!tOpening || n < 4 || qstricmp(name + n - 4, ".dbf") != 0) return nullptr;
  QIODevice* d = tOpening;
  tOpening = nullptr;
  return reinterpret_cast<SAFile>(d);
}

SAOffset hookRead(void* p, SAOffset size, SAOffset count, SAFile f) {
  if (size == 0 || count == 0 || count > SAOffset(INT32_MAX) / size) return 0;
  const qint64 got = device(f)->read(static_cast<char*>(p), static_cast<qint64>(size * count));
  return got <= 0 ? 0 : static_cast<SAOffset>(got) / size;
}

SAOffset hookWrite(void*, SAOffset, SAOffset, SAFile) { return 0; }

SAOffset hookSeek(SAFile f, SAOffset offset, int whence) {
  QIODevice* d = device(f);
  qint64 base = 0;
  if (whence == SEEK_CUR) base = d->pos();
  if (whence == SEEK_END) base = d->size();
  // Reads beyond the end come back short, which shapelib reports; the size is not asked for
  // each record (a file's size is a system call).
  const qint64 target = base + static_cast<long>(offset);
  if (target < 0) return static_cast<SAOffset>(-1);
  // Records are read in file order: a seek to where the device already is would drop its
  // buffer and cost two system calls per record.
  if (target != d->pos() && !d->seek(target)) return static_cast<SAOffset>(-1);
  return 0;
}

SAOffset hookTell(SAFile f) { return static_cast<SAOffset>(device(f)->pos()); }
int hookFlush(SAFile) { return 0; }
int hookClose(SAFile) { return 0; }  // the reader owns the device
int hookRemove(const char*) { return -1; }
void hookError(const char*) {}  // a failed read comes back as a null text, reported by the reader
double hookAtof(const char* s) { return QByteArray(s).toDouble(); }

SAHooks readHooks() {
  SAHooks h{};
  h.FOpen = hookOpen;
  h.FRead = hookRead;
  h.FWrite = hookWrite;
  h.FSeek = hookSeek;
  h.FTell = hookTell;
  h.FFlush = hookFlush;
  h.FClose = hookClose;
  h.Remove = hookRemove;
  h.Error = hookError;
  h.Atof = hookAtof;
  return h;
}

// --- code pages --------------------------------------------------------------------------------

// The code page a language driver id (header byte 29) stands for; empty when unknown.
const char* codePageOfDriver(int ldid) {
  switch (ldid) {
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B: return "IBM437";
    case 0x02:
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37: return "IBM850";
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59: return "windows-1252";
    case 0x04: return "macintosh";
    case 0x08:
    case 0x17:
    case 0x66: return "IBM865";
    case 0x13:
    case 0x7B: return "Shift_JIS";
    case 0x1C:
    case 0x6C: return "IBM863";
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x40:
    case 0x64:
    case 0x87: return "IBM852";
    case 0x24: return "IBM860";
    case 0x26:
    case 0x65: return "IBM866";
    case 0x4D:
    case 0x7A: return "GBK";
    case 0x4E:
    case 0x79: return "EUC-KR";
    case 0x4F:
    case 0x78: return "Big5";
    case 0x50:
    case 0x7C: return "windows-874";
    case 0x67: return "IBM861";
    case 0x6A:
    case 0x86: return "IBM737";
    case 0x6B:
    case 0x88: return "IBM857";
    case 0x96: return "x-mac-cyrillic";
    case 0xC8: return "windows-1250";
    case 0xC9: return "windows-1251";
    case 0xCA: return "windows-1254";
    case 0xCB: return "windows-1253";
    case 0xCC: return "windows-1257";
    default: return nullptr;
  }
}

// --- the header --------------------------------------------------------------------------------

constexpr int kFileHeader = 32;
constexpr int kDescriptor = 32;
constexpr char kTerminator = 0x0D;
constexpr char kFirstPrintable = 0x20, kLastPrintable = 0x7E;

int le16(const QByteArray& b, int at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

quint32 le32(const QByteArray& b, int at) {
  return static_cast<quint32>(le16(b, at)) | static_cast<quint32>(le16(b, at + 2)) << 16;
}

SourceColumn describe(char type, int size, int decimals) {
  SourceColumn c;
  c.nativeType = type;
  c.size = size;
  c.decimals = decimals;
  switch (type) {
    case 'C':
      c.type = FieldType::String;
      c.columnClass = ColumnClass::Text;
      break;
    case 'N':
      // Whole numbers that fit 32 bits read as integers, the rest as floating point.
      if (decimals == 0 && size <= 9) {
        c.type = FieldType::Integer;
        c.columnClass = ColumnClass::Integer;
      } else {
        c.type = FieldType::Float;
        c.columnClass = ColumnClass::Float;
      }
      break;
    case 'F':
      c.type = FieldType::Float;
      c.columnClass = ColumnClass::Float;
      break;
    case 'L':
      c.type = FieldType::Boolean;
      c.columnClass = ColumnClass::Logical;
      break;
    case 'D':
      c.type = FieldType::Date;
      c.columnClass = ColumnClass::DateTime;
      break;
    case 'M':
      c.type = FieldType::Memo;
      c.columnClass = ColumnClass::Refused;
      break;
    case 'B':
    case 'G':
    case 'P':
      c.type = FieldType::Blob;
      c.columnClass = ColumnClass::Refused;
      break;
    case '+':
      c.type = FieldType::AutoInc;
      c.columnClass = ColumnClass::Refused;
      break;
    default:
      c.type = FieldType::String;
      c.columnClass = ColumnClass::Unknown;
      break;
  }
  return c;
}

class DbfReader : public SourceReader {
 public:
  DbfReader(std::unique_ptr<QIODevice> device, const QString& fileName)
      : SourceReader(SourceKind::Dbf, fileName), device_(std::move(device)) {
    readHeader();
    SAHooks hooks = readHooks();
    device_->seek(0);
    tOpening = device_.get();
    dbf_.reset(DBFOpenLL("source.dbf", "rb", &hooks));
    tOpening = nullptr;
    if (!dbf_) throw SourceError(problem(QStringLiteral("is not a dBase table")));
    // shapelib must see the table as it was checked.
    bool same = DBFGetFieldCount(dbf_.get()) == static_cast<int>(columns().size()) &&
                DBFGetRecordCount(dbf_.get()) == records_;
    for (int i = 0; same && i < DBFGetFieldCount(dbf_.get()); ++i) {
      int width = 0, decimals = 0;
      DBFGetFieldInfo(dbf_.get(), i, nullptr, &width, &decimals);
      same = width == columns()[static_cast<size_t>(i)].size &&
             DBFGetNativeFieldType(dbf_.get(), i) == columns()[static_cast<size_t>(i)].nativeType;
    }
    if (!same) throw SourceError(problem(QStringLiteral("has a damaged header")));
  }

  void rewind() override {
    physical_ = -1;
    setRecordNumber(0);
    for (QString& s : record()) s.clear();
  }

  bool next() override {
    while (physical_ + 1 < records_) {
      ++physical_;
      // A record that cannot be loaded reads as not deleted, and its first text as null.
      if (DBFIsRecordDeleted(dbf_.get(), physical_)) continue;
      std::vector<QString>& texts = record();
      for (size_t i = 0; i < texts.size(); ++i) {
        const char* raw = DBFReadStringAttribute(dbf_.get(), physical_, static_cast<int>(i));
        if (!raw)
          throw SourceError(problem(QStringLiteral("record %1 cannot be read").arg(physical_ + 1)));
        texts[i] = isNullNumber(i, raw) ? QString() : decode(raw);
      }
      checkNoCutText();
      setRecordNumber(recordNumber() + 1);
      return true;
    }
    return false;
  }

  double progress() const override {
    return records_ == 0 ? 1.0 : static_cast<double>(physical_ + 1) / records_;
  }

 private:
  // Checks the file header and field descriptors and takes the columns from them.
  void readHeader() {
    const auto bad = [this](const QString& what) { return SourceError(problem(what)); };
    const qint64 fileSize = device_->size();
    const QByteArray head = device_->read(kFileHeader);
    if (head.size() < kFileHeader)
      throw bad(QStringLiteral("is not a dBase table: the file is shorter than a table header"));
    const quint32 records = le32(head, 4);
    const int headerLength = le16(head, 8);
    const int recordLength = le16(head, 10);
    if (headerLength < kFileHeader + 1 || recordLength < 1)
      throw bad(QStringLiteral("is not a dBase table: its header gives impossible lengths"));
    if (records > static_cast<quint32>(INT32_MAX))
      throw bad(QStringLiteral("is not a dBase table: its header gives %1 records").arg(records));
    records_ = static_cast<int>(records);

    if (const char* cp = codePageOfDriver(static_cast<unsigned char>(head[29]))) {
      decoder_ = QStringDecoder(cp, QStringDecoder::Flag::Stateless);
      if (!decoder_.isValid()) decoder_ = QStringDecoder();
    }
    if (decoder_.isValid()) {
      QByteArray printable;
      for (char c = kFirstPrintable; c <= kLastPrintable; ++c) printable += c;
      printableAlike_ = decoder_.decode(printable) == QString::fromLatin1(printable);
    }

    const QByteArray descriptors = device_->read(headerLength - kFileHeader);
    if (descriptors.size() < headerLength - kFileHeader)
      throw bad(QStringLiteral("is cut short inside its header"));
    std::vector<SourceColumn> columns;
    QSet<QString> names;
    int used = 1;  // the deletion flag
    for (int at = 0; at + kDescriptor <= descriptors.size(); at += kDescriptor) {
      if (descriptors[at] == kTerminator) break;
      const QByteArray rawName(descriptors.constData() + at, 11);
      const QString name = decode(rawName.left(rawName.indexOf('\0'))).trimmed();
      const char type = descriptors[at + 11];
      int size = static_cast<unsigned char>(descriptors[at + 16]);
      int decimals = static_cast<unsigned char>(descriptors[at + 17]);
      if (type == 'C') {  // long character fields keep the high byte of the width there
        size += decimals * 256;
        decimals = 0;
      }
      if (name.isEmpty())
        throw bad(QStringLiteral("column %1 has no name").arg(columns.size() + 1));
      if (names.contains(name.toUpper()))
        throw bad(QStringLiteral("has two columns named %1").arg(name));
      names.insert(name.toUpper());
      SourceColumn c = describe(type, size, decimals);
      c.name = name;
      columns.push_back(c);
      used += size;
    }
    if (used > recordLength)
      throw bad(QStringLiteral("is not a dBase table: its columns do not fit its records"));
    recordLength_ = recordLength;
    const qint64 held = (fileSize - headerLength) / recordLength;
    if (held < records_)
      throw bad(QStringLiteral("is cut short: its header announces %1 records, the file holds %2")
                    .arg(records_)
                    .arg(std::max<qint64>(held, 0)));
    setColumns(std::move(columns));
  }

  // A value is read up to its first NUL byte: one with text after it would be stored cut there
  // ("Bear\0Run South" as "Bear"), so the file is refused. NULs that only pad a value to its
  // width, as some writers leave them, cut nothing.
  void checkNoCutText() {
    const char* raw = DBFReadTuple(dbf_.get(), physical_);
    if (!raw || !std::memchr(raw, '\0', static_cast<size_t>(recordLength_))) return;
    int at = 1;  // the deletion flag
    for (const SourceColumn& c : columns()) {
      const QByteArrayView value(raw + at, c.size);
      at += c.size;
      const qsizetype nul = value.indexOf('\0');
      if (nul < 0) continue;
      const QByteArrayView after = value.sliced(nul);
      if (std::any_of(after.begin(), after.end(), [](char b) { return b != '\0' && b != ' '; }))
        throw SourceError(problem(
            QStringLiteral("record %1 has a NUL byte in field %2").arg(physical_ + 1).arg(c.name)));
    }
  }

  // dBase writes a number without a value as asterisks.
  bool isNullNumber(size_t column, const char* raw) const {
    const char type = columns()[column].nativeType;
    if ((type != 'N' && type != 'F') || *raw != '*') return false;
    while (*raw == '*') ++raw;
    return *raw == '\0';
  }

  QString decode(QByteArrayView bytes) {
    const auto printable = [](char c) { return c >= kFirstPrintable && c <= kLastPrintable; };
    if (!decoder_.isValid() ||
        (printableAlike_ && std::all_of(bytes.begin(), bytes.end(), printable)))
      return QString::fromLatin1(bytes);
    return decoder_.decode(bytes);
  }

  struct Close {
    void operator()(DBFHandle h) const { DBFClose(h); }
  };
  std::unique_ptr<QIODevice> device_;  // before the handle: shapelib reads it until closed
  std::unique_ptr<DBFInfo, Close> dbf_;
  QStringDecoder decoder_;  // invalid: Latin-1
  // The code page reads the printable ASCII characters as themselves (most do; checked once,
  // as a decoder says it): texts of those alone, most of a table, are read without it.
  bool printableAlike_ = false;
  int records_ = 0;
  int recordLength_ = 0;
  int physical_ = -1;
};

}  // namespace

std::unique_ptr<SourceReader> openDbfSource(std::unique_ptr<QIODevice> device,
                                            const QString& fileName) {
  return std::make_unique<DbfReader>(std::move(device), fileName);
}

}  // namespace quarnel
