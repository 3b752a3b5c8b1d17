// Quarnel: valuation of coal deposits.
#include <cstdio>

#include "app/Application.h"
#include "app/Program.h"

int main(int argc, char** argv) {
  // Window placement needs X11: in a Wayland session the program runs through XWayland,
  // unless a platform was chosen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
  // Without a display Qt would abort with a plugin error that names no cause.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if ((platform.isEmpty() || platform == "xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fputs(
        "Quarnel needs a graphical display, and none was found (DISPLAY is not set).\n"
        "Start it from a desktop session, or under a virtual display: xvfb-run quarnel\n",
        stderr);
    return 1;
  }
  quarnel::Application app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Velmora"));
  QApplication::setApplicationName(QStringLiteral("nxQuarnel"));
  return quarnel::runQuarnel(app);
}
