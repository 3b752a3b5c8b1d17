#pragma once
// Placing windows on the screens: the window side of platform/WindowPlacement.h.
#include <QString>
#include <vector>

#include "platform/WindowPlacement.h"

class QWidget;

namespace quarnel {

WindowRect placementOf(const QWidget& window);
// The work area of the screen that shows the window (the primary one when it shows none), and
// those of every screen.
WorkArea workAreaOf(const QWidget* window);
std::vector<WorkArea> screenWorkAreas();

// Reads the window's placement from the store and applies it under the rule, in the order
// top, left, width, height. False, and nothing applied, when the store holds none.
bool restoreWindowPlacement(QWidget& window, const PlacementStore& store, const QString& name,
                            OffScreenRule rule);

// Centres a window on another one (on its screen's work area when there is none).
void centreOnWindow(QWidget& window, const QWidget* over);

}  // namespace quarnel
