#include "data/DatabaseFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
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
const char* const kSideFileEnds[] = {"-wal", "-shm", "-journal"};

fs::path toPath(const QString& s) { return fs::path(s.toStdString()); }
QString errorText(const std::error_code& ec) { return QString::fromStdString(ec.message()); }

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
    if (name == QLatin1String(kBackedUpToMarker) || name == QLatin1String(kRestoreToMarker) ||
        isSideFile(name) || name.endsWith(kCopySuffix))
      continue;
    names << name;
  }
  names.sort();
  return names;
}

FolderCopyResult copyDatabaseFolder(const QString& from, const QString& to,
                                    const std::function<bool(const QStringList&)>& confirmReplace) {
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
  if (!checkpointed(source.file(), &r.error)) return r;

  const fs::path src = toPath(from.trimmed());
  const fs::path dst = toPath(to.trimmed());
  const QStringList files = databaseFolderFiles(from.trimmed());
  std::error_code ec;
  const bool created = !fs::exists(dst, ec);
  if (!created && !fs::is_directory(dst, ec)) {
    r.error = QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(to.trimmed()));
    return r;
  }
  if (created && !fs::create_directories(dst, ec) && ec) {
    r.error = errorText(ec);
    return r;
  }

  std::vector<fs::path> temps;
  auto undo = [&] {
    std::error_code ignored;
    for (const fs::path& t : temps) fs::remove(t, ignored);
    if (created) fs::remove_all(dst, ignored);
  };
  auto fail = [&](const QString& why) {
    undo();
    r.error = why;
    return r;
  };

  QStringList replaced;
  for (const QString& f : files)
    if (fs::exists(dst / f.toStdString(), ec)) replaced << f;
  if (!replaced.isEmpty() && confirmReplace && !confirmReplace(replaced))
    return fail(QStringLiteral("The operation was cancelled by the user."));

  for (const QString& f : files) {
    const fs::path temp = dst / (f + kCopySuffix).toStdString();
    temps.push_back(temp);
    if (!fs::copy_file(src / f.toStdString(), temp, fs::copy_options::overwrite_existing, ec))
      return fail(QStringLiteral("%1: %2").arg(f, errorText(ec)));
  }
  for (size_t i = 0; i < temps.size(); ++i) {
    const QString f = files[static_cast<int>(i)];
    for (const char* end : kSideFileEnds) {
      std::error_code ignored;
      fs::remove(dst / (f + QLatin1String(end)).toStdString(), ignored);
    }
    fs::rename(temps[i], dst / f.toStdString(), ec);
    if (ec) {
      // Files renamed so far are whole copies; only the ones not yet renamed are dropped.
      temps.erase(temps.begin(), temps.begin() + static_cast<std::ptrdiff_t>(i));
      std::error_code ignored;
      for (const fs::path& t : temps) fs::remove(t, ignored);
      r.error = QStringLiteral("%1: %2").arg(f, errorText(ec));
      return r;
    }
  }
  r.ok = true;
  return r;
}

bool writeMarkerFile(const QString& path, const QStringList& lines) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray text;
  for (const QString& l : lines) text += l.toUtf8() + "\r\n";
  if (f.write(text) != text.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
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
