#include "data/ReportDictionary.h"

#include <QRegularExpression>

#include "data/Schema.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"

namespace quarnel {

namespace {

// The pipelines offered to report designs, each over the tables whose fields it gives (a
// query over two tables gives the first's fields, then the second's of other names).
struct Pipe {
  const char* name;
  const char* alias;
  const char* tables;
};
const Pipe kPipes[] = {
    {"ProjectPL", "Projects", "Project"},
    {"SeamPL", "Seams of the current project", "Seam"},
    {"DCFTPipeLine", "Areas of the current seam", "Area"},
    {"DBPipeline1", "Areas chosen by the report", "Area"},
    {"DCFCal1PL", "Areas with their DCF results", "Area;DCFCal1"},
    {"DCFYears1PL", "DCF years", "DCFYears"},
    {"SummaryRangesPL", "Price ranges of the current summary", "SummaryRanges"},
    {"SummaryReportPL", "Price ranges copied for end-user reports", "SummaryUserReports"},
    {"SmallAreaPL", "Areas of the DCF report log", "AreaSmall"},
    {"HaulCostPL", "Haul-cost tables", "HaulCost"},
    {"TaxPL", "Tax zones", "Taxes"},
    {"MineModelPL", "Mine models", "MineModel"},
};

// Links between pipelines: the fields of the first equal those of the second.
struct Link {
  const char* table1;
  const char* table2;
  const char* fields1;
  const char* fields2;
};
const Link kLinks[] = {
    {"ProjectPL", "SeamPL", "ProjectID", "ProjectID"},
    {"SeamPL", "DCFTPipeLine", "SeamID", "SeamID"},
    {"DCFTPipeLine", "DCFYears1PL", "SeamID;AreaID", "SeamID;ResID"},
    {"DCFCal1PL", "DCFYears1PL", "SeamID;AreaID", "SeamID;ResID"},
    {"MineModelPL", "DCFTPipeLine", "MMID", "MMID"},
    {"TaxPL", "DCFTPipeLine", "TaxID", "TaxID"},
    {"HaulCostPL", "DCFTPipeLine", "HaulID", "HaulID"},
    {"MineModelPL", "SmallAreaPL", "MMID", "MMID"},
};

QString flag(bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); }

QStringList names(const QString& list) { return list.split(u';', Qt::SkipEmptyParts); }

}  // namespace

std::vector<std::pair<QString, QVariantMap>> reportDictionaryRows(const SchemaDatabase& project) {
  std::vector<std::pair<QString, QVariantMap>> rows;
  for (const Pipe& p : kPipes) {
    const QString pipe = QString::fromLatin1(p.name);
    rows.push_back({QStringLiteral("rbTable"),
                    {{QStringLiteral("TableName"), pipe},
                     {QStringLiteral("TableAlias"), QString::fromLatin1(p.alias)}}});
    QStringList seen;
    for (const QString& table : names(QString::fromLatin1(p.tables))) {
      const SchemaTable* t = project.table(table);
      if (!t) throw SchemaError(QStringLiteral("Schema has no table '%1'").arg(table));
      for (const FieldDef& f : t->structure.fields) {
        if (seen.contains(f.name, Qt::CaseInsensitive)) continue;
        seen << f.name;
        const bool data = f.type != FieldType::Blob;
        const bool plain = data && f.type != FieldType::Memo;
        rows.push_back({QStringLiteral("rbField"),
                        {{QStringLiteral("TableName"), pipe},
                         {QStringLiteral("FieldName"), f.name},
                         {QStringLiteral("FieldAlias"),
                          (f.displayLabel.isEmpty() ? f.name : f.displayLabel).left(60)},
                         {QStringLiteral("DataType"), fieldTypeName(f.type)},
                         {QStringLiteral("Selectable"), flag(data)},
                         {QStringLiteral("Searchable"), flag(plain)},
                         {QStringLiteral("Sortable"), flag(plain)},
                         {QStringLiteral("AutoSearch"), flag(false)},
                         {QStringLiteral("Mandatory"), flag(false)}}});
      }
    }
  }
  for (const Link& l : kLinks)
    rows.push_back({QStringLiteral("rbJoin"),
                    {{QStringLiteral("TableName1"), QString::fromLatin1(l.table1)},
                     {QStringLiteral("TableName2"), QString::fromLatin1(l.table2)},
                     {QStringLiteral("JoinType"), QStringLiteral("Inner")},
                     {QStringLiteral("FieldNames1"), QString::fromLatin1(l.fields1)},
                     {QStringLiteral("FieldNames2"), QString::fromLatin1(l.fields2)},
                     {QStringLiteral("Operators"), QStringLiteral("=")}}});
  return rows;
}

ReportDictionary ReportDictionary::read(Dataset& tables, Dataset& fields, Dataset& joins) {
  for (Dataset* ds : {&tables, &fields, &joins})
    if (!ds->active()) ds->open();
  ReportDictionary d;
  tables.forEachRow([&] {
    d.tables.push_back(
        {text(tables, "TableName").trimmed(), text(tables, "TableAlias").trimmed(), {}});
  });
  fields.forEachRow([&] {
    if (text(fields, "Selectable").trimmed() != QLatin1String("T")) return;
    for (Table& t : d.tables)
      if (t.name.compare(text(fields, "TableName").trimmed(), Qt::CaseInsensitive) == 0)
        t.fields.push_back({text(fields, "FieldName").trimmed(),
                            text(fields, "FieldAlias").trimmed(),
                            text(fields, "DataType").trimmed()});
  });
  joins.forEachRow([&] {
    Join j{text(joins, "TableName1").trimmed(), text(joins, "TableName2").trimmed(),
           names(text(joins, "FieldNames1").trimmed()),
           names(text(joins, "FieldNames2").trimmed())};
    if (!j.fields1.isEmpty() && j.fields1.size() == j.fields2.size()) d.joins.push_back(j);
  });
  return d;
}

const ReportDictionary::Table* ReportDictionary::table(const QString& name) const {
  for (const Table& t : tables)
    if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

QString ReportDictionary::link(const QString& sub, const QString& detail) const {
  const auto is = [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
  };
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
  static const QRegularExpression dataLine(
      QStringLiteral("^[ \\t]*data\\b([^\\n#]*)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = dataLine.match(templateText);
  if (!m.hasMatch()) return QStringLiteral("data ") + pipeline + u'\n' + templateText;
  const QString names = m.captured(1);
  if (names.simplified().split(u' ').contains(pipeline, Qt::CaseInsensitive)) return templateText;
  // After the statement's last name, before blanks and any comment.
  qsizetype at = m.capturedEnd(1);
  while (at > m.capturedStart(1) && templateText[at - 1].isSpace()) --at;
  QString out = templateText;
  out.insert(at, u' ' + pipeline);
  return out;
}

QString detailPipeline(const QString& templateText) {
  static const QRegularExpression detail(
      QStringLiteral("^[ \\t]*band[ \\t]+detail[ \\t]+(\\w+)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  return detail.match(templateText).captured(1);
}

QString bandFor(const ReportDictionary& dictionary, const QString& templateText,
                const QString& pipeline) {
  const QString detail = detailPipeline(templateText);
  if (detail.isEmpty()) return QStringLiteral("band detail %1 height 0.2\nend\n").arg(pipeline);
  const QString link = dictionary.link(pipeline, detail);
  if (link.isEmpty()) return {};
  return QStringLiteral("band subdetail %1 height 0.2 %2\nend\n").arg(pipeline, link);
}

}  // namespace quarnel
