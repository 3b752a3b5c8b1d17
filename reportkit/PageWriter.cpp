/*
 * Builds a ReportDocument of pages holding positioned text, line and rectangle items. A cursor
 * (x_, y_), margins and a font describe where the next output goes. Pages start lazily on the
 * first output through ensurePage. beginPage runs onPageHeader and endPage runs onPageFooter, each
 * guarded by inPageEvent_ and wrapped in saveState and restoreState so a callback cannot change
 * the body's font, pen or margins. newLine starts a new page when no line fits, and finish closes
 * the last page.
 */
#include "reportkit/PageWriter.h"

#include <algorithm>
#include <cmath>

namespace quarnel {

namespace {
// Tolerance for the floating-point comparisons in linesLeft.
constexpr double kEpsilon = 1e-9;

QColor grey(int percent) {
  // The percent is clamped to 0..100 and 0 is white: 15 gives 255 - round(38.25) = 217.
  const int level = 255 - qRound(255.0 * qBound(0, percent, 100) / 100.0);
  return QColor(level, level, level);
}
}  // namespace

TabSet TabSet::withBoxes(unsigned boxes) const {
  TabSet t = *this;
  for (TabStop& s : t.stops) s.boxes = boxes;
  return t;
}

TabSet TabSet::withAlign(Align align) const {
  TabSet t = *this;
  for (TabStop& s : t.stops) s.align = align;
  return t;
}

// Snapshot of everything a header or footer callback may change.
struct PageWriter::State {
  double left, top, right, bottom, x, y;
  FontSpec font;
  QColor textColor;
  PenSpec pen;
};

PageWriter::PageWriter(const QPageSize& size, QPageLayout::Orientation orientation) {
  setPage(size, orientation);
}

void PageWriter::setPage(const QPageSize& size, QPageLayout::Orientation orientation) {
  // Once a page exists, the size and orientation stay fixed.
  if (!doc_.pages.empty()) return;
  doc_.pageSize = size;
  doc_.orientation = orientation;
}

void PageWriter::setMargins(double left, double top, double right, double bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  if (doc_.pages.empty()) x_ = left_;
}

double PageWriter::lineHeight() const { return textmetrics::lineHeight(font_); }

PageWriter::State PageWriter::saveState() const {
  return {left_, top_, right_, bottom_, x_, y_, font_, textColor_, pen_};
}

void PageWriter::restoreState(const State& s) {
  left_ = s.left;
  top_ = s.top;
  right_ = s.right;
  bottom_ = s.bottom;
  x_ = s.x;
  y_ = s.y;
  font_ = s.font;
  textColor_ = s.textColor;
  pen_ = s.pen;
}

void PageWriter::ensurePage() {
  if (doc_.pages.empty()) beginPage();
}

double PageWriter::yPos() const {
  // Before the first page exists, and unless a y was set, this reports where the first baseline
  // will fall.
  return doc_.pages.empty() && !ySet_ ? top_ + textmetrics::ascent(font_) : y_;
}

void PageWriter::beginPage() {
  const bool first = doc_.pages.empty();
  doc_.pages.emplace_back();
  // The first page keeps a y set before it; later pages restart at the top margin.
  if (!first || !ySet_) y_ = top_ + textmetrics::ascent(font_);
  if (!first) x_ = left_;
  if (onPageHeader && !inPageEvent_) {
    inPageEvent_ = true;
    const State saved = saveState();
    onPageHeader(*this);
    // The body goes on below what the header printed.
    const double y = y_;
    restoreState(saved);
    y_ = y;
    x_ = left_;
    inPageEvent_ = false;
  }
}

void PageWriter::endPage() {
  if (onPageFooter && !inPageEvent_) {
    inPageEvent_ = true;
    const State saved = saveState();
    ReportPage& page = doc_.pages.back();
    const size_t first = page.items.size();
    onPageFooter(*this);
    restoreState(saved);
    inPageEvent_ = false;
    // Only a footer that added items gets a band.
    if (page.items.size() > first) placeFooterBand(page, first);
  }
}

void PageWriter::placeFooterBand(ReportPage& page, size_t first) {
  // Starts inverted, so the first item sets both top and bottom. Example: a text baseline at 10.65
  // with ascent 0.1 and descent 0.03 gives a band from 10.55 with height 0.13.
  double top = pageHeight(), bottom = 0;
  for (size_t i = first; i < page.items.size(); ++i) {
    double t = 0, b = 0;
    if (const auto* text = std::get_if<TextItem>(&page.items[i])) {
      t = text->baseline - textmetrics::ascent(text->font);
      b = text->baseline + textmetrics::descent(text->font);
    } else if (const auto* line = std::get_if<LineItem>(&page.items[i])) {
      t = std::min(line->y1, line->y2);
      b = std::max(line->y1, line->y2);
    } else {
      const QRectF& r = std::get<RectItem>(page.items[i]).rect;
      t = r.top();
      b = r.bottom();
    }
    top = std::min(top, t);
    bottom = std::max(bottom, b);
  }
  page.bands.push_back(
      {QStringLiteral("pagefooter"), top, bottom - top, first, page.items.size() - first});
}

void PageWriter::newPage() {
  // Inside a callback the request is dropped, which keeps header and footer code from recursing
  // into page breaks.
  if (inPageEvent_) return;  // a header or footer cannot start pages
  // ensurePage first, so endPage always has a page to close.
  ensurePage();
  endPage();
  beginPage();
}

void PageWriter::add(ReportItem item) {
  ensurePage();
  doc_.pages.back().items.push_back(std::move(item));
}

void PageWriter::printAt(double x, Align align, const QString& text) {
  ensurePage();
  // The page is started even when the text is empty.
  if (text.isEmpty()) return;
  TextItem t = placeText(text, font_, x, align, y_);
  t.color = textColor_;
  add(std::move(t));
}

void PageWriter::print(const QString& text) {
  ensurePage();
  printAt(x_, Align::Left, text);
  x_ += textmetrics::width(font_, text);
}

int PageWriter::linesLeft() const {
  const double limit = pageHeight() - bottom_;
  const double lineBottom = yPos() + textmetrics::descent(font_);
  if (lineBottom > limit + kEpsilon) return 0;
  // The current line counts if its bottom fits, and each further lineHeight adds one: a limit of
  // 10.4, a line bottom of 10.0 and a height of 0.15 give 1 + floor(2.67) = 3.
  return 1 + static_cast<int>(std::floor((limit - lineBottom) / lineHeight() + kEpsilon));
}

void PageWriter::newLine() {
  ensurePage();
  y_ += lineHeight();
  x_ = left_;
  // Breaks are skipped inside callbacks, so a header taller than the page cannot loop.
  if (!inPageEvent_ && linesLeft() == 0) newPage();
}

void PageWriter::line(double x1, double y1, double x2, double y2) {
  add(LineItem{x1, y1, x2, y2, pen_});
}

void PageWriter::rectangle(double x1, double y1, double x2, double y2) {
  RectItem r;
  r.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
  r.pen = pen_;
  add(r);
}

void PageWriter::roundRect(double x1, double y1, double x2, double y2, double ellipseWidth,
                           double ellipseHeight) {
  RectItem r;
  r.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
  r.pen = pen_;
  r.radiusX = ellipseWidth / 2;
  // Radii are half the given ellipse sizes.
  r.radiusY = ellipseHeight / 2;
  add(r);
}

void PageWriter::shade(double x1, double y1, double x2, double y2, int percent) {
  RectItem r;
  r.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
  r.frame = false;
  r.fill = grey(percent);
  add(r);
}

QStringList PageWriter::wrapLines(const QString& text, double x1, double x2) const {
  return textmetrics::wrap(font_, text, x2 - x1);
}

void PageWriter::printMemo(const QString& text, double x1, double x2) {
  for (const QString& l : wrapLines(text, x1, x2)) {
    printLeft(l, x1);
    newLine();
  }
}

double PageWriter::cellTop() const {
  const double ascent = textmetrics::ascent(font_);
  const double leading = lineHeight() - ascent - textmetrics::descent(font_);
  // Half the leading goes above the ascent, so the cell box centres the text: with a height of
  // 0.16, an ascent of 0.1 and a descent of 0.03, the top lies 0.115 above the baseline.
  return yPos() - ascent - leading / 2;
}

void PageWriter::tabRow(const TabSet& tabs, const QStringList& cells) {
  ensurePage();
  const double top = cellTop();
  const double bottom = top + lineHeight();
  double x = tabs.start;
  for (size_t i = 0; i < tabs.stops.size(); ++i) {
    const TabStop& s = tabs.stops[i];
    const double right = x + s.width;
    // The shading is added before the text and the borders, so it comes earlier in the page's item
    // order.
    if (s.shade > 0) shade(x, top, right, bottom, s.shade);
    // Cells place their text themselves: the blanks of a padded number format do not count.
    const QString text = i < size_t(cells.size()) ? cells[qsizetype(i)].trimmed() : QString();
    if (!text.isEmpty()) {
      const double room = s.width - 2 * s.margin;
      FontSpec font = font_;
      bool cut = false;
      QString shown = textmetrics::fit(font, text, room, &cut);
      // Smaller by half points, from about the size that fits.
      if (cut && s.minPointSize > 0 && s.minPointSize < font.pointSize) {
        // An estimate rounded down to a half point: 9 pt with a room of 1.0 and a width of 1.25
        // gives floor(14.4) / 2 = 7.0.
        double size = std::floor(font.pointSize * room / textmetrics::width(font, text) * 2) / 2;
        // The loop then steps down by 0.5 and stops at minPointSize even if the text is still cut.
        for (size = std::max(size, s.minPointSize);; size = std::max(size - 0.5, s.minPointSize)) {
          font.pointSize = size;
          shown = textmetrics::fit(font, text, room, &cut);
          if (!cut || size <= s.minPointSize) break;
        }
      }
      const double anchor = s.align == Align::Left    ? x + s.margin
                            : s.align == Align::Right ? right - s.margin
                                                      : x + s.width / 2;
      TextItem t = placeText(shown, font, anchor, s.align, y_);
      t.color = textColor_;
      t.clipped = cut;
      add(std::move(t));
    }
    if (s.boxes & BoxLeft) line(x, top, x, bottom);
    if (s.boxes & BoxRight) line(right, top, right, bottom);
    if (s.boxes & BoxTop) line(x, top, right, top);
    if (s.boxes & BoxBottom) line(x, bottom, right, bottom);
    // The row leaves y_ unchanged; the caller moves on with newLine.
    x = right;
  }
}

ReportDocument PageWriter::finish() {
  // A second call skips the footer and returns the same document again.
  if (!finished_) {
    ensurePage();
    endPage();
    finished_ = true;
  }
  return doc_;
}

MemoBlock::MemoBlock(PageWriter& writer, const QString& text, double x1, double x2)
    : writer_(writer), lines_(writer.wrapLines(text, x1, x2)), x1_(x1) {}

void MemoBlock::printLine() {
  if (atEnd()) return;
  writer_.printLeft(lines_[next_++], x1_);
  writer_.newLine();
}

}  // namespace quarnel
