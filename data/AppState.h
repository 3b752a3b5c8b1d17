#pragma once
// Program-wide state that the data modules and engines read but windows own: the choices of
// the Setup, reports, main and Options windows. Windows write it; tests set it; with no window
// the defaults hold. (Rules reach windows' display routines through the data modules'
// notices, not through this state.)
#include <QString>

namespace quarnel {

struct AppState {
  // Reports window: cost type, "Cash Cost" (default) or "Yearly Cost".
  QString costType = QStringLiteral("Cash Cost");
  bool cashCost() const { return costType == QLatin1String("Cash Cost"); }

  // Main window flags.
  bool firstActivationDone = false;
  bool regionFilterOn = false;

  // Setup window: the key chosen in each region list (1 = all regions) and the chosen
  // equipment type (0 = all types; typeListEmpty when the list has no chosen entry).
  int haulCostRegion = 1;
  int taxRegion = 1;  // "Tax Filter:" (the tax-table picker's region)
  int hourlyEmployeeRegion = 1;
  int salariedEmployeeRegion = 1;
  int wagesRegion = 1;
  int equipmentRegion = 1;
  int equipmentType = 0;
  bool equipmentTypeListEmpty = false;
  // Setup window: default preparation-plant cost per ton, as the user typed it.
  QString defaultPrepPlantCostText = QStringLiteral("3.49");

  // Main menu: the two hidden preparation-plant items.
  bool prepPlantCalculatorEnabled = false;
  bool allowPrepPlantCosts = false;

  // Options window: debug data for the DCF engine.
  bool debugData = false;

  // Setup window: the user's own default back-up and database folders, each used only while
  // its check box ("Use User Set Default Backup Path", "Use User Set DB Path") is on, and the
  // back-up folder last chosen in the back-up window, which the Setup window stores.
  bool useUserSetBackupPath = false;
  QString userSetBackupPath;
  bool useUserSetDbPath = false;
  QString userSetDbPath;
  QString rememberedBackupFolder;
};

// The one instance of the run.
AppState& appState();

}  // namespace quarnel
