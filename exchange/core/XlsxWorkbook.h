#pragma once
// Excel workbooks written with libxlsxwriter. A workbook is a list of sheets held in memory;
// saving writes all of them, so a workbook that grows by one sheet per export is rewritten
// whole each time. Each sheet holds a heading row of column names and the data below it, from
// cell A1, with a defined name over heading and data.
//
// Cell values: integers and floating-point values become numbers, Booleans logical cells,
// dates and date-times date cells, texts text cells; a null value leaves the cell empty.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTemporaryFile;

namespace quarnel {

class Dataset;

using XlsxRow = std::vector<QVariant>;

struct XlsxSheet {
  QString name;         // at most 31 characters, none of []:*?/\ .
  QString definedName;  // workbook-wide name of the range from A1 over heading and data
  QStringList headings;
  std::vector<XlsxRow> rows;  // each as long as headings
};

class XlsxWorkbook {
 public:
  const std::vector<XlsxSheet>& sheets() const { return sheets_; }
  int sheetCount() const { return static_cast<int>(sheets_.size()); }
  bool isEmpty() const { return sheets_.empty(); }
  void addSheet(XlsxSheet sheet) { sheets_.push_back(std::move(sheet)); }
  void removeLastSheet() { sheets_.pop_back(); }
  void clear() { sheets_.clear(); }

  // Writes every sheet into a temporary file and then puts the whole in the target's place,
  // so the target is either the old file or the complete new one. Throws ExchangeError.
  void save(const QString& path) const;

 private:
  std::vector<XlsxSheet> sheets_;
};

// A save of a workbook with one more sheet whose rows are made while the workbook is written:
// a second thread writes the earlier sheets and then each row of the new one as soon as it is
// added, so that making the rows and writing them overlap. The rows added so far stay readable
// (rows()) by this thread meanwhile. Nothing replaces the target before commit(), which adds
// the sheet to the workbook; a save destroyed before it leaves workbook and target as they were.
class XlsxSave {
 public:
  // Starts writing the workbook and sheet (its rows to come) for path. At most capacity rows
  // can be added; the workbook must not change until the save is committed or destroyed.
  XlsxSave(XlsxWorkbook& workbook, const QString& path, XlsxSheet sheet, size_t capacity);
  ~XlsxSave();
  XlsxSave(const XlsxSave&) = delete;
  XlsxSave& operator=(const XlsxSave&) = delete;

  // Throws std::length_error beyond the capacity.
  void add(XlsxRow row);
  // Every row is in (rows() stays as it is from now on).
  void finish();
  const XlsxRow* rows() const { return sheet_.rows.data(); }
  size_t rowCount() const { return count_; }
  // Waits for the writing and puts the file in the target's place as save() does, then adds the
  // sheet to the workbook. Throws ExchangeError and leaves both as they were when that fails.
  void commit();

 private:
  void write(const QString& file);
  void join();

  XlsxWorkbook& workbook_;  // its sheets are written first; unchanged meanwhile
  QString path_;
  XlsxSheet sheet_;  // rows sized to the capacity; the first count_ are added
  size_t count_ = 0;
  std::unique_ptr<QTemporaryFile> file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t published_ = 0;  // rows the writer may read
  bool finished_ = false;
  bool cancelled_ = false;
  std::exception_ptr failure_;  // of the writer
  std::thread writer_;
};

// A sheet of every row a dataset shows (its filter honoured), from its first row, with a
// column for each field but binary ones, headed by the field names. The cursor does not move.
XlsxSheet sheetFromDataset(Dataset& ds, const QString& sheetName, const QString& definedName);

// "A", ..., "Z", "AA", ... for a 0-based column.
QString xlsxColumnName(int column);

}  // namespace quarnel
