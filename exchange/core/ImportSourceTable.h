#pragma once
// An import source as a read-only dataset: the import windows' record grid, their lists of
// source columns and of a column's values. Like every dataset it holds its rows in memory; the
// import runs read the same file through openReader(), one record at a time.
#include <memory>

#include "exchange/core/SourceReader.h"
#include "platform/Dataset.h"

namespace quarnel {

class ImportSourceTable : public Dataset {
 public:
  explicit ImportSourceTable(const QString& name = {});

  // Points the dataset at a file; an open dataset is closed first. Opening throws SourceError
  // when the file cannot be read.
  void setSource(SourceKind kind, const QString& path);
  SourceKind sourceKind() const { return kind_; }
  const QString& path() const { return path_; }
  // The columns of the open file (empty while closed).
  const std::vector<SourceColumn>& columns() const { return columns_; }
  // A reader of its own over the same file, positioned before the first record.
  std::unique_ptr<SourceReader> openReader() const;

 protected:
  std::vector<FieldDef> loadFieldDefs() override;
  std::vector<RowPtr> loadRows(const QStringList& linkFields,
                               const QVariantList& linkValues) override;
  RowPtr loadRow(qint64 rowid) override;
  qint64 storeInsert(const Row& row) override;
  void storeUpdate(const Row& before, const Row& after) override;
  void storeDelete(const Row& row) override;
  bool canModify() const override { return false; }

 private:
  SourceKind kind_ = SourceKind::Dbf;
  QString path_;
  std::vector<SourceColumn> columns_;
};

}  // namespace quarnel
