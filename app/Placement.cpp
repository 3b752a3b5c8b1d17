#include "app/Placement.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "app/Registry.h"

namespace quarnel {

namespace {

std::optional<bool>& administratorOverride() {
  static std::optional<bool> answer;
  return answer;
}

int halfRoundedToEven(int extent) { return static_cast<int>(std::nearbyint(extent / 2.0)); }

}  // namespace

WorkArea WorkArea::fromRect(const QRect& r) {
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

bool KeepInsideWorkArea(const WorkArea& area, int& top, int& left) {
  if (area.bottom >= top && area.right >= left) return false;
  top = area.top + halfRoundedToEven(area.bottom - area.top);
  left = area.left + halfRoundedToEven(area.right - area.left);
  return true;
}

WorkArea workAreaOf(const QWidget* window) {
  QScreen* screen = window ? window->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? WorkArea::fromRect(screen->availableGeometry()) : WorkArea{};
}

TFormSizeStorage1::TFormSizeStorage1(QObject* owner) : QObject(owner), workArea(workAreaOf) {}

void TFormSizeStorage1::setKeyLocation(const QString& location) {
  keyLocation_ = location;
  if (!keyLocation_.startsWith(QLatin1Char('\\'))) keyLocation_.prepend(QLatin1Char('\\'));
  if (!keyLocation_.endsWith(QLatin1Char('\\'))) keyLocation_.append(QLatin1Char('\\'));
}

QWidget* TFormSizeStorage1::window(const char* errorText) {
  if (!Active) {
    statusText_ = QStringLiteral("Not active");
    return nullptr;
  }
  auto* w = qobject_cast<QWidget*>(parent());
  if (!w || !w->isWindow()) {
    errorText_ = QString::fromLatin1(errorText);
    statusText_ = QStringLiteral("Nil");
    return nullptr;
  }
  statusText_ = w->objectName();
  return keyLocation_.isEmpty() ? nullptr : w;
}

void TFormSizeStorage1::SavePlacement() {
  QWidget* w = window("Could not get form data in Save Placement");
  if (!w) return;
  RegistryKey key(RegistryRoot::CurrentUser, keyLocation_ + w->objectName());
  const bool ok = key.setValue(QStringLiteral("Top"), w->y()) &&
                  key.setValue(QStringLiteral("Left"), w->x()) &&
                  key.setValue(QStringLiteral("Width"), w->width()) &&
                  key.setValue(QStringLiteral("Height"), w->height());
  if (!ok) errorText_ = QStringLiteral("Could not write key data in Save Placement");
}

void TFormSizeStorage1::RestorePlacement() {
  QWidget* w = window("Could not get form data in Restore Placement");
  if (!w) return;
  RegistryKey key(RegistryRoot::CurrentUser, keyLocation_ + w->objectName());
  if (!key.exists()) {
    statusText_ = QStringLiteral("Key does not exists");
    const bool ok = key.setValue(QStringLiteral("Top"), w->y()) &&
                    key.setValue(QStringLiteral("Left"), w->x()) &&
                    key.setValue(QStringLiteral("Width"), w->width()) &&
                    key.setValue(QStringLiteral("Height"), w->height());
    if (!ok) errorText_ = QStringLiteral("Could not write key data in Restore Placement");
    return;
  }
  statusText_ = QStringLiteral("Key Exists");
  // Each value is applied as it is read; a value that is not a number stops the restore.
  const auto read = [&key](const char* name, int& out) {
    bool ok = false;
    out = key.value(QString::fromLatin1(name)).toInt(&ok);
    return ok;
  };
  int value = 0;
  if (!read("Top", value)) {
    errorText_ = QStringLiteral("Error reading key data in Restore Placement");
    return;
  }
  w->move(w->x(), value);
  if (!read("Left", value)) {
    errorText_ = QStringLiteral("Error reading key data in Restore Placement");
    return;
  }
  w->move(value, w->y());
  if (!read("Width", value)) {
    errorText_ = QStringLiteral("Error reading key data in Restore Placement");
    return;
  }
  w->resize(value, w->height());
  if (!read("Height", value)) {
    errorText_ = QStringLiteral("Error reading key data in Restore Placement");
    return;
  }
  w->resize(w->width(), value);
  int top = w->y();
  int left = w->x();
  if (KeepInsideWorkArea(workArea ? workArea(w) : workAreaOf(w), top, left)) w->move(left, top);
}

bool IsUserAdministrator() {
  if (administratorOverride()) return *administratorOverride();
  return geteuid() == 0;
}

void setUserAdministratorForTesting(std::optional<bool> answer) {
  administratorOverride() = answer;
}

}  // namespace quarnel
