// The Excel export of a seam of 50,000 areas as the window runs it (exportToExcel): reading the
// areas through the project data module (lookup fields, DCF result rows following the area),
// the table ExcelExport in the exchange database, and the workbook written with libxlsxwriter
// meanwhile. Its floor, in the same run: libxlsxwriter alone writing the same cells from plain
// arrays, in the same constant-memory mode. Two schemas: twelve lines, a usual export, and all
// 54 catalogue entries.
//
// Counters: export_s (also the reported time), floor_s and ratio = export_s / floor_s; read_s
// (the areas) and table_s (ExcelExport) time those parts of the export run alone.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <vector>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "exchange/core/ResultExport.h"
#include "exchange/core/XlsxWorkbook.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// Number of areas generated, each with one DCFCal1 row, so the seam holds 100,000 inserted rows
// besides the lookups.
constexpr int kAreas = 50000;

// All inserts run in one transaction, committed once at the end; the three lookup rows (RegionID
// 1) and the seam are inserted once and referenced by every area, and GroupingsID is fixed at -1
// in the statement text.
void generateSeam(SqlConnection& c) {
  c.exec("BEGIN");
  const qint64 tax = insertRow(c, "Taxes", {{"TaxName", "Zone A"}, {"RegionID", 1}});
  const qint64 haul = insertRow(c, "HaulCost", {{"HaulName", "Haul A"}, {"RegionID", 1}});
  const qint64 model = insertRow(c, "MineModel", {{"ModelName", "Strip 1"}, {"RegionID", 1}});
  const qint64 project = insertRow(c, "Project", {{"ProjectName", "North"}});
  const qint64 seam = insertRow(
      c, "Seam", {{"ProjectID", project}, {"SeamName", "Upper"}, {"TotalLMUToMkt", 2.5e7}});
  SqlStatement area(c,
                    "INSERT INTO Area (SeamID, ProjectID, AreaName, Area, OrgTonsCoal, Partings, "
                    "MineLife, Moisture, Sulfur, Ash, BTU, IRR, NPV, ThresholdPrice, Calculated, "
                    "LMUOk, TaxID, HaulID, MMID, CoalBedName, TaxingDistrict, GroupingsID) VALUES "
                    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,-1)");
  SqlStatement dcf(c,
                   "INSERT INTO DCFCal1 (SeamID, ResID, NumLMU, TonsToMarketLMU, RevisedBTU) "
                   "VALUES (?,?,?,?,?)");
  // Values vary with i through small moduli so the columns are not constant; for i = 10: Area 50,
  // Sulfur 1.25 + 3 * 0.1 = 1.55, LMUOk true since 10 % 3 != 0.
  for (int i = 0; i < kAreas; ++i) {
    area.bindAll({seam,
                  project,
                  QStringLiteral("Block %1").arg(i + 1),
                  40.0 + i % 300,
                  1.0e5 + 37.5 * i,
                  2.0e4 + 3.25 * i,
                  5 + i % 20,
                  6.5,
                  1.25 + (i % 7) * 0.1,
                  11.5,
                  12300.0 + i % 500,
                  0.08 + (i % 11) * 0.01,
                  1.0e6 - 13.0 * i,
                  42.5 + (i % 13),
                  true,
                  i % 3 != 0,
                  tax,
                  haul,
                  model,
                  "Pittsburgh",
                  "District 7"});
    // Steps until the statement reports done, then reset so the same prepared statement is bound
    // again for the next row.
    while (area.step()) {
    }
    area.reset();
    // ResID is the area just inserted, so this must run after the area's step and before the next
    // area insert changes lastInsertRowId.
    dcf.bindAll({seam, c.lastInsertRowId(), 1.5 + (i % 5), 2.0e5 + i, 12100.0});
    while (dcf.step()) {
    }
    dcf.reset();
  }
  c.exec("COMMIT");
}

// everything takes one export line per catalogue entry from 0 to kExportEntryCount - 1; otherwise
// only the twelve listed entries, in that order.
QStringList schema(bool everything) {
  QStringList lines;
  const int usual[] = {0, 1, 3, 4, 22, 31, 37, 38, 39, 42, 49, 52};
  if (everything)
    for (int i = 0; i < kExportEntryCount; ++i) lines << buildExportLine(i, programExportName(i));
  else
    for (int i : usual) lines << buildExportLine(i, programExportName(i));
  return lines;
}

// The same cells as plain arrays, written with libxlsxwriter alone.
double floorSeconds(const ExportTable& table, const QString& path) {
  // All conversion to std::string and double happens before the clock starts, so the floor times
  // libxlsxwriter alone; a column is written as numbers throughout when its first row's cell is
  // not a QString.
  const size_t cols = table.columns.size();
  std::vector<std::string> headings, texts;
  std::vector<double> numbers;
  std::vector<bool> numeric(cols);
  for (size_t c = 0; c < cols; ++c) {
    headings.push_back(table.columns[c].name.toStdString());
    numeric[c] = table.rows.front()[c].typeId() != QMetaType::QString;
  }
  // Numbers and texts go into two flat vectors in row-major order; the writing loop below consumes
  // them in that same order through the counters n and t.
  for (const auto& row : table.rows)
    for (size_t c = 0; c < cols; ++c) {
      if (numeric[c])
        numbers.push_back(row[c].toDouble());
      else
        texts.push_back(row[c].toString().toStdString());
    }
  const std::string file = path.toStdString();
  const auto start = std::chrono::steady_clock::now();
  lxw_workbook_options options{};
  // Constant-memory mode, as the export uses, flushes each row as written, so cells must go in row
  // by row, which the nested loops keep.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Quarnel Export");
  for (size_t c = 0; c < cols; ++c)
    worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), headings[c].c_str(), nullptr);
  size_t n = 0, t = 0;
  for (size_t r = 0; r < table.rows.size(); ++r)
    for (size_t c = 0; c < cols; ++c) {
      // Sheet row 0 holds the headings, so table row r lands on sheet row r + 1.
      const auto row = static_cast<lxw_row_t>(r + 1);
      const auto col = static_cast<lxw_col_t>(c);
      if (numeric[c])
        worksheet_write_number(ws, row, col, numbers[n++], nullptr);
      else
        worksheet_write_string(ws, row, col, texts[t++].c_str(), nullptr);
    }
  // The defined name spans headings and data: with 50,000 rows it ends on row 50001, in the column
  // xlsxColumnName gives for cols - 1.
  const std::string range = "='Quarnel Export'!$A$1:$" +
                            xlsxColumnName(int(cols) - 1).toStdString() + "$" +
                            std::to_string(table.rows.size() + 1);
  workbook_define_name(wb, "AreaRange0", range.c_str());
  // Closing writes the file, so the timed span includes it.
  workbook_close(wb);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Setup runs once outside the loop: the seam is generated, the data module and the five datasets
// are opened, and the exchange database lives in a temporary folder, so none of that is timed.
void BM_ExcelExport(benchmark::State& state) {
  const bool everything = state.range(0) != 0;
  test::TempProjectDatabase t;
  generateSeam(t.db.connection());
  TQuarnelDataForm mine{t.db};
  TProjectDataForm pd{t.db, mine};
  mine.open();
  for (Table* ds : {&pd.ProjectT, &pd.SeamT, &pd.AreaT, &pd.DCFCal1T, &pd.DCFYearsT}) ds->open();
  Database exchange{QStringLiteral("nxExportImportDB")};
  QTemporaryDir dir;
  exchange.setFolder(dir.filePath(QStringLiteral("ImportExportMM")));
  const QStringList lines = schema(everything);
  const QString path = dir.filePath(QStringLiteral("Quarnel Export.xlsx"));

  double exportSeconds = 0, floor = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    XlsxWorkbook workbook;
    // Only this call is the reported time (UseManualTime with SetIterationTime); the read and
    // store below run again separately afterwards and only feed their own counters.
    exportToExcel(lines, {&pd.AreaT, &pd.SeamT}, exchange, workbook, path);
    exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(exportSeconds);
    // The parts one after the other, for where the time goes.
    const auto read = std::chrono::steady_clock::now();
    const ExportTable table = readExportTable(lines, {&pd.AreaT, &pd.SeamT}, ExportTarget::Excel);
    const auto stored = std::chrono::steady_clock::now();
    storeExcelExportTable(exchange, table);
    state.counters["read_s"] = std::chrono::duration<double>(stored - read).count();
    state.counters["table_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stored).count();
    // The floor writes the table just read to its own file, so both measure the same cells.
    floor = floorSeconds(table, dir.filePath(QStringLiteral("floor.xlsx")));
  }
  state.counters["areas"] = kAreas;
  state.counters["columns"] = lines.size();
  state.counters["export_s"] = exportSeconds;
  state.counters["floor_s"] = floor;
  // Counters come from the last iteration, which with Iterations(1) is the only one.
  state.counters["ratio"] = exportSeconds / floor;
}
// Argument 0 exports the twelve-line schema, 1 every catalogue entry.
BENCHMARK(BM_ExcelExport)
    ->ArgName("all54")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  // The application object exists for the whole run, before any benchmark makes its Qt objects.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
