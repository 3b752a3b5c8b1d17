/*
 * Builds the project or seam report as a ReportDocument by driving a PageWriter through a title
 * page with the memo, the recoverable-resource table, the per-method breakdown, the cost-class
 * table and two mining-method group tables. Each section reads its numbers from a TSeamCalcu and
 * its row labels from the fixed tables at the top, whose order must match the calculation's
 * arrays. Each section makes its own page breaks by checking linesLeft. A footer callback,
 * installed before the first page, stamps every page. TReportPrjForm::Print asks where the report
 * goes and sends it there.
 */
#include "reports/ReportPrjForm.h"

#include <QLocale>
#include <array>

#include "data/SchemaNames.h"
#include "engine/SeamCalcu.h"
#include "platform/NumberFormat.h"
#include "reportkit/PageWriter.h"

namespace quarnel {

namespace {

// One label per row of ResourceTable, in that order; the row at resource_row::ThinCoal takes a
// label built from LessThanHeading instead.
const char* const kSummaryRowLabels[21] = {"Total In-Place Resources",
                                           "Prev. Mined Underground Coal",
                                           "Prev. Mined Surface Coal",
                                           "Mined Out Resources",
                                           nullptr,  // "Less Than " + heading + " Restrictions"
                                           "Environmental Restrictions",
                                           "Technical Restrictions",
                                           "Barrier Restrictions",
                                           "Total Restrictions",
                                           "Continous Miner",
                                           "Longwall",
                                           "Total Underground Resources",
                                           "Auger",  // not a schema name
                                           "Contour Strip",
                                           "Dragline",
                                           "Mountain Top Removal",
                                           " Truck and Shovel",
                                           "Truck Shovel & Dragline",
                                           "Highwall",
                                           "Total Surface Resources",
                                           "Total Mineable Resources"};
// The six lines of each mining-method block in methodBreakdown; each reads a pair of
// MethodRecoveryTable values, except that the two rates print a value alone.
const char* const kRecoveryRowLabels[6] = {"Mineable Resource",   "Mine Loss Rate",
                                           "Lost in Mining",      "Wash Plant Loss Rate",
                                           "Loss During Washing", "Total Recovered"};
// One per row of MethodRecoveryTable: nine mining methods, then seam information, restrictions and
// the recoverable summary, each laid out differently.
const char* const kMethodHeadings[12] = {"Auger",  // not a schema name
                                         "Contour Strip",
                                         "Dragline",
                                         "Mountain Top Removal",
                                         "Truck and Shovel",
                                         "Continous Miner",
                                         "Longwall",
                                         "Truck Shovel & Dragline",
                                         "Highwall",
                                         "Seam Information",
                                         "Restricted",
                                         "Recoverable"};
// One label per row of CostClassTable, from the cheapest range up.
const char* const kCostRangeLabels[10] = {
    "Tons of Coal < $4.00",       "Tons of Coal $4-$8 Range",   "Tons of Coal $8-$12 Range",
    "Tons of Coal $12-$16 Range", "Tons of Coal $16-$20 Range", "Tons of Coal $20-$25 Range",
    "Tons of Coal $25-$30 Range", "Tons of Coal $30-$40 Range", "Tons of Coal $40-$50 Range",
    "Tons of Coal > $50"};

// The space, in inches like every position here, that the body leaves free above the bottom margin
// for the footer.
constexpr double kFooterRoom = 0.3;

// Trimmed so that the tab stop's alignment, not padding from the format's width, places the number
// in its cell.
QString fmt(const char* format, double v) {
  return formatReportNumber(QString::fromLatin1(format), v).trimmed();
}
QString percent(double v) { return fmt("%6.2f", v) + u'%'; }

// One boxed stop per width, beginning at start; only the first column takes firstAlign, and the
// rest are right-aligned so numbers line up on their right edge.
TabSet tabs(double start, std::initializer_list<double> widths, Align firstAlign) {
  TabSet t;
  t.start = start;
  bool first = true;
  for (double w : widths) {
    TabStop s;
    s.width = w;
    s.align = first ? firstAlign : Align::Right;
    s.boxes = BoxAll;
    t.stops.push_back(s);
    first = false;
  }
  return t;
}

// The two bold, centred header rows of a table and the line after them.
void headerRows(PageWriter& w, const TabSet& t, const QStringList& row1, const QStringList& row2) {
  // The first row is boxed on all sides but the bottom and the second on all but the top, so each
  // column's two header lines read as one cell.
  w.setBold(true);
  w.tabRow(t.withBoxes(BoxLeft | BoxRight | BoxTop).withAlign(Align::Center), row1);
  w.newLine();
  w.tabRow(t.withBoxes(BoxLeft | BoxRight | BoxBottom).withAlign(Align::Center), row2);
  w.newLine();
  w.setBold(false);
}

// The size set here stays in effect after the heading; only bold is switched back off.
void heading(PageWriter& w, const QString& text, double size, bool centred) {
  w.setFontSize(size);
  w.setBold(true);
  if (centred)
    w.printCenter(text, w.pageWidth() / 2);
  else
    w.printLeft(text, w.marginLeft());
  w.setBold(false);
}

// The title and subtitle sit in a rounded box from 0.3 above the top margin to 1.0 below it, with
// the subtitle 8 points smaller. The memo (the seam's or the project's) starts on a new page when
// fewer than 5 lines remain. While it prints, a page with one line or less left is broken, and two
// blank lines at 10 points come before the text goes on at 12.
void titlePage(PageWriter& w, const ProjectSeamReportInputs& in) {
  const double left = in.marginLeft, top = in.marginTop;
  const double right = w.pageWidth() - in.marginRight, middle = w.pageWidth() / 2;
  w.setPenWidth(0.02);
  w.roundRect(left, top - 0.3, right, top + 1.0, 0.25, 0.25);
  w.setPenWidth(0);
  w.setFontSize(in.titleFontSize);
  w.setYPos(top + 0.1);
  w.printCenter(in.title, middle);
  w.setFontSize(in.titleFontSize - 8);
  w.setYPos(top + 0.5);
  w.printCenter(in.subtitle, middle);

  w.setYPos(top + 1.3);
  w.setBold(true);
  w.printCenter(in.seamReport ? QStringLiteral("Seam Report") : QStringLiteral("Project Report"),
                middle);
  w.newLine();
  w.printCenter(in.projectName, middle);
  if (in.seamReport) {
    w.newLine();
    w.setFontSize(16);
    w.printCenter(in.seamName, middle);
  }
  w.newLine();
  w.setFontSize(16);
  w.printCenter(in.projectDate, middle);
  w.newLine();
  w.newLine();
  w.newLine();
  w.setBold(false);

  if (w.linesLeft() < 5) {
    w.newPage();
    w.setFontSize(10);
  }
  w.newLine();
  w.setFontSize(12);
  MemoBlock memo(w, in.seamReport ? in.seamMemo : in.projectMemo, left + 0.5, right);
  while (!memo.atEnd()) {
    if (w.linesLeft() <= 1) {
      w.newPage();
      w.setFontSize(10);
      w.newLine();
      w.newLine();
      w.setFontSize(12);
    }
    memo.printLine();
  }
}

// The columns are wider than the report has always had them, so the table starts 0.3 inch from
// the paper's edge and ends as far from the other, centred on the page (the cost-class table
// always reached beyond the right margin too); so are the group tables' name column and last
// three: bold totals of a billion tons, group names, the thin-coal heading, bold headings and
// "100.00%" were cut at the old widths.
void resourceTable(PageWriter& w, const TSeamCalcu& c) {
  // Ten stops: the label and nine values. Rows 0, 3, 8, 11, 19 and 20 are bold and get a blank
  // line after them. Rows 0 to 8 leave columns 5 to 8 empty. Columns 4, 5 and 7 are percentages
  // and the others whole tons.
  w.newPage();
  heading(w, QStringLiteral("Recoverable Resource Calculations"), 16, true);
  for (int i = 0; i < 3; ++i) w.newLine();
  w.setFontSize(8);
  const TabSet t = tabs(0.3, {2.3, 1.0, 1.0, 1.0, 1.0, 0.7, 0.7, 1.0, 0.7, 1.0}, Align::Center);
  headerRows(w, t,
             {QString(), "Coal", "Parting", "Dilution", "Total In-", "%", "% Mine", "R.O.M. Tons",
              "% Wash", "Saleable"},
             {QString(), "Tons", "Tons", "Tons", "Place Tons", "Of Total", "Recovery", "Recovered",
              "Recovery", "Tons"});
  for (int row = 0; row < 21; ++row) {
    const bool bold = row == 0 || row == 3 || row == 8 || row == 11 || row == 19 || row == 20;
    QStringList cells{row == resource_row::ThinCoal
                          ? QStringLiteral("Less Than ") + c.LessThanHeading +
                                QStringLiteral(" Restrictions")
                          : QString::fromLatin1(kSummaryRowLabels[row])};
    for (int col = 0; col < 9; ++col) {
      const double v = c.ResourceTable[size_t(row)][size_t(col)];
      if (row <= 8 && col >= 5)
        cells << QString();
      else if (col == 4 || col == 5 || col == 7)
        cells << percent(v);
      else
        cells << fmt("%20.0n", v);
    }
    w.setBold(bold);
    w.tabRow(t, cells);
    w.newLine();
    w.setBold(false);
    if (bold) w.newLine();
  }
}

// Each block reads one row v of MethodRecoveryTable as pairs. For methods 0 to 8, line k prints
// v[2k] and v[2k+1], but the rates at k 1 and 3 print only v[2] and v[6]. Blocks 10 and 11 take
// one pair per label from v[0] up. After each block, fewer than 8 lines left starts a new page.
void methodBreakdown(PageWriter& w, const TSeamCalcu& c) {
  w.newLine();
  w.newLine();
  heading(w, QStringLiteral("Resource Break-down"), 12, false);
  w.newLine();
  w.newLine();
  const double left = w.marginLeft();
  for (int n = 0; n < 12; ++n) {
    const auto& v = c.MethodRecoveryTable[size_t(n)];
    heading(w, QString::fromLatin1(kMethodHeadings[n]), 10, false);
    w.setFontSize(8);
    w.printRight(QStringLiteral("Tons   Percent"), 3.0);
    w.newLine();
    // A rule a third of a line above the current line, under the column heading, from the left
    // margin to 3.0.
    const double rule = w.yPos() - w.lineHeight() / 3;
    w.line(left, rule, 3.0, rule);
    w.newLine();
    // A line: the label, a value at 2.5 and a percent at 3.0 (either may be left out).
    const auto line = [&](const QString& label, const QString& value, const QString& pct) {
      w.printLeft(label, left);
      if (!value.isEmpty()) w.printRight(value, 2.5);
      if (!pct.isEmpty()) w.printRight(pct, 3.0);
      w.newLine();
    };
    const auto tonsAndPercents = [&](const QStringList& labels) {
      size_t k = 0;
      for (const QString& label : labels) {
        line(label, fmt("%20.0n", v[k]), fmt("%6.2f", v[k + 1]));
        k += 2;
      }
    };
    if (n <= 8) {
      for (size_t k = 0; k < 6; ++k) {
        const QString label = QString::fromLatin1(kRecoveryRowLabels[k]);
        if (k == 1 || k == 3)
          line(label, fmt("%6.2f", v[2 * k]), QString());
        else
          line(label, fmt("%20.0n", v[2 * k]), percent(v[2 * k + 1]));
      }
    } else if (n == 9) {
      line(QStringLiteral("Percent Sulfur"), fmt("%6.2f", v[0]), QString());
      line(QStringLiteral("Percent Ash"), fmt("%6.2f", v[2]), QString());
      line(QStringLiteral("BTU/LB"), fmt("%6.2f", v[4]), fmt("%6.2f", v[5]));
      line(QStringLiteral("Percent Moisture"), QString(), fmt("%6.2f", v[7]));
      line(QStringLiteral("MAF-BTU"), QString(), fmt("%6.2f", v[9]));
      line(QStringLiteral("Seam Sale Price"), fmt("%6.2f", v[10]), QString());
      // Sulfur at v[0] and BTU at v[4] feed the compliance test; a zero BTU adds no line.
      const QString compliance = ComplianceText(v[0], v[4]);
      if (!compliance.isEmpty()) line(QString(), compliance, QString());
    } else if (n == 10) {
      tonsAndPercents({QStringLiteral("Total Restrictions"),
                       QStringLiteral("Less than ") + c.LessThanHeading,
                       QStringLiteral("Environmental"), QStringLiteral("Technical"),
                       QStringLiteral("Barrier")});
    } else {
      tonsAndPercents({QStringLiteral("Total Resources"), QStringLiteral("Previously Mined"),
                       QStringLiteral("Restricted"), QStringLiteral("Mining-Loss"),
                       QStringLiteral("Wash-Loss"), QStringLiteral("Recoverable")});
    }
    w.newLine();
    if (w.linesLeft() < 8) {
      w.newPage();
      w.setFontSize(8);
    }
  }
}

// Twelve stops at 6 points: the range label, the tonnages v[0] to v[9], and v[10] as a percentage.
void costClassTable(PageWriter& w, const TSeamCalcu& c) {
  w.newPage();
  heading(w, QStringLiteral("Recoverable Tons Cost Summary"), 12, true);
  w.newLine();
  w.setFontSize(6);
  const TabSet t =
      tabs(0.5, {1.5, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8}, Align::Left);
  headerRows(w, t,
             {QString(), QString(), "Contour", QString(), "Mtn. Top", "Truck &", "Continuous",
              QString(), "Benching", QString(), QString(), "In Place"},
             {QString(), "Auger",  // not a schema name
              "Strip", "Dragline", "Removal", "Shovel", "Miner", "Longwall", "Dragline", "Highwall",
              "Total", "Coal Tons"});  // not a schema name
  for (int k = 0; k < 10; ++k) {
    const auto& v = c.CostClassTable[size_t(k)];
    QStringList cells{QString::fromLatin1(kCostRangeLabels[k])};
    for (size_t col = 0; col < 10; ++col) cells << fmt("%20.0n", v[col]);
    cells << percent(v[10]);
    w.tabRow(t, cells);
    w.newLine();
  }
}

// economic chooses EconomicLine over GroupLine; lines run from 1 to LineCount. Total lines print
// bold and get a blank line after them. When fewer than 5 lines are left, a new page starts with
// the font size restored, and the header rows are not printed again.
void groupTable(PageWriter& w, const QString& title, const TSeamCalcu& c, bool economic) {
  heading(w, title, 10, false);
  w.newLine();
  w.setFontSize(8);
  const TabSet t = tabs(0.5, {1.8, 1.2, 1.2, 1.2, 1.2, 0.8, 1.1, 1.1}, Align::Left);
  headerRows(w, t,
             {"Mining Method", "Mineable", db::Area::ROM, "Clean", "Clean", "WTD. Avg.",
              "Wtd Avg Mine", "WTD Avg Wash"},
             {QString(), "Coal Tons", "Coal Tons", "Coal Tons", "Cost/Ton", "Cost/Ton", "Recovery",
              "Recovery"});
  for (int n = 1; n <= c.LineCount(); ++n) {
    const TGroupLine& g = economic ? c.EconomicLine(n) : c.GroupLine(n);
    w.setBold(g.IsTotalLine);
    w.tabRow(t,
             {g.GroupName, fmt("%20.0n", g.MineableTons), fmt("%20.0n", g.ROMTons),
              fmt("%20.0n", g.CleanTons), fmt("%26.0m", g.CleanCost), fmt("%12.2m", g.CostPerTon),
              fmt("%10.0n", g.ROMPercent) + u'%', fmt("%10.0n", g.CleanPercent) + u'%'});
    w.newLine();
    w.setBold(false);
    if (g.IsTotalLine) w.newLine();
    if (w.linesLeft() < 5) {
      w.newPage();
      w.setFontSize(8);
    }
  }
}

}  // namespace

QString ComplianceText(double sulfurPercent, double btuPerPound) {
  if (btuPerPound == 0) return {};
  return sulfurPercent * 20000 / btuPerPound <= 1.2 ? QStringLiteral("Compliance Coal")
                                                    : QStringLiteral("Non-Compliance Coal");
}

// Letter paper in landscape. The sections always come in this order, and the group table at or
// below the sales price comes before the total one.
ReportDocument WriteProjectSeamReport(const ProjectSeamReportInputs& in, const TSeamCalcu& calc) {
  PageWriter w(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
  w.setTitle(in.seamReport ? QStringLiteral("Seam Report") : QStringLiteral("Project Report"));
  // The body stops a footer's height above the bottom margin, so its last line never runs
  // into the footer printed just above that margin.
  w.setMargins(in.marginLeft, in.marginTop, in.marginRight, in.marginBottom + kFooterRoom);
  w.setFontName(in.fontName);
  const QString date = QLocale().toString(in.printed, QLocale::ShortFormat);
  const QString costType =
      in.yearlyCost ? QStringLiteral("Yealy Cost") : QStringLiteral("Cash Cost");
  const double bottom = in.marginBottom;
  // The footer runs at each page after this function's locals are gone, so it captures copies. It
  // prints 0.1 above the bottom margin, in the room kept by kFooterRoom: the date on the left, the
  // program line with the cost type in the centre, and the page number at the right margin.
  w.onPageFooter = [date, costType, bottom](PageWriter& p) {
    p.setFontSize(8);
    p.setBold(false);
    p.setYPos(p.pageHeight() - bottom - 0.1);
    p.printLeft(date, p.marginLeft());
    p.printCenter(QString::fromLatin1(kFooterProgram) + costType, p.pageWidth() / 2);
    p.printRight(QString::number(p.pageNumber()), p.pageWidth() - p.marginRight());
  };

  titlePage(w, in);
  resourceTable(w, calc);
  methodBreakdown(w, calc);
  costClassTable(w, calc);
  w.newPage();
  heading(w, QStringLiteral("Mining Method Information"), 12, true);
  w.newLine();
  groupTable(w, QStringLiteral("Tons Available at or below Seam Sales Price"), calc, true);
  w.newLine();
  groupTable(w, QStringLiteral("Total Available Tons"), calc, false);
  w.setBold(false);
  w.setFontSize(10);
  return w.finish();
}

TReportPrjForm::TReportPrjForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("ReportPrjForm"));
  setWindowTitle(QStringLiteral("Project/Seam Report"));
}

// output_ holds the last choice, so the dialog opens on it next time. The inputs are copied so
// that the window's SeamReport, not the caller's flag, sets the report kind. False when the user
// cancels or nothing was written.
bool TReportPrjForm::Print(const ProjectSeamReportInputs& in, const TSeamCalcu& calc) {
  if (!chooseReportOutput(&output_, parentWidget())) return false;
  ProjectSeamReportInputs inputs = in;
  inputs.seamReport = SeamReport;
  return sendReport(WriteProjectSeamReport(inputs, calc), output_, parentWidget());
}

}  // namespace quarnel
