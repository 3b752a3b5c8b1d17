#pragma once
// The dataset layer: cursors over tables and queries with fields, states, events, filters,
// master-detail links, indexes and calculated and lookup fields. Every data module, engine and
// window works through it. Rows are held in memory (databases are desktop-sized); writes go to
// the database at once, and a cursor sees other cursors' writes after a refresh or a master move.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Errors.h"
#include "platform/FieldName.h"
#include "platform/FieldType.h"
#include "platform/FilterExpression.h"
#include "platform/Notification.h"
#include "platform/RowValues.h"

struct sqlite3_stmt;

namespace quarnel {

class Database;
class Dataset;
class SqlConnection;

enum class DatasetState { Inactive, Browse, Edit, Insert, CalcFields, Filter };

class Field {
 public:
  Field(Dataset* ds, const FieldDef& def, int slot);

  const QString& fieldName() const { return def_.name; }
  FieldType dataType() const { return def_.type; }
  int size() const { return def_.size; }
  FieldKind kind() const { return def_.kind; }
  bool isCalculated() const { return def_.kind != FieldKind::Data; }
  const FieldDef& def() const { return def_; }
  Dataset* dataset() const { return ds_; }

  // Reading: a null value reads as 0, false, "" or an invalid date. A stored value that does
  // not fit the field's type (text in a number field) reads as text and as nothing else: the
  // typed readers throw ConvertError naming the table, the field and the row.
  bool isNull() const;
  QVariant value() const;
  qint32 asInteger() const;
  qint64 asLargeInt() const;
  double asFloat() const;
  double asCurrency() const { return asFloat(); }
  bool asBoolean() const;
  QString asString() const;
  QDate asDate() const;
  QDateTime asDateTime() const;
  QString displayText() const;  // through the display format

  // Writing converts to the field's type; a text that does not convert raises ConvertError,
  // an empty text sets null, a String is cut to its size.
  void setValue(const QVariant& v);
  void setAsInteger(qint64 v) { setValue(QVariant(v)); }
  void setAsFloat(double v) { setValue(QVariant(v)); }
  void setAsCurrency(double v) { setValue(QVariant(v)); }
  void setAsBoolean(bool v) { setValue(QVariant(v)); }
  void setAsString(const QString& v);
  void setAsDate(const QDate& v) { setValue(QVariant(v)); }
  void setAsDateTime(const QDateTime& v) { setValue(QVariant(v)); }
  void clear() { setValue(QVariant()); }

  const QString& displayLabel() const { return displayLabel_; }
  void setDisplayLabel(const QString& s) { displayLabel_ = s; }
  const QString& displayFormat() const { return displayFormat_; }
  void setDisplayFormat(const QString& s) { displayFormat_ = s; }
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool b) { readOnly_ = b; }
  bool visible() const { return visible_; }
  void setVisible(bool b) { visible_ = b; }

  // Lookup fields read through this dataset (its filter honoured); unset reads null.
  // Values already read without the dataset (a view reads them as the dataset opens) are read
  // again.
  void setLookupDataset(Dataset* ds);
  Dataset* lookupDataset() const { return lookupDs_; }

  // Called after a value is assigned in edit or insert state.
  std::function<void(Field&)> onChange;

  // Converts a value to this field's storage representation (qint64, double, bool, QDate,
  // QDateTime, QString, QByteArray or null). Throws ConvertError.
  QVariant convert(const QVariant& v) const;
  int slot() const { return slot_; }

 private:
  // The value, refused when it does not fit the field's type.
  QVariant typedValue() const;
  [[noreturn]] void refuseValue(const QString& what) const;

  Dataset* ds_;
  FieldDef def_;
  int slot_;  // index into the row's stored values, or into its calculated values
  QString displayLabel_;
  QString displayFormat_;
  bool readOnly_ = false;
  bool visible_ = true;
  Dataset* lookupDs_ = nullptr;
};

struct Bookmark {
  qint64 rowid = 0;
  bool valid = false;
};

struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;
};

// What changed in a dataset, as its views are told. Rows count the rows shown, from 0, the row
// being inserted among them.
struct DatasetChange {
  enum Kind {
    Layout,       // anything: the rows, their order or the fields
    Record,       // a value of the record being edited
    Scroll,       // the cursor moved
    State,        // the current record began or ended an edit (row: where it shows)
    RowInserted,  // a row shows at row (the row being inserted); the rows from there moved down
    RowRemoved,   // the row shown at row is gone (deleted, its insertion cancelled or posted
                  // where the filter hides it); the rows after it moved up
    RowMoved,     // the row shown at row was posted and shows at `to` now (where the rows are
                  // counted as after the move); the rows between moved by one
  };
  DatasetChange(Kind k, int r = -1, int t = -1) : kind(k), row(r), to(t) {}  // NOLINT: implicit
  friend bool operator==(const DatasetChange&, const DatasetChange&) = default;
  // Compares the kind alone.
  friend bool operator==(const DatasetChange& c, Kind k) { return c.kind == k; }
  Kind kind;
  int row;
  int to;
};

// Views (grid models, bound controls) observe a dataset through an attachment they own
// (Dataset::observe), most through an ObservedDataset.
class DatasetObserver {
 public:
  virtual ~DatasetObserver() = default;
  virtual void datasetChanged(Dataset& ds, DatasetChange change) = 0;
  // The dataset is going, before its views: the observer reads it no more (its attachment is
  // detached once this returns) and shows nothing of it.
  virtual void datasetGone() {}
  // The message of a value the view refused and still holds in its editor, to be mended or
  // dropped there; empty when none. While one is held, the record it was typed for stays
  // current: Dataset::checkBrowseMode refuses with that message.
  virtual QString refusedValue() const { return {}; }
  // Something was refused for the value held: the view takes the user back to it.
  virtual void refusalKept() {}
};

// One event of a dataset: the data module's rule, then the listeners that attached (windows).
// The rule is assigned (`ds.beforePost = [..](Dataset& ds) {..}`) and runs first; it refuses a
// Before event by throwing, and then no listener runs. Listeners attach and detach without
// touching the rule or each other (platform/Notification.h).
class DatasetEvent {
 public:
  using Handler = std::function<void(Dataset&)>;

  DatasetEvent() = default;
  DatasetEvent(const DatasetEvent&) = delete;
  DatasetEvent& operator=(const DatasetEvent&) = delete;
  DatasetEvent& operator=(Handler rule) {
    rule_ = std::move(rule);
    return *this;
  }
  const Handler& rule() const { return rule_; }
  [[nodiscard]] Attachment attach(Handler listener) {
    return listeners_.attach(std::move(listener));
  }

  explicit operator bool() const { return rule_ || !listeners_.empty(); }
  void operator()(Dataset& ds) const {
    if (rule_) rule_(ds);
    listeners_(ds);
  }

 private:
  Handler rule_;
  Notification<Dataset&> listeners_;
};

class Dataset {
 public:
  using Handler = DatasetEvent::Handler;
  using Event = DatasetEvent;

  explicit Dataset(const QString& name = {});
  virtual ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  const QString& name() const { return name_; }
  Database* database() const { return db_; }
  void setDatabase(Database* db);

  // Calculated and lookup fields are declared before opening.
  void addField(const FieldDef& def);
  // The display label of a stored field, which the table's structure does not carry: given to
  // the field whenever the dataset makes it, so it holds across closing and opening. A label
  // set on the field itself later stands until the field is made again.
  void setStoredFieldLabel(const QString& fieldName, const QString& label);
  // The display format of a stored number field (Field::setDisplayFormat), kept the same way.
  void setStoredFieldDisplayFormat(const QString& fieldName, const QString& format);

  void open();
  void close();
  bool active() const { return state_ != DatasetState::Inactive; }
  void setActive(bool a) { a ? open() : close(); }
  DatasetState state() const { return state_; }
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool r) { readOnly_ = r; }

  // Fields
  int fieldCount() const { return static_cast<int>(fields_.size()); }
  Field& field(int i) const { return *fields_.at(static_cast<size_t>(i)); }
  Field* findField(const QString& name) const;  // case-insensitive
  Field& fieldByName(const QString& name) const;
  Field& operator[](const QString& name) const { return fieldByName(name); }
  // By a constant of the schema (db::Area::MineLife): the same, checked (checkedName).
  Field* findField(FieldName name) const { return findField(checkedName(name)); }
  Field& fieldByName(FieldName name) const { return fieldByName(checkedName(name)); }
  Field& operator[](FieldName name) const { return fieldByName(checkedName(name)); }
  // The constant's text. A debug build first asserts that the constant's table is one this
  // dataset's rows come from (readsTable): many tables share field names, and a constant of
  // another table would find its namesake here without a word. Names read at run time (a
  // schema's, a user's filter) go by plain text and are not checked.
  const QString& checkedName(FieldName name) const;
  QStringList fieldNames() const;

  // Navigation
  void first();
  void last();
  void next();
  void prior();
  int moveBy(int distance);
  bool eof() const {
    rowsDeferredNeeded();
    return eof_;
  }
  bool bof() const {
    rowsDeferredNeeded();
    return bof_;
  }
  bool isEmpty() const;
  int recordCount() const;
  int recNo() const;  // 1-based, 0 when empty
  void setRecNo(int recNo);
  Bookmark bookmark() const;
  bool bookmarkValid(const Bookmark& b) const;
  void gotoBookmark(const Bookmark& b);
  qint64 currentRowId() const;

  // Editing
  void insert();
  void append();
  // Throws DatasetError when there is no current record (an empty view): nothing is written,
  // unless the dataset is declared a one-to-one detail whose row is made when first written.
  void edit();
  // A detail holding at most one row per master row (the assumptions of a section, the DCF
  // record of an area): edit() with no row appends it.
  void setCreatesRowOnEdit(bool on) { createsRowOnEdit_ = on; }
  bool createsRowOnEdit() const { return createsRowOnEdit_; }
  void post();
  void cancel();
  void remove();  // Delete
  void refresh();
  // Reads the rows again where they may no longer be the stored ones: something wrote past
  // this cursor since it read them (another cursor, a run's own SQL, another handle). Only in
  // browse state outside a bulk append or a hold: an edit or insertion in progress stays as it
  // is. True when it read them.
  bool refreshIfChanged();
  // True when the rows held are known to be those refresh() would read: the cursor browses and
  // follows its master, and nothing wrote past it since it read them. False where it cannot tell.
  bool rowsKnownCurrent();
  // Bulk appending (an import of many rows; through the guard BulkAppend, nesting): a row
  // posted from an insertion is written through the events and rules as always and stays the
  // current row, taken as written with its key rather than read back, while the rows before
  // it are let go, so that memory does not grow with the rows written; details follow once,
  // when bulk appending ends. Whatever needs the rows let go (a move, a search, the record
  // count, a view reading rows, a filter or an order) reads them again first, the current row
  // staying current.
  void beginBulkAppend() { ++bulkAppends_; }
  void endBulkAppend();
  // Holding the details (through the guard DetailsOff, nesting): while held, the detail
  // datasets stay on the rows they hold when this dataset moves or changes; they follow once,
  // when the last hold ends, if anything moved meanwhile. For walks that read nothing of the
  // details.
  void holdDetails() { ++detailHolds_; }
  void releaseDetails();
  // The same for one detail (through the guard FollowingOff, nesting): while held, this
  // dataset stays on its rows when its master moves, and follows once when the last hold
  // ends, if the master moved meanwhile. For a run that writes the detail's rows itself.
  void holdFollowing() { ++followHolds_; }
  void releaseFollowing();
  bool modified() const { return modified_; }
  // Posts a pending edit when something changed, cancels it otherwise. Every move of the cursor
  // passes here first, and so does a post or a deletion: while a view of this dataset or of
  // one of its details (which would follow) holds a value it refused, it throws DatasetError
  // with that value's message and nothing changes (see refusedValueHeld).
  void checkBrowseMode();
  // The message of a value that a view of this dataset or of one of its details refused and
  // still holds; empty when none.
  QString refusedValueHeld() const;
  // Throws DatasetError with that message when one is held, and the view holding it takes the
  // user back to it: for commands that would move the dataset or hide its views.
  void checkNoRefusedValue();
  // The current record as an editor remembers it, and whether a record so remembered is still
  // the current one: a row being inserted counts as the row it became once posted.
  qint64 currentRecordKey() const;
  bool isCurrentRecord(qint64 key) const;

  // Views: while disabled, observers are not told of changes; enabling tells them once.
  void disableControls();
  void enableControls();
  bool controlsDisabled() const { return disableCount_ > 0; }
  // An observer is told of the changes while the attachment lives; it detaches when destroyed,
  // and is left detached when the dataset goes first (the observer is told: datasetGone), so
  // either may go first.
  [[nodiscard]] Attachment observe(DatasetObserver* o);

  // Filters
  // The text is parsed and checked against the fields (names and comparisons) before anything
  // changes; a refused text throws FilterError and leaves the dataset as it was.
  void setFilter(const QString& text);
  const QString& filter() const { return filterText_; }
  void setFiltered(bool on);
  bool filtered() const { return filtered_; }
  void setFilterOptions(const FilterOptions& o);
  std::function<bool(Dataset&)> onFilterRecord;  // used while Filtered is on

  // Sort order and keys: field names separated by ';'. Empty: the table's key order.
  void setIndexFieldNames(const QString& fields);
  const QString& indexFieldNames() const { return indexFields_; }
  // Finds by the values of the leading index fields; keeps the position when not found.
  bool findKey(const QVariantList& values);
  // Moves to the first row whose index key is at or after the values (text by prefix).
  void findNearest(const QVariantList& values);
  bool locate(const QString& fields, const QVariantList& values, const LocateOptions& o = {});
  bool locate(FieldName field, const QVariantList& values, const LocateOptions& o = {}) {
    return locate(checkedName(field), values, o);
  }
  // Value of resultField in the first row matching, without moving; null when none.
  QVariant lookup(const QString& keyFields, const QVariantList& values, const QString& resultField);
  QVariant lookup(FieldName keyField, const QVariantList& values, FieldName resultField) {
    return lookup(checkedName(keyField), values, checkedName(resultField));
  }

  // Master-detail: this dataset shows the rows whose detailFields equal the master's
  // masterFields; inserted rows get the master's values.
  void setMaster(Dataset* master, const QString& masterFields, const QString& detailFields);
  Dataset* master() const { return master_; }

  // Events: each holds the module's rule and the listeners attached to it (DatasetEvent).
  Event beforeOpen, afterOpen, beforeClose, afterClose;
  Event beforeInsert, afterInsert, onNewRecord;
  Event beforeEdit, afterEdit, beforePost, afterPost;
  Event beforeCancel, afterCancel, beforeDelete, afterDelete;
  Event beforeScroll, afterScroll, afterRefresh;
  Event onCalcFields;

  // Values of a visible row without moving the cursor (views).
  QVariant valueAt(int row, int fieldIndex);
  QString displayTextAt(int row, int fieldIndex);
  // The value's text as Field::asString reads it (what an editor shows to be typed over).
  QString textAt(int row, int fieldIndex);
  // Calls visit once per visible row, from the first, while every field reads that row. The
  // cursor does not move, so no scroll event fires and no detail follows (exports of many
  // rows). A row being inserted is left out; a row being edited shows its edit.
  void forEachRow(const std::function<void()>& visit);
  // Calculated values are recomputed when any data changes; settings that feed them call this.
  static void invalidateCalculatedFields();

  // Internal hooks for the database handle.
  void databaseDestroyed();
  // After a rollback: first every dataset of the handle drops its edit (a dataset read again
  // moves its details, which would otherwise post theirs), then each reads its rows again.
  void dropEditAfterRollback();
  void reloadAfterRollback();

  // A row as held in memory; rowid identifies it in the database.
  struct Row {
    // The calculated fields' values and the generation they were computed in.
    struct Calc {
      RowValues values;
      quint64 generation = 0;
    };
    Row() = default;
    Row(const Row& other)
        : rowid(other.rowid),
          values(other.values),
          calc(other.calc ? std::make_unique<Calc>(*other.calc) : nullptr),
          inserted(other.inserted) {}
    Row& operator=(const Row&) = delete;

    qint64 rowid = 0;
    RowValues values;            // the stored fields', by slot
    std::unique_ptr<Calc> calc;  // made when they are first computed
    bool inserted = false;       // the placeholder of a row being inserted
  };
  using RowPtr = std::shared_ptr<Row>;

 protected:
  // The rows of a load, read one at a time: their values packed a group of rows at a time
  // (RowPack) and the Row objects of a group made together beside them, so that a load takes a
  // few blocks rather than some for each row. A row of a group holds the group. Past its first
  // groups, a large load places its groups together in chunks of a huge page's size, which the
  // system gives at one fault rather than one a page (fresh memory costs at its first touch).
  class RowsRead {
   public:
    explicit RowsRead(size_t width) : packer_(width) {}
    // The values of the next row, every one null until set.
    RowPacker& add(qint64 rowid);
    std::vector<RowPtr> take();

   private:
    struct Chunk;
    struct Group;
    void packGroup();
    void* place(size_t bytes);
    RowPacker packer_;
    std::vector<qint64> ids_;
    std::vector<std::shared_ptr<Group>> groups_;
    std::shared_ptr<Chunk> chunk_;  // where the next group goes, when it fits
  };

  // Subclasses supply the stored fields and rows.
  virtual std::vector<FieldDef> loadFieldDefs() = 0;
  // Loads rows; with a master link, only the rows matching the given values.
  virtual std::vector<RowPtr> loadRows(const QStringList& linkFields,
                                       const QVariantList& linkValues) = 0;
  virtual RowPtr loadRow(qint64 rowid) = 0;
  // A source that knows its fields without reading its rows may leave them to be read when
  // they are first needed: it notes what it would read now (a query, its parameters' values)
  // and returns true, and loadRows reads that later.
  virtual bool deferLoad() { return false; }
  // The row `before` is stored as after its update to the values of `after` (a row of its own,
  // which the result may be), where the source can tell so without reading it back; nullptr
  // where it must be read. Called only while the row before the update was the stored one.
  virtual RowPtr rowAsUpdated(const Row& /*before*/, const RowPtr& /*after*/) { return nullptr; }
  virtual qint64 storeInsert(const Row& row) = 0;
  virtual void storeUpdate(const Row& before, const Row& after) = 0;
  virtual void storeDelete(const Row& row) = 0;
  virtual bool canModify() const { return !readOnly_; }
  // Default order when no index fields are set.
  virtual QStringList keyOrder() const { return {}; }
  // A move of the master to the key values the rows were loaded for keeps them while the source
  // tells that nothing changed them since; otherwise the rows are loaded again.
  virtual void masterMoved();
  // How often the rows the source reads were changed through this handle, where it can tell
  // (nullopt: it cannot, and a master move always reloads), and a version that moves whenever
  // another handle commits.
  virtual std::optional<quint64> sourceChanges() { return std::nullopt; }
  virtual qint64 othersVersion() { return 0; }
  // Whether the rows held may differ from the stored ones; true where the source cannot tell.
  virtual bool rowsMayBeStale();
  // Where the rows come from, for messages ("Table Area").
  virtual QString sourceName() const { return name_; }
  // Whether the rows come from this table of the database, so that its constants name the
  // fields (checkedName). A dataset over no table of the database takes none.
  virtual bool readsTable(const QString& /*table*/) const { return false; }

  // Rows left to be read when needed (deferLoad) and not read yet.
  bool rowsDeferred() const { return deferred_.pending; }
  // keepRows: the rows loaded are still those of the source (a master move to the same keys);
  // the view is built again from them, as after a load.
  // earlierLoads: rows kept from an earlier load for the same master values may stand in.
  void reloadRows(bool keepPosition, bool keepRows = false, bool earlierLoads = false);
  // A row whose stored values are all null.
  RowPtr newRow() const;
  // How many calculated values a row holds (Row::calc).
  int calcFieldCount() const { return calcCount_; }
  std::vector<std::unique_ptr<Field>>& fieldList() { return fields_; }
  const std::vector<int>& storedFieldIndexes() const { return stored_; }
  // Moves whenever the fields are made anew (a first open, a changed table structure): what a
  // subclass built from the stored fields holds while it stays.
  quint64 layoutVersion() const { return layoutVersion_; }
  QVariantList masterValues() const;
  QStringList detailLinkFields() const { return detailFields_; }

  // What rows were loaded for: the key values (a master's, a query's parameters), the source's
  // change count and the other handles' version then.
  struct LoadedFor {
    bool valid = false;
    QVariantList link;
    quint64 changes = 0;
    qint64 others = 0;
  };
  // Rows loaded earlier for other key values, kept while their source stands as it was: an
  // engine walking a model comes back to the same few details again and again. keepLoad puts
  // the rows held, loaded for `loaded`, aside when the source still reads `changes` and
  // `others`; takeEarlierLoad makes rows put aside for `link` the rows held again. Only small
  // loads, and a few of them, so memory stays what the rows shown take.
  void keepLoad(const LoadedFor& loaded, quint64 changes, qint64 others);
  bool takeEarlierLoad(const QVariantList& link, quint64 changes, qint64 others);
  virtual void forgetLoads();

 private:
  friend class Field;
  Row* activeRow() const;
  const Row* rowForRead(const Field& f) const;
  void computeCalc(Row* row) const;
  // Where a lookup field of this dataset reads: its key fields here, and the key fields and the
  // result field of its lookup dataset by index there, found by name once while neither
  // dataset makes its fields anew (every row's calculated fields look up).
  struct LookupPlan {
    bool keysFound = false;
    std::vector<const Field*> keys;
    const Dataset* target = nullptr;
    quint64 targetLayout = 0;  // 0: the lookup dataset's side not found yet
    std::vector<int> targetKeys;
    int result = 0;
  };
  QVariant lookupValue(const Field& f) const;
  // lookup() with its fields found: the key fields' and the result field's indexes.
  QVariant lookupAt(const std::vector<int>& idx, const QVariantList& values, int resultIndex);
  QVariant readValue(const Field& f) const;
  void writeValue(Field& f, const QVariant& v);
  // "Table Area, field MMID, AreaID 12": a value of the current row, for messages.
  QString describeValue(const Field& f) const;
  // The master's key values and the slots of the detail fields they match, read at the first row
  // a pass over the rows checks.
  struct MasterLink {
    bool read = false;
    QVariantList values;
    std::vector<int> slotOf;
  };
  bool passesFilter(Row* row, MasterLink* link = nullptr);
  void checkFilter(const FilterExpression& e) const;
  void rebuildView(qint64 keepRowId, int fallbackIndex);
  void sortRows(std::vector<RowPtr>& rows) const;
  std::vector<size_t> sortSlots() const;  // stored-value slots of the sort order
  void notify(DatasetChange c);
  void scrolled(int oldIndex);
  // The first view of this dataset or of a detail, depth first, holding a refused value.
  DatasetObserver* refusalHolder(QString* message) const;
  // checkBrowseMode and post past that check: a detail following its master, which checked.
  void endEdit();
  void postRow();
  // What storeRow wrote: the row as stored and the row it replaces.
  struct Stored {
    RowPtr fresh;        // the row as stored (read back, or as written)
    RowPtr original;     // the row edited (null: an insertion)
    RowPtr placeholder;  // the row being inserted, shown until the post (null: an edit)
    bool bulk = false;   // an insertion of a bulk append
  };
  // Where placeRow put the row, for the views.
  struct Placed {
    int from = -1;  // where it showed before (-1: the rows changed otherwise too)
    int to = -1;    // where it shows now (-1: hidden by the filter)
  };
  // Writes the row, ends the edit and gives back the row as stored; held counts move on.
  Stored storeRow();
  // Puts the row stored in its place among the rows shown, rebuilding them only where it must.
  Placed placeRow(const Stored& s);
  // Tells the views where the posted row went, runs afterPost and has the details follow.
  void notifyPosted(Placed p, bool bulk);
  void moveTo(int index);
  void beginInsert(bool appendMode);
  void detailsFollow();
  void addDetail(Dataset* d);
  void removeDetail(Dataset* d);
  std::vector<int> fieldIndexes(const QString& names) const;
  void checkActive() const;
  // The first row shown whose stored value in this slot equals want, through an index of the
  // slot built on demand: -1 when no row has it, -2 when the index cannot answer (want or a
  // row's value is not a whole number that a double holds exactly), so the caller scans.
  int indexedRow(size_t slot, const QVariant& want);
  // What the rows were loaded for: the master's key values and the source's counts, read before
  // the rows were (a commit landing while they are read leaves them older than the counts).
  void rowsLoaded(const QVariantList& link, std::optional<quint64> changes, qint64 others = 0);
  bool rowsStillCurrent(const QVariantList& link);
  // A write of this dataset's own: rows loaded still current before it stay so after it.
  void ownRowsWritten(std::optional<quint64> before);
  // Every change of the rows shown drops the indexes.
  void viewChanged() { keyIndexes_.clear(); }
  // Reads the rows a bulk append let go again, and rows left to be read when needed; readers
  // that need every row call it first.
  void rowsNeeded() const {
    rowsDeferredNeeded();
    if (rowsReleased_) const_cast<Dataset*>(this)->readReleasedRows();
  }
  void readReleasedRows();
  // Rows left to be read when needed (deferLoad), read before anything tells of the rows or the
  // cursor's place, and leaves the cursor on the row of `keep` (else at `fallback`).
  struct Deferred {
    bool pending = false;
    qint64 keep = 0;
    int fallback = 0;
    bool atStart = true;  // bof() as after opening
  };
  void rowsDeferredNeeded() const {
    if (deferred_.pending) const_cast<Dataset*>(this)->readDeferredRows();
  }
  void readDeferredRows();
  // The row being inserted as a bulk append wrote it, with the key the database gave.
  RowPtr writtenRow(qint64 id);

  QString name_;
  Database* db_ = nullptr;
  DatasetState state_ = DatasetState::Inactive;
  bool readOnly_ = false;
  bool createsRowOnEdit_ = false;
  std::vector<FieldDef> declared_;
  QHash<QString, QString> storedLabels_;   // by field name lowered
  QHash<QString, QString> storedFormats_;  // by field name lowered
  std::vector<std::unique_ptr<Field>> fields_;
  // The fields by ASCII name without regard to case, the first of equal names kept: every read
  // by name looks here. Open addressing over a hash of the name, compared in place: no copy of
  // the name, no call into QString's hashing or comparing, which showed in every loop that reads
  // fields by name. Empty (every search compares) when a name holds other characters.
  struct NameSlot {
    quint32 hash = 0;
    Field* field = nullptr;
  };
  std::vector<NameSlot> fieldsByName_;
  void buildNameIndex();
  std::vector<int> stored_;  // field indexes of stored fields, by slot
  quint64 layoutVersion_ = 0;
  int calcCount_ = 0;
  mutable std::vector<LookupPlan> lookupPlans_;  // by calculated slot

  std::vector<RowPtr> all_;   // rows loaded (a detail: those of the current master)
  std::vector<RowPtr> view_;  // rows that pass the filter, in index order
  // A bulk append let go of the rows but the one it posted last (and one being inserted): the
  // view is partial until rowsNeeded() reads them again.
  bool rowsReleased_ = false;
  Deferred deferred_;
  int bulkAppends_ = 0;
  // A bulk append posted rows, or a hold kept the details from following a move.
  bool detailsBehind_ = false;
  int detailHolds_ = 0;
  bool followBehind_ = false;
  int followHolds_ = 0;
  // Whole-number values of a stored field to the first row of view_ showing each: locate,
  // findKey and lookup by a key field without a scan. usable is false when some row's value is
  // not a whole number (text kept as stored, a fraction), where only a scan compares alike.
  struct KeyIndex {
    size_t slot = 0;
    bool usable = true;
    std::unordered_map<qint64, int> first;
  };
  std::vector<KeyIndex> keyIndexes_;
  LoadedFor loadedFor_;
  // The rows held are the stored ones as of these counts of the source (a load's, moved on by
  // this dataset's own writes): a post need not read back a row nobody else wrote.
  struct Held {
    bool valid = false;
    quint64 changes = 0;
    qint64 others = 0;
  } held_;
  struct EarlierLoad {
    LoadedFor loaded;
    quint64 layout = 0;
    std::vector<RowPtr> rows;
  };
  std::vector<EarlierLoad> earlier_;
  int cur_ = -1;
  bool eof_ = true;
  bool bof_ = true;
  RowPtr editRow_;  // buffer while editing or inserting
  RowPtr editOriginal_;
  // Insertions counted, and the row the last one posted became (currentRecordKey).
  qint64 insertions_ = 0;
  qint64 postedInsertion_ = 0;
  qint64 postedInsertionRowId_ = 0;
  bool modified_ = false;
  mutable Row* calcRow_ = nullptr;  // the row whose fields are being calculated or filtered
  mutable int calcDepth_ = 0;

  QString filterText_;
  FilterExpression filterExpr_;
  FilterOptions filterOptions_;
  bool filtered_ = false;
  QString indexFields_;
  std::vector<int> indexCols_;

  Dataset* master_ = nullptr;
  QStringList masterFields_;
  struct MasterFields {
    quint64 layout = 0;  // of the master when they were found
    std::vector<Field*> fields;
  };
  mutable MasterFields masterFieldsFound_;
  QStringList detailFields_;
  std::vector<Dataset*> details_;

  int disableCount_ = 0;
  bool pendingNotify_ = false;
  // The observers attached, in the order they attached: an observer that detaches while others
  // are told is told no more.
  struct Observers;
  std::shared_ptr<Observers> observers_;
};

// A view's hold on the dataset it observes, in place of a pointer: attached while the view
// reads the dataset, detached when the view goes or observes another. A dataset going first
// leaves it holding none and tells the view (DatasetObserver::datasetGone), so that the view
// never reads a dataset that is gone and neither side unbinds the other by hand.
class ObservedDataset : private DatasetObserver {
 public:
  explicit ObservedDataset(DatasetObserver& view) : view_(view) {}
  ObservedDataset(const ObservedDataset&) = delete;
  ObservedDataset& operator=(const ObservedDataset&) = delete;

  // Observes another dataset (nullptr: none).
  void observe(Dataset* ds);
  Dataset* get() const { return ds_; }
  Dataset* operator->() const { return ds_; }
  Dataset& operator*() const { return *ds_; }
  explicit operator bool() const { return ds_ != nullptr; }

 private:
  void datasetChanged(Dataset& ds, DatasetChange change) override;
  QString refusedValue() const override;
  void refusalKept() override;
  void datasetGone() override;

  DatasetObserver& view_;
  Dataset* ds_ = nullptr;
  Attachment attachment_;
};

// A table of a database, opened by name.
class Table : public Dataset {
 public:
  explicit Table(const QString& name = {}, Database* db = nullptr, const QString& tableName = {});
  void setTableName(const QString& t);
  const QString& tableName() const { return table_; }
  // Creates the table in the database from field definitions (a run-time table).
  void createTable(const std::vector<FieldDef>& fields, const QStringList& key = {});
  bool exists() const;
  // Deletes every row (not one by one: no events).
  void emptyTable();

 protected:
  std::vector<FieldDef> loadFieldDefs() override;
  std::vector<RowPtr> loadRows(const QStringList& linkFields,
                               const QVariantList& linkValues) override;
  RowPtr loadRow(qint64 rowid) override;
  RowPtr rowAsUpdated(const Row& before, const RowPtr& after) override;
  qint64 storeInsert(const Row& row) override;
  void storeUpdate(const Row& before, const Row& after) override;
  void storeDelete(const Row& row) override;
  QStringList keyOrder() const override { return keyFields_; }
  bool canModify() const override;
  QString sourceName() const override;
  bool readsTable(const QString& table) const override;
  std::optional<quint64> sourceChanges() override;
  qint64 othersVersion() override;

 private:
  // The statements' texts, built from the stored fields and the table's name once per layout:
  // bulk runs, master moves and every open repeat them.
  struct Statements {
    quint64 layout = 0;
    QString table, quotedTable;
    QString select;  // "rowid" and the stored fields, quoted
    QString insert, row, rows;
    std::vector<size_t> inserted;  // the slots insert sets, in the order of its parameters
    // The connection's slot of a statement, while the connection is the one whose serial is
    // `connection`: a bulk import inserts row after row, cursors load and read back rows.
    struct Kept {
      int slot = -1;
      quint64 connection = 0;
      int in(SqlConnection& c, const QString& text);
    };
    Kept insertKept, rowKept, rowsKept;
    QStringList rowsLink;          // the link fields rows was built for
    std::vector<QString> quoted;   // the stored fields' names quoted, by slot
    std::vector<FieldType> types;  // the stored fields' types, by slot
    // UPDATE texts by the slots they set (an edit changes the same few fields over and over).
    std::map<std::vector<size_t>, QString> updates;
  };
  Statements& statements();
  RowPtr readRow(class SqlStatement& st);
  QString table_;
  QStringList keyFields_;
  Statements sql_;
  // The row the last update was of and the slots it wrote, for the row as stored after it.
  struct Updated {
    const Row* row = nullptr;
    std::vector<size_t> written;
  } updated_;
};

// A read-only dataset from SQL text. Parameters (":Name") take the values of the same-named
// fields of the parameter source's current row, or values set explicitly; the query runs
// again when that row moves. Duplicate column names become Name_1, Name_2, ...
class Query : public Dataset {
 public:
  explicit Query(const QString& name = {}, Database* db = nullptr);
  void setSql(const QString& sql);
  const QString& sql() const { return sql_; }
  // Reads the SQL text from a file; throws DatasetError when it cannot be read.
  void loadSqlFromFile(const QString& path);
  void setParamSource(Dataset* source);
  void setParam(const QString& name, const QVariant& value);
  QStringList paramNames() const;

 protected:
  std::vector<FieldDef> loadFieldDefs() override;
  std::vector<RowPtr> loadRows(const QStringList& linkFields,
                               const QVariantList& linkValues) override;
  RowPtr loadRow(qint64 rowid) override;
  qint64 storeInsert(const Row& row) override;
  void storeUpdate(const Row& before, const Row& after) override;
  void storeDelete(const Row& row) override;
  bool canModify() const override { return false; }
  // The tables its text reads, once it opened; any table while they are not known.
  bool readsTable(const QString& table) const override;
  // Moved to a row giving the same parameter values, with nothing changed in the tables it reads
  // since it ran, the query keeps its rows: it would read the same. A query whose tables cannot
  // be told for certain (SqlConnection::tablesRead) runs again at every move.
  void masterMoved() override;
  void forgetLoads() override;
  bool rowsMayBeStale() override;
  // A query whose columns all declare their types reads its rows when they are first needed,
  // for the parameters' values of when it opened or its source moved.
  bool deferLoad() override;

 private:
  void run();
  // The statement's columns as fields (described_); true when they changed.
  bool takeColumns(sqlite3_stmt* st);
  // The fields of a text whose columns all declare their types, without running it; false for
  // any other text.
  bool describe();
  // Finds the tables the text reads (reads_), once per text: when it first runs or is
  // described, so that its fields come with the tables whose constants name them.
  void noteTablesRead(SqlConnection& c);
  QVariantList paramValues(const QStringList& names) const;
  // The change count of the tables the text reads (of every table when they are not known).
  quint64 sourceChangesNow(SqlConnection& c) const;
  struct LastRun {
    bool valid = false;
    QStringList names;  // the parameters bound, in order
    QVariantList values;
    quint64 changes = 0;
    qint64 others = 0;
  };
  LastRun lastRun_;
  QString sql_;
  // The tables sql_ reads (readsFor_: the text they were found for); nullopt for none or not
  // known. readsKnown_: known for certain, so that rows may be kept while they stay unchanged.
  QString readsFor_;
  std::optional<std::vector<std::string>> reads_;
  bool readsKnown_ = false;
  QHash<QString, QVariant> params_;  // keys lower-case
  std::vector<FieldDef> columns_;
  // The result's columns as the statement described them at the last run (raw names and
  // declared types), and the fields made of them before any row was read.
  struct Described {
    std::vector<std::string> names, types;
    std::vector<bool> declared;
    std::vector<FieldDef> cols;
    std::vector<bool> typed;
  };
  Described described_;
  bool typedColumns_ = false;  // every column of the text declares its type
  QStringList paramNames_;     // the text's named parameters
  // The parameters' values the rows left to be read are to be read for.
  struct Bound {
    bool noted = false;
    QStringList names;
    QVariantList values;
  } bound_;
  std::vector<RowPtr> result_;
  bool ran_ = false;
};

}  // namespace quarnel
