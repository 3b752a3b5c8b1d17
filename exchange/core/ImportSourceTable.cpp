/*
 * Reads an import source as a dataset that cannot be changed. Field definitions and rows each come
 * from a new SourceReader over the chosen file, and every store operation throws.
 */
#include "exchange/core/ImportSourceTable.h"

namespace quarnel {

ImportSourceTable::ImportSourceTable(const QString& name) : Dataset(name) {}

void ImportSourceTable::setSource(SourceKind kind, const QString& path) {
  close();
  kind_ = kind;
  path_ = path;
  columns_.clear();
}

std::unique_ptr<SourceReader> ImportSourceTable::openReader() const {
  if (path_.isEmpty()) throw SourceError(QStringLiteral("No import file is chosen"));
  return openSource(kind_, path_);
}

std::vector<FieldDef> ImportSourceTable::loadFieldDefs() {
  columns_ = openReader()->columns();
  std::vector<FieldDef> defs;
  for (const SourceColumn& c : columns_) {
    FieldDef d;
    d.name = c.name;
    d.type = c.type;
    // Only string columns keep their size; every other type gets 0.
    d.size = c.type == FieldType::String ? c.size : 0;
    defs.push_back(d);
  }
  return defs;
}

std::vector<Dataset::RowPtr> ImportSourceTable::loadRows(const QStringList&, const QVariantList&) {
  std::vector<RowPtr> rows;
  const std::unique_ptr<SourceReader> reader = openReader();
  // Copies no more values than both the file's columns and the stored fields allow, so neither
  // side is indexed past its end.
  const size_t width = std::min(reader->columns().size(), storedFieldIndexes().size());
  while (reader->next()) {
    RowPtr r = newRow();
    // The reader's record number becomes the row id.
    r->rowid = reader->recordNumber();
    for (size_t i = 0; i < width; ++i) r->values.set(i, reader->value(static_cast<int>(i)));
    rows.push_back(std::move(r));
  }
  return rows;
}

Dataset::RowPtr ImportSourceTable::loadRow(qint64) { return nullptr; }

qint64 ImportSourceTable::storeInsert(const Row&) {
  throw DatasetError(QStringLiteral("%1: An import source is read-only").arg(name()));
}

// Updates and deletes go through storeInsert, so they throw the same read-only DatasetError as an
// insert.
void ImportSourceTable::storeUpdate(const Row&, const Row&) { storeInsert({}); }

void ImportSourceTable::storeDelete(const Row&) { storeInsert({}); }

}  // namespace quarnel
