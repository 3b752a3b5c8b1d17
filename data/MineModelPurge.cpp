#include "data/MineModelPurge.h"

#include <QString>

#include "data/QuarnelDataForm.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

struct MemberKind {
  const char* members;   // member table
  const char* groupKey;  // its link to the group
  const char* groups;    // group table
  const char* section;   // the group's link to the section
  const char* itemKey;   // the member's category or item key
  const char* items;     // category or item table
  const char* name;      // the name that must not be blank
};

constexpr MemberKind kKinds[] = {
    {"PEmployLOGrp", "PEmployLOID", "PEmployLO", "MIneDataMMID", "PEmployeeID", "ProductionEmp",
     "PEmployeeName"},
    {"SEmployLOGrp", "SEmployLOID", "SEmployLO", "MineDataMMID", "SEmployeeID", "SalariedEmp",
     "SEmployeeName"},
    {"EquipmentLO", "EquipGrpID", "EquipGLO", "MineDataMMID", "EquipID", "Equipment", "EquipName"},
};

}  // namespace

void PurgeBlankCrewAndEquipmentRows(TQuarnelDataForm& data) {
  if (!data.MMT.active() || data.MMT.isEmpty()) return;
  const int mmid = integer(data.MMT, "MMID");
  Database& db = data.database();
  int deleted = 0;
  {
    Transaction t(db);
    for (const MemberKind& k : kKinds) {
      const QString sql =
          QStringLiteral(
              "DELETE FROM \"%1\" WHERE \"%2\" IN (SELECT g.\"%2\" FROM \"%3\" g "
              "JOIN MineDataMM s ON s.MineDataMMID = g.\"%4\" WHERE s.MMID = ?) "
              "AND NOT EXISTS (SELECT 1 FROM \"%6\" i WHERE i.\"%5\" = \"%1\".\"%5\" "
              "AND TRIM(COALESCE(i.\"%7\", '')) <> '')")
              .arg(QLatin1String(k.members), QLatin1String(k.groupKey), QLatin1String(k.groups),
                   QLatin1String(k.section), QLatin1String(k.itemKey), QLatin1String(k.items),
                   QLatin1String(k.name));
      deleted += db.connection().execute(sql, {mmid});
    }
    t.commit();
  }
  if (deleted == 0) return;
  for (Dataset* view :
       {static_cast<Dataset*>(&data.PEmLOGrpT), static_cast<Dataset*>(&data.SEmLOGrpT),
        static_cast<Dataset*>(&data.EquipLOT), static_cast<Dataset*>(&data.PEmLOGrpQ),
        static_cast<Dataset*>(&data.SEmLOGrpQ), static_cast<Dataset*>(&data.EquipLOQ)})
    if (view->state() == DatasetState::Browse) view->refresh();
}

}  // namespace quarnel
