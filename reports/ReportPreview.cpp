/*
 * Shows a ReportDocument one page at a time as an image from renderImage, and hands printing and
 * PDF saving to the report layer. The form keeps three pieces of state: the page shown, the zoom
 * percent and the fit mode. Every change to them ends in render(), which redraws the page and
 * brings the page spin box and navigation buttons into line. A fitted zoom is recomputed from the
 * scroll area's viewport, so the form watches that viewport's resizes. showReportPreview is the
 * entry point, and an installed handler takes the document instead of the window.
 */
#include "reports/ReportPreview.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/Globals.h"
#include "platform/Prompt.h"
#include "reportkit/ReportRender.h"
#include "reports/ReportStatus.h"
#include "widgets/FileDialogs.h"

namespace quarnel {

namespace {

// A function-local static created on first use; while it is empty, the preview window is shown.
ReportPreviewHandler& previewHandler() {
  static ReportPreviewHandler handler;
  return handler;
}

// The zoom list: fits first, then percentages.
const struct {
  // The combo box rows follow this array's order, so zoomChosen uses the combo index as an index
  // here; percent is read only when fit is None.
  const char* text;
  TReportPreviewForm::Fit fit;
  double percent;
} kZooms[] = {
    {"Page width", TReportPreviewForm::Fit::Width, 0},
    {"Whole page", TReportPreviewForm::Fit::WholePage, 0},
    {"50%", TReportPreviewForm::Fit::None, 50},
    {"75%", TReportPreviewForm::Fit::None, 75},
    {"100%", TReportPreviewForm::Fit::None, 100},
    {"150%", TReportPreviewForm::Fit::None, 150},
    {"200%", TReportPreviewForm::Fit::None, 200},
};

// Room around the page inside the view, in pixels.
constexpr int kPaperMargin = 12;

}  // namespace

// The spin box range is at least 1, so a document with no pages still gets a valid spin box, while
// the label shows the real count.
TReportPreviewForm::TReportPreviewForm(ReportDocument doc, QWidget* parent)
    : QDialog(parent), doc_(std::move(doc)) {
  setObjectName(QStringLiteral("ReportPreviewForm"));
  setWindowTitle(doc_.title.isEmpty() ? QStringLiteral("Report Preview")
                                      : QStringLiteral("Report Preview - ") + doc_.title);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto button = [&](const QString& text, const char* name, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
  };
  FirstBtn = button(QStringLiteral("|<"), "FirstBtn", QStringLiteral("First page"));
  PriorBtn = button(QStringLiteral("<"), "PriorBtn", QStringLiteral("Previous page"));
  PageSpin = new QSpinBox(this);
  PageSpin->setObjectName(QStringLiteral("PageSpin"));
  PageSpin->setRange(1, std::max(1, doc_.pageCount()));
  PageSpin->setPrefix(QStringLiteral("Page "));
  bar->addWidget(PageSpin);
  PageCountLabel = new QLabel(QStringLiteral("of %1").arg(doc_.pageCount()), this);
  bar->addWidget(PageCountLabel);
  NextBtn = button(QStringLiteral(">"), "NextBtn", QStringLiteral("Next page"));
  LastBtn = button(QStringLiteral(">|"), "LastBtn", QStringLiteral("Last page"));
  bar->addSpacing(16);
  // Its first row, "Page width", is current once filled, which matches fit_'s default of Width.
  ZoomCombo = new QComboBox(this);
  ZoomCombo->setObjectName(QStringLiteral("ZoomCombo"));
  for (const auto& z : kZooms) ZoomCombo->addItem(QString::fromLatin1(z.text));
  bar->addWidget(ZoomCombo);
  bar->addSpacing(16);
  PrintBtn = button(QStringLiteral("Print..."), "PrintBtn", QStringLiteral("Print the report"));
  SavePdfBtn = button(QStringLiteral("Save as PDF..."), "SavePdfBtn",
                      QStringLiteral("Save the report as a PDF file"));
  bar->addStretch();
  CloseBtn = button(QStringLiteral("Close"), "CloseBtn", QStringLiteral("Close the preview"));
  layout->addLayout(bar);

  Scroll = new QScrollArea(this);
  Scroll->setObjectName(QStringLiteral("PreviewScroll"));
  Scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Scroll->setBackgroundRole(QPalette::Dark);
  PageView = new QLabel;
  PageView->setObjectName(QStringLiteral("PageView"));
  PageView->setContentsMargins(kPaperMargin, kPaperMargin, kPaperMargin, kPaperMargin);
  Scroll->setWidget(PageView);
  // A scroll bar that comes and goes would change the room a fitted page is fitted to.
  Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Scroll->viewport()->installEventFilter(this);
  layout->addWidget(Scroll, 1);

  // The connections come after every widget exists, because the handlers reach render(), which
  // uses the scroll area, the spin box and all four navigation buttons.
  connect(FirstBtn, &QToolButton::clicked, this, [this] { FirstPage(); });
  connect(PriorBtn, &QToolButton::clicked, this, [this] { PriorPage(); });
  connect(NextBtn, &QToolButton::clicked, this, [this] { NextPage(); });
  connect(LastBtn, &QToolButton::clicked, this, [this] { LastPage(); });
  connect(PageSpin, &QSpinBox::valueChanged, this, [this](int v) { ShowPage(v - 1); });
  connect(ZoomCombo, &QComboBox::currentIndexChanged, this, [this](int i) { zoomChosen(i); });
  connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
  connect(SavePdfBtn, &QToolButton::clicked, this, [this] { SavePdfBtnClick(); });
  connect(CloseBtn, &QToolButton::clicked, this, &QDialog::accept);

  resize(1100, 760);
  render();
}

// Requests are clamped: with 5 pages, 7 becomes 4 and -1 becomes 0. Asking for the page already
// drawn does nothing, so pressing Next on the last page does not redraw. A real change re-renders
// and scrolls to the top of the page.
void TReportPreviewForm::ShowPage(int page) {
  page = std::clamp(page, 0, std::max(0, doc_.pageCount() - 1));
  if (page == page_ && PageView->pixmap().isNull() == false) return;
  page_ = page;
  render();
  Scroll->verticalScrollBar()->setValue(0);
}

// A fixed zoom ends fitting and is held to 10..400, so 500 becomes 400; the combo box is left as
// it is.
void TReportPreviewForm::SetZoom(double percent) {
  fit_ = Fit::None;
  zoom_ = std::clamp(percent, 10.0, 400.0);
  render();
}

void TReportPreviewForm::SetFit(Fit fit) {
  fit_ = fit;
  render();
}

void TReportPreviewForm::zoomChosen(int index) {
  if (index < 0 || index >= int(std::size(kZooms))) return;
  if (kZooms[index].fit != Fit::None)
    SetFit(kZooms[index].fit);
  else
    SetZoom(kZooms[index].percent);
}

// The page size is multiplied by dots per inch, so it is in inches; the room is the viewport less
// the margin on each side. Example: a 1000-pixel viewport leaves 976; an 11-inch page at 96 dpi is
// 1056 pixels, so byWidth is about 92.4. WholePage takes the smaller of the two ratios.
double TReportPreviewForm::fittedZoom() const {
  const double dpi = logicalDpiX();
  const QSize room = Scroll->viewport()->size() - QSize(2 * kPaperMargin, 2 * kPaperMargin);
  const double byWidth = 100.0 * room.width() / (doc_.pageWidth() * dpi);
  if (fit_ == Fit::Width) return byWidth;
  return std::min(byWidth, 100.0 * room.height() / (doc_.pageHeight() * dpi));
}

// The image is rendered at device pixels (dpi × zoom × pixel ratio) and then tagged with that
// ratio. It therefore shows at its logical size but stays sharp on dense screens. adjustSize makes
// the scroll content follow the new size.
void TReportPreviewForm::render() {
  if (fit_ != Fit::None) zoom_ = std::clamp(fittedZoom(), 10.0, 400.0);
  const double ratio = devicePixelRatioF();
  QImage image = renderImage(doc_, page_, logicalDpiX() * zoom_ / 100.0 * ratio);
  image.setDevicePixelRatio(ratio);
  PageView->setPixmap(QPixmap::fromImage(image));
  PageView->adjustSize();
  // Without the blocker, setting the spin box would call ShowPage back into render.
  const QSignalBlocker block(PageSpin);
  PageSpin->setValue(page_ + 1);
  const int last = doc_.pageCount() - 1;
  FirstBtn->setEnabled(page_ > 0);
  PriorBtn->setEnabled(page_ > 0);
  NextBtn->setEnabled(page_ < last);
  LastBtn->setEnabled(page_ < last);
}

bool TReportPreviewForm::SaveAsPdf(const QString& path) {
  QString error;
  if (!writePdf(doc_, path, &error)) {
    prompts().error(error);
    return false;
  }
  return true;
}

void TReportPreviewForm::PrintBtnClick() {
  TReportStatusForm status(TReportStatusForm::Phase::Printing, this);
  printReportWithDialog(doc_, this, page_, status.Progress());
}

void TReportPreviewForm::SavePdfBtnClick() {
  // Characters other than letters, digits, space, underscore and hyphen become underscores, so
  // "Seam: A/B" proposes "Seam_ A_B.pdf".
  QString name = doc_.title.isEmpty() ? QStringLiteral("Report") : doc_.title;
  name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _-]")), QStringLiteral("_"));
  // Proposed in the user's reports folder, not in whatever folder the program started in.
  const QString file = name + QStringLiteral(".pdf");
  const QString folder = appFolders().ReportsFolder;
  const QString path =
      runFileDialog(this, {.caption = QStringLiteral("Save Report as PDF"),
                           .start = folder.isEmpty() ? file : QDir(folder).filePath(file),
                           .filter = QStringLiteral("PDF files (*.pdf)"),
                           .save = true});
  if (!path.isEmpty()) SaveAsPdf(path);
}

// Only a fitted page depends on the viewport size, so a resize at a fixed zoom leaves the image as
// it is.
bool TReportPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Scroll->viewport() && event->type() == QEvent::Resize && fit_ != Fit::None)
    render();
  return QDialog::eventFilter(watched, event);
}

// Home and End turn pages only with Ctrl; without it they, like every other key, go on to QDialog.
void TReportPreviewForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown: NextPage(); return;
    case Qt::Key_PageUp: PriorPage(); return;
    case Qt::Key_Home:
      if (event->modifiers() & Qt::ControlModifier) return FirstPage();
      break;
    case Qt::Key_End:
      if (event->modifiers() & Qt::ControlModifier) return LastPage();
      break;
    default: break;
  }
  QDialog::keyPressEvent(event);
}

// In full-page mode the printer's origin is the paper's edge, so only the document's own margins
// apply. The job takes the title when printJobName is empty.
bool printReport(const ReportDocument& doc, QPrinter& printer, int first, int last,
                 const PageProgress& progress) {
  printer.setFullPage(true);
  printer.setDocName(doc.printJobName.isEmpty() ? doc.title : doc.printJobName);
  QString error;
  if (!renderTo(doc, printer, &error, first, last, progress)) {
    prompts().error(QStringLiteral("The report could not be printed.\r") + error);
    return false;
  }
  return true;
}

// The printer gets the document's page size and orientation with zero margins. The current-page
// choice is offered only for currentPage 0 or more. All pages is the default; for the current page
// the 0-based index becomes 1-based, so index 2 prints page 3 alone. Cancelling prints nothing.
void printReportWithDialog(const ReportDocument& doc, QWidget* parent, int currentPage,
                           const PageProgress& progress) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(QPageLayout(doc.pageSize, doc.orientation, QMarginsF()));
  QPrintDialog dialog(&printer, parent);
  dialog.setMinMax(1, doc.pageCount());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, currentPage >= 0);
  if (dialog.exec() != QDialog::Accepted) return;
  int first = 1, last = doc.pageCount();
  if (printer.printRange() == QPrinter::PageRange) {
    first = printer.fromPage();
    last = printer.toPage();
  } else if (printer.printRange() == QPrinter::CurrentPage && currentPage >= 0) {
    first = last = currentPage + 1;
  }
  printReport(doc, printer, first, last, progress);
}

// With a handler installed, no window is created; otherwise the preview runs modally and this
// returns once it closes.
void showReportPreview(const ReportDocument& doc, QWidget* parent) {
  if (previewHandler()) {
    previewHandler()(doc);
    return;
  }
  TReportPreviewForm preview(doc, parent);
  preview.exec();
}

void setReportPreviewHandler(ReportPreviewHandler handler) {
  previewHandler() = std::move(handler);
}

}  // namespace quarnel
