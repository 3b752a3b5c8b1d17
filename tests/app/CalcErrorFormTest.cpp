// The calculation-error list window and the red indicator buttons of the windows that write
// to it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <memory>

#include "app/CalcErrorForm.h"
#include "app/ModalWindow.h"
#include "data/CalcErrorList.h"
#include "support/GlobalsScope.h"

using namespace quarnel;

namespace {

// Four buttons stand for the indicator buttons of the four writing windows; the Calculate button
// is registered with the caption it shows while red. TearDown resets the indicators before the
// buttons are destroyed.
class CalcErrorFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TMineModelCalErrorForm>();
    // The indicator buttons of the four windows.
    for (const char* caption : {"Mine Model Calculation Error Report", "Calculate",
                                "Mine Model Calculation Error Log", "Show Report Error Log"})
      buttons.push_back(std::make_unique<QPushButton>(caption));
    calcErrorIndicators().registerButton(projectBtn());
    calcErrorIndicators().registerButton(calculateBtn(), "Calculation Errors");
    calcErrorIndicators().registerButton(mmReportBtn());
    calcErrorIndicators().registerButton(reportErrorsBtn());
  }
  void TearDown() override {
    setModalRunner({});
    calcErrorIndicators().resetAll();
    buttons.clear();
    form.reset();
  }

  QPushButton* projectBtn() { return buttons[0].get(); }
  QPushButton* calculateBtn() { return buttons[1].get(); }
  QPushButton* mmReportBtn() { return buttons[2].get(); }
  QPushButton* reportErrorsBtn() { return buttons[3].get(); }
  std::vector<QPushButton*> all() {
    return {projectBtn(), calculateBtn(), mmReportBtn(), reportErrorsBtn()};
  }
  // How many of the four buttons are red now.
  int redCount() {
    int n = 0;
    for (QPushButton* b : all()) n += calcErrorIndicators().isRed(b) ? 1 : 0;
    return n;
  }

  test::GlobalsScope globals;
  std::unique_ptr<TMineModelCalErrorForm> form;
  std::vector<std::unique_ptr<QPushButton>> buttons;
};

TEST_F(CalcErrorFormTest, TheListShowsEveryLineInOrderWithDuplicates) {
  EXPECT_EQ(form->windowTitle(), "Mine Model Calculation Error List");
  EXPECT_EQ(form->MMCErrorListLB()->objectName(), "MMCErrorListLB");
  // The window follows the error store directly: lines added appear without any refresh call,
  // duplicates included.
  calcErrors().add("Longwall A: Mine life is zero");
  calcErrors().add("Seam: Pittsburgh Area: North -- thickness");
  calcErrors().add("Seam: Pittsburgh Area: North -- thickness");
  EXPECT_EQ(form->shownLines(), (QStringList{"Longwall A: Mine life is zero",
                                             "Seam: Pittsburgh Area: North -- thickness",
                                             "Seam: Pittsburgh Area: North -- thickness"}));

  // A writer clears the list before its run (the mine-model window's Calculate): the window
  // shows the new run's lines only.
  calcErrors().clear();
  calcErrors().add("Strip B: no sections");
  EXPECT_EQ(form->shownLines(), QStringList{"Strip B: no sections"});

  // Clearing from the window empties both the window and the store.
  form->ClearListBtnClick();
  EXPECT_TRUE(form->shownLines().isEmpty());
  EXPECT_TRUE(calcErrors().isEmpty());
}

// A line longer than the window is wide wraps, so it is read whole without scrolling sideways;
// a line holding line breaks shows each part on a line of its own.
TEST_F(CalcErrorFormTest, LongLinesWrapWithinTheWindow) {
  const QString longLine = QStringLiteral(
      "Error in Area data for: Seam: Stockton  |Area ID: 12  |Area: STK-01 Laurel "
      "Fork North of the Spruce Fork, Boone County, West Virginia Mine Model Could "
      "Not be Calculated!");
  calcErrors().add(longLine);
  calcErrors().add(
      QStringLiteral("Seam: Stockton Area: STK-01 -- Either the coal density on the "
                     "seam page is zero or\rthe area of an area is zero (on the area "
                     "page).  !!"));
  form->resize(640, 400);
  form->show();
  QListWidget* list = form->MMCErrorListLB();
  QCoreApplication::processEvents();
  const int width = list->viewport()->width();
  for (int i = 0; i < list->count(); ++i) {
    SCOPED_TRACE(i);
    const QRect shown = list->visualItemRect(list->item(i));
    EXPECT_LE(shown.right(), width);
    // The height the text needs when wrapped at the row's own width.
    const QRect needed = list->fontMetrics().boundingRect(QRect(0, 0, shown.width(), 100000),
                                                          Qt::TextWordWrap, list->item(i)->text());
    EXPECT_GE(shown.height(), needed.height());
    // Each test line really needs more than one line, so the height check means something.
    EXPECT_GT(needed.height(), list->fontMetrics().lineSpacing());  // more than one line
  }
  // No sideways scrolling is possible at all.
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  form->hide();
}

TEST_F(CalcErrorFormTest, ARunTurnsItsOwnWindowsIndicatorRedOnlyWhenItWroteLines) {
  { CalcErrorRun quiet(mmReportBtn()); }
  EXPECT_EQ(redCount(), 0);
  {
    // At the end of its scope a run turns its own button red when lines were added while it lived.
    CalcErrorRun run(calculateBtn());
    calcErrors().add("Longwall A: no equipment");
    EXPECT_TRUE(run.wroteLines());
  }
  EXPECT_TRUE(calcErrorIndicators().isRed(calculateBtn()));
  EXPECT_EQ(calculateBtn()->text(), "Calculation Errors");
  EXPECT_EQ(calculateBtn()->palette().color(QPalette::Button), QColor(Qt::red));
  EXPECT_EQ(redCount(), 1);

  // Lines that are no calculation errors: the window decides itself.
  {
    CalcErrorRun run(projectBtn());
    calcErrors().add("Seam: Pittsburgh -- thickness");
    // Dismissed, the run leaves its button uncoloured although it added a line.
    run.dismiss();
  }
  EXPECT_FALSE(calcErrorIndicators().isRed(projectBtn()));
  calcErrorIndicators().setRed(reportErrorsBtn());
  EXPECT_EQ(redCount(), 2);
}

TEST_F(CalcErrorFormTest, ActivatingTheListResetsEveryIndicatorAndKeepsTheLines) {
  const QPalette normal = calculateBtn()->palette();
  // Each button's run adds one line, so all four turn red and the store holds four lines.
  for (QPushButton* b : all()) {
    CalcErrorRun run(b);
    calcErrors().add(b->text() + ": a problem");
  }
  EXPECT_EQ(redCount(), 4);

  // Any indicator's click shows the same list; showing it activates it.
  int shown = 0;
  // Stands in for the modal run: showing and hiding the window activates it without blocking the
  // test.
  setModalRunner([&](QDialog& d) {
    ++shown;
    EXPECT_EQ(&d, form.get());
    d.show();
    d.hide();
    return 0;
  });
  ShowCalcErrorList();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(redCount(), 0);
  EXPECT_EQ(calculateBtn()->text(), "Calculate");
  EXPECT_EQ(calculateBtn()->palette().color(QPalette::Button), normal.color(QPalette::Button));
  // Resetting the indicators keeps every line in both the window and the store.
  EXPECT_EQ(form->shownLines().size(), 4);
  EXPECT_EQ(calcErrors().lines().size(), 4);

  // Red again after the next run, until the next activation.
  {
    CalcErrorRun run(mmReportBtn());
    calcErrors().add("Model C: a problem");
  }
  EXPECT_EQ(redCount(), 1);
  // Activating the window directly resets the indicators just as showing it does.
  form->FormActivate();
  EXPECT_EQ(redCount(), 0);
}

TEST_F(CalcErrorFormTest, AWindowThatIsGoneDropsOutOfTheIndicators) {
  // A fifth button, deleted while its run is still open.
  auto* gone = new QPushButton("Mine Model Calculation Report Log");
  calcErrorIndicators().registerButton(gone);
  {
    CalcErrorRun run(gone);
    calcErrors().add("line");
    delete gone;
  }
  calcErrorIndicators().setRed(projectBtn());
  // The run's end and the next activation go on with the remaining buttons, and every indicator is
  // reset.
  form->FormActivate();
  EXPECT_EQ(redCount(), 0);
}

}  // namespace
