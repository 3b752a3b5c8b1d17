# Writes the name constants of every table and field of the schema (stored, calc and lookup
# fields alike) as db::<Table>::table and db::<Table>::<Field>, so that a misspelt name is a
# compile error instead of a failure when that path runs. A blank in a name becomes _ in the
# identifier; the text stays the schema's own.
#
# Each constant is a constexpr TableName or FieldName (platform/FieldName.h), a field's with its
# table, pointing at its text in one array of the names. The header only declares the array;
# OUT_CPP defines it from static data (QStringLiteral), so passing a name allocates nothing, and
# the initialisation of the texts is not repeated in every source that includes the header.
# init_priority makes the texts ready before any other static object is made, whichever source
# it is in.
#
#   cmake -DIN=quarnel.schema -DOUT_H=SchemaNames.h -DOUT_CPP=SchemaNames.cpp -P names.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${IN} text)
# Lines become list items: keep the list separators and brackets of the text out of the way.
string(REPLACE ";" "," text "${text}")
string(REPLACE "[" "(" text "${text}")
string(REPLACE "]" ")" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(h "")
set(texts "")
set(count 0)
set(table "")
set(seen_tables "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REGEX MATCH "^[^ ]+" word "${line}")
  if(word STREQUAL "database")
    continue()
  endif()
  if(word STREQUAL "table")
    string(REGEX REPLACE "^table +" "" table "${line}")
    if(table IN_LIST seen_tables)
      message(FATAL_ERROR "names.cmake: table ${table} declared twice")
    endif()
    list(APPEND seen_tables "${table}")
    set(fields "")
    string(APPEND h "namespace ${table} {\ninline constexpr ::quarnel::TableName table{::quarnel::db::text::names[${count}]};\n")
    string(APPEND texts "    QStringLiteral(\"${table}\"),\n")
    math(EXPR count "${count} + 1")
    continue()
  endif()
  if(word STREQUAL "end")
    string(APPEND h "}  // namespace ${table}\n")
    set(table "")
    continue()
  endif()
  if(word MATCHES "^(key|index|row)$")
    continue()
  endif()
  if(word STREQUAL "lookup")
    string(REGEX MATCH "^lookup +([^ ]+)" m "${line}")
    set(name "${CMAKE_MATCH_1}")
  else()
    string(REGEX REPLACE "^calc +" "" line "${line}")
    string(REGEX REPLACE " +\"[^\"]*\" *$" "" line "${line}")
    # The type is the last word; the name is everything before it and may hold a blank.
    string(REGEX REPLACE " +[^ ]+$" "" name "${line}")
    string(STRIP "${name}" name)
  endif()
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_ ]*$")
    message(FATAL_ERROR "names.cmake: table ${table}: '${name}' is no usable name")
  endif()
  string(REPLACE " " "_" id "${name}")
  string(TOLOWER "${id}" lower)
  # A lookup named like a stored field of its table takes that field's place: one constant.
  if(lower IN_LIST fields)
    continue()
  endif()
  if(lower STREQUAL "table")
    message(FATAL_ERROR "names.cmake: table ${table}: a field named '${name}' hides db::${table}::table")
  endif()
  list(APPEND fields "${lower}")
  string(APPEND h "inline constexpr ::quarnel::FieldName ${id}{table, ::quarnel::db::text::names[${count}]};\n")
  string(APPEND texts "    QStringLiteral(\"${name}\"),\n")
  math(EXPR count "${count} + 1")
endforeach()
set(h "// Generated from quarnel.schema by names.cmake; do not edit.
#pragma once
#include \"platform/FieldName.h\"

namespace quarnel::db {
namespace text {
extern const QString names[${count}];
}  // namespace text
${h}}  // namespace quarnel::db
")
set(cpp "// Generated from quarnel.schema by names.cmake; do not edit.
#include \"data/SchemaNames.h\"

namespace quarnel::db::text {
__attribute__((init_priority(101))) const QString names[${count}] = {
${texts}};
}  // namespace quarnel::db::text
")

# Rewrite only on change, so that an edit of a comment or a seed row recompiles nothing.
foreach(pair "OUT_H;h" "OUT_CPP;cpp")
  list(GET pair 0 var)
  list(GET pair 1 content)
  set(old "")
  if(EXISTS ${${var}})
    file(READ ${${var}} old)
  endif()
  if(NOT old STREQUAL "${${content}}")
    file(WRITE ${${var}} "${${content}}")
  endif()
endforeach()
