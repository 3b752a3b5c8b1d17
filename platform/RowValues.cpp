#include "platform/RowValues.h"

#include <QDate>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace quarnel {

namespace {

// A text's length, followed by its characters.
struct TextBlock {
  qsizetype size;
};
char16_t* chars(TextBlock* t) { return reinterpret_cast<char16_t*>(t + 1); }
const char16_t* chars(const TextBlock* t) { return reinterpret_cast<const char16_t*>(t + 1); }

TextBlock* newText(qsizetype size) {
  void* p = std::malloc(sizeof(TextBlock) + sizeof(char16_t) * static_cast<size_t>(size));
  if (!p) throw std::bad_alloc();
  auto* t = static_cast<TextBlock*>(p);
  t->size = size;
  return t;
}

}  // namespace

RowValues::RowValues(size_t count) : size_(count) {
  if (count == 0) return;
  const size_t bytes = count * (sizeof(Word) + sizeof(Kind));
  data_ = static_cast<char*>(std::malloc(bytes));
  if (!data_) throw std::bad_alloc();
  // A zero word is a null text and a zero kind is Null.
  std::memset(data_, 0, bytes);
}

RowValues::RowValues(const RowValues& other) { copyFrom(other); }

RowValues& RowValues::operator=(const RowValues& other) {
  if (this != &other) {
    RowValues copy(other);
    *this = std::move(copy);
  }
  return *this;
}

RowValues::RowValues(RowValues&& other) noexcept
    : size_(std::exchange(other.size_, 0)), data_(std::exchange(other.data_, nullptr)) {}

RowValues& RowValues::operator=(RowValues&& other) noexcept {
  if (this != &other) {
    releaseAll();
    size_ = std::exchange(other.size_, 0);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

RowValues::~RowValues() { releaseAll(); }

void RowValues::copyFrom(const RowValues& other) {
  RowValues made(other.size_);
  for (size_t i = 0; i < other.size_; ++i) {
    switch (other.kind(i)) {
      case Text: made.setText(i, other.text(i)); break;
      case Other: made.set(i, other.get(i)); break;
      default: made.word(i) = other.word(i); made.kinds()[i] = other.kind(i);
    }
  }
  size_ = std::exchange(made.size_, 0);
  data_ = std::exchange(made.data_, nullptr);
}

void RowValues::release(size_t i) {
  switch (kind(i)) {
    case Text: std::free(const_cast<void*>(word(i).block)); break;
    case Other: delete static_cast<const QVariant*>(word(i).block); break;
    default: break;
  }
  kinds()[i] = Null;
}

void RowValues::releaseAll() {
  for (size_t i = 0; i < size_; ++i) release(i);
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

QStringView RowValues::text(size_t i) const {
  const auto* t = static_cast<const TextBlock*>(word(i).block);
  if (!t) return {};
  return QStringView(chars(t), t->size);
}

QVariant RowValues::get(size_t i) const {
  switch (kind(i)) {
    case Null: return {};
    case Integer: return QVariant(word(i).integer);
    case Float: return QVariant(word(i).fraction);
    case Bool: return QVariant(word(i).integer != 0);
    case Text: {
      const QStringView t = text(i);
      return QVariant(t.isNull() ? QString() : t.toString());
    }
    case Date: return QVariant(QDate::fromJulianDay(word(i).integer));
    case Other: return *static_cast<const QVariant*>(word(i).block);
  }
  return {};
}

void RowValues::set(size_t i, const QVariant& v) {
  if (!v.isValid()) {
    setNull(i);
    return;
  }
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
      w.block = new QVariant(v);
      replace(i, Other, w);
    }
  }
}

void RowValues::setText(size_t i, QStringView v) {
  Word w;
  w.block = nullptr;
  if (!v.isNull()) {
    TextBlock* t = newText(v.size());
    std::memcpy(chars(t), v.utf16(), sizeof(char16_t) * static_cast<size_t>(v.size()));
    w.block = t;
  }
  replace(i, Text, w);
}

void RowValues::setUtf8(size_t i, const char* bytes, qsizetype size) {
  // Most texts are ASCII: widened byte by byte, without a QString made first.
  for (qsizetype k = 0; k < size; ++k) {
    if (static_cast<unsigned char>(bytes[k]) >= 0x80) {
      setText(i, QString::fromUtf8(bytes, size));
      return;
    }
  }
  TextBlock* t = newText(size);
  char16_t* out = chars(t);
  for (qsizetype k = 0; k < size; ++k) out[k] = static_cast<unsigned char>(bytes[k]);
  Word w;
  w.block = t;
  replace(i, Text, w);
}

}  // namespace quarnel
