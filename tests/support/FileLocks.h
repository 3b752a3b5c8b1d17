#pragma once
// What another process sees of the locks this one holds on a database file.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>

namespace quarnel::test {

// Whether this process holds a lock on the bytes where every open connection of a database in
// write-ahead log mode keeps its shared lock. Another program's connection that finds them free
// takes itself for the last user and removes the log on closing. Asked from a forked child:
// the locks a process holds itself never show to it.
inline bool holdsSharedLock(const QString& databaseFile) {
  const QByteArray path = QFile::encodeName(databaseFile);
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000 + 2;  // past SQLite's pending and reserved bytes
    lock.l_len = 510;
    const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::_exit(held ? 1 : 0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 1;
}

}  // namespace quarnel::test
