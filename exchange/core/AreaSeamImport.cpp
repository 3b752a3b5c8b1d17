#include "exchange/core/AreaSeamImport.h"

#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/SchemaNames.h"
#include "exchange/core/ImportSchemas.h"
#include "exchange/core/ImportSupport.h"
#include "exchange/core/ImportTexts.h"
#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel {

using importsupport::text;

namespace {

bool isTextField(const QString& field) {
  return field == db::Area::AreaName || field == db::Area::CoalBedName ||
         field == db::Area::TaxingDistrict;
}

}  // namespace

TAreaSeamImport::TAreaSeamImport(TProjectDataForm& pd, SourceReader& source)
    : pd_(pd), source_(source) {}

bool TAreaSeamImport::run() {
  PostSchemaEdits(pd_);
  if (pd_.ProjectT.isEmpty()) {
    prompts().error(text(kREP22));
    return false;
  }
  errors_.clear();
  counter_ = 0;
  posted_ = 0;
  valueKind_ = 0;
  refusalShown_ = false;
  lastLine_ = nullptr;
  currentColumn_.clear();
  importsupport::FlagScope inProgress(pd_.ImportInProgress);

  if (!loadSchema()) {
    prompts().error(text(kNoBasicSchema));
    errors_ << text(kNoBasicSchemaLine);
    return false;
  }
  source_.rewind();
  const Line* first = readLine(0);
  if (!first) return false;
  seamImport_ = first->line.index > kLastAreaIndex;

  const QString project = pd_.ProjectT[db::Project::ProjectName].asString().trimmed();
  QString question = QStringLiteral("Do you want to import data into Project: ") + project;
  if (!seamImport_)
    question +=
        QStringLiteral(" and Seam: ") +
        (pd_.SeamT.isEmpty() ? QString() : pd_.SeamT[db::Seam::SeamName].asString().trimmed());
  if (!prompts().yesNo(question + QLatin1Char('?'))) return false;

  // The other cursors over areas and seams read what was imported once the run has ended.
  const ShowStoredRows shown(*pd_.AreaT.database());
  const ControlsOff areasQuiet(pd_.AreaT), seamsQuiet(pd_.SeamT);
  // The rows are written, not held: the views read them when they are told, at the end.
  const BulkAppend areasStreamed(pd_.AreaT), seamsStreamed(pd_.SeamT);
  importsupport::BatchCommit batch(*pd_.AreaT.database());
  try {
    while (source_.next()) {
      ++counter_;
      currentColumn_.clear();
      if (!importRecord()) {
        cancelPending();
        return false;
      }
      batch.rowDone();
      if (onProgress) onProgress(counter_, source_.progress());
    }
    batch.finish();
  } catch (const SourceError& e) {
    cancelPending();
    errors_ << QStringLiteral("Error -- ") + e.message() << text(kImportAborted);
    prompts().error(e.message());
    return false;
  } catch (const DatasetError& e) {
    // The database refusing a row, or a dBase value its field cannot take.
    endWithError(e.message());
    return false;
  } catch (const std::exception& e) {
    endWithError(QString::fromLocal8Bit(e.what()));
    return false;
  }
  errors_ << text(kImportFinished);
  return true;
}

// The lines and advanced rules of the current schema, in table order; false without lines.
bool TAreaSeamImport::loadSchema() {
  lines_.clear();
  items_.clear();
  if (pd_.SchemasT.isEmpty()) return false;
  const QVariant schema = pd_.SchemasT[db::Schemas::SchemaName].value();
  SqlConnection& c = pd_.SchemasT.database()->connection();
  {
    SqlStatement st(
        c, QStringLiteral("SELECT SchemaLine FROM SchemaLine WHERE SchemaName = ? ORDER BY rowid"));
    st.bind(1, schema);
    while (st.step()) lines_.push_back({st.column(0).toString(), false, {}});
  }
  SqlStatement items(c, QStringLiteral("SELECT AdvancedID, AdvnacedType FROM SchemaAdvanced "
                                       "WHERE SchemaName = ? ORDER BY AdvancedID"));
  items.bind(1, schema);
  while (items.step()) {
    Item item;
    item.type = items.column(1).toString().trimmed();
    if (item.type == QLatin1String("Mine Model"))
      item.target = db::Area::MMID;
    else if (item.type == QLatin1String("Tax Table"))
      item.target = db::Area::TaxID;
    else if (item.type == QLatin1String("Haul Cost"))
      item.target = db::Area::HaulID;
    else
      continue;
    SqlStatement rules(c, QStringLiteral("SELECT DBFfieldName, DBFEqualsValue, TypeID FROM "
                                         "SchemaAdLayout WHERE AdvancedID = ? "
                                         "ORDER BY AdvancedTypeID"));
    rules.bind(1, items.column(0));
    while (rules.step())
      item.rules.push_back({rules.column(0).toString().trimmed(),
                            rules.column(1).toString().trimmed(), rules.column(2)});
    items_.push_back(std::move(item));
  }
  return !lines_.empty();
}

// Reads a line for the current record: found and checked once (a failing line lists why
// once), its value and kind taken from each record. Null when the line cannot be read.
TAreaSeamImport::Line* TAreaSeamImport::readLine(size_t i) {
  Line& l = lines_[i];
  if (!l.resolved) {
    l.line = resolveImportLine(l.text, source_, LineRules::AreaSeam, errors_);
    l.resolved = true;
  }
  if (!l.line.ok) return nullptr;
  readLineValue(l.line, source_, LineRules::AreaSeam, valueKind_);
  lastLine_ = &l.line;
  return &l;
}

bool TAreaSeamImport::importRecord() {
  for (size_t i = 0; i < lines_.size(); ++i) {
    Line* l = readLine(i);
    if (!l) return false;
    const bool seamLine = l->line.index > kLastAreaIndex;
    if (seamLine != seamImport_) continue;
    currentColumn_ = l->line.sourceField;
    if (seamLine) {
      applySeamLine(*l);
    } else if (!applyAreaLine(*l)) {
      return false;
    }
  }
  currentColumn_.clear();
  if (!seamImport_ && !applyRules()) return false;

  Dataset& area = pd_.AreaT;
  if (area.state() == DatasetState::Insert) {
    const std::pair<bool, std::pair<FieldName, qint64>> overrides[] = {
        {constants.haulCost, {db::Area::HaulID, constants.haulId}},
        {constants.taxTable, {db::Area::TaxID, constants.taxId}},
        {constants.mineModel, {db::Area::MMID, constants.modelId}}};
    for (const auto& [on, value] : overrides)
      if (on) area[value.first].setAsInteger(value.second);
    area.post();
    ++posted_;
  }
  if (pd_.SeamT.state() == DatasetState::Insert) {
    pd_.SeamT.post();
    ++posted_;
  }
  return true;
}

void TAreaSeamImport::applySeamLine(Line& line) {
  Dataset& seam = pd_.SeamT;
  if (seam.state() != DatasetState::Insert) seam.append();
  const ImportLine& l = line.line;
  if (!line.target) {
    line.target = &seam[l.programField];
    line.takes = l.programField == db::Seam::SeamName ? Takes::Text : Takes::Number;
  }
  Field& f = *line.target;
  if (line.takes == Takes::Text)
    f.setAsString(l.value);
  else
    setNumber(f, l, true);
}

bool TAreaSeamImport::applyAreaLine(Line& line) {
  if (pd_.SeamT.isEmpty()) {
    prompts().error(text(kREP23));
    return false;
  }
  Dataset& area = pd_.AreaT;
  if (area.state() != DatasetState::Insert) area.append();
  const ImportLine& l = line.line;
  if (!line.target) {
    line.target = &area[l.programField];
    line.takes = isTextField(l.programField)          ? Takes::Text
                 : l.programField == db::Area::Washed ? Takes::Washed
                                                      : Takes::Number;
  }
  Field& f = *line.target;
  switch (line.takes) {
    case Takes::Text: f.setAsString(l.value); break;
    case Takes::Washed:
      f.setAsBoolean(l.valueKind == 3 ? source_.value(l.column).toBool()
                                      : l.value != QLatin1String("0"));
      break;
    case Takes::Number: setNumber(f, l, false); break;
  }
  return true;
}

// A number field takes the text and converts it. From a dBase table only integer and floating
// point columns are given (a value the field still cannot take ends the import); from a
// comma-separated file every text is tried and one that does not convert is refused.
void TAreaSeamImport::setNumber(Field& f, const ImportLine& l, bool seam) {
  if (source_.kind() == SourceKind::Dbf) {
    if (l.valueKind == 1 || l.valueKind == 2)
      f.setAsString(l.value);
    else
      refuse(l, seam);
    return;
  }
  try {
    f.setAsString(l.value);
  } catch (const ConvertError&) {
    refuse(l, seam);
  }
}

// A refused value is listed and the rest of the record still imported. The box is shown once
// per import: a column refused in every record would otherwise ask for one click per record.
void TAreaSeamImport::refuse(const ImportLine& l, bool seam) {
  if (!refusalShown_) {
    refusalShown_ = true;
    QString box = text(seam ? kSeamAlpha : kAreaAlpha);
    if (!seam && source_.kind() == SourceKind::Dbf) box += QLatin1Char('.');
    prompts().error(box);
  }
  errors_ << QStringLiteral("Error Record#: %1 Field Name: %2  Value: \"%3\"")
                 .arg(counter_)
                 .arg(l.sourceField, l.value);
  if (!seam) errors_ << text(kAreaAlpha);
}

bool TAreaSeamImport::applyRules() {
  Dataset& area = pd_.AreaT;
  for (Item& item : items_) {
    for (Rule& rule : item.rules) {
      if (rule.column == -2) rule.column = source_.columnIndex(rule.field);
      if (rule.column < 0) {
        listRuleFailure(item.type);
        return false;
      }
      if (source_.text(rule.column).trimmed() != rule.value) continue;
      if (area.state() != DatasetState::Insert) area.append();
      area[item.target].setValue(rule.typeId);
    }
  }
  return true;
}

void TAreaSeamImport::listRuleFailure(const QString& itemType) {
  const bool dbf = source_.kind() == SourceKind::Dbf;
  const QString f = lastLine_ ? lastLine_->programField : QString();
  const QString s = lastLine_ ? lastLine_->sourceField : QString();
  const QString fields = QStringLiteral("Quarnel field= \"%1\"  %2 field= \"%3\"")
                             .arg(f, dbf ? QStringLiteral("DBF") : QStringLiteral("CSV"), s);
  const QString dbfHead = QStringLiteral(
      "Error -- Field names of DBF file in schema NOT found in "
      "DBF file");
  const QString csvHead =
      QStringLiteral("Error -- Field names for CSV schema NOT found in CSV file");
  const QString indent(9, QLatin1Char(' '));
  if (itemType == QLatin1String("Mine Model")) {
    errors_ << (dbf ? dbfHead : csvHead) << indent + text(kIncompleteRecord) << indent + fields;
  } else if (itemType == QLatin1String("Tax Table")) {
    errors_ << (dbf ? dbfHead : csvHead) << text(kIncompleteRecord);
  } else {
    errors_ << (dbf ? QStringLiteral("Error -- Field names for DBF schema NOT found in DBF file")
                    : csvHead)
            << text(kIncompleteRecord) << fields;
  }
  errors_ << text(kImportAborted);
}

// Ends the import on an error that names no place of its own: the list and the box say where.
void TAreaSeamImport::endWithError(const QString& message) {
  cancelPending();
  QString where = QStringLiteral("Error -- %1, record %2").arg(source_.fileName()).arg(counter_);
  if (!currentColumn_.isEmpty()) where += QStringLiteral(", field ") + currentColumn_;
  errors_ << where + QStringLiteral(": ") + message << text(kImportAborted);
  prompts().error(where + QStringLiteral(":\r") + message);
}

// Whatever ends the import early, the row being filled is never stored.
void TAreaSeamImport::cancelPending() {
  for (Dataset* ds : {static_cast<Dataset*>(&pd_.AreaT), static_cast<Dataset*>(&pd_.SeamT)}) {
    try {
      if (editing(*ds)) ds->cancel();
    } catch (const DatasetError&) {
    }
  }
}

}  // namespace quarnel
