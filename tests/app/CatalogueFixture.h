#pragma once
// The catalogue window on a temporary tree: template, catalogue and the user's folders, the
// session module, the window with the main window's callbacks counted, and scripts for the
// message boxes, folder dialogs and modal dialogs a test expects.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/CatalogueForm.h"
#include "app/DatabaseDialogs.h"
#include "app/ModalWindow.h"
#include "data/AppState.h"
#include "data/Globals.h"
#include "data/Schema.h"
#include "data/SessionDataMod.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel::test {

class CatalogueFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolders = appFolders();
    root = QDir(dir.path()).canonicalPath();
    Folders& f = appFolders();
    f.TemplateDbFolder = root + "/programdata/nxTempPlateData/";
    f.SampleDb1Folder = root + "/programdata/Databases/DodaruziRI/";
    f.SampleDb2Folder = root + "/programdata/Databases/RevivAR/";
    f.UserCatalogFolder = root + "/user/nxDatabaseofDbData/";
    f.ExchangeFolder = root + "/user/ImportExportMM/";
    f.IniFolder = root + "/user/INI/";
    f.BackupsFolder = root + "/master/DataBaseBackups/";
    f.DatabasesFolder = root + "/master/Databases/";
    QDir().mkpath(f.IniFolder);
    Schema::builtIn().createDatabase("project", f.TemplateDbFolder);
    Schema::builtIn().createDatabase("catalogue", f.UserCatalogFolder);
    prompt = std::make_unique<ScriptedPrompt>();
    session = std::make_unique<TSessionDataMod>();

    setFolderChooser([this](const QString&, const QString& start) {
      dialogStarts << start;
      return folders.isEmpty() ? QString() : folders.takeFirst();
    });
    setModalRunner([this](QDialog& d) {
      ++dialogsShown;
      d.show();
      if (auto* b = qobject_cast<TCopyTablesForm*>(&d); b && onBackup) onBackup(*b);
      if (auto* r = qobject_cast<TRecoverTablesForm*>(&d); r && onRestore) onRestore(*r);
      if (auto* s = qobject_cast<TJvSearchFileMainForm*>(&d); s && onSearch) onSearch(*s);
      d.hide();
      return d.result();
    });
    form = std::make_unique<TQuarnelDataBasesForm>(session.get());
    form->openDatabaseTables = [this] {
      ++opens;
      panelWhileOpening = form->panelText(0);
      colourWhileOpening = form->panelColor(0);
      return openSucceeds;
    };
    form->closeDatabaseTables = [this] { ++closes; };
    form->currentOpenStep = [] { return QStringLiteral("AreaT"); };
  }

  void TearDown() override {
    form.reset();
    session.reset();
    const QStringList failures = prompt->failures();
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
    prompt.reset();
    setFolderChooser({});
    setModalRunner({});
    appFolders() = savedFolders;
    appState().hooks.clear();
    appState().useUserSetBackupPath = false;
    appState().useUserSetDbPath = false;
    appState().rememberedBackupFolder.clear();
    DatabaseIsOpen = false;
    CurrentDatabaseName.clear();
  }

  // A project database below the databases folder, as the template makes it; its folder.
  QString newDatabase(const QString& name) {
    const QString folder = root + "/master/Databases/" + name;
    Schema::builtIn().createDatabase("project", folder);
    return folder;
  }

  // Adds a catalogue row, which becomes the selected one.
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
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadOnly);
    SqlStatement st(conn, sql);
    QStringList out;
    while (st.step()) {
      QStringList values;
      for (int c = 0; c < st.columnCount(); ++c) values << st.column(c).toString();
      out << values.join('|');
    }
    return out;
  }

  static void execute(const QString& folder, const QString& sql) {
    SqlConnection conn(file(folder), SqlConnection::Mode::ReadWrite);
    conn.exec(sql);
  }

  // The back-up dialog as a user drives it: the folder chosen with "Browse to Folder", then
  // "Back-up Data".
  void backUpInto(const QString& backupFolder) {
    onBackup = [this, backupFolder](TCopyTablesForm& b) {
      ++backups;
      folders << backupFolder;
      b.BrowseBtnClick();
      b.BackupBtnClick();
    };
  }

  QTemporaryDir dir;
  QString root;
  Folders savedFolders;
  std::unique_ptr<ScriptedPrompt> prompt;
  std::unique_ptr<TSessionDataMod> session;
  std::unique_ptr<TQuarnelDataBasesForm> form;

  // Main window.
  bool openSucceeds = true;
  int opens = 0;
  int closes = 0;
  QString panelWhileOpening;
  QColor colourWhileOpening;
  // Dialogs.
  QStringList folders;       // answers of the folder dialogs, in order
  QStringList dialogStarts;  // where each folder dialog started
  int dialogsShown = 0;
  int backups = 0;
  std::function<void(TCopyTablesForm&)> onBackup;
  std::function<void(TRecoverTablesForm&)> onRestore;
  std::function<void(TJvSearchFileMainForm&)> onSearch;
};

}  // namespace quarnel::test
