#pragma once
// One running program per user: the first start listens on a local socket; a later start
// finds it, asks it to bring its main window to the front, and ends.
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace quarnel {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The socket is named after the key and the user, in the user's runtime folder
  // (XDG_RUNTIME_DIR).
  explicit SingleInstance(const QString& key = QStringLiteral("Quarnel"),
                          QObject* parent = nullptr);
  ~SingleInstance() override;

  QString serverName() const { return serverName_; }

  // True when another instance runs; it has been asked to come to the front.
  bool activateRunning(int timeoutMs = 1000);
  // Listens for later starts; a socket left by a program that crashed is replaced.
  bool listen();
  // Called for every later start.
  std::function<void()> onActivate;

 private:
  QString serverName_;
  QLocalServer* server_ = nullptr;
};

}  // namespace quarnel
