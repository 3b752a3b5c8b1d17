/*
 * Routes every box through one global service pointer. prompts() returns the installed service or,
 * when none is set, a headless fallback that prints each text and answers it. ScriptedPrompt
 * installs itself when constructed and restores the service it replaced when destroyed. It matches
 * each box against a queue of expectations, in order.
 */
#include "platform/Prompt.h"

#include <cstdio>

namespace quarnel {

namespace {

class HeadlessPrompt : public PromptService {
 public:
  PromptAnswer ask(PromptKind, PromptButtons buttons, const QString& text,
                   const QString&) override {
    // Carriage returns become line breaks before the text goes to standard error.
    std::fprintf(stderr, "%s\n",
                 qPrintable(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
    switch (buttons) {
      case PromptButtons::YesNo:
      // The first button of each set: Yes for the Yes/No kinds, Ok for the rest.
      case PromptButtons::YesNoCancel: return PromptAnswer::Yes;
      default: return PromptAnswer::Ok;
    }
  }
  // Accepts without touching value, so the caller keeps its default.
  bool input(const QString&, const QString&, QString*) override { return true; }
};

HeadlessPrompt gHeadless;
PromptService* gService = nullptr;

const char* kindName(PromptKind k) {
  switch (k) {
    case PromptKind::Error: return "error";
    case PromptKind::Warning: return "warning";
    case PromptKind::Information: return "information";
    case PromptKind::Confirmation: return "confirmation";
  }
  return "";
}

}  // namespace

PromptService& prompts() { return gService ? *gService : gHeadless; }
void setPromptService(PromptService* service) { gService = service; }

// Keeping the replaced service lets scripts nest, provided each is destroyed before the one it
// replaced.
ScriptedPrompt::ScriptedPrompt() : previous_(gService) { gService = this; }
ScriptedPrompt::~ScriptedPrompt() { gService = previous_; }

void ScriptedPrompt::expect(PromptKind kind, const QString& textContains, PromptAnswer answer) {
  expected_.push_back(Expect{kind, textContains, answer, {}, true});
}

void ScriptedPrompt::expectInput(const QString& labelContains, const QString& value, bool ok) {
  expected_.push_back(Expect{PromptKind::Information, labelContains, PromptAnswer::Ok, value, ok});
}

PromptAnswer ScriptedPrompt::ask(PromptKind kind, PromptButtons, const QString& text,
                                 const QString&) {
  shown_ << text;
  // A mismatch is recorded and answered Cancel without consuming the expectation, so a later box
  // can still meet it.
  if (expected_.empty() || expected_.front().kind != kind ||
      !text.contains(expected_.front().textContains)) {
    unexpected_ << QStringLiteral("unexpected %1 box: %2").arg(QLatin1String(kindName(kind)), text);
    return PromptAnswer::Cancel;
  }
  const PromptAnswer a = expected_.front().answer;
  expected_.pop_front();
  return a;
}

bool ScriptedPrompt::input(const QString&, const QString& label, QString* value) {
  shown_ << label;
  // Only the label fragment is checked, not the kind. A refused input leaves value untouched.
  if (expected_.empty() || !label.contains(expected_.front().textContains)) {
    unexpected_ << QStringLiteral("unexpected input box: %1").arg(label);
    return false;
  }
  const Expect e = expected_.front();
  expected_.pop_front();
  if (e.inputOk) *value = e.inputValue;
  return e.inputOk;
}

QStringList ScriptedPrompt::failures() const {
  QStringList f = unexpected_;
  // Remaining expectations are listed after the unexpected boxes.
  for (const Expect& e : expected_)
    f << QStringLiteral("expected box never shown: %1").arg(e.textContains);
  return f;
}

}  // namespace quarnel
