// Values bound to SQLite statements, typed and as variants; column declarations read back.
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/DatabaseFolder.h"
#include "platform/Sqlite.h"

using namespace quarnel;

namespace {

// What SQLite holds for a bound value: its storage class and the value read back.
struct Held {
  QString type;
  QVariant value;
};

// Prepares a statement that names parameter 1 twice, so one bound value comes back both as the
// storage class typeof reports and as the QVariant that column() makes of it. The caller's bind
// runs before the single step, and that step must give a row. The statement goes out of scope on
// return, before the next case binds.
Held boundAs(SqlConnection& c, const std::function<void(SqlStatement&)>& bind) {
  SqlStatement st(c, QStringLiteral("SELECT typeof(?1), ?1"));
  bind(st);
  EXPECT_TRUE(st.step());
  return {st.column(0).toString(), st.column(1)};
}

}  // namespace

// Each case pairs a way of binding with the storage class SQLite should report and the exact
// QVariant read back. The type id is compared as well, so -7 bound as an int must come back as a
// qint64, and 0.5 bound as a float must come back as a double.
TEST(SqliteTest, EveryKindOfValueBindsAsItsStorageClass) {
  QTemporaryDir dir;
  SqlConnection c(dir.path() + "/t.sqlite", SqlConnection::Mode::ReadWriteCreate);
  // These are the two ends of the 64-bit range, and both must come back unchanged as integers.
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  // A third has no short decimal form, so the exact equality below shows the double went in and
  // came out without rounding.
  const double kThird = 1.0 / 3.0;
  struct Case {
    const char* what;
    std::function<void(SqlStatement&)> bind;
    const char* type;
    QVariant value;
  };
  // Typed but null variants and a NaN all bind as null. An unsigned maximum comes back as the
  // qint64 4294967295, a bool as 1 or 0, and a QDate as its ISO text 2024-02-29.
  const std::vector<Case> cases = {
      {"invalid variant", [](SqlStatement& s) { s.bind(1, QVariant()); }, "null", {}},
      {"null number variant",
       [](SqlStatement& s) { s.bind(1, QVariant(QMetaType::fromType<double>())); },
       "null",
       {}},
      {"null text variant",
       [](SqlStatement& s) { s.bind(1, QVariant(QMetaType::fromType<QString>())); },
       "null",
       {}},
      {"double variant", [&](SqlStatement& s) { s.bind(1, QVariant(kThird)); }, "real",
       QVariant(kThird)},
      {"double", [&](SqlStatement& s) { s.bind(1, kThird); }, "real", QVariant(kThird)},
      {"negative zero", [](SqlStatement& s) { s.bind(1, -0.0); }, "real", QVariant(-0.0)},
      {"not a number", [](SqlStatement& s) { s.bind(1, std::nan("")); }, "null", {}},
      {"float variant", [](SqlStatement& s) { s.bind(1, QVariant(0.5F)); }, "real", QVariant(0.5)},
      {"largest integer variant", [&](SqlStatement& s) { s.bind(1, QVariant(kMax)); }, "integer",
       QVariant(kMax)},
      {"largest integer", [&](SqlStatement& s) { s.bind(1, kMax); }, "integer", QVariant(kMax)},
      {"smallest integer", [&](SqlStatement& s) { s.bind(1, kMin); }, "integer", QVariant(kMin)},
      {"int", [](SqlStatement& s) { s.bind(1, -7); }, "integer", QVariant(qint64(-7))},
      {"int variant", [](SqlStatement& s) { s.bind(1, QVariant(-7)); }, "integer",
       QVariant(qint64(-7))},
      {"unsigned variant",
       [](SqlStatement& s) { s.bind(1, QVariant(std::numeric_limits<uint>::max())); }, "integer",
       QVariant(qint64(std::numeric_limits<uint>::max()))},
      {"bool variant", [](SqlStatement& s) { s.bind(1, QVariant(true)); }, "integer",
       QVariant(qint64(1))},
      {"bool", [](SqlStatement& s) { s.bind(1, false); }, "integer", QVariant(qint64(0))},
      {"text variant", [](SqlStatement& s) { s.bind(1, QVariant(QStringLiteral("a'é"))); }, "text",
       QVariant(QStringLiteral("a'é"))},
      {"empty text variant", [](SqlStatement& s) { s.bind(1, QVariant(QStringLiteral(""))); },
       "text", QVariant(QStringLiteral(""))},
      {"bytes variant", [](SqlStatement& s) { s.bind(1, QVariant(QByteArray("\x01\x00", 2))); },
       "blob", QVariant(QByteArray("\x01\x00", 2))},
      {"date variant", [](SqlStatement& s) { s.bind(1, QVariant(QDate(2024, 2, 29))); }, "text",
       QVariant(QStringLiteral("2024-02-29"))},
  };
  for (const Case& k : cases) {
    // Labels every failure inside this iteration with the case's name.
    SCOPED_TRACE(k.what);
    const Held held = boundAs(c, k.bind);
    EXPECT_EQ(held.type, QString::fromLatin1(k.type));
    EXPECT_EQ(held.value.typeId(), k.value.typeId());
    EXPECT_EQ(held.value, k.value);
    // Equality alone cannot tell -0.0 from 0.0, so for doubles the sign bit is compared on its
    // own, which gives the negative zero case its meaning.
    if (k.value.typeId() == QMetaType::Double) {
      EXPECT_EQ(std::signbit(held.value.toDouble()), std::signbit(k.value.toDouble()));
    }
  }
}

// statementSlot gives one slot per text. A statement made from that slot can be used again, and it
// keeps no bound values from its last use.
TEST(SqliteTest, AStatementKeptInASlotRunsAgainWithNothingBound) {
  QTemporaryDir dir;
  SqlConnection c(dir.path() + "/t.sqlite", SqlConnection::Mode::ReadWriteCreate);
  c.exec(QStringLiteral("CREATE TABLE t (a, b)"));
  const QString insert = QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)");
  const int slot = c.statementSlot(insert);
  EXPECT_EQ(c.statementSlot(insert), slot);
  EXPECT_NE(c.statementSlot(QStringLiteral("SELECT 1")), slot);
  {
    SqlStatement st(c, slot);
    st.bind(1, 1);
    st.bind(2, 2);
    st.step();
    // While the slot's statement is in use, another of the same text is prepared apart.
    SqlStatement nested(c, slot);
    nested.bind(1, 3);
    nested.step();
  }
  for (int a : {4, 5}) {
    SqlStatement st(c, slot);
    st.bind(1, a);  // b is left unbound: null, whatever the statement held before
    st.step();
  }
  // ifnull turns a null b into the text null, so the joined row shows it.
  SqlStatement rows(c, QStringLiteral("SELECT a, ifnull(b, 'null') FROM t ORDER BY a"));
  QStringList held;
  while (rows.step()) held << rows.column(0).toString() + '|' + rows.column(1).toString();
  // Row 3 comes from the nested statement, which was given only a. Rows 4 and 5 reuse the slot
  // after the row with b = 2 and still read null.
  EXPECT_EQ(held, QStringList({"1|2", "3|null", "4|null", "5|null"}));
  // Every connection is told apart from the others, one at the same address included.
  const quint64 serial = c.serial();
  auto other =
      std::make_unique<SqlConnection>(dir.path() + "/t.sqlite", SqlConnection::Mode::ReadWrite);
  EXPECT_NE(other->serial(), serial);
  const quint64 second = other->serial();
  // The second connection is destroyed before the third exists, which is the case where its
  // address could be taken again.
  other.reset();
  other = std::make_unique<SqlConnection>(dir.path() + "/t.sqlite", SqlConnection::Mode::ReadWrite);
  EXPECT_NE(other->serial(), second);
}

// Four steps of one text show three behaviours. Rewind lets a step reuse the earlier values, and
// reset clears them. A statement dropped with values bound but never stepped inserts nothing and
// hands its cached statement back without those values.
TEST(SqliteTest, RewindKeepsTheValuesBoundAndResetOrAGivenBackStatementDropsThem) {
  QTemporaryDir dir;
  SqlConnection c(dir.path() + "/t.sqlite", SqlConnection::Mode::ReadWriteCreate);
  c.exec(QStringLiteral("CREATE TABLE t (n, a, b)"));
  const QString insert = QStringLiteral("INSERT INTO t (n, a, b) VALUES (?, ?, ?)");
  {
    SqlStatement st(c, insert);
    st.bind(1, 1);
    st.bind(2, 10);
    st.bind(3, 20);
    st.step();
    // Row 2 binds only n afresh and takes a = 10 and b = 20 from row 1.
    st.rewind();
    st.bind(1, 2);  // a and b as bound for the row before
    st.step();
    // After reset only n is bound, so row 3 has a null a and b.
    st.reset();
    st.bind(1, 3);
    st.step();
    st.rewind();
    st.bind(1, 4);
    st.bind(2, 40);  // given back bound, not stepped
  }
  SqlStatement again(c, insert);  // the text's statement from the cache
  // Row 5 binds only n, so its a and b read null: the 40 bound before the statement was given back
  // did not survive. No row 4 exists, because it was bound but never stepped.
  again.bind(1, 5);
  again.step();
  SqlStatement rows(c,
                    QStringLiteral("SELECT n, ifnull(a, '-'), ifnull(b, '-') FROM t ORDER BY n"));
  QStringList held;
  while (rows.step())
    held << QStringList{rows.column(0).toString(), rows.column(1).toString(),
                        rows.column(2).toString()}
                .join('|');
  EXPECT_EQ(held, QStringList({"1|10|20", "2|10|20", "3|-|-", "5|-|-"}));
}

// A column's declared type: the word and an optional size in brackets, blanks allowed around
// each, in any case; whether anything follows them; texts that name no type.
TEST(SqliteTest, ADeclaredColumnTypeReadsAsItsFieldType) {
  // ok says whether the text names a type. A missing size gives string types 20 with alone still
  // true, and a broken size gives 20 with alone false. Types that take no size report 0 even when
  // one is written, as REAL(8) shows.
  const struct {
    const char* decl;
    bool ok;
    FieldType type;
    int size;
    bool alone;
  } cases[] = {
      {"INTEGER", true, FieldType::Integer, 0, true},
      {"  int  ", true, FieldType::Integer, 0, true},
      {"VARCHAR(30)", true, FieldType::String, 30, true},
      {"\tvarchar ( 12 )\n", true, FieldType::String, 12, true},
      {"CHAR", true, FieldType::String, 20, true},
      {"VARCHAR(", true, FieldType::String, 20, false},
      {"VARCHAR(x)", true, FieldType::String, 20, false},
      {"VARCHAR()", true, FieldType::String, 20, false},
      {"VARCHAR(30) NOT NULL", true, FieldType::String, 30, false},
      {"DOUBLE PRECISION", true, FieldType::Float, 0, false},
      {"Currency", true, FieldType::Currency, 0, true},
      {"BOOLEAN", true, FieldType::Boolean, 0, true},
      {"DATE", true, FieldType::Date, 0, true},
      {"DATETIME", true, FieldType::DateTime, 0, true},
      {"TEXT", true, FieldType::Memo, 0, true},
      {"BLOB", true, FieldType::Blob, 0, true},
      {"REAL(8)", true, FieldType::Float, 0, true},
      {"", false, FieldType::String, 0, false},
      {"(30)", false, FieldType::String, 0, false},
      {"NUMERIC", false, FieldType::String, 0, false},
      {"VAR_CHAR", false, FieldType::String, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decl);
    FieldType type = FieldType::String;
    int size = -1;
    // size and alone start at values the case does not expect, -1 and the opposite flag, so the
    // checks pass only if the parser writes both.
    bool alone = !c.alone;
    ASSERT_EQ(parseSqlDeclType(QString::fromLatin1(c.decl), &type, &size, &alone), c.ok);
    // Outputs are compared only for texts that parse.
    if (!c.ok) continue;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(alone, c.alone);
  }
}
