// The command-line valuation tool on a fixture database.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "engine/DCFCalculatorFixture.h"

#ifndef QUARNEL_VALUATE_PATH
#error "QUARNEL_VALUATE_PATH names the quarnel_valuate program"
#endif

namespace quarnel {
namespace {

struct ToolRun {
  int exitCode = -1;
  QStringList lines;  // standard output
  QString errors;
};

ToolRun valuate(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(QUARNEL_VALUATE_PATH), args);
  ToolRun r;
  if (!p.waitForFinished(120000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.lines = QString::fromLocal8Bit(p.readAllStandardOutput())
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  r.errors = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

// The lines after a heading up to the next heading.
QStringList section(const QStringList& lines, const QString& heading) {
  QStringList out;
  const int at = static_cast<int>(lines.indexOf(heading));
  for (int i = at + 1; at >= 0 && i < lines.size() && !lines[i].startsWith(QLatin1Char('#')); ++i)
    out << lines[i];
  return out;
}

TEST(ValuateToolTest, BadArgumentsAndMissingDataEndWithAnError) {
  test::CalculatorFixture f;
  const QString folder = f.tdb.folder;
  struct Case {
    QStringList args;
    int exitCode;
  };
  const Case cases[] = {
      {{}, 2},
      {{folder, QStringLiteral("--seam")}, 2},
      {{folder, QStringLiteral("--seam"), QStringLiteral("abc")}, 2},
      {{folder, QStringLiteral("--seam"), QStringLiteral("0")}, 2},
      {{folder, QStringLiteral("--seam"), QStringLiteral("1"), QStringLiteral("--project"),
        QStringLiteral("1")},
       2},
      {{folder, QStringLiteral("--colour")}, 2},
      {{folder, folder}, 2},
      {{folder, QStringLiteral("--seam"), QStringLiteral("77")}, 1},
      {{folder, QStringLiteral("--project"), QStringLiteral("77")}, 1},
      {{f.tdb.dir.path() + QStringLiteral("/nowhere")}, 1},
  };
  for (const Case& c : cases) {
    const ToolRun r = valuate(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_FALSE(r.errors.isEmpty());
  }
}

TEST(ValuateToolTest, PrintsEveryAreaAndTheReportLog) {
  test::CalculatorFixture f;
  const int north = f.addArea(f.cmArea(QStringLiteral("North"), 2.5));
  const int small = f.addArea(f.cmArea(QStringLiteral("Small"), 0.4));
  test::CalculatorArea noTax = f.cmArea(QStringLiteral("No tax"), 2);
  noTax.tax = 999;
  const int missing = f.addArea(noTax);
  const int irrSeam = f.addSeam(QStringLiteral("Rate of return"), false);
  const int lw = f.addArea(f.longwallArea(QStringLiteral("Panel"), 100e6), irrSeam);

  ToolRun r = valuate({f.tdb.folder, QStringLiteral("--project"), QString::number(f.project)});
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  const QString taggart =
      QStringLiteral(
          "# Project %1 Big Stone Gap / Seam %2 Taggart: threshold price at 12.00% "
          "hurdle rate")
          .arg(f.project)
          .arg(f.seam);
  const QStringList areas = section(r.lines, taggart);
  ASSERT_EQ(areas.size(), 3) << r.lines.join('\n').toStdString();
  for (const QString& line : areas) EXPECT_EQ(line.split(QLatin1Char('\t')).size(), 5);
  auto fields = [&](int row) { return areas[row].split(QLatin1Char('\t')); };
  EXPECT_EQ(fields(0)[0].toInt(), north);
  EXPECT_EQ(fields(0)[1], QStringLiteral("North"));
  EXPECT_EQ(fields(0)[2], QStringLiteral("5"));
  EXPECT_GT(fields(0)[3].toDouble(), 5);
  EXPECT_EQ(fields(0)[4], QStringLiteral("yes"));
  EXPECT_EQ(fields(1)[0].toInt(), small);
  EXPECT_GT(fields(1)[3].toDouble(), 5);  // valued with a fractional unit
  EXPECT_EQ(fields(2)[0].toInt(), missing);
  EXPECT_EQ(fields(2)[4], QStringLiteral("no"));

  const QStringList irr = section(
      r.lines, QStringLiteral("# Project %1 Big Stone Gap / Seam %2 Rate of return: rate of "
                              "return at the market price")
                   .arg(f.project)
                   .arg(irrSeam));
  ASSERT_EQ(irr.size(), 1);
  EXPECT_TRUE(irr[0].startsWith(QStringLiteral("%1\tPanel\t8\t").arg(lw)));

  const QStringList log = section(r.lines, QStringLiteral("# Report log"));
  EXPECT_TRUE(log.contains(
      QStringLiteral("%1\tNo tax\tMine Model Can Not be calculated--Can\"t find tax table\t\t")
          .arg(missing)));
  EXPECT_EQ(log.count(QStringLiteral("-1\t\tReport Begin\t\t")), 2);
  EXPECT_EQ(r.lines.last(),
            QStringLiteral("# 4 areas in 2 seams, 3 calculated, 1 report-log lines about areas, "
                           "0 calculation errors"));

  // One seam only.
  r = valuate({f.tdb.folder, QStringLiteral("--seam"), QString::number(irrSeam)});
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_TRUE(section(r.lines, taggart).isEmpty());
  EXPECT_EQ(r.lines.last().left(22), QStringLiteral("# 1 areas in 1 seams, "));
}

}  // namespace
}  // namespace quarnel
