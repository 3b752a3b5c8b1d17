/*
 * Turns help requests into a local URL on index.html and shows it. showContext and showContents
 * record the command and number, then build the URL from pageFile with a topic fragment. open
 * records it and checks that the file exists; only then does the opener hook, or else the help
 * window, show it.
 */
#include "app/HelpPages.h"

#include <QDir>
#include <QFileInfo>

#include "app/AppInstances.h"
#include "app/HelpWindow.h"
#include "app/ModalWindow.h"
#include "app/OptionsForms.h"
#include "data/Globals.h"
#include "platform/Prompt.h"

namespace quarnel {

void HelpPages::setHelpFile(const QString& file) { helpFile_ = file; }

HelpPages::Format HelpPages::format() const {
  // Only a name ending in .HLP, in any case, is WinHelp; any other, such as "Guide.chm", is
  // HtmlHelp.
  return helpFile_.endsWith(QLatin1String(".HLP"), Qt::CaseInsensitive) ? Format::WinHelp
                                                                        : Format::HtmlHelp;
}

QString HelpPages::pageFile() const {
  // The page sits beside the chosen help file; before one is chosen, in the help folder.
  const QString folder =
      helpFile_.isEmpty() ? appFolders().HelpFolder : QFileInfo(helpFile_).absolutePath();
  return QDir(folder).filePath(QStringLiteral("index.html"));
}

QUrl HelpPages::contextUrl(int context) const {
  QUrl url = QUrl::fromLocalFile(pageFile());
  url.setFragment(QStringLiteral("context-%1").arg(context));
  return url;
}

QUrl HelpPages::contentsUrl() const {
  QUrl url = QUrl::fromLocalFile(pageFile());
  url.setFragment(QStringLiteral("contents"));
  return url;
}

bool HelpPages::showContext(int context) {
  lastCommand_ = Command::Context;
  lastNumber_ = context;
  return open(contextUrl(context));
}

bool HelpPages::showContents(int data) {
  lastCommand_ = Command::Contents;
  lastNumber_ = data;
  return open(contentsUrl());
}

bool HelpPages::open(const QUrl& url) {
  // Stored before the check, so a failed request still leaves its URL for tests.
  lastUrl_ = url;
  if (!QFileInfo::exists(url.toLocalFile())) {
    prompts().error(QStringLiteral("Cannot find the help file ") +
                    QDir::toNativeSeparators(url.toLocalFile()));
    return false;
  }
  return opener ? opener(url) : showHelpWindow(url);
}

void HelpPages::showAbout() {
  // Nothing happens when instances() has no About box.
  if (TAboutBox* about = instances().aboutBox()) execModal(*about);
}

HelpPages& helpPages() {
  static HelpPages pages;
  return pages;
}

}  // namespace quarnel
