// The project window on a big database: 50,000 areas in 200 seams. Opening the database's
// datasets with the window bound to them and shown on its areas sub-page (five record
// columns), and moving to the next seam there (the seam list, the area list and both area
// sheets follow). Each is measured against its floor in the same run: SQLite reading the same
// rows alone (every area for the opening, one seam's areas for a move); the counters give the
// milliseconds and the ratio to the floor. And a seam of 50,000 areas: an area edited and
// posted on the area list's row 30,001, until the list has painted it, against the same row
// written by SQLite alone and shown through dataChanged alone.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>

#include "app/ProjectForm.h"
#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Database.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/PageControl.h"

namespace quarnel {
namespace {

constexpr int kSeams = 200;
constexpr int kAreasPerSeam = 250;

struct BigDatabase {
  test::TempProjectDatabase tdb;
  BigDatabase() {
    SqlConnection& c = tdb.db.connection();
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
    c.exec(QStringLiteral("COMMIT"));
  }
};

BigDatabase& bigDatabase() {
  static BigDatabase db;
  return db;
}

// SQLite alone reading every column of the rows.
double floorMs(const QString& sql, const QVariantList& params, int repeats) {
  SqlConnection& c = bigDatabase().tdb.db.connection();
  const auto start = std::chrono::steady_clock::now();
  long cells = 0;
  for (int i = 0; i < repeats; ++i) {
    SqlStatement st(c, sql);
    for (int p = 0; p < params.size(); ++p) st.bind(p + 1, params[p]);
    while (st.step())
      for (int col = 0; col < st.columnCount(); ++col) cells += st.column(col).isNull() ? 0 : 1;
  }
  benchmark::DoNotOptimize(cells);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
             .count() /
         repeats;
}

struct Window {
  TQuarnelDataForm mineData{bigDatabase().tdb.db};
  TProjectDataForm projects{bigDatabase().tdb.db, mineData};
  TProjectForm form;
  void open() {
    openDatabaseTables(bigDatabase().tdb.db, mineData, projects);
    form.AttachData(mineData, projects);
    form.show();
    form.OuterPC->setCurrentIndex(1);
    form.InnerPC->setCurrentIndex(1);
    QApplication::processEvents();
  }
  void close() {
    form.hide();
    closeDatabaseTables(bigDatabase().tdb.db, mineData, projects);
  }
};

void BM_OpenProjectWindow(benchmark::State& state) {
  Window w;
  double ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    w.open();
    ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    w.close();
    state.ResumeTiming();
  }
  const double floor = floorMs(QStringLiteral("SELECT * FROM Area"), {}, 3);
  state.counters["ms"] = ms / static_cast<double>(state.iterations());
  state.counters["floor_ms"] = floor;
  state.counters["ratio"] = ms / static_cast<double>(state.iterations()) / floor;
}
BENCHMARK(BM_OpenProjectWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same opening without the window: what the data modules take by themselves.
void BM_OpenDatasetsAlone(benchmark::State& state) {
  TQuarnelDataForm mineData{bigDatabase().tdb.db};
  TProjectDataForm projects{bigDatabase().tdb.db, mineData};
  for (auto _ : state) {
    openDatabaseTables(bigDatabase().tdb.db, mineData, projects);
    state.PauseTiming();
    closeDatabaseTables(bigDatabase().tdb.db, mineData, projects);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenDatasetsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MoveToNextSeam(benchmark::State& state) {
  Window w;
  w.open();
  w.form.NumColUpClick();
  Dataset& seams = w.projects.SeamT;
  double ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    seams.next();
    if (seams.eof()) seams.first();
    QApplication::processEvents();
    ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double floor = floorMs(QStringLiteral("SELECT * FROM Area WHERE SeamID = ?"),
                               {QVariant(seams.fieldByName(QStringLiteral("SeamID")).value())}, 20);
  state.counters["ms"] = ms / static_cast<double>(state.iterations());
  state.counters["floor_ms"] = floor;
  state.counters["ratio"] = ms / static_cast<double>(state.iterations()) / floor;
  w.close();
}
BENCHMARK(BM_MoveToNextSeam)->Unit(benchmark::kMillisecond)->Iterations(50);

// One seam of 50,000 areas, the area list on its areas sub-page.
struct BigSeamWindow {
  static constexpr int kAreas = 50000;
  static constexpr int kRow = 30000;
  test::TempProjectDatabase tdb;
  TQuarnelDataForm mineData{tdb.db};
  TProjectDataForm projects{tdb.db, mineData};
  TProjectForm form;
  BigSeamWindow() {
    SqlConnection& c = tdb.db.connection();
    c.exec(QStringLiteral("BEGIN"));
    c.execute(QStringLiteral("INSERT INTO Project (ProjectName) VALUES ('Big')"));
    const qint64 project = c.lastInsertRowId();
    c.execute(QStringLiteral("INSERT INTO Seam (ProjectID, SeamName, MinedCoalDensity, "
                             "MinedPartingDensity) VALUES (?, 'Wide', 1800, 2000)"),
              {project});
    const qint64 seam = c.lastInsertRowId();
    SqlStatement insert(c, QStringLiteral("INSERT INTO Area (SeamID, ProjectID, AreaName, Area, "
                                          "OrgTonsCoal, Partings, MineLife, MMID, TaxID, HaulID, "
                                          "Washed, SortingCode) "
                                          "VALUES (?, ?, ?, 120, 2e6, 1e5, 20, 0, 1, 1, 1, ?)"));
    for (int a = 0; a < kAreas; ++a) {
      insert.bind(1, seam);
      insert.bind(2, project);
      insert.bind(3, QVariant(QStringLiteral("Area %1").arg(a + 1)));
      insert.bind(4, a * 5);
      insert.step();
      insert.reset();
    }
    c.exec(QStringLiteral("COMMIT"));
    openDatabaseTables(tdb.db, mineData, projects);
    form.AttachData(mineData, projects);
    form.resize(1260, 760);
    form.show();
    form.OuterPC->setCurrentIndex(1);
    form.InnerPC->setCurrentIndex(1);
    QApplication::processEvents();
  }
  ~BigSeamWindow() {
    form.hide();
    closeDatabaseTables(tdb.db, mineData, projects);
  }
};

void BM_PostInAreaGrid(benchmark::State& state) {
  BigSeamWindow w;
  DataGrid& grid = *w.form.AreaList;
  QAbstractItemModel& model = *grid.model();
  Dataset& areas = w.projects.AreaT;
  Field& name = areas.fieldByName(QStringLiteral("AreaName"));
  const QModelIndex shown =
      model.index(BigSeamWindow::kRow, grid.datasetModel()->columnOf(fieldIndex(areas, name)));
  grid.setCurrentIndex(shown);
  grid.scrollTo(shown, QAbstractItemView::PositionAtCenter);
  QApplication::processEvents();
  if (areas.recNo() != BigSeamWindow::kRow + 1) state.SkipWithError("the cursor is elsewhere");
  const qint64 id = areas.fieldByName(QStringLiteral("AreaID")).asLargeInt();
  SqlConnection& c = w.tdb.db.connection();
  const QString update = QStringLiteral("UPDATE Area SET AreaName = ? WHERE AreaID = ?");
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  double postMs = 0, floorMs = 0;
  int n = 0;
  for (auto _ : state) {
    // What follows a post and is not the list's (the area sheets, the status bar) runs apart.
    state.PauseTiming();
    QApplication::processEvents();
    areas.edit();
    name.setAsString(QStringLiteral("Area renamed %1").arg(n));
    state.ResumeTiming();
    auto start = Clock::now();
    areas.post();
    grid.viewport()->repaint();
    postMs += since(start);
    // The floor: the same row written by SQLite alone and shown through dataChanged alone.
    start = Clock::now();
    c.execute(update, {QStringLiteral("Area floor %1").arg(n), id});
    emit model.dataChanged(shown, shown);
    grid.viewport()->repaint();
    floorMs += since(start);
    ++n;
  }
  if (shown.data().toString() != name.asString())
    state.SkipWithError("the list shows another name");
  state.counters["ms"] = postMs / n;
  state.counters["floor_ms"] = floorMs / n;
  state.counters["ratio"] = postMs / floorMs;
}
BENCHMARK(BM_PostInAreaGrid)->Unit(benchmark::kMillisecond)->Iterations(200);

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
