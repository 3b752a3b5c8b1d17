#pragma once
// The report designer's data dictionary: the pipelines a report design may read, as its
// tables (rbTable: the pipeline's name and a title), their fields with titles, types and
// flags (rbField), and the links between two pipelines (rbJoin). Every new project database,
// the template's included, comes with it as seed rows made from the schema's tables; the report
// designer lists it and joins a pipeline to the design's detail pipeline by it.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <utility>
#include <vector>

namespace quarnel {

class Dataset;
struct SchemaDatabase;

// The seed rows of rbTable, rbField and rbJoin (table name, row by field name).
std::vector<std::pair<QString, QVariantMap>> reportDictionaryRows(const SchemaDatabase& project);

struct ReportDictionary {
  struct Field {
    QString name, alias, dataType;
  };
  struct Table {
    QString name, alias;        // a pipeline's name and its title
    std::vector<Field> fields;  // the selectable ones, in the dictionary's order
  };
  struct Join {
    QString table1, table2;
    QStringList fields1, fields2;  // pairwise equal
  };
  std::vector<Table> tables;
  std::vector<Join> joins;

  // Reads the three tables (opened when needed).
  static ReportDictionary read(Dataset& tables, Dataset& fields, Dataset& joins);

  const Table* table(const QString& name) const;
  // The link clause of a sub-detail band over sub under a detail band over detail
  // ("link SUBFIELD=DETAILFIELD", one per pair of fields), empty when the dictionary joins them
  // not.
  QString link(const QString& sub, const QString& detail) const;
};

// Template text edits of the designer:
// the text with the pipeline named in its data statement (one is added when there is none);
QString withPipeline(const QString& templateText, const QString& pipeline);
// the pipeline of its detail band, empty when it has none;
QString detailPipeline(const QString& templateText);
// a band over a pipeline: the detail band when the text has none, else a sub-detail band linked
// to the detail band by the dictionary's join; empty when neither can be.
QString bandFor(const ReportDictionary& dictionary, const QString& templateText,
                const QString& pipeline);

}  // namespace quarnel
