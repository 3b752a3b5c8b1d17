#pragma once
// The database handles of the whole run: the current project database and its second handle,
// the catalogue of databases, the template, the database being restructured and the
// mine-model exchange database, with the few tables that live on them.
#include <functional>

#include "data/SchemaNames.h"
#include "platform/Database.h"
#include "platform/Dataset.h"

namespace quarnel {

// The catalogue window's display routine that the catalogue table's scroll rule calls.
struct SessionNotices {
  Notification<> ShowBackupStatus;  // another catalogue row while ScrollEventsOn
};

class TSessionDataMod {
 public:
  // Points and opens the template and the catalogue (DataModuleCreate).
  TSessionDataMod();
  // Closes in the fixed order: current database, template, catalogue table, version table,
  // catalogue database.
  ~TSessionDataMod();
  TSessionDataMod(const TSessionDataMod&) = delete;
  TSessionDataMod& operator=(const TSessionDataMod&) = delete;

  // Points the template at TemplateDbFolder and the exchange database at ExchangeFolder,
  // then opens the template and the catalogue table. A failure is absorbed: whatever opened
  // before it stays open, nothing after it is opened.
  void OpenCatalogueAndTemplate();

  // Stopping the engine: closes the current, second, catalogue and restructure handles (the
  // template has an engine of its own and stays open), so their folders can be copied.
  void StopEngine();

  // Points both handles of the current database at a folder.
  void SetCurrentDatabaseFolder(const QString& folder);

  SessionNotices notices;

  Database nxQuarnelData{QStringLiteral("nxQuarnelData")};
  Database nxQuarnelData2{QStringLiteral("nxQuarnelData2")};
  Database nxDatabaseOfDB{QStringLiteral("nxDatabaseOfDB")};
  Database nxTemplateDB{QStringLiteral("nxTemplateDB")};
  Database nxDBtoBeUpdated{QStringLiteral("nxDBtoBeUpdated")};
  Database nxExportImportDB{QStringLiteral("nxExportImportDB")};

  Table nxDatabaseOfDBTable{QStringLiteral("nxDatabaseOfDBTable"), &nxDatabaseOfDB,
                            db::DatabaseOfDB::table};
  Table nxQuarnelDBVersionT{QStringLiteral("nxQuarnelDBVersionT"), &nxQuarnelData,
                            db::QuarnelDBVersion::table};
  Table TemplateQuarnelDBVersionT{QStringLiteral("TemplateQuarnelDBVersionT"), &nxTemplateDB,
                                  db::QuarnelDBVersion::table};
  Table nxTableToBeUpdated{QStringLiteral("nxTableToBeUpdated"), &nxDBtoBeUpdated};
  Table NewTableT{QStringLiteral("NewTableT"), &nxExportImportDB};
  Table OrgTableT{QStringLiteral("OrgTableT"), &nxQuarnelData};

  // While true, moving to another catalogue row refreshes the catalogue window's back-up
  // status (notices.ShowBackupStatus).
  bool ScrollEventsOn = false;
};

// The one instance of the run, created by the main window; nullptr before and after. While its
// making is put off, the first use makes it (setSessionDataModMaker).
TSessionDataMod* sessionDataMod();
void setSessionDataMod(TSessionDataMod* module);
// What makes the instance (and sets it) on the first use of sessionDataMod(); empty: nothing
// is put off.
void setSessionDataModMaker(std::function<void()> make);

}  // namespace quarnel
