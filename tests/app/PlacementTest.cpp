// Window placement in the registry, the work-area rule and the date picker.
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QTest>
#include <QWidget>

#include "AppFixture.h"
#include "app/CalendarForm.h"
#include "app/Placement.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// One row of the work-area table: the window's top-left corner, whether KeepInsideWorkArea should
// report a move, and the corner expected afterwards.
struct WorkAreaCase {
  const char* name;
  int top, left;
  bool moved;
  int newTop, newLeft;
};

TEST(WorkAreaRule, OnlyAWindowBelowOrRightOfTheWorkAreaMovesToItsCentre) {
  const WorkArea area{0, 0, 1920, 1041};  // 1041 high: half of it rounds to the even 520
  // A corner exactly on the bottom edge (top 1041) stays, and one past it (1042) moves. Every
  // moved row lands on the same corner, (520, 960), wherever it started. Corners above or left of
  // the area never move.
  const WorkAreaCase cases[] = {
      {"inside", 100, 200, false, 100, 200},
      {"on the bottom edge", 1041, 10, false, 1041, 10},
      {"below", 1042, 10, true, 520, 960},
      {"right", 10, 1921, true, 520, 960},
      {"below and right", 3000, 4000, true, 520, 960},
      {"above and left", -500, -800, false, -500, -800},
  };
  for (const WorkAreaCase& c : cases) {
    // Names the failing row in the test output, since every row runs through the same assertions.
    SCOPED_TRACE(c.name);
    int top = c.top;
    int left = c.left;
    EXPECT_EQ(KeepInsideWorkArea(area, top, left), c.moved);
    EXPECT_EQ(top, c.newTop);
    EXPECT_EQ(left, c.newLeft);
  }
  // A second monitor: the centre is its own; 1023 / 2 = 511.5 rounds to the even 512.
  int top = 900;
  int left = 5000;
  // The second monitor spans left 1920 to right 3200, so left 5000 is past it. The moved corner
  // becomes 1920 + (3200 − 1920) / 2 = 2560.
  EXPECT_TRUE(KeepInsideWorkArea(WorkArea{1920, 100, 3200, 1123}, top, left));
  EXPECT_EQ(top, 100 + 512);
  EXPECT_EQ(left, 1920 + 640);
  // right is x + width, here 10 + 300 = 310, not QRect::right(), which would give 309.
  EXPECT_EQ(WorkArea::fromRect(QRect(10, 20, 300, 400)).right, 310);
}

class PlacementStoreTest : public AppTest {
 protected:
  // Opens the INI file the placement store writes to. Each call reads the file as it is at that
  // moment.
  QSettings store() const {
    return QSettings(storeFile(QStringLiteral("user"), QStringLiteral("Quarnel")),
                     QSettings::IniFormat);
  }
};

// Active is never set here, so both calls do nothing and no key appears.
TEST_F(PlacementStoreTest, AnInactiveStoreNeitherReadsNorWrites) {
  QWidget window;
  window.setObjectName(QStringLiteral("PickerForm"));
  TFormSizeStorage1 storage(&window);
  storage.setKeyLocation(QStringLiteral("Software\\Velmora\\Quarnel\\1"));
  // setKeyLocation adds a leading and a trailing backslash when they are missing.
  EXPECT_EQ(storage.keyLocation(), QStringLiteral("\\Software\\Velmora\\Quarnel\\1\\"));
  storage.SavePlacement();
  storage.RestorePlacement();
  EXPECT_EQ(storage.statusText(), QStringLiteral("Not active"));
  EXPECT_TRUE(store().allKeys().isEmpty());
}

TEST_F(PlacementStoreTest, TheFirstRestoreStoresTheDesignPlacementThenRestoresPullBackIntoView) {
  QWidget window;
  window.setObjectName(QStringLiteral("PickerForm"));
  window.setGeometry(50, 60, 300, 200);
  TFormSizeStorage1 storage(&window);
  storage.Active = true;
  // A location already wrapped in backslashes is accepted as given.
  storage.setKeyLocation(QStringLiteral("\\Software\\Velmora\\Quarnel\\1\\"));
  // Injects a fixed 1000 by 800 work area, so the result does not depend on the test machine's
  // screens.
  storage.workArea = [](const QWidget*) { return WorkArea{0, 0, 1000, 800}; };

  // No stored key yet, so restoring writes the window's current geometry under "1/<objectName>/".
  storage.RestorePlacement();
  EXPECT_EQ(storage.statusText(), QStringLiteral("Key does not exists"));
  EXPECT_EQ(store().value(QStringLiteral("1/PickerForm/Top")).toInt(), window.y());
  EXPECT_EQ(store().value(QStringLiteral("1/PickerForm/Width")).toInt(), 300);

  window.move(1500, 40);  // beyond the right edge
  window.resize(320, 210);
  storage.SavePlacement();
  EXPECT_EQ(storage.errorText(), QString());
  window.move(0, 0);
  // Stored left 1500 lies beyond right 1000, so the corner goes to the centre, (500, 400). The
  // stored size is still applied.
  storage.RestorePlacement();
  EXPECT_EQ(storage.statusText(), QStringLiteral("Key Exists"));
  EXPECT_EQ(window.pos(), QPoint(500, 400));
  EXPECT_EQ(window.size(), QSize(320, 210));

  window.move(-40, -30);  // partly above and left: stays
  storage.SavePlacement();
  storage.RestorePlacement();
  EXPECT_EQ(window.pos(), QPoint(-40, -30));
}

// The owner is not a widget, so each call records its own error text and nothing is written.
TEST_F(PlacementStoreTest, AStoreNotOwnedByAWindowRecordsTheError) {
  QObject notAWindow;
  TFormSizeStorage1 storage(&notAWindow);
  storage.Active = true;
  storage.setKeyLocation(QStringLiteral("Software\\Velmora\\Quarnel\\1"));
  storage.SavePlacement();
  EXPECT_EQ(storage.errorText(), QStringLiteral("Could not get form data in Save Placement"));
  EXPECT_EQ(storage.statusText(), QStringLiteral("Nil"));
  storage.RestorePlacement();
  EXPECT_EQ(storage.errorText(), QStringLiteral("Could not get form data in Restore Placement"));
  EXPECT_TRUE(store().allKeys().isEmpty());
}

TEST_F(PlacementStoreTest, AValueThatIsNotANumberStopsTheRestore) {
  QWidget window;
  window.setObjectName(QStringLiteral("PickerForm"));
  window.setGeometry(50, 60, 300, 200);
  {
    QSettings s = store();
    s.setValue(QStringLiteral("1/PickerForm/Top"), 70);
    s.setValue(QStringLiteral("1/PickerForm/Left"), QStringLiteral("far"));
  }
  TFormSizeStorage1 storage(&window);
  storage.Active = true;
  storage.setKeyLocation(QStringLiteral("Software\\Velmora\\Quarnel\\1"));
  storage.RestorePlacement();
  EXPECT_EQ(storage.errorText(), QStringLiteral("Error reading key data in Restore Placement"));
  // Top was read and applied before Left failed, so y is 70 while x keeps 50. The size is left
  // untouched.
  EXPECT_EQ(window.pos(), QPoint(50, 70));
  EXPECT_EQ(window.size(), QSize(300, 200));
}

TEST(DatePicker, OkTakesTheCalendarsDateAndCancelKeepsThePickedOne) {
  TCalendarForm picker;
  EXPECT_EQ(picker.windowTitle(), QStringLiteral("Pick Date"));
  EXPECT_EQ(picker.Calendar->selectedDate(), QDate::currentDate());
  picker.SetDate(QDate(2001, 5, 17));
  // The caller's date is not shown in the calendar.
  EXPECT_EQ(picker.Calendar->selectedDate(), QDate::currentDate());
  // Cancel ignores this calendar change, so GetDate still returns the date given to SetDate.
  picker.Calendar->setSelectedDate(QDate(2010, 1, 31));
  picker.CancelBtnClick();
  EXPECT_EQ(picker.result(), QDialog::Rejected);
  EXPECT_EQ(picker.GetDate(), QDate(2001, 5, 17));

  picker.MonthSpinClick(1);  // 31 January + 1 month: the end of February
  EXPECT_EQ(picker.Calendar->selectedDate(), QDate(2010, 2, 28));
  // 2010-02-28 minus two years gives 2008-02-28, and minus three months gives 2007-11-28.
  picker.YearSpinClick(-2);
  picker.MonthSpinClick(-3);
  EXPECT_EQ(picker.Calendar->selectedDate(), QDate(2007, 11, 28));
  picker.OKBtnClick();
  EXPECT_EQ(picker.result(), QDialog::Accepted);
  EXPECT_EQ(picker.GetDate(), QDate(2007, 11, 28));
  // The calendar keeps the date last shown for the next use.
  EXPECT_EQ(picker.Calendar->selectedDate(), QDate(2007, 11, 28));

  picker.move(10, 20);
  // These calls replace the earlier move(10, 20). Here each coordinate ends 150 past its argument.
  picker.SetLeftBeside(100);
  picker.SetTopBelow(40);
  EXPECT_EQ(picker.pos(), QPoint(250, 190));
}

// Stepped by their arrow keys, the month and year boxes show each month name and year whole.
TEST(DatePicker, TheMonthAndYearBoxesShowTheirTextsWhole) {
  TCalendarForm picker;
  picker.Calendar->setSelectedDate(QDate(2024, 8, 15));
  picker.show();
  // Checks that a box's text starts at its first character and fits its contents width less a
  // 4-pixel margin.
  const auto shownWhole = [](QLineEdit* box) {
    EXPECT_EQ(box->cursorPosition(), 0);  // shown from its start
    EXPECT_GE(box->contentsRect().width() - 4, box->fontMetrics().horizontalAdvance(box->text()))
        << box->text().toStdString();
  };
  // The spin boxes' inner line edits hold the shown text.
  auto* month = picker.MonthSpin->findChild<QLineEdit*>();
  auto* year = picker.YearSpin->findChild<QLineEdit*>();
  ASSERT_NE(month, nullptr);
  ASSERT_NE(year, nullptr);
  for (const char* name : {"September", "October", "November", "December"}) {
    // Each Up press steps the calendar's month. processEvents lets the box update before its text
    // is read.
    QTest::keyClick(picker.MonthSpin, Qt::Key_Up);
    QCoreApplication::processEvents();
    SCOPED_TRACE(name);
    ASSERT_EQ(month->text(), QLocale().monthName(picker.Calendar->selectedDate().month()));
    shownWhole(month);
  }
  QTest::keyClick(picker.YearSpin, Qt::Key_Up);
  QCoreApplication::processEvents();
  // One Up press on the year box moves 2024 to 2025.
  ASSERT_EQ(year->text(), QStringLiteral("2025"));
  shownWhole(year);
  picker.reject();
}

}  // namespace
