/*
 * Adds each valued area's tons to market into the summary engine's price ranges and logs the areas
 * the engine returns a message for. The loop walks AreaT inside a ControlsOff and CursorRestore
 * scope that ends before the totals are computed. At each area it reads the current DCFCal1T row,
 * positions the mine model with FindMineModel and takes the mine type from the model's first
 * section row. The range totals are cleared first; running totals and percentages are computed
 * only after the loop.
 */
#include "reports/DCFTonsByPrice.h"

#include <cmath>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/DCFReportLog.h"
#include "engine/SummaryEngine.h"
#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

// The mine type of the model MMT is on: that of its first section.
int firstSectionMineType(TQuarnelDataForm& mineData) {
  // Every row is visited, but only the first one's type is kept; with no rows the type is 0.
  Dataset& sections = mineData.MineDataMMT;
  if (!sections.active()) sections.open();
  int type = 0;
  bool first = true;
  sections.forEachRow([&] {
    if (first) type = integer(sections, db::MineDataMM::MineTypeID);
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
      const double price = num(areas, db::Area::ThresholdPrice);
      if (price > 0) {
        const bool fractional = flag(areas, db::Area::UseFractionalLMU);
        double units = results.isEmpty() ? 0
                                         : num(results, fractional ? db::DCFCal1::NumLMUFrac
                                                                   : db::DCFCal1::NumLMU);
        // Rounding down truncates the units: 3.7 LMUs count as 3, so 1500 tons per LMU give 4500
        // tons instead of 5550.
        if (lpus == SummaryLPUs::RoundedDown) units = std::trunc(units);
        if (mineData.FindMineModel(integer(areas, db::Area::MMID))) {
          const double perUnit = results.isEmpty() ? 0 : num(results, db::DCFCal1::TonsToMarketLMU);
          message =
              summary.AddTonsByMineType(firstSectionMineType(mineData), price, perUnit * units);
        } else {
          prompts().error(QString::fromLatin1(kCannotFindMineModel));
        }
      }
      // Only a non-empty message from AddTonsByMineType makes a log line. An area priced at 0 or
      // below, or whose model is not found, leaves the message empty.
      if (!message.isEmpty()) {
        // The at-or-above command passes a blank for the two number texts; both store 0.
        const QString none = atOrAbovePrice ? QStringLiteral(" ") : QString();
        log.AddLogLine(integer(areas, db::Area::AreaID), integer(areas, db::Area::MMID),
                       text(areas, db::Area::AreaName), message, none, none,
                       text(areas, db::Area::ModelName), text(areas, db::Area::Geo_Location),
                       num(areas, db::Area::Area));
      }
    }
  }
  if (atOrAbovePrice) summary.AccumulateRunningTotals();
  summary.ComputeRangePercentages(
      project.SeamT.isEmpty() ? 0 : num(project.SeamT, db::Seam::OrgTonsCoal));
}

}  // namespace quarnel
