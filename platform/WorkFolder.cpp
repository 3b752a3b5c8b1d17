#include "platform/WorkFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace quarnel {

namespace {

constexpr int kNameTries = 100;
constexpr qint64 kUnlockedStaleSeconds = 60 * 60;
const QString kLockSuffix = QStringLiteral(".lock");

QString lockPath(const QString& folder) { return folder + kLockSuffix; }

std::unique_ptr<QLockFile> newLock(const QString& folder) {
  auto lock = std::make_unique<QLockFile>(lockPath(folder));
  lock->setStaleLockTime(0);  // a running run's lock never goes stale by age, only by its end
  return lock;
}

QString randomName(const QString& prefix) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString name = prefix + QLatin1Char('-');
  for (int i = 0; i < 6; ++i)
    name += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
  return name;
}

}  // namespace

void WorkFolder::removeStale(const QString& parent, const QString& prefix) {
  const QDir dir(parent);
  if (!dir.exists()) return;
  const QRegularExpression pattern(
      QStringLiteral("^%1-[A-Za-z0-9]{6}(%2)?$")
          .arg(QRegularExpression::escape(prefix), QRegularExpression::escape(kLockSuffix)));
  QSet<QString> folders;
  // Only the names that may be ours are looked at: the temporary folder can be large.
  const QStringList mayBeOurs{prefix + QStringLiteral("-*")};
  for (const QFileInfo& entry :
       dir.entryInfoList(mayBeOurs, QDir::AllEntries | QDir::NoDotAndDotDot)) {
    const QString name = entry.fileName();
    if (!pattern.match(name).hasMatch() || entry.isSymLink()) continue;
    if (!name.endsWith(kLockSuffix)) {
      if (entry.isDir()) folders.insert(entry.filePath());
    } else if (!QFileInfo::exists(dir.filePath(name.chopped(kLockSuffix.size())))) {
      folders.insert(dir.filePath(name.chopped(kLockSuffix.size())));  // a lock left alone
    }
  }
  for (const QString& folder : folders) {
    const bool locked = QFileInfo::exists(lockPath(folder));
    if (!locked) {
      const QDateTime changed = QFileInfo(folder).lastModified();
      if (changed.secsTo(QDateTime::currentDateTime()) < kUnlockedStaleSeconds) continue;
    }
    // Taking the lock succeeds only when its run has ended (or there was none): while it is
    // held here, no other run removes the folder at the same time.
    const auto lock = newLock(folder);
    if (!lock->tryLock(0)) continue;
    QDir(folder).removeRecursively();
    lock->unlock();
  }
}

WorkFolder::WorkFolder(const QString& parent, const QString& prefix) {
  if (!QDir().mkpath(parent)) {
    error_ = QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(parent));
    return;
  }
  removeStale(parent, prefix);
  const QDir dir(parent);
  for (int i = 0; i < kNameTries; ++i) {
    // The lock first: a folder that exists always has its lock, so no other run takes a folder
    // that is still being made for stale.
    const QString folder = dir.filePath(randomName(prefix));
    auto lock = newLock(folder);
    if (!lock->tryLock(0)) continue;
    if (QFileInfo::exists(folder) || !dir.mkdir(QFileInfo(folder).fileName())) {
      lock->unlock();
      continue;
    }
    path_ = folder;
    lock_ = std::move(lock);
    return;
  }
  error_ = QStringLiteral("Cannot make a folder of its own below %1")
               .arg(QDir::toNativeSeparators(parent));
}

WorkFolder::~WorkFolder() {
  if (path_.isEmpty()) return;
  QDir(path_).removeRecursively();
  lock_->unlock();
}

}  // namespace quarnel
