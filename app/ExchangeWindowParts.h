#pragma once
// Controls the exchange windows build alike: bold headings, named buttons, read-only grids
// whose columns fit their contents, and the choice of the columns a grid shows.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace quarnel {

class DataGrid;
class Dataset;

namespace exchangeui {

// A text of the exchange core's (UTF-8) as a QString.
inline QString txt(const char* s) { return QString::fromUtf8(s); }

QLabel* heading(const QString& text, QWidget* parent);
QPushButton* button(const QString& text, QWidget* parent, const char* objectName);
QProgressBar* progressBar(QWidget* parent, const char* objectName);
// A read-only grid.
DataGrid* grid(QWidget* parent, const char* objectName);
// Shows a dataset (nullptr: none) with its columns fitted; the last one takes the rest. The
// fields named in `titles` are captioned on this grid alone (field, title): their labels are
// every view's.
void bind(DataGrid* grid, Dataset* ds, const std::vector<std::pair<QString, QString>>& titles = {});
// The grid shows the named fields of its dataset only, in the dataset's order; the other views
// of the dataset keep their columns.
void showOnly(DataGrid* grid, const QStringList& fields);

}  // namespace exchangeui
}  // namespace quarnel
