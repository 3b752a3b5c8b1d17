#pragma once
// What the end-user reports window does without its widgets: the summary ranges as a
// comma-separated file, the display of one of the user's templates with the current area's
// data, and the copy of the ranges the report explorer's templates read.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "reports/TemplateReport.h"

namespace quarnel {

class Dataset;
class TProjectDataForm;
class TQuarnelDataForm;

// Boxes of "Display Selected Report" ("\r" breaks a line).
inline constexpr char kCannotUseSelectedArea[] =
    "ERROR -- Can not use the area that is currently selected!\r"
    "Check that DCF has been calculated for the area and that\r"
    "there is at least one LMU!";

// The thirteen columns of a summary's price ranges, in the order the grid and the CSV show them,
// and their titles there (the field's name but "Percent Coal Tons").
const QStringList& summaryRangeColumns();
const QStringList& summaryRangeTitles();

// The ranges a dataset shows, as "Save to CSV file" writes them: the title line, then per row
// the 13 values as plain text, each quoted and followed by a comma (a null leaves nothing
// between the commas); lines end with CR LF.
QByteArray summaryRangesCsv(Dataset& ranges);
// Writes that file in place of any file of the name; false with a reason when it cannot.
bool saveSummaryRangesCsv(Dataset& ranges, const QString& path, QString* error = nullptr);

// Runs a user's template (its full path) on the report with the current area's data: DCF1T
// filtered to the areas of its seam valued like it, DCFCal1Q and DCFYears1T to the area, Taxes1T
// and HaulCost1T to its tables. The filters are removed and the five datasets closed
// afterwards, also when anything fails; failures are error boxes. False when nothing printed.
bool displayUserReport(TemplateReport& report, const QString& templatePath,
                       TQuarnelDataForm& mineData, TProjectDataForm& projectData);

// Replaces the rows of SummaryUserReports (SummaryReportT) with the ranges a dataset shows.
void copyRangesForUserReports(Dataset& ranges, Dataset& userReports);

}  // namespace quarnel
