// The data grid and the record view over a dataset.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <memory>

#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/RecordView.h"
#include "widgets/WidgetFixture.h"

using namespace quarnel;

namespace {

class GridTest : public test::WidgetTest {
 protected:
  // Maps a field name to the grid column that shows it: first its position among the dataset's
  // fields, then the model's mapping, since shown columns need not follow field order.
  int column(DataGrid& grid, const QString& field) {
    return grid.datasetModel()->columnOf(seams.fieldNames().indexOf(field));
  }
};

// Grid rows count from zero and record numbers from one: record 3 is row 2, and selecting row 4
// moves the cursor to record 5, the fifth seam, S05.
TEST_F(GridTest, CurrentRowAndCursorFollowEachOther) {
  addSeams(5);
  DataGrid grid;
  grid.setDataset(&seams);
  seams.setRecNo(3);
  EXPECT_EQ(grid.currentIndex().row(), 2);
  grid.setCurrentIndex(grid.model()->index(4, 1));
  EXPECT_EQ(seams.recNo(), 5);
  EXPECT_EQ(seams["SeamName"].asString(), "S05");
}

// Density cannot take the text, so setData returns false and the stored value stays at 1.0; the
// error prompt is registered before the edit that raises it.
TEST_F(GridTest, RefusedCellEditIsShown) {
  addSeams(1);
  DataGrid grid;
  grid.setDataset(&seams);
  prompt.expect(PromptKind::Error, "'heavy' is not a valid");
  EXPECT_FALSE(grid.model()->setData(grid.model()->index(0, column(grid, "Density")), "heavy"));
  QCoreApplication::processEvents();  // shown once the grid is done
  EXPECT_EQ(seams["Density"].asFloat(), 1.0);
}

// Posting from the navigator commits the text still in the grid's open editor and closes that
// editor before the row is written, so the database holds the typed name for row 1, SeamID 2.
TEST_F(GridTest, NavigatorPostWritesTheOpenCellEditorFirst) {
  addSeams(2);
  DataGrid grid;
  grid.setDataset(&seams);
  DatasetNavigator nav;
  nav.setDataset(&seams);
  const QModelIndex cell = grid.model()->index(1, column(grid, "SeamName"));
  grid.setCurrentIndex(cell);
  grid.edit(cell);
  auto* editor = qobject_cast<QLineEdit*>(grid.openEditor());
  ASSERT_NE(editor, nullptr);
  editor->setText("Renamed");
  EXPECT_TRUE(nav.doAction(DatasetNavigator::Post));
  EXPECT_EQ(grid.openEditor(), nullptr);
  EXPECT_EQ(stored("SELECT SeamName FROM Seam WHERE SeamID = 2").toString(), "Renamed");
}

TEST_F(GridTest, AListKeepsItsColumnsInOrderAndFittedThroughReloads) {
  // A calculated field comes after the stored ones, like a lookup; shown first, it is no
  // longer the column that takes the rest of the width.
  seams.close();
  seams.addField(test::fieldDef("Label", FieldType::String, 40, FieldKind::Calculated));
  seams.onCalcFields = [](Dataset& d) {
    d["Label"].setAsString(d["SeamName"].asString() + " of the rather long name");
  };
  seams.open();
  addSeams(2);
  // The caller owns the grid readOnlyGrid returns, which is why it goes straight into a
  // unique_ptr.
  DataGrid* grid = readOnlyGrid(&seams, nullptr, "Seams", 4);
  const std::unique_ptr<DataGrid> owned(grid);
  grid->resize(900, 200);
  grid->setShownFields({"Label", "SeamName", "Density"});
  const QFontMetrics fm(grid->font());
  // Three passes: as built, after a refresh, and after a close and open; each must keep the same
  // shown order and a Label column wide enough for its text.
  for (int reload = 0; reload < 3; ++reload) {
    SCOPED_TRACE(reload);
    QStringList shown;
    // The user sees the header's visual order, so each visual position is mapped back to its
    // logical column before hidden columns are skipped.
    for (int v = 0; v < grid->horizontalHeader()->count(); ++v) {
      const int c = grid->horizontalHeader()->logicalIndex(v);
      if (!grid->isColumnHidden(c))
        shown << grid->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(shown, QStringList({"Label", "SeamName", "Density"}));
    EXPECT_GE(grid->columnWidth(column(*grid, "Label")),
              fm.horizontalAdvance("S01 of the rather long name"));
    if (reload == 0) seams.refresh();
    if (reload == 1) {
      seams.close();
      seams.open();
    }
  }
}

// Each column becomes its widest text plus 10 pixels; with no rows only the field name counts, so
// the width of 3 set first is replaced.
TEST_F(GridTest, AutoSizeFitsNamesAndTextsAndReturnsToTheFirstRow) {
  seams.close();
  seams.open();
  DataGrid grid;
  grid.setDataset(&seams);
  const QFontMetrics fm(grid.font());
  const int nameColumn = column(grid, "SeamName");
  grid.setColumnWidth(nameColumn, 3);

  grid.autoSizeColumns();  // no rows: the field names decide
  EXPECT_EQ(grid.columnWidth(nameColumn), fm.horizontalAdvance("SeamName") + 10);

  addSeams(3);
  seams.edit();
  seams["SeamName"].setAsString("  A much longer one  ");  // measured trimmed
  seams.post();
  // The cursor is left on record 3 to show that autosizing, which reads the rows, brings it back
  // to record 1 and grid row 0.
  seams.setRecNo(3);
  grid.autoSizeColumns();
  EXPECT_EQ(grid.columnWidth(nameColumn), fm.horizontalAdvance("A much longer one") + 10);
  EXPECT_EQ(seams.recNo(), 1);
  EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST_F(GridTest, RecordViewShowsFieldsAsRowsAndEditsThroughTheDataset) {
  addSeams(2);
  seams["Density"].setDisplayLabel("Coal Density");
  seams["Notes"].setVisible(false);
  seams.close();
  seams.open();
  seams.setRecNo(2);
  RecordView view;
  view.setDataset(&seams);
  QAbstractItemModel* m = view.model();
  // Each visible field is one row; Notes is hidden, so there is one row fewer than the dataset has
  // fields.
  ASSERT_EQ(m->rowCount(), seams.fieldCount() - 1);
  int densityRow = -1;
  // The caption column is searched for the display label, not for the field name.
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->index(r, RecordView::kCaptionColumn).data().toString() == "Coal Density") densityRow = r;
  ASSERT_GE(densityRow, 0);
  const QModelIndex density = m->index(densityRow, RecordView::kValueColumn);
  EXPECT_EQ(density.data().toString(), "2");

  // An accepted value puts the dataset into Edit and writes the parsed number; the refused one
  // below leaves 2.5 in place.
  EXPECT_TRUE(m->setData(density, "2.5"));
  EXPECT_EQ(seams.state(), DatasetState::Edit);
  EXPECT_DOUBLE_EQ(seams["Density"].asFloat(), 2.5);
  prompt.expect(PromptKind::Error, "is not a valid");
  EXPECT_FALSE(m->setData(density, "dense"));
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(seams["Density"].asFloat(), 2.5);

  seams.post();
  // The index is kept across post and first and reads whatever record is current, so it now shows
  // the first seam's density, 1.
  seams.first();
  EXPECT_EQ(density.data().toString(), "1");
  EXPECT_FALSE(m->flags(m->index(0, RecordView::kValueColumn)) & Qt::ItemIsEditable);  // SeamID
}

}  // namespace
