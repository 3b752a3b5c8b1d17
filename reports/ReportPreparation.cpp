#include "reports/ReportPreparation.h"

#include "data/CalcErrorList.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/SchemaNames.h"
#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

// Visits every area of the current seam (seamReport) or of each seam of the current project.
// AreaT's filter is lifted for the walk; the seam, the area and the filter come back afterwards.
// A walk in place reads each area where it stands (Dataset::forEachRow): AreaT does not move,
// so nothing that follows it (its DCF details, windows) runs at every area, and a seam report
// that finds AreaT unfiltered moves and tells nothing at all. A moving walk makes each area
// current in AreaT, its details held still until the walk ends.
enum class Walk { InPlace, Moving };

template <typename Visit>
void walkReportAreas(TProjectDataForm& project, bool seamReport, Walk how,
                     const ReportAreaProgress& progress, Visit visit) {
  Dataset& seams = project.SeamT;
  Dataset& areas = project.AreaT;
  const bool moves = how == Walk::Moving || !seamReport || areas.filtered();
  seams.checkBrowseMode();  // as putting the seam back would
  ControlsOff quietSeams(seams);
  ControlsOff quietAreas(areas);
  DetailsOff stillDetails(areas);
  CursorRestore keepArea(areas, CursorRestore::Filter | (moves ? CursorRestore::Position : 0u));
  CursorRestore keepSeam(seams, seamReport ? 0u : CursorRestore::Position);
  areas.setFiltered(false);
  const auto walkSeam = [&] {
    if (progress.seam) progress.seam(text(seams, db::Seam::SeamName));
    const int count = areas.recordCount();
    const auto area = [&] {
      if (progress.area) progress.area(count, QString::number(integer(areas, db::Area::AreaID)));
      visit();
    };
    if (how == Walk::Moving) {
      for (areas.first(); !areas.eof(); areas.next()) area();
    } else {
      areas.checkBrowseMode();  // as a move would
      areas.forEachRow(area);
    }
  };
  if (seamReport)
    walkSeam();
  else
    for (seams.first(); !seams.eof(); seams.next()) walkSeam();
}

// Whether the walk would visit any area: none means there is nothing to report.
bool anyReportArea(TProjectDataForm& project, bool seamReport) {
  Dataset& seams = project.SeamT;
  Dataset& areas = project.AreaT;
  seams.checkBrowseMode();  // as the walk does
  areas.checkBrowseMode();
  if (seamReport && !areas.filtered()) return !areas.isEmpty();
  ControlsOff quietSeams(seams);
  ControlsOff quietAreas(areas);
  DetailsOff stillDetails(areas);
  CursorRestore keepArea(areas, CursorRestore::Filter | CursorRestore::Position);
  CursorRestore keepSeam(seams, seamReport ? 0u : CursorRestore::Position);
  areas.setFiltered(false);
  if (seamReport) return !areas.isEmpty();
  for (seams.first(); !seams.eof(); seams.next())
    if (!areas.isEmpty()) return true;
  return false;
}

ReportAreas refuse(const char* message) {
  const QString text = QString::fromLatin1(message);
  prompts().error(text);
  calcErrors().add(text);
  return ReportAreas::NothingToReport;
}

}  // namespace

QString AreaErrorLine(const Dataset& seam, const Dataset& area) {
  return QStringLiteral("Error in Area data for: Seam: ") + text(seam, db::Seam::SeamName) +
         QStringLiteral("  |Area ID: ") + QString::number(integer(area, db::Area::AreaID)) +
         QStringLiteral("  |Area: ") + text(area, db::Area::AreaName);
}

QString ReferenceProblem(int code) {
  switch (code) {
    case 1: return QStringLiteral(" -- Tax table not found");
    case 2: return QStringLiteral(" -- Haul Cost table not found");
    case 3: return QStringLiteral(" -- Mine Model not found");
    case 4: return QStringLiteral(" -- Tax Table and Haul Cost table not found");
    case 5: return QStringLiteral(" -- Tax Table and Mine Model not found");
    case 6: return QStringLiteral(" -- Haul Cost table and Mine Model not found");
    case 7: return QStringLiteral(" -- Tax Table, Haul Cost table, and Mine Model not found");
    default: return {};
  }
}

ReportAreas ValidateReportAreas(TProjectDataForm& project, bool seamReport,
                                const ReportAreaProgress& progress) {
  if (!project.ProjectT.active() || project.ProjectT.isEmpty()) return refuse(kREP22);
  if (!project.SeamT.active() || project.SeamT.isEmpty()) return refuse(kREP23);
  if (!project.AreaT.active()) project.AreaT.open();
  // The areas the report will sum, not whatever an earlier report left in the area query.
  if (!anyReportArea(project, seamReport)) return refuse(kREP24);

  bool ok = true;
  Dataset& areas = project.AreaT;
  AreaReferenceScope inPlace(project);
  walkReportAreas(project, seamReport, Walk::InPlace, progress, [&] {
    const QString line = AreaErrorLine(project.SeamT, areas);
    const auto add = [&](const QString& suffix) {
      calcErrors().add(line + suffix);
      ok = false;
    };
    if (!(num(areas, db::Area::Area) > 0))
      add(QStringLiteral(" -- Area is equal to or less than 0.00"));
    if (!(num(areas, db::Area::OrgTonsCoal) > 0))
      add(QStringLiteral(" -- Mine Tons Coal is equal to or less than 0.00"));
    if (const int code = project.CheckAreaReferences(areas)) add(ReferenceProblem(code));
  });
  inPlace.finish();
  return ok ? ReportAreas::Valid : ReportAreas::InvalidAreas;
}

bool RecalculateReportAreas(TProjectDataForm& project, bool seamReport, bool recalculate,
                            const std::function<bool()>& recalculateAreaCost,
                            const ReportAreaProgress& progress) {
  if (!recalculate || !recalculateAreaCost) return true;
  bool ok = true;
  walkReportAreas(project, seamReport, Walk::Moving, progress, [&] {
    if (recalculateAreaCost()) {
      calcErrors().add(AreaErrorLine(project.SeamT, project.AreaT) +
                       QStringLiteral(" Mine Model Could Not be Calculated!"));
      ok = false;
    }
  });
  return ok;
}

}  // namespace quarnel
