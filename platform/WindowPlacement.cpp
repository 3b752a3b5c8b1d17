/*
 * Reads, writes and checks stored window placements. loadPlacement and savePlacement move the four
 * values through a PlacementStore, backed by an IniFile section or by QSettings keys.
 * placementToApply then decides what of a loaded placement to use, given the screens' work areas.
 * Both off-screen rules share the overlap test and the centring helper.
 */
#include "platform/WindowPlacement.h"

#include <QRect>
#include <QSettings>
#include <cmath>

#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace quarnel {

namespace {

const QString kTop = QStringLiteral("Top");
const QString kLeft = QStringLiteral("Left");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

// Half of an extent, with halves rounded to even as the header states: 1021 gives 510 and 1023
// gives 512.
int halfRoundedToEven(int extent) { return static_cast<int>(roundHalfEven(extent / 2.0)); }

// Whether some screen shows part of a window placed there. Computed in 64 bits: stored
// values may be anything an int holds.
bool shownOnSomeScreen(const WindowRect& w, const std::vector<WorkArea>& screens) {
  const qint64 left = w.left, top = w.top;
  // The sums are taken in 64 bits because a stored left of 2147483000 plus a width of 1000 would
  // wrap in an int.
  const qint64 right = left + w.width, bottom = top + w.height;
  for (const WorkArea& s : screens)
    if (left < s.right && right > s.left && top < s.bottom && bottom > s.top) return true;
  return false;
}

}  // namespace

WorkArea WorkArea::fromRect(const QRect& r) {
  // QRect::right() is x + width - 1, so the exclusive edges are built from the width and height
  // instead.
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

bool KeepInsideWorkArea(const WorkArea& area, int& top, int& left) {
  // Nothing moves while the corner is at or above the bottom edge and at or left of the right
  // edge; once either is past, both coordinates move.
  if (area.bottom >= top && area.right >= left) return false;
  top = area.top + halfRoundedToEven(area.bottom - area.top);
  left = area.left + halfRoundedToEven(area.right - area.left);
  return true;
}

WindowRect placementToApply(const WindowRect& stored, const WindowRect& current,
                            const WorkArea& own, const std::vector<WorkArea>& screens,
                            OffScreenRule rule) {
  WindowRect r = stored;
  // Sizes are settled first, so the visibility test below uses the size that will be applied.
  if (r.width <= 0) r.width = current.width;
  if (r.height <= 0) r.height = current.height;
  const std::vector<WorkArea> all = screens.empty() ? std::vector<WorkArea>{own} : screens;
  const bool shown = shownOnSomeScreen(r, all);
  switch (rule) {
    case OffScreenRule::CentreBeyondWorkArea:
      // Example with own {0, 0, 1920, 1040}: a stored top of -5000 is not past the work area, so
      // nothing moves here; if no screen shows the window, it goes to top 520, left 960.
      if (!KeepInsideWorkArea(own, r.top, r.left) && !shown) {
        r.top = own.top + halfRoundedToEven(own.bottom - own.top);
        r.left = own.left + halfRoundedToEven(own.right - own.left);
      }
      break;
    case OffScreenRule::KeepOnSomeScreen:
      // Only the position falls back; a stored width and height still apply.
      if (!shown) {
        r.top = current.top;
        r.left = current.left;
      }
      break;
  }
  return r;
}

WindowRect loadPlacement(const PlacementStore& store, const QString& window,
                         const WindowRect& current) {
  // Each key is read on its own, so a store that lacks only Width still gives its stored Top, Left
  // and Height.
  return {store.read(window, kTop).value_or(current.top),
          store.read(window, kLeft).value_or(current.left),
          store.read(window, kWidth).value_or(current.width),
          store.read(window, kHeight).value_or(current.height)};
}

bool savePlacement(PlacementStore& store, const QString& window, const WindowRect& p) {
  // The && stops at the first failed write; values written before it stay in the store.
  return store.write(window, kTop, p.top) && store.write(window, kLeft, p.left) &&
         store.write(window, kWidth, p.width) && store.write(window, kHeight, p.height);
}

bool IniPlacementStore::has(const QString& window) const { return file_.sectionExists(window); }

std::optional<int> IniPlacementStore::read(const QString& window, const QString& key) const {
  bool ok = false;
  const int v = file_.readString(window, key).trimmed().toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

bool IniPlacementStore::write(const QString& window, const QString& key, int value) {
  return file_.writeInteger(window, key, value);
}

QString SettingsPlacementStore::key(const QString& window, const QString& name) const {
  // prefix_ is joined as it is, so it carries its own slash: "1/", "Main" and "Top" give
  // "1/Main/Top".
  return prefix_ + window + QLatin1Char('/') + name;
}

bool SettingsPlacementStore::has(const QString& window) const {
  for (const QString& k : {kTop, kLeft, kWidth, kHeight})
    if (settings_.contains(key(window, k))) return true;
  return false;
}

std::optional<int> SettingsPlacementStore::read(const QString& window, const QString& k) const {
  bool ok = false;
  // A missing key gives an invalid QVariant, whose toInt sets ok to false, so nullopt is returned.
  const int v = settings_.value(key(window, k)).toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

bool SettingsPlacementStore::write(const QString& window, const QString& k, int value) {
  settings_.setValue(key(window, k), value);
  // Syncing after every value lets status() report on writing this value to storage.
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

}  // namespace quarnel
