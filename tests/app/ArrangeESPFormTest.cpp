/*
 * Drives the ordering dialog over its areas, hourly and salaried crew and equipment lists, built
 * on the calculator fixture's mine and project data. FormActivate fills the list from the stored
 * order of the chosen mode, dropping any move not yet confirmed; Up and Down move the current
 * entry and do nothing at either end. Ok writes each entry's SortingCode as five times its
 * position in the list, while Cancel writes nothing. The dialog also runs modally as a base-form
 * window with the inherited Help and Reports menus.
 */
#include "app/ArrangeESPForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "engine/DCFCalculatorFixture.h"
#include "platform/HelpService.h"
#include "support/Rows.h"
#include "widgets/StatusPanels.h"

namespace quarnel {
namespace {

class ArrangeESPFormTest : public ::testing::Test, public test::CalculatorFixture {
 protected:
  // The texts of the list's entries from top to bottom.
  QStringList listed() const {
    QStringList out;
    for (int i = 0; i < form.ItemsLB->count(); ++i) out << form.ItemsLB->item(i)->text();
    return out;
  }
  // The first column of each result row, as integers.
  QList<int> codes(const QString& sql) {
    QList<int> out;
    for (const QString& r : test::rows(tdb.folder, sql)) out << r.toInt();
    return out;
  }
  // Built on the fixture's datasets before the test opens the database; each test calls open()
  // before activating it.
  TArrangeESPForm form{mineData, projectData};
};

TEST_F(ArrangeESPFormTest, AreasStoreTheirNewOrderInStepsOfFive) {
  QList<int> ids;
  for (const char* name : {"A", "B", "C", "D"}) ids << addArea(cmArea(name, 1));
  open();
  form.ArrangeMode = TArrangeESPForm::Areas;
  form.FormActivate();
  EXPECT_EQ(listed(), (QStringList{"A", "B", "C", "D"}));
  EXPECT_EQ(form.StatusBar1->text(TArrangeESPForm::ListPanel), QStringLiteral("Area"));

  // Up on the first entry changes nothing; D goes to the top, A to the bottom.
  form.UpBtnClick();
  form.ItemsLB->setCurrentRow(3);
  // Three Ups move D from row 3 to row 0, giving D, A, B, C.
  for (int i = 0; i < 3; ++i) form.UpBtnClick();
  // Row 1 is now A: two Downs take it to the bottom, the third does nothing, giving D, B, C, A.
  form.ItemsLB->setCurrentRow(1);
  form.DownBtnClick();
  form.DownBtnClick();
  form.DownBtnClick();  // already last
  EXPECT_EQ(listed(), (QStringList{"D", "B", "C", "A"}));
  EXPECT_EQ(form.ItemsLB->currentRow(), 3);
  // The keys follow the entries, so the last key is A's.
  EXPECT_EQ(form.OwnKeys.last().toInt(), ids[0]);

  form.OkBtnClick();
  // Positions times five, read in AreaID order: A at 3 gives 15, B at 1 gives 5, C at 2 gives 10,
  // D at 0 gives 0.
  EXPECT_EQ(codes(QStringLiteral("SELECT SortingCode FROM Area ORDER BY AreaID")),
            (QList<int>{15, 5, 10, 0}));
  EXPECT_FALSE(projectData.AreaSortQ.active());

  // The next showing lists the stored order; moves not confirmed are dropped on activation.
  form.FormActivate();
  EXPECT_EQ(listed(), (QStringList{"D", "B", "C", "A"}));
  form.DownBtnClick();
  form.FormActivate();
  EXPECT_EQ(listed(), (QStringList{"D", "B", "C", "A"}));
  form.CancelBtnClick();
  EXPECT_EQ(codes(QStringLiteral("SELECT SortingCode FROM Area ORDER BY AreaID")),
            (QList<int>{15, 5, 10, 0}));
}

// The order dialog is a base-form window run modally: its Help menu's "&Introduction" shows the
// introduction, then the dialog's own topic; "Ok" ends the run with the order stored.
TEST_F(ArrangeESPFormTest, RunsModallyWithTheBaseFormsMenus) {
  const int a = addArea(cmArea("A", 1));
  const int b = addArea(cmArea("B", 1));
  open();
  form.ArrangeMode = TArrangeESPForm::Areas;
  RecordedHelp help;
  bool ran = false;
  // Fires inside exec's event loop, so these checks run while the dialog is the active modal
  // window.
  QTimer::singleShot(0, [&] {
    ran = QTest::qWaitForWindowActive(&form);
    EXPECT_TRUE(QApplication::activeModalWidget() == &form);
    EXPECT_EQ(listed(), (QStringList{"A", "B"}));
    EXPECT_FALSE(form.ReportsMenu->menuAction()->isEnabled());
    EXPECT_EQ(form.Introduction1->text(), QStringLiteral("&Introduction"));
    form.Introduction1->trigger();
    EXPECT_EQ(help.contexts(), (std::vector<int>{kIntroductionHelp, 9}));
    QTest::mouseClick(form.DownBtn, Qt::LeftButton);
    QTest::mouseClick(form.OkBtn, Qt::LeftButton);
  });
  // Should anything above fail to end the run, it ends all the same.
  QTimer::singleShot(20000, &form, [this] { form.CancelBtnClick(); });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(form.isVisible());
  // Down on the first entry puts A below B, so B stores 0 and A 5.
  EXPECT_EQ(codes(QStringLiteral("SELECT SortingCode FROM Area WHERE AreaID IN (%1, %2) ORDER BY "
                                 "AreaID")
                      .arg(a)
                      .arg(b)),
            (QList<int>{5, 0}));
}

TEST_F(ArrangeESPFormTest, EmptyListClosesAtOnce) {
  open();
  form.ArrangeMode = TArrangeESPForm::Areas;
  form.show();
  // With no area to list, activation rejects the dialog and hides it.
  form.FormActivate();
  EXPECT_EQ(form.ItemsLB->count(), 0);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(ArrangeESPFormTest, CrewAndEquipmentListsOfTheCurrentGroup) {
  open();
  // The crew and equipment lists belong to the groups of the current mine model.
  ASSERT_TRUE(mineData.MMT.locate(QStringLiteral("MMID"), {models.continuousMiner}));
  const struct {
    TArrangeESPForm::Mode mode;
    const char* status;
    QStringList names;
    QString sql;
  } cases[] = {
      {TArrangeESPForm::HourlyEmployees,
       "Hourly Employees",
       {"CM operator", "CM mechanic"},
       "SELECT SortingCode FROM PEmployLOGrp WHERE PEmployLOID = %1 ORDER BY PELOGrpID"},
      {TArrangeESPForm::SalariedEmployees,
       "Salaried Employees",
       {"CM foreman"},
       "SELECT SortingCode FROM SEmployLOGrp WHERE SEmployLOID = %1 ORDER BY SELOGrpID"},
      {TArrangeESPForm::Equipment,
       "Equipment",
       {"CM machine", "CM haulage", "CM belt"},
       "SELECT SortingCode FROM EquipmentLO WHERE EquipGrpID = %1 ORDER BY EquipLOID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    form.ArrangeMode = c.mode;
    form.FormActivate();
    ASSERT_EQ(listed(), c.names);
    EXPECT_EQ(form.StatusBar1->text(TArrangeESPForm::ListPanel), QString::fromLatin1(c.status));
    // Moving the last entry up swaps the last two positions: three entries store 0, 10, 5; a
    // single entry keeps 0.
    form.ItemsLB->setCurrentRow(c.names.size() - 1);
    form.UpBtnClick();
    form.OkBtnClick();
    QList<int> want;
    for (int i = 0; i < c.names.size(); ++i) want << 5 * i;
    if (want.size() > 1) want.swapItemsAt(want.size() - 1, want.size() - 2);
    EXPECT_EQ(codes(QString(c.sql).arg(form.ParentKeys.first())), want);
  }
}

}  // namespace
}  // namespace quarnel
