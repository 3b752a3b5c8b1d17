#pragma once
// The body of the mine-model report: the title page and memo, the mining assumptions, the
// production and man-hours, the operation statement, and the labour and equipment tables, written
// on landscape Letter pages from one mine-model run's results. Headless: it reads only the
// engine's results and the texts and settings handed to it, so tests build it without windows.
#include <QDate>
#include <QString>

#include "reportkit/PageWriter.h"
#include "reportkit/ReportDocument.h"
#include "reportkit/ReportRender.h"

namespace quarnel {

class TMineModelCalculation;

// The layout chosen from the mine type of the current section row.
enum class MineModelLayout { SingleSection, Longwall, TruckShovelDragline };
MineModelLayout mineModelLayout(int mineTypeId);

// What is printed: the whole report, the labour tables only, the equipment tables only.
enum MineModelReportMode : int { WholeReport = 0, LabourTables = 1, EquipmentTables = 2 };

struct MineModelReportSettings {
  // Setup window: margins in inches, the title's size in points, the report font.
  double leftMargin = 0.5, topMargin = 0.5, rightMargin = 0.5, bottomMargin = 0.5;
  double titleFontSize = 26;
  QString fontName = QStringLiteral("Arial");
  // Reports window: title and sub-title, and the cost type (0 "Cash Cost", 1 "Yearly Cost",
  // anything else neither).
  QString title, subTitle;
  int costType = 0;
};

struct MineModelReportInput {
  MineModelLayout layout = MineModelLayout::SingleSection;
  int mode = WholeReport;
  MineModelReportSettings settings;
  // The model: name, date (null: none), id, memo, and the current section's mine-type name.
  QString modelName;
  QDate date;
  int mmid = 0;
  QString memo;
  QString mineTypeName;
  QDate today = QDate::currentDate();  // the footer's date
};

// Writes the body and the page footers on the writer (paper and margins set here). Prints no
// body when the run is not ready or failed.
void writeMineModelReport(PageWriter& w, const TMineModelCalculation& m,
                          const MineModelReportInput& in);
// A fresh writer, the body, the finished display list; progress hears of each page begun.
ReportDocument buildMineModelReport(const TMineModelCalculation& m, const MineModelReportInput& in,
                                    const PageProgress& progress = {});

// Cost type item of the reports window's choice text ("Cash Cost" 0, "Yearly Cost" 1, else -1).
int costTypeItem(const QString& costType);

}  // namespace quarnel
