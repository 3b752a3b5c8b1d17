/*
 * Builds an RTF byte string from the document's text items only, page by page, using the
 * document's grouping of texts into lines. A font table lists each family once, and each text
 * refers to its family by its index in that table. All margins are set to zero, so positions in
 * twips are measured from the paper's edges just as in the display list.
 */
#include "reportkit/ReportRtf.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quarnel {

namespace {

// RTF measures in twips, 1440 per inch, so 0.5 in becomes 720.
int twips(double inches) { return static_cast<int>(std::lround(inches * 1440)); }

// A text as RTF: control characters escaped, anything beyond ASCII as a Unicode escape.
QByteArray escaped(const QString& text) {
  QByteArray out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += char(u);
    } else if (u >= 0x20 && u < 0x80) {
      out += char(u);
    } else if (u == '\t') {
      out += "\\tab ";
    } else if (u >= 0x80) {
      out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
    }
  }
  return out;
}

}  // namespace

QByteArray toRtf(const ReportDocument& doc) {
  QStringList fonts;
  for (const TextItem* t : doc.texts())
    if (!fonts.contains(t->font.family)) fonts << t->font.family;
  // A document without texts still gets one font, so \deff0 names an entry in the table.
  if (fonts.isEmpty()) fonts << QStringLiteral("Arial");

  QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (qsizetype i = 0; i < fonts.size(); ++i)
    out += "{\\f" + QByteArray::number(i) + "\\fnil " + escaped(fonts[i]) + ";}";
  out += "}\n";
  // The paper without margins: positions are measured from its edges, as in the display list.
  out += "\\paperw" + QByteArray::number(twips(doc.pageWidth())) + "\\paperh" +
         QByteArray::number(twips(doc.pageHeight())) +
         (doc.orientation == QPageLayout::Landscape ? "\\landscape" : "") +
         "\\margl0\\margr0\\margt0\\margb0\n";

  for (int p = 0; p < doc.pageCount(); ++p) {
    if (p > 0) out += "\\page\n";
    double previous = 0;
    for (const std::vector<const TextItem*>& line : doc.textLines(p)) {
      const double baseline = line.front()->baseline;
      // Exact height from the last baseline (the page's top for the first line).
      out += "\\pard\\plain\\sl-" + QByteArray::number(std::max(1, twips(baseline - previous))) +
             "\\slmult0";
      previous = baseline;
      int lastStop = 0;
      QByteArray texts;
      for (const TextItem* t : line) {
        // Tab stops must rise within a paragraph, so two texts anchored at the same 2 in get stops
        // at 2880 and 2881.
        const int stop = std::max(lastStop + 1, twips(t->anchor));
        lastStop = stop;
        out += t->align == Align::Right ? "\\tqr" : t->align == Align::Center ? "\\tqc" : "";
        out += "\\tx" + QByteArray::number(stop);
        texts += "\\tab{\\f" + QByteArray::number(fonts.indexOf(t->font.family)) + "\\fs" +
                 QByteArray::number(std::lround(t->font.pointSize * 2));
        if (t->font.bold) texts += "\\b";
        if (t->font.italic) texts += "\\i";
        if (t->font.underline) texts += "\\ul";
        texts += ' ' + escaped(t->text) + '}';
      }
      out += ' ' + texts + "\\par\n";
    }
  }
  out += "}\n";
  return out;
}

}  // namespace quarnel
