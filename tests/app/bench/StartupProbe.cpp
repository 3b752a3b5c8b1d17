// One start of the program as its main() starts it (or, built with QUARNEL_BARE_WINDOW, of a
// bare Qt main window; with the argument "text", one with a menu bar of one menu and a label)
// that says when its main window has been painted for the first time:
// one line on standard output, "painted <processor ns> <processor ns since main()> <wall ns
// since main()>", the first being the whole process's processor time since it was started
// (library loading included). Then the window is closed as a user closes it and the program
// ends its own way. Run by bench_startup.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <cstdint>
#include <cstdio>

#ifndef QUARNEL_BARE_WINDOW
#include "app/Program.h"
#endif

namespace {

std::int64_t nanoseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t mainWall = 0;
std::int64_t mainCpu = 0;

// Waits for the first paint of a main window; once that paint is done (the events queued
// behind it run after the window is on screen), reports and closes the window.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (done_ || event->type() != QEvent::Paint || !object->isWidgetType()) return false;
    auto* window = qobject_cast<QMainWindow*>(static_cast<QWidget*>(object)->window());
    if (!window) return false;
    done_ = true;
    QTimer::singleShot(0, window, [window] {
      const std::int64_t cpu = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
      std::printf("painted %lld %lld %lld\n", static_cast<long long>(cpu),
                  static_cast<long long>(cpu - mainCpu),
                  static_cast<long long>(nanoseconds(CLOCK_MONOTONIC) - mainWall));
      std::fflush(stdout);
      window->close();
      QCoreApplication::quit();
    });
    return false;
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  mainWall = nanoseconds(CLOCK_MONOTONIC);
  mainCpu = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
  QApplication app(argc, argv);
  FirstPaint firstPaint;
  app.installEventFilter(&firstPaint);
#ifdef QUARNEL_BARE_WINDOW
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.resize(640, 360);
  if (argc > 1 && qstrcmp(argv[1], "text") == 0) {
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
    window.setCentralWidget(new QLabel(QStringLiteral("Quarnel"), &window));
  }
  window.show();
  return app.exec();
#else
  QApplication::setOrganizationName(QStringLiteral("Velmora"));
  QApplication::setApplicationName(QStringLiteral("nxQuarnel"));
  return quarnel::runQuarnel(app);
#endif
}
