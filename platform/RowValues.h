#pragma once
// The values of a row as a dataset holds them, in one of two forms.
//
// A row of its own (a row being edited or inserted, a row read back alone): one kind byte and
// eight bytes a value, all in one block. Whole numbers, fractions, yes/no values and dates sit in
// their eight bytes; a text points to a block of its own holding its characters (so it is read
// and compared without a copy); anything else (a date and time, bytes) points to a QVariant.
//
// A row of a load: its values stay where the load packed them (RowPack, the values of a group of
// rows column by column, each column of the group in the least room its values allow) and are
// read in place, so that a load of many rows makes a few blocks rather than some for each row,
// and holds a fraction of the memory. The first value set on such a row copies its values into
// a block of its own.
//
// A value set is read back as the same QVariant (its type and value), a null QVariant included.
#include <QAnyStringView>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstddef>
#include <memory>
#include <vector>

namespace quarnel {

class RowPack;

class RowValues {
 public:
  enum Kind : unsigned char { Null, Integer, Float, Bool, Text, Date, Other };

  RowValues() = default;
  explicit RowValues(size_t count);  // every value null
  // Row `row` of a pack, read in place: the pack outlives these values.
  RowValues(const RowPack* pack, quint32 row);
  // A copy holds its values in a block of its own.
  RowValues(const RowValues& other);
  RowValues& operator=(const RowValues& other);
  RowValues(RowValues&& other) noexcept;
  RowValues& operator=(RowValues&& other) noexcept;
  ~RowValues();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Whether the values are read from a pack (no block of their own yet).
  bool packed() const { return row_ != kOwn; }

  Kind kind(size_t i) const { return packed() ? packedKind(i) : kinds()[i]; }
  bool isNull(size_t i) const { return kind(i) == Null; }
  QVariant get(size_t i) const;
  void set(size_t i, const QVariant& v);

  // Typed access; each reads only a value of its kind (integer also a yes/no value as 0 or 1).
  qint64 integer(size_t i) const { return packed() ? packedWord(i).integer : word(i).integer; }
  double fraction(size_t i) const { return packed() ? packedWord(i).fraction : word(i).fraction; }
  // Null for a null QString.
  QAnyStringView text(size_t i) const;
  void setNull(size_t i) { replace(i, Null, {}); }
  void setInteger(size_t i, qint64 v) {
    Word w;
    w.integer = v;
    replace(i, Integer, w);
  }
  void setFraction(size_t i, double v) {
    Word w;
    w.fraction = v;
    replace(i, Float, w);
  }
  void setBool(size_t i, bool v) {
    Word w;
    w.integer = v ? 1 : 0;
    replace(i, Bool, w);
  }
  void setText(size_t i, QAnyStringView v);
  // A text given as UTF-8 bytes (as SQLite gives it).
  void setUtf8(size_t i, const char* bytes, qsizetype size);

 private:
  friend class RowPack;
  friend class RowPacker;
  union Word {
    qint64 integer = 0;
    double fraction;
    const void* block;  // Text: a TextBlock, or null for a null QString; Other: a QVariant
  };
  static constexpr quint32 kOwn = 0xFFFFFFFFu;

  Word& word(size_t i) { return reinterpret_cast<Word*>(data_)[i]; }
  const Word& word(size_t i) const { return reinterpret_cast<const Word*>(data_)[i]; }
  Kind* kinds() { return reinterpret_cast<Kind*>(data_ + size_ * sizeof(Word)); }
  const Kind* kinds() const { return reinterpret_cast<const Kind*>(data_ + size_ * sizeof(Word)); }
  Kind packedKind(size_t i) const;
  Word packedWord(size_t i) const;
  // Packed values get a block of their own.
  void own();
  void release(size_t i);
  void replace(size_t i, Kind k, Word w) {
    if (packed()) own();
    release(i);
    word(i) = w;
    kinds()[i] = k;
  }
  void releaseAll();
  void copyFrom(const RowValues& other);

  quint32 size_ = 0;
  quint32 row_ = kOwn;  // the row of pack_, or kOwn: the values are in data_
  union {
    char* data_ = nullptr;  // size_ words, then size_ kinds
    const RowPack* pack_;
  };
};

// The values of a group of rows (at most RowPacker::kGroupRows), packed column by column: a
// column whose values are all null takes no room, one whose values are all alike takes one,
// whole numbers take the bytes their spread needs (fractions that are whole numbers too), yes/no
// values a bit, texts of ASCII characters a byte a character; nulls among values a bit a row.
// A column mixing kinds holds each value as a row of its own does.
class RowPack {
 public:
  struct Free {
    void operator()(RowPack* p) const;
  };
  using Ptr = std::unique_ptr<RowPack, Free>;
  // A pack placed in memory its owner frees: only its values are let go.
  struct Destroy {
    void operator()(RowPack* p) const;
  };
  using Placed = std::unique_ptr<RowPack, Destroy>;

  quint32 rows() const { return rows_; }
  size_t width() const { return slots_; }
  // The block's size in bytes.
  size_t bytes() const { return bytes_; }

 private:
  friend class RowValues;
  friend class RowPacker;
  using Kind = RowValues::Kind;
  using Word = RowValues::Word;
  enum Form : unsigned char { Empty, Same, SameText, Whole, Real, Flags, Ascii, Wide, Mixed };
  struct Column {
    quint32 at = 0;  // where its data start, from the start of the data
    Form form = Empty;
    Kind kind = RowValues::Null;  // of every value but in Mixed
    unsigned char width = 0;      // bytes a whole number takes, or a text's end
    bool nulls = false;           // the data start with a bit a row: set where a value is
  };
  // Where a value is: its column, its place among the column's values and their start; null
  // when the row has none.
  struct Place {
    const Column* column = nullptr;
    quint32 index = 0;
    const char* values = nullptr;
  };

  RowPack(quint32 rows, size_t width, size_t bytes) : rows_(rows), slots_(width), bytes_(bytes) {}
  ~RowPack();
  Column* columns() { return reinterpret_cast<Column*>(this + 1); }
  const Column* columns() const { return reinterpret_cast<const Column*>(this + 1); }
  char* data() { return reinterpret_cast<char*>(columns() + slots_); }
  const char* data() const { return reinterpret_cast<const char*>(columns() + slots_); }
  Place place(quint32 row, size_t slot) const;
  Kind kind(quint32 row, size_t slot) const;
  Word word(quint32 row, size_t slot) const;
  QAnyStringView text(quint32 row, size_t slot) const;
  QVariant get(quint32 row, size_t slot) const;
  Kind kind(const Place& p) const;
  Word word(const Place& p) const;
  QAnyStringView text(const Place& p) const;

  quint32 rows_;
  size_t slots_;
  size_t bytes_;
};

// Rows' values read one row at a time (the setters of RowValues, by slot, on the row added
// last) and packed into a RowPack once a group of rows is read.
class RowPacker {
 public:
  static constexpr quint32 kGroupRows = 128;

  explicit RowPacker(size_t width);
  size_t width() const { return slots_; }
  // Rows added since the last pack.
  quint32 rows() const { return rows_; }
  // A row of nulls, the one the setters set.
  void addRow();

  RowValues::Kind kind(size_t i) const { return kinds_[at(i)]; }
  QVariant get(size_t i) const;
  void set(size_t i, const QVariant& v);
  void setNull(size_t i) { put(i, RowValues::Null, 0); }
  void setInteger(size_t i, qint64 v) { put(i, RowValues::Integer, v); }
  void setFraction(size_t i, double v);
  void setBool(size_t i, bool v) { put(i, RowValues::Bool, v ? 1 : 0); }
  void setText(size_t i, QAnyStringView v);
  void setUtf8(size_t i, const char* bytes, qsizetype size);

  // The rows added, packed; the packer holds none afterwards.
  RowPack::Ptr pack();
  // The same in a block `place` gives for the bytes the pack takes (aligned as a pointer, and
  // outliving the pack), or throws for.
  using Place = void* (*)(size_t bytes, void* context);
  RowPack::Placed pack(Place place, void* context);

 private:
  using Kind = RowValues::Kind;
  size_t at(size_t i) const { return (rows_ - 1) * slots_ + i; }
  void put(size_t i, Kind k, qint64 w) {
    kinds_[at(i)] = k;
    words_[at(i)] = w;
  }
  // A text as held while staged: where its characters are and how many.
  struct Staged {
    bool null = false;
    bool wide = false;  // characters in wide_, else in ascii_
    quint32 start = 0;
    quint32 size = 0;
  };
  Staged staged(qint64 w) const;
  QAnyStringView stagedText(qint64 w) const;

  size_t slots_;
  quint32 rows_ = 0;
  std::vector<Kind> kinds_;
  std::vector<qint64> words_;  // Text: a Staged; Other: its index in others_
  std::vector<char> ascii_;
  std::vector<char16_t> wide_;
  std::vector<QVariant> others_;
};

}  // namespace quarnel
