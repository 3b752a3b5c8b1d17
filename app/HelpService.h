#pragma once
// Help routing: windows ask for a help topic by context number or for the contents, and the
// service shows the help page of the help folder at that topic in the program's help window
// (app/HelpWindow.h), which needs no web browser. The
// two help formats of the menu ("Quarnel.HLP", "Quarnel.CHM") are kept as the chosen help
// file; both show the same HTML page, "index.html" beside them.
#include <QString>
#include <QUrl>
#include <functional>

namespace quarnel {

class HelpService {
 public:
  enum class Format { WinHelp, HtmlHelp };
  enum class Command { None, Context, Contents };

  // The chosen help file, a full path; its extension selects the format.
  void setHelpFile(const QString& file);
  const QString& helpFile() const { return helpFile_; }
  Format format() const;

  // The topic of a context number ("index.html#context-710").
  bool showContext(int context);
  // The contents; data is what the asking window passes (0 from the working windows, 28 from
  // the main window) and chooses no topic of its own.
  bool showContents(int data);

  // The page of the help folder the requests open.
  QString pageFile() const;
  QUrl contextUrl(int context) const;
  QUrl contentsUrl() const;

  // Opens a URL; the help window by default (tests record instead). Returns false
  // when nothing could show it.
  std::function<bool(const QUrl&)> opener;

  // The last request, for tests and for the catalogue's help.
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

// The service of the run.
HelpService& helpService();

// Topics of the Help menu's "Introduction" and "Project Tour", the same in every window.
inline constexpr int kIntroductionHelp = 710;
inline constexpr int kProjectTourHelp = 760;

}  // namespace quarnel
