/*
 * Saves and restores a window's position and size in per-user registry keys named by a key
 * location plus the window's object name, and answers whether the program runs as root.
 * TFormSizeStorage1 belongs to the window it serves. Its window() check decides whether a save or
 * restore goes ahead and records status and error text instead of raising. Each save or restore
 * builds a short-lived RegistryPlacementStore over the same location. A restore passes the stored
 * rectangle through placementToApply so the window lands on a work area.
 */
#include "app/Placement.h"

#include <unistd.h>

#include <QWidget>
#include <utility>

#include "app/Registry.h"
#include "widgets/WindowPlacement.h"

namespace quarnel {

namespace {

// A function-local static, so it is nullopt until a test sets it; while empty, IsUserAdministrator
// asks the system.
std::optional<bool>& administratorOverride() {
  static std::optional<bool> answer;
  return answer;
}

// The registry key KeyLocation + window name as a placement store.
class RegistryPlacementStore : public PlacementStore {
 public:
  explicit RegistryPlacementStore(const QString& location) : location_(location) {}
  // Each call opens its own RegistryKey under the current user's root at location_ + window;
  // location "\Quarnel\" and window "MainForm" give the key "\Quarnel\MainForm".
  bool has(const QString& window) const override {
    return RegistryKey(RegistryRoot::CurrentUser, location_ + window).exists();
  }
  std::optional<int> read(const QString& window, const QString& key) const override {
    bool ok = false;
    // A missing value, or one that does not convert to an int, leaves ok false and yields nullopt.
    const int v = RegistryKey(RegistryRoot::CurrentUser, location_ + window).value(key).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
  }
  bool write(const QString& window, const QString& key, int value) override {
    return RegistryKey(RegistryRoot::CurrentUser, location_ + window).setValue(key, value);
  }

 private:
  QString location_;
};

}  // namespace

TFormSizeStorage1::TFormSizeStorage1(QObject* owner) : QObject(owner) {}

void TFormSizeStorage1::setKeyLocation(const QString& location) {
  // "Software\Quarnel" becomes "\Software\Quarnel\"; an empty location becomes a lone "\", so
  // after any call keyLocation_ is never empty.
  keyLocation_ = location;
  if (!keyLocation_.startsWith(QLatin1Char('\\'))) keyLocation_.prepend(QLatin1Char('\\'));
  if (!keyLocation_.endsWith(QLatin1Char('\\'))) keyLocation_.append(QLatin1Char('\\'));
}

QWidget* TFormSizeStorage1::window(const char* errorText) {
  // Checks run in this order: inactive sets only the status; an owner that is not a top-level
  // widget also sets the caller's error text; once both pass, a key location never set still
  // returns null with no error.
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
  RegistryPlacementStore store(keyLocation_);
  if (!savePlacement(store, w->objectName(), placementOf(*w)))
    errorText_ = QStringLiteral("Could not write key data in Save Placement");
}

void TFormSizeStorage1::RestorePlacement() {
  QWidget* w = window("Could not get form data in Restore Placement");
  if (!w) return;
  RegistryPlacementStore store(keyLocation_);
  const QString name = w->objectName();
  // On the first restore for this window the current placement is written so the next restore
  // finds a key, and the window stays where it is.
  if (!store.has(name)) {
    statusText_ = QStringLiteral("Key does not exists");
    if (!savePlacement(store, name, placementOf(*w)))
      errorText_ = QStringLiteral("Could not write key data in Restore Placement");
    return;
  }
  statusText_ = QStringLiteral("Key Exists");
  const WindowRect current = placementOf(*w);
  WindowRect stored = current;
  // Read in order; a value that is not a number stops the restore with those before it set.
  const std::pair<const char*, int*> values[] = {{"Top", &stored.top},
                                                 {"Left", &stored.left},
                                                 {"Width", &stored.width},
                                                 {"Height", &stored.height}};
  // stored starts as current, so unread fields keep the window's own values: if Top and Left read
  // but Width fails, the window moves to the stored corner and keeps its size.
  for (const auto& [key, value] : values) {
    const std::optional<int> v = store.read(name, QString::fromLatin1(key));
    if (!v) {
      errorText_ = QStringLiteral("Error reading key data in Restore Placement");
      w->move(stored.left, stored.top);
      if (stored.width > 0 && stored.height > 0) w->resize(stored.width, stored.height);
      return;
    }
    *value = *v;
  }
  // A set workArea serves both as the window's own area and as the only screen; otherwise the real
  // screens' work areas are used.
  const WorkArea own = workArea ? workArea(w) : workAreaOf(w);
  const WindowRect r = placementToApply(stored, current, own,
                                        workArea ? std::vector<WorkArea>{own} : screenWorkAreas(),
                                        OffScreenRule::CentreBeyondWorkArea);
  w->move(r.left, r.top);
  w->resize(r.width, r.height);
}

bool IsUserAdministrator() {
  if (administratorOverride()) return *administratorOverride();
  // Effective user id, so a set-uid root program counts as administrator.
  return geteuid() == 0;
}

void setUserAdministratorForTesting(std::optional<bool> answer) {
  administratorOverride() = answer;
}

}  // namespace quarnel
