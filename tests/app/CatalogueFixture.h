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
#include "data/MaintenanceFixture.h"
#include "data/Schema.h"
#include "data/SessionDataMod.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel::test {

class CatalogueFormTest : public UpkeepTest {
 protected:
  void SetUp() override {
    setUpTree();
    appFolders().IniFolder = root + "/user/INI/";
    QDir().mkpath(appFolders().IniFolder);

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
      panelWhileOpening = form->panelText(DatabaseCatalogue::StatePanel);
      colourWhileOpening = form->panelColor(DatabaseCatalogue::StatePanel);
      return openSucceeds;
    };
    form->closeDatabaseTables = [this] { ++closes; };
    form->currentOpenStep = [] { return QStringLiteral("AreaT"); };
  }

  void TearDown() override {
    form.reset();
    setFolderChooser({});
    setModalRunner({});
    tearDownTree();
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
