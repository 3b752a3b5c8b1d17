/*
 * Tests DatasetModel, the Qt item model over a Dataset, against a three-row Mine table in a
 * temporary folder: ID is hidden, Label is calculated from Name, a beforePost rule refuses an
 * empty name, and counters record posts and scrolls. makeModel builds the model with a fatal
 * QAbstractItemModelTester, a selection model bound to it and a spy on resets, in that order. The
 * tests check that the cursor and the view's current index follow each other, and that setData
 * edits the row and posting happens when the cursor leaves it. They also check that inserts, posts
 * and deletes move single rows, while opening, closing, filters, index changes and bulk appends
 * reset the model. storedNames reads through a second database handle, so it shows only what was
 * posted.
 */
#include "platform/DatasetModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>
#include <tuple>

#include "platform/CursorGuards.h"
#include "platform/Database.h"
#include "platform/DatabaseFolder.h"
#include "support/FieldDefs.h"

namespace quarnel {
namespace {

using test::fieldDef;

// Columns of the model over the fixture's table (ID is hidden).
enum Col { kName = 0, kTonnes = 1, kOpen = 2, kLabel = 3 };

class DatasetModelTest : public ::testing::Test {
 protected:
  // The table is created on disk before db_ opens it, and the three rows are posted before the
  // beforePost and afterScroll handlers are set, so setup adds nothing to posts_ or scrolls_.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    TableStructure t;
    t.name = "Mine";
    t.fields = {fieldDef("ID", FieldType::AutoInc), fieldDef("Name", FieldType::String, 20),
                fieldDef("Tonnes", FieldType::Float), fieldDef("Open", FieldType::Boolean)};
    t.primaryKey = {"ID"};
    DatabaseFolder(dir_.path()).createTable(t);
    db_.setFolder(dir_.path());
    db_.open();
    table_ = std::make_unique<Table>("Mine", &db_, "Mine");
    // Added before open as a calculated field; onCalcFields fills it per record, e.g. Alpha gives
    // "Alpha!".
    table_->addField(fieldDef("Label", FieldType::String, 30, FieldKind::Calculated));
    table_->onCalcFields = [](Dataset& d) { d["Label"].setAsString(d["Name"].asString() + "!"); };
    table_->open();
    for (auto [name, tonnes, open] :
         {std::tuple{"Alpha", 10.5, true}, std::tuple{"Bravo", 20.0, false},
          std::tuple{"Charlie", 30.0, true}}) {
      table_->append();
      (*table_)["Name"].setAsString(name);
      (*table_)["Tonnes"].setAsFloat(tonnes);
      (*table_)["Open"].setAsBoolean(open);
      table_->post();
    }
    (*table_)["ID"].setVisible(false);
    (*table_)["Name"].setDisplayLabel("Mine name");
    // Leaves the cursor on the first record, recNo 1, before scrolls are counted.
    table_->first();
    table_->beforePost = [this](Dataset& d) {
      ++posts_;
      // The EDenyPost message is what the model later reports as its error text.
      if (d["Name"].asString().isEmpty()) throw EDenyPost("A mine needs a name");
    };
    table_->afterScroll = [this](Dataset&) { ++scrolls_; };
  }

  // The tester is attached first so it checks every later signal; binding the selection model lets
  // the model drive and follow the current index; the reset spy is made last so it counts only
  // resets after construction.
  void makeModel() {
    model_ = std::make_unique<DatasetModel>(table_.get());
    tester_ = std::make_unique<QAbstractItemModelTester>(
        model_.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    selection_ = std::make_unique<QItemSelectionModel>(model_.get());
    model_->setSelectionModel(selection_.get());
    resets_ = std::make_unique<QSignalSpy>(model_.get(), &QAbstractItemModel::modelReset);
  }

  QModelIndex at(int row, int col) const { return model_->index(row, col); }
  QString text(int row, int col) const { return at(row, col).data().toString(); }
  QStringList shownNames() const {
    QStringList names;
    for (int r = 0; r < model_->rowCount(); ++r) names << text(r, kName);
    return names;
  }

  // Names as stored, read through a handle of its own.
  QStringList storedNames() const {
    // A separate Database over the same folder sees only posted rows, never the edit buffer of
    // table_.
    Database other;
    other.setFolder(dir_.path());
    other.open();
    Table t("Check", &other, "Mine");
    t.open();
    QStringList names;
    for (t.first(); !t.eof(); t.next()) names << t["Name"].asString();
    return names;
  }

  QTemporaryDir dir_;
  Database db_;
  std::unique_ptr<Table> table_;
  std::unique_ptr<DatasetModel> model_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
  std::unique_ptr<QItemSelectionModel> selection_;
  std::unique_ptr<QSignalSpy> resets_;  // posts, insertions and deletions move single rows
  int posts_ = 0;
  int scrolls_ = 0;
};

TEST_F(DatasetModelTest, ShowsVisibleFieldsAndRowsWithoutMovingTheCursor) {
  table_->setRecNo(2);
  makeModel();
  // Cleared after building so only the cell reads below are checked for not scrolling.
  scrolls_ = 0;
  ASSERT_EQ(model_->rowCount(), 3);
  // Four columns because ID is hidden: Name, Tonnes, Open and Label, as in Col.
  ASSERT_EQ(model_->columnCount(), 4);
  EXPECT_EQ(model_->headerData(kName, Qt::Horizontal).toString(), "Mine name");
  EXPECT_EQ(model_->headerData(kTonnes, Qt::Horizontal).toString(), "Tonnes");
  EXPECT_EQ(model_->headerData(kLabel, Qt::Horizontal).toString(), "Label");
  EXPECT_EQ(model_->fieldIndex(kName), table_->fieldNames().indexOf("Name"));
  // A hidden field has no column.
  EXPECT_EQ(model_->columnOf(table_->fieldNames().indexOf("ID")), -1);

  EXPECT_EQ(shownNames(), (QStringList{"Alpha", "Bravo", "Charlie"}));
  // Calculated values are those of each row, not of the current one.
  EXPECT_EQ(text(0, kLabel), "Alpha!");
  EXPECT_EQ(text(2, kLabel), "Charlie!");
  EXPECT_EQ(at(0, kTonnes).data(Qt::EditRole), QVariant(10.5));
  // Only the Boolean field answers CheckStateRole, and only the numeric one is right-aligned.
  EXPECT_EQ(at(0, kOpen).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(at(1, kOpen).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_FALSE(at(0, kName).data(Qt::CheckStateRole).isValid());
  EXPECT_EQ(qvariant_cast<Qt::Alignment>(at(0, kTonnes).data(Qt::TextAlignmentRole)) &
                Qt::AlignHorizontal_Mask,
            Qt::AlignRight);
  EXPECT_FALSE(at(0, kName).data(Qt::TextAlignmentRole).isValid());

  // Reading every row left the cursor at 2, unscrolled and in Browse.
  EXPECT_EQ(table_->recNo(), 2);
  EXPECT_EQ(scrolls_, 0);
  EXPECT_EQ(table_->state(), DatasetState::Browse);
}

TEST_F(DatasetModelTest, AViewsOwnTitlesLeaveTheFieldAndOtherViewsAlone) {
  makeModel();
  DatasetModel other(table_.get());
  QSignalSpy changed(model_.get(), &QAbstractItemModel::headerDataChanged);
  // "name" finds Name, so titles match field names regardless of case; each title set emits one
  // headerDataChanged, and neither the other model nor the field's display label changes.
  model_->setFieldTitle("name", "Resource Name");
  model_->setFieldTitle("Label", "Tag");
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(model_->headerData(kName, Qt::Horizontal).toString(), "Resource Name");
  EXPECT_EQ(model_->headerData(kLabel, Qt::Horizontal).toString(), "Tag");
  EXPECT_EQ(model_->headerData(kTonnes, Qt::Horizontal).toString(), "Tonnes");
  EXPECT_EQ(other.headerData(kName, Qt::Horizontal).toString(), "Mine name");
  EXPECT_EQ((*table_)["Name"].displayLabel(), "Mine name");
  // An empty title falls back to the field's display label.
  model_->setFieldTitle("Name", QString());
  EXPECT_EQ(model_->headerData(kName, Qt::Horizontal).toString(), "Mine name");
  // Kept through a reopening, which makes the fields anew.
  model_->setFieldTitle("Name", "Resource Name");
  table_->close();
  table_->open();
  // The column is looked up again because reopening makes the fields anew; the title survives by
  // field name.
  const int name = model_->columnOf(table_->fieldNames().indexOf("Name"));
  EXPECT_EQ(model_->headerData(name, Qt::Horizontal).toString(), "Resource Name");
}

TEST_F(DatasetModelTest, FollowsTheDatasetOpeningAndClosing) {
  // Over a closed dataset the model is empty with no current row; opening gives exactly one reset
  // and puts the current index on row 0.
  table_->close();
  makeModel();
  EXPECT_EQ(model_->rowCount(), 0);
  EXPECT_EQ(model_->columnCount(), 0);
  EXPECT_EQ(model_->currentRow(), -1);

  QSignalSpy resets(model_.get(), &QAbstractItemModel::modelReset);
  table_->open();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(model_->rowCount(), 3);
  EXPECT_EQ(model_->columnCount(), 4);
  EXPECT_EQ(selection_->currentIndex().row(), 0);

  table_->close();
  EXPECT_EQ(model_->rowCount(), 0);
  EXPECT_EQ(model_->columnCount(), 0);
  EXPECT_FALSE(selection_->currentIndex().isValid());
}

TEST_F(DatasetModelTest, EditabilityFollowsDatasetAndField) {
  (*table_)["ID"].setVisible(true);
  makeModel();
  auto editable = [&](const QString& field) {
    return model_->flags(at(0, model_->columnOf(table_->fieldNames().indexOf(field)))) &
           Qt::ItemIsEditable;
  };
  EXPECT_TRUE(editable("Name"));
  EXPECT_TRUE(editable("Tonnes"));
  EXPECT_FALSE(editable("ID"));     // the database assigns it
  EXPECT_FALSE(editable("Label"));  // calculated
  const int openCol = model_->columnOf(table_->fieldNames().indexOf("Open"));
  EXPECT_TRUE(model_->flags(at(0, openCol)) & Qt::ItemIsUserCheckable);

  (*table_)["Tonnes"].setReadOnly(true);
  EXPECT_FALSE(editable("Tonnes"));
  const int tonnesCol = model_->columnOf(table_->fieldNames().indexOf("Tonnes"));
  EXPECT_FALSE(model_->setData(at(0, tonnesCol), 5.0));

  // A read-only dataset refuses setData silently: no error signal and no Edit state.
  table_->setReadOnly(true);
  EXPECT_FALSE(editable("Name"));
  QSignalSpy errors(model_.get(), &DatasetModel::error);
  const int nameCol = model_->columnOf(table_->fieldNames().indexOf("Name"));
  EXPECT_FALSE(model_->setData(at(0, nameCol), "Zed"));
  EXPECT_EQ(errors.count(), 0);
  EXPECT_EQ(table_->state(), DatasetState::Browse);
}

TEST_F(DatasetModelTest, QueryResultsAreReadOnly) {
  Query q("Q", &db_);
  // Descending order puts Charlie in row 0.
  q.setSql("SELECT Name, Tonnes FROM Mine ORDER BY Name DESC");
  q.open();
  DatasetModel model(&q);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.index(0, 0).data().toString(), "Charlie");
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(model.index(0, 0), "Zed"));
}

TEST_F(DatasetModelTest, SetDataEditsTheRowAndLeavingItPosts) {
  makeModel();
  QSignalSpy changed(model_.get(), &QAbstractItemModel::dataChanged);
  // Rows are 0-based and recNo 1-based, so editing row 1 moves the cursor to recNo 2 and enters
  // Edit without posting; Label is recalculated and the vertical header marks the edited row.
  ASSERT_TRUE(model_->setData(at(1, kName), "Bravissimo"));
  EXPECT_EQ(table_->recNo(), 2);
  EXPECT_EQ(selection_->currentIndex().row(), 1);
  EXPECT_EQ(table_->state(), DatasetState::Edit);
  EXPECT_EQ(posts_, 0);
  EXPECT_EQ(text(1, kName), "Bravissimo");
  EXPECT_EQ(text(1, kLabel), "Bravissimo!");
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(changed.last().at(0).value<QModelIndex>().row(), 1);
  EXPECT_EQ(model_->headerData(1, Qt::Vertical).toString(), QString::fromUtf8("\u270E"));

  // Text from an editor converts through the field; other values are assigned as they are.
  ASSERT_TRUE(model_->setData(at(1, kTonnes), "12.5"));
  EXPECT_EQ(at(1, kTonnes).data(Qt::EditRole), QVariant(12.5));
  ASSERT_TRUE(model_->setData(at(1, kOpen), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(at(1, kOpen).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  // Nothing is stored yet because the edit is still pending.
  EXPECT_EQ(storedNames(), (QStringList{"Alpha", "Bravo", "Charlie"}));

  // Moving the cursor posts: one post, row 1's marker cleared, row 2 shows the current-row marker.
  table_->next();
  EXPECT_EQ(posts_, 1);
  EXPECT_EQ(storedNames(), (QStringList{"Alpha", "Bravissimo", "Charlie"}));
  EXPECT_EQ(model_->headerData(1, Qt::Vertical).toString(), QString());
  EXPECT_EQ(model_->headerData(2, Qt::Vertical).toString(), QString::fromUtf8("\u25B6"));

  // An edit in another row posts the one being left first.
  ASSERT_TRUE(model_->setData(at(0, kTonnes), 7.25));
  EXPECT_EQ(posts_, 1);  // nothing was pending on row 2
  ASSERT_TRUE(model_->setData(at(2, kName), "Charles"));
  EXPECT_EQ(posts_, 2);
  EXPECT_EQ(table_->recNo(), 3);
  table_->post();
  EXPECT_EQ(storedNames(), (QStringList{"Alpha", "Bravissimo", "Charles"}));
  EXPECT_EQ(at(0, kTonnes).data(Qt::EditRole), QVariant(7.25));
}

TEST_F(DatasetModelTest, RefusalsAreReportedAndNothingIsStored) {
  makeModel();
  QSignalSpy errors(model_.get(), &DatasetModel::error);

  // A text that does not convert.
  EXPECT_FALSE(model_->setData(at(0, kTonnes), "heavy"));
  ASSERT_EQ(errors.count(), 1);
  EXPECT_FALSE(model_->lastError().isEmpty());
  EXPECT_EQ(errors.takeFirst().at(0).toString(), model_->lastError());
  EXPECT_EQ(at(0, kTonnes).data(Qt::EditRole), QVariant(10.5));

  // A rule denying the post when the cursor leaves, by an edit elsewhere or by the view.
  ASSERT_TRUE(model_->setData(at(0, kName), ""));
  EXPECT_FALSE(model_->setData(at(1, kName), "Bert"));
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors.takeFirst().at(0).toString(), "A mine needs a name");
  // A move by the view is refused the same way and reported again; posts_ is 2, one per attempt.
  selection_->setCurrentIndex(at(2, kName), QItemSelectionModel::ClearAndSelect);
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(model_->lastError(), "A mine needs a name");
  EXPECT_EQ(posts_, 2);

  // The cursor and the view stay on the row being edited; no other row took the value.
  EXPECT_EQ(table_->recNo(), 1);
  EXPECT_EQ(table_->state(), DatasetState::Edit);
  EXPECT_EQ(selection_->currentIndex().row(), 0);
  // Row 0 shows the unposted empty name from the edit buffer.
  EXPECT_EQ(shownNames(), (QStringList{"", "Bravo", "Charlie"}));

  // cancel restores the row; last() then proves nothing was left to post.
  table_->cancel();
  EXPECT_EQ(shownNames(), (QStringList{"Alpha", "Bravo", "Charlie"}));
  table_->last();
  EXPECT_EQ(storedNames(), (QStringList{"Alpha", "Bravo", "Charlie"}));
}

TEST_F(DatasetModelTest, CursorAndViewFollowEachOtherWithoutEchoes) {
  makeModel();
  QSignalSpy rowSpy(model_.get(), &DatasetModel::currentRowChanged);
  EXPECT_EQ(selection_->currentIndex().row(), 0);

  // A cursor move emits currentRowChanged once with the 0-based row and selects that row.
  table_->last();
  ASSERT_EQ(rowSpy.count(), 1);
  EXPECT_EQ(rowSpy.takeFirst().at(0).toInt(), 2);
  EXPECT_EQ(selection_->currentIndex().row(), 2);
  EXPECT_TRUE(selection_->isRowSelected(2, {}));

  scrolls_ = 0;
  // A view move scrolls the cursor exactly once and reports the new row.
  selection_->setCurrentIndex(at(1, kTonnes), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(table_->recNo(), 2);
  EXPECT_EQ(scrolls_, 1);
  ASSERT_EQ(rowSpy.count(), 1);
  EXPECT_EQ(rowSpy.takeFirst().at(0).toInt(), 1);
  EXPECT_EQ(selection_->currentIndex(), at(1, kTonnes));

  // Another column of the same row does not move the cursor; a cursor move keeps the column.
  selection_->setCurrentIndex(at(1, kOpen), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(scrolls_, 1);
  table_->first();
  EXPECT_EQ(selection_->currentIndex(), at(0, kOpen));

  // Unbound, the view no longer follows.
  model_->setSelectionModel(nullptr);
  table_->last();
  EXPECT_EQ(selection_->currentIndex().row(), 0);
}

// Posting the row being left re-sorts it; the edit or move must still reach the record the
// view showed at the target row.
struct ResortCase {
  // Row edited first, before any re-sort.
  int editRow;
  const char* newName;
  // Row edited second, counted in the layout shown before the first edit is posted.
  int targetRow;
  // storedNames reads the table without an index, so stored names come in ID order while shown
  // names follow the Name index.
  QStringList expectedStored;  // by ID
  QStringList expectedShown;   // by name
};

// Names the case in test output.
void PrintTo(const ResortCase& c, std::ostream* os) {
  *os << "row " << c.editRow << " renamed " << c.newName << ", then row " << c.targetRow;
}

class DatasetModelResortTest : public DatasetModelTest,
                               public ::testing::WithParamInterface<ResortCase> {};

TEST_P(DatasetModelResortTest, EditElsewhereLandsOnTheRecordShown) {
  const ResortCase& c = GetParam();
  // Indexing on Name makes posting re-sort; e.g. in the first case Alpha becomes Zulu and sorts
  // last, so Charlie, shown at target row 2, moves to row 1 and must still receive the 99.
  table_->setIndexFieldNames("Name");
  makeModel();
  ASSERT_TRUE(model_->setData(at(c.editRow, kName), c.newName));
  ASSERT_TRUE(model_->setData(at(c.targetRow, kTonnes), 99.0));
  table_->post();
  EXPECT_EQ(storedNames(), c.expectedStored);
  EXPECT_EQ(shownNames(), c.expectedShown);
  EXPECT_EQ(text(table_->recNo() - 1, kTonnes), "99");
  EXPECT_EQ(selection_->currentIndex().row(), table_->recNo() - 1);
  EXPECT_EQ(resets_->count(), 0);
}

TEST_P(DatasetModelResortTest, ViewMoveLandsOnTheRecordShown) {
  const ResortCase& c = GetParam();
  table_->setIndexFieldNames("Name");
  makeModel();
  ASSERT_TRUE(model_->setData(at(c.editRow, kName), c.newName));
  // Captured before the move, because the post it triggers re-sorts the rows.
  const QString target = text(c.targetRow, kName);
  selection_->setCurrentIndex(at(c.targetRow, kName), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ((*table_)["Name"].asString(), target);
  EXPECT_EQ(selection_->currentIndex().row(), table_->recNo() - 1);
  EXPECT_EQ(text(selection_->currentIndex().row(), kName), target);
  EXPECT_EQ(resets_->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, DatasetModelResortTest,
    ::testing::Values(
        // Alpha becomes Zulu and moves behind Charlie, the target moves up.
        ResortCase{0, "Zulu", 2, {"Zulu", "Bravo", "Charlie"}, {"Bravo", "Charlie", "Zulu"}},
        // Charlie becomes Aaron and moves to the front, the target moves down.
        ResortCase{2, "Aaron", 1, {"Alpha", "Bravo", "Aaron"}, {"Aaron", "Alpha", "Bravo"}},
        // Bravo moves past a target in front of it: the target keeps its row.
        ResortCase{1, "Zulu", 0, {"Alpha", "Zulu", "Charlie"}, {"Alpha", "Charlie", "Zulu"}}));

TEST_F(DatasetModelTest, InsertingPostingAndDeletingRows) {
  makeModel();
  table_->setRecNo(2);
  // Inserting at recNo 2 opens a blank row 1, marked "*" in the vertical header, and makes it
  // current.
  table_->insert();
  ASSERT_EQ(model_->rowCount(), 4);
  EXPECT_EQ(shownNames(), (QStringList{"Alpha", "", "Bravo", "Charlie"}));
  EXPECT_EQ(model_->currentRow(), 1);
  EXPECT_EQ(selection_->currentIndex().row(), 1);
  EXPECT_EQ(model_->headerData(1, Qt::Vertical).toString(), "*");

  ASSERT_TRUE(model_->setData(at(1, kName), "Delta"));
  EXPECT_EQ(table_->state(), DatasetState::Insert);
  EXPECT_EQ(text(1, kLabel), "Delta!");

  // Leaving posts; the new row sorts last by ID and the view follows to the row chosen.
  selection_->setCurrentIndex(at(3, kName), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(posts_, 1);
  EXPECT_EQ((*table_)["Name"].asString(), "Charlie");
  EXPECT_EQ(shownNames(), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));
  EXPECT_EQ(selection_->currentIndex().row(), 2);
  EXPECT_EQ(storedNames(), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));

  // An inserted row left unchanged goes away again.
  table_->insert();
  ASSERT_EQ(model_->rowCount(), 5);
  selection_->setCurrentIndex(at(4, kName), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(posts_, 1);
  EXPECT_EQ((*table_)["Name"].asString(), "Delta");
  EXPECT_EQ(model_->rowCount(), 4);
  EXPECT_EQ(selection_->currentIndex().row(), 3);

  // Removing Delta leaves row 2 current; three removals from the first row then empty the dataset,
  // leaving no current row or index.
  table_->remove();
  EXPECT_EQ(shownNames(), (QStringList{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(selection_->currentIndex().row(), 2);
  table_->first();
  table_->remove();
  table_->remove();
  table_->remove();
  EXPECT_EQ(model_->rowCount(), 0);
  EXPECT_EQ(model_->currentRow(), -1);
  EXPECT_FALSE(selection_->currentIndex().isValid());
  EXPECT_EQ(storedNames(), QStringList{});

  // An edit in an empty dataset has no row to go to.
  table_->append();
  ASSERT_EQ(model_->rowCount(), 1);
  ASSERT_TRUE(model_->setData(at(0, kName), "Echo"));
  table_->post();
  EXPECT_EQ(storedNames(), QStringList{"Echo"});
  EXPECT_EQ(resets_->count(), 0);
}

TEST_F(DatasetModelTest, FilterAndIndexChangesResetTheModel) {
  makeModel();
  // Setting the filter while unfiltered is not counted: the spy starts after it.
  table_->setFilter("Tonnes > 15");
  QSignalSpy resets(model_.get(), &QAbstractItemModel::modelReset);
  table_->setFiltered(true);
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(shownNames(), (QStringList{"Bravo", "Charlie"}));
  EXPECT_EQ(selection_->currentIndex().row(), model_->currentRow());

  table_->setFilter("Tonnes > 25");
  EXPECT_EQ(resets.count(), 2);
  EXPECT_EQ(shownNames(), QStringList{"Charlie"});

  table_->setFiltered(false);
  table_->setIndexFieldNames("Tonnes");
  // Unfiltering and changing the index reset once each, giving four in all.
  EXPECT_EQ(resets.count(), 4);
  EXPECT_EQ(shownNames(), (QStringList{"Alpha", "Bravo", "Charlie"}));

  // Shown fields are taken again too.
  (*table_)["Label"].setVisible(false);
  table_->refresh();
  EXPECT_EQ(model_->columnCount(), 3);
}

// After an import's bulk append the view shows every row, on the last one written, though the
// cursor held none of them meanwhile.
TEST_F(DatasetModelTest, AViewShowsTheRowsOfABulkAppendWhenItEnds) {
  makeModel();
  QSignalSpy resets(model_.get(), &QAbstractItemModel::modelReset);
  {
    // Resets are held while the guards live; both ending gives one reset, with the view on the
    // last row written and Label calculated for it.
    const ControlsOff quiet(*table_);
    const BulkAppend stream(*table_);
    for (const char* name : {"Delta", "Echo", "Foxtrot"}) {
      table_->append();
      (*table_)["Name"].setAsString(name);
      table_->post();
    }
    EXPECT_EQ(resets.count(), 0);
  }
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(shownNames(), (QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"}));
  EXPECT_EQ(text(5, kLabel), "Foxtrot!");
  EXPECT_EQ(model_->currentRow(), 5);
  EXPECT_EQ(selection_->currentIndex().row(), 5);
}

TEST_F(DatasetModelTest, ChangesMadeThroughTheDatasetReachTheView) {
  makeModel();
  // recNo 3 is row 2, so entering Edit emits one vertical headerDataChanged for row 2, and setting
  // Name emits dataChanged over that row's columns 0 to 3.
  table_->setRecNo(3);
  QSignalSpy changed(model_.get(), &QAbstractItemModel::dataChanged);
  QSignalSpy headers(model_.get(), &QAbstractItemModel::headerDataChanged);
  table_->edit();
  ASSERT_EQ(headers.count(), 1);
  EXPECT_EQ(headers.at(0).at(0).value<Qt::Orientation>(), Qt::Vertical);
  EXPECT_EQ(headers.at(0).at(1).toInt(), 2);
  (*table_)["Name"].setAsString("Carla");
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_EQ(changed.last().at(0).value<QModelIndex>(), at(2, 0));
  EXPECT_EQ(changed.last().at(1).value<QModelIndex>(), at(2, 3));
  EXPECT_EQ(text(2, kName), "Carla");

  // While controls are disabled nothing is said; enabling says it once.
  table_->post();
  QSignalSpy resets(model_.get(), &QAbstractItemModel::modelReset);
  // With controls disabled the remove emits nothing and the view still counts three rows, the last
  // reading empty; enabling emits one reset and the current index lands on row 0.
  table_->disableControls();
  table_->first();
  table_->remove();
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(shownNames(), (QStringList{"Bravo", "Carla", ""}));  // rows past the end read empty
  table_->enableControls();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(shownNames(), (QStringList{"Bravo", "Carla"}));
  EXPECT_EQ(selection_->currentIndex().row(), 0);
}

}  // namespace
}  // namespace quarnel
