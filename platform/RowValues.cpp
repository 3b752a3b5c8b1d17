/*
 * Stores row values either in one block per row (RowValues: a word per value, then a kind byte per
 * value) or packed column by column for a group of rows (RowPack), which a RowValues can read in
 * place. RowPacker collects rows one at a time: addRow, then setters on that row, then pack, which
 * plans each column's form and size, writes header, column table and data into one block, and
 * empties its staging. Reads go through RowPack::place, which turns a row into its index among the
 * column's non-null values. The first setter on a packed RowValues copies its row out through
 * own().
 */
#include "platform/RowValues.h"

#include <QDate>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace quarnel {

namespace {

// A text's length, followed by its characters.
struct TextBlock {
  // Sits just ahead of the characters; chars() points past it, so a text is one allocation of
  // textBlockBytes.
  qsizetype size;
};
char16_t* chars(TextBlock* t) { return reinterpret_cast<char16_t*>(t + 1); }
const char16_t* chars(const TextBlock* t) { return reinterpret_cast<const char16_t*>(t + 1); }
// On a 64-bit build a size of 3 takes 8 + 2·3 = 14 bytes.
size_t textBlockBytes(qsizetype size) {
  return sizeof(TextBlock) + sizeof(char16_t) * static_cast<size_t>(size);
}

// Only the size is set here; the caller fills the characters. A failed allocation throws bad_alloc
// rather than returning null.
TextBlock* newText(qsizetype size) {
  void* p = std::malloc(textBlockBytes(size));
  if (!p) throw std::bad_alloc();
  auto* t = static_cast<TextBlock*>(p);
  t->size = size;
  return t;
}

// The characters of a text view as UTF-16 into `out` (room for v.size() characters, which a
// view of Latin-1 or UTF-16 characters takes; UTF-8 goes through a QString).
qsizetype widen(QAnyStringView v, char16_t* out) {
  // Returns the UTF-16 units written; callers size `out` with wideLength, which for UTF-8 is not
  // the byte count.
  qsizetype n = 0;
  v.visit([&](auto s) {
    using View = decltype(s);
    if constexpr (std::is_same_v<View, QStringView>) {
      n = s.size();
      if (n) std::memcpy(out, s.utf16(), sizeof(char16_t) * static_cast<size_t>(n));
    } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
      n = s.size();
      // Going through unsigned char keeps bytes of 0x80 and above from turning negative before
      // widening.
      for (qsizetype k = 0; k < n; ++k) out[k] = static_cast<unsigned char>(s[k].toLatin1());
    } else {
      // UTF-8 is decoded through a QString, so its UTF-16 length, not its byte count, is what gets
      // written and returned.
      const QString t = s.toString();
      n = t.size();
      if (n) std::memcpy(out, t.utf16(), sizeof(char16_t) * static_cast<size_t>(n));
    }
  });
  return n;
}

// The UTF-16 length of a view's text.
qsizetype wideLength(QAnyStringView v) {
  // UTF-8 is the only view whose size is not its UTF-16 length, so only it is decoded here; widen
  // decodes it again when copying.
  qsizetype n = 0;
  v.visit([&](auto s) {
    if constexpr (std::is_same_v<decltype(s), QUtf8StringView>)
      n = s.toString().size();
    else
      n = s.size();
  });
  return n;
}

// A byte at 0x80 or above is part of a multi-byte UTF-8 sequence or a non-ASCII Latin-1 character;
// an empty range counts as ASCII.
bool isAscii(const char* bytes, qsizetype size) {
  for (qsizetype k = 0; k < size; ++k)
    if (static_cast<unsigned char>(bytes[k]) >= 0x80) return false;
  return true;
}

bool isAscii(QStringView v) {
  for (QChar c : v)
    if (c.unicode() >= 0x80) return false;
  return true;
}

// The head of a column's texts or mixed values: how many (a single text: its length, and
// whether its characters are wide).
struct Counted {
  // Values in a column, or for SameText the characters of its one text.
  quint32 count;
  // SameText: 1 when its characters are UTF-16 units, 0 when a byte each; the other forms write 0.
  quint32 spare;
};

// memcpy of what may be no bytes at all from an empty buffer (whose data may be null).
void copyBytes(void* to, const void* from, size_t n) {
  if (n) std::memcpy(to, from, n);
}

// roundUp(13, 8) is 16 and roundUp(16, 8) stays 16; columns and Mixed blocks are padded this way
// so 8-byte reads stay aligned.
size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
// One bit a value in 64-bit words: bitWords(128) is 2, bitWords(129) is 3.
size_t bitWords(size_t bits) { return (bits + 63) / 64; }

}  // namespace

// --- RowValues -------------------------------------------------------------------------------

RowValues::RowValues(size_t count) : size_(static_cast<quint32>(count)) {
  // count is kept as quint32; with no values no block is made and data_ stays null.
  if (count == 0) return;
  // One block: count 8-byte words, then count kind bytes, as word() and kinds() expect.
  const size_t bytes = count * (sizeof(Word) + sizeof(Kind));
  data_ = static_cast<char*>(std::malloc(bytes));
  if (!data_) throw std::bad_alloc();
  // A zero word is a null text and a zero kind is Null.
  std::memset(data_, 0, bytes);
}

RowValues::RowValues(const RowPack* pack, quint32 row)
    : size_(static_cast<quint32>(pack->width())), row_(row) {
  // pack_ shares storage with data_; only row_ differing from kOwn marks the values as packed, so
  // row must not equal kOwn.
  pack_ = pack;
}

// Members start empty (size 0, kOwn, null), which copyFrom relies on: it overwrites them without
// releasing anything.
RowValues::RowValues(const RowValues& other) { copyFrom(other); }

RowValues& RowValues::operator=(const RowValues& other) {
  if (this != &other) {
    // Copying first and moving in after leaves *this untouched if the copy throws.
    RowValues copy(other);
    *this = std::move(copy);
  }
  return *this;
}

RowValues::RowValues(RowValues&& other) noexcept
    : size_(std::exchange(other.size_, 0)), row_(std::exchange(other.row_, kOwn)) {
  // Moving data_ carries pack_ too, as they share storage; the source is left an empty row of its
  // own, which releases nothing.
  data_ = std::exchange(other.data_, nullptr);
}

RowValues& RowValues::operator=(RowValues&& other) noexcept {
  if (this != &other) {
    // Frees only an own block; for a packed row it just drops the reference to the pack.
    releaseAll();
    size_ = std::exchange(other.size_, 0);
    row_ = std::exchange(other.row_, kOwn);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

RowValues::~RowValues() { releaseAll(); }

void RowValues::copyFrom(const RowValues& other) {
  // Built in a local first: if a text or QVariant copy throws, made frees what it holds and this
  // object keeps its empty state.
  RowValues made(other.size_);
  for (size_t i = 0; i < other.size_; ++i) {
    switch (const Kind k = other.kind(i)) {
      case Null: break;
      case Text: made.setText(i, other.text(i)); break;
      // set stores the copy as Other again, since only types that set sends to its default case
      // are ever kept as Other.
      case Other: made.set(i, other.get(i)); break;
      default:
        // Integer, Float, Bool and Date are plain 8-byte values, copied as they are from the pack
        // or from a block.
        made.word(i) = other.packed() ? other.packedWord(i) : other.word(i);
        made.kinds()[i] = k;
    }
  }
  size_ = std::exchange(made.size_, 0);
  row_ = kOwn;
  data_ = std::exchange(made.data_, nullptr);
}

void RowValues::own() {
  // made copies the pack's row; the move assignment then drops the pack reference, freeing
  // nothing, and takes the new block. Every setter comes through here before changing a packed
  // row.
  RowValues made;
  made.copyFrom(*this);
  *this = std::move(made);
}

void RowValues::release(size_t i) {
  // Needs an own block. A null text pointer stands for a null QString and is passed to free as is.
  // The word is left stale; callers overwrite it.
  switch (kind(i)) {
    case Text: std::free(const_cast<void*>(word(i).block)); break;
    case Other: delete static_cast<const QVariant*>(word(i).block); break;
    default: break;
  }
  kinds()[i] = Null;
}

void RowValues::releaseAll() {
  // A packed row owns nothing: its values belong to the pack, which must outlive it.
  if (!packed()) {
    for (size_t i = 0; i < size_; ++i) release(i);
    std::free(data_);
  }
  data_ = nullptr;
  size_ = 0;
  row_ = kOwn;
}

RowValues::Kind RowValues::packedKind(size_t i) const { return pack_->kind(row_, i); }

RowValues::Word RowValues::packedWord(size_t i) const { return pack_->word(row_, i); }

QAnyStringView RowValues::text(size_t i) const {
  if (packed()) return pack_->text(row_, i);
  // Reads the word as a TextBlock pointer, so kind i must be Text; null is a null QString, size 0
  // an empty one. The view lasts until that value is replaced.
  const auto* t = static_cast<const TextBlock*>(word(i).block);
  if (!t) return {};
  return QStringView(chars(t), t->size);
}

QVariant RowValues::get(size_t i) const {
  // Packed rows decode straight from the pack without copying the row.
  if (packed()) return pack_->get(row_, i);
  switch (kind(i)) {
    case Null: return {};
    case Integer: return QVariant(word(i).integer);
    case Float: return QVariant(word(i).fraction);
    case Bool: return QVariant(word(i).integer != 0);
    case Text: {
      const QAnyStringView t = text(i);
      return QVariant(t.isNull() ? QString() : t.toString());
    }
    // Dates are stored as their Julian day number.
    case Date: return QVariant(QDate::fromJulianDay(word(i).integer));
    case Other: return *static_cast<const QVariant*>(word(i).block);
  }
  return {};
}

void RowValues::set(size_t i, const QVariant& v) {
  // An invalid QVariant becomes Null, which get returns as a default QVariant.
  if (!v.isValid()) {
    setNull(i);
    return;
  }
  // Only these five types get a kind of their own; any other, such as a QVariant holding an int,
  // is kept whole as Other, so get returns an int again rather than a qint64.
  switch (v.typeId()) {
    case QMetaType::LongLong: setInteger(i, *static_cast<const qint64*>(v.constData())); return;
    case QMetaType::Double: setFraction(i, *static_cast<const double*>(v.constData())); return;
    case QMetaType::Bool: setBool(i, *static_cast<const bool*>(v.constData())); return;
    case QMetaType::QString: setText(i, *static_cast<const QString*>(v.constData())); return;
    case QMetaType::QDate: {
      Word w;
      w.integer = static_cast<const QDate*>(v.constData())->toJulianDay();
      replace(i, Date, w);
      return;
    }
    default: {
      Word w;
      // Made before replace, which may throw while owning a packed row; the catch deletes it so it
      // is not lost.
      w.block = new QVariant(v);
      try {
        replace(i, Other, w);
      } catch (...) {
        delete static_cast<const QVariant*>(w.block);
        throw;
      }
    }
  }
}

void RowValues::setText(size_t i, QAnyStringView v) {
  // The new block is filled before replace releases the old one, so v may view the very text it
  // replaces.
  if (packed()) own();
  Word w;
  w.block = nullptr;
  // A null view stores a null pointer; an empty but non-null view gets a block of size 0.
  if (!v.isNull()) {
    TextBlock* t = newText(wideLength(v));
    t->size = widen(v, chars(t));
    w.block = t;
  }
  replace(i, Text, w);
}

void RowValues::setUtf8(size_t i, const char* bytes, qsizetype size) {
  // Most texts are ASCII: widened byte by byte, without a QString made first.
  if (!isAscii(bytes, size)) {
    setText(i, QString::fromUtf8(bytes, size));
    return;
  }
  if (packed()) own();
  // ASCII bytes are their own UTF-16 units, so size characters need no decoding. A block is made
  // even for no bytes, so this never stores a null text.
  TextBlock* t = newText(size);
  char16_t* out = chars(t);
  for (qsizetype k = 0; k < size; ++k) out[k] = static_cast<unsigned char>(bytes[k]);
  Word w;
  w.block = t;
  replace(i, Text, w);
}

// --- RowPack ---------------------------------------------------------------------------------

void RowPack::Free::operator()(RowPack* p) const {
  // For a Ptr from RowPacker::pack(): destroy the pack's QVariants, then free the malloc'd block
  // holding header, columns and data.
  if (!p) return;
  p->~RowPack();
  std::free(p);
}

void RowPack::Destroy::operator()(RowPack* p) const {
  // The block belongs to whoever gave it through the Place callback; only the QVariants inside are
  // destroyed.
  if (p) p->~RowPack();
}

RowPack::~RowPack() {
  // The QVariants of mixed columns live in the block.
  for (size_t s = 0; s < slots_; ++s) {
    // Texts in a Mixed column are TextBlocks inside the block and need no freeing. Entries still
    // of kind zero (Null) are skipped, which lets a pack that failed midway be destroyed.
    const Column& c = columns()[s];
    if (c.form != Mixed) continue;
    // Mixed layout: optional null bits, then Counted, count kind bytes padded to 8, then count
    // words.
    const char* values = data() + c.at + (c.nulls ? bitWords(rows_) * 8 : 0);
    const quint32 count = reinterpret_cast<const Counted*>(values)->count;
    const auto* kinds = reinterpret_cast<const Kind*>(values + sizeof(Counted));
    const auto* words = reinterpret_cast<const Word*>(values + roundUp(sizeof(Counted) + count, 8));
    for (quint32 k = 0; k < count; ++k)
      if (kinds[k] == RowValues::Other) static_cast<const QVariant*>(words[k].block)->~QVariant();
  }
}

RowPack::Place RowPack::place(quint32 row, size_t slot) const {
  const Column& c = columns()[slot];
  // An Empty column has no data, so every row reads as null.
  if (c.form == Empty) return {};
  const char* values = data() + c.at;
  quint32 index = row;
  // A row's value sits at the count of set bits before it. With a first word of 0b1011 (rows 0, 1
  // and 3 hold values), row 3 gives popcount(0b011) = 2, the third value; row 2's bit is clear, so
  // it is null.
  if (c.nulls) {
    const auto* bits = reinterpret_cast<const quint64*>(values);
    const quint32 w = row / 64, b = row % 64;
    if (!((bits[w] >> b) & 1)) return {};
    index = static_cast<quint32>(std::popcount(bits[w] & ((quint64(1) << b) - 1)));
    // Adds every full word before the row's word: row 70 counts all of word 0 plus bits 0 to 5 of
    // word 1.
    for (quint32 k = 0; k < w; ++k) index += static_cast<quint32>(std::popcount(bits[k]));
    // The bitmap's length follows the pack's row count, not the number of values.
    values += bitWords(rows_) * 8;
  }
  return {&c, index, values};
}

RowValues::Kind RowPack::kind(quint32 row, size_t slot) const { return kind(place(row, slot)); }

RowValues::Kind RowPack::kind(const Place& p) const {
  if (!p.column) return RowValues::Null;
  // Every form but Mixed has one kind for all its values, recorded in the column.
  if (p.column->form != Mixed) return p.column->kind;
  return reinterpret_cast<const Kind*>(p.values + sizeof(Counted))[p.index];
}

RowValues::Word RowPack::word(quint32 row, size_t slot) const { return word(place(row, slot)); }

RowValues::Word RowPack::word(const Place& p) const {
  Word w;
  if (!p.column) return w;
  switch (p.column->form) {
    // Same keeps one 8-byte value for every non-null row, so the index is not used.
    case Same: std::memcpy(&w, p.values, sizeof w); break;
    case Whole: {
      qint64 base;
      std::memcpy(&base, p.values, sizeof base);
      // Whole: an 8-byte base (the smallest value), then one delta of width bytes a value.
      const char* at = p.values + sizeof base + size_t{p.column->width} * p.index;
      quint64 delta = 0;
      switch (p.column->width) {
        case 1: delta = *reinterpret_cast<const quint8*>(at); break;
        case 2: delta = *reinterpret_cast<const quint16*>(at); break;
        case 4: delta = *reinterpret_cast<const quint32*>(at); break;
        default: delta = *reinterpret_cast<const quint64*>(at);
      }
      // Added as unsigned so spreads beyond qint64's range wrap back correctly. Values -3, 0 and 5
      // are stored as base -3 and deltas 0, 3, 8; delta 8 gives 5.
      const auto n = static_cast<qint64>(static_cast<quint64>(base) + delta);
      // A Float column packed as Whole holds only whole fractions below 2^53, so converting back
      // gives the same double.
      if (p.column->kind == RowValues::Float)
        w.fraction = static_cast<double>(n);
      else
        w.integer = n;
      break;
    }
    case Real: w.fraction = reinterpret_cast<const double*>(p.values)[p.index]; break;
    // Bits are indexed by place among the non-null values, not by row.
    case Flags:
      w.integer = static_cast<qint64>(
          (reinterpret_cast<const quint64*>(p.values)[p.index / 64] >> (p.index % 64)) & 1);
      break;
    case Mixed: {
      const quint32 count = reinterpret_cast<const Counted*>(p.values)->count;
      // Words start after the Counted header and count kind bytes, padded to 8.
      w = reinterpret_cast<const Word*>(p.values + roundUp(sizeof(Counted) + count, 8))[p.index];
      break;
    }
    default: break;
  }
  return w;
}

QAnyStringView RowPack::text(quint32 row, size_t slot) const { return text(place(row, slot)); }

QAnyStringView RowPack::text(const Place& p) const {
  if (!p.column) return {};
  switch (p.column->form) {
    case SameText: {
      const auto* h = reinterpret_cast<const Counted*>(p.values);
      const char* chars = p.values + sizeof(Counted);
      // spare 1: the text's characters are UTF-16 units; 0: a byte each, read as Latin-1, which
      // holds the ASCII the packer stages a byte each.
      if (h->spare) return QStringView(reinterpret_cast<const char16_t*>(chars), h->count);
      return QLatin1StringView(chars, h->count);
    }
    case Ascii:
    case Wide: {
      const quint32 count = reinterpret_cast<const Counted*>(p.values)->count;
      const char* ends = p.values + sizeof(Counted);
      // ends holds each value's end offset in characters, 2 or 4 bytes each as width says. Texts
      // ab, empty and xyz give ends 2, 2, 5, so index 2 reads characters 2 to 5.
      const auto end = [&](quint32 k) -> quint32 {
        return p.column->width == 2 ? reinterpret_cast<const quint16*>(ends)[k]
                                    : reinterpret_cast<const quint32*>(ends)[k];
      };
      const quint32 from = p.index ? end(p.index - 1) : 0, to = end(p.index);
      // Characters follow the ends array: 2-byte units in Wide, single bytes in Ascii.
      const char* chars = ends + size_t{p.column->width} * count;
      if (p.column->form == Wide)
        return QStringView(reinterpret_cast<const char16_t*>(chars) + from, to - from);
      return QLatin1StringView(chars + from, to - from);
    }
    case Mixed: {
      // Mixed keeps a pointer to a TextBlock inside the pack's block; null stands for a null
      // QString.
      const auto* t = static_cast<const TextBlock*>(word(p).block);
      if (!t) return {};
      return QStringView(chars(t), t->size);
    }
    default: return {};
  }
}

QVariant RowPack::get(quint32 row, size_t slot) const {
  // The place is found once and shared by kind, text and word, so the null bits are counted once.
  const Place p = place(row, slot);
  const Kind k = kind(p);
  switch (k) {
    case RowValues::Null: return {};
    case RowValues::Text: {
      const QAnyStringView t = text(p);
      return QVariant(t.isNull() ? QString() : t.toString());
    }
    default: break;
  }
  const Word w = word(p);
  switch (k) {
    case RowValues::Integer: return QVariant(w.integer);
    case RowValues::Float: return QVariant(w.fraction);
    case RowValues::Bool: return QVariant(w.integer != 0);
    case RowValues::Date: return QVariant(QDate::fromJulianDay(w.integer));
    case RowValues::Other: return *static_cast<const QVariant*>(w.block);
    default: return {};
  }
}

// --- RowPacker -------------------------------------------------------------------------------

namespace {

// A staged text in a word: its start and size, and whether its characters are wide; -1 for a
// null QString.
constexpr qint64 kNullText = -1;
constexpr quint64 kWideBit = quint64(1) << 31;

qint64 stagedWord(quint64 start, quint64 size, bool wide) {
  // Start in the high 32 bits, size in bits 0 to 30, bit 31 for UTF-16. Start 0xFFFFFFFF is
  // refused because with the widest size and the wide bit the word would equal kNullText (-1).
  if (start >= 0xFFFFFFFFu || size >= kWideBit)
    throw std::length_error("A text of a row is too long to be held");
  return static_cast<qint64>((start << 32) | size | (wide ? kWideBit : 0));
}

// A whole number a fraction holds exactly and gives back as the same fraction (not -0).
bool wholeFraction(double d, qint64* out) {
  constexpr double kExact = 9007199254740992.0;  // 2^53
  // NaN fails the first test, infinities the second. Past 2^53 not every whole number is a double,
  // and -0 stored as 0 would come back as +0.
  if (!(d == std::trunc(d)) || std::fabs(d) >= kExact || (d == 0 && std::signbit(d))) return false;
  *out = static_cast<qint64>(d);
  return true;
}

}  // namespace

RowPacker::RowPacker(size_t width) : slots_(width) {}

void RowPacker::addRow() {
  // Setters write row rows_ - 1, so addRow must come before any setter after each pack.
  ++rows_;
  // The staging keeps its room from group to group: only the new row's kinds start anew (a
  // null's word is never read).
  if (rows_ * slots_ > kinds_.size()) {
    kinds_.resize(rows_ * slots_, RowValues::Null);
    words_.resize(rows_ * slots_, 0);
  } else {
    std::fill_n(kinds_.begin() + static_cast<std::ptrdiff_t>((rows_ - 1) * slots_), slots_,
                RowValues::Null);
  }
}

void RowPacker::setFraction(size_t i, double v) {
  qint64 w;
  // The double's bits ride in the 64-bit word; get and pack copy them back out with memcpy.
  std::memcpy(&w, &v, sizeof w);
  put(i, RowValues::Float, w);
}

RowPacker::Staged RowPacker::staged(qint64 w) const {
  Staged s;
  if (w == kNullText) {
    s.null = true;
    return s;
  }
  // Any word but kNullText splits back into the fields stagedWord packed.
  const auto u = static_cast<quint64>(w);
  s.wide = (u & kWideBit) != 0;
  s.start = static_cast<quint32>(u >> 32);
  s.size = static_cast<quint32>(u & (kWideBit - 1));
  return s;
}

QAnyStringView RowPacker::stagedText(qint64 w) const {
  const Staged s = staged(w);
  if (s.null) return {};
  // An empty text is not a null one, also while nothing is staged.
  static const char16_t none[1] = {};
  // The view points into ascii_ or wide_, so it lasts only until more text is staged or the packer
  // is emptied.
  if (s.wide) return QStringView(wide_.empty() ? none : wide_.data() + s.start, s.size);
  return QLatin1StringView(ascii_.empty() ? "" : ascii_.data() + s.start, s.size);
}

void RowPacker::setText(size_t i, QAnyStringView v) {
  // Recorded as kNullText so a null text stays apart from an empty one.
  if (v.isNull()) {
    put(i, RowValues::Text, kNullText);
    return;
  }
  // ASCII characters are held a byte each, whatever the view.
  bool ascii = false;
  v.visit([&](auto s) {
    using View = decltype(s);
    if constexpr (std::is_same_v<View, QStringView>) {
      // Non-ASCII UTF-16 stays UTF-16 and falls through to wide_ below.
      if (!isAscii(s)) return;
      const quint64 start = ascii_.size();
      for (QChar c : s) ascii_.push_back(static_cast<char>(c.unicode()));
      put(i, RowValues::Text, stagedWord(start, static_cast<quint64>(s.size()), false));
      ascii = true;
    } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
      if (!isAscii(s.data(), s.size())) return;
      // ASCII Latin-1 bytes are also valid UTF-8, so setUtf8 stages them unchanged.
      setUtf8(i, s.data(), s.size());
      ascii = true;
    }
  });
  if (ascii) return;
  // Reached for non-ASCII UTF-16 or Latin-1 and for any UTF-8 view: room is made for the UTF-16
  // length, then trimmed to what widen wrote.
  const quint64 start = wide_.size();
  wide_.resize(start + static_cast<size_t>(wideLength(v)));
  const qsizetype n = widen(v, wide_.data() + start);
  wide_.resize(start + static_cast<size_t>(n));
  put(i, RowValues::Text, stagedWord(start, static_cast<quint64>(n), true));
}

void RowPacker::setUtf8(size_t i, const char* bytes, qsizetype size) {
  if (!isAscii(bytes, size)) {
    // Non-ASCII UTF-8 is decoded once into a QString, which setText stages in wide_.
    setText(i, QString::fromUtf8(bytes, size));
    return;
  }
  const quint64 start = ascii_.size();
  ascii_.insert(ascii_.end(), bytes, bytes + size);
  put(i, RowValues::Text, stagedWord(start, static_cast<quint64>(size), false));
}

void RowPacker::set(size_t i, const QVariant& v) {
  if (!v.isValid()) {
    setNull(i);
    return;
  }
  switch (v.typeId()) {
    case QMetaType::LongLong: setInteger(i, *static_cast<const qint64*>(v.constData())); return;
    case QMetaType::Double: setFraction(i, *static_cast<const double*>(v.constData())); return;
    case QMetaType::Bool: setBool(i, *static_cast<const bool*>(v.constData())); return;
    case QMetaType::QString: setText(i, *static_cast<const QString*>(v.constData())); return;
    case QMetaType::QDate:
      put(i, RowValues::Date, static_cast<const QDate*>(v.constData())->toJulianDay());
      return;
    default:
      // The word holds the QVariant's index in others_; pack copies the QVariant again into the
      // block.
      others_.push_back(v);
      put(i, RowValues::Other, static_cast<qint64>(others_.size() - 1));
  }
}

QVariant RowPacker::get(size_t i) const {
  // Reads the row added last; the kind says how to read the raw word.
  const qint64 w = words_[at(i)];
  switch (kind(i)) {
    case RowValues::Null: return {};
    case RowValues::Integer: return QVariant(w);
    case RowValues::Float: {
      double d;
      std::memcpy(&d, &w, sizeof d);
      return QVariant(d);
    }
    case RowValues::Bool: return QVariant(w != 0);
    case RowValues::Text: {
      const QAnyStringView t = stagedText(w);
      return QVariant(t.isNull() ? QString() : t.toString());
    }
    case RowValues::Date: return QVariant(QDate::fromJulianDay(w));
    case RowValues::Other: return others_[static_cast<size_t>(w)];
  }
  return {};
}

RowPack::Ptr RowPacker::pack() {
  // The block, freed here if the packing fails once it is given.
  struct Held {
    void* block = nullptr;
    ~Held() { std::free(block); }
  } held;
  // A lambda without captures converts to the Place function pointer, so Held reaches it through
  // context.
  const Place inHeap = [](size_t bytes, void* context) {
    void* block = std::malloc(bytes);
    if (!block) throw std::bad_alloc();
    return static_cast<Held*>(context)->block = block;
  };
  RowPack::Placed placed = pack(inHeap, &held);
  // The block now belongs to the pack, so Held must not free it. Placed's Destroy would only
  // destruct, so the raw pointer moves into a Ptr whose Free also frees.
  held.block = nullptr;
  return RowPack::Ptr(placed.release());
}

RowPack::Placed RowPacker::pack(Place place, void* context) {
  using Form = RowPack::Form;
  // The first pass plans each column's form and size, the second writes the block; rows_ is read
  // here because it is reset at the end.
  const quint32 rows = rows_;
  // How each column is held, and the room it takes.
  struct Plan {
    RowPack::Column column;
    quint32 count = 0;  // values that are not null
    qint64 low = 0;     // Whole: the smallest value
    size_t textChars = 0;
    size_t extra = 0;  // Mixed: room for its texts and QVariants
    size_t bytes = 0;
  };
  std::vector<Plan> plans(slots_);
  // Staged values are row by row: value r of slot s is at r·slots + s.
  const auto value = [&](quint32 r, size_t s) { return r * slots_ + s; };
  for (size_t s = 0; s < slots_; ++s) {
    Plan& p = plans[s];
    Kind kind = RowValues::Null;
    bool mixed = false, same = true, whole = true, wide = false;
    qint64 first = 0, low = 0, high = 0;
    QAnyStringView firstText;
    for (quint32 r = 0; r < rows; ++r) {
      const Kind k = kinds_[value(r, s)];
      if (k == RowValues::Null) continue;
      const qint64 w = words_[value(r, s)];
      // The first non-null value sets the column's kind; a later value of another kind makes it
      // Mixed.
      if (p.count++ == 0) {
        kind = k;
        first = w;
        if (k == RowValues::Text) firstText = stagedText(w);
      } else if (k != kind) {
        mixed = true;
      }
      switch (k) {
        case RowValues::Integer:
        case RowValues::Date:
        case RowValues::Float: {
          qint64 n = w;
          if (k == RowValues::Float) {
            double d;
            std::memcpy(&d, &w, sizeof d);
            // A fraction that is not whole rules out Whole; n stays its raw bits then, which only
            // Whole would use.
            if (!wholeFraction(d, &n)) whole = false;
          }
          if (p.count == 1) low = high = n;
          low = std::min(low, n);
          high = std::max(high, n);
          // Compares raw words, so for fractions it compares bits: 0.0 and -0.0 differ.
          if (w != first) same = false;
          break;
        }
        case RowValues::Bool:
          if (w != first) same = false;
          break;
        case RowValues::Text: {
          if (w == kNullText) {
            mixed = true;  // a null QString is kept as a row of its own keeps it
            break;
          }
          const Staged t = staged(w);
          wide = wide || t.wide;
          p.textChars += t.size;
          // Texts compare by content, across Latin-1 and UTF-16 views, so equal texts staged
          // separately still make SameText.
          if (same && p.count > 1 && !(stagedText(w) == firstText)) same = false;
          break;
        }
        // Values held only as QVariants always make the column Mixed.
        default: mixed = true;
      }
    }
    RowPack::Column& c = p.column;
    c.kind = kind;
    // A bitmap only when some but not all rows hold a value: a full column needs none and an
    // all-null one has no data.
    c.nulls = p.count > 0 && p.count < rows;
    size_t bytes = c.nulls ? bitWords(rows) * 8 : 0;
    if (p.count == 0) {
      c.form = Form::Empty;
      bytes = 0;
    } else if (mixed) {
      c.form = Form::Mixed;
      c.kind = RowValues::Null;
      // Counted and one kind byte a value, padded to 8, then an 8-byte word a value; extra adds
      // each text block and QVariant, each padded to 8.
      bytes += roundUp(sizeof(Counted) + p.count, 8) + size_t{p.count} * 8;
      for (quint32 r = 0; r < rows; ++r) {
        const size_t v = value(r, s);
        if (kinds_[v] == RowValues::Text && words_[v] != kNullText)
          p.extra += roundUp(textBlockBytes(wideLength(stagedText(words_[v]))), 8);
        else if (kinds_[v] == RowValues::Other)
          p.extra += roundUp(sizeof(QVariant), 8);
      }
      bytes += p.extra;
    } else if (kind == RowValues::Text) {
      const size_t charBytes = wide ? 2 : 1;
      if (same) {
        c.form = Form::SameText;
        bytes += sizeof(Counted) + charBytes * staged(first).size;
      } else {
        c.form = wide ? Form::Wide : Form::Ascii;
        // Ends are character offsets up to textChars, so 2 bytes each suffice while the total is
        // at most 65535.
        c.width = p.textChars <= 0xFFFF ? 2 : 4;
        bytes += sizeof(Counted) + size_t{c.width} * p.count + charBytes * p.textChars;
      }
    } else if (same) {
      c.form = Form::Same;
      bytes += 8;
    } else if (kind == RowValues::Bool) {
      c.form = Form::Flags;
      // A bit per non-null value, in whole 64-bit words.
      bytes += bitWords(p.count) * 8;
    } else if (kind == RowValues::Float && !whole) {
      c.form = Form::Real;
      bytes += size_t{p.count} * 8;
    } else {
      c.form = Form::Whole;
      p.low = low;
      const quint64 spread = static_cast<quint64>(high) - static_cast<quint64>(low);
      // The spread is taken unsigned so it cannot overflow; values 1000, 1200 and 1100 spread 200,
      // so one byte a delta.
      c.width = spread <= 0xFF ? 1 : spread <= 0xFFFF ? 2 : spread <= 0xFFFFFFFFu ? 4 : 8;
      bytes += 8 + size_t{c.width} * p.count;
    }
    // Padding each column to 8 bytes keeps the next one aligned for its 64-bit reads.
    p.bytes = roundUp(bytes, 8);
  }
  size_t dataBytes = 0;
  for (Plan& p : plans) {
    p.column.at = static_cast<quint32>(dataBytes);
    dataBytes += p.bytes;
    // Column offsets are quint32, so data past 0xFFFFFFFF bytes throws length_error before
    // anything is allocated.
    if (dataBytes > 0xFFFFFFFFu) throw std::length_error("The rows of a load are too large");
  }
  // Header, then one Column a slot, then the data, where columns() and data() look for them.
  const size_t total = sizeof(RowPack) + sizeof(RowPack::Column) * slots_ + dataBytes;
  RowPack::Placed pack(new (place(total, context)) RowPack(rows, slots_, total));
  // Every column first, a mixed one counting no value as placed until its kind is written after
  // it, so that the block can be freed at any point after. The data are written once (fresh
  // memory costs at its first touch): only what is set bit by bit starts as zeros.
  char* data = pack->data();
  for (size_t s = 0; s < slots_; ++s) {
    const Plan& p = plans[s];
    pack->columns()[s] = p.column;
    if (p.column.form != Form::Mixed) continue;
    const size_t at = p.column.at + (p.column.nulls ? bitWords(rows) * 8 : 0);
    // A zero count and Null kinds make the destructor skip this column until it is written.
    std::memset(data + at, 0, roundUp(sizeof(Counted) + p.count, 8));
  }
  for (size_t s = 0; s < slots_; ++s) {
    const Plan& p = plans[s];
    const RowPack::Column& c = p.column;
    if (c.form == Form::Empty) continue;
    char* at = data + c.at;
    if (c.nulls) {
      auto* bits = reinterpret_cast<quint64*>(at);
      // Bit r is set where row r has a value, which is what place() counts.
      std::fill_n(bits, bitWords(rows), 0);
      for (quint32 r = 0; r < rows; ++r)
        if (kinds_[value(r, s)] != RowValues::Null) bits[r / 64] |= quint64(1) << (r % 64);
      at += bitWords(rows) * 8;
    }
    // The values that are not null, in order.
    const auto each = [&](auto visit) {
      // k counts non-null values, the same index place() derives from the bits.
      quint32 k = 0;
      for (quint32 r = 0; r < rows; ++r) {
        const size_t v = value(r, s);
        if (kinds_[v] != RowValues::Null) visit(k++, kinds_[v], words_[v]);
      }
    };
    switch (c.form) {
      case Form::Same: {
        qint64 first = 0;
        each([&](quint32 k, Kind, qint64 w) {
          // Only the first value is written; the plan found all others equal to it.
          if (k == 0) first = w;
        });
        std::memcpy(at, &first, sizeof first);
        break;
      }
      case Form::SameText: {
        each([&](quint32 k, Kind, qint64 w) {
          if (k) return;
          const Staged t = staged(w);
          const Counted h{t.size, t.wide ? 1u : 0u};
          std::memcpy(at, &h, sizeof h);
          if (t.wide)
            copyBytes(at + sizeof h, wide_.data() + t.start, 2 * size_t{t.size});
          else
            copyBytes(at + sizeof h, ascii_.data() + t.start, t.size);
        });
        break;
      }
      case Form::Whole: {
        // Deltas from low fit the width chosen for the spread; the casts keep just the low bytes.
        std::memcpy(at, &p.low, sizeof p.low);
        char* out = at + 8;
        each([&](quint32 k, Kind kind, qint64 w) {
          qint64 n = w;
          if (kind == RowValues::Float) {
            double d;
            std::memcpy(&d, &w, sizeof d);
            // The plan already found every fraction here whole, so this only converts.
            wholeFraction(d, &n);
          }
          const quint64 delta = static_cast<quint64>(n) - static_cast<quint64>(p.low);
          char* to = out + size_t{c.width} * k;
          switch (c.width) {
            case 1: *reinterpret_cast<quint8*>(to) = static_cast<quint8>(delta); break;
            case 2: *reinterpret_cast<quint16*>(to) = static_cast<quint16>(delta); break;
            case 4: *reinterpret_cast<quint32*>(to) = static_cast<quint32>(delta); break;
            default: *reinterpret_cast<quint64*>(to) = delta;
          }
        });
        break;
      }
      case Form::Real:
        each([&](quint32 k, Kind, qint64 w) { std::memcpy(at + 8 * size_t{k}, &w, 8); });
        break;
      case Form::Flags:
        // Flags bits are set one by one, so they start as zeros; other forms write each byte once.
        std::fill_n(reinterpret_cast<quint64*>(at), bitWords(p.count), 0);
        each([&](quint32 k, Kind, qint64 w) {
          if (w) reinterpret_cast<quint64*>(at)[k / 64] |= quint64(1) << (k % 64);
        });
        break;
      case Form::Ascii:
      case Form::Wide: {
        const Counted h{p.count, 0};
        std::memcpy(at, &h, sizeof h);
        char* ends = at + sizeof h;
        char* chars = ends + size_t{c.width} * p.count;
        quint32 end = 0;
        each([&](quint32 k, Kind, qint64 w) {
          const Staged t = staged(w);
          // An Ascii column holds only ASCII-staged texts; in a Wide one, ASCII-staged texts are
          // widened a unit at a time.
          if (c.form == Form::Ascii) {
            copyBytes(chars + end, ascii_.data() + t.start, t.size);
          } else {
            auto* to = reinterpret_cast<char16_t*>(chars) + end;
            if (t.wide)
              copyBytes(to, wide_.data() + t.start, 2 * size_t{t.size});
            else
              for (quint32 j = 0; j < t.size; ++j)
                to[j] = static_cast<unsigned char>(ascii_[t.start + j]);
          }
          // end is the running character total, stored after each value as its end offset.
          end += t.size;
          if (c.width == 2)
            reinterpret_cast<quint16*>(ends)[k] = static_cast<quint16>(end);
          else
            reinterpret_cast<quint32*>(ends)[k] = end;
        });
        break;
      }
      case Form::Mixed: {
        const Counted h{p.count, 0};
        std::memcpy(at, &h, sizeof h);  // the kinds after it are zeros: none placed yet
        auto* kinds = reinterpret_cast<Kind*>(at + sizeof h);
        // Words start after the header and kind bytes, padded to 8; text blocks and QVariants
        // follow the words.
        auto* words = reinterpret_cast<RowValues::Word*>(at + roundUp(sizeof h + p.count, 8));
        char* extra = reinterpret_cast<char*>(words + p.count);
        each([&](quint32 k, Kind kind, qint64 w) {
          RowValues::Word out;
          // Integer, fraction bits, Bool and Date keep their staged word as is.
          out.integer = w;
          if (kind == RowValues::Text) {
            out.block = nullptr;
            if (w != kNullText) {
              auto* t = reinterpret_cast<TextBlock*>(extra);
              // The TextBlock is laid out in place with its UTF-16 count, then extra moves to the
              // next 8-byte boundary.
              t->size = widen(stagedText(w), chars(t));
              extra += roundUp(textBlockBytes(t->size), 8);
              out.block = t;
            }
          } else if (kind == RowValues::Other) {
            // Copied from others_ by placement new; ~RowPack destroys it.
            out.block = new (extra) QVariant(others_[static_cast<size_t>(w)]);
            extra += roundUp(sizeof(QVariant), 8);
          }
          words[k] = out;
          // The kind goes in last, so the destructor sees Other only once its QVariant exists.
          kinds[k] = kind;
        });
        break;
      }
      default: break;
    }
  }
  // Only a finished pack empties the packer; a throw leaves the staged rows as they were. The
  // vectors keep their capacity, and kinds_ and words_ their size, for the next group.
  rows_ = 0;
  ascii_.clear();
  wide_.clear();
  others_.clear();
  return pack;
}

}  // namespace quarnel
