#include "data/DatabaseFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QSaveFile>
#include <QSysInfo>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/DatabaseFolder.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace fs = std::filesystem;

namespace {

// Suffix of a file being copied; never a name a database folder uses.
const QString kCopySuffix = QStringLiteral(".quarnel-copy");
// In the source folder while a copy runs: the destination folder, so that a copy killed
// part-way can be settled from either end.
const QString kCopyingNote = QStringLiteral("QNDbCopying.QND");
// In the source folder while a copy reads it (QLockFile): copies from one folder run one at a
// time, since they share the note, and only a copy no longer running is settled.
const QString kCopyLock = QStringLiteral("QNDbCopying.lock");
// How long a copy waits for another copy of the same folder to end.
constexpr int kCopyLockWaitMs = 10 * 60 * 1000;
const QString kCancelled = QStringLiteral("The operation was cancelled by the user.");
const char* const kSideFileEnds[] = {"-wal", "-shm", "-journal"};

std::function<void(const QString&)>& copyStepHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}
void step(const QString& what) {
  if (copyStepHook()) copyStepHook()(what);
}

fs::path toPath(const QString& s) { return fs::path(s.toStdString()); }
QString errorText(const std::error_code& ec) { return QString::fromStdString(ec.message()); }

bool isMarkerName(const QString& name) {
  return name == QLatin1String(kBackedUpToMarker) || name == QLatin1String(kRestoreToMarker) ||
         name == kCopyingNote;
}

// The copy lock of a folder, held by a copy at both of its ends: copies that share a folder
// run one at a time, since they share its note and its temporary files, and only the files of
// a copy no longer running are settled. A folder that cannot hold the lock file (read-only, an
// installed sample) cannot hold the note or a copy either, so there is nothing there to share.
class CopyLock {
 public:
  explicit CopyLock(const QString& folder)
      : folder_(folder), lock_(QDir(folder).filePath(kCopyLock)) {
    lock_.setStaleLockTime(0);  // a running copy's lock never goes stale by age
  }
  const QString& folder() const { return folder_; }
  void release() { lock_.unlock(); }

  // Takes the lock unless a copy that is still running holds it.
  bool tryTake() {
    for (;;) {
      if (lock_.tryLock(0) || lock_.error() != QLockFile::LockFailedError) return true;
      if (!takeOverAbandoned()) return false;
    }
  }

  QString holderText() const {
    qint64 pid = 0;
    QString host, app;
    if (!lock_.getLockInfo(&pid, &host, &app))
      return QStringLiteral("Waiting: another copy of this database is starting");
    return QStringLiteral("Waiting: this database is being copied by %1 (process %2%3)")
        .arg(app.isEmpty() ? QStringLiteral("another program") : app)
        .arg(pid)
        .arg(host.isEmpty() || host == QSysInfo::machineHostName() ? QString()
                                                                   : QStringLiteral(" on ") + host);
  }

 private:
  // A holder writes its process id right after creating the file: a file still without one
  // after this long was left by a copy killed in between.
  static constexpr qint64 kUnwrittenMs = 1000;

  // QLockFile takes over a lock whose process is gone from this machine, but not one that
  // names no process (empty, unreadable): that one is removed here, under the same removal
  // lock QLockFile takes, so that one remover at a time judges the file it removes.
  bool takeOverAbandoned() {
    const QString path = lock_.fileName();
    const auto abandoned = [&path] {
      qint64 pid = 0;
      QString host, app;
      if (QLockFile(path).getLockInfo(&pid, &host, &app)) return false;
      const QFileInfo info(path);
      return info.exists() &&
             std::abs(info.lastModified().msecsTo(QDateTime::currentDateTime())) >= kUnwrittenMs;
    };
    if (!abandoned()) return false;
    QLockFile removal(path + QStringLiteral(".rmlock"));
    return removal.tryLock(0) && abandoned() && QFile::remove(path);
  }

  QString folder_;
  QLockFile lock_;
};

enum class Taking { Taken, Busy, Cancelled };

// Takes the locks of a copy's two ends, waiting at most waitMs for a copy that holds either.
// They are taken in the order of their folders' paths, so that two copies between the same
// folders, either way, never each hold one end and wait for the other. Busy names the lock
// still held by another copy; Cancelled comes when whileWaiting, asked between looks with the
// reason, says to stop. After a wait, whileWaiting is told its end with an empty text. A lock
// taken stays taken when another is not: the caller's locks go with it.
Taking takeBoth(CopyLock& a, CopyLock& b, int waitMs,
                const std::function<bool(const QString&)>& whileWaiting, const CopyLock** busy) {
  constexpr int kLookEveryMs = 50;
  CopyLock* order[] = {&a, &b};
  if (DatabaseFolder::canonical(b.folder()) < DatabaseFolder::canonical(a.folder()))
    std::swap(order[0], order[1]);
  QElapsedTimer waited;
  waited.start();
  bool told = false;
  const auto end = [&](Taking outcome) {
    if (told) whileWaiting({});
    return outcome;
  };
  for (CopyLock* lock : order) {
    while (!lock->tryTake()) {
      *busy = lock;
      if (waited.elapsed() >= waitMs) return end(Taking::Busy);
      if (whileWaiting) {
        told = true;
        if (!whileWaiting(lock->holderText())) return end(Taking::Cancelled);
      }
      QThread::msleep(kLookEveryMs);
    }
  }
  return end(Taking::Taken);
}

// Writes a file's data through to the disk; a folder's entries (creations, renames) likewise.
bool syncToDisk(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
void syncFolder(const fs::path& folder) {
  // Not every file system syncs folders; the files themselves are synced already.
  syncToDisk(folder);
}

bool writeSynced(const fs::path& path, const QByteArray& data) {
  QFile f(QString::fromStdString(path.string()));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool written = f.write(data) == data.size() && f.flush();
  f.close();
  return written && syncToDisk(path);
}

QByteArray markerText(const QStringList& lines) {
  QByteArray text;
  for (const QString& l : lines) text += l.toUtf8() + "\r\n";
  return text;
}

// Settles one destination of a copy killed part-way: files still under their temporary names
// mean the kill came before they were put in place, so every temporary file goes; markers
// alone mean it came after, so they are put in place.
void settleCopies(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> files, markers;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const QString name = QString::fromStdString(it->path().filename().string());
    if (!name.endsWith(kCopySuffix)) continue;
    (isMarkerName(name.chopped(kCopySuffix.size())) ? markers : files).push_back(it->path());
  }
  std::error_code ignored;
  if (!files.empty()) {
    for (const auto& group : {files, markers})
      for (const fs::path& p : group) fs::remove(p, ignored);
  } else {
    for (const fs::path& p : markers) {
      fs::path target = p;
      target.replace_extension();  // drops ".quarnel-copy"
      fs::rename(p, target, ignored);
    }
  }
  if (!files.empty() || !markers.empty()) syncFolder(folder);
}

bool isSideFile(const QString& name) {
  for (const char* end : kSideFileEnds)
    if (name.endsWith(QLatin1String(end))) return true;
  return false;
}

// A database file whose write-ahead log is still there is not whole on its own: fold the log
// into the file. Fails when some other connection keeps the log alive.
bool checkpointed(const QString& databaseFile, QString* error) {
  const QString wal = databaseFile + QStringLiteral("-wal");
  if (!QFileInfo::exists(wal)) return true;
  try {
    SqlConnection conn(databaseFile, SqlConnection::Mode::ReadWrite);
    conn.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  } catch (const std::exception& e) {
    *error = QString::fromUtf8(e.what());
    return false;
  }
  if (QFileInfo(wal).size() > 0) {
    *error = QStringLiteral("The database in %1 is still in use.")
                 .arg(QDir::toNativeSeparators(QFileInfo(databaseFile).path()));
    return false;
  }
  return true;
}

}  // namespace

QString databasePathProblem(const QString& folder) {
  const QString f = folder.trimmed();
  if (f.isEmpty()) return QStringLiteral("No database folder is given.\rPlease select a folder.");
  if (!QDir::isAbsolutePath(f))
    return QStringLiteral("\"%1\" is not a full folder path.\rPlease select a folder.").arg(f);
  if (normalFolderPath(f).size() > kDbPathMaxLength)
    return QStringLiteral(
               "The folder path is longer than %1 characters:\r%2\r"
               "Please select a folder with a shorter path.")
        .arg(kDbPathMaxLength)
        .arg(f);
  return {};
}

QString normalFolderPath(const QString& folder) {
  return QDir::cleanPath(QDir(folder.trimmed()).absolutePath());
}

bool sameFolder(const QString& a, const QString& b, Qt::CaseSensitivity cs) {
  if (a.trimmed().isEmpty() || b.trimmed().isEmpty()) return false;
  return DatabaseFolder::canonical(a.trimmed())
             .compare(DatabaseFolder::canonical(b.trimmed()), cs) == 0;
}

QStringList databaseFolderFiles(const QString& folder) {
  QStringList names;
  std::error_code ec;
  for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (!fs::is_regular_file(it->symlink_status(sec)) || sec) continue;
    const QString name = QString::fromStdString(it->path().filename().string());
    if (isMarkerName(name) || isSideFile(name) || name.endsWith(kCopySuffix) ||
        name.startsWith(kCopyLock))  // the lock, and QLockFile's removal lock beside it
      continue;
    names << name;
  }
  names.sort();
  return names;
}

void setCopyStepHookForTesting(std::function<void(const QString&)> hook) {
  copyStepHook() = std::move(hook);
}

namespace {

// Settles what killed copies left in a folder whose copy lock this copy holds (held: the
// folders whose locks it holds). Temporary files in the folder are a killed copy's into it,
// since a running one would hold the lock; the destination its note names is settled only
// under that destination's lock: a copy running from or into it now settled it as it began.
void settleInterruptedCopies(const QString& f, const QStringList& held) {
  const QString note = QDir(f).filePath(kCopyingNote);
  const QStringList lines = readMarkerFile(note);
  if (!lines.isEmpty() && QDir::isAbsolutePath(lines[0]) && QFileInfo(lines[0]).isDir()) {
    const QString destination = lines[0];
    const bool holding = std::any_of(held.begin(), held.end(),
                                     [&](const QString& h) { return sameFolder(h, destination); });
    CopyLock lock(destination);
    if (holding || lock.tryTake()) settleCopies(toPath(destination));
  }
  settleCopies(toPath(f));
  QFile::remove(note);
}

// Whether a copy left anything in the folder to settle: its note, or files under their
// temporary names. A folder that cannot be listed counts as one that might.
bool leftByACopy(const QString& f) {
  std::error_code ec;
  for (fs::directory_iterator it(toPath(f), ec), end; !ec && it != end; it.increment(ec)) {
    const QString name = QString::fromStdString(it->path().filename().string());
    if (name == kCopyingNote || name.endsWith(kCopySuffix)) return true;
  }
  return static_cast<bool>(ec);
}

}  // namespace

void recoverInterruptedCopies(const QString& folder) {
  const QString f = folder.trimmed();
  if (f.isEmpty() || !QFileInfo(f).isDir()) return;
  // Where no copy left anything, the lock is not taken: every opening passes here, and taking it
  // writes and removes a file. A copy that starts meanwhile settles its own files.
  if (!leftByACopy(f)) return;
  // A copy from or into this folder that is running now settles its own files.
  CopyLock lock(f);
  if (lock.tryTake()) settleInterruptedCopies(f, {f});
}

FolderCopyResult copyDatabaseFolder(const QString& from, const QString& to,
                                    const FolderCopyOptions& options) {
  FolderCopyResult r;
  for (const QString& f : {from, to}) {
    r.error = databasePathProblem(f);
    if (!r.error.isEmpty()) return r;
  }
  const DatabaseFolder source(from.trimmed());
  if (!source.isDatabase()) {
    r.error = QStringLiteral("%1 holds no Quarnel database.")
                  .arg(QDir::toNativeSeparators(from.trimmed()));
    return r;
  }
  if (sameFolder(from, to)) {
    r.error = QStringLiteral("A folder cannot be copied into itself.");
    return r;
  }
  const fs::path src = toPath(from.trimmed());
  const fs::path dst = toPath(to.trimmed());
  std::error_code ec;
  if (fs::exists(dst, ec) && !fs::is_directory(dst, ec)) {
    r.error = QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(to.trimmed()));
    return r;
  }
  // The destination holds its lock, so it is made first; made here, it goes again on failure.
  const bool created = !fs::exists(dst, ec) && fs::create_directories(dst, ec);
  if (!fs::is_directory(dst, ec)) {
    r.error =
        ec ? errorText(ec)
           : QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(to.trimmed()));
    return r;
  }

  CopyLock sourceLock(from.trimmed());
  CopyLock destinationLock(to.trimmed());
  const CopyLock* busy = nullptr;
  const Taking taken =
      takeBoth(sourceLock, destinationLock, kCopyLockWaitMs, options.whileWaiting, &busy);
  // A destination this copy made goes again on failure: what it holds, then, once its lock is
  // let go, the folder itself while it is empty (another copy may have taken it meanwhile).
  auto removeCreated = [&] {
    if (!created) return;
    std::error_code ignored;
    std::vector<fs::path> made;
    for (fs::directory_iterator it(dst, ignored), end; !ignored && it != end; it.increment(ignored))
      if (!QString::fromStdString(it->path().filename().string()).startsWith(kCopyLock))
        made.push_back(it->path());
    for (const fs::path& p : made) fs::remove_all(p, ignored);
    destinationLock.release();
    fs::remove(dst, ignored);
  };
  if (taken != Taking::Taken) {
    removeCreated();
    r.error = taken == Taking::Cancelled
                  ? kCancelled
                  : QStringLiteral(
                        "The database in %1 is being copied by another program.\r"
                        "Please try again later.")
                        .arg(QDir::toNativeSeparators(busy->folder()));
    return r;
  }
  const QStringList held = {from.trimmed(), to.trimmed()};
  settleInterruptedCopies(from.trimmed(), held);
  settleInterruptedCopies(to.trimmed(), held);

  auto failBeforeCopying = [&](const QString& why) {
    removeCreated();
    r.error = why;
    return r;
  };
  QString notWhole;
  if (!checkpointed(source.file(), &notWhole)) return failBeforeCopying(notWhole);
  // A copy that held the destination may have removed it with its own failure.
  if (!fs::is_directory(dst, ec))
    return failBeforeCopying(
        QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(to.trimmed())));
  const QStringList files = databaseFolderFiles(from.trimmed());

  const fs::path note = src / kCopyingNote.toStdString();
  std::vector<fs::path> temps;
  auto undo = [&] {
    std::error_code ignored;
    for (const fs::path& t : temps) fs::remove(t, ignored);
    fs::remove(note, ignored);
    removeCreated();
  };
  auto fail = [&](const QString& why) {
    undo();
    r.error = why;
    return r;
  };

  QStringList replaced;
  for (const QString& f : files)
    if (fs::exists(dst / f.toStdString(), ec)) replaced << f;
  if (!replaced.isEmpty() && options.confirmReplace && !options.confirmReplace(replaced))
    return fail(kCancelled);

  // The note may not be writable (an installed template): the copy goes on without it.
  writeSynced(note, markerText({QDir::cleanPath(to.trimmed())}));
  step(QStringLiteral("noted"));
  for (const QString& f : files) {
    const fs::path temp = dst / (f + kCopySuffix).toStdString();
    temps.push_back(temp);
    if (!fs::copy_file(src / f.toStdString(), temp, fs::copy_options::overwrite_existing, ec))
      return fail(QStringLiteral("%1: %2").arg(f, errorText(ec)));
    step(QStringLiteral("copied ") + f);
    if (!syncToDisk(temp))
      return fail(QStringLiteral("%1: the copy could not be written to the disk").arg(f));
    step(QStringLiteral("synced ") + f);
  }
  if (options.verify) {
    const int i = static_cast<int>(files.indexOf(DatabaseFolder::kFileName));
    const QString problem =
        i < 0 ? QString() : options.verify(QString::fromStdString(temps[size_t(i)].string()));
    if (!problem.isEmpty()) return fail(problem);
  }
  const size_t fileCount = temps.size();
  for (const auto& [name, lines] : options.markers) {
    const fs::path temp = dst / (name + kCopySuffix).toStdString();
    temps.push_back(temp);
    if (!writeSynced(temp, markerText(lines)))
      return fail(QStringLiteral("%1: the marker could not be written").arg(name));
    step(QStringLiteral("marked ") + name);
  }
  syncFolder(dst);

  // From here every file is whole on the disk: each rename puts one whole file in place.
  for (size_t i = 0; i < temps.size(); ++i) {
    const fs::path target = fs::path(temps[i]).replace_extension();
    if (i < fileCount) {
      for (const char* end : kSideFileEnds) {
        std::error_code ignored;
        fs::remove(target.string() + end, ignored);
      }
    }
    fs::rename(temps[i], target, ec);
    if (ec) {
      // Files renamed so far are whole copies; only the ones not yet renamed are dropped.
      std::error_code ignored;
      for (size_t j = i; j < temps.size(); ++j) fs::remove(temps[j], ignored);
      fs::remove(note, ignored);
      r.error = QStringLiteral("%1: %2").arg(QString::fromStdString(target.filename().string()),
                                             errorText(ec));
      return r;
    }
    step(QStringLiteral("renamed ") + QString::fromStdString(target.filename().string()));
  }
  syncFolder(dst);
  step(QStringLiteral("placed"));
  fs::remove(note, ec);
  r.ok = true;
  return r;
}

QString databaseFileProblem(const QString& file) {
  if (const QString damage = DatabaseFolder::quickCheck(file, true); !damage.isEmpty())
    return damage;
  if (databaseFileVersion(file) < 0)
    return QStringLiteral("it holds no database version (table QuarnelDBVersion)");
  return {};
}

int databaseFileVersion(const QString& file, bool settled) {
  try {
    SqlConnection conn(DatabaseFolder::readOnlyName(file, settled), SqlConnection::Mode::ReadOnly);
    const QVariant v =
        conn.scalar(QStringLiteral("SELECT DataBaseVersion FROM QuarnelDBVersion LIMIT 1"));
    bool ok = false;
    const int version = v.toInt(&ok);
    return ok && !v.isNull() ? version : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

bool writeMarkerFile(const QString& path, const QStringList& lines) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray text = markerText(lines);
  if (f.write(text) != text.size()) {
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) return false;
  syncFolder(toPath(QFileInfo(path).absolutePath()));
  return true;
}

QStringList readMarkerFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QString markerPath(const QString& folder, const char* marker) {
  return QDir(folder.trimmed()).filePath(QLatin1String(marker));
}

QString markerDateTime(const QDateTime& when) {
  const QLocale locale = QLocale::system();
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(when.time(), QStringLiteral("HH:mm:ss"));
}

QString backupStatusText(const QString& databaseFolder) {
  const QString path = markerPath(databaseFolder, kBackedUpToMarker);
  if (databaseFolder.trimmed().isEmpty() || !QFileInfo(path).isFile())
    return QStringLiteral("No back-ups");
  const QStringList lines = readMarkerFile(path);
  // The program always writes two lines; a shorter marker still tells that a back-up exists.
  if (lines.size() < 2) return QStringLiteral("Last Back-up: unknown");
  return lines[1].trimmed();
}

}  // namespace quarnel
