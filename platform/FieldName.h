#pragma once
// A table or a field of the schema, as the generated constants name them (data/SchemaNames.h:
// db::Area::table, db::Area::MineLife). A field's constant carries its table, so that a dataset
// read through it can tell a field of another table that happens to share the name. Both are
// constexpr values pointing at texts with static storage: passing one allocates nothing. Either
// reads as its text wherever a plain name is taken (SQL texts, field lists, FieldDefs).
#include <QString>
#include <initializer_list>

namespace quarnel {

class TableName {
 public:
  constexpr explicit TableName(const QString& name) : name_(&name) {}
  const QString& name() const { return *name_; }
  operator const QString&() const { return *name_; }  // NOLINT(google-explicit-constructor)

 private:
  const QString* name_;
};

class FieldName {
 public:
  constexpr FieldName(TableName table, const QString& name) : table_(table), name_(&name) {}
  TableName table() const { return table_; }
  const QString& name() const { return *name_; }
  operator const QString&() const { return *name_; }  // NOLINT(google-explicit-constructor)

 private:
  TableName table_;
  const QString* name_;
};

// Field names joined by ';', as field lists are written (index orders, master links, keys).
inline QString fieldList(std::initializer_list<FieldName> fields) {
  QString list;
  for (const FieldName f : fields) {
    if (!list.isEmpty()) list += u';';
    list += f.name();
  }
  return list;
}

}  // namespace quarnel
