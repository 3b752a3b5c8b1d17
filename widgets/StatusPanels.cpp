#include "widgets/StatusPanels.h"

#include <QLabel>
#include <algorithm>

namespace quarnel {

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

int StatusPanels::addPanel(int width) {
  auto* label = new QLabel(this);
  label->setMargin(2);
  if (width > 0) label->setFixedWidth(width);
  addWidget(label, width > 0 ? 0 : 1);
  panels_.push_back(label);
  leastWidths_.push_back(0);
  return panelCount() - 1;
}

int StatusPanels::addFittedPanel(int leastWidth) {
  auto* label = new QLabel(this);
  label->setMargin(2);
  label->setMinimumWidth(leastWidth);
  addWidget(label);
  panels_.push_back(label);
  leastWidths_.push_back(leastWidth);
  return panelCount() - 1;
}

QLabel* StatusPanels::panel(int place) const {
  return place >= 0 && place < panelCount() ? panels_[static_cast<size_t>(place)] : nullptr;
}

void StatusPanels::setText(int place, const QString& text) {
  if (QLabel* p = panel(place)) {
    p->setText(text);
    // Never narrower than its text: the other panels give way.
    if (const int least = leastWidths_[static_cast<size_t>(place)]; least > 0)
      p->setMinimumWidth(std::max(least, p->sizeHint().width()));
    // Busy texts are shown while the work blocks the event loop.
    p->repaint();
  }
}

QString StatusPanels::text(int place) const {
  const QLabel* p = panel(place);
  return p ? p->text() : QString();
}

void StatusPanels::setColor(int place, const QColor& background, const QColor& textColor) {
  QLabel* p = panel(place);
  if (!p) return;
  // An empty palette takes every colour from the status bar again.
  QPalette pal;
  if (background.isValid()) pal.setColor(QPalette::Window, background);
  if (textColor.isValid()) pal.setColor(QPalette::WindowText, textColor);
  p->setPalette(pal);
  p->setAutoFillBackground(background.isValid());
  p->repaint();
}

void StatusPanels::setText(int place, const QString& text, const QColor& background,
                           const QColor& textColor) {
  setColor(place, background, textColor);
  setText(place, text);
}

void StatusPanels::setNormal(int place) { setColor(place, {}, {}); }

void StatusPanels::setBusy(int place, const QString& text) { setText(place, text, Qt::yellow); }

void StatusPanels::setFiltered(int place, bool on) {
  if (on)
    setColor(place, Qt::red, Qt::yellow);
  else
    setNormal(place);
}

QColor StatusPanels::color(int place) const {
  const QLabel* p = panel(place);
  return p ? p->palette().color(QPalette::Window) : QColor();
}

QColor StatusPanels::textColor(int place) const {
  const QLabel* p = panel(place);
  return p ? p->palette().color(QPalette::WindowText) : QColor();
}

bool StatusPanels::isNormal(int place) const {
  const QLabel* p = panel(place);
  return p && !p->autoFillBackground() && p->palette().resolveMask() == 0;
}

}  // namespace quarnel
