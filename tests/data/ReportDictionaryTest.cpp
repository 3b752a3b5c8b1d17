// The template edits the report designer makes from the data dictionary.
#include <gtest/gtest.h>

#include "data/ReportDictionary.h"

namespace quarnel {
namespace {

// Each case pairs a template with what withPipeline gives for TaxPL. The data statement is added
// when absent, or extended, keeping its indent and a trailing # comment. A name already present,
// in any letter case, is not added twice. A quoted "data" on another line is not taken for the
// statement.
TEST(ReportDictionaryTest, APipelineIsNamedOnceInTheDataStatement) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"report \"x\"\n", "data TaxPL\nreport \"x\"\n"},
      {"data HaulCostPL\nband detail HaulCostPL height 0.2\nend\n",
       "data HaulCostPL TaxPL\nband detail HaulCostPL height 0.2\nend\n"},
      {"  DATA HaulCostPL  # costs\n", "  DATA HaulCostPL TaxPL  # costs\n"},
      {"data HaulCostPL taxpl\n", "data HaulCostPL taxpl\n"},
      {"text \"data\" at 0 0\ndata\n", "text \"data\" at 0 0\ndata TaxPL\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(withPipeline(QString::fromLatin1(c.text), QStringLiteral("TaxPL")),
              QString::fromLatin1(c.expected))
        << c.text;
}

TEST(ReportDictionaryTest, ABandIsADetailBandOrASubDetailBandJoinedByTheDictionary) {
  ReportDictionary d;
  d.joins.push_back({QStringLiteral("TaxPL"),
                     QStringLiteral("DCFTPipeLine"),
                     {QStringLiteral("TaxID")},
                     {QStringLiteral("TaxID")}});
  EXPECT_EQ(bandFor(d, QStringLiteral("data TaxPL\n"), QStringLiteral("TaxPL")),
            QStringLiteral("band detail TaxPL height 0.2\nend\n"));
  const QString areas = QStringLiteral("band detail DCFTPipeLine height 0.2\nend\n");
  // The detail band is of DCFTPipeLine, so taxpl gets a subdetail band linked on the join's TaxID
  // fields. Its name is matched in any case and kept as passed.
  EXPECT_EQ(bandFor(d, areas, QStringLiteral("taxpl")),
            QStringLiteral("band subdetail taxpl height 0.2 link TaxID=TaxID\nend\n"));
  EXPECT_EQ(bandFor(d, areas, QStringLiteral("HaulCostPL")), QString());
}

}  // namespace
}  // namespace quarnel
