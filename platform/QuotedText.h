#pragma once
// A text in single quotes, as the schema, the sample seeds and filter texts write it: a doubled
// quote inside stands for one quote ('it''s' is it's).
#include <QString>
#include <QStringView>
#include <optional>

namespace quarnel {

// Reads the quoted text whose opening quote is text[pos]. Returns the text and moves pos past
// the closing quote; without a closing quote returns nothing and leaves pos where it was.
std::optional<QString> readQuoted(QStringView text, int& pos);

}  // namespace quarnel
