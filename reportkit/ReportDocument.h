#pragma once
// The display list of a printed report: what is drawn where, page by page, in inches from the
// top-left corner of the paper. The page writer and the template engine build it; the renderers
// (ReportRender.h) draw it on PDF files, printers, preview images and plain text; tests read it.
#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace quarnel {

enum class Align { Left, Center, Right };

// A font as a report asks for it; "Arial" is drawn in the built-in Liberation Sans
// (ReportFonts.h).
struct FontSpec {
  QString family = QStringLiteral("Arial");
  double pointSize = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;

  QFont toFont() const;
  bool operator==(const FontSpec&) const = default;
};

// Pen of lines and frames; width in inches, 0 a hairline.
struct PenSpec {
  double width = 0;
  QColor color = Qt::black;
};

// Text on a baseline. x is the left edge as laid out; anchor and align say where it was
// placed, so a text can be changed (the page count) and placed again, and a renderer can
// align it on its own device.
struct TextItem {
  double x = 0;
  double baseline = 0;
  double width = 0;  // advance of the text at the font
  double anchor = 0;
  Align align = Align::Left;
  QString text;
  FontSpec font;
  QColor color = Qt::black;
  bool clipped = false;  // the text was cut to fit the room it was given
};

struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  PenSpec pen;
};

// A frame, a filled area or both; rounded when the radii are not 0.
struct RectItem {
  QRectF rect;
  PenSpec pen;
  bool frame = true;
  QColor fill;  // invalid: not filled
  double radiusX = 0, radiusY = 0;
};

using ReportItem = std::variant<TextItem, LineItem, RectItem>;

// A band where it was placed on its page: its kind as templates name it ("title",
// "groupheader", "detail", ..., "pagefooter"), its top and its height in inches, and the page
// items it drew (from firstItem, itemCount of them).
struct PlacedBand {
  QString kind;
  double top = 0;
  double height = 0;
  size_t firstItem = 0;
  size_t itemCount = 0;
};

struct ReportPage {
  std::vector<ReportItem> items;  // in drawing order
  // In the order placed; a report written in code has its page footer's alone.
  std::vector<PlacedBand> bands;
};

class ReportDocument {
 public:
  QString title;
  QString printJobName;  // the printer's name for the job; the title when empty
  QPageSize pageSize{QPageSize::Letter};
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  std::vector<ReportPage> pages;

  // Size of the paper as it is printed (orientation applied), in inches.
  double pageWidth() const;
  double pageHeight() const;
  int pageCount() const { return static_cast<int>(pages.size()); }

  // The texts of a page in drawing order; -1: of every page.
  std::vector<const TextItem*> texts(int page = -1) const;
  // The first text item equal to text, on the page or anywhere; nullptr when there is none.
  const TextItem* findText(const QString& text, int page = -1) const;
  // Every text of a page joined by blanks, in drawing order (for tests and searches).
  QString pageText(int page) const;
  // The texts of a page as printed lines: texts whose baselines lie closer than 0.04 in share a
  // line; lines from the top, texts in a line from the left (the text renderers' reading order).
  std::vector<std::vector<const TextItem*>> textLines(int page) const;
};

// Font measures in inches, the same on every device (measured at 1200 dots per inch).
namespace textmetrics {
double width(const FontSpec& font, const QString& text);
double ascent(const FontSpec& font);
double descent(const FontSpec& font);
// Distance from one baseline to the next.
double lineHeight(const FontSpec& font);
// The longest start of text whose width is at most room; *cut tells whether it was shortened.
QString fit(const FontSpec& font, const QString& text, double room, bool* cut);
// Lines of at most room inches, broken at blanks (a word longer than a line is broken where it
// must be); line breaks in the text ("\r\n", "\n", "\r") are kept. An empty text gives no line.
QStringList wrap(const FontSpec& font, const QString& text, double room);
}  // namespace textmetrics

// Places a text item: left edge from anchor and alignment, width measured.
TextItem placeText(const QString& text, const FontSpec& font, double anchor, Align align,
                   double baseline);

}  // namespace quarnel
