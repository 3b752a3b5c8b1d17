#include "widgets/StateColors.h"

#include <QApplication>
#include <QWidget>

namespace quarnel {

QColor insertStateColor() { return QColor(128, 128, 0); }
QColor editStateColor() { return QColor(0, 128, 128); }

QColor datasetStateColor(DatasetState state) {
  switch (state) {
    case DatasetState::Insert: return insertStateColor();
    case DatasetState::Edit: return editStateColor();
    default: return {};
  }
}

void colorByState(QWidget* widget, DatasetState state, QPalette::ColorRole role) {
  if (!widget) return;
  QColor c = datasetStateColor(state);
  if (!c.isValid()) {
    const QWidget* parent = widget->parentWidget();
    c = (parent ? parent->palette() : QApplication::palette(widget)).color(role);
  }
  QPalette p = widget->palette();
  p.setColor(role, c);
  widget->setPalette(p);
  if (role == QPalette::Window) widget->setAutoFillBackground(true);
}

StateColorBinding::StateColorBinding(Dataset* dataset, QWidget* target, QPalette::ColorRole role)
    : QObject(target), target_(target), role_(role) {
  ds_.observe(dataset);
  apply();
}

void StateColorBinding::datasetChanged(Dataset&, DatasetChange) { apply(); }

void StateColorBinding::datasetGone() { apply(); }

void StateColorBinding::apply() {
  const DatasetState st = ds_ ? ds_->state() : DatasetState::Inactive;
  const QColor c = datasetStateColor(st);
  // Scrolls and value changes come often; the palette changes only with the colour.
  if (applied_ && c == shown_) return;
  colorByState(target_, st, role_);
  shown_ = c;
  applied_ = true;
}

}  // namespace quarnel
