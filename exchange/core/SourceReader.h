#pragma once
// Import sources: a dBase III/IV table or a comma-separated file, read one record at a time in
// file order. The import runs read through this interface, so their memory does not grow with
// the file; ImportSourceTable offers the same file as a dataset for grids and pick lists.
//
// Files are outside input: a file that cannot be read, a malformed header, a record cut
// short and (comma-separated) a record with fields too many or too few or a NUL byte all raise
// SourceError naming the file and, where there is one, the record.
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/Errors.h"
#include "platform/FieldType.h"

namespace quarnel {

// Numbered as the import window's ImportMode: 0 comma-separated file, 1 dBase table.
enum class SourceKind { Csv = 0, Dbf = 1 };

// How a column's type takes part in a schema line. The first four are the value kinds 0 to 3;
// DateTime and Unknown are read with a notice (area import) or refused (quality import);
// Refused columns (memo, binary, auto-increment) never feed a line.
enum class ColumnClass {
  Text = 0,
  Integer = 1,
  Float = 2,
  Logical = 3,
  DateTime,
  Unknown,
  Refused
};

struct SourceColumn {
  QString name;
  FieldType type = FieldType::String;  // the column's type as a dataset field
  int size = 0;                        // width in characters
  int decimals = 0;
  char nativeType = 0;  // the dBase type letter; 0 for a comma-separated column
  ColumnClass columnClass = ColumnClass::Text;
};

class SourceError : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

class SourceReader {
 public:
  virtual ~SourceReader();
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  SourceKind kind() const { return kind_; }
  // The file name without its folder, as messages name it.
  const QString& fileName() const { return fileName_; }
  const std::vector<SourceColumn>& columns() const { return columns_; }
  // Position of a column, found without regard to case; -1 when the source has none.
  int columnIndex(const QString& name) const;

  // Back before the first record.
  virtual void rewind() = 0;
  // Moves to the next record; false after the last. Throws SourceError for a damaged record.
  virtual bool next() = 0;
  // 1-based number of the current record among the records delivered (deleted dBase records
  // are not delivered); 0 before the first.
  qint64 recordNumber() const { return recordNumber_; }
  // The column's text in the current record as the file holds it (dBase texts without their
  // padding blanks), empty before the first record.
  const QString& text(int column) const;
  // The column's value as its field type reads it; null when empty or unreadable.
  QVariant value(int column) const;
  // Share of the file read so far, 0 to 1, for progress displays.
  virtual double progress() const = 0;

 protected:
  SourceReader(SourceKind kind, const QString& fileName);
  void setColumns(std::vector<SourceColumn> columns);
  // The texts of the record now current, one per column.
  std::vector<QString>& record() { return record_; }
  void setRecordNumber(qint64 n) { recordNumber_ = n; }
  // Message text of a SourceError: the file, then what is wrong.
  QString problem(const QString& what) const;

 private:
  SourceKind kind_;
  QString fileName_;
  std::vector<SourceColumn> columns_;
  std::vector<QString> record_;
  qint64 recordNumber_ = 0;
};

// Opens a file as a source of the given kind; throws SourceError when it cannot.
std::unique_ptr<SourceReader> openSource(SourceKind kind, const QString& path);
// Reads a source held in memory (the device must stay open while the reader lives); fileName
// is what messages call it. Used by the fuzz targets and tests.
std::unique_ptr<SourceReader> openSource(SourceKind kind, std::unique_ptr<QIODevice> device,
                                         const QString& fileName);

}  // namespace quarnel
