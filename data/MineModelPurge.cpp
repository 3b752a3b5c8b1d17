/*
 * Deletes, within the current mine model's sections, the hourly and salaried crew members and
 * equipment lines whose category or item has no nonblank name. One SQL delete per row kind runs in
 * a single transaction, driven by the table and column names of kKinds, and the member views are
 * refreshed only when something was deleted.
 */
#include "data/MineModelPurge.h"

#include <QString>

#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

// The table and column names of one member kind that the delete statement is built from.
struct MemberKind {
  QString members;   // member table
  QString groupKey;  // its link to the group
  QString groups;    // group table
  QString section;   // the group's link to the section
  QString itemKey;   // the member's category or item key
  QString items;     // category or item table
  QString name;      // the name that must not be blank
};

const MemberKind kKinds[] = {
    {db::PEmployLOGrp::table, db::PEmployLOGrp::PEmployLOID, db::PEmployLO::table,
     db::PEmployLO::MIneDataMMID, db::PEmployLOGrp::PEmployeeID, db::ProductionEmp::table,
     db::ProductionEmp::PEmployeeName},
    {db::SEmployLOGrp::table, db::SEmployLOGrp::SEmployLOID, db::SEmployLO::table,
     db::SEmployLO::MineDataMMID, db::SEmployLOGrp::SEmployeeID, db::SalariedEmp::table,
     db::SalariedEmp::SEmployeeName},
    {db::EquipmentLO::table, db::EquipmentLO::EquipGrpID, db::EquipGLO::table,
     db::EquipGLO::MineDataMMID, db::EquipmentLO::EquipID, db::Equipment::table,
     db::Equipment::EquipName},
};

}  // namespace

void PurgeBlankCrewAndEquipmentRows(TQuarnelDataForm& data) {
  // With no current model nothing is deleted.
  if (!data.MMT.active() || data.MMT.isEmpty()) return;
  const int mmid = integer(data.MMT, db::MineModel::MMID);
  Database& db = data.database();
  int deleted = 0;
  {
    Transaction t(db);
    for (const MemberKind& k : kKinds) {
      // A member is deleted when its group belongs to a section of the model and no item row with
      // the same key has a name that is nonblank after trimming; a null item key matches no item,
      // so such a member goes too.
      const QString sql =
          QStringLiteral(
              "DELETE FROM \"%1\" WHERE \"%2\" IN (SELECT g.\"%2\" FROM \"%3\" g "
              "JOIN MineDataMM s ON s.MineDataMMID = g.\"%4\" WHERE s.MMID = ?) "
              "AND NOT EXISTS (SELECT 1 FROM \"%6\" i WHERE i.\"%5\" = \"%1\".\"%5\" "
              "AND TRIM(COALESCE(i.\"%7\", '')) <> '')")
              .arg(k.members, k.groupKey, k.groups, k.section, k.itemKey, k.items, k.name);
      // The counts the three statements return are added up.
      deleted += db.connection().execute(sql, {mmid});
    }
    t.commit();
  }
  // Nothing deleted: the views keep their rows and positions.
  if (deleted == 0) return;
  // Only views in browse state are refreshed, so a row being edited or inserted is not disturbed.
  for (Dataset* view :
       {static_cast<Dataset*>(&data.PEmLOGrpT), static_cast<Dataset*>(&data.SEmLOGrpT),
        static_cast<Dataset*>(&data.EquipLOT), static_cast<Dataset*>(&data.PEmLOGrpQ),
        static_cast<Dataset*>(&data.SEmLOGrpQ), static_cast<Dataset*>(&data.EquipLOQ)})
    if (view->state() == DatasetState::Browse) view->refresh();
}

}  // namespace quarnel
