/*
 * Turns the summary's price-range rows into CSV text and into rows of a second dataset, both
 * through the thirteen field names of kRangeFields. It also runs a user template after preparing
 * the same cursors as the DCF reports window, reusing TDCFReportsForm's filter builders and
 * FilterTaxAndHaul. PreparedCursors removes those filters and closes the cursors when
 * displayUserReport returns.
 */
#include "reports/EndUserReports.h"

#include <exception>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "reportkit/ReportRender.h"
#include "reports/DCFReportsForm.h"
#include "reports/ReportCursors.h"

namespace quarnel {

namespace {

const QStringList kRangeFields = {db::SummaryRanges::FirstValue,
                                  db::SummaryRanges::SecondValue,
                                  db::SummaryRanges::Auger,
                                  db::SummaryRanges::CS,
                                  db::SummaryRanges::DL,
                                  db::SummaryRanges::MT,
                                  db::SummaryRanges::TS,
                                  db::SummaryRanges::CM,
                                  db::SummaryRanges::LW,
                                  db::SummaryRanges::HW,
                                  db::SummaryRanges::TSD,
                                  db::SummaryRanges::Total,
                                  db::SummaryRanges::PercentCoalTons};

const QStringList kRangeTitles = [] {
  QStringList titles = kRangeFields;
  titles.last() = QStringLiteral("Percent Coal Tons");
  return titles;
}();

}  // namespace

const QStringList& summaryRangeColumns() { return kRangeFields; }
const QStringList& summaryRangeTitles() { return kRangeTitles; }

// The title line is joined, so it holds 12 commas, while each data row puts a comma after every
// one of its 13 values. A row with FirstValue 10 and the rest null reads "10" followed by 13
// commas. Quotes inside a value are doubled.
QByteArray summaryRangesCsv(Dataset& ranges) {
  QByteArray out = kRangeTitles.join(QLatin1Char(',')).toUtf8() + "\r\n";
  ranges.forEachRow([&] {
    for (const QString& name : kRangeFields) {
      if (!isNull(ranges, name)) {
        QString v = floatToStr(num(ranges, name));
        v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out += '"' + v.toUtf8() + '"';
      }
      out += ',';
    }
    out += "\r\n";
  });
  return out;
}

bool saveSummaryRangesCsv(Dataset& ranges, const QString& path, QString* error) {
  return writeReportFile(path, summaryRangesCsv(ranges), error);
}

bool displayUserReport(TemplateReport& report, const QString& templatePath,
                       TQuarnelDataForm& mineData, TProjectDataForm& projectData) {
  PreparedCursors prepared;
  try {
    Dataset& area = projectData.AreaT;
    // The five report datasets are opened first and all closed afterwards.
    Dataset& dcf1 = prepared.open(projectData.DCF1T);
    Dataset& cal = prepared.open(projectData.DCFCal1Q);
    Dataset& years = prepared.open(projectData.DCFYears1T);
    prepared.open(mineData.Taxes1T);
    prepared.open(mineData.HaulCost1T);
    // Only the area check and the like-area filter are caught here, so a DatasetError from them
    // shows kCannotUseSelectedArea instead of the exception's text. prepared sits outside both try
    // blocks, so its cleanup runs after either catch as well.
    try {
      if (!area.active() || area.isEmpty()) throw DatasetError(QStringLiteral("no current area"));
      PreparedCursors::filter(dcf1, TDCFReportsForm::LikeAreaFilter(area));
    } catch (const DatasetError&) {
      prompts().error(QString::fromLatin1(kCannotUseSelectedArea));
      return false;
    }
    const QString results = TDCFReportsForm::AreaResultsFilter(area);
    PreparedCursors::filter(cal, results);
    PreparedCursors::filter(years, results);
    // FilterTaxAndHaul shows its own box before returning false.
    if (!TDCFReportsForm::FilterTaxAndHaul(prepared, mineData, area)) return false;

    report.Template_FileName = templatePath;
    report.LoadFromFile();
    report.DeviceType = TemplateReport::Device::Screen;
    report.Print();
    return true;
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
    return false;
  }
}

void copyRangesForUserReports(Dataset& ranges, Dataset& userReports) {
  if (!userReports.active()) userReports.open();
  // Removing the current row until the dataset is empty clears every row before the copy starts.
  userReports.first();
  while (!userReports.isEmpty()) userReports.remove();
  ranges.forEachRow([&] {
    userReports.append();
    for (const QString& name : kRangeFields)
      userReports.fieldByName(name).setValue(ranges.fieldByName(name).value());
    userReports.post();
  });
}

}  // namespace quarnel
