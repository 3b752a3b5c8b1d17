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
#include <vector>

namespace quarnel {

class Dataset;

struct XlsxSheet {
  QString name;         // at most 31 characters, none of []:*?/\ .
  QString definedName;  // workbook-wide name of the range from A1 over heading and data
  QStringList headings;
  std::vector<std::vector<QVariant>> rows;  // each as long as headings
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

// A sheet of every row a dataset shows (its filter honoured), from its first row, with a
// column for each field but binary ones, headed by the field names. The cursor does not move.
XlsxSheet sheetFromDataset(Dataset& ds, const QString& sheetName, const QString& definedName);

// "A", ..., "Z", "AA", ... for a 0-based column.
QString xlsxColumnName(int column);

}  // namespace quarnel
