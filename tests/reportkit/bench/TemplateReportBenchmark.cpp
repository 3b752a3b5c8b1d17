// A 500-page template report over 20,000 rows, laid out and written to a PDF file, against two
// floors measured in the same run: the PDF writer drawing the same texts at the same places with
// nothing else to do, and SQLite writing the same rows.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Sqlite.h"
#include "reportkit/ReportRender.h"
#include "reportkit/ReportTemplate.h"
#include "reportkit/TemplateEngine.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// Times a template report against two floors. The 20,000 rows are inserted once, outside the
// benchmark loop, and that insert time is the SQLite floor. The template is parsed once. Each of
// the three iterations then lays the report out and writes the PDF, timing the two steps
// separately. After the loop, the last laid-out document is redrawn by a bare QPdfWriter to get
// the PDF floor, and every timing and ratio goes out as a benchmark counter.
constexpr int kRows = 20000;

// 40 rows a page: 500 pages.
const char kTemplate[] = R"(
report "Areas"
page letter portrait
margins 0.5 0.5 0.5 0.5
font "Arial" 8
data Areas
band title height 0.4
  text "All areas of the database" at 0 0 width 7.5 align center size 14 bold
end
band pageheader height 0.4
  text "ID" at 0 0.1 width 0.5 align right bold
  text "Area" at 0.6 0.1 bold
  text "Acres" at 2.6 0.1 width 0.8 align right bold
  text "Coal Tons" at 3.5 0.1 width 1.1 align right bold
  text "Partings" at 4.7 0.1 width 1.0 align right bold
  text "Cost/Ton" at 5.8 0.1 width 0.8 align right bold
  text "Price" at 6.7 0.1 width 0.8 align right bold
  line from 0 0.36 to 7.5 0.36
end
band groupfooter SeamID height 0.23
  sum OrgTonsCoal at 3.5 0.02 width 1.1 align right format "%14.0n" bold
end
band detail Areas height 0.2325
  field AreaID at 0 0.02 width 0.5 align right
  field AreaName at 0.6 0.02 width 1.9
  field Area at 2.6 0.02 width 0.8 align right format "%10.1n"
  field OrgTonsCoal at 3.5 0.02 width 1.1 align right format "%14.0n"
  field Partings at 4.7 0.02 width 1.0 align right format "%14.0n"
  field CostPerTon at 5.8 0.02 width 0.8 align right format "%10.2m"
  field ThresholdPrice at 6.7 0.02 width 0.8 align right format "%10.2m"
end
band summary height 0.3
  sum Areas.OrgTonsCoal at 3.5 0.05 width 1.1 align right format "%14.0n" bold
end
band pagefooter height 0.3
  sum Areas.OrgTonsCoal at 3.5 0.05 width 1.1 align right format "%14.0n"
  text "Page {page} of {pages}" at 0 0.05 width 7.5 align right size 7
end
)";

// SeamID is 1 + i / 5000, so rows 0–4999 go to seam 1 and row 5000 starts seam 2. That gives four
// seams and four groupfooter bands.
void writeRows(Database& db) {
  SqlConnection& c = db.connection();
  // All inserts share one transaction, committed only after the last row.
  Transaction tx(db);
  for (int i = 0; i < kRows; ++i)
    c.execute(QStringLiteral("INSERT INTO Area (SeamID, AreaName, Area, OrgTonsCoal, Partings, "
                             "CostPerTon, ThresholdPrice) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {1 + i / 5000, QStringLiteral("Area %1 of the reserve").arg(i), 100.0 + i % 977,
               1.0e6 + 37.0 * i, 1.0e5 + 11.0 * i, 20 + (i % 300) / 10.0, 30 + (i % 500) / 10.0});
  tx.commit();
}

// Turns elapsed nanoseconds into seconds, e.g. 2,500,000,000 ns gives 2.5.
double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

void BM_TemplateReport500PagesToPdf(benchmark::State& state) {
  test::TempProjectDatabase tdb;
  QElapsedTimer sqlTimer;
  sqlTimer.start();
  writeRows(tdb.db);
  // The temporary database is created before the timer starts, so this floor covers only the
  // inserts and the commit.
  const double sqliteFloor = seconds(sqlTimer);  // SQLite writing the same rows

  Table areas(QStringLiteral("AreasT"), &tdb.db, QStringLiteral("Area"));
  areas.open();
  const ReportTemplate t =
      ReportTemplate::parse(QByteArray(kTemplate), QStringLiteral("bench.rtm"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("report.pdf"));
  ReportDocument doc;
  double layout = 0, pdf = 0;
  // Each iteration overwrites layout and pdf, so the counters report the third iteration, not an
  // average.
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    // The resolver ignores the requested data name and hands back the same table for every name.
    doc = runTemplate(t, [&](const QString&) -> Dataset* { return &areas; });
    layout = seconds(timer);
    timer.restart();
    // A failed write marks the benchmark as errored, but its timing is still stored.
    if (!writePdf(doc, path)) state.SkipWithError("the PDF was not written");
    pdf = seconds(timer);
  }

  // Floor: the PDF writer drawing the same texts at the same places, one font, no layout.
  QElapsedTimer floorTimer;
  floorTimer.start();
  {
    // The inner scope destroys the painter before the writer, so finishing the file falls inside
    // the timed span.
    QPdfWriter writer(dir.filePath(QStringLiteral("floor.pdf")));
    // Positions are multiplied by this resolution at the drawText call, e.g. x = 0.6 becomes 720
    // device units. With zero margins, those units count from the page corner.
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.setFont(FontSpec{QStringLiteral("Arial"), 8}.toFont());
    // This redraws the document from the last iteration, page by page, starting a new page before
    // every page but the first.
    for (int p = 0; p < doc.pageCount(); ++p) {
      if (p > 0) writer.newPage();
      for (const TextItem* text : doc.texts(p))
        painter.drawText(QPointF(text->x * 1200, text->baseline * 1200), text->text);
    }
  }
  const double pdfFloor = seconds(floorTimer);

  state.counters["pages"] = doc.pageCount();
  state.counters["rows"] = areas.recordCount();
  state.counters["texts"] = double(doc.texts().size());
  state.counters["layout_s"] = layout;
  state.counters["pdf_s"] = pdf;
  state.counters["floor_pdf_s"] = pdfFloor;
  state.counters["floor_sqlite_s"] = sqliteFloor;
  // Values above 1 mean the report is slower than the floor, e.g. (2 + 1) / 0.5 = 6.
  state.counters["ratio_to_pdf_floor"] = (layout + pdf) / pdfFloor;
  state.counters["ratio_to_sqlite_floor"] = (layout + pdf) / sqliteFloor;
}
// Three fixed iterations, timed by wall clock and reported in seconds.
BENCHMARK(BM_TemplateReport500PagesToPdf)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  // Set before QGuiApplication is built, so fonts and painting work without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // An unknown command-line argument ends the program with status 1 before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
