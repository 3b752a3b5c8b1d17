#pragma once
// The sample databases the build generates into its program-data folder, beside the tests'
// folder. Tests work on a copy: the generated sample is what gets installed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "data/DatabaseFiles.h"
#include "platform/DatabaseFolder.h"

namespace quarnel::test {

inline QString generatedSampleFolder(const QString& name) {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/Databases/") + name);
}

// Copies the named sample into the folder "db" of `into`; the copy's folder, or empty after a
// failure the test is told of.
inline QString copyOfGeneratedSample(const QString& name, const QTemporaryDir& into) {
  const QString source = generatedSampleFolder(name);
  if (!DatabaseFolder::isDatabase(source)) {
    ADD_FAILURE() << "the build generates " << qPrintable(source) << " (target programdata)";
    return {};
  }
  const QString folder = into.filePath(QStringLiteral("db"));
  const FolderCopyResult copy = copyDatabaseFolder(source, folder);
  if (!copy.ok) {
    ADD_FAILURE() << qPrintable(copy.error);
    return {};
  }
  return folder;
}

}  // namespace quarnel::test
