#pragma once
// A folder of a run's own below a shared folder (the files an exchange extracts, a tool's logs),
// removed with all it holds when the run ends. A run that is killed cannot remove it, so the
// next run of the same kind does: beside each folder lies a lock file that its run holds while
// it lives (QLockFile, which knows a lock whose process has ended), and a folder whose lock no
// running process holds is stale. A folder without a lock (left by a build before the locks)
// counts as stale once it has not changed for an hour, so a run of such a build is left alone.
#include <QLockFile>
#include <QString>
#include <memory>

namespace quarnel {

class WorkFolder {
 public:
  // Removes the stale folders of the prefix below parent, then makes a new folder there named
  // prefix + "-" + six letters and digits. The parent is made when missing.
  WorkFolder(const QString& parent, const QString& prefix);
  // Removes the folder, then releases its lock.
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // False when no folder could be made; errorString() says why.
  bool isValid() const { return !path_.isEmpty(); }
  const QString& path() const { return path_; }
  const QString& errorString() const { return error_; }

  // Removes the stale folders named prefix + "-" + six letters and digits below parent, and
  // the locks of such names whose folder is gone and whose run has ended.
  static void removeStale(const QString& parent, const QString& prefix);

 private:
  QString path_;
  QString error_;
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace quarnel
