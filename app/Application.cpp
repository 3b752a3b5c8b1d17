#include "app/Application.h"

#include <QEvent>
#include <QMetaEnum>
#include <exception>

#include "platform/Errors.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

// Whether a box of the backstop is on show: an error repeated from within its own loop (a
// paint that throws each time the box uncovers the window) is logged, not shown again.
int showing = 0;

void reportUncaught(const char* receiverClass, QEvent::Type type, const QString& what) {
  const char* event = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
  qCritical("An exception left the handler of a %s event (%d) of a %s: %s", event ? event : "user",
            int(type), receiverClass, qUtf8Printable(what));
  if (showing > 0) return;
  ++showing;
  try {
    prompts().error(QStringLiteral("The command was stopped by an unexpected error:\r") + what);
  } catch (const std::exception& e) {
    qCritical("The error could not be shown: %s", e.what());
  }
  --showing;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  // Taken first: the handler may have deleted either by the time its exception arrives here.
  const char* receiverClass = receiver ? receiver->metaObject()->className() : "(none)";
  const QEvent::Type type = event ? event->type() : QEvent::None;
  try {
    return QApplication::notify(receiver, event);
  } catch (const DatasetError& e) {
    reportUncaught(receiverClass, type, e.message());
  } catch (const std::exception& e) {
    reportUncaught(receiverClass, type, QString::fromUtf8(e.what()));
  } catch (...) {
    reportUncaught(receiverClass, type, QStringLiteral("an error of unknown kind"));
  }
  return false;
}

}  // namespace quarnel
