/*
 * Routes each help request to one HTML page. A request records what was asked and builds a file
 * URL on index.html, with a topic fragment. The page sits next to the chosen help file, or in the
 * help folder when none is chosen. A missing file gives an error prompt and false; otherwise the
 * opener hook, if set, or the help window shows it.
 */
#include "app/HelpService.h"

#include <QDir>
#include <QFileInfo>

#include "app/HelpWindow.h"
#include "data/Globals.h"
#include "platform/Prompt.h"

namespace quarnel {

void HelpService::setHelpFile(const QString& file) { helpFile_ = file; }

HelpService::Format HelpService::format() const {
  return helpFile_.endsWith(QLatin1String(".HLP"), Qt::CaseInsensitive) ? Format::WinHelp
                                                                        : Format::HtmlHelp;
}

QString HelpService::pageFile() const {
  // The page sits beside the chosen help file; before one is chosen, in the help folder.
  const QString folder =
      helpFile_.isEmpty() ? appFolders().HelpFolder : QFileInfo(helpFile_).absolutePath();
  return QDir(folder).filePath(QStringLiteral("index.html"));
}

QUrl HelpService::contextUrl(int context) const {
  QUrl url = QUrl::fromLocalFile(pageFile());
  url.setFragment(QStringLiteral("context-%1").arg(context));
  return url;
}

QUrl HelpService::contentsUrl() const {
  QUrl url = QUrl::fromLocalFile(pageFile());
  url.setFragment(QStringLiteral("contents"));
  return url;
}

bool HelpService::showContext(int context) {
  lastCommand_ = Command::Context;
  lastNumber_ = context;
  return open(contextUrl(context));
}

bool HelpService::showContents(int data) {
  lastCommand_ = Command::Contents;
  // The number is only recorded; the contents URL is the same whatever it is.
  lastNumber_ = data;
  return open(contentsUrl());
}

bool HelpService::open(const QUrl& url) {
  lastUrl_ = url;
  if (!QFileInfo::exists(url.toLocalFile())) {
    prompts().error(QStringLiteral("Cannot find the help file ") +
                    QDir::toNativeSeparators(url.toLocalFile()));
    return false;
  }
  // showHelpWindow itself returns false for a URL whose file is not readable.
  return opener ? opener(url) : showHelpWindow(url);
}

HelpService& helpService() {
  // A function-local static, built on the first call and shared by every later caller.
  static HelpService service;
  return service;
}

}  // namespace quarnel
