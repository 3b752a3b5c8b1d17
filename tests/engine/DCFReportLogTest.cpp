/*
 * Tests the number helpers used by the DCF report log, and the log itself. Three tests check
 * StrToFloatNoCommas and FormatThousands on fixed cases, including under a German default locale,
 * where the texts must still use a comma for thousands and a dot for decimals. The fixture gives
 * each test a TDCFReportLog writing to an AreaSmall table in a temporary database and counts
 * onLinesChanged calls. areaLine adds a line tied to an area and noAreaLine one with AreaID -1.
 * The remaining tests cover StartLog and StopLog, which lines become AreaSmall records, where the
 * headings come from, and how a failed store is reported.
 */
#include "engine/DCFReportLog.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>

#include "platform/Dataset.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

TEST(DCFReportLogNumbersTest, StrToFloatNoCommas) {
  struct Case {
    const char* text;
    double value;
  };
  // Commas are dropped and the whole remaining text must parse: "12abc", "abc" and "inf" give 0,
  // blanks give 0, and exponent form like "1.5e3" is accepted.
  const Case cases[] = {
      {"1,234,567", 1234567},
      {"      2.50", 2.5},
      {"  12,345.67 ", 12345.67},
      {"-1,000.5", -1000.5},
      {" ", 0},
      {"", 0},
      {"abc", 0},
      {"12abc", 0},
      {"inf", 0},
      {"1.5e3", 1500},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(StrToFloatNoCommas(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(DCFReportLogNumbersTest, FormatThousands) {
  // The width pads on the left only: "1,234,567.89" is 12 characters against a width of 10 and is
  // returned uncut, while "-1,234.5" (8) gets two leading spaces.
  EXPECT_EQ(FormatThousands(2.025, 10, 2), QStringLiteral("      2.03"));
  EXPECT_EQ(FormatThousands(333333.33, 20, 0), QStringLiteral("             333,333"));
  EXPECT_EQ(FormatThousands(1234567.891, 10, 2), QStringLiteral("1,234,567.89"));
  EXPECT_EQ(FormatThousands(-1234.5, 10, 1), QStringLiteral("  -1,234.5"));
}

TEST(DCFReportLogNumbersTest, TextsDoNotDependOnTheUsersLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const char* cBefore = std::setlocale(LC_ALL, nullptr);
  // The pointer from setlocale is copied into a string, because a later setlocale call may
  // overwrite what it points to; a null result falls back to "C".
  const std::string saved = cBefore ? cBefore : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // where installed; the C locale otherwise
  const QString text = FormatThousands(1234.5, 10, 2);
  const double back = StrToFloatNoCommas(text);
  // Both locales are restored before the checks, so a failing expectation does not leave later
  // tests running under German settings.
  std::setlocale(LC_ALL, saved.c_str());
  QLocale::setDefault(before);
  EXPECT_EQ(text, QStringLiteral("  1,234.50"));
  EXPECT_DOUBLE_EQ(back, 1234.5);
}

class DCFReportLogTest : public ::testing::Test {
 protected:
  test::TempProjectDatabase tdb;
  Table areaSmall{QStringLiteral("AreaSmall1T"), &tdb.db, QStringLiteral("AreaSmall")};
  TDCFReportLog log{areaSmall};
  int repaints = 0;
  void SetUp() override {
    log.onLinesChanged = [this] { ++repaints; };
  }

  void areaLine(int id, const QString& message, const QString& lmu = QStringLiteral(" "),
                const QString& tons = QStringLiteral(" ")) {
    // Arguments in order: AreaID, MMID 4, area name, message, LMU text, tons text, model name,
    // location and area 250.5.
    log.AddLogLine(id, 4, QStringLiteral("Area %1").arg(id), message, lmu, tons,
                   QStringLiteral("LW model"), QStringLiteral("Geo %1").arg(id), 250.5);
  }
  void noAreaLine(const QString& message) {
    // AreaID and MMID of -1 mark a line with no area; such lines are shown but not stored as
    // records.
    log.AddLogLine(-1, -1, QStringLiteral(" "), message, QStringLiteral(" "), QStringLiteral(" "),
                   QStringLiteral(" "), QStringLiteral(" "), 0);
  }
};

TEST_F(DCFReportLogTest, LineWithoutAnAreaIsOnlyShown) {
  log.StartLog();
  EXPECT_TRUE(log.BatchLogging());
  EXPECT_EQ(log.LastLineIndex(), -1);
  noAreaLine(QStringLiteral("Report Begin"));
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(areaSmall.recordCount(), 0);
  EXPECT_TRUE(log.ProjectHeading().isEmpty());
  EXPECT_TRUE(log.SeamHeading().isEmpty());
}

TEST_F(DCFReportLogTest, AreaLinesAreStoredAndHeadingsComeFromLinesOneAndTwo) {
  log.StartLog();
  noAreaLine(QStringLiteral("Report Begin"));
  areaLine(3, QStringLiteral("   Project: Appalachia"), QStringLiteral("      2.50"),
           QStringLiteral("1,234,567"));
  areaLine(5, QStringLiteral("   Seam: Pittsburgh"));
  EXPECT_EQ(log.ProjectHeading(), QStringLiteral("   Project: Appalachia"));
  EXPECT_EQ(log.SeamHeading(), QStringLiteral("   Seam: Pittsburgh"));
  ASSERT_EQ(areaSmall.recordCount(), 2);
  areaSmall.first();
  EXPECT_EQ(areaSmall[QStringLiteral("AreaID")].asInteger(), 3);
  EXPECT_EQ(areaSmall[QStringLiteral("AreaName")].asString(), QStringLiteral("Area 3"));
  EXPECT_EQ(areaSmall[QStringLiteral("MMID")].asInteger(), 4);
  EXPECT_EQ(areaSmall[QStringLiteral("MMName")].asString(), QStringLiteral("LW model"));
  EXPECT_EQ(areaSmall[QStringLiteral("Geo_Location")].asString(), QStringLiteral("Geo 3"));
  EXPECT_EQ(areaSmall[QStringLiteral("Area")].asFloat(), 250.5);
  EXPECT_EQ(areaSmall[QStringLiteral("LMU")].asFloat(), 2.5);
  EXPECT_EQ(areaSmall[QStringLiteral("TonsOfCoal")].asFloat(), 1234567);
  areaSmall.next();
  EXPECT_EQ(areaSmall[QStringLiteral("LMU")].asFloat(), 0);  // " " stores 0
  // The view keeps the texts as passed.
  EXPECT_EQ(log.lines()[1].TonsText, QStringLiteral("1,234,567"));
  EXPECT_EQ(log.lines()[0].AreaID, -1);
}

TEST_F(DCFReportLogTest, StopKeepsTheLinesAndStartEmptiesThem) {
  log.StartLog();
  areaLine(3, QStringLiteral("first"));
  log.StopLog();
  EXPECT_FALSE(log.BatchLogging());
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(areaSmall.recordCount(), 1);
  log.StartLog();
  // StartLog clears both the shown lines and the AreaSmall records.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(areaSmall.recordCount(), 0);
  areaLine(4, QStringLiteral("again"));
  // Line indexes restart at 0 after StartLog.
  EXPECT_EQ(log.LastLineIndex(), 0);
}

TEST_F(DCFReportLogTest, RecordThatCannotBeStoredReachesTheCaller) {
  log.StartLog();
  const int before = repaints;
  // A read-only table makes storing the record fail, so AddLogLine throws DatasetError.
  areaSmall.setReadOnly(true);
  EXPECT_THROW(areaLine(3, QStringLiteral("lost")), DatasetError);
  EXPECT_EQ(repaints, before + 1);  // the view is repainted in any case
  areaSmall.setReadOnly(false);
  // After the failure the table is back in Browse, so the next line is appended and stored
  // normally.
  EXPECT_EQ(areaSmall.state(), DatasetState::Browse);
  areaLine(4, QStringLiteral("kept"));
  EXPECT_EQ(areaSmall.recordCount(), 1);
}

}  // namespace
}  // namespace quarnel
