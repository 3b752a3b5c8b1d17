// The values a row holds read back as they were set, copies apart from their original; the same
// of the rows of a load, packed column by column.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/RowValues.h"

namespace quarnel {
namespace {

// Covers each kind of value a slot may hold. It includes a null text beside an empty one, -0.0,
// and an int, which must come back as int and not be widened.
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
  // A new row starts with every slot null, which the first loop checks before each set.
  RowValues row(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_TRUE(row.isNull(i));
    row.set(i, values[i]);
  }
  // Set again over other values: what was there goes.
  RowValues copy = row;
  // The copy was taken before this, so it must keep the first values while row's slots are
  // overwritten; that shows a copy shares no storage with row. Setting in reverse order puts a
  // different kind into each slot first, for example int 3 into slot 0 and null into slot 15.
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
  // QVariant equality treats -0.0 and 0.0 as equal, so the sign of slot 4 is checked on its own.
  EXPECT_TRUE(std::signbit(row.get(4).toDouble()));
}

// Covers an empty byte run, ASCII, two-byte UTF-8 and invalid bytes. All must decode exactly as
// QString::fromUtf8 does, and the empty run must give an empty text that is not null.
TEST(RowValuesTest, TextGivenAsUtf8ReadsAsQtReadsIt) {
  for (const QByteArray& bytes :
       {QByteArray(""), QByteArray("Area 12"), QByteArray("Gr\xc3\xbcn"), QByteArray("\xff\xfe")}) {
    RowValues row(1);
    row.setUtf8(0, bytes.constData(), bytes.size());
    EXPECT_EQ(row.get(0), QVariant(QString::fromUtf8(bytes.constData(), bytes.size())));
    EXPECT_FALSE(row.get(0).toString().isNull());
  }
}

// Two variants of one value: the same type and value, bit for bit for fractions (-0 is not 0),
// null texts apart from empty ones.
void expectSame(const QVariant& back, const QVariant& want) {
  EXPECT_EQ(back.typeId(), want.typeId());
  EXPECT_EQ(back.isNull(), want.isNull());
  // A bitwise comparison keeps -0.0 apart from 0.0 and lets a NaN match the same NaN, which == on
  // doubles never does. It returns early, so QVariant equality is never consulted for fractions.
  if (want.typeId() == QMetaType::Double) {
    const double b = back.toDouble(), w = want.toDouble();
    EXPECT_EQ(std::memcmp(&b, &w, sizeof b), 0) << b << " for " << w;
    return;
  }
  if (want.typeId() == QMetaType::QString) {
    EXPECT_EQ(back.toString().isNull(), want.toString().isNull());
  }
  EXPECT_EQ(back, want);
}

// Columns of rows as a load reads them: each column one way its values can be held (none, one
// value for all, whole numbers of every spread, fractions, yes/no values, texts of ASCII and of
// other characters, kinds mixed), nulls among them or not.
std::vector<std::vector<QVariant>> packColumns(quint32 rows) {
  const QVariant null;
  const auto column = [rows](auto value) {
    std::vector<QVariant> c;
    for (quint32 r = 0; r < rows; ++r) c.push_back(value(r));
    return c;
  };
  // Nulls fall where r % every == 1. With one row (r = 0 only) a column gets no nulls; with two
  // rows, row 1 is null in every such column.
  const auto nullEvery = [](quint32 every, auto value) {
    return [every, value](quint32 r) { return r % every == 1 ? QVariant() : value(r); };
  };
  // Alternating the two 64-bit extremes forces the widest spread of whole numbers.
  const qint64 big = std::numeric_limits<qint64>::max(), small = std::numeric_limits<qint64>::min();
  return {
      column([&](quint32) { return null; }),
      column([](quint32) { return QVariant(qint64(7)); }),
      column([](quint32) { return QVariant(2.5); }),
      column([](quint32) { return QVariant(true); }),
      column([](quint32) { return QVariant(QStringLiteral("Taggart")); }),
      column([](quint32) { return QVariant(QStringLiteral("Gr\u00fcn")); }),
      column([](quint32) { return QVariant(QDate(2024, 2, 29)); }),
      column([](quint32 r) { return QVariant(qint64(r) - 100); }),
      column([](quint32 r) { return QVariant(qint64(r) * 300); }),
      column([](quint32 r) { return QVariant(qint64(r) * 70000); }),
      column([&](quint32 r) { return QVariant(r % 2 ? big : small); }),
      column(nullEvery(3, [](quint32 r) { return QVariant(qint64(r) + 5); })),
      column([](quint32 r) { return QVariant(double(r) * 1e5); }),
      column([](quint32 r) { return QVariant(r % 2 ? -0.0 : double(r)); }),
      column([](quint32 r) { return QVariant(r % 2 ? 9007199254740992.0 : 1.0); }),
      column([](quint32 r) { return QVariant(double(r) / 7); }),
      column([](quint32 r) {
        return QVariant(r % 3 == 0   ? std::numeric_limits<double>::quiet_NaN()
                        : r % 3 == 1 ? std::numeric_limits<double>::infinity()
                                     : -1e300);
      }),
      column(nullEvery(2, [](quint32 r) { return QVariant(double(r) + 0.5); })),
      column([](quint32 r) { return QVariant(r % 3 == 0); }),
      column(nullEvery(4, [](quint32 r) { return QVariant(r % 3 == 0); })),
      column([](quint32 r) { return QVariant(QStringLiteral("Area %1").arg(r)); }),
      column([](quint32 r) {
        return QVariant(r % 2 ? QString::fromUtf8("", 0) : QStringLiteral("Seam %1").arg(r));
      }),
      column(nullEvery(5, [](quint32 r) { return QVariant(QStringLiteral("\u6df1 %1").arg(r)); })),
      column([](quint32 r) {
        return QVariant(r % 2 ? QStringLiteral("Gr\u00fcn") : QStringLiteral("Green"));
      }),
      column([](quint32 r) { return QVariant(QString(700 * (r % 3), QChar(u'x'))); }),
      column([](quint32 r) { return QVariant(QDate(2000, 1, 1).addDays(r)); }),
      column([](quint32 r) {
        // Cycles through eight kinds in one column. With 65 rows every case occurs; with two rows
        // only the null text and the whole number do.
        switch (r % 8) {
          case 0: return QVariant(QString());  // a null text is not an empty one
          case 1: return QVariant(qint64(r));
          case 2: return QVariant(QStringLiteral("kept as stored"));
          case 3: return QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7, 120)));
          case 4: return QVariant(QByteArray("\0\1\2", 3));
          case 5: return QVariant(2.25);
          case 6: return QVariant(int(3));
          default: return QVariant();
        }
      }),
  };
}

TEST(RowValuesTest, PackedRowsReadBackAsTheyWereSet) {
  // Covers one row, two rows (the first that can hold a null from nullEvery), 65 rows and a full
  // group.
  for (const quint32 rows : {1u, 2u, 65u, RowPacker::kGroupRows}) {
    SCOPED_TRACE(rows);
    const std::vector<std::vector<QVariant>> columns = packColumns(rows);
    RowPacker packer(columns.size());
    for (quint32 r = 0; r < rows; ++r) {
      packer.addRow();
      for (size_t c = 0; c < columns.size(); ++c) {
        // Set over another value first, as a load converts what it read.
        packer.setInteger(c, 1);
        packer.set(c, columns[c][r]);
        expectSame(packer.get(c), columns[c][r]);
      }
    }
    const RowPack::Ptr pack = packer.pack();
    ASSERT_EQ(pack->rows(), rows);
    // pack hands over the staged rows, so the packer holds none afterwards.
    EXPECT_EQ(packer.rows(), 0u);
    for (quint32 r = 0; r < rows; ++r) {
      // A view of row r inside the pack reports packed. A copy of it does not, yet it must read
      // the same values.
      const RowValues values(pack.get(), r);
      const RowValues copy = values;
      EXPECT_TRUE(values.packed());
      EXPECT_FALSE(copy.packed());
      for (size_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
        const QVariant& want = columns[c][r];
        for (const RowValues* v : {&values, &copy}) {
          expectSame(v->get(c), want);
          EXPECT_EQ(v->isNull(c), !want.isValid());
          // Whole numbers and yes/no values must also read through integer, with true as 1 and
          // false as 0; fractions must report the Float kind.
          switch (want.typeId()) {
            case QMetaType::LongLong: EXPECT_EQ(v->integer(c), want.toLongLong()); break;
            case QMetaType::Bool: EXPECT_EQ(v->integer(c), want.toBool() ? 1 : 0); break;
            case QMetaType::Double: EXPECT_EQ(v->kind(c), RowValues::Float); break;
            default: break;
          }
          if (want.typeId() == QMetaType::QString) {
            EXPECT_EQ(v->text(c).isNull(), want.toString().isNull());
            EXPECT_EQ(v->text(c), want.toString());
          }
        }
      }
    }
  }
}

TEST(RowValuesTest, AnEmptyTextIsNoNullOneWhereverItIsHeld) {
  // The only text staged: nothing held beside it.
  RowPacker packer(2);
  packer.addRow();
  packer.setUtf8(0, "", 0);
  packer.setText(1, QString::fromUtf8("", 0));
  for (size_t c = 0; c < 2; ++c) expectSame(packer.get(c), QVariant(QString::fromUtf8("", 0)));
  const RowPack::Ptr pack = packer.pack();
  const RowValues values(pack.get(), 0);
  for (size_t c = 0; c < 2; ++c) {
    expectSame(values.get(c), QVariant(QString::fromUtf8("", 0)));
    EXPECT_FALSE(values.text(c).isNull());
  }
}

TEST(RowValuesTest, ASetOnAPackedRowLeavesThePackAsItWas) {
  RowPacker packer(3);
  for (int r = 0; r < 3; ++r) {
    packer.addRow();
    packer.setInteger(0, r);
    packer.setText(1, QStringLiteral("Area %1").arg(r));
    packer.setFraction(2, r + 0.5);
  }
  const RowPack::Ptr pack = packer.pack();
  RowValues edited(pack.get(), 1);
  // Setting one column on a packed view gives the row its own values. Columns it did not touch
  // keep their packed values, and a fresh view of the same pack row still reads the old text.
  edited.setText(1, QStringLiteral("Gr\u00fcn"));
  EXPECT_FALSE(edited.packed());
  EXPECT_EQ(edited.get(0), QVariant(qint64(1)));
  EXPECT_EQ(edited.get(1), QVariant(QStringLiteral("Gr\u00fcn")));
  EXPECT_EQ(edited.get(2), QVariant(1.5));
  const RowValues again(pack.get(), 1);
  EXPECT_EQ(again.get(1), QVariant(QStringLiteral("Area 1")));
  RowValues nulled(pack.get(), 2);
  // setNull on a packed view likewise leaves the pack unchanged: a new view of row 2 still reads
  // 2.
  nulled.setNull(0);
  EXPECT_TRUE(nulled.isNull(0));
  EXPECT_EQ(RowValues(pack.get(), 2).get(0), QVariant(qint64(2)));
}

}  // namespace
}  // namespace quarnel
