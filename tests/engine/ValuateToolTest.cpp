// The command-line valuation tool on a fixture database.
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "data/DatabaseMaintenance.h"
#include "engine/DCFCalculatorFixture.h"
#include "engine/ToolProcess.h"
#include "platform/DatabaseFolder.h"
#include "platform/WorkFolder.h"
#include "support/KilledRun.h"

namespace quarnel {
namespace {

using test::section;
using test::ToolRun;
using test::valuate;

TEST(ValuateToolTest, BadArgumentsAndMissingDataEndWithAnError) {
  test::CalculatorFixture f;
  const QString folder = f.tdb.folder;
  struct Case {
    QStringList args;
    int exitCode;
  };
  // Exit code 2 marks a bad command line: an option without its value, a seam that is no number or
  // is 0, both --seam and --project, an unknown option, two folders, an unknown cost type or a
  // repeated option. Exit code 1 marks data not found: seam 77, project 77 or a folder that does
  // not exist.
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
      {{folder, QStringLiteral("--cost-type")}, 2},
      {{folder, QStringLiteral("--cost-type"), QStringLiteral("weekly")}, 2},
      {{folder, QStringLiteral("--prep-plant-cost")}, 2},
      {{folder, QStringLiteral("--prep-plant-calculator"),
        QStringLiteral("--prep-plant-calculator")},
       2},
      {{folder, QStringLiteral("--cost-type"), QStringLiteral("cash"),
        QStringLiteral("--cost-type"), QStringLiteral("yearly")},
       2},
  };
  for (const Case& c : cases) {
    const ToolRun r = valuate(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    // Each failure writes something to standard error.
    EXPECT_FALSE(r.errors.isEmpty());
  }
}

TEST(ValuateToolTest, PrintsEveryAreaAndTheReportLog) {
  test::CalculatorFixture f;
  const int north = f.addArea(f.cmArea(QStringLiteral("North"), 2.5));
  // 0.4 lies below one unit, so this area is valued with a fractional unit.
  const int small = f.addArea(f.cmArea(QStringLiteral("Small"), 0.4));
  test::CalculatorArea noTax = f.cmArea(QStringLiteral("No tax"), 2);
  // No tax table with this ID exists, so this area cannot be calculated.
  noTax.tax = 999;
  const int missing = f.addArea(noTax);
  // The second seam is listed under a rate-of-return heading rather than a threshold-price one.
  const int irrSeam = f.addSeam(QStringLiteral("Rate of return"), false);
  const int lw = f.addArea(f.longwallArea(QStringLiteral("Panel"), 100e6), irrSeam);

  // --project values every seam of the project.
  ToolRun r = valuate({f.tdb.folder, QStringLiteral("--project"), QString::number(f.project)});
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  const QString taggart =
      QStringLiteral(
          "# Project %1 Big Stone Gap / Seam %2 Taggart: threshold price at 12.00% "
          "hurdle rate")
          .arg(f.project)
          .arg(f.seam);
  const QStringList areas = section(r.lines, taggart);
  // One line per Taggart area, each of five tab-separated fields. Field 3 holds the price, and
  // field 4 is yes for a calculated area and no for the area lacking its tax table.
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
  // The line starts with the area's ID, its name and 8.
  EXPECT_TRUE(irr[0].startsWith(QStringLiteral("%1\tPanel\t8\t").arg(lw)));

  const QStringList log = section(r.lines, QStringLiteral("# Report log"));
  EXPECT_TRUE(log.contains(
      QStringLiteral("%1\tNo tax\tMine Model Can Not be calculated--Can\"t find tax table\t\t")
          .arg(missing)));
  // The run holds two seams, and the begin line occurs twice.
  EXPECT_EQ(log.count(QStringLiteral("-1\t\tReport Begin\t\t")), 2);
  // Four areas were stored and only three calculated; the one report-log line about an area is the
  // missing tax table.
  EXPECT_EQ(r.lines.last(),
            QStringLiteral("# 4 areas in 2 seams, 3 calculated, 1 report-log lines about areas, "
                           "0 calculation errors"));

  // One seam only.
  r = valuate({f.tdb.folder, QStringLiteral("--seam"), QString::number(irrSeam)});
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_TRUE(section(r.lines, taggart).isEmpty());
  EXPECT_EQ(r.lines.last().left(22), QStringLiteral("# 1 areas in 1 seams, "));
}

// Areas the tool could not value, not even storing the lines saying why, end the run with an
// error and a line of the report log telling how many.
TEST(ValuateToolTest, AreasLeftNotValuedEndWithAnError) {
  test::CalculatorFixture f;
  f.addArea(f.cmArea(QStringLiteral("North"), 2.5));
  f.addArea(f.cmArea(QStringLiteral("South"), 2.5));
  // Every write of an area and of a log line about one fails.
  for (const char* refused : {"UPDATE ON Area", "INSERT ON AreaSmall"})
    f.tdb.db.connection().exec(QStringLiteral("CREATE TRIGGER \"Refuse %1\" BEFORE %1 BEGIN "
                                              "SELECT RAISE(ABORT, 'disk is full'); END")
                                   .arg(QLatin1String(refused)));
  // No option: every area in the folder.
  const ToolRun r = valuate({f.tdb.folder});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.errors.contains(QStringLiteral("2 areas were not valued")))
      << r.errors.toStdString();
  const QStringList log = section(r.lines, QStringLiteral("# Report log"));
  // The count line still reaches the printed report log, though no log line about an area could be
  // stored, and appears exactly once.
  EXPECT_EQ(
      log.filter(QStringLiteral("Areas not valued: 2 of 2 (first failure: disk is full")).size(), 1)
      << log.join('\n').toStdString();
}

TEST(ValuateToolTest, LogFoldersThatKilledRunsLeftGoAtTheNextRun) {
  test::CalculatorFixture f;
  const int area = f.addArea(f.cmArea(QStringLiteral("North"), 2.5));
  const struct {
    const char* prefix;
    QString program;
    QStringList args;
  } cases[] = {
      {"quarnel_valuate", QStringLiteral(QUARNEL_VALUATE_PATH), {f.tdb.folder}},
      {"quarnel_statement",
       QStringLiteral(QUARNEL_STATEMENT_PATH),
       {f.tdb.folder, QStringLiteral("--area"), QString::number(area)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    QTemporaryDir temp;
    const auto left = [&] {
      return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    // The work folder is made and the run killed before it can remove its folder.
    test::runKilledPartWay([&] {
      WorkFolder killed(temp.path(), QLatin1String(c.prefix));
      test::killNow();
    });
    ASSERT_EQ(left().size(), 2);  // the folder and its lock
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TMPDIR puts the tool's work folders in temp. The empty listing then shows that the tool
    // removed the killed run's folder and lock, and left none of its own.
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    const ToolRun r = test::runBuiltTool(c.program, c.args, env);
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(left(), QStringList{});
  }
}

// A database the program found sound stays known sound through the tool's run, which keeps its
// stamp in the user's settings as the program does: the program's next opening does not read
// every page.
TEST(ValuateToolTest, ADatabaseKnownSoundStaysSoAfterTheToolsWrites) {
  test::CalculatorFixture f;
  f.addArea(f.cmArea(QStringLiteral("North"), 2.5));
  // Closed so that the stamp below reads the file as the database leaves it.
  f.tdb.db.close();
  const QString file = f.tdb.db.folderInfo().file();
  QTemporaryDir config;
  QSettings settings(config.path() + QStringLiteral("/Velmora/nxQuarnel.conf"),
                     QSettings::IniFormat);
  // An empty answer means the file was found sound; the stamp kept in these settings records it.
  ASSERT_TRUE(DamageOnOpening(file, settings).isEmpty());
  // Written to disk so that the tool's process reads the same settings file.
  settings.sync();
  const QString before = DatabaseFolder::fileStamp(file);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Points the tool's user settings at this temporary folder, where the settings file above lives.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  const ToolRun r = test::runBuiltTool(QStringLiteral(QUARNEL_VALUATE_PATH), {f.tdb.folder}, env);
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  EXPECT_NE(DatabaseFolder::fileStamp(file), before);  // the run wrote
  // Rereads the settings the tool changed.
  settings.sync();
  const int checks = DatabaseFolder::quickChecks();
  EXPECT_TRUE(DamageOnOpening(file, settings).isEmpty());
  // No quick check ran: the stamp the tool stored matches the file the tool wrote.
  EXPECT_EQ(DatabaseFolder::quickChecks(), checks);
}

TEST(ValuateToolTest, SettingsOptionsReachTheEngine) {
  test::CalculatorFixture f;
  f.addArea(f.cmArea(QStringLiteral("North"), 2.5));
  // The continuous miner takes the Setup window's default preparation-plant cost instead of
  // its own, and asks for the calculator's costs of a plant that does not exist.
  f.tdb.db.connection().execute(
      QStringLiteral("UPDATE MineData SET AllowUserPrepPlantCost = 0, UsePrepPlant = 1, "
                     "PrepPlantID = 999 WHERE MineDataMMID IN "
                     "(SELECT MineDataMMID FROM MineDataMM WHERE MMID = ?)"),
      {f.models.continuousMiner});

  struct Result {
    QString settings;  // the heading
    QStringList area;  // fields of the area's line
    QStringList errors;
  };
  // Each run must still end with exit code 0; a setting the engine cannot use shows up only in the
  // Calculation errors section.
  auto run = [&](const QStringList& options) {
    const ToolRun r = valuate(QStringList{f.tdb.folder} + options);
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    Result out;
    if (r.lines.isEmpty()) return out;
    out.settings = r.lines.first();
    const QStringList areas = section(
        r.lines, QStringLiteral("# Project %1 Big Stone Gap / Seam %2 Taggart: threshold price at "
                                "12.00% hurdle rate")
                     .arg(f.project)
                     .arg(f.seam));
    if (areas.size() == 1) out.area = areas[0].split(QLatin1Char('\t'));
    out.errors = section(r.lines, QStringLiteral("# Calculation errors"));
    return out;
  };
  // -1 when the area's line is missing or malformed, so a lost line never compares equal to a real
  // price.
  auto price = [](const Result& r) { return r.area.size() == 5 ? r.area[3].toDouble() : -1; };

  // The defaults the tool's header names.
  const Result plain = run({});
  EXPECT_EQ(plain.settings,
            QStringLiteral("# Settings: Cash Cost, default prep plant cost \"3.49\", prep plant "
                           "calculator off, its costs not allowed"));
  ASSERT_EQ(plain.area.size(), 5);
  EXPECT_EQ(plain.area[4], QStringLiteral("yes"));
  EXPECT_TRUE(plain.errors.isEmpty()) << plain.errors.join('\n').toStdString();
  // Passing the default explicitly values the area the same.
  EXPECT_EQ(price(run({QStringLiteral("--prep-plant-cost"), QStringLiteral("3.49")})),
            price(plain));

  // A dearer plant makes dearer coal; the calculator needs both menu items.
  EXPECT_GT(price(run({QStringLiteral("--prep-plant-cost"), QStringLiteral("6.98")})),
            price(plain) + 1);
  // Either menu item alone leaves the price unchanged.
  EXPECT_EQ(price(run({QStringLiteral("--prep-plant-calculator")})), price(plain));
  EXPECT_EQ(price(run({QStringLiteral("--allow-prep-plant-costs")})), price(plain));
  const Result calculator =
      run({QStringLiteral("--prep-plant-calculator"), QStringLiteral("--allow-prep-plant-costs")});
  EXPECT_EQ(calculator.settings,
            QStringLiteral("# Settings: Cash Cost, default prep plant cost \"3.49\", prep plant "
                           "calculator on, its costs allowed"));
  // Both items together make the engine look up plant 999, which does not exist.
  EXPECT_TRUE(calculator.errors.contains(
      QStringLiteral("Continuous miner: Could not find Prep Plant Program Costs!")))
      << calculator.errors.join('\n').toStdString();

  // The Setup text is read as the engine reads it: a text that is no number fails the run.
  const Result notANumber = run({QStringLiteral("--prep-plant-cost"), QStringLiteral("3,49")});
  // The error is reported in the Calculation errors section, while the run's exit code is still 0.
  EXPECT_TRUE(notANumber.errors.join('\n').contains(
      QStringLiteral("The default Prep Plant cost per ton in Setup is not a number: \"3,49\"")))
      << notANumber.errors.join('\n').toStdString();

  // yearly changes the cost type the header names.
  EXPECT_TRUE(run({QStringLiteral("--cost-type"), QStringLiteral("yearly")})
                  .settings.startsWith(QStringLiteral("# Settings: Yearly Cost, ")));
}

}  // namespace
}  // namespace quarnel
