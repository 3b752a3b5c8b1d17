// Imports the records of a dBase table and of a comma-separated file (10,000 and 100,000 of
// them) as areas of a new seam, through the data modules opened as the program opens them, and
// measures in the same run the floor: SQLite inserting the same rows (every column as the
// import stored it) with one prepared statement in one transaction into a new database.
//
// BM_ImportAreas/<kind>/<records>, kind 0 comma-separated, 1 dBase. Counters: x_floor (the
// import's wall time over the floor's) and x_floor_cpu (the same of processor time: the steadier
// one on a busy machine), import_s, floor_s, and peak_growth_kB: the process's high-water mark
// during the import over its resident set before it (freed memory is given back first, so each
// size counts its own). It must not grow with the records. Then the rows are read once as the
// area grid reads them after an import: show_s and show_growth_kB (which does grow: the cursor
// holds the seam's areas as opening the seam would).
//
// For min/median/max: --benchmark_repetitions=5. QUARNEL_BENCH_KEEP=<folder> keeps a copy of
// each imported database (<kind>-<records>.sqlite), for comparing the rows two builds store.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "exchange/DbfBytes.h"
#include "exchange/core/AreaSeamImport.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

const std::vector<test::DbfColumn> kColumns = {
    {"NAME", 'C', 20},  {"ACRES", 'N', 10, 2}, {"COAL", 'N', 12},  {"PARTING", 'N', 12},
    {"MMID", 'N', 4},   {"TAXID", 'N', 4},     {"HAULID", 'N', 4}, {"LIFE", 'N', 6, 1},
    {"ASH", 'N', 6, 2}, {"SULFUR", 'N', 6, 2}, {"BTU", 'N', 8},    {"BED", 'C', 20}};
// Index map entry of each column, in the same order.
const int kIndexes[] = {0, 1, 2, 3, 6, 4, 5, 9, 10, 13, 16, 23};

std::vector<std::vector<QByteArray>> records(int n) {
  std::vector<std::vector<QByteArray>> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    out.push_back({"Area " + QByteArray::number(i), QByteArray::number(100 + i % 900) + ".25",
                   QByteArray::number(1000000 + i), QByteArray::number(20000 + i % 5000),
                   QByteArray::number(1 + i % 7), QByteArray::number(1 + i % 3),
                   QByteArray::number(1 + i % 5), "20.5", "12.50", " 1.25", "12500", "Pittsburgh"});
  return out;
}

QByteArray csvBytes(const std::vector<std::vector<QByteArray>>& rows) {
  QByteArray out;
  for (size_t c = 0; c < kColumns.size(); ++c) out += (c ? "," : "") + QByteArray(kColumns[c].name);
  out += "\r\n";
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) out += (c ? "," : "") + row[c].trimmed();
    out += "\r\n";
  }
  return out;
}

// The source files, written once per kind and size before anything is timed.
const QString& sourceFile(SourceKind kind, int n) {
  static QTemporaryDir dir;
  static std::map<std::pair<int, int>, QString> paths;
  QString& path = paths[{static_cast<int>(kind), n}];
  if (path.isEmpty()) {
    const auto rows = records(n);
    path = dir.filePath(
        QStringLiteral("Areas%1.%2")
            .arg(n)
            .arg(kind == SourceKind::Dbf ? QStringLiteral("dbf") : QStringLiteral("csv")));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(kind == SourceKind::Dbf ? test::dbfBytes(kColumns, rows) : csvBytes(rows));
  }
  return path;
}

long statusKb(const char* key) {
  long kb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t len = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, key, len) == 0) kb = std::atol(line + len);
    std::fclose(f);
  }
  return kb;
}

// The resident set now, with freed heap given back and the high-water mark set to it.
long resetPeakKb() {
  malloc_trim(0);
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
  return statusKb("VmRSS:");
}

double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Seconds {
  double wall = 0, cpu = 0;
};

template <typename Work>
Seconds secondsOf(Work work) {
  QElapsedTimer timer;
  timer.start();
  const double cpu = cpuNow();
  work();
  return {static_cast<double>(timer.nsecsElapsed()) * 1e-9, cpuNow() - cpu};
}

// Answers the import's question.
class YesPrompt : public PromptService {
 public:
  PromptAnswer ask(PromptKind, PromptButtons, const QString&, const QString&) override {
    return PromptAnswer::Yes;
  }
  bool input(const QString&, const QString&, QString*) override { return false; }
};

// The stored rows of the seam, column by column as SQLite holds them; nulls left out.
struct StoredRows {
  QStringList columns;
  struct Cell {
    int column;
    QVariant value;
  };
  std::vector<std::vector<Cell>> rows;
};

StoredRows storedAreas(SqlConnection& c, qint64 seam) {
  StoredRows out;
  SqlStatement st(c, QStringLiteral("SELECT * FROM Area WHERE SeamID = ? ORDER BY AreaID"));
  st.bind(1, seam);
  for (int i = 0; i < st.columnCount(); ++i) out.columns << st.columnName(i);
  const auto key = static_cast<int>(out.columns.indexOf(QStringLiteral("AreaID")));
  while (st.step()) {
    std::vector<StoredRows::Cell> row;
    for (int i = 0; i < st.columnCount(); ++i)
      if (i != key && st.columnStorageType(i) != SQLITE_NULL) row.push_back({i, st.column(i)});
    out.rows.push_back(std::move(row));
  }
  return out;
}

// SQLite inserting the rows into a new database: one statement naming every column but the key,
// as the area dataset's insert does, one transaction.
Seconds floorSeconds(const StoredRows& stored) {
  test::TempProjectDatabase target;
  SqlConnection& c = target.db.connection();
  QStringList names, marks;
  std::vector<int> position(static_cast<size_t>(stored.columns.size()), 0);
  for (qsizetype i = 0; i < stored.columns.size(); ++i) {
    if (stored.columns[i] == QLatin1String("AreaID")) continue;
    names << quoteIdent(stored.columns[i]);
    marks << QStringLiteral("?");
    position[static_cast<size_t>(i)] = static_cast<int>(names.size());
  }
  const QString sql = QStringLiteral("INSERT INTO Area (%1) VALUES (%2)")
                          .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
  return secondsOf([&] {
    SqlStatement st(c, sql);
    Transaction tx(target.db);
    for (const auto& row : stored.rows) {
      sqlite3_clear_bindings(st.handle());
      for (const StoredRows::Cell& cell : row) {
        const int pos = position[static_cast<size_t>(cell.column)];
        switch (cell.value.typeId()) {
          case QMetaType::Double: st.bind(pos, cell.value.toDouble()); break;
          case QMetaType::LongLong: st.bind(pos, cell.value.toLongLong()); break;
          default: st.bind(pos, cell.value);
        }
      }
      st.step();
      st.reset();
    }
    tx.commit();
  });
}

void BM_ImportAreas(benchmark::State& state) {
  const auto kind = static_cast<SourceKind>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const QString& path = sourceFile(kind, n);
  for (auto _ : state) {
    state.PauseTiming();
    test::TempProjectDatabase t;
    SqlConnection& c = t.db.connection();
    const qint64 project = insertRow(c, QStringLiteral("Project"), {{"ProjectName", "P"}});
    const qint64 seam =
        insertRow(c, QStringLiteral("Seam"), {{"ProjectID", project}, {"SeamName", "Upper"}});
    insertRow(c, QStringLiteral("Schemas"), {{"SchemaName", "GIS"}});
    for (size_t i = 0; i < kColumns.size(); ++i)
      insertRow(
          c, QStringLiteral("SchemaLine"),
          {{"SchemaName", "GIS"},
           {"SchemaLine", QStringLiteral("x = [%1]{%2}").arg(kColumns[i].name).arg(kIndexes[i])}});
    TQuarnelDataForm mine{t.db};
    TProjectDataForm pd{t.db, mine};
    openDatabaseTables(t.db, mine, pd);
    // The import window's own.
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.SchemasT, &pd.SchemaLineT,
                                                       &pd.SchemaAdvancedT, &pd.SchemaAdLayoutT})
      ds->open();
    YesPrompt yes;
    setPromptService(&yes);
    auto reader = openSource(kind, path);
    TAreaSeamImport run(pd, *reader);
    run.onProgress = [](qint64, double) {};
    const long before = resetPeakKb();
    state.ResumeTiming();

    bool imported = false;
    const Seconds import = secondsOf([&] { imported = run.run(); });

    state.PauseTiming();
    setPromptService(nullptr);
    if (!imported || run.rowsPosted() != n) state.SkipWithError("import failed");
    const long peak = statusKb("VmHWM:");
    // The area grid reads the rows after the import.
    int shown = 0;
    const Seconds show = secondsOf([&] { shown = pd.AreaT.recordCount(); });
    if (shown != n) state.SkipWithError("the area cursor does not show the rows imported");
    const long shownPeak = statusKb("VmHWM:");
    if (const QByteArray keep = qgetenv("QUARNEL_BENCH_KEEP"); !keep.isEmpty())
      c.execute(
          QStringLiteral("VACUUM INTO ?"),
          {QString::fromLocal8Bit(keep) +
           QStringLiteral("/%1-%2.sqlite").arg(kind == SourceKind::Dbf ? "dbf" : "csv").arg(n)});
    const Seconds floor = floorSeconds(storedAreas(c, seam));
    closeDatabaseTables(t.db, mine, pd);
    state.ResumeTiming();

    state.counters["import_s"] = import.wall;
    state.counters["floor_s"] = floor.wall;
    state.counters["x_floor"] = import.wall / floor.wall;
    state.counters["x_floor_cpu"] = import.cpu / floor.cpu;
    state.counters["peak_growth_kB"] = static_cast<double>(peak - before);
    state.counters["show_s"] = show.wall;
    state.counters["show_growth_kB"] = static_cast<double>(shownPeak - before);
  }
  state.counters["records"] = n;
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_ImportAreas)
    ->ArgsProduct({{static_cast<int>(SourceKind::Csv), static_cast<int>(SourceKind::Dbf)},
                   {10000, 100000}})
    ->ArgNames({"kind", "records"})
    ->Iterations(1)
    ->ComputeStatistics("min", minimum)
    ->ComputeStatistics("max", maximum)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reader alone, one record at a time, whatever the file's size.
void BM_ReadSource(benchmark::State& state) {
  const auto kind = static_cast<SourceKind>(state.range(0));
  const QString& path = sourceFile(kind, 100000);
  const long before = resetPeakKb();
  qint64 n = 0;
  for (auto _ : state) {
    auto reader = openSource(kind, path);
    n = 0;
    while (reader->next()) {
      benchmark::DoNotOptimize(reader->text(0));
      ++n;
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_growth_kB"] = static_cast<double>(statusKb("VmHWM:") - before);
}
BENCHMARK(BM_ReadSource)
    ->Arg(static_cast<int>(SourceKind::Csv))
    ->Arg(static_cast<int>(SourceKind::Dbf))
    ->ArgName("kind")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The files are written before any timing starts.
  for (const quarnel::SourceKind kind : {quarnel::SourceKind::Csv, quarnel::SourceKind::Dbf})
    for (const int n : {10000, 100000}) quarnel::sourceFile(kind, n);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
