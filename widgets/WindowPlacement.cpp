/*
 * Links Qt widgets to the platform placement logic. It reads a window's rectangle and its screen's
 * work area, and placementToApply decides where a stored placement lands before the window is
 * moved and resized. Centring uses the other window's frame, or a work area when that window is
 * hidden or absent.
 */
#include "widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quarnel {

WindowRect placementOf(const QWidget& window) {
  // WindowRect takes top before left, so y comes first.
  return {window.y(), window.x(), window.width(), window.height()};
}

WorkArea workAreaOf(const QWidget* window) {
  QScreen* screen = window ? window->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, an empty WorkArea{} is returned.
  return screen ? WorkArea::fromRect(screen->availableGeometry()) : WorkArea{};
}

std::vector<WorkArea> screenWorkAreas() {
  std::vector<WorkArea> out;
  for (const QScreen* s : QGuiApplication::screens())
    out.push_back(WorkArea::fromRect(s->availableGeometry()));
  return out;
}

bool restoreWindowPlacement(QWidget& window, const PlacementStore& store, const QString& name,
                            OffScreenRule rule) {
  if (!store.has(name)) return false;
  const WindowRect current = placementOf(window);
  const WindowRect r = placementToApply(loadPlacement(store, name, current), current,
                                        workAreaOf(&window), screenWorkAreas(), rule);
  // Each call is skipped when its values already match, so an unchanged window is neither moved
  // nor resized.
  if (r.top != current.top || r.left != current.left) window.move(r.left, r.top);
  if (r.width != current.width || r.height != current.height) window.resize(r.width, r.height);
  return true;
}

void centreOnWindow(QWidget& window, const QWidget* over) {
  QRect area;
  if (over && over->isVisible()) {
    area = over->frameGeometry();
  } else {
    const WorkArea w = workAreaOf(over ? over : &window);
    // Edges become a size; for example, left 0 and right 1920 give a width of 1920.
    area = QRect(w.left, w.top, w.right - w.left, w.bottom - w.top);
  }
  const QSize size = window.frameGeometry().size();
  // Subtracting half the frame size centres the frame: QRect(0,0,1920,1080) has centre (959,539),
  // so a 400x300 frame goes to (759,389).
  window.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace quarnel
