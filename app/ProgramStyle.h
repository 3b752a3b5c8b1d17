#pragma once
// The program's style: the desktop's own style with one difference. The menu bar's extension
// button (shown only when the menus do not fit) takes its icon from image files as soon as a
// menu bar is made, and the first image read loads every image-format plugin: a large part of
// making the main window. Here that icon is read when it is first drawn.
#include <QProxyStyle>

namespace quarnel {

class ProgramStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // Over the style of that name (the application's own when the program starts).
  explicit ProgramStyle(const QString& baseStyleName);

  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace quarnel
