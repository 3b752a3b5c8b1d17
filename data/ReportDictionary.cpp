/*
 * Builds the report designer's data dictionary as seed rows from the project schema, reads it back
 * from its three tables, and edits report template text. reportDictionaryRows walks kPipes,
 * emitting one rbTable row per pipeline and one rbField row per distinct field name of its tables,
 * then one rbJoin row per kLinks entry. ReportDictionary::read turns those rows into Table and
 * Join values, which table and link search by name case-insensitively. bandFor combines
 * detailPipeline with link to build a band, and withPipeline adds a pipeline to the template's
 * data statement.
 */
#include "data/ReportDictionary.h"

#include <QRegularExpression>

#include "data/Schema.h"
#include "data/SchemaNames.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"

namespace quarnel {

namespace {

// The pipelines offered to report designs, each over the tables whose fields it gives (a
// query over two tables gives the first's fields, then the second's of other names).
struct Pipe {
  const char* name;
  const char* alias;
  QString tables;
};
// The tables member may hold several semicolon-separated names, split by names(); the entry order
// fixes the order of the rbTable and rbField rows.
const Pipe kPipes[] = {
    {"ProjectPL", "Projects", db::Project::table},
    {"SeamPL", "Seams of the current project", db::Seam::table},
    {"DCFTPipeLine", "Areas of the current seam", db::Area::table},
    {"DBPipeline1", "Areas chosen by the report", db::Area::table},
    {"DCFCal1PL", "Areas with their DCF results",
     QStringList{db::Area::table, db::DCFCal1::table}.join(u';')},
    {"DCFYears1PL", "DCF years", db::DCFYears::table},
    {"SummaryRangesPL", "Price ranges of the current summary", db::SummaryRanges::table},
    {"SummaryReportPL", "Price ranges copied for end-user reports", db::SummaryUserReports::table},
    {"SmallAreaPL", "Areas of the DCF report log", db::AreaSmall::table},
    {"HaulCostPL", "Haul-cost tables", db::HaulCost::table},
    {"TaxPL", "Tax zones", db::Taxes::table},
    {"MineModelPL", "Mine models", db::MineModel::table},
};

// Links between pipelines: the fields of the first equal those of the second.
struct Link {
  const char* table1;
  const char* table2;
  QString fields1;
  QString fields2;
};
// Multi-field links hold parallel lists; read splits them on semicolons and keeps a join only when
// both lists are non-empty and equally long.
const Link kLinks[] = {
    {"ProjectPL", "SeamPL", db::Project::ProjectID, db::Seam::ProjectID},
    {"SeamPL", "DCFTPipeLine", db::Seam::SeamID, db::Area::SeamID},
    {"DCFTPipeLine", "DCFYears1PL", fieldList({db::Area::SeamID, db::Area::AreaID}),
     fieldList({db::DCFYears::SeamID, db::DCFYears::ResID})},
    {"DCFCal1PL", "DCFYears1PL", fieldList({db::Area::SeamID, db::Area::AreaID}),
     fieldList({db::DCFYears::SeamID, db::DCFYears::ResID})},
    {"MineModelPL", "DCFTPipeLine", db::MineModel::MMID, db::Area::MMID},
    {"TaxPL", "DCFTPipeLine", db::Taxes::TaxID, db::Area::TaxID},
    {"HaulCostPL", "DCFTPipeLine", db::HaulCost::HaulID, db::Area::HaulID},
    {"MineModelPL", "SmallAreaPL", db::MineModel::MMID, db::AreaSmall::MMID},
};

// read treats only a trimmed "T" in Selectable as true.
QString flag(bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); }

// Empty pieces are dropped, so "a;;b" gives two names and an empty string gives none.
QStringList names(const QString& list) { return list.split(u';', Qt::SkipEmptyParts); }

}  // namespace

std::vector<std::pair<QString, QVariantMap>> reportDictionaryRows(const SchemaDatabase& project) {
  std::vector<std::pair<QString, QVariantMap>> rows;
  for (const Pipe& p : kPipes) {
    const QString pipe = QString::fromLatin1(p.name);
    rows.push_back({db::rbTable::table,
                    {{db::rbTable::TableName, pipe},
                     {db::rbTable::TableAlias, QString::fromLatin1(p.alias)}}});
    // Case-insensitive names already emitted for this pipeline: when a second table repeats a
    // field name of the first, only the first table's field gets a row.
    QStringList seen;
    for (const QString& table : names(p.tables)) {
      const SchemaTable* t = project.table(table);
      // A missing table aborts the whole build; rows gathered so far are discarded with the
      // exception.
      if (!t) throw SchemaError(QStringLiteral("Schema has no table '%1'").arg(table));
      for (const FieldDef& f : t->structure.fields) {
        if (seen.contains(f.name, Qt::CaseInsensitive)) continue;
        seen << f.name;
        // Blob fields are listed but not selectable; memo fields are selectable but neither
        // searchable nor sortable.
        const bool data = f.type != FieldType::Blob;
        const bool plain = data && f.type != FieldType::Memo;
        // The alias falls back to the field name when there is no display label and is cut to 60
        // characters.
        rows.push_back({db::rbField::table,
                        {{db::rbField::TableName, pipe},
                         {db::rbField::FieldName, f.name},
                         {db::rbField::FieldAlias,
                          (f.displayLabel.isEmpty() ? f.name : f.displayLabel).left(60)},
                         {db::rbField::DataType, fieldTypeName(f.type)},
                         {db::rbField::Selectable, flag(data)},
                         {db::rbField::Searchable, flag(plain)},
                         {db::rbField::Sortable, flag(plain)},
                         {db::rbField::AutoSearch, flag(false)},
                         {db::rbField::Mandatory, flag(false)}}});
      }
    }
  }
  for (const Link& l : kLinks)
    rows.push_back({db::rbJoin::table,
                    {{db::rbJoin::TableName1, QString::fromLatin1(l.table1)},
                     {db::rbJoin::TableName2, QString::fromLatin1(l.table2)},
                     {db::rbJoin::JoinType, QStringLiteral("Inner")},
                     {db::rbJoin::FieldNames1, l.fields1},
                     {db::rbJoin::FieldNames2, l.fields2},
                     {db::rbJoin::Operators, QStringLiteral("=")}}});
  return rows;
}

ReportDictionary ReportDictionary::read(Dataset& tables, Dataset& fields, Dataset& joins) {
  // Datasets that were closed are opened and left open.
  for (Dataset* ds : {&tables, &fields, &joins})
    if (!ds->active()) ds->open();
  ReportDictionary d;
  tables.forEachRow([&] {
    d.tables.push_back({text(tables, db::rbTable::TableName).trimmed(),
                        text(tables, db::rbTable::TableAlias).trimmed(),
                        {}});
  });
  fields.forEachRow([&] {
    // Unselectable fields are skipped; a field whose table name matches no rbTable row is dropped,
    // and one matching several rows is added to each.
    if (text(fields, db::rbField::Selectable).trimmed() != QLatin1String("T")) return;
    for (Table& t : d.tables)
      if (t.name.compare(text(fields, db::rbField::TableName).trimmed(), Qt::CaseInsensitive) == 0)
        t.fields.push_back({text(fields, db::rbField::FieldName).trimmed(),
                            text(fields, db::rbField::FieldAlias).trimmed(),
                            text(fields, db::rbField::DataType).trimmed()});
  });
  joins.forEachRow([&] {
    Join j{text(joins, db::rbJoin::TableName1).trimmed(),
           text(joins, db::rbJoin::TableName2).trimmed(),
           names(text(joins, db::rbJoin::FieldNames1).trimmed()),
           names(text(joins, db::rbJoin::FieldNames2).trimmed())};
    // Malformed joins are dropped here, so link may index both lists by the same position.
    if (!j.fields1.isEmpty() && j.fields1.size() == j.fields2.size()) d.joins.push_back(j);
  });
  return d;
}

// Returns the first pipeline of that name, ignoring case.
const ReportDictionary::Table* ReportDictionary::table(const QString& name) const {
  for (const Table& t : tables)
    if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

QString ReportDictionary::link(const QString& sub, const QString& detail) const {
  const auto is = [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
  };
  // The first join naming the pair in either order decides; for a join A to B with fields1 {X} and
  // fields2 {Y}, link(B, A) is backward and gives "link Y=X".
  for (const Join& j : joins) {
    const bool forward = is(j.table1, sub) && is(j.table2, detail);
    const bool backward = is(j.table2, sub) && is(j.table1, detail);
    if (!forward && !backward) continue;
    const QStringList& subFields = forward ? j.fields1 : j.fields2;
    const QStringList& detailFields = forward ? j.fields2 : j.fields1;
    QStringList links;
    for (qsizetype i = 0; i < subFields.size(); ++i)
      links << QStringLiteral("link %1=%2").arg(subFields[i], detailFields[i]);
    return links.join(u' ');
  }
  return {};
}

QString withPipeline(const QString& templateText, const QString& pipeline) {
  // Matches the first line starting with the word "data" and captures the rest of it up to a
  // newline or a '#'.
  static const QRegularExpression dataLine(
      QStringLiteral("^[ \\t]*data\\b([^\\n#]*)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = dataLine.match(templateText);
  // Without a data statement, one naming only this pipeline is prepended as its own line.
  if (!m.hasMatch()) return QStringLiteral("data ") + pipeline + u'\n' + templateText;
  const QString names = m.captured(1);
  // A pipeline already named, in any case, leaves the text unchanged.
  if (names.simplified().split(u' ').contains(pipeline, Qt::CaseInsensitive)) return templateText;
  // After the statement's last name, before blanks and any comment.
  qsizetype at = m.capturedEnd(1);
  while (at > m.capturedStart(1) && templateText[at - 1].isSpace()) --at;
  // For "data A B  # c" the capture is " A B  "; trimming back lands after B, giving "data A B P
  // # c".
  QString out = templateText;
  out.insert(at, u' ' + pipeline);
  return out;
}

QString detailPipeline(const QString& templateText) {
  // Only the first detail band counts; a text without one yields an empty capture.
  static const QRegularExpression detail(
      QStringLiteral("^[ \\t]*band[ \\t]+detail[ \\t]+(\\w+)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  return detail.match(templateText).captured(1);
}

QString bandFor(const ReportDictionary& dictionary, const QString& templateText,
                const QString& pipeline) {
  const QString detail = detailPipeline(templateText);
  // With no detail band yet, the pipeline becomes the detail band itself.
  if (detail.isEmpty()) return QStringLiteral("band detail %1 height 0.2\nend\n").arg(pipeline);
  const QString link = dictionary.link(pipeline, detail);
  // An unjoined pipeline cannot be a sub-detail, so nothing is offered.
  if (link.isEmpty()) return {};
  return QStringLiteral("band subdetail %1 height 0.2 %2\nend\n").arg(pipeline, link);
}

}  // namespace quarnel
