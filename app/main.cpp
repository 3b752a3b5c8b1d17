// Quarnel: valuation of coal deposits.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Velmora"));
  QApplication::setApplicationName(QStringLiteral("nxQuarnel"));
  QLabel label(QStringLiteral("Quarnel"));
  label.setWindowTitle(QStringLiteral("Quarnel"));
  label.resize(640, 400);
  label.show();
  return app.exec();
}
