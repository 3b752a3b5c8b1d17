/*
 * Copies one mine model row and its whole tree of child rows from source cursors into destination
 * cursors, so that each copied row hangs under the parent row copied just before it. Run filters
 * the source model cursor and requires exactly one row there, sizes the progress step from
 * countWork, then runs copyModel inside one transaction. copyModel walks each section and, under
 * it, the assumption rows and three kinds of group with their members. A failed row throws
 * CopyFailed, which Run catches to roll back, reset NewModelId and show that row kind's message.
 * After a commit, the blank crew and equipment rows of the mine-data module's current model are
 * purged.
 */
#include "data/MineModelCopy.h"

#include <QStringList>
#include <exception>

#include "data/CopyDataForm.h"
#include "data/MineModelPurge.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

// Shown when the filtered source model cursor does not hold exactly one row.
constexpr char kFilterFailed[] = "Error setting Filter for copy!";

// A failed row: the message of its kind.
struct CopyFailed {
  // Always one of the string literals passed to copyRow, so it outlives the throw.
  const char* message;
};

// Copies every stored field but the first (a key or a parent link) and the row's own key and
// parent link.
void copyFields(const Dataset& from, Dataset& to, const QStringList& notCopied) {
  // Calculated and auto-increment fields are skipped, as are the names in notCopied, compared
  // case-insensitively; the caller puts the row's key and parent link there so the new row gets
  // its own key and a link it sets itself.
  for (int i = 1; i < from.fieldCount(); ++i) {
    const Field& f = from.field(i);
    if (f.isCalculated() || f.dataType() == FieldType::AutoInc ||
        notCopied.contains(f.fieldName(), Qt::CaseInsensitive))
      continue;
    // A field the destination lacks is skipped without error.
    Field* target = to.findField(f.fieldName());
    if (target) target->setValue(f.value());
  }
}

}  // namespace

TMineModelCopy::TMineModelCopy(TCopyDataForm& copy, TQuarnelDataForm& mineData)
    : copy_(copy), mineData_(mineData) {}

void TMineModelCopy::Open() {
  // A dataset that is already active is left as it is.
  for (Table* t :
       {&copy_.MMT, &copy_.MineDataMMT, &copy_.MineDataTT, &copy_.PEmLOT, &copy_.PEmLOGrpT,
        &copy_.SEmLOT, &copy_.SEmLOGrpT, &copy_.EquipGLOT, &copy_.EquipLOT, &copy_.MMCT,
        &copy_.MineDataMMCT, &copy_.MineDataCTT, &copy_.PEmLOCT, &copy_.PEmLOGrpCT, &copy_.SEmLOCT,
        &copy_.SEmLOGrpCT, &copy_.EquipGLOCT, &copy_.EquipLOCT})
    if (!t->active()) t->open();
}

void TMineModelCopy::Close() {
  // Closes in the reverse of Open's order, destination cursors first, whether or not each is open.
  for (Table* t :
       {&copy_.EquipLOCT, &copy_.EquipGLOCT, &copy_.SEmLOGrpCT, &copy_.SEmLOCT, &copy_.PEmLOGrpCT,
        &copy_.PEmLOCT, &copy_.MineDataCTT, &copy_.MineDataMMCT, &copy_.MMCT, &copy_.EquipLOT,
        &copy_.EquipGLOT, &copy_.SEmLOGrpT, &copy_.SEmLOT, &copy_.PEmLOGrpT, &copy_.PEmLOT,
        &copy_.MineDataTT, &copy_.MineDataMMT, &copy_.MMT})
    t->close();
}

void TMineModelCopy::advance() {
  // step_ is a whole number, so the position falls short of 100 after the last step; Run sends 100
  // itself once the copy is committed.
  position_ += step_;
  if (Progress) Progress(position_);
}

// 1 + sections + per section its assumption rows, crews, crew members, groups and lines.
int TMineModelCopy::countWork() {
  // Counts the calls copyModel makes to advance. Example: one section with 2 assumption rows and
  // one hourly group of 3 members gives 1 + 1 + 2 + (1 + 3) = 8. The child counts are read while
  // sections sits on each row.
  int c = 1;
  Dataset& sections = copy_.MineDataMMT;
  for (sections.first(); !sections.eof(); sections.next()) {
    ++c;
    c += copy_.MineDataTT.recordCount();
    for (auto [groups, members] : {std::pair<Dataset*, Dataset*>{&copy_.PEmLOT, &copy_.PEmLOGrpT},
                                   {&copy_.SEmLOT, &copy_.SEmLOGrpT},
                                   {&copy_.EquipGLOT, &copy_.EquipLOT}})
      for (groups->first(); !groups->eof(); groups->next()) c += 1 + members->recordCount();
  }
  // Never below 1, so Run's division cannot be by zero; above 100 the step becomes 0 and the bar
  // stays at 0 until the final 100.
  return c;
}

void TMineModelCopy::copyModel() {
  // Inserts a copy of the source row under the destination's parent row and posts it.
  auto copyRow = [this](const Dataset& from, Dataset& to, const QStringList& notCopied,
                        const QString& link, const Dataset* parent, const QString& parentKey,
                        const char* message) {
    // Any std::exception from append, the field copy, BeforePost or post cancels the pending
    // insert, so the destination cursor is not left editing, and becomes a CopyFailed carrying
    // this row kind's message.
    try {
      to.append();
      copyFields(from, to, notCopied);
      // The parent was posted before this call, so this reads the parent's new key and links the
      // copy into the new tree; the model row has no parent and gets no link.
      if (parent) to.fieldByName(link).setValue(integer(*parent, parentKey));
      if (BeforePost) BeforePost(to);
      to.post();
    } catch (const std::exception&) {
      if (editing(to)) to.cancel();
      throw CopyFailed{message};
    }
  };
  copyRow(copy_.MMT, copy_.MMCT, {db::MineModel::MMID}, nullptr, nullptr, nullptr,
          "Could NOT copy Model data!");
  // Read after the post, so it is the key the new model row was stored with.
  NewModelId = integer(copy_.MMCT, db::MineModel::MMID);
  advance();

  Dataset& sections = copy_.MineDataMMT;
  for (sections.first(); !sections.eof(); sections.next()) {
    copyRow(sections, copy_.MineDataMMCT, {db::MineDataMM::MMID, db::MineDataMM::MineDataMMID},
            db::MineDataMM::MMID, &copy_.MMCT, db::MineModel::MMID,
            "Could NOT copy Mine Type Groupings data!");
    advance();
    // Every assumption row and group of this section links to this row's key.
    const Dataset& newSection = copy_.MineDataMMCT;
    for (copy_.MineDataTT.first(); !copy_.MineDataTT.eof(); copy_.MineDataTT.next()) {
      copyRow(copy_.MineDataTT, copy_.MineDataCTT,
              {db::MineData::MineDataMMID, db::MineData::MineDataID}, db::MineData::MineDataMMID,
              &newSection, db::MineDataMM::MineDataMMID, "Could NOT copy Mine Type data!");
      advance();
    }
    // One group table and its member table, on both sides, with the column names that tie them
    // together.
    struct Kind {
      Dataset& groups;
      Dataset& members;
      Dataset& newGroups;
      Dataset& newMembers;
      QString sectionLink;
      QString groupKey;
      QString memberLink;  // to the group
      QString memberKey;
      const char* groupMessage;
      const char* memberMessage;
    };
    const Kind kinds[] = {
        {copy_.PEmLOT, copy_.PEmLOGrpT, copy_.PEmLOCT, copy_.PEmLOGrpCT,
         db::PEmployLO::MIneDataMMID, db::PEmployLO::PEmployLOID, db::PEmployLOGrp::PEmployLOID,
         db::PEmployLOGrp::PELOGrpID, "Could NOT copy Hourly Employee Groupings data!",
         "Could NOT copy Hourly Employee data!"},
        {copy_.SEmLOT, copy_.SEmLOGrpT, copy_.SEmLOCT, copy_.SEmLOGrpCT,
         db::SEmployLO::MineDataMMID, db::SEmployLO::SEmployLOID, db::SEmployLOGrp::SEmployLOID,
         db::SEmployLOGrp::SELOGrpID, "Could NOT copy Salaryied Employee Groupings data!",
         "Could NOT copy Salaried Employee data!"},
        {copy_.EquipGLOT, copy_.EquipLOT, copy_.EquipGLOCT, copy_.EquipLOCT,
         db::EquipGLO::MineDataMMID, db::EquipGLO::EquipGrpID, db::EquipmentLO::EquipGrpID,
         db::EquipmentLO::EquipLOID, "Could NOT copy Equipment Groupings data!",
         "Could NOT copy Equipment data!"},
    };
    // Each copied group is posted before its members, so they link to the new group's key read
    // from newGroups; a group's own advance comes after its members'.
    for (const Kind& k : kinds) {
      for (k.groups.first(); !k.groups.eof(); k.groups.next()) {
        copyRow(k.groups, k.newGroups, {k.sectionLink, k.groupKey}, k.sectionLink, &newSection,
                db::MineDataMM::MineDataMMID, k.groupMessage);
        for (k.members.first(); !k.members.eof(); k.members.next()) {
          copyRow(k.members, k.newMembers, {k.memberLink, k.memberKey}, k.memberLink, &k.newGroups,
                  k.groupKey, k.memberMessage);
          advance();
        }
        advance();
      }
    }
  }
}

bool TMineModelCopy::Run() {
  // Cleared before anything can fail, so a failed run never leaves the previous run's key.
  NewModelId = 0;
  FilterFailed = false;
  position_ = 0;
  if (Progress) Progress(0);
  Dataset& source = copy_.MMT;
  source.setFiltered(true);
  // Zero rows or several rows both stop the run before any row is written, with the filter cleared
  // again.
  if (source.recordCount() != 1) {
    prompts().error(QString::fromLatin1(kFilterFailed));
    FilterFailed = true;
    source.setFiltered(false);
    return false;
  }
  // Example: 8 units of work give a step of 12, and the last advance reaches 96.
  step_ = 100 / countWork();
  {
    Transaction t(*copy_.MMCT.database());
    try {
      copyModel();
    } catch (const CopyFailed& failed) {
      t.rollback();
      NewModelId = 0;
      source.setFiltered(false);
      prompts().error(QString::fromLatin1(failed.message));
      return false;
    }
    // The purge below runs only after this commit, in a transaction of its own.
    t.commit();
  }
  source.setFiltered(false);
  if (Progress) Progress(100);
  PurgeBlankCrewAndEquipmentRows(mineData_);
  return true;
}

}  // namespace quarnel
