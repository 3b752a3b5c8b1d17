/*
 * Checks the message table from numberedMessages() against the message() lookup. Each coded entry
 * must have a unique code and a text that begins with that code and a full stop, and looking the
 * code up must return that same text. Unknown, malformed and empty codes give a null string.
 * Several texts are compared exactly to pin down their blanks, carriage-return line breaks and
 * quote characters.
 */
#include "data/Messages.h"

#include <gtest/gtest.h>

#include <QSet>

namespace quarnel {
namespace {

// The set catches a repeated code: a code seen before fails EXPECT_FALSE before it is inserted
// again, and SCOPED_TRACE names it in the failure report.
TEST(MessagesTest, EveryCodedMessageStartsWithItsCodeAndIsFoundByIt) {
  QSet<QString> codes;
  for (const NumberedMessage& m : numberedMessages()) {
    const QString code = QString::fromLatin1(m.code);
    SCOPED_TRACE(code.toStdString());
    EXPECT_FALSE(codes.contains(code));
    codes.insert(code);
    // For code IE2 the text must start with "IE2.", the code immediately followed by a full stop.
    EXPECT_TRUE(QString::fromUtf8(m.text).startsWith(code + QLatin1Char('.')));
    EXPECT_EQ(message(code), QString::fromUtf8(m.text));
  }
  // 38 messages, four of them without a code.
  EXPECT_EQ(codes.size(), 34);
}

TEST(MessagesTest, UnknownCodeGivesNoText) {
  EXPECT_TRUE(message("MM17").isNull());
  // A code with its own full stop attached is not found, so the lookup matches whole codes, not
  // text prefixes.
  EXPECT_TRUE(message("MM16.").isNull());
  EXPECT_TRUE(message("").isNull());
}

TEST(MessagesTest, TextsKeepBlanksLineBreaksAndQuotes) {
  // A detail appended to IE2 is separated by the message's own trailing blank.
  EXPECT_EQ(message("IE2") + QStringLiteral("/tmp/x.QNMMx"),
            QStringLiteral("IE2. Cannot create: /tmp/x.QNMMx"));

  // Line breaks inside a text are single carriage returns, so splitting on '\r' yields the
  // message's lines in order.
  EXPECT_EQ(
      QString::fromUtf8(kREP27).split(QLatin1Char('\r')),
      QStringList({"REP27. Can not Calculate DCF Check ALL inputs.", "Check all tax table values",
                   "One possible value to check is the Acquistion Costs.",
                   "This value should be less than $10."}));

  // MM34 has exactly two lines, and the second keeps its two leading blanks.
  const QStringList mm34 = QString::fromUtf8(kMM34).split(QLatin1Char('\r'));
  ASSERT_EQ(mm34.size(), 2);
  EXPECT_TRUE(mm34[0].endsWith(u"all the mine assumption data."));
  EXPECT_TRUE(mm34[1].startsWith(u"  This error can be caused"));

  EXPECT_EQ(QString::fromUtf8(kHELP1).count(QLatin1Char('\r')), 4);
  EXPECT_TRUE(message(u"SR35").contains(u"Report -- \rWarning"));
  EXPECT_EQ(message(u"IE12"), QStringLiteral("IE12.  No path for export file. Click on "
                                             "\"Set Path\"\rselect a path for placing Export "
                                             "file"));
  EXPECT_TRUE(message(u"IE13").startsWith(u"IE13. Can not use Quarnel\"s folder"));
  EXPECT_TRUE(message(u"REP28").startsWith(u"REP28.  Must"));
  // Uncoded messages have no lookup key and are compared as whole C strings.
  EXPECT_STREQ(kZeroDensityOrArea,
               "Either the coal density on the seam page is zero or\r"
               "the area of an area is zero (on the area page).  !!");
  EXPECT_STREQ(kSeamPartingZero, "The Seam has a parting of zero!!");
}

}  // namespace
}  // namespace quarnel
