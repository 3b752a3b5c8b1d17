/*
 * Tests the free functions of MineModelMethods on a temporary database. ApplyMiningMethod retypes
 * the current model's first section and adds the sections a method needs; EffectiveStripRatio
 * combines the sections' spread-shift values; AssumptionFieldVisible and StripRatioDerived decide,
 * per mine type, which assumption fields apply. sections() reports each section of a model as its
 * mine type and its number of assumption rows, in key order, so a test sees both which sections
 * exist and whether each one got assumption rows.
 */
#include "data/MineModelMethods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data/QuarnelDataForm.h"
#include "engine/MineModelFixture.h"
#include "platform/Sqlite.h"
#include "support/GlobalsScope.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

class MineModelMethodsTest : public ::testing::Test {
 protected:
  ~MineModelMethodsTest() override { data.close(); }

  // The model's sections as "type:has assumptions", in order.
  std::vector<QString> sections(int mmid) {
    std::vector<QString> out;
    // The correlated subquery counts the MineData rows of each section, which gives 0 for a
    // section added without assumptions.
    SqlStatement q(tdb.db.connection(),
                   "SELECT s.MineTypeID, (SELECT COUNT(*) FROM MineData d WHERE d.MineDataMMID = "
                   "s.MineDataMMID) FROM MineDataMM s WHERE s.MMID = ? ORDER BY s.MineDataMMID");
    q.bindAll({mmid});
    while (q.step())
      out.push_back(q.column(0).toString() + QLatin1Char(':') + q.column(1).toString());
    return out;
  }
  void openOn(int mmid) {
    data.open();
    // The data form must be open and positioned on the model before a method is applied, because
    // the functions read the current model from it.
    ASSERT_TRUE(data.FindMineModel(mmid));
  }

  test::GlobalsScope globals;
  test::TempProjectDatabase tdb;
  test::MineModelBuilder build{tdb.db};
  TQuarnelDataForm data{tdb.db};
};

TEST_F(MineModelMethodsTest, MethodsAddTheirSectionsOnce) {
  const int longwall = build.model(QStringLiteral("Longwall"));
  build.section(longwall, 1, {});
  const int dragline = build.model(QStringLiteral("TS and dragline"));
  build.section(dragline, 1, {});
  openOn(longwall);
  // Method 6 on a one-section model retypes the section to 6 and adds a type-8 section that has no
  // assumption row.
  ApplyMiningMethod(data, 6);
  EXPECT_EQ(sections(longwall), (std::vector<QString>{"6:1", "8:0"}));
  // Applying the same method again must change nothing, so sections already present are not added
  // twice.
  ApplyMiningMethod(data, 6);
  EXPECT_EQ(sections(longwall), (std::vector<QString>{"6:1", "8:0"}));
  // On a longwall model the first section becomes 9 and only a type-12 section is added.
  ApplyMiningMethod(data, 9);
  // On the longwall model, method 9 retypes the first section and adds only type 12; the type-8
  // section stays as it was.
  EXPECT_EQ(sections(longwall), (std::vector<QString>{"9:1", "8:0", "12:1"}));

  ASSERT_TRUE(data.FindMineModel(dragline));
  ApplyMiningMethod(data, 9);
  // On a model without the type-8 section, method 9 adds both type 10 and type 12, each with an
  // assumption row.
  EXPECT_EQ(sections(dragline), (std::vector<QString>{"9:1", "10:1", "12:1"}));
  ApplyMiningMethod(data, 9);
  EXPECT_EQ(sections(dragline), (std::vector<QString>{"9:1", "10:1", "12:1"}));
  // A one-section method keeps the extra sections.
  ApplyMiningMethod(data, 5);
  // Method 5 only retypes the first section; sections 10 and 12 remain.
  EXPECT_EQ(sections(dragline), (std::vector<QString>{"5:1", "10:1", "12:1"}));
}

TEST_F(MineModelMethodsTest, EffectiveStrippingRatio) {
  const int mmid = build.model(QStringLiteral("TSD"));
  build.section(mmid, 9, {{"PSpreadShift", 1000}, {"OSpreadShift", 8000}});
  build.section(mmid, 10, {{"PSpreadShift", 1000}, {"OSpreadShift", 4000}});
  const int none = build.model(QStringLiteral("No coal"));
  build.section(none, 9, {{"PSpreadShift", 0}, {"OSpreadShift", 5000}});
  openOn(mmid);
  // The two sections have ratios 8000/1000 = 8 and 4000/1000 = 4 with equal PSpreadShift, and
  // together give 12000/2000 = 6.
  EXPECT_DOUBLE_EQ(EffectiveStripRatio(data), 6.0);
  ASSERT_TRUE(data.FindMineModel(none));
  // With PSpreadShift 0 the result is 0 rather than a division by zero.
  EXPECT_DOUBLE_EQ(EffectiveStripRatio(data), 0.0);
}

TEST(AssumptionFieldVisibleTest, FieldsShownPerMineType) {
  // Each case lists the mine types from 0 to 12 for which the field is shown; the loop checks that
  // every other type in that range hides it.
  const struct {
    const char* field;
    std::vector<int> shownFor;
  } cases[] = {
      {"DWYP", {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}},
      {"PropInsurance", {0, 1, 2, 3, 4, 5, 6, 7, 9, 11}},
      {"CISPropInsurance", {0, 1, 2, 3, 4, 5, 6, 7, 9, 11}},
      {"PrepPlantCost", {0, 1, 2, 3, 4, 5, 6, 7, 9, 11}},
      {"HoistCostHour", {5, 6}},
      {"StripRatio", {1, 2, 3, 4, 9}},
      {"RawTonsUnitShift", {0}},
      {"ExplosivesOver", {4, 9, 10, 12}},
      {"CISExplosivesOver", {4, 9, 10, 12}},
      {"TSDStripRatioField", {9, 10, 12}},
      {"Explosives", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const auto& c : cases)
    for (int type = 0; type <= 12; ++type) {
      const bool expected =
          std::find(c.shownFor.begin(), c.shownFor.end(), type) != c.shownFor.end();
      EXPECT_EQ(AssumptionFieldVisible(QString::fromLatin1(c.field), type), expected)
          << c.field << " type " << type;
    }
  // Only types 4 and 1 are checked here.
  EXPECT_TRUE(StripRatioDerived(4));
  EXPECT_FALSE(StripRatioDerived(1));
}

}  // namespace
}  // namespace quarnel
