// The cost-statement tool on the DCF Calculator's fixture models, against figures worked out by
// hand from the models' stored inputs.
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "data/Messages.h"
#include "engine/DCFCalculatorFixture.h"
#include "engine/MineModelCalculation.h"
#include "engine/ToolProcess.h"

namespace quarnel {
namespace {

using test::section;
using test::statement;
using test::ToolRun;

// The fields of the row whose first field is key, under a heading.
QStringList rowOf(const ToolRun& r, const char* heading, const QString& key) {
  for (const QString& line : section(r.lines, QString::fromLatin1(heading))) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.first() == key) return fields;
  }
  return {};
}

// Sums of a few dozen doubles printed with 17 digits: equal to about 1e-12.
void expectFigure(const QString& printed, double expected, const QString& what) {
  bool ok = false;
  const double value = printed.toDouble(&ok);
  EXPECT_TRUE(ok) << what.toStdString() << ": \"" << printed.toStdString() << "\"";
  EXPECT_NEAR(value, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what.toStdString();
}

// Figure of a statement line: column 0 to 3, per ton or annual.
void expectLine(const ToolRun& r, int line, const char* name, int column, double annual,
                double perTon) {
  const QStringList f = rowOf(r, "# Cost statement", QString::number(line));
  ASSERT_EQ(f.size(), 10) << "line " << line;
  EXPECT_EQ(f[1], QString::fromLatin1(name));
  const QString what = QStringLiteral("line %1 column %2").arg(line).arg(column);
  expectFigure(f[2 + 2 * column], annual, what + QStringLiteral(" annual"));
  expectFigure(f[3 + 2 * column], perTon, what + QStringLiteral(" per ton"));
}

void expectValue(const ToolRun& r, const char* heading, const char* key, int column,
                 double expected) {
  const QStringList f = rowOf(r, heading, QString::fromLatin1(key));
  ASSERT_GT(f.size(), column + 1) << key;
  expectFigure(f[column + 1], expected, QString::fromLatin1(key));
}

class StatementToolTest : public ::testing::Test {
 protected:
  QStringList model(int mmid) const {
    return {f.tdb.folder, QStringLiteral("--model"), QString::number(mmid)};
  }
  test::CalculatorFixture f;
};

TEST_F(StatementToolTest, BadArgumentsAndMissingDataEndWithAnError) {
  const QString folder = f.tdb.folder;
  const int cm = f.models.continuousMiner;
  const int noTax = [&] {
    test::CalculatorArea a = f.cmArea(QStringLiteral("No tax"), 2);
    a.tax = 999;
    return f.addArea(a);
  }();
  const int unfinished = [&] {
    test::CalculatorArea a = f.cmArea(QStringLiteral("Unfinished"), 2);
    a.mmid = f.models.noSections;
    return f.addArea(a);
  }();
  struct Case {
    QStringList args;
    int exitCode;
    const char* error;             // a part of standard error
    const char* absent = nullptr;  // a text standard error must not hold
  };
  const Case cases[] = {
      {{}, 2, "no database folder"},
      {{folder}, 2, "one of --model and --area"},
      {{folder, QStringLiteral("--model"), QString::number(cm), QStringLiteral("--area"),
        QStringLiteral("1")},
       2,
       "one of --model and --area"},
      {{folder, QStringLiteral("--model"), QStringLiteral("abc")}, 2, "whole number"},
      {{folder, QStringLiteral("--model"), QStringLiteral("0")}, 2, "whole number"},
      {{folder, QStringLiteral("--area")}, 2, "needs an id"},
      {model(cm) << QStringLiteral("--cost-type") << QStringLiteral("weekly"), 2, "cash or yearly"},
      {model(cm) << QStringLiteral("--colour"), 2, "unknown argument"},
      {{folder, QStringLiteral("--model"), QStringLiteral("77")}, 1, "no mine model with id 77"},
      {{folder, QStringLiteral("--area"), QStringLiteral("77")}, 1, "no area with id 77"},
      {{f.tdb.dir.path() + QStringLiteral("/nowhere"), QStringLiteral("--model"),
        QStringLiteral("1")},
       1,
       ""},
      {model(f.models.noSections), 1, "No Mine Data entered!"},
      {{folder, QStringLiteral("--area"), QString::number(noTax)}, 1, "tax and haul tables"},
      // The box says what is missing; the hint about the area's tables would mislead.
      {{folder, QStringLiteral("--area"), QString::number(unfinished)},
       1,
       "No Mine Data entered!",
       "tax and haul tables"},
  };
  for (const Case& c : cases) {
    const ToolRun r = statement(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.errors.contains(QString::fromLatin1(c.error)) && !r.errors.isEmpty())
        << c.args.join(' ').toStdString() << ": " << r.errors.toStdString();
    if (c.absent) {
      EXPECT_FALSE(r.errors.contains(QString::fromLatin1(c.absent))) << r.errors.toStdString();
    }
    // A failed run prints no statement.
    EXPECT_FALSE(r.lines.contains(QStringLiteral("# Cost statement")));
  }
}

TEST_F(StatementToolTest, ModelAloneMatchesHandWorkedFigures) {
  const ToolRun r = statement(model(f.models.continuousMiner));
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  ASSERT_GE(r.lines.size(), 2);
  EXPECT_EQ(r.lines[0],
            QStringLiteral("# Settings: Cash Cost, default prep plant cost \"3.49\", prep plant "
                           "calculator off, its costs not allowed"));
  EXPECT_EQ(r.lines[1], QStringLiteral("# Mine model %1 Continuous miner: the model alone")
                            .arg(f.models.continuousMiner));
  EXPECT_EQ(section(r.lines, QStringLiteral("# Cost statement")).size(), 37);
  EXPECT_EQ(section(r.lines, QStringLiteral("# Summary")).size(), 8);
  EXPECT_EQ(section(r.lines, QStringLiteral("# Section tons")).size(), 10);
  EXPECT_EQ(section(r.lines, QStringLiteral("# Capital by life")).size(), 7);
  EXPECT_EQ(section(r.lines, QStringLiteral("# Man-hours")).size(), 4);
  EXPECT_TRUE(section(r.lines, QStringLiteral("# Calculation errors")).isEmpty());
  EXPECT_EQ(rowOf(r, "# Run", QStringLiteral("Washed")).value(1), QStringLiteral("yes"));
  EXPECT_EQ(rowOf(r, "# Run", QStringLiteral("UseAreaValues")).value(1), QStringLiteral("no"));

  // Tons. B = 1,000 t x 250 days x 2 units x 2 shifts = 1,000,000 (a continuous miner ignores
  // the stripping ratio). Weights an acre: coal 54/12 x 1,800 = 8,100, parting 6/12 x 2,000 =
  // 1,000, dilution 2/12 x 2,000 = 333.33; coal = 8,100 / 9,433.33 x B.
  expectValue(r, "# Section tons", "Coal", 0, 8100 / (8100 + 1000 + 1000 / 3.0) * 1e6);
  expectValue(r, "# Section tons", "AnnualROMTons", 0, 1e6);
  expectValue(r, "# Section tons", "AnnualROMTons", 3, 0);  // one section: no combined mine

  // Payroll. Salaried: foreman 85,000 x 5 on shift = 425,000. Hourly, shift rates: rate / 8 x
  // (7.25 + 0.75 x 1.5) to the cent, + 0.30 on shift 2, + 0.40 on shift 3: operator 29.50 ->
  // 30.88, 31.18; mechanic 31.00 -> 32.45, 32.75, 32.85; laborer 24.00 -> 25.125 -> 25.12
  // (half to even), 25.42, 25.52. Crew, 8 h: shift 1 8 x (6 x 30.88 + 2 x 32.45) = 2,001.44,
  // shift 2 8 x (6 x 31.18 + 2 x 32.75) = 2,020.64, shift 3 8 x 32.85 = 262.80; overtime 10, 5
  // and 5 %: 4,599.196 a day. Support: 602.88, 610.08, 204.16 -> 1,518.12 a day.
  // (4,599.196 + 1,518.12) x 250 days = 1,529,329.
  expectLine(r, 1, "Payroll", 0, 1954329, 1.954329);
  expectLine(r, 7, "Utilities", 0, 480000, 0.48);               // 40,000 a month x 12
  expectLine(r, 10, "Reclamation Provision", 0, 250000, 0.25);  // 0.25 x 1,000,000
  expectLine(r, 14, "Depreciation", 0, 0, 0);                   // cash cost
  expectLine(r, 17, "Overhead", 0, 120000, 0.12);               // superintendent
  expectLine(r, 17, "Overhead", kMineColumn, 0, 0);

  // Capital: machine 3,500,000 x 2 units, 10 years; haulage 450,000 x 4, 7 years; belt
  // 2,000,000, real property.
  expectValue(r, "# Capital by life", "8-10", 0, 7000000);
  expectValue(r, "# Capital by life", "6-7", 0, 1800000);
  expectValue(r, "# Capital by life", "MineLife", 0, 2000000);
  expectValue(r, "# Capital by life", "11-20", 0, 0);

  // 6 salaried on shift x 8 h x 250 days x (1 + 10 % overtime).
  expectValue(r, "# Man-hours", "SalariedManHours", 0, 13200);

  // Yearly cost: straight-line depreciation = capital / life.
  const ToolRun yearly = statement(model(f.models.continuousMiner)
                                   << QStringLiteral("--cost-type") << QStringLiteral("yearly"));
  ASSERT_EQ(yearly.exitCode, 0) << yearly.errors.toStdString();
  const double depreciation = 7000000 / 10.0 + 1800000 / 7.0 + 2000000 / 20.0;
  expectLine(yearly, 14, "Depreciation", 0, depreciation, depreciation / 1e6);
  expectLine(yearly, 7, "Utilities", 0, 480000, 0.48);
}

TEST_F(StatementToolTest, SeveralSectionsFillTheCombinedMine) {
  // Longwall 3,500 t x 250 x 1 x 2 = 1,750,000; development 700 x 250 x 2 x 2 = 700,000.
  const ToolRun r = statement(model(f.models.longwall));
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  expectValue(r, "# Section tons", "AnnualROMTons", 0, 1750000);
  expectValue(r, "# Section tons", "AnnualROMTons", 1, 700000);
  expectValue(r, "# Section tons", "AnnualROMTons", 3, 2450000);
  expectLine(r, 10, "Reclamation Provision", 1, 175000, 0.25);
  expectLine(r, 10, "Reclamation Provision", kMineColumn, 612500, 0.25);

  // A run with errors prints them, and no statement.
  f.tdb.db.connection().execute(QStringLiteral("UPDATE MineData SET TaxID = 999"));
  const ToolRun failed = statement(model(f.models.longwall));
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_FALSE(failed.lines.contains(QStringLiteral("# Cost statement")));
  EXPECT_EQ(section(failed.lines, QStringLiteral("# Calculation errors")).value(0),
            QStringLiteral("Longwall: Can NOT find the tax table you wanted to use. Using the "
                           "default tax table NONE"));
}

TEST_F(StatementToolTest, TextsOfTheDataStayOneFieldOfOneLine) {
  // A model name with a tab and a backslash, and a run whose error holds the program's line
  // break: no coal is left after washing.
  const int cm = f.models.continuousMiner;
  SqlConnection& conn = f.tdb.db.connection();
  conn.execute(QStringLiteral("UPDATE MineModel SET ModelName = ? WHERE MMID = ?"),
               {QStringLiteral("CM\\2\tnorth"), cm});
  conn.execute(QStringLiteral("UPDATE MineData SET CoalRecoverWash = 0, PartingRecoverWash = 0 "
                              "WHERE MineDataMMID IN (SELECT MineDataMMID FROM MineDataMM WHERE "
                              "MMID = ?)"),
               {cm});
  const ToolRun r = statement(model(cm));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.lines.value(1),
            QStringLiteral("# Mine model %1 CM\\\\2\\tnorth: the model alone").arg(cm));
  QString mm34 = QString::fromLatin1(kMM34);
  ASSERT_TRUE(mm34.contains(QLatin1Char('\r')));
  mm34.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  EXPECT_EQ(section(r.lines, QStringLiteral("# Calculation errors")),
            QStringList{QStringLiteral("CM\\\\2\\tnorth: ") + mm34});
}

TEST_F(StatementToolTest, AreaRunUsesTheRoundedThicknessAndLeavesTheDatabaseAsItWas) {
  // 1,000 acres holding 48.0036 in of coal at 1,800 t an acre-foot and 6 in of parting at 2,000.
  test::CalculatorArea a;
  a.name = QStringLiteral("Thin");
  a.acres = 1000;
  a.tons = 1000 * 1800 * 48.0036 / 12;
  a.partings = 1000 * 2000 * 0.5;
  a.mmid = f.models.continuousMiner;
  const int area = f.addArea(a);

  const ToolRun r = statement({f.tdb.folder, QStringLiteral("--area"), QString::number(area)});
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  EXPECT_EQ(r.lines.value(1), QStringLiteral("# Area %1 Thin of seam %2 Taggart: mine model %3 "
                                             "Continuous miner")
                                  .arg(area)
                                  .arg(f.seam)
                                  .arg(f.models.continuousMiner));
  expectValue(r, "# Run", "AveThickCoal", 0, 48);  // rounded to two places
  expectValue(r, "# Run", "AveThickParting", 0, 6);
  EXPECT_EQ(rowOf(r, "# Run", QStringLiteral("UseAreaValues")).value(1), QStringLiteral("yes"));

  // Weights an acre: coal 48/12 x 1,800 = 7,200, parting 1,000, the model's dilution 333.33:
  // coal = 7,200 / 8,533.33 x 1,000,000 = 843,750; the rest, 156,250, is parting and dilution.
  // Washed: 85 % of the coal + 10 % of the rest = 732,812.5.
  expectValue(r, "# Section tons", "Coal", 0, 843750);
  expectValue(r, "# Section tons", "AnnualWashedTons", 0, 732812.5);
  // Washed coal bears the exploration cost per washed ton: 1,500,000 / 1,000,000 / 10 = 0.15.
  expectLine(r, 15, "Aquisiton/Depletion", 0, 0.15 * 732812.5, 0.15);

  // The run's writes are rolled back: the area, the model's first section and its indexed
  // costs are as stored before.
  EXPECT_TRUE(f.areaValue(area, "AveThickCoalInches").isNull());
  EXPECT_TRUE(f.areaValue(area, "MineTypeID").isNull());
  EXPECT_EQ(f.rows(QStringLiteral("SELECT COUNT(*) FROM MineData WHERE AveInSeamC = 54")), 3);
  EXPECT_EQ(f.rows(QStringLiteral("SELECT COUNT(*) FROM MineData WHERE CISGenUtilMonth IS NOT "
                                  "NULL")),
            0);
}

}  // namespace
}  // namespace quarnel
