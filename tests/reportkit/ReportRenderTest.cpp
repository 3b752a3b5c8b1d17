// The renderers: PDF (read back with pdftotext when it is installed), images and plain text.
#include "reportkit/ReportRender.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/NumberFormat.h"
#include "reportkit/PageWriter.h"

namespace quarnel {
namespace {

ReportDocument twoPages() {
  PageWriter w(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
  w.setTitle(QStringLiteral("Render test"));
  w.setMargins(0.5, 0.5, 0.5, 0.5);
  w.setFontSize(10);
  w.setYPos(1.0);
  w.printLeft(QStringLiteral("Mineable tons"), 1.0);
  w.printRight(formatReportNumber("%20.0n", 1234567), 5.0);
  w.newLine();
  w.printLeft(QStringLiteral("Cost per ton"), 1.0);
  w.printRight(formatReportNumber("%12.2m", 48.5), 5.0);
  w.setPenWidth(0.02);
  w.roundRect(0.5, 0.3, 10.5, 0.8, 0.25, 0.25);
  w.newPage();
  w.printCenter(QStringLiteral("Second page"), 5.5);
  return w.finish();
}

TEST(ReportRenderTest, PlainTextKeepsLinesAndRightAlignedColumns) {
  const QString text = toPlainText(twoPages(), 10);
  const QStringList pages = text.split(u'\f');
  ASSERT_EQ(pages.size(), 2);
  const QStringList lines = pages[0].split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("          Mineable tons")));
  // Both figures end in column 50 (5 inches at 10 characters an inch).
  EXPECT_EQ(lines[0].size(), 50);
  EXPECT_EQ(lines[1].size(), 50);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("1,234,567")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("$48.50")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Second page")));
}

TEST(ReportRenderTest, ImagesShowThePage) {
  const ReportDocument doc = twoPages();
  const QImage image = renderImage(doc, 0, 50);
  EXPECT_EQ(image.size(), QSize(550, 425));
  // Ink where the text is, paper elsewhere.
  auto dark = [&](const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) < 128;
    return n;
  };
  EXPECT_GT(dark(QRect(50, 40, 60, 12)), 10);  // "Mineable tons" from 1 in, baseline 1 in
  EXPECT_EQ(dark(QRect(300, 200, 100, 100)), 0);
  EXPECT_GT(dark(QRect(25, 15, 500, 3)), 200);  // the top edge of the frame at 0.3 in
}

TEST(ReportRenderTest, PdfFilesHoldEveryPage) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.pdf"));
  QString error;
  ASSERT_TRUE(writePdf(twoPages(), path, &error)) << error.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
  // A folder that does not exist: an error, and no file.
  EXPECT_FALSE(writePdf(twoPages(), dir.filePath(QStringLiteral("no/such/out.pdf")), &error));
  EXPECT_FALSE(error.isEmpty());

  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  QProcess p;
  p.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains(QStringLiteral("Mineable tons")));
  EXPECT_TRUE(text.contains(QStringLiteral("1,234,567")));
  EXPECT_TRUE(text.contains(QStringLiteral("$48.50")));
  EXPECT_EQ(text.count(u'\f'), 2);  // a form feed ends each page
  EXPECT_LT(text.indexOf(QStringLiteral("$48.50")), text.indexOf(QStringLiteral("Second page")));
}

}  // namespace
}  // namespace quarnel
