#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace quarnel {

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");

enum class Knock { NoneRunning, Asked, Undecided };

// The usual start finds nobody listening: a plain socket tells that, and asks a listener at
// once, without the local-socket machinery (and its network stack) that would cost every start.
// Undecided where the plain socket cannot say (a long name, a full queue, an unusual error).
Knock knock(const QString& serverName) {
  const QByteArray path = QFile::encodeName(serverName);
  sockaddr_un address{};
  if (path.isEmpty() || path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
    return Knock::Undecided;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Knock::Undecided;
  Knock result = Knock::Undecided;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // The listener comes forward on the connection itself; the line is what it has always read.
    ::send(fd, kActivate.constData(), static_cast<size_t>(kActivate.size()), MSG_NOSIGNAL);
    result = Knock::Asked;
  } else if (errno == ENOENT || errno == ECONNREFUSED) {
    result = Knock::NoneRunning;
  }
  ::close(fd);
  return result;
}

}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
  // A full path: the runtime folder is the user's own, so no other user's program answers.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  serverName_ = QDir(folder).filePath(QStringLiteral("%1-%2").arg(key).arg(getuid()));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::activateRunning(int timeoutMs) {
  switch (knock(serverName_)) {
    case Knock::NoneRunning: return false;
    case Knock::Asked: return true;
    case Knock::Undecided: break;
  }
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kActivate);
  socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

bool SingleInstance::listen() {
  if (!server_) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (onActivate) onActivate();
      }
    });
  }
  if (server_->listen(serverName_)) return true;
  // Nobody answered on the name (activateRunning came first), so the socket is stale.
  QLocalServer::removeServer(serverName_);
  return server_->listen(serverName_);
}

}  // namespace quarnel
