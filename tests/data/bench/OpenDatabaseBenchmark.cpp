// Opening a database of 50,000 areas in 200 seams as the catalogue window opens it (the damage
// check, the version, every dataset of the main window), against its floor measured in the same
// run: SQLite reading every row of every table but the DCF results (which the opening does not
// read). valued:0 is the database as entered; valued:1 the same after a valuation, with a result
// record and 25 yearly rows for every area (about 600 MB, written here straight into the tables
// as quarnel_valuate leaves them, so that the set-up takes seconds instead of an hour).
//
// The first opening with a new settings store runs the damage check, which reads every page:
// first_s and first_x_floor. The openings after it find the file unchanged since it was found
// sound: s and x_floor (wall), x_floor_cpu (processor time). The first opening after the
// program's own write (an area edited and posted, the database closed): after_write_s and
// after_write_x_floor.
//
// BM_OpenSeam: a database whose one seam holds 16,000 areas with every field filled, opened as
// above once it was found sound, against SQLite reading every row of every table but the DCF
// results (which here are the seam's areas and little else): s and x_floor; and the memory the
// opening takes at its peak and holds afterwards (peak_mb, held_mb, and held_kb_per_area).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "data/DatabaseMaintenance.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "data/SessionDataMod.h"
#include "platform/Database.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/BenchTiming.h"
#include "support/Rows.h"

namespace quarnel {
namespace {

constexpr int kSeams = 200;
constexpr int kAreasPerSeam = 250;
constexpr int kYears = 25;

// Fills a table from a SELECT: the key columns from the given expressions, every other column
// with a number.
void fillTable(SqlConnection& c, const QString& table, const QStringList& keys,
               const QStringList& keyValues, const QString& from) {
  QStringList names = keys, values = keyValues;
  SqlStatement st(c, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
  st.bind(1, table);
  while (st.step()) {
    const QString name = st.column(0).toString();
    if (keys.contains(name, Qt::CaseInsensitive)) continue;
    names << quoteIdent(name);
    values << QStringLiteral("(abs(random()) % 1000000) / 7.0");
  }
  c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
             .arg(quoteIdent(table), names.join(u','), values.join(u','), from));
}

// The database folder, as entered or valued.
struct BigDatabase {
  QTemporaryDir dir;
  QString folder;

  explicit BigDatabase(bool valued) {
    folder = dir.filePath(QStringLiteral("Big"));
    Schema::builtIn().createDatabase(QStringLiteral("project"), folder);
    SqlConnection c(folder + QStringLiteral("/Quarnel.sqlite"), SqlConnection::Mode::ReadWrite);
    c.exec(QStringLiteral("BEGIN"));
    c.execute(QStringLiteral("INSERT INTO Project (ProjectName) VALUES ('Big')"));
    const qint64 project = c.lastInsertRowId();
    for (int s = 0; s < kSeams; ++s) {
      c.execute(QStringLiteral("INSERT INTO Seam (ProjectID, SeamName, MinedCoalDensity, "
                               "MinedPartingDensity) VALUES (?, ?, 1800, 2000)"),
                {project, QStringLiteral("Seam %1").arg(s + 1, 3, 10, QLatin1Char('0'))});
      const qint64 seam = c.lastInsertRowId();
      for (int a = 0; a < kAreasPerSeam; ++a)
        c.execute(QStringLiteral("INSERT INTO Area (SeamID, ProjectID, AreaName, Area, "
                                 "OrgTonsCoal, Partings, MineLife, MMID, TaxID, HaulID, Washed, "
                                 "SortingCode) VALUES (?, ?, ?, 120, 2e6, 1e5, 20, 0, 1, 1, 1, ?)"),
                  {seam, project, QStringLiteral("Area %1").arg(a + 1), a * 5});
    }
    if (valued) {
      c.exec(QStringLiteral("UPDATE Area SET Calculated = 1, ThresholdPrice = 20 + AreaID % 40"));
      fillTable(c, QStringLiteral("DCFCal1"), {QStringLiteral("SeamID"), QStringLiteral("ResID")},
                {QStringLiteral("SeamID"), QStringLiteral("AreaID")}, QStringLiteral("Area"));
      fillTable(c, QStringLiteral("DCFYears"),
                {QStringLiteral("SeamID"), QStringLiteral("ResID"), QStringLiteral("Year")},
                {QStringLiteral("A.SeamID"), QStringLiteral("A.AreaID"), QStringLiteral("Y.n")},
                QStringLiteral("Area A, (WITH RECURSIVE y(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                               "FROM y WHERE n < %1) SELECT n FROM y) Y")
                    .arg(kYears));
    }
    c.exec(QStringLiteral("COMMIT"));
    // As the program's database layer (and so quarnel_valuate) leaves every file it writes.
    c.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
  }
};

// The user's settings, the template and the catalogue in a temporary tree, the catalogue's
// open command with the main window's datasets as the program has them.
struct Program {
  QTemporaryDir dir;
  std::unique_ptr<QSettings> settings;
  std::unique_ptr<TSessionDataMod> session;
  std::unique_ptr<DatabaseCatalogue> catalogue;
  std::unique_ptr<TQuarnelDataForm> mine;
  std::unique_ptr<TProjectDataForm> projects;

  explicit Program(const QString& folder) {
    const QString root = dir.path();
    Folders& f = appFolders();
    f.TemplateDbFolder = root + QStringLiteral("/programdata/nxTempPlateData/");
    f.UserCatalogFolder = root + QStringLiteral("/user/nxDatabaseofDbData/");
    f.BackupsFolder = root + QStringLiteral("/master/DataBaseBackups/");
    f.DatabasesFolder = root + QStringLiteral("/master/Databases/");
    Schema::builtIn().createDatabase(QStringLiteral("project"), f.TemplateDbFolder);
    Schema::builtIn().createDatabase(QStringLiteral("catalogue"), f.UserCatalogFolder);
    newSettings();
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
    t[QStringLiteral("DbName")].setAsString(QStringLiteral("Big"));
    t[QStringLiteral("DbPath")].setAsString(folder);
    t.post();
  }
  ~Program() {
    catalogue.reset();
    projects.reset();
    mine.reset();
    session.reset();
    setUserSettingsForTesting(nullptr);
  }
  // A settings store that has seen no file yet.
  void newSettings() {
    setUserSettingsForTesting(nullptr);
    settings = std::make_unique<QSettings>(
        dir.filePath(QStringLiteral("settings-%1.ini").arg(++stores_)), QSettings::IniFormat);
    setUserSettingsForTesting(settings.get());
  }
  void open() {
    if (!catalogue->OpenSelectedDatabase()) {
      std::fprintf(stderr, "bench_open_database: the database did not open\n");
      std::exit(1);
    }
  }
  void close() { closeDatabaseTables(session->nxQuarnelData, *mine, *projects); }

 private:
  int stores_ = 0;
};

// SQLite alone reading every column of every row of every table but the DCF results.
Seconds floorOf(const QString& folder) {
  return secondsOf([&] {
    benchmark::DoNotOptimize(test::readEveryInputValue(folder + QStringLiteral("/Quarnel.sqlite")));
  });
}

void BM_OpenDatabase(benchmark::State& state) {
  BigDatabase db(state.range(0) != 0);
  Program program(db.folder);
  const Seconds first = secondsOf([&] { program.open(); });
  program.close();
  Seconds opens, floor;
  for (auto _ : state) {
    const Seconds o = secondsOf([&] { program.open(); });
    opens.wall += o.wall;
    opens.cpu += o.cpu;
    state.PauseTiming();
    program.close();
    const Seconds fl = floorOf(db.folder);
    floor.wall += fl.wall;
    floor.cpu += fl.cpu;
    state.ResumeTiming();
  }
  // The program's own write: the next opening finds the file as the program left it.
  program.open();
  Table& areas = program.projects->AreaT;
  areas.edit();
  setNum(areas, "Area", num(areas, "Area") + 1);
  areas.post();
  program.close();
  const Seconds afterWrite = secondsOf([&] { program.open(); });
  program.close();
  const auto n = static_cast<double>(state.iterations());
  state.counters["after_write_s"] = afterWrite.wall;
  state.counters["after_write_x_floor"] = afterWrite.wall / (floor.wall / n);
  state.counters["first_s"] = first.wall;
  state.counters["first_x_floor"] = first.wall / (floor.wall / n);
  state.counters["s"] = opens.wall / n;
  state.counters["floor_s"] = floor.wall / n;
  state.counters["x_floor"] = opens.wall / floor.wall;
  state.counters["x_floor_cpu"] = opens.cpu / floor.cpu;
}
BENCHMARK(BM_OpenDatabase)
    ->ArgName("valued")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One seam of kSeamAreas areas, every field of every area filled as an import or a valuation
// fills it.
constexpr int kSeamAreas = 16000;

struct SeamDatabase {
  QTemporaryDir dir;
  QString folder;

  SeamDatabase() {
    folder = dir.filePath(QStringLiteral("Seam"));
    Schema::builtIn().createDatabase(QStringLiteral("project"), folder);
    SqlConnection c(folder + QStringLiteral("/Quarnel.sqlite"), SqlConnection::Mode::ReadWrite);
    c.exec(QStringLiteral("BEGIN"));
    c.execute(QStringLiteral("INSERT INTO Project (ProjectName) VALUES ('Wide')"));
    c.execute(
        QStringLiteral("INSERT INTO Seam (ProjectID, SeamName, MinedCoalDensity, "
                       "MinedPartingDensity) VALUES (1, 'Wide', 1800, 2000)"));
    const QStringList keys{QStringLiteral("SeamID"),      QStringLiteral("ProjectID"),
                           QStringLiteral("AreaID"),      QStringLiteral("MMID"),
                           QStringLiteral("TaxID"),       QStringLiteral("HaulID"),
                           QStringLiteral("GroupingsID"), QStringLiteral("MineTypeID")};
    QStringList names, values;
    for (const QString& k : keys) names << k;
    values << QStringLiteral("1") << QStringLiteral("1") << QStringLiteral("n")
           << QStringLiteral("0") << QStringLiteral("1") << QStringLiteral("1")
           << QStringLiteral("0") << QStringLiteral("1 + n % 7");
    SqlStatement cols(c, QStringLiteral("SELECT name, upper(type) FROM pragma_table_info('Area')"));
    while (cols.step()) {
      const QString name = cols.column(0).toString(), type = cols.column(1).toString();
      if (keys.contains(name, Qt::CaseInsensitive)) continue;
      names << quoteIdent(name);
      if (type.startsWith(QLatin1String("VARCHAR")) || type == QLatin1String("TEXT"))
        values << QStringLiteral("'%1 ' || n").arg(name);
      else if (type == QLatin1String("BOOLEAN"))
        values << QStringLiteral("n % 2");
      else if (type == QLatin1String("INTEGER"))
        values << QStringLiteral("n % 100");
      else
        values << QStringLiteral("(abs(random()) % 1000000) / 7.0");
    }
    c.exec(QStringLiteral("INSERT INTO Area (%1) SELECT %2 FROM (WITH RECURSIVE a(n) AS (SELECT 1 "
                          "UNION ALL SELECT n + 1 FROM a WHERE n < %3) SELECT n FROM a)")
               .arg(names.join(u','), values.join(u','))
               .arg(kSeamAreas));
    c.exec(QStringLiteral("COMMIT"));
    c.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
  }
};

// Resident memory in MB from /proc: now and at its peak since the peak was last reset.
double residentMb(const char* line) {
  std::ifstream status("/proc/self/status");
  for (std::string l; std::getline(status, l);)
    if (l.rfind(line, 0) == 0) return std::stod(l.substr(std::string(line).size())) / 1024;
  return 0;
}
// Memory freed earlier goes back to the system, so that what the work takes shows.
double resetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return residentMb("VmRSS:");
}

void BM_OpenSeam(benchmark::State& state) {
  SeamDatabase db;
  Program program(db.folder);
  // Found sound once: the openings measured do not read every page.
  program.open();
  program.close();
  Seconds opens, floor;
  double peak = 0, held = 0;
  for (auto _ : state) {
    const double before = resetPeak();
    const Seconds o = secondsOf([&] { program.open(); });
    state.PauseTiming();
    peak += residentMb("VmHWM:") - before;
    held += residentMb("VmRSS:") - before;
    opens.wall += o.wall;
    opens.cpu += o.cpu;
    program.close();
    const Seconds fl = floorOf(db.folder);
    floor.wall += fl.wall;
    floor.cpu += fl.cpu;
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["s"] = opens.wall / n;
  state.counters["floor_s"] = floor.wall / n;
  state.counters["x_floor"] = opens.wall / floor.wall;
  state.counters["x_floor_cpu"] = opens.cpu / floor.cpu;
  state.counters["peak_mb"] = peak / n;
  state.counters["held_mb"] = held / n;
  state.counters["held_kb_per_area"] = held / n * 1024 / kSeamAreas;
}
BENCHMARK(BM_OpenSeam)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Boxes would wait for nobody: the first button, the text on standard error.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
