/*
 * Prompts are shown as QMessageBox and QInputDialog, owned by the given window while it lives and
 * otherwise by the active window. ask turns a prompt kind into an icon and a default title, and a
 * button set into a default button and an escape button. It then maps the button that closed the
 * box back to an answer. Text passes through promptDisplayText first, so that a carriage return
 * breaks the line.
 */
#include "widgets/MessageBoxPrompt.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <algorithm>

namespace quarnel {

QString promptDisplayText(const QString& text) {
  QString t = text;
  // "\r\n" is replaced first; replacing lone "\r" first would turn each "\r\n" into two breaks.
  // For example, "a\r\nb" becomes "a\nb", and "a\rb" also becomes "a\nb".
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

MessageBoxPrompt::MessageBoxPrompt(QWidget* parent) : parent_(parent) {}

QWidget* MessageBoxPrompt::owner() const {
  // A QPointer turns null once its widget is destroyed, so a prompt asked after that falls back to
  // the active window.
  return parent_ ? parent_.data() : QApplication::activeWindow();
}

PromptAnswer MessageBoxPrompt::ask(PromptKind kind, PromptButtons buttons, const QString& text,
                                   const QString& caption) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  switch (kind) {
    case PromptKind::Error:
      icon = QMessageBox::Critical;
      title = QStringLiteral("Error");
      break;
    case PromptKind::Warning:
      icon = QMessageBox::Warning;
      title = QStringLiteral("Warning");
      break;
    case PromptKind::Information:
      icon = QMessageBox::Information;
      title = QStringLiteral("Information");
      break;
    case PromptKind::Confirmation:
      icon = QMessageBox::Question;
      title = QStringLiteral("Confirm");
      break;
  }
  QMessageBox::StandardButtons set;
  QMessageBox::StandardButton first = QMessageBox::Ok;
  QMessageBox::StandardButton escape = QMessageBox::Ok;  // what closing the box answers
  switch (buttons) {
    case PromptButtons::Ok: set = QMessageBox::Ok; break;
    case PromptButtons::YesNo:
      set = QMessageBox::Yes | QMessageBox::No;
      first = QMessageBox::Yes;
      escape = QMessageBox::No;
      break;
    case PromptButtons::OkCancel:
      set = QMessageBox::Ok | QMessageBox::Cancel;
      escape = QMessageBox::Cancel;
      break;
    case PromptButtons::YesNoCancel:
      set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      first = QMessageBox::Yes;
      escape = QMessageBox::Cancel;
      break;
  }
  // An empty caption takes the kind's title; for example, a Warning without a caption is titled
  // "Warning".
  QMessageBox box(icon, caption.isEmpty() ? title : caption, promptDisplayText(text), set, owner());
  box.setDefaultButton(first);
  box.setEscapeButton(escape);
  const int r = box.exec();
  switch (r) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    // Any result other than the four buttons is answered as the escape button would be: No for
    // YesNo, Ok for Ok, and Cancel for OkCancel and YesNoCancel.
    default:
      return escape == QMessageBox::No   ? PromptAnswer::No
             : escape == QMessageBox::Ok ? PromptAnswer::Ok
                                         : PromptAnswer::Cancel;
  }
}

bool MessageBoxPrompt::input(const QString& caption, const QString& label, QString* value) {
  QInputDialog dialog(owner());
  dialog.setWindowTitle(caption);
  dialog.setLabelText(promptDisplayText(label));
  // With a null value the dialog starts empty and nothing is written back, but the return still
  // tells an accept from a cancel.
  dialog.setTextValue(value ? *value : QString());
  // Wide enough for its title beside the window system's buttons, and for the value.
  const QFontMetrics fm(dialog.font());
  dialog.setMinimumWidth(
      std::max(fm.horizontalAdvance(caption) + 160, fm.horizontalAdvance(dialog.textValue()) + 80));
  const bool ok = dialog.exec() == QDialog::Accepted;
  if (ok && value) *value = dialog.textValue();
  return ok;
}

}  // namespace quarnel
