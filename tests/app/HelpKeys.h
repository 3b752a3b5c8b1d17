#pragma once
// The help a window's keys and commands ask for, recorded instead of shown: a help page of the
// test's own in a temporary folder, the run's help service pointed at it while the scope lives.
#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/HelpPages.h"

namespace quarnel::test {

class HelpKeys {
 public:
  HelpKeys() {
    QFile page(dir_.filePath(QStringLiteral("index.html")));
    if (page.open(QIODevice::WriteOnly)) page.write("<html></html>");
    savedFile_ = helpPages().helpFile();
    helpPages().setHelpFile(dir_.filePath(QStringLiteral("Quarnel.CHM")));
    helpPages().opener = [this](const QUrl&) { return ++opened_, true; };
  }
  ~HelpKeys() {
    helpPages().opener = nullptr;
    helpPages().setHelpFile(savedFile_);
  }
  HelpKeys(const HelpKeys&) = delete;
  HelpKeys& operator=(const HelpKeys&) = delete;

  // The help context that `ask` shows; none when it shows nothing.
  std::optional<int> asked(const std::function<void()>& ask) {
    const int before = opened_;
    ask();
    if (opened_ == before) return std::nullopt;
    return helpPages().lastNumber();
  }
  // The help context F1 shows in the window, shown and active.
  std::optional<int> f1(QWidget& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) return std::nullopt;
    return asked([&window] { QTest::keyClick(&window, Qt::Key_F1); });
  }
  // The help context of "Help on Topic".
  std::optional<int> topic(QAction* helpOnTopic) {
    return asked([helpOnTopic] { helpOnTopic->trigger(); });
  }

 private:
  QTemporaryDir dir_;
  QString savedFile_;
  int opened_ = 0;
};

}  // namespace quarnel::test
