/*
 * Builds a paginated list report with PageWriter. It sizes each column's tab stop to its widest
 * text and shrinks all stops together when they exceed the printable width. It then installs
 * header and footer callbacks and prints one boxed tabRow per row before finishing the document.
 */
#include "reportkit/ListReport.h"

#include <algorithm>

#include "reportkit/PageWriter.h"

namespace quarnel {

ReportDocument listReport(const QString& title, const std::vector<ListColumn>& columns,
                          const std::vector<QStringList>& rows) {
  // More than six columns switch the page to landscape.
  const bool landscape = columns.size() > 6;
  PageWriter w(QPageSize(QPageSize::Letter),
               landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  w.setTitle(title);
  w.setMargins(0.5, 0.5, 0.5, 0.6);
  w.setFontName(QStringLiteral("Sans Serif"));
  w.setFontSize(9);

  const double margin = 0.06;
  FontSpec bold = w.font();
  bold.bold = true;
  TabSet tabs{0.5, {}};
  for (size_t c = 0; c < columns.size(); ++c) {
    double widest = textmetrics::width(bold, columns[c].heading);
    for (const QStringList& r : rows)
      if (static_cast<int>(c) < r.size())
        widest = std::max(widest, textmetrics::width(w.font(), r[c]));
    TabStop stop;
    // The width is the text plus a margin on each side plus a small allowance.
    stop.width = widest + 2 * margin + 0.02;
    stop.margin = margin;
    stop.align = columns[c].rightAligned ? Align::Right : Align::Left;
    stop.boxes = BoxAll;
    tabs.stops.push_back(stop);
  }
  double total = 0;
  for (const TabStop& s : tabs.stops) total += s.width;
  const double room = w.pageWidth() - 1.0;
  // Scaling is proportional: a total of 10 against a room of 7.5 multiplies every width by 0.75.
  if (total > room)
    for (TabStop& s : tabs.stops) s.width *= room / total;

  QStringList headings;
  for (const ListColumn& c : columns) headings << c.heading;
  // The copy is taken after scaling, so headings line up with the body columns.
  TabSet headingTabs = tabs.withAlign(Align::Center);
  for (TabStop& s : headingTabs.stops) s.shade = 15;

  // The callbacks capture title, headingTabs and headings by reference; they run only inside this
  // function, up to finish().
  w.onPageHeader = [&](PageWriter& p) {
    p.setFontSize(12);
    p.setBold(true);
    p.printLeft(title, 0.5);
    p.newLine();
    p.setFontSize(9);
    p.newLine();
    p.tabRow(headingTabs, headings);
    p.newLine();
  };
  w.onPageFooter = [](PageWriter& p) {
    p.setYPos(p.pageHeight() - 0.35);
    p.printCenter(QStringLiteral("Page %1").arg(p.pageNumber()), p.pageWidth() / 2);
  };
  // A new line before each row but the first, so the last row starts no empty page.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) w.newLine();
    w.tabRow(tabs, rows[i]);
  }
  // With no rows, no item is added, because printAt skips empty text.
  if (rows.empty()) w.print(QString());
  return w.finish();
}

}  // namespace quarnel
