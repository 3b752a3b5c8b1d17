/*
 * Builds the "Pick Date" dialog: a calendar, two spinners that hold no value of their own for
 * month and year, and OK and Cancel. Each arrow press on a spinner emits stepped, which the form
 * turns into addMonths or addYears on the calendar's selected date. Any selection or page change
 * then rewrites both spinner texts from the selected date. OK copies the calendar's selected date
 * into date_ and accepts; Cancel leaves date_ as it was. Each spinner sizes itself to the widest
 * of the texts it may show.
 */
#include "app/CalendarForm.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <algorithm>

namespace quarnel {

StepSpinner::StepSpinner(QWidget* parent) : QAbstractSpinBox(parent) {
  // Without acceleration, holding an arrow repeats at a steady rate instead of speeding up.
  setAccelerated(false);
  // Only setDisplay writes the text; typed text would go nowhere, since the box holds no value.
  lineEdit()->setReadOnly(true);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

// Replaces the base class's value stepping: nothing changes here, and the count goes to the
// listener, so one up-arrow press emits stepped(1).
void StepSpinner::stepBy(int steps) { emit stepped(steps); }

void StepSpinner::setDisplay(const QString& text) {
  lineEdit()->setText(text);
  // With the cursor at 0 a long month name shows from its first letter rather than scrolled to its
  // end.
  lineEdit()->setCursorPosition(0);
}

void StepSpinner::setTexts(const QStringList& texts) {
  texts_ = texts;
  // Makes the layout ask sizeHint again with the new widest text.
  updateGeometry();
}

QSize StepSpinner::sizeHint() const {
  // The box holds no value, so the base class has no text to measure: the widest text is.
  QSize hint = QAbstractSpinBox::sizeHint();
  int widest = 0;
  for (const QString& t : texts_) widest = std::max(widest, fontMetrics().horizontalAdvance(t));
  // With no texts, or only empty ones, the base hint stands.
  if (widest == 0) return hint;
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QMargins margins = lineEdit()->textMargins();
  // The line edit's own margin (2 pixels a side) and room for the cursor.
  const QSize content(widest + margins.left() + margins.right() + 2 * 2 + 2, hint.height());
  // sizeFromContents adds the style's frame and arrow buttons around the content, and the larger
  // of that width and the base width is kept.
  hint.setWidth(std::max(
      hint.width(), style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this).width()));
  return hint;
}

QSize StepSpinner::minimumSizeHint() const {
  // The minimum width equals the preferred width, so no layout can squeeze a month name.
  return QSize(sizeHint().width(), QAbstractSpinBox::minimumSizeHint().height());
}

TCalendarForm::TCalendarForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CalendarForm"));
  setWindowTitle(QStringLiteral("Pick Date"));
  auto* layout = new QVBoxLayout(this);

  Calendar = new QCalendarWidget(this);
  Calendar->setObjectName(QStringLiteral("Calendar"));
  Calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  Calendar->setNavigationBarVisible(true);
  Calendar->setSelectedDate(QDate::currentDate());
  layout->addWidget(Calendar);

  auto* spinners = new QGridLayout;
  MonthSpin = new StepSpinner(this);
  MonthSpin->setObjectName(QStringLiteral("MonthSpin"));
  MonthSpin->setToolTip(QStringLiteral("Increase or decrease months"));
  YearSpin = new StepSpinner(this);
  YearSpin->setObjectName(QStringLiteral("YearSpin"));
  YearSpin->setToolTip(QStringLiteral("Increase or decrease years"));
  QStringList months;
  // The locale's month names; the longest one sets MonthSpin's width.
  for (int m = 1; m <= 12; ++m) months << QLocale().monthName(m);
  MonthSpin->setTexts(months);
  YearSpin->setTexts({QStringLiteral("0000")});  // a year of four digits
  spinners->addWidget(new QLabel(QStringLiteral("Month"), this), 0, 0);
  spinners->addWidget(MonthSpin, 0, 1);
  spinners->addWidget(new QLabel(QStringLiteral("Year"), this), 0, 2);  // not a schema name
  spinners->addWidget(YearSpin, 0, 3);
  layout->addLayout(spinners);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  // The dialog takes the size of its contents and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(MonthSpin, &StepSpinner::stepped, this, [this](int n) { MonthSpinClick(n); });
  connect(YearSpin, &StepSpinner::stepped, this, [this](int n) { YearSpinClick(n); });
  connect(Calendar, &QCalendarWidget::selectionChanged, this, [this] { showSpinnerTexts(); });
  connect(Calendar, &QCalendarWidget::currentPageChanged, this, [this] { showSpinnerTexts(); });
  // Fills the spinner texts before the dialog is first shown.
  showSpinnerTexts();
}

// Moves the dialog 150 pixels right of the given x and keeps its y; left 300 gives x 450.
void TCalendarForm::SetLeftBeside(int left) { move(left + 150, y()); }

void TCalendarForm::SetTopBelow(int top) { move(x(), top + 150); }

void TCalendarForm::OKBtnClick() {
  date_ = Calendar->selectedDate();
  accept();
}

void TCalendarForm::CancelBtnClick() { reject(); }

void TCalendarForm::MonthSpinClick(int steps) {
  // QDate clamps the day to the new month, so 31 January plus one month gives the last day of
  // February. The selection change then refreshes both texts.
  Calendar->setSelectedDate(Calendar->selectedDate().addMonths(steps));
}

void TCalendarForm::YearSpinClick(int steps) {
  // 29 February plus one year becomes 28 February.
  Calendar->setSelectedDate(Calendar->selectedDate().addYears(steps));
}

void TCalendarForm::showSpinnerTexts() {
  const QDate d = Calendar->selectedDate();
  MonthSpin->setDisplay(QLocale().monthName(d.month()));
  YearSpin->setDisplay(QString::number(d.year()));
}

}  // namespace quarnel
