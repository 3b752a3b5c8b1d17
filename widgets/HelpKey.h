#pragma once
// F1 in a window shows its help topic (the topic of the page shown where it has pages). A
// window with a "Help on Topic" command makes F1 that command's shortcut, which its menu names
// too; a window whose help is a button has F1 do what the button does.
#include <functional>

class QAction;
class QWidget;

namespace quarnel {

void showTopicOnF1(QAction* helpOnTopic);
// An action of the window with F1 as its shortcut, running `show`.
QAction* addHelpKey(QWidget& window, std::function<void()> show);

}  // namespace quarnel
