#pragma once
// Plain ini file in the platform's style: "[Section]" lines followed by "Key=Value" lines.
// Section and key names compare without regard to case; names and values are trimmed, lines
// starting with ';' are comments. Every call reads the file afresh and every write that
// changes it rewrites it at once (through a temporary file that replaces it), so a crash never
// leaves half a file and other writers of the same file are seen. Lines the class does not
// understand are kept.
#include <QString>
#include <QStringList>

namespace quarnel {

class IniFile {
 public:
  explicit IniFile(QString fileName);

  const QString& fileName() const { return fileName_; }

  // The first matching key of the first matching section; the default when the file, the
  // section or the key is missing or the file cannot be read.
  QString readString(const QString& section, const QString& key,
                     const QString& defaultValue = {}) const;
  // Decimal integer value; the default also when the value is not an integer or out of range.
  int readInteger(const QString& section, const QString& key, int defaultValue) const;

  // Returns false when nothing was written: a name or value that the file format cannot hold
  // (empty names, line breaks, '=' in a key, ']' in a section), an existing file that cannot be
  // read (it is left untouched rather than replaced), or a failed write.
  bool writeString(const QString& section, const QString& key, const QString& value);
  bool writeInteger(const QString& section, const QString& key, int value);

  // True when the file holds a "[section]" line, with or without keys.
  bool sectionExists(const QString& section) const;
  // Removes every section of that name with its lines; true also when there was none.
  bool eraseSection(const QString& section);

 private:
  QString fileName_;
};

}  // namespace quarnel
