#pragma once
// The program's help service (platform/HelpService.h): a help topic by context number, or
// the contents, is the help page of the help folder at that topic in the program's help
// window (app/HelpWindow.h), which needs no web browser; About is the About box. The two help
// formats of the menu ("Quarnel.HLP", "Quarnel.CHM") are kept as the chosen help file; both
// show the same HTML page, "index.html" beside them. The program installs it at start-up.
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/HelpService.h"

namespace quarnel {

class HelpPages : public HelpService {
 public:
  enum class Format { WinHelp, HtmlHelp };
  enum class Command { None, Context, Contents };

  // The chosen help file, a full path; its extension selects the format.
  void setHelpFile(const QString& file);
  const QString& helpFile() const { return helpFile_; }
  Format format() const;

  // The topic of a context number ("index.html#context-710").
  bool showContext(int context) override;
  bool showContents(int data) override;
  void showAbout() override;

  // The page of the help folder the requests open.
  QString pageFile() const;
  QUrl contextUrl(int context) const;
  QUrl contentsUrl() const;

  // Opens a URL; the help window by default (tests record instead). Returns false
  // when nothing could show it.
  std::function<bool(const QUrl&)> opener;

  // The last request, for tests.
  Command lastCommand() const { return lastCommand_; }
  int lastNumber() const { return lastNumber_; }
  const QUrl& lastUrl() const { return lastUrl_; }

 private:
  bool open(const QUrl& url);
  QString helpFile_;
  Command lastCommand_ = Command::None;
  int lastNumber_ = 0;
  QUrl lastUrl_;
};

// The program's instance; helpService() is this one once the program (or a test) installs it.
HelpPages& helpPages();

}  // namespace quarnel
