#pragma once
// The values of a row as a dataset holds them: one kind byte and eight bytes a value, all in one
// block. Whole numbers, fractions, yes/no values and dates sit in their eight bytes; a text
// points to a block of its own holding its characters (so it is read and compared without a
// copy); anything else (a date and time, bytes) points to a QVariant. A row of an 80-field
// table holds about a third of what 80 QVariants hold, and a grid of many rows with it.
//
// A value set is read back as the same QVariant (its type and value), a null QVariant included.
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstddef>

namespace quarnel {

class RowValues {
 public:
  enum Kind : unsigned char { Null, Integer, Float, Bool, Text, Date, Other };

  RowValues() = default;
  explicit RowValues(size_t count);  // every value null
  RowValues(const RowValues& other);
  RowValues& operator=(const RowValues& other);
  RowValues(RowValues&& other) noexcept;
  RowValues& operator=(RowValues&& other) noexcept;
  ~RowValues();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  Kind kind(size_t i) const { return kinds()[i]; }
  bool isNull(size_t i) const { return kind(i) == Null; }
  QVariant get(size_t i) const;
  void set(size_t i, const QVariant& v);

  // Typed access; each reads only a value of its kind.
  qint64 integer(size_t i) const { return word(i).integer; }
  double fraction(size_t i) const { return word(i).fraction; }
  // Null for a null QString.
  QStringView text(size_t i) const;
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
  void setText(size_t i, QStringView v);
  // A text given as UTF-8 bytes (as SQLite gives it).
  void setUtf8(size_t i, const char* bytes, qsizetype size);

 private:
  union Word {
    qint64 integer = 0;
    double fraction;
    const void* block;  // Text: a TextBlock, or null for a null QString; Other: a QVariant
  };
  Word& word(size_t i) { return reinterpret_cast<Word*>(data_)[i]; }
  const Word& word(size_t i) const { return reinterpret_cast<const Word*>(data_)[i]; }
  Kind* kinds() { return reinterpret_cast<Kind*>(data_ + size_ * sizeof(Word)); }
  const Kind* kinds() const { return reinterpret_cast<const Kind*>(data_ + size_ * sizeof(Word)); }
  void release(size_t i);
  void replace(size_t i, Kind k, Word w) {
    release(i);
    word(i) = w;
    kinds()[i] = k;
  }
  void releaseAll();
  void copyFrom(const RowValues& other);

  size_t size_ = 0;
  char* data_ = nullptr;  // size_ words, then size_ kinds
};

}  // namespace quarnel
