#include "reports/RegistryPlacement.h"

#include <QWidget>

#include "data/Globals.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

void RestoreFormPlacement(QWidget& window, const QString& subKey) {
  SettingsPlacementStore store(userSettings());
  // First restore: the window's design placement becomes the stored one.
  if (!restoreWindowPlacement(window, store, subKey, OffScreenRule::CentreBeyondWorkArea))
    SaveFormPlacement(window, subKey);
}

bool SaveFormPlacement(const QWidget& window, const QString& subKey) {
  SettingsPlacementStore store(userSettings());
  return savePlacement(store, subKey, placementOf(window));
}

}  // namespace quarnel
