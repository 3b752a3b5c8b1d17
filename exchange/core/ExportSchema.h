#pragma once
// Export schemas: the fixed catalogue of exportable values, the export line that names one of
// them under an export name, and the schema files (*.AES) that keep a list of lines.
//
// An export line reads
//   (DCF) -- <N> -- "Sulfur Partings" = [SulfurPar7]{7}
// that is the catalogue entry's text, the export name in brackets and the entry's index in
// braces. Only the source, the type, the name and the index are read back.
#include <QString>
#include <QStringList>
#include <span>

#include "platform/FieldName.h"

namespace quarnel {

// Sources of an export value: the current area, the area's DCF result row, the area's seam.
inline constexpr char kExportSourceArea[] = "DCF";
inline constexpr char kExportSourceDcf[] = "DCFCal";
inline constexpr char kExportSourceSeam[] = "Seam";  // not a schema name

struct ExportEntry {
  const char* source;  // kExportSource...
  const char* type;    // "I" integer, "N" number, "L" logical, "A35" text of 35 characters
  const char* title;
  FieldName field;
};

inline constexpr int kExportEntryCount = 54;
std::span<const ExportEntry> exportCatalogue();

// The entry as listed, also the left part of its export lines:
// (DCF) -- <I> -- "Resource Area ID"
QString exportEntryText(int index);
// The export name made from the program field: a field longer than 10 characters becomes its
// first 9 characters followed by the index (SulfurPartings, 7: SulfurPar7).
QString programExportName(int index);
// A name the user types for a line: 1 to 10 letters.
bool isValidOwnExportName(const QString& name);
QString buildExportLine(int index, const QString& exportName);

struct ExportLine {
  QString source;      // as written in the line; may name no known source
  QChar type;          // 'A', 'I', 'N' or 'L'
  int size = 0;        // the type's size ("A35"), 0 when it has none
  QString exportName;  // trimmed, blanks replaced by "_"; may be empty
  int index = -1;      // into the catalogue
  QString programField;
};

// Reads an export line. Throws ExchangeError for a line without a catalogue index or type.
ExportLine ParseExportSchemaLine(const QString& line);

// Schema files live in the import folder whatever folder the dialog showed: the path of the
// chosen file's name in that folder.
QString exportSchemaPath(const QString& importExportFolder, const QString& chosenFile);
// Writes the lines, each ended by CR LF, replacing the file. Returns the path written.
// Throws ExchangeError.
QString saveExportSchema(const QString& importExportFolder, const QString& chosenFile,
                         const QStringList& lines);
// The file's lines, blank lines left out. Throws ExchangeError when it cannot be read.
QStringList loadExportSchema(const QString& importExportFolder, const QString& chosenFile);

}  // namespace quarnel
