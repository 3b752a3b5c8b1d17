/*
 * Copies or moves the plain files of one folder into another and reports the first failure in an
 * error box. CopyFolderFiles trims both paths, checks the source, creates the destination, then
 * takes each file in name order. freeFileName gives every file a name that is free in the
 * destination. A BusyCursor lives for the whole call, so the wait cursor is restored on every
 * return path, failures included.
 */
#include "app/FolderCopy.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "platform/Prompt.h"

namespace quarnel {

namespace {

// The hourglass while the files are copied, also when the copy fails.
class BusyCursor {
 public:
  // qobject_cast gives null when the application object is not a QGuiApplication, for example in a
  // process without a GUI, so the cursor is only changed where one exists.
  BusyCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~BusyCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool shown_;
};

// It returns false so that callers can write return fail(...).
bool fail(const QString& reason) {
  prompts().error(QStringLiteral("QNDD -- Error copying files: ") + reason);
  return false;
}

}  // namespace

// For example, if "report.csv" exists the result is "report - Copy.csv", and if that exists too it
// is "report - Copy (2).csv". completeBaseName keeps everything before the last dot, so "a.b.txt"
// gives the base "a.b". The loop ends only when a free name is found.
QString freeFileName(const QString& folder, const QString& fileName) {
  const QDir dir(folder);
  if (!QFileInfo::exists(dir.filePath(fileName))) return fileName;
  const QFileInfo info(fileName);
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  for (int n = 1;; ++n) {
    const QString candidate = base + QStringLiteral(" - Copy") +
                              (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + suffix;
    if (!QFileInfo::exists(dir.filePath(candidate))) return candidate;
  }
}

bool CopyFolderFiles(const QString& sourceFolder, const QString& destinationFolder, int mode) {
  const QString source = sourceFolder.trimmed();
  const QString destination = destinationFolder.trimmed();
  BusyCursor busy;
  const QDir from(source);
  if (source.isEmpty() || !from.exists())
    return fail(QStringLiteral("The folder \"%1\" does not exist.").arg(source));
  // mkpath also succeeds when the folder already exists.
  if (destination.isEmpty() || !QDir().mkpath(destination))
    return fail(QStringLiteral("The folder \"%1\" cannot be created.").arg(destination));
  const QDir to(destination);
  // Moving files into their own folder leaves them where they are.
  if (mode == MoveFiles && from.canonicalPath() == to.canonicalPath()) return true;

  // Listed before the first copy, so copies made into the source folder itself are not
  // copied again.
  const QStringList files = from.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& name : files) {
    // The free name is worked out again for each file, so files placed earlier in this loop are
    // taken into account.
    const QString target = to.filePath(freeFileName(destination, name));
    QFile file(from.filePath(name));
    const bool done = mode == MoveFiles ? file.rename(target) : file.copy(target);
    if (!done)
      return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()),
                                               file.errorString()));
  }
  return true;
}

}  // namespace quarnel
