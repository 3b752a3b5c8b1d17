/*
 * Keeps the run's single TSessionDataMod, which is either set directly or made on first use by a
 * stored maker. The constructor sets up and opens the template and the catalogue; the destructor
 * closes the handles and clears the pointer only if it still points at this instance.
 */
#include "data/SessionDataMod.h"

#include "data/AppState.h"
#include "data/Globals.h"
#include "data/Schema.h"
#include "data/SchemaNames.h"

namespace quarnel {

namespace {
TSessionDataMod* gModule = nullptr;

std::function<void()>& moduleMaker() {
  static std::function<void()> make;
  return make;
}
}  // namespace

// The maker is moved out and its slot cleared before it runs, so a sessionDataMod() call from
// inside make() does not run it again. If make() never calls setSessionDataMod, the result stays
// nullptr.
TSessionDataMod* sessionDataMod() {
  if (!gModule && moduleMaker()) {
    const std::function<void()> make = std::move(moduleMaker());
    moduleMaker() = nullptr;
    make();
  }
  return gModule;
}
void setSessionDataMod(TSessionDataMod* module) { gModule = module; }
void setSessionDataModMaker(std::function<void()> make) { moduleMaker() = std::move(make); }

// The filter, the labels and the scroll rule are set before anything is opened. ScrollEventsOn is
// false during the opening, so opening the catalogue does not show the back-up status.
TSessionDataMod::TSessionDataMod() {
  // The installed template is read-only program data.
  nxTemplateDB.setReadOnly(true);
  // The rows marked for export; every exchange table names the mark alike.
  OrgTableT.setFilter(QStringLiteral("%1 = true").arg(db::MineModel::SelectedIE));
  OrgTableT.setFiltered(true);
  // The schema's labels head the catalogue's columns.
  Schema::builtIn().declareFields(nxDatabaseOfDBTable, db::DatabaseOfDB::table,
                                  QStringLiteral("catalogue"));
  nxDatabaseOfDBTable.afterScroll = [this](Dataset&) {
    if (ScrollEventsOn) notices.ShowBackupStatus();
  };
  ScrollEventsOn = false;
  OpenCatalogueAndTemplate();
}

TSessionDataMod::~TSessionDataMod() {
  // Errors are swallowed, but the first close that throws skips the closes after it.
  try {
    nxQuarnelData.close();
    nxTemplateDB.close();
    nxDatabaseOfDBTable.close();
    nxQuarnelDBVersionT.close();
    nxDatabaseOfDB.close();
  } catch (...) {
  }
  if (gModule == this) gModule = nullptr;
}

void TSessionDataMod::OpenCatalogueAndTemplate() {
  const Folders& f = appFolders();
  nxTemplateDB.setFolder(f.TemplateDbFolder);
  nxExportImportDB.setFolder(f.ExchangeFolder);
  try {
    nxTemplateDB.open();
    nxDatabaseOfDB.setFolder(f.UserCatalogFolder);
    nxDatabaseOfDB.open();
    nxDatabaseOfDBTable.open();
  } catch (const std::exception&) {
    // Left closed: the catalogue window then shows an empty list.
  }
}

void TSessionDataMod::StopEngine() {
  // A handle with an empty folder is closed without stopping any engine.
  for (Database* db : {&nxQuarnelData, &nxQuarnelData2, &nxDatabaseOfDB, &nxDBtoBeUpdated}) {
    const QString folder = db->folder();
    if (!folder.isEmpty()) DatabaseFolder::stopEngine(folder);
    db->close();
  }
}

void TSessionDataMod::SetCurrentDatabaseFolder(const QString& folder) {
  nxQuarnelData.setFolder(folder);
  nxQuarnelData2.setFolder(folder);
}

}  // namespace quarnel
