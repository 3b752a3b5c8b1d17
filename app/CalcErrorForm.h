#pragma once
// The calculation-error list window "Mine Model Calculation Error List" and the red indicator
// buttons of the windows whose runs write to the list.
//
// Indicators: a window registers its button once (calcErrorIndicators().registerButton); a
// run started from that window is wrapped in a CalcErrorRun, which turns the button red when
// the run wrote lines to calcErrors(); a window that decides by itself calls setRed. Every
// indicator returns to normal when the list window is activated.
#include <QDialog>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <vector>

#include "app/BaseForm.h"
#include "platform/Notification.h"

class QAbstractButton;
class QListWidget;
class QPushButton;

namespace quarnel {

class CalcErrorIndicators : public QObject {
  Q_OBJECT

 public:
  // Installs itself as the error list's observer (keeping any observer installed before).
  CalcErrorIndicators();
  ~CalcErrorIndicators() override;

  // A button that turns red; redCaption, when given, is its caption while red ("Calculation
  // Errors" for the mine-model window's "Calculate"). A destroyed button drops out by itself.
  void registerButton(QAbstractButton* button, const QString& redCaption = {});
  void unregisterButton(QAbstractButton* button);
  bool isRegistered(const QAbstractButton* button) const;

  void setRed(QAbstractButton* button);
  bool isRed(const QAbstractButton* button) const;
  // Every indicator back to its normal colour and caption.
  void resetAll();

  // Lines added to the list since the start of the run (clearing does not lower it).
  quint64 linesWritten() const { return linesWritten_; }

 signals:
  void lineAdded(const QString& line);

 private:
  struct Indicator {
    QPointer<QAbstractButton> button;
    QString normalCaption;
    QString redCaption;
    QPalette normalPalette;
    bool red = false;
  };
  Indicator* find(const QAbstractButton* button);
  const Indicator* find(const QAbstractButton* button) const;
  void prune();

  std::vector<Indicator> indicators_;
  quint64 linesWritten_ = 0;
  Attachment added_;  // to calcErrors().onAdd
};

// The one registry of the run.
CalcErrorIndicators& calcErrorIndicators();

// A run started from a window: when it ends (finish() or the end of its scope) the window's
// indicator turns red if the run wrote lines to the list.
class CalcErrorRun {
 public:
  explicit CalcErrorRun(QAbstractButton* indicator);
  ~CalcErrorRun();
  CalcErrorRun(const CalcErrorRun&) = delete;
  CalcErrorRun& operator=(const CalcErrorRun&) = delete;

  bool wroteLines() const;
  // Turns the indicator red when lines were written; later calls do nothing.
  void finish();
  // The caller decides the colour itself (lines that are not calculation errors).
  void dismiss() { done_ = true; }

 private:
  QPointer<QAbstractButton> indicator_;
  quint64 start_;
  bool done_ = false;
};

class TMineModelCalErrorForm : public ActivatedByShowing<QDialog> {
  Q_OBJECT

 public:
  explicit TMineModelCalErrorForm(QWidget* parent = nullptr);
  ~TMineModelCalErrorForm() override;

  // Activation: every indicator back to normal; the lines stay.
  void FormActivate() override;
  void CloseBtnClick();
  void ClearListBtnClick();

  QListWidget* MMCErrorListLB() const { return list_; }
  QStringList shownLines() const;

 protected:
  bool event(QEvent* e) override;

 private:
  void appendLine(const QString& line);
  void reload();

  QListWidget* list_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  QPushButton* clearBtn_ = nullptr;
  int linesShown_ = 0;  // lines of calcErrors() the list holds
};

// The one list window of the run (the last created), null when there is none.
TMineModelCalErrorForm* mineModelCalErrorForm();
// What every indicator button's click does: shows the list window modally.
void ShowCalcErrorList();

}  // namespace quarnel
