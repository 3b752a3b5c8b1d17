#pragma once
// The program's windows and data modules: the main window made when it starts, every other
// one on its first use (instances()), all destroyed in the reverse order of their making when
// it ends; and the program entry around them.
#include <QElapsedTimer>
#include <QSplashScreen>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/MainForm.h"
#include "platform/Database.h"
#include "platform/Notification.h"

class QApplication;

namespace quarnel {

class Program {
 public:
  Program();
  // Destroys what create() made, in the reverse order.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Creates the main window and runs its creation, and reads the settings other windows and
  // the data layer need before the windows that keep them are made. The other windows and
  // data modules are made on their first use, each as its one instance in instances().
  // Returns false, with nothing left created, when the main window's creation ended the
  // program.
  bool create(const StartupEnvironment& env = StartupEnvironment::fromSystem());
  // Destroys what was made, in the reverse order; nothing is made afterwards.
  void destroy();

  // Class names in the order of creation and of destruction.
  const QStringList& created() const { return created_; }
  const QStringList& destroyed() const { return destroyed_; }

  // Runs before the main window's creation (tests set its hooks here).
  std::function<void(TMainForm&)> beforeMainFormCreate;

 private:
  friend struct AppInstances;
  // Makes the object of an empty slot; null while the slot's object is being made (a use
  // from within its own making) and once the program is shutting down.
  template <class T, class Make>
  T* make(T*& slot, const char* className, Make&& construct);
  // The databases the data modules work on.
  Database& data();
  Database& data2();

  std::vector<std::function<void()>> destroyers_;
  std::vector<const void*> making_;  // slots whose objects are being made
  bool closing_ = false;
  QElapsedTimer started_;
  std::vector<Attachment> attached_;  // windows' listeners to one another
  QStringList created_;
  QStringList destroyed_;
  // The data modules' database handles when the session module could not be created: they
  // are never opened, so every dataset stays closed.
  Database standbyData_{QStringLiteral("nxQuarnelData")};
  Database standbyData2_{QStringLiteral("nxQuarnelData2")};
};

// The splash: a picture 400 by 250, centred on the screen, painted straight onto the window
// at the screen's resolution. No pixmap of it is kept: one would cost the start-up a second
// image of the window's size, filled and then copied.
class SplashScreen : public QSplashScreen {
 public:
  SplashScreen();

 protected:
  void drawContents(QPainter* painter) override;
};

// The program: a second start brings the first one's window to the front and returns 0
// before any start-up work; otherwise the splash, the windows, the message loop and the
// shut-down. Returns the exit code (1 when a missing installed folder ended it).
int runQuarnel(QApplication& app);

}  // namespace quarnel
