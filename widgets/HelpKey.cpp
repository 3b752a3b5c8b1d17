/*
 * F1 becomes the standard help shortcut of an action, active anywhere in that action's window:
 * either an existing command or a new action added to the window.
 */
#include "widgets/HelpKey.h"

#include <QAction>
#include <QWidget>

namespace quarnel {

void showTopicOnF1(QAction* helpOnTopic) {
  helpOnTopic->setShortcut(QKeySequence::HelpContents);
  helpOnTopic->setShortcutContext(Qt::WindowShortcut);
}

QAction* addHelpKey(QWidget& window, std::function<void()> show) {
  auto* key = new QAction(&window);
  key->setObjectName(QStringLiteral("HelpKey"));
  showTopicOnF1(key);
  // With the window as context, `show` is disconnected once the window is destroyed.
  QObject::connect(key, &QAction::triggered, &window, std::move(show));
  window.addAction(key);
  return key;
}

}  // namespace quarnel
