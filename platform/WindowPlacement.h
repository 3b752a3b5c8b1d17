#pragma once
// Window placements kept between runs, and the rules that keep a stored placement on a screen.
// A placement is four integers under the keys "Top", "Left", "Width" and "Height", kept per
// window in a store: a section of the position file "QNFormPosition.ini", or a key of the
// user's settings (the registry of the classic program). Every window reads and writes its
// placement through a PlacementStore, and applies what it read through placementToApply with
// one of the two off-screen rules.
#include <QString>
#include <optional>
#include <vector>

class QRect;
class QSettings;

namespace quarnel {

class IniFile;

struct WindowRect {
  int top = 0;
  int left = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowRect&) const = default;
};

// A screen's work area as edges: right and bottom lie just outside it, so the width is
// right - left.
struct WorkArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  static WorkArea fromRect(const QRect& r);
};

enum class OffScreenRule {
  // The registry placements: a window whose top-left corner lies below or right of its
  // screen's work area moves that corner to the work area's centre; one above or left of it
  // stays while some screen still shows part of it (one no screen shows moves too).
  CentreBeyondWorkArea,
  // The position file: a stored position that no screen would show is not applied, the window
  // keeps its own; one at negative coordinates that some screen shows is applied as stored.
  KeepOnSomeScreen,
};

// The work-area rule of the registry placements: moves a top-left corner below or right of
// the area to the area's centre (halves rounded to even). Returns whether it moved.
bool KeepInsideWorkArea(const WorkArea& area, int& top, int& left);

// What to apply of a stored placement: a width or height of 0 or less keeps the current one,
// and the position follows the rule. own is the work area of the screen that shows the
// window, screens those of every screen (when empty, own is the only one).
WindowRect placementToApply(const WindowRect& stored, const WindowRect& current,
                            const WorkArea& own, const std::vector<WorkArea>& screens,
                            OffScreenRule rule);

// Where placements are kept, one entry per window name.
class PlacementStore {
 public:
  virtual ~PlacementStore() = default;
  // True when a placement of the window is stored (any of its values).
  virtual bool has(const QString& window) const = 0;
  // A value; nullopt when it is missing or not a whole number.
  virtual std::optional<int> read(const QString& window, const QString& key) const = 0;
  virtual bool write(const QString& window, const QString& key, int value) = 0;
};

// Each value of the window's placement, the current one where the store has none.
WindowRect loadPlacement(const PlacementStore& store, const QString& window,
                         const WindowRect& current);
// Writes "Top", "Left", "Width" and "Height" in that order; false when one was not written.
bool savePlacement(PlacementStore& store, const QString& window, const WindowRect& placement);

// One section of an ini file per window.
class IniPlacementStore : public PlacementStore {
 public:
  explicit IniPlacementStore(IniFile& file) : file_(file) {}
  bool has(const QString& window) const override;
  std::optional<int> read(const QString& window, const QString& key) const override;
  bool write(const QString& window, const QString& key, int value) override;

 private:
  IniFile& file_;
};

// One group of a settings store per window, below a prefix ("1/" names "1/<window>/Top").
class SettingsPlacementStore : public PlacementStore {
 public:
  SettingsPlacementStore(QSettings& settings, const QString& prefix = {})
      : settings_(settings), prefix_(prefix) {}
  bool has(const QString& window) const override;
  std::optional<int> read(const QString& window, const QString& key) const override;
  // Written through to the store's file, as each value is set.
  bool write(const QString& window, const QString& key, int value) override;

 private:
  QString key(const QString& window, const QString& name) const;
  QSettings& settings_;
  QString prefix_;
};

}  // namespace quarnel
