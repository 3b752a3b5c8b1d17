// The values a row holds read back as they were set, copies apart from their original.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/RowValues.h"

namespace quarnel {
namespace {

TEST(RowValuesTest, EveryValueReadsBackAsItWasSet) {
  const std::vector<QVariant> values = {
      QVariant(),
      QVariant(qint64(-7)),
      QVariant(std::numeric_limits<qint64>::max()),
      QVariant(2.5),
      QVariant(-0.0),
      QVariant(true),
      QVariant(false),
      QVariant(QString()),  // a null text is not an empty one
      QVariant(QString::fromUtf8("", 0)),
      QVariant(QStringLiteral("Taggart")),
      QVariant(QStringLiteral("Gr\u00fcn \u6df1")),
      QVariant(QDate(2024, 2, 29)),
      QVariant(QDate()),
      QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7, 120))),
      QVariant(QByteArray("\0\1\2", 3)),
      QVariant(int(3)),  // a type no field holds is kept as it is
  };
  RowValues row(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_TRUE(row.isNull(i));
    row.set(i, values[i]);
  }
  // Set again over other values: what was there goes.
  RowValues copy = row;
  for (size_t i = 0; i < values.size(); ++i) row.set(i, values[values.size() - 1 - i]);
  for (size_t i = 0; i < values.size(); ++i) row.set(i, values[i]);
  for (const RowValues* r : {&row, &copy}) {
    for (size_t i = 0; i < values.size(); ++i) {
      SCOPED_TRACE(values[i].toString().toStdString());
      const QVariant back = r->get(i);
      EXPECT_EQ(back.typeId(), values[i].typeId());
      EXPECT_EQ(back, values[i]);
      EXPECT_EQ(back.isNull(), values[i].isNull());
      if (values[i].typeId() == QMetaType::QString) {
        EXPECT_EQ(back.toString().isNull(), values[i].toString().isNull());
      }
    }
  }
  EXPECT_TRUE(std::signbit(row.get(4).toDouble()));
}

TEST(RowValuesTest, TextGivenAsUtf8ReadsAsQtReadsIt) {
  for (const QByteArray& bytes :
       {QByteArray(""), QByteArray("Area 12"), QByteArray("Gr\xc3\xbcn"), QByteArray("\xff\xfe")}) {
    RowValues row(1);
    row.setUtf8(0, bytes.constData(), bytes.size());
    EXPECT_EQ(row.get(0), QVariant(QString::fromUtf8(bytes.constData(), bytes.size())));
    EXPECT_FALSE(row.get(0).toString().isNull());
  }
}

}  // namespace
}  // namespace quarnel
