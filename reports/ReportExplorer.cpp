/*
 * Keeps the report catalogue in two datasets, folders and items, and turns each catalogue command
 * into dataset calls. open() makes both datasets active on first use. The locate helpers position
 * a dataset on one row by its key and hand it back, and edits then go through edit or append, the
 * field setters and post on that current row. New keys come from nextKey, one above the largest
 * key present. Template bytes are parsed before anything is written, so a text that does not read
 * as a template is never stored.
 */
#include "reports/ReportExplorer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "data/SchemaNames.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"
#include "platform/FieldValues.h"
#include "reportkit/ReportRender.h"
#include "reportkit/ReportTemplate.h"

namespace quarnel {

namespace {

constexpr int kReportItem = 1;  // ItemType of a report template

// The next free key of a field.
int nextKey(Dataset& ds, const QString& field) {
  int top = 0;
  // Scans every row for the largest key: an empty table yields 1, and keys 3, 7 and 5 yield 8. A
  // deleted key is reused only when it was the largest.
  ds.forEachRow([&] { top = std::max(top, integer(ds, field)); });
  return top + 1;
}

}  // namespace

ReportExplorerStore::ReportExplorerStore(Dataset& folders, Dataset& items)
    : folders_(folders), items_(items) {}

void ReportExplorerStore::setDictionary(Dataset& tables, Dataset& fields, Dataset& joins) {
  tables_ = &tables;
  fields_ = &fields;
  joins_ = &joins;
}

ReportDictionary ReportExplorerStore::dictionary() const {
  // setDictionary sets all three pointers together, so testing tables_ alone stands for all of
  // them.
  if (!tables_) return {};
  return ReportDictionary::read(*tables_, *fields_, *joins_);
}

void ReportExplorerStore::open() const {
  if (!folders_.active()) folders_.open();
  if (!items_.active()) items_.open();
}

std::vector<ReportExplorerStore::Folder> ReportExplorerStore::folders() const {
  open();
  std::vector<Folder> out;
  folders_.forEachRow([&] {
    out.push_back({integer(folders_, db::rbFolder::FolderID), text(folders_, db::rbFolder::Name),
                   integer(folders_, db::rbFolder::ParentID)});
  });
  // The sort is stable, so names equal but for case keep their row order.
  std::stable_sort(out.begin(), out.end(), [](const Folder& a, const Folder& b) {
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
  });
  return out;
}

std::vector<ReportExplorerStore::Item> ReportExplorerStore::items() const {
  open();
  std::vector<Item> out;
  items_.forEachRow([&] {
    out.push_back({integer(items_, db::rbItem::ItemID), integer(items_, db::rbItem::FolderID),
                   text(items_, db::rbItem::Name), integer(items_, db::rbItem::Size)});
  });
  std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) {
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
  });
  return out;
}

Dataset& ReportExplorerStore::locateItem(int itemId) const {
  open();
  // The returned dataset is the same object each time, positioned on the found row; a caller must
  // finish with that row before another locate or forEachRow moves it.
  if (!items_.locate(db::rbItem::ItemID, {itemId}))
    throw DatasetError(QStringLiteral("There is no report with id %1").arg(itemId));
  return items_;
}

Dataset& ReportExplorerStore::locateFolder(int folderId) const {
  open();
  if (!folders_.locate(db::rbFolder::FolderID, {folderId}))
    throw DatasetError(QStringLiteral("There is no folder with id %1").arg(folderId));
  return folders_;
}

int ReportExplorerStore::newFolder(int parentId, const QString& name) {
  open();
  const int id = nextKey(folders_, db::rbFolder::FolderID);
  folders_.append();
  setInteger(folders_, db::rbFolder::FolderID, id);
  // Names longer than 60 characters are cut to 60, here, on import and in both renames.
  setText(folders_, db::rbFolder::Name, name.left(60));
  setInteger(folders_, db::rbFolder::ParentID, parentId);
  folders_.post();
  return id;
}

int ReportExplorerStore::importTemplate(int folderId, const QString& filePath) {
  QFile f(filePath);
  if (!f.open(QIODevice::ReadOnly))
    throw DatasetError(QStringLiteral("Cannot read \"%1\": %2").arg(filePath, f.errorString()));
  const QByteArray bytes = f.readAll();
  // Parsing comes before append, so if it throws the items table gets no half-made row; the parsed
  // result is discarded and only the raw bytes are stored.
  ReportTemplate::parse(bytes, QFileInfo(filePath).fileName());  // a template, or nothing stored
  open();
  const int id = nextKey(items_, db::rbItem::ItemID);
  items_.append();
  setInteger(items_, db::rbItem::ItemID, id);
  setInteger(items_, db::rbItem::FolderID, folderId);
  setText(items_, db::rbItem::Name, QFileInfo(filePath).completeBaseName().left(60));
  setInteger(items_, db::rbItem::Size, static_cast<int>(bytes.size()));
  setInteger(items_, db::rbItem::ItemType, kReportItem);
  items_.fieldByName(db::rbItem::Modified).setValue(QDateTime::currentDateTime());
  items_.fieldByName(db::rbItem::Template).setValue(bytes);
  items_.post();
  return id;
}

bool ReportExplorerStore::exportTemplate(int itemId, const QString& filePath,
                                         QString* error) const {
  return writeReportFile(filePath, templateText(itemId), error);
}

void ReportExplorerStore::renameFolder(int folderId, const QString& name) {
  Dataset& f = locateFolder(folderId);
  f.edit();
  setText(f, db::rbItem::Name, name.left(60));
  f.post();
}

void ReportExplorerStore::renameItem(int itemId, const QString& name) {
  Dataset& i = locateItem(itemId);
  i.edit();
  setText(i, db::rbItem::Name, name.left(60));
  i.post();
}

void ReportExplorerStore::deleteFolder(int folderId) {
  open();
  std::vector<int> below;
  // Ids are gathered first and deleted afterwards, so no row is removed while forEachRow walks the
  // same dataset.
  folders_.forEachRow([&] {
    if (integer(folders_, db::rbFolder::ParentID) == folderId)
      below.push_back(integer(folders_, db::rbFolder::FolderID));
  });
  // Sub-folders go depth first, each with its own items, before this folder's items and the folder
  // itself.
  for (const int sub : below) deleteFolder(sub);
  std::vector<int> contents;
  items_.forEachRow([&] {
    if (integer(items_, db::rbItem::FolderID) == folderId)
      contents.push_back(integer(items_, db::rbItem::ItemID));
  });
  for (const int item : contents) deleteItem(item);
  // Located again by id, since the deletions above moved the folders dataset's current row.
  locateFolder(folderId).remove();
}

void ReportExplorerStore::deleteItem(int itemId) { locateItem(itemId).remove(); }

QByteArray ReportExplorerStore::templateText(int itemId) const {
  return locateItem(itemId).fieldByName(db::rbItem::Template).value().toByteArray();
}

void ReportExplorerStore::setTemplateText(int itemId, const QByteArray& bytes) {
  Dataset& i = locateItem(itemId);
  // Validated under the item's stored name before edit, so a bad text throws and leaves the row
  // untouched; Size and Modified change together with the text.
  ReportTemplate::parse(bytes, text(i, db::rbItem::Name));
  i.edit();
  i.fieldByName(db::rbItem::Template).setValue(bytes);
  setInteger(i, db::rbItem::Size, static_cast<int>(bytes.size()));
  i.fieldByName(db::rbItem::Modified).setValue(QDateTime::currentDateTime());
  i.post();
}

}  // namespace quarnel
