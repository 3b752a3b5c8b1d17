#pragma once
// Renderers of the display list: any paged device (a PDF writer, a printer), a PDF file,
// preview images and plain text.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

#include "reportkit/ReportDocument.h"

class QPainter;
class QPagedPaintDevice;

namespace quarnel {

// Draws one page (0-based) with a painter whose origin is the paper's top-left corner and
// whose device has dpiX by dpiY dots per inch.
void renderPage(const ReportDocument& doc, int page, QPainter& painter, double dpiX, double dpiY);

// Told the 1-based number of each page as its drawing begins (a status window shows it).
using PageProgress = std::function<void(int page)>;

// Draws pages first to last (1-based, last 0: to the end) on a paged device, one device page
// each; the device's page layout becomes the document's paper in full-page mode (no margins). False
// with a reason when the device cannot be painted on.
bool renderTo(const ReportDocument& doc, QPagedPaintDevice& device, QString* error = nullptr,
              int first = 1, int last = 0, const PageProgress& progress = {});

// Writes a PDF file through a temporary file that replaces the target only when complete.
bool writePdf(const ReportDocument& doc, const QString& path, QString* error = nullptr,
              const PageProgress& progress = {});

// One page (0-based) as a white picture at dpi dots per inch.
QImage renderImage(const ReportDocument& doc, int page, double dpi);

// Writes a report file (plain text, RTF) through a temporary file that replaces the target only
// when complete; false with a reason when it cannot.
bool writeReportFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The texts laid out in character cells of charsPerInch columns, a line per baseline, numbers
// of right-aligned columns kept right-aligned; pages separated by form feeds.
QString toPlainText(const ReportDocument& doc, double charsPerInch = 12);

}  // namespace quarnel
