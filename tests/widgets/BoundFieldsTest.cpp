// Entry controls bound to fields: editing through the dataset, its rules and its errors.
#include <QApplication>
#include <QFocusEvent>
#include <QRadioButton>
#include <QTest>

#include "widgets/DatasetNavigator.h"
#include "widgets/DbFields.h"
#include "widgets/WidgetFixture.h"

using namespace quarnel;
using Nav = DatasetNavigator;

namespace {

// Sends the focus event straight to the control without moving the real focus: a bound control
// reacts as if the user entered it. A number edit then swaps its formatted text for the raw value
// ("$1,234.50" becomes "1234.5").
void focusIn(QWidget& w) {
  QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
  QCoreApplication::sendEvent(&w, &e);
}

// The matching focus loss: a number edit shows its display format again, and a memo writes its
// text into the field.
void focusOut(QWidget& w) {
  QFocusEvent e(QEvent::FocusOut, Qt::MouseFocusReason);
  QCoreApplication::sendEvent(&w, &e);
}

class BoundFieldsTest : public test::WidgetTest {
 protected:
  // Reads the name from the database file, not the dataset's buffer, so it shows only what a post
  // actually stored.
  QString storedName(int seamId) {
    return stored(QStringLiteral("SELECT SeamName FROM Seam WHERE SeamID = %1").arg(seamId))
        .toString();
  }
};

TEST_F(BoundFieldsTest, TypingEditsAndTheNavigatorPostsWhatWasTyped) {
  addSeams(2);
  DbEdit name;
  name.setDataField(&seams, "SeamName");
  Nav nav;
  nav.setDataset(&seams);
  int posts = 0;
  seams.afterPost = [&](Dataset&) { ++posts; };
  EXPECT_EQ(name.text(), "S01");
  EXPECT_EQ(name.maxLength(), 20);

  // keyClicks types at the cursor without selecting, so "x" is appended to "S01". That first
  // keystroke alone puts the dataset into Edit.
  QTest::keyClicks(&name, "x");
  EXPECT_EQ(seams.state(), DatasetState::Edit);
  EXPECT_EQ(name.text(), "S01x");
  // Code changing another field leaves the typed text alone.
  seams["Density"].setAsFloat(7);
  EXPECT_EQ(name.text(), "S01x");

  // The navigator's buttons take no focus: the text was never "finished", yet it is posted.
  EXPECT_TRUE(nav.doAction(Nav::Post));
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(storedName(1), "S01x");
  EXPECT_EQ(stored("SELECT Density FROM Seam WHERE SeamID = 1").toDouble(), 7.0);

  // Moving to the second record after the post shows that record's name. Typed text from the first
  // record does not carry over.
  nav.doAction(Nav::Next);
  EXPECT_EQ(name.text(), "S02");
}

TEST_F(BoundFieldsTest, DeniedPostIsShownAndNothingIsStored) {
  addSeams(1);
  seams.beforePost = [](Dataset& ds) {
    // Throwing EDenyPost from beforePost is how a rule refuses a post; its text is what the error
    // prompt must contain.
    if (ds["SeamName"].asString().contains("?")) throw EDenyPost("Seam names may not hold '?'");
  };
  DbEdit name;
  name.setDataField(&seams, "SeamName");
  Nav nav;
  nav.setDataset(&seams);

  QTest::keyClicks(&name, "?");
  QTest::keyClick(&name, Qt::Key_Return);  // finishes editing: the field holds the text
  EXPECT_EQ(seams["SeamName"].asString(), "S01?");
  // Registered before the post, because the error is shown while doAction runs.
  prompt.expect(PromptKind::Error, "may not hold");
  // A refused post returns false and leaves the dataset in Edit, so the user can correct the
  // value; the database still holds "S01".
  EXPECT_FALSE(nav.doAction(Nav::Post));
  EXPECT_EQ(seams.state(), DatasetState::Edit);
  EXPECT_EQ(storedName(1), "S01");

  // Cancel brings back the stored name and clears the control's modified flag.
  EXPECT_TRUE(nav.doAction(Nav::Cancel));
  EXPECT_EQ(name.text(), "S01");
  EXPECT_FALSE(name.modified());
}

TEST_F(BoundFieldsTest, CancelDropsTextNotYetWritten) {
  addSeams(1);
  DbEdit name;
  name.setDataField(&seams, "SeamName");
  Nav nav;
  nav.setDataset(&seams);
  QTest::keyClicks(&name, "zz");
  EXPECT_TRUE(nav.doAction(Nav::Cancel));
  EXPECT_EQ(name.text(), "S01");
  EXPECT_EQ(seams.state(), DatasetState::Browse);
  // A later editing-finished must not write the dropped text.
  emit name.editingFinished();
  EXPECT_EQ(seams.state(), DatasetState::Browse);
}

TEST_F(BoundFieldsTest, NumberShowsItsFormatUnlessBeingEditedAndRefusesText) {
  addSeams(1);
  seams.edit();
  // Set through the dataset and posted, so the control starts from a stored value of 1234.5.
  seams["Price"].setAsCurrency(1234.5);
  seams.post();
  DbNumberEdit price;
  price.setDataField(&seams, "Price");
  EXPECT_EQ(price.text(), "$1,234.50");
  // The format is set on the field before the control is bound, and the control shows the stored 1
  // as "1.00".
  seams["Density"].setDisplayFormat("0.00");
  DbNumberEdit density;
  density.setDataField(&seams, "Density");
  EXPECT_EQ(density.text(), "1.00");

  focusIn(price);
  EXPECT_EQ(price.text(), "1234.5");
  // Appended to the raw "1234.5", giving 1234.56 once Return writes it.
  QTest::keyClicks(&price, "6");
  QTest::keyClick(&price, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(seams["Price"].asCurrency(), 1234.56);
  focusOut(price);
  EXPECT_EQ(price.text(), "$1,234.56");

  focusIn(price);
  price.selectAll();
  QTest::keyClicks(&price, "12x");
  // Registered before Return, which is what triggers the parse of "12x".
  prompt.expect(PromptKind::Error, "'12x' is not a valid");
  QTest::keyClick(&price, Qt::Key_Return);
  QApplication::processEvents();  // the message shows once the field is done
  // Kept for correction, nothing written; Escape drops it.
  EXPECT_EQ(price.text(), "12x");
  EXPECT_DOUBLE_EQ(seams["Price"].asCurrency(), 1234.56);
  QTest::keyClick(&price, Qt::Key_Escape);
  // Escape restores the field's current value, 1234.56 from the earlier edit, not the value first
  // stored.
  EXPECT_EQ(price.text(), "1234.56");  // the value the field holds, as edited
}

TEST_F(BoundFieldsTest, CheckBoxWritesOnClick) {
  addSeams(1);
  DbCheckBox active("Active");
  active.setDataField(&seams, "Active");
  EXPECT_FALSE(active.isChecked());
  // A click writes at once; no focus loss is needed. The cancel then unchecks the box again.
  active.click();
  EXPECT_EQ(seams.state(), DatasetState::Edit);
  EXPECT_TRUE(seams["Active"].asBoolean());
  seams.cancel();
  EXPECT_FALSE(active.isChecked());
}

TEST_F(BoundFieldsTest, RadioGroupShowsAndWritesItemValues) {
  addSeams(1);
  DbRadioGroup method("Select DCF Method:");
  method.addItem("NPV Method", true);
  method.addItem("IRR Method", false);
  method.setDataField(&seams, "Active");
  DbRadioGroup mineType;
  mineType.addItem("Longwall", 8);
  mineType.addItem("Truck Shovel", "12");  // compared in the field's type
  mineType.setDataField(&seams, "MineTypeID");

  struct Case {
    const char* field;
    QVariant value;
    DbRadioGroup* group;
    int checked;
  };
  // Each case gives a field value and the item index that should be checked. A null value, or one
  // matching no item (5), checks none (-1). The string item "12" matches the integer 12.
  const std::vector<Case> cases{
      {"Active", QVariant(), &method, -1},
      {"Active", false, &method, 1},
      {"Active", true, &method, 0},
      {"MineTypeID", 8, &mineType, 0},
      {"MineTypeID", 12, &mineType, 1},
      {"MineTypeID", 5, &mineType, -1},
      {"MineTypeID", QVariant(), &mineType, -1},
  };
  for (const Case& c : cases) {
    seams.edit();
    seams[c.field].setValue(c.value);
    // Each value is posted so the group shows the record as stored, not a pending edit.
    seams.post();
    EXPECT_EQ(c.group->checkedIndex(), c.checked)
        << c.field << " " << c.value.toString().toStdString();
  }

  mineType.itemButton(0)->click();
  EXPECT_EQ(seams.state(), DatasetState::Edit);
  EXPECT_EQ(seams["MineTypeID"].asInteger(), 8);
  method.itemButton(1)->click();
  EXPECT_FALSE(seams["Active"].asBoolean());
  // Choosing the false item writes false, not null.
  EXPECT_FALSE(seams["Active"].isNull());
}

TEST_F(BoundFieldsTest, LookupComboListsNamesAndWritesTheKey) {
  addSeams(1);
  Table types("MineTypeT", &db, "MineType");
  types.open();
  for (const auto& [id, name] :
       std::vector<std::pair<int, QString>>{{8, "Longwall"}, {12, "Truck Shovel"}}) {
    types.append();
    types["MineTypeID"].setAsInteger(id);
    types["MineTypeName"].setAsString(name);
    types.post();
  }
  types.first();
  DbLookupCombo combo;
  combo.setDataField(&seams, "MineTypeID");
  combo.setLookup(&types, "MineTypeID", "MineTypeName");
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.currentIndex(), -1);  // no type yet

  combo.setCurrentIndex(1);
  // The write comes from activated, as a user's choice sends it; setCurrentIndex alone is not the
  // user's choice.
  emit combo.activated(1);  // as the user's choice does
  EXPECT_EQ(seams["MineTypeID"].asInteger(), 12);
  EXPECT_EQ(types.recNo(), 1);  // the lookup list never moves
  seams.post();
  EXPECT_EQ(stored("SELECT MineTypeID FROM Seam").toInt(), 12);

  // New rows of the lookup table are offered at once.
  types.append();
  types["MineTypeID"].setAsInteger(6);
  types["MineTypeName"].setAsString("Continuous");
  types.post();
  // After the lookup table gains a row, the list has three names. The selection still follows the
  // seam's key (12), not a list position.
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.currentText(), "Truck Shovel");
}

TEST_F(BoundFieldsTest, MemoWritesWhenLeft) {
  addSeams(1);
  DbMemo notes;
  notes.setDataField(&seams, "Notes");
  notes.setPlainText("first line\nsecond line");
  // setPlainText starts the edit, but the field stays null until the memo is left.
  EXPECT_EQ(seams.state(), DatasetState::Edit);
  EXPECT_TRUE(seams["Notes"].isNull());
  focusOut(notes);
  EXPECT_EQ(seams["Notes"].asString(), "first line\nsecond line");
}

TEST_F(BoundFieldsTest, ReadOnlyDatasetAndAutoEditOffKeepControlsFromEditing) {
  addSeams(1);
  DbEdit name;
  name.setDataField(&seams, "SeamName");
  DbEdit id;
  id.setDataField(&seams, "SeamID");
  EXPECT_FALSE(name.isReadOnly());
  EXPECT_TRUE(id.isReadOnly());  // the database assigns AutoInc keys

  // With autoEdit off, the control is read-only while the dataset is in Browse. It becomes
  // editable only while something else holds the dataset in Edit.
  name.setAutoEdit(false);
  EXPECT_TRUE(name.isReadOnly());
  seams.edit();
  EXPECT_FALSE(name.isReadOnly());
  seams.cancel();
  EXPECT_TRUE(name.isReadOnly());

  seams.close();
  // The dataset is reopened read-only.
  seams.setReadOnly(true);
  seams.open();
  DbCheckBox active;
  active.setDataField(&seams, "Active");
  // A click on a control over a read-only dataset leaves the box unchecked and starts no edit.
  active.click();
  EXPECT_FALSE(active.isChecked());
  EXPECT_EQ(seams.state(), DatasetState::Browse);
}

TEST_F(BoundFieldsTest, RefusedEditIsShownAndTheValueRestored) {
  addSeams(1);
  // A beforeEdit throwing EDenyDeleteEdit refuses the edit that the first keystroke would begin.
  seams.beforeEdit = [](Dataset&) { throw EDenyDeleteEdit("The \"None\" row cannot be changed"); };
  DbEdit name;
  name.setDataField(&seams, "SeamName");
  prompt.expect(PromptKind::Error, "cannot be changed");
  QTest::keyClicks(&name, "x");
  // The typed "x" is undone: the control shows the record's value again and is not marked
  // modified.
  EXPECT_EQ(name.text(), "S01");
  EXPECT_FALSE(name.modified());
  EXPECT_EQ(seams.state(), DatasetState::Browse);
}

}  // namespace
