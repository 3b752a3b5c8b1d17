#pragma once
// Window placement kept in the registry, the rule that pulls a window back into the work area,
// and the administrator test.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QRect;
class QWidget;

namespace quarnel {

// A monitor's work area as edges: right and bottom lie just outside it, so the width is
// right - left.
struct WorkArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  static WorkArea fromRect(const QRect& r);
};

// A window whose top-left corner lies below or right of the work area moves its top-left
// corner to the work area's centre (halves rounded to even). One above or left of it stays:
// part of it is still in view. Returns whether it moved.
bool KeepInsideWorkArea(const WorkArea& area, int& top, int& left);

// The work area of the monitor that shows the window (the primary one when it shows none).
WorkArea workAreaOf(const QWidget* window);

// Keeps its owner window's position and size under the registry key KeyLocation followed by
// the window's object name, values "Top", "Left", "Width", "Height". Failures never show a
// box: they are kept in errorText().
class TFormSizeStorage1 : public QObject {
  Q_OBJECT

 public:
  explicit TFormSizeStorage1(QObject* owner = nullptr);

  bool Active = false;
  // Below the current user's root; a leading and a trailing backslash are added when missing.
  void setKeyLocation(const QString& location);
  const QString& keyLocation() const { return keyLocation_; }
  const QString& errorText() const { return errorText_; }
  const QString& statusText() const { return statusText_; }

  virtual void SavePlacement();
  virtual void RestorePlacement();

  // The work area the restore keeps the window in; workAreaOf by default (tests set one).
  std::function<WorkArea(const QWidget*)> workArea;

 private:
  // The owner window when active and owned by a window; sets the texts otherwise.
  QWidget* window(const char* errorText);

  QString keyLocation_;
  QString errorText_;
  QString statusText_;
};

// True when the program runs with the effective user id 0 (root), the only user allowed to
// write the machine-wide keys.
bool IsUserAdministrator();
// Tests: a fixed answer; nullopt restores the real test.
void setUserAdministratorForTesting(std::optional<bool> answer);

}  // namespace quarnel
