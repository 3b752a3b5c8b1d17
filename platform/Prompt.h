#pragma once
// Every message box and question goes through one prompt service, so that rules and window
// logic run headless: the program installs a service that shows boxes, tests install a
// script of the boxes they expect.
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

namespace quarnel {

enum class PromptKind { Error, Warning, Information, Confirmation };
enum class PromptButtons { Ok, YesNo, OkCancel, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class PromptService {
 public:
  virtual ~PromptService() = default;
  virtual PromptAnswer ask(PromptKind kind, PromptButtons buttons, const QString& text,
                           const QString& caption) = 0;
  // Returns false when the user cancels; value holds the default on entry.
  virtual bool input(const QString& caption, const QString& label, QString* value) = 0;

  void error(const QString& text) { ask(PromptKind::Error, PromptButtons::Ok, text, {}); }
  void information(const QString& text) {
    ask(PromptKind::Information, PromptButtons::Ok, text, {});
  }
  bool yesNo(const QString& text, PromptKind kind = PromptKind::Confirmation) {
    return ask(kind, PromptButtons::YesNo, text, {}) == PromptAnswer::Yes;
  }
  bool okCancel(const QString& text, PromptKind kind = PromptKind::Warning) {
    return ask(kind, PromptButtons::OkCancel, text, {}) == PromptAnswer::Ok;
  }
};

// The service in use. Without a window system the default answers every box with its first
// button and writes the text to standard error.
PromptService& prompts();
// Installs a service (not owned); nullptr restores the default.
void setPromptService(PromptService* service);

// A script of expected boxes for tests: each box must match the next expectation (kind and a
// text fragment) and gets its scripted answer. An unexpected box is recorded as a failure.
class ScriptedPrompt : public PromptService {
 public:
  struct Expect {
    PromptKind kind;
    QString textContains;
    PromptAnswer answer = PromptAnswer::Ok;
    QString inputValue;   // for input()
    bool inputOk = true;  // for input()
  };
  ScriptedPrompt();
  ~ScriptedPrompt() override;

  void expect(PromptKind kind, const QString& textContains, PromptAnswer answer = PromptAnswer::Ok);
  void expectInput(const QString& labelContains, const QString& value, bool ok = true);

  PromptAnswer ask(PromptKind kind, PromptButtons buttons, const QString& text,
                   const QString& caption) override;
  bool input(const QString& caption, const QString& label, QString* value) override;

  // Every text shown, in order.
  const QStringList& shown() const { return shown_; }
  // Problems: unexpected boxes and expectations never met.
  QStringList failures() const;

 private:
  std::deque<Expect> expected_;
  QStringList shown_;
  QStringList unexpected_;
  PromptService* previous_ = nullptr;
};

}  // namespace quarnel
