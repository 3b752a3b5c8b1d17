/*
 * Maps registry-style key paths onto QSettings stores. The constructor splits the path and takes
 * the organisation and application that follow a leading Software part. The remaining parts become
 * a group, which fullKey puts in front of every name. For the current user, the store of the
 * program's own organisation and application is the shared userSettings() object, which is
 * borrowed rather than owned. Any other path gets an owned store: native in the root's scope, or
 * an ini file below the test folder once one is set. setValue skips a write when the store already
 * holds the same text, and syncs after each real write.
 */
#include "app/Registry.h"

#include <QStringList>

#include "data/Globals.h"

namespace quarnel {

namespace {

// Function-local static built on first call, so it exists whenever a key is made. An empty folder
// means the real stores are used.
QString& testFolder() {
  static QString folder;
  return folder;
}

// Owns the test replacement of the user store; the global receives only its raw pointer.
std::unique_ptr<QSettings>& testUserSettings() {
  static std::unique_ptr<QSettings> settings;
  return settings;
}

// For example, folder "/tmp/t", CurrentUser, "Org" and "App" give "/tmp/t/user/Org/App.ini".
QString storeFile(RegistryRoot root, const QString& organisation, const QString& application) {
  return testFolder() +
         (root == RegistryRoot::CurrentUser ? QStringLiteral("/user/")
                                            : QStringLiteral("/machine/")) +
         organisation + QLatin1Char('/') + application + QStringLiteral(".ini");
}

// A text, a number or a flag: what the store keeps as text.
bool simpleValue(const QVariant& value) {
  // Only these kinds compare reliably through toString(). Lists, maps and other kinds make holds()
  // report a difference, so they are always written.
  switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return true;
    default: return false;
  }
}

// Whether the store holds the value under the key, compared in text form as the store keeps
// it; any other kind of value counts as different.
bool holds(const QSettings& settings, const QString& key, const QVariant& value) {
  if (!simpleValue(value) || !settings.contains(key)) return false;
  const QVariant stored = settings.value(key);
  // An ini store reads a written bool true back as the text "true". Writing true over it then
  // compares equal and is skipped.
  return simpleValue(stored) && stored.toString() == value.toString();
}

}  // namespace

RegistryKey::RegistryKey(RegistryRoot root, const QString& keyPath) {
  // Either separator; split by hand, as a regular expression costs the start-up its compiling.
  QStringList parts;
  qsizetype start = 0;
  // The loop runs one past the end so the last part is flushed, and the i > start test drops empty
  // parts. So "\Software\Org\App\" gives three parts, and "Software/Org/App/A\B" gives the group
  // "A/B".
  for (qsizetype i = 0; i <= keyPath.size(); ++i) {
    if (i < keyPath.size() && keyPath[i] != u'\\' && keyPath[i] != u'/') continue;
    if (i > start) parts << keyPath.sliced(start, i - start);
    start = i + 1;
  }
  // With fewer than three parts, or a first part other than Software in any letter case, settings_
  // stays null. valid() is then false and every read returns its default.
  if (parts.size() < 3 || parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive))
    return;
  const QString organisation = parts.at(1);
  const QString application = parts.at(2);
  group_ = parts.mid(3).join(QLatin1Char('/'));
  // The program's own user store is borrowed: settings_ points at the shared object and owned_
  // stays empty.
  if (root == RegistryRoot::CurrentUser && organisation == QLatin1String("Velmora") &&
      application == QLatin1String("nxQuarnel")) {
    settings_ = &userSettings();
    return;
  }
  if (!testFolder().isEmpty()) {
    owned_ = std::make_unique<QSettings>(storeFile(root, organisation, application),
                                         QSettings::IniFormat);
  } else {
    owned_ = std::make_unique<QSettings>(
        QSettings::NativeFormat,
        root == RegistryRoot::CurrentUser ? QSettings::UserScope : QSettings::SystemScope,
        organisation, application);
  }
  // settings_ always points at the store in use; owned_ only keeps an owned one alive.
  settings_ = owned_.get();
}

RegistryKey::~RegistryKey() = default;

QString RegistryKey::fullKey(const QString& name) const {
  return group_.isEmpty() ? name : group_ + QLatin1Char('/') + name;
}

bool RegistryKey::exists() const {
  if (!settings_) return false;
  // Without a group, the key is the whole store.
  if (group_.isEmpty()) return !settings_->allKeys().isEmpty();
  // beginGroup and endGroup are paired so the store, possibly the shared one, is back at its root
  // afterwards. Because settings_ is a pointer, this const method can change the group.
  settings_->beginGroup(group_);
  const bool any = !settings_->childKeys().isEmpty() || !settings_->childGroups().isEmpty();
  settings_->endGroup();
  return any;
}

QVariant RegistryKey::value(const QString& name, const QVariant& defaultValue) const {
  return settings_ ? settings_->value(fullKey(name), defaultValue) : defaultValue;
}

bool RegistryKey::contains(const QString& name) const {
  return settings_ && settings_->contains(fullKey(name));
}

bool RegistryKey::setValue(const QString& name, const QVariant& value) {
  if (!settings_) return false;
  const QString key = fullKey(name);
  // Every write rewrites the whole store: a value it holds already is not written again.
  if (settings_->status() == QSettings::NoError && holds(*settings_, key, value)) return true;
  settings_->setValue(key, value);
  // sync pushes the write to storage now, so status() tells whether it could be written.
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

void setRegistryFolderForTesting(const QString& folder) {
  testFolder() = folder;
  // The global pointer is cleared before the object it points at is destroyed.
  if (folder.isEmpty()) {
    setUserSettingsForTesting(nullptr);
    testUserSettings().reset();
    return;
  }
  auto settings = std::make_unique<QSettings>(
      storeFile(RegistryRoot::CurrentUser, QStringLiteral("Velmora"), QStringLiteral("nxQuarnel")),
      QSettings::IniFormat);
  // get() stays valid after the move, because moving a unique_ptr keeps the same object. A
  // previous test store is destroyed only after the new one is installed.
  setUserSettingsForTesting(settings.get());
  testUserSettings() = std::move(settings);
}

}  // namespace quarnel
