// Every control bound to a dataset and the dataset itself go in either order, without a hand
// unbinding them first (run under the sanitizers: a control reaching a dataset that went, or
// a dataset telling a control that went, fails).
#include <QApplication>
#include <QToolButton>
#include <memory>

#include "support/CellEditing.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbFields.h"
#include "widgets/PropertySheet.h"
#include "widgets/RecordView.h"
#include "widgets/StateColors.h"
#include "widgets/WidgetFixture.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// The seams in every kind of control of a window, their mine type picked from a list.
struct BoundWindow {
  BoundWindow(Dataset& seams, Dataset& types) {
    window.resize(900, 600);
    grid = new DataGrid(&window);
    grid->setDataset(&seams);
    grid->setGeometry(0, 0, 300, 250);
    record = new RecordView(&window);
    record->setDataset(&seams);
    record->setGeometry(300, 0, 300, 250);
    sheet = new PropertySheet(&window);
    sheet->setItems({SheetItem(QStringLiteral("Seam"), {}, 0,
                               {SheetItem(QStringLiteral("Name"), QStringLiteral("SeamName"))})});
    sheet->setDataset(&seams);
    sheet->setGeometry(600, 0, 300, 250);
    nav = new DatasetNavigator(&window);
    nav->setDataset(&seams);
    nav->move(0, 260);
    name = new DbEdit(&window);
    name->setDataField(&seams, QStringLiteral("SeamName"));
    name->move(0, 300);
    type = new DbLookupCombo(&window);
    type->setDataField(&seams, QStringLiteral("MineTypeID"));
    type->setLookup(&types, QStringLiteral("MineTypeID"), QStringLiteral("MineTypeName"));
    type->move(0, 340);
    new StateColorBinding(&seams, &window);
  }

  QWidget window;
  DataGrid* grid;
  RecordView* record;
  PropertySheet* sheet;
  DatasetNavigator* nav;
  DbEdit* name;
  DbLookupCombo* type;
};

class DatasetLifetimeTest : public WidgetTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    seamsGoing = std::make_unique<Table>(QStringLiteral("SeamT"), &db, QStringLiteral("Seam"));
    types = std::make_unique<Table>(QStringLiteral("MineTypeT"), &db, QStringLiteral("MineType"));
    seamsGoing->open();
    types->open();
    for (int i = 1; i <= 2; ++i) {
      types->append();
      (*types)["MineTypeID"].setAsInteger(i);
      (*types)["MineTypeName"].setAsString(QStringLiteral("Type %1").arg(i));
      types->post();
      seamsGoing->append();
      (*seamsGoing)["SeamName"].setAsString(QStringLiteral("S%1").arg(i));
      (*seamsGoing)["MineTypeID"].setAsInteger(i);
      seamsGoing->post();
    }
    seamsGoing->first();
  }

  std::unique_ptr<Table> seamsGoing;
  std::unique_ptr<Table> types;
};

TEST_P(DatasetLifetimeTest, ControlsAndTheirDatasetsGoInEitherOrder) {
  const bool datasetsFirst = GetParam();
  auto bound = std::make_unique<BoundWindow>(*seamsGoing, *types);
  ASSERT_TRUE(showActive(bound->window));
  settle(50);
  ASSERT_EQ(bound->grid->model()->rowCount(), 2);
  ASSERT_EQ(bound->name->text(), QStringLiteral("S1"));
  ASSERT_EQ(bound->type->count(), 2);

  if (datasetsFirst) {
    seamsGoing.reset();
    types.reset();
    // Shown on, the controls are empty and read nothing of the datasets gone.
    bound->window.update();
    settle(50);
    EXPECT_EQ(bound->grid->dataset(), nullptr);
    EXPECT_EQ(bound->grid->model()->rowCount(), 0);
    EXPECT_EQ(bound->record->model()->rowCount(), 0);
    EXPECT_EQ(bound->sheet->currentColumn(), -1);
    EXPECT_EQ(bound->nav->dataset(), nullptr);
    EXPECT_FALSE(bound->nav->button(DatasetNavigator::Next)->isEnabled());
    EXPECT_EQ(bound->name->dataset(), nullptr);
    EXPECT_TRUE(bound->name->text().isEmpty());
    EXPECT_EQ(bound->type->lookupDataset(), nullptr);
    EXPECT_EQ(bound->type->count(), 0);
    bound.reset();
  } else {
    bound.reset();
    // Changes after the controls went reach none of them.
    seamsGoing->append();
    (*seamsGoing)["SeamName"].setAsString(QStringLiteral("S3"));
    seamsGoing->post();
    types->refresh();
    seamsGoing.reset();
    types.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(EitherFirst, DatasetLifetimeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "DatasetsFirst" : "ControlsFirst");
                         });

}  // namespace
