#pragma once
// The program's application object. Its one addition is the backstop for an exception that
// leaves an event handler: a command runs its work through runShowingErrors, and one that
// forgets would otherwise let the exception through Qt's code, which does not support it, and
// end the program without a word. The backstop logs it as a programming error, shows it to the
// user and lets the event loop go on.
#include <QApplication>

namespace quarnel {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quarnel
