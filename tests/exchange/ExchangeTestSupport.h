#pragma once
// Running the tools the exchange tests read files back with: python3 (openpyxl, csv) and gcab.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quarnel::test {

// Runs a program and returns its standard output; the test fails when it does not end with 0.
inline QString runTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString()
                  << " failed: " << QString::fromUtf8(p.readAllStandardError()).toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs a Python script with arguments (sys.argv[1:]) on the system's Python, which has the
// Debian modules (python3-openpyxl) whatever other Python the PATH finds first.
inline QString runPython(const QString& script, const QStringList& args) {
  const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                             ? QStringLiteral("/usr/bin/python3")
                             : QStringLiteral("python3");
  return runTool(python, QStringList{QStringLiteral("-c"), script} + args);
}

}  // namespace quarnel::test
