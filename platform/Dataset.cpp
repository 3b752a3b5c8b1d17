/*
 * Holds rows from a source in memory and keeps a filtered, sorted view of them with a cursor,
 * through which callers read, edit, post and delete the current row while attached observers and
 * detail datasets are told of each change. Opening builds Field objects from the stored
 * definitions plus the declared calculated and lookup fields, reads the rows (now, later when
 * first needed, or from a load put aside for the same master values) and then rebuilds the view.
 * Calculated values are cached per row and count as stale once a shared generation counter moves
 * past the one they were computed at. A post runs storeRow, placeRow and notifyPosted in that
 * order, and most moves end in detailsFollow so that details reload for the master's new current
 * row. Rows read in bulk are packed by groups into heap blocks or into mapped chunks aligned to
 * their size.
 */
#include "platform/Dataset.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include "platform/Database.h"

namespace quarnel {

namespace {

// Shared by every dataset, since lookups read across datasets: a row's calculated values are
// current only while their generation equals this. It starts at 1 and only counts up, so a
// generation of 0 (set by writeValue and writtenRow) is stale at the next read.
quint64 gCalcGeneration = 1;

// Splits a ';'-separated list, trimming each part and dropping empty ones: " a ; ;b" gives ["a",
// "b"]. Duplicates stay, in order.
QStringList splitNames(const QString& s) {
  QStringList out;
  for (const QString& p : s.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString t = p.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// An invalid QVariant and a valid one holding null count alike, so callers test both with one
// call.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Groups types for comparing unlike values: numbers and bools rank 1, dates 2, strings 3, anything
// else 4. compareValues orders values of unlike ranks by this number unless both convert to
// numbers.
int typeRank(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double: return 1;
    case QMetaType::QDate:
    case QMetaType::QDateTime: return 2;
    case QMetaType::QString: return 3;
    default: return 4;
  }
}

// Orders two stored values: null first, numbers numerically, text without regard to case
// (then with regard to it, so the order is total).
int compareValues(const QVariant& a, const QVariant& b) {
  const bool an = isNull(a), bn = isNull(b);
  // Null sorts before every other value and equals only null.
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  // Two whole numbers or two fractions, compared as below without a conversion call.
  const int ta = a.typeId();
  if (ta == b.typeId() && (ta == QMetaType::LongLong || ta == QMetaType::Double)) {
    // The value is read straight from the variant's storage; the type test just above decides
    // which of the two types it holds.
    const double x = ta == QMetaType::Double
                         ? *static_cast<const double*>(a.constData())
                         : static_cast<double>(*static_cast<const qint64*>(a.constData()));
    const double y = ta == QMetaType::Double
                         ? *static_cast<const double*>(b.constData())
                         : static_cast<double>(*static_cast<const qint64*>(b.constData()));
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const int ra = typeRank(a), rb = typeRank(b);
  if (ra != rb) {
    // A number against a value of another rank is compared numerically when both convert, so 5 and
    // "5" compare equal; otherwise the lower rank goes first, so 5 sorts before "abc".
    if (ra == 1 || rb == 1) {
      bool ok1 = false, ok2 = false;
      const double x = a.toDouble(&ok1), y = b.toDouble(&ok2);
      if (ok1 && ok2) return x < y ? -1 : (x > y ? 1 : 0);
    }
    return ra < rb ? -1 : 1;
  }
  switch (ra) {
    case 1: {
      const double x = a.toDouble(), y = b.toDouble();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
      // A date without a time counts as midnight of that day, so a QDate equals a QDateTime at
      // 00:00 of the same day.
      const QDateTime x =
          a.typeId() == QMetaType::QDate ? QDateTime(a.toDate(), QTime(0, 0)) : a.toDateTime();
      const QDateTime y =
          b.typeId() == QMetaType::QDate ? QDateTime(b.toDate(), QTime(0, 0)) : b.toDateTime();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3: {
      // "abc" and "ABC" tie in the first pass; the second pass compares UTF-16 units, so "ABC"
      // (65) comes before "abc" (97).
      const QString x = a.toString(), y = b.toString();
      const int c = x.compare(y, Qt::CaseInsensitive);
      if (c != 0) return c < 0 ? -1 : 1;
      const int d = x.compare(y, Qt::CaseSensitive);
      return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    default: {
      // Types of rank 4 are ordered by their byte-array conversion.
      const QByteArray x = a.toByteArray(), y = b.toByteArray();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  }
}

// Maps a three-way comparison of two doubles to -1, 0 or 1.
int compareNumbers(double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); }

// The same two-pass text order as compareValues, on string views so no QString is built: the
// case-sensitive pass only breaks ties of the first.
int compareTexts(QAnyStringView x, QAnyStringView y) {
  const int c = QAnyStringView::compare(x, y, Qt::CaseInsensitive);
  if (c != 0) return c < 0 ? -1 : 1;
  const int d = QAnyStringView::compare(x, y, Qt::CaseSensitive);
  return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// compareValues of a held value and another, read in place where both are numbers or texts:
// sorting and filtering compare many.
int compareHeld(const RowValues& a, size_t i, const RowValues& b, size_t j) {
  // Same-kind integers, fractions and texts are read from the packed row in place; every other
  // pairing (mixed kinds, or kinds such as dates) builds QVariants and goes through compareValues,
  // so both paths order values alike.
  const RowValues::Kind ka = a.kind(i), kb = b.kind(j);
  if (ka == RowValues::Null || kb == RowValues::Null)
    return ka == kb ? 0 : (ka == RowValues::Null ? -1 : 1);
  if (ka == kb) {
    switch (ka) {
      case RowValues::Integer:
        return compareNumbers(static_cast<double>(a.integer(i)), static_cast<double>(b.integer(j)));
      case RowValues::Float: return compareNumbers(a.fraction(i), b.fraction(j));
      case RowValues::Text: return compareTexts(a.text(i), b.text(j));
      default: break;
    }
  }
  return compareValues(a.get(i), b.get(j));
}

// The same for a held value against a loose QVariant, as key searches and the master link use. The
// fast path needs the variant's type to match the row value's kind exactly, a LongLong against an
// Integer slot; an Int variant takes the slower general path.
int compareHeld(const RowValues& a, size_t i, const QVariant& b) {
  const RowValues::Kind ka = a.kind(i);
  if (ka == RowValues::Null || isNull(b))
    return ka == RowValues::Null && isNull(b) ? 0 : (ka == RowValues::Null ? -1 : 1);
  switch (b.typeId()) {
    case QMetaType::LongLong:
      if (ka == RowValues::Integer)
        return compareNumbers(static_cast<double>(a.integer(i)),
                              static_cast<double>(*static_cast<const qint64*>(b.constData())));
      break;
    case QMetaType::Double:
      if (ka == RowValues::Float)
        return compareNumbers(a.fraction(i), *static_cast<const double*>(b.constData()));
      break;
    case QMetaType::QString:
      if (ka == RowValues::Text)
        return compareTexts(a.text(i), *static_cast<const QString*>(b.constData()));
      break;
    default: break;
  }
  return compareValues(a.get(i), b);
}

// 2^53: a double holds every integer of smaller magnitude exactly.
constexpr qint64 kExact = qint64(1) << 53;

// A whole number a double holds exactly: equal as doubles (how rows compare) is then equal as
// integers (how the key indexes compare).
bool exactWholeNumber(const QVariant& v, qint64* out) {
  // Only a LongLong variant qualifies: 42 gives true with *out = 42, while 2^53, or a Double
  // holding 42.0, gives false and the caller falls back to a scan.
  if (v.typeId() != QMetaType::LongLong) return false;
  const qint64 n = v.toLongLong();
  if (n <= -kExact || n >= kExact) return false;
  *out = n;
  return true;
}

// The same test on a held value; indexedRow uses it to decide whether a whole column can be
// indexed by integer.
bool exactWholeNumber(const RowValues& values, size_t i, qint64* out) {
  if (values.kind(i) != RowValues::Integer) return false;
  const qint64 n = values.integer(i);
  if (n <= -kExact || n >= kExact) return false;
  *out = n;
  return true;
}

// A field name of ASCII characters hashed without regard to case, four characters at a time:
// each with its 0x20 bit set, so signs one case bit apart hash alike (names are compared after
// the hash). nullopt for a name that is empty or holds other characters.
std::optional<quint32> asciiNameHash(QStringView name) {
  const qsizetype n = name.size();
  if (n == 0) return std::nullopt;
  const char16_t* p = name.utf16();
  constexpr quint64 kMix = 0x9E3779B97F4A7C15ull;
  // The length seeds the state, so names of different lengths start apart.
  quint64 h = static_cast<quint64>(n) * kMix;
  const auto add = [&](quint64 v) {
    h = (h ^ v) * kMix;
    h ^= h >> 29;
  };
  qsizetype i = 0;
  // Four UTF-16 units are read as one 64-bit word; the mask rejects a word with any unit above
  // 0x7F, and setting 0x20 in each unit makes 'A' (0x41) and 'a' (0x61) add the same bits.
  for (; i + 4 <= n; i += 4) {
    quint64 w;
    std::memcpy(&w, p + i, sizeof w);
    if (w & 0xFF80FF80FF80FF80ull) return std::nullopt;
    add(w | 0x0020002000200020ull);
  }
  // The last one to three units go one at a time, with the same test and the same case fold.
  for (; i < n; ++i) {
    if (p[i] >= 0x80) return std::nullopt;
    add(p[i] | 0x20u);
  }
  // The 64-bit state is folded to 32 bits by xoring its halves.
  return static_cast<quint32>(h ^ (h >> 32));
}

// Two ASCII names equal without regard to case.
bool sameAsciiName(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  const char16_t* x = a.utf16();
  const char16_t* y = b.utf16();
  // Mostly the name is written as the field's.
  if (std::memcmp(x, y, static_cast<size_t>(a.size()) * sizeof(char16_t)) == 0) return true;
  // Each differing pair must be letters one 0x20 bit apart: 'a' against 'A' passes, while '@'
  // against '`' folds to 0x60, below 'a', and fails.
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (x[i] == y[i]) continue;
    const char16_t lower = x[i] | 0x20;
    if (lower != (y[i] | 0x20) || lower < u'a' || lower > u'z') return false;
  }
  return true;
}

// Used by locate. A null wanted value matches only null; a string row value compares as text under
// the options (with partialKey a prefix, so "Sm" matches "Smith"); any other type goes through
// compareValues, where the options play no part.
bool valuesMatch(const QVariant& rowValue, const QVariant& wanted, const LocateOptions& o) {
  if (isNull(wanted)) return isNull(rowValue);
  if (isNull(rowValue)) return false;
  if (rowValue.typeId() == QMetaType::QString) {
    const QString s = rowValue.toString(), w = wanted.toString();
    const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return o.partialKey ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
  }
  return compareValues(rowValue, wanted) == 0;
}

// Restores the calculation context when computing fields of a row ends, also by an exception.
struct CalcScope {
  // Each scope keeps what it replaced and puts it back in its destructor, so scopes nest and an
  // exception thrown inside leaves calcRow_ and state_ as they were before it.
  CalcScope(Dataset::Row*& slot, Dataset::Row* row, DatasetState& state, DatasetState now)
      : slot_(slot), saved_(slot), state_(state), savedState_(state) {
    slot_ = row;
    state_ = now;
  }
  ~CalcScope() {
    slot_ = saved_;
    state_ = savedState_;
  }
  Dataset::Row*& slot_;
  Dataset::Row* saved_;
  DatasetState& state_;
  DatasetState savedState_;
};

// The view's order: by the sort slots, then by rowid.
bool rowBefore(const Dataset::Row& a, const Dataset::Row& b, const std::vector<size_t>& keys) {
  for (size_t s : keys) {
    const int c = compareHeld(a.values, s, b.values, s);
    if (c) return c < 0;
  }
  // Rows equal in every sort slot stay in rowid order; with no sort slots the view is in rowid
  // order.
  return a.rowid < b.rowid;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

// The observers' places: an attachment detaches its own through them.
struct Dataset::Observers : detail::Listeners<DatasetObserver*> {
  bool going = false;  // the dataset is being destroyed: nothing listens any more
  // Once going is set, holds answers false for every id, whatever the base class holds.
  bool holds(std::uint64_t id) const override { return !going && Listeners::holds(id); }
};

// The observer list is shared with each Attachment that observe hands out.
Dataset::Dataset(const QString& name) : name_(name), observers_(std::make_shared<Observers>()) {}

Dataset::~Dataset() {
  // The views learn first that the dataset goes and let go of it; their attachments stay
  // detached, whenever they go.
  observers_->going = true;
  for (const auto& o : observers_->now())
    if (!o->detached) o->listener->datasetGone();
  // Both master and details drop their links to this dataset, so neither keeps a pointer to it
  // once it is gone.
  if (master_) master_->removeDetail(this);
  for (Dataset* d : details_) d->master_ = nullptr;
  details_.clear();
  if (db_) db_->detach(this);
}

// Closes first, so rows read through the old database are not left open under the new one; setting
// the same database again does nothing.
void Dataset::setDatabase(Database* db) {
  if (db == db_) return;
  close();
  if (db_) db_->detach(this);
  db_ = db;
}

// Resets to inactive without close: no close handlers run, no observer is notified, and detach is
// not called on the database.
void Dataset::databaseDestroyed() {
  state_ = DatasetState::Inactive;
  deferred_ = {};
  all_.clear();
  forgetLoads();
  view_.clear();
  viewChanged();
  editRow_.reset();
  cur_ = -1;
  db_ = nullptr;
}

// Replaces a declared field whose name matches without regard to case, else appends. Allowed only
// while closed, because open builds the Field objects from declared_.
void Dataset::addField(const FieldDef& def) {
  if (active())
    throw DatasetError(QStringLiteral("Cannot add field '%1' to an open dataset").arg(def.name));
  for (FieldDef& d : declared_) {
    if (d.name.compare(def.name, Qt::CaseInsensitive) == 0) {
      d = def;
      return;
    }
  }
  declared_.push_back(def);
}

void Dataset::setStoredFieldLabel(const QString& fieldName, const QString& label) {
  // Kept by lowercase name, so the label reaches the stored field at every later open too; a
  // calculated field of that name keeps its own label.
  storedLabels_.insert(fieldName.toLower(), label);
  if (Field* f = findField(fieldName); f && !f->isCalculated()) f->setDisplayLabel(label);
}

void Dataset::setStoredFieldDisplayFormat(const QString& fieldName, const QString& format) {
  // Kept like a stored label, and applied again at each open.
  storedFormats_.insert(fieldName.toLower(), format);
  if (Field* f = findField(fieldName); f && !f->isCalculated()) f->setDisplayFormat(format);
}

void Dataset::checkActive() const {
  if (!active())
    throw DatasetError(
        QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(name_));
}

// Probes the name table from the hash's home slot, stepping by one and wrapping, and an empty slot
// ends the search with no match. A non-ASCII name, or a dataset whose table is empty (see
// buildNameIndex), uses the linear case-insensitive scan instead.
Field* Dataset::findField(const QString& name) const {
  if (!fieldsByName_.empty()) {
    if (const std::optional<quint32> hash = asciiNameHash(name)) {
      // The table's size is a power of two, so the mask takes the remainder.
      const size_t mask = fieldsByName_.size() - 1;
      for (size_t i = *hash & mask;; i = (i + 1) & mask) {
        const NameSlot& s = fieldsByName_[i];
        if (!s.field) return nullptr;
        if (s.hash == *hash && sameAsciiName(s.field->fieldName(), name)) return s.field;
      }
    }
  }
  for (const auto& f : fields_)
    if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

void Dataset::buildNameIndex() {
  fieldsByName_.clear();
  // The table is at least 16 slots and at least twice the field count, so it is never more than
  // half full and a probe meets an empty slot: 20 fields give 64 slots.
  size_t size = 16;
  while (size < 2 * fields_.size()) size *= 2;
  std::vector<NameSlot> table(size);
  for (const auto& f : fields_) {
    const std::optional<quint32> hash = asciiNameHash(f->fieldName());
    // A single non-ASCII field name leaves the table empty, so every lookup uses the linear scan.
    if (!hash) return;
    for (size_t i = *hash & (size - 1);; i = (i + 1) & (size - 1)) {
      NameSlot& s = table[i];
      if (!s.field) {
        s = {*hash, f.get()};
        break;
      }
      // A later field whose name matches an earlier one without regard to case is not entered, so
      // the table finds the first, as the linear scan does.
      if (s.hash == *hash && sameAsciiName(s.field->fieldName(), f->fieldName())) break;
    }
  }
  fieldsByName_ = std::move(table);
}

Field& Dataset::fieldByName(const QString& name) const {
  Field* f = findField(name);
  // The message names both the dataset and the field asked for.
  if (!f) throw DatasetError(QStringLiteral("%1: Field '%2' not found").arg(name_, name));
  return *f;
}

const QString& Dataset::checkedName(FieldName name) const {
  // Debug builds assert that the name belongs to a table this dataset reads; release builds skip
  // the check and just return the name.
  Q_ASSERT_X(readsTable(name.table()), "Dataset::checkedName",
             qPrintable(QStringLiteral("%1 (%2) read through the field %3 of table %4")
                            .arg(name_, sourceName(), name.name(), name.table().name())));
  return name.name();
}

QStringList Dataset::fieldNames() const {
  QStringList l;
  for (const auto& f : fields_) l << f->fieldName();
  return l;
}

// Maps each listed name to its field's position in fields_; an unknown name throws from
// fieldByName, and a name listed twice yields its index twice, as "id;ID" does.
std::vector<int> Dataset::fieldIndexes(const QString& names) const {
  std::vector<int> out;
  for (const QString& n : splitNames(names)) {
    Field& f = fieldByName(n);
    for (int i = 0; i < fieldCount(); ++i)
      if (fields_[static_cast<size_t>(i)].get() == &f) out.push_back(i);
  }
  return out;
}

// --- opening and closing ----------------------------------------------------------------------

void Dataset::open() {
  if (active()) return;
  if (beforeOpen) beforeOpen(*this);
  // Stored definitions are read from the source at each open.
  std::vector<FieldDef> stored = loadFieldDefs();
  // A declared calculated or lookup field takes the place of a stored field of the same name.
  stored.erase(std::remove_if(stored.begin(), stored.end(),
                              [&](const FieldDef& s) {
                                return std::any_of(
                                    declared_.begin(), declared_.end(), [&](const FieldDef& d) {
                                      // Lengths are compared first as a cheap reject before the
                                      // case-insensitive compare.
                                      return d.name.size() == s.name.size() &&
                                             d.name.compare(s.name, Qt::CaseInsensitive) == 0;
                                    });
                              }),
               stored.end());
  // Keep field objects across a close and open when the layout is unchanged: callers hold them.
  bool same =
      !fields_.empty() && static_cast<int>(stored.size() + declared_.size()) == fieldCount();
  for (size_t i = 0; same && i < stored.size(); ++i) {
    const FieldDef& d = fields_[i]->def();
    same = d.name == stored[i].name && d.type == stored[i].type && d.size == stored[i].size;
  }
  if (!same) {
    // A new layoutVersion_ tells every cache keyed on it (lookup plans, master field lists,
    // put-aside loads) that its field positions no longer hold.
    ++layoutVersion_;
    fields_.clear();
    stored_.clear();
    // Stored fields take slots 0, 1, ... of the packed row values; declared fields take slots of
    // the calculated values, counted separately in calcCount_.
    int slot = 0;
    for (const FieldDef& d : stored) {
      fields_.push_back(std::make_unique<Field>(this, d, slot++));
      stored_.push_back(static_cast<int>(fields_.size()) - 1);
      // A label given by the source wins over one set through setStoredFieldLabel.
      const QString label =
          d.displayLabel.isEmpty() ? storedLabels_.value(d.name.toLower()) : d.displayLabel;
      if (!label.isEmpty()) fields_.back()->setDisplayLabel(label);
      if (const auto format = storedFormats_.constFind(d.name.toLower());
          format != storedFormats_.constEnd())
        fields_.back()->setDisplayFormat(*format);
    }
    calcCount_ = 0;
    lookupPlans_.clear();
    for (const FieldDef& d : declared_) {
      fields_.push_back(std::make_unique<Field>(this, d, calcCount_++));
      if (!d.displayLabel.isEmpty()) fields_.back()->setDisplayLabel(d.displayLabel);
    }
    // One lookup plan per calculated slot, found by the field's slot.
    lookupPlans_.resize(static_cast<size_t>(calcCount_));
    buildNameIndex();
  }
  // Index fields named while closed are resolved now; an unknown name throws here, before the
  // state changes.
  indexCols_ = fieldIndexes(indexFields_);
  // A filter set before the fields were known is checked against them now.
  if (filtered_) checkFilter(filterExpr_);
  if (db_) db_->attach(this);
  // Browse is set before reading so masterValues and the loads see an open dataset; the catch
  // below sets the state back to Inactive.
  state_ = DatasetState::Browse;
  try {
    const QVariantList mv = masterValues();
    // Counted before the rows are read (rowsLoaded).
    const std::optional<quint64> changes = sourceChanges();
    const qint64 others = changes ? othersVersion() : 0;
    deferred_ = {};
    // A detail whose master has no current row starts empty and reads nothing.
    if (master_ && !masterFields_.isEmpty() && mv.isEmpty()) {
      all_.clear();
      rowsLoaded(mv, changes, others);
    } else if (deferLoad()) {
      all_.clear();
      // The read waits until rows are first needed; loading with no counts leaves nothing held or
      // linked.
      rowsLoaded({}, std::nullopt);
      deferred_.pending = true;
    } else {
      all_ = loadRows(detailFields_, mv);
      rowsLoaded(mv, changes, others);
    }
  } catch (...) {
    state_ = DatasetState::Inactive;
    deferred_ = {};
    all_.clear();
    forgetLoads();
    throw;
  }
  // Calculated values from before the open are stale.
  ++gCalcGeneration;
  rebuildView(0, 0);
  bof_ = true;
  eof_ = view_.empty();
  notify(DatasetChange::Layout);
  if (afterOpen) afterOpen(*this);
  // Details follow after afterOpen, so they see this dataset on its first row.
  detailsFollow();
}

// Drops every row, the edit buffer, a deferred read and the put-aside loads before detaching; an
// unposted edit is discarded with neither a post nor the cancel handlers.
void Dataset::close() {
  if (!active()) return;
  if (beforeClose) beforeClose(*this);
  state_ = DatasetState::Inactive;
  editRow_.reset();
  editOriginal_.reset();
  modified_ = false;
  deferred_ = {};
  all_.clear();
  held_ = {};
  forgetLoads();
  view_.clear();
  rowsReleased_ = false;
  viewChanged();
  cur_ = -1;
  bof_ = eof_ = true;
  if (db_) db_->detach(this);
  notify(DatasetChange::Layout);
  if (afterClose) afterClose(*this);
  detailsFollow();
}

// --- rows, calculated fields and filters --------------------------------------------------------

Dataset::RowPtr Dataset::newRow() const {
  auto r = std::make_shared<Row>();
  // One value per stored slot; calculated values are made when first read.
  r->values = RowValues(stored_.size());
  return r;
}

RowPacker& Dataset::RowsRead::add(qint64 rowid) {
  // Once a group is full the rows gathered so far are packed, so no more than kGroupRows rows
  // wait; the packer is returned for the caller to write this row's values.
  if (packer_.rows() == RowPacker::kGroupRows) packGroup();
  ids_.push_back(rowid);
  packer_.addRow();
  return packer_;
}

namespace {

// The loads of more rows than this go into chunks; a smaller one takes no more than it holds.
constexpr size_t kHeapGroups = 4;
constexpr size_t kChunkBytes = size_t{2} << 20;  // a huge page of x86-64 and of most others

// Rounds up to a multiple of 16 (33 becomes 48, 48 stays), so each block placed in a chunk starts
// on a 16-byte boundary.
size_t roundUp16(size_t n) { return (n + 15) & ~size_t{15}; }

}  // namespace

// A block holding groups: from the heap for a group of its own, else mapped (a chunk).
struct Dataset::RowsRead::Chunk {
  char* base = nullptr;
  size_t size = 0;
  size_t used = 0;
  // mapped tells the destructor to unmap rather than free; used is how far groups have filled the
  // block.
  bool mapped = false;

  Chunk() = default;
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  ~Chunk() {
    if (mapped)
      ::munmap(base, size);
    else
      std::free(base);
  }
  // A chunk of kChunkBytes aligned to its size, which the system may back by a huge page; null
  // where it cannot be mapped.
  static std::shared_ptr<Chunk> map() {
    // Twice the size is mapped so that a span of kChunkBytes aligned to its size lies inside, and
    // the slack on both sides is unmapped: a mapping starting 1 MiB past a boundary loses its
    // first 1 MiB and its last 1 MiB.
    const size_t span = 2 * kChunkBytes;
    void* at = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(at);
    char* base = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(start) + kChunkBytes - 1) & ~(kChunkBytes - 1));
    if (base > start) ::munmap(start, static_cast<size_t>(base - start));
    if (char* end = base + kChunkBytes; end < start + span)
      ::munmap(end, static_cast<size_t>(start + span - end));
#ifdef MADV_HUGEPAGE
    ::madvise(base, kChunkBytes, MADV_HUGEPAGE);
#endif
    auto c = std::make_shared<Chunk>();
    c->base = base;
    c->size = kChunkBytes;
    c->mapped = true;
    return c;
  }
};

// A group's rows and pack, one after the other in its chunk. The rows go before their pack.
struct Dataset::RowsRead::Group {
  std::shared_ptr<Chunk> chunk;
  RowPack::Placed pack;
  Row* rows = nullptr;
  // count is the number of rows already constructed, so a failure part way destroys only those.
  quint32 count = 0;  // rows made

  ~Group() {
    // Rows are destroyed in reverse order of construction; the block itself goes with the last
    // owner of chunk.
    for (quint32 k = count; k > 0; --k) rows[k - 1].~Row();
  }
};

void* Dataset::RowsRead::place(size_t bytes) {
  // The first four groups of a load get heap blocks of just their size; from the fifth on, groups
  // share mapped chunks, a new chunk being mapped when the current one lacks room. A group larger
  // than a chunk, or one whose chunk cannot be mapped, gets a heap block of its own.
  bytes = roundUp16(bytes);
  if (groups_.size() > kHeapGroups && bytes <= kChunkBytes &&
      (!chunk_ || chunk_->size - chunk_->used < bytes))
    chunk_ = Chunk::map();
  if (groups_.size() <= kHeapGroups || !chunk_ || chunk_->size - chunk_->used < bytes) {
    auto own = std::make_shared<Chunk>();
    own->base = static_cast<char*>(std::malloc(bytes));
    // A failed allocation throws, and packGroup's catch drops the group being packed.
    if (!own->base) throw std::bad_alloc();
    own->size = bytes;
    own->used = bytes;
    groups_.back()->chunk = std::move(own);
    return groups_.back()->chunk->base;
  }
  void* at = chunk_->base + chunk_->used;
  chunk_->used += bytes;
  // Every group placed in a chunk shares it, so the chunk is unmapped only once the loader and all
  // its groups have let go.
  groups_.back()->chunk = chunk_;
  return at;
}

void Dataset::RowsRead::packGroup() {
  const quint32 n = packer_.rows();
  if (n == 0) return;
  // Placed while it is the last group, so that what it holds is let go if the packing fails.
  groups_.push_back(std::make_shared<Group>());
  try {
    Group& group = *groups_.back();
    // The packer asks for its bytes through this callback; the block is sized for the Row objects
    // too, which go at its start, the pack following at a 16-byte boundary. With 40-byte Rows, 100
    // rows take 4000 bytes and the pack starts 4000 bytes in.
    const RowPacker::Place inLoad = [](size_t bytes, void* context) {
      auto* self = static_cast<RowsRead*>(context);
      // ids_ holds exactly the rows of this group at this point.
      const size_t rowBytes = roundUp16(sizeof(Row) * self->ids_.size());
      char* block = static_cast<char*>(self->place(rowBytes + bytes));
      self->groups_.back()->rows = reinterpret_cast<Row*>(block);
      return static_cast<void*>(block + rowBytes);
    };
    group.pack = packer_.pack(inLoad, this);
    for (quint32 k = 0; k < n; ++k) {
      // Placement new; count rises after each construction so that the Group destructor undoes
      // exactly those.
      Row* r = new (group.rows + k) Row();
      ++group.count;
      r->rowid = ids_[k];
      // Each row's values refer into the group's pack by row number k.
      r->values = RowValues(group.pack.get(), k);
    }
  } catch (...) {
    groups_.pop_back();
    throw;
  }
  // Cleared only after success; a failed pack leaves the ids as they were.
  ids_.clear();
}

std::vector<Dataset::RowPtr> Dataset::RowsRead::take() {
  // The last, partly filled group is packed first.
  packGroup();
  size_t count = 0;
  for (const auto& g : groups_) count += g->pack->rows();
  std::vector<RowPtr> rows;
  rows.reserve(count);
  for (const auto& g : groups_)
    for (quint32 k = 0; k < g->count; ++k) rows.emplace_back(g, &g->rows[k]);
  groups_.clear();
  return rows;
}

Dataset::Row* Dataset::activeRow() const {
  // While calculated fields or a filter run, the row under calculation stands for the current one;
  // in Edit or Insert the edit buffer does; otherwise the view's row at the cursor, or null when
  // there is none.
  if (calcRow_) return calcRow_;
  rowsDeferredNeeded();
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return editRow_.get();
  if (cur_ >= 0 && cur_ < static_cast<int>(view_.size()))
    return view_[static_cast<size_t>(cur_)].get();
  return nullptr;
}

void Dataset::computeCalc(Row* row) const {
  auto* self = const_cast<Dataset*>(this);
  if (!row->calc) row->calc = std::make_unique<Row::Calc>();
  // The values are reset to null and stamped current before computing, so a calculated field read
  // during the computation sees null instead of starting the computation again (rowForRead does
  // not compute in CalcFields state).
  row->calc->generation = gCalcGeneration;
  row->calc->values = RowValues(static_cast<size_t>(calcCount_));
  CalcScope scope(self->calcRow_, row, self->state_, DatasetState::CalcFields);
  for (const auto& f : fields_) {
    if (f->kind() != FieldKind::Lookup || !f->lookupDataset()) continue;
    // Lookup fields are filled before onCalcFields runs, so the handler can read them.
    row->calc->values.set(static_cast<size_t>(f->slot()), f->convert(lookupValue(*f)));
  }
  if (onCalcFields) onCalcFields(*self);
}

QVariant Dataset::lookupValue(const Field& f) const {
  LookupPlan& plan = lookupPlans_[static_cast<size_t>(f.slot())];
  // This dataset's key fields are found once per plan; the target's key and result columns are
  // found again whenever the target or its layoutVersion_ changes.
  if (!plan.keysFound) {
    plan.keys.clear();
    for (const QString& k : splitNames(f.def().keyFields)) plan.keys.push_back(&fieldByName(k));
    plan.keysFound = true;
  }
  QVariantList keys;
  keys.reserve(static_cast<qsizetype>(plan.keys.size()));
  for (const Field* k : plan.keys) keys << k->value();
  Dataset& target = *f.lookupDataset();
  // A closed target answers null.
  if (!target.active()) return {};
  target.rowsNeeded();
  if (plan.target != &target || plan.targetLayout != target.layoutVersion_) {
    plan.targetLayout = 0;
    plan.target = &target;
    plan.targetKeys = target.fieldIndexes(f.def().lookupKeyFields);
    // When the counts of key fields differ, result stays unset, and the check below answers null
    // on every call.
    if (plan.targetKeys.size() == plan.keys.size()) {
      const Field& result = target.fieldByName(f.def().lookupResultField);
      for (int i = 0; i < target.fieldCount(); ++i)
        if (target.fields_[static_cast<size_t>(i)].get() == &result) plan.result = i;
    }
    plan.targetLayout = target.layoutVersion_;
  }
  if (plan.targetKeys.size() != static_cast<size_t>(keys.size())) return {};
  return target.lookupAt(plan.targetKeys, keys, plan.result);
}

const Dataset::Row* Dataset::rowForRead(const Field& f) const {
  Row* row = activeRow();
  if (!row) return nullptr;
  // Recomputed only when a calculated field is read and the row's generation is stale; stored
  // fields never trigger it.
  if (f.isCalculated() && (!row->calc || row->calc->generation != gCalcGeneration) &&
      state_ != DatasetState::CalcFields)
    computeCalc(row);
  return row;
}

QVariant Dataset::readValue(const Field& f) const {
  const Row* row = rowForRead(f);
  if (!row) return {};
  const auto slot = static_cast<size_t>(f.slot());
  // Stored fields are read by slot from the packed values.
  if (!f.isCalculated()) return row->values.get(slot);
  // Values not computed yet (a calculated field read while its row's are being made) are null.
  return row->calc && slot < row->calc->values.size() ? row->calc->values.get(slot) : QVariant();
}

void Dataset::writeValue(Field& f, const QVariant& v) {
  checkActive();
  // In CalcFields state only calculated fields may be set, and they go into the row under
  // calculation, sized to calcCount_ if not yet; otherwise the dataset must be in Edit or Insert
  // and the field writable.
  if (state_ == DatasetState::CalcFields) {
    if (!f.isCalculated())
      throw DatasetError(
          QStringLiteral("%1: Field '%2' cannot be modified").arg(name_, f.fieldName()));
    const auto slot = static_cast<size_t>(f.slot());
    if (!calcRow_->calc) calcRow_->calc = std::make_unique<Row::Calc>();
    RowValues& calc = calcRow_->calc->values;
    if (calc.size() != static_cast<size_t>(calcCount_))
      calc = RowValues(static_cast<size_t>(calcCount_));
    calc.set(slot, f.convert(v));
    return;
  }
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
    throw DatasetError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(name_));
  if (f.isCalculated() || f.readOnly() || f.dataType() == FieldType::AutoInc)
    throw DatasetError(
        QStringLiteral("%1: Field '%2' cannot be modified").arg(name_, f.fieldName()));
  editRow_->values.set(static_cast<size_t>(f.slot()), f.convert(v));
  // A generation of 0 marks this row's calculated values stale, since the shared counter starts at
  // 1.
  if (editRow_->calc) editRow_->calc->generation = 0;
  modified_ = true;
  // Views are told before the field's onChange handler runs.
  notify(DatasetChange::Record);
  if (f.onChange) f.onChange(f);
}

QString Dataset::describeValue(const Field& f) const {
  // Builds a text such as "src, field qty, id 7" from the key fields of the current row, or "src,
  // field qty, row 7" when no key field is stored.
  QString where = sourceName() + QStringLiteral(", field ") + f.fieldName();
  const Row* row = activeRow();
  if (!row) return where;
  QStringList key;
  for (const QString& k : keyOrder()) {
    const Field* kf = findField(k);
    if (kf && !kf->isCalculated())
      key << kf->fieldName() + QLatin1Char(' ') +
                 row->values.get(static_cast<size_t>(kf->slot())).toString();
  }
  if (key.isEmpty() && row->rowid > 0) key << QStringLiteral("row %1").arg(row->rowid);
  return key.isEmpty() ? where : where + QStringLiteral(", ") + key.join(QStringLiteral(", "));
}

bool Dataset::passesFilter(Row* row, MasterLink* link) {
  // A row must first equal the master's current values in every linked detail field; with no
  // master row nothing passes. Then the filter expression and onFilterRecord run, with the row
  // made current through CalcScope so that field values read it.
  if (master_ && !masterFields_.isEmpty()) {
    MasterLink own;
    // A caller passing a link (rebuildView) has the master's values read and the detail slots
    // resolved once for all rows; a call without one reads them itself.
    if (!link) link = &own;
    if (!link->read) {
      link->read = true;
      link->values = masterValues();
      for (const QString& name : std::as_const(detailFields_)) {
        const Field* f = findField(name);
        // A detail field that is unknown or calculated gets -1 and is left out of the comparison.
        link->slotOf.push_back(f && !f->isCalculated() ? f->slot() : -1);
      }
    }
    if (link->values.isEmpty()) return false;
    for (size_t i = 0; i < link->slotOf.size(); ++i) {
      if (link->slotOf[i] < 0) continue;
      if (compareHeld(row->values, static_cast<size_t>(link->slotOf[i]),
                      link->values[static_cast<qsizetype>(i)]) != 0)
        return false;
    }
  }
  // Unfiltered, or filtered with neither expression nor handler, every linked row passes.
  if (!filtered_ || (filterExpr_.isEmpty() && !onFilterRecord)) return true;
  CalcScope scope(calcRow_, row, state_, DatasetState::Filter);
  if (!filterExpr_.isEmpty()) {
    const bool ok = filterExpr_.matches(
        [this](const QString& n) {
          Field* f = findField(n);
          // A name unknown at filtering time throws FilterError out of rebuildView, which keeps
          // the view it had.
          if (!f) throw FilterError(QStringLiteral("Field '%1' not found").arg(n).toStdString());
          return FilterValue{f->dataType(), f->value()};
        },
        filterOptions_);
    if (!ok) return false;
  }
  if (onFilterRecord && !onFilterRecord(*this)) return false;
  return true;
}

std::vector<size_t> Dataset::sortSlots() const {
  // Index fields win over keyOrder; calculated fields are left out since their values are not in
  // the packed row.
  std::vector<size_t> keys;
  auto add = [&](const Field* f) {
    if (f && !f->isCalculated()) keys.push_back(static_cast<size_t>(f->slot()));
  };
  if (!indexCols_.empty()) {
    for (int i : indexCols_) add(fields_[static_cast<size_t>(i)].get());
  } else {
    for (const QString& k : keyOrder()) add(findField(k));
  }
  return keys;
}

void Dataset::sortRows(std::vector<RowPtr>& rows) const {
  const std::vector<size_t> keys = sortSlots();
  // Rows mostly come in order already (loaded by rowid, shown in key order).
  const auto before = [&keys](const RowPtr& a, const RowPtr& b) { return rowBefore(*a, *b, keys); };
  // A linear check first skips the sort in the common case.
  if (std::is_sorted(rows.begin(), rows.end(), before)) return;
  std::stable_sort(rows.begin(), rows.end(),
                   [&keys](const RowPtr& a, const RowPtr& b) { return rowBefore(*a, *b, keys); });
}

void Dataset::rebuildView(qint64 keepRowId, int fallbackIndex) {
  // Lookups into this dataset may read differently now.
  ++gCalcGeneration;
  // Built aside: a filter that fails on some row leaves the rows shown as they were.
  std::vector<RowPtr> view;
  view.reserve(all_.size());
  MasterLink link;  // the master stays where it is while the rows are checked
  for (const RowPtr& r : all_)
    if (passesFilter(r.get(), &link)) view.push_back(r);
  sortRows(view);
  view_ = std::move(view);
  viewChanged();
  cur_ = -1;
  // The kept row is found by rowid; if it no longer shows, the cursor falls back to fallbackIndex
  // clamped into the view, so 9 in a view of 5 rows becomes 4.
  if (keepRowId) {
    for (size_t i = 0; i < view_.size(); ++i)
      if (view_[i]->rowid == keepRowId) cur_ = static_cast<int>(i);
  }
  if (cur_ < 0 && !view_.empty())
    cur_ = std::clamp(fallbackIndex, 0, static_cast<int>(view_.size()) - 1);
  if (view_.empty())
    bof_ = eof_ = true;
  else
    bof_ = eof_ = false;
}

void Dataset::reloadRows(bool keepPosition, bool keepRows, bool earlierLoads) {
  // Rows not read yet were never placed: the cursor's place is the one noted for them (keepRows:
  // the caller put the rows to show in place of those).
  const Deferred was = std::exchange(deferred_, {});
  // With a read still deferred the cursor never moved among real rows, so the place noted when the
  // read was deferred is used rather than the current one.
  const qint64 keep = !keepPosition ? 0 : was.pending ? was.keep : currentRowId();
  const int fallback = !keepPosition ? 0 : was.pending ? was.fallback : cur_;
  // keepRows reuses all_ as it stands unless a bulk append let rows go; otherwise the rows are
  // read again.
  if (!keepRows || rowsReleased_) {
    const QVariantList mv = masterValues();
    const std::optional<quint64> changes = sourceChanges();
    const qint64 others = changes ? othersVersion() : 0;
    // Before the rows are replaced, the load in hand is put aside for a later move of the master
    // back to the same key.
    if (changes) keepLoad(loadedFor_, *changes, others);
    rowsReleased_ = false;
    loadedFor_ = {};
    if (master_ && !masterFields_.isEmpty() && mv.isEmpty()) {
      all_.clear();
    } else if (!earlierLoads || !changes || !takeEarlierLoad(mv, *changes, others)) {
      if (deferLoad()) {
        all_.clear();
        deferred_ = {true, keep, fallback, !keepPosition};
      } else {
        all_ = loadRows(detailFields_, mv);
      }
    }
    // A deferred read records no counts now; readDeferredRows records them when it reads.
    if (deferred_.pending)
      rowsLoaded({}, std::nullopt);
    else
      rowsLoaded(mv, changes, others);
  }
  ++gCalcGeneration;
  rebuildView(keep, fallback);
  if (!keepPosition) bof_ = true;
  notify(DatasetChange::Layout);
  detailsFollow();
}

void Dataset::masterMoved() {
  const bool current = rowsStillCurrent(masterValues());
  // The master on the row the rows were read for, nothing written past them, no filter to ask
  // again: the view stands as built from them and the cursor where it is. Only what hangs below
  // follows (it may have changed).
  if (current && state_ == DatasetState::Browse && !filtered_ && !deferred_.pending &&
      !rowsReleased_) {
    if (cur_ < 0 && !view_.empty()) cur_ = 0;
    bof_ = eof_ = view_.empty();
    notify(DatasetChange::Layout);
    detailsFollow();
    return;
  }
  // Otherwise the rows are reloaded keeping the cursor, reusing all_ when still current, and a
  // put-aside load for the new master values may be taken.
  reloadRows(true, current, true);
}

// Puts the current rows aside for reuse: at most 8 loads of at most 64 rows each. Loads made at
// other counts or layouts, or for the same link, are dropped first, and the oldest goes when the
// store is full.
void Dataset::keepLoad(const LoadedFor& loaded, quint64 changes, qint64 others) {
  constexpr size_t kMaxRows = 64, kMaxLoads = 8;
  if (!loaded.valid || rowsReleased_ || deferred_.pending || all_.size() > kMaxRows) return;
  // Counts only grow: rows whose source changed since their load can never be taken again.
  std::erase_if(earlier_, [&](const EarlierLoad& e) {
    return e.loaded.changes != changes || e.loaded.others != others || e.layout != layoutVersion_ ||
           e.loaded.link == loaded.link;
  });
  if (loaded.changes != changes || loaded.others != others) return;
  if (earlier_.size() >= kMaxLoads) earlier_.erase(earlier_.begin());
  // The rows move into the store, leaving all_ empty.
  earlier_.push_back({loaded, layoutVersion_, std::move(all_)});
  all_.clear();
}

bool Dataset::takeEarlierLoad(const QVariantList& link, quint64 changes, qint64 others) {
  // A load matches only if counts, layout and every link value agree, each non-null and of the
  // same type: a LongLong 5 does not match an Int 5. It is moved into all_ and leaves the store.
  for (auto e = earlier_.begin(); e != earlier_.end(); ++e) {
    if (e->loaded.changes != changes || e->loaded.others != others || e->layout != layoutVersion_ ||
        e->loaded.link.size() != link.size())
      continue;
    bool same = true;
    for (qsizetype i = 0; same && i < link.size(); ++i) {
      const QVariant &now = link[i], &was = e->loaded.link[i];
      same = !isNull(now) && now.typeId() == was.typeId() && now == was;
    }
    if (!same) continue;
    all_ = std::move(e->rows);
    earlier_.erase(e);
    return true;
  }
  return false;
}

void Dataset::forgetLoads() {
  loadedFor_ = {};
  earlier_.clear();
}

// Records the counts the rows were read at: held_ for any load, loadedFor_ only for a detail load
// keyed by non-null master values. Without counts both stay invalid, so rowsMayBeStale reports the
// rows as possibly stale.
void Dataset::rowsLoaded(const QVariantList& link, std::optional<quint64> changes, qint64 others) {
  loadedFor_ = {};
  held_ = {};
  if (!changes) return;  // a source that does not count its changes
  held_ = {true, *changes, others};
  // Only rows loaded for key values a master gave.
  if (!master_ || link.isEmpty()) return;
  for (const QVariant& v : link)
    if (isNull(v)) return;
  loadedFor_ = {true, link, *changes, others};
}

bool Dataset::rowsStillCurrent(const QVariantList& link) {
  // True only if the master values match the load's exactly (same types, none null) and neither
  // the source's count nor othersVersion moved since.
  if (!loadedFor_.valid || link.size() != loadedFor_.link.size()) return false;
  for (qsizetype i = 0; i < link.size(); ++i) {
    const QVariant &now = link[i], &was = loadedFor_.link[i];
    if (isNull(now) || now.typeId() != was.typeId() || now != was) return false;
  }
  const std::optional<quint64> changes = sourceChanges();
  return changes && *changes == loadedFor_.changes && othersVersion() == loadedFor_.others;
}

// After this dataset writes, a held count moves on with the write only if nothing else wrote in
// between: held 10, before 10, after 11 keeps the rows current at 11, while held 10, before 12
// drops them.
void Dataset::ownRowsWritten(std::optional<quint64> before) {
  if (!loadedFor_.valid && !held_.valid) return;
  const std::optional<quint64> after = sourceChanges();
  const auto moveOn = [&](auto& counts) {
    if (before && after && *before == counts.changes)
      counts.changes = *after;
    else
      counts = {};
  };
  moveOn(loadedFor_);
  moveOn(held_);
}

void Dataset::dropEditAfterRollback() {
  // The edit buffer is dropped with no cancel handlers and no notice to views.
  editRow_.reset();
  editOriginal_.reset();
  modified_ = false;
  state_ = DatasetState::Browse;
}

void Dataset::reloadAfterRollback() {
  dropEditAfterRollback();
  // The rows are read again, keeping the cursor on the same row where it still shows.
  reloadRows(true);
}

void Dataset::invalidateCalculatedFields() { ++gCalcGeneration; }

void Dataset::endBulkAppend() {
  // Bulk appends nest; only the last end, with no detail hold left and details behind, lets
  // details follow.
  if (bulkAppends_ == 0 || --bulkAppends_ > 0 || detailHolds_ > 0 || !detailsBehind_) return;
  detailsBehind_ = false;
  detailsFollow();
}

void Dataset::releaseDetails() {
  // Holds nest the same way, and a bulk append still running keeps details waiting.
  if (detailHolds_ == 0 || --detailHolds_ > 0 || bulkAppends_ > 0 || !detailsBehind_) return;
  detailsBehind_ = false;
  detailsFollow();
}

void Dataset::releaseFollowing() {
  // When the last hold goes and the master moved meanwhile, this detail ends its own edit (posting
  // if modified) and follows.
  if (followHolds_ == 0 || --followHolds_ > 0 || !followBehind_) return;
  followBehind_ = false;
  if (!active()) return;
  endEdit();
  masterMoved();
}

void Dataset::readReleasedRows() {
  // The current row keeps its object (an edit's original is compared by it); a row being
  // inserted, stored nowhere yet, goes back where an append puts it.
  const RowPtr inserting = state_ == DatasetState::Insert ? editRow_ : nullptr;
  RowPtr current = state_ == DatasetState::Edit ? editOriginal_ : nullptr;
  if (!current && !inserting && cur_ >= 0 && cur_ < static_cast<int>(view_.size()))
    current = view_[static_cast<size_t>(cur_)];
  const QVariantList mv = masterValues();
  const std::optional<quint64> changes = sourceChanges();
  const qint64 others = changes ? othersVersion() : 0;
  std::vector<RowPtr> rows;
  // A detail with no master row reads nothing.
  if (!master_ || masterFields_.isEmpty() || !mv.isEmpty()) rows = loadRows(detailFields_, mv);
  bool kept = false;
  // The freshly read copy of the current row is swapped for the object held, so an edit's original
  // still compares equal by pointer.
  if (current)
    for (RowPtr& r : rows)
      if (r->rowid == current->rowid) {
        r = current;
        kept = true;
      }
  all_ = std::move(rows);
  rowsReleased_ = false;
  rowsLoaded(mv, changes, others);
  if (kept) held_ = {};  // the row kept may be one written and not read back
  ++gCalcGeneration;
  // Where rows remain, bof and eof are kept from before the read, so reading the released rows
  // does not look like a move.
  const bool bof = bof_, eof = eof_;
  rebuildView(current ? current->rowid : 0, 0);
  if (inserting) {
    view_.push_back(inserting);
    cur_ = static_cast<int>(view_.size()) - 1;
  }
  if (!view_.empty()) {
    bof_ = bof;
    eof_ = eof;
  }
}

void Dataset::readDeferredRows() {
  const Deferred was = std::exchange(deferred_, {});
  const QVariantList mv = masterValues();
  const std::optional<quint64> changes = sourceChanges();
  const qint64 others = changes ? othersVersion() : 0;
  try {
    // Cursor and bof come from the place noted when the read was deferred.
    all_ = loadRows(detailFields_, mv);
  } catch (...) {
    deferred_ = was;  // read again at the next need
    throw;
  }
  rowsLoaded(mv, changes, others);
  ++gCalcGeneration;
  rebuildView(was.keep, was.fallback);
  if (was.atStart) bof_ = true;
}

// Reads one cell of the view by making that row current through CalcScope; the row under the
// cursor in Edit reads the edit buffer. Out of range gives null.
QVariant Dataset::valueAt(int row, int fieldIndex) {
  rowsNeeded();
  if (row < 0 || row >= static_cast<int>(view_.size())) return {};
  Row* r = view_[static_cast<size_t>(row)].get();
  if (row == cur_ && state_ == DatasetState::Edit) r = editRow_.get();
  const Field& f = field(fieldIndex);
  // The state is passed as it is: only calcRow_ changes.
  CalcScope scope(calcRow_, r, state_, state_);
  return readValue(f);
}

void Dataset::forEachRow(const std::function<void()>& visit) {
  checkActive();
  rowsNeeded();
  const std::vector<RowPtr> rows = view_;  // visit may read other rows of this dataset
  for (size_t i = 0; i < rows.size(); ++i) {
    Row* r = rows[i].get();
    // A row being inserted is skipped, as it is stored nowhere yet.
    if (r->inserted) continue;
    if (static_cast<int>(i) == cur_ && state_ == DatasetState::Edit) r = editRow_.get();
    CalcScope scope(calcRow_, r, state_, state_);
    visit();
  }
}

// As valueAt, but as the field's text.
QString Dataset::textAt(int row, int fieldIndex) {
  rowsNeeded();
  if (row < 0 || row >= static_cast<int>(view_.size())) return {};
  Row* r = view_[static_cast<size_t>(row)].get();
  if (row == cur_ && state_ == DatasetState::Edit) r = editRow_.get();
  CalcScope scope(calcRow_, r, state_, state_);
  return field(fieldIndex).asString();
}

// As valueAt, but as the field's display text.
QString Dataset::displayTextAt(int row, int fieldIndex) {
  rowsNeeded();
  if (row < 0 || row >= static_cast<int>(view_.size())) return {};
  Row* r = view_[static_cast<size_t>(row)].get();
  if (row == cur_ && state_ == DatasetState::Edit) r = editRow_.get();
  CalcScope scope(calcRow_, r, state_, state_);
  return field(fieldIndex).displayText();
}

// --- navigation ------------------------------------------------------------------------------

bool Dataset::isEmpty() const {
  // Rows let go need not be read again to tell: a stored row is held (the current one).
  if (rowsReleased_ && active() &&
      std::any_of(view_.begin(), view_.end(), [](const RowPtr& r) { return !r->inserted; }))
    return false;
  return recordCount() == 0;
}

int Dataset::recordCount() const {
  if (!active()) return 0;
  rowsNeeded();
  int n = static_cast<int>(view_.size());
  if (state_ == DatasetState::Insert) --n;  // the row being inserted is not stored yet
  return n;
}

// 1-based, so 0 means no current row.
int Dataset::recNo() const {
  rowsNeeded();
  return cur_ + 1;
}

qint64 Dataset::currentRowId() const {
  rowsDeferredNeeded();
  if (cur_ < 0 || cur_ >= static_cast<int>(view_.size())) return 0;
  return view_[static_cast<size_t>(cur_)]->rowid;
}

void Dataset::scrolled(int oldIndex) {
  (void)oldIndex;
  // Details follow before views and afterScroll learn of the move.
  detailsFollow();
  notify(DatasetChange::Scroll);
  if (afterScroll) afterScroll(*this);
}

// checkBrowseMode posts or cancels a pending edit first; the index is clamped, so -1 goes to the
// first row and a large index to the last.
void Dataset::moveTo(int index) {
  checkActive();
  checkBrowseMode();
  rowsNeeded();
  if (view_.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(view_.size()) - 1);
  if (beforeScroll) beforeScroll(*this);
  const int old = cur_;
  cur_ = index;
  bof_ = eof_ = false;
  scrolled(old);
}

void Dataset::setRecNo(int recNo) { moveTo(recNo - 1); }

void Dataset::first() {
  checkActive();
  checkBrowseMode();
  rowsNeeded();
  if (beforeScroll) beforeScroll(*this);
  const int old = cur_;
  // On an empty view the cursor is -1 and both bof and eof hold.
  cur_ = view_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = view_.empty();
  scrolled(old);
}

void Dataset::last() {
  checkActive();
  checkBrowseMode();
  rowsNeeded();
  if (beforeScroll) beforeScroll(*this);
  const int old = cur_;
  // On an empty view this leaves cur_ at -1.
  cur_ = static_cast<int>(view_.size()) - 1;
  eof_ = true;
  bof_ = view_.empty();
  scrolled(old);
}

// Clamps to the ends and returns the distance moved. eof is set when a forward move falls short
// (at row 8 of 10, moveBy(5) moves 1 and sets eof), bof when a backward one does; a zero distance
// leaves both flags.
int Dataset::moveBy(int distance) {
  checkActive();
  checkBrowseMode();
  rowsNeeded();
  if (beforeScroll) beforeScroll(*this);
  const int n = static_cast<int>(view_.size());
  if (n == 0) {
    bof_ = eof_ = true;
    return 0;
  }
  const int old = cur_;
  const int target = std::clamp(cur_ + distance, 0, n - 1);
  const int moved = target - cur_;
  cur_ = target;
  if (distance > 0) {
    bof_ = false;
    eof_ = moved < distance;
  } else if (distance < 0) {
    eof_ = false;
    bof_ = moved > distance;
  }
  if (moved != 0) scrolled(old);
  return moved;
}

void Dataset::next() { moveBy(1); }
void Dataset::prior() { moveBy(-1); }

Bookmark Dataset::bookmark() const {
  // A bookmark is the current rowid; with no current row it is invalid.
  const qint64 id = currentRowId();
  return Bookmark{id, id != 0};
}

bool Dataset::bookmarkValid(const Bookmark& b) const {
  if (!b.valid) return false;
  rowsNeeded();
  return std::any_of(view_.begin(), view_.end(),
                     [&](const RowPtr& r) { return r->rowid == b.rowid; });
}

// Throws when the row is no longer in the view, deleted or filtered out.
void Dataset::gotoBookmark(const Bookmark& b) {
  checkActive();
  checkBrowseMode();
  rowsNeeded();
  for (size_t i = 0; i < view_.size(); ++i) {
    if (view_[i]->rowid == b.rowid && b.valid) {
      moveTo(static_cast<int>(i));
      return;
    }
  }
  throw DatasetError(QStringLiteral("%1: Record not found").arg(name_));
}

// --- editing ---------------------------------------------------------------------------------

void Dataset::checkBrowseMode() {
  checkActive();
  checkNoRefusedValue();
  endEdit();
}

void Dataset::endEdit() {
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
    if (modified_)
      postRow();
    else
      cancel();
  }
}

// Asks each attached view, then the views of each detail in turn, for a value it refused; the
// first non-empty message wins and its holder is returned.
DatasetObserver* Dataset::refusalHolder(QString* message) const {
  for (const Observers::Entry& e : observers_->entries()) {
    *message = e.live->listener->refusedValue();
    if (!message->isEmpty()) return e.live->listener;
  }
  for (const Dataset* d : details_)
    if (DatasetObserver* o = d->refusalHolder(message)) return o;
  return nullptr;
}

QString Dataset::refusedValueHeld() const {
  QString message;
  refusalHolder(&message);
  return message;
}

void Dataset::checkNoRefusedValue() {
  // A detail follows its master's moves: a value held for its record is asked about first.
  QString message;
  if (DatasetObserver* holder = refusalHolder(&message)) {
    // The holder learns the refusal stands before the move is refused.
    holder->refusalKept();
    throw DatasetError(message);
  }
}

qint64 Dataset::currentRecordKey() const {
  // An insertion has no rowid yet, so it is keyed by its negated insertion number: the third
  // insertion is -3.
  return state_ == DatasetState::Insert ? -insertions_ : currentRowId();
}

bool Dataset::isCurrentRecord(qint64 key) const {
  const qint64 now = currentRecordKey();
  // A key taken during an insertion still names the record after its post, through the insertion
  // number and rowid noted by storeRow.
  return key == now || (key < 0 && key == -postedInsertion_ && now == postedInsertionRowId_);
}

void Dataset::beginInsert(bool appendMode) {
  checkActive();
  rowsDeferredNeeded();
  if (!canModify())
    throw DatasetError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(name_));
  checkBrowseMode();
  if (beforeInsert) beforeInsert(*this);
  ++insertions_;
  if (beforeScroll) beforeScroll(*this);
  RowPtr row = newRow();
  row->inserted = true;
  // appendMode, or no current row, puts the new row at the end; otherwise it goes at the cursor,
  // pushing the current row down.
  const int pos = appendMode || cur_ < 0 ? static_cast<int>(view_.size()) : cur_;
  const QVariantList mv = masterValues();
  // A detail's new row takes the master's current values in its link fields.
  for (int i = 0; i < detailFields_.size() && i < mv.size(); ++i) {
    Field* f = findField(detailFields_[i]);
    if (f && !f->isCalculated()) row->values.set(static_cast<size_t>(f->slot()), f->convert(mv[i]));
  }
  view_.insert(view_.begin() + pos, row);
  viewChanged();
  const int oldCur = cur_;
  cur_ = pos;
  editRow_ = row;
  editOriginal_.reset();
  state_ = DatasetState::Insert;
  bof_ = eof_ = false;
  try {
    if (onNewRecord) onNewRecord(*this);
  } catch (...) {
    view_.erase(view_.begin() + pos);
    viewChanged();
    editRow_.reset();
    state_ = DatasetState::Browse;
    cur_ = view_.empty() ? -1 : std::clamp(oldCur, 0, static_cast<int>(view_.size()) - 1);
    notify(DatasetChange::Layout);
    throw;
  }
  // Cleared after onNewRecord, so defaults set there do not on their own make endEdit post.
  modified_ = false;
  notify(DatasetChange(DatasetChange::RowInserted, pos));
  if (afterInsert) afterInsert(*this);
  if (afterScroll) afterScroll(*this);
}

void Dataset::insert() { beginInsert(false); }
void Dataset::append() { beginInsert(true); }

void Dataset::edit() {
  checkActive();
  rowsDeferredNeeded();
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return;
  // Editing creates no row, except where the dataset says its one row is made that way.
  if (view_.empty()) {
    if (!createsRowOnEdit_)
      throw DatasetError(QStringLiteral("%1: There is no record to edit").arg(name_));
    append();
    return;
  }
  if (!canModify())
    throw DatasetError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(name_));
  if (beforeEdit) beforeEdit(*this);
  // editOriginal_ keeps the row as shown; editRow_ is a copy that takes the writes, so cancel just
  // drops it.
  editOriginal_ = view_[static_cast<size_t>(cur_)];
  editRow_ = std::make_shared<Row>(*editOriginal_);
  state_ = DatasetState::Edit;
  modified_ = false;
  notify(DatasetChange(DatasetChange::State, cur_));
  if (afterEdit) afterEdit(*this);
}

void Dataset::post() {
  checkActive();
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
  // A value a view refused blocks the post.
  checkNoRefusedValue();
  postRow();
}

void Dataset::postRow() {
  if (beforePost) beforePost(*this);
  // BeforePost may itself have posted or cancelled.
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
  const Stored stored = storeRow();
  const Placed placed = placeRow(stored);
  notifyPosted(placed, stored.bulk);  // and afterPost, and the details follow
}

// Inserts write the buffer and read the row back by id (in a bulk append the buffer itself is
// kept); updates reuse the held row as updated when the rows were current before the write, else
// read it back, else copy the buffer. The new row replaces the original in all_.
Dataset::Stored Dataset::storeRow() {
  Stored s;
  const std::optional<quint64> changesBefore = sourceChanges();
  s.bulk = state_ == DatasetState::Insert && bulkAppends_ > 0;
  if (state_ == DatasetState::Insert) {
    const qint64 id = storeInsert(*editRow_);
    ownRowsWritten(changesBefore);
    s.fresh = s.bulk ? writtenRow(id) : loadRow(id);
    if (!s.fresh) {
      held_ = {};
      s.fresh = std::make_shared<Row>(*editRow_);
      s.fresh->rowid = id;
    }
    s.fresh->inserted = false;
    postedInsertion_ = insertions_;
    postedInsertionRowId_ = s.fresh->rowid;
    all_.push_back(s.fresh);
    s.placeholder = std::move(editRow_);
  } else {
    // Judged before the write, which moves the source's count.
    const bool heldStored = held_.valid && changesBefore && *changesBefore == held_.changes &&
                            othersVersion() == held_.others;
    storeUpdate(*editOriginal_, *editRow_);
    ownRowsWritten(changesBefore);
    // held_.valid is tested again because ownRowsWritten may have cleared it.
    if (heldStored && held_.valid) s.fresh = rowAsUpdated(*editOriginal_, editRow_);
    if (!s.fresh) s.fresh = loadRow(editOriginal_->rowid);
    if (!s.fresh) {
      s.fresh = std::make_shared<Row>(*editRow_);
      held_ = {};
    }
    for (RowPtr& r : all_)
      if (r == editOriginal_) r = s.fresh;
    s.original = std::move(editOriginal_);
  }
  state_ = DatasetState::Browse;
  editRow_.reset();
  editOriginal_.reset();
  modified_ = false;
  ++gCalcGeneration;
  return s;
}

Dataset::Placed Dataset::placeRow(const Stored& s) {
  const RowPtr& fresh = s.fresh;
  const RowPtr& original = s.original;
  const int fallback = cur_;
  // Where the row shows before the post, for the views; an insertion's placeholder leaves the
  // view. It is where the cursor is, unless a handler moved it.
  const RowPtr& old = original ? original : s.placeholder;
  int at = -1;
  if (cur_ >= 0 && cur_ < static_cast<int>(view_.size()) && view_[static_cast<size_t>(cur_)] == old)
    at = cur_;
  else
    for (size_t i = 0; i < view_.size(); ++i)
      if (view_[i] == old) at = static_cast<int>(i);
  if (!original) {
    if (at >= 0) view_.erase(view_.begin() + at);
    viewChanged();
  }
  Placed p;
  if (!s.bulk) p.from = at;
  // Where no other row changed, the view need not be rebuilt, so bulk runs that post row after
  // row stay linear: an edited row whose sort key is unchanged and that still passes the filter
  // keeps its place; a new row the filter hides leaves the view as it was; a new row that sorts
  // after every row shown (a key that counts up, in key order) goes to the end.
  if (s.bulk) {
    // The row written stays current (unless the filter hides it); the rows before it are let go.
    const bool shown = passesFilter(fresh.get());
    held_ = {};  // the row written was not read back
    // all_ keeps only the row written, and rowsReleased_ sends later reads back to the source.
    all_.assign(1, fresh);
    view_.clear();
    if (shown) view_.push_back(fresh);
    viewChanged();
    cur_ = shown ? 0 : -1;
    bof_ = eof_ = !shown;
    rowsReleased_ = true;
    return p;
  }
  if (original) {
    // The fast path needs the edited row still at the cursor, still passing the filter, and equal
    // in every sort slot to its original.
    if (cur_ >= 0 && cur_ < static_cast<int>(view_.size()) &&
        view_[static_cast<size_t>(cur_)] == original && passesFilter(fresh.get())) {
      bool keepsPlace = true;
      for (size_t k : sortSlots())
        if (compareHeld(original->values, k, fresh->values, k) != 0) keepsPlace = false;
      if (keepsPlace) {
        view_[static_cast<size_t>(cur_)] = fresh;
        p.to = cur_;
        // The row keeps its place: an index stays true while its field kept its value.
        std::erase_if(keyIndexes_, [&](const KeyIndex& k) {
          // Indexes for slots whose value or type changed are dropped; indexedRow rebuilds them
          // when next asked.
          const QVariant was = original->values.get(k.slot), now = fresh->values.get(k.slot);
          return was.typeId() != now.typeId() || was != now;
        });
        return p;
      }
    }
  } else if (!passesFilter(fresh.get())) {
    // A new row the filter hides leaves the view as it was, and the cursor returns to where it
    // was, clamped.
    cur_ = view_.empty() ? -1 : std::clamp(fallback, 0, static_cast<int>(view_.size()) - 1);
    bof_ = eof_ = view_.empty();
    return p;
  } else if (view_.empty() || rowBefore(*view_.back(), *fresh, sortSlots())) {
    view_.push_back(fresh);
    viewChanged();
    cur_ = static_cast<int>(view_.size()) - 1;
    p.to = cur_;
    bof_ = eof_ = false;
    return p;
  }
  // The row finds its place among the others (or the filter now hides it): the views move
  // that one row, as long as no other row came, went or moved with it.
  const std::vector<RowPtr> before = view_;
  rebuildView(fresh->rowid, fallback);
  p.to = cur_ >= 0 && view_[static_cast<size_t>(cur_)] == fresh ? cur_ : -1;
  size_t b = 0, a = 0;
  bool same = true;
  // Walks both views, skipping the row's old and new entries; any other difference means more than
  // one row moved. [A,B,X,C] becoming [A,B,C,X'] matches once X and X' are skipped.
  while (same && (b < before.size() || a < view_.size())) {
    if (b < before.size() && before[b] == original) {
      ++b;  // the row as it was before the edit
    } else if (a < view_.size() && view_[a] == fresh) {
      ++a;
    } else {
      same = b < before.size() && a < view_.size() && before[b] == view_[a];
      ++a;
      ++b;
    }
  }
  if (!same) p.from = -1;
  return p;
}

void Dataset::notifyPosted(Placed p, bool bulk) {
  // The smallest notice is chosen: no known start gives Layout, the same place gives State, gone
  // from the view gives RowRemoved, else RowMoved.
  if (p.from < 0)
    notify(DatasetChange::Layout);
  else if (p.to == p.from)
    notify(DatasetChange(DatasetChange::State, p.to));
  else if (p.to < 0)
    notify(DatasetChange(DatasetChange::RowRemoved, p.from));
  else
    notify(DatasetChange(DatasetChange::RowMoved, p.from, p.to));
  if (afterPost) afterPost(*this);
  // In a bulk append details are only marked behind, and endBulkAppend lets them follow once.
  if (bulk)
    detailsBehind_ = !details_.empty();
  else
    detailsFollow();
}

Dataset::RowPtr Dataset::writtenRow(qint64 id) {
  // The key the database gave is the row's id: an AutoInc field is the table's rowid.
  RowPtr row = editRow_;
  row->rowid = id;
  for (size_t slot = 0; slot < stored_.size(); ++slot)
    if (fields_[static_cast<size_t>(stored_[slot])]->dataType() == FieldType::AutoInc)
      row->values.setInteger(slot, id);
  if (row->calc) row->calc->generation = 0;
  return row;
}

void Dataset::cancel() {
  checkActive();
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
  if (beforeCancel) beforeCancel(*this);
  DatasetChange change(DatasetChange::State, cur_);
  // An unposted insertion's placeholder leaves the view, and the cursor moves up if it was on the
  // last row.
  if (state_ == DatasetState::Insert) {
    const auto at = std::find(view_.begin(), view_.end(), editRow_);
    change = at == view_.end()
                 ? DatasetChange(DatasetChange::Layout)
                 : DatasetChange(DatasetChange::RowRemoved, static_cast<int>(at - view_.begin()));
    if (at != view_.end()) view_.erase(at);
    viewChanged();
    if (cur_ >= static_cast<int>(view_.size())) cur_ = static_cast<int>(view_.size()) - 1;
  }
  state_ = DatasetState::Browse;
  editRow_.reset();
  editOriginal_.reset();
  modified_ = false;
  if (view_.empty()) bof_ = eof_ = true;
  notify(change);
  if (afterCancel) afterCancel(*this);
}

void Dataset::remove() {
  checkActive();
  checkNoRefusedValue();
  // Deleting a row being inserted only cancels it.
  if (state_ == DatasetState::Insert) {
    cancel();
    return;
  }
  rowsNeeded();
  if (view_.empty())
    throw DatasetError(
        QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(name_));
  if (!canModify())
    throw DatasetError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(name_));
  if (beforeDelete) beforeDelete(*this);
  if (beforeScroll) beforeScroll(*this);
  // Unposted changes of the row being deleted are dropped.
  if (state_ == DatasetState::Edit) {
    state_ = DatasetState::Browse;
    editRow_.reset();
    editOriginal_.reset();
    modified_ = false;
  }
  const RowPtr row = view_[static_cast<size_t>(cur_)];
  const std::optional<quint64> changesBefore = sourceChanges();
  storeDelete(*row);
  ownRowsWritten(changesBefore);
  // The row leaves both the loaded rows and the view; the cursor keeps its index, now the next
  // row, or moves to the new last row.
  all_.erase(std::remove(all_.begin(), all_.end(), row), all_.end());
  const int removed = cur_;
  view_.erase(view_.begin() + cur_);
  viewChanged();
  if (cur_ >= static_cast<int>(view_.size())) cur_ = static_cast<int>(view_.size()) - 1;
  if (view_.empty()) bof_ = eof_ = true;
  ++gCalcGeneration;
  notify(DatasetChange(DatasetChange::RowRemoved, removed));
  if (afterDelete) afterDelete(*this);
  detailsFollow();
  if (afterScroll) afterScroll(*this);
}

void Dataset::refresh() {
  checkActive();
  checkBrowseMode();
  reloadRows(true);
  // What was put aside is read again from the database too.
  earlier_.clear();
  if (afterRefresh) afterRefresh(*this);
}

bool Dataset::rowsMayBeStale() {
  // With no counts held the rows are treated as stale.
  if (!held_.valid) return true;
  const std::optional<quint64> changes = sourceChanges();
  return !changes || *changes != held_.changes || othersVersion() != held_.others;
}

bool Dataset::rowsKnownCurrent() {
  // True only when open, browsing, not appending in bulk, not behind its master, with rows read
  // and counts unchanged.
  return active() && state_ == DatasetState::Browse && bulkAppends_ == 0 && !followBehind_ &&
         !deferred_.pending && !rowsReleased_ && !rowsMayBeStale();
}

bool Dataset::refreshIfChanged() {
  // Rows still to be read (deferLoad) are read as stored when first needed.
  if (state_ != DatasetState::Browse || bulkAppends_ > 0 || detailHolds_ > 0 || followHolds_ > 0 ||
      deferred_.pending || !rowsMayBeStale())
    return false;
  refresh();
  return true;
}

// --- views -----------------------------------------------------------------------------------

void Dataset::notify(DatasetChange c) {
  // While controls are disabled, any number of notices become a single Layout at the last
  // enableControls.
  if (disableCount_ > 0) {
    pendingNotify_ = true;
    return;
  }
  // While a bulk append holds only some rows, no position among the rows shown is known.
  if (rowsReleased_ && c.row >= 0) c = DatasetChange::Layout;
  if (observers_->entries().empty()) return;
  for (const auto& o : observers_->now())
    if (!o->detached) o->listener->datasetChanged(*this, c);
}

// Disabling nests, and enableControls counts back down.
void Dataset::disableControls() { ++disableCount_; }

void Dataset::enableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0 && pendingNotify_) {
    pendingNotify_ = false;
    notify(DatasetChange::Layout);
  }
}

Attachment Dataset::observe(DatasetObserver* o) {
  // The id lets the Attachment remove this observer later.
  const std::uint64_t id = observers_->add(o);
  return Attachment(observers_, id);
}

void ObservedDataset::observe(Dataset* ds) {
  if (ds == ds_) return;
  // Attaching to another dataset replaces the old attachment first.
  attachment_ = ds ? ds->observe(this) : Attachment();
  ds_ = ds;
}

void ObservedDataset::datasetChanged(Dataset& ds, DatasetChange change) {
  view_.datasetChanged(ds, change);
}

QString ObservedDataset::refusedValue() const { return view_.refusedValue(); }

void ObservedDataset::refusalKept() { view_.refusalKept(); }

void ObservedDataset::datasetGone() {
  // The dataset is forgotten before the view is told, so the view sees no dataset.
  ds_ = nullptr;
  attachment_.detach();
  view_.datasetGone();
}

// --- filters, indexes and searching
// ----------------------------------------------------------------

void Dataset::checkFilter(const FilterExpression& e) const {
  // With no fields yet (never opened), the check waits until open.
  if (e.isEmpty() || fields_.empty()) return;
  // Null values of the fields' types: the names and the comparisons are checked, no row is.
  e.matches([this](const QString& n) {
    const Field* f = findField(n);
    if (!f)
      throw FilterError(QStringLiteral("%1: Field '%2' not found").arg(name_, n).toStdString());
    return FilterValue{f->dataType(), QVariant()};
  });
}

void Dataset::setFilter(const QString& text) {
  // Parsed and checked before anything changes, so a bad filter leaves the old one; if rebuilding
  // the view throws, the old text and expression are put back.
  FilterExpression e = FilterExpression::parse(text);
  checkFilter(e);
  // Only an open, filtered dataset filters again now; otherwise the text is just kept.
  if (active() && filtered_) {
    checkBrowseMode();
    rowsNeeded();
  }
  const QString oldText = filterText_;
  const FilterExpression oldExpr = filterExpr_;
  filterText_ = text;
  filterExpr_ = e;
  if (active() && filtered_) {
    try {
      rebuildView(currentRowId(), 0);
    } catch (...) {
      filterText_ = oldText;
      filterExpr_ = oldExpr;
      throw;
    }
    notify(DatasetChange::Layout);
    detailsFollow();
  }
}

void Dataset::setFiltered(bool on) {
  if (on == filtered_) return;
  if (on) checkFilter(filterExpr_);
  if (active()) {
    checkBrowseMode();
    rowsNeeded();
  }
  filtered_ = on;
  if (active()) {
    try {
      rebuildView(currentRowId(), 0);
    } catch (...) {
      // A failed rebuild puts the flag back, leaving the view as it was.
      filtered_ = !on;
      throw;
    }
    notify(DatasetChange::Layout);
    detailsFollow();
  }
}

void Dataset::setFilterOptions(const FilterOptions& o) {
  filterOptions_ = o;
  if (active() && filtered_) {
    checkBrowseMode();
    rowsNeeded();
    rebuildView(currentRowId(), 0);
    notify(DatasetChange::Layout);
    detailsFollow();
  }
}

// Resolved now when open, so an unknown name throws before indexFields_ changes; when closed, open
// resolves it.
void Dataset::setIndexFieldNames(const QString& fields) {
  if (active()) {
    checkBrowseMode();
    rowsNeeded();
    indexCols_ = fieldIndexes(fields);
  }
  indexFields_ = fields;
  if (active()) {
    rebuildView(currentRowId(), 0);
    notify(DatasetChange::Layout);
  }
}

// Matches the leading key fields against the values in order, so fewer values than fields searches
// a prefix of the key. A single value first tries the integer index; -2 from indexedRow means it
// cannot answer, and the linear scan runs.
bool Dataset::findKey(const QVariantList& values) {
  checkActive();
  checkBrowseMode();
  rowsNeeded();
  std::vector<Field*> keys;
  if (!indexCols_.empty()) {
    for (int i : indexCols_) keys.push_back(fields_[static_cast<size_t>(i)].get());
  } else {
    for (const QString& k : keyOrder()) keys.push_back(&fieldByName(k));
  }
  if (values.size() > static_cast<int>(keys.size()))
    throw DatasetError(QStringLiteral("%1: More key values than index fields").arg(name_));
  if (values.size() == 1 && !view_.empty() && !keys[0]->isCalculated()) {
    const int r = indexedRow(static_cast<size_t>(keys[0]->slot()), keys[0]->convert(values[0]));
    if (r != -2) {
      if (r < 0) return false;
      moveTo(r);
      return true;
    }
  }
  for (size_t r = 0; r < view_.size(); ++r) {
    bool match = true;
    for (int i = 0; i < values.size() && match; ++i) {
      const QVariant want = keys[static_cast<size_t>(i)]->convert(values[i]);
      match = compareHeld(view_[r]->values,
                          static_cast<size_t>(keys[static_cast<size_t>(i)]->slot()), want) == 0;
    }
    if (match) {
      moveTo(static_cast<int>(r));
      return true;
    }
  }
  return false;
}

// Moves to the first row whose key is not below the values, or to the last row when every row is
// below: in rows keyed 1, 3, 5, a search for 4 lands on 5, and one for 9 lands on 5 too.
void Dataset::findNearest(const QVariantList& values) {
  checkActive();
  checkBrowseMode();
  rowsNeeded();
  if (view_.empty()) return;
  std::vector<Field*> keys;
  if (!indexCols_.empty()) {
    for (int i : indexCols_) keys.push_back(fields_[static_cast<size_t>(i)].get());
  } else {
    for (const QString& k : keyOrder()) keys.push_back(&fieldByName(k));
  }
  const int n = std::min(static_cast<int>(values.size()), static_cast<int>(keys.size()));
  for (size_t r = 0; r < view_.size(); ++r) {
    int c = 0;
    for (int i = 0; i < n && c == 0; ++i) {
      const QVariant want = keys[static_cast<size_t>(i)]->convert(values[i]);
      const auto slot = static_cast<size_t>(keys[static_cast<size_t>(i)]->slot());
      c = compareHeld(view_[r]->values, slot, want);
      // Text keys compare without regard to case here, so a prefix finds its first row.
      if (c != 0 && want.typeId() == QMetaType::QString) {
        const QString have = view_[r]->values.get(slot).toString();
        const int ci = have.compare(want.toString(), Qt::CaseInsensitive);
        c = ci < 0 ? -1 : (ci > 0 ? 1 : 0);
      }
    }
    if (c >= 0) {
      moveTo(static_cast<int>(r));
      return;
    }
  }
  moveTo(static_cast<int>(view_.size()) - 1);
}

bool Dataset::locate(const QString& fields, const QVariantList& values, const LocateOptions& o) {
  checkActive();
  checkBrowseMode();
  rowsNeeded();
  const std::vector<int> idx = fieldIndexes(fields);
  if (idx.size() != static_cast<size_t>(values.size()))
    throw DatasetError(QStringLiteral("%1: Locate needs one value per field").arg(name_));
  if (view_.empty()) return false;
  // Each value converted once; a value that does not convert fails when a row is compared with
  // it, as it always did.
  std::vector<QVariant> wanted(idx.size());
  std::vector<std::exception_ptr> unconverted(idx.size());
  for (size_t i = 0; i < idx.size(); ++i) {
    const Field& f = *fields_[static_cast<size_t>(idx[i])];
    const QVariant& want = values[static_cast<int>(i)];
    try {
      // With partialKey a text field uses the value as given, since only a prefix of it is
      // compared.
      wanted[i] = o.partialKey && isTextType(f.dataType()) ? want : f.convert(want);
    } catch (...) {
      unconverted[i] = std::current_exception();
    }
  }
  if (idx.size() == 1 && !unconverted[0] && !fields_[static_cast<size_t>(idx[0])]->isCalculated()) {
    const int r =
        indexedRow(static_cast<size_t>(fields_[static_cast<size_t>(idx[0])]->slot()), wanted[0]);
    if (r != -2) {
      if (r < 0) return false;
      moveTo(r);
      return true;
    }
  }
  for (size_t r = 0; r < view_.size(); ++r) {
    bool match = true;
    for (size_t i = 0; i < idx.size() && match; ++i) {
      // A value that failed to convert throws when a row's comparison reaches it.
      if (unconverted[i]) std::rethrow_exception(unconverted[i]);
      // Read through valueAt, so calculated fields can be located too.
      match = valuesMatch(valueAt(static_cast<int>(r), idx[i]), wanted[i], o);
    }
    if (match) {
      moveTo(static_cast<int>(r));
      return true;
    }
  }
  return false;
}

// Returns the view row of the first row holding the integer, -1 when none does, or -2 when the
// index cannot answer: a wanted value that is not an exact whole number, or a column holding any
// non-null value that is not one. Built on first use for each slot and kept in keyIndexes_.
int Dataset::indexedRow(size_t slot, const QVariant& want) {
  qint64 key = 0;
  if (!exactWholeNumber(want, &key)) return -2;
  auto k = std::find_if(keyIndexes_.begin(), keyIndexes_.end(),
                        [slot](const KeyIndex& i) { return i.slot == slot; });
  if (k == keyIndexes_.end()) {
    KeyIndex built;
    built.slot = slot;
    built.first.reserve(view_.size());
    for (size_t r = 0; r < view_.size() && built.usable; ++r) {
      const Row& row = *view_[r];
      if (row.inserted || row.values.isNull(slot)) continue;  // never equal to a number
      qint64 v = 0;
      built.usable = exactWholeNumber(row.values, slot, &v);
      built.first.emplace(v, static_cast<int>(r));  // keeps the first row of each value
    }
    // An unusable index is kept, empty, so the column is not scanned again.
    if (!built.usable) built.first.clear();
    keyIndexes_.push_back(std::move(built));
    k = keyIndexes_.end() - 1;
  }
  if (!k->usable) return -2;
  const auto found = k->first.find(key);
  return found == k->first.end() ? -1 : found->second;
}

QVariant Dataset::lookup(const QString& keyFields, const QVariantList& values,
                         const QString& resultField) {
  // Null when closed or when the counts of fields and values differ; an unknown result field
  // throws.
  if (!active()) return {};
  rowsNeeded();
  const std::vector<int> idx = fieldIndexes(keyFields);
  if (idx.size() != static_cast<size_t>(values.size())) return {};
  const Field& result = fieldByName(resultField);
  int resultIndex = 0;
  for (int i = 0; i < fieldCount(); ++i)
    if (fields_[static_cast<size_t>(i)].get() == &result) resultIndex = i;
  return lookupAt(idx, values, resultIndex);
}

QVariant Dataset::lookupAt(const std::vector<int>& idx, const QVariantList& values,
                           int resultIndex) {
  // A value that does not convert to its key field's type means no match and returns null rather
  // than throwing.
  std::vector<QVariant> want;
  for (size_t i = 0; i < idx.size(); ++i) {
    try {
      want.push_back(fields_[static_cast<size_t>(idx[i])]->convert(values[static_cast<int>(i)]));
    } catch (const ConvertError&) {
      return {};
    }
  }
  // Browsing, every row shown reads its stored values (no edit buffer stands in for one).
  if (idx.size() == 1 && state_ == DatasetState::Browse && !isNull(want[0]) &&
      !fields_[static_cast<size_t>(idx[0])]->isCalculated()) {
    const int r =
        indexedRow(static_cast<size_t>(fields_[static_cast<size_t>(idx[0])]->slot()), want[0]);
    if (r == -1) return {};
    if (r >= 0) return valueAt(r, resultIndex);
  }
  for (size_t r = 0; r < view_.size(); ++r) {
    if (view_[r]->inserted) continue;
    bool match = true;
    for (size_t i = 0; i < idx.size() && match; ++i) {
      // A null key value matches no row.
      if (isNull(want[i])) {
        match = false;
        break;
      }
      match = compareValues(valueAt(static_cast<int>(r), idx[i]), want[i]) == 0;
    }
    if (match) return valueAt(static_cast<int>(r), resultIndex);
  }
  return {};
}

// --- master-detail ---------------------------------------------------------------------------

void Dataset::setMaster(Dataset* master, const QString& masterFields, const QString& detailFields) {
  if (master_) master_->removeDetail(this);
  master_ = master;
  masterFields_ = splitNames(masterFields);
  // Cleared so the master's fields are found again by name at the next read.
  masterFieldsFound_ = {};
  detailFields_ = splitNames(detailFields);
  if (masterFields_.size() != detailFields_.size())
    throw DatasetError(QStringLiteral("%1: Master and detail fields differ in number").arg(name_));
  if (master_) master_->addDetail(this);
  // Put-aside loads were keyed by the old link.
  forgetLoads();
  if (active()) {
    checkBrowseMode();
    // Reloads from the first row.
    reloadRows(false);
  }
}

void Dataset::addDetail(Dataset* d) {
  if (std::find(details_.begin(), details_.end(), d) == details_.end()) details_.push_back(d);
}

void Dataset::removeDetail(Dataset* d) {
  details_.erase(std::remove(details_.begin(), details_.end(), d), details_.end());
}

// Empty when there is no master, it is closed, or it is browsing with no rows; a detail then shows
// no rows.
QVariantList Dataset::masterValues() const {
  QVariantList out;
  if (!master_ || masterFields_.isEmpty()) return out;
  if (!master_->active()) return out;
  if (master_->state() == DatasetState::Browse && master_->isEmpty()) return out;
  // The master's fields found by name once while its layout stays.
  if (masterFieldsFound_.layout != master_->layoutVersion() || masterFieldsFound_.fields.empty()) {
    masterFieldsFound_.fields.clear();
    for (const QString& f : masterFields_)
      masterFieldsFound_.fields.push_back(&master_->fieldByName(f));
    masterFieldsFound_.layout = master_->layoutVersion();
  }
  out.reserve(masterFields_.size());
  for (const Field* f : masterFieldsFound_.fields) out << f->value();
  return out;
}

void Dataset::detailsFollow() {
  // While details are held, it only notes they are behind. Otherwise each open detail ends its own
  // edit and follows, unless it holds its following, in which case it is marked behind.
  if (detailHolds_ > 0) {
    detailsBehind_ = !details_.empty();
    return;
  }
  // A copy is walked, so details added or removed during the loop do not disturb it.
  const std::vector<Dataset*> ds = details_;
  for (Dataset* d : ds) {
    if (!d->active()) continue;
    if (d->followHolds_ > 0) {
      d->followBehind_ = true;
      continue;
    }
    d->endEdit();
    d->masterMoved();
  }
}

}  // namespace quarnel
