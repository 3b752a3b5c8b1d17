#pragma once
// A project database of structure version 12, as an older program left it, for the
// restructure: today's layout except where the version-12 layout below differs. It lacks a
// table (CalculatedCCI), lacks a field (Project.LessThanHeading), carries fields that are gone
// (GROUPINGS.GroupingsCode, Summary.SummaryNotes), has a narrower field, a table name in
// other letter case, a key that did not exist yet (Schemas), tables of its own, and user rows.
#include <QDir>
#include <QStringList>
#include <QVariant>

#include "data/Schema.h"
#include "platform/DatabaseFolder.h"
#include "platform/Sqlite.h"

namespace quarnel::test {

inline constexpr char kOlderLayout[] = R"(
database project
# No "less than" heading yet.
table Project
  ProjectID AutoInc
  ProjectName String(45)
  ProjectDate Date
  ProjectMemo Memo
end
# Named in capitals, names 30 wide, and a grouping code that is gone now.
table GROUPINGS
  MineMethodID Integer
  GroupingsID AutoInc
  GroupingsName String(30)
  ProjectID Integer
  GroupingsCode String(10)
  index MineMethodID
end
# Summaries kept notes.
table Summary
  SummaryID AutoInc
  SummaryName String(35)
  SummaryNotes String(60)
end
# Schema names were not a key yet, so duplicates were possible.
table Schemas
  SchemaName String(35)
  SchemaLayout Memo
end
# Tables of the user's own that no program version knows.
table UserNotes
  NoteID AutoInc
  Note String(80)
end
table _Scratch
  Value Integer
end
)";

inline const QStringList kOlderLayoutMissingTables = {QStringLiteral("CalculatedCCI")};
inline constexpr int kOlderLayoutVersion = 12;

// Builds the older database in a new folder. With duplicateSchemaNames, two import schemas
// share a name, which today's key refuses: the restructure of Schemas then fails.
inline void createOlderLayoutDatabase(const QString& folder, bool duplicateSchemaNames = false) {
  const SchemaDatabase& current = Schema::builtIn().database(QStringLiteral("project"));
  const Schema older = Schema::parse(QString::fromLatin1(kOlderLayout));
  const SchemaDatabase& changed = older.database(QStringLiteral("project"));
  QDir().mkpath(folder);
  DatabaseFolder db(folder);
  std::vector<const SchemaTable*> tables;
  for (const SchemaTable& t : current.tables) {
    if (kOlderLayoutMissingTables.contains(t.structure.name)) continue;
    const SchemaTable* c = changed.table(t.structure.name);
    tables.push_back(c ? c : &t);
  }
  for (const SchemaTable& t : changed.tables)
    if (!current.table(t.structure.name)) tables.push_back(&t);
  for (const SchemaTable* t : tables) db.createTable(t->structure);

  SqlConnection conn(db.file(), SqlConnection::Mode::ReadWrite);
  conn.exec(QStringLiteral("BEGIN"));
  // The template's seed rows, as far as the older tables hold their fields.
  for (const SchemaTable& t : current.tables) {
    const SchemaTable* c = changed.table(t.structure.name);
    const TableStructure& s = c ? c->structure : t.structure;
    if (kOlderLayoutMissingTables.contains(t.structure.name)) continue;
    for (const QVariantMap& r : t.rows) {
      QStringList cols, marks;
      QVariantList values;
      for (auto it = r.begin(); it != r.end(); ++it) {
        if (!s.field(it.key())) continue;
        cols << quoteIdent(it.key());
        marks << QStringLiteral("?");
        values << it.value();
      }
      conn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(quoteIdent(s.name), cols.join(", "), marks.join(", ")),
                   values);
    }
  }
  conn.execute(QStringLiteral("UPDATE QuarnelDBVersion SET DataBaseVersion = ?"),
               {kOlderLayoutVersion});
  // The user's rows.
  conn.exec(QStringLiteral(
      "UPDATE ProjectPrefs SET MineTypeName = 'Strip (renamed)' WHERE MineTypeID = 1"));
  conn.exec(QStringLiteral("DELETE FROM ProjectPrefs WHERE MineTypeID = 12"));
  conn.exec(QStringLiteral(
      "INSERT INTO Project (ProjectID, ProjectName, ProjectDate, ProjectMemo) VALUES "
      "(1, 'North Ridge', '2001-05-04', 'first lease'), (4, 'Bear Creek', NULL, NULL)"));
  conn.exec(QStringLiteral(
      "INSERT INTO GROUPINGS (MineMethodID, GroupingsID, GroupingsName, ProjectID, GroupingsCode) "
      "VALUES (3, 1, 'Upper bench', 1, 'UB'), (3, 2, 'Lower bench', 1, 'LB')"));
  conn.exec(QStringLiteral(
      "INSERT INTO Summary (SummaryID, SummaryName, SummaryNotes) VALUES (1, 'Base case', 'old')"));
  conn.exec(
      QStringLiteral("INSERT INTO Schemas (SchemaName, SchemaLayout) VALUES "
                     "('Areas 1998', 'dBase layout'), ('Seams 1998', 'CSV layout')"));
  if (duplicateSchemaNames)
    conn.exec(QStringLiteral(
        "INSERT INTO Schemas (SchemaName, SchemaLayout) VALUES ('Areas 1998', 'second copy')"));
  conn.exec(QStringLiteral(
      "INSERT INTO Seam (ProjectID, SeamID, SeamName, Sulfur) VALUES (1, 1, 'Pittsburgh', 1.5)"));
  conn.exec(QStringLiteral("INSERT INTO UserNotes (Note) VALUES ('keep me')"));
  conn.exec(QStringLiteral("INSERT INTO _Scratch (Value) VALUES (7)"));
  conn.exec(QStringLiteral("COMMIT"));
}

}  // namespace quarnel::test
