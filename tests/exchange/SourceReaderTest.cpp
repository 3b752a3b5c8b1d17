/*
 * Checks that SourceReader opens dBASE tables and CSV files, from disk or from in-memory bytes,
 * and delivers their columns, texts and typed values record by record. The DBF cases build files
 * either with shapelib's command-line tools or with the fixture's dbfBytes, then check the column
 * classes, the decoding of text by language driver, the skipping of deleted records and the
 * refusal of damaged headers. The CSV cases cover header rules, quoting, line breaks across read
 * blocks and malformed records. ImportSourceTable is checked as a read-only dataset over the same
 * files. Every refusal is a SourceError whose message starts with the source's name.
 */
#include "exchange/core/SourceReader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "exchange/ImportFixture.h"
#include "exchange/core/ImportSourceTable.h"
#include "exchange/core/ImportTexts.h"

namespace quarnel {
namespace {

using test::dbfBytes;
using test::DbfColumn;

// Wraps the bytes in an open read-only QBuffer and hands ownership of it to openSource; name is
// the file name that messages start with.
std::unique_ptr<SourceReader> fromBytes(SourceKind kind, const QByteArray& bytes,
                                        const QString& name = QStringLiteral("mem")) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return openSource(kind, std::move(buffer), name);
}

// Every record's texts, "|"-joined.
QStringList records(SourceReader& r) {
  QStringList out;
  r.rewind();
  while (r.next()) {
    QStringList fields;
    for (size_t i = 0; i < r.columns().size(); ++i) fields << r.text(static_cast<int>(i));
    out << fields.join(QLatin1Char('|'));
  }
  return out;
}

// waitForFinished uses Qt's default timeout and also returns false when the program cannot be
// started, so a missing tool fails here.
void run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  ASSERT_TRUE(p.waitForFinished()) << program.toStdString();
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// dbfcreate's "-s NAME 20" makes a text column of width 20; "-n ACRES 10 2" and "-n MMID 5 0" make
// numeric columns with 2 and 0 decimals, which read as Float and Integer.
TEST(SourceReaderTest, ReadsADbfTableWrittenByShapelibsTools) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Areas.dbf"));
  run(QStringLiteral("dbfcreate"),
      {path, "-s", "NAME", "20", "-n", "ACRES", "10", "2", "-n", "MMID", "5", "0"});
  run(QStringLiteral("dbfadd"), {path, "North Block", "120.5", "3"});
  run(QStringLiteral("dbfadd"), {path, "South", "", "12"});

  const auto reader = openSource(SourceKind::Dbf, path);
  EXPECT_EQ(reader->fileName(), QStringLiteral("Areas.dbf"));
  ASSERT_EQ(reader->columns().size(), 3u);
  const SourceColumn& acres = reader->columns()[1];
  EXPECT_EQ(acres.name, QStringLiteral("ACRES"));
  EXPECT_EQ(acres.columnClass, ColumnClass::Float);
  EXPECT_EQ(reader->columns()[0].columnClass, ColumnClass::Text);
  EXPECT_EQ(reader->columns()[2].columnClass, ColumnClass::Integer);
  // Column lookup ignores case: "mmid" finds MMID at index 2. An absent name gives -1.
  EXPECT_EQ(reader->columnIndex(QStringLiteral("mmid")), 2);
  EXPECT_EQ(reader->columnIndex(QStringLiteral("NONE")), -1);

  // The text is the stored form, so 120.5 comes back as "120.50" with the column's two decimals.
  // South's blank ACRES gives an empty text.
  EXPECT_EQ(records(*reader), QStringList({"North Block|120.50|3", "South||12"}));
  reader->rewind();
  ASSERT_TRUE(reader->next());
  EXPECT_EQ(reader->recordNumber(), 1);
  EXPECT_DOUBLE_EQ(reader->value(1).toDouble(), 120.5);
  EXPECT_EQ(reader->value(2).toLongLong(), 3);
  ASSERT_TRUE(reader->next());
  EXPECT_TRUE(reader->value(1).isNull());  // a blank number is no value
  EXPECT_FALSE(reader->next());
  // After next() has returned false, progress is exactly 1.0.
  EXPECT_DOUBLE_EQ(reader->progress(), 1.0);

  // The same file as a read-only dataset.
  ImportSourceTable table;
  // The dataset opens the file by path and loads both records; last() moves to South, whose MMID
  // is 12.
  table.setSource(SourceKind::Dbf, path);
  table.open();
  EXPECT_EQ(table.recordCount(), 2);
  EXPECT_EQ(table.fieldNames(), QStringList({"NAME", "ACRES", "MMID"}));
  EXPECT_EQ(table[QStringLiteral("ACRES")].dataType(), FieldType::Float);
  EXPECT_EQ(table[QStringLiteral("NAME")].asString(), QStringLiteral("North Block"));
  table.last();
  EXPECT_EQ(table[QStringLiteral("MMID")].asInteger(), 12);
  // Any attempt to change the dataset throws DatasetError.
  EXPECT_THROW(table.edit(), DatasetError);
  EXPECT_THROW(table.append(), DatasetError);
}

TEST(SourceReaderTest, DbfColumnKindsFollowTheNativeType) {
  // A numeric column without decimals is Integer at width 9 but Float at width 10. Memo and
  // autoincrement columns keep their FieldType but are Refused, and the unknown type 'X' is
  // Unknown and read as String.
  const QByteArray bytes =
      dbfBytes({{"NAME", 'C', 10},
                {"SMALL", 'N', 9},
                {"WIDE", 'N', 10},
                {"RATE", 'N', 8, 2},
                {"FLT", 'F', 12, 3},
                {"OK", 'L', 1},
                {"WHEN", 'D', 8},
                {"NOTES", 'M', 10},
                {"SEQ", '+', 4},
                {"ODD", 'X', 3}},
               {{"  Abc", "   42", "1234567890", "   12.50", "1.5", "T", "20240105", "", "", "zz"},
                {"x", "", "", "12a", "", "n", "2024", "", "", ""}});
  const auto r = fromBytes(SourceKind::Dbf, bytes);
  const std::vector<std::pair<ColumnClass, FieldType>> expected = {
      {ColumnClass::Text, FieldType::String},     {ColumnClass::Integer, FieldType::Integer},
      {ColumnClass::Float, FieldType::Float},     {ColumnClass::Float, FieldType::Float},
      {ColumnClass::Float, FieldType::Float},     {ColumnClass::Logical, FieldType::Boolean},
      {ColumnClass::DateTime, FieldType::Date},   {ColumnClass::Refused, FieldType::Memo},
      {ColumnClass::Refused, FieldType::AutoInc}, {ColumnClass::Unknown, FieldType::String}};
  ASSERT_EQ(r->columns().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(r->columns()[i].name.toStdString());
    EXPECT_EQ(r->columns()[i].columnClass, expected[i].first);
    EXPECT_EQ(r->columns()[i].type, expected[i].second);
  }
  // In the second record the stored texts do not parse: "12a" keeps its text but has no value,
  // "2024" is no date, and "n" reads as false.
  ASSERT_TRUE(r->next());
  EXPECT_EQ(r->text(0), QStringLiteral("Abc"));  // texts come without their padding
  EXPECT_EQ(r->text(3), QStringLiteral("12.50"));
  EXPECT_EQ(r->value(1), QVariant(qint64(42)));
  EXPECT_DOUBLE_EQ(r->value(2).toDouble(), 1234567890.0);
  EXPECT_DOUBLE_EQ(r->value(3).toDouble(), 12.5);
  EXPECT_EQ(r->value(5), QVariant(true));
  EXPECT_EQ(r->value(6), QVariant(QDate(2024, 1, 5)));
  ASSERT_TRUE(r->next());
  EXPECT_EQ(r->text(3), QStringLiteral("12a"));  // the text as the file holds it
  EXPECT_TRUE(r->value(3).isNull());
  EXPECT_EQ(r->value(5), QVariant(false));
  EXPECT_TRUE(r->value(6).isNull());
}

TEST(SourceReaderTest, DbfSkipsDeletedRecords) {
  const QByteArray bytes =
      dbfBytes({{"NAME", 'C', 5}}, {{"one"}, {"two"}, {"three"}, {"four"}}, 0x57, {1, 3});
  const auto r = fromBytes(SourceKind::Dbf, bytes);
  EXPECT_EQ(records(*r), QStringList({"one", "three"}));
  r->rewind();
  r->next();
  r->next();
  // The second record delivered is "three", the file's third record, yet it is numbered 2.
  EXPECT_EQ(r->recordNumber(), 2);  // numbered among the records delivered
}

// A value is read up to a NUL byte: one with text after it would be stored cut, so the file is
// refused; NULs that only pad a value are read as the padding they are.
TEST(SourceReaderTest, DbfNulByteInsideAValueIsRefusedWithItsRecord) {
  // The first NAME has only NULs after "North", so it reads as padding. The second has text after
  // its NUL, so the second next() throws, naming the record and the column.
  const QByteArray bytes = dbfBytes({{"NAME", 'C', 14}, {"ACRES", 'N', 6, 1}},
                                    {{QByteArray("North\0\0\0\0\0\0\0\0\0", 14), "1.0"},
                                     {QByteArray("Bear\0Run South", 14), "2.0"}});
  const auto r = fromBytes(SourceKind::Dbf, bytes, QStringLiteral("Areas.dbf"));
  ASSERT_TRUE(r->next());
  EXPECT_EQ(r->text(0), QStringLiteral("North"));
  try {
    r->next();
    ADD_FAILURE() << "read as " << r->text(0).toStdString();
  } catch (const SourceError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Areas.dbf: record 2 has a NUL byte in field NAME"));
  }
}

TEST(SourceReaderTest, DbfTextFollowsTheLanguageDriver) {
  const struct {
    unsigned char driver;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {0x57, "\xe9t\xe9 \x80", QStringLiteral("\u00e9t\u00e9 \u20ac")},  // Windows ANSI
      {0x03, "\x8a", QStringLiteral("\u0160")},                          // Windows ANSI
      {0x26, "\x8f\xe0\xa8", QStringLiteral("\u041f\u0440\u0438")},      // Russian DOS
      {0x02, "\x81", QStringLiteral("\u00fc")},                          // DOS multilingual
      {0x01, "Caf\x82 #8", QStringLiteral("Caf\u00e9 #8")},              // US DOS
      {0x57, "Pitt #8 ~", QStringLiteral("Pitt #8 ~")},                  // plain ASCII
      {0x00, "\xe9\x80", QStringLiteral("\u00e9\u0080")},                // none: Latin-1
      {0xF0, "\xe9", QStringLiteral("\u00e9")},                          // unknown: Latin-1
  };
  // Each case builds a one-column table with the given driver byte. A zero or unrecognised driver
  // decodes as Latin-1, so 0x80 becomes U+0080 rather than the euro sign.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    const auto r = fromBytes(SourceKind::Dbf, dbfBytes({{"NAME", 'C', 10}}, {{c.bytes}}, c.driver));
    ASSERT_TRUE(r->next());
    EXPECT_EQ(r->text(0), c.text);
  }
}

TEST(SourceReaderTest, DamagedDbfFilesAreRefusedWithTheirName) {
  const QByteArray good = dbfBytes({{"NAME", 'C', 5}, {"ACRES", 'N', 6, 1}},
                                   {{"a", "1.0"}, {"b", "2.0"}, {"c", "3.0"}});
  // Copies the good file and overwrites bytes from offset at. The offsets follow the dBASE layout:
  // record count at 4, header length at 8, record length at 10, and 32-byte column descriptors
  // from 32, so 64 is the second column's name.
  const auto patched = [&](int at, std::initializer_list<unsigned char> bytes) {
    QByteArray b = good;
    for (unsigned char v : bytes) b[at++] = static_cast<char>(v);
    return b;
  };
  const struct {
    const char* what;
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {"empty", QByteArray(), "shorter than a table header"},
      {"header cut", good.left(20), "shorter than a table header"},
      {"descriptors cut", good.left(50), "cut short inside its header"},
      {"last record cut", good.left(good.size() - 4), "holds 2"},
      {"more records announced", patched(4, {200}), "announces 200 records"},
      {"huge record count", patched(4, {0xFF, 0xFF, 0xFF, 0xFF}), "records"},
      {"header length too small", patched(8, {10, 0}), "impossible lengths"},
      {"record length zero", patched(10, {0, 0}), "impossible lengths"},
      {"columns wider than the record", patched(10, {5, 0}), "do not fit"},
      {"nameless column", patched(32, {0}), "column 1 has no name"},
      {"same name twice", patched(64, {'N', 'A', 'M', 'E', 0, 0}), "two columns named NAME"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      fromBytes(SourceKind::Dbf, c.bytes, QStringLiteral("Broken.dbf"));
      ADD_FAILURE() << "accepted";
    } catch (const SourceError& e) {
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("Broken.dbf: "))) << e.what();
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.what();
    }
  }
  // An unreadable path is refused with the same exception type as a damaged file.
  EXPECT_THROW(openSource(SourceKind::Dbf, QStringLiteral("/nonexistent/x.dbf")), SourceError);
}

TEST(SourceReaderTest, CsvWithMarkQuotesAndLineBreaks) {
  // The file starts with a UTF-8 byte order mark and mixes CRLF and LF endings. A blank line
  // between records is skipped, so three records are delivered, not four.
  const QByteArray bytes =
      "\xEF\xBB\xBF"
      "Name, \"Acres\" ,Note\r\n"
      "\"Block, North\",120.5,\"said \"\"ok\"\"\"\r\n"
      "\r\n"
      "South,7,\"two\r\nlines\"\n"
      "Caf\xe9,,\n";  // not UTF-8: read as Windows ANSI
  const auto r = fromBytes(SourceKind::Csv, bytes, QStringLiteral("Areas.csv"));
  ASSERT_EQ(r->columns().size(), 3u);
  EXPECT_EQ(r->columns()[0].name, QStringLiteral("Name"));  // no mark before it
  // Blanks around a header name and the quotes around it are removed: ' "Acres" ' becomes Acres.
  EXPECT_EQ(r->columns()[1].name, QStringLiteral("Acres"));
  for (const SourceColumn& c : r->columns()) EXPECT_EQ(c.columnClass, ColumnClass::Text);
  EXPECT_EQ(records(*r), QStringList({"Block, North|120.5|said \"ok\"", "South|7|two\r\nlines",
                                      QStringLiteral("Caf\u00e9||")}));
  // Read again from the start, as a dataset too.
  EXPECT_EQ(records(*r).size(), 3);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Areas.csv"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  ImportSourceTable table;
  table.setSource(SourceKind::Csv, path);
  table.open();
  EXPECT_EQ(table.recordCount(), 3);
  // The dataset starts on the first record, whose doubled quotes were read as single ones.
  EXPECT_EQ(table[QStringLiteral("Note")].asString(), QStringLiteral("said \"ok\""));
}

TEST(SourceReaderTest, CsvRecordsReadWholeAcrossTheBlocksOfTheFile) {
  // Records of every length, quoted fields with separators, quotes and line breaks, and one
  // field longer than the blocks the file is read in, so that records and fields are cut at
  // every kind of place.
  QByteArray bytes = "Name,Note,Tons\r\n";
  QStringList expected;
  // Names grow by i % 37 x's. Notes rotate through four kinds: empty, quoted with separator,
  // quotes and CRLF, UTF-8 "Café", or a run of n's. Endings alternate between LF (odd i) and CRLF
  // (even i). For example, i = 5 gives "Area 5xxxxx", the quoted note and LF, expected as "Area
  // 5xxxxx|a, \"b\"\r\nc|5.5".
  for (int i = 0; i < 4000; ++i) {
    const QByteArray name = "Area " + QByteArray::number(i) + QByteArray(i % 37, 'x');
    QByteArray note;
    QString noteText;
    switch (i % 4) {
      case 0: break;
      case 1:
        note = "\"a, \"\"b\"\"\r\nc\"";
        noteText = QStringLiteral("a, \"b\"\r\nc");
        break;
      case 2:
        note = "Caf\xc3\xa9";
        noteText = QStringLiteral("Caf\u00e9");
        break;
      default:
        // i = 2003 falls in this branch (2003 % 4 == 3) and gets the 40000-byte field.
        note = QByteArray(i == 2003 ? 40000 : i % 101, 'n');
        noteText = QString::fromLatin1(note);
    }
    bytes += name + ',' + note + ',' + QByteArray::number(i) + ".5" + (i % 2 ? "\n" : "\r\n");
    expected << QString::fromLatin1(name) + '|' + noteText + '|' + QString::number(i) + ".5";
  }
  const auto r = fromBytes(SourceKind::Csv, bytes);
  EXPECT_EQ(records(*r), expected);
}

TEST(SourceReaderTest, CsvHeaderMustNameEveryColumnOnce) {
  // The headers give, in turn: an empty name in the middle, an empty last name, the same name
  // twice differing only in case, a blank name, an empty file and only blank lines. Each is
  // refused at open with exactly the text kCsvCannotOpen.
  for (const char* header : {"Coal,Parting,,Ratio\n1,2,3,4\n", "Coal,Parting,Ratio,\n",
                             "Coal,coal\n", "Coal, \n", "", "\n\n"}) {
    SCOPED_TRACE(header);
    try {
      fromBytes(SourceKind::Csv, QByteArray(header));
      ADD_FAILURE() << "accepted";
    } catch (const SourceError& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(kCsvCannotOpen));
    }
  }
}

TEST(SourceReaderTest, MalformedCsvRecordsEndTheReadingWithTheirNumber) {
  const struct {
    const char* what;
    QByteArray bytes;
    int readable;
    const char* says;
  } cases[] = {
      {"quote left open", "A,B\n1,2\n3,\"open\n4,5\n", 1, "ends inside a quoted field (record 2)"},
      {"extra field", "A,B\n1,2\n3,4,5\n6,7\n", 1, "record 2 has more fields"},
      {"empty extra fields are fine", "A,B\n1,2,,\n", 1, nullptr},
      {"missing field", "A,B\n1,2\n3\n4,5\n", 1,
       "record 2 has fewer fields than the first line names (2)"},
      {"cut in the middle of a record", "Name,Area,Tons\nA,559.34,120\nB,55", 1,
       "record 2 has fewer fields"},
      {"NUL byte in a value", QByteArray("Name,Area\nA,1\nNul\0Name,2\n", 25), 1,
       "record 2 has a NUL byte in field Name"},
      {"NUL byte in a column name", QByteArray("Na\0me,Area\nA,1\n", 15), 0,
       "its first line has a NUL byte"},
      // Read leniently, the field would run on to the next quote, swallowing what lies between.
      {"text after a closing quote", "A,B\n1,2\n\"Alpha\"x,3\n4,5\n", 1,
       "has text after the closing quote of a field in record 2"},
      {"text after a closing quote, up to another quote", "A,B\n\"Al\"pha\",3\n", 0,
       "has text after the closing quote of a field in record 1"},
      {"a quote after blanks after a closing quote", "A,B\n1,2\n3,\"x\" \"y\"\n", 1,
       "has text after the closing quote of a field in record 2"},
      {"in the first line", "\"A\"B,C\n1,2\n", 0,
       "has text after the closing quote of a field in record 0"},
      {"quotes inside a plain field and blanks after a closing quote are fine",
       "A,B\n5'10\",\"say \"\"hi\"\"\" \t\n", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int read = 0;
    try {
      // Errors can come either from opening (header problems) or from a later next(); both are
      // caught alike, and read keeps the count reached before the throw.
      const auto r = fromBytes(SourceKind::Csv, c.bytes, QStringLiteral("Bad.csv"));
      while (r->next()) ++read;
      // A case with no expected message must read to its end without throwing.
      EXPECT_EQ(c.says, nullptr);
    } catch (const SourceError& e) {
      ASSERT_NE(c.says, nullptr) << e.what();
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("Bad.csv: ")));
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.what();
    }
    EXPECT_EQ(read, c.readable);
  }
}

}  // namespace
}  // namespace quarnel
