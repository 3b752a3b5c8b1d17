/*
 * Tests exporting area results to an Excel workbook, to the ExcelExport table of an exchange
 * database and to a comma-separated text file, along with the XlsxWorkbook writer beneath them.
 * The fixture stores one project, seam, tax zone and mine model with three areas, each with a DCF
 * result row, and exports through the area and seam datasets. schema() gives export lines that
 * read an area's own fields, its DCF row, its seam and a lookup. Results are checked in memory
 * with readExportTable, in the table with SQL, and in files by Python scripts that read them back
 * independently as JSON.
 */
#include "exchange/core/ResultExport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "data/DatabaseTables.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "exchange/ExchangeTestSupport.h"
#include "exchange/core/ExchangeError.h"
#include "exchange/core/XlsxWorkbook.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// Sheets, defined names and cells of a workbook, as openpyxl reads them.
const char kReadWorkbook[] = R"(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def cell(v):
    if isinstance(v, (datetime.datetime, datetime.date)):
        return {"date": v.isoformat()}
    return v
out = {"sheets": wb.sheetnames, "active": wb.active.title,
       "names": {d.name: d.attr_text for d in wb.defined_names.definedName},
       "cells": {ws.title: [[cell(c.value) for c in row] for row in ws.iter_rows()]
                 for ws in wb.worksheets}}
print(json.dumps(out))
)";

// Reads the text export with Python's csv module and prints its rows as JSON arrays of strings.
const char kReadCsv[] = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f))))
)";

// Runs a Python script on the file and parses what it prints as JSON.
QJsonDocument readJson(const QString& script, const QString& file) {
  return QJsonDocument::fromJson(test::runPython(script, {file}).toUtf8());
}

class ResultExportTest : public ::testing::Test {
 protected:
  ResultExportTest() {
    SqlConnection& c = t.db.connection();
    // Each insertRow returns the new row's id, used to link the rows that follow.
    const qint64 tax = insertRow(c, "Taxes", {{"TaxName", "Zone A"}, {"RegionID", 1}});
    const qint64 model = insertRow(c, "MineModel", {{"ModelName", "Strip 1"}, {"RegionID", 1}});
    const qint64 project =
        insertRow(c, "Project", {{"ProjectName", "North"}, {"ProjectDate", QDate(2021, 3, 4)}});
    const qint64 seam = insertRow(
        c, "Seam", {{"ProjectID", project}, {"SeamName", "Upper"}, {"TotalLMUToMkt", 2500000.5}});
    struct A {
      const char* name;
      double tons;
      bool calculated;
      double lpu;
    };
    // The names exercise quoting with a comma, double quotes and plain text; 1e20 tests how a
    // large number is written, and 0.001 with a zero LPU count the small and zero cases.
    for (const A& a : {A{"North, upper", 1234.5, true, 2.25}, A{"Say \"hi\"", 0.001, false, 0},
                       A{"Plain", 1e20, true, 7}}) {
      const qint64 area = insertRow(c, "Area",
                                    {{"SeamID", seam},
                                     {"ProjectID", project},
                                     {"AreaName", QString::fromUtf8(a.name) + "  "},
                                     {"OrgTonsCoal", a.tons},
                                     {"Calculated", a.calculated},
                                     {"TaxID", tax},
                                     {"MMID", model},
                                     {"MineTypeID", 1}});
      insertRow(c, "DCFCal1", {{"SeamID", seam}, {"ResID", area}, {"NumLMU", a.lpu}});
    }
    openDatabaseTables(t.db, mine, pd);
    // Exports read the areas through AreaT and their seam through SeamT.
    sources = {&pd.AreaT, &pd.SeamT};
    // storeExcelExportTable writes its table into a database kept in this folder of the temporary
    // directory.
    exchange.setFolder(dir.filePath(QStringLiteral("ImportExportMM")));
  }

  // Seven columns: the number picks the field that is read, the text names the Excel column; index
  // 22 is a lookup and becomes 'name22' because 'Name' is already taken.
  QStringList schema() const {
    return {buildExportLine(0, QStringLiteral("AreaID")),
            buildExportLine(1, QStringLiteral("Name")),
            buildExportLine(3, QStringLiteral("Tons")),
            buildExportLine(49, QStringLiteral("Calc")),
            buildExportLine(42, QStringLiteral("LPUs")),
            buildExportLine(52, QStringLiteral("SeamTotal")),
            buildExportLine(22, QStringLiteral("name"))};
  }

  test::TempProjectDatabase t;
  TQuarnelDataForm mine{t.db};
  TProjectDataForm pd{t.db, mine};
  ExportSources sources;
  QTemporaryDir dir;
  Database exchange{QStringLiteral("nxExportImportDB")};  // the Excel export's table
  const QString workbookPath = dir.filePath(QStringLiteral("Quarnel Export.xlsx"));
};

TEST_F(ResultExportTest, ColumnNamesAreUniqueWithoutRegardToCase) {
  std::vector<ExportLine> lines;
  for (const QString& l :
       {buildExportLine(7, "Sulfur"), buildExportLine(6, "SULFUR"), buildExportLine(6, "Sulfur"),
        buildExportLine(6, "sulfur"), QStringLiteral("(DCF) -- <I> -- \"x\" = [ ]{0}"),
        buildExportLine(2, "Say it")})
    lines.push_back(ParseExportSchemaLine(l));
  // A name already used, in any letter case, gets the field index appended, then _2 and _3; a
  // blank name takes the field's own name, and blanks become underscores.
  const std::vector<ExportColumn> c = excelExportColumns(lines);
  QStringList names;
  for (const ExportColumn& col : c) names << col.name;
  EXPECT_EQ(names,
            (QStringList{"Sulfur", "SULFUR6", "Sulfur6_2", "sulfur6_3", "AreaID", "Say_it"}));
  // The column type follows the field: index 7 gives a float, index 0 (AreaID) an integer.
  EXPECT_EQ(c[0].def.type, FieldType::Float);
  EXPECT_EQ(c[4].def.type, FieldType::Integer);
}

TEST_F(ResultExportTest, ReadsOneTypedRowPerAreaFromTheThreeSources) {
  // Moves to the last area so the test can see that reading the table leaves the dataset there.
  pd.AreaT.last();
  const qint64 current = pd.AreaT.currentRowId();
  t.db.connection().exec("DELETE FROM DCFCal1 WHERE ResID = 2");  // no result: reads as empty
  QStringList warnings;
  QStringList lines = schema();
  // Two lines whose source is none of the datasets: Excel gets 'ERROR' for the text one and 0 for
  // the number one, with one warning each.
  lines << QStringLiteral("(Nowhere) -- <A35> -- \"x\" = [Bad]{1}")
        << QStringLiteral("(Nowhere) -- <N> -- \"x\" = [BadN]{3}");
  const ExportTable table = readExportTable(lines, sources, ExportTarget::Excel,
                                            [&](const QString& w) { warnings << w; });
  EXPECT_EQ(pd.AreaT.currentRowId(), current);  // the current area is kept
  ASSERT_EQ(table.rows.size(), 3u);
  // 'name' clashes with 'Name' and gets its index appended.
  EXPECT_EQ(table.columns[6].name, QStringLiteral("name22"));
  const std::vector<QVariant>& r = table.rows[0];
  EXPECT_EQ(r[0].typeId(), QMetaType::LongLong);
  EXPECT_EQ(r[1], QVariant(QStringLiteral("North, upper")));  // trimmed
  EXPECT_EQ(r[2], QVariant(1234.5));
  // A boolean field is written as the text True or False.
  EXPECT_EQ(r[3], QVariant(QStringLiteral("True")));
  EXPECT_EQ(r[4], QVariant(2.25));                       // the area's DCF result row
  EXPECT_EQ(r[5], QVariant(2500000.5));                  // its seam
  EXPECT_EQ(r[6], QVariant(QStringLiteral("Strip 1")));  // a lookup field
  EXPECT_EQ(r[7], QVariant(QStringLiteral("ERROR")));
  EXPECT_EQ(r[8], QVariant(0.0));
  EXPECT_EQ(table.rows[1][3], QVariant(QStringLiteral("False")));
  // With its DCF row deleted, the second area's LPU count reads as 0.0.
  EXPECT_EQ(table.rows[1][4], QVariant(0.0));
  EXPECT_EQ(table.rows[2][4], QVariant(7.0));
  // Told once per line, not once per area.
  EXPECT_EQ(warnings, (QStringList{kExcelTextSourceError, kExcelValueSourceError}));

  // The text target writes 'Error' for the same line and reports its own warning.
  const ExportTable text =
      readExportTable({QStringLiteral("(Nowhere) -- <A35> -- \"x\" = [Bad]{1}")}, sources,
                      ExportTarget::Text, [&](const QString& w) { warnings << w; });
  EXPECT_EQ(text.rows[0][0], QVariant(QStringLiteral("Error")));
  EXPECT_EQ(warnings.last(), QLatin1String(kTextTextSourceError));
}

TEST_F(ResultExportTest, LinesThatCannotBeReadStopBeforeAnything) {
  // The seam has no field Area (index 31).
  EXPECT_THROW(readExportTable({QStringLiteral("(Seam) -- <N> -- \"x\" = [X]{31}")}, sources,
                               ExportTarget::Excel),
               DatasetError);
  // A line that does not parse and an empty schema are both refused with an ExchangeError.
  EXPECT_THROW(readExportTable({QStringLiteral("nonsense")}, sources, ExportTarget::Excel),
               ExchangeError);
  EXPECT_THROW(readExportTable({}, sources, ExportTarget::Excel), ExchangeError);
}

TEST_F(ResultExportTest, ExcelExportTableIsReplacedWithQuotedColumns) {
  QStringList lines = schema();
  // A quote in a column name must be doubled when the column is created, and the SELECT below
  // quotes it the same way.
  lines << QStringLiteral("(DCF) -- <N> -- \"x\" = [a\"b]{3}");
  storeExcelExportTable(exchange, readExportTable(lines, sources, ExportTarget::Excel));
  SqlConnection& c = exchange.connection();
  EXPECT_EQ(c.scalar("SELECT count(*) FROM ExcelExport").toInt(), 3);
  EXPECT_EQ(c.scalar("SELECT \"a\"\"b\" FROM ExcelExport ORDER BY AreaID").toDouble(), 1234.5);
  EXPECT_EQ(c.scalar("SELECT Name FROM ExcelExport WHERE Calc = 'False'").toString(),
            QStringLiteral("Say \"hi\""));
  // Storing again with one column replaces the whole table, not just its rows.
  storeExcelExportTable(exchange, readExportTable({schema()[1]}, sources, ExportTarget::Excel));
  const TableStructure s = DatabaseFolder::readStructure(c, QStringLiteral("ExcelExport"));
  ASSERT_EQ(s.fields.size(), 1);
  EXPECT_EQ(s.fields[0].name, QStringLiteral("Name"));
}

TEST_F(ResultExportTest, ThreeExportsOfOneActivationGiveThreeNamedSheets) {
  XlsxWorkbook workbook;
  // Each export adds one sheet to the same workbook object and saves it to the same path.
  exportToExcel(schema(), sources, exchange, workbook, workbookPath);
  exportToExcel({schema()[1]}, sources, exchange, workbook, workbookPath);
  exportToExcel(schema(), sources, exchange, workbook, workbookPath);
  EXPECT_EQ(workbook.sheetCount(), 3);
  // Neither a file with .tmp appended nor any other file is left beside the workbook.
  EXPECT_FALSE(QFileInfo::exists(workbookPath + ".tmp"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"Quarnel Export.xlsx"});

  const QJsonObject wb = readJson(QLatin1String(kReadWorkbook), workbookPath).object();
  EXPECT_EQ(wb["sheets"].toArray(),
            (QJsonArray{"Quarnel Export", "Quarnel Export1", "Quarnel Export2"}));
  EXPECT_EQ(wb["active"].toString(), QStringLiteral("Quarnel Export2"));
  const QJsonObject names = wb["names"].toObject();
  // Each sheet gets a defined name AreaRange<n> over its heading and three rows: seven columns
  // reach G, one column only A.
  EXPECT_EQ(names["AreaRange0"].toString(), QStringLiteral("'Quarnel Export'!$A$1:$G$4"));
  EXPECT_EQ(names["AreaRange1"].toString(), QStringLiteral("'Quarnel Export1'!$A$1:$A$4"));
  EXPECT_EQ(names["AreaRange2"].toString(), QStringLiteral("'Quarnel Export2'!$A$1:$G$4"));
  const QJsonArray rows = wb["cells"].toObject()["Quarnel Export"].toArray();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].toArray(),
            (QJsonArray{"AreaID", "Name", "Tons", "Calc", "LPUs", "SeamTotal", "name22"}));
  const QJsonArray first = rows[1].toArray();
  EXPECT_TRUE(first[0].isDouble());
  EXPECT_EQ(first[1].toString(), QStringLiteral("North, upper"));
  EXPECT_EQ(first[2].toDouble(), 1234.5);  // numbers as numbers
  EXPECT_EQ(first[3].toString(), QStringLiteral("True"));
  // 1e20 stays a number in the third area's row.
  EXPECT_EQ(rows[3].toArray()[2].toDouble(), 1e20);

  // A failed save leaves the workbook as it was.
  EXPECT_THROW(
      exportToExcel(schema(), sources, exchange, workbook, dir.filePath("missing/folder/x.xlsx")),
      ExchangeError);
  EXPECT_EQ(workbook.sheetCount(), 3);
}

TEST_F(ResultExportTest, OnePassExportOfManyAreasKeepsTheirOrderInTableAndSheet) {
  // More areas than the columns are sized on and not a whole number of the groups the rows
  // are handed over in, so every way the writer waits is taken.
  SqlConnection& c = t.db.connection();
  // The inserts share one transaction, committed before the dataset is refreshed.
  c.exec("BEGIN");
  for (int i = 0; i < 1300; ++i)
    insertRow(c, "Area",
              {{"SeamID", pd.SeamT.fieldByName("SeamID").value()},
               {"AreaName", QStringLiteral("Block %1").arg(i)},
               {"OrgTonsCoal", 10.5 * i}});
  c.exec("COMMIT");
  pd.AreaT.refresh();
  XlsxWorkbook workbook;
  const QStringList lines{schema()[0], schema()[2]};
  // The return value is the number of areas written: 1300 new ones plus the fixture's three.
  EXPECT_EQ(exportToExcel(lines, sources, exchange, workbook, workbookPath), 1303u);
  EXPECT_EQ(exportToExcel({schema()[1]}, sources, exchange, workbook, workbookPath), 1303u);
  ASSERT_EQ(workbook.sheetCount(), 2);

  const QJsonObject wb = readJson(QLatin1String(kReadWorkbook), workbookPath).object();
  // 1303 rows plus the heading end at row 1304; two columns end at B.
  EXPECT_EQ(wb["names"].toObject()["AreaRange0"].toString(),
            QStringLiteral("'Quarnel Export'!$A$1:$B$1304"));
  EXPECT_EQ(wb["names"].toObject()["AreaRange1"].toString(),
            QStringLiteral("'Quarnel Export1'!$A$1:$A$1304"));
  const QJsonArray sheet = wb["cells"].toObject()["Quarnel Export"].toArray();
  ASSERT_EQ(sheet.size(), 1304);
  // The areas in the order the dataset shows them, as the first export stored them.
  QJsonArray shown;
  // Builds the expected rows by walking the dataset in its own order, as AreaID and tons.
  pd.AreaT.forEachRow([&] {
    shown.append(QJsonArray{double(pd.AreaT.fieldByName("AreaID").asLargeInt()),
                            pd.AreaT.fieldByName("OrgTonsCoal").asFloat()});
  });
  QJsonArray rows = sheet;
  rows.removeFirst();
  EXPECT_EQ(rows, shown);
  const QJsonArray names = wb["cells"].toObject()["Quarnel Export1"].toArray();
  ASSERT_EQ(names.size(), 1304);
  // The sheet's last row is the last block inserted.
  EXPECT_EQ(names[1303].toArray()[0].toString(), QStringLiteral("Block 1299"));
  // After the second export the table still holds all 1303 areas, now with one column.
  EXPECT_EQ(exchange.connection().scalar("SELECT count(*) FROM ExcelExport").toInt(), 1303);
}

TEST_F(ResultExportTest, AFailedOnePassExportLeavesWorkbookFileAndTableAsTheyWere) {
  XlsxWorkbook workbook;
  exportToExcel(schema(), sources, exchange, workbook, workbookPath);
  // Reads the workbook file's bytes, or an empty array if it cannot be opened.
  const auto bytes = [this] {
    QFile f(workbookPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray before = bytes();
  ASSERT_FALSE(before.isEmpty());

  // An area's tons stored as text cannot be read as a number: nothing is stored or written.
  t.db.connection().exec("UPDATE Area SET OrgTonsCoal = 'lots' WHERE AreaName LIKE 'Plain%'");
  pd.AreaT.refresh();
  EXPECT_THROW(exportToExcel({schema()[1], schema()[2]}, sources, exchange, workbook, workbookPath),
               ConvertError);
  const TableStructure s =
      DatabaseFolder::readStructure(exchange.connection(), QStringLiteral("ExcelExport"));
  // The failed export left the table with the first export's seven columns.
  EXPECT_EQ(s.fields.size(), schema().size());

  // The table cannot be stored (a file where its folder should be): the workbook stays.
  Database blocked{QStringLiteral("nxExportImportDB")};
  // Opening for writing creates the empty file; the temporary QFile closes it at the end of the
  // statement.
  QFile(dir.filePath(QStringLiteral("plain file"))).open(QIODevice::WriteOnly);
  blocked.setFolder(dir.filePath(QStringLiteral("plain file/ImportExportMM")));
  // try/catch rather than EXPECT_THROW so the message can be checked.
  try {
    exportToExcel({schema()[1]}, sources, blocked, workbook, workbookPath);
    ADD_FAILURE() << "the export did not fail";
  } catch (const ExchangeError& e) {
    EXPECT_TRUE(e.message().startsWith(QLatin1String(kAV30))) << e.what();
  }
  // The sheet the failed export built is not kept, and the file is not rewritten.
  EXPECT_EQ(workbook.sheetCount(), 1);
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"plain file", "Quarnel Export.xlsx"}));
}

TEST_F(ResultExportTest, AnEmptySeamGivesAHeadingOnlyRangeAndAnEmptyTextFile) {
  // A filter that selects no area.
  pd.AreaT.setFilter(QStringLiteral("AreaName = 'none'"));
  pd.AreaT.setFiltered(true);
  const ExportTable table = readExportTable(schema(), sources, ExportTarget::Text);
  EXPECT_TRUE(table.rows.empty());
  const QString text = dir.filePath(QStringLiteral("out.txt"));
  writeExportText(text, table);
  // Not even a heading line is written when there are no rows.
  EXPECT_EQ(QFileInfo(text).size(), 0);
  XlsxWorkbook workbook;
  const QString path = dir.filePath(QStringLiteral("empty.xlsx"));
  // Zero areas are written, and the range covers the heading row only.
  EXPECT_EQ(exportToExcel(schema(), sources, exchange, workbook, path), 0u);
  const QJsonObject wb = readJson(QLatin1String(kReadWorkbook), path).object();
  EXPECT_EQ(wb["names"].toObject()["AreaRange0"].toString(),
            QStringLiteral("'Quarnel Export'!$A$1:$G$1"));
}

TEST_F(ResultExportTest, TextExportReadsBackAsCommaSeparatedValues) {
  const QString path = dir.filePath(QStringLiteral("areas.txt"));
  writeExportText(path, readExportTable(schema(), sources, ExportTarget::Text));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The text heading uses the source field names, not the schema's column names, and each line
  // ends with CRLF.
  EXPECT_TRUE(
      bytes.startsWith("AreaID,AreaName,OrgTonsCoal,Calculated,NumLMU,TotalLMUToMkt,"
                       "ModelName\r\n"));
  const QJsonArray rows = readJson(QLatin1String(kReadCsv), path).array();
  ASSERT_EQ(rows.size(), 4);
  const auto row = [&rows](int i) {
    QStringList out;
    for (const QJsonValue& v : rows[i].toArray()) out << v.toString();
    return out;
  };
  // mid(1) skips the AreaID, whose value the test does not fix.
  EXPECT_EQ(row(1).mid(1),
            (QStringList{"North, upper", "1234.5", "True", "2.25", "2500000.5", "Strip 1"}));
  EXPECT_EQ(row(2).mid(1),
            (QStringList{"Say \"hi\"", "0.001", "False", "0", "2500000.5", "Strip 1"}));
  // 1e20 is written as 1E20 in the text.
  EXPECT_EQ(row(3)[2], QStringLiteral("1E20"));
  // A field with a line break is quoted; blanks at the ends alone do not cause quoting.
  EXPECT_EQ(csvField(QStringLiteral("a\nb")), QStringLiteral("\"a\nb\""));
  EXPECT_EQ(csvField(QStringLiteral(" plain ")), QStringLiteral(" plain "));
}

// The results of a DCF run that one method gives are exported for the areas valued by it; an
// area valued by the other method, or not valued, gets an empty cell (and an empty text value),
// not the 0 its run stored in their place. The net present value, which no run writes, goes out
// only where something stored one.
TEST_F(ResultExportTest, AResultOfTheOtherValuationMethodIsExportedEmpty) {
  SqlConnection& c = t.db.connection();
  // North gets a threshold price and hurdle rate with IRR and market price 0; Say gets an IRR and
  // a market price with threshold price and hurdle rate 0.
  c.execute(
      "UPDATE Area SET IRR = 0, ThresholdPrice = 31.5, HurdleRate = 12, MarketPrice = 0 "
      "WHERE AreaName LIKE 'North%'");
  c.execute(
      "UPDATE Area SET IRR = 14.5, ThresholdPrice = 0, HurdleRate = 0, MarketPrice = 45 "
      "WHERE AreaName LIKE 'Say%'");
  // Only Plain stores an NPV.
  c.execute("UPDATE Area SET NPV = 1000 WHERE AreaName LIKE 'Plain%'");
  pd.AreaT.refresh();
  const QStringList lines{
      buildExportLine(1, QStringLiteral("Name")), buildExportLine(37, QStringLiteral("IRR")),
      buildExportLine(38, QStringLiteral("NPV")), buildExportLine(39, QStringLiteral("Threshold")),
      buildExportLine(53, QStringLiteral("Hurdle"))};
  const QVariant empty;
  const std::vector<std::vector<QVariant>> expected{
      {QStringLiteral("North, upper"), empty, empty, 31.5, 12.0},
      {QStringLiteral("Say \"hi\""), 14.5, empty, empty, empty},
      {QStringLiteral("Plain"), empty, 1000.0, empty, empty}};
  const ExportTable table = readExportTable(lines, sources, ExportTarget::Excel);
  ASSERT_EQ(table.rows.size(), 3u);
  for (size_t r = 0; r < 3; ++r)
    for (size_t col = 0; col < 5; ++col)
      EXPECT_EQ(table.rows[r][col], expected[r][col]) << r << "," << col;

  XlsxWorkbook workbook;
  ASSERT_EQ(exportToExcel(lines, sources, exchange, workbook, workbookPath), 3u);
  // Empty results go into the table as NULL: only North has null IRR and NPV with a threshold of
  // 31.5.
  EXPECT_EQ(exchange.connection()
                .scalar("SELECT count(*) FROM ExcelExport WHERE IRR IS NULL "
                        "AND NPV IS NULL AND Threshold = 31.5")
                .toInt(),
            1);
  const QJsonArray cells = readJson(QLatin1String(kReadWorkbook), workbookPath)
                               .object()["cells"]
                               .toObject()["Quarnel Export"]
                               .toArray();
  ASSERT_EQ(cells.size(), 4);
  EXPECT_EQ(cells[1].toArray(), (QJsonArray{"North, upper", QJsonValue(), QJsonValue(), 31.5, 12}));
  EXPECT_EQ(cells[2].toArray(),
            (QJsonArray{"Say \"hi\"", 14.5, QJsonValue(), QJsonValue(), QJsonValue()}));

  const QString text = dir.filePath(QStringLiteral("results.txt"));
  writeExportText(text, readExportTable(lines, sources, ExportTarget::Text));
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // In the text an empty result is an empty field between commas, and the quoted name doubles its
  // inner quotes.
  EXPECT_EQ(f.readAll(),
            "AreaName,IRR,NPV,ThresholdPrice,HurdleRate\r\n\"North, upper\",,,31.5,12\r\n"
            "\"Say \"\"hi\"\"\",14.5,,,\r\nPlain,,1000,,\r\n");
}

// Numbers as the workbook's sheets hold them: each cell's attributes and content, by reference.
const char kReadSheetCells[] = R"py(
import json, re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
if z.testzip() is not None:
    sys.exit('damaged member ' + z.testzip())
out = {}
for name in z.namelist():
    if name.startswith('xl/worksheets/sheet'):
        xml = z.read(name).decode()
        out[name] = {m.group(1): [m.group(2), m.group(3)]
                     for m in re.finditer(r'<c r="([A-Z]+[0-9]+)"([^>]*)>(.*?)</c>', xml)}
print(json.dumps(out))
)py";

// A text as a reader of numbers reads it: the whole text, or nothing.
std::optional<double> readNumber(const QString& text) {
  // from_chars ignores the locale and accepts no leading blanks; requiring it to use every
  // character makes '1.5x' give nullopt.
  const std::string s = text.toStdString();
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool sameDouble(std::optional<double> read, double written) {
  // Compares the bits, so only the exact double passes, not one a rounding step away.
  return read && std::memcmp(&*read, &written, sizeof written) == 0;
}

// Numbers that 15 or 16 significant digits do not give back: both exports write each one so
// that it reads back as the same double, and the workbook's cells stay numbers.
TEST_F(ResultExportTest, ExportedNumbersReadBackAsTheSameDoubles) {
  // Extremes, the smallest normal and denormal values, values whose shortest text needs 17 digits,
  // and integers above 2^53.
  const std::vector<double> values{std::numeric_limits<double>::max(),
                                   -std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::denorm_min(),
                                   2.2250738585072009e-308,  // the largest denormal
                                   0.30000000000000004,
                                   0.1 + 0.7,
                                   1.0 / 3,
                                   -2.0 / 3,
                                   std::nextafter(1.0, 2.0),
                                   1e-300,
                                   1e300,
                                   9007199254740994.0,
                                   123456789012345680.0,
                                   1e21,
                                   5e-5,
                                   1234.5};
  SqlConnection& c = t.db.connection();
  const QVariant seam = c.scalar("SELECT SeamID FROM Seam");
  const QVariant project = c.scalar("SELECT ProjectID FROM Seam");
  std::map<qint64, double> byArea;
  // Maps each new area's id to the value stored as its tons.
  for (double v : values)
    byArea[insertRow(c, "Area", {{"SeamID", seam}, {"ProjectID", project}, {"OrgTonsCoal", v}})] =
        v;
  pd.AreaT.refresh();
  const QStringList lines{buildExportLine(0, QStringLiteral("AreaID")),
                          buildExportLine(3, QStringLiteral("Tons"))};

  XlsxWorkbook workbook;
  // The fixture's three areas plus one per value.
  EXPECT_EQ(exportToExcel(lines, sources, exchange, workbook, workbookPath), 3 + values.size());
  const QJsonObject cells = readJson(QLatin1String(kReadSheetCells), workbookPath)
                                .object()["xl/worksheets/sheet1.xml"]
                                .toObject();
  const auto content = [](const QJsonValue& cell) { return cell.toArray()[1].toString(); };
  int checked = 0;
  // Walks the sheet's rows from row 2 while an A cell exists; the AreaID cell's content is
  // '<v>id</v>', stripped here to the id.
  for (int row = 2; cells.contains(QStringLiteral("A%1").arg(row)); ++row) {
    const qint64 area =
        content(cells[QStringLiteral("A%1").arg(row)]).mid(3).chopped(4).toLongLong();
    // Skips the fixture's areas.
    if (!byArea.count(area)) continue;
    const QJsonArray tons = cells[QStringLiteral("B%1").arg(row)].toArray();
    SCOPED_TRACE(tons[1].toString().toStdString());
    EXPECT_FALSE(tons[0].toString().contains(QStringLiteral("t=")));  // a number cell
    ASSERT_TRUE(tons[1].toString().startsWith(QStringLiteral("<v>")) &&
                tons[1].toString().endsWith(QStringLiteral("</v>")));
    // Strips <v> and </v>, and the remaining text must give back the same bits.
    EXPECT_TRUE(sameDouble(readNumber(tons[1].toString().mid(3).chopped(4)), byArea[area]));
    ++checked;
  }
  EXPECT_EQ(checked, int(values.size()));
  // A reader of workbooks takes the rewritten file as it takes any other.
  EXPECT_EQ(readJson(QLatin1String(kReadWorkbook), workbookPath)["sheets"].toArray().size(), 1);

  const QString text = dir.filePath(QStringLiteral("areas.txt"));
  writeExportText(text, readExportTable(lines, sources, ExportTarget::Text));
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  checked = 0;
  // Splits on LF; trimmed() drops the CR before the line is split into fields.
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QList<QByteArray> fields = line.trimmed().split(',');
    // Lines that are not two fields or not one of these areas, such as the heading and the
    // fixture's areas, are skipped.
    if (fields.size() != 2 || !byArea.count(fields[0].toLongLong())) continue;
    SCOPED_TRACE(line.toStdString());
    EXPECT_TRUE(
        sameDouble(readNumber(QString::fromLatin1(fields[1])), byArea[fields[0].toLongLong()]));
    ++checked;
  }
  EXPECT_EQ(checked, int(values.size()));
}

TEST_F(ResultExportTest, ADatasetSheetHoldsEveryFieldWithDatesAsDates) {
  const QString path = dir.filePath(QStringLiteral("review.xlsx"));
  XlsxWorkbook workbook;
  pd.AreaT.setFilter(QStringLiteral("(MineTypeID = 1)"));
  pd.AreaT.setFiltered(true);
  // The dataset's filter limits the sheet to the fixture's three areas; the third argument names
  // the defined range, and the project sheet gets none.
  workbook.addSheet(sheetFromDataset(pd.AreaT, QStringLiteral("Contour"), "AreaRange0"));
  workbook.addSheet(sheetFromDataset(pd.ProjectT, QStringLiteral("Projects"), {}));
  workbook.save(path);
  const QJsonObject wb = readJson(QLatin1String(kReadWorkbook), path).object();
  const QJsonArray areas = wb["cells"].toObject()["Contour"].toArray();
  // A heading plus three areas, each row with one column per field of the dataset.
  ASSERT_EQ(areas.size(), 4);
  EXPECT_EQ(areas[0].toArray().size(), pd.AreaT.fieldCount());
  EXPECT_EQ(wb["names"].toObject()["AreaRange0"].toString(),
            QStringLiteral("'Contour'!$A$1:$%1$4").arg(xlsxColumnName(pd.AreaT.fieldCount() - 1)));
  const QJsonArray project = wb["cells"].toObject()["Projects"].toArray();
  const int date = project[0].toArray().toVariantList().indexOf(QStringLiteral("ProjectDate"));
  ASSERT_GE(date, 0);
  // A date field reads back as a date, not as a number or text.
  EXPECT_EQ(project[1].toArray()[date].toObject()["date"].toString(),
            QStringLiteral("2021-03-04T00:00:00"));
  const int calculated = areas[0].toArray().toVariantList().indexOf(QStringLiteral("Calculated"));
  // Unlike the export's True text, the dataset sheet writes a real boolean.
  EXPECT_EQ(areas[1].toArray()[calculated], QJsonValue(true));
}

// Texts are written inline, row by row: what needs escaping, blanks at the ends, other
// scripts; dates and date-times as dates; empty texts and nulls as empty cells.
TEST(XlsxWorkbookTest, CellsReadBackAsTheyWereGiven) {
  struct Case {
    QVariant given;
    QJsonValue read;
  };
  const QDateTime noon(QDate(2024, 2, 29), QTime(12, 30, 15));
  const std::vector<Case> cases{
      {QStringLiteral("<b> & \"quoted\" 'too' </b>"), "<b> & \"quoted\" 'too' </b>"},
      {QStringLiteral("  blanks at both ends  "), "  blanks at both ends  "},
      {QStringLiteral("two\nlines"), "two\nlines"},
      {QStringLiteral("Zürich – 東京 ]]>"), "Zürich – 東京 ]]>"},
      {QString(), QJsonValue::Null},
      {QVariant(), QJsonValue::Null},
      {QDate(1900, 3, 1), QJsonObject{{"date", "1900-03-01T00:00:00"}}},
      {noon, QJsonObject{{"date", "2024-02-29T12:30:15"}}},
      {QVariant(qint64(-42)), -42},
      {QVariant(0.1), 0.1},
      {QVariant(0.30000000000000004), 0.30000000000000004},
      {QVariant(qint64(9007199254740993)), 9007199254740992.0},  // the nearest double
      {QVariant(std::numeric_limits<double>::max()), std::numeric_limits<double>::max()},
      {QVariant(true), true},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cells.xlsx"));
  XlsxWorkbook workbook;
  XlsxSheet sheet;
  sheet.name = QStringLiteral("Cells");
  for (size_t i = 0; i < cases.size(); ++i) sheet.headings << QStringLiteral("C%1").arg(i);
  // Rows go through an XlsxSave on the path; after commit the workbook holds the sheet with both
  // rows.
  XlsxSave save(workbook, path, sheet, 2);
  XlsxRow row;
  // One row with every case as a column, added twice so the second row must come out like the
  // first.
  for (const Case& c : cases) row.push_back(c.given);
  save.add(row);
  save.add(row);
  save.commit();
  ASSERT_EQ(workbook.sheetCount(), 1);
  EXPECT_EQ(workbook.sheets()[0].rows.size(), 2u);

  const QJsonArray rows =
      readJson(QLatin1String(kReadWorkbook), path).object()["cells"].toObject()["Cells"].toArray();
  // The heading plus the two rows.
  ASSERT_EQ(rows.size(), 3);
  for (size_t i = 0; i < cases.size(); ++i)
    for (int r : {1, 2})
      EXPECT_EQ(rows[r].toArray()[static_cast<int>(i)], cases[i].read) << "case " << i;
}

// Many numbers that need their seventeenth digit, in a sheet much larger than the pieces it is
// rewritten in, behind a sheet that needs none, with texts between them.
TEST(XlsxWorkbookTest, EveryNumberOfALargeSheetReadsBackExactly) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("large.xlsx"));
  XlsxWorkbook workbook;
  XlsxSheet plain;
  plain.name = QStringLiteral("Plain");
  plain.headings = {QStringLiteral("N")};
  // 0.5 and 1e20 need no seventeenth digit.
  plain.rows = {{QVariant(0.5)}, {QVariant(1e20)}};
  workbook.addSheet(plain);
  XlsxSheet sheet;
  sheet.name = QStringLiteral("Large");
  sheet.headings = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  constexpr int kRows = 20000;
  // Each number is computed again from its row and column to check the cell below.
  const auto value = [](int row, int column) { return (row + 0.1 * column) / 3.0; };
  for (int r = 0; r < kRows; ++r)
    sheet.rows.push_back({QVariant(value(r, 0)), QStringLiteral("text %1 <c r=\"A2\">").arg(r),
                          QVariant(value(r, 2))});
  workbook.addSheet(sheet);
  workbook.save(path);

  const QJsonObject sheets = readJson(QLatin1String(kReadSheetCells), path).object();
  const QJsonObject first = sheets["xl/worksheets/sheet1.xml"].toObject();
  EXPECT_EQ(first["A3"].toArray()[1].toString(), QStringLiteral("<v>1E+20</v>"));  // as written
  const QJsonObject cells = sheets["xl/worksheets/sheet2.xml"].toObject();
  int exact = 0;
  for (int r = 0; r < kRows; ++r)
    for (const int c : {0, 2}) {
      // Row r is sheet row r + 2, after the heading in row 1.
      const QString text =
          cells[xlsxColumnName(c) + QString::number(r + 2)].toArray()[1].toString();
      if (sameDouble(readNumber(text.mid(3).chopped(4)), value(r, c))) ++exact;
    }
  // Both number columns of every one of the 20000 rows are exact.
  EXPECT_EQ(exact, 2 * kRows);
}

TEST(XlsxWorkbookTest, ColumnNames) {
  // Letters count in bijective base 26: 25 is Z, 26 is AA, and 53 gives B from 53 % 26 = 1, then B
  // from 53 / 26 - 1 = 1.
  EXPECT_EQ(xlsxColumnName(0), QStringLiteral("A"));
  EXPECT_EQ(xlsxColumnName(25), QStringLiteral("Z"));
  EXPECT_EQ(xlsxColumnName(26), QStringLiteral("AA"));
  EXPECT_EQ(xlsxColumnName(53), QStringLiteral("BB"));
  // 16383 is the last column of an Excel sheet.
  EXPECT_EQ(xlsxColumnName(16383), QStringLiteral("XFD"));
}

}  // namespace
}  // namespace quarnel
