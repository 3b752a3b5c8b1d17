#pragma once
// A project database opened through the session module as the program opens it, the data
// modules on it registered as the program's instances, and the exchange folders in a temporary
// folder; every box must be expected through `prompt`, every file dialog answered through
// `chooseFile`.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <deque>
#include <memory>

#include "app/AppInstances.h"
#include "app/ModalWindow.h"
#include "app/Registry.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "data/SessionDataMod.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"

namespace quarnel::test {

// The texts of a list, in order.
inline QStringList listItems(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

class ExchangeWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString root = dir.path() + QLatin1Char('/');
    setRegistryFolderForTesting(root + QStringLiteral("registry"));
    Folders& f = appFolders();
    f.ImportExportDBFolder = root + QStringLiteral("ImportExportDB/");
    f.ExchangeFolder = root + QStringLiteral("ImportExportMM/");
    f.MineModelsFolder = root + QStringLiteral("MineModels/");
    f.TemplateDbFolder = root + QStringLiteral("template/");
    for (const QString& folder : {f.ImportExportDBFolder, f.MineModelsFolder, files()})
      QDir().mkpath(folder);
    Schema::builtIn().createDatabase(QStringLiteral("project"), f.TemplateDbFolder);
    const QString dbFolder = root + QStringLiteral("db/");
    Schema::builtIn().createDatabase(QStringLiteral("project"), dbFolder);

    session = std::make_unique<TSessionDataMod>();
    setSessionDataMod(session.get());
    session->SetCurrentDatabaseFolder(dbFolder);
    session->nxQuarnelData.open();
    project = insertRow(sql(), QStringLiteral("Project"), {{"ProjectName", "Mine Co"}});
    seam =
        insertRow(sql(), QStringLiteral("Seam"), {{"ProjectID", project}, {"SeamName", "Upper"}});
    mine = std::make_unique<TQuarnelDataForm>(session->nxQuarnelData);
    pd = std::make_unique<TProjectDataForm>(session->nxQuarnelData, *mine);
    openDatabaseTables(session->nxQuarnelData, *mine, *pd);
    instances().QuarnelDataForm = mine.get();
    instances().ProjectDataForm = pd.get();
    setFileChooser([this](const FileDialogRequest& request) {
      dialogs.push_back(request);
      if (chosen.empty()) {
        ADD_FAILURE() << "unexpected file dialog " << request.caption.toStdString();
        return QString();
      }
      const QString path = chosen.front();
      chosen.pop_front();
      return path;
    });
  }

  void TearDown() override {
    setFileChooser({});
    setFolderChooser({});
    setRegistryFolderForTesting({});
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(prompt.failures(), QStringList());
  }

  // Windows go first (their destructors unbind), then the modules, then the session.
  void closeAll() {
    closeDatabaseTables(session->nxQuarnelData, *mine, *pd);
    instances() = AppInstances{};
    pd.reset();
    mine.reset();
    setSessionDataMod(nullptr);
    session.reset();
  }
  ~ExchangeWindowsTest() override {
    if (session) closeAll();
  }

  SqlConnection& sql() { return session->nxQuarnelData.connection(); }
  QVariant scalar(const QString& q, const QVariantList& params = {}) {
    return sql().scalar(q, params);
  }
  QString files() const { return dir.path() + QStringLiteral("/files/"); }
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = files() + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  GlobalsScope globals;  // first: folders and program-wide state come back last
  QTemporaryDir dir;
  std::unique_ptr<TSessionDataMod> session;
  std::unique_ptr<TQuarnelDataForm> mine;
  std::unique_ptr<TProjectDataForm> pd;
  ScriptedPrompt prompt;
  std::deque<QString> chosen;  // answers of the file dialogs, in order
  std::vector<FileDialogRequest> dialogs;
  qint64 project = 0, seam = 0;
};

}  // namespace quarnel::test
