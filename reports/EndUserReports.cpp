#include "reports/EndUserReports.h"

#include <exception>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "reportkit/ReportRender.h"
#include "reports/DCFReportsForm.h"
#include "reports/ReportCursors.h"

namespace quarnel {

namespace {

const char* const kRangeFields[13] = {
    "FirstValue", "SecondValue", "Auger",          "CS", "DL", "MT", "TS", "CM", "LW", "HW",
    "TSD",        "Total",       "PercentCoalTons"};

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

QByteArray summaryRangesCsv(Dataset& ranges) {
  QByteArray out =
      "FirstValue,SecondValue,Auger,CS,DL,MT,TS,CM,LW,HW,TSD,Total,Percent Coal Tons\r\n";
  ranges.forEachRow([&] {
    for (const char* name : kRangeFields) {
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
    Dataset& dcf1 = prepared.open(projectData.DCF1T);
    Dataset& cal = prepared.open(projectData.DCFCal1Q);
    Dataset& years = prepared.open(projectData.DCFYears1T);
    Dataset& taxes = prepared.open(mineData.Taxes1T);
    Dataset& haul = prepared.open(mineData.HaulCost1T);
    Dataset& area = projectData.AreaT;
    try {
      if (!area.active() || area.isEmpty()) throw DatasetError(QStringLiteral("no current area"));
      PreparedCursors::filter(
          dcf1, QStringLiteral("(SeamID = %1) and (LMUOk = '%2') and "
                               "(Calculated = '%3')")
                    .arg(integer(area, "SeamID"))
                    .arg(boolText(flag(area, "LMUOk")), boolText(flag(area, "Calculated"))));
    } catch (const DatasetError&) {
      prompts().error(QString::fromLatin1(kCannotUseSelectedArea));
      return false;
    }
    const QString areaFilter = QStringLiteral("(SeamID = %1) and (ResID = '%2')")
                                   .arg(integer(area, "SeamID"))
                                   .arg(integer(area, "AreaID"));
    PreparedCursors::filter(cal, areaFilter);
    PreparedCursors::filter(years, areaFilter);
    const int taxId = integer(area, "TaxID");
    if (!taxes.locate(QStringLiteral("TaxID"), {taxId})) {
      prompts().error(QString::fromLatin1(kNoTaxTableToPrint));
      return false;
    }
    PreparedCursors::filter(taxes, QStringLiteral("TaxID = %1").arg(taxId));
    const int haulId = integer(area, "HaulID");
    if (!haul.locate(QStringLiteral("HaulID"), {haulId})) {
      prompts().error(QString::fromLatin1(kNoHaulCostTableToPrint));
      return false;
    }
    PreparedCursors::filter(haul, QStringLiteral("HaulID = %1").arg(haulId));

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
  userReports.first();
  while (!userReports.isEmpty()) userReports.remove();
  ranges.forEachRow([&] {
    userReports.append();
    for (const char* name : kRangeFields)
      userReports.fieldByName(QString::fromLatin1(name))
          .setValue(ranges.fieldByName(QString::fromLatin1(name)).value());
    userReports.post();
  });
}

}  // namespace quarnel
