#pragma once
// The prompt service of the running program: message boxes and a text input dialog. The
// program installs one at start-up with setPromptService.
#include <QPointer>
#include <QWidget>

#include "platform/Prompt.h"

namespace quarnel {

// A message text as a box shows it: "\r" (alone or before "\n") breaks the line.
QString promptDisplayText(const QString& text);

class MessageBoxPrompt : public PromptService {
 public:
  // Boxes are modal to the given window, or to the active window when there is none.
  explicit MessageBoxPrompt(QWidget* parent = nullptr);

  PromptAnswer ask(PromptKind kind, PromptButtons buttons, const QString& text,
                   const QString& caption) override;
  bool input(const QString& caption, const QString& label, QString* value) override;

 private:
  QWidget* owner() const;
  QPointer<QWidget> parent_;
};

}  // namespace quarnel
