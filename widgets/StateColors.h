#pragma once
// Colours that tell the user a dataset's state: olive while a record is inserted, teal while
// one is edited, the normal colours while browsing.
#include <QColor>
#include <QObject>
#include <QPalette>

#include "platform/Dataset.h"

class QWidget;

namespace quarnel {

QColor insertStateColor();  // olive
QColor editStateColor();    // teal
// The colour of a state; invalid for the states that keep the normal colours.
QColor datasetStateColor(DatasetState state);

// Colours one role of a widget's palette by a state (the background by default; a grid's
// selection is QPalette::Highlight). Other states give the role back its normal colour.
void colorByState(QWidget* widget, DatasetState state, QPalette::ColorRole role = QPalette::Window);

// Keeps a widget coloured by a dataset's state. Owned by the widget; either it or the dataset
// may go first.
class StateColorBinding : public QObject, public DatasetObserver {
  Q_OBJECT

 public:
  StateColorBinding(Dataset* dataset, QWidget* target, QPalette::ColorRole role = QPalette::Window);

  void datasetChanged(Dataset& ds, DatasetChange change) override;
  void datasetGone() override;

 private:
  void apply();
  ObservedDataset ds_{*this};
  QWidget* target_;
  QPalette::ColorRole role_;
  QColor shown_;
  bool applied_ = false;
};

}  // namespace quarnel
