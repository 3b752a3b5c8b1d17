// A database whose one seam holds many areas, opened as a user opens it and looks at its areas:
// the catalogue's Open (the stamp test, the version, every dataset of the main window), then the
// project window on "Seams, Areas, and Discounted Cash Flows" > "Coal Resource and Discounted
// Cash Flow Areas", painted. Each opening is the first after the program's own write (an area
// edited and posted, the database closed), so that the damage check is not run.
//
// The floor, measured in the same run from the same state of the heap: SQLite alone, on a
// connection of its own, reading every value of the seam's areas (each by its type, texts as
// their bytes). Before each of the two, the memory freed earlier goes back to the system, as at
// a program's start, so that what each touches anew is paid by each.
//
// areas: the seam's areas; filled:0 the areas as entered (name, tons, model, tax and haul keys),
// filled:1 every field filled, as an import and a valuation fill them.
//
// Counters: s, floor_s, x_floor (wall, medians of the iterations' ratios: x_floor_min and
// x_floor_max beside it), x_floor_cpu (the same of processor time, steadier on a busy machine);
// peak_kb_per_area and held_kb_per_area, the resident memory above the closed program at the
// opening's peak and after it; floor_peak_kb_per_area, the floor's. touch_s: the time it takes to
// write as many bytes of memory given back to the system as the opening held at its peak, once
// each, a part of s that no reading of the rows avoids while it holds them (on a virtual machine
// whose host backs a guest's memory at its first touch, far from nothing).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <time.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ProjectForm.h"
#include "data/DatabaseMaintenance.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "data/SessionDataMod.h"
#include "platform/Database.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"
#include "support/BenchTiming.h"
#include "widgets/PageControl.h"

namespace quarnel {
namespace {

// Resident memory in KB from /proc: now, or at its peak since it was last reset.
double residentKb(const char* line) {
  std::ifstream status("/proc/self/status");
  for (std::string l; std::getline(status, l);)
    if (l.rfind(line, 0) == 0) return std::stod(l.substr(std::string(line).size()));
  return 0;
}
// Memory freed earlier goes back to the system and the peak starts from here.
double resetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return residentKb("VmRSS:");
}

// One project, one seam of `areas` areas.
struct SeamDatabase {
  QTemporaryDir dir;
  QString folder;

  SeamDatabase(int areas, bool filled) {
    folder = dir.filePath(QStringLiteral("Seam"));
    Schema::builtIn().createDatabase(QStringLiteral("project"), folder);
    SqlConnection c(folder + QStringLiteral("/Quarnel.sqlite"), SqlConnection::Mode::ReadWrite);
    c.exec(QStringLiteral("BEGIN"));
    c.execute(QStringLiteral("INSERT INTO Project (ProjectName) VALUES ('Wide')"));
    c.execute(
        QStringLiteral("INSERT INTO Seam (ProjectID, SeamName, MinedCoalDensity, "
                       "MinedPartingDensity) VALUES (1, 'Wide', 1800, 2000)"));
    QStringList names{QStringLiteral("SeamID"), QStringLiteral("ProjectID"),
                      QStringLiteral("AreaID"), QStringLiteral("AreaName"),
                      QStringLiteral("MMID"),   QStringLiteral("TaxID"),
                      QStringLiteral("HaulID")};
    QStringList values{QStringLiteral("1"), QStringLiteral("1"),
                       QStringLiteral("n"), QStringLiteral("'Area ' || n"),
                       QStringLiteral("0"), QStringLiteral("1"),
                       QStringLiteral("1")};
    if (!filled) {
      names << QStringLiteral("Area") << QStringLiteral("OrgTonsCoal") << QStringLiteral("Partings")
            << QStringLiteral("MineLife") << QStringLiteral("Washed")
            << QStringLiteral("SortingCode");
      values << QStringLiteral("120") << QStringLiteral("2e6") << QStringLiteral("1e5")
             << QStringLiteral("20") << QStringLiteral("1") << QStringLiteral("n * 5");
    } else {
      SqlStatement cols(c,
                        QStringLiteral("SELECT name, upper(type) FROM pragma_table_info('Area')"));
      while (cols.step()) {
        const QString name = cols.column(0).toString(), type = cols.column(1).toString();
        if (names.contains(name, Qt::CaseInsensitive)) continue;
        names << quoteIdent(name);
        if (name == QLatin1String("MineTypeID"))
          values << QStringLiteral("1 + n % 7");
        else if (type.startsWith(QLatin1String("VARCHAR")) || type == QLatin1String("TEXT"))
          values << QStringLiteral("'%1 ' || n").arg(name);
        else if (type == QLatin1String("BOOLEAN"))
          values << QStringLiteral("n % 2");
        else if (type == QLatin1String("INTEGER"))
          values << QStringLiteral("n % 100");
        else
          values << QStringLiteral("(abs(random()) % 1000000) / 7.0");
      }
    }
    c.exec(QStringLiteral("INSERT INTO Area (%1) SELECT %2 FROM (WITH RECURSIVE a(n) AS (SELECT 1 "
                          "UNION ALL SELECT n + 1 FROM a WHERE n < %3) SELECT n FROM a)")
               .arg(names.join(u','), values.join(u','))
               .arg(areas));
    c.exec(QStringLiteral("COMMIT"));
    // As the program's database layer leaves every file it writes.
    c.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
  }
};

// The program's side: the user's settings, the template and the catalogue in a temporary tree,
// the data modules, the catalogue's open command with the main window's datasets, and the
// project window bound to the modules.
struct Program {
  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  std::unique_ptr<TSessionDataMod> session;
  std::unique_ptr<DatabaseCatalogue> catalogue;
  std::unique_ptr<TQuarnelDataForm> mine;
  std::unique_ptr<TProjectDataForm> projects;
  std::unique_ptr<TProjectForm> form;

  explicit Program(const QString& folder) {
    const QString root = dir.path();
    Folders& f = appFolders();
    f.TemplateDbFolder = root + QStringLiteral("/programdata/nxTempPlateData/");
    f.UserCatalogFolder = root + QStringLiteral("/user/nxDatabaseofDbData/");
    f.BackupsFolder = root + QStringLiteral("/master/DataBaseBackups/");
    f.DatabasesFolder = root + QStringLiteral("/master/Databases/");
    Schema::builtIn().createDatabase(QStringLiteral("project"), f.TemplateDbFolder);
    Schema::builtIn().createDatabase(QStringLiteral("catalogue"), f.UserCatalogFolder);
    setUserSettingsForTesting(&settings);
    session = std::make_unique<TSessionDataMod>();
    mine = std::make_unique<TQuarnelDataForm>(session->nxQuarnelData);
    projects = std::make_unique<TProjectDataForm>(session->nxQuarnelData, *mine);
    catalogue = std::make_unique<DatabaseCatalogue>(*session);
    catalogue->Activate();
    catalogue->hooks.openDatabaseTables = [this] {
      openDatabaseTables(session->nxQuarnelData, *mine, *projects);
      return true;
    };
    Table& t = session->nxDatabaseOfDBTable;
    t.append();
    t[QStringLiteral("DbName")].setAsString(QStringLiteral("Seam"));
    t[QStringLiteral("DbPath")].setAsString(folder);
    t.post();
    form = std::make_unique<TProjectForm>();
    form->resize(1260, 760);
    form->AttachData(*mine, *projects);
  }
  ~Program() {
    form.reset();
    catalogue.reset();
    projects.reset();
    mine.reset();
    session.reset();
    setUserSettingsForTesting(nullptr);
  }

  // Open, then Projects > Seams > Areas, until painted.
  void openAndShowAreas() {
    if (!catalogue->OpenSelectedDatabase()) {
      std::fprintf(stderr, "bench_open_seam: the database did not open\n");
      std::exit(1);
    }
    form->show();
    form->OuterPC->setCurrentIndex(1);
    form->InnerPC->setCurrentIndex(1);
    QApplication::processEvents();
  }
  void close() {
    form->InnerPC->setCurrentIndex(0);
    form->OuterPC->setCurrentIndex(0);
    form->hide();
    QApplication::processEvents();
    closeDatabaseTables(session->nxQuarnelData, *mine, *projects);
  }
  // The program's own write: an area edited and posted.
  void write(int n) {
    Table& areas = projects->AreaT;
    areas.edit();
    setNum(areas, "Area", 100 + n);
    areas.post();
  }
};

// SQLite alone on a connection of its own reading every value of the seam's areas; the number of
// values that are not null.
long readSeamAreas(const QString& folder) {
  sqlite3* db = nullptr;
  const QByteArray file = (folder + QStringLiteral("/Quarnel.sqlite")).toUtf8();
  // Without SQLite's own locking of each call, as the program opens its connections.
  sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM Area WHERE SeamID = ?", -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, 1);
  long cells = 0;
  double sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: sum += static_cast<double>(sqlite3_column_int64(st, c)); break;
        case SQLITE_FLOAT: sum += sqlite3_column_double(st, c); break;
        case SQLITE_TEXT:
          sum += *sqlite3_column_text(st, c);
          sum += sqlite3_column_bytes(st, c);
          break;
        case SQLITE_BLOB:
          sqlite3_column_blob(st, c);
          sum += sqlite3_column_bytes(st, c);
          break;
        default: continue;
      }
      ++cells;
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  benchmark::DoNotOptimize(sum);
  return cells;
}

// Seconds to write `kb` of memory fresh from the system, every byte once, as a load writes what it
// holds.
double touchFresh(double kb) {
  resetPeak();
  const auto bytes = static_cast<size_t>(kb * 1024);
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<char[]> block(new char[bytes]);
  std::memset(block.get(), 1, bytes);
  benchmark::DoNotOptimize(block.get());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_OpenSeamAreas(benchmark::State& state) {
  const int areas = static_cast<int>(state.range(0));
  SeamDatabase db(areas, state.range(1) != 0);
  Program program(db.folder);
  // Found sound once: the openings measured follow the program's own writes.
  program.openAndShowAreas();
  if (program.projects->AreaT.recordCount() != areas) {
    state.SkipWithError("the areas page does not show every area");
    return;
  }
  program.close();
  std::vector<double> ratios, cpuRatios;
  Seconds opens, floor;
  double peak = 0, held = 0, floorPeak = 0, touch = 0;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    program.openAndShowAreas();
    program.write(n);
    program.close();
    const double before = resetPeak();
    state.ResumeTiming();
    const Seconds o = secondsOf([&] { program.openAndShowAreas(); });
    state.PauseTiming();
    const double peakKb = residentKb("VmHWM:") - before;
    peak += peakKb;
    held += residentKb("VmRSS:") - before;
    program.close();
    const double floorBefore = resetPeak();
    const Seconds fl = secondsOf([&] { benchmark::DoNotOptimize(readSeamAreas(db.folder)); });
    floorPeak += residentKb("VmHWM:") - floorBefore;
    touch += touchFresh(peakKb);
    state.ResumeTiming();
    opens.wall += o.wall;
    opens.cpu += o.cpu;
    floor.wall += fl.wall;
    floor.cpu += fl.cpu;
    ratios.push_back(o.wall / fl.wall);
    cpuRatios.push_back(o.cpu / fl.cpu);
    ++n;
  }
  state.counters["s"] = opens.wall / n;
  state.counters["floor_s"] = floor.wall / n;
  state.counters["x_floor"] = median(ratios);
  state.counters["x_floor_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["x_floor_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["x_floor_cpu"] = median(cpuRatios);
  state.counters["touch_s"] = touch / n;
  state.counters["peak_kb_per_area"] = peak / n / areas;
  state.counters["held_kb_per_area"] = held / n / areas;
  state.counters["floor_peak_kb_per_area"] = floorPeak / n / areas;
}
BENCHMARK(BM_OpenSeamAreas)
    ->ArgsProduct({{16000, 50000}, {0, 1}})
    ->ArgNames({"areas", "filled"})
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
