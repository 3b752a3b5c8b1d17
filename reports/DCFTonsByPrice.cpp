#include "reports/DCFTonsByPrice.h"

#include <cmath>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/DCFReportLog.h"
#include "engine/SummaryEngine.h"
#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

// The mine type of the model MMT is on: that of its first section.
int firstSectionMineType(TQuarnelDataForm& mineData) {
  Dataset& sections = mineData.MineDataMMT;
  if (!sections.active()) sections.open();
  int type = 0;
  bool first = true;
  sections.forEachRow([&] {
    if (first) type = integer(sections, "MineTypeID");
    first = false;
  });
  return type;
}

}  // namespace

void SumDCFTonsByPriceRange(TProjectDataForm& project, TQuarnelDataForm& mineData,
                            TDCFReportLog& log, bool atOrAbovePrice, SummaryLPUs lpus) {
  SummaryEngine summary(project);
  summary.ClearRangeTotals();
  Dataset& areas = project.AreaT;
  Dataset& results = project.DCFCal1T;
  project.DCFYears1T.close();
  if (!results.active()) results.open();
  if (!areas.active()) areas.open();
  {
    ControlsOff quiet(areas);
    CursorRestore keep(areas, CursorRestore::Position);
    for (areas.first(); !areas.eof(); areas.next()) {
      QString message;
      const double price = num(areas, "ThresholdPrice");
      if (price > 0) {
        const bool fractional = flag(areas, "UseFractionalLMU");
        double units = results.isEmpty() ? 0 : num(results, fractional ? "NumLMUFrac" : "NumLMU");
        if (lpus == SummaryLPUs::RoundedDown) units = std::trunc(units);
        if (mineData.FindMineModel(integer(areas, "MMID"))) {
          const double perUnit = results.isEmpty() ? 0 : num(results, "TonsToMarketLMU");
          message =
              summary.AddTonsByMineType(firstSectionMineType(mineData), price, perUnit * units);
        } else {
          prompts().error(QString::fromLatin1(kCannotFindMineModel));
        }
      }
      if (!message.isEmpty()) {
        // The at-or-above command passes a blank for the two number texts; both store 0.
        const QString none = atOrAbovePrice ? QStringLiteral(" ") : QString();
        log.AddLogLine(integer(areas, "AreaID"), integer(areas, "MMID"), text(areas, "AreaName"),
                       message, none, none, text(areas, "ModelName"), text(areas, "Geo_Location"),
                       num(areas, "Area"));
      }
    }
  }
  if (atOrAbovePrice) summary.AccumulateRunningTotals();
  summary.ComputeRangePercentages(project.SeamT.isEmpty() ? 0 : num(project.SeamT, "OrgTonsCoal"));
}

}  // namespace quarnel
