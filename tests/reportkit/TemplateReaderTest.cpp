// The template reader: what it reads, and a clear error naming the file and line for anything
// it cannot.
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "reportkit/ReportTemplate.h"

namespace quarnel {
namespace {

// Parses under the fixed file name "T.rtm", so the error tests below can compare e.file() and the
// composed e.text() with that name; a TemplateError thrown by ReportTemplate::parse passes
// straight through to the caller.
ReportTemplate parse(const char* text) {
  return ReportTemplate::parse(QByteArray(text), QStringLiteral("T.rtm"));
}

// One template that sets the page, margins, font, device and data line and holds four kinds of
// band and several kinds of element; it also carries a comment line, a comment after a statement
// and escaped quotes in a title.
TEST(TemplateReaderTest, ReadsSettingsBandsAndElements) {
  const ReportTemplate t = parse(R"(# A comment line
report "Cash \"flow\" of an area"   # a comment after a statement
page legal landscape
margins 0.25 0.5 0.75 1
font "Times New Roman" 11
device printer
data DCFCal1PL DCFYears1PL

band title height 1.2
  box at 0 0 width 10 height 0.9 pen 0.02 round 0.25 shade 10
  label ppLabel2 "Title" at 0 0.1 width 10 align center size 16 bold
  line from 0 1.0 to 10 1.0 pen 0.01
  text "Printed {date} {{not a field}}" at 0 1.05 italic underline font "Courier"
end
band detail DCFYears1PL height 0.17
  field Year at 0 0 width 0.5 align right
  field DCFCal1PL.ProjectDate at 1 0 format "yyyy-MM-dd"
  field CMkt1 at 2 0 width 1 align right format "%12.0n" wrap
end
band subdetail DCFCal1PL height 0.1 link SeamID=SeamID link ResID=AreaID
end
band summary height 0.3
  sum DCFYears1PL.CMkt1 at 2 0 width 1 align right format "%12.0n" bold
  count DCFYears1PL at 4 0 regular
end
)");
  // The escaped quotes come back as plain quotes, and the "# a comment after a statement" tail is
  // not part of the title.
  EXPECT_EQ(t.title, QStringLiteral("Cash \"flow\" of an area"));
  EXPECT_EQ(t.pageSize.id(), QPageSize::Legal);
  EXPECT_EQ(t.orientation, QPageLayout::Landscape);
  // Margins are read left, top, right, bottom: "margins 0.25 0.5 0.75 1" gives left 0.25 and
  // bottom 1, the last value.
  EXPECT_DOUBLE_EQ(t.marginLeft, 0.25);
  EXPECT_DOUBLE_EQ(t.marginBottom, 1);
  EXPECT_EQ(t.font.family, QStringLiteral("Times New Roman"));
  EXPECT_DOUBLE_EQ(t.font.pointSize, 11);
  EXPECT_EQ(t.device, ReportTemplate::Device::Printer);
  EXPECT_EQ(t.pipelines, (QStringList{"DCFCal1PL", "DCFYears1PL"}));
  // Bands are kept in the order they are written: title, detail, subdetail, summary.
  ASSERT_EQ(t.bands.size(), 4u);

  const TemplateBand& title = t.bands[0];
  EXPECT_EQ(title.kind, TemplateBand::Kind::Title);
  EXPECT_FALSE(title.newPage);
  EXPECT_DOUBLE_EQ(title.height, 1.2);
  // Elements keep their written order too: box, label, line, then text.
  ASSERT_EQ(title.elements.size(), 4u);
  const TemplateElement& box = title.elements[0];
  EXPECT_EQ(box.kind, TemplateElement::Kind::Box);
  EXPECT_DOUBLE_EQ(box.radius, 0.25);
  EXPECT_EQ(box.shade, 10);
  const TemplateElement& label = title.elements[1];
  EXPECT_EQ(label.name, QStringLiteral("ppLabel2"));
  EXPECT_EQ(label.align, Align::Center);
  EXPECT_EQ(label.fontSize, 16.0);
  EXPECT_EQ(label.bold, true);
  EXPECT_EQ(label.line, 11);
  const TemplateElement& rule = title.elements[2];
  EXPECT_DOUBLE_EQ(rule.x2, 10);
  EXPECT_DOUBLE_EQ(rule.pen, 0.01);
  EXPECT_EQ(title.elements[3].fontFamily, QStringLiteral("Courier"));

  const TemplateBand& detail = t.bands[1];
  EXPECT_EQ(detail.pipeline, QStringLiteral("DCFYears1PL"));
  // A field with no "P." prefix takes the band's own pipeline; a prefix names another pipeline
  // instead.
  EXPECT_EQ(detail.elements[0].pipeline, QStringLiteral("DCFYears1PL"));  // the band's own
  EXPECT_EQ(detail.elements[1].pipeline, QStringLiteral("DCFCal1PL"));
  // A date pattern such as "yyyy-MM-dd" leaves numberFormat empty, while "%12.0n" is parsed into a
  // number format whose style is 'n'.
  EXPECT_FALSE(detail.elements[1].numberFormat);
  ASSERT_TRUE(detail.elements[2].numberFormat);
  EXPECT_EQ(detail.elements[2].numberFormat->style, 'n');
  EXPECT_TRUE(detail.elements[2].wrap);

  const TemplateBand& sub = t.bands[2];
  ASSERT_EQ(sub.links.size(), 2u);
  // Links keep their written order, each pair holding the sub-detail field first and the detail
  // field second.
  EXPECT_EQ(sub.links[1], std::make_pair(QStringLiteral("ResID"), QStringLiteral("AreaID")));
  const TemplateBand& summary = t.bands[3];
  EXPECT_EQ(summary.elements[1].kind, TemplateElement::Kind::Count);
  // "regular" on the count sets bold to false explicitly.
  EXPECT_EQ(summary.elements[1].bold, false);
}

// Settings left out take defaults: letter paper, portrait, screen. Group bands are also written
// out of order here.
TEST(TemplateReaderTest, DefaultsAndGroupOrder) {
  const ReportTemplate t = parse(R"(data P
band groupfooter P.Inner height 0.1
end
band groupheader Outer height 0.1
end
band groupheader Inner height 0.1
end
band detail P height 0.1
end
)");
  EXPECT_EQ(t.pageSize.id(), QPageSize::Letter);
  EXPECT_EQ(t.orientation, QPageLayout::Portrait);
  EXPECT_EQ(t.device, ReportTemplate::Device::Screen);
  // Groups in the order their bands first appear: Inner, then Outer.
  const auto headers = t.groupHeaders();
  // Headers and footers are matched by index: footers[i] belongs to the group of headers[i], and
  // is nullptr when that group has no footer, as with Outer.
  const auto footers = t.groupFooters();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0]->groupField, QStringLiteral("Inner"));
  EXPECT_EQ(headers[1]->groupField, QStringLiteral("Outer"));
  EXPECT_EQ(footers[0]->groupField, QStringLiteral("Inner"));
  EXPECT_EQ(footers[1], nullptr);
}

// Each snippet breaks one rule and must be refused with exactly this reason and the 1-based line
// where the rule is broken, which is not always the first line, as the unclosed band and the
// repeated report show.
TEST(TemplateReaderTest, AnythingWrongIsAnErrorNamingTheLine) {
  const struct {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"report \"a\"\nreport \"b\"\n", 2, "\"report\" is given twice"},
      {"heigth 3\n", 1, "unknown keyword \"heigth\""},
      {"text \"x\" at 0 0\n", 1, "\"text\" belongs inside a band"},
      {"report \"open\n", 1, "a text in quotes is not closed"},
      {"page letter sideways\n", 1, "portrait or landscape expected, not \"sideways\""},
      {"page folio\n", 1, "unknown paper size \"folio\" (letter, legal, a4)"},
      {"margins 0.5 0.5 0.5\n", 1, "the bottom margin expected"},
      {"margins 0.5 0.5 0.5 x\n", 1, "the bottom margin expected, not \"x\""},
      {"margins 0.5 0.5 0.5 nan\n", 1, "the bottom margin expected, not \"nan\""},
      {"margins 0.5 0.5 0.5 1e300\n", 1, "the bottom margin 1e300 is outside 0 to 20"},
      {"font \"\" 10\n", 1, "the font has no name"},
      {"font \"Arial\" 0\n", 1, "the font size 0 is outside 1 to 144"},
      {"data A A\n", 1, "pipeline \"A\" is named twice"},
      {"data 9lives\n", 1, "\"9lives\" is not a pipeline name"},
      {"band detail height 1\n", 1, "the band's pipeline expected, not \"height\""},
      {"band middle height 1\nend\n", 1, "unknown kind of band \"middle\""},
      {"band title\nend\n", 1, "the band needs a height"},
      {"band title height 1\n", 1, "the band has no \"end\""},
      {"band title height 1\nband summary height 1\n", 2,
       "a band begins before the band of line 1 ends"},
      {"end\n", 1, "\"end\" without a band"},
      {"band title height 1\n  text \"x\"\nend\n", 2, "the position is missing (at LEFT TOP)"},
      {"band title height 1\n  text \"x\" at 0 0 align right\nend\n", 2,
       "a text aligned center or right needs a width"},
      {"band title height 1\n  text \"{pagenumber}\" at 0 0\nend\n", 2,
       "unknown field {pagenumber} in a text (page, pages, date, time, title)"},
      {"band title height 1\n  text \"a } b\" at 0 0\nend\n", 2,
       "a \"}\" in a text is written \"}}\""},
      {"band title height 1\n  text \"{page\" at 0 0\nend\n", 2,
       "a \"{\" in a text is written \"{{\""},
      {"band title height 1\n  field Name at 0 0\nend\n", 2,
       "say which pipeline: this band has none of its own"},
      {"data P\nband title height 1\n  field Q.Name at 0 0\nend\n", 3,
       "pipeline \"Q\" is not named in the template's data line"},
      {"band title height 1\n  text \"x\" at 0 0 when Valued\nend\n", 2,
       "say which pipeline: this band has none of its own"},
      {"data P\nband title height 1\n  text \"x\" at 0 0 when Q.Valued\nend\n", 3,
       "pipeline \"Q\" is not named in the template's data line"},
      {"data P\nband title height 1\n  text \"x\" at 0 0 when\nend\n", 3,
       "the field the element is printed on expected"},
      {"data P\nband detail P height 1\n  field Name at 0 0 format \"%12.2q\"\nend\n", 3,
       "\"%12.2q\" is not a number format (%W.Pf, %W.Pn, %W.Pm)"},
      {"data P\nband detail P height 1\n  sum Tons at 0 0 format \"M/d/yyyy\"\nend\n", 3,
       "a sum or count takes a number format (%W.Pf, %W.Pn, %W.Pm)"},
      {"data P\nband title height 1\n  sum P.Tons at 0 0\nend\nband detail P height 1\nend\n", 3,
       "sums and counts belong in detail, footer and summary bands"},
      {"data P Q\nband detail P height 1\nend\nband summary height 1\n  sum Q.T at 0 0\nend\n", 5,
       "a sum or count runs over the detail or sub-detail pipeline"},
      {"data P\nband groupheader Seam height 1\nend\n", 2, "a group band needs a detail band"},
      {"data P Q\nband detail P height 1\nend\nband groupheader Q.Seam height 1\nend\n", 4,
       "a group breaks on a field of the detail pipeline P"},
      {"data P\nband detail P height 1\nend\nband detail P height 1\nend\n", 4,
       "the template has this kind of band already (line 2)"},
      {"data P\nband detail P height 1\nend\nband subdetail P height 1\nend\n", 4,
       "the sub-detail reads a pipeline of its own"},
      {"data P Q\nband detail P height 1\nend\nband subdetail Q height 1 link SeamID\nend\n", 4,
       "a link is written sub-detail field=detail field, not \"SeamID\""},
      {"band subfooter height 1\nend\n", 1, "a sub-detail header or footer needs a subdetail band"},
      {"band pageheader height 1 newpage\nend\n", 1,
       "a title, page header or footer cannot begin a new page"},
      {"band title height 1\n  box at 0 0 width 1\nend\n", 2,
       "a box is written box at LEFT TOP width W height H"},
      {"band title height 1\n  line 0 0 to 1 1\nend\n", 2,
       "a line is written line from X1 Y1 to X2 Y2"},
      {"band title height 1\n  text \"{pages}\" at 0 0 width 2 wrap\nend\n", 2,
       "a text with {pages} cannot wrap"},
      {"\"quoted\" 1\n", 1, "a line begins with a keyword, not a text in quotes"},
  };
  // A parse that returns is a failure. A refusal is checked for its reason, line, file and the
  // full message.
  for (const auto& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const TemplateError& e) {
      EXPECT_EQ(e.reason(), QString::fromLatin1(c.reason)) << c.text;
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_EQ(e.file(), QStringLiteral("T.rtm"));
      EXPECT_EQ(e.text(), QStringLiteral("T.rtm, line %1: %2").arg(c.line).arg(c.reason));
    }
  }
}

// A template that cannot be laid out on its page prints nothing readable: it is refused.
TEST(TemplateReaderTest, TemplatesThatCannotFitTheirPageAreRefused) {
  // Page sizes and margins decide the room. Letter portrait is 8.5 by 11 in, and margins 5 and 4
  // leave no width. Legal landscape is 14 by 8.5 in, and top 4 plus bottom 4.5 leave no height.
  // With the default margins the right margin lies 7.5 in from the left one, and 10 in of height
  // lie between the margins.
  const struct {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"", 1, "the template has no band"},
      {"report \"x\"\ndata P\n\n", 2, "the template has no band"},
      {"page letter portrait\nmargins 5 0.5 4 0.5\nband title height 1\nend\n", 2,
       "the margins leave no room on the 8.5 in by 11 in page"},
      {"page legal landscape\nmargins 0.5 4 0.5 4.5\nband title height 1\nend\n", 2,
       "the margins leave no room on the 14 in by 8.5 in page"},
      {"band title height 1\n  text \"x\" at 6.5 0 width 1.1\nend\n", 2,
       "the element reaches 7.6 in from the left margin, past the right margin at 7.5 in"},
      {"band title height 1\n  text \"x\" at 7.5 0\nend\n", 2,
       "the element reaches 7.5 in from the left margin, past the right margin at 7.5 in"},
      {"band title height 1\n  line from 0 0.5 to 8 0.5\nend\n", 2,
       "the element reaches 8 in from the left margin, past the right margin at 7.5 in"},
      {"page letter landscape\nband title height 1\n  box at 0 0 width 10.2 height 1\nend\n", 3,
       "the element reaches 10.2 in from the left margin, past the right margin at 10 in"},
      {"data P\nband pageheader height 0.5\nend\nband detail P height 9.6\nend\n", 4,
       "the band is 9.6 in high; with the page header and footer it is taller than the 10 in "
       "between the margins"},
      {"band pageheader height 6\nend\nband pagefooter height 4.5\nend\n", 1,
       "the page header and footer are 10.5 in high together, taller than the 10 in between the "
       "margins"},
      {"data P\nband detail P height 0\n  field Name at 0 0\nend\n", 3,
       "the band has no height to print this in"},
      {"data P\nband detail P height 0\n  line from 0 0 to 1 0\nend\n", 3,
       "the band has no height to print this in"},
  };
  // The same checks as the reader errors: a parse that returns is a failure, and a refusal must
  // give this reason, line and composed message.
  for (const auto& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const TemplateError& e) {
      EXPECT_EQ(e.reason(), QString::fromLatin1(c.reason)) << c.text;
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_EQ(e.text(), QStringLiteral("T.rtm, line %1: %2").arg(c.line).arg(c.reason));
    }
  }
  // What does fit: elements up to the right margin, a band as tall as the room between the
  // page bands, a band of no height that grows to hold its wrapped text.
  EXPECT_NO_THROW(
      parse("data P\nband pageheader height 0.5\nend\nband detail P height 9.5\n"
            "  text \"x\" at 6.5 0 width 1\n  line from 0 0 to 7.5 0\nend\n"));
  // A detail band of height 0 is accepted when it holds a wrapped field, while height 0 with a
  // plain field or a line is refused above. Header 0.5 plus detail 9.5 fills the 10 in exactly,
  // and a text at 6.5 with width 1 ends exactly on the right margin.
  EXPECT_NO_THROW(parse("data P\nband detail P height 0\n  field Memo at 0 0 width 7 wrap\nend\n"));
}

// Loading from disk: a missing file, a folder, binary bytes and CRLF line ends.
TEST(TemplateReaderTest, FilesThatAreNoTemplatesNameTheFile) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("Missing.rtm"));
  // A path that does not exist is refused with a TemplateError.
  EXPECT_THROW(ReportTemplate::load(missing), TemplateError);
  try {
    ReportTemplate::load(dir.path());
  } catch (const TemplateError& e) {
    EXPECT_EQ(e.file(), dir.path());
    EXPECT_EQ(e.line(), 0);
    EXPECT_EQ(e.reason(), QStringLiteral("a folder, not a report template"));
  }
  // Binary junk: an error, never a crash.
  QFile junk(dir.filePath(QStringLiteral("Junk.rtm")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  QByteArray bytes;
  // 4096 bytes from a fixed arithmetic sequence, so the junk is the same on every run.
  for (int i = 0; i < 4096; ++i) bytes += char((i * 7919) % 256);
  junk.write(bytes);
  junk.close();
  EXPECT_THROW(ReportTemplate::load(junk.fileName()), TemplateError);
  // Windows line ends read as well as Unix ones.
  QFile crlf(dir.filePath(QStringLiteral("Crlf.rtm")));
  ASSERT_TRUE(crlf.open(QIODevice::WriteOnly));
  // Each line ends in "\r\n"; the reader must treat these as ordinary line ends for the band to
  // close on "end".
  crlf.write("report \"x\"\r\nband title height 1\r\nend\r\n");
  crlf.close();
  // The CRLF file reads as one band, the same as it would with Unix line ends.
  EXPECT_EQ(ReportTemplate::load(crlf.fileName()).bands.size(), 1u);
}

}  // namespace
}  // namespace quarnel
