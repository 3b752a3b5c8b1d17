/*
 * Reads a quoted text, undoubling doubled quotes.
 */
#include "platform/QuotedText.h"

namespace quarnel {

std::optional<QString> readQuoted(QStringView text, int& pos) {
  const int n = static_cast<int>(text.size());
  QString s;
  for (int i = pos + 1; i < n; ++i) {
    if (text[i] != u'\'') {
      s += text[i];
      continue;
    }
    // A quote followed by another adds one quote; a lone quote closes the text.
    if (i + 1 < n && text[i + 1] == u'\'') {
      s += u'\'';
      ++i;
      continue;
    }
    pos = i + 1;
    return s;
  }
  return std::nullopt;
}

}  // namespace quarnel
