#pragma once
// Column widths that fit a grid's contents, apart from any widget: the grid wrapper measures
// texts with its font, walks its dataset and applies the result.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace quarnel {

// Pixel width of a text in the grid's font.
using TextWidthFn = std::function<int(const QString& text)>;
// Display text of a column's field in the current row.
using DisplayTextFn = std::function<QString(int column)>;
// Walks the rows from the first to the last, calling visitRow once per row, and leaves the
// dataset on its first row afterwards.
using RowWalker = std::function<void(const std::function<void(const DisplayTextFn&)>& visitRow)>;

// A grid of more than this many columns has only its first kAutoSizedColumnsOfWideGrid sized.
inline constexpr int kAutoSizeColumnLimit = 40;
inline constexpr int kAutoSizedColumnsOfWideGrid = 39;
// Added to every measured text.
inline constexpr int kAutoSizePadding = 10;

// One entry per column: the new width, or 0 for a column to leave as it is (columns beyond the
// sized ones, and any whose computed width is not positive). A column starts at its field
// name's width; each row's trimmed display text may widen it. Missing field names count as
// empty.
std::vector<int> AutoSizeGridColumns(int columnCount, const QStringList& fieldNames,
                                     const TextWidthFn& textWidth, const RowWalker& walkRows);
// The same over rows already read; a row shorter than the grid has empty texts in the rest.
std::vector<int> AutoSizeGridColumns(int columnCount, const QStringList& fieldNames,
                                     const TextWidthFn& textWidth,
                                     const std::vector<QStringList>& rows);

}  // namespace quarnel
