// The application tests run headless and never see the real user's or machine's settings:
// before the application object exists, the home, configuration, data and runtime folders are
// pointed below one temporary folder, removed when the program ends. The build
// lists the tests by running this program before any test environment applies, which is why
// this happens here. The program's help service is installed as the program installs it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include "app/HelpPages.h"

namespace {

struct TestEnvironment {
  QTemporaryDir root{QDir::tempPath() + QStringLiteral("/quarnel-app-test-XXXXXX")};

  TestEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    const auto folder = [this](const char* name) {
      const QString path = root.filePath(QString::fromLatin1(name));
      QDir().mkpath(path);
      QFile::setPermissions(
          path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      return path.toLocal8Bit();
    };
    qputenv("HOME", folder("home"));
    qputenv("XDG_CONFIG_HOME", folder("config"));
    qputenv("XDG_CONFIG_DIRS", folder("sysconfig"));
    qputenv("XDG_DATA_HOME", folder("data"));
    qputenv("XDG_DATA_DIRS", folder("share"));
    qputenv("XDG_RUNTIME_DIR", folder("runtime"));
    quarnel::setHelpService(&quarnel::helpPages());
  }
};

const TestEnvironment kEnvironment;

}  // namespace
