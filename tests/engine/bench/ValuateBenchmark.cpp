// quarnel_valuate over a whole sample database (sample:0 DodaruziRI, sample:1 RevivAR), run as
// a user runs it: a new process on a fresh copy of the database, its start included. Per area
// of the database, against its floor measured in the same run:
//   start     the same program started and ended without work (`quarnel_valuate --help`);
//   reads     SQLite reading every row of every table of the database as it was, but the DCF
//             results the run replaces (every value of every column);
//   models    the mine-model arithmetic on numbers in memory: each mine-model run of the
//             valuation again on the inputs it read (caught from the same valuation run in this
//             process, TMineModelCalculation on recorded inputs);
//   searches  the run's threshold searches on in-memory numbers (the yearly inputs of each DCF
//             run that searched, caught from the same valuation run in this process);
//   writes    SQLite writing the run's final rows in one transaction into a copy of the database
//             as it was (every Area row updated whole, the DCFCal1 and DCFYears rows inserted).
// Counters: ms_per_area, floor_ms_per_area, x_floor (wall) and x_floor_cpu (processor time of
// the child processes and of the floor's own work), and the parts of the floor. The target is
// x_floor at most 2.5.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/DCFCalculation.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFCore.h"
#include "engine/DCFReportLog.h"
#include "engine/FinancialHelpers.h"
#include "engine/GeneralLog.h"
#include "engine/MineModelCalculation.h"
#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"
#include "support/Rows.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

const char* const kSamples[] = {"DodaruziRI", "RevivAR"};

struct Seconds {
  double wall = 0, cpu = 0;
  Seconds& operator+=(const Seconds& o) {
    wall += o.wall;
    cpu += o.cpu;
    return *this;
  }
};

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}
double childrenCpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}
double ownCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Work>
Seconds secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ownCpu() + childrenCpu();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          ownCpu() + childrenCpu() - cpuStart};
}

QString copyOf(const QString& sample, const QTemporaryDir& into, const QString& name) {
  const QString from = QStringLiteral(QUARNEL_SAMPLE_DATABASES) + sample;
  const QString to = into.filePath(name);
  QDir(to).removeRecursively();
  QDir().mkpath(to);
  for (const QString& f : QDir(from).entryList(QDir::Files))
    QFile::copy(from + u'/' + f, to + u'/' + f);
  return to;
}

void runTool(const QStringList& args) {
  QProcess p;
  p.setProgram(QStringLiteral(QUARNEL_VALUATE));
  p.setArguments(args);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start();
  if (!p.waitForFinished(600000)) {
    std::fprintf(stderr, "bench_valuate: the tool did not finish\n");
    std::exit(1);
  }
}

struct CaughtSearch {
  TDCFYearlyInputs inputs;
  double carry = 0;
};

// What the valuation computed on numbers in memory: each search's and each mine-model run's
// inputs.
struct Caught {
  std::vector<CaughtSearch> searches;
  std::vector<TMineModelInputs> models;
};

// The valuation the tool makes, in this process, catching what it computed on.
Caught catchRuns(const QString& folder) {
  test::GlobalsScope globals;
  appState().firstActivationDone = true;
  Database db{QStringLiteral("nxQuarnelData")};
  db.setFolder(folder);
  TQuarnelDataForm mine{db};
  TProjectDataForm projects{db, mine};
  openDatabaseTables(db, mine, projects);
  TDCFReportLog reportLog(projects.AreaSmall1T);
  QTemporaryDir logs;
  TGeneralLog generalLog(logs.path());
  Caught caught;
  {
    TDCFCalculatorRun run(mine, projects, reportLog, generalLog);
    const Attachment catching = projects.DCFCal1T.afterPost.attach([&](Dataset&) {
      const TDCFCalculation* dcf = run.DCFEngine();
      if (!dcf || !dcf->YearlyInputs().ThresholdMode || dcf->LMUCount() == 0) return;
      caught.searches.push_back({dcf->YearlyInputs(), dcf->HurdleRate() / 100});
    });
    // A mine-model run that succeeds advances the model progress a third time.
    run.onModelProgress = [&](int position) {
      if (position == 3 * TDCFCalculatorRun::kModelProgressStep && run.MineModelResult())
        caught.models.push_back(run.MineModelResult()->Inputs());
    };
    for (projects.ProjectT.first(); !projects.ProjectT.eof(); projects.ProjectT.next())
      for (projects.SeamT.first(); !projects.SeamT.eof(); projects.SeamT.next())
        run.CalculateAllAreas();
  }
  closeDatabaseTables(db, mine, projects);
  return caught;
}

// SQLite reading every value of every row of every table but the DCF results.
Seconds readFloor(const QString& folder) {
  return secondsOf([&] {
    benchmark::DoNotOptimize(test::readEveryInputValue(folder + QStringLiteral("/Quarnel.sqlite")));
  });
}

// The mine-model runs again on the inputs they read.
Seconds modelFloor(const std::vector<TMineModelInputs>& models) {
  std::vector<TMineModelInputs> inputs = models;  // each run takes its own
  const Seconds s = secondsOf([&] {
    for (TMineModelInputs& in : inputs) {
      TMineModelCalculation run(std::move(in));
      run.Calculate();
      benchmark::DoNotOptimize(run.CalcReady);
    }
  });
  calcErrors().clear();
  return s;
}

Seconds searchFloor(std::span<const CaughtSearch> searches) {
  return secondsOf([&] {
    for (const CaughtSearch& c : searches) {
      // As the engine searches: bracketing, then the last trial's table again when another
      // was built after it.
      double built = 0;
      auto npv = [&](double price) {
        built = price;
        TSalvageByClass salvage{};
        const TDCFYearlyTable t = BuildYearlyTable(c.inputs, price, c.carry, salvage);
        const auto flow = CashFlowOf(t, SalvageTotal(salvage));
        const size_t used = std::min(t.Years.size(), flow.size());
        return static_cast<double>(
            NpvOfValues(c.carry, std::span<const double>(flow.data(), used)));
      };
      const TThresholdSearch s = SearchThresholdPrice(
          [&](double price) { return std::optional<double>(npv(price)); }, npv);
      if (built != s.lastTrial) npv(s.lastTrial);
      benchmark::DoNotOptimize(s.price);
    }
  });
}

// SQLite writing the valued rows into a copy of the database as it was.
Seconds writeFloor(const QString& valued, const QString& before) {
  SqlConnection from(valued + QStringLiteral("/Quarnel.sqlite"), SqlConnection::Mode::ReadOnly);
  const test::TableRows area = test::readTable(from, QStringLiteral("Area"));
  const test::TableRows cal = test::readTable(from, QStringLiteral("DCFCal1"));
  const test::TableRows years = test::readTable(from, QStringLiteral("DCFYears"));
  SqlConnection conn(before + QStringLiteral("/Quarnel.sqlite"), SqlConnection::Mode::ReadWrite);
  conn.exec(QStringLiteral("DELETE FROM DCFCal1; DELETE FROM DCFYears"));
  return secondsOf([&] {
    conn.exec(QStringLiteral("BEGIN"));
    test::updateAll(conn, area, QStringLiteral("AreaID"));
    test::insertAll(conn, cal);
    test::insertAll(conn, years);
    conn.exec(QStringLiteral("COMMIT"));
  });
}

void BM_Valuate(benchmark::State& state) {
  const QString sample = QString::fromLatin1(kSamples[state.range(0)]);
  QTemporaryDir dir;
  const Caught caught = catchRuns(copyOf(sample, dir, QStringLiteral("caught")));
  int areas = 0;
  {
    SqlConnection c(
        copyOf(sample, dir, QStringLiteral("count")) + QStringLiteral("/Quarnel.sqlite"),
        SqlConnection::Mode::ReadOnly);
    areas = c.scalar(QStringLiteral("SELECT count(*) FROM Area")).toInt();
  }
  Seconds run, start, read, model, search, write;
  for (auto _ : state) {
    state.PauseTiming();
    const QString folder = copyOf(sample, dir, QStringLiteral("run"));
    state.ResumeTiming();
    run += secondsOf([&] { runTool({folder}); });
    state.PauseTiming();
    start += secondsOf([&] { runTool({QStringLiteral("--help")}); });
    read += readFloor(copyOf(sample, dir, QStringLiteral("read")));
    model += modelFloor(caught.models);
    search += searchFloor(caught.searches);
    write += writeFloor(folder, copyOf(sample, dir, QStringLiteral("before")));
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations()) * areas;
  const double floorWall = start.wall + read.wall + model.wall + search.wall + write.wall;
  const double floorCpu = start.cpu + read.cpu + model.cpu + search.cpu + write.cpu;
  state.counters["areas"] = areas;
  state.counters["searches"] = static_cast<double>(caught.searches.size());
  state.counters["model_runs"] = static_cast<double>(caught.models.size());
  state.counters["ms_per_area"] = run.wall / n * 1e3;
  state.counters["floor_ms_per_area"] = floorWall / n * 1e3;
  state.counters["start_ms_per_area"] = start.wall / n * 1e3;
  state.counters["read_ms_per_area"] = read.wall / n * 1e3;
  state.counters["model_ms_per_area"] = model.wall / n * 1e3;
  state.counters["search_ms_per_area"] = search.wall / n * 1e3;
  state.counters["write_ms_per_area"] = write.wall / n * 1e3;
  state.counters["x_floor"] = run.wall / floorWall;
  state.counters["x_floor_cpu"] = run.cpu / floorCpu;
}
BENCHMARK(BM_Valuate)
    ->ArgName("sample")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
