#pragma once
// Readable test messages for Qt strings (gtest would print their bytes, and only the first
// elements of a list).
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{\"" << l.join(QStringLiteral("\", \"")).toStdString() << "\"}";
}
