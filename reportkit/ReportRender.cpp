/*
 * Draws a report document's display list of texts, lines and rectangles, measured in inches from
 * the paper's top-left corner, onto Qt painters, and turns its texts into plain text. renderPage
 * does all the drawing for one page. renderTo runs it over each page of a paged device, writePdf
 * points renderTo at a PDF writer on a save file, and renderImage points it at a white image.
 * toPlainText works apart from the painters: it places each line's texts in character columns.
 * writeReportFile writes ready-made bytes in the same all-or-nothing way as writePdf.
 */
#include "reportkit/ReportRender.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quarnel {

namespace {

// Converts a pen width in inches to device dots, so 0.01 in at 1200 dpi becomes 12 dots. Flat caps
// and miter joins end a line exactly at its end points instead of extending it by half its width.
QPen qpen(const PenSpec& pen, double dpi) {
  QPen p(pen.color);
  p.setWidthF(pen.width * dpi);  // 0: the device's thinnest line
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(Qt::MiterJoin);
  return p;
}

}  // namespace

// Items are drawn in list order, so later items paint over earlier ones. Every coordinate is
// inches times the resolution of its own axis. A page number outside the document draws nothing,
// and save and restore return the caller's painter unchanged.
void renderPage(const ReportDocument& doc, int page, QPainter& painter, double dpiX, double dpiY) {
  if (page < 0 || page >= doc.pageCount()) return;
  painter.save();
  // The metrics of the painter's own device place aligned texts exactly on it.
  std::optional<FontSpec> currentFont;
  // Rebuilt only when the font changes, because texts that follow each other usually share one.
  std::optional<QFontMetricsF> fm;
  // A pen width belongs to neither axis, so it is scaled by the mean of the two resolutions.
  const double dpi = (dpiX + dpiY) / 2;
  for (const ReportItem& item : doc.pages[size_t(page)].items) {
    if (const auto* t = std::get_if<TextItem>(&item)) {
      if (!currentFont || !(*currentFont == t->font)) {
        currentFont = t->font;
        const QFont f = t->font.toFont();
        painter.setFont(f);
        fm.emplace(f, painter.device());
      }
      const double advance = fm->horizontalAdvance(t->text);
      // The anchor is the left edge, right edge or centre, depending on the alignment: a
      // right-aligned text anchored at 3 in and 600 dots wide at 1200 dpi starts at 3600 − 600 =
      // 3000.
      double x = t->anchor * dpiX;
      if (t->align == Align::Right)
        x -= advance;
      else if (t->align == Align::Center)
        x -= advance / 2;
      painter.setPen(t->color);
      painter.drawText(QPointF(x, t->baseline * dpiY), t->text);
    } else if (const auto* l = std::get_if<LineItem>(&item)) {
      painter.setPen(qpen(l->pen, dpi));
      painter.drawLine(QPointF(l->x1 * dpiX, l->y1 * dpiY), QPointF(l->x2 * dpiX, l->y2 * dpiY));
    } else if (const auto* r = std::get_if<RectItem>(&item)) {
      painter.setPen(r->frame ? qpen(r->pen, dpi) : QPen(Qt::NoPen));
      painter.setBrush(r->fill.isValid() ? QBrush(r->fill) : QBrush(Qt::NoBrush));
      const QRectF rect(r->rect.left() * dpiX, r->rect.top() * dpiY, r->rect.width() * dpiX,
                        r->rect.height() * dpiY);
      if (r->radiusX > 0 || r->radiusY > 0)
        painter.drawRoundedRect(rect, r->radiusX * dpiX, r->radiusY * dpiY);
      else
        painter.drawRect(rect);
      // Cleared so that no later item inherits this fill.
      painter.setBrush(Qt::NoBrush);
    }
  }
  painter.restore();
}

bool renderTo(const ReportDocument& doc, QPagedPaintDevice& device, QString* error, int first,
              int last, const PageProgress& progress) {
  const int count = doc.pageCount();
  // Bounds are clamped: a last of 0 or past the end means the last page, and a first below 1 means
  // page 1. If first then exceeds last, no page is drawn, but the device is still opened and
  // closed.
  if (last <= 0 || last > count) last = count;
  first = std::max(first, 1);
  // The whole paper: the report places everything from its corner, margins included.
  QPageLayout layout(doc.pageSize, doc.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
  // Set before begin() so that the first page already has the document's paper.
  layout.setMode(QPageLayout::FullPageMode);
  device.setPageLayout(layout);
  QPainter painter;
  if (!painter.begin(&device)) {
    if (error) *error = QStringLiteral("The output device cannot be painted on.");
    return false;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (int p = first; p <= last; ++p) {
    // The device is already on its first page when painting begins, so a new page is requested
    // only between pages.
    if (p > first) device.newPage();
    if (progress) progress(p);
    // p counts from 1 here, while renderPage counts pages from 0.
    renderPage(doc, p - 1, painter, device.logicalDpiX(), device.logicalDpiY());
  }
  // end() also reports failures that occur while the device writes out what was drawn.
  if (!painter.end()) {
    if (error) *error = QStringLiteral("The output device failed while the report was written.");
    return false;
  }
  return true;
}

bool writePdf(const ReportDocument& doc, const QString& path, QString* error,
              const PageProgress& progress) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  {
    // Scoped so that the writer is destroyed before the save file is committed.
    QPdfWriter pdf(&file);
    pdf.setTitle(doc.title);
    pdf.setCreator(QStringLiteral("Quarnel"));
    // renderTo scales every position by this resolution through logicalDpiX and logicalDpiY.
    pdf.setResolution(1200);
    if (!renderTo(doc, pdf, error, 1, 0, progress)) {
      // Discards the temporary file, so any file already at path stays as it was.
      file.cancelWriting();
      return false;
    }
  }
  if (!file.commit()) {
    if (error) *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

bool writeReportFile(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  // A short write also counts as a failure; the temporary file is then never committed, so the
  // target keeps its previous contents.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

QImage renderImage(const ReportDocument& doc, int page, double dpi) {
  // The pixel size is the page size in inches times dpi, so an 8.5 by 11 in page at 96 dpi gives
  // 816 by 1056 pixels.
  const QSize size(qRound(doc.pageWidth() * dpi), qRound(doc.pageHeight() * dpi));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // Records the resolution in the image; 96 dpi gives qRound(3779.5…) = 3780 dots per metre.
  const int dpm = qRound(dpi / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  renderPage(doc, page, painter, dpi, dpi);
  return image;
}

QString toPlainText(const ReportDocument& doc, double charsPerInch) {
  // A gap between baselines wider than this leaves an empty line.
  constexpr double kEmptyLine = 0.3;
  QStringList pages;
  for (int p = 0; p < doc.pageCount(); ++p) {
    QStringList lines;
    // NaN marks that no line has been seen yet on this page, so the first line never gets an empty
    // line above it.
    double previous = std::nan("");
    for (const std::vector<const TextItem*>& row : doc.textLines(p)) {
      const double baseline = row.front()->baseline;
      if (!std::isnan(previous) && baseline - previous > kEmptyLine) lines << QString();
      previous = baseline;
      QString line;
      for (const TextItem* t : row) {
        const QString text = t->text;
        qsizetype start = 0;
        switch (t->align) {
          // At 12 characters per inch, a right-aligned text of 5 characters anchored at 2 in
          // starts in column 24 − 5 = 19, and a centred text of 4 characters anchored at 1.5 in
          // starts in column 18 − 2 = 16.
          case Align::Left: start = qRound(t->x * charsPerInch); break;
          case Align::Right: start = qRound(t->anchor * charsPerInch) - text.size(); break;
          case Align::Center: start = qRound(t->anchor * charsPerInch - text.size() / 2.0); break;
        }
        // Texts never overwrite each other: a text that would is moved right.
        if (!line.isEmpty() && start <= line.size()) start = line.size() + 1;
        start = std::max<qsizetype>(start, 0);
        line = line.leftJustified(start, u' ') + text;
      }
      lines << line;
    }
    pages << lines.join(u'\n');
  }
  // Each page after the first starts with a form feed at the beginning of a line.
  return pages.join(QStringLiteral("\n\f"));
}

}  // namespace quarnel
