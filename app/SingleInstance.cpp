#include "app/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace quarnel {

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
  // A full path: the runtime folder is the user's own, so no other user's program answers.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  serverName_ = QDir(folder).filePath(QStringLiteral("%1-%2").arg(key).arg(getuid()));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::activateRunning(int timeoutMs) {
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
