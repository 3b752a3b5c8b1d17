// Quarnel: valuation of coal deposits.
#include <QApplication>

#include "app/Program.h"

int main(int argc, char** argv) {
  // Window placement needs X11: in a Wayland session the program runs through XWayland,
  // unless a platform was chosen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Velmora"));
  QApplication::setApplicationName(QStringLiteral("nxQuarnel"));
  return quarnel::runQuarnel(app);
}
