// Values every area of the two installed sample databases through "Calculate All Areas", as a
// user would right after installing: no area may fail, and the threshold prices must be those
// of real coal (tens of dollars a ton). Prints the distribution per seam and per mine model.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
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
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Prompt.h"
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

  Database db(QStringLiteral("nxQuarnelData"));
  db.setFolder(folder);
  TQuarnelDataForm mineData(db);
  TProjectDataForm projectData(db, mineData);
  openDatabaseTables(db, mineData, projectData);
  TDCFReportLog log(projectData.AreaSmall1T);
  TGeneralLog generalLog(tmp.filePath(QStringLiteral("logs/")));
  QDir().mkpath(tmp.filePath(QStringLiteral("logs")));
  ScriptedPrompt boxes;  // a batch run shows no box
  TDCFCalculatorRun run(mineData, projectData, log, generalLog);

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

INSTANTIATE_TEST_SUITE_P(Samples, SampleValuationTest, ::testing::Values("DodaruziRI", "RevivAR"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
}  // namespace quarnel
