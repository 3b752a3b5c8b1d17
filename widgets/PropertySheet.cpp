/*
 * A tree view shows records side by side. Column 0 holds the captions of a tree of SheetItems, and
 * each further column shows one record of the dataset, starting at top_, up to columns_ of them.
 * The Model observes the dataset and keeps the current record among the columns shown. It lets
 * only that record's column be edited, writing through the field's setters and handing failures to
 * a CellEditGuard, which decides about committing and closing the open editor. The Delegate draws
 * an ellipsis button in the current column. A second view of column 0 stands over the sheet while
 * it is scrolled sideways, and column widths are refitted once after a batch of changes.
 */
#include "widgets/PropertySheet.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "platform/FieldValues.h"
#include "widgets/CellEditGuard.h"
#include "widgets/DbControl.h"
#include "widgets/EditorTrackingDelegate.h"

namespace quarnel {

namespace {
const QColor kSilver(0xc0, 0xc0, 0xc0);
const QColor kCurrent(0xff, 0xff, 0xe1);
}  // namespace

// --- model ---------------------------------------------------------------------------------

class PropertySheet::Model : public QAbstractItemModel, public DatasetObserver {
 public:
  // One node stands for each SheetItem, mirroring the item tree. item points into items_, so the
  // nodes are rebuilt whenever items_ is replaced. row is the node's place under its parent, used
  // for parent indexes.
  struct Node {
    const SheetItem* item = nullptr;
    Node* parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> kids;
  };

  explicit Model(QObject* parent) : QAbstractItemModel(parent) {}

  // Replacing items_ frees the items the old nodes point to, so the swap and rebuild happen inside
  // a reset, where the views hold no indexes.
  void setItems(std::vector<SheetItem> items, const QString& headerField) {
    beginResetModel();
    items_ = std::move(items);
    headerField_ = headerField;
    root_.kids.clear();
    build(root_, items_);
    endResetModel();
  }
  void setDataset(Dataset* ds) {
    // Setting the same dataset again is not a reset, so the views keep their expansion and
    // scrolling.
    if (ds_.get() == ds) return;
    beginResetModel();
    ds_.observe(ds);
    // top_ starts at 0, and followCursor then moves it only as far as needed to show the current
    // record.
    top_ = 0;
    followCursor();
    endResetModel();
  }
  Dataset* dataset() const { return ds_.get(); }
  void datasetGone() override {
    beginResetModel();
    top_ = 0;
    followCursor();
    endResetModel();
  }
  int columns() const { return columns_; }
  void setColumns(int n) {
    beginResetModel();
    columns_ = n;
    followCursor();
    endResetModel();
  }

  // recNo is 1-based and the row is 0-based: record 1 is row 0. A missing, inactive or empty
  // dataset gives -1.
  int currentRow() const {
    if (!ds_ || !ds_->active() || ds_->isEmpty()) return -1;
    return ds_->recNo() - 1;
  }
  // Column c shows row top_ + c - 1; for example, with top_ 4, column 2 shows row 5. Columns past
  // the last record give -1 and stay blank.
  int rowOfColumn(int column) const {
    if (column < 1 || column > columns_ || !ds_ || !ds_->active()) return -1;
    const int row = top_ + column - 1;
    return row < ds_->recordCount() ? row : -1;
  }
  int columnOfCurrent() const {
    const int cur = currentRow();
    // While a record is inserted it shows in column 1, whatever recNo reports.
    if (ds_ && ds_->state() == DatasetState::Insert) return 1;
    return cur < 0 ? -1 : cur - top_ + 1;
  }
  // Keeps the current record inside the columns shown, and remembers where it shows.
  void followCursor() {
    const int cur = currentRow();
    if (cur < 0) {
      top_ = 0;
    } else {
      if (cur < top_) top_ = cur;
      if (cur >= top_ + columns_) top_ = cur - columns_ + 1;
      // For example, with 10 records, 3 columns, top_ 0 and current row 5: top_ becomes 5 - 3 + 1
      // = 3, and the clamp keeps it at min(3, 10 - 3) = 3, so rows 3 to 5 show and the current one
      // is in column 3. With fewer records than columns the clamp gives 0.
      top_ = std::max(0, std::min(top_, ds_->recordCount() - columns_));
    }
    // The column is stored so that datasetChanged can compare it before and after the cursor
    // moved.
    shownCurrent_ = columnOfCurrent();
  }

  Node* node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
  }
  Field* fieldOf(const Node* n) const {
    if (!n || n->item->field.isEmpty() || !ds_ || !ds_->active()) return nullptr;
    return ds_->findField(n->item->field);
  }
  bool isCurrentColumn(int column) const { return column >= 1 && column == columnOfCurrent(); }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    // An index carries the Node of its row. Every column of a row shares that node, and a parent
    // index is always in column 0.
    const Node* p = parent.isValid() ? node(parent) : &root_;
    // column may equal columns_ because columnCount counts the caption column too.
    if (!p || row < 0 || row >= static_cast<int>(p->kids.size()) || column < 0 || column > columns_)
      return {};
    return createIndex(row, column, p->kids[static_cast<size_t>(row)].get());
  }
  QModelIndex parent(const QModelIndex& child) const override {
    const Node* n = node(child);
    // Items at the top level have the root as their parent and answer an invalid index.
    if (!n || !n->parent || n->parent == &root_) return {};
    return createIndex(n->parent->row, 0, n->parent);
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    // Only column 0 has children, as a tree view expects.
    if (parent.isValid() && parent.column() != 0) return 0;
    const Node* p = parent.isValid() ? node(parent) : &root_;
    return p ? static_cast<int>(p->kids.size()) : 0;
  }
  int columnCount(const QModelIndex& = {}) const override { return columns_ + 1; }

  QVariant data(const QModelIndex& index, int role) const override {
    const Node* n = node(index);
    if (!n) return {};
    const SheetItem& it = *n->item;
    if (role == Qt::BackgroundRole) {
      // Groups and shaded items are silver in every column. Otherwise the current record's column
      // is highlighted.
      if (!n->kids.empty() || (it.flags & SheetItem::Shaded)) return kSilver;
      if (isCurrentColumn(index.column())) return kCurrent;
      return {};
    }
    // The caption column answers only its text.
    if (index.column() == 0) return role == Qt::DisplayRole ? QVariant(it.caption) : QVariant();
    const Field* f = fieldOf(n);
    if (!f) return {};
    const int col = index.column();
    const bool current = isCurrentColumn(col);
    const int row = rowOfColumn(col);
    // The current column reads the field itself, and the other columns read their row by field
    // index. A column that has no row and is not current shows nothing.
    if (!current && row < 0) return {};
    try {
      const QVariant value = current ? f->value() : ds_->valueAt(row, fieldIndex(*ds_, *f));
      // A check item answers a check state and "True" or "False", but no edit role, so it is
      // changed through its check box.
      if (it.flags & SheetItem::Check) {
        if (role == Qt::CheckStateRole) return value.toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
          return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return {};
      }
      switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
          return current ? f->displayText() : ds_->displayTextAt(row, fieldIndex(*ds_, *f));
        case Qt::EditRole: return current ? f->asString() : value.toString();
        case Qt::TextAlignmentRole:
          // Numeric fields are right-aligned; other types keep the view's default alignment.
          if (!isNumericType(f->dataType())) return {};
          return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        default: return {};
      }
    } catch (const std::exception&) {
      return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QString();
    const int row = rowOfColumn(section);
    const bool current = isCurrentColumn(section);
    if (row < 0 && !current) return QString();
    QString name;
    // A record is named by the display text of headerField when the dataset has that field. An
    // empty name, or no such field, gives "Record n", where n is row + 1.
    if (!headerField_.isEmpty() && ds_->findField(headerField_)) {
      const int fi = fieldIndex(*ds_, headerField_.toLatin1().constData());
      name = current ? ds_->field(fi).displayText() : ds_->displayTextAt(row, fi);
    }
    if (name.isEmpty()) name = QStringLiteral("Record %1").arg(row + 1);
    // The current record's header gets a marker in front of its name.
    return current ? QStringLiteral("\u25B6 ") + name : name;
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    const Node* n = node(index);
    if (!n) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (n->kids.empty()) fl |= Qt::ItemNeverHasChildren;
    // Only cells in the current record's column can become editable or checkable, and only when
    // writable allows it.
    if (!isCurrentColumn(index.column()) || !writable(n)) return fl;
    return fl |
           ((n->item->flags & SheetItem::Check) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
  }

  bool writable(const Node* n) const {
    const Field* f = fieldOf(n);
    // Items with an ellipsis, items marked read-only and group rows are never edited in place; an
    // ellipsis is handled by whoever receives ellipsisClicked.
    if (!f || (n->item->flags & (SheetItem::ReadOnly | SheetItem::Ellipsis)) || !n->kids.empty())
      return false;
    return datasetWritable(*ds_) && fieldWritable(*f);
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    Node* n = node(index);
    Field* f = fieldOf(n);
    // The flags are checked again, so a setData call from anywhere cannot write into a column
    // other than the current one.
    if (!f || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
    const std::optional<QString> err = datasetErrorOf([&] {
      // A browsing record is put into edit before the value is set. datasetErrorOf returns a
      // message when the block fails.
      if (ds_->state() == DatasetState::Browse) ds_->edit();
      if (role == Qt::CheckStateRole)
        f->setAsBoolean(value.toInt() == Qt::Checked);
      else
        f->setAsString(value.toString());
    });
    if (err) {
      // On failure the sheet hands the message to its guard, and the view gets false.
      if (onError) onError(*err);
      return false;
    }
    if (onEdited) onEdited(n->item->field);
    return true;
  }

  void datasetChanged(Dataset&, DatasetChange change) override {
    // A layout change resets the whole model rather than signalling particular cells.
    if (change.kind == DatasetChange::Layout) {
      beginResetModel();
      followCursor();
      endResetModel();
      return;
    }
    const int top = top_;
    const int current = shownCurrent_;
    followCursor();
    // A value of the current record changed, or its edit began or ended, and it shows where it
    // showed: the other records show what they showed, and only its column is drawn again. A
    // new record shows in the first column while it is inserted, and elsewhere once posted.
    const bool inPlace =
        (change.kind == DatasetChange::Record || change.kind == DatasetChange::State) &&
        top == top_ && current == shownCurrent_ && current >= 1;
    // For example, if the current record showed in column 2 both before and after a Record change,
    // only column 2 is redrawn. If top_ moved, or the record now shows in column 3, every column
    // from 0 to columns_ is redrawn.
    const int first = inPlace ? current : 0;
    const int last = inPlace ? current : columns_;
    refresh(root_, first, last);
    emit headerDataChanged(Qt::Horizontal, first, last);
  }

  QModelIndex indexOfField(const QString& field, int column) const {
    const Node* n = find(root_, field);
    // The field is matched without regard to case. The search is depth-first in item order and
    // takes the first match; no match gives an invalid index.
    return n ? createIndex(n->row, column, const_cast<Node*>(n)) : QModelIndex();
  }

  // The sheet's editor answers for the model (DatasetObserver::refusedValue, refusalKept).
  QString refusedValue() const override { return heldRefusal ? heldRefusal() : QString(); }
  void refusalKept() override {
    if (onRefusalKept) onRefusalKept();
  }

  std::function<void(const QString&)> onError;
  std::function<void(const QString&)> onEdited;
  std::function<QString()> heldRefusal;
  std::function<void()> onRefusalKept;
  Node root_;

 private:
  // Nodes keep pointers to the elements of items, so that vector must not change after build.
  static void build(Node& into, const std::vector<SheetItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
      auto n = std::make_unique<Node>();
      n->item = &items[i];
      n->parent = &into;
      n->row = static_cast<int>(i);
      build(*n, items[i].children);
      into.kids.push_back(std::move(n));
    }
  }
  const Node* find(const Node& in, const QString& field) const {
    for (const auto& k : in.kids) {
      if (k->item->field.compare(field, Qt::CaseInsensitive) == 0) return k.get();
      if (const Node* f = find(*k, field)) return f;
    }
    return nullptr;
  }
  // A dataChanged range must share one parent, so each group emits its own, and the walk continues
  // into its children.
  void refresh(const Node& p, int first, int last) {
    if (p.kids.empty()) return;
    const QModelIndex parentIndex =
        (&p == &root_) ? QModelIndex() : createIndex(p.row, 0, const_cast<Node*>(&p));
    emit dataChanged(index(0, first, parentIndex),
                     index(static_cast<int>(p.kids.size()) - 1, last, parentIndex));
    for (const auto& k : p.kids) refresh(*k, first, last);
  }

  // items_ owns the items the nodes point to.
  std::vector<SheetItem> items_;
  QString headerField_;
  ObservedDataset ds_{*this};
  // columns_ is the number of record columns and is at least 1; setRecordColumns clamps it.
  int columns_ = 1;
  // top_ is the row shown in column 1.
  int top_ = 0;
  int shownCurrent_ = -1;  // the column that shows the current record, as last drawn
};

// --- delegate: the ellipsis button and the editor still open -------------------------------

class PropertySheet::Delegate : public EditorTrackingDelegate {
 public:
  Delegate(Model* model, QObject* parent) : EditorTrackingDelegate(parent), model_(model) {}

  // The button is a square of the cell's height plus 4, capped at the cell's width, at the right
  // edge and inset by one pixel. For a cell 100 wide and 20 high at x 0: w = 24, so the button
  // spans x 76 to 98 and is 18 high.
  static QRect buttonRect(const QRect& cell) {
    const int w = std::min(cell.height() + 4, cell.width());
    return QRect(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
  }
  bool hasEllipsis(const QModelIndex& index) const {
    const Model::Node* n = model_->node(index);
    return n && (n->item->flags & SheetItem::Ellipsis) && model_->isCurrentColumn(index.column());
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The value is painted first, and the button is drawn over the right end of the cell.
    QStyledItemDelegate::paint(p, option, index);
    if (!hasEllipsis(index)) return;
    QStyleOptionButton b;
    b.rect = buttonRect(option.rect);
    b.text = QStringLiteral("\u2026");
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &b, p);
  }

 private:
  Model* model_;
};

// --- the sheet -----------------------------------------------------------------------------

PropertySheet::PropertySheet(QWidget* parent) : QTreeView(parent) {
  model_ = new Model(this);
  delegate_ = new Delegate(model_, this);
  // The guard commits through commitPending and closes an editor by reverting it.
  guard_ = new CellEditGuard(
      this, delegate_, [this] { return commitPending(); },
      [this](QWidget* e) { closeEditor(e, QAbstractItemDelegate::RevertModelCache); });
  // The guard names a cell by the caption of its row.
  guard_->captionOf = [](const QModelIndex& index) {
    return index.siblingAtColumn(0).data().toString();
  };
  setModel(model_);
  setItemDelegate(delegate_);
  setAlternatingRowColors(false);
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  // Refused values, successful edits and kept refusals all flow from the model to the guard or to
  // the sheet's signal.
  model_->onError = [this](const QString& m) { guard_->refuse(m); };
  model_->onEdited = [this](const QString& f) { emit fieldEdited(f); };
  model_->heldRefusal = [this] { return guard_->heldRefusal(); };
  model_->onRefusalKept = [this] { guard_->backToRefusedEditor(); };
  // The delegate learns the current record from the dataset shown.
  delegate_->setCurrentRecordOf([this] { return model_->dataset(); });
  connect(this, &QTreeView::clicked, this, &PropertySheet::onClicked);
  // A reset closes every group: they open again, so that every value shows.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    expandAll();
    fitColumnsLater();
  });
  // Other records or values shown: the widths follow once, when the change is through.
  connect(model_, &QAbstractItemModel::dataChanged, this, &PropertySheet::fitColumnsLater);
  connect(model_, &QAbstractItemModel::headerDataChanged, this, &PropertySheet::fitColumnsLater);

  // The captions stay in view while the records scroll sideways: a view of the first column
  // alone stands over it then, on the same rows, groups and vertical scroll.
  setHorizontalScrollMode(ScrollPerPixel);
  // The caption view shares the model and the selection model, so the current cell and the
  // selection agree between the two views. It takes no focus and allows no editing.
  captions_ = new QTreeView(this);
  captions_->setObjectName(QStringLiteral("SheetCaptions"));
  captions_->setModel(model_);
  captions_->setSelectionModel(selectionModel());
  captions_->setFocusPolicy(Qt::NoFocus);
  captions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  captions_->setUniformRowHeights(true);
  captions_->setFrameShape(QFrame::NoFrame);
  captions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  captions_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  captions_->header()->setStretchLastSection(false);
  captions_->header()->setSectionResizeMode(QHeaderView::Fixed);
  // It is hidden until the sheet is scrolled sideways.
  captions_->hide();
  connect(captions_, &QTreeView::expanded, this, [this](const QModelIndex& i) { expand(i); });
  connect(captions_, &QTreeView::collapsed, this, [this](const QModelIndex& i) { collapse(i); });
  // Scrolling the captions scrolls the sheet; the other direction goes through followWithCaptions.
  connect(captions_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
          &QScrollBar::setValue);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PropertySheet::followWithCaptions);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &PropertySheet::followWithCaptions);
  connect(header(), &QHeaderView::sectionResized, this, &PropertySheet::followWithCaptions);
}

// Every geometry pass, such as a resize or a header change, places the captions again.
void PropertySheet::updateGeometries() {
  QTreeView::updateGeometries();
  followWithCaptions();
}

void PropertySheet::followWithCaptions() {
  if (!captions_) return;
  // At horizontal position 0, column 0 is in place, so the caption view is hidden.
  const bool scrolled = horizontalScrollBar()->value() > 0;
  captions_->setVisible(scrolled);
  if (!scrolled) return;
  // Expansion is copied from the sheet to the captions group by group, recursively, so both views
  // show the same rows.
  std::function<void(const QModelIndex&)> groups = [&](const QModelIndex& parent) {
    for (int row = 0; row < model_->rowCount(parent); ++row) {
      const QModelIndex i = model_->index(row, 0, parent);
      if (model_->rowCount(i) == 0) continue;
      if (captions_->isExpanded(i) != isExpanded(i)) captions_->setExpanded(i, isExpanded(i));
      groups(i);
    }
  };
  groups({});
  // The caption view shows column 0 alone.
  for (int c = 1; c < model_->columnCount(); ++c) captions_->setColumnHidden(c, true);
  const int frame = frameWidth();
  const int top = isHeaderHidden() ? 0 : header()->height();
  captions_->header()->setVisible(!isHeaderHidden());
  // A record cut by the captions' edge goes under them whole, rather than show a sliver of
  // its values that would read as the captions' own.
  int cover = columnWidth(0);
  for (int c = 1; c < model_->columnCount(); ++c) {
    if (isColumnHidden(c)) continue;
    const int left = header()->sectionViewportPosition(c);
    const int right = left + columnWidth(c);
    if (right <= cover) continue;
    // Only the first record column that reaches past the cover is considered. For example, with
    // captions 120 wide and a viewport 600 wide, a record at 80 to 200 is covered whole, since 200
    // is less than 300, and the cover becomes 200. A record at 80 to 400 is not, and the cover
    // stays 120.
    if (left < cover && right < viewport()->width() / 2) cover = right;
    break;
  }
  captions_->setColumnWidth(0, cover);
  // The caption view is placed inside the frame and is tall enough for the header and the
  // viewport.
  captions_->setGeometry(frame, frame, cover, top + viewport()->height());
  captions_->verticalScrollBar()->setValue(verticalScrollBar()->value());
  captions_->raise();
}

void PropertySheet::scrollTo(const QModelIndex& index, ScrollHint hint) {
  QTreeView::scrollTo(index, hint);
  // Scrolled sideways, a record is in view beside the captions that stand over the others.
  if (!index.isValid() || index.column() == 0) return;
  QScrollBar* bar = horizontalScrollBar();
  // under is how far the column's left edge lies beneath the captions' width; the sheet scrolls
  // back by that much, but not below 0.
  const int under = columnWidth(0) - header()->sectionViewportPosition(index.column());
  if (bar->value() > 0 && under > 0) bar->setValue(std::max(0, bar->value() - under));
}

// The dataset is detached first, so the model stops observing it before the sheet's children are
// destroyed.
PropertySheet::~PropertySheet() { model_->setDataset(nullptr); }

void PropertySheet::setItems(std::vector<SheetItem> items, const QString& headerField) {
  model_->setItems(std::move(items), headerField);
}

void PropertySheet::setDataset(Dataset* ds) { model_->setDataset(ds); }

Dataset* PropertySheet::dataset() const { return model_->dataset(); }

void PropertySheet::setRecordColumns(int n) {
  // The count is kept between 1 and kMaxColumns. The same count is not a reset.
  n = std::clamp(n, 1, kMaxColumns);
  if (n == model_->columns()) return;
  model_->setColumns(n);
}

int PropertySheet::recordColumns() const { return model_->columns(); }
int PropertySheet::rowOfColumn(int column) const { return model_->rowOfColumn(column); }
int PropertySheet::currentColumn() const { return model_->columnOfCurrent(); }

QString PropertySheet::fieldAt(const QModelIndex& index) const {
  const Model::Node* n = model_->node(index);
  return n ? n->item->field : QString();
}

QModelIndex PropertySheet::indexOf(const QString& field, int column) const {
  return model_->indexOfField(field, column);
}

QString PropertySheet::shownText(const QString& field) const {
  // The text comes from the current column, or from column 1 when no record is current.
  return model_->data(indexOf(field, std::max(1, currentColumn())), Qt::DisplayRole).toString();
}

// The search runs depth-first in row order within the current record's column, and it opens only
// the groups on the path to the cell it finds.
bool PropertySheet::focusFirstEditableCell() {
  const int column = currentColumn();
  if (column < 1) return false;
  // The rows as shown, groups opened.
  std::function<QModelIndex(const QModelIndex&)> first = [&](const QModelIndex& parent) {
    for (int row = 0; row < model_->rowCount(parent); ++row) {
      const QModelIndex cell = model_->index(row, column, parent);
      if (model_->flags(cell) & Qt::ItemIsEditable) return cell;
      const QModelIndex group = model_->index(row, 0, parent);
      if (const QModelIndex in = first(group); in.isValid()) {
        expand(group);
        return in;
      }
    }
    return QModelIndex();
  };
  const QModelIndex cell = first({});
  if (!cell.isValid()) return false;
  setCurrentIndex(cell);
  scrollTo(cell);
  setFocus(Qt::OtherFocusReason);
  return true;
}

void PropertySheet::onClicked(const QModelIndex& index) {
  Dataset* ds = model_->dataset();
  if (!ds || index.column() < 1) return;
  if (!model_->isCurrentColumn(index.column())) {
    const int row = model_->rowOfColumn(index.column());
    if (row < 0) return;
    // Clicking another record's column moves the cursor by the difference in rows. For example,
    // recNo 3 is row 2, and a click on row 5 calls moveBy(3). A refused move is shown by the
    // guard.
    if (const auto err = datasetErrorOf([&] { ds->moveBy(row - (ds->recNo() - 1)); }))
      guard_->refuse(*err);
    return;
  }
  if (delegate_->hasEllipsis(index)) {
    // clicked carries no position, so the cursor's position is used. On a visible sheet, a click
    // outside the button does nothing.
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (!Delegate::buttonRect(visualRect(index)).contains(at) && isVisible()) return;
    emit ellipsisClicked(fieldAt(index));
  }
}

Dataset* PropertySheet::pendingDataset() const {
  // A change is pending only while an editor is open.
  return delegate_->openEditor() ? model_->dataset() : nullptr;
}

bool PropertySheet::commitPending() {
  // Committed, the editor closes: the record may move to another column after (a post that
  // sorts it elsewhere), and an editor left on the old one would show another record.
  QWidget* e = delegate_->openEditor();
  if (!e) return true;
  // The guard may refuse the commit and keep the editor open; then nothing closes and false is
  // returned.
  if (!guard_->commit(
          e, [this, e] { QTreeView::commitData(e); }, true))
    return false;
  // Closing still passes through closeEditor, so the guard is asked as well.
  closeEditor(e, QAbstractItemDelegate::NoHint);
  return true;
}

void PropertySheet::discardPending() {
  if (QWidget* e = delegate_->openEditor()) closeEditor(e, QAbstractItemDelegate::RevertModelCache);
}

void PropertySheet::commitData(QWidget* editor) {
  // Every commit the view starts goes through the guard, which decides whether the value is
  // written.
  guard_->commit(editor, [this, editor] { QTreeView::commitData(editor); });
}

void PropertySheet::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // The guard decides whether the editor may close. When it says no, the editor stays open.
  if (guard_->mayClose(editor, hint)) QTreeView::closeEditor(editor, hint);
}

void PropertySheet::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  // The guard hears of the new current cell only after the view has handled it.
  guard_->currentChanged();
}

// --- column widths -------------------------------------------------------------------------

void PropertySheet::fitColumns() {
  // The flag is cleared first, so a change made while fitting queues a new fit.
  fitPending_ = false;
  QHeaderView* h = header();
  const int records = model_->columns();
  // The captions are read whole.
  const int captions = std::max(kMinCaptionWidth, sizeHintForColumn(0));
  h->setSectionResizeMode(0, QHeaderView::Interactive);
  setColumnWidth(0, captions);
  // Each record as wide as its header and values, up to a limit; what the records leave of
  // the width is shared among them. When they need more than there is, the sheet scrolls
  // sideways rather than cutting them.
  const int room = viewport()->width() - captions;
  // Each record's limit is kMaxRecordWidth, or the even share of the room when that share is
  // larger.
  const int limit = std::max(kMaxRecordWidth, room / records);
  // Beside a value: a picker's button, or the mark that a summary has further lines.
  const int beside = fontMetrics().height() + 8;
  std::vector<int> widths;
  int needed = 0;
  for (int c = 1; c <= records; ++c) {
    // Each record gets the larger of its header's hint and its values' hint plus the space beside
    // a value, but no more than the limit.
    const int w = std::min(std::max(h->sectionSizeHint(c), sizeHintForColumn(c) + beside), limit);
    widths.push_back(w);
    needed += w;
  }
  const int spare = std::max(0, room - needed);
  for (int c = 1; c <= records; ++c) {
    h->setSectionResizeMode(c, QHeaderView::Interactive);
    // The spare width is split evenly, and the last record also takes the remainder. For example,
    // 100 spare pixels over 3 records give 33, 33 and 34.
    const int share = spare / records + (c == records ? spare % records : 0);
    setColumnWidth(c, widths[static_cast<size_t>(c - 1)] + share);
  }
  // Scrolled sideways, the sheet keeps the current record in view.
  const QModelIndex top = indexAt(QPoint(0, 0));
  const int current = model_->columnOfCurrent();
  // The row at the top of the viewport serves as the anchor for bringing the current record's
  // column into view.
  if (top.isValid() && current >= 1) scrollTo(top.siblingAtColumn(current), EnsureVisible);
}

void PropertySheet::fitColumnsLater() {
  if (fitPending_) return;
  fitPending_ = true;
  // The fit is queued, so the many signals of one change lead to a single fit, and fitPending_
  // stops duplicates.
  QMetaObject::invokeMethod(this, &PropertySheet::fitColumns, Qt::QueuedConnection);
}

void PropertySheet::resizeEvent(QResizeEvent* e) {
  QTreeView::resizeEvent(e);
  // A resize refits at once, so the widths follow the new size without waiting for the event loop.
  fitColumns();
}

}  // namespace quarnel
