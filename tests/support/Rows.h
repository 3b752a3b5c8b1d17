#pragma once
// The rows of a database read and written with SQLite alone, without the dataset layer: a
// query's rows as text, and a table's rows as stored, written again into another database (as
// the benchmarks' floors write what a run wrote).
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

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

// The rows of a table, every column.
struct TableRows {
  QString table;
  QStringList columns;
  std::vector<QVariantList> rows;
};

inline TableRows readTable(SqlConnection& conn, const QString& table) {
  TableRows t;
  t.table = table;
  SqlStatement st(conn, QStringLiteral("SELECT * FROM %1").arg(quoteIdent(table)));
  for (int c = 0; c < st.columnCount(); ++c) t.columns << st.columnName(c);
  while (st.step()) {
    QVariantList row;
    for (int c = 0; c < st.columnCount(); ++c) row << st.column(c);
    t.rows.push_back(row);
  }
  return t;
}

// The rows inserted, in the caller's transaction.
inline void insertAll(SqlConnection& conn, const TableRows& t) {
  QStringList names, marks;
  for (const QString& c : t.columns) {
    names << quoteIdent(c);
    marks << QStringLiteral("?");
  }
  SqlStatement st(conn, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdent(t.table), names.join(','), marks.join(',')));
  for (const QVariantList& row : t.rows) {
    st.bindAll(row);
    st.step();
    st.reset();
  }
}

// SQLite alone reading every value of every row of every table of a database file but the DCF
// results (the benchmarks' floor of reading what a run or an opening reads); the number of values
// that are not null.
inline long readEveryInputValue(const QString& file) {
  SqlConnection c(file, SqlConnection::Mode::ReadOnly);
  QStringList tables;
  SqlStatement names(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                       "AND name NOT LIKE 'sqlite%' AND name NOT IN "
                                       "('DCFYears', 'DCFCal1')"));
  while (names.step()) tables << names.column(0).toString();
  long cells = 0;
  for (const QString& t : tables) {
    SqlStatement st(c, QStringLiteral("SELECT * FROM ") + quoteIdent(t));
    while (st.step())
      for (int col = 0; col < st.columnCount(); ++col) cells += st.column(col).isNull() ? 0 : 1;
  }
  return cells;
}

// Every row written over whole, found by its key column, in the caller's transaction.
inline void updateAll(SqlConnection& conn, const TableRows& t, const QString& key) {
  QStringList sets;
  for (const QString& c : t.columns) sets << quoteIdent(c) + QStringLiteral(" = ?");
  const auto keyColumn = static_cast<int>(t.columns.indexOf(key));
  SqlStatement st(conn,
                  QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(quoteIdent(t.table), sets.join(QStringLiteral(", ")), quoteIdent(key)));
  for (const QVariantList& row : t.rows) {
    st.bindAll(row);
    st.bind(static_cast<int>(row.size()) + 1, row[keyColumn]);
    st.step();
    st.reset();
  }
}

}  // namespace quarnel::test
