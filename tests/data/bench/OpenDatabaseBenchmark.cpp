// Opening a database of 50,000 areas in 200 seams as the catalogue window opens it (the damage
// check, the version, every dataset of the main window), against its floor measured in the same
// run: SQLite reading every row of every table but the DCF results (which the opening does not
// read). valued:0 is the database as entered; valued:1 the same after a valuation, with a result
// record and 25 yearly rows for every area (about 600 MB, written here straight into the tables
// as quarnel_valuate leaves them, so that the set-up takes seconds instead of an hour).
//
// The first opening with a new settings store runs the damage check, which reads every page:
// first_s and first_x_floor. The openings after it find the file unchanged since it was found
// sound: s and x_floor (wall), x_floor_cpu (processor time).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "data/DatabaseMaintenance.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "data/SessionDataMod.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel {
namespace {

constexpr int kSeams = 200;
constexpr int kAreasPerSeam = 250;
constexpr int kYears = 25;

struct Seconds {
  double wall = 0, cpu = 0;
};

double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Work>
Seconds secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = cpuNow();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          cpuNow() - cpuStart};
}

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
    SqlConnection c(folder + QStringLiteral("/Quarnel.sqlite"), SqlConnection::Mode::ReadOnly);
    QStringList tables;
    SqlStatement names(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite%' AND name NOT IN "
                                         "('DCFYears', 'DCFCal1')"));
    while (names.step()) tables << names.column(0).toString();
    long cells = 0;
    for (const QString& t : tables) {
      SqlStatement st(c, QStringLiteral("SELECT * FROM ") + quoteIdent(t));
      while (st.step())
        for (int col = 0; col < st.columnCount(); ++col) cells += st.column(col).isNull() ? 0 : 1;
    }
    benchmark::DoNotOptimize(cells);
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
  const auto n = static_cast<double>(state.iterations());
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
