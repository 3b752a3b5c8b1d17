/*
 * Lays a report template out over data pipelines into a ReportDocument of pages, bands and drawn
 * items. DatasetPipeline presents a Dataset as a ReportPipeline and hides a row that is being
 * inserted. Layout looks up every band, field and accumulator once in its constructor. run() then
 * walks the detail rows: footers of the groups that ended, headers of the groups that begin, the
 * detail band and its matching sub-detail rows, and at the end the last footers and the summary.
 * place() and keepTogether() decide page breaks, and beginPage() and endPage() draw the title,
 * page header and page footer. Texts holding {pages} are recorded as they are drawn and redrawn
 * once the last page is known.
 */
#include "reportkit/TemplateEngine.h"

#include <QDateTime>
#include <QHash>

#include <map>
#include <memory>

#include "platform/Dataset.h"
#include "platform/NumberFormat.h"

namespace quarnel {

// --- DatasetPipeline -------------------------------------------------------------------------

DatasetPipeline::DatasetPipeline(Dataset& ds) : ds_(ds) {
  // opened_ records that this object opened the dataset, so the destructor closes only what it
  // opened.
  if (!ds_.active()) {
    ds_.open();
    opened_ = true;
  }
  // In Insert state the cursor's row (0-based recNo - 1) is the one being inserted, so it is
  // stepped over; viewRow() treats a negative skipped_ as nothing skipped.
  if (ds_.state() == DatasetState::Insert) skipped_ = ds_.recNo() - 1;
}

// A destructor must not throw, so a failed close is swallowed.
DatasetPipeline::~DatasetPipeline() {
  if (!opened_) return;
  try {
    ds_.close();
  } catch (...) {
    // Closing a cursor that only read cannot lose anything; the report has its pages.
  }
}

// The index is found by comparing field addresses, since findField gives a pointer and not a
// position; a missing field gives -1.
int DatasetPipeline::fieldIndex(const QString& name) const {
  const Field* f = ds_.findField(name);
  if (!f) return -1;
  for (int i = 0; i < ds_.fieldCount(); ++i)
    if (&ds_.field(i) == f) return i;
  return -1;
}

int DatasetPipeline::rowCount() const { return ds_.recordCount(); }

// Maps a pipeline row to a dataset row over the skipped one. With skipped_ = 2, rows 0 and 1 stay
// as they are and row 2 becomes dataset row 3.
int DatasetPipeline::viewRow(int row) const {
  return skipped_ >= 0 && row >= skipped_ ? row + 1 : row;
}

// The reverse of viewRow(). A cursor on the skipped row gives -1. With skipped_ = 2 and recNo 5,
// cur is 4 and the pipeline row is 3.
int DatasetPipeline::currentRow() const {
  const int cur = ds_.recNo() - 1;
  if (cur < 0 || cur == skipped_) return -1;
  return skipped_ >= 0 && cur > skipped_ ? cur - 1 : cur;
}

QVariant DatasetPipeline::value(int row, int field) const {
  // An out-of-range row gives an invalid QVariant. printed() reads that as "not printed", textOf()
  // as empty text, and accumulate() leaves it out of sums.
  if (row < 0 || row >= rowCount()) return {};
  return ds_.valueAt(viewRow(row), field);
}

QString DatasetPipeline::displayText(int row, int field) const {
  if (row < 0 || row >= rowCount()) return {};
  return ds_.displayTextAt(viewRow(row), field);
}

// --- layout ----------------------------------------------------------------------------------

namespace {

using Kind = TemplateBand::Kind;
using ElementKind = TemplateElement::Kind;

// Allows for rounding in inch arithmetic, so a band that fills the remaining room exactly stays on
// the page.
constexpr double kEpsilon = 1e-9;

// 0 percent is white and 100 is black. For 25: 255 - qRound(63.75) = 191.
QColor grey(int percent) {
  const int level = 255 - qRound(255.0 * percent / 100.0);
  return QColor(level, level, level);
}

// Where a sum or count starts again from zero.
enum class Scope { Report, Page, Group, Master };

// A running sum and count over the rows of one pipeline. reset() clears it according to its scope.
struct Accumulator {
  Scope scope = Scope::Report;
  int level = 0;  // Group: the group's level, 0 the outermost
  ReportPipeline* pipe = nullptr;
  int field = -1;  // -1: a count
  double sum = 0;
  qint64 count = 0;
};

// For a Field, Sum or Count element: its pipeline, its field index and, for Sum and Count, its
// accumulator, which accs_ owns.
struct Resolved {
  ReportPipeline* pipe = nullptr;
  int field = -1;
  Accumulator* acc = nullptr;
};

class Layout {
 public:
  // Each pipeline the template declares must be offered; a missing one is a TemplateError at the
  // pipelines line. Names are lowercased, so lookups ignore case. now_ is taken once, so {date}
  // and {time} read the same on every page.
  Layout(const ReportTemplate& t, const PipelineSource& source, const LabelTexts& labels)
      : t_(t), labels_(labels), now_(QDateTime::currentDateTime()) {
    doc_.title = t.title;
    doc_.pageSize = t.pageSize;
    doc_.orientation = t.orientation;
    for (const QString& name : t.pipelines) {
      ReportPipeline* p = source(name);
      if (!p)
        throw TemplateError(
            t.fileName, t.pipelinesLine,
            QStringLiteral("no data pipeline named \"%1\" is offered to this report").arg(name));
      pipes_.insert(name.toLower(), p);
    }
    // Runs after pipes_ is filled, because it looks pipelines up by name.
    resolve();
  }

  ReportDocument run();

 private:
  ReportPipeline* pipe(const QString& name) const { return pipes_.value(name.toLower()); }
  // An unknown field is a TemplateError naming the template line given.
  int fieldOf(ReportPipeline* p, const QString& pipeName, const QString& field, int line) const {
    const int i = p->fieldIndex(field);
    if (i < 0)
      throw TemplateError(
          t_.fileName, line,
          QStringLiteral("pipeline \"%1\" has no field \"%2\"").arg(pipeName, field));
    return i;
  }
  void resolve();
  // The rows run() sets in rows_ come first. Any other pipeline prints at its own current row.
  int printRow(ReportPipeline* p) const {
    const auto it = rows_.constFind(p);
    return it != rows_.constEnd() ? *it : p->currentRow();
  }

  FontSpec fontOf(const TemplateElement& e) const;
  // Whether an element prints on the row being printed (its "when" field).
  bool printed(const TemplateElement& e) const;
  QString textOf(const TemplateElement& e) const;
  QString expand(const QString& text, int page, int pages) const;
  TextItem textItem(const TemplateElement& e, const FontSpec& f, const QString& line, double top,
                    int index) const;
  double heightOf(const TemplateBand& b) const;
  double heightOf(const TemplateBand* b) const { return b ? heightOf(*b) : 0; }
  void draw(const TemplateBand& b, double top, double height);
  void place(const TemplateBand* b, const std::function<void()>& before = {});
  // Where the bands of a page end (above the page footer), and where they begin on a page
  // after the first (below the page header).
  double bodyBottom() const;
  double bodyTop() const;
  // Bands kept on one page: when the next `together` inches do not fit on the rest of the page
  // but would on a new one, the new page begins now; when they fit on no page, the same for
  // the first `least` inches of them.
  void keepTogether(double together, double least);
  // The footers of the groups that end with row r, and the summary after the last row.
  double tailHeight(int r, int rows) const;
  int firstChangedGroup(int r) const;  // outermost group whose value differs from row r - 1
  void beginPage();
  void endPage();
  void accumulate(ReportPipeline* p, int row);
  void reset(Scope scope, int fromLevel = 0);
  QString groupKey(int level, int row) const;

  const ReportTemplate& t_;
  const LabelTexts& labels_;
  const QDateTime now_;
  QHash<QString, ReportPipeline*> pipes_;
  // Keyed by element address, so the template's bands and elements must not move while the Layout
  // exists.
  std::map<const TemplateElement*, Resolved> resolved_;
  std::map<const TemplateElement*, Resolved> conditions_;  // the "when" fields
  // Each accumulator sits behind a unique_ptr, so Resolved::acc stays valid as the vector grows.
  std::vector<std::unique_ptr<Accumulator>> accs_;
  QHash<ReportPipeline*, int> rows_;  // print rows of the detail and sub-detail pipelines

  const TemplateBand* title_ = nullptr;
  const TemplateBand* pageHeader_ = nullptr;
  const TemplateBand* pageFooter_ = nullptr;
  const TemplateBand* detail_ = nullptr;
  const TemplateBand* subHeader_ = nullptr;
  const TemplateBand* subDetail_ = nullptr;
  const TemplateBand* subFooter_ = nullptr;
  const TemplateBand* summary_ = nullptr;
  std::vector<const TemplateBand*> groupHeaders_, groupFooters_;
  // Detail-field index of each group level, outermost first.
  std::vector<int> groupFields_;
  ReportPipeline* detailPipe_ = nullptr;
  ReportPipeline* subPipe_ = nullptr;
  std::vector<std::pair<int, int>> links_;  // (sub-detail field, detail field)

  ReportDocument doc_;
  // Top of the next band, in inches from the top of the page.
  double y_ = 0;
  // Stays false after beginPage(), because the title and page header do not count. This keeps
  // breaks from producing a page with no bands.
  bool pageHasBands_ = false;
  // Texts holding the page count, filled in when it is known.
  struct PageCountText {
    int page;
    size_t item;
    const TemplateElement* element;
    double top;
  };
  std::vector<PageCountText> pageCountTexts_;
};

void Layout::resolve() {
  title_ = t_.band(Kind::Title);
  pageHeader_ = t_.band(Kind::PageHeader);
  pageFooter_ = t_.band(Kind::PageFooter);
  detail_ = t_.band(Kind::Detail);
  subHeader_ = t_.band(Kind::SubHeader);
  subDetail_ = t_.band(Kind::SubDetail);
  subFooter_ = t_.band(Kind::SubFooter);
  summary_ = t_.band(Kind::Summary);
  groupHeaders_ = t_.groupHeaders();
  groupFooters_ = t_.groupFooters();
  // Both group lists are indexed by the same level, and a group takes its field from its header,
  // or from its footer when it has no header.
  if (detail_) detailPipe_ = pipe(detail_->pipeline);
  if (subDetail_) {
    subPipe_ = pipe(subDetail_->pipeline);
    for (const auto& [sub, master] : subDetail_->links)
      links_.emplace_back(fieldOf(subPipe_, subDetail_->pipeline, sub, subDetail_->line),
                          fieldOf(detailPipe_, detail_->pipeline, master, subDetail_->line));
  }
  for (size_t g = 0; g < groupHeaders_.size(); ++g) {
    const TemplateBand* b = groupHeaders_[g] ? groupHeaders_[g] : groupFooters_[g];
    groupFields_.push_back(fieldOf(detailPipe_, detail_->pipeline, b->groupField, b->line));
  }
  for (const TemplateBand& b : t_.bands) {
    // The band's group level when it is a group header or footer, 0 otherwise. It only matters for
    // Group-scoped accumulators.
    int level = 0;
    for (size_t g = 0; g < groupFooters_.size(); ++g)
      if (groupFooters_[g] == &b || groupHeaders_[g] == &b) level = int(g);
    for (const TemplateElement& e : b.elements) {
      // "when" fields are resolved for every kind of element, but draw() only checks them for
      // text-like ones.
      if (!e.whenField.isEmpty()) {
        Resolved c;
        c.pipe = pipe(e.whenPipeline);
        c.field = fieldOf(c.pipe, e.whenPipeline, e.whenField, e.line);
        conditions_[&e] = c;
      }
      if (e.kind != ElementKind::Field && e.kind != ElementKind::Sum &&
          e.kind != ElementKind::Count)
        continue;
      Resolved r;
      r.pipe = pipe(e.pipeline);
      if (e.kind != ElementKind::Count) r.field = fieldOf(r.pipe, e.pipeline, e.field, e.line);
      if (e.kind != ElementKind::Field) {
        auto acc = std::make_unique<Accumulator>();
        acc->pipe = r.pipe;
        acc->field = r.field;
        acc->level = level;
        // Where the sum restarts. A group footer restarts per group. In sub bands, a sum over the
        // sub-detail pipeline restarts for each master row. A page footer restarts per page.
        // Anything else runs over the whole report. For example, a Sum of a detail field in the
        // page footer totals the rows on that page.
        switch (b.kind) {
          case Kind::GroupFooter: acc->scope = Scope::Group; break;
          case Kind::SubDetail:
          case Kind::SubFooter:
            acc->scope = r.pipe == subPipe_ ? Scope::Master : Scope::Report;
            break;
          case Kind::PageFooter: acc->scope = Scope::Page; break;
          default: acc->scope = Scope::Report;
        }
        r.acc = acc.get();
        accs_.push_back(std::move(acc));
      }
      resolved_[&e] = r;
    }
  }
}

// The template font, with each option the element sets overriding it.
FontSpec Layout::fontOf(const TemplateElement& e) const {
  FontSpec f = t_.font;
  if (e.fontFamily) f.family = *e.fontFamily;
  if (e.fontSize) f.pointSize = *e.fontSize;
  if (e.bold) f.bold = *e.bold;
  if (e.italic) f.italic = *e.italic;
  if (e.underline) f.underline = *e.underline;
  return f;
}

// Null or invalid values are not printed. A bool prints on true, a string when it is not blank
// after trimming, a number when it is not zero. Any other type, such as a date, always prints.
bool Layout::printed(const TemplateElement& e) const {
  if (e.whenField.isEmpty()) return true;
  const Resolved& c = conditions_.at(&e);
  const QVariant v = c.pipe->value(printRow(c.pipe), c.field);
  if (!v.isValid() || v.isNull()) return false;
  switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::QString: return !v.toString().trimmed().isEmpty();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return v.toDouble() != 0;
    default: return true;
  }
}

// "{{" and "}}" give a single brace, and a known {name} is replaced. Any other {name} is dropped.
// For page 2 of 5, "Page {page} of {pages}" gives "Page 2 of 5".
QString Layout::expand(const QString& text, int page, int pages) const {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if ((c == u'{' || c == u'}') && i + 1 < text.size() && text[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c != u'{') {
      out += c;
      continue;
    }
    const qsizetype close = text.indexOf(u'}', i);
    const QString name = text.mid(i + 1, close - i - 1);
    if (name == u"page")
      out += QString::number(page);
    else if (name == u"pages")
      out += QString::number(pages);
    else if (name == u"date")
      out += now_.date().toString(QStringLiteral("M/d/yyyy"));
    else if (name == u"time")
      out += now_.time().toString(QStringLiteral("h:mm:ss"));
    else if (name == u"title")
      out += t_.title;
    i = close;
  }
  return out;
}

QString Layout::textOf(const TemplateElement& e) const {
  switch (e.kind) {
    // The page count is filled in once known; until then it reads as the page number.
    case ElementKind::Text: return expand(e.text, doc_.pageCount(), doc_.pageCount());
    case ElementKind::Label:
      // The labels callback can replace a label by its name; when there is none or it gives
      // nothing, the template's text is printed.
      if (labels_)
        if (const std::optional<QString> s = labels_(e.name)) return *s;
      return e.text;
    case ElementKind::Field: {
      const Resolved& r = resolved_.at(&e);
      const int row = printRow(r.pipe);
      const QVariant v = r.pipe->value(row, r.field);
      // An invalid value, such as a row out of range, prints nothing. A number format takes
      // precedence, a date pattern applies only to date values, and anything else uses the
      // pipeline's display text.
      if (!v.isValid()) return {};
      if (e.numberFormat) return formatReportNumber(*e.numberFormat, v.toDouble()).trimmed();
      if (!e.format.isEmpty() &&
          (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime))
        return v.toDateTime().toString(e.format);
      return r.pipe->displayText(row, r.field);
    }
    case ElementKind::Sum:
    case ElementKind::Count: {
      // Shows the running total so far. In a detail band this includes the row being drawn,
      // because place() accumulates before drawing.
      const Accumulator& a = *resolved_.at(&e).acc;
      const double v = e.kind == ElementKind::Sum ? a.sum : double(a.count);
      return e.numberFormat ? formatReportNumber(*e.numberFormat, v).trimmed() : floatToStr(v);
    }
    default: return {};
  }
}

// The band grows to hold each wrapped element that prints: its top plus its line count times the
// line height. With y 0.1, 3 lines of 0.2 and a band height of 0.5, the result is 0.7. The result
// depends on the rows in rows_, so run() sets them before measuring.
double Layout::heightOf(const TemplateBand& b) const {
  double h = b.height;
  for (const TemplateElement& e : b.elements) {
    if (!e.wrap || !printed(e)) continue;
    const FontSpec f = fontOf(e);
    const auto lines = textmetrics::wrap(f, textOf(e), e.width).size();
    h = std::max(h, e.y + double(lines) * textmetrics::lineHeight(f));
  }
  return h;
}

// Records the band with its first item index. The Count guard sets itemCount on every way out of
// this method.
void Layout::draw(const TemplateBand& b, double top, double height) {
  ReportPage& page = doc_.pages.back();
  page.bands.push_back({bandKindName(b.kind), top, height, page.items.size(), 0});
  // Counted at the end: the band's items are those drawn from here on.
  struct Count {
    ReportPage& page;
    ~Count() { page.bands.back().itemCount = page.items.size() - page.bands.back().firstItem; }
  } count{page};
  const double left = t_.marginLeft;
  // Lines and boxes always draw; only text-like elements check their "when" field. x and y are
  // relative to the left margin and the band's top.
  for (const TemplateElement& e : b.elements) {
    switch (e.kind) {
      case ElementKind::Line:
        page.items.push_back(
            LineItem{left + e.x, top + e.y, left + e.x2, top + e.y2, {e.pen, Qt::black}});
        break;
      case ElementKind::Box: {
        RectItem r;
        r.rect = QRectF(left + e.x, top + e.y, e.width, e.height);
        r.pen.width = e.pen;
        r.frame = e.frame;
        if (e.shade > 0) r.fill = grey(e.shade);
        r.radiusX = r.radiusY = e.radius;
        page.items.push_back(r);
        break;
      }
      default: {
        if (!printed(e)) break;
        const FontSpec f = fontOf(e);
        const QString text = textOf(e);
        const QStringList lines = e.wrap ? textmetrics::wrap(f, text, e.width) : QStringList{text};
        for (qsizetype i = 0; i < lines.size(); ++i) {
          // Empty wrapped lines add no item.
          if (lines[i].isEmpty()) continue;
          // The index recorded is that of the item about to be pushed, on the current page
          // (pageCount() - 1). Only single-line Text elements are redrawn later.
          if (e.kind == ElementKind::Text && !e.wrap && e.text.contains(QLatin1String("{pages}")))
            pageCountTexts_.push_back({doc_.pageCount() - 1, page.items.size(), &e, top});
          page.items.push_back(textItem(e, f, lines[i], top, int(i)));
        }
      }
    }
  }
}

TextItem Layout::textItem(const TemplateElement& e, const FontSpec& f, const QString& line,
                          double top, int index) const {
  const double left = t_.marginLeft;
  // With a left margin of 0.5, x 1 and width 2: Left anchors at 1.5, Right at 3.5 and Center at
  // 2.5.
  const double anchor = e.align == Align::Left    ? left + e.x
                        : e.align == Align::Right ? left + e.x + e.width
                                                  : left + e.x + e.width / 2;
  bool cut = false;
  // A width of 0 means no fitting; otherwise text that does not fit is cut and marked clipped.
  const QString shown = e.width > 0 ? textmetrics::fit(f, line, e.width, &cut) : line;
  const double baseline =
      top + e.y + textmetrics::ascent(f) + double(index) * textmetrics::lineHeight(f);
  TextItem item = placeText(shown, f, anchor, e.align, baseline);
  item.clipped = cut;
  return item;
}

// Page-scoped sums restart here, after endPage() has drawn the previous page's footer with its
// totals. The title is drawn only on the first page.
void Layout::beginPage() {
  const bool first = doc_.pages.empty();
  doc_.pages.emplace_back();
  y_ = t_.marginTop;
  pageHasBands_ = false;
  reset(Scope::Page);
  if (first && title_) {
    const double h = heightOf(*title_);
    draw(*title_, y_, h);
    y_ += h;
  }
  if (pageHeader_) {
    const double h = heightOf(*pageHeader_);
    draw(*pageHeader_, y_, h);
    y_ += h;
  }
}

// The footer sits against the bottom margin wherever the bands ended.
void Layout::endPage() {
  if (!pageFooter_) return;
  const double h = heightOf(*pageFooter_);
  draw(*pageFooter_, doc_.pageHeight() - t_.marginBottom - h, h);
}

double Layout::bodyBottom() const {
  return doc_.pageHeight() - t_.marginBottom - heightOf(pageFooter_);
}

double Layout::bodyTop() const { return t_.marginTop + heightOf(pageHeader_); }

// Tries `together` first, then `least`. Whichever fits the remaining room first ends the check
// without a break; if one fits on an empty page body instead, a new page begins. With room 1.0 and
// a page body of 9.0: together 1.5 breaks the page, but together 12 with least 0.8 stays.
void Layout::keepTogether(double together, double least) {
  if (!pageHasBands_) return;
  const double room = bodyBottom() - y_, page = bodyBottom() - bodyTop();
  for (const double h : {together, least}) {
    if (h <= room + kEpsilon) return;
    if (h <= page + kEpsilon) {
      endPage();
      beginPage();
      return;
    }
  }
}

// Row 0 begins every group. Groups compare as strings, and the result is the group count when no
// group changed. With groups (region, city), going from (East, Boston) to (East, Albany) gives 1.
int Layout::firstChangedGroup(int r) const {
  const int groups = int(groupFields_.size());
  if (r == 0) return 0;
  for (int g = 0; g < groups; ++g)
    if (groupKey(g, r) != groupKey(g, r - 1)) return g;
  return groups;
}

// The last row ends every group and adds the summary unless the summary begins its own page.
// Otherwise only the groups from the next row's first change inward end. With 2 groups and only
// the city changing, that is the level-1 footer.
double Layout::tailHeight(int r, int rows) const {
  const int groups = int(groupFields_.size());
  const int ending = r + 1 < rows ? firstChangedGroup(r + 1) : 0;
  double h = 0;
  for (int g = groups - 1; g >= ending; --g) h += heightOf(groupFooters_[size_t(g)]);
  if (r + 1 == rows && summary_ && !summary_->newPage) h += heightOf(summary_);
  return h;
}

// A missing band still runs `before`, so its rows are still counted.
void Layout::place(const TemplateBand* b, const std::function<void()>& before) {
  if (!b) {
    if (before) before();
    return;
  }
  const double h = heightOf(*b);
  // A band taller than a whole page still goes on a page of its own.
  if (pageHasBands_ && (b->newPage || y_ + h > bodyBottom() + kEpsilon)) {
    endPage();
    beginPage();
  }
  // Runs after any page break, so a row is counted on the page where it is drawn, which
  // page-scoped sums rely on.
  if (before) before();
  draw(*b, y_, h);
  y_ += h;
  pageHasBands_ = true;
}

// Every row counts, but only valid values add to the sum.
void Layout::accumulate(ReportPipeline* p, int row) {
  rows_[p] = row;
  for (const auto& a : accs_) {
    if (a->pipe != p) continue;
    ++a->count;
    if (a->field >= 0) {
      const QVariant v = p->value(row, a->field);
      if (v.isValid()) a->sum += v.toDouble();
    }
  }
}

// A Group reset clears only the given level and the levels inside it.
void Layout::reset(Scope scope, int fromLevel) {
  for (const auto& a : accs_)
    if (a->scope == scope && (scope != Scope::Group || a->level >= fromLevel)) {
      a->sum = 0;
      a->count = 0;
    }
}

QString Layout::groupKey(int level, int row) const {
  return detailPipe_->value(row, groupFields_[size_t(level)]).toString();
}

ReportDocument Layout::run() {
  const int rows = detailPipe_ ? detailPipe_->rowCount() : 0;
  // The title and first page header print the first detail row's values.
  if (detailPipe_ && rows > 0) rows_[detailPipe_] = 0;

  // Sub-detail rows by the values of their link fields, found once.
  QHash<QString, std::vector<int>> subRows;
  // Link values are joined with a 0x1f separator, so ("a", "bc") and ("ab", "c") give different
  // keys. With no links every key is empty, so each detail row matches all sub-detail rows.
  auto subKey = [&](ReportPipeline* p, int row, bool sub) {
    QString key;
    for (const auto& [subField, masterField] : links_)
      key += p->value(row, sub ? subField : masterField).toString() + QChar(0x1f);
    return key;
  };
  if (subPipe_)
    for (int s = 0; s < subPipe_->rowCount(); ++s) subRows[subKey(subPipe_, s, true)].push_back(s);

  const int groups = int(groupFields_.size());
  beginPage();
  for (int r = 0; r < rows; ++r) {
    const int first = firstChangedGroup(r);  // outermost group that begins with this row
    if (r > 0) {
      // Footers show the last row of their group, and are drawn innermost first.
      rows_[detailPipe_] = r - 1;
      for (int g = groups - 1; g >= first; --g) place(groupFooters_[size_t(g)]);
    }
    rows_[detailPipe_] = r;
    const auto found =
        subPipe_ ? subRows.constFind(subKey(detailPipe_, r, false)) : subRows.constEnd();
    const bool subs = found != subRows.constEnd();
    // The headers of the groups that begin here go with the row (and its first sub-detail
    // row); a group's last row goes with its footer, the report's last with the summary.
    double headers = 0;
    // Headers are measured with rows_ already at row r.
    for (int g = first; g < groups; ++g) headers += heightOf(groupHeaders_[size_t(g)]);
    double together = headers + heightOf(detail_);
    if (subs) {
      rows_[subPipe_] = found->front();
      together += heightOf(subHeader_) + heightOf(subDetail_);
      // A lone sub-detail row carries the footer and the closing bands with it. With more rows,
      // the last row does this at the keepTogether() call inside the loop.
      if (found->size() == 1) together += heightOf(subFooter_) + tailHeight(r, rows);
    } else {
      together += tailHeight(r, rows);
    }
    // When the whole run fits on no page, only the headers and the detail row are kept together.
    keepTogether(together, headers + heightOf(detail_));
    for (int g = first; g < groups; ++g) {
      // Clears this level and the ones inside it before each header, so a group's footer sums only
      // that group's rows.
      reset(Scope::Group, g);
      place(groupHeaders_[size_t(g)]);
    }
    place(detail_, [&] { accumulate(detailPipe_, r); });
    if (!subPipe_) continue;
    // Runs for every detail row, even one with no sub-detail rows, so sub sums always cover one
    // master row.
    reset(Scope::Master);
    if (!subs) continue;
    rows_[subPipe_] = found->front();
    place(subHeader_);
    for (size_t i = 0; i < found->size(); ++i) {
      const int s = (*found)[i];
      // Only the last of two or more sub-detail rows is kept with the sub footer and what ends
      // after row r.
      if (i > 0 && i + 1 == found->size()) {
        rows_[subPipe_] = s;
        const double last = heightOf(subDetail_);
        keepTogether(last + heightOf(subFooter_) + tailHeight(r, rows), last);
      }
      place(subDetail_, [&] { accumulate(subPipe_, s); });
    }
    place(subFooter_);
  }
  // The final footers print the last detail row's values. The summary is placed even when there
  // are no rows.
  if (rows > 0) {
    rows_[detailPipe_] = rows - 1;
    for (int g = groups - 1; g >= 0; --g) place(groupFooters_[size_t(g)]);
  }
  place(summary_);
  endPage();

  const int pages = doc_.pageCount();
  for (const PageCountText& p : pageCountTexts_) {
    // Page numbers are 1-based. One item replaces one at the recorded index, so each band's
    // itemCount stays right.
    const QString text = expand(p.element->text, p.page + 1, pages);
    doc_.pages[size_t(p.page)].items[p.item] =
        textItem(*p.element, fontOf(*p.element), text, p.top, 0);
  }
  // Moves the document out, so a Layout runs once.
  return std::move(doc_);
}

}  // namespace

ReportDocument runTemplateOnPipelines(const ReportTemplate& tmpl, const PipelineSource& pipelines,
                                      const LabelTexts& labels) {
  return Layout(tmpl, pipelines, labels).run();
}

// A dataset that is not offered is left out here, so the Layout constructor raises the
// TemplateError naming it. The lookup lambda refers to byName, which lives until the call returns.
ReportDocument runTemplate(const ReportTemplate& tmpl, const PipelineResolver& pipelines,
                           const LabelTexts& labels) {
  std::vector<std::unique_ptr<DatasetPipeline>> open;  // closes what it opened, also on failure
  QHash<QString, DatasetPipeline*> byName;
  for (const QString& name : tmpl.pipelines) {
    Dataset* ds = pipelines ? pipelines(name) : nullptr;
    if (!ds) continue;  // the layout names the pipeline that is not offered
    open.push_back(std::make_unique<DatasetPipeline>(*ds));
    byName.insert(name.toLower(), open.back().get());
  }
  return runTemplateOnPipelines(
      tmpl, [&](const QString& name) -> ReportPipeline* { return byName.value(name.toLower()); },
      labels);
}

}  // namespace quarnel
