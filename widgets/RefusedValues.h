#pragma once
// What every control that keeps a refused value shares: the cell editors of grids, record views
// and property sheets (through CellEditGuard) and the bound line edits (DbEdit, DbNumberEdit).
// A value its field refuses stays in its control with the text typed, for the user to mend or
// to drop (Escape); nothing is written, and the record stays current meanwhile: the control
// answers the dataset's question (DatasetObserver::refusedValue), so that every move, from
// wherever it comes, is refused with the same message and takes the user back to the value.
// A value mended in its control but not entered yet is offered as such a move asks: written,
// or refused with its own message, never with the message of the text it replaced.
//
// The message of a refusal shows once, as one box: never from inside the control's commit (the
// box's event loop would let a view delete the editor the commit uses), never twice for one
// refused move however many views meet it (a box with the same message waiting or on show is
// that box), and not at all when the value was mended or dropped before its turn came. The box
// gone, the keyboard focus goes back to the value.
//
// A window that goes while one of its controls holds a refused value (closed in any way, or
// hidden by the program) drops that value as Escape does: the stored value stays, one line
// tells the user, and the window goes. So no window is ever blocked by a value the user cannot
// see. A window that merely loses the activation keeps its value, and says nothing: its handler
// of the deactivation writes what it holds inside a QuietRefusals scope. Everything else that
// asks for a held value (a command, a press on a tab, even in a window not active yet) tells.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace quarnel {

// A refused value held in its control.
class RefusedValueHold : public QObject {
 public:
  // drop gives the control the stored value again (as Escape does) and releases the hold.
  explicit RefusedValueHold(std::function<void()> drop, QObject* parent = nullptr);
  ~RefusedValueHold() override;

  // Holds the value the control shows now, refused with the message; caption names the field
  // for the user.
  void hold(QWidget* control, const QString& message, const QString& caption);
  void release();

  // The control holding the value, nullptr when none.
  QWidget* control() const { return control_.data(); }
  const QString& message() const { return message_; }
  // Whether the control still shows the text refused (not mended since).
  bool unchanged() const;
  // The window goes: the value is dropped; the line that tells the user so.
  QString dropForWindow();

  // The value a control shows (its user property: a line edit's text).
  static QVariant valueOf(const QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QWidget* window);

  std::function<void()> drop_;
  QPointer<QWidget> control_;
  QPointer<QWidget> window_;
  QVariant value_;
  QString message_;
  QString caption_;
};

// While one lives, a held value asked for again is refused without a word: the window writing
// what it holds is losing the activation, and the user is elsewhere.
class QuietRefusals {
 public:
  QuietRefusals();
  ~QuietRefusals();
  QuietRefusals(const QuietRefusals&) = delete;
  QuietRefusals& operator=(const QuietRefusals&) = delete;
  // Whether a scope is open.
  static bool active();
};

// Shows the message of a refused value or of a move it refused, queued and once (see above).
void showRefusal(const QString& message);
// Shows an error at once, unless a box with the same message is on show already; a box of it
// still waiting then does not show (runShowingErrors).
void showErrorOnce(const QString& message);
// The window goes: every refused value held in it is dropped, and one box tells the user, at
// once (now) or once the window has gone. False when it held none.
bool dropRefusedValuesIn(QWidget* window, bool now = true);

}  // namespace quarnel
