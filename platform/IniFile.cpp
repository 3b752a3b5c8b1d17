/*
 * Reads and edits a line-based ini file by loading all its lines, finding a section's line range
 * and a key's line inside it, and, for writes, saving the whole edited list back. Each public call
 * starts from a fresh loadLines, so nothing is cached between calls. Lines that are neither
 * headers nor entries pass through unchanged. Writes check names first, so any line they add
 * parses back as the same section or key.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>

#include <optional>
#include <utility>

namespace quarnel {

namespace {

// The file's lines without line ends; nullopt when the file exists but cannot be read.
std::optional<QStringList> loadLines(const QString& fileName) {
  QFile file(fileName);
  // A missing file reads as empty, so the first write creates it; only an existing unreadable file
  // gives nullopt.
  if (!file.exists()) return QStringList{};
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QString text = QString::fromUtf8(file.readAll());
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  // A leading byte order mark is dropped, and saveLines writes none back.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  if (text.isEmpty()) return QStringList{};
  // Chopping the final newline stops split from adding an empty last line: "a\nb\n" gives
  // ["a","b"], which saveLines writes back as the same bytes.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    // CRLF line ends are stripped here and written back as LF.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
  return lines;
}

bool saveLines(const QString& fileName, const QStringList& lines) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray data;
  for (const QString& line : lines) {
    data += line.toUtf8();
    data += '\n';
  }
  // A short write is cancelled, so the existing file stays as it was instead of being replaced by
  // a partial one.
  if (file.write(data) != data.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// Section name of a "[Name]" line.
std::optional<QString> sectionOf(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
  // Text after the first ']' is ignored, so "[A] x" names A; this is why validSection rejects ']'.
  const qsizetype close = t.indexOf(QLatin1Char(']'));
  if (close < 0) return std::nullopt;
  return t.mid(1, close - 1).trimmed();
}

// Key and value of a "Key=Value" line; comments and other lines have none.
std::optional<std::pair<QString, QString>> entryOf(const QString& line) {
  const QString t = line.trimmed();
  if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('['))) return std::nullopt;
  const qsizetype eq = t.indexOf(QLatin1Char('='));
  // An eq of 0 is a line such as "=v" with no key. The split is at the first '=', so values may
  // contain '=' but keys may not.
  if (eq <= 0) return std::nullopt;
  return std::make_pair(t.left(eq).trimmed(), t.mid(eq + 1).trimmed());
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Lines [begin, end) of the first section named so; begin is the header line.
struct Range {
  qsizetype begin = -1;
  qsizetype end = -1;
};

Range findSection(const QStringList& lines, const QString& section, qsizetype from = 0) {
  Range r;
  for (qsizetype i = from; i < lines.size(); ++i) {
    const auto name = sectionOf(lines[i]);
    if (!name) continue;
    // A later header of any name ends the section, so a repeated header of the same name starts a
    // separate range that only eraseSection's loop reaches.
    if (r.begin >= 0) {
      r.end = i;
      return r;
    }
    if (sameName(*name, section)) r.begin = i;
  }
  if (r.begin >= 0) r.end = lines.size();
  return r;
}

qsizetype findKey(const QStringList& lines, Range section, const QString& key) {
  // Starts after the header line and returns the first match, so a later duplicate key is never
  // read or rewritten.
  for (qsizetype i = section.begin + 1; i < section.end; ++i) {
    const auto entry = entryOf(lines[i]);
    if (entry && sameName(entry->first, key)) return i;
  }
  return -1;
}

bool hasLineBreak(const QString& s) {
  return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

bool validSection(const QString& section) {
  return !section.isEmpty() && !hasLineBreak(section) && !section.contains(QLatin1Char(']'));
}

bool validKey(const QString& key) {
  // A key starting with ';' or '[' would read back as a comment or a header.
  return !key.isEmpty() && !hasLineBreak(key) && !key.contains(QLatin1Char('=')) &&
         !key.startsWith(QLatin1Char(';')) && !key.startsWith(QLatin1Char('['));
}

}  // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) {}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
  const auto lines = loadLines(fileName_);
  if (!lines) return defaultValue;
  const Range r = findSection(*lines, section.trimmed());
  if (r.begin < 0) return defaultValue;
  const qsizetype i = findKey(*lines, r, key.trimmed());
  if (i < 0) return defaultValue;
  return entryOf((*lines)[i])->second;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
  bool ok = false;
  const int value = readString(section, key).toInt(&ok, 10);
  return ok ? value : defaultValue;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  const QString s = section.trimmed();
  const QString k = key.trimmed();
  if (!validSection(s) || !validKey(k) || hasLineBreak(value)) return false;
  auto lines = loadLines(fileName_);
  if (!lines) return false;

  // The value is trimmed and written with no spaces around '='. An existing "Key = v" line
  // therefore differs from entry and is rewritten as "Key=v".
  const QString entry = k + QLatin1Char('=') + value.trimmed();
  const Range r = findSection(*lines, s);
  if (r.begin < 0) {
    // A blank line separates the new section from non-blank text above it; an empty file gets
    // none.
    if (!lines->isEmpty() && !lines->last().trimmed().isEmpty()) lines->append(QString());
    lines->append(QLatin1Char('[') + s + QLatin1Char(']'));
    lines->append(entry);
  } else if (const qsizetype i = findKey(*lines, r, k); i >= 0) {
    // A line that says it already is left as it stands, and the file with it.
    if ((*lines)[i] == entry) return true;
    (*lines)[i] = entry;
  } else {
    // After the section's last non-blank line, so the blank line before the next section stays.
    qsizetype at = r.end;
    while (at > r.begin + 1 && (*lines)[at - 1].trimmed().isEmpty()) --at;
    // Example: header at 3, content at 4, blanks at 5 and 6, end 7. Here at steps from 7 down to
    // 5, and the entry goes in at 5. Because at never drops below begin + 1, the entry always
    // stays under the header.
    lines->insert(at, entry);
  }
  return saveLines(fileName_, *lines);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
  return writeString(section, key, QString::number(value));
}

bool IniFile::sectionExists(const QString& section) const {
  const auto lines = loadLines(fileName_);
  return lines && findSection(*lines, section.trimmed()).begin >= 0;
}

bool IniFile::eraseSection(const QString& section) {
  auto lines = loadLines(fileName_);
  if (!lines) return false;
  const QString s = section.trimmed();
  bool erased = false;
  for (Range r = findSection(*lines, s); r.begin >= 0; r = findSection(*lines, s, r.begin)) {
    // Removal shifts the next line down to r.begin, so the search resumes there and also finds
    // later sections of the same name.
    lines->remove(r.begin, r.end - r.begin);
    erased = true;
  }
  // Nothing is written when no section matched.
  return !erased || saveLines(fileName_, *lines);
}

}  // namespace quarnel
