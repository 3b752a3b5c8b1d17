// Values every area of a seam, of every seam of a project, or of every seam of the database,
// through the DCF Calculator's "Calculate All Areas" run logic, and prints one line per area.
// A development aid for checking databases; the program itself keeps no command line.
//
//   quarnel_valuate <database folder> [--seam ID | --project ID] [settings options]
//
// The settings options (tools/ToolSupport.h) set what a user sets in the program's windows
// that changes the numbers: --cost-type cash|yearly, --prep-plant-cost TEXT,
// --prep-plant-calculator, --allow-prep-plant-costs. Without them the run has the defaults of a
// new user: "Cash Cost", a default preparation-plant cost of "3.49", the preparation-plant
// calculator not installed and its costs not allowed; always no region filter, and crew and
// equipment costs computed.
//
// Output (tab-separated; lines starting with "#" are headings):
//   # Settings: <the settings in use>
//   # Project <id> <name> / Seam <id> <name>: threshold price at <rate>% hurdle rate
//                                             (or: rate of return at the market price)
//   <AreaID> <AreaName> <MineTypeID> <threshold price or IRR, 2 decimals> <yes|no calculated>
// then "# Report log" with the report-log lines of every seam (AreaID, AreaName, Message,
// LMU's, Tons of Coal), "# Calculation errors" with the mine-model engine's lines, and a
// summary. Report-log messages have their line breaks written as blanks; other texts of the
// data (names, error lines) have backslashes, tabs and line breaks written as \\, \t, \r and
// \n. Boxes the run would show are written to standard error.
//
// The general log goes to a folder of the run's own in the temporary folder, named
// "quarnel_valuate-" and six letters and digits; such folders that killed runs left behind are
// removed at the next run (platform/WorkFolder.h). Exit code 0 when every seam was valued, 1 when
// the database or a seam or project cannot be found, a run fails or leaves areas not valued (an
// error ended their run, or they could not be read or stored: the report log says how many, and
// the first reason, in a line of each such seam), 2 for bad arguments.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <utility>
#include <vector>

#include "data/CalcErrorList.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFReportLog.h"
#include "engine/GeneralLog.h"
#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"
#include "platform/FieldValues.h"
#include "platform/WorkFolder.h"
#include "tools/ToolSupport.h"

using namespace quarnel;

namespace {

struct Totals {
  int areas = 0, calculated = 0, areaLines = 0, notValued = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ToolCommandLine args("quarnel_valuate", "<database folder> [--seam ID | --project ID]",
                       {QStringLiteral("--seam"), QStringLiteral("--project")});
  if (const int done = args.parse(argc, argv); done >= 0) return done;
  const int seamId = args.id(QStringLiteral("--seam"));
  const int projectId = args.id(QStringLiteral("--project"));
  if (seamId && projectId) return args.usage("--seam and --project exclude each other");

  try {
    ToolDatabase tool(args.folder());
    TQuarnelDataForm& mineData = tool.mineData;
    TProjectDataForm& projectData = tool.projectData;
    TDCFReportLog reportLog(projectData.AreaSmall1T);
    WorkFolder logs(QDir::tempPath(), QStringLiteral("quarnel_valuate"));
    if (!logs.isValid()) {
      std::fprintf(stderr, "quarnel_valuate: %s\n", logs.errorString().toLocal8Bit().constData());
      return 1;
    }
    TGeneralLog generalLog(logs.path());
    TDCFCalculatorRun run(mineData, projectData, reportLog, generalLog);
    // Nothing filters the lists between the seams' runs: a model shared by seams is read once.
    run.KeepModelReadsBetweenRuns();

    out(QStringLiteral("# Settings: ") + ToolCommandLine::settingsText());
    // The seams to value, as (project, seam), in the data's order.
    std::vector<std::pair<int, int>> seams;
    Table& projects = projectData.ProjectT;
    Table& seamTable = projectData.SeamT;
    {
      // Only the keys are read: the seams' areas and their rows need not follow each seam passed.
      const DetailsOff keysOnly(seamTable);
      for (projects.first(); !projects.eof(); projects.next()) {
        const int project = integer(projects, db::Project::ProjectID);
        if (projectId && project != projectId) continue;
        for (seamTable.first(); !seamTable.eof(); seamTable.next()) {
          const int seam = integer(seamTable, db::Seam::SeamID);
          if (!seamId || seam == seamId) seams.emplace_back(project, seam);
        }
      }
    }
    if (seams.empty()) {
      if (seamId || projectId) {
        // not schema names
        std::fprintf(stderr, "quarnel_valuate: no %s with id %d\n", seamId ? "seam" : "project",
                     seamId ? seamId : projectId);
        return 1;
      }
      out(QStringLiteral("# The database holds no seam."));
    }

    Totals totals;
    std::vector<TDCFReportLogLine> logLines;
    // One batch over every seam: the log is synced and copied into the file once, at the end.
    const BatchCommits batch(tool.db);
    for (const auto& [project, seam] : seams) {
      projects.locate(db::Project::ProjectID, {project});
      seamTable.locate(db::Seam::SeamID, {seam});
      const bool threshold = seamTable.fieldByName(db::Seam::NPVNotIRR).asBoolean();
      out(QStringLiteral("# Project %1 %2 / Seam %3 %4: %5")
              .arg(project)
              .arg(field(text(projects, db::Project::ProjectName).trimmed()))
              .arg(seam)
              .arg(field(text(seamTable, db::Seam::SeamName).trimmed()))
              .arg(threshold
                       ? QStringLiteral("threshold price at %1% hurdle rate")
                             .arg(seamTable.fieldByName(db::Seam::HurdleRate).asFloat(), 0, 'f', 2)
                       : QStringLiteral("rate of return at the market price")));
      run.CalculateAllAreas();
      totals.notValued += run.AreasNotValued();
      // Read where they stand: moving the cursor would reload each area's DCF rows.
      Table& areas = projectData.AreaT;
      areas.checkBrowseMode();
      const Field& calculatedField = areas.fieldByName(db::Area::Calculated);
      const Field& valueField =
          areas.fieldByName(threshold ? db::Area::ThresholdPrice : db::Area::IRR);
      const Field& idField = areas.fieldByName(db::Area::AreaID);
      const Field& nameField = areas.fieldByName(db::Area::AreaName);
      const Field& typeField = areas.fieldByName(db::Area::MineTypeID);
      areas.forEachRow([&] {
        const bool calculated = calculatedField.asBoolean();
        out(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                .arg(idField.asInteger())
                .arg(field(nameField.asString().trimmed()))
                .arg(typeField.asInteger())
                .arg(valueField.asFloat(), 0, 'f', 2)
                .arg(calculated ? QStringLiteral("yes") : QStringLiteral("no")));
        ++totals.areas;
        if (calculated) ++totals.calculated;
      });
      for (const TDCFReportLogLine& line : reportLog.lines()) {
        logLines.push_back(line);
        if (line.AreaID != -1) ++totals.areaLines;
      }
    }

    out(QStringLiteral("# Report log"));
    for (const TDCFReportLogLine& l : logLines) {
      QString message = l.Message;
      message.replace(QLatin1Char('\r'), QLatin1Char(' '));
      out(QStringLiteral("%1\t%2\t%3\t%4\t%5")
              .arg(l.AreaID)
              .arg(field(l.AreaName.trimmed()), field(message), field(l.LMUText.trimmed()),
                   field(l.TonsText.trimmed())));
    }
    out(QStringLiteral("# Calculation errors"));
    for (const QString& line : calcErrors().lines()) out(field(line));
    out(QStringLiteral("# %1 areas in %2 seams, %3 calculated, %4 report-log lines about areas, "
                       "%5 calculation errors")
            .arg(totals.areas)
            .arg(seams.size())
            .arg(totals.calculated)
            .arg(totals.areaLines)
            .arg(calcErrors().lines().size()));
    if (totals.notValued > 0) {
      std::fprintf(stderr, "quarnel_valuate: %d areas were not valued (see the report log)\n",
                   totals.notValued);
      return 1;
    }
  } catch (const DatasetError& e) {
    std::fprintf(stderr, "quarnel_valuate: %s\n", e.message().toLocal8Bit().constData());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel_valuate: %s\n", e.what());
    return 1;
  }
  return 0;
}
