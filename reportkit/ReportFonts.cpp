#include "reportkit/ReportFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <optional>

namespace quarnel::reportfonts {

QString builtInFamily() { return QStringLiteral("Liberation Sans"); }

bool load() {
  // Faces registered once per run; before the application object exists there is no font
  // database yet, and the next call tries again.
  static std::optional<bool> loaded;
  if (loaded) return *loaded;
  if (!QGuiApplication::instance()) return false;
  bool all = true;
  for (const char* face : {"Regular", "Bold", "Italic", "BoldItalic"}) {
    const QString file =
        QStringLiteral(":/reportfonts/LiberationSans-%1.ttf").arg(QLatin1String(face));
    if (QFontDatabase::addApplicationFont(file) < 0) all = false;
  }
  loaded = all;
  return all;
}

QString family(const QString& requested) {
  if (requested.trimmed().compare(QLatin1String("Arial"), Qt::CaseInsensitive) != 0)
    return requested;
  load();
  return builtInFamily();
}

}  // namespace quarnel::reportfonts
