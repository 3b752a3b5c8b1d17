#pragma once
// The preparation of the project and seam reports: every area of the seam (or of each seam of
// the project) is checked, then its mine-model cost is recalculated; each problem becomes a
// line of the calculation-error list naming the seam and the area. Headless: the reports
// window shows the progress through the callbacks.
#include <QString>
#include <functional>

namespace quarnel {

class Dataset;
class TProjectDataForm;

struct ReportAreaProgress {
  std::function<void(const QString& seamName)> seam;  // a seam's walk begins
  // An area of a seam of areaCount areas is being handled.
  std::function<void(int areaCount, const QString& areaId)> area;
};

// "Error in Area data for: Seam: <seam>  |Area ID: <id>  |Area: <name>" of the area's row.
QString AreaErrorLine(const Dataset& seam, const Dataset& area);
// The suffix of a CheckAreaReferences code (1 to 7); empty for 0.
QString ReferenceProblem(int code);

// What the check of a report's areas found.
enum class ReportAreas {
  Valid,            // no line added
  NothingToReport,  // no project, seam or area: its box shown, its line listed
  InvalidAreas,     // lines of areas that cannot be summed, listed without a box
};

// Checks the current seam's areas (seamReport) or those of every seam of the current project:
// Area and OrgTonsCoal above 0 and the three referenced tables there. No project, no seam or no
// area to check is an error box (REP22, REP23, REP24) with the same line in the list. The areas
// are read whatever filter AreaT carries; the current seam and area are kept.
ReportAreas ValidateReportAreas(TProjectDataForm& project, bool seamReport,
                                const ReportAreaProgress& progress = {});

// Makes each of those areas current in AreaT in turn and runs recalculateAreaCost (true when
// the mine-model run reported errors); a failing area adds its line ending in
// " Mine Model Could Not be Calculated!" and the walk goes on. True when no area failed. With
// recalculate false nothing is run: the report prints the costs stored by earlier runs.
bool RecalculateReportAreas(TProjectDataForm& project, bool seamReport, bool recalculate,
                            const std::function<bool()>& recalculateAreaCost,
                            const ReportAreaProgress& progress = {});

}  // namespace quarnel
