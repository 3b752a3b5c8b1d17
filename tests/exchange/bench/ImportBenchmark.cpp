// Imports a 100,000-record dBase table of areas into a seam through the data module's area
// dataset, and measures in the same run the floor: SQLite inserting the same rows into Area
// with one prepared statement, committed in the same batches. Also reads the table alone.
// Peak memory growth is reported per run (kB of the process's high-water mark).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "exchange/DbfBytes.h"
#include "exchange/core/AreaSeamImport.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

constexpr int kRecords = 100000;

const std::vector<test::DbfColumn> kColumns = {
    {"NAME", 'C', 20},  {"ACRES", 'N', 10, 2}, {"COAL", 'N', 12},  {"PARTING", 'N', 12},
    {"MMID", 'N', 4},   {"TAXID", 'N', 4},     {"HAULID", 'N', 4}, {"LIFE", 'N', 6, 1},
    {"ASH", 'N', 6, 2}, {"SULFUR", 'N', 6, 2}, {"BTU", 'N', 8},    {"BED", 'C', 20}};
// Program field of each column, in the same order.
const char* const kFields[] = {"AreaName", "Area",   "OrgTonsCoal", "Partings",
                               "MMID",     "TaxID",  "HaulID",      "MineLife",
                               "Ash",      "Sulfur", "BTU",         "CoalBedName"};
const int kIndexes[] = {0, 1, 2, 3, 6, 4, 5, 9, 10, 13, 16, 23};

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct Table100k {
  QTemporaryDir dir;
  QString path;
  std::vector<std::vector<QByteArray>> records;
  Table100k() {
    for (int i = 0; i < kRecords; ++i)
      records.push_back({"Area " + QByteArray::number(i), QByteArray::number(100 + i % 900) + ".25",
                         QByteArray::number(1000000 + i), QByteArray::number(20000 + i % 5000),
                         QByteArray::number(1 + i % 7), QByteArray::number(1 + i % 3),
                         QByteArray::number(1 + i % 5), "20.5", "12.50", " 1.25", "12500",
                         "Pittsburgh"});
    path = dir.filePath(QStringLiteral("Areas.dbf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(test::dbfBytes(kColumns, records));
  }
};

Table100k& table() {
  static Table100k t;
  return t;
}

// Answers the import's question.
class YesPrompt : public PromptService {
 public:
  PromptAnswer ask(PromptKind, PromptButtons, const QString&, const QString&) override {
    return PromptAnswer::Yes;
  }
  bool input(const QString&, const QString&, QString*) override { return false; }
};

// Records per second of the last run of each, for the ratio printed at the end.
double gImportRate = 0, gFloorRate = 0;

double rate(qint64 records, qint64 nanoseconds) {
  return nanoseconds > 0 ? static_cast<double>(records) * 1e9 / static_cast<double>(nanoseconds)
                         : 0.0;
}

void BM_ImportAreasFromDbf(benchmark::State& state) {
  test::TempProjectDatabase t;
  TQuarnelDataForm mine{t.db};
  TProjectDataForm pd{t.db, mine};
  YesPrompt yes;
  setPromptService(&yes);
  SqlConnection& c = t.db.connection();
  const qint64 project = insertRow(c, QStringLiteral("Project"), {{"ProjectName", "P"}});
  insertRow(c, QStringLiteral("Schemas"), {{"SchemaName", "GIS"}});
  for (size_t i = 0; i < kColumns.size(); ++i)
    insertRow(
        c, QStringLiteral("SchemaLine"),
        {{"SchemaName", "GIS"},
         {"SchemaLine", QStringLiteral("x = [%1]{%2}").arg(kColumns[i].name).arg(kIndexes[i])}});
  mine.open();
  // As the program opens them: an area's results follow every area posted.
  for (Dataset* ds : std::initializer_list<Dataset*>{
           &pd.ProjectT, &pd.SeamT, &pd.AreaT, &pd.DCFCal1T, &pd.DCFYearsT, &pd.SchemasT,
           &pd.SchemaLineT, &pd.SchemaAdvancedT, &pd.SchemaAdLayoutT})
    ds->open();
  const QString path = table().path;
  const long before = peakKb();
  int seam = 0;
  qint64 ns = 0, done = 0;
  for (auto _ : state) {
    state.PauseTiming();
    insertRow(c, QStringLiteral("Seam"), {{"ProjectID", project}, {"SeamName", ++seam}});
    pd.SeamT.refresh();
    pd.SeamT.last();
    auto reader = openSource(SourceKind::Dbf, path);
    TAreaSeamImport run(pd, *reader);
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    qint64 lastRecord = 0;
    run.onProgress = [&](qint64 n, double) {
      if (n == kRecords) lastRecord = timer.nsecsElapsed();
    };
    if (!run.run() || run.rowsPosted() != kRecords) state.SkipWithError("import failed");
    ns += timer.nsecsElapsed();
    done += kRecords;
    // After the last record: the last batch committed.
    state.counters["after_last_ms"] = static_cast<double>(timer.nsecsElapsed() - lastRecord) / 1e6;
  }
  setPromptService(nullptr);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(kRecords),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_growth_kB"] = static_cast<double>(peakKb() - before);
  gImportRate = rate(done, ns);
}
BENCHMARK(BM_ImportAreasFromDbf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The floor: the same rows straight into Area, one prepared statement, the same batches.
void BM_SqliteInsertsTheSameRows(benchmark::State& state) {
  test::TempProjectDatabase t;
  SqlConnection& c = t.db.connection();
  QStringList cols{QStringLiteral("SeamID"), QStringLiteral("ProjectID")}, marks{"?", "?"};
  for (const char* f : kFields) {
    cols << QString::fromLatin1(f);
    marks << QStringLiteral("?");
  }
  const QString sql = QStringLiteral("INSERT INTO Area (%1) VALUES (%2)")
                          .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  const auto& records = table().records;
  int seam = 0;
  qint64 ns = 0, done = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    ++seam;
    SqlStatement st(c, sql);
    c.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < kRecords; ++i) {
      const auto& r = records[static_cast<size_t>(i)];
      st.bind(1, seam);
      st.bind(2, 1);
      st.bind(3, QString::fromLatin1(r[0]));
      for (int k = 1; k < 11; ++k) st.bind(3 + k, r[static_cast<size_t>(k)].trimmed().toDouble());
      st.bind(14, QString::fromLatin1(r[11]));
      st.step();
      st.reset();
      if ((i + 1) % 2000 == 0) {
        c.exec(QStringLiteral("COMMIT"));
        c.exec(QStringLiteral("BEGIN"));
      }
    }
    c.exec(QStringLiteral("COMMIT"));
    ns += timer.nsecsElapsed();
    done += kRecords;
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(kRecords),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  gFloorRate = rate(done, ns);
}
BENCHMARK(BM_SqliteInsertsTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The reader alone: one record at a time, whatever the file's size.
void BM_ReadDbf(benchmark::State& state) {
  const QString path = table().path;
  const long before = peakKb();
  qint64 n = 0;
  for (auto _ : state) {
    auto reader = openSource(SourceKind::Dbf, path);
    n = 0;
    while (reader->next()) {
      benchmark::DoNotOptimize(reader->text(0));
      ++n;
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_growth_kB"] = static_cast<double>(peakKb() - before);
}
BENCHMARK(BM_ReadDbf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  quarnel::table();  // the file is written before any timing starts
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (quarnel::gImportRate > 0 && quarnel::gFloorRate > 0)
    std::printf("import %.0f records/s, SQLite floor %.0f records/s: %.2f of the floor\n",
                quarnel::gImportRate, quarnel::gFloorRate,
                quarnel::gImportRate / quarnel::gFloorRate);
  return 0;
}
