/*
 * Writes the mine-model report onto a PageWriter as letter-size landscape pages.
 * buildMineModelReport sets up the writer and its page hooks. writeMineModelReport installs the
 * footer and runs the Writer only for a calculation that is ready and has no error. Writer::body
 * picks the parts by report mode: title page, assumptions, production, operation statement, labour
 * tables and equipment tables. Column positions come from a Layout chosen by MineModelLayout, and
 * page breaks depend on the lines left at the current font size.
 */
#include "reports/MineModelReport.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

#include "data/MineTypes.h"
#include "engine/MineModelCalculation.h"
#include "platform/NumberFormat.h"

namespace quarnel {

namespace {

// Group name of the rows in the engine's line matrices that hold a group's totals rather than an
// employee or a unit.
const QString kTotalLine = QStringLiteral("Total Line");

// Row labels and formats of the mining assumptions (SectionInputs rows 0 to 41).
struct AssumptionRow {
  const char* label;
  const char* format;
  bool percent;
};
// Indexed by the SectionInputs row, so the order must follow the engine's rows. assumptions()
// skips rows by the SI constants and takes each row's format and label from the same index;
// percent rows get a % added after formatting.
const AssumptionRow kAssumptions[42] = {
    {"Minable Resource Recovery", "%6.0f", true},
    {"Ave. inches in-seam coal", "%8.1f", false},
    {"Ave. inches in-seam parting", "%8.1f", false},
    {"Total out of seam dilution", "%8.1f", false},
    {"Ave. mining height", "%8.1f", false},
    {"Raw tons produced/spread shift", "%14.2n", false},
    {"BCY overburden / Spread-Shift", "%14.2n", false},
    {"Days worked/year production employees", "%10.0n", false},
    {"Days worked/year auxiliary employees", "%10.0n", false},
    {"Number spreads", "%10.0n", false},
    {"Shifts/day production", "%10.0n", false},
    {"Days/Yr Scheduled for Emp", "%10.0n", false},
    {"Days/week auxiliary employees", "%10.0n", false},
    {":1 effective stripping ratio", "%8.1f", false},
    {"Explosive cost/BCY coal", "%10.3m", false},
    {"Explosive cost/BCY overburden", "%10.3m", false},
    {"Burden rate -- salaried", "%6.0f", true},
    {"Burden rate -- hourly", "%6.0f", true},
    {"Operating supplies/unit/shift", "%12.2m", false},
    {"Equipment rental/unit/month", "%12.2m", false},
    {"General utilities/month", "%12.2m", false},
    {"Auto rental/month/salaried employee", "%12.2m", false},
    {"Maintenance truck rental/month/mechanic", "%12.2m", false},
    {"Property insurance/$100 of capital valuation", "%12.2m", false},
    {"$/ton professional services (permitting, engineering)", "%12.2m", false},
    {"General expenses/unit/shift (contract services)", "%12.2m", false},
    {"Royality rate ($/sold ton)", "%12.2m", false},
    {"$/ton reclamation tax (SMRCRA)", "%12.2m", false},
    {"Acquistion cost (depletion %/ton of coal in-place", "%12.2m", false},
    {"Overhead allocation/year", "%12.2m", false},
    {"Reclamation provision (cost/raw ton)", "%12.2m", false},
    {"Coal haulage cost/ton", "%12.2m", false},
    {"$/ton rail loadout cost", "%12.2m", false},
    {"Preparaton plant cost/raw ton of coal", "%12.2m", false},
    {"% parting recovered from wash plant", "%6.0f", true},
    {"% Coal recovered from wash plant", "%6.0f", true},
    {"% Run-of-mine product recovered form wash plant", "%6.0f", true},
    {"% Factor for hourly payroll", "%6.0f", true},
    {"% 2nd Factor for hourly payroll", "%6.0f", true},
    {"% 3rd Factor for hourly payroll", "%6.0f", true},
    {"Hoist cost/hour", "%12.2m", false},
    {"Exploration cost", "%12.2m", false},
};

// Indexed by the SectionTons row in production().
const char* const kProductionLabels[10] = {
    "Raw tons coal prod/yr", "Raw tons parting prod/yr", "Raw tons dilution prod/yr", "ROM total",
    "Clean tons coal/yr",    "Clean tons parting/yr",    "Clean tons dilution/yr",    "Wash total",
    "Raw tons/year",         "Washed -- Sold tons/year"};

// A value column: the engine's column (0 to 2 sections, 3 the combined mine) at a right edge.
struct ValueColumn {
  int column;
  double x;
};
struct StatementColumn {
  int column;
  double annualX, perTonX;
};

// label and statementLabel are the left x of the row labels, while the x of values and the
// statement's annualX and perTonX are right edges, all in inches. sections counts the engine
// columns the labour and equipment tables go through; the combined column appears only in values
// and statement.
struct Layout {
  std::vector<ValueColumn> values;  // assumptions and production
  double label;
  std::vector<StatementColumn> statement;
  double statementLabel;
  QStringList columnNames;  // of the value and statement columns; none for one section
  int sections;
};

// Longwall has two sections plus the combined mine, and truck-shovel-dragline has three plus
// combined. Every other layout has one section, column 0 only, with no column names.
Layout layoutOf(MineModelLayout l) {
  switch (l) {
    case MineModelLayout::Longwall:
      return {
          {{0, 2.75}, {1, 3.75}, {kMineColumn, 4.75}},
          5.0,
          {{0, 4.0, 5.0}, {1, 6.5, 7.5}, {kMineColumn, 9.0, 10.0}},
          1.75,
          {QStringLiteral("Longwall"), QStringLiteral("Development"), QStringLiteral("Combined")},
          2};
    case MineModelLayout::TruckShovelDragline:
      return {{{0, 2.75}, {1, 3.75}, {2, 4.75}, {kMineColumn, 5.75}},
              6.0,
              {{0, 3.5, 4.0}, {1, 5.5, 6.0}, {2, 7.5, 8.0}, {kMineColumn, 10.0, 10.5}},
              0.5,
              {QStringLiteral("Coal"), QStringLiteral("Benching"), QStringLiteral("Dragline"),
               QStringLiteral("Combined")},
              3};
    case MineModelLayout::SingleSection: break;
  }
  return {{{0, 2.75}}, 3.0, {{0, 4.0, 5.0}}, 1.75, {}, 1};
}

QString fmt(const char* format, double v) {
  return formatReportNumber(QString::fromLatin1(format), v);
}
QString money0(double v) { return fmt("%12.0m", v); }
QString money2(double v) { return fmt("%12.2m", v); }

// Section headings of the tables by layout.
QStringList sectionHeadings(MineModelLayout l, bool salaried) {
  if (l == MineModelLayout::Longwall)
    return {QStringLiteral("Longwall -- Production"), QStringLiteral("Longwall -- Development")};
  if (l == MineModelLayout::TruckShovelDragline)
    return {QStringLiteral("Coal"),
            salaried ? QStringLiteral("BenchingDragline") : QStringLiteral("Benching"),
            QStringLiteral("Dragline")};
  return {};
}

// A tab table: the widths with the body's justification, and its two header rows.
struct Table {
  TabSet body;
  QStringList header1, header2;
  // Both header rows share the body's widths. The first has no bottom box and the second no top
  // box, so each header cell prints as one centred box over two lines.
  TabSet head1() const {
    return body.withBoxes(BoxLeft | BoxRight | BoxTop).withAlign(Align::Center);
  }
  TabSet head2() const {
    return body.withBoxes(BoxLeft | BoxRight | BoxBottom).withAlign(Align::Center);
  }
};

struct Cell {
  double width;
  const char* h1;
  const char* h2;
};

// Columns start 0.5 in from the left edge and follow one another. The first is centred and the
// others right-justified unless allCentred is set. The wage table's widths add up to 9.85 in, so
// it ends at 10.35 in on the 11 in wide landscape page.
Table makeTable(const std::vector<Cell>& cells, bool allCentred) {
  Table t;
  t.body.start = 0.5;
  for (size_t i = 0; i < cells.size(); ++i) {
    TabStop s;
    s.width = cells[i].width;
    s.align = (i == 0 || allCentred) ? Align::Center : Align::Right;
    s.margin = 0.05;
    s.boxes = BoxAll;
    s.minPointSize = 5;
    t.body.stops.push_back(s);
    t.header1 << QString::fromLatin1(cells[i].h1);
    t.header2 << QString::fromLatin1(cells[i].h2);
  }
  return t;
}

class Writer {
 public:
  Writer(PageWriter& w, const TMineModelCalculation& m, const MineModelReportInput& in)
      : w_(w), m_(m), in_(in), s_(in.settings), l_(layoutOf(in.layout)) {}

  void body();

 private:
  double mid() const { return w_.pageWidth() / 2; }
  void size(double points, bool bold = false) {
    w_.setFontSize(points);
    w_.setBold(bold);
  }
  // A text that must keep within room inches (a label before its value, a heading beside the
  // next one): made smaller by half points where the report font is too wide for it.
  void printWithin(const QString& text, double x, Align align, double room) {
    const FontSpec font = w_.font();
    FontSpec f = font;
    while (f.pointSize > 5 && textmetrics::width(f, text) > room) f.pointSize -= 0.5;
    w_.setFont(f);
    w_.printAt(x, align, text);
    w_.setFont(font);
  }
  // An explicit new page: its first baseline at the top margin.
  void pageBreak() {
    w_.newPage();
    w_.setYPos(s_.topMargin);
  }
  void bigHeading(const QString& text) {
    size(16, true);
    w_.setPenWidth(0);
    w_.setPenColor(Qt::black);
    w_.printCenter(text, mid());
  }
  void rule() {
    const double y = w_.yPos();
    // Runs from the statement labels' left edge to the right edge of the last per-ton column, for
    // example 1.75 to 5.0 in for one section.
    w_.line(l_.statementLabel, y, l_.statement.back().perTonX, y);
    w_.newLine();
  }

  void titlePage();
  void assumptions();
  void production();
  void statement();
  void statementGroup(const QString& title, const std::vector<int>& lines, int totalLine,
                      const std::vector<int>& blankBefore);
  // The heading of a table, at the top of a new page.
  void tableHeading(const QString& text);
  // A section's heading (none for one section), on a new page when its first group's heading
  // would be: when, at the headings' size, fewer than groupLines are left after the section
  // heading. Without headings, on a new page when fewer than groupLines are left.
  void sectionHeading(const QStringList& headings, int s, int groupLines);
  // A group's heading and its table's header, on a new page when fewer than minLines of the
  // heading's size are left at its line.
  void groupHeading(const QString& name, const Table& t, int minLines);
  void bodyRow(const Table& t, const QStringList& cells, int minLines);
  void wageLabour();
  void salariedLabour();
  void equipmentOperating();
  void equipmentCapital();
  // Rows of a section in a report-line matrix, no more than the matrix holds.
  template <typename Line>
  static int rowsOf(const TLineMatrix<Line>& matrix, int s, int count) {
    // A section beyond the matrix's columns has no rows; otherwise the count is clamped to
    // 0..RowCount, so 25 rows asked of a 20-row matrix give 20.
    if (s >= matrix.ColumnCount()) return 0;
    return std::clamp(count, 0, matrix.RowCount());
  }
  // A cost type of -1 counts as not yearly.
  bool yearly() const { return s_.costType == 1; }

  PageWriter& w_;
  const TMineModelCalculation& m_;
  const MineModelReportInput& in_;
  const MineModelReportSettings& s_;
  const Layout l_;
};

// The footer's texts (8 points, their baseline 0.1 in above the bottom margin) and the gap
// above them.
constexpr double kFooterRoom = 0.3;

// The footer of every page: the date, the program and cost type, the page number.
void footer(PageWriter& w, const MineModelReportSettings& s, const QDate& today) {
  // The footer sets its own margins and font, so it prints the same whatever the body left set.
  // Its margins leave out kFooterRoom. The cost text names the cash cost for 0 and the yearly cost
  // for 1; any other value leaves only the fixed prefix.
  w.setMargins(s.leftMargin, s.topMargin, s.rightMargin, s.bottomMargin);
  w.setFontName(s.fontName);
  w.setFontSize(8);
  w.setBold(false);
  w.setUnderline(false);
  w.setYPos(w.pageHeight() - s.bottomMargin - 0.1);
  w.printLeft(QLocale::system().toString(today, QLocale::ShortFormat), s.leftMargin);
  QString cost = QStringLiteral("Quarnel 2003 -- 2.14.66nx -- ");
  if (s.costType == 0) cost += QStringLiteral("Cash Cost");
  if (s.costType == 1) cost += QStringLiteral("Yealy Cost");
  w.printCenter(cost, w.pageWidth() / 2);
  w.printRight(QString::number(w.pageNumber()), w.pageWidth() - s.rightMargin);
}

void Writer::body() {
  // The body stops a footer's height above the bottom margin: the footer's line sits just above
  // that margin, and a last row reaching it would print over the footer's texts.
  w_.setMargins(s_.leftMargin, s_.topMargin, s_.rightMargin, s_.bottomMargin + kFooterRoom);
  w_.setFontName(s_.fontName);
  // LabourTables and EquipmentTables print only their own tables. The page break between the
  // labour and equipment tables comes only in the whole report, because salariedLabour ends
  // without one.
  if (in_.mode == WholeReport) {
    titlePage();
    assumptions();
    production();
    statement();
  }
  if (in_.mode == WholeReport || in_.mode == LabourTables) {
    wageLabour();
    salariedLabour();
  }
  if (in_.mode == WholeReport) pageBreak();
  if (in_.mode == WholeReport || in_.mode == EquipmentTables) {
    equipmentOperating();
    equipmentCapital();
  }
}

void Writer::titlePage() {
  const double top = s_.topMargin;
  w_.setPenColor(Qt::black);
  w_.setPenWidth(0.02);
  w_.roundRect(s_.leftMargin, top - 0.2, w_.pageWidth() - s_.rightMargin, top + 0.8, 0.25, 0.25);
  w_.setUnderline(false);
  size(s_.titleFontSize);
  w_.setYPos(top + 0.2);
  // Title and subtitle are centred 0.5 in right of the page middle, at top + 0.2 and top + 0.6.
  w_.printCenter(s_.title, mid() + 0.5);
  // The subtitle is 8 points smaller than the title, for example 12 points for a 20 point title. A
  // title of 8 points or less leaves the subtitle at the title's size.
  if (s_.titleFontSize - 8 > 0) w_.setFontSize(s_.titleFontSize - 8);
  w_.setYPos(top + 0.6);
  w_.printCenter(s_.subTitle, mid() + 0.5);
  w_.setYPos(top + 1.3);

  size(20, true);
  w_.setPenWidth(0);
  // The model name prints at 20 points bold, then the date and id at 16 points; an invalid date
  // leaves an empty line.
  w_.printCenter(in_.modelName, mid());
  w_.newLine();
  size(16, true);
  w_.printCenter(
      in_.date.isValid() ? QLocale::system().toString(in_.date, QLocale::ShortFormat) : QString(),
      mid());
  w_.newLine();
  w_.printCenter(QStringLiteral("Mine Model ID: ") + QString::number(in_.mmid), mid());
  w_.newLine();
  w_.newLine();
  // With fewer than five lines left, the memo starts on a new page, and the blank line that
  // follows is then 10 points high instead of the current size.
  if (w_.linesLeft() < 5) {
    pageBreak();
    w_.setFontSize(10);
  }
  w_.setBold(false);
  w_.printLeft(QStringLiteral(" "), s_.leftMargin);
  w_.newLine();
  w_.setFontSize(12);

  MemoBlock memo(w_, in_.memo, s_.leftMargin + 0.5, w_.pageWidth() - s_.rightMargin);
  // The memo wraps between 0.5 in inside the left margin and the right margin. When text remains
  // and only one line is left on the page, the rest goes to a new page after two blank 12 point
  // lines.
  for (int printed = 0; printed < memo.lineCount() && !memo.atEnd(); ++printed) {
    memo.printLine();
    if (!memo.atEnd() && w_.linesLeft() == 1) {
      pageBreak();
      w_.setFontSize(12);
      for (int i = 0; i < 2; ++i) {
        w_.printLeft(QStringLiteral(" "), s_.leftMargin);
        w_.newLine();
      }
    }
  }
  for (int i = 0; i < 3; ++i) w_.newLine();
  pageBreak();
}

void Writer::assumptions() {
  w_.setYPos(s_.topMargin);
  bigHeading(in_.layout == MineModelLayout::Longwall
                 ? QStringLiteral("Longwall and CM Development Mining Assumptions")
             : in_.layout == MineModelLayout::TruckShovelDragline
                 ? QStringLiteral("Truck-Shovel and Dragline Mining Assumptions")
                 : in_.mineTypeName + QStringLiteral(" Mining Assumptions"));
  w_.setBold(false);
  w_.newLine();
  w_.newLine();
  size(8);
  // Multi-section layouts first print the column names right-aligned over the value columns.
  if (!l_.columnNames.isEmpty()) {
    for (size_t i = 0; i < l_.values.size(); ++i)
      w_.printRight(l_.columnNames[qsizetype(i)], l_.values[i].x);
    w_.newLine();
  }
  const int type = m_.MineTypeID;
  // The strip mines: every surface method but those that mine from a highwall.
  const bool strippingRatio =
      (MineType::Surface - MineType::Set{MineType::Auger, MineType::Highwall}).contains(type);
  const bool overburden = MineType::Overburden.contains(type);
  // The stripping-ratio row prints only for strip mines, and the overburden rows only for types in
  // MineType::Overburden; skipped rows leave no gap.
  for (int row = 0; row < 42; ++row) {
    if (row == SI::StripRatio && !strippingRatio) continue;
    if ((row == SI::OSpreadShift || row == SI::CISExplosivesOver) && !overburden) continue;
    const AssumptionRow& a = kAssumptions[row];
    for (const ValueColumn& c : l_.values) {
      QString value = fmt(a.format, m_.SectionInputs[size_t(row)][size_t(c.column)]);
      if (a.percent) value += QLatin1Char('%');
      w_.printRight(value, c.x);
    }
    w_.printLeft(QString::fromLatin1(a.label), l_.label);
    w_.newLine();
  }
  w_.newLine();
  pageBreak();
}

void Writer::production() {
  size(8);
  w_.setYPos(s_.topMargin);
  for (int row = 0; row < ST::Count; ++row) {
    // A blank line separates the rows before ST::AnnualROMTons from it and the rows after.
    if (row == ST::AnnualROMTons) w_.newLine();
    for (const ValueColumn& c : l_.values)
      w_.printRight(fmt("%20.0n", m_.SectionTons[size_t(row)][size_t(c.column)]), c.x);
    w_.printLeft(QString::fromLatin1(kProductionLabels[row]), l_.label);
    w_.newLine();
  }
  w_.newLine();
  // The man-hour figures print only in the last value column: the combined mine for multi-section
  // layouts, or column 0 for one section.
  const double x = l_.values.back().x;
  const struct {
    double value;
    const char* format;
    const char* label;
  } hours[] = {{m_.ProductionManHours, "%20.0n", "Man-hours Worked Production"},
               {m_.AuxiliaryManHours, "%20.0n", "Man-hours Worked Auxiliary"},
               {m_.SalariedManHours, "%20.0n", "Man-hours Worked Salaried"},
               {m_.TonsPerManHour, "%10.2n", "Raw Tons per Man-hour Worked"}};
  for (const auto& h : hours) {
    w_.printRight(fmt(h.format, h.value), x);
    w_.printLeft(QString::fromLatin1(h.label), l_.label);
    w_.newLine();
  }
  pageBreak();
}

void Writer::statementGroup(const QString& title, const std::vector<int>& lines, int totalLine,
                            const std::vector<int>& blankBefore) {
  // A label keeps clear of the first figure right of it, whose right edge is at x.
  const auto labelRoom = [&](double x, const QString& figure) {
    return x - textmetrics::width(w_.font(), figure.trimmed()) - 0.1 - l_.statementLabel;
  };
  w_.setBold(true);
  const StatementColumn& first = l_.statement.front();
  // Without column names, the first figure on the heading line is the per-ton header; otherwise it
  // is the first section's name at the annual edge. Example for one section with Cost/Ton 0.5 in
  // wide: 5.0 - 0.5 - 0.1 - 1.75 leaves 2.65 in for the title.
  printWithin(title, l_.statementLabel, Align::Left,
              l_.columnNames.isEmpty() ? labelRoom(first.perTonX, QStringLiteral("Cost/Ton"))
                                       : labelRoom(first.annualX, l_.columnNames.front()));
  // Each per-ton header gets the room between the two right edges less 0.05 in, so 5.0 - 4.0 -
  // 0.05 = 0.95 in for one section.
  for (size_t i = 0; i < l_.statement.size(); ++i) {
    const StatementColumn& c = l_.statement[i];
    // Beside the section's name, which ends at the annual column.
    printWithin(QStringLiteral("Cost/Ton"), c.perTonX, Align::Right, c.perTonX - c.annualX - 0.05);
    if (!l_.columnNames.isEmpty()) w_.printRight(l_.columnNames[qsizetype(i)], c.annualX);
  }
  w_.newLine();
  rule();
  w_.setBold(false);
  for (const int line : lines) {
    if (line == totalLine) rule();
    if (std::find(blankBefore.begin(), blankBefore.end(), line) != blankBefore.end()) w_.newLine();
    for (const StatementColumn& c : l_.statement) {
      const TCostCell& cell = m_.Cost(line, c.column);
      w_.printRight(money0(cell.Annual), c.annualX);
      w_.printRight(money2(cell.PerTon), c.perTonX);
    }
    // The line's name comes from column 0's cell and keeps clear of the same line's annual figure
    // in the first column.
    printWithin(m_.Cost(line, 0).Name, l_.statementLabel, Align::Left,
                labelRoom(first.annualX, money0(m_.Cost(line, first.column).Annual)));
    w_.newLine();
  }
}

// Both ends are included, so 14 to 22 gives nine lines.
std::vector<int> lineRange(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

void Writer::statement() {
  w_.setYPos(s_.topMargin);
  bigHeading(QStringLiteral("Operation Statement"));
  w_.setBold(false);
  w_.newLine();
  w_.newLine();
  size(8);
  statementGroup(QStringLiteral("Direct Costs"), lineRange(1, 13), 13, {});
  w_.newLine();
  w_.newLine();
  // Cash cost leaves out depreciation, depletion and amortisation.
  statementGroup(QStringLiteral("Indirect Costs"), lineRange(s_.costType == 0 ? 17 : 14, 22), 22,
                 {});
  w_.newLine();
  w_.newLine();
  statementGroup(QStringLiteral("Other Costs"), lineRange(23, 27), 0, {25, 27});
  pageBreak();
  statementGroup(QStringLiteral("Royalities, Taxes, and Fees"), lineRange(28, 37), 35, {36});
  pageBreak();
}

void Writer::tableHeading(const QString& text) {
  w_.setYPos(s_.topMargin);
  bigHeading(text);
  w_.newLine();
}

void Writer::sectionHeading(const QStringList& headings, int s, int groupLines) {
  if (headings.isEmpty()) {
    if (w_.linesLeft() < groupLines) {
      pageBreak();
      size(12, true);
    }
    return;
  }
  // The heading takes the line below the last one written and the next; the group heading's
  // line follows. Were the group to start a page, the heading would end this one alone.
  constexpr int kHeadingLines = 3;
  // The size is set before the check so that linesLeft counts 12 point lines. With groupLines 5,
  // the section heading needs 8 lines left or it starts a new page.
  size(12, true);
  if (w_.linesLeft() < groupLines + kHeadingLines) pageBreak();
  w_.newLine();
  w_.printLeft(headings.value(s), s_.leftMargin + 0.1);
  w_.newLine();
}

void Writer::groupHeading(const QString& name, const Table& t, int minLines) {
  // The blank line before the name comes first, so the check counts from the heading's own line.
  // After the name, two blank 8 point lines come before the bold header rows.
  size(12, true);
  w_.newLine();
  if (w_.linesLeft() < minLines) {
    pageBreak();
    size(12, true);
  }
  w_.printLeft(name, s_.leftMargin + 0.1);
  w_.newLine();
  size(8);
  w_.newLine();
  w_.newLine();
  w_.setBold(true);
  w_.tabRow(t.head1(), t.header1);
  w_.newLine();
  w_.tabRow(t.head2(), t.header2);
  w_.newLine();
  w_.setBold(false);
}

void Writer::bodyRow(const Table& t, const QStringList& cells, int minLines) {
  w_.tabRow(t.body, cells);
  w_.newLine();
  // The check follows each row, so a page ends once fewer than minLines remain; after a break the
  // rows continue at 8 points from the top margin.
  if (w_.linesLeft() < minLines) {
    pageBreak();
    size(8);
  }
}

QString integer(std::int32_t v) { return QString::number(v); }

void Writer::wageLabour() {
  const Table t = makeTable({{2.0, "Employee", " "},
                             {0.6, "# of Empls", "1st Shift"},
                             {0.6, "# of Empls", "2nd Shift"},
                             {0.6, "# of Empls", "3rd Shift"},
                             {0.6, "# of Empls", "4th Shift"},
                             {0.6, "Hours", "Per SHift"},
                             {1.0, "Payroll", "Rate/Day"},
                             {0.6, "Grade", ""},
                             {0.65, "Base", "Rate"},  // not a schema name
                             {0.65, "Adj 1st", "Shift"},
                             {0.65, "Adj 2nd", "Shift"},
                             {0.65, "Adj 3rd", "Shift"},
                             {0.65, "Adj 4th", "Shift"}},
                            true);
  const QStringList headings = sectionHeadings(in_.layout, false);
  tableHeading(QStringLiteral("Wage Labor"));
  for (int s = 0; s < l_.sections; ++s) {
    sectionHeading(headings, s, 5);
    // The count allows one total row per group besides the employee rows, clamped to the matrix.
    const int rows =
        rowsOf(m_.HourlyLines, s, m_.HourlyLineCount[size_t(s)] + m_.HourlyGroupCount[size_t(s)]);
    bool groupOpen = false;
    for (int r = 0; r < rows; ++r) {
      const THourlyLine& h = m_.HourlyLines.At(r, s);
      if (h.GroupName == kTotalLine) {
        // A group without employees has nothing to show.
        if (!groupOpen) continue;
        groupOpen = false;
        w_.newLine();
        w_.setBold(true);
        const struct {
          const char* label;
          double value;
        } totals[] = {{"Total Daily 1st Shift:", h.AdShift1},
                      {"Total Daily 2nd Shift:", h.AdShift2},
                      {"Total Daily 3rd Shift:", h.AdShift3},
                      {"Total Daily 4th Shift (not included in daily wages):", h.AdShift4},
                      {"Total Daily Payroll:", h.PayrollDay},
                      {"Total Daily With Over Time Pay:", h.Rate}};
        // The six totals come from the Total Line row's own fields, each with its label at 2.0 in
        // and its amount at 5.8 in.
        for (const auto& total : totals) {
          w_.printLeft(QString::fromLatin1(total.label), 2.0);
          w_.printLeft(money2(total.value), 5.8);
          w_.newLine();
        }
        w_.setBold(false);
        continue;
      }
      // A group's heading prints at its first employee row, so the heading and the first row
      // always appear together.
      if (!groupOpen) {
        groupHeading(h.GroupName, t, 5);
        groupOpen = true;
      }
      bodyRow(t,
              {h.EmployeeName, integer(h.Shift1), integer(h.Shift2), integer(h.Shift3),
               integer(h.Shift4), fmt("%10.0n", h.HoursPerShift), money2(h.PayrollDay),
               integer(h.GradeCode), money2(h.Rate), money2(h.AdShift1), money2(h.AdShift2),
               money2(h.AdShift3), money2(h.AdShift4)},
              8);
    }
    w_.newLine();
    size(10, true);
    w_.printLeft(QStringLiteral("Total Annual Payroll (includes 4th Shift):"), 2.0);
    // After all of a section's groups comes that section's annual payroll.
    w_.printLeft(money0(m_.HourlyPayroll[size_t(s)]), 5.8);
    w_.setBold(false);
    w_.newLine();
  }
  pageBreak();
}

void Writer::salariedLabour() {
  const Table t = makeTable({{2.0, "Employee", " "},
                             {0.75, "# of Empls", "1st Shift"},
                             {0.75, "# of Empls", "2nd Shift"},
                             {0.75, "# of Empls", "3rd Shift"},
                             {0.75, "# of Empls", "4th Shift"},
                             {1.0, "Base Salary", "Per Year"},
                             {1.0, "Total Salary", "Per Year"}},
                            false);
  const QStringList headings = sectionHeadings(in_.layout, true);
  tableHeading(QStringLiteral("Salaried Labor"));
  for (int s = 0; s < l_.sections; ++s) {
    sectionHeading(headings, s, 5);
    const int rows = rowsOf(m_.SalariedLines, s, m_.SalariedLineCount[size_t(s)]);
    for (int r = 0; r < rows; ++r) {
      // Salaried rows have no total rows. With group names A, A and B, headings print before rows
      // 0 and 2.
      const TSalariedLine& e = m_.SalariedLines.At(r, s);
      // A group is a run of rows with one group name.
      if (r == 0 || m_.SalariedLines.At(r - 1, s).GroupName != e.GroupName)
        groupHeading(e.GroupName, t, 5);
      bodyRow(t,
              {e.EmployeeName, integer(e.Shift1), integer(e.Shift2), integer(e.Shift3),
               integer(e.Shift4), money2(e.Rate), money2(e.TSalaryYear)},
              8);
    }
    w_.newLine();
    w_.newLine();
    size(10, true);
    w_.printLeft(QStringLiteral("Total Annual Salary:"), 2.0);
    w_.printLeft(money0(m_.SalariedPayroll[size_t(s)]), 5.8);
    w_.newLine();
    // The label is held to 3.7 in so that it ends before the amount at 5.8 in.
    printWithin(QStringLiteral("Total Annual Overhead (includes Hourly and Salaried):"), 2.0,
                Align::Left, 3.7);
    w_.printLeft(money0(m_.OverheadSalaries[size_t(s)]), 5.8);
    w_.setBold(false);
  }
}

void Writer::equipmentOperating() {
  std::vector<Cell> cells = {{2.0, "Equipment",  // not a schema name
                              " "},
                             {0.5, "# Units", "1st Shift"},
                             {0.5, "# Units", "2nd Shift"},
                             {0.5, "# Units", "3rd Shift"},
                             {0.5, "# Units", "4th Shift"},
                             {0.75, "Hrs Worked", "Per Shift"},
                             {0.75, "Total R&M", "Per Day"},
                             {0.75, "Total F&L", "Per Day"}};
  // Cost type 1 adds a daily depreciation column after F&L per day and an hourly one at the end.
  if (yearly()) cells.push_back({0.75, "Total Depr", "Per Day"});
  cells.push_back({0.75, "R&M", "Per Hour"});
  cells.push_back({0.75, "F&L", "PerHour"});
  if (yearly()) cells.push_back({0.75, "Depr", "Per Hour"});
  const Table t = makeTable(cells, false);
  const QStringList headings = sectionHeadings(in_.layout, false);

  tableHeading(QStringLiteral("Capital Equipment"));
  for (int s = 0; s < l_.sections; ++s) {
    sectionHeading(headings, s, 7);
    const size_t si = size_t(s);
    const int rows =
        rowsOf(m_.EquipmentOperatingLines, s, m_.EquipLineCount[si] + 2 * m_.EquipGroupCount[si]);
    bool groupOpen = false;
    for (int r = 0; r < rows; ++r) {
      const TEquipmentOperatingLine& e = m_.EquipmentOperatingLines.At(r, s);
      if (e.GroupName == kTotalLine) {
        // The daily total row, then the annual total row.
        const TEquipmentOperatingLine* annual =
            r + 1 < rows ? &m_.EquipmentOperatingLines.At(r + 1, s) : nullptr;
        // The annual row is consumed here even for a group with nothing shown, so it is never read
        // as an equipment line. When the daily total is the last row, there is no annual one.
        ++r;
        if (!groupOpen) continue;  // a group without equipment has nothing to show
        groupOpen = false;
        // An empty row of boxes separates the group's units from its totals.
        w_.tabRow(t.body, {});
        w_.newLine();
        w_.setBold(true);
        const auto totalRow = [&](const QString& label, const TEquipmentOperatingLine& x) {
          // The totals fill the Total R&M and Total F&L per-day columns, the 7th and 8th, plus
          // Total Depr per day when yearly.
          QStringList c = {label, {}, {}, {}, {}, {}, money0(x.TRMDay), money0(x.TFLDay)};
          if (yearly()) c << money0(x.TDepDay);
          w_.tabRow(t.body, c);
          w_.newLine();
        };
        totalRow(QStringLiteral("Daily Total"), e);
        if (annual) totalRow(QStringLiteral("Annual Total"), *annual);
        w_.setBold(false);
        continue;
      }
      if (!groupOpen) {
        groupHeading(e.GroupName, t, 7);
        groupOpen = true;
      }
      QStringList c = {e.EquipmentName,   integer(e.Shift1), integer(e.Shift2),
                       integer(e.Shift3), integer(e.Shfit4), integer(e.HoursPerShift),
                       money2(e.TRMDay),  money2(e.TFLDay)};
      if (yearly()) c << money2(e.TDepDay);
      c << money2(e.RMHr) << money2(e.FLHr);
      if (yearly()) c << money2(e.HrDeprec);
      bodyRow(t, c, 9);
    }
    w_.newLine();
    w_.newLine();
    size(8, true);
    w_.printLeft(QStringLiteral("Grand Total:"), 2.0);
    // The grand totals print just left of their columns' left edges. 0.5 + 2.0 + 4 × 0.5 + 0.75
    // puts Total R&M at 5.25 in, F&L at 6.0 in and Depr at 6.75 in.
    w_.printLeft(money0(m_.AnnualRepairMaint[si]), 5.2);
    w_.printLeft(money0(m_.AnnualFuelLube[si]), 5.95);
    if (yearly()) w_.printLeft(money0(m_.AnnualHourlyDepreciation[si]), 6.7);
    w_.setBold(false);
  }
  // The capital table follows on the next page after a blank line and has no table heading of its
  // own.
  pageBreak();
  w_.newLine();
}

void Writer::equipmentCapital() {
  std::vector<Cell> cells = {{1.8, "Equipment", " "},  // not a schema name
                             {0.65, "Number", "Units"},
                             {0.65, "Total Hrs", "Per Day"},
                             {1.0, "Unit", "Cost"}};
  // Cost type 1 adds depreciation term, hourly and straight-line depreciation before Equipment
  // Costs, and amortisation and usable life after it.
  if (yearly()) {
    cells.push_back({0.75, "Depr Term", "Hours"});
    cells.push_back({0.75, "Hourly", "Deprec"});
    cells.push_back({1.0, "Str. Line", "Deprec"});
  }
  cells.push_back({1.0, "Equipment", "Costs"});  // not a schema name
  if (yearly()) {
    cells.push_back({1.0, "Development", "Amortization"});
    cells.push_back({0.75, "Usable Life", "Years"});
  }
  cells.push_back({0.55, "Real", "Property"});
  const Table t = makeTable(cells, false);
  const QStringList headings = sectionHeadings(in_.layout, false);

  for (int s = 0; s < l_.sections; ++s) {
    sectionHeading(headings, s, 7);
    const size_t si = size_t(s);
    const int rows =
        rowsOf(m_.EquipmentCapitalLines, s, m_.EquipLineCount[si] + m_.EquipGroupCount[si]);
    bool groupOpen = false;
    for (int r = 0; r < rows; ++r) {
      const TEquipmentCapitalLine& e = m_.EquipmentCapitalLines.At(r, s);
      if (e.GroupName == kTotalLine) {
        if (!groupOpen) continue;
        groupOpen = false;
        w_.tabRow(t.body, {});
        w_.newLine();
        w_.setBold(true);
        // The yearly total fills Str. Line Deprec, Equipment Costs and Development Amortization,
        // the 7th to 9th columns; otherwise it fills only Equipment Costs, the 5th column.
        if (yearly())
          w_.tabRow(t.body, {QStringLiteral("Total"),  // not a schema name
                             {},
                             {},
                             {},
                             {},
                             {},
                             money0(e.AStrLineDep),
                             money0(e.TotalEquipCost),
                             money2(e.DevelAmort)});
        else
          w_.tabRow(t.body, {QStringLiteral("Total"),  // not a schema name
                             {},
                             {},
                             {},
                             money0(e.TotalEquipCost)});
        w_.newLine();
        w_.setBold(false);
        continue;
      }
      if (!groupOpen) {
        groupHeading(e.GroupName, t, 7);
        groupOpen = true;
      }
      QStringList c = {e.EquipmentName, integer(e.NumUnits), integer(e.TotalHrsDay),
                       money2(e.UnitCost)};
      if (yearly()) c << fmt("%10.0n", e.DepTermCal) << money2(e.HrDeprec) << money2(e.AStrLineDep);
      c << money2(e.TotalEquipCost);
      if (yearly()) c << money2(e.DevelAmort) << fmt("%10.0n", e.UseLife);
      c << e.RealProp;
      bodyRow(t, c, 9);
    }
    w_.newLine();
    w_.newLine();
    size(8, true);
    if (yearly()) {
      // The label is held to 2.9 in so that it ends before the amount at 5.0 in.
      printWithin(QStringLiteral("Total Capital, Depreciation & Amortization Costs:"), 2.0,
                  Align::Left, 2.9);
      w_.printLeft(money0(m_.AnnualStraightLineDepreciation[si]), 6.5);
    }
    w_.printLeft(money0(m_.TotalEquipmentCost[si]), 5.0);
    if (yearly()) w_.printLeft(money2(m_.DevelopmentAmortization[si]), 8.5);
    w_.newLine();
    w_.printLeft(QStringLiteral("Total Real Property:"), 2.0);
    w_.printLeft(money0(m_.RealPropertyEquipmentCost[si]), 5.0);
    w_.newLine();
    w_.setBold(false);
  }
}

}  // namespace

// Mine types in neither layout set get one section.
MineModelLayout mineModelLayout(int mineTypeId) {
  if (MineType::LongwallLayout.contains(mineTypeId)) return MineModelLayout::Longwall;
  if (MineType::TSDraglineLayout.contains(mineTypeId)) return MineModelLayout::TruckShovelDragline;
  return MineModelLayout::SingleSection;
}

// Only these exact texts match; anything else gives -1.
int costTypeItem(const QString& costType) {
  if (costType == QLatin1String("Cash Cost")) return 0;
  if (costType == QLatin1String("Yearly Cost")) return 1;
  return -1;
}

void writeMineModelReport(PageWriter& w, const TMineModelCalculation& m,
                          const MineModelReportInput& in) {
  w.setPage(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
  // The footer copies the settings and the date, so it does not depend on in after this returns.
  // It is installed before the body, so pages written afterwards get it.
  w.onPageFooter = [settings = in.settings, today = in.today](PageWriter& pw) {
    footer(pw, settings, today);
  };
  // A calculation that is not ready or has an error gets no body written.
  if (m.CalcReady && !m.CalcError) Writer(w, m, in).body();
}

ReportDocument buildMineModelReport(const TMineModelCalculation& m, const MineModelReportInput& in,
                                    const PageProgress& progress) {
  PageWriter w(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
  w.setTitle(QStringLiteral("Mine Model Report"));
  // The header hook reports each page number to progress and holds it by reference. Both hooks are
  // cleared once finish has run.
  if (progress) w.onPageHeader = [&progress](PageWriter& pw) { progress(pw.pageNumber()); };
  writeMineModelReport(w, m, in);
  ReportDocument doc = w.finish();
  doc.printJobName = QStringLiteral("ReportPrinter Report");
  w.onPageHeader = nullptr;
  w.onPageFooter = nullptr;
  return doc;
}

}  // namespace quarnel
