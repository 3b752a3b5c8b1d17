/*
 * Checks the export schema catalogue and its line format with no database: the fixed entry texts,
 * the short program names made from field names, the check on names a user picks, the
 * build-and-parse round trip of every line, the refusal of malformed lines, and saving and loading
 * schema files. Only the last test touches disk, writing into a temporary folder.
 */
#include "exchange/core/ExportSchema.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "exchange/core/ExchangeError.h"

namespace quarnel {
namespace {

TEST(ExportSchemaTest, CatalogueEntriesReadAsUsersKnowThem) {
  // The later loops index the catalogue by the constant, so the catalogue size and
  // kExportEntryCount must agree.
  ASSERT_EQ(exportCatalogue().size(), size_t(kExportEntryCount));
  EXPECT_EQ(exportEntryText(0), QStringLiteral("(DCF) -- <I> -- \"Resource Area ID\""));
  // Entries 3 and 4 carry two blanks after <N>, and the test pins that spacing exactly as the
  // stored text has it.
  EXPECT_EQ(exportEntryText(3), QStringLiteral("(DCF) -- <N>  -- \"Coal Tons\""));
  EXPECT_EQ(exportEntryText(4), QStringLiteral("(DCF) -- <N>  -- \"Partings Tons\""));
  EXPECT_EQ(exportEntryText(42), QStringLiteral("(DCFCal) -- <N> -- \"Number LPU's\""));
  EXPECT_EQ(exportEntryText(52), QStringLiteral("(Seam) -- <N> -- \"Total Coal for All LPU's\""));
  // A built line is the entry text followed by " = [exportName]{index}". Entry 7's program name is
  // cut to nine letters plus its index, giving "SulfurPar7".
  EXPECT_EQ(buildExportLine(7, programExportName(7)),
            QStringLiteral("(DCF) -- <N> -- \"Sulfur Partings\" = [SulfurPar7]{7}"));
  EXPECT_THROW(exportEntryText(54), ExchangeError);
}

TEST(ExportSchemaTest, ProgramNamesAreCutToTenCharacters) {
  EXPECT_EQ(programExportName(0), QStringLiteral("AreaID"));
  EXPECT_EQ(programExportName(42), QStringLiteral("NumLMU"));
  // Worked: "CoalPtDilLMU" has 12 characters, which is over ten. It keeps its first nine,
  // "CoalPtDil", and gains the index, giving "CoalPtDil36" of 11 characters.
  EXPECT_EQ(programExportName(36), QStringLiteral("CoalPtDilLMU").left(9) + "36");
  EXPECT_EQ(programExportName(41), QStringLiteral("CoalBedNa41"));  // CoalBedName: 11
  EXPECT_EQ(programExportName(10), QStringLiteral("AshPartings").left(9) + "10");
  EXPECT_EQ(programExportName(53), QStringLiteral("HurdleRate"));  // exactly 10: kept
  // After nine letters the cut adds at most two index digits, so 11 is the largest size any name
  // reaches.
  for (int i = 0; i < kExportEntryCount; ++i) EXPECT_LE(programExportName(i).size(), 11) << i;
}

TEST(ExportSchemaTest, OwnNamesAreUpToTenLetters) {
  EXPECT_TRUE(isValidOwnExportName(QStringLiteral("Tons")));
  EXPECT_TRUE(isValidOwnExportName(QStringLiteral("ABCDEFGHIJ")));
  // Each of these is refused: empty, eleven letters, a digit, a blank and an underscore. Only one
  // to ten letters pass.
  for (const char* bad : {"", "ABCDEFGHIJK", "Tons2", "Coal Tons", "a_b"})
    EXPECT_FALSE(isValidOwnExportName(QLatin1String(bad))) << bad;
}

TEST(ExportSchemaTest, EveryLineReadsBackWhatItWasBuiltFrom) {
  for (int i = 0; i < kExportEntryCount; ++i) {
    const ExportEntry& e = exportCatalogue()[size_t(i)];
    const ExportLine l = ParseExportSchemaLine(buildExportLine(i, programExportName(i)));
    EXPECT_EQ(l.source, QLatin1String(e.source)) << i;
    EXPECT_EQ(l.type, QChar::fromLatin1(e.type[0])) << i;
    // A second type character marks a sized type such as <A35>. The parser then reports size 35;
    // otherwise it reports 0.
    EXPECT_EQ(l.size, e.type[1] ? 35 : 0) << i;
    EXPECT_EQ(l.exportName, programExportName(i)) << i;
    EXPECT_EQ(l.index, i) << i;
    EXPECT_EQ(l.programField, e.field.name()) << i;
  }
}

TEST(ExportSchemaTest, NamesFromFilesLoseTheirBlanks) {
  const ExportLine l = ParseExportSchemaLine(
      QStringLiteral("(DCF) -- <A35> -- \"Tax Name\" = [  my tax  name ]{20}"));
  // Blanks are trimmed at both ends and each inner blank becomes an underscore. The two blanks
  // between "tax" and "name" therefore give two underscores.
  EXPECT_EQ(l.exportName, QStringLiteral("my_tax__name"));
  EXPECT_EQ(l.programField, QStringLiteral("TaxName"));
  // Source and type come from the line as written, the field from the index.
  const ExportLine odd = ParseExportSchemaLine(QStringLiteral("(Other) -- <l> -- \"x\" = []{49}"));
  EXPECT_EQ(odd.source, QStringLiteral("Other"));
  // A lower-case type letter is upper-cased on reading.
  EXPECT_EQ(odd.type, QChar(u'L'));
  EXPECT_TRUE(odd.exportName.isEmpty());
  // The program field follows catalogue entry 49, not the quoted caption "x".
  EXPECT_EQ(odd.programField, QStringLiteral("Calculated"));
}

TEST(ExportSchemaTest, LinesWithoutIndexOrTypeAreRefused) {
  // Refused lines: empty text, no braces, a non-number index, 54 past the last entry, a negative
  // index, the unknown type letter Q, no type at all, and a size that is not a number.
  for (const char* bad : {"", "(DCF) -- <N> -- \"Moisture\" = [M]", "(DCF) -- <N> = [M]{x}",
                          "(DCF) -- <N> = [M]{54}", "(DCF) -- <N> = [M]{-1}",
                          "(DCF) -- <Q> = [M]{5}", "(DCF) -- = [M]{5}", "(DCF) -- <Ax> = [M]{1}"})
    EXPECT_THROW(ParseExportSchemaLine(QLatin1String(bad)), ExchangeError) << bad;
}

TEST(ExportSchemaTest, SchemaFilesLiveInTheImportFolderWithCrLf) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("ImportExportDB"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QStringList lines{buildExportLine(1, QStringLiteral("Name")),
                          buildExportLine(7, programExportName(7))};
  // The dialog's folder is ignored: the file goes to the import folder.
  const QString written =
      saveExportSchema(folder, dir.filePath(QStringLiteral("elsewhere/Results.AES")), lines);
  EXPECT_EQ(written, QDir(folder).filePath(QStringLiteral("Results.AES")));
  QFile f(written);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Every line ends with CR LF, the last one included, and the text is written as UTF-8.
  EXPECT_EQ(f.readAll(), (lines[0] + "\r\n" + lines[1] + "\r\n").toUtf8());
  // Loading also keeps only the file name, so any folder in the given path reads the same file.
  EXPECT_EQ(loadExportSchema(folder, QStringLiteral("/any/where/Results.AES")), lines);

  // Saving again replaces the file.
  saveExportSchema(folder, QStringLiteral("Results.AES"), {lines[1]});
  EXPECT_EQ(loadExportSchema(folder, QStringLiteral("Results.AES")), QStringList{lines[1]});
  // A missing schema file throws instead of returning an empty list.
  EXPECT_THROW(loadExportSchema(folder, QStringLiteral("Missing.AES")), ExchangeError);
}

}  // namespace
}  // namespace quarnel
