#pragma once
// Window placement of the report windows in the user's settings store (the registry key
// "Software\Velmora\nxQuarnel" is userSettings()): the sub-key names the window, values "Top",
// "Left", "Width" and "Height". Nothing is ever shown to the user; a store that cannot be
// written leaves the placement unsaved.
#include <QString>

class QWidget;

namespace quarnel {

// The sub-keys of the two windows below "Software\Velmora\nxQuarnel".
inline constexpr char kDCFCalFormPlacementKey[] = "1/DCFCalForm";
inline constexpr char kDCFReportLogFormPlacementKey[] = "1/DCFReportLogForm";

// Sets the window's placement from the sub-key when it exists, under the off-screen rule of the
// registry placements (OffScreenRule::CentreBeyondWorkArea). When the sub-key does not exist,
// it is created with the window's current placement.
void RestoreFormPlacement(QWidget& window, const QString& subKey);
// Writes the window's placement into the sub-key; false when the store could not be written.
bool SaveFormPlacement(const QWidget& window, const QString& subKey);

}  // namespace quarnel
