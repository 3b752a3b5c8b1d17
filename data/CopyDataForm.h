#pragma once
// The datasets through which the mine-model copy, the mine-model import and the lookup
// clean-up work: one set of cursors over the mine-model tables on the second handle of the
// current database, which the copy reads (MMT filtered to the model current in the mine-data
// module), one set on the current database, which it writes, so writing never moves the rows
// being read; and generic tables whose table name is set at run time.
//
// The re-linking tables TS1, TT1 and TTLU show only rows that the running import inserted, as
// registered with MarkImported: a region value cannot tell imported rows from rows the
// database already had.
#include <QHash>
#include <QSet>
#include <QString>

#include "data/SchemaNames.h"
#include "platform/Database.h"
#include "platform/Dataset.h"

namespace quarnel {

class TQuarnelDataForm;

class TCopyDataForm {
 public:
  // db is the current database and db2 its second handle on the same folder; mineData must
  // outlive this module. Nothing is opened here.
  TCopyDataForm(Database& db, Database& db2, TQuarnelDataForm& mineData);
  TCopyDataForm(const TCopyDataForm&) = delete;
  TCopyDataForm& operator=(const TCopyDataForm&) = delete;

  // Rows inserted by the running import, by table name (without regard to case) and the
  // value of the table's AutoInc key. Refresh TS1, TT1 or TTLU after changing them.
  void MarkImported(const QString& table, qint64 key);
  void ClearImported();
  bool IsImported(const QString& table, qint64 key) const;

  // Re-linking state, read by the filters of TT1 and TTLU when they are refreshed.
  bool RestrictFlag = false;
  QString RestrictField;
  int RestrictValue = 0;
  QString LookupField;
  int LookupValue = 0;

 private:
  Database& db_;
  Database& db2_;
  TQuarnelDataForm& mineData_;
  QHash<QString, QSet<qint64>> imported_;  // keys lower-case table names

 public:
  // Copy source, on the second handle. MMT's filter (switch it on with setFiltered) accepts
  // the mine-data module's current model only, and no row when there is none.
  Table MMT{QStringLiteral("MMT"), &db2_, db::MineModel::table};
  Table MineDataMMT{QStringLiteral("MineDataMMT"), &db2_, db::MineDataMM::table};
  Table PEmLOT{QStringLiteral("PEmLOT"), &db2_, db::PEmployLO::table};
  Table SEmLOT{QStringLiteral("SEmLOT"), &db2_, db::SEmployLO::table};
  Table EquipGLOT{QStringLiteral("EquipGLOT"), &db2_, db::EquipGLO::table};
  Table MineDataTT{QStringLiteral("MineDataTT"), &db2_, db::MineData::table};
  Table PEmLOGrpT{QStringLiteral("PEmLOGrpT"), &db2_, db::PEmployLOGrp::table};
  Table SEmLOGrpT{QStringLiteral("SEmLOGrpT"), &db2_, db::SEmployLOGrp::table};
  Table EquipLOT{QStringLiteral("EquipLOT"), &db2_, db::EquipmentLO::table};

  // Copy destination, on the current database.
  Table MMCT{QStringLiteral("MMCT"), &db_, db::MineModel::table};
  Table MineDataMMCT{QStringLiteral("MineDataMMCT"), &db_, db::MineDataMM::table};
  Table PEmLOCT{QStringLiteral("PEmLOCT"), &db_, db::PEmployLO::table};
  Table SEmLOCT{QStringLiteral("SEmLOCT"), &db_, db::SEmployLO::table};
  Table EquipGLOCT{QStringLiteral("EquipGLOCT"), &db_, db::EquipGLO::table};
  Table MineDataCTT{QStringLiteral("MineDataCTT"), &db_, db::MineData::table};
  Table PEmLOGrpCT{QStringLiteral("PEmLOGrpCT"), &db_, db::PEmployLOGrp::table};
  Table SEmLOGrpCT{QStringLiteral("SEmLOGrpCT"), &db_, db::SEmployLOGrp::table};
  Table EquipLOCT{QStringLiteral("EquipLOCT"), &db_, db::EquipmentLO::table};

  // Lookup clean-up: models and sections.
  Table MMT1{QStringLiteral("MMT1"), &db_, db::MineModel::table};
  Table MMTypeT{QStringLiteral("MMTypeT"), &db_, db::MineDataMM::table};

  // Run-time tables on the current database: GS and PA take their callers' filter texts;
  // TS1 shows the imported rows, TT1 those restricted by RestrictField while RestrictFlag is
  // set, TTLU the imported row whose LookupField holds LookupValue.
  Table GS{QStringLiteral("GS"), &db_};
  Table PA{QStringLiteral("PA"), &db_};
  Table TS1{QStringLiteral("TS1"), &db_};
  Table TT1{QStringLiteral("TT1"), &db_};
  Table TTLU{QStringLiteral("TTLU"), &db_};

 private:
  bool importedRow(Dataset& ds) const;
};

}  // namespace quarnel
