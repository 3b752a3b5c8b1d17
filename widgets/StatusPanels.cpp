#include "widgets/StatusPanels.h"

#include <QLabel>

namespace quarnel {

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

QLabel* StatusPanels::addPanel(const QString& name, int width) {
  auto* label = new QLabel(this);
  label->setObjectName(name);
  label->setMargin(2);
  if (width > 0) label->setFixedWidth(width);
  addWidget(label, width > 0 ? 0 : 1);
  names_ << name;
  panels_[name] = label;
  return label;
}

QLabel* StatusPanels::panel(const QString& name) const {
  const auto it = panels_.find(name);
  return it == panels_.end() ? nullptr : it->second;
}

void StatusPanels::setText(const QString& name, const QString& text) {
  if (QLabel* p = panel(name)) {
    p->setText(text);
    // Busy texts are shown while the work blocks the event loop.
    p->repaint();
  }
}

QString StatusPanels::text(const QString& name) const {
  const QLabel* p = panel(name);
  return p ? p->text() : QString();
}

void StatusPanels::setColor(const QString& name, const QColor& background,
                            const QColor& textColor) {
  QLabel* p = panel(name);
  if (!p) return;
  // An empty palette takes every colour from the status bar again.
  QPalette pal;
  if (background.isValid()) pal.setColor(QPalette::Window, background);
  if (textColor.isValid()) pal.setColor(QPalette::WindowText, textColor);
  p->setPalette(pal);
  p->setAutoFillBackground(background.isValid());
  p->repaint();
}

void StatusPanels::setText(const QString& name, const QString& text, const QColor& background,
                           const QColor& textColor) {
  setColor(name, background, textColor);
  setText(name, text);
}

void StatusPanels::setNormal(const QString& name) { setColor(name, {}, {}); }

void StatusPanels::setBusy(const QString& name, const QString& text) {
  setText(name, text, Qt::yellow);
}

void StatusPanels::setFiltered(const QString& name, bool on) {
  if (on)
    setColor(name, Qt::red, Qt::yellow);
  else
    setNormal(name);
}

QColor StatusPanels::color(const QString& name) const {
  const QLabel* p = panel(name);
  return p ? p->palette().color(QPalette::Window) : QColor();
}

QColor StatusPanels::textColor(const QString& name) const {
  const QLabel* p = panel(name);
  return p ? p->palette().color(QPalette::WindowText) : QColor();
}

bool StatusPanels::isNormal(const QString& name) const {
  const QLabel* p = panel(name);
  return p && !p->autoFillBackground() && p->palette().resolveMask() == 0;
}

}  // namespace quarnel
