# Writes the schema text into a C++ source as one raw string literal.
file(READ ${IN} SCHEMA_TEXT)
file(WRITE ${OUT} "// Generated from quarnel.schema; do not edit.\nnamespace quarnel { extern const char* const kSchemaText; const char* const kSchemaText = R\"QSCHEMA(${SCHEMA_TEXT})QSCHEMA\"; }\n")
