#pragma once
// The rows of a query on a database folder, read from its file without the dataset layer.
#include <QString>
#include <QStringList>

#include "platform/DatabaseFolder.h"
#include "platform/Sqlite.h"

namespace quarnel::test {

// Each row as its values joined by "|", a null value as "<null>".
inline QStringList rows(const QString& folder, const QString& sql) {
  SqlConnection conn(folder + QLatin1Char('/') + DatabaseFolder::kFileName,
                     SqlConnection::Mode::ReadOnly);
  SqlStatement st(conn, sql);
  QStringList out;
  while (st.step()) {
    QStringList values;
    for (int c = 0; c < st.columnCount(); ++c)
      values << (st.column(c).isNull() ? QStringLiteral("<null>") : st.column(c).toString());
    out << values.join(QLatin1Char('|'));
  }
  return out;
}

}  // namespace quarnel::test
