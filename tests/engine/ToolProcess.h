#pragma once
// Runs the command-line tools of the build and splits their output, for the tools' tests.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#ifndef QUARNEL_VALUATE_PATH
#error "QUARNEL_VALUATE_PATH names the quarnel_valuate program"
#endif
#ifndef QUARNEL_STATEMENT_PATH
#error "QUARNEL_STATEMENT_PATH names the quarnel_statement program"
#endif

namespace quarnel::test {

struct ToolRun {
  int exitCode = -1;  // -1 when the tool crashed or did not end
  QStringList lines;  // standard output
  QString errors;     // standard error
};

inline ToolRun runBuiltTool(
    const QString& program, const QStringList& args,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  ToolRun r;
  if (!p.waitForFinished(120000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.lines = QString::fromLocal8Bit(p.readAllStandardOutput())
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  r.errors = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

inline ToolRun valuate(const QStringList& args) {
  return runBuiltTool(QStringLiteral(QUARNEL_VALUATE_PATH), args);
}
inline ToolRun statement(const QStringList& args) {
  return runBuiltTool(QStringLiteral(QUARNEL_STATEMENT_PATH), args);
}

// The lines after a heading up to the next heading.
inline QStringList section(const QStringList& lines, const QString& heading) {
  QStringList out;
  const int at = static_cast<int>(lines.indexOf(heading));
  for (int i = at + 1; at >= 0 && i < lines.size() && !lines[i].startsWith(QLatin1Char('#')); ++i)
    out << lines[i];
  return out;
}

}  // namespace quarnel::test
