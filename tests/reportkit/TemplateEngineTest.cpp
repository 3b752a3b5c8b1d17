// The template engine over real datasets: master-detail, groups with totals, filtered
// pipelines, labels, page numbers and errors.
#include "reportkit/TemplateEngine.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// Areas of two seams with their yearly rows; area "Beech" is not calculated.
class TemplateEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SqlConnection& c = tdb.db.connection();
    struct AreaRow {
      int seam;
      const char* name;
      double tons;
      bool calculated;
      std::vector<double> years;
    };
    const AreaRow rows[] = {{1, "Alder", 1200000, true, {10, 20, 30}},
                            {1, "Beech", 999999, false, {7}},
                            {1, "Cedar", 800000, true, {5, 15}},
                            {2, "Dogwood", 2500000, true, {1, 2, 3, 4}}};
    for (const AreaRow& r : rows) {
      const qint64 id = insertRow(c, QStringLiteral("Area"),
                                  {{QStringLiteral("SeamID"), r.seam},
                                   {QStringLiteral("AreaName"), QString::fromLatin1(r.name)},
                                   {QStringLiteral("OrgTonsCoal"), r.tons},
                                   {QStringLiteral("Calculated"), r.calculated}});
      int year = 1;
      for (double v : r.years)
        insertRow(c, QStringLiteral("DCFYears"),
                  {{QStringLiteral("SeamID"), r.seam},
                   {QStringLiteral("ResID"), id},
                   {QStringLiteral("Year"), year++},
                   {QStringLiteral("CMkt1"), v}});
    }
  }

  ReportDocument run(const char* text, const LabelTexts& labels = {}) {
    const ReportTemplate t = ReportTemplate::parse(QByteArray(text), QStringLiteral("test.rtm"));
    return runTemplate(
        t,
        [&](const QString& name) -> Dataset* {
          if (name == u"Areas") return &areas;
          if (name == u"Years") return &years;
          return nullptr;
        },
        labels);
  }

  test::TempProjectDatabase tdb;
  Table areas{QStringLiteral("AreasT"), &tdb.db, QStringLiteral("Area")};
  Table years{QStringLiteral("YearsT"), &tdb.db, QStringLiteral("DCFYears")};
};

QStringList trimmedTexts(const ReportDocument& doc, int page = -1) {
  QStringList out;
  for (const TextItem* t : doc.texts(page)) out << t->text.trimmed();
  return out;
}

const char kMasterDetail[] = R"(
# Areas with their years, grouped by seam.
report "Areas and years"
page letter portrait
margins 0.5 0.5 0.5 0.5
font "Arial" 9
data Areas Years

band title height 0.5
  label ppLabel2 "Default title" at 0 0 width 7.5 align center size 14 bold
  label ppLabel9 "Kept text" at 0 0.3
end
band groupheader SeamID height 0.25
  text "Seam" at 0 0 bold
  field SeamID at 0.6 0 bold
end
band detail Areas height 0.2
  field AreaName at 0.2 0 width 2
  field OrgTonsCoal at 2.5 0 width 1.5 align right format "%14.0n"
end
band subdetail Years height 0.18 link SeamID=SeamID link ResID=AreaID
  field Year at 0.5 0 width 0.5 align right
  field CMkt1 at 4 0 width 1 align right format "%8.1f"
end
band subfooter height 0.2
  sum CMkt1 at 4 0 width 1 align right format "%8.1f"
  count at 5.5 0 format "%3.0f"
end
band groupfooter SeamID height 0.25
  text "Seam total" at 0.2 0
  sum OrgTonsCoal at 2.5 0 width 1.5 align right format "%14.0n"
  count Areas at 4.5 0
end
band summary height 0.3
  text "Total" at 0.2 0 bold
  sum Areas.OrgTonsCoal at 2.5 0 width 1.5 align right format "%14.0n" bold
  sum Years.CMkt1 at 4 0 width 1 align right format "%8.1f" bold
end
band pagefooter height 0.2
  text "Page {page} of {pages}" at 0 0 width 7.5 align right size 8
end
)";

TEST_F(TemplateEngineTest, MasterDetailWithGroupTotalsOverAFilteredPipeline) {
  areas.open();
  areas.setFilter(QStringLiteral("Calculated = True"));
  areas.setFiltered(true);
  areas.last();  // the cursor stays where it is
  const qint64 cursor = areas.currentRowId();
  const ReportDocument doc = run(kMasterDetail, [](const QString& name) -> std::optional<QString> {
    if (name == u"ppLabel2") return QStringLiteral("Seam resources");
    return std::nullopt;
  });
  ASSERT_EQ(doc.pageCount(), 1);
  const QStringList expected = {
      "Seam resources",
      "Kept text",  // title, labels
      "Seam",
      "1",  // group header
      "Alder",
      "1,200,000",
      "1",
      "10.0",
      "2",
      "20.0",
      "3",
      "30.0",
      "60.0",
      "3",  // area, years
      "Cedar",
      "800,000",
      "1",
      "5.0",
      "2",
      "15.0",
      "20.0",
      "2",  //
      "Seam total",
      "2,000,000",
      "2",  // group footer
      "Seam",
      "2",  //
      "Dogwood",
      "2,500,000",
      "1",
      "1.0",
      "2",
      "2.0",
      "3",
      "3.0",
      "4",
      "4.0",
      "10.0",
      "4",
      "Seam total",
      "2,500,000",
      "1",  //
      "Total",
      "4,500,000",
      "90.0",  // the year of the hidden area is neither printed nor summed
      "Page 1 of 1"};
  EXPECT_EQ(trimmedTexts(doc), expected);
  EXPECT_EQ(areas.currentRowId(), cursor);
  EXPECT_TRUE(areas.active());           // it was open before: it stays open
  EXPECT_TRUE(years.active() == false);  // opened for the run and closed again

  // Sub-detail rows sit below their area, in the sub-detail band's columns.
  const TextItem* alder = doc.findText(QStringLiteral("Alder"));
  const TextItem* first = doc.findText(QStringLiteral("10.0"));
  ASSERT_TRUE(alder && first);
  EXPECT_GT(first->baseline, alder->baseline);
  EXPECT_NEAR(first->anchor, 0.5 + 4 + 1, 1e-9);
  EXPECT_EQ(first->align, Align::Right);
}

TEST_F(TemplateEngineTest, PagesBreakBetweenBandsAndCarryPageNumbersAndPageSums) {
  SqlConnection& c = tdb.db.connection();
  for (int i = 0; i < 120; ++i)
    insertRow(c, QStringLiteral("Area"),
              {{QStringLiteral("SeamID"), 3},
               {QStringLiteral("AreaName"), QStringLiteral("Area %1").arg(i)},
               {QStringLiteral("OrgTonsCoal"), 1000},
               {QStringLiteral("Calculated"), true}});
  const char text[] = R"(
data Areas
margins 0.5 0.5 0.5 0.5
band pageheader height 0.4
  text "Area name" at 0 0.1 bold
end
band detail Areas height 0.25
  field AreaName at 0 0 width 3
end
band pagefooter height 0.3
  sum Areas.OrgTonsCoal at 0 0.05 format "%8.0n"
  text "Page {page} of {pages}" at 3 0.05 width 4 align right
end
)";
  const ReportDocument doc = run(text);
  // 10 inches of body less header and footer hold 37 rows of a quarter inch.
  const int rows = 124;
  const int perPage = int((11 - 1 - 0.4 - 0.3) / 0.25);
  const int pages = (rows + perPage - 1) / perPage;
  ASSERT_EQ(doc.pageCount(), pages);
  for (int p = 0; p < pages; ++p) {
    const QStringList texts = trimmedTexts(doc, p);
    EXPECT_EQ(texts.first(), QStringLiteral("Area name"));
    EXPECT_EQ(texts.last(), QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
    const int onPage = p + 1 < pages ? perPage : rows - perPage * (pages - 1);
    EXPECT_EQ(texts.size(), onPage + 3) << p;
    // The page sum covers the rows of its own page only (the four test areas are on page 1).
    if (p > 0) {
      EXPECT_EQ(texts[texts.size() - 2], formatReportNumber("%8.0n", 1000.0 * onPage).trimmed());
    }
    // No band reaches into the footer.
    for (const TextItem* t : doc.texts(p)) {
      if (t->text.startsWith(u'A')) {
        EXPECT_LT(t->baseline, 11 - 0.5 - 0.3);
      }
    }
  }
}

TEST_F(TemplateEngineTest, TheTitleComesFirstAndGroupsCanBeginNewPages) {
  const char text[] = R"(
data Areas
band title height 0.5
  text "Areas by seam" at 0 0
end
band pageheader height 0.3
  text "Area" at 0 0
end
band groupheader SeamID height 0.3 newpage
  field SeamID at 0 0
end
band detail Areas height 0.2
  field AreaName at 0 0
end
band pagefooter height 0.2
  text "{page}/{pages}" at 0 0
end
)";
  const ReportDocument doc = run(text);
  ASSERT_EQ(doc.pageCount(), 2);
  // The first group does not begin an empty page of its own.
  EXPECT_EQ(trimmedTexts(doc, 0),
            (QStringList{"Areas by seam", "Area", "1", "Alder", "Beech", "Cedar", "1/2"}));
  EXPECT_EQ(trimmedTexts(doc, 1), (QStringList{"Area", "2", "Dogwood", "2/2"}));
  EXPECT_LT(doc.findText(QStringLiteral("Areas by seam"))->baseline,
            doc.findText(QStringLiteral("Area"), 0)->baseline);
}

// A group's heading goes to the next page with its first row, a group's last row stays with the
// group's footer and the report's last row with the summary. The title's height decides where
// on the first page seam 1 (three rows) and seam 2 (one row) come.
TEST_F(TemplateEngineTest, BandsThatBelongTogetherBeginTheNextPageTogether) {
  const char text[] = R"(
data Areas
band title height %1
end
band groupheader SeamID height 0.3
  text "Seam" at 0 0
  field SeamID at 1 0
end
band detail Areas height 0.2
  field AreaName at 0 0
end
band groupfooter SeamID height 0.25
  text "Seam total" at 0 0
end
band summary height 0.3
  text "Total" at 0 0
end
)";
  const QStringList seam1 = {"Seam", "1", "Alder", "Beech", "Cedar", "Seam total"};
  const QStringList seam2 = {"Seam", "2", "Dogwood", "Seam total", "Total"};
  const struct {
    double title;
    QStringList page1, page2;
  } cases[] = {
      // Room for seam 2's heading but not its row.
      {8.45, seam1, seam2},
      // Room for seam 2's heading and row but not its footer and the summary.
      {8.2, seam1, seam2},
      // Room for seam 1's heading and rows but not its footer: its last row goes with it.
      {9.0, {"Seam", "1", "Alder", "Beech"}, QStringList{"Cedar", "Seam total"} + seam2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const ReportDocument doc = run(QString::fromLatin1(text).arg(c.title).toUtf8().constData());
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(trimmedTexts(doc, 0), c.page1);
    EXPECT_EQ(trimmedTexts(doc, 1), c.page2);
    // The display list tells the bands of each page in order.
    EXPECT_EQ(doc.pages[0].bands.front().kind, QStringLiteral("title"));
    EXPECT_NE(doc.pages[0].bands.back().kind, QStringLiteral("groupheader"));
    EXPECT_EQ(doc.pages[1].bands.back().kind, QStringLiteral("summary"));
  }
}

TEST_F(TemplateEngineTest, FieldsOfOtherPipelinesReadTheirCurrentRow) {
  areas.open();
  areas.locate(QStringLiteral("AreaName"), {QStringLiteral("Cedar")});
  const char text[] = R"(
data Areas Years
band title height 0.3
  field Areas.AreaName at 0 0
end
band detail Years height 0.2
  field Year at 0 0
  field Areas.AreaName at 1 0
end
)";
  // The title and each of the ten years show the current area.
  EXPECT_EQ(trimmedTexts(run(text)).count(QStringLiteral("Cedar")), 1 + 10);
}

// An element with "when" prints only on the rows whose field holds a value: a yes, a number
// other than 0, a text; a wrapped one left out takes no room.
TEST_F(TemplateEngineTest, AnElementWithWhenPrintsOnlyWhereItsFieldHoldsAValue) {
  tdb.db.connection().exec(
      QStringLiteral("UPDATE Area SET AreaMemo = 'note' WHERE AreaName = 'Cedar'"));
  areas.open();
  years.open();
  years.last();  // another pipeline's current row: Dogwood's fourth year
  const char text[] = R"(
data Areas Years
band title height 0.3
  text "a fourth year" at 0 0 when Years.CMkt1
  text "first has a memo" at 3 0 when Areas.AreaMemo
end
band detail Areas height 0.2
  field AreaName at 0 0 width 1
  text "valued" at 1.5 0 when Calculated
  field OrgTonsCoal at 2.5 0 width 1 format "%10.0f" when Calculated
  text "has a memo" at 4 0 when AreaMemo
  text "over a million" at 5 0 width 2 wrap when Calculated
end
)";
  // Before the rows begin, the detail pipeline gives its first row (Alder, no memo).
  const ReportDocument doc = run(text);
  EXPECT_EQ(trimmedTexts(doc),
            (QStringList{"a fourth year", "Alder", "valued", "1200000", "over a million", "Beech",
                         "Cedar", "valued", "800000", "has a memo", "over a million", "Dogwood",
                         "valued", "2500000", "over a million"}));
  // Beech's row is as high as the band: the wrapped text it leaves out takes no room.
  const auto baselineOf = [&](const char* name) {
    for (const TextItem* t : doc.texts())
      if (t->text.trimmed() == QLatin1String(name)) return t->baseline;
    return -1.0;
  };
  EXPECT_NEAR(baselineOf("Cedar") - baselineOf("Beech"), 0.2, 1e-9);
}

TEST_F(TemplateEngineTest, UnknownPipelinesAndFieldsNameTheTemplateLine) {
  const struct {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"data Areas Nowhere\nband detail Areas height 0.2\nend\n", 1,
       "no data pipeline named \"Nowhere\" is offered to this report"},
      {"data Areas\nband detail Areas height 0.2\n  field AreaNme at 0 0\nend\n", 3,
       "pipeline \"Areas\" has no field \"AreaNme\""},
      {"data Areas Years\nband detail Areas height 0.2\nend\nband subdetail Years height 0.1 "
       "link ResId=AreaIdent\nend\n",
       4, "pipeline \"Areas\" has no field \"AreaIdent\""},
      {"data Areas\nband detail Areas height 0.2\n  text \"x\" at 0 0 when Calculatd\nend\n", 3,
       "pipeline \"Areas\" has no field \"Calculatd\""},
  };
  for (const auto& c : cases) {
    try {
      run(c.text);
      ADD_FAILURE() << c.text;
    } catch (const TemplateError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_EQ(e.reason(), QString::fromLatin1(c.reason));
      EXPECT_TRUE(e.text().startsWith(QStringLiteral("test.rtm, line %1: ").arg(c.line)));
    }
    // What the failed run opened is closed again.
    EXPECT_FALSE(areas.active());
    EXPECT_FALSE(years.active());
  }
}

TEST_F(TemplateEngineTest, AnEmptyPipelinePrintsTitleAndSummaryWithZeroTotals) {
  areas.open();
  areas.setFilter(QStringLiteral("SeamID = 99"));
  areas.setFiltered(true);
  const char text[] = R"(
data Areas
band title height 0.3
  field Areas.AreaName at 0 0
  text "Title" at 2 0
end
band detail Areas height 0.2
  field AreaName at 0 0
end
band summary height 0.2
  count Areas at 0 0
  sum Areas.OrgTonsCoal at 1 0 format "%6.1f"
end
)";
  EXPECT_EQ(trimmedTexts(run(text)), (QStringList{"Title", "0", "0.0"}));
}

}  // namespace
}  // namespace quarnel
