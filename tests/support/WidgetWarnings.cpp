// Warnings of Qt's widget classes fail the test that caused them: they tell of misuse that
// works by chance ("closeEditor called with an editor that does not belong to this view"
// preceded editors used after they were deleted). Critical messages fail a test in every test
// program (TestMain). Linked into the test programs of the widget kit and of the windows.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

namespace {

bool fromWidgetClass(const QString& message) {
  static const QRegularExpression widgetClass(QStringLiteral(
      "^(QAbstract\\w+|QApplication|QWidget\\w*|QStyle\\w*|QGraphics\\w+|QMenu\\w*|QDialog|"
      "QMainWindow|QSplitter|Q\\w*(Layout|View|Edit|Box|Bar|Button|Widget|Area))\\b"));
  return widgetClass.match(message).hasMatch() ||
         message.contains(QLatin1String("does not belong to this view"));
}

QtMessageHandler previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && fromWidgetClass(message))
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
  if (previous) previous(type, context, message);
}

const bool kInstalled = [] {
  previous = qInstallMessageHandler(handler);
  return true;
}();

}  // namespace
