// The page writer, read back from its display list.
#include "reportkit/PageWriter.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "platform/NumberFormat.h"

namespace quarnel {
namespace {

// Tolerance in inches, the unit of every position here.
constexpr double kTol = 1e-6;

// Picks the line items of one page out of its mixed items, in drawing order.
std::vector<const LineItem*> lines(const ReportDocument& doc, int page) {
  std::vector<const LineItem*> out;
  for (const ReportItem& item : doc.pages[size_t(page)].items)
    if (const auto* l = std::get_if<LineItem>(&item)) out.push_back(l);
  return out;
}

// Letter landscape is 11 by 8.5 inches. printLeft's x is where the text starts, printCenter's is
// its middle and printRight's is its end. All three sit on the baseline at yPos 2.0 in the font
// that is set.
TEST(PageWriterTest, PlacesTextByAlignmentOnTheBaseline) {
  PageWriter w(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
  EXPECT_DOUBLE_EQ(w.pageWidth(), 11);
  EXPECT_DOUBLE_EQ(w.pageHeight(), 8.5);
  w.setMargins(0.5, 0.75, 0.5, 0.5);
  w.setFontSize(12);
  w.setYPos(2.0);
  w.printLeft(QStringLiteral("Left"), 1.0);
  w.printCenter(QStringLiteral("Centre"), 5.5);
  w.printRight(QStringLiteral("Right"), 10.5);
  const ReportDocument doc = w.finish();
  ASSERT_EQ(doc.pageCount(), 1);
  const TextItem* left = doc.findText(QStringLiteral("Left"));
  const TextItem* centre = doc.findText(QStringLiteral("Centre"));
  const TextItem* right = doc.findText(QStringLiteral("Right"));
  ASSERT_TRUE(left && centre && right);
  EXPECT_NEAR(left->x, 1.0, kTol);
  EXPECT_NEAR(centre->x + centre->width / 2, 5.5, kTol);
  EXPECT_NEAR(right->x + right->width, 10.5, kTol);
  for (const TextItem* t : {left, centre, right}) {
    EXPECT_NEAR(t->baseline, 2.0, kTol);
    EXPECT_DOUBLE_EQ(t->font.pointSize, 12);
    EXPECT_GT(t->width, 0);
  }
  // A 12-point line is about a sixth of an inch.
  EXPECT_GT(w.lineHeight(), 0.15);
  EXPECT_LT(w.lineHeight(), 0.25);
}

// Top and bottom margins are 1 inch here. The header callback records where each page's first line
// starts. The footer callback changes font and position, and neither change may carry back into
// the body.
TEST(PageWriterTest, NewLinesBreakPagesAtTheBottomMarginAndEveryPageGetsItsFooter) {
  PageWriter w;  // Letter portrait, 11 in high
  w.setMargins(0.5, 1.0, 0.5, 1.0);
  w.setFontSize(10);
  int footers = 0;
  std::vector<double> firstBaselines;
  w.onPageHeader = [&](PageWriter& p) { firstBaselines.push_back(p.yPos()); };
  w.onPageFooter = [&](PageWriter& p) {
    ++footers;
    p.setFontSize(8);
    // The footer sits 0.3 inch below the bottom margin line, at 11 - 1 + 0.3 = 10.3.
    p.setYPos(p.pageHeight() - p.marginBottom() + 0.3);
    p.printRight(QStringLiteral("Page %1").arg(p.pageNumber()), p.pageWidth() - p.marginRight());
  };
  const double lh = w.lineHeight();
  // Lines that fit between the margins, the first line's top at the top margin.
  const int perPage = w.linesLeft();
  EXPECT_GT(perPage, 40);
  EXPECT_LT(perPage, 60);
  // This prints two full pages and three lines more, so finish must give three pages and three
  // footers.
  for (int i = 0; i < perPage * 2 + 3; ++i) {
    w.printLeft(QStringLiteral("line %1").arg(i), 1.0);
    w.newLine();
  }
  EXPECT_DOUBLE_EQ(w.font().pointSize, 10);  // the footer's font change did not leak
  const ReportDocument doc = w.finish();
  ASSERT_EQ(doc.pageCount(), 3);
  EXPECT_EQ(footers, 3);
  for (int p = 0; p < 3; ++p) {
    ASSERT_TRUE(doc.findText(QStringLiteral("Page %1").arg(p + 1), p)) << p;
    // The page records what the footer drew as its footer band, the text's box around it.
    const ReportPage& page = doc.pages[size_t(p)];
    // Each page has one band, the footer's, and it holds just the footer's single text, which is
    // the page's last item.
    ASSERT_EQ(page.bands.size(), 1u);
    const PlacedBand& footer = page.bands.front();
    EXPECT_EQ(footer.kind, QStringLiteral("pagefooter"));
    ASSERT_EQ(footer.itemCount, 1u);
    ASSERT_EQ(footer.firstItem, page.items.size() - 1);
    const auto& pageText = std::get<TextItem>(page.items.back());
    EXPECT_EQ(pageText.text, QStringLiteral("Page %1").arg(p + 1));
    // The band spans the text's ascent above its baseline and its descent below it.
    EXPECT_NEAR(footer.top, pageText.baseline - textmetrics::ascent(pageText.font), kTol);
    EXPECT_NEAR(footer.height,
                textmetrics::ascent(pageText.font) + textmetrics::descent(pageText.font), kTol);
    // Each page's first baseline is the 1-inch top margin plus the 10-point ascent.
    EXPECT_NEAR(firstBaselines[size_t(p)], 1.0 + textmetrics::ascent(w.font()), kTol);
    // No body text reaches below the bottom margin.
    for (const TextItem* t : doc.texts(p)) {
      // Only the 10-point body text is checked, since the 8-point footer is placed below the
      // margin.
      if (t->font.pointSize == 10) {
        // 10.0 is the page's 11 inches less the 1-inch bottom margin.
        EXPECT_LE(t->baseline + textmetrics::descent(t->font), 10.0 + kTol);
      }
    }
  }
  // The last line linesLeft counted ends page 1 and the next starts page 2, so the count matches
  // where the break falls.
  EXPECT_TRUE(doc.findText(QStringLiteral("line %1").arg(perPage - 1), 0));
  EXPECT_TRUE(doc.findText(QStringLiteral("line %1").arg(perPage), 1));
  // Successive lines are one lineHeight apart.
  EXPECT_NEAR(doc.findText(QStringLiteral("line 1"), 0)->baseline -
                  doc.findText(QStringLiteral("line 0"), 0)->baseline,
              lh, kTol);
}

TEST(PageWriterTest, LinesLeftCountsTheCurrentLine) {
  PageWriter w;
  w.setMargins(0.5, 0.5, 0.5, 0.5);
  w.setFontSize(10);
  const double lh = w.lineHeight();
  const double limit = w.pageHeight() - 0.5 - textmetrics::descent(w.font());
  w.setYPos(limit);
  EXPECT_EQ(w.linesLeft(), 1);
  w.setYPos(limit - lh);
  EXPECT_EQ(w.linesLeft(), 2);
  w.setYPos(limit + 0.01);
  EXPECT_EQ(w.linesLeft(), 0);
  // A bigger font leaves fewer lines.
  w.setYPos(2);
  const int at10 = w.linesLeft();
  w.setFontSize(20);
  // A larger point size gives a taller line, so fewer lines fit below y 2.
  EXPECT_LT(w.linesLeft(), at10);
}

// wrapLines splits a memo between x 1 and x 8 into the lines printMemo prints. Here the memo is
// 900 words, an empty line and a short paragraph, and begun at y 3 it runs past one page.
TEST(PageWriterTest, MemoWrapsBetweenItsPositionsAndContinuesOnTheNextPage) {
  PageWriter w;
  w.setMargins(0.5, 0.5, 0.5, 0.5);
  w.setFontSize(12);
  QStringList words;
  for (int i = 0; i < 900; ++i) words << QStringLiteral("seam%1").arg(i);
  const QString memo = words.join(u' ') + QStringLiteral("\n\nLast paragraph.");
  const QStringList expected = w.wrapLines(memo, 1.0, 8.0);
  ASSERT_GT(expected.size(), w.linesLeft());  // longer than a page
  EXPECT_EQ(expected.last(), QStringLiteral("Last paragraph."));
  EXPECT_TRUE(expected[expected.size() - 2].isEmpty());  // the empty line between paragraphs
  w.setYPos(3.0);
  w.printMemo(memo, 1.0, 8.0);
  const ReportDocument doc = w.finish();
  EXPECT_GE(doc.pageCount(), 2);
  QStringList printed;
  for (const TextItem* t : doc.texts()) {
    printed << t->text;
    EXPECT_NEAR(t->x, 1.0, kTol);
    EXPECT_LE(t->x + t->width, 8.0 + kTol) << t->text.toStdString();
  }
  QStringList nonEmpty = expected;
  // The empty line from wrapLines draws no text item, so it is dropped before the comparison.
  nonEmpty.removeAll(QString());
  EXPECT_EQ(printed, nonEmpty);
  // Every word is there once, in order.
  EXPECT_EQ(printed.join(u' ').split(u' ').mid(0, 900), words);
  // The continuation starts at the top of page 2.
  const auto page2 = doc.texts(1);
  ASSERT_FALSE(page2.empty());
  // On page 2 the first line sits at the 0.5-inch top margin plus the ascent.
  EXPECT_NEAR(page2.front()->baseline, 0.5 + textmetrics::ascent(w.font()), kTol);
}

TEST(PageWriterTest, MemoBlockCountsItsLinesOnceAndPrintsThemOneAtATime) {
  PageWriter w;
  w.setFontSize(12);
  // The text runs between x 1 and x 2, one inch, which is too narrow for ten words on one line.
  MemoBlock memo(w, QStringLiteral("one two three four five six seven eight nine ten"), 1.0, 2.0);
  EXPECT_GT(memo.lineCount(), 1);
  int printed = 0;
  while (!memo.atEnd()) {
    memo.printLine();
    ++printed;
  }
  // lineCount is known before printing and equals the calls to printLine made until atEnd. An
  // empty text has no lines.
  EXPECT_EQ(printed, memo.lineCount());
  EXPECT_EQ(MemoBlock(w, QString(), 1.0, 2.0).lineCount(), 0);
}

TEST(PageWriterTest, TabRowsBoxTheirCellsAndCutTextToFit) {
  PageWriter w(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
  w.setFontSize(8);
  w.setYPos(2.0);
  TabSet tabs;
  tabs.start = 0.5;
  // Cells start at 0.5 with widths 2.0, 0.9 and 0.6, so their edges fall at 0.5, 2.5, 3.4 and 4.0.
  tabs.stops = {{2.0, Align::Center}, {0.9, Align::Right}, {0.6, Align::Right}};
  // Header row 1 boxed left, right and top; body rows all round.
  w.tabRow(tabs.withBoxes(BoxLeft | BoxRight | BoxTop).withAlign(Align::Center),
           {QStringLiteral(" "), QStringLiteral("Coal"), QStringLiteral("%")});
  w.newLine();
  w.tabRow(tabs.withBoxes(BoxAll),
           {QStringLiteral("Total In-Place Resources"), formatReportNumber("%20.0n", 12345678),
            QStringLiteral("a text far too long for its cell")});
  // tabRow leaves yPos on its row's baseline, recorded here for the body row.
  const double body = w.yPos();
  const ReportDocument doc = w.finish();

  // Body cells: right-justified inside the inner margin.
  const TextItem* tons = nullptr;
  for (const TextItem* t : doc.texts())
    if (t->text.trimmed() == QStringLiteral("12,345,678")) tons = t;
  ASSERT_TRUE(tons);
  // A right-aligned cell anchors at its right edge less a 0.05 inner margin: 0.5 + 2.0 + 0.9 -
  // 0.05 = 3.35.
  EXPECT_NEAR(tons->anchor, 0.5 + 2.0 + 0.9 - 0.05, kTol);
  EXPECT_EQ(tons->align, Align::Right);
  EXPECT_NEAR(tons->baseline, body, kTol);
  const TextItem* label = doc.findText(QStringLiteral("Total In-Place Resources"));
  ASSERT_TRUE(label);
  // A centred cell anchors at its middle: 0.5 + 2.0 / 2 = 1.5.
  EXPECT_NEAR(label->anchor, 0.5 + 1.0, kTol);
  EXPECT_FALSE(label->clipped);
  // The long text was cut to the cell's room.
  const TextItem* cut = doc.texts().back();
  EXPECT_TRUE(cut->clipped);
  EXPECT_TRUE(QStringLiteral("a text far too long for its cell").startsWith(cut->text));
  // Cut text must fit the 0.6 cell less 0.05 on each side, which is 0.5.
  EXPECT_LE(cut->width, 0.6 - 0.1 + kTol);
  // 3 cells x 3 edges in the header, 3 x 4 in the body; the cells touch.
  const auto rules = lines(doc, 0);
  // Header cells draw their left, right and top edges, 3 x 3 = 9 lines. Body cells draw all four,
  // 3 x 4 = 12.
  EXPECT_EQ(rules.size(), size_t(9 + 12));
  int verticalAt35 = 0;
  for (const LineItem* l : rules)
    if (std::abs(l->x1 - 3.4) < kTol && std::abs(l->x2 - 3.4) < kTol) ++verticalAt35;
  EXPECT_EQ(verticalAt35, 4);  // the edge between cells 2 and 3, both sides, both rows
}

// With minPointSize set, text too wide for the 0.65 inch of room in a 0.75 cell shrinks from 8
// points toward 5. It is cut only if 5 points still does not fit, and Rate fits as it is.
TEST(PageWriterTest, TabCellsMayShrinkTheirTextBeforeCuttingIt) {
  PageWriter w;
  w.setFontSize(8);
  TabSet tabs;
  tabs.stops = {{0.75, Align::Center}};
  tabs.stops[0].minPointSize = 5;
  const struct {
    const char* text;
    bool smaller, cut;
  } cases[] = {{"Rate", false, false},
               {"Development", true, false},
               {"$12,345,678.90", true, false},
               {"a text far too long for its cell even at five points", true, true}};
  for (const auto& c : cases) {
    w.tabRow(tabs, {QString::fromLatin1(c.text)});
    w.newLine();
  }
  const ReportDocument doc = w.finish();
  const auto texts = doc.texts();
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < texts.size(); ++i) {
    const TextItem* t = texts[i];
    EXPECT_EQ(t->font.pointSize < 8, cases[i].smaller) << cases[i].text;
    EXPECT_GE(t->font.pointSize, 5) << cases[i].text;
    EXPECT_EQ(t->clipped, cases[i].cut) << cases[i].text;
    // Uncut text prints whole, and cut text differs from its source.
    EXPECT_EQ(t->text == QLatin1String(cases[i].text), !cases[i].cut) << cases[i].text;
    EXPECT_LE(t->width, 0.75 - 0.1 + kTol) << cases[i].text;
    // As large as fits: half a point more would not.
    if (cases[i].smaller && !cases[i].cut) {
      FontSpec larger = t->font;
      larger.pointSize += 0.5;
      EXPECT_GT(textmetrics::width(larger, t->text), 0.65) << cases[i].text;
    }
  }
}

TEST(PageWriterTest, ShapesKeepThePenAndPositions) {
  PageWriter w;
  w.setPenWidth(0.02);
  w.roundRect(0.5, 0.2, 8.0, 1.5, 0.25, 0.25);
  w.setPenWidth(0);
  w.line(1, 2, 7, 2);
  w.shade(1, 3, 2, 4, 20);
  const ReportDocument doc = w.finish();
  const auto& items = doc.pages[0].items;
  ASSERT_EQ(items.size(), 3u);
  const auto& box = std::get<RectItem>(items[0]);
  EXPECT_EQ(box.rect, QRectF(0.5, 0.2, 7.5, 1.3));
  EXPECT_DOUBLE_EQ(box.pen.width, 0.02);
  EXPECT_DOUBLE_EQ(box.radiusX, 0.125);
  const auto& rule = std::get<LineItem>(items[1]);
  EXPECT_DOUBLE_EQ(rule.pen.width, 0);
  EXPECT_DOUBLE_EQ(rule.y1, 2);
  const auto& shade = std::get<RectItem>(items[2]);
  EXPECT_FALSE(shade.frame);
  // A shade of 20 fills with 204 in each channel, which is 255 x (100 - 20) / 100.
  EXPECT_EQ(shade.fill, QColor(204, 204, 204));
}

// finish on a writer given nothing still yields one page and runs the footer for it.
TEST(PageWriterTest, AnEmptyReportHasOnePageWithItsFooter) {
  PageWriter w;
  w.onPageFooter = [](PageWriter& p) { p.printLeft(QStringLiteral("footer"), 1); };
  const ReportDocument doc = w.finish();
  ASSERT_EQ(doc.pageCount(), 1);
  EXPECT_TRUE(doc.findText(QStringLiteral("footer"), 0));
}

}  // namespace
}  // namespace quarnel
