#pragma once
// Window placement kept in the registry (through the placement store of
// platform/WindowPlacement.h, with the work-area rule), and the administrator test.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "platform/WindowPlacement.h"

class QWidget;

namespace quarnel {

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

  // The work area the restore keeps the window in, as the only screen (tests set one); the
  // screens' own when empty.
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
