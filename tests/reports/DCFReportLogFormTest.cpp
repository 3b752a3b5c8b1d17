/*
 * Tests that the DCF report log form mirrors its log. Each AddLogLine call on the log from Log()
 * shows as a row of DCFReportLogRV, its tons add into TotalTons and the total label, and StartLog
 * empties both. A second test prints 150 lines through PrintTo into a letter-size PDF and expects
 * more than one page.
 */
#include "reports/DCFReportLogForm.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPdfWriter>
#include <QTableWidget>
#include <QTemporaryDir>

#include "data/Schema.h"
#include "platform/Dataset.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

class DCFReportLogFormTest : public ::testing::Test {
 protected:
  test::TempProjectDatabase tdb;
  Table areaSmall{QStringLiteral("AreaSmall1T"), &tdb.db, QStringLiteral("AreaSmall")};
  // Declared after areaSmall because members are built in declaration order and the form is built
  // over that table.
  TDCFReportLogForm form{areaSmall};

  // Returns an empty string for a missing item, so a wrong row count fails an expectation instead
  // of dereferencing null.
  QString cell(int row, int column) const {
    const QTableWidgetItem* item = form.DCFReportLogRV->item(row, column);
    return item ? item->text() : QString();
  }
};

TEST_F(DCFReportLogFormTest, ViewShowsEveryLineWithItsTextsAndTheTotal) {
  TDCFReportLog& log = form.Log();
  log.StartLog();
  log.AddLogLine(-1, -1, " ", "Report Begin", " ", " ", " ", " ", 0);
  log.AddLogLine(12, 3, "North Block", "Not enough coal to be mined in fractional part of LPU.",
                 "      0.40", "           1,234,567", "CM", "37N", 800);
  log.AddLogLine(14, 3, "South Block", "REP27. Can not Calculate DCF\rCheck all tax table values",
                 " ", "2,000.5", "CM", "37N", 90);
  ASSERT_EQ(form.DCFReportLogRV->rowCount(), 3);
  EXPECT_EQ(cell(0, 0), QStringLiteral("-1"));  // a line without an area shows its id as given
  EXPECT_EQ(cell(1, 0), QStringLiteral("12"));
  EXPECT_EQ(cell(1, 1), QStringLiteral("North Block"));
  // The log line passed "      0.40"; the view shows it with the padding trimmed.
  EXPECT_EQ(cell(1, 3), QStringLiteral("0.40"));
  EXPECT_EQ(cell(1, 4), QStringLiteral("1,234,567"));
  EXPECT_EQ(cell(2, 2), QStringLiteral("REP27. Can not Calculate DCF\nCheck all tax table values"));
  EXPECT_TRUE(form.DCFReportLogRV->item(1, 4)->textAlignment() & Qt::AlignRight);
  EXPECT_FALSE(form.DCFReportLogRV->isSortingEnabled());
  // 1,234,567 plus 2,000.5 gives 1,236,567.5; the blank tons of the Report Begin line add nothing.
  EXPECT_DOUBLE_EQ(form.TotalTons(), 1236567.5);
  // The label rounds the 1,236,567.5 total to a whole 1,236,568.
  EXPECT_EQ(form.TotalLabel->text(), QStringLiteral("Total Tons of Coal: 1,236,568"));
  // The table is expected to hold two records against the view's three rows.
  EXPECT_EQ(areaSmall.recordCount(), 2);

  // A restart empties the view and the total.
  log.StartLog();
  EXPECT_EQ(form.DCFReportLogRV->rowCount(), 0);
  EXPECT_EQ(form.TotalLabel->text(), QStringLiteral("Total Tons of Coal: 0"));
  log.AddLogLine(-1, -1, " ", "Report Begin", " ", " ", " ", " ", 0);
  ASSERT_EQ(form.DCFReportLogRV->rowCount(), 1);
  EXPECT_EQ(cell(0, 2), QStringLiteral("Report Begin"));
}

TEST_F(DCFReportLogFormTest, PrintRendersEveryPageToAPdf) {
  TDCFReportLog& log = form.Log();
  log.StartLog();
  for (int i = 0; i < 150; ++i)
    log.AddLogLine(i + 1, 2, QStringLiteral("Block %1").arg(i + 1),
                   QStringLiteral("Not enough coal to be mined in fractional part of LPU."),
                   "      0.25", QStringLiteral("%1").arg((i + 1) * 1000), "CM", " ", 10);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.pdf"));
  {
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QPageSize::Letter));
    form.PrintTo(pdf);
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // 150 rows and the total do not fit one letter page.
  EXPECT_GE(
      bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
}

}  // namespace
}  // namespace quarnel
