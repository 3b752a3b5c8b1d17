/*
 * Parses the settings options one argument at a time, for a caller that walks argv itself. take
 * declines an argument, or takes it and its value into the shared appState, or reports a problem
 * that it keeps in problem_. seen_ lives as long as the object, so an option repeated across calls
 * is refused. describe formats the current appState for a heading.
 */
#include "tools/SettingsOptions.h"

#include "data/AppState.h"

namespace quarnel {

SettingsOptions::Result SettingsOptions::bad(const char* problem) {
  problem_ = problem;
  return Result::Bad;
}

// An unknown argument returns NotASetting and leaves i and seen_ alone, so the caller can try its
// own options. For "--cost-type yearly" with i = 3, i ends at 4.
SettingsOptions::Result SettingsOptions::take(int argc, char** argv, int& i) {
  const QString option = QString::fromLocal8Bit(argv[i]);
  const bool costType = option == QLatin1String("--cost-type");
  const bool prepPlantCost = option == QLatin1String("--prep-plant-cost");
  const bool calculator = option == QLatin1String("--prep-plant-calculator");
  const bool allow = option == QLatin1String("--allow-prep-plant-costs");
  if (!costType && !prepPlantCost && !calculator && !allow) return Result::NotASetting;
  // The option is marked as seen before its value is checked, so an option that failed still
  // counts as given.
  if (seen_.contains(option)) return bad("an option is given twice");
  seen_.insert(option);

  AppState& app = appState();
  if (calculator) {
    app.prepPlantCalculatorEnabled = true;
    return Result::Taken;
  }
  if (allow) {
    app.allowPrepPlantCosts = true;
    return Result::Taken;
  }
  // The two flags returned above; only the options that take a value reach this check.
  if (i + 1 >= argc) return bad("an option needs a value");
  const QString value = QString::fromLocal8Bit(argv[++i]);
  if (prepPlantCost) {
    app.defaultPrepPlantCostText = value;
    return Result::Taken;
  }
  // Only the exact lowercase words are accepted; they are stored as the display names.
  if (value == QLatin1String("cash"))
    app.costType = QStringLiteral("Cash Cost");
  else if (value == QLatin1String("yearly"))
    app.costType = QStringLiteral("Yearly Cost");
  else
    return bad("--cost-type is cash or yearly");
  return Result::Taken;
}

const char* SettingsOptions::usage() {
  return "[--cost-type cash|yearly] [--prep-plant-cost TEXT] [--prep-plant-calculator] "
         "[--allow-prep-plant-costs]";
}

QString SettingsOptions::describe() {
  const AppState& app = appState();
  return QStringLiteral(
             "%1, default prep plant cost \"%2\", prep plant calculator %3, its costs %4")
      .arg(app.costType, app.defaultPrepPlantCostText,
           app.prepPlantCalculatorEnabled ? QStringLiteral("on") : QStringLiteral("off"),
           app.allowPrepPlantCosts ? QStringLiteral("allowed") : QStringLiteral("not allowed"));
}

}  // namespace quarnel
