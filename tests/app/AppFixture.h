#pragma once
// Installed program data and a user's documents folder in a temporary folder, with every
// settings store of the start-up pointed below it; every box shown must be expected through
// `prompt`.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "app/AppInstances.h"
#include "app/HelpPages.h"
#include "app/MainForm.h"
#include "app/ModalWindow.h"
#include "app/Placement.h"
#include "app/Registry.h"
#include "data/AppState.h"
#include "data/FormPosition.h"
#include "data/Globals.h"
#include "data/Schema.h"
#include "data/SessionDataMod.h"
#include "platform/Prompt.h"
#include "support/GlobalsScope.h"

namespace quarnel::test {

inline void writeFile(const QString& path, const QByteArray& contents = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(contents);
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    commonAppData = dir.filePath(QStringLiteral("share")) + QLatin1Char('/');
    programData = commonAppData + QStringLiteral("Quillmere/Quarnel/");
    documents = dir.filePath(QStringLiteral("Documents")) + QLatin1Char('/');
    for (const char* sub : {"SQL", "RBReports", "QNHelp"})
      QDir().mkpath(programData + QLatin1String(sub));
    writeFile(programData + QStringLiteral("QNHelp/index.html"), "<html></html>");
    // The start-up tips, which the first activation shows modally: recorded, not run.
    writeFile(programData + QStringLiteral("QuarnelTips.txt"), "A tip.\n");
    setModalRunner([this](QDialog& d) {
      modalWindows << d.objectName();
      return static_cast<int>(QDialog::Rejected);
    });
    Schema::builtIn().createDatabase(QStringLiteral("project"),
                                     programData + QStringLiteral("nxTempPlateData/"));
    Schema::builtIn().createDatabase(QStringLiteral("catalogue"),
                                     programData + QStringLiteral("nxDatabaseofDbData/"));
    setRegistryFolderForTesting(dir.filePath(QStringLiteral("registry")));
    setUserAdministratorForTesting(false);
    helpPages().opener = [this](const QUrl& url) {
      opened << url;
      return true;
    };
  }

  void TearDown() override {
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
    setModalRunner({});
    instances() = AppInstances{};
    setSessionDataMod(nullptr);
    CloseFormPositionIni();
    helpPages().opener = nullptr;
    helpPages().setHelpFile({});
    setUserAdministratorForTesting(std::nullopt);
    setRegistryFolderForTesting({});
  }

  StartupEnvironment env() const {
    return {commonAppData, documents, QStringLiteral("/opt/quarnel/bin/quarnel")};
  }
  // A folder below the user's "Quarnel" folder in the documents folder.
  QString userFolder(const QString& sub = {}) const {
    return documents + QStringLiteral("Quarnel/") + sub;
  }
  // A store of the registry folder, as the tests see it.
  QString storeFile(const QString& scope, const QString& app) const {
    return dir.filePath(QStringLiteral("registry/%1/Velmora/%2.ini").arg(scope, app));
  }

  GlobalsScope globals;  // first: the program-wide state is put back last
  QTemporaryDir dir;
  QString commonAppData;
  QString programData;
  QString documents;
  QList<QUrl> opened;
  QStringList modalWindows;  // object names of the windows shown modally
  ScriptedPrompt prompt;
};

}  // namespace quarnel::test
