/*
 * Tests TProjectDataForm, the project-side datasets for projects, seams, areas, results,
 * groupings, summaries and import schemas. These sit on one temporary database next to a
 * TQuarnelDataForm that supplies the mine-side taxes, haul costs and mine models. Rows are
 * inserted straight through SQL, the datasets are then opened and driven the way a window would
 * drive them, and every effect is checked by counting rows in the database rather than trusting
 * the cursors. The groups cover the area reference check, project creation and status notices,
 * cascading deletes and their rollback, new areas, refused edits, summary ranges, calculated
 * fields, area tonnage and report pipeline names.
 */
#include "data/ProjectDataForm.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "data/AppState.h"
#include "data/QuarnelDataForm.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/CriticalMessages.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

// pd is built with a reference to mine, so its area checks and info strings look up taxes, haul
// costs and models through mine's datasets.
class ProjectDataFormTest : public ::testing::Test {
 protected:
  SqlConnection& sql() { return t.db.connection(); }
  // Returns the new row's key, which tests use to link child rows to it.
  qint64 insert(const QString& table, const QVariantMap& values) {
    return insertRow(sql(), table, values);
  }
  // The where clause is spliced into the SQL text and params are bound to its placeholders; the
  // default "1=1" counts the whole table.
  int count(const QString& table, const QString& where = QStringLiteral("1=1"),
            const QVariantList& params = {}) {
    return sql()
        .scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(quoteIdent(table), where),
                params)
        .toInt();
  }

  // A seam with areas, each with a result record and two years.
  qint64 seamWithAreas(qint64 project, const QStringList& areaNames, qint64 grouping = -1) {
    // Each area gets one DCFCal1 row and two DCFYears rows keyed by SeamID and by ResID equal to
    // the area key, so a seam with n areas adds 1 + 4n rows; grouping -1 is stored when none is
    // given.
    const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", project}, {"SeamName", "S"}});
    for (const QString& name : areaNames) {
      const qint64 area = insert(QStringLiteral("Area"), {{"SeamID", seam},
                                                          {"ProjectID", project},
                                                          {"AreaName", name},
                                                          {"GroupingsID", grouping}});
      insert(QStringLiteral("DCFCal1"), {{"SeamID", seam}, {"ResID", area}});
      for (int year : {1, 2})
        insert(QStringLiteral("DCFYears"), {{"SeamID", seam}, {"ResID", area}, {"Year", year}});
    }
    return seam;
  }

  test::TempProjectDatabase t;
  TQuarnelDataForm mine{t.db};
  TProjectDataForm pd{t.db, mine};
};

// --- the area reference check ----------------------------------------------------------------

TEST_F(ProjectDataFormTest, CheckAreaReferencesNamesWhatIsMissing) {
  const qint64 tax = insert(QStringLiteral("Taxes"), {{"TaxName", "Tax A"}});
  const qint64 haul = insert(QStringLiteral("HaulCost"), {{"HaulName", "Haul A"}});
  const qint64 model = insert(QStringLiteral("MineModel"), {{"ModelName", "Model A"}});
  // A key that no Taxes, HaulCost or MineModel row carries.
  constexpr int kMissing = 999;
  // The expected code is a bit set: 1 for a missing tax, 2 for a missing haul cost and 4 for a
  // missing model; tax and model missing give 1 + 4 = 5.
  struct Case {
    bool tax, haul, model;
    int code;
  };
  const Case cases[] = {{true, true, true, 0},   {false, true, true, 1},  {true, false, true, 2},
                        {true, true, false, 3},  {false, false, true, 4}, {false, true, false, 5},
                        {true, false, false, 6}, {false, false, false, 7}};
  for (Table* ds : {&mine.TaxesT, &mine.HaulCostT, &mine.MMT}) ds->open();
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", project}});
  for (const Case& c : cases) {
    insert(QStringLiteral("Area"), {{"SeamID", seam},
                                    {"AreaName", QStringLiteral("code %1").arg(c.code)},
                                    {"TaxID", c.tax ? tax : kMissing},
                                    {"HaulID", c.haul ? haul : kMissing},
                                    {"MMID", c.model ? model : kMissing}});
  }
  // AreaLUT is opened only after all eight areas exist, so it lists every one.
  pd.AreaLUT.open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(
        pd.AreaLUT.locate(QStringLiteral("AreaName"), {QStringLiteral("code %1").arg(c.code)}));
    // Start every lookup from the "None" rows, so that a row found is the area's.
    mine.TaxesT.first();
    mine.HaulCostT.first();
    EXPECT_EQ(pd.CheckAreaReferences(pd.AreaLUT), c.code);
    // A missing tax leaves TaxesT on its first row, key 1, while a found tax moves the cursor onto
    // that row; HaulCostT is checked the same way.
    EXPECT_EQ(mine.TaxesT[QStringLiteral("TaxID")].asLargeInt(), c.tax ? tax : 1);
    EXPECT_EQ(mine.HaulCostT[QStringLiteral("HaulID")].asLargeInt(), c.haul ? haul : 1);
    // MMT's position is checked only when the model exists, because the test gives it no starting
    // row.
    if (c.model) {
      EXPECT_EQ(mine.MMT[QStringLiteral("MMID")].asLargeInt(), model);
    }
  }
}

TEST_F(ProjectDataFormTest, CheckAreaReferencesCountsARowHiddenByAFilterAsMissing) {
  const qint64 haul =
      insert(QStringLiteral("HaulCost"), {{"HaulName", "Far away"}, {"RegionID", 2}});
  const qint64 model = insert(QStringLiteral("MineModel"), {{"ModelName", "M"}});
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", 1}});
  insert(QStringLiteral("Area"),
         {{"SeamID", seam}, {"TaxID", 1}, {"HaulID", haul}, {"MMID", model}});
  for (Table* ds : {&mine.TaxesT, &mine.HaulCostT, &mine.MMT}) ds->open();
  pd.AreaLUT.open();
  EXPECT_EQ(pd.CheckAreaReferences(pd.AreaLUT), 0);
  // Filtering to region 1 hides the region-2 haul cost, so the same area now reports code 2, a
  // missing haul cost.
  mine.HaulCostT.setFilter(QStringLiteral("RegionID = 1"));
  mine.HaulCostT.setFiltered(true);
  EXPECT_EQ(pd.CheckAreaReferences(pd.AreaLUT), 2);
}

TEST_F(ProjectDataFormTest, CheckAreaReferencesNeverFailsOnClosedMineData) {
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", 1}});
  insert(QStringLiteral("Area"), {{"SeamID", seam}, {"TaxID", 1}, {"HaulID", 1}, {"MMID", 1}});
  pd.AreaLUT.open();
  // With TaxesT, HaulCostT and MMT never opened, all three references count as missing: 1 + 2 + 4
  // = 7, and no exception is raised.
  EXPECT_EQ(pd.CheckAreaReferences(pd.AreaLUT), 7);
}

// Checks inside a scope give the codes the checks one by one give, move none of the three lists
// while the scope lives, and leave each where the checks one by one leave it (moved once, or not
// at all when it never had to move).
TEST_F(ProjectDataFormTest, AreaChecksInAScopeLeaveTheListsWhereChecksOneByOneLeaveThem) {
  const qint64 tax1 = insert(QStringLiteral("Taxes"), {{"TaxName", "T1"}});
  const qint64 tax2 = insert(QStringLiteral("Taxes"), {{"TaxName", "T2"}});
  const qint64 haul = insert(QStringLiteral("HaulCost"), {{"HaulName", "H1"}});
  const qint64 m1 = insert(QStringLiteral("MineModel"), {{"ModelName", "M1"}});
  const qint64 m2 = insert(QStringLiteral("MineModel"), {{"ModelName", "M2"}});
  constexpr int kMissing = 999;
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", 1}});
  struct Case {
    const char* what;
    std::vector<std::array<qint64, 3>> areas;  // MMID, HaulID, TaxID
  };
  // HaulID 1 is the row that start() leaves HaulCostT on, so in the third case no list needs to
  // move.
  const Case cases[] = {
      {"moves back and forth", {{m2, haul, tax2}, {m1, kMissing, tax1}, {m2, haul, tax2}}},
      {"the last found decides", {{m1, haul, tax1}, {kMissing, kMissing, kMissing}}},
      {"stays on the rows it starts on", {{m1, 1, tax1}, {m1, 1, tax1}}},
      {"nothing found", {{kMissing, kMissing, kMissing}}},
  };
  for (Table* ds : {&mine.TaxesT, &mine.HaulCostT, &mine.MMT}) ds->open();
  // A single counter collects afterScroll notifications from all three lists.
  int scrolls = 0;
  std::vector<Attachment> watch;
  for (Table* ds : {&mine.TaxesT, &mine.HaulCostT, &mine.MMT})
    watch.push_back(ds->afterScroll.attach([&scrolls](Dataset&) { ++scrolls; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces all areas and reopens AreaLUT, so the cursor lists exactly this case's
    // rows.
    sql().exec(QStringLiteral("DELETE FROM Area"));
    for (const auto& [mmid, haulId, taxId] : c.areas)
      insert(QStringLiteral("Area"),
             {{"SeamID", seam}, {"MMID", mmid}, {"HaulID", haulId}, {"TaxID", taxId}});
    pd.AreaLUT.close();
    pd.AreaLUT.open();
    // Both passes start from the same rows with the counter at zero, so their scroll counts and
    // final positions can be compared.
    const auto start = [&] {
      mine.MMT.first();
      mine.HaulCostT.first();
      mine.TaxesT.locate(QStringLiteral("TaxID"), {tax1});
      scrolls = 0;
    };
    // The record numbers of the three lists, which are the positions compared between the passes.
    const auto where = [&] {
      return std::vector<int>{mine.MMT.recNo(), mine.HaulCostT.recNo(), mine.TaxesT.recNo()};
    };
    start();
    std::vector<int> codes;
    // The first pass checks each area on its own, and the lists move as each check needs.
    pd.AreaLUT.forEachRow([&] { codes.push_back(pd.CheckAreaReferences(pd.AreaLUT)); });
    const std::vector<int> oneByOne = where();
    // Records whether the one-by-one pass moved any list at all.
    const bool moved = scrolls > 0;

    start();
    std::vector<int> scoped;
    {
      // Inside the scope the checks must cause no scroll; finish() then moves the lists, at most
      // three scrolls in total, and only when the one-by-one pass moved something.
      AreaReferenceScope scope(pd);
      pd.AreaLUT.forEachRow([&] { scoped.push_back(pd.CheckAreaReferences(pd.AreaLUT)); });
      EXPECT_EQ(scrolls, 0);
      scope.finish();
      EXPECT_EQ(scrolls > 0, moved);
      EXPECT_LE(scrolls, 3);
    }
    EXPECT_EQ(scoped, codes);
    EXPECT_EQ(where(), oneByOne);
  }
}

// --- projects and their mining methods ---------------------------------------------------------

// The report templates' price of an area's yearly flows, named by what it is, and the method
// the area was valued by, on both datasets they read areas through: a threshold-price run
// stores its price and the seam's hurdle rate and 0 as the rate and the market price; a
// rate-of-return run stores 0 as the threshold price and the hurdle rate.
TEST_F(ProjectDataFormTest, TheFlowPriceIsTheThresholdOrTheMarketPriceOfTheRun) {
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  seamWithAreas(project, {"threshold", "market", "no unit", "failed threshold", "zero rate"});
  // Each case sets one area's four stored results and gives the price, caption, heading and method
  // flags both datasets must show. A non-zero threshold, even -9999, marks a threshold run;
  // otherwise a non-zero market price marks a rate-of-return run whatever the IRR; with both zero
  // neither flag is set and the market caption is shown.
  const struct {
    const char* area;
    double irr, threshold, hurdle, market;
    double price;
    const char* caption;
    const char* heading;
    bool byRate, byThreshold;
  } cases[] = {
      {"threshold", 0, 31.25, 12, 0, 31.25, "Sold at threshold price ($/ton):", "Threshold $",
       false, true},
      {"market", 14.5, 0, 0, 45.5, 45.5, "Sold at market price ($/ton):", "Market $", true, false},
      // A threshold-price run on an area without a whole unit stores no price at all.
      {"no unit", 0, 0, 0, 0, 0, "Sold at market price ($/ton):", "Market $", false, false},
      {"failed threshold", 0, -9999, 0, 0, -9999, "Sold at threshold price ($/ton):", "Threshold $",
       false, true},
      // A return of exactly 0% is a result.
      {"zero rate", 0, 0, 0, 38, 38, "Sold at market price ($/ton):", "Market $", true, false},
  };
  // The results are written straight into Area by area name, so both datasets read the same stored
  // values.
  for (const auto& c : cases)
    sql().execute(QStringLiteral("UPDATE Area SET IRR = ?, ThresholdPrice = ?, HurdleRate = ?, "
                                 "MarketPrice = ? WHERE AreaName = ?"),
                  {c.irr, c.threshold, c.hurdle, c.market, QString::fromLatin1(c.area)});
  pd.DCF1T.open();
  pd.DCFCal1Q.open();
  // The same expectations are checked on DCF1T and on DCFCal1Q, with each case's row located by
  // AreaName.
  for (Dataset* ds : {static_cast<Dataset*>(&pd.DCF1T), static_cast<Dataset*>(&pd.DCFCal1Q)}) {
    ASSERT_EQ(ds->recordCount(), 5) << ds->name().toStdString();
    for (const auto& c : cases) {
      SCOPED_TRACE(ds->name().toStdString() + " " + c.area);
      ASSERT_TRUE(ds->locate(QStringLiteral("AreaName"), {QString::fromLatin1(c.area)}));
      EXPECT_EQ(num(*ds, QStringLiteral("FlowPrice")), c.price);
      EXPECT_EQ(text(*ds, QStringLiteral("FlowPriceCaption")), QString::fromLatin1(c.caption));
      EXPECT_EQ(text(*ds, QStringLiteral("FlowPriceHeading")), QString::fromLatin1(c.heading));
      EXPECT_EQ(flag(*ds, QStringLiteral("ByRateOfReturn")), c.byRate);
      EXPECT_EQ(flag(*ds, QStringLiteral("ByThresholdPrice")), c.byThreshold);
    }
  }
}

TEST_F(ProjectDataFormTest, NewProjectGetsOneMiningMethodPerTypeButEightOnce) {
  for (Table* ds : {&pd.ProjectT, &pd.MineMethodT}) ds->open();
  // The project is appended and posted through ProjectT, not SQL, because the post is what creates
  // its methods.
  pd.ProjectT.append();
  pd.ProjectT[QStringLiteral("ProjectName")].setAsString(QStringLiteral("North"));
  pd.ProjectT.post();
  const qint64 project = pd.ProjectT[QStringLiteral("ProjectID")].asLargeInt();

  // Stored in type order and shown by the detail at once.
  SqlStatement st(sql(), QStringLiteral("SELECT MineTypeID, MineMethodName FROM MineMethod "
                                        "WHERE ProjectID = ? ORDER BY MineMethodID"));
  st.bind(1, project);
  QList<int> types;
  QStringList names;
  while (st.step()) {
    types << st.column(0).toInt();
    names << st.column(1).toString();
  }
  // Types 1 to 12 except 8, eleven rows in key order.
  EXPECT_EQ(types, (QList<int>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}));
  EXPECT_EQ(names.first(), QStringLiteral("Contour Strip"));
  // Index 8 is the ninth row, which is type 10 in this list.
  EXPECT_EQ(names.at(8), QStringLiteral("TS & Dragline Sec. 2"));
  // The MineMethodT detail shows all eleven rows right after the post, with no refresh.
  EXPECT_EQ(pd.MineMethodT.recordCount(), 11);

  // Posting the project again adds nothing.
  pd.ProjectT.edit();
  pd.ProjectT[QStringLiteral("ProjectName")].setAsString(QStringLiteral("North 2"));
  pd.ProjectT.post();
  EXPECT_EQ(count(QStringLiteral("MineMethod"), QStringLiteral("ProjectID = ?"), {project}), 11);

  // A project of an older database without methods gets them on its next post.
  const qint64 old = insert(QStringLiteral("Project"), {{"ProjectName", "Old"}});
  // The project inserted through SQL stays invisible to ProjectT until the refresh.
  pd.ProjectT.refresh();
  ASSERT_TRUE(pd.ProjectT.locate(QStringLiteral("ProjectID"), {old}));
  pd.ProjectT.edit();
  pd.ProjectT[QStringLiteral("ProjectName")].setAsString(QStringLiteral("Older"));
  pd.ProjectT.post();
  EXPECT_EQ(count(QStringLiteral("MineMethod"), QStringLiteral("ProjectID = ?"), {old}), 11);
  // 22 is eleven methods for each of the two projects.
  EXPECT_EQ(count(QStringLiteral("MineMethod")), 22);
}

TEST_F(ProjectDataFormTest, NewProjectHiddenByAFilterGetsItsOwnMethods) {
  const qint64 other = insert(QStringLiteral("Project"), {{"ProjectName", "Shown"}});
  pd.ProjectT.setFilter(QStringLiteral("ProjectName = 'Shown'"));
  // The filter shows only the "Shown" project, so the appended "Hidden" project leaves the
  // filtered view once posted.
  pd.ProjectT.setFiltered(true);
  pd.ProjectT.open();
  pd.ProjectT.append();
  pd.ProjectT[QStringLiteral("ProjectName")].setAsString(QStringLiteral("Hidden"));
  pd.ProjectT.post();
  // The visible project must get no methods; all eleven belong to the hidden one.
  EXPECT_EQ(count(QStringLiteral("MineMethod"), QStringLiteral("ProjectID = ?"), {other}), 0);
  EXPECT_EQ(count(QStringLiteral("MineMethod"),
                  QStringLiteral(
                      "ProjectID = (SELECT ProjectID FROM Project WHERE ProjectName = 'Hidden')")),
            11);
}

TEST_F(ProjectDataFormTest, ScrollingProjectsAndSeamsShowsThemInTheStatusBar) {
  int shown = 0;
  const Attachment attached = pd.notices.ShowProjectSeamInStatus.attach([&] { ++shown; });
  const qint64 p = insert(QStringLiteral("Project"), {{"ProjectName", "A"}});
  insert(QStringLiteral("Project"), {{"ProjectName", "B"}});
  insert(QStringLiteral("Seam"), {{"ProjectID", p}, {"SeamName", "S1"}});
  insert(QStringLiteral("Seam"), {{"ProjectID", p}, {"SeamName", "S2"}});
  pd.ProjectT.open();
  pd.SeamT.open();
  // Opening may already have notified, so the counter is reset and only the moves below count.
  shown = 0;
  pd.ProjectT.last();
  EXPECT_EQ(shown, 1);
  pd.ProjectT.first();
  pd.SeamT.last();
  // ProjectT.first() and SeamT.last() add one notice each, three in all.
  EXPECT_EQ(shown, 3);
}

// --- cascading deletes -----------------------------------------------------------------------

// Everything of a project: methods with groupings, seams with areas and their results; areas
// of the project refer to a grouping.
struct ProjectTree {
  qint64 project = 0;
  // Two seams: the first holds A1, A2 and A3, the second holds A1 and B2.
  QList<qint64> seams;
  // The single grouping that all five areas point to.
  qint64 grouping = 0;
};

class ProjectCascadeTest : public ProjectDataFormTest {
 protected:
  // Builds, for each project, one type-1 method, one grouping under it, two seams with five areas,
  // five DCFCal1 rows, ten DCFYears rows and one extra DCFCal1 row whose ResID 4242 matches no
  // area.
  ProjectTree buildProject(const QString& name) {
    ProjectTree tree;
    tree.project = insert(QStringLiteral("Project"), {{"ProjectName", name}});
    const qint64 method =
        insert(QStringLiteral("MineMethod"), {{"ProjectID", tree.project}, {"MineTypeID", 1}});
    tree.grouping = insert(QStringLiteral("Groupings"),
                           {{"MineMethodID", method}, {"ProjectID", tree.project}});
    tree.seams << seamWithAreas(tree.project,
                                {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")},
                                tree.grouping);
    tree.seams << seamWithAreas(tree.project, {QStringLiteral("A1"), QStringLiteral("B2")},
                                tree.grouping);
    // A result left behind by an area that moved to another seam.
    insert(QStringLiteral("DCFCal1"), {{"SeamID", tree.seams.first()}, {"ResID", 4242}});
    return tree;
  }

  // Counts every row the tree owns; results are counted by SeamID, so the stray DCFCal1 row is
  // included and a complete delete brings the total to 0.
  int rowsBeneath(const ProjectTree& tree) {
    int n = count(QStringLiteral("MineMethod"), QStringLiteral("ProjectID = ?"), {tree.project}) +
            count(QStringLiteral("Groupings"), QStringLiteral("GroupingsID = ?"), {tree.grouping}) +
            count(QStringLiteral("Seam"), QStringLiteral("ProjectID = ?"), {tree.project});
    for (qint64 seam : tree.seams)
      for (const char* table : {"Area", "DCFCal1", "DCFYears"})
        n += count(QLatin1String(table), QStringLiteral("SeamID = ?"), {seam});
    return n;
  }

  // AreaLUT and DCFYears1T are opened too, so the tests can check afterwards that neither still
  // lists a deleted row.
  void openProjectDatasets() {
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectT, &pd.SeamT, &pd.AreaT,
                                                       &pd.DCFCal1T, &pd.DCFYearsT, &pd.MineMethodT,
                                                       &pd.GroupingsT, &pd.AreaLUT, &pd.DCFYears1T})
      ds->open();
  }

  // Closes these cursors, turns the area filter off and empties every project table, so the next
  // loop pass starts from nothing.
  void startOver() {
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectT, &pd.AreaLUT, &pd.DCFYears1T})
      ds->close();
    pd.AreaT.setFiltered(false);
    sql().exec(QStringLiteral(
        "DELETE FROM Project; DELETE FROM Seam; DELETE FROM Area; DELETE FROM DCFCal1; "
        "DELETE FROM DCFYears; DELETE FROM MineMethod; DELETE FROM Groupings"));
  }

  // Hides every area but the first of the current seam, as the reports window's filter may.
  void filterAreas(bool on) {
    if (!on) return;
    pd.AreaT.setFilter(QStringLiteral("AreaName = 'A1'"));
    pd.AreaT.setFiltered(true);
    // Only A1 of the current seam passes, so a cascade that deleted only what AreaT shows would
    // leave rows behind.
    ASSERT_EQ(pd.AreaT.recordCount(), 1);
  }
};

TEST_F(ProjectCascadeTest, DeletingAProjectLeavesNoRowBeneathIt) {
  // Each test runs once without and once with the area filter, which hides areas the cascade must
  // still delete.
  for (bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "areas filtered" : "areas unfiltered");
    const ProjectTree doomed = buildProject(QStringLiteral("Doomed"));
    const ProjectTree kept = buildProject(QStringLiteral("Kept"));
    // The other project's row count is taken before the delete, to show that the delete does not
    // touch it.
    const int keptRows = rowsBeneath(kept);
    openProjectDatasets();
    ASSERT_TRUE(pd.ProjectT.locate(QStringLiteral("ProjectID"), {doomed.project}));
    filterAreas(filtered);

    pd.ProjectT.remove();

    EXPECT_EQ(count(QStringLiteral("Project"), QStringLiteral("ProjectID = ?"), {doomed.project}),
              0);
    EXPECT_EQ(rowsBeneath(doomed), 0);
    EXPECT_EQ(rowsBeneath(kept), keptRows);
    // No cursor still shows a removed row.
    EXPECT_FALSE(pd.AreaLUT.locate(QStringLiteral("SeamID"), {doomed.seams.first()}));
    EXPECT_FALSE(pd.DCFYears1T.locate(QStringLiteral("SeamID"), {doomed.seams.first()}));

    startOver();
  }
}

TEST_F(ProjectCascadeTest, DeletingASeamTakesEveryAreaAndResultAlsoWhenAreasAreFiltered) {
  for (bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "areas filtered" : "areas unfiltered");
    const ProjectTree tree = buildProject(QStringLiteral("P"));
    openProjectDatasets();
    ASSERT_TRUE(pd.ProjectT.locate(QStringLiteral("ProjectID"), {tree.project}));
    ASSERT_TRUE(pd.SeamT.locate(QStringLiteral("SeamID"), {tree.seams.first()}));
    filterAreas(filtered);
    // Areas of the second seam, all of which must survive.
    const int otherSeamAreas =
        count(QStringLiteral("Area"), QStringLiteral("SeamID = ?"), {tree.seams.last()});

    pd.SeamT.remove();

    for (const char* table : {"Seam", "Area", "DCFCal1", "DCFYears"})
      EXPECT_EQ(count(QLatin1String(table), QStringLiteral("SeamID = ?"), {tree.seams.first()}), 0)
          << table;
    EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("SeamID = ?"), {tree.seams.last()}),
              otherSeamAreas);
    // Each surviving area keeps its two DCFYears rows.
    EXPECT_EQ(count(QStringLiteral("DCFYears"), QStringLiteral("SeamID = ?"), {tree.seams.last()}),
              2 * otherSeamAreas);
    // The area list now shows the seam that became current.
    EXPECT_EQ(pd.SeamT[QStringLiteral("SeamID")].asLargeInt(), tree.seams.last());
    // The filter is dropped so that recordCount counts all areas of the seam that became current,
    // not just A1.
    pd.AreaT.setFiltered(false);
    EXPECT_EQ(pd.AreaT.recordCount(), otherSeamAreas);
    startOver();
  }
}

TEST_F(ProjectCascadeTest, DeletingAnAreaTakesOnlyItsOwnResults) {
  const ProjectTree tree = buildProject(QStringLiteral("P"));
  openProjectDatasets();
  ASSERT_TRUE(pd.SeamT.locate(QStringLiteral("SeamID"), {tree.seams.first()}));
  // A2 exists only in the first seam, so this locate finds a single row.
  ASSERT_TRUE(pd.AreaT.locate(QStringLiteral("AreaName"), {QStringLiteral("A2")}));
  const qint64 area = pd.AreaT[QStringLiteral("AreaID")].asLargeInt();
  // Results of another seam that happen to carry the same area key belong to no area here.
  insert(QStringLiteral("DCFCal1"), {{"SeamID", tree.seams.last()}, {"ResID", area}});
  // DCFYearsT shows the two years of the current area.
  ASSERT_EQ(pd.DCFYearsT.recordCount(), 2);

  pd.AreaT.remove();

  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("AreaID = ?"), {area}), 0);
  EXPECT_EQ(count(QStringLiteral("DCFCal1"), QStringLiteral("SeamID = ? AND ResID = ?"),
                  {tree.seams.first(), area}),
            0);
  // No DCFYears row carries the key any more; only the first seam had years for it.
  EXPECT_EQ(count(QStringLiteral("DCFYears"), QStringLiteral("ResID = ?"), {area}), 0);
  // The other seam's DCFCal1 row with the same key stays.
  EXPECT_EQ(count(QStringLiteral("DCFCal1"), QStringLiteral("SeamID = ? AND ResID = ?"),
                  {tree.seams.last(), area}),
            1);
  // A1 and A3 remain in the first seam.
  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("SeamID = ?"), {tree.seams.first()}), 2);
}

TEST_F(ProjectCascadeTest, AFailingCascadeChangesNothing) {
  const ProjectTree tree = buildProject(QStringLiteral("P"));
  openProjectDatasets();
  // The cascade fails deep inside, at the years of the first area, after the groupings were
  // released and the first results deleted.
  sql().exec(QStringLiteral("DROP TABLE DCFYears"));
  {
    // Reading the datasets again after the rollback meets the missing table too, and says so.
    test::CriticalMessages critical;
    // remove() throws; the messages are collected in this block so their text can be checked.
    EXPECT_ANY_THROW(pd.ProjectT.remove());
    EXPECT_FALSE(critical.messages.filter(QStringLiteral("after a rollback")).isEmpty());
  }
  // The database is back as it was built: one project, its method, all five areas still in the
  // grouping and six DCFCal1 rows, five plus the stray one.
  EXPECT_EQ(count(QStringLiteral("Project")), 1);
  for (qint64 seam : tree.seams)
    EXPECT_GT(count(QStringLiteral("Area"), QStringLiteral("SeamID = ?"), {seam}), 0);
  EXPECT_EQ(count(QStringLiteral("MineMethod"), QStringLiteral("ProjectID = ?"), {tree.project}),
            1);
  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("GroupingsID = ?"), {tree.grouping}), 5);
  EXPECT_EQ(count(QStringLiteral("DCFCal1")), 6);
  // The ProjectT cursor still lists the project after the failed delete.
  EXPECT_EQ(pd.ProjectT.recordCount(), 1);
}

TEST_F(ProjectCascadeTest, DeletingAGroupingReleasesItsAreasInEverySeam) {
  const ProjectTree tree = buildProject(QStringLiteral("P"));
  // Another grouping whose areas keep it.
  const qint64 method =
      sql().scalar(QStringLiteral("SELECT MineMethodID FROM MineMethod")).toLongLong();
  // A second grouping under the same method, whose one area sits in a new third seam.
  const qint64 otherGrouping = insert(QStringLiteral("Groupings"), {{"MineMethodID", method}});
  seamWithAreas(tree.project, {QStringLiteral("Other")}, otherGrouping);
  openProjectDatasets();
  ASSERT_TRUE(pd.GroupingsT.locate(QStringLiteral("GroupingsID"), {tree.grouping}));

  pd.GroupingsT.remove();

  EXPECT_EQ(count(QStringLiteral("Groupings"), QStringLiteral("GroupingsID = ?"), {tree.grouping}),
            0);
  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("GroupingsID = ?"), {tree.grouping}), 0);
  // Released areas get GroupingsID -1, the same value seamWithAreas stores when no grouping is
  // given.
  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("GroupingsID = -1")), 5);
  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("GroupingsID = ?"), {otherGrouping}), 1);
  // The area list shows the released grouping at once.
  EXPECT_EQ(pd.AreaT[QStringLiteral("GroupingsID")].asInteger(), -1);
}

TEST_F(ProjectCascadeTest, DeletingAMiningMethodTakesItsGroupingsAndReleasesTheirAreas) {
  const ProjectTree tree = buildProject(QStringLiteral("P"));
  openProjectDatasets();
  // Only the tree's one method exists, so MineMethodT holds a single row.
  ASSERT_EQ(pd.MineMethodT.recordCount(), 1);
  pd.MineMethodT.remove();
  EXPECT_EQ(count(QStringLiteral("MineMethod")), 0);
  EXPECT_EQ(count(QStringLiteral("Groupings")), 0);
  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("GroupingsID = ?"), {tree.grouping}), 0);
  // All five areas survive; only their grouping is released.
  EXPECT_EQ(count(QStringLiteral("Area")), 5);
}

TEST_F(ProjectDataFormTest, DeletingASummaryOrASchemaTakesItsDetails) {
  const qint64 s1 = insert(QStringLiteral("Summary"), {{"SummaryName", "One"}});
  const qint64 s2 = insert(QStringLiteral("Summary"), {{"SummaryName", "Two"}});
  // Summary One gets two ranges and Two gets one.
  for (qint64 s : {s1, s1, s2}) insert(QStringLiteral("SummaryRanges"), {{"SummaryID", s}});
  // Each schema name gets a line, an advanced item with two layout rows and one row in each IQ
  // table; "Imp" is deleted and "Keep" must stay.
  for (const char* name : {"Imp", "Keep"}) {
    insert(QStringLiteral("Schemas"), {{"SchemaName", name}});
    insert(QStringLiteral("SchemaLine"), {{"SchemaName", name}, {"SchemaLine", "x"}});
    const qint64 adv = insert(QStringLiteral("SchemaAdvanced"),
                              {{"SchemaName", name}, {"AdvnacedType", "Tax Table"}});
    insert(QStringLiteral("SchemaAdLayout"), {{"AdvancedID", adv}, {"TypeID", 1}});
    insert(QStringLiteral("SchemaAdLayout"), {{"AdvancedID", adv}, {"TypeID", 2}});
    insert(QStringLiteral("IQSchema"), {{"IQName", name}});
    insert(QStringLiteral("IQSchemaFR"), {{"IQName", name}});
    insert(QStringLiteral("IQSchemaRecRel"), {{"IQName", name}});
  }
  for (Dataset* ds : std::initializer_list<Dataset*>{&pd.SummaryT, &pd.SummaryRangesT, &pd.SchemasT,
                                                     &pd.SchemaLineT, &pd.SchemaAdvancedT,
                                                     &pd.SchemaAdLayoutT, &pd.IQSchemaT})
    ds->open();

  pd.SummaryT.remove();  // the first summary
  EXPECT_EQ(count(QStringLiteral("SummaryRanges"), QStringLiteral("SummaryID = ?"), {s1}), 0);
  EXPECT_EQ(count(QStringLiteral("SummaryRanges"), QStringLiteral("SummaryID = ?"), {s2}), 1);

  ASSERT_TRUE(pd.SchemasT.locate(QStringLiteral("SchemaName"), {QStringLiteral("Imp")}));
  // An unposted rename does not decide which details go.
  pd.SchemasT.edit();
  pd.SchemasT[QStringLiteral("SchemaName")].setAsString(QStringLiteral("Keep"));
  // Deleting in edit state must remove the details of the stored name "Imp", not of the typed
  // "Keep".
  pd.SchemasT.remove();
  // IQ schemas form a separate list; deleting one takes its IQSchemaFR and IQSchemaRecRel rows of
  // the same name.
  ASSERT_TRUE(pd.IQSchemaT.locate(QStringLiteral("IQName"), {QStringLiteral("Imp")}));
  pd.IQSchemaT.remove();

  for (const char* table :
       {"Schemas", "SchemaLine", "SchemaAdvanced", "IQSchema", "IQSchemaFR", "IQSchemaRecRel"}) {
    // IQ tables are keyed by IQName, the others by SchemaName.
    const QString nameField = QString::fromLatin1(table).startsWith(QLatin1String("IQ"))
                                  ? QStringLiteral("IQName")
                                  : QStringLiteral("SchemaName");
    EXPECT_EQ(count(QLatin1String(table), nameField + QStringLiteral(" = 'Imp'")), 0) << table;
    EXPECT_EQ(count(QLatin1String(table), nameField + QStringLiteral(" = 'Keep'")), 1) << table;
  }
  // Only Keep's two layout rows remain; Imp's went with its advanced item.
  EXPECT_EQ(count(QStringLiteral("SchemaAdLayout")), 2);

  // An advanced item alone takes its layout rows.
  ASSERT_TRUE(pd.SchemasT.locate(QStringLiteral("SchemaName"), {QStringLiteral("Keep")}));
  // SchemasT is on Keep, so Keep's one advanced item is the current detail row.
  pd.SchemaAdvancedT.remove();
  EXPECT_EQ(count(QStringLiteral("SchemaAdvanced")), 0);
  EXPECT_EQ(count(QStringLiteral("SchemaAdLayout")), 0);
  // Keep's line stays, because deleting an advanced item takes only its layout rows.
  EXPECT_EQ(count(QStringLiteral("SchemaLine")), 1);
}

// --- new areas -----------------------------------------------------------------------------

TEST_F(ProjectDataFormTest, NewAreaIsStoredAtOnceAndEditedByItsKey) {
  // The index and filter are set on AreaT before it opens; visible says whether the new area
  // passes the filter and should therefore be left in edit state.
  struct Case {
    const char* name;
    QString index;
    QString filter;
    bool visible;
  };
  const Case cases[] = {
      {"key order", {}, {}, true},
      // The new row sorts first: the last row is another area.
      {"sorted by name", QStringLiteral("AreaName"), {}, true},
      // The new row does not pass the filter: no other area may be put into edit mode.
      {"filtered", {}, QStringLiteral("AreaName <> null"), false},
  };
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", project}});
  for (const char* name : {"Alpha", "Beta"})
    insert(QStringLiteral("Area"), {{"SeamID", seam}, {"AreaName", name}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The datasets are closed so that the index and filter are set while AreaT is inactive; they
    // are reopened below.
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectT, &pd.SeamT, &pd.AreaT})
      ds->close();
    pd.AreaT.setIndexFieldNames(c.index);
    pd.AreaT.setFilter(c.filter);
    pd.AreaT.setFiltered(!c.filter.isEmpty());
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectT, &pd.SeamT, &pd.AreaT})
      ds->open();
    const int before = count(QStringLiteral("Area"));

    // append() stores the row at once, so the count rises before any post.
    pd.AreaT.append();

    EXPECT_EQ(count(QStringLiteral("Area")), before + 1);
    // The largest key is the row just added.
    const qint64 newest = sql().scalar(QStringLiteral("SELECT max(AreaID) FROM Area")).toLongLong();
    EXPECT_EQ(
        count(QStringLiteral("Area"), QStringLiteral("AreaID = ? AND ProjectID = ? AND SeamID = ?"),
              {newest, project, seam}),
        1);
    // A visible new row is in Edit, not Insert, on the stored key, so the later post updates that
    // row instead of adding a second one.
    if (c.visible) {
      ASSERT_EQ(pd.AreaT.state(), DatasetState::Edit);
      EXPECT_EQ(pd.AreaT[QStringLiteral("AreaID")].asLargeInt(), newest);
      pd.AreaT[QStringLiteral("AreaName")].setAsString(QStringLiteral("Zulu"));
      pd.AreaT.post();
      EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("AreaName = 'Zulu' AND AreaID = ?"),
                      {newest}),
                1);
      sql().execute(QStringLiteral("UPDATE Area SET AreaName = 'Old' WHERE AreaID = ?"), {newest});
    } else {
      // A new row the filter hides leaves AreaT in Browse, with no other area put into edit state.
      EXPECT_EQ(pd.AreaT.state(), DatasetState::Browse);
    }
    // Neither existing area was renamed by any case's post.
    EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("AreaName IN ('Alpha', 'Beta')")), 2);
  }
}

TEST_F(ProjectDataFormTest, AreaInsertedDuringAnImportIsLeftToTheImporter) {
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  insert(QStringLiteral("Seam"), {{"ProjectID", project}});
  for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectT, &pd.SeamT, &pd.AreaT})
    ds->open();
  // While ImportInProgress is set, append() is a plain insert: nothing is stored until the post.
  pd.ImportInProgress = true;
  pd.AreaT.append();
  EXPECT_EQ(pd.AreaT.state(), DatasetState::Insert);
  EXPECT_EQ(count(QStringLiteral("Area")), 0);
  pd.AreaT[QStringLiteral("AreaName")].setAsString(QStringLiteral("Imported"));
  pd.AreaT.post();
  // The posted row still gets its seam's project.
  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("ProjectID = ?"), {project}), 1);
}

TEST_F(ProjectDataFormTest, AreasAndGroupingsCarryTheProjectOfTheirParent) {
  int resets = 0;
  const Attachment attached = pd.notices.ResetAreaInspectors.attach([&] { ++resets; });
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", project}});
  // The area starts with project 77, which is not its seam's project.
  const qint64 area = insert(QStringLiteral("Area"), {{"SeamID", seam}, {"ProjectID", 77}});
  const qint64 method = insert(QStringLiteral("MineMethod"), {{"ProjectID", project}});
  // The grouping is stored without a project.
  const qint64 grouping = insert(QStringLiteral("Groupings"), {{"MineMethodID", method}});
  // A second project with its own seam, the target of the scroll below.
  const qint64 next = insert(QStringLiteral("Project"), {{"ProjectName", "Q"}});
  insert(QStringLiteral("Seam"), {{"ProjectID", next}});
  for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectT, &pd.SeamT, &pd.AreaT,
                                                     &pd.MineMethodT, &pd.GroupingsT})
    ds->open();

  pd.AreaT.edit();
  pd.AreaT[QStringLiteral("AreaName")].setAsString(QStringLiteral("X"));
  // Posting sets the area's project to the seam's project and fires ResetAreaInspectors once.
  pd.AreaT.post();
  EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("AreaID = ? AND ProjectID = ?"),
                  {area, project}),
            1);
  EXPECT_EQ(resets, 1);
  pd.GroupingsT.append();
  pd.GroupingsT[QStringLiteral("GroupingsName")].setAsString(QStringLiteral("G"));
  // The appended grouping gets its method's project.
  pd.GroupingsT.post();
  EXPECT_EQ(count(QStringLiteral("Groupings"), QStringLiteral("MineMethodID = ? AND ProjectID = ?"),
                  {method, project}),
            1);

  // Rows still being edited are posted when the user moves to the next project; they keep
  // the project they belong to.
  pd.AreaT.edit();
  pd.AreaT[QStringLiteral("AreaName")].setAsString(QStringLiteral("Y"));
  ASSERT_TRUE(pd.GroupingsT.locate(QStringLiteral("GroupingsID"), {grouping}));
  pd.GroupingsT.edit();
  pd.GroupingsT[QStringLiteral("GroupingsName")].setAsString(QStringLiteral("H"));
  // Scrolling ProjectT posts the pending area and grouping edits first, and they keep the old
  // project, not next.
  pd.ProjectT.last();
  ASSERT_EQ(pd.ProjectT[QStringLiteral("ProjectID")].asLargeInt(), next);
  EXPECT_EQ(
      count(QStringLiteral("Area"), QStringLiteral("AreaName = 'Y' AND ProjectID = ?"), {project}),
      1);
  EXPECT_EQ(count(QStringLiteral("Groupings"),
                  QStringLiteral("GroupingsName = 'H' AND ProjectID = ?"), {project}),
            1);
}

TEST_F(ProjectDataFormTest, AnAreaTakesTheProjectItsSeamHasWhenPosted) {
  const qint64 p = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  const qint64 q = insert(QStringLiteral("Project"), {{"ProjectName", "Q"}});
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", p}});
  const qint64 area = insert(QStringLiteral("Area"), {{"SeamID", seam}});
  for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectT, &pd.SeamT, &pd.AreaT})
    ds->open();
  // A second Database on the same folder changes the seam outside pd's own connection.
  Database other;
  other.setFolder(t.db.folder());
  other.open();
  // The seam moves between projects, through this handle and through another one.
  const std::function<void()> moves[] = {
      [] {},
      [&] { sql().execute(QStringLiteral("UPDATE Seam SET ProjectID = ?"), {q}); },
      [&] { other.connection().execute(QStringLiteral("UPDATE Seam SET ProjectID = ?"), {p}); },
      [&] { sql().execute(QStringLiteral("UPDATE Seam SET ProjectID = ?"), {q}); },
  };
  // Each pass renames the area so the post writes a change; after each post the area must carry
  // whatever project the seam has in the database at that moment.
  int name = 0;
  for (const auto& move : moves) {
    move();
    pd.AreaT.edit();
    pd.AreaT[QStringLiteral("AreaName")].setAsString(QString::number(++name));
    pd.AreaT.post();
    const QVariant seamProject = sql().scalar(QStringLiteral("SELECT ProjectID FROM Seam"));
    EXPECT_EQ(count(QStringLiteral("Area"), QStringLiteral("AreaID = ? AND ProjectID = ?"),
                    {area, seamProject}),
              1)
        << "after move " << name;
  }
}

// --- refusals and the summary ranges ------------------------------------------------------------

TEST_F(ProjectDataFormTest, MineTypesCanNeitherBeDeletedNorInserted) {
  pd.ProjectPrefsT.open();
  const int types = pd.ProjectPrefsT.recordCount();
  try {
    // Deleting is refused with EDenyDeleteEdit and exactly this message.
    pd.ProjectPrefsT.remove();
    ADD_FAILURE() << "delete not refused";
  } catch (const EDenyDeleteEdit& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Can NOT Delete Records!"));
  }
  // Appending is refused too, and the dataset stays in Browse.
  EXPECT_THROW(pd.ProjectPrefsT.append(), EDenyDeleteEdit);
  EXPECT_EQ(pd.ProjectPrefsT.state(), DatasetState::Browse);
  EXPECT_EQ(count(QStringLiteral("ProjectPrefs")), types);
  // All twelve seeded mine types remain.
  EXPECT_EQ(types, 12);
}

TEST_F(ProjectDataFormTest, PriceRangeNeedsASummary) {
  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Error, QStringLiteral("You Must enter a \"Cost Summary Name\" first!"));
  pd.SummaryT.open();
  pd.SummaryRangesT.open();
  // With no summary row, append shows the error box and cancels, leaving Browse and storing
  // nothing.
  pd.SummaryRangesT.append();
  EXPECT_EQ(pd.SummaryRangesT.state(), DatasetState::Browse);
  EXPECT_EQ(count(QStringLiteral("SummaryRanges")), 0);
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
}

TEST_F(ProjectDataFormTest, PriceRangePostIsRefusedWhenItsSummaryIsGone) {
  insert(QStringLiteral("Summary"), {{"SummaryName", "S"}});
  pd.SummaryT.open();
  pd.SummaryRangesT.open();
  pd.SummaryRangesT.append();
  pd.SummaryRangesT[QStringLiteral("FirstValue")].setAsFloat(10);
  // The summary list becomes empty under the pending range; hiding it posts the range.
  pd.SummaryT.setFilter(QStringLiteral("SummaryID < 0"));
  try {
    // Filtering the master posts the pending range; that post finds no current summary and is
    // refused with EDenyPost, so nothing is stored.
    pd.SummaryT.setFiltered(true);
    ADD_FAILURE() << "post not refused";
  } catch (const EDenyPost& e) {
    EXPECT_EQ(e.message(),
              QStringLiteral("Can NOT post data:\rYou must enter a \"Cost Summary Name\" first!"));
  }
  EXPECT_EQ(count(QStringLiteral("SummaryRanges")), 0);
}

TEST_F(ProjectDataFormTest, PriceRangePostedWhenTheSummaryMovesStaysWithItsSummary) {
  const qint64 first = insert(QStringLiteral("Summary"), {{"SummaryName", "A"}});
  insert(QStringLiteral("Summary"), {{"SummaryName", "B"}});
  insert(QStringLiteral("SummaryRanges"), {{"SummaryID", first}, {"FirstValue", 1}});
  pd.SummaryT.open();
  pd.SummaryRangesT.open();
  pd.SummaryRangesT.edit();
  pd.SummaryRangesT[QStringLiteral("FirstValue")].setAsFloat(2);
  // Moving to summary B posts the pending edit, and the range keeps summary A's key.
  pd.SummaryT.last();
  EXPECT_EQ(count(QStringLiteral("SummaryRanges"),
                  QStringLiteral("SummaryID = ? AND FirstValue = 2"), {first}),
            1);
}

TEST_F(ProjectDataFormTest, PriceRangeUnderANewSummaryStoresTheSummaryFirst) {
  ScriptedPrompt prompt;  // no box expected
  pd.SummaryT.open();
  pd.SummaryRangesT.open();
  // The new summary is appended but not posted.
  pd.SummaryT.append();
  pd.SummaryT[QStringLiteral("SummaryName")].setAsString(QStringLiteral("New"));
  pd.SummaryRangesT.append();
  pd.SummaryRangesT[QStringLiteral("FirstValue")].setAsFloat(10);
  pd.SummaryRangesT[QStringLiteral("SecondValue")].setAsFloat(20);
  // Posting the range stores the pending summary first, so the range gets its key and no error box
  // appears.
  pd.SummaryRangesT.post();
  const qint64 summary =
      sql()
          .scalar(QStringLiteral("SELECT SummaryID FROM Summary WHERE SummaryName = 'New'"))
          .toLongLong();
  ASSERT_GT(summary, 0);
  EXPECT_EQ(count(QStringLiteral("SummaryRanges"),
                  QStringLiteral("SummaryID = ? AND SecondValue = 20"), {summary}),
            1);
  // The new range is the only row SummaryRangesT shows for the new summary.
  EXPECT_EQ(pd.SummaryRangesT.recordCount(), 1);
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
}

// --- calculated fields -----------------------------------------------------------------------

TEST_F(ProjectDataFormTest, MoistMineralMatterFreeHeatValue) {
  struct Case {
    double ash, sulfur, btu, maf;
  };
  // With ash 10 and sulfur 1, 11950 is 12000 - 50 x 1 and 88.65 is 100 - 1.08 x 10 - 0.55 x 1; by
  // the same terms the fourth case's denominator is 100 - 52.92 - 47.08 = 0.
  const Case cases[] = {
      {10, 1, 12000, 13480},                         // 11950 x 100 / 88.65 = 13479.98
      {0, 0, 12000.5, 12000},                        // halves go to the even neighbour
      {0, 0, 12001.5, 12002}, {49, 85.6, 12000, 0},  // D = 0
      {0, 0, 0, 0},
  };
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  // Seams are inserted in case order and SeamT is walked with next(), so the i-th row belongs to
  // the i-th case.
  for (const Case& c : cases)
    insert(QStringLiteral("Seam"),
           {{"ProjectID", project}, {"Ash", c.ash}, {"Sulfur", c.sulfur}, {"BTU", c.btu}});
  pd.ProjectT.open();
  pd.SeamT.open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.btu);
    EXPECT_DOUBLE_EQ(pd.SeamT[QStringLiteral("MAFBTU")].asFloat(), c.maf);
    pd.SeamT.next();
  }
}

TEST_F(ProjectDataFormTest, YearTonsToMarketAddAllMaterialsAndUnits) {
  QVariantMap year{{"SeamID", 1}, {"ResID", 1}, {"Year", 1}};
  double expected = 0, v = 1;
  // The nine sold-tonnage fields get 1, 2, 4 up to 256, so a sum of 511 shows that each field is
  // counted exactly once.
  for (const char* f :
       {"CMkt1", "PMkt1", "DMkt1", "CMkt2", "PMkt2", "DMkt2", "CMkt3", "PMkt3", "DMkt3"}) {
    year.insert(QLatin1String(f), v);
    expected += v;
    v *= 2;
  }
  year.insert(QStringLiteral("CROM1"), 1000);  // run-of-mine tons are not sold
  insert(QStringLiteral("DCFYears"), year);
  pd.DCFYears1T.open();
  EXPECT_DOUBLE_EQ(pd.DCFYears1T[QStringLiteral("TotalMarket")].asFloat(), expected);
  EXPECT_DOUBLE_EQ(expected, 511);
}

TEST_F(ProjectDataFormTest, AreaInfoStrings) {
  const qint64 tax = insert(QStringLiteral("Taxes"), {{"TaxName", "Kanawha"}});
  const qint64 haul =
      insert(QStringLiteral("HaulCost"), {{"HaulName", "Rail 12"}, {"RegionID", 3}});
  const qint64 model = insert(QStringLiteral("MineModel"), {{"ModelName", "Strip 1"}});
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", project}});
  insert(QStringLiteral("Area"), {{"SeamID", seam},
                                  {"TaxID", tax},
                                  {"HaulID", haul},
                                  {"MMID", model},
                                  {"Area", 1234.5},
                                  {"OrgTonsCoal", 9876543.219},
                                  {"Partings", -12},
                                  {"Washed", true},
                                  {"MineLife", 12.5},
                                  {"TaxingDistrict", "Logan"},
                                  {"CoalBedName", "Eagle"}});
  mine.open();
  // A region filter on the editing dataset must not blank the name.
  mine.HaulCostT.setFilter(QStringLiteral("RegionID = 1"));
  mine.HaulCostT.setFiltered(true);
  for (Dataset* ds :
       std::initializer_list<Dataset*>{&pd.ProjectT, &pd.SeamT, &pd.AreaT, &pd.AreaQ2})
    ds->open();
  for (Dataset* ds : std::initializer_list<Dataset*>{&pd.AreaT, &pd.AreaQ2}) {
    SCOPED_TRACE(ds->name().toStdString());
    // Tax, haul cost and model names joined by CR LF.
    EXPECT_EQ((*ds)[QStringLiteral("MineModelInfo")].asString(),
              QStringLiteral("Kanawha\r\nRail 12\r\nStrip 1"));
    // Amounts are right-aligned with thousands separators and two decimals: 9876543.219 shows as
    // 9,876,543.22 and -12 as -12.00.
    EXPECT_EQ((*ds)[QStringLiteral("MineDataInfo")].asString(),
              QStringLiteral("A:         1,234.50\r\nC:     9,876,543.22\r\nP:           -12.00\r\n"
                             "Washed: Yes\r\nLife: 12.5"));
    // GeneralInfo ends with a CR LF after the coal bed name.
    EXPECT_EQ((*ds)[QStringLiteral("GeneralInfo")].asString(),
              QStringLiteral("Logan\r\nEagle\r\n"));
  }
  // Other area views carry the names but not the strings.
  pd.Area1Q.open();
  EXPECT_EQ(pd.Area1Q[QStringLiteral("TaxName")].asString(), QStringLiteral("Kanawha"));
  // Area1Q resolves the names but leaves the info strings null.
  EXPECT_TRUE(pd.Area1Q[QStringLiteral("MineDataInfo")].isNull());
}

// --- area tonnage of the seam summary ------------------------------------------------------------

class ProjectAreaTonnageTest : public ProjectDataFormTest {
 protected:
  // One section's assumption values; PSpreadShift x ShiftsPerDay x spreads is its production
  // weight, 100 x 2 x 1 = 200 for the first weighted section.
  struct Section {
    double pSpreadShift, shiftsPerDay, spreads, mineableRR;
  };
  // A model whose first section carries the dilution, density and washing recoveries.
  qint64 model(const std::vector<Section>& sections) {
    const qint64 mmid = insert(QStringLiteral("MineModel"), {{"ModelName", "M"}});
    bool first = true;
    for (const Section& s : sections) {
      const qint64 section =
          insert(QStringLiteral("MineDataMM"), {{"MMID", mmid}, {"MineTypeID", 1}});
      QVariantMap data{{"MineDataMMID", section},
                       {"PSpreadShift", s.pSpreadShift},
                       {"ShiftsPerDay", s.shiftsPerDay},
                       {"NumSpreadsUints", s.spreads},
                       {"MineableRR", s.mineableRR}};
      // Only the first section's row gets dilution, density and wash recoveries; later sections
      // leave them unset.
      if (first) {
        data.insert(QStringLiteral("OutSeamD"), 2.0);
        data.insert(QStringLiteral("PartDensity"), 1800.0);
        data.insert(QStringLiteral("CoalRecoverWash"), 80.0);
        data.insert(QStringLiteral("PartingRecoverWash"), 10.0);
      }
      insert(QStringLiteral("MineData"), data);
      // A later assumption row of the same section is never read.
      insert(QStringLiteral("MineData"),
             {{"MineDataMMID", section}, {"MineableRR", 1.0}, {"OutSeamD", 99.0}});
      first = false;
    }
    return mmid;
  }
  // Every area has the same inputs, 500000 tons of coal and 20000 of partings on area 100, so
  // cases differ only in model and washing.
  qint64 area(qint64 seam, qint64 mmid, bool washed, qint64 tax = 1) {
    return insert(QStringLiteral("Area"), {{"SeamID", seam},
                                           {"MMID", mmid},
                                           {"TaxID", tax},
                                           {"HaulID", 1},
                                           {"Area", 100.0},
                                           {"OrgTonsCoal", 500000.0},
                                           {"Partings", 20000.0},
                                           {"Washed", washed},
                                           {"CostPerTon", 30.0},
                                           {"WashedCostPerTon", 40.0}});
  }
  // mine's datasets are opened together with the project chain down to AreaQ.
  void openAll() {
    mine.open();
    for (Dataset* ds : std::initializer_list<Dataset*>{&pd.ProjectT, &pd.SeamT, &pd.AreaQ})
      ds->open();
  }
  double f(const char* name) { return pd.AreaQ[QLatin1String(name)].asFloat(); }
};

TEST_F(ProjectAreaTonnageTest, TonsOfEachAreaFollowItsModel) {
  // Production-weighted recovery: (100x2x1x60 + 50x1x2x90) / (200 + 100) = 70.
  const qint64 weighted = model({{100, 2, 1, 60}, {50, 1, 2, 90}});
  // No production in any section: the first section's recovery, 50.
  const qint64 idle = model({{0, 2, 1, 50}, {100, 0, 1, 90}});
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", project}});
  struct Case {
    qint64 mmid;
    bool washed;
    double recovery;
  };
  const Case cases[] = {
      {weighted, false, 70}, {weighted, true, 70}, {idle, false, 50}, {idle, true, 50}};
  for (const Case& c : cases) area(seam, c.mmid, c.washed);
  // The tonnage fields are computed only while AreaQCalcEnabled is set.
  pd.AreaQCalcEnabled = true;
  openAll();
  // AreaQ lists by mine type, then model, then key: the cases in their order.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.mmid << (c.washed ? " washed" : ""));
    // DilutionInchesAreaCal is 100 x 2 = 200, and the tons are 200 x 1800 / 12.
    const double dilTons = 100.0 * 2 * 1800 / 12;  // 30000
    const double mc = 500000 * c.recovery / 100;
    const double mp = (20000 + dilTons) * c.recovery / 100;
    // Washing keeps 80% of coal and 10% of parting, taken from the first section's wash
    // recoveries.
    const double cc = c.washed ? 0.8 * mc : mc;
    const double cp = c.washed ? 0.1 * mp : mp;
    // Washed areas are costed at WashedCostPerTon 40, unwashed ones at CostPerTon 30.
    const double cost = c.washed ? 40 : 30;
    EXPECT_DOUBLE_EQ(f("DilutionInchesAreaCal"), 200);
    EXPECT_DOUBLE_EQ(f("TonsCoal"), 500000);
    EXPECT_DOUBLE_EQ(f("DilTons"), dilTons);
    // 500000 + 20000 + 30000, before any recovery.
    EXPECT_DOUBLE_EQ(f("MineableTons"), 550000);
    // For the weighted model, ROM is 550000 x 0.7 = 385000; washed, the clean tons are 280000 +
    // 3500 = 283500, costed at 40.
    EXPECT_DOUBLE_EQ(f("ROM"), mc + mp);
    EXPECT_DOUBLE_EQ(f("CleanTons"), cc + cp);
    EXPECT_DOUBLE_EQ(f("CleanTonsCost"), cc * cost + cp * cost);
    EXPECT_TRUE(pd.AreasOk);
    pd.AreaQ.next();
  }
}

TEST_F(ProjectAreaTonnageTest, MissingReferenceZeroesTheTons) {
  const qint64 mmid = model({{100, 2, 1, 60}});
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", project}});
  // Tax 555 matches no Taxes row.
  area(seam, mmid, false, /*tax*/ 555);
  pd.AreaQCalcEnabled = true;
  openAll();
  // The derived totals read 0, not null, while the raw TonsCoal stays null and AreasOk turns
  // false.
  for (const char* name : {"MineableTons", "ROM", "CleanTons", "CleanTonsCost"}) {
    EXPECT_FALSE(pd.AreaQ[QLatin1String(name)].isNull()) << name;
    EXPECT_EQ(f(name), 0) << name;
  }
  EXPECT_TRUE(pd.AreaQ[QStringLiteral("TonsCoal")].isNull());
  EXPECT_FALSE(pd.AreasOk);
}

TEST_F(ProjectAreaTonnageTest, TonsStayEmptyOutsideTheSeamSummary) {
  const qint64 mmid = model({{100, 2, 1, 60}});
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", project}});
  area(seam, mmid, false);
  // Opened without AreaQCalcEnabled, so every tonnage field reads null.
  openAll();
  for (const char* name :
       {"MineableTons", "ROM", "CleanTons", "CleanTonsCost", "TonsCoal", "DilTons"})
    EXPECT_TRUE(pd.AreaQ[QLatin1String(name)].isNull()) << name;
  EXPECT_FALSE(pd.AreasOk);
  pd.AreaQCalcEnabled = true;
  // Drops cached calculated values, so the flag takes effect without reopening.
  Dataset::invalidateCalculatedFields();
  EXPECT_DOUBLE_EQ(f("TonsCoal"), 500000);
}

TEST_F(ProjectAreaTonnageTest, ReadingTheTonsMovesTheModelOnlyWhenTheAreaChanges) {
  const qint64 m1 = model({{100, 2, 1, 60}});
  const qint64 m2 = model({{100, 2, 1, 80}});
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  const qint64 seam = insert(QStringLiteral("Seam"), {{"ProjectID", project}});
  area(seam, m1, false);
  area(seam, m2, false);
  pd.AreaQCalcEnabled = true;
  openAll();
  int scrolls = 0;
  // Counts how often computing the tons moves MMT.
  const Attachment counting = mine.MMT.afterScroll.attach([&](Dataset&) { ++scrolls; });
  for (double recovery : {60.0, 80.0}) {
    const int before = scrolls;
    // Three passes over all six fields on one row may cause at most one MMT scroll, so the model
    // is looked up again only when the area changes.
    for (int pass = 0; pass < 3; ++pass)
      for (const char* name :
           {"MineableTons", "ROM", "CleanTons", "CleanTonsCost", "TonsCoal", "DilTons"})
        (void)f(name);
    // 550000 x recovery / 100 gives 330000 for m1 and 440000 for m2.
    EXPECT_DOUBLE_EQ(f("ROM"), (500000 + 20000 + 30000) * recovery / 100);
    EXPECT_LE(scrolls - before, 1);
    pd.AreaQ.next();
  }
}

// --- the import-schema pick list -------------------------------------------------------------

TEST_F(ProjectDataFormTest, AdvancedItemPickListFollowsTheItemKind) {
  int repaints = 0;
  const Attachment attached = pd.notices.ShowAdvancedPickList.attach([&] { ++repaints; });
  insert(QStringLiteral("Schemas"), {{"SchemaName", "S"}});
  // "Tax Table  " carries trailing blanks that the kind match ignores; "Other" is an unknown kind.
  for (const char* kind : {"Mine Model", "Tax Table  ", "Haul Cost", "Other"})
    insert(QStringLiteral("SchemaAdvanced"), {{"SchemaName", "S"}, {"AdvnacedType", kind}});
  pd.SchemasT.open();
  pd.SchemaAdvancedT.open();
  struct Case {
    Dataset* dataset;
    const char* field;
  };
  // The pick dataset and field expected after scrolling to each item in turn.
  const Case cases[] = {
      {&mine.MMT, "ModelName"},
      {&mine.TaxesT, "TaxName"},
      {&mine.HaulCostT, "HaulName"},
      {&mine.HaulCostT, "HaulName"}};  // an unknown kind leaves the list as it was
  pd.SchemaAdvancedT.first();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(pd.AdvancedPickDataset, c.dataset);
    EXPECT_EQ(pd.AdvancedPickField, QLatin1String(c.field));
    pd.SchemaAdvancedT.next();
  }
  // Each of the four scrolls repaints the pick list, including the one for the unknown kind.
  EXPECT_EQ(repaints, 4);
}

TEST_F(ProjectDataFormTest, ReportPipelinesNameTheirDatasets) {
  EXPECT_EQ(pd.pipeline(QStringLiteral("DCFTPipeLine")), &pd.AreaT);
  EXPECT_EQ(pd.pipeline(QStringLiteral("DCFCal1PL")), &pd.DCFCal1Q);
  EXPECT_EQ(pd.pipeline(QStringLiteral("DFCpl3")), &pd.DCFTestT3);
  EXPECT_EQ(pd.pipeline(QStringLiteral("SmallAreaPL")), &pd.SmallArea1Q);
  // HaulCostPL is one of the mine form's names, so the project form returns null for it.
  EXPECT_EQ(pd.pipeline(QStringLiteral("HaulCostPL")), nullptr);
  // Both spellings in use name the same cursors.
  EXPECT_EQ(pd.pipeline(QStringLiteral("ppDBPipeline1")), &pd.DCF1T);
  EXPECT_EQ(pd.pipeline(QStringLiteral("DBPipeline1")), &pd.DCF1T);
  EXPECT_EQ(pd.pipeline(QStringLiteral("SummaryReportPL")), &pd.SummaryReportT);
  EXPECT_EQ(pd.pipeline(QStringLiteral("SummaryReport")), &pd.SummaryReportT);
  EXPECT_EQ(mine.pipeline(QStringLiteral("HaulCostPL")), &mine.HaulCost1T);
  EXPECT_EQ(mine.pipeline(QStringLiteral("taxpl")), &mine.Taxes1T);
  EXPECT_EQ(mine.pipeline(QStringLiteral("MineModelPL")), &mine.MMT);
  EXPECT_EQ(mine.pipeline(QStringLiteral("ProjectPL")), nullptr);
}

TEST_F(ProjectDataFormTest, ResultsQueryJoinsAreasWithTheirOwnResults) {
  const qint64 project = insert(QStringLiteral("Project"), {{"ProjectName", "P"}});
  // One area in seam s1 with its one DCFCal1 row.
  const qint64 s1 = seamWithAreas(project, {QStringLiteral("A")});
  const qint64 s2 = insert(QStringLiteral("Seam"), {{"ProjectID", project}});
  const qint64 a1 = sql().scalar(QStringLiteral("SELECT AreaID FROM Area")).toLongLong();
  // A result of another seam under the same area key joins nothing.
  insert(QStringLiteral("DCFCal1"), {{"SeamID", s2}, {"ResID", a1}});
  pd.DCFCal1Q.open();
  // Only a result whose SeamID and ResID both match the area joins, so the query returns a single
  // row.
  ASSERT_EQ(pd.DCFCal1Q.recordCount(), 1);
  EXPECT_EQ(pd.DCFCal1Q[QStringLiteral("SeamID")].asLargeInt(), s1);
}

}  // namespace
}  // namespace quarnel
