#pragma once
// The DCF tons by price range of the reports window's "DCF Reports" page: each area of the
// current seam that the DCF Calculator valued (a threshold price above 0) puts its tons to
// market, at its threshold price, into the price ranges of the current cost summary, in the
// column of its mine model's mining method. Areas whose price fits no range get a line in the
// DCF report log, with their own Geo_Location.
//
// The areas are those AreaT shows (the page's DCF filter applies), in its order; the current
// area is kept. The DCF results are the current area's DCFCal1T row (its detail).
#include <QString>

namespace quarnel {

class TDCFReportLog;
class TProjectDataForm;
class TQuarnelDataForm;

inline constexpr char kCannotFindMineModel[] = "Cannot find mine model";
inline constexpr char kDCFTonsInEachRangeCaption[] = "DCF: Tons in Each Price Range";
inline constexpr char kDCFTonsSoldCaption[] = "DCF: Tons Sold for Each Price Range";

// "3a.  Summary LPUs:": the production units an area's tons are multiplied by.
enum class SummaryLPUs { RoundedDown, Exact };

// Clears the ranges, adds every area's tons (an area whose model is gone shows the error box
// kCannotFindMineModel and adds nothing), cumulates them down the ranges when atOrAbovePrice,
// and sets the percentages of the seam's OrgTonsCoal. The log is written, not started: the
// caller starts it.
void SumDCFTonsByPriceRange(TProjectDataForm& project, TQuarnelDataForm& mineData,
                            TDCFReportLog& log, bool atOrAbovePrice,
                            SummaryLPUs lpus = SummaryLPUs::Exact);

}  // namespace quarnel
