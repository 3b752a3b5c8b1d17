// The project/seam report ("10. Click Print/Review Report Button" on the reports window's page
// "Project/Seam Report") over one seam of areas with "7. Re-calculate Mine Models." unchecked:
// the area checks, the area query, the seam summary and the report, whose pages are rendered as
// the preview shows them. windows:0 runs it with the reports window alone, windows:1 with the
// project window (on the seam's areas) and the mine-model window open as well, as a user has
// them; areas:16000 is the seam of the target, areas:1000 shows that the time per area is flat.
//
// Its floor, measured in the same run: SQLite reading every column of the rows the report
// sums (the seam's areas in the report's order, and each mine model's sections once), and
// rendering the same pages. Counters: s (one report), floor_s, x_floor (the report's wall time
// over the floor's) and x_floor_cpu (the same of processor time, steadier on a busy machine).
// One report runs before the timing, so that the first report's one-off work (mine types set
// on the areas) is not counted.
//
// BM_FirstSeamReport: the first report after the database's datasets were opened (as the
// catalogue's Open opens them; the area query is read for the first time), from memory given
// back to the system as at a program's start, against the floor from the same state of the heap,
// read on a connection of its own whose cache is as empty as the report's, every value by its
// type in C. The same counters, medians of the iterations' ratios, with x_floor_min and
// x_floor_max.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>

#include <malloc.h>
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/AppInstances.h"
#include "app/MineModelForm.h"
#include "app/ModalWindow.h"
#include "app/ProjectForm.h"
#include "app/RaveReportForm.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "engine/DCFCalculatorFixture.h"
#include "platform/Sqlite.h"
#include "reportkit/ReportRender.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "reports/ReportPrjForm.h"
#include "support/BenchTiming.h"
#include "widgets/PageControl.h"

namespace quarnel {
namespace {

constexpr double kPreviewDpi = 96;

// The pages as the preview draws them.
void renderPages(const ReportDocument& doc) {
  for (int page = 0; page < doc.pageCount(); ++page) {
    const QImage image = renderImage(doc, page, kPreviewDpi);
    benchmark::DoNotOptimize(image.constBits());
  }
}

// A seam of continuous-miner and longwall areas valued by real models; the longwall areas carry
// the type of the model's last section (8), as a calculation leaves it.
void generateSeam(test::CalculatorFixture& f, int areas) {
  Transaction tx(f.tdb.db);
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 10000) / 10000.0;
  };
  for (int i = 0; i < areas; ++i) {
    const QString name = QStringLiteral("Block %1").arg(i + 1, 5, 10, QLatin1Char('0'));
    const bool longwall = i % 5 == 4;
    const test::CalculatorArea a =
        longwall ? f.longwallArea(name, 100e6 + 80e6 * next()) : f.cmArea(name, 0.3 + 2.7 * next());
    f.tdb.db.connection().execute(
        "INSERT INTO Area (SeamID, ProjectID, AreaName, Area, OrgTonsCoal, Partings, MineLife, "
        "MMID, TaxID, HaulID, Washed, GroupingsID, Geo_Location, MineTypeID, CostPerTon, "
        "WashedCostPerTon) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1, ?, ?, ?, ?)",
        {f.seam, f.project, name, a.acres, a.tons, a.partings, a.mineLife, a.mmid, f.models.tax,
         f.models.haul, a.washed, a.geo, longwall ? 8 : 5, 20 + 30 * next(), 25 + 30 * next()});
  }
  // A summary format whose price ranges take every group's cost.
  const int summary = test::insertRow(f.tdb.db, "Summary", {{"SummaryName", "Ranges"}});
  for (int price = 0; price < 200; price += 5)
    test::insertRow(f.tdb.db, "SummaryRanges",
                    {{"SummaryID", summary}, {"FirstValue", price}, {"SecondValue", price + 5}});
  tx.commit();
}

// The reports window on the generated seam, and optionally the other two windows.
struct ReportSetup {
  test::CalculatorFixture f;
  TReportPrjForm reportForm;
  TProjectForm projectForm;
  std::unique_ptr<TMineModelForm> modelForm;
  std::unique_ptr<TRaveReportForm> window;
  std::vector<ReportDocument> previews;

  ReportSetup(bool windows, int areas) {
    generateSeam(f, areas);
    f.open();
    appFolders().SqlFolder = QStringLiteral(QUARNEL_SQL_SOURCE);
    instances().QuarnelDataForm = &f.mineData;
    instances().ProjectDataForm = &f.projectData;
    instances().ReportPrjForm = &reportForm;
    instances().ProjectForm = &projectForm;
    setModalRunner([](QDialog&) { return 0; });
    projectForm.AttachData(f.mineData, f.projectData);
    if (windows) {
      projectForm.show();
      projectForm.OuterPC->setCurrentIndex(1);
      projectForm.InnerPC->setCurrentIndex(1);
      modelForm = std::make_unique<TMineModelForm>(f.mineData, &f.projectData, nullptr);
      modelForm->show();
      modelForm->FormActivate();
    }
    window = std::make_unique<TRaveReportForm>();
    window->Bind(f.mineData, f.projectData);
    window->show();
    window->SelectPage(1);
    window->SeamReportCB->setChecked(true);
    window->ReCalMMCB->setChecked(false);
    QApplication::processEvents();
    setReportPreviewHandler([this](const ReportDocument& doc) {
      renderPages(doc);
      previews.push_back(doc);
    });
    // "Output Options": the preview.
    setReportOutputChooser([](ReportOutput* choice) {
      choice->kind = ReportOutput::Kind::Preview;
      return true;
    });
  }
  ~ReportSetup() {
    setReportOutputChooser({});
    setReportPreviewHandler({});
    window.reset();
    modelForm.reset();
    setModalRunner({});
    instances() = AppInstances{};
  }

  // The command as a user gives it; the preview handler renders the pages.
  void runReport() {
    previews.clear();
    window->PrintProjectSeamReportClick();
    QApplication::processEvents();
    if (previews.size() != 1 || !calcErrors().lines().isEmpty()) {
      std::fprintf(stderr, "bench_seam_report: the report did not print (%zu previews)\n%s\n",
                   previews.size(), calcErrors().lines().join('\n').toLocal8Bit().constData());
      std::exit(1);
    }
  }

  // SQLite alone reading what the report reads, and the same pages rendered.
  void floor(const ReportDocument& doc) { floor(f.tdb.db.connection(), doc); }
  // The same on a connection of its own whose cache holds no page yet, as the report's after the
  // datasets were opened, every value read by its type in C.
  void freshFloor(const ReportDocument& doc) {
    sqlite3* db = nullptr;
    const QByteArray file = (f.tdb.folder + QStringLiteral("/Quarnel.sqlite")).toUtf8();
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    double sum = 0;
    for (const char* sql : {kAreasSql, kSectionsSql}) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
      sqlite3_bind_int64(st, 1, f.seam);
      while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
          switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sum += static_cast<double>(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: sum += sqlite3_column_double(st, c); break;
            case SQLITE_TEXT:
              sum += *sqlite3_column_text(st, c) + sqlite3_column_bytes(st, c);
              break;
            case SQLITE_BLOB: sum += sqlite3_column_bytes(st, c); break;
            default: break;
          }
        }
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(sum);
    renderPages(doc);
  }
  static constexpr const char* kAreasSql =
      "SELECT * FROM Area A WHERE (A.SeamID = ?) ORDER BY A.MineTypeID, A.MMID, A.AreaID";
  static constexpr const char* kSectionsSql =
      "SELECT D.* FROM MineDataMM MM JOIN MineData D ON D.MineDataMMID = MM.MineDataMMID WHERE "
      "MM.MMID IN (SELECT DISTINCT MMID FROM Area WHERE SeamID = ?)";

  void floor(SqlConnection& c, const ReportDocument& doc) {
    long cells = 0;
    {
      SqlStatement st(c, QStringLiteral("SELECT * FROM Area A WHERE (A.SeamID = ?) "
                                        "ORDER BY A.MineTypeID, A.MMID, A.AreaID"));
      st.bind(1, f.seam);
      while (st.step())
        for (int col = 0; col < st.columnCount(); ++col) cells += st.column(col).isNull() ? 0 : 1;
    }
    {
      SqlStatement st(c, QStringLiteral("SELECT D.* FROM MineDataMM MM JOIN MineData D "
                                        "ON D.MineDataMMID = MM.MineDataMMID WHERE MM.MMID IN "
                                        "(SELECT DISTINCT MMID FROM Area WHERE SeamID = ?)"));
      st.bind(1, f.seam);
      while (st.step())
        for (int col = 0; col < st.columnCount(); ++col) cells += st.column(col).isNull() ? 0 : 1;
    }
    benchmark::DoNotOptimize(cells);
    renderPages(doc);
  }
};

void BM_SeamReport(benchmark::State& state) {
  ReportSetup setup(state.range(0) != 0, static_cast<int>(state.range(1)));
  setup.runReport();  // the first report's one-off work
  Seconds report, floor;
  for (auto _ : state) {
    const Seconds r = secondsOf([&] { setup.runReport(); });
    report.wall += r.wall;
    report.cpu += r.cpu;
    const ReportDocument doc = setup.previews.front();
    const Seconds fl = secondsOf([&] { setup.floor(doc); });
    floor.wall += fl.wall;
    floor.cpu += fl.cpu;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["s"] = report.wall / n;
  state.counters["floor_s"] = floor.wall / n;
  state.counters["x_floor"] = report.wall / floor.wall;
  state.counters["x_floor_cpu"] = report.cpu / floor.cpu;
}
BENCHMARK(BM_SeamReport)
    ->ArgsProduct({{0, 1}, {1000, 16000}})
    ->ArgNames({"windows", "areas"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_FirstSeamReport(benchmark::State& state) {
  ReportSetup setup(state.range(0) != 0, static_cast<int>(state.range(1)));
  setup.runReport();  // the one-off work of a seam's first report ever
  std::vector<double> ratios, cpuRatios;
  Seconds report, floor;
  for (auto _ : state) {
    state.PauseTiming();
    closeDatabaseTables(setup.f.tdb.db, setup.f.mineData, setup.f.projectData);
    setup.f.open();
    QApplication::processEvents();
    malloc_trim(0);
    state.ResumeTiming();
    const Seconds r = secondsOf([&] { setup.runReport(); });
    state.PauseTiming();
    const ReportDocument doc = setup.previews.front();
    malloc_trim(0);
    const Seconds fl = secondsOf([&] { setup.freshFloor(doc); });
    state.ResumeTiming();
    report.wall += r.wall;
    report.cpu += r.cpu;
    floor.wall += fl.wall;
    floor.cpu += fl.cpu;
    ratios.push_back(r.wall / fl.wall);
    cpuRatios.push_back(r.cpu / fl.cpu);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["s"] = report.wall / n;
  state.counters["floor_s"] = floor.wall / n;
  state.counters["x_floor"] = median(ratios);
  state.counters["x_floor_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["x_floor_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["x_floor_cpu"] = median(cpuRatios);
}
BENCHMARK(BM_FirstSeamReport)
    ->ArgsProduct({{0, 1}, {16000}})
    ->ArgNames({"windows", "areas"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
