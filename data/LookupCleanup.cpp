/*
 * Finds lookup rows that no other table refers to and lists or deletes them. It also removes
 * mine-model section, group and member rows whose parent row is gone. specOf maps each category to
 * its lookup dataset, its key and name fields and the table that refers to it. scan borrows the
 * copy module's GS and PA datasets, points them at the referencing tables and filters them key by
 * key. purgeOrphans works top-down (sections, then groups, then members), so a row orphaned by an
 * earlier deletion is caught in the same run; ClosedAfterwards leaves borrowed datasets unfiltered
 * and closed.
 */
#include "data/LookupCleanup.h"

#include <exception>
#include <optional>
#include <set>

#include "data/CopyDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"

namespace quarnel {

namespace {

// inAreas is true only for haul costs and taxes, whose keys Area also refers to.
struct CategorySpec {
  Table& lookup;
  QString key;
  QString name;
  QString referencing;  // searched through GS
  bool inAreas;         // also searched through PA on Area
};

// Equipment breaks out of the switch to the trailing return, so every enumerator yields a spec
// without a default case.
CategorySpec specOf(TQuarnelDataForm& m, LookupCategory c) {
  switch (c) {
    case LookupCategory::HaulCost:
      return {m.HaulCostT, db::HaulCost::HaulID, db::HaulCost::HaulName, db::MineData::table, true};
    case LookupCategory::Taxes:
      return {m.TaxesT, db::Taxes::TaxID, db::Taxes::TaxName, db::MineData::table, true};
    case LookupCategory::HourlyEmployee:
      return {m.PEmployeeT, db::ProductionEmp::PEmployeeID, db::ProductionEmp::PEmployeeName,
              db::PEmployLOGrp::table, false};
    case LookupCategory::SalariedEmployee:
      return {m.SEmployeeT, db::SalariedEmp::SEmployeeID, db::SalariedEmp::SEmployeeName,
              db::SEmployLOGrp::table, false};
    case LookupCategory::Wages:
      return {m.WagesT, db::Wages::WagesID, db::Wages::GradeName, db::ProductionEmp::table, false};
    case LookupCategory::Equipment: break;
  }
  return {m.EquipT, db::Equipment::EquipID, db::Equipment::EquipName, db::EquipmentLO::table,
          false};
}

// "<key> = <value>" for a key read from a row; a value that is no whole number throws.
QString keyFilter(const QString& field, const QString& value) {
  return FilterExpression::equalsCondition(field, FieldType::Integer, value);
}

// Leaves t filtered on the value, so a later walk must lift the filter; a key that is not a whole
// number throws through keyFilter.
bool hasRowWith(Table& t, const QString& field, const QString& value) {
  t.setFilter(keyFilter(field, value));
  t.setFiltered(true);
  return !t.isEmpty();
}

// Closes a run-time table and lifts its filter, whatever happens.
struct ClosedAfterwards {
  Table& t;
  ~ClosedAfterwards() {
    // A throwing destructor during unwinding would end the program, so any failure here is
    // swallowed and the exception already in flight is the one the caller sees.
    try {
      t.setFiltered(false);
      t.setFilter(QString());
      t.close();
    } catch (...) {
    }
  }
};

// Deletes every row the filter "<field> = <value>" shows, one value at a time.
void deleteRowsWith(Table& t, const QString& field, const std::vector<QString>& values) {
  for (const QString& v : values) {
    t.setFilter(keyFilter(field, v));
    t.setFiltered(true);
    // Each remove() shrinks the filtered view, so going back to first() until it is empty removes
    // every match; the filter stays set for the caller to lift.
    while (!t.isEmpty()) {
      t.first();
      t.remove();
    }
  }
}

}  // namespace

QStringList LookupCleanup::headings(LookupCategory c) {
  switch (c) {
    case LookupCategory::HaulCost:
      return {QStringLiteral("Haul Cost ID"), QStringLiteral("Haul Cost Name")};
    case LookupCategory::Taxes: return {QStringLiteral("Tax ID"), QStringLiteral("Tax Name")};
    case LookupCategory::HourlyEmployee:
      return {QStringLiteral("Hourly ID"), QStringLiteral("Hourly Name"),
              QStringLiteral("Wages ID"), QStringLiteral("Grade Name")};
    case LookupCategory::SalariedEmployee:
      return {QStringLiteral("Salaried ID"), QStringLiteral("Salaried Name")};
    case LookupCategory::Wages: return {QStringLiteral("Wages ID"), QStringLiteral("Wages Name")};
    case LookupCategory::Equipment: break;
  }
  return {QStringLiteral("Equipment ID"), QStringLiteral("Equipment Name")};
}

bool LookupCleanup::purgesFirst(LookupCategory c) {
  return c == LookupCategory::HourlyEmployee || c == LookupCategory::SalariedEmployee ||
         c == LookupCategory::Equipment;
}

std::vector<CleanupLine> LookupCleanup::scan(LookupCategory c, bool deleteRows) {
  const CategorySpec s = specOf(mine_, c);
  Table& gs = copy_.GS;
  Table& pa = copy_.PA;
  const QString& key = s.key;
  std::vector<CleanupLine> lines;
  // Rows deleted through one cursor are gone from every other once the run has ended.
  std::optional<ShowStoredRows> shown;
  if (deleteRows) shown.emplace(mine_.database());
  {
    ClosedAfterwards closeGs{gs};
    ClosedAfterwards closePa{pa};
    // GS is closed before its table name changes; the name is then switched to the table that
    // refers to this category's keys.
    gs.close();
    gs.setFilter(QString());
    gs.setTableName(s.referencing);
    gs.open();
    if (s.inAreas) {
      pa.close();
      pa.setFilter(QString());
      pa.setTableName(db::Area::table);
      pa.open();
    }
    Table& l = s.lookup;
    if (!l.active()) l.open();
    ControlsOff quiet(l);
    l.first();
    while (!l.eof()) {
      const QString value = text(l, s.key);
      // PA is asked only when GS has no row with the key and the category is also used by areas.
      const bool used = hasRowWith(gs, key, value) || (s.inAreas && hasRowWith(pa, key, value));
      // The row with key 1 is never deleted, even when unused; it falls through and is listed
      // instead.
      if (!used && deleteRows && integer(l, s.key) != 1) {
        l.remove();  // the cursor is on the row that followed
        // continue skips next() because the cursor already stands on the following row; calling
        // next() would pass over that row unchecked.
        continue;
      }
      if (!used) {
        CleanupLine line{{value, text(l, s.name)}, {}};
        if (c == LookupCategory::HourlyEmployee)
          line.cells << text(l, db::ProductionEmp::WagesID)
                     << text(l, db::ProductionEmp::GradeName);
        lines.push_back(line);
      }
      l.next();
    }
  }
  if (c == LookupCategory::Taxes) {
    mine_.AST.close();
    mine_.ASLayoutT.close();
  }
  return lines;
}

std::vector<CleanupLine> LookupCleanup::purgeOrphans(LookupCategory c) {
  // The category's member and group tables: the group's link to its section and its key, and
  // the member's link to its group.
  struct Tables {
    TableName member, group;
    FieldName sectionLink, groupKey, groupLink;
  };
  // Any category other than salaried employees and equipment gets the hourly-employee tables,
  // which are the last branch of this choice.
  const Tables k =
      c == LookupCategory::SalariedEmployee
          ? Tables{db::SEmployLOGrp::table, db::SEmployLO::table, db::SEmployLO::MineDataMMID,
                   db::SEmployLO::SEmployLOID, db::SEmployLOGrp::SEmployLOID}
      : c == LookupCategory::Equipment
          ? Tables{db::EquipmentLO::table, db::EquipGLO::table, db::EquipGLO::MineDataMMID,
                   db::EquipGLO::EquipGrpID, db::EquipmentLO::EquipGrpID}
          : Tables{db::PEmployLOGrp::table, db::PEmployLO::table, db::PEmployLO::MIneDataMMID,
                   db::PEmployLO::PEmployLOID, db::PEmployLOGrp::PEmployLOID};
  const ShowStoredRows shown(mine_.database());
  Table members(QStringLiteral("PurgeMembers"), &mine_.database(), k.member);
  Table groups(QStringLiteral("PurgeGroups"), &mine_.database(), k.group);
  Table& sections = copy_.MMTypeT;
  Table& models = copy_.MMT1;
  ClosedAfterwards closeMembers{members};
  ClosedAfterwards closeGroups{groups};
  ClosedAfterwards closeSections{sections};
  ClosedAfterwards closeModels{models};
  // Each table is reopened with no filter so the walks below see every stored row.
  for (Table* t : {&members, &groups, &sections, &models}) {
    t->close();
    t->setFilter(QString());
    t->open();
  }
  std::vector<CleanupLine> kept;

  // Sections without a model. A section whose model cannot be looked up is no proof that the
  // model is gone: it stays, listed with the error.
  std::vector<QString> lostModels;
  // Keys are collected first and deleted afterwards, so the walk over sections is not disturbed by
  // its own deletions.
  for (sections.first(); !sections.eof(); sections.next()) {
    const QString mmid = text(sections, db::MineDataMM::MMID);
    try {
      if (!hasRowWith(models, db::MineModel::MMID, mmid)) lostModels.push_back(mmid);
    } catch (const std::exception& e) {
      // Example: if the lookup for MMID "x" throws, the line holds the section's own ID, "section
      // of model x" and the error text, and "x" is not queued for deletion.
      kept.push_back({{text(sections, db::MineDataMM::MineDataMMID),
                       QStringLiteral("section of model ") + mmid},
                      QString::fromUtf8(e.what())});
    }
  }
  deleteRowsWith(sections, db::MineDataMM::MMID, lostModels);
  sections.setFiltered(false);

  // Groups without a section.
  std::vector<QString> lostSections;
  for (groups.first(); !groups.eof(); groups.next()) {
    const QString id = text(groups, k.sectionLink);
    // Groups are tested after the lost sections were deleted, so groups that belonged to those
    // sections are removed here too.
    if (!hasRowWith(sections, db::MineDataMM::MineDataMMID, id)) lostSections.push_back(id);
  }
  deleteRowsWith(groups, k.sectionLink, lostSections);
  groups.setFiltered(false);

  // Members without a group.
  std::vector<QString> lostGroups;
  for (members.first(); !members.eof(); members.next()) {
    const QString id = text(members, k.groupLink);
    // Members are tested after the group deletions, so members of groups removed just above are
    // removed as well.
    if (!hasRowWith(groups, k.groupKey, id)) lostGroups.push_back(id);
  }
  deleteRowsWith(members, k.groupLink, lostGroups);
  // Only sections whose test threw are returned; deleted rows are not listed.
  return kept;
}

}  // namespace quarnel
