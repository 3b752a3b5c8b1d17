// Builds a sample database from a readable seed file (programdata/samples/*.seed):
//   quarnel_mksample <seed file> <database folder>
// and lists the samples in the installed catalogue seed:
//   quarnel_mksample --catalogue <catalogue folder>
//
// Seed grammar, one statement per line ("#" starts a comment line; indent with blanks only):
//   include 'file.seed'        loads another seed file here (path relative to this file)
//   seed <n>                   seeds the pseudo-random generator of the generated areas
//   places 'Name' 'Name' ...   place names that generated area names and locations draw from
//   <Table> Field=value ...    a row of a project-database table. Values as in the schema's
//                              row lines (integers, decimals, true/false, 'text'), plus dates
//                              written 2009-07-01. A text given for a key field that refers to
//                              another table (TaxID='Kentucky - Pike County') names that row by
//                              its name field and must match exactly one row.
//   A rule of an import schema (SchemaAdLayout below its SchemaAdvanced item) names the row it
//   assigns by its name, TypeID='Kentucky - Pike County', in the table of the item's type.
//   A line that starts with Field=value or 'text' continues the statement above it.
//   Indentation nests: a row indented below another is its detail and takes the key of every
//   row it is nested in that it has a field for (MineData under MineDataMM takes MineDataMMID,
//   an Area under a Seam its SeamID and ProjectID), and its master's RegionID. Members and
//   lines nested under a group get SortingCode 0, 5, 10 ... in the order written. A row that
//   gives the key of an existing row updates that row (the template's rows).
//   defaults Field=value ...   (under a Seam) values of the areas generated after it
//   areas count=n ...          (under a Seam) generates n areas; see generateAreas
//
// After loading, the tool derives what the program itself would: the cost categories' percent
// changes from their price indexes, the mine-type rules and mine-wide values of the models'
// sections, their stripping ratios and cost-indexed columns, the projects' mining methods and
// the seams' original tons.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "data/CostIndexing.h"
#include "data/MineModelMethods.h"
#include "data/MineTypes.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SampleDatabases.h"
#include "data/Schema.h"
#include "data/SchemaNames.h"
#include "platform/Database.h"
#include "platform/DatabaseFolder.h"
#include "platform/Dataset.h"
#include "platform/QuotedText.h"
#include "platform/Sqlite.h"

namespace quarnel {
namespace {

[[noreturn]] void fail(const QString& where, const QString& why) {
  throw std::runtime_error((where + QStringLiteral(": ") + why).toStdString());
}

// --- values and statements -------------------------------------------------------------------

struct Value {
  enum class Kind { Integer, Real, Boolean, Text, Date, Range } kind = Kind::Integer;
  qint64 integer = 0;
  double real = 0;  // Real; also Integer as a double
  bool boolean = false;
  QString text;
  QDate date;
  double lo = 0, hi = 0;  // Range
  int decimals = 0;       // Range: decimals of its bounds as written
};

int decimalsOf(const QString& number) {
  const int dot = number.indexOf(QLatin1Char('.'));
  return dot < 0 ? 0 : static_cast<int>(number.size()) - dot - 1;
}

bool parseBare(const QString& tok, Value* v) {
  bool ok = false;
  if (tok.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
      tok.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    v->kind = Value::Kind::Boolean;
    v->boolean = tok.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return true;
  }
  if (const qint64 i = tok.toLongLong(&ok); ok) {
    v->kind = Value::Kind::Integer;
    v->integer = i;
    v->real = static_cast<double>(i);
    return true;
  }
  if (const double d = tok.toDouble(&ok); ok) {
    v->kind = Value::Kind::Real;
    v->real = d;
    return true;
  }
  if (const int dots = tok.indexOf(QLatin1String("..")); dots > 0) {
    bool okLo = false, okHi = false;
    const QString a = tok.left(dots), b = tok.mid(dots + 2);
    v->lo = a.toDouble(&okLo);
    v->hi = b.toDouble(&okHi);
    if (okLo && okHi && v->lo <= v->hi) {
      v->kind = Value::Kind::Range;
      v->decimals = std::max(decimalsOf(a), decimalsOf(b));
      return true;
    }
    return false;
  }
  const QDate d = QDate::fromString(tok, Qt::ISODate);
  if (d.isValid()) {
    v->kind = Value::Kind::Date;
    v->date = d;
    return true;
  }
  return false;
}

struct Pair {
  QString name;
  Value value;
};

struct Statement {
  QString file;
  int line = 0;
  int indent = 0;
  QString head;
  std::vector<Value> args;  // positional values
  std::vector<Pair> pairs;  // Field=value, in the order written

  QString where() const { return QStringLiteral("%1:%2").arg(file).arg(line); }
  const Value* find(const QString& name) const {
    for (const Pair& p : pairs)
      if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p.value;
    return nullptr;
  }
};

Statement parseLine(const QString& file, int lineNo, const QString& text) {
  Statement st;
  st.file = file;
  st.line = lineNo;
  const int n = static_cast<int>(text.size());
  int i = 0;
  while (i < n && text[i] == QLatin1Char(' ')) ++i;
  if (i < n && text[i] == QLatin1Char('\t')) fail(st.where(), QStringLiteral("indent with blanks"));
  st.indent = i;

  auto quoted = [&]() {
    const std::optional<QString> s = readQuoted(text, i);
    if (!s) fail(st.where(), QStringLiteral("unterminated text"));
    return *s;
  };
  auto word = [&]() {
    const int start = i;
    while (i < n && !text[i].isSpace() && text[i] != QLatin1Char('=')) ++i;
    return text.mid(start, i - start);
  };
  auto value = [&]() {
    Value v;
    if (i < n && text[i] == QLatin1Char('\'')) {
      v.kind = Value::Kind::Text;
      v.text = quoted();
      return v;
    }
    const int start = i;
    while (i < n && !text[i].isSpace()) ++i;
    const QString tok = text.mid(start, i - start);
    if (!parseBare(tok, &v)) fail(st.where(), QStringLiteral("bad value '%1'").arg(tok));
    return v;
  };

  // A line that starts with Field=value or with a text continues the statement above it.
  if (i < n && text[i] != QLatin1Char('\'')) st.head = word();
  if (i < n && text[i] == QLatin1Char('=')) {
    ++i;
    st.pairs.push_back({st.head, value()});
    st.head.clear();
  }
  while (i < n) {
    while (i < n && text[i].isSpace()) ++i;
    if (i >= n) break;
    if (text[i] == QLatin1Char('\'')) {
      st.args.push_back(value());
      continue;
    }
    const QString name = word();
    if (i < n && text[i] == QLatin1Char('=')) {
      ++i;
      st.pairs.push_back({name, value()});
    } else {
      Value v;
      if (!parseBare(name, &v)) fail(st.where(), QStringLiteral("expected Field=value"));
      st.args.push_back(v);
    }
  }
  return st;
}

// --- references by name ----------------------------------------------------------------------

// A key field a seed may give by the referred row's name: fields named like the referred
// table's key hold its keys.
struct NameRef {
  FieldName key;
  FieldName name;
};
constexpr NameRef kNameRefs[] = {
    {db::Region::RegionID, db::Region::RegionName},
    {db::Wages::WagesID, db::Wages::GradeName},
    {db::ProductionEmp::PEmployeeID, db::ProductionEmp::PEmployeeName},
    {db::SalariedEmp::SEmployeeID, db::SalariedEmp::SEmployeeName},
    {db::Equipment::EquipID, db::Equipment::EquipName},
    {db::EquipType::EquipTypeID, db::EquipType::EquipTypeName},
    {db::EquipUse::EquipUseID, db::EquipUse::EquipUseName},
    {db::Taxes::TaxID, db::Taxes::TaxName},
    {db::HaulCost::HaulID, db::HaulCost::HaulName},
    {db::MineModel::MMID, db::MineModel::ModelName},
    {db::CalculatedCCI::CCIID, db::CalculatedCCI::CCIName},
    {db::PrepPlantModel::PrepPlantID, db::PrepPlantModel::PrepPlantName},
    {db::ProjectPrefs::MineTypeID, db::ProjectPrefs::MineTypeName},
};

const NameRef* nameRef(const QString& field) {
  for (const NameRef& r : kNameRefs)
    if (field.compare(r.key.name(), Qt::CaseInsensitive) == 0) return &r;
  return nullptr;
}

// The table an import schema's rule assigns rows of, by its item's type.
const NameRef* ruleTargetRef(const QString& itemType) {
  static constexpr std::pair<const char*, NameRef> kTargets[] = {
      {"Mine Model", {db::MineModel::MMID, db::MineModel::ModelName}},  // not a schema name
      {"Tax Table", {db::Taxes::TaxID, db::Taxes::TaxName}},            // not a schema name
      {"Haul Cost", {db::HaulCost::HaulID, db::HaulCost::HaulName}},    // not a schema name
  };
  for (const auto& [type, ref] : kTargets)
    if (itemType == QLatin1String(type)) return &ref;
  return nullptr;
}

// The table's key when it is one field (its AutoInc field, or a declared one such as the mine
// types' MineTypeID); empty otherwise.
QString keyFieldOf(const TableStructure& t) {
  return t.primaryKey.size() == 1 ? t.primaryKey.first() : QString();
}

// --- the loader ------------------------------------------------------------------------------

// Engine-facing fields of a mine model's first section that the mine-model window copies to
// the model's other sections (longwall and truck-shovel-and-dragline models), with the two
// densities the engine copies. DWYP and DWYA follow only in a longwall model.
const QStringList kMineWideFields = [] {
  QStringList fields;
  for (const FieldName f : TQuarnelDataForm::MineWideFields()) fields << f;
  return fields << db::MineData::DWWP << db::MineData::DWWA << db::MineData::CoalDensity
                << db::MineData::PartDensity;
}();

class Rng {
 public:
  void seed(quint64 s) { g_.seed(s); }
  // Uniform in [lo, hi]; the engine's outputs are the standard's, so runs repeat everywhere.
  double uniform(double lo, double hi) {
    const double u = static_cast<double>(g_() >> 11) * 0x1.0p-53;
    return lo + (hi - lo) * u;
  }
  int integer(int lo, int hi) {
    return lo + static_cast<int>(g_() % static_cast<quint64>(hi - lo + 1));
  }

 private:
  std::mt19937_64 g_{1};
};

double roundTo(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

class SeedLoader {
 public:
  explicit SeedLoader(Database& db) : db_(db) {}

  void load(const QString& path) {
    const QString file = QFileInfo(path).absoluteFilePath();
    if (loading_.count(file)) fail(path, QStringLiteral("included again while it loads"));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
      fail(path, QStringLiteral("cannot be read"));
    loading_.insert(file);
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QDir dir = QFileInfo(file).dir();
    std::optional<Statement> pending;
    for (int i = 0; i < lines.size(); ++i) {
      QString line = lines[i];
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      const QString trimmed = line.trimmed();
      if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
      Statement st = parseLine(QFileInfo(file).fileName(), i + 1, line);
      if (st.head.isEmpty()) {
        if (!pending || st.indent <= pending->indent)
          fail(st.where(),
               QStringLiteral("a continuation line must be indented below its statement"));
        pending->pairs.insert(pending->pairs.end(), st.pairs.begin(), st.pairs.end());
        pending->args.insert(pending->args.end(), st.args.begin(), st.args.end());
        continue;
      }
      if (pending) statement(*pending, dir);
      pending = std::move(st);
    }
    if (pending) statement(*pending, dir);
    loading_.erase(file);
  }

  // Derives what the program keeps derived, then generates the areas.
  void finish() {
    tables_.clear();
    costIndexes();
    for (const QVariant& mmid : column(QStringLiteral("SELECT MMID FROM MineModel ORDER BY MMID")))
      mineModel(mmid.toInt());
    for (const PendingAreas& p : pendingAreas_) generateAreas(p);
    projectMethods();
    seamTotals();
  }

 private:
  struct Level {
    int indent = 0;
    QString table;
    QVariantMap keys;            // this row's key and its masters'
    QVariantMap values;          // as stored
    std::vector<Pair> defaults;  // a Seam's area defaults
  };
  struct PendingAreas {
    Statement st;
    Level seam;
    int firstSortingCode = 0;
  };

  void statement(const Statement& st, const QDir& dir) {
    while (!stack_.empty() && stack_.back().indent >= st.indent) stack_.pop_back();
    Level* parent = stack_.empty() ? nullptr : &stack_.back();
    if (st.head == QLatin1String("include")) {
      if (st.args.size() != 1 || st.args[0].kind != Value::Kind::Text)
        fail(st.where(), QStringLiteral("include 'file'"));
      stack_.clear();
      load(dir.filePath(st.args[0].text));
      stack_.clear();
    } else if (st.head == QLatin1String("seed")) {
      if (st.args.size() != 1 || st.args[0].kind != Value::Kind::Integer)
        fail(st.where(), QStringLiteral("seed <integer>"));
      rng_.seed(static_cast<quint64>(st.args[0].integer));
    } else if (st.head == QLatin1String("places")) {
      places_.clear();
      for (const Value& v : st.args) {
        if (v.kind != Value::Kind::Text) fail(st.where(), QStringLiteral("places 'Name' ..."));
        places_ << v.text;
      }
    } else if (st.head == QLatin1String("defaults") || st.head == QLatin1String("areas")) {
      if (!parent || parent->table != db::Seam::table)
        fail(st.where(), QStringLiteral("%1 belongs under a Seam row").arg(st.head));
      if (st.head == QLatin1String("defaults")) {
        for (const Pair& p : st.pairs) parent->defaults.push_back(p);
      } else {
        const Value* count = st.find(QStringLiteral("count"));
        if (!count || count->kind != Value::Kind::Integer || count->integer < 1)
          fail(st.where(), QStringLiteral("areas needs count=<n>"));
        int& next = sortingCodes_[parent->keys.value(db::Seam::SeamID).toInt()];
        pendingAreas_.push_back({st, *parent, next});
        next += 5 * static_cast<int>(count->integer);
      }
    } else {
      row(st, parent);
    }
  }

  void row(const Statement& st, const Level* parent) {
    const SchemaTable* t = Schema::builtIn().projectTable(st.head);
    if (!t) fail(st.where(), QStringLiteral("no table %1").arg(st.head));
    const TableStructure& s = t->structure;
    QVariantMap values;
    for (const Pair& p : st.pairs) {
      const FieldDef* f = s.field(p.name);
      if (!f) fail(st.where(), QStringLiteral("%1 has no field %2").arg(s.name, p.name));
      if (s.name == db::SchemaAdLayout::table && f->name == db::SchemaAdLayout::TypeID &&
          p.value.kind == Value::Kind::Text) {
        const QString itemType =
            parent && parent->table == db::SchemaAdvanced::table
                ? parent->values.value(db::SchemaAdvanced::AdvnacedType).toString()
                : QString();
        const NameRef* target = ruleTargetRef(itemType);
        if (!target) fail(st.where(), QStringLiteral("a rule belongs under an advanced item"));
        values.insert(f->name, lookupName(*target, p.value.text, st.where()));
        values.insert(db::SchemaAdLayout::Name, p.value.text);
        continue;
      }
      values.insert(f->name, convert(*f, p.value, st.where()));
    }
    if (parent) {
      for (auto it = parent->keys.begin(); it != parent->keys.end(); ++it)
        if (const FieldDef* f = s.field(it.key()); f && !values.contains(f->name))
          values.insert(f->name, it.value());
      // A model's rows carry its region group, in a field named like the region's key.
      const QVariant region = parent->values.value(db::Region::RegionID);
      if (const FieldDef* f = s.field(db::Region::RegionID);
          f && region.isValid() && !values.contains(f->name))
        values.insert(f->name, region);
    }
    // Members and lines are listed in the order written, as the ordering dialog numbers them.
    // Their tables name the order alike.
    const QString& sortingCode = db::EquipmentLO::SortingCode;
    if (parent && s.field(sortingCode) && !values.contains(sortingCode)) {
      const QString masterKey =
          keyFieldOf(Schema::builtIn().projectTable(parent->table)->structure);
      int& next = memberOrder_[{s.name, parent->keys.value(masterKey).toInt()}];
      values.insert(sortingCode, next);
      next += 5;
    }
    // The line's "This is Real Property" box shows its property type.
    if (s.name == db::EquipmentLO::table && !values.contains(db::EquipmentLO::RealProp))
      values.insert(db::EquipmentLO::RealProp,
                    values.value(db::EquipmentLO::PropType).toString() == QLatin1String("Real"));
    const QString key = keyFieldOf(s);
    Level level;
    level.indent = st.indent;
    level.table = s.name;
    if (parent) level.keys = parent->keys;
    const QVariant id = store(s.name, key, values, st.where());
    if (!key.isEmpty()) {
      level.keys.insert(key, id);
      values.insert(key, id);
    }
    level.values = values;
    stack_.push_back(level);
  }

  // Inserts the row, or updates the row whose key it gives; returns the row's key.
  QVariant store(const QString& table, const QString& key, const QVariantMap& values,
                 const QString& where) {
    Table& t = open(table);
    const bool update =
        !key.isEmpty() && values.contains(key) && t.locate(key, {values.value(key)});
    try {
      if (update)
        t.edit();
      else
        t.append();
      for (auto it = values.begin(); it != values.end(); ++it)
        if (!update || it.key() != key) t.fieldByName(it.key()).setValue(it.value());
      t.post();
    } catch (const std::exception& e) {
      if (t.state() != DatasetState::Browse) t.cancel();
      fail(where, QString::fromUtf8(e.what()));
    }
    return key.isEmpty() ? QVariant() : t.fieldByName(key).value();
  }

  Table& open(const QString& table) {
    auto& t = tables_[table];
    if (!t) {
      t = std::make_unique<Table>(QStringLiteral("Seed") + table, &db_, table);
      t->open();
    }
    return *t;
  }

  QVariant convert(const FieldDef& f, const Value& v, const QString& where) {
    auto wrong = [&]() -> QVariant {
      fail(where, QStringLiteral("value of the wrong kind for %1").arg(f.name));
    };
    const bool numeric = f.type == FieldType::Integer || f.type == FieldType::AutoInc ||
                         f.type == FieldType::Float || f.type == FieldType::Currency;
    switch (v.kind) {
      case Value::Kind::Integer:
        if (!numeric) return wrong();
        return f.type == FieldType::Float || f.type == FieldType::Currency ? QVariant(v.real)
                                                                           : QVariant(v.integer);
      case Value::Kind::Real:
        if (f.type != FieldType::Float && f.type != FieldType::Currency) return wrong();
        return v.real;
      case Value::Kind::Boolean:
        if (f.type != FieldType::Boolean) return wrong();
        return v.boolean;
      case Value::Kind::Date:
        if (f.type != FieldType::Date && f.type != FieldType::DateTime) return wrong();
        return v.date;
      case Value::Kind::Range:
        fail(where, QStringLiteral("a range is only for generated areas (%1)").arg(f.name));
      case Value::Kind::Text:
        if (f.type == FieldType::Integer) {
          if (const NameRef* r = nameRef(f.name)) return lookupName(*r, v.text, where);
          return wrong();
        }
        if (f.type != FieldType::String && f.type != FieldType::Memo) return wrong();
        if (f.type == FieldType::String && v.text.size() > f.size)
          fail(where, QStringLiteral("'%1' is longer than the %2 characters of %3")
                          .arg(v.text)
                          .arg(f.size)
                          .arg(f.name));
        return v.text;
    }
    return wrong();
  }

  QVariant lookupName(const NameRef& r, const QString& name, const QString& where) {
    const QString& table = r.key.table();
    const SchemaTable* t = Schema::builtIn().projectTable(table);
    const QString key =
        keyFieldOf(t->structure).isEmpty() ? r.key.name() : keyFieldOf(t->structure);
    const QString from =
        QStringLiteral(" FROM %1 WHERE TRIM(%2) = ?").arg(quoteIdent(table), quoteIdent(r.name));
    const int n = db_.connection().scalar(QStringLiteral("SELECT COUNT(*)") + from, {name}).toInt();
    if (n != 1)
      fail(where, QStringLiteral("%1 '%2' %3")
                      .arg(table, name,
                           n ? QStringLiteral("is not unique") : QStringLiteral("does not exist")));
    return db_.connection().scalar(QStringLiteral("SELECT %1").arg(quoteIdent(key)) + from, {name});
  }

  QVariantList column(const QString& sql, const QVariantList& params = {}) {
    QVariantList out;
    SqlStatement st(db_.connection(), sql);
    st.bindAll(params);
    while (st.step()) out << st.column(0);
    return out;
  }
  double number(const QString& sql, const QVariantList& params) {
    return db_.connection().scalar(sql, params).toDouble();
  }

  // --- derived values ------------------------------------------------------------------------

  // Each category's weighted percent change of its price indexes, as the cost indexing window
  // computes it.
  void costIndexes() {
    SqlConnection& c = db_.connection();
    for (const QVariant& cci : column(QStringLiteral("SELECT CCIID FROM CalculatedCCI"))) {
      SqlStatement st(
          c, QStringLiteral("SELECT BeginValue, EndValue, PPIWeighting FROM Ppi WHERE CCIID = ?"));
      st.bind(1, cci);
      std::vector<std::array<double, 3>> rows;
      double weights = 0;
      while (st.step()) {
        rows.push_back({st.column(0).toDouble(), st.column(1).toDouble(), st.column(2).toDouble()});
        weights += rows.back()[2];
      }
      double p = 0;
      for (const auto& [begin, end, weight] : rows) {
        if (begin == 0 || weights == 0)
          fail(db::Ppi::table,
               QStringLiteral("an index of category %1 cannot be used").arg(cci.toInt()));
        p += (end - begin) / begin * 100 * (weight / weights);
      }
      c.execute(QStringLiteral("UPDATE CalculatedCCI SET CalculatedPPI = ? WHERE CCIID = ?"),
                {p, cci});
      ppi_[cci.toInt()] = p;
    }
  }

  QVariant assumption(int mineDataId, const QString& field) {
    return db_.connection().scalar(
        QStringLiteral("SELECT %1 FROM MineData WHERE MineDataID = ?").arg(quoteIdent(field)),
        {mineDataId});
  }
  void setAssumption(int mineDataId, const QString& field, const QVariant& v) {
    db_.connection().execute(
        QStringLiteral("UPDATE MineData SET %1 = ? WHERE MineDataID = ?").arg(quoteIdent(field)),
        {v, mineDataId});
  }

  struct Section {
    int type = 0;
    int mineDataId = 0;
  };
  std::vector<Section> sectionsOf(int mmid, const QString& model) {
    std::vector<Section> out;
    SqlStatement st(db_.connection(),
                    QStringLiteral("SELECT MineDataMMID, MineTypeID FROM MineDataMM "
                                   "WHERE MMID = ? ORDER BY MineDataMMID"));
    st.bind(1, mmid);
    while (st.step()) {
      const QVariantList ids = column(
          QStringLiteral("SELECT MineDataID FROM MineData WHERE MineDataMMID = ?"), {st.column(0)});
      if (ids.size() != 1)
        fail(model, QStringLiteral("every section needs exactly one MineData row"));
      out.push_back({st.column(1).toInt(), ids[0].toInt()});
    }
    return out;
  }

  void mineModel(int mmid) {
    const QString model =
        db_.connection()
            .scalar(QStringLiteral("SELECT ModelName FROM MineModel WHERE MMID = ?"), {mmid})
            .toString()
            .trimmed();
    const std::vector<Section> sections = sectionsOf(mmid, model);
    std::vector<int> types;
    for (const Section& s : sections) types.push_back(s.type);
    const bool longwall = !types.empty() && types[0] == MineType::Longwall;
    const bool tsd = !types.empty() && types[0] == MineType::TSDragline;
    const auto sectionsAre = [&](const auto& of) {
      return std::equal(types.begin(), types.end(), std::begin(of), std::end(of));
    };
    // A model of one section takes any type but those of a model of several.
    const MineType::Set oneSection =
        MineType::Set::range(MineType::ContourStrip, MineType::TSDraglineThird) -
        MineType::MultiSection;
    if (longwall ? !sectionsAre(MineType::LongwallSections)
        : tsd    ? !sectionsAre(MineType::TSDraglineSections)
                 : types.size() != 1 || !oneSection.contains(types[0]))
      fail(model, QStringLiteral("sections do not make a model of one mining method"));

    const int first = sections[0].mineDataId;
    for (const Section& s : sections)
      for (const QString& f : FieldsClearedByMineType(s.type))
        if (assumption(first, f).toDouble() != 0)
          fail(model, QStringLiteral("%1 of the first section is cleared by mine type %2")
                          .arg(f)
                          .arg(s.type));

    if (longwall || tsd) {
      QStringList fields = kMineWideFields;
      if (longwall) fields << db::MineData::DWYP << db::MineData::DWYA;
      for (size_t i = 1; i < sections.size(); ++i)
        for (const QString& f : fields) {
          const QVariant own = assumption(sections[i].mineDataId, f);
          const QVariant mine = assumption(first, f);
          if (!own.isNull() && own.toDouble() != mine.toDouble())
            fail(model,
                 QStringLiteral("%1 is the whole mine's: give it on the first section").arg(f));
          setAssumption(sections[i].mineDataId, f, mine);
        }
    }

    for (const Section& s : sections) {
      // The stripping ratio the model calculation leaves behind.
      if (MineType::Overburden.contains(s.type)) {
        const double p = assumption(s.mineDataId, db::MineData::PSpreadShift).toDouble();
        const double o = assumption(s.mineDataId, db::MineData::OSpreadShift).toDouble();
        setAssumption(s.mineDataId, db::MineData::StripRatio, p == 0 ? 0.0 : o / p);
      }
      for (const StoredCisField& cis : mineDataCisFields()) {
        const QVariant base = assumption(s.mineDataId, cis.baseField);
        std::optional<double> ppi;
        if (auto it = ppi_.find(cis.category); it != ppi_.end()) ppi = it->second;
        setAssumption(s.mineDataId, cis.cisField,
                      base.isNull() ? QVariant() : QVariant(costIndexed(base.toDouble(), ppi)));
      }
    }
  }

  // The run-of-mine tons a section produces in a year, as the model calculation counts them:
  // the spread output over the production days, divided by the stored stripping ratio for the
  // contour-strip, dragline and mountain-top methods.
  double annualRom(const Section& s) {
    auto a = [&](const QString& f) { return assumption(s.mineDataId, f).toDouble(); };
    const double shifts =
        a(db::MineData::DWYP) * a(db::MineData::NumSpreadsUints) * a(db::MineData::ShiftsDayProduc);
    using namespace MineType;
    if (TonsOverStripRatio.contains(s.type)) {
      const double r = a(db::MineData::StripRatio);
      return r == 0 ? 0 : a(db::MineData::PSpreadShift) * shifts / r;
    }
    return a(db::MineData::PSpreadShift) * shifts;
  }

  // areas count=n prefix='ABC' county='Name' coal=lo..hi parting=lo..hi life=lo..hi
  //       lpus=lo..hi MMID='model' TaxID='zone' HaulID='table' <Area field>=value|lo..hi ...
  // Each area draws its coal and parting thickness (inches), mine life (whole years) and the
  // number of logical production units it holds; its acres follow from the coal in place that
  // the model consumes in a year at that thickness (the DCF engine's own reckoning), so an area
  // holds about that many units of its model. Other fields given as ranges are drawn, rounded
  // to the decimals written; plain values are copied. The seam's defaults apply first.
  void generateAreas(const PendingAreas& p) {
    const Statement& st = p.st;
    std::vector<Pair> pairs = p.seam.defaults;
    for (const Pair& q : st.pairs) pairs.push_back(q);
    auto param = [&](const char* name, Value::Kind kind) {
      const Pair* found = nullptr;
      for (const Pair& q : pairs)
        if (q.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) found = &q;
      if (!found || found->value.kind != kind)
        fail(st.where(),
             QStringLiteral("areas needs %1 as a %2")
                 .arg(QLatin1String(name), kind == Value::Kind::Range ? QStringLiteral("range")
                                                                      : QStringLiteral("text")));
      return found->value;
    };
    const int count = static_cast<int>(st.find(QStringLiteral("count"))->integer);
    const Value coal = param("coal", Value::Kind::Range);
    const Value parting = param("parting", Value::Kind::Range);
    const Value life = param("life", Value::Kind::Range);
    const Value lpus = param("lpus", Value::Kind::Range);
    const QString prefix = param("prefix", Value::Kind::Text).text;
    const QString county = param("county", Value::Kind::Text).text;
    if (places_.isEmpty()) fail(st.where(), QStringLiteral("no places given before the areas"));

    const SchemaTable* area = Schema::builtIn().projectTable(db::Area::table);
    const QSet<QString> own = {"count", "coal", "parting", "life", "lpus", "prefix", "county"};
    const double coalDensity = p.seam.values.value(db::Seam::MinedCoalDensity).toDouble();
    const double partDensity = p.seam.values.value(db::Seam::MinedPartingDensity).toDouble();
    if (coalDensity <= 0 || partDensity <= 0)
      fail(st.where(), QStringLiteral("the seam needs its coal and parting densities"));
    const QString seamName = p.seam.values.value(db::Seam::SeamName).toString();

    // Fixed values and the model.
    QVariantMap fixed;
    std::vector<std::pair<const FieldDef*, Value>> drawn;
    for (const Pair& q : pairs) {
      if (own.contains(q.name.toLower())) continue;
      const FieldDef* f = area->structure.field(q.name);
      if (!f) fail(st.where(), QStringLiteral("Area has no field %1").arg(q.name));
      if (q.value.kind == Value::Kind::Range) {
        if (f->type != FieldType::Float && f->type != FieldType::Currency)
          fail(st.where(), QStringLiteral("%1 cannot take a range").arg(f->name));
        drawn.push_back({f, q.value});
      } else {
        fixed.insert(f->name, convert(*f, q.value, st.where()));
      }
    }
    const int mmid = fixed.value(db::Area::MMID).toInt();
    if (mmid < 1) fail(st.where(), QStringLiteral("areas needs their MMID"));
    const QString model = QStringLiteral("model %1").arg(mmid);
    const std::vector<Section> sections = sectionsOf(mmid, model);
    std::vector<double> rom, recovery, dilution;
    for (const Section& s : sections) {
      rom.push_back(annualRom(s));
      recovery.push_back(assumption(s.mineDataId, db::MineData::MineableRR).toDouble());
      dilution.push_back(assumption(s.mineDataId, db::MineData::OutSeamD).toDouble());
    }

    int sortingCode = p.firstSortingCode;
    for (int i = 0; i < count; ++i) {
      const double coalIn = roundTo(rng_.uniform(coal.lo, coal.hi), coal.decimals);
      const double partIn = roundTo(rng_.uniform(parting.lo, parting.hi), parting.decimals);
      const int years = rng_.integer(static_cast<int>(life.lo), static_cast<int>(life.hi));
      const double units = rng_.uniform(lpus.lo, lpus.hi);
      const double coalFt = coalIn / 12;

      // Coal in place one unit of the model takes out in a year at this thickness.
      double inPlacePerYear = 0;
      for (size_t s = 0; s < sections.size(); ++s) {
        const double romPerAcre =
            coalFt * coalDensity + dilution[s] / 12 * partDensity + partIn / 12 * partDensity;
        const double coalTons = coalFt * coalDensity * rom[s] / romPerAcre;
        if (recovery[s] > 0) inPlacePerYear += coalTons / (recovery[s] / 100);
      }
      if (inPlacePerYear <= 0) fail(st.where(), QStringLiteral("the model mines no coal"));
      const double acres = roundTo(units * years * inPlacePerYear / (coalFt * coalDensity), 1);
      const double tons = std::round(acres * coalFt * coalDensity);
      const double partingTons = std::round(acres * partIn / 12 * partDensity);

      QVariantMap v = fixed;
      const QString place = places_[rng_.integer(0, static_cast<int>(places_.size()) - 1)];
      v.insert(db::Area::AreaName, QStringLiteral("%1-%2 %3")
                                       .arg(prefix)
                                       .arg(++areaNumbers_[prefix], 2, 10, QLatin1Char('0'))
                                       .arg(place)
                                       .left(35));
      v.insert(db::Area::Geo_Location, place + QStringLiteral(", ") + county);
      v.insert(db::Area::TaxingDistrict, county);
      v.insert(db::Area::CoalBedName, seamName);
      v.insert(db::Area::SeamID, p.seam.keys.value(db::Seam::SeamID));
      v.insert(db::Area::ProjectID, p.seam.keys.value(db::Project::ProjectID));
      v.insert(db::Area::GroupingsID, -1);
      v.insert(db::Area::SortingCode, sortingCode);
      sortingCode += 5;
      v.insert(db::Area::Area, acres);
      v.insert(db::Area::OrgTonsCoal, tons);
      v.insert(db::Area::Partings, partingTons);
      v.insert(db::Area::MineLife, years);
      v.insert(db::Area::MineTypeID, sections[0].type);
      v.insert(db::Area::AveThickCoalInches, roundTo(tons / acres / coalDensity * 12, 2));
      v.insert(db::Area::AveThickParting, partingTons / acres / partDensity * 12);
      v.insert(db::Area::DilutionInchesArea, dilution[0]);
      for (const auto& [f, range] : drawn)
        v.insert(f->name, roundTo(rng_.uniform(range.lo, range.hi), range.decimals));
      // The quality in place is the quality given, unless given itself.
      for (const auto& [given, inPlace] : {std::pair{db::Area::Ash, db::Area::AshInPlace},
                                           {db::Area::Sulfur, db::Area::SulfurInPlace},
                                           {db::Area::BTU, db::Area::BTUInPlace}})
        if (!v.contains(inPlace) && v.contains(given)) v.insert(inPlace, v.value(given));
      store(db::Area::table, db::Area::AreaID, v, st.where());
    }
  }

  // The mining methods a project gets when it is first stored (a data-module rule).
  void projectMethods() {
    TQuarnelDataForm mineData(db_);
    TProjectDataForm projectData(db_, mineData);
    Table& projects = projectData.ProjectT;
    projects.open();
    for (projects.first(); !projects.eof(); projects.next()) {
      projects.edit();
      projects.post();
    }
    projects.close();
  }

  // A seam's original tons, when the seed leaves them out: its areas and its restricted and
  // mined-out coal.
  void seamTotals() {
    for (const QVariant& seam :
         column(QStringLiteral("SELECT SeamID FROM Seam WHERE OrgTonsCoal IS NULL"))) {
      const double areas =
          number(QStringLiteral("SELECT TOTAL(OrgTonsCoal) FROM Area WHERE SeamID = ?"), {seam});
      const double other = number(
          QStringLiteral("SELECT TOTAL(PreMinedCoalU) + TOTAL(PreMinedCoalS) + TOTAL(Less12) + "
                         "TOTAL(Env) + TOTAL(Barries) + TOTAL(Tech) FROM Seam WHERE SeamID = ?"),
          {seam});
      db_.connection().execute(QStringLiteral("UPDATE Seam SET OrgTonsCoal = ? WHERE SeamID = ?"),
                               {std::round(areas + other), seam});
    }
  }

  Database& db_;
  std::map<QString, std::unique_ptr<Table>> tables_;
  std::vector<Level> stack_;
  std::set<QString> loading_;
  std::map<int, double> ppi_;
  std::vector<PendingAreas> pendingAreas_;
  std::map<int, int> sortingCodes_;                     // next SortingCode of a seam's areas
  std::map<std::pair<QString, int>, int> memberOrder_;  // next SortingCode below a master row
  std::map<QString, int> areaNumbers_;
  QStringList places_;
  Rng rng_;
};

int buildSample(const QString& seed, const QString& folder) {
  Schema::builtIn().createDatabase(QStringLiteral("project"), folder);  // not a schema name
  const QString file = DatabaseFolder(folder).file();
  try {
    Database db(QStringLiteral("nxQuarnelData"));
    db.setFolder(folder);
    db.open();
    {
      Transaction tr(db);
      SeedLoader loader(db);
      loader.load(seed);
      loader.finish();
      tr.commit();
    }
    db.close();
  } catch (...) {
    // No half-built sample is left for the build to install.
    for (const char* end : {"", "-wal", "-shm", "-journal"})
      QFile::remove(file + QLatin1String(end));
    throw;
  }
  // Installed as one self-contained file: the program turns write-ahead logging on again in
  // the user's copy.
  SqlConnection(file, SqlConnection::Mode::ReadWrite)
      .exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
  return 0;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const bool build = args.size() == 3 && !args[1].startsWith(QLatin1String("--"));
  // Only a folder this run creates is removed again after a failure.
  const bool created = build && !QFileInfo::exists(args[2]);
  try {
    if (args.size() == 3 && args[1] == QLatin1String("--catalogue")) {
      quarnel::listSamplesInCatalogueSeed(args[2]);
      return 0;
    }
    if (build) return quarnel::buildSample(args[1], args[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel_mksample: %s\n", e.what());
    if (created) QDir(args[2]).removeRecursively();
    return 1;
  }
  std::fprintf(stderr,
               "usage: quarnel_mksample <seed file> <database folder>\n"
               "       quarnel_mksample --catalogue <catalogue folder>\n");
  return 2;
}
