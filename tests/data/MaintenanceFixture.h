#pragma once
// Shared set-up of the database upkeep tests: a template, a catalogue and the user's folders
// in a temporary tree, the session module and the catalogue window's logic on them, and a
// script of the message boxes each test expects.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "data/AppState.h"
#include "data/DatabaseMaintenance.h"
#include "data/Globals.h"
#include "data/Schema.h"
#include "data/SessionDataMod.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"
#include "support/Rows.h"

namespace quarnel::test {

// A template, a catalogue and the user's folders in a temporary tree, set into appFolders(),
// with a script of the expected message boxes and the session module on them. Shared by the
// upkeep logic's tests and the catalogue window's.
class UpkeepTest : public ::testing::Test {
 protected:
  void setUpTree() {
    root = QDir(dir.path()).canonicalPath();
    Folders& f = appFolders();
    f.TemplateDbFolder = root + "/programdata/nxTempPlateData/";
    f.SampleDb1Folder = root + "/programdata/Databases/DodaruziRI/";
    f.SampleDb2Folder = root + "/programdata/Databases/RevivAR/";
    f.UserCatalogFolder = root + "/user/nxDatabaseofDbData/";
    f.ExchangeFolder = root + "/user/ImportExportMM/";
    f.BackupsFolder = root + "/master/DataBaseBackups/";
    f.DatabasesFolder = root + "/master/Databases/";
    Schema::builtIn().createDatabase("project", f.TemplateDbFolder);
    Schema::builtIn().createDatabase("catalogue", f.UserCatalogFolder);
    // The user's settings (the files found sound) in the tree, not in the real user's.
    settings = std::make_unique<QSettings>(root + "/user/settings.ini", QSettings::IniFormat);
    setUserSettingsForTesting(settings.get());
    prompt = std::make_unique<ScriptedPrompt>();
    session = std::make_unique<TSessionDataMod>();
  }

  // Closes the session and checks the box script (`globals` puts the program-wide state back);
  // what works on the session must be gone by then.
  void tearDownTree() {
    session.reset();
    const QStringList failures = prompt->failures();
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
    prompt.reset();
    setUserSettingsForTesting(nullptr);
    settings.reset();
  }

  // A new project database below the databases folder; its folder without a trailing "/".
  QString newDatabase(const QString& name) {
    const QString folder = root + "/master/Databases/" + name;
    Schema::builtIn().createDatabase("project", folder);
    return folder;
  }

  // Adds a catalogue row and makes it the selected one.
  void addCatalogueRow(const QString& name, const QString& path) {
    Table& t = session->nxDatabaseOfDBTable;
    t.append();
    t["DbName"].setAsString(name);
    t["DbPath"].setAsString(path);
    t.post();
  }

  int catalogueCount() const { return session->nxDatabaseOfDBTable.recordCount(); }

  static QString file(const QString& folder) { return folder + "/Quarnel.sqlite"; }
  static QStringList rows(const QString& folder, const QString& sql) {
    return test::rows(folder, sql);
  }

  GlobalsScope globals;  // first: the program-wide state is put back last
  QTemporaryDir dir;
  QString root;
  std::unique_ptr<QSettings> settings;
  std::unique_ptr<ScriptedPrompt> prompt;
  std::unique_ptr<TSessionDataMod> session;
};

class MaintenanceTest : public UpkeepTest {
 protected:
  void SetUp() override {
    setUpTree();
    catalogue = std::make_unique<DatabaseCatalogue>(*session);
    catalogue->Activate();
  }

  void TearDown() override {
    catalogue.reset();
    tearDownTree();
  }

  static QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Every table's definition and rows: what a database holds, whatever its file's header says
  // (opening a database switches its file to write-ahead logging).
  static QString content(const QString& folder) {
    QStringList out;
    for (const QString& t :
         rows(folder, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
      out << rows(folder, "SELECT sql FROM sqlite_master WHERE name = '" + t + "'");
      out << rows(folder, "SELECT * FROM " + quoteIdent(t) + " ORDER BY rowid");
    }
    return out.join('\n');
  }

  // The database's text dump by the sqlite3 shell; empty when the shell is not installed.
  static QString dump(const QString& folder) {
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty()) return {};
    QProcess p;
    p.start(shell, {file(folder), ".dump"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  std::unique_ptr<DatabaseCatalogue> catalogue;
};

}  // namespace quarnel::test
