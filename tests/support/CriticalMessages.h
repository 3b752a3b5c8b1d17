#pragma once
// The critical messages logged while it lives, kept rather than failing the test (every test
// program fails a test on a critical message): for a test that provokes one on purpose.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quarnel::test {

class CriticalMessages {
 public:
  CriticalMessages() : previous_(qInstallMessageHandler(&CriticalMessages::handle)) {
    current_ = this;
  }
  ~CriticalMessages() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  CriticalMessages(const CriticalMessages&) = delete;
  CriticalMessages& operator=(const CriticalMessages&) = delete;
  QStringList messages;

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg && current_)
      current_->messages << message;
    else if (current_ && current_->previous_)
      current_->previous_(type, context, message);
  }
  static inline CriticalMessages* current_ = nullptr;
  QtMessageHandler previous_;
};

}  // namespace quarnel::test
