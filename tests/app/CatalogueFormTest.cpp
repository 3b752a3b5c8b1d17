// The catalogue window: opening a database through the main window's callbacks, the version
// checks and the conversion of an older database, the add panel, and the upkeep commands run
// through their windows.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>

#include "app/CatalogueFixture.h"
#include "data/DatabaseFiles.h"
#include "data/OlderLayoutFixture.h"
#include "platform/DatabaseFolder.h"
#include "platform/HelpService.h"
#include "widgets/DataGrid.h"

using namespace quarnel;
using quarnel::test::CatalogueFormTest;

namespace {

// Collects the text of every item in the form's update log, top to bottom, so tests can check the
// first and last lines written by a restructure or a pack run.
QStringList logLines(const TQuarnelDataBasesForm& form) {
  QStringList lines;
  for (int i = 0; i < form.updateLog()->count(); ++i) lines << form.updateLog()->item(i)->text();
  return lines;
}

// Reads DbName from the current row of the session's catalogue table. The value is trimmed so that
// any padding stored with the name does not affect comparisons.
QString selectedName(TSessionDataMod& s) {
  return s.nxDatabaseOfDBTable["DbName"].asString().trimmed();
}

// ---------------------------------------------------------------------------------------
// The window as shown

TEST_F(CatalogueFormTest, ShowingActivatesTheWindowWithItsStatusAndGrid) {
  // A database at the template's version, catalogued as the only row, so the grid's row 0 is
  // "North".
  const QString north = newDatabase("North");
  addCatalogueRow("North", north);
  int hides = 0;
  // Counts how often the window asks the main window to hide its working windows. The check only
  // needs it to happen at least once, because showing may activate the window more than once.
  form->hideWorkingWindows = [&] { ++hides; };
  // Records the help contexts asked for while it lives; the help click below is expected to ask
  // for context 66 only.
  RecordedHelp help;

  form->show();
  EXPECT_EQ(form->windowTitle(), "Quarnel Databases");
  EXPECT_GE(hides, 1);
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "Database Closed");
  EXPECT_EQ(form->panelText(DatabaseCatalogue::BackupPanel), "No back-ups");
  EXPECT_EQ(form->panelText(DatabaseCatalogue::TemplatePanel), "Template Database Version: 14");
  // Every status panel, from index 0 to kPanelCount - 1, must be in its normal colour. The index
  // is streamed into the failure message so a failing panel is named.
  for (int p = 0; p < DatabaseCatalogue::kPanelCount; ++p) EXPECT_TRUE(form->panelIsNormal(p)) << p;
  EXPECT_FALSE(form->TemplateVersionMismatch());
  // Showing the window turns the session's scroll events on, and hiding it turns them off again;
  // both ends are checked.
  EXPECT_TRUE(session->ScrollEventsOn);

  // The grid shows both fields under their captions; only the name can be edited there.
  QAbstractItemModel* model = form->grid()->model();
  ASSERT_EQ(model->columnCount(), 2);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Database Name");
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Database Path");
  EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_EQ(model->index(0, 1).data().toString().trimmed(), north);
  // Makes the path cell current and tries to edit it. No editor opens, which together with the
  // name column's editable flag shows that only the name can be changed in the grid.
  form->grid()->setCurrentIndex(model->index(0, 1));
  form->grid()->edit(model->index(0, 1));
  EXPECT_EQ(form->grid()->openEditor(), nullptr);

  form->HelpClick();
  EXPECT_EQ(help.contexts(), std::vector<int>{66});

  form->hide();
  EXPECT_FALSE(session->ScrollEventsOn);
}

// Rows A and B are added in that order, and only A has a back-up marker. The marker's second entry
// is the status line the back-up panel shows.
TEST_F(CatalogueFormTest, TheBackUpStatusFollowsTheSelectedRowOnlyWhileTheWindowIsShown) {
  const QString a = newDatabase("A");
  const QString b = newDatabase("B");
  ASSERT_TRUE(writeMarkerFile(markerPath(a, kBackedUpToMarker),
                              {root + "/backups/A", "Last Back-up: 02.01.2026 10:00:00"}));
  addCatalogueRow("A", a);
  addCatalogueRow("B", b);
  Table& t = session->nxDatabaseOfDBTable;
  form->show();
  // Right after showing, the current row is B, the last row added, which has no marker. Moving to
  // the first row (A) then brings A's line into the panel.
  EXPECT_EQ(form->panelText(DatabaseCatalogue::BackupPanel), "No back-ups");
  t.first();
  EXPECT_EQ(form->panelText(DatabaseCatalogue::BackupPanel), "Last Back-up: 02.01.2026 10:00:00");
  form->hide();
  // Once the window is hidden, moving to B leaves A's line in place. The panel follows the row
  // only while the window is shown.
  t.last();
  EXPECT_EQ(form->panelText(DatabaseCatalogue::BackupPanel), "Last Back-up: 02.01.2026 10:00:00");
}

// ---------------------------------------------------------------------------------------
// Opening

TEST_F(CatalogueFormTest, OpensADatabaseOfTheRequiredVersionThroughTheMainWindow) {
  const QString north = newDatabase("North");
  addCatalogueRow("North", north);
  form->show();

  // The open goes through the main window's callbacks. Because no back-up or conversion is needed,
  // no modal dialog is run.
  form->OpenDatabase1Click();
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(dialogsShown, 0);
  // The busy panel is up while the main window opens its datasets.
  EXPECT_EQ(panelWhileOpening, "Opening Database");
  EXPECT_EQ(colourWhileOpening, QColor(Qt::yellow));
  EXPECT_TRUE(DatabaseIsOpen);
  EXPECT_EQ(CurrentDatabaseName, "North");
  EXPECT_TRUE(session->nxQuarnelData.isOpen());
  EXPECT_EQ(session->nxQuarnelData.folder(), north);
  EXPECT_EQ(session->nxQuarnelData2.folder(), north);
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "North Database Opened");
  EXPECT_TRUE(form->panelIsNormal(DatabaseCatalogue::StatePanel));

  // A second open closes the open database first.
  form->OpenDatabase1Click();
  // The second click calls the close callback once and then the open callback again, so the two
  // counters end at 1 and 2.
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(opens, 2);
  EXPECT_TRUE(DatabaseIsOpen);
}

// The editor's text is set but never committed; the open command has to write it to the catalogue
// before it uses the row.
TEST_F(CatalogueFormTest, ANameStillBeingTypedInTheGridIsWrittenBeforeACommand) {
  const QString north = newDatabase("North");
  addCatalogueRow("North", north);
  form->show();
  const QModelIndex name = form->grid()->model()->index(0, 0);
  form->grid()->setCurrentIndex(name);
  form->grid()->edit(name);
  auto* editor = qobject_cast<QLineEdit*>(form->grid()->openEditor());
  ASSERT_NE(editor, nullptr);
  editor->setText("North Lease");

  form->OpenDatabase1Click();
  EXPECT_EQ(CurrentDatabaseName, "North Lease");
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "North Lease Database Opened");
  // Reads the catalogue file in the user's catalogue folder directly, so the new name is checked
  // on disk as well as in memory.
  EXPECT_EQ(rows(appFolders().UserCatalogFolder, "SELECT trim(DbName) FROM DatabaseOfDB"),
            QStringList{"North Lease"});
}

// The template is set to version 13, so the window reports a mismatch. Databases at 14 and 15
// still open with no dialog, and their stored version is left unchanged.
TEST_F(CatalogueFormTest, VersionsFromTheRequiredOneUpOpenWithoutAnyCheck) {
  // Even with a template of another version: it matters only for a conversion.
  execute(appFolders().TemplateDbFolder, "UPDATE QuarnelDBVersion SET DataBaseVersion = 13");
  for (const int version : {14, 15}) {
    SCOPED_TRACE(version);
    const QString folder = newDatabase(QString("V%1").arg(version));
    execute(folder, QString("UPDATE QuarnelDBVersion SET DataBaseVersion = %1").arg(version));
    addCatalogueRow(QString("V%1").arg(version), folder);
    // Shown and hidden on each pass, so every version is opened after a fresh activation of the
    // window.
    form->show();
    EXPECT_TRUE(form->TemplateVersionMismatch());
    form->OpenDatabase1Click();
    EXPECT_TRUE(DatabaseIsOpen);
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_EQ(rows(folder, "SELECT DataBaseVersion FROM QuarnelDBVersion"),
              QStringList{QString::number(version)});
    form->hide();
  }
}

// Version 12 is below the required 14 while the template is at 13. Converting would need the
// template, so the open stops before any back-up dialog is run.
TEST_F(CatalogueFormTest, AnOlderDatabaseIsRefusedWhileTheTemplateIsOfAnotherVersion) {
  execute(appFolders().TemplateDbFolder, "UPDATE QuarnelDBVersion SET DataBaseVersion = 13");
  const QString old = newDatabase("Old");
  execute(old, "UPDATE QuarnelDBVersion SET DataBaseVersion = 12");
  addCatalogueRow("Old", old);
  form->show();
  EXPECT_TRUE(form->TemplateVersionMismatch());
  EXPECT_EQ(form->panelText(DatabaseCatalogue::TemplatePanel),
            "Template database version is not the same as the Quarnel database version.");
  EXPECT_EQ(form->panelColor(DatabaseCatalogue::TemplatePanel), QColor(Qt::red));

  // Scripts the next error box. Its text uses \r as the line break and names the required version,
  // 14, rather than the template's 13.
  prompt->expect(PromptKind::Error,
                 "Template database version is not the\rsame as the Quarnel database version.\r"
                 "Need to install version: 14 of the Quarnel Template DataBase.");
  form->OpenDatabase1Click();
  EXPECT_EQ(dialogsShown, 0);
  EXPECT_EQ(opens, 0);
  EXPECT_FALSE(DatabaseIsOpen);
  // The refusal leaves the yellow "Opening Database" busy text in the state panel; it is not reset
  // to "Database Closed".
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "Opening Database");
  EXPECT_EQ(form->panelColor(DatabaseCatalogue::StatePanel), QColor(Qt::yellow));
  EXPECT_EQ(rows(old, "SELECT DataBaseVersion FROM QuarnelDBVersion"), QStringList{"12"});

  // The right template installed, the next activation shows it in the normal colour.
  execute(appFolders().TemplateDbFolder, "UPDATE QuarnelDBVersion SET DataBaseVersion = 14");
  // Activation reads the template's version again, so once version 14 is installed the mismatch
  // flag clears and the template panel returns to its normal colour.
  form->FormActivate();
  EXPECT_FALSE(form->TemplateVersionMismatch());
  EXPECT_EQ(form->panelText(DatabaseCatalogue::TemplatePanel), "Template Database Version: 14");
  EXPECT_TRUE(form->panelIsNormal(DatabaseCatalogue::TemplatePanel));
}

// openSucceeds is false, so the open callback reports failure. The error box then names the step
// returned by currentOpenStep ("AreaT") as item 1 and points to the Restructure tool.
TEST_F(CatalogueFormTest, ADatasetThatFailsToOpenIsNamedAndTheDatabaseClosedAgain) {
  addCatalogueRow("North", newDatabase("North"));
  openSucceeds = false;
  form->show();
  prompt->expect(PromptKind::Error,
                 "1.  Data table could not be opened -- AreaT\r"
                 "Try using the Restructure tool under the Tools menu on this database!");
  form->OpenDatabase1Click();
  // After the failure the close callback runs once, and the state panel goes back to the normal
  // "Database Closed".
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "Database Closed");
  EXPECT_TRUE(form->panelIsNormal(DatabaseCatalogue::StatePanel));
}

// With no catalogue rows, the open command shows only the error box and never calls the open
// callback.
TEST_F(CatalogueFormTest, AnEmptyCatalogueHasNothingToOpen) {
  form->show();
  prompt->expect(PromptKind::Error, "There are no Quarnel databases to open!");
  form->OpenDatabase1Click();
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "Database Closed");
}

// ---------------------------------------------------------------------------------------
// Opening an older database: back-up, restructure, open

class OlderDatabaseTest : public CatalogueFormTest {
 protected:
  // Every test in this group works on a database folder named Old under master/Databases and backs
  // it up to backups/Old.
  void SetUp() override {
    CatalogueFormTest::SetUp();
    folder = root + "/master/Databases/Old";
    backupFolder = root + "/backups/Old";
  }
  // Builds a database in the older layout, which the checks below find at version 12. With
  // failingRestructure set, the database is built so that its restructure fails. The helper then
  // catalogues the database, shows the window and scripts the refusal box that the first open
  // attempt must show before the back-up window is offered.
  void createOld(bool failingRestructure = false) {
    test::createOlderLayoutDatabase(folder, failingRestructure);
    addCatalogueRow("Old", folder);
    form->show();
    prompt->expect(PromptKind::Error,
                   "Can NOT open database.  This is NOT the correct\rDatabase Version.  Please "
                   "backup database.  Then Quarnel will\rtry to convert this database to the new "
                   "database structure.");
  }
  // Joins every row of the version table with commas, so an unexpected second row shows up in the
  // comparison.
  QString version() {
    return rows(folder, "SELECT DataBaseVersion FROM QuarnelDBVersion").join(',');
  }
  QString folder;
  QString backupFolder;
};

TEST_F(OlderDatabaseTest, IsBackedUpThroughTheBackUpWindowRestructuredAndOpened) {
  createOld();
  // The back-up window will queue backupFolder as the folder dialog's answer, press Browse and
  // then Back-up.
  backUpInto(backupFolder);
  form->OpenDatabase1Click();

  EXPECT_EQ(backups, 1);
  // The back-up window offered the default back-up folder first.
  EXPECT_EQ(dialogStarts, QStringList{appFolders().BackupsFolder});
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(DatabaseIsOpen);
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "Old Database Opened");
  EXPECT_TRUE(form->panelIsNormal(DatabaseCatalogue::StatePanel));
  EXPECT_EQ(version(), "14");
  // CalculatedCCI is absent from the older layout (see the test where the back-up window is left),
  // so its presence shows the restructure ran.
  EXPECT_TRUE(DatabaseFolder(folder).hasTable("CalculatedCCI"));
  // The back-up holds the database as it was before the conversion.
  EXPECT_EQ(rows(backupFolder, "SELECT DataBaseVersion FROM QuarnelDBVersion"), QStringList{"12"});
  EXPECT_EQ(readMarkerFile(markerPath(backupFolder, kRestoreToMarker)).value(1), folder);
  // The new tables were copied in from the template.
  EXPECT_EQ(form->panelText(DatabaseCatalogue::BackupPanel), "Copy Finished");
  // The restructure's log is shown.
  EXPECT_TRUE(form->updateLog()->isVisibleTo(form.get()));
  const QStringList log = logLines(*form);
  ASSERT_FALSE(log.isEmpty());
  EXPECT_EQ(log.first(), "Update started");
  EXPECT_EQ(log.last(), "Finished Update");
  // The catalogue is back, on the row opened.
  EXPECT_EQ(selectedName(*session), "Old");

  // Converted once: the next open asks nothing.
  form->OpenDatabase1Click();
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(opens, 2);
}

// The failed restructure leaves the state panel magenta with an error text, writes an error as the
// log's last line, and opens nothing.
TEST_F(OlderDatabaseTest, ARestructureThatFailsEndsInFuchsiaWithoutASecondBackUp) {
  createOld(true);
  backUpInto(backupFolder);
  form->OpenDatabase1Click();
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(opens, 0);
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "Error Updating database");
  EXPECT_EQ(form->panelColor(DatabaseCatalogue::StatePanel), QColor(Qt::magenta));
  // QStringList::value returns an empty string for an index out of range, so an empty log fails
  // the comparison without crashing.
  EXPECT_EQ(logLines(*form).value(logLines(*form).size() - 1),
            "Updating error.  Update not finished");
  // The only copy taken before the conversion is intact.
  EXPECT_EQ(rows(backupFolder, "SELECT DataBaseVersion FROM QuarnelDBVersion"), QStringList{"12"});
  EXPECT_EQ(version(), "12");
}

// The back-up window is left with Exit and no back-up is taken. The database stays at version 12
// without the new table, and the state panel returns to a normal "Database Closed".
TEST_F(OlderDatabaseTest, LeavingTheBackUpWindowLeavesTheDatabaseClosedAndUnconverted) {
  createOld();
  onBackup = [this](TCopyTablesForm& b) {
    ++backups;
    b.ExitBtnClick();
  };
  form->OpenDatabase1Click();
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(opens, 0);
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "Database Closed");
  EXPECT_TRUE(form->panelIsNormal(DatabaseCatalogue::StatePanel));
  EXPECT_EQ(version(), "12");
  EXPECT_FALSE(DatabaseFolder(folder).hasTable("CalculatedCCI"));
}

// ---------------------------------------------------------------------------------------
// Create and add

TEST_F(CatalogueFormTest, FolderChoicesThatTheAddPanelRefuses) {
  // Each case chooses a folder through the add panel's browse button, and each refusal must keep
  // the panel open with the add button disabled.
  const QString existing = newDatabase("Existing");
  const QString empty = root + "/master/Databases/Empty";
  QDir().mkpath(empty);
  // The template folder in upper case is still refused as the template, so the template check does
  // not depend on letter case.
  const QString templateUpper = appFolders().TemplateDbFolder.toUpper();
  struct Case {
    bool createMode;
    QString folder;
    const char* message;
    // Refused template folders reset the path field to the databases folder, while the other
    // refusals leave the chosen folder in the field.
    QString pathAfter;  // the path field after the refusal
  };
  const Case cases[] = {
      {true, existing,
       "QNDD38.  This is a Quarnel database directory.\rPlease select a directory "
       "that is NOT a Quarnel database directory.",
       existing},
      {false, empty,
       "QNDD39.  This is not an existing Quarnel database directory\rPlease select "
       "again",
       empty},
      {true, templateUpper,
       "QNDD40.  Can NOT use the template directory as a database directory"
       "\rPlease select a different directory",
       appFolders().DatabasesFolder},
      {false, appFolders().TemplateDbFolder, "QNDD40.", appFolders().DatabasesFolder},
  };
  form->show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    // Chooses the create or add-existing command; each one sets its own panel title.
    c.createMode ? form->CreateDatabase1Click() : form->AddExistingDatabasetolist1Click();
    EXPECT_EQ(form->addPanel()->title(), c.createMode
                                             ? "Create Quarnel Database:"
                                             : "Add existing Database to list of Databases:");
    // Queues the answer for the folder dialog that Button1 opens.
    folders << c.folder;
    prompt->expect(PromptKind::Error, c.message);
    form->Button1Click();
    EXPECT_TRUE(form->addPanel()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->addButton()->isEnabled());
    EXPECT_EQ(form->pathEdit()->text(), c.pathAfter);
  }
  // None of the four refusals added a catalogue row.
  EXPECT_EQ(catalogueCount(), 0);
}

TEST_F(CatalogueFormTest, CreatesADatabaseFromTheTemplateUnderTheTypedName) {
  const QString south = root + "/master/Databases/South";
  form->show();
  form->CreateDatabase1Click();
  EXPECT_TRUE(form->addPanel()->isVisibleTo(form.get()));
  // The create panel starts with the databases folder as its path and "None" as its name, and the
  // folder dialog starts from that path.
  EXPECT_EQ(form->pathEdit()->text(), appFolders().DatabasesFolder);
  EXPECT_EQ(form->nameEdit()->text(), "None");
  folders << south;
  form->Button1Click();
  EXPECT_EQ(dialogStarts, QStringList{appFolders().DatabasesFolder});
  EXPECT_EQ(form->pathEdit()->text(), south);
  ASSERT_TRUE(form->addButton()->isEnabled());

  form->nameEdit()->setText("South Lease");
  // Button2 adds the entry. The panel closes, the back-up panel is cleared, and the new row
  // becomes current under the typed name.
  form->Button2Click();
  EXPECT_FALSE(form->addPanel()->isVisibleTo(form.get()));
  EXPECT_FALSE(form->addButton()->isEnabled());
  EXPECT_EQ(form->panelText(DatabaseCatalogue::BackupPanel), "");
  EXPECT_TRUE(form->panelIsNormal(DatabaseCatalogue::BackupPanel));
  ASSERT_EQ(catalogueCount(), 1);
  EXPECT_EQ(selectedName(*session), "South Lease");
  // The new folder holds a copy of the template, so its stored version is the required 14.
  EXPECT_EQ(rows(south, "SELECT DataBaseVersion FROM QuarnelDBVersion"), QStringList{"14"});

  // A copy of the template opens as it is.
  form->OpenDatabase1Click();
  EXPECT_TRUE(DatabaseIsOpen);
  EXPECT_EQ(dialogsShown, 0);
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "South Lease Database Opened");
}

// The name field is never typed into here, so the entry keeps the default name "None" and the open
// callback is never called.
TEST_F(CatalogueFormTest, AddsAnExistingDatabaseWithoutOpeningIt) {
  const QString east = newDatabase("East");
  form->show();
  form->AddExistingDatabasetolist1Click();
  folders << east;
  form->Button1Click();
  ASSERT_TRUE(form->addButton()->isEnabled());
  form->Button2Click();
  ASSERT_EQ(catalogueCount(), 1);
  EXPECT_EQ(selectedName(*session), "None");
  EXPECT_EQ(opens, 0);
  EXPECT_FALSE(form->addPanel()->isVisibleTo(form.get()));
}

// Deactivating the window closes the create panel. Opening a database closes the add-existing
// panel.
TEST_F(CatalogueFormTest, TheAddPanelGoesWhenTheWindowIsLeftOrADatabaseOpened) {
  addCatalogueRow("North", newDatabase("North"));
  form->show();
  form->CreateDatabase1Click();
  form->FormDeactivate();
  EXPECT_FALSE(form->addPanel()->isVisibleTo(form.get()));
  form->AddExistingDatabasetolist1Click();
  form->OpenDatabase1Click();
  EXPECT_FALSE(form->addPanel()->isVisibleTo(form.get()));
}

// ---------------------------------------------------------------------------------------
// Rename and pack

TEST_F(CatalogueFormTest, RenamesTheSelectedEntryAndNothingOnAnEmptyCatalogue) {
  // With no rows, renaming shows no input box and changes nothing.
  form->show();
  form->EditDbNameBtnClick();  // no box, no row
  EXPECT_EQ(catalogueCount(), 0);

  addCatalogueRow("North", newDatabase("North"));
  // Scripts the answer of the "Enter New Name" input box, with blanks on both sides of the name.
  prompt->expectInput("Enter New Name", "  Northern Lease  ");
  form->EditDbNameBtnClick();
  EXPECT_EQ(form->grid()->model()->index(0, 0).data().toString().trimmed(), "Northern Lease");
  EXPECT_EQ(catalogueCount(), 1);
}

// The pack runs on the current row, which is South, the last row added. It calls neither the open
// nor the close callback.
TEST_F(CatalogueFormTest, PackingShowsItsLogUntilTheUserMovesToAnotherRow) {
  addCatalogueRow("North", newDatabase("North"));
  addCatalogueRow("South", newDatabase("South"));
  form->show();
  form->PackTablesClick();
  const QStringList log = logLines(*form);
  ASSERT_GE(log.size(), 3);
  EXPECT_EQ(log.first().trimmed(), "Start of Packing tables for database:  South");
  EXPECT_TRUE(log.last().startsWith("Finished Packing Tables.  ")) << log.last().toStdString();
  EXPECT_TRUE(form->updateLog()->isVisibleTo(form.get()));
  // Packing leaves no database open.
  EXPECT_EQ(opens, 0);
  EXPECT_FALSE(DatabaseIsOpen);

  QAbstractItemModel* model = form->grid()->model();
  // Moving the grid's current index to row 0 hides the pack log and moves the session's catalogue
  // table to North.
  form->grid()->selectionModel()->setCurrentIndex(model->index(0, 0),
                                                  QItemSelectionModel::ClearAndSelect);
  EXPECT_FALSE(form->updateLog()->isVisibleTo(form.get()));
  EXPECT_EQ(selectedName(*session), "North");
}

// ---------------------------------------------------------------------------------------
// Back-up, restore and search windows

TEST_F(CatalogueFormTest, BacksUpAndRestoresThroughTheirWindows) {
  const QString north = newDatabase("North");
  addCatalogueRow("North", north);
  const QString backupFolder = root + "/backups/North";
  form->show();
  backUpInto(backupFolder);
  // A successful back-up sets the back-up panel to a "Last Back-up: " line, leaves the database
  // closed, and keeps North selected.
  form->BackupDatabaseClick();
  EXPECT_EQ(backups, 1);
  EXPECT_TRUE(form->panelText(DatabaseCatalogue::BackupPanel).startsWith("Last Back-up: "));
  EXPECT_EQ(form->panelText(DatabaseCatalogue::StatePanel), "Database Closed");
  EXPECT_EQ(selectedName(*session), "North");

  // A row added after the back-up. Its absence after the restore shows that the back-up's tables
  // replaced the database's own.
  execute(north, "INSERT INTO Project (ProjectName) VALUES ('entered after the back-up')");
  bool restored = false;
  onRestore = [&](TRecoverTablesForm& r) {
    // North has a back-up, so the restore window hides its warning label and enables the restore
    // button.
    EXPECT_FALSE(r.warningLabel()->isVisibleTo(&r));
    EXPECT_TRUE(r.restoreButton()->isEnabled());
    // The replace confirmation is answered Yes; without that answer the restore would not run.
    prompt->expect(PromptKind::Warning, "Replace the database in", PromptAnswer::Yes);
    r.RestoreBtnClick();
    restored = r.RestoreDone();
    EXPECT_EQ(r.statusText(), "Back-up Finished");
  };
  form->RestoreDatabaseClick();
  EXPECT_TRUE(restored);
  EXPECT_TRUE(rows(north, "SELECT ProjectName FROM Project").isEmpty());
  // The restored database holds the back-up's marker, so the search passes it over.
  EXPECT_TRUE(QFileInfo::exists(markerPath(north, kRestoreToMarker)));
}

// While another program copies the same database, a back-up or restore waits, its window
// saying why and staying open; "Stop Waiting" ends the wait and the copy.
TEST_F(CatalogueFormTest, ACopyWaitingForAnotherProgramsCopyIsStoppedFromItsWindow) {
  const QString north = newDatabase("North");
  addCatalogueRow("North", north);
  const QString backupFolder = root + "/backups/North";
  form->show();
  // A running process whose id the lock file names, so the lock belongs to a live program on this
  // host.
  QProcess other;
  other.start("sleep", {"60"});
  ASSERT_TRUE(other.waitForStarted());
  // Writes a copy lock into the folder with the process id, the program name and the host name,
  // one per line. The waiting message quotes the name and the id.
  const auto holdCopyLock = [&](const QString& folder) {
    QFile lock(folder + "/QNDbCopying.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(other.processId()) + "\nsleep\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
  };
  const QString waiting = QString("Waiting: this database is being copied by sleep (process %1)")
                              .arg(other.processId());
  // What the window shows while it waits; then "Stop Waiting" is pressed.
  struct Seen {
    QString status;
    bool runEnabled = true;
    bool exitEnabled = true;
    bool closed = true;
  };
  // Polls every 20 ms until the Stop Waiting button appears. It then records the status and the
  // state of the run and Exit buttons, tries the close box, records whether the window closed, and
  // presses Stop. The timer is parented to the dialog, so it fires during the click handler's
  // wait.
  const auto stopOnceWaiting = [](QDialog& window, QPushButton* stop, QPushButton* run,
                                  const std::function<QString()>& status, Seen* seen) {
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [=, &window] {
      // Until the Stop button is visible the copy is not yet waiting, so the poll keeps going.
      if (!stop->isVisible()) return;
      poll->stop();
      seen->status = status();
      seen->runEnabled = run->isEnabled();
      seen->exitEnabled = window.findChild<QPushButton*>("ExitBtn")->isEnabled();
      window.reject();  // the close box
      // Read immediately after the close box; the check requires that the window is still visible
      // while it waits.
      seen->closed = !window.isVisible();
      stop->click();
    });
    poll->start(20);
  };

  // North's own folder is locked, so the back-up waits on its source.
  holdCopyLock(north);
  Seen backupSeen;
  onBackup = [&](TCopyTablesForm& b) {
    folders << backupFolder;
    b.BrowseBtnClick();
    stopOnceWaiting(
        b, b.stopWaitingButton(), b.backupButton(), [&b] { return b.statusText(); }, &backupSeen);
    // Stopping the wait cancels the copy, and the back-up then reports the copy error with the
    // user-cancelled reason.
    prompt->expect(PromptKind::Error,
                   QString(kBackupCopyError) + "The operation was cancelled by the user.");
    b.BackupBtnClick();
    EXPECT_FALSE(b.BackupDone());
    EXPECT_EQ(b.statusText(), "ERROR: Back-up NOT complete!");
    EXPECT_FALSE(b.stopWaitingButton()->isVisible());
    EXPECT_TRUE(b.backupButton()->isEnabled());
  };
  form->BackupDatabaseClick();
  EXPECT_EQ(backupSeen.status, waiting);
  EXPECT_FALSE(backupSeen.runEnabled);
  EXPECT_FALSE(backupSeen.exitEnabled);
  EXPECT_FALSE(backupSeen.closed);
  // The cancelled back-up created no back-up folder and wrote no back-up marker.
  EXPECT_FALSE(QFileInfo::exists(backupFolder));
  EXPECT_FALSE(QFileInfo::exists(markerPath(north, kBackedUpToMarker)));

  // The restore copies from the back-up folder: the other program copies that one now.
  QFile::remove(north + "/QNDbCopying.lock");
  backUpInto(backupFolder);
  form->BackupDatabaseClick();
  ASSERT_TRUE(QFileInfo::exists(markerPath(north, kBackedUpToMarker)));
  execute(north, "INSERT INTO Project (ProjectName) VALUES ('entered after the back-up')");
  // The restore reads from the back-up folder, so the lock is placed there this time.
  holdCopyLock(backupFolder);
  Seen restoreSeen;
  onRestore = [&](TRecoverTablesForm& r) {
    stopOnceWaiting(
        r, r.stopWaitingButton(), r.restoreButton(), [&r] { return r.statusText(); }, &restoreSeen);
    prompt->expect(PromptKind::Error,
                   QString(kBackupCopyError) + "The operation was cancelled by the user.");
    r.RestoreBtnClick();
    EXPECT_FALSE(r.RestoreDone());
    EXPECT_FALSE(r.stopWaitingButton()->isVisible());
  };
  form->RestoreDatabaseClick();
  EXPECT_EQ(restoreSeen.status, waiting);
  EXPECT_FALSE(restoreSeen.runEnabled);
  EXPECT_FALSE(restoreSeen.closed);
  // The row added after the back-up is still present, so the cancelled restore replaced nothing.
  EXPECT_EQ(rows(north, "SELECT ProjectName FROM Project"),
            QStringList{"entered after the back-up"});
  // Ends the process named in the locks and waits for it to finish.
  other.kill();
  other.waitForFinished();
}

// North has no back-up, so the restore window shows its warning, disables its button, and is still
// run once.
TEST_F(CatalogueFormTest, RestoreIsRefusedForADatabaseNeverBackedUp) {
  addCatalogueRow("North", newDatabase("North"));
  form->show();
  int shown = 0;
  onRestore = [&](TRecoverTablesForm& r) {
    ++shown;
    EXPECT_TRUE(r.warningLabel()->isVisibleTo(&r));
    EXPECT_FALSE(r.restoreButton()->isEnabled());
  };
  form->RestoreDatabaseClick();
  EXPECT_EQ(shown, 1);
}

TEST_F(CatalogueFormTest, TheSearchWindowCataloguesOnlyNewDatabaseFolders) {
  const QString tree = root + "/tree";
  const QString known = tree + "/known";
  // A catalogued database, which the search counts as found but does not add again.
  Schema::builtIn().createDatabase("project", known);
  // The only folder the search should add: it is nested two levels below the tree.
  Schema::builtIn().createDatabase("project", tree + "/deep/new");
  // A back-up copy and an installed sample are never catalogued; nor is the template (below
  // the root as well).
  Schema::builtIn().createDatabase("project", tree + "/backup");
  ASSERT_TRUE(writeMarkerFile(markerPath(tree + "/backup", kRestoreToMarker),
                              {"Known", known, "01.01.2026 09:00:00"}));
  Schema::builtIn().createDatabase("project", appFolders().SampleDb1Folder);
  addCatalogueRow("Known", known);
  form->show();

  onSearch = [&](TJvSearchFileMainForm& s) {
    EXPECT_EQ(s.windowTitle(), "Search for Quarnel Databases");
    EXPECT_TRUE(s.FormCloseQuery());  // before the first search the close box works
    s.directoryEdit()->setText(root);
    s.btnSearchClick();
    // Two databases are found, the known one and the new one. The back-up copy, the sample and the
    // template are not counted.
    EXPECT_EQ(s.search()->databasesFound, 2);
    EXPECT_EQ(s.search()->databasesAdded, 1);
    EXPECT_EQ(s.statusText(), "(2 matching items found)");
    EXPECT_TRUE(s.startButton()->isEnabled());
    EXPECT_FALSE(s.cancelButton()->isEnabled());
    // After a search only "Close Search Dialog" closes the window.
    EXPECT_FALSE(s.FormCloseQuery());
    // After a search, the close box leaves the window open, and only the close button hides it.
    s.reject();
    EXPECT_TRUE(s.isVisible());
    s.CloseBtnClick();
    EXPECT_FALSE(s.isVisible());
  };
  form->FindDatabasesClick();
  ASSERT_EQ(catalogueCount(), 2);
  Table& t = session->nxDatabaseOfDBTable;
  EXPECT_TRUE(t.locate("DbPath", {tree + "/deep/new"}));
  // Named after its folder, as far as the name's 35 characters hold it.
  EXPECT_EQ(selectedName(*session), (tree + "/deep/new").left(35));

  // The search folder is remembered for the next search.
  TJvSearchFileMainForm again(appFolders().TemplateDbFolder, session.get());
  EXPECT_EQ(again.directoryEdit()->text(), root);
}

TEST_F(CatalogueFormTest, TheSearchWindowKeepsItsHiddenOptionsInItsSettingsFile) {
  {
    // The inner block ends this window's life before the settings file is read below.
    TJvSearchFileMainForm search(appFolders().TemplateDbFolder, session.get());
    search.show();
    // Built, at their defaults, and never shown.
    for (QWidget* w : std::initializer_list<QWidget*>{
             search.recursiveBox(), search.textFilterBox(), search.withTextButton(),
             search.clearListBox(), search.skipDuplicatesBox()})
      EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(search.recursiveBox()->isChecked());
    EXPECT_FALSE(search.recursiveBox()->isEnabled());
    EXPECT_FALSE(search.withTextButton()->isChecked());
    EXPECT_TRUE(search.clearListBox()->isChecked());
    EXPECT_TRUE(search.skipDuplicatesBox()->isChecked());
    search.withTextButton()->setChecked(true);
    search.skipDuplicatesBox()->setChecked(false);
    search.textFilterBox()->setEditText("Stone");
    EXPECT_EQ(search.statusText(), "Ready");
    // Searching a folder that does not exist still runs the search, after the hidden options were
    // changed.
    search.directoryEdit()->setText(root + "/nowhere");
    search.btnSearchClick();
    search.CloseBtnClick();
  }
  // The settings file lives in the INI folder that the fixture created.
  QSettings ini(appFolders().IniFolder + "SearchDBs.ini", QSettings::IniFormat);
  EXPECT_EQ(ini.value("Settings/JvSearchFileMainForm/TextFilter").toString(), "Stone");
  EXPECT_FALSE(ini.value("Settings/JvSearchFileMainForm/SkipDuplicates").toBool());

  TJvSearchFileMainForm again(appFolders().TemplateDbFolder, session.get());
  EXPECT_TRUE(again.withTextButton()->isChecked());
  EXPECT_FALSE(again.skipDuplicatesBox()->isChecked());
  EXPECT_TRUE(again.clearListBox()->isChecked());
  EXPECT_EQ(again.textFilterBox()->currentText(), "Stone");
  // "Stone" comes back as the first entry of the filter's list and as its current text. It is also
  // loaded into the search object's own fields.
  EXPECT_EQ(again.textFilterBox()->findText("Stone"), 0);
  EXPECT_TRUE(again.search()->withText);
  EXPECT_FALSE(again.search()->skipDuplicates);
  EXPECT_EQ(again.search()->textFilter, "Stone");
}

}  // namespace

// Without a session module (it could not be created at start-up) the window offers nothing
// that would need one.
TEST(CatalogueFormWithoutSessionTest, OnlyCloseAndHelpWork) {
  ScriptedPrompt prompt;
  // No session module is registered, so the window is built without a catalogue.
  ASSERT_EQ(sessionDataMod(), nullptr);
  {
    TQuarnelDataBasesForm form;
    EXPECT_EQ(form.catalogue(), nullptr);
    // Every command button that would need the catalogue is disabled; only Close and Help stay
    // enabled.
    for (const char* name : {"OpenDbBtn", "CreateDbBtn", "AddDbBtn", "FindDbBtn", "BackupDbBtn",
                             "RestoreDbBtn", "EditDbNameBtn"})
      EXPECT_FALSE(form.findChild<QPushButton*>(name)->isEnabled()) << name;
    EXPECT_TRUE(form.findChild<QPushButton*>("CloseBtn")->isEnabled());
    EXPECT_TRUE(form.findChild<QPushButton*>("HelpBtn")->isEnabled());
    form.show();
    // Opening shows the "no databases" error. Packing is called without any box being scripted for
    // it.
    prompt.expect(PromptKind::Error, "There are no Quarnel databases to open!");
    form.OpenDatabase1Click();
    form.PackTablesClick();
    form.CloseBtnClick();
    EXPECT_FALSE(form.isVisible());
  }
  // After the block, the scripted prompt must have recorded no failures, and any it did record are
  // printed.
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
}
