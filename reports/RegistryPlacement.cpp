#include "reports/RegistryPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <cmath>

#include "data/Globals.h"

namespace quarnel {

namespace {

QRect workAreaOf(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

int roundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

void RestoreFormPlacement(QWidget& window, const QString& subKey) {
  QSettings& settings = userSettings();
  settings.beginGroup(subKey);
  const bool exists = settings.contains(QStringLiteral("Top"));
  if (!exists) {
    // First restore: the window's design placement becomes the stored one.
    settings.endGroup();
    SaveFormPlacement(window, subKey);
    return;
  }
  int top = settings.value(QStringLiteral("Top"), window.y()).toInt();
  int left = settings.value(QStringLiteral("Left"), window.x()).toInt();
  const int width = settings.value(QStringLiteral("Width"), window.width()).toInt();
  const int height = settings.value(QStringLiteral("Height"), window.height()).toInt();
  settings.endGroup();

  const QRect area = workAreaOf(window);
  if (area.isValid() && (area.y() + area.height() < top || area.x() + area.width() < left)) {
    // Stored beyond the screen (a monitor that is gone): bring it back into view. A window
    // above or left of the work area keeps its place; part of it is still visible.
    top = area.y() + roundHalfEven(area.height() / 2.0);
    left = area.x() + roundHalfEven(area.width() / 2.0);
  }
  window.move(left, top);
  if (width > 0 && height > 0) window.resize(width, height);
}

bool SaveFormPlacement(const QWidget& window, const QString& subKey) {
  QSettings& settings = userSettings();
  settings.beginGroup(subKey);
  settings.setValue(QStringLiteral("Top"), window.y());
  settings.setValue(QStringLiteral("Left"), window.x());
  settings.setValue(QStringLiteral("Width"), window.width());
  settings.setValue(QStringLiteral("Height"), window.height());
  settings.endGroup();
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace quarnel
