#pragma once
// Cell edits as a user makes them: the cell's editor opened by a double click, the text typed
// into it key by key, the edit ended by Tab, Return or a click elsewhere; and the boxes the
// program shows as real modal message boxes, closed by Return a moment after they show, so
// that their event loop runs while the view is in the middle of its work.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "platform/Prompt.h"
#include "widgets/MessageBoxPrompt.h"

namespace quarnel::test {

// Installs real message boxes as the prompt service while it lives.
class RealMessageBoxes : public PromptService {
 public:
  RealMessageBoxes() : previous_(&prompts()) { setPromptService(this); }
  ~RealMessageBoxes() override { setPromptService(previous_); }
  RealMessageBoxes(const RealMessageBoxes&) = delete;
  RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

  PromptAnswer ask(PromptKind kind, PromptButtons buttons, const QString& text,
                   const QString& caption) override {
    shown << text;
    QTimer::singleShot(60, [] { pressReturn(); });
    return boxes_.ask(kind, buttons, text, caption);
  }
  bool input(const QString&, const QString& label, QString*) override {
    shown << label;
    return false;
  }

  QStringList shown;  // every text shown, in order

 private:
  static void pressReturn() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      QTimer::singleShot(20, [] { pressReturn(); });  // not up yet
      return;
    }
    QTest::keyClick(box, Qt::Key_Return);
  }
  MessageBoxPrompt boxes_;
  PromptService* previous_;
};

enum class EndEdit { Tab, Return, Click };

inline const char* endEditName(EndEdit e) {
  switch (e) {
    case EndEdit::Tab: return "Tab";
    case EndEdit::Return: return "Return";
    case EndEdit::Click: return "Click";
  }
  return "";
}

// Lets the events queued meanwhile run (a box shown once the view is done, and closed).
inline void settle(int ms = 250) {
  QTest::qWait(ms);
  QApplication::processEvents();
}

// The view's window shown and active, as a user sees it.
inline bool showActive(QWidget& w) {
  QWidget* window = w.window();
  window->show();
  window->raise();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  return QTest::qWaitForWindowActive(window);
}

// The editor open in the view, nullptr when none: the focus widget inside its viewport.
inline QWidget* cellEditor(QAbstractItemView& view) {
  QWidget* f = QApplication::focusWidget();
  return f && view.viewport()->isAncestorOf(f) ? f : nullptr;
}

inline QString editorText(QWidget* editor) {
  auto* e = qobject_cast<QLineEdit*>(editor);
  return e ? e->text() : QString();
}

// Opens the cell's editor by a double click and types the text over what it shows; the edit is
// not ended. Returns the editor, nullptr when none opened.
inline QWidget* typeIntoCell(QAbstractItemView& view, const QModelIndex& cell,
                             const QString& text) {
  view.scrollTo(cell);
  const QPoint at = view.visualRect(cell).center();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
  QWidget* editor = cellEditor(view);
  if (!editor) return nullptr;
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, text);
  return editor;
}

// Ends the edit of the editor open in the view: Tab, Return, or a click on another cell.
inline void endEdit(QAbstractItemView& view, QWidget* editor, EndEdit how,
                    const QModelIndex& elsewhere) {
  switch (how) {
    case EndEdit::Tab: QTest::keyClick(editor, Qt::Key_Tab); break;
    case EndEdit::Return: QTest::keyClick(editor, Qt::Key_Return); break;
    case EndEdit::Click:
      view.scrollTo(elsewhere);
      QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(elsewhere).center());
      break;
  }
}

// Types a value into a cell and ends the edit: the value as the user enters it.
inline void enterIntoCell(QAbstractItemView& view, const QModelIndex& cell, const QString& text,
                          EndEdit how = EndEdit::Return, const QModelIndex& elsewhere = {}) {
  QWidget* editor = typeIntoCell(view, cell, text);
  ASSERT_NE(editor, nullptr) << "no editor opened";
  endEdit(view, editor, how, elsewhere);
}

}  // namespace quarnel::test
