#pragma once
// A status bar of named text panels. A panel is normal (the window's colours), busy (yellow),
// filtered (red with yellow text), or any colour a window sets by name.
#include <QColor>
#include <QStatusBar>
#include <QStringList>
#include <map>

class QLabel;

namespace quarnel {

class StatusPanels : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusPanels(QWidget* parent = nullptr);

  // Adds a panel at the right end; a width of 0 lets it take the room left over.
  QLabel* addPanel(const QString& name, int width = 0);
  // nullptr for an unknown name.
  QLabel* panel(const QString& name) const;
  QStringList panelNames() const { return names_; }

  // Unknown names are ignored.
  void setText(const QString& name, const QString& text);
  QString text(const QString& name) const;
  // Background and text colour; an invalid text colour keeps the normal one.
  void setColor(const QString& name, const QColor& background, const QColor& textColor = {});
  void setText(const QString& name, const QString& text, const QColor& background,
               const QColor& textColor = {});
  void setNormal(const QString& name);
  // The text on yellow.
  void setBusy(const QString& name, const QString& text);
  // Red with yellow text while on; normal otherwise. The text is the window's to set.
  void setFiltered(const QString& name, bool on);

  QColor color(const QString& name) const;
  QColor textColor(const QString& name) const;
  bool isNormal(const QString& name) const;

 private:
  QStringList names_;
  std::map<QString, QLabel*> panels_;
};

}  // namespace quarnel
