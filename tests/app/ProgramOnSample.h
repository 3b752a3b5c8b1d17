#pragma once
// The whole program on a copy of the sample database DodaruziRI, opened as the catalogue opens
// it, with the report and SQL files of the source tree and its help page; every box must be
// expected through `prompt`.
#include <QDir>
#include <QFile>
#include <memory>

#include "AppFixture.h"
#include "app/AppInstances.h"
#include "app/Program.h"
#include "support/CellEditing.h"

namespace quarnel::test {

inline void copyFolderFiles(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files)) {
    QFile::remove(to + u'/' + name);
    ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name)) << name.toStdString();
  }
}

class ProgramOnSample : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    const QString source = QStringLiteral(QUARNEL_PROGRAMDATA_SOURCE);
    for (const char* sub : {"SQL", "RBReports", "QNHelp"})
      copyFolderFiles(source + QLatin1String(sub), programData + QLatin1String(sub));
    sample = dir.filePath(QStringLiteral("DodaruziRI"));
    copyFolderFiles(QStringLiteral(QUARNEL_SAMPLE_DATABASES) + QStringLiteral("DodaruziRI"),
                    sample);
    program = std::make_unique<Program>();
    ASSERT_TRUE(program->create(env()));
    openDatabase(sample);
    ASSERT_TRUE(showActive(*instances().MainForm));
  }
  void TearDown() override {
    setModalRunner({});
    program.reset();
    AppTest::TearDown();
  }

  // Closes the database open and opens the one in the folder, as the catalogue does.
  void openDatabase(const QString& folder) {
    TMainForm& main = *instances().MainForm;
    ASSERT_TRUE(main.CloseDatabaseTables());
    main.session()->SetCurrentDatabaseFolder(folder);
    ASSERT_TRUE(main.OpenDatabaseTables());
  }

  QString sample;
  std::unique_ptr<Program> program;
};

}  // namespace quarnel::test
