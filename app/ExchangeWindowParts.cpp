/*
 * Small factories and binding helpers that the exchange windows share. Each factory creates its
 * widget with the given parent, so Qt's parent ownership deletes it with the window, and sets an
 * object name taken from the Latin-1 argument. A grid from grid() cannot be edited and keeps its
 * columns fitted; bind() then gives it a dataset and captions, and showOnly() picks its columns.
 */
#include "app/ExchangeWindowParts.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "widgets/DataGrid.h"

namespace quarnel::exchangeui {

QLabel* heading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setWordWrap(true);
  return l;
}

QPushButton* button(const QString& text, QWidget* parent, const char* objectName) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(objectName));
  return b;
}

QProgressBar* progressBar(QWidget* parent, const char* objectName) {
  auto* b = new QProgressBar(parent);
  b->setObjectName(QString::fromLatin1(objectName));
  b->setRange(0, 100);
  b->setValue(0);
  return b;
}

DataGrid* grid(QWidget* parent, const char* objectName) {
  auto* g = new DataGrid(parent);
  g->setObjectName(QString::fromLatin1(objectName));
  g->setKeepColumnsFitted(true);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return g;
}

void bind(DataGrid* g, Dataset* ds, const std::vector<std::pair<QString, QString>>& titles) {
  g->setDataset(ds);
  // A null dataset only unbinds the grid; any titles are skipped.
  if (!ds) return;
  for (const auto& [field, title] : titles) g->datasetModel()->setFieldTitle(field, title);
  g->fitColumnsToContents();
}

// Field names match case-insensitively but keep the dataset's own spelling and order. With no
// dataset, or no match at all, the list passed in is used as it stands.
void showOnly(DataGrid* grid, const QStringList& fields) {
  QStringList shown;
  if (const Dataset* ds = grid->dataset())
    for (int i = 0; i < ds->fieldCount(); ++i)
      if (fields.contains(ds->field(i).fieldName(), Qt::CaseInsensitive))
        shown << ds->field(i).fieldName();
  grid->setShownFields(shown.isEmpty() ? fields : shown);
}

}  // namespace quarnel::exchangeui
