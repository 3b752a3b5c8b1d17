// Test entry point: a Qt application object exists for the whole run, and a critical message,
// which the program logs for a failure it cannot pass on, fails the test that caused it.
#include <gtest/gtest.h>
#if defined(QUARNEL_APP_TESTS)
// The windows' tests run under the program's own application object, its backstop included.
#include "app/Application.h"
using TestApp = quarnel::Application;
#elif defined(QT_WIDGETS_LIB)
#include <QApplication>
using TestApp = QApplication;
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
using TestApp = QGuiApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

namespace {

QtMessageHandler previous = nullptr;

void failOnCritical(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg) ADD_FAILURE() << "Critical: " << message.toStdString();
  if (previous) previous(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  // Tests run headless, also when the build lists them outside the test environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  previous = qInstallMessageHandler(failOnCritical);
  TestApp app(argc, argv);
  return RUN_ALL_TESTS();
}
