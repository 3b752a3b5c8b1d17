#pragma once
// A dBase table writer for tests and benchmarks: files no outside tool writes (damaged
// headers, code pages, deleted records) and large ones written fast.
#include <QByteArray>
#include <algorithm>
#include <vector>

namespace quarnel::test {

struct DbfColumn {
  const char* name;
  char type;
  int size;
  int decimals = 0;
};

// A dBase table as bytes: values are padded to their column (text on the right, others on
// the left); records listed in deleted carry the deletion mark.
inline QByteArray dbfBytes(const std::vector<DbfColumn>& columns,
                           const std::vector<std::vector<QByteArray>>& records,
                           unsigned char languageDriver = 0x57,
                           const std::vector<int>& deleted = {}) {
  const int headerLength = 32 + 32 * static_cast<int>(columns.size()) + 1;
  int recordLength = 1;
  for (const DbfColumn& c : columns) recordLength += c.size;
  QByteArray b(32, '\0');
  b[0] = 0x03;
  b[1] = 124;
  b[2] = 1;
  b[3] = 1;
  const auto n = static_cast<quint32>(records.size());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  b[8] = static_cast<char>(headerLength & 0xFF);
  b[9] = static_cast<char>(headerLength >> 8);
  b[10] = static_cast<char>(recordLength & 0xFF);
  b[11] = static_cast<char>(recordLength >> 8);
  b[29] = static_cast<char>(languageDriver);
  for (const DbfColumn& c : columns) {
    QByteArray d(32, '\0');
    const QByteArray name(c.name);
    d.replace(0, name.size(), name);
    d[11] = c.type;
    d[16] = static_cast<char>(c.size);
    d[17] = static_cast<char>(c.decimals);
    b += d;
  }
  b += '\x0D';
  for (size_t r = 0; r < records.size(); ++r) {
    const bool gone =
        std::find(deleted.begin(), deleted.end(), static_cast<int>(r)) != deleted.end();
    b += gone ? '*' : ' ';
    for (size_t i = 0; i < columns.size(); ++i) {
      const QByteArray v =
          i < records[r].size() ? records[r][i].left(columns[i].size) : QByteArray();
      const QByteArray pad(columns[i].size - v.size(), ' ');
      b += columns[i].type == 'C' ? v + pad : pad + v;
    }
  }
  b += '\x1A';
  return b;
}

}  // namespace quarnel::test
