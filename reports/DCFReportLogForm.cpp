/*
 * Shows the DCF report log as a read-only five-column table with a total of tons below it, and
 * prints it through a print preview. The log object is a member, built over the AreaSmall dataset;
 * it calls linesChanged on each change, which appends new rows or rebuilds the table and refreshes
 * the total. Printing lays out the same cells on pages, with column widths taken as shares of the
 * page width, and repeats the title and heading row on each page. It ends with a shaded total row.
 * Placement is restored on the first non-spontaneous show and saved on close or done.
 */
#include "reports/DCFReportLogForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "reports/RegistryPlacement.h"

namespace quarnel {

namespace {

// The headings follow the column order of cellsOf.
const char* const kHeads[] = {"Resource ID", "Area Name", "Message",  // not a schema name
                              "LMU's", "Tons of Coal"};
constexpr int kColumns = 5;
// Shares of the page width the printout gives each column.
constexpr std::array<double, kColumns> kPrintShares = {0.10, 0.22, 0.44, 0.10, 0.14};

// Columns 3 and 4, LMU's and tons, are right-aligned both on screen and in print.
bool rightAligned(int column) { return column >= 3; }

// A line's cell texts; "\r" in a message breaks its line.
std::array<QString, kColumns> cellsOf(const TDCFReportLogLine& line) {
  QString message = line.Message;
  // CRLF is replaced first so that it becomes one break and not two; the number texts are trimmed
  // so right alignment lines them up.
  message.replace(QLatin1String("\r\n"), QLatin1String("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return {QString::number(line.AreaID), line.AreaName, message, line.LMUText.trimmed(),
          line.TonsText.trimmed()};
}

}  // namespace

TDCFReportLogForm::TDCFReportLogForm(Dataset& areaSmall, QWidget* parent)
    : QDialog(parent), log_(areaSmall) {
  setObjectName(QStringLiteral("DCFReportLogForm"));
  setWindowTitle(QStringLiteral("DCF Report Log"));
  resize(760, 480);

  auto* title = new QLabel(QStringLiteral("DCF Report Log"), this);
  QFont titleFont = title->font();
  titleFont.setBold(true);
  title->setFont(titleFont);

  DCFReportLogRV = new QTableWidget(0, kColumns, this);
  DCFReportLogRV->setObjectName(QStringLiteral("DCFReportLogRV"));
  QStringList heads;
  for (const char* h : kHeads) heads << QString::fromLatin1(h);
  DCFReportLogRV->setHorizontalHeaderLabels(heads);
  // Sorting stays off so rows keep log order, which linesChanged relies on when it appends by
  // index.
  DCFReportLogRV->setSortingEnabled(false);
  DCFReportLogRV->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DCFReportLogRV->setSelectionBehavior(QAbstractItemView::SelectRows);
  DCFReportLogRV->verticalHeader()->setVisible(false);
  DCFReportLogRV->horizontalHeader()->setSectionsClickable(false);
  // Only the message column stretches with the window; the others keep fixed widths.
  DCFReportLogRV->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  DCFReportLogRV->setColumnWidth(0, 80);
  DCFReportLogRV->setColumnWidth(1, 160);
  DCFReportLogRV->setColumnWidth(3, 80);
  DCFReportLogRV->setColumnWidth(4, 110);

  TotalLabel = new QLabel(this);
  TotalLabel->setObjectName(QStringLiteral("TotalLabel"));
  TotalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setToolTip(QStringLiteral("Close Window."));
  PrintBtn = new QPushButton(QStringLiteral("Print"), this);
  PrintBtn->setToolTip(QStringLiteral("Print DCF Report Log."));
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(PrintBtn, &QPushButton::clicked, this, &TDCFReportLogForm::PrintBtnClick);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(PrintBtn);
  buttons->addStretch();
  buttons->addWidget(CloseBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(DCFReportLogRV, 1);
  layout->addWidget(TotalLabel);
  layout->addLayout(buttons);

  // The callback is set before the first fill. The destructor clears it so that no change notice
  // reaches the form while it is being destroyed.
  log_.onLinesChanged = [this] { linesChanged(); };
  linesChanged();
}

TDCFReportLogForm::~TDCFReportLogForm() { log_.onLinesChanged = nullptr; }

double TDCFReportLogForm::TotalTons() const {
  double total = 0;
  // The total is summed from each line's tons text, the same text the table and the printout show.
  for (const TDCFReportLogLine& line : log_.lines()) total += StrToFloatNoCommas(line.TonsText);
  return total;
}

QString TDCFReportLogForm::TotalText() const {
  return QStringLiteral("Total Tons of Coal: ") + FormatThousands(TotalTons(), 0, 0);
}

void TDCFReportLogForm::linesChanged() {
  const auto& lines = log_.lines();
  const int shown = DCFReportLogRV->rowCount();
  const int count = static_cast<int>(lines.size());
  DCFReportLogRV->setUpdatesEnabled(false);
  // A batch adds lines one at a time: append them; a restart shows fewer lines than before.
  const int from = count >= shown ? shown : 0;
  DCFReportLogRV->setRowCount(count);
  for (int r = from; r < count; ++r) {
    const auto cells = cellsOf(lines[static_cast<size_t>(r)]);
    for (int c = 0; c < kColumns; ++c) {
      auto* item = new QTableWidgetItem(cells[static_cast<size_t>(c)]);
      if (rightAligned(c)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      DCFReportLogRV->setItem(r, c, item);
    }
  }
  DCFReportLogRV->setUpdatesEnabled(true);
  TotalLabel->setText(TotalText());
}

void TDCFReportLogForm::PrintTo(QPagedPaintDevice& device) const {
  QPainter p(&device);
  // If the painter cannot begin on the device, nothing is printed.
  if (!p.isActive()) return;
  const double width = p.viewport().width();
  const double bottom = p.viewport().height();
  QFont font(QStringLiteral("DejaVu Sans"), 9);
  QFont bold = font;
  bold.setBold(true);
  QFont titleFont = bold;
  titleFont.setPointSize(14);

  // x[c] is the left edge of column c, and x[5] is the right edge of the last column.
  std::array<double, kColumns + 1> x{};
  for (int c = 0; c < kColumns; ++c)
    x[size_t(c) + 1] = x[size_t(c)] + kPrintShares[size_t(c)] * width;
  p.setFont(font);
  const double pad = p.fontMetrics().averageCharWidth() * 0.6;
  // Padding is 0.6 of an average character width. The grid pen is at least 1 unit wide and grows
  // with the page: a page 4800 units wide gives 3.2.
  const QPen grid(Qt::black, std::max(1.0, width / 1500));

  // Height of a row of cells, with the long texts wrapped in their columns.
  auto rowHeight = [&](const std::array<QString, kColumns>& cells) {
    double h = p.fontMetrics().height();
    for (int c = 0; c < kColumns; ++c) {
      // A height of 1e6 lets boundingRect wrap the text without clipping it; the row takes its
      // tallest cell plus padding above and below.
      const QRectF cell(0, 0, x[size_t(c) + 1] - x[size_t(c)] - 2 * pad, 1e6);
      h = std::max(h, p.boundingRect(cell, Qt::TextWordWrap, cells[size_t(c)]).height());
    }
    return h + 2 * pad;
  };
  auto drawRow = [&](double y, double h, const std::array<QString, kColumns>& cells, bool shaded) {
    if (shaded) p.fillRect(QRectF(x[0], y, x[kColumns] - x[0], h), QColor(225, 225, 225));
    p.setPen(grid);
    for (int c = 0; c < kColumns; ++c) {
      const QRectF cell(x[size_t(c)], y, x[size_t(c) + 1] - x[size_t(c)], h);
      p.drawRect(cell);
      const int align =
          (rightAligned(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextWordWrap;
      p.drawText(cell.adjusted(pad, pad, -pad, -pad), align, cells[size_t(c)]);
    }
  };

  std::array<QString, kColumns> heads;
  for (int c = 0; c < kColumns; ++c) heads[size_t(c)] = QString::fromLatin1(kHeads[c]);
  double y = 0;
  auto pageTop = [&]() {
    p.setFont(titleFont);
    // The title sits in a band 1.5 title-font lines high, with the shaded bold heading row below
    // it; y is left under the headings, with the body font set.
    const double titleHeight = p.fontMetrics().height() * 1.5;
    p.drawText(QRectF(0, 0, width, titleHeight), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("DCF Report Log"));
    p.setFont(bold);
    const double h = rowHeight(heads);
    drawRow(titleHeight, h, heads, true);
    p.setFont(font);
    y = titleHeight + h;
  };
  pageTop();
  auto place = [&](const std::array<QString, kColumns>& cells, bool shaded) {
    const double h = rowHeight(cells);
    // A row that does not fit below y starts a new page, with the title and headings repeated;
    // rows are never split.
    if (y + h > bottom && y > 0) {
      device.newPage();
      pageTop();
    }
    drawRow(y, h, cells, shaded);
    y += h;
  };
  for (const TDCFReportLogLine& line : log_.lines()) place(cellsOf(line), false);
  // Bold is set before place() so the total row is also measured in bold.
  p.setFont(bold);
  place({QString(), QString(), QStringLiteral("Total"), QString(),  // not a schema name
         FormatThousands(TotalTons(), 0, 0)},
        true);
}

void TDCFReportLogForm::PrintBtnClick() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("DCF Report Log"));
  QPrintPreviewDialog preview(&printer, this);
  // The preview emits paintRequested whenever it needs its pages, so PrintTo may run several times
  // for one click.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* target) { PrintTo(*target); });
  preview.exec();
}

void TDCFReportLogForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Placement is restored once per showing; savePlacement clears the flag again.
  if (!event->spontaneous() && !placementRestored_) {
    placementRestored_ = true;
    RestoreFormPlacement(*this, QString::fromLatin1(kDCFReportLogFormPlacementKey));
  }
}

void TDCFReportLogForm::closeEvent(QCloseEvent* event) {
  savePlacement();
  QDialog::closeEvent(event);
}

void TDCFReportLogForm::done(int result) {
  savePlacement();
  QDialog::done(result);
}

void TDCFReportLogForm::savePlacement() {
  // No save happens unless a restore did. Clearing the flag makes a done() followed by closeEvent
  // save only once.
  if (!placementRestored_) return;
  placementRestored_ = false;
  SaveFormPlacement(*this, QString::fromLatin1(kDCFReportLogFormPlacementKey));
}

}  // namespace quarnel
