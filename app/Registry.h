#pragma once
// Registry keys of the program as QSettings stores. A key path
// "Software\<Organisation>\<Application>\<sub-keys>" names the store of (organisation,
// application) in the root's scope (the current user's under XDG_CONFIG_HOME, the machine's
// under XDG_CONFIG_DIRS); the sub-keys are groups in it. The current user's
// "Software\Velmora\nxQuarnel" store is userSettings() (data/Globals.h), so the master folder
// and every other per-user value share one store.
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

namespace quarnel {

enum class RegistryRoot { CurrentUser, LocalMachine };

class RegistryKey {
 public:
  // Backslashes or slashes separate the parts; leading and trailing separators are ignored.
  RegistryKey(RegistryRoot root, const QString& keyPath);
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // False when the path does not name an organisation and an application below "Software".
  bool valid() const { return settings_ != nullptr; }
  // True when the key holds a value or a sub-key.
  bool exists() const;
  QVariant value(const QString& name, const QVariant& defaultValue = {}) const;
  bool contains(const QString& name) const;
  // Returns false when the store could not be written (a machine key without the rights).
  bool setValue(const QString& name, const QVariant& value);

 private:
  QString fullKey(const QString& name) const;
  QSettings* settings_ = nullptr;
  std::unique_ptr<QSettings> owned_;
  QString group_;
};

// Tests: every store becomes an ini file below the folder ("user/<Org>/<App>.ini",
// "machine/<Org>/<App>.ini"), the user's nxQuarnel store included (it is installed with
// setUserSettingsForTesting). An empty folder restores the real stores.
void setRegistryFolderForTesting(const QString& folder);

}  // namespace quarnel
