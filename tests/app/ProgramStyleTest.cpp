// The program's style draws as the style under it: the menu bar's extension icon, read only when
// first drawn, looks as the one the style reads at once, and every other icon is the style's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <memory>

#include "app/ProgramStyle.h"

using namespace quarnel;

namespace {

QImage image(const QIcon& icon, int size) { return icon.pixmap(size, size).toImage(); }

TEST(ProgramStyleTest, IconsLookAsTheStyleUnderItDrawsThem) {
  const QString name = QApplication::style()->name();
  ProgramStyle style(name);
  const std::unique_ptr<QStyle> base(QStyleFactory::create(name));
  ASSERT_NE(base, nullptr);
  for (const QStyle::StandardPixmap which :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_MessageBoxWarning,
        QStyle::SP_ArrowDown, QStyle::SP_DialogOkButton}) {
    SCOPED_TRACE(static_cast<int>(which));
    const QIcon icon = style.standardIcon(which);
    const QIcon expected = base->standardIcon(which);
    EXPECT_EQ(icon.isNull(), expected.isNull());
    for (int size : {8, 16, 32}) EXPECT_EQ(image(icon, size), image(expected, size)) << size;
    EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
  }
}

}  // namespace
