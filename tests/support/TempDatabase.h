#pragma once
// A new project database built from the schema in a temporary folder, opened on one handle.
#include <QTemporaryDir>

#include "data/Schema.h"
#include "platform/Database.h"

namespace quarnel::test {

struct TempProjectDatabase {
  QTemporaryDir dir;
  QString folder;
  Database db{QStringLiteral("nxQuarnelData")};

  explicit TempProjectDatabase(const QString& kind = QStringLiteral("project")) {
    folder = dir.path() + QStringLiteral("/db/");
    Schema::builtIn().createDatabase(kind, folder);
    db.setFolder(folder);
    db.open();
  }
};

}  // namespace quarnel::test
