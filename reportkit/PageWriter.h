#pragma once
// The page writer of the code-driven reports. It works like a line printer with a pen: a
// current baseline and font, text placed left-aligned, centred or right-aligned on a position,
// new lines that start a new page by themselves at the bottom margin, lines and frames,
// memo blocks that wrap and continue on the next page, and tab tables of boxed cells. All
// positions are in inches from the top-left corner of the paper.
//
// It records a display list (ReportDocument) that the renderers draw and tests read. A page
// begins with the first thing written on it; every page ends with the footer handler, whose
// items the page records as its "pagefooter" band.
#include <QColor>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "reportkit/ReportDocument.h"

namespace quarnel {

// Box edges of a tab cell.
enum BoxEdge : unsigned {
  BoxNone = 0,
  BoxLeft = 1,
  BoxRight = 2,
  BoxTop = 4,
  BoxBottom = 8,
  BoxAll = 15
};

struct TabStop {
  double width = 1;
  Align align = Align::Left;
  double margin = 0.05;  // inner margin on either side
  unsigned boxes = BoxNone;
  int shade = 0;  // percent of grey filling the cell, 0 none
  // When set, a text too wide for the cell is set smaller, down to this size in points, before
  // it is cut: a heading or a figure cut short reads wrong.
  double minPointSize = 0;
};

// Cells laid side by side from start, each directly after the one before it.
struct TabSet {
  double start = 0.5;
  std::vector<TabStop> stops;

  // The same cells with other box edges, and with one justification for every cell when given
  // (header rows are centred).
  TabSet withBoxes(unsigned boxes) const;
  TabSet withAlign(Align align) const;
};

class PageWriter {
 public:
  explicit PageWriter(const QPageSize& size = QPageSize(QPageSize::Letter),
                      QPageLayout::Orientation orientation = QPageLayout::Portrait);

  // Paper; only before the first page.
  void setPage(const QPageSize& size, QPageLayout::Orientation orientation);
  void setTitle(const QString& title) { doc_.title = title; }
  double pageWidth() const { return doc_.pageWidth(); }
  double pageHeight() const { return doc_.pageHeight(); }

  void setMargins(double left, double top, double right, double bottom);
  double marginLeft() const { return left_; }
  double marginTop() const { return top_; }
  double marginRight() const { return right_; }
  double marginBottom() const { return bottom_; }

  // The current baseline and the position print() continues from. Until it is set, the first
  // line's top is at the top margin.
  double yPos() const;
  void setYPos(double y) {
    y_ = y;
    ySet_ = true;
  }
  double xPos() const { return x_; }
  void setXPos(double x) { x_ = x; }

  // Font
  const FontSpec& font() const { return font_; }
  void setFont(const FontSpec& font) { font_ = font; }
  void setFontName(const QString& name) { font_.family = name; }
  void setFontSize(double points) { font_.pointSize = points; }
  void setBold(bool on) { font_.bold = on; }
  void setItalic(bool on) { font_.italic = on; }
  void setUnderline(bool on) { font_.underline = on; }
  void setTextColor(const QColor& c) { textColor_ = c; }
  // Distance between baselines at the current font.
  double lineHeight() const;

  // Text on the current baseline.
  void printAt(double x, Align align, const QString& text);
  void printLeft(const QString& text, double x) { printAt(x, Align::Left, text); }
  void printCenter(const QString& text, double x) { printAt(x, Align::Center, text); }
  void printRight(const QString& text, double x) { printAt(x, Align::Right, text); }
  // At xPos, which then moves past the text.
  void print(const QString& text);

  // Down one line of the current font and back to the left margin; a line that would reach
  // below the bottom margin starts a new page.
  void newLine();
  // Lines of the current font left above the bottom margin, the current line included; 0 when
  // the current line itself does not fit.
  int linesLeft() const;
  // Ends the page (footer) and begins the next one, whose first line starts at the top margin.
  void newPage();
  // 1-based number of the page being written; 0 before the first.
  int pageNumber() const { return static_cast<int>(doc_.pages.size()); }

  // Pen and shapes
  void setPenWidth(double inches) { pen_.width = inches; }
  void setPenColor(const QColor& c) { pen_.color = c; }
  const PenSpec& pen() const { return pen_; }
  void line(double x1, double y1, double x2, double y2);
  void rectangle(double x1, double y1, double x2, double y2);
  // Corners drawn with an ellipse ellipseWidth wide and ellipseHeight high.
  void roundRect(double x1, double y1, double x2, double y2, double ellipseWidth,
                 double ellipseHeight);
  // A filled area without frame; shade in percent of grey.
  void shade(double x1, double y1, double x2, double y2, int percent);

  // The lines a text takes between x1 and x2 at the current font.
  QStringList wrapLines(const QString& text, double x1, double x2) const;
  // Prints a wrapped text line by line from x1, a new line after each; at the bottom margin it
  // continues on the next page.
  void printMemo(const QString& text, double x1, double x2);

  // One row of a tab table on the current baseline: the cells from left to right, each text
  // without its surrounding blanks, made smaller where the cell allows it and cut to fit inside
  // the inner margins. Cells beyond the texts given are drawn empty. The baseline does not move.
  void tabRow(const TabSet& tabs, const QStringList& cells);

  // Called when a page begins (after the top-margin baseline is set) and when it ends; the
  // writer's font, pen, colour, margins and position are restored after each call.
  std::function<void(PageWriter&)> onPageHeader;
  std::function<void(PageWriter&)> onPageFooter;

  // The display list so far.
  const ReportDocument& document() const { return doc_; }
  // Ends the last page (a report that wrote nothing has one page with its footer) and hands
  // over the display list.
  ReportDocument finish();

 private:
  struct State;
  State saveState() const;
  void restoreState(const State& s);
  void ensurePage();
  void beginPage();
  void endPage();
  // Records what the footer handler drew from item `first` on as the page's footer band.
  void placeFooterBand(ReportPage& page, size_t first);
  void add(ReportItem item);
  double cellTop() const;

  ReportDocument doc_;
  double left_ = 0.5, top_ = 0.5, right_ = 0.5, bottom_ = 0.5;
  double x_ = 0.5, y_ = 0.5;
  bool ySet_ = false;  // the first page keeps a baseline set before it began
  FontSpec font_;
  QColor textColor_ = Qt::black;
  PenSpec pen_;
  bool inPageEvent_ = false;
  bool finished_ = false;
};

// A wrapped text printed one line at a time, for reports that decide between lines what to do
// (a new page with blank lines before the text goes on). The lines are counted once, at the
// font current when it is made.
class MemoBlock {
 public:
  MemoBlock(PageWriter& writer, const QString& text, double x1, double x2);
  int lineCount() const { return static_cast<int>(lines_.size()); }
  bool atEnd() const { return next_ >= lines_.size(); }
  // The next line, left-aligned at x1 on the current baseline, then a new line.
  void printLine();

 private:
  PageWriter& writer_;
  QStringList lines_;
  qsizetype next_ = 0;
  double x1_;
};

}  // namespace quarnel
