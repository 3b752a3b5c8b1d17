#pragma once
// Number cells that read back as the numbers written. libxlsxwriter prints a number cell's value
// with 16 significant digits (printf "%.16G"), which does not always read back as the same
// double: 0.30000000000000004 becomes 0.3, the largest double a text that overflows. Such cells
// are noted while a sheet is written, and once the workbook file is complete their values are
// replaced by the shortest texts that read back exactly; the cells stay number cells.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {

class ExactNumbers {
 public:
  // Takes the decimal point the C library prints now, as libxlsxwriter's printf will.
  ExactNumbers();

  // A number cell of the sheet (0 for the workbook's first) being written: noted when the
  // writer's text of the value would not read back as the value.
  void note(int sheet, uint32_t row, uint16_t column, double value);
  bool empty() const { return sheets_.empty(); }

  // Puts the noted values into the workbook file (the saved .xlsx). Throws ExchangeError when
  // the file is not the workbook the cells were noted for.
  void putInto(const QString& workbookFile) const;

 private:
  struct Cell {
    uint32_t row;
    uint16_t column;
    std::string text;
  };
  std::vector<std::vector<Cell>> sheets_;  // per sheet, in the order written
  bool pointIsDot_ = true;
};

}  // namespace quarnel
