/*
 * Computes a width per grid column: each of the first sized columns starts at its field name's
 * measured width plus padding, and each row's trimmed display text can only widen it. The overload
 * over rows already read wraps them in a walker, so both overloads share one measuring path.
 */
#include "platform/GridAutoSize.h"

#include <algorithm>

namespace quarnel {

std::vector<int> AutoSizeGridColumns(int columnCount, const QStringList& fieldNames,
                                     const TextWidthFn& textWidth, const RowWalker& walkRows) {
  // A negative column count gives an empty result.
  const int total = std::max(columnCount, 0);
  // 39, not 40: a grid of exactly 40 columns is sized in full, a wider one loses two.
  const int sized = total > kAutoSizeColumnLimit ? kAutoSizedColumnsOfWideGrid : total;

  std::vector<int> widths(static_cast<size_t>(total), 0);
  for (int c = 0; c < sized; ++c) {
    widths[c] = textWidth(fieldNames.value(c)) + kAutoSizePadding;
  }
  if (walkRows) {
    walkRows([&](const DisplayTextFn& displayText) {
      for (int c = 0; c < sized; ++c) {
        widths[c] = std::max(widths[c], textWidth(displayText(c).trimmed()) + kAutoSizePadding);
      }
    });
  }
  // A negative measured width becomes 0, the value that leaves a column as it is.
  for (int& w : widths) w = std::max(w, 0);
  return widths;
}

std::vector<int> AutoSizeGridColumns(int columnCount, const QStringList& fieldNames,
                                     const TextWidthFn& textWidth,
                                     const std::vector<QStringList>& rows) {
  return AutoSizeGridColumns(columnCount, fieldNames, textWidth,
                             [&rows](const std::function<void(const DisplayTextFn&)>& visitRow) {
                               for (const QStringList& row : rows) {
                                 // QStringList::value gives an empty string past the end of a
                                 // short row.
                                 visitRow([&row](int column) { return row.value(column); });
                               }
                             });
}

}  // namespace quarnel
