/*
 * Checks import schema lines: building lines from captions and splitting them back for both index
 * maps, the checks a stored line must pass before use, the error lines for a column the source
 * lacks, and how each DBF column type sets the value kind. A helper wraps DBF bytes in an
 * in-memory buffer and opens it as a source, so no file is written.
 */
#include "exchange/core/ImportSchemaLine.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "exchange/ImportFixture.h"
#include "platform/Prompt.h"

namespace quarnel {
namespace {

using test::dbfBytes;

// The open buffer is moved into the reader, and "Areas.dbf" is the only file name the source is
// given.
std::unique_ptr<SourceReader> dbf(const QByteArray& bytes) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return openSource(SourceKind::Dbf, std::move(buffer), QStringLiteral("Areas.dbf"));
}

TEST(ImportSchemaLineTest, LinesAreBuiltAndReadBack) {
  // Worked: the caption 'Areas -- "Area Acres"', the column ACRES and the index 1 give that
  // caption followed by " = [ACRES]{1}".
  EXPECT_EQ(buildSchemaLine(importCaption(IndexMap::AreaSeam, 1), QStringLiteral("ACRES"), 1),
            QStringLiteral("Areas -- \"Area Acres\" = [ACRES]{1}"));
  // Caption 24 keeps two blanks after "--", and the expected text pins that spacing exactly.
  EXPECT_EQ(importCaption(IndexMap::AreaSeam, 24), QStringLiteral("Seam --  \"Seam Name\""));
  EXPECT_EQ(importCaption(IndexMap::AreaSeam, 25), QStringLiteral("Seam -- \"Sulfur\""));
  EXPECT_EQ(importCaption(IndexMap::Quality, 2), QStringLiteral("Areas -- \"Ash Diluiton\""));
  // The area/seam map has 55 targets (indices 0 to 54); the quality map has 12 (indices 0 to 11).
  EXPECT_EQ(importCaptions(IndexMap::AreaSeam).size(), 55);
  EXPECT_EQ(importCaptions(IndexMap::Quality).size(), 12);
  EXPECT_EQ(importTargets(IndexMap::AreaSeam)[54].field.name(),
            QStringLiteral("MinedPartingDensity"));
  EXPECT_EQ(importTargets(IndexMap::Quality)[11].field.name(), QStringLiteral("VolatileMatter"));
  for (IndexMap map : {IndexMap::AreaSeam, IndexMap::Quality}) {
    const QStringList captions = importCaptions(map);
    for (int i = 0; i < captions.size(); ++i) {
      // Round trip over every caption of both maps. The split reports no problem and returns the
      // bracketed column and the braced index.
      const SchemaLineParts p =
          splitSchemaLine(buildSchemaLine(captions[i], QStringLiteral("COL_%1").arg(i), i), map);
      EXPECT_EQ(p.problem, QString());
      EXPECT_EQ(p.column, QStringLiteral("COL_%1").arg(i));
      EXPECT_EQ(p.index, i);
    }
  }
}

TEST(ImportSchemaLineTest, StoredLinesAreCheckedBeforeUse) {
  // Each bad line yields exactly two errors: the problem, then "Import aborted!". An empty bracket
  // pair counts as naming no source field. A brace that is unclosed or holds no number counts as
  // no index. 55 is one past the area/seam map's last index.
  const struct {
    const char* line;
    const char* problem;  // nullptr: readable
  } cases[] = {
      {"Areas -- \"Area Acres\" = [ACRES]{1}", nullptr},
      {"Areas -- \"Area Acres\" = ACRES{1}", "names no source field"},
      {"Areas -- \"Area Acres\" = []{1}", "names no source field"},
      {"Areas -- \"Area Acres\" = [ACRES]", "has no field index"},
      {"Areas -- \"Pre-Mined Underground Tons Parting\" = [LONG_NAME]{", "has no field index"},
      {"Areas -- \"Area Acres\" = [ACRES]{x}", "has no field index"},
      {"Areas -- \"Area Acres\" = [ACRES]{55}", "has the index 55, which names no Quarnel field"},
      {"Areas -- \"Area Acres\" = [ACRES]{-1}", "has the index -1"},
  };
  // A single numeric column with one row is enough, since only the readable line names a column
  // that must exist.
  const auto source = dbf(dbfBytes({{"ACRES", 'N', 8, 2}}, {{"1.5"}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    QStringList errors;
    const ImportLine l =
        resolveImportLine(QString::fromUtf8(c.line), *source, LineRules::AreaSeam, errors);
    // ok is true exactly when the case lists no problem.
    EXPECT_EQ(l.ok, c.problem == nullptr);
    if (c.problem) {
      ASSERT_EQ(errors.size(), 2);
      EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.problem))) << errors[0].toStdString();
      EXPECT_EQ(errors[1], QStringLiteral("Import aborted!"));
    } else {
      EXPECT_EQ(errors, QStringList());
      // Index 1 of the area/seam map targets the program field "Area".
      EXPECT_EQ(l.programField, QStringLiteral("Area"));
    }
  }
  // A quality line is read with the quality map: index 11 exists there, 12 does not.
  EXPECT_EQ(splitSchemaLine(QStringLiteral("x [A]{11}"), IndexMap::Quality).problem, QString());
  EXPECT_NE(splitSchemaLine(QStringLiteral("x [A]{12}"), IndexMap::Quality).problem, QString());
}

TEST(ImportSchemaLineTest, AMissingColumnIsListed) {
  const auto source = dbf(dbfBytes({{"ACRES", 'N', 8, 2}}, {{"1.5"}}));
  QStringList errors;
  // kind is read and changed by each call and carries over to the next call, as the value kind
  // test shows.
  int kind = 0;
  const ImportLine l = ParseImportSchemaLine(QStringLiteral("Areas -- \"Area Name\" = [NAME]{0}"),
                                             *source, kind, errors);
  EXPECT_FALSE(l.ok);
  // A column the source lacks gives these six error lines in order, ending with "Import aborted!",
  // and ok is false.
  EXPECT_EQ(errors, QStringList({"Field 'NAME' not found!", "   ",
                                 "Field name in DBF table could not be matched to a field",
                                 "  name in schema.  Field names in Schema must match exactly",
                                 "  field names in the DBF table.", "Import aborted!"}));
}

TEST(ImportSchemaLineTest, ValueKindsComeFromTheColumnType) {
  // One column of each DBF type in the test: character, numeric without and with decimals,
  // logical, date, the unknown Q and memo. The single row gives each column's value.
  const auto source = dbf(dbfBytes({{"NAME", 'C', 10},
                                    {"MMID", 'N', 4},
                                    {"ACRES", 'N', 8, 2},
                                    {"WASHED", 'L', 1},
                                    {"SURVEYED", 'D', 8},
                                    {"CODE", 'Q', 2},
                                    {"NOTES", 'M', 10}},
                                   {{"  North ", "3", "12.5", "T", "20240105", "ab", ""}}));
  // Values come from the current row, so the reader is moved onto the first row before any line is
  // parsed.
  ASSERT_TRUE(source->next());
  // Builds "c = [COLUMN]{index}". Only the brackets and braces matter to the parser; the caption
  // part is free text.
  const auto line = [](const char* column, int index) {
    return QStringLiteral("c = [%1]{%2}").arg(QString::fromUtf8(column)).arg(index);
  };
  ScriptedPrompt prompt;
  QStringList errors;
  int kind = 0;
  // A date column read first keeps the kind it starts with, 0.
  prompt.expect(PromptKind::Information, QStringLiteral("time date"));
  // The date column also shows an information box containing "time date", which is scripted on the
  // line above.
  ImportLine l = ParseImportSchemaLine(line("SURVEYED", 1), *source, kind, errors);
  EXPECT_TRUE(l.ok);
  EXPECT_EQ(l.valueKind, 0);
  EXPECT_EQ(l.value, QStringLiteral("20240105"));

  // Text is trimmed, so "  North " reads as "North". Character gives kind 0, numeric without
  // decimals 1, numeric with decimals 2, and logical 3. Each call leaves kind at that value.
  const struct {
    const char* column;
    int kind;
    const char* value;
  } known[] = {{"NAME", 0, "North"}, {"MMID", 1, "3"}, {"ACRES", 2, "12.5"}, {"WASHED", 3, "T"}};
  for (const auto& k : known) {
    SCOPED_TRACE(k.column);
    l = ParseImportSchemaLine(line(k.column, 1), *source, kind, errors);
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.valueKind, k.kind);
    EXPECT_EQ(l.value, QString::fromUtf8(k.value));
  }
  // After a logical column, date and unknown columns read as logical.
  prompt.expect(PromptKind::Information, QStringLiteral("unknown"));
  // The unknown column Q reads as logical, 3, because WASHED left kind at 3.
  l = ParseImportSchemaLine(line("CODE", 1), *source, kind, errors);
  EXPECT_TRUE(l.ok);
  EXPECT_EQ(l.valueKind, 3);
  // A memo column is refused with the box naming the source kind.
  prompt.expect(PromptKind::Error, QStringLiteral("for importing from a AV Table."));
  // A refused memo column adds nothing to the error list; the only signs are the error box and ok
  // being false.
  EXPECT_FALSE(ParseImportSchemaLine(line("NOTES", 1), *source, kind, errors).ok);
  EXPECT_EQ(errors, QStringList());

  // Quality lines refuse date and unknown columns and keep the value as it is.
  prompt.expect(PromptKind::Error, QStringLiteral("Only support the following data types:"));
  // ParseQualitySchemaLine takes no kind argument. It refuses the date column with a box listing
  // the supported types.
  EXPECT_FALSE(ParseQualitySchemaLine(line("SURVEYED", 0), *source, errors).ok);
  const ImportLine q = ParseQualitySchemaLine(line("ACRES", 0), *source, errors);
  EXPECT_TRUE(q.ok);
  // Index 0 of the quality map targets "Ash".
  EXPECT_EQ(q.programField, QStringLiteral("Ash"));
  // This local prompt is checked here, while it is still alive, that every expected box came.
  EXPECT_EQ(prompt.failures(), QStringList());
}

}  // namespace
}  // namespace quarnel
