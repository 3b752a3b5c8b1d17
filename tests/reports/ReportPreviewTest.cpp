// The report preview: pages, navigation, zoom, PDF and printing.
#include "reports/ReportPreview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "data/Globals.h"
#include "platform/Prompt.h"
#include "reportkit/PageWriter.h"
#include "support/QtPrinters.h"

namespace quarnel {
namespace {

// Builds a three-page Letter landscape document titled "Preview test". newPage runs before pages 2
// and 3 only, so each page holds one body line.
ReportDocument threePages() {
  PageWriter w(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
  w.setTitle(QStringLiteral("Preview test"));
  for (int p = 1; p <= 3; ++p) {
    if (p > 1) w.newPage();
    w.printLeft(QStringLiteral("Page body %1").arg(p), 1);
  }
  return w.finish();
}

// CurrentPage is zero-based and the spin box one-based: page 1 shows as 2, and setting the spin to
// 1 moves to page 0.
TEST(ReportPreviewTest, NavigatesThePages) {
  TReportPreviewForm preview(threePages());
  EXPECT_EQ(preview.windowTitle(), QStringLiteral("Report Preview - Preview test"));
  EXPECT_EQ(preview.PageCountLabel->text(), QStringLiteral("of 3"));
  EXPECT_EQ(preview.CurrentPage(), 0);
  EXPECT_FALSE(preview.PriorBtn->isEnabled());
  preview.NextBtn->click();
  EXPECT_EQ(preview.CurrentPage(), 1);
  EXPECT_EQ(preview.PageSpin->value(), 2);
  preview.LastBtn->click();
  EXPECT_EQ(preview.CurrentPage(), 2);
  EXPECT_FALSE(preview.NextBtn->isEnabled());
  // Moving past the last page is ignored, not wrapped.
  preview.NextPage();  // stays on the last page
  EXPECT_EQ(preview.CurrentPage(), 2);
  preview.PageSpin->setValue(1);
  EXPECT_EQ(preview.CurrentPage(), 0);
  preview.LastPage();
  preview.FirstBtn->click();
  EXPECT_EQ(preview.CurrentPage(), 0);
}

TEST(ReportPreviewTest, ZoomsByPercentAndToTheView) {
  TReportPreviewForm preview(threePages());
  // The window is sized and shown so that the scroll viewport has a real size to fit the page
  // into.
  preview.resize(1200, 800);
  preview.show();
  preview.ZoomCombo->setCurrentText(QStringLiteral("100%"));
  EXPECT_DOUBLE_EQ(preview.Zoom(), 100);
  const double dpi = preview.logicalDpiX();
  const QSize page = preview.PageView->pixmap().deviceIndependentSize().toSize();
  // At 100% the pixmap is the page's size in inches times the logical DPI, within 2 pixels; 200%
  // doubles the width to 22 x dpi.
  EXPECT_NEAR(page.width(), 11 * dpi, 2);
  EXPECT_NEAR(page.height(), 8.5 * dpi, 2);
  preview.ZoomCombo->setCurrentText(QStringLiteral("200%"));
  EXPECT_NEAR(preview.PageView->pixmap().deviceIndependentSize().width(), 22 * dpi, 2);
  // Fitted to the view: the whole page fits in it.
  preview.SetFit(TReportPreviewForm::Fit::WholePage);
  const QSizeF whole = preview.PageView->pixmap().deviceIndependentSize();
  EXPECT_LE(whole.width(), preview.Scroll->viewport()->width());
  EXPECT_LE(whole.height(), preview.Scroll->viewport()->height());
}

TEST(ReportPreviewTest, SavesAPdfAndPrints) {
  TReportPreviewForm preview(threePages());
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("saved.pdf"));
  ASSERT_TRUE(preview.SaveAsPdf(pdf));
  EXPECT_GT(QFile(pdf).size(), 1000);

  ScriptedPrompt boxes;
  boxes.expect(PromptKind::Error, QStringLiteral("Cannot write"));
  // Saving into a folder that does not exist fails and shows the "Cannot write" error box.
  EXPECT_FALSE(preview.SaveAsPdf(dir.filePath(QStringLiteral("missing/saved.pdf"))));
  EXPECT_TRUE(boxes.failures().isEmpty()) << boxes.failures().join(u'\n').toStdString();

  // A printer that writes a file: pages 2 to 3.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
  EXPECT_TRUE(printReport(preview.Document(), printer, 2, 3));
  EXPECT_TRUE(printer.fullPage());
  EXPECT_EQ(printer.docName(), preview.Document().title);  // the job is named by the title

  EXPECT_GT(QFile(printer.outputFileName()).size(), 1000);
}

// "Save as PDF..." proposes the report's title as a file in the user's reports folder, wherever
// the program was started from.
TEST(ReportPreviewTest, SaveAsPdfOpensInTheUsersReportsFolder) {
  QTemporaryDir dir;
  const Folders saved = appFolders();
  // The deleter restores the saved folders when the test ends, even after a failed assertion.
  const std::shared_ptr<void> restore(nullptr, [&](void*) { appFolders() = saved; });
  appFolders().ReportsFolder = dir.filePath(QStringLiteral("Reports/"));
  ASSERT_TRUE(QDir().mkpath(appFolders().ReportsFolder));
  TReportPreviewForm preview(threePages());
  preview.show();
  QString shownFolder, proposed;
  // The save dialog is modal, so the click blocks. This timer polls every 20 ms for the dialog,
  // records its folder and proposed file, and accepts it through a queued call so the save
  // completes.
  auto* poll = new QTimer(&preview);
  QObject::connect(poll, &QTimer::timeout, &preview, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    poll->stop();
    shownFolder = d->directory().absolutePath();
    proposed = d->selectedFiles().value(0);
    QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
  });
  poll->start(20);
  preview.SavePdfBtn->click();
  EXPECT_EQ(shownFolder, QDir(appFolders().ReportsFolder).absolutePath());
  EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Preview test.pdf"));
  EXPECT_GT(QFile(appFolders().ReportsFolder + QStringLiteral("Preview test.pdf")).size(), 1000);
}

TEST(ReportPreviewTest, TestsReceiveTheReportsInsteadOfTheWindow) {
  std::vector<int> pages;
  // While a handler is set, showReportPreview passes it the document instead of opening the
  // window; the handler is cleared before the check.
  setReportPreviewHandler([&](const ReportDocument& doc) { pages.push_back(doc.pageCount()); });
  showReportPreview(threePages());
  setReportPreviewHandler({});
  EXPECT_EQ(pages, std::vector<int>{3});
}

}  // namespace
}  // namespace quarnel
