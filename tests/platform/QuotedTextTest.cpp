// The one reader of quoted texts (schema rows, sample seeds, filter texts).
#include <gtest/gtest.h>

#include "platform/QuotedText.h"

using namespace quarnel;

TEST(QuotedTextTest, ReadsUpToTheClosingQuoteWithDoubledQuotesAsOne) {
  struct Case {
    const char* text;
    int start;
    const char* expected;  // null: not closed
    int end;               // where pos stands afterwards
  } const cases[] = {
      {"'abc' rest", 0, "abc", 5},
      {"A='it''s' B=1", 2, "it's", 9},
      {"''", 0, "", 2},
      {"''''", 0, "'", 4},
      {"x 'a b'", 2, "a b", 7},
      {"'open", 0, nullptr, 0},
      {"'ends in a doubled quote''", 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int pos = c.start;
    const std::optional<QString> s = readQuoted(QString::fromLatin1(c.text), pos);
    ASSERT_EQ(s.has_value(), c.expected != nullptr);
    if (s) {
      EXPECT_EQ(*s, QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(pos, c.expected ? c.end : c.start);
  }
}
