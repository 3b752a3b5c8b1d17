// A command whose handler lets an exception out, clicked by the user: the program's application
// object logs it as a programming error, shows it in a box and goes on, the command and the
// window working as before.
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "app/Application.h"
#include "platform/Errors.h"
#include "support/CellEditing.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUARNEL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARNEL_LEAK_CHECKED 1
#endif
#endif
#ifdef QUARNEL_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace quarnel {
namespace {

// An exception that reaches the backstop has unwound Qt's own frames, which are built without
// exception support, so their destructors did not run: what they would have freed (the copy of
// a mouse event, a guarded pointer's count) is lost, a few hundred bytes an error. That is the
// backstop's known cost, which leak checking lets pass while this lives.
class UnwoundQtFrames {
 public:
  UnwoundQtFrames() {
#ifdef QUARNEL_LEAK_CHECKED
    __lsan_disable();
#endif
  }
  ~UnwoundQtFrames() {
#ifdef QUARNEL_LEAK_CHECKED
    __lsan_enable();
#endif
  }
  UnwoundQtFrames(const UnwoundQtFrames&) = delete;
  UnwoundQtFrames& operator=(const UnwoundQtFrames&) = delete;
};

// The critical lines logged while it lives, kept from the tests' handler (which fails on them).
class CriticalLog {
 public:
  CriticalLog() { previous_ = qInstallMessageHandler(&CriticalLog::handle); }
  ~CriticalLog() { qInstallMessageHandler(previous_); }
  CriticalLog(const CriticalLog&) = delete;
  CriticalLog& operator=(const CriticalLog&) = delete;
  static QStringList& lines() {
    static QStringList kept;
    return kept;
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg)
      lines() << text;
    else if (previous_)
      previous_(type, context, text);
  }
  static inline QtMessageHandler previous_ = nullptr;
};

TEST(ApplicationTest, AnExceptionLeavingAClickedCommandIsShownAndTheProgramGoesOn) {
  ASSERT_NE(dynamic_cast<Application*>(QCoreApplication::instance()), nullptr);
  CriticalLog::lines().clear();
  CriticalLog log;
  test::RealMessageBoxes boxes;

  const UnwoundQtFrames unwound;  // before the widgets, whose guarded pointers' counts it lets pass
  QMainWindow window;
  auto* button = new QPushButton(QStringLiteral("Calculate"), &window);
  window.setCentralWidget(button);
  QMenu* tools = window.menuBar()->addMenu(QStringLiteral("Tools"));
  QAction* reset = tools->addAction(QStringLiteral("Reset"));
  int runs = 0;
  QObject::connect(button, &QPushButton::clicked, [&] {
    ++runs;
    throw std::runtime_error("the button's fault");
  });
  QObject::connect(reset, &QAction::triggered, [&] {
    ++runs;
    throw DatabaseError(QStringLiteral("the menu's fault"));
  });
  window.resize(400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const auto clickMenu = [&] {
    QTest::mouseClick(window.menuBar(), Qt::LeftButton, {},
                      window.menuBar()->actionGeometry(tools->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tools));
    QTest::mouseClick(tools, Qt::LeftButton, {}, tools->actionGeometry(reset).center());
  };
  // Each command twice: the second time shows that the first left it working.
  for (int i = 0; i < 2; ++i) {
    QTest::mouseClick(button, Qt::LeftButton);
    clickMenu();
  }
  EXPECT_EQ(runs, 4);
  const QString stopped = QStringLiteral("The command was stopped by an unexpected error:\r");
  const QString buttonFault = stopped + QStringLiteral("the button's fault");
  const QString menuFault = stopped + QStringLiteral("the menu's fault");
  EXPECT_EQ(boxes.shown, QStringList({buttonFault, menuFault, buttonFault, menuFault}));
  ASSERT_EQ(CriticalLog::lines().size(), 4) << CriticalLog::lines().join('\n').toStdString();
  EXPECT_TRUE(CriticalLog::lines()[0].contains(QStringLiteral("QPushButton: the button's fault")))
      << CriticalLog::lines()[0].toStdString();
  EXPECT_TRUE(CriticalLog::lines()[1].contains(QStringLiteral("the menu's fault")));
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace quarnel
