/*
 * Holds what the command-line tools share. ToolCommandLine::parse walks argv once and takes one
 * database folder as a positional argument, the tool's own id options, and the settings options,
 * which go straight into appState. ToolDatabase opens that folder through openDatabaseTables and
 * closes it in its destructor. out and field build tab-separated output lines. parse must run
 * before folder() and id() are read.
 */
#include "tools/ToolSupport.h"

#include <cstdio>

#include "data/AppState.h"
#include "data/DatabaseMaintenance.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"

namespace quarnel {

// Parsing stops at the first problem. Settings taken before a failure stay in appState, and --help
// returns 0 wherever it appears.
int ToolCommandLine::parse(int argc, char** argv) {
  AppState& app = appState();
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      usage(nullptr);
      return 0;
    }
    // Any argument without a leading "--" is the folder, so "-h" is handled above; a second folder
    // fails.
    if (!arg.startsWith(QLatin1String("--"))) {
      if (!folder_.isEmpty()) return usage("unknown argument");
      folder_ = arg;
      continue;
    }
    const bool takesId = idOptions_.contains(arg);
    const bool takesText =
        arg == QLatin1String("--cost-type") || arg == QLatin1String("--prep-plant-cost");
    const bool flag = arg == QLatin1String("--prep-plant-calculator") ||
                      arg == QLatin1String("--allow-prep-plant-costs");
    if (!takesId && !takesText && !flag) return usage("unknown argument");
    // A repeat is refused for id options and settings options alike.
    if (seen_.contains(arg)) return usage("an option is given twice");
    seen_ << arg;
    if (arg == QLatin1String("--prep-plant-calculator")) {
      app.prepPlantCalculatorEnabled = true;
      continue;
    }
    if (arg == QLatin1String("--allow-prep-plant-costs")) {
      app.allowPrepPlantCosts = true;
      continue;
    }
    // The value is always the next element, even when it starts with "--": "--seam --model" gives
    // "--model" to --seam, which then fails as not a number.
    if (i + 1 >= argc) return usage(takesId ? "an option needs an id" : "an option needs a value");
    const QString value = QString::fromLocal8Bit(argv[++i]);
    if (takesId) {
      bool ok = false;
      const int id = value.toInt(&ok);
      // Values such as "12a", "0" or "-3" are refused, so id() returning 0 can only mean the
      // option was not given.
      if (!ok || id <= 0) return usage("an id must be a whole number above 0");
      ids_[arg] = id;
    } else if (arg == QLatin1String("--prep-plant-cost")) {
      app.defaultPrepPlantCostText = value;
    } else if (value == QLatin1String("cash")) {
      app.costType = QStringLiteral("Cash Cost");
    } else if (value == QLatin1String("yearly")) {
      app.costType = QStringLiteral("Yearly Cost");
    } else {
      return usage("--cost-type is cash or yearly");
    }
  }
  // The folder is checked only after every argument has been read, so it may appear anywhere on
  // the line.
  if (folder_.isEmpty()) return usage("no database folder");
  return -1;
}

int ToolCommandLine::usage(const char* problem) const {
  // With a null problem, as after --help, only the usage line is printed.
  if (problem) std::fprintf(stderr, "%s: %s\n", name_, problem);
  std::fprintf(stderr,
               "usage: %s %s [--cost-type cash|yearly] [--prep-plant-cost TEXT] "
               "[--prep-plant-calculator] [--allow-prep-plant-costs]\n",
               name_, synopsis_);
  return 2;
}

int ToolCommandLine::id(const QString& option) const {
  const auto it = ids_.find(option);
  return it == ids_.end() ? 0 : it->second;
}

QString ToolCommandLine::settingsText() {
  const AppState& app = appState();
  return QStringLiteral(
             "%1, default prep plant cost \"%2\", prep plant calculator %3, its costs %4")
      .arg(app.costType, app.defaultPrepPlantCostText,
           app.prepPlantCalculatorEnabled ? QStringLiteral("on") : QStringLiteral("off"),
           app.allowPrepPlantCosts ? QStringLiteral("allowed") : QStringLiteral("not allowed"));
}

void out(const QString& line) { std::printf("%s\n", line.toLocal8Bit().constData()); }

// A backslash is doubled, so escaped text reads back without ambiguity. A tab between "a" and "b"
// becomes the four characters a\tb, and a backslash followed by t becomes a\\tb.
QString field(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\\': escaped += QLatin1String("\\\\"); break;
      case '\t': escaped += QLatin1String("\\t"); break;
      case '\r': escaped += QLatin1String("\\r"); break;
      case '\n': escaped += QLatin1String("\\n"); break;
      default: escaped += c;
    }
  }
  return escaped;
}

ToolDatabase::ToolDatabase(const QString& folder) {
  // This is set before any table is opened.
  appState().firstActivationDone = true;  // crew and equipment group costs are computed
  db.setFolder(folder);
  // A file the program found sound stays known so after the tool's writes.
  FollowIfKnownSound(db.folderInfo().file(), userSettings());
  openDatabaseTables(db, mineData, projectData);
}

// The tool is ending; its own error, if any, has been reported.
ToolDatabase::~ToolDatabase() { closeDatabaseTables(db, mineData, projectData); }

}  // namespace quarnel
