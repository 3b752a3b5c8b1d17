// Values every area of the two installed sample databases through "Calculate All Areas", as a
// user would right after installing: no area may fail, and the threshold prices must be those
// of real coal (tens of dollars a ton). Prints the distribution per seam and per mine model.
//
// And what the run stores, compared with files committed beside these tests: every table the
// run changes, row by row, numbers at full precision; every other table must be as the sample
// had it. A change to the engines or the dataset layer that moves one stored number fails here.
// To write the expected files anew (only for a change meant to move numbers, said so in its
// commit): QUARNEL_WRITE_GOLDEN=1 test_engine --gtest_filter='*StoresExactlyTheExpectedValues*'
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SampleDatabases.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFReportLog.h"
#include "engine/GeneralLog.h"
#include "engine/GeneratedSamples.h"
#include "engine/MineModelCalculation.h"
#include "engine/MineModelFixture.h"
#include "engine/SameMineModelResults.h"
#include "engine/ThresholdSearches.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"

namespace quarnel {
namespace {

// Threshold prices a sample's areas should fall in: the coal of both basins sells for tens of
// dollars a ton.
constexpr double kLowPrice = 15;
constexpr double kHighPrice = 150;

struct AreaResult {
  QString seam, area, model;
  bool calculated = false, lmuOk = false, fractional = false;
  double price = 0;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printDistribution(const QString& sample, const std::vector<AreaResult>& results) {
  std::map<QString, std::vector<double>> bySeam, byModel;
  for (const AreaResult& r : results) {
    bySeam[r.seam].push_back(r.price);
    byModel[r.model].push_back(r.price);
  }
  auto print = [](const char* title, const std::map<QString, std::vector<double>>& groups) {
    std::printf("  %-34s %5s %8s %8s %8s\n", title, "areas", "min", "median", "max");
    for (const auto& [name, prices] : groups)
      std::printf("  %-34s %5zu %8.2f %8.2f %8.2f\n", qPrintable(name), prices.size(),
                  *std::min_element(prices.begin(), prices.end()), median(prices),
                  *std::max_element(prices.begin(), prices.end()));
  };
  std::printf("Threshold prices of %s, $ a ton\n", qPrintable(sample));
  print("seam", bySeam);
  print("mine model", byModel);
  const double edges[] = {0, 15, 30, 45, 60, 75, 90, 120, 150, 1e9};
  std::printf("  distribution:");
  for (size_t i = 0; i + 1 < std::size(edges); ++i) {
    const auto n = std::count_if(results.begin(), results.end(), [&](const AreaResult& r) {
      return r.price >= edges[i] && r.price < edges[i + 1];
    });
    if (i + 2 < std::size(edges))
      std::printf(" [%g,%g) %td;", edges[i], edges[i + 1], n);
    else
      std::printf(" >=%g %td\n", edges[i], n);
  }
  const auto fractional = std::count_if(results.begin(), results.end(),
                                        [](const AreaResult& r) { return r.fractional; });
  std::printf("  %zu areas, %td valued with a fractional unit\n", results.size(), fractional);
}

QString goldenFile(const QString& sample) {
  return QStringLiteral(QUARNEL_GOLDEN_DIR "/") + sample + QStringLiteral(".valued.txt");
}

QString valueText(const SqlStatement& st, int col) {
  const QVariant v = st.column(col);
  switch (st.columnStorageType(col)) {
    case SQLITE_NULL: return QStringLiteral("null");
    case SQLITE_INTEGER: return QString::number(v.toLongLong());
    case SQLITE_FLOAT: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", v.toDouble());
      return QString::fromLatin1(buffer);
    }
    case SQLITE_BLOB:
      return QStringLiteral("x'") + QString::fromLatin1(v.toByteArray().toHex()) + '\'';
    default: {
      QString s = v.toString();
      s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
      s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
      s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
      s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
      return QLatin1Char('"') + s + QLatin1Char('"');
    }
  }
}

// Every table of the database by name: a heading of its columns, then one line per row in
// rowid order, values tab-separated.
std::map<QString, QString> tableTexts(const QString& folder) {
  SqlConnection conn(folder + QLatin1Char('/') + DatabaseFolder::kFileName,
                     SqlConnection::Mode::ReadOnly);
  QStringList names;
  {
    SqlStatement st(conn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (st.step()) names << st.column(0).toString();
  }
  std::map<QString, QString> out;
  for (const QString& name : names) {
    SqlStatement st(conn,
                    QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(quoteIdent(name)));
    QString text = QStringLiteral("table ") + name;
    for (int c = 1; c < st.columnCount(); ++c) text += QLatin1Char('\t') + st.columnName(c);
    text += QLatin1Char('\n');
    while (st.step()) {
      for (int c = 0; c < st.columnCount(); ++c)
        text += (c ? QStringLiteral("\t") : QString()) + valueText(st, c);
      text += QLatin1Char('\n');
    }
    out[name] = text;
  }
  return out;
}

// A sample's copy opened as the program opens a database, with the calculator's run logic.
struct SampleRun {
  SampleRun(const QString& folder, const QString& logs) {
    db.setFolder(folder);
    openDatabaseTables(db, mineData, projectData);
    log = std::make_unique<TDCFReportLog>(projectData.AreaSmall1T);
    generalLog = std::make_unique<TGeneralLog>(logs);
    QDir().mkpath(logs);
    run = std::make_unique<TDCFCalculatorRun>(mineData, projectData, *log, *generalLog);
  }
  Database db{QStringLiteral("nxQuarnelData")};
  TQuarnelDataForm mineData{db};
  TProjectDataForm projectData{db, mineData};
  ScriptedPrompt boxes;  // a batch run shows no box
  std::unique_ptr<TDCFReportLog> log;
  std::unique_ptr<TGeneralLog> generalLog;
  std::unique_ptr<TDCFCalculatorRun> run;
};

// searches: when given, catches what each threshold search of the run searched over.
void valueEverySeam(const QString& folder, const QString& logs,
                    std::vector<test::CaughtSearch>* searches = nullptr) {
  SampleRun sample(folder, logs);
  Attachment catching;
  if (searches) catching = test::catchSearches(sample.projectData.DCFCal1T, *sample.run, *searches);
  Table& projects = sample.projectData.ProjectT;
  Table& seams = sample.projectData.SeamT;
  for (projects.first(); !projects.eof(); projects.next())
    for (seams.first(); !seams.eof(); seams.next()) sample.run->CalculateAllAreas();
  closeDatabaseTables(sample.db, sample.mineData, sample.projectData);
}

class SampleValuationTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    appState().firstActivationDone = true;  // crew and equipment costs are computed
  }
  test::GlobalsScope globals;
};

TEST_P(SampleValuationTest, EveryAreaGetsABelievableThresholdPrice) {
  const QString name = QString::fromLatin1(GetParam());
  QTemporaryDir tmp;
  const QString folder = test::copyOfGeneratedSample(name, tmp);
  ASSERT_FALSE(folder.isEmpty());

  SampleRun sample(folder, tmp.filePath(QStringLiteral("logs/")));
  TProjectDataForm& projectData = sample.projectData;
  TDCFReportLog& log = *sample.log;
  TDCFCalculatorRun& run = *sample.run;
  const ScriptedPrompt& boxes = sample.boxes;

  ASSERT_EQ(projectData.ProjectT.recordCount(), 1);
  std::vector<AreaResult> results;
  QStringList problems;
  Table& seam = projectData.SeamT;
  Table& area = projectData.AreaT;
  for (seam.first(); !seam.eof(); seam.next()) {
    const QString seamName = seam[QStringLiteral("SeamName")].asString().trimmed();
    run.CalculateAllAreas();
    for (const TDCFReportLogLine& l : log.lines()) {
      static const QStringList frame = {QStringLiteral("Report Begin"),
                                        QStringLiteral("Report Finished")};
      if (frame.contains(l.Message) || l.Message.startsWith(QLatin1String("   Project: ")) ||
          l.Message.startsWith(QLatin1String("   Seam: ")))
        continue;
      problems << QStringLiteral("%1 / %2: %3").arg(seamName, l.AreaName.trimmed(), l.Message);
    }
    for (area.first(); !area.eof(); area.next()) {
      AreaResult r;
      r.seam = seamName;
      r.area = area[QStringLiteral("AreaName")].asString().trimmed();
      r.model = area[QStringLiteral("ModelName")].asString().trimmed();
      r.calculated = area[QStringLiteral("Calculated")].asBoolean();
      r.lmuOk = area[QStringLiteral("LMUOk")].asBoolean();
      r.fractional = area[QStringLiteral("UseFractionalLMU")].asBoolean();
      r.price = area[QStringLiteral("ThresholdPrice")].asFloat();
      if (!r.calculated || !r.lmuOk || r.price <= 0)
        problems << QStringLiteral("%1 / %2: calculated %3, LMUOk %4, threshold price %5")
                        .arg(seamName, r.area)
                        .arg(r.calculated)
                        .arg(r.lmuOk)
                        .arg(r.price);
      results.push_back(r);
    }
  }
  for (const QString& line : calcErrors().lines()) problems << line;
  for (const QString& box : boxes.shown()) problems << QStringLiteral("box: ") + box;

  printDistribution(name, results);
  EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.join(QLatin1Char('\n')));
  ASSERT_FALSE(results.empty());
  const auto believable = std::count_if(results.begin(), results.end(), [](const AreaResult& r) {
    return r.price >= kLowPrice && r.price <= kHighPrice;
  });
  EXPECT_GE(believable * 10, static_cast<std::ptrdiff_t>(results.size()) * 9)
      << believable << " of " << results.size() << " areas priced within $" << kLowPrice << " to $"
      << kHighPrice;
}

// Every threshold search of the run, replayed: the engine's search ends as the stepwise one,
// outcome, price and kept table, from fewer tables.
TEST_P(SampleValuationTest, EverySearchEndsAsTheStepwiseSearch) {
  QTemporaryDir tmp;
  const QString folder = test::copyOfGeneratedSample(QString::fromLatin1(GetParam()), tmp);
  ASSERT_FALSE(folder.isEmpty());
  std::vector<test::CaughtSearch> searches;
  valueEverySeam(folder, tmp.filePath(QStringLiteral("logs/")), &searches);
  ASSERT_GE(searches.size(), 50u);
  long tables = 0, stepwiseTables = 0;
  for (size_t i = 0; i < searches.size(); ++i) {
    const test::ReplayedSearch fast = test::replaySearch(searches[i]);
    const test::ReplayedSearch stepwise = test::replayStepwiseSearch(searches[i]);
    EXPECT_TRUE(test::sameSearchResult(fast.search, stepwise.search))
        << "search " << i << ": " << fast.search.price << " for " << stepwise.search.price;
    tables += fast.tables;
    stepwiseTables += stepwise.tables;
  }
  std::printf("%zu searches: %ld tables, stepwise %ld\n", searches.size(), tables, stepwiseTables);
  EXPECT_LT(tables * 2, stepwiseTables);
}

TEST_P(SampleValuationTest, StoresExactlyTheExpectedValues) {
  const QString sample = QString::fromLatin1(GetParam());
  QTemporaryDir tmp;
  const QString folder = test::copyOfGeneratedSample(sample, tmp);
  ASSERT_FALSE(folder.isEmpty());
  const std::map<QString, QString> before = tableTexts(folder);
  valueEverySeam(folder, tmp.filePath(QStringLiteral("logs/")));
  const std::map<QString, QString> after = tableTexts(folder);

  // The tables the run changed, in name order.
  QString valued;
  for (const auto& [name, text] : after) {
    const auto was = before.find(name);
    if (was == before.end() || was->second != text) valued += text;
  }
  ASSERT_FALSE(valued.isEmpty()) << "the run stored nothing";
  if (qEnvironmentVariableIsSet("QUARNEL_WRITE_GOLDEN")) {
    QFile file(goldenFile(sample));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(valued.toUtf8());
    return;
  }
  QFile file(goldenFile(sample));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
  const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  const QStringList actual = valued.split(QLatin1Char('\n'));
  // The first line that differs names its table (the last heading before it) and row.
  QString table;
  for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    const QString e = i < expected.size() ? expected[i] : QStringLiteral("<end>");
    const QString a = i < actual.size() ? actual[i] : QStringLiteral("<end>");
    if (e.startsWith(QLatin1String("table "))) table = e.section(QLatin1Char('\t'), 0, 0);
    ASSERT_EQ(a, e) << "line " << i + 1 << " of " << qPrintable(file.fileName()) << ", "
                    << qPrintable(table);
  }
}

// The sample's one summary format: price ranges, one after the other, holding the threshold
// price of every area valued as a new user values it, so that the recoverable-tons summaries
// and the chart have tons to show at the first use.
TEST_P(SampleValuationTest, TheSummaryFormatHoldsEveryThresholdPrice) {
  QTemporaryDir tmp;
  const QString folder = test::copyOfGeneratedSample(QString::fromLatin1(GetParam()), tmp);
  ASSERT_FALSE(folder.isEmpty());
  valueEverySeam(folder, tmp.filePath(QStringLiteral("logs/")));
  Database db(QStringLiteral("valued"));
  db.setFolder(folder);
  db.open();
  SqlConnection& c = db.connection();
  ASSERT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM Summary")).toInt(), 1);
  EXPECT_FALSE(c.scalar(QStringLiteral("SELECT SummaryName FROM Summary")).toString().isEmpty());
  std::vector<std::pair<double, double>> ranges;
  SqlStatement r(c, QStringLiteral("SELECT FirstValue, SecondValue FROM SummaryRanges "
                                   "ORDER BY FirstValue"));
  while (r.step()) ranges.emplace_back(r.column(0).toDouble(), r.column(1).toDouble());
  ASSERT_GE(ranges.size(), 10u);
  for (size_t i = 1; i < ranges.size(); ++i)
    EXPECT_EQ(ranges[i].first, ranges[i - 1].second) << "range " << i;
  SqlStatement a(c, QStringLiteral("SELECT AreaName, ThresholdPrice FROM Area WHERE Calculated"));
  int priced = 0;
  while (a.step()) {
    const double price = a.column(1).toDouble();
    EXPECT_TRUE(price >= ranges.front().first && price < ranges.back().second)
        << a.column(0).toString().toStdString() << " at " << price;
    ++priced;
  }
  EXPECT_GT(priced, 50);
}

// --- the area's values kept in memory by a batch run ---------------------------------------

// Models beside the sample's: one without sections, one whose section has no assumptions, one
// that fails (no equipment), and a longwall whose second section has no assumptions (and no
// equipment either). Added in the same order to every copy, so their keys agree.
std::vector<int> addUnusualModels(const QString& folder) {
  Database db(QStringLiteral("unusual"));
  db.setFolder(folder);
  db.open();
  test::MineModelBuilder build(db);
  SqlConnection& c = db.connection();
  QStringList columns;
  {
    SqlStatement st(c, QStringLiteral("PRAGMA table_info(MineData)"));
    while (st.step())
      if (const QString name = st.column(1).toString();
          name != QLatin1String("MineDataID") && name != QLatin1String("MineDataMMID"))
        columns << name;
  }
  const auto bareSection = [&](int model, int type) {
    return test::insertRow(db, QStringLiteral("MineDataMM"),
                           {{"MMID", model}, {"MineTypeID", type}, {"RegionID", 1}});
  };
  // A sample model's first assumptions, given to a new section.
  const auto copyAssumptions = [&](int fromModel, int toSection) {
    c.execute(QStringLiteral("INSERT INTO MineData (MineDataMMID, %1) SELECT ?, %1 FROM MineData "
                             "WHERE MineDataMMID = (SELECT min(MineDataMMID) FROM MineDataMM "
                             "WHERE MMID = ?) ORDER BY rowid LIMIT 1")
                  .arg(columns.join(QStringLiteral(", "))),
              {toSection, fromModel});
  };
  std::vector<int> models;
  models.push_back(build.model(QStringLiteral("No sections")));
  models.push_back(build.model(QStringLiteral("No assumptions")));
  bareSection(models.back(), 5);
  models.push_back(build.model(QStringLiteral("No equipment")));
  copyAssumptions(5, bareSection(models.back(), 5));
  models.push_back(build.model(QStringLiteral("Longwall, second section bare")));
  copyAssumptions(7, bareSection(models.back(), 6));
  bareSection(models.back(), 8);
  db.close();
  return models;
}

// The first assumptions row of a model's first section: thicknesses and densities.
std::array<double, 4> ownAreaValues(Database& db, int model) {
  SqlStatement st(db.connection(),
                  QStringLiteral("SELECT AveInSeamC, AveInSeamP, CoalDensity, PartDensity FROM "
                                 "MineData WHERE MineDataMMID = (SELECT min(MineDataMMID) FROM "
                                 "MineDataMM WHERE MMID = ?) ORDER BY rowid LIMIT 1"));
  st.bind(1, model);
  std::array<double, 4> v{};
  if (st.step())
    for (int i = 0; i < 4; ++i) v[static_cast<size_t>(i)] = st.column(i).toDouble();
  return v;
}

struct AreaValues {
  int model = 0;
  std::array<double, 4> values{};  // coal and parting inches, coal and parting densities
  int tax = 1;
  QString change = {};  // a statement run on the database before the area
};

// Each model of the sample and the unusual ones in turn, twice in a row, with its own values and
// others; a missing tax table; the densities changed half-way.
std::vector<AreaValues> areasOfEveryModel(Database& db, const std::vector<int>& unusual) {
  std::vector<int> models;
  {
    SqlStatement st(db.connection(), QStringLiteral("SELECT MMID FROM MineModel ORDER BY MMID"));
    while (st.step()) models.push_back(st.column(0).toInt());
  }
  EXPECT_EQ(models.size(), 11 + unusual.size());
  std::vector<AreaValues> areas;
  for (int round = 0; round < 3; ++round) {
    const double coalDensity = round < 2 ? 1800 : 1825.5, partingDensity = round < 2 ? 2400 : 2390;
    for (size_t k = 0; k < models.size(); ++k) {
      const int m = models[k];
      const double coal =
          30 + static_cast<double>((k * 7 + static_cast<size_t>(round)) % 11) * 4.75;
      areas.push_back({m, {coal, round * 1.5, coalDensity, partingDensity}});
      areas.push_back({m, {coal + 6.25, 3.0, coalDensity, partingDensity}, round == 1 ? 99999 : 1});
      if (round == 0) areas.push_back({m, ownAreaValues(db, m)});
    }
  }
  return areas;
}

// The mine-model runs of a batch (the area's values in memory, the models' reads kept) give what
// runs writing the area's values into the first section give: the same results and errors
// after every area, the cursors on the same rows, and every stored table the same at the end.
// As a batch run (asRun), an engine's cursors go back to its first section when the next one
// moves them or when the run ends: they are compared then.
void expectSameBothWays(
    const QString& sample, bool asRun,
    const std::function<std::vector<AreaValues>(Database&, const std::vector<int>&)>& areasOf) {
  QTemporaryDir tmp;
  const QString written = test::copyOfGeneratedSample(sample, tmp);
  ASSERT_FALSE(written.isEmpty());
  const QString inMemory = tmp.filePath(QStringLiteral("memory"));
  ASSERT_TRUE(copyDatabaseFolder(written, inMemory).ok);
  const std::vector<int> unusual = addUnusualModels(written);
  ASSERT_EQ(addUnusualModels(inMemory), unusual);

  std::vector<AreaValues> areas;
  {
    SampleRun reference(written, tmp.filePath(QStringLiteral("logs/")));
    SampleRun batch(inMemory, tmp.filePath(QStringLiteral("logs2/")));
    areas = areasOf(reference.db, unusual);
    TModelReads batchReads;
    if (asRun) batchReads.startRun();
    const auto at = [](TQuarnelDataForm& m) {
      const auto key = [](const Dataset& d, const char* field) {
        return d.isEmpty() ? -1 : integer(d, field);
      };
      return std::array<int, 5>{key(m.MMT, "MMID"), key(m.MineDataMMT, "MineDataMMID"),
                                m.MineDataMMT.bof(), m.MineDataMMT.eof(),
                                key(m.MineDataTT, "MineDataID")};
    };
    int failed = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
      const AreaValues& a = areas[i];
      SCOPED_TRACE(QStringLiteral("area %1, model %2").arg(i).arg(a.model).toStdString());
      const auto [coal, parting, coalDensity, partingDensity] = a.values;
      if (!a.change.isEmpty()) {
        for (SampleRun* r : {&reference, &batch}) {
          r->db.connection().execute(a.change);
          r->mineData.CalculatedCCIT.refresh();  // the cost indexes are read from it
        }
      }
      calcErrors().clear();
      ASSERT_TRUE(reference.mineData.FindMineModel(a.model));
      auto before = std::make_unique<TMineModelCalculation>(
          reference.mineData, 1, a.tax, coal, parting, coalDensity, partingDensity, true, true);
      before->Calculate();
      const QStringList referenceErrors = calcErrors().lines();
      calcErrors().clear();
      ASSERT_TRUE(batch.mineData.FindMineModel(a.model));
      auto now = std::make_unique<TMineModelCalculation>(batch.mineData, 1, a.tax, coal, parting,
                                                         coalDensity, partingDensity, true, true,
                                                         &batchReads);
      now->Calculate();
      test::expectSameResults(*before, *now);
      if (before->CalcError) ++failed;
      before.reset();
      now.reset();
      EXPECT_EQ(calcErrors().lines(), referenceErrors);
      if (!asRun) {
        EXPECT_EQ(at(batch.mineData), at(reference.mineData));
      }
    }
    if (asRun) {
      calcErrors().clear();
      batchReads.endRun();
      EXPECT_TRUE(calcErrors().lines().isEmpty());
      EXPECT_EQ(at(batch.mineData), at(reference.mineData));
    }
    if (areas.size() > 10) {
      EXPECT_GT(failed, 0) << "no run failed";
    }
    closeDatabaseTables(reference.db, reference.mineData, reference.projectData);
    closeDatabaseTables(batch.db, batch.mineData, batch.projectData);
  }
  const std::map<QString, QString> expected = tableTexts(written);
  const std::map<QString, QString> actual = tableTexts(inMemory);
  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [name, text] : expected) EXPECT_EQ(actual.at(name), text) << qPrintable(name);
}

TEST_P(SampleValuationTest, AreaValuesInMemoryGiveWhatWritingThemGives) {
  for (const bool asRun : {false, true}) {
    SCOPED_TRACE(asRun ? "as a batch run" : "engine by engine");
    expectSameBothWays(QString::fromLatin1(GetParam()), asRun, areasOfEveryModel);
  }
}

// A change between two areas of a longwall model to what its sections share or to what their
// cost-indexed columns come from is seen by the next area: its other section's density, its
// first section's mine-wide values, a base cost, a cost index.
TEST_P(SampleValuationTest, AChangeToTheModelBetweenAreasIsSeenInMemory) {
  expectSameBothWays(QString::fromLatin1(GetParam()), true, [](Database&, const std::vector<int>&) {
    const std::array<double, 4> area{52.5, 4.5, 1800, 2400};
    const QString ofSection = QStringLiteral(" WHERE MineDataMMID = %1");
    return std::vector<AreaValues>{
        {7, area},
        {7, area, 1, QStringLiteral("UPDATE MineData SET CoalDensity = 1700") + ofSection.arg(8)},
        {7, area},
        {7, area, 1,
         QStringLiteral("UPDATE MineData SET PropInsurance = PropInsurance + 5000, "
                        "CoalRecoverWash = 81.5") +
             ofSection.arg(7)},
        {7, area},
        {7, area, 1,
         QStringLiteral("UPDATE MineData SET OpSupplies = OpSupplies * 2") + ofSection.arg(8)},
        {7, area},
        {7, area, 1, QStringLiteral("UPDATE CalculatedCCI SET CalculatedPPI = CalculatedPPI + 7")},
        {7, area},
    };
  });
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleValuationTest, ::testing::Values("DodaruziRI", "RevivAR"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
}  // namespace quarnel
