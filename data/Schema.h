#pragma once
// The declarative table schema (data/schema/quarnel.schema), compiled into the program: the
// tables of each kind of database with their seed rows, and the calculated and lookup fields
// that datasets over those tables declare.
#include <QString>
#include <QVariantMap>
#include <vector>

#include "platform/DatabaseFolder.h"
#include "platform/Errors.h"

namespace quarnel {

class Dataset;

struct SchemaTable {
  TableStructure structure;
  std::vector<FieldDef> derived;  // calculated and lookup fields
  std::vector<QVariantMap> rows;  // seed rows of a new database, by field name
};

struct SchemaDatabase {
  QString name;  // "project" or "catalogue"
  std::vector<SchemaTable> tables;
  const SchemaTable* table(const QString& name) const;  // case-insensitive
};

class SchemaError : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

class Schema {
 public:
  // Throws SchemaError naming the line of a fault.
  static Schema parse(const QString& text);
  static const Schema& builtIn();

  const std::vector<SchemaDatabase>& databases() const { return databases_; }
  const SchemaDatabase& database(const QString& name) const;
  // The table of the project database, or nullptr.
  const SchemaTable* projectTable(const QString& name) const;

  // Creates every table of a kind of database, with its seed rows (a project database also
  // with the report designer's data dictionary), in a new folder.
  // Refuses a folder that already holds a database.
  void createDatabase(const QString& kind, const QString& folder) const;
  // Declares the calculated and lookup fields of a table of a kind of database (a project
  // database unless named) on a dataset, and gives its stored fields their labels.
  void declareFields(Dataset& ds, const QString& table,
                     const QString& kind = QStringLiteral("project")) const;  // not a schema name

 private:
  std::vector<SchemaDatabase> databases_;
};

}  // namespace quarnel
