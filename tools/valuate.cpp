// Values every area of a seam, of every seam of a project, or of every seam of the database,
// through the DCF Calculator's "Calculate All Areas" run logic, and prints one line per area.
// A development aid for checking databases; the program itself keeps no command line.
//
//   quarnel_valuate <database folder> [--seam ID | --project ID]
//
// Output (tab-separated; lines starting with "#" are headings):
//   # Project <id> <name> / Seam <id> <name>: threshold price at <rate>% hurdle rate
//                                             (or: rate of return at the market price)
//   <AreaID> <AreaName> <MineTypeID> <threshold price or IRR, 2 decimals> <yes|no calculated>
// then "# Report log" with the report-log lines of every seam (AreaID, AreaName, Message,
// LMU's, Tons of Coal), "# Calculation errors" with the mine-model engine's lines, and a
// summary. Boxes the run would show are written to standard error.
//
// Runs with the defaults of a new user: no region filter, "Cash Cost", a default
// preparation-plant cost of 0, crew and equipment costs computed. The general log goes to a
// temporary folder. Exit code 0 when every seam was valued, 1 when the database or a seam or
// project cannot be found or a run fails, 2 for bad arguments.
#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <utility>
#include <vector>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFReportLog.h"
#include "engine/GeneralLog.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"
#include "platform/FieldValues.h"

using namespace quarnel;

namespace {

void out(const QString& line) { std::printf("%s\n", line.toLocal8Bit().constData()); }

int usage(const char* problem) {
  if (problem) std::fprintf(stderr, "quarnel_valuate: %s\n", problem);
  std::fprintf(stderr, "usage: quarnel_valuate <database folder> [--seam ID | --project ID]\n");
  return 2;
}

bool parseId(const char* text, int* id) {
  bool ok = false;
  *id = QString::fromLocal8Bit(text).toInt(&ok);
  return ok && *id > 0;
}

struct Totals {
  int areas = 0, calculated = 0, areaLines = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString folder;
  int seamId = 0, projectId = 0;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("--seam") || arg == QLatin1String("--project")) {
      if (i + 1 >= argc) return usage("an option needs an id");
      int* target = arg == QLatin1String("--seam") ? &seamId : &projectId;
      if (*target) return usage("an option is given twice");
      if (!parseId(argv[++i], target)) return usage("an id must be a whole number above 0");
    } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      usage(nullptr);
      return 0;
    } else if (arg.startsWith(QLatin1String("--")) || !folder.isEmpty()) {
      return usage("unknown argument");
    } else {
      folder = arg;
    }
  }
  if (folder.isEmpty()) return usage("no database folder");
  if (seamId && projectId) return usage("--seam and --project exclude each other");

  appState().firstActivationDone = true;  // crew and equipment group costs are computed
  try {
    Database db(QStringLiteral("nxQuarnelData"));
    db.setFolder(folder);
    TQuarnelDataForm mineData(db);
    TProjectDataForm projectData(db, mineData);
    openDatabaseTables(db, mineData, projectData);
    TDCFReportLog reportLog(projectData.AreaSmall1T);
    QTemporaryDir logs;
    TGeneralLog generalLog(logs.path());
    TDCFCalculatorRun run(mineData, projectData, reportLog, generalLog);

    // The seams to value, as (project, seam), in the data's order.
    std::vector<std::pair<int, int>> seams;
    Table& projects = projectData.ProjectT;
    Table& seamTable = projectData.SeamT;
    for (projects.first(); !projects.eof(); projects.next()) {
      const int project = integer(projects, "ProjectID");
      if (projectId && project != projectId) continue;
      for (seamTable.first(); !seamTable.eof(); seamTable.next()) {
        const int seam = integer(seamTable, "SeamID");
        if (!seamId || seam == seamId) seams.emplace_back(project, seam);
      }
    }
    if (seams.empty()) {
      if (seamId || projectId) {
        std::fprintf(stderr, "quarnel_valuate: no %s with id %d\n", seamId ? "seam" : "project",
                     seamId ? seamId : projectId);
        return 1;
      }
      out(QStringLiteral("# The database holds no seam."));
    }

    Totals totals;
    std::vector<TDCFReportLogLine> logLines;
    for (const auto& [project, seam] : seams) {
      projects.locate(QStringLiteral("ProjectID"), {project});
      seamTable.locate(QStringLiteral("SeamID"), {seam});
      const bool threshold = seamTable.fieldByName(QStringLiteral("NPVNotIRR")).asBoolean();
      out(QStringLiteral("# Project %1 %2 / Seam %3 %4: %5")
              .arg(project)
              .arg(text(projects, "ProjectName").trimmed())
              .arg(seam)
              .arg(text(seamTable, "SeamName").trimmed())
              .arg(threshold
                       ? QStringLiteral("threshold price at %1% hurdle rate")
                             .arg(seamTable.fieldByName(QStringLiteral("HurdleRate")).asFloat(), 0,
                                  'f', 2)
                       : QStringLiteral("rate of return at the market price")));
      run.CalculateAllAreas();
      Table& areas = projectData.AreaT;
      for (areas.first(); !areas.eof(); areas.next()) {
        const bool calculated = areas.fieldByName(QStringLiteral("Calculated")).asBoolean();
        const double value =
            areas.fieldByName(threshold ? QStringLiteral("ThresholdPrice") : QStringLiteral("IRR"))
                .asFloat();
        out(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                .arg(integer(areas, "AreaID"))
                .arg(text(areas, "AreaName").trimmed())
                .arg(integer(areas, "MineTypeID"))
                .arg(value, 0, 'f', 2)
                .arg(calculated ? QStringLiteral("yes") : QStringLiteral("no")));
        ++totals.areas;
        if (calculated) ++totals.calculated;
      }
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
              .arg(l.AreaName.trimmed(), message, l.LMUText.trimmed(), l.TonsText.trimmed()));
    }
    out(QStringLiteral("# Calculation errors"));
    for (const QString& line : calcErrors().lines()) out(line);
    out(QStringLiteral("# %1 areas in %2 seams, %3 calculated, %4 report-log lines about areas, "
                       "%5 calculation errors")
            .arg(totals.areas)
            .arg(seams.size())
            .arg(totals.calculated)
            .arg(totals.areaLines)
            .arg(calcErrors().lines().size()));
    closeDatabaseTables(db, mineData, projectData);
  } catch (const DatasetError& e) {
    std::fprintf(stderr, "quarnel_valuate: %s\n", e.message().toLocal8Bit().constData());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel_valuate: %s\n", e.what());
    return 1;
  }
  return 0;
}
