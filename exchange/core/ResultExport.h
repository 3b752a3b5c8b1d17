#pragma once
// Export of a seam's area results through an export schema: one row per area of the seam with
// the schema's values of the area, its DCF result row and its seam, to an Excel workbook or to
// a comma-separated text file.
//
// The rows are read once and then written where the user asked: the Excel export
// (exportToExcel) keeps them in the exchange database's table ExcelExport (when that fails
// nothing reaches the workbook) and adds a sheet to the workbook of the window's activation;
// the text export (readExportTable, writeExportText) writes the file.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "exchange/core/ExportSchema.h"
#include "platform/FieldType.h"

namespace quarnel {

class Database;
class Dataset;
class XlsxWorkbook;

inline constexpr char kExcelExportTable[] = "ExcelExport";
inline constexpr char kExportSheetName[] = "Quarnel Export";
inline constexpr char kExportRangeName[] = "AreaRange";

// Messages for a line whose source is none of the three; its cells get a placeholder.
inline constexpr char kExcelTextSourceError[] = "ERROR -- Exprot In Out Error 2";
inline constexpr char kExcelValueSourceError[] = "ERROR -- Export In Out Error 1";
inline constexpr char kTextTextSourceError[] = "ERROR -- GIS In Out Error 4";
inline constexpr char kTextValueSourceError[] = "ERROR -- GIS In Out Error 3";

enum class ExportTarget { Excel, Text };

// A column of the export: the line it comes from and its column in ExcelExport.
struct ExportColumn {
  QString name;  // the line's export name, made unique; the program field when it has none
  ExportLine line;
  FieldDef def;  // "A" text of 35, "I" integer, "L" text of 5 ("True"/"False"), "N" float
};

// Columns in line order. Names compare without regard to case; a name already taken gets the
// line's index appended (and, should that be taken too, "_2", "_3", ...).
std::vector<ExportColumn> excelExportColumns(const std::vector<ExportLine>& lines);

struct ExportSources {
  // "DCF": every area the dataset shows, from its first. "DCFCal" is read for each of them:
  // its DCF result row, the DCFCal1 row of its SeamID and of ResID = its AreaID.
  Dataset* area = nullptr;
  Dataset* seam = nullptr;  // "Seam": the current seam
};

struct ExportTable {
  std::vector<ExportColumn> columns;
  // Per area and column: "A" trimmed text, "I" qint64, "N" double, "L" "True" or "False".
  std::vector<std::vector<QVariant>> rows;
};

// Reads the schema's lines and one row per area, from the area dataset's first row, without
// moving its cursor. A line whose source is none of the three gets a placeholder ("ERROR"
// for Excel, "Error" for text, else 0 or "False") and warn() is told once per such line.
// Throws ExchangeError for a schema without lines, a line that cannot be read or one that
// names a field its dataset lacks; nothing has been read then.
ExportTable readExportTable(const QStringList& schemaLines, const ExportSources& sources,
                            ExportTarget target,
                            const std::function<void(const QString&)>& warn = {});

// Replaces the table ExcelExport of the exchange database with the export's columns and rows,
// in one transaction. Throws ExchangeError with "AV30. ..." when it fails.
void storeExcelExportTable(Database& exchange, const ExportTable& table);

// Sheet and range names of the count-th export of an activation (0: "Quarnel Export" and
// "AreaRange0", 1: "Quarnel Export1" and "AreaRange1", ...).
QString exportSheetName(int count);
QString exportRangeName(int count);

// The Excel export in one pass: reads the rows as readExportTable does, stores them as
// storeExcelExportTable does, and adds the next export sheet to the workbook (the workbook's
// sheet count decides its names; headed by the column names) and rewrites it at path. The
// workbook is written on a second thread while the rows are read and stored, and replaces the
// file only once the table is stored. Returns the number of areas exported. Throws as those
// two do (every failure of the store as "AV30. ...") or ExchangeError when the workbook cannot
// be written, and leaves the workbook and the file as they were.
size_t exportToExcel(const QStringList& schemaLines, const ExportSources& sources,
                     Database& exchange, XlsxWorkbook& workbook, const QString& path,
                     const std::function<void(const QString&)>& warn = {});

// Writes the heading (the program fields of the lines) and one line per area, values
// separated by commas and quoted where they must be, numbers with "." and lines ended by
// CR LF, replacing the file. No areas: an empty file. Throws ExchangeError.
void writeExportText(const QString& path, const ExportTable& table);
// A value as a comma-separated field: in double quotes (inner quotes doubled) when it holds
// a comma, a quote or a line break.
QString csvField(const QString& value);

}  // namespace quarnel
