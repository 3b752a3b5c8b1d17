#include "reportkit/ReportDocument.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

#include "reportkit/ReportFonts.h"

namespace quarnel {

namespace {

constexpr double kMeasureDpi = 1200;
// Rounding slack when a measured width is compared with the room for it.
constexpr double kSlack = 1e-6;

QString fontKey(const FontSpec& f) {
  return QStringLiteral("%1|%2|%3%4%5")
      .arg(f.family)
      .arg(f.pointSize)
      .arg(int(f.bold))
      .arg(int(f.italic))
      .arg(int(f.underline));
}

// Metrics are asked for every text laid out, so they are kept per font for the run; the cache
// goes with the application object, before the font system does.
struct MetricsCache {
  QHash<QString, std::shared_ptr<QFontMetricsF>> byFont;
  // Texts come in runs of one font: the last one is found without building its key.
  FontSpec lastFont;
  std::shared_ptr<QFontMetricsF> last;
};

MetricsCache& metricsCache() {
  static MetricsCache* cache = [] {
    auto* c = new MetricsCache;
    qAddPostRoutine([] {
      metricsCache().byFont.clear();
      metricsCache().last.reset();
    });
    return c;
  }();
  return *cache;
}

const QFontMetricsF& metrics(const FontSpec& font) {
  MetricsCache& cache = metricsCache();
  if (cache.last && font == cache.lastFont) return *cache.last;
  const QString key = fontKey(font);
  auto it = cache.byFont.constFind(key);
  if (it == cache.byFont.constEnd()) {
    // A report uses a handful of fonts; a flood of them (a damaged template) must not grow
    // without end.
    if (cache.byFont.size() >= 256) cache.byFont.clear();
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
    device.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
    it = cache.byFont.insert(key, std::make_shared<QFontMetricsF>(font.toFont(), &device));
  }
  cache.lastFont = font;
  cache.last = *it;
  return *cache.last;
}

}  // namespace

QFont FontSpec::toFont() const {
  QFont f(reportfonts::family(family));
  f.setPointSizeF(pointSize > 0 ? pointSize : 1);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  // The same glyph widths at every resolution: what is measured is what is printed.
  f.setHintingPreference(QFont::PreferNoHinting);
  // No ligatures or kerning: a PDF's text reads back letter for letter ("fi", not a ligature).
  f.setKerning(false);
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

double ReportDocument::pageWidth() const {
  const QSizeF s = pageSize.size(QPageSize::Inch);
  return orientation == QPageLayout::Landscape ? s.height() : s.width();
}

double ReportDocument::pageHeight() const {
  const QSizeF s = pageSize.size(QPageSize::Inch);
  return orientation == QPageLayout::Landscape ? s.width() : s.height();
}

std::vector<const TextItem*> ReportDocument::texts(int page) const {
  std::vector<const TextItem*> out;
  for (int p = 0; p < pageCount(); ++p) {
    if (page >= 0 && p != page) continue;
    for (const ReportItem& item : pages[size_t(p)].items)
      if (const auto* t = std::get_if<TextItem>(&item)) out.push_back(t);
  }
  return out;
}

const TextItem* ReportDocument::findText(const QString& text, int page) const {
  for (const TextItem* t : texts(page))
    if (t->text == text) return t;
  return nullptr;
}

std::vector<std::vector<const TextItem*>> ReportDocument::textLines(int page) const {
  constexpr double kSameLine = 0.04;
  std::vector<const TextItem*> items = texts(page);
  std::stable_sort(items.begin(), items.end(),
                   [](const TextItem* a, const TextItem* b) { return a->baseline < b->baseline; });
  std::vector<std::vector<const TextItem*>> lines;
  size_t i = 0;
  while (i < items.size()) {
    const double baseline = items[i]->baseline;
    std::vector<const TextItem*> line;
    while (i < items.size() && items[i]->baseline - baseline < kSameLine)
      line.push_back(items[i++]);
    std::sort(line.begin(), line.end(),
              [](const TextItem* a, const TextItem* b) { return a->x < b->x; });
    lines.push_back(std::move(line));
  }
  return lines;
}

QString ReportDocument::pageText(int page) const {
  QStringList parts;
  for (const TextItem* t : texts(page)) parts << t->text;
  return parts.join(u' ');
}

namespace textmetrics {

double width(const FontSpec& font, const QString& text) {
  return text.isEmpty() ? 0 : metrics(font).horizontalAdvance(text) / kMeasureDpi;
}
double ascent(const FontSpec& font) { return metrics(font).ascent() / kMeasureDpi; }
double descent(const FontSpec& font) { return metrics(font).descent() / kMeasureDpi; }
double lineHeight(const FontSpec& font) { return metrics(font).lineSpacing() / kMeasureDpi; }

QString fit(const FontSpec& font, const QString& text, double room, bool* cut) {
  if (cut) *cut = false;
  if (width(font, text) <= room + kSlack) return text;
  if (cut) *cut = true;
  qsizetype lo = 0, hi = text.size();  // the longest fitting start is lo characters
  while (lo < hi) {
    const qsizetype mid = (lo + hi + 1) / 2;
    if (width(font, text.left(mid)) <= room + kSlack)
      lo = mid;
    else
      hi = mid - 1;
  }
  return text.left(lo);
}

QStringList wrap(const FontSpec& font, const QString& text, double room) {
  QStringList out;
  if (text.isEmpty()) return out;
  static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
  QStringList paragraphs = text.split(breaks);
  if (paragraphs.size() > 1 && paragraphs.last().isEmpty()) paragraphs.removeLast();
  for (const QString& paragraph : paragraphs) {
    QString line;
    auto flush = [&] {
      out << line;
      line.clear();
    };
    const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) {
      out << QString();
      continue;
    }
    for (QString word : words) {
      const QString joined = line.isEmpty() ? word : line + u' ' + word;
      if (width(font, joined) <= room + kSlack) {
        line = joined;
        continue;
      }
      if (!line.isEmpty()) flush();
      // A word wider than the line goes on in pieces.
      while (width(font, word) > room + kSlack && word.size() > 1) {
        bool cut = false;
        QString piece = fit(font, word, room, &cut);
        if (piece.isEmpty()) piece = word.left(1);
        out << piece;
        word.remove(0, piece.size());
      }
      line = word;
    }
    flush();
  }
  return out;
}

}  // namespace textmetrics

TextItem placeText(const QString& text, const FontSpec& font, double anchor, Align align,
                   double baseline) {
  TextItem t;
  t.text = text;
  t.font = font;
  t.anchor = anchor;
  t.align = align;
  t.baseline = baseline;
  t.width = textmetrics::width(font, text);
  switch (align) {
    case Align::Left: t.x = anchor; break;
    case Align::Center: t.x = anchor - t.width / 2; break;
    case Align::Right: t.x = anchor - t.width; break;
  }
  return t;
}

}  // namespace quarnel
