#pragma once
// The date picker "Pick Date": a month calendar with month and year spinners, OK and Cancel.
// Callers place it beside their own window, optionally set a date, show it modally and on OK
// take GetDate into their field. The calendar keeps the month last shown from one use to the
// next; SetDate sets only the picked date, which OK replaces with the calendar's.
#include <QAbstractSpinBox>
#include <QDate>
#include <QDialog>
#include <QStringList>

class QCalendarWidget;
class QPushButton;

namespace quarnel {

// Up and down arrows without a value of their own: each step is reported, repeating while
// held.
class StepSpinner : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit StepSpinner(QWidget* parent = nullptr);
  void stepBy(int steps) override;
  // Shows the text from its start.
  void setDisplay(const QString& text);
  // The texts it may show: it is wide enough for each of them whole.
  void setTexts(const QStringList& texts);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void stepped(int steps);

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  QStringList texts_;
};

class TCalendarForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCalendarForm(QWidget* parent = nullptr);

  void SetLeftBeside(int left);
  void SetTopBelow(int top);
  void SetDate(const QDate& date) { date_ = date; }
  QDate GetDate() const { return date_; }

  // Handlers.
  void OKBtnClick();
  void CancelBtnClick();
  void MonthSpinClick(int steps);
  void YearSpinClick(int steps);

  QCalendarWidget* Calendar = nullptr;
  StepSpinner* MonthSpin = nullptr;
  StepSpinner* YearSpin = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 private:
  void showSpinnerTexts();
  QDate date_;
};

}  // namespace quarnel
