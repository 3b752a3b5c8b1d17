/*
 * Defers the base style's toolbar-extension icon until it is used. standardIcon hands out an icon
 * whose engine holds only the base style and the icon's kind. The first drawing, size or pixmap
 * request reads the real icon from that style; later requests reuse it. Any other icon, or that
 * one asked for with an option, goes straight through the proxy.
 */
#include "app/ProgramStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace quarnel {

namespace {

// An icon of a style, read from the style when it is first needed.
class DeferredIconEngine : public QIconEngine {
 public:
  DeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which)
      : style_(style), which_(which) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  // Present until drawn; asking must not read it.
  bool isNull() override { return style_.isNull(); }
  // The copy carries read_ and icon_ too, so a clone of an icon that was already read does not ask
  // the style again.
  QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

 private:
  // Reads at most once. If the guarded style pointer has been cleared because the style was
  // destroyed, nothing is read and the empty icon_ is returned.
  const QIcon& icon() {
    if (!read_ && style_) {
      icon_ = style_->standardIcon(which_);
      read_ = true;
    }
    return icon_;
  }

  QPointer<const QStyle> style_;
  QStyle::StandardPixmap which_;
  QIcon icon_;
  bool read_ = false;
};

}  // namespace

ProgramStyle::ProgramStyle(const QString& baseStyleName) : QProxyStyle(baseStyleName) {}

QIcon ProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                 const QWidget* widget) const {
  // Only the request with no option is deferred. With an option, the base style is asked at once
  // through the proxy.
  if (icon == SP_ToolBarHorizontalExtensionButton && !option)
    return QIcon(new DeferredIconEngine(baseStyle(), icon));
  return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace quarnel
