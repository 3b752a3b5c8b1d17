// The program's windows in their order, the single instance and a second start of the built
// program.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>

#include "AppFixture.h"
#include "app/CalcErrorForm.h"
#include "app/ModalWindow.h"
#include "app/Program.h"
#include "app/ProjectForm.h"
#include "app/RaveReportForm.h"
#include "app/SingleInstance.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "reports/DCFCalForm.h"
#include "reports/MMReport.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

const QStringList kCreationOrder = {
    "TMainForm",
    "TAboutBox",
    "TProjectForm",
    "TReportPrjForm",
    "TCalendarForm",
    "TMineDataForm",
    "TRaveReportForm",
    "TCopyTablesForm",
    "TEEMMSelectForm",
    "TGisInOutForm",
    "TImportExportForm",
    "TMMReport",
    "TUpdateForm",
    "TSmallAreaForm",
    "TMineModelForm",
    // The copy module refers to the mine-data module, which therefore comes first.
    "TQuarnelDataForm",
    "TCopyDataForm",
    "TSetupForm",
    "TProjectDataForm",
    "TMineModelCalErrorForm",
    "TQuarnelDataBasesForm",
    "TEndUserReportForm",
    "TProjectPrefForm",
    "TDCFReportsForm",
    "TDebugForm",
    "TTaxHaulMMSelectForm",
    "TAreaReviewForm",
    "TChangeMMForm",
    "TQualitySeamToAreaForm",
    "TCreateAreaNameForm",
    "TDCFReportLogForm",
    "TSummarySetupForm",
    "TChartingForm",
    "TDCFCalForm",
    "TCostIndexingSystemForm",
};

class ProgramTest : public AppTest {};

TEST_F(ProgramTest, CreatesEveryWindowInOrderAndDestroysThemInReverse) {
  QStringList destroyed;
  {
    Program program;
    ASSERT_TRUE(program.create(env()));
    EXPECT_EQ(program.created(), kCreationOrder);
    const AppInstances& in = instances();
    ASSERT_NE(in.MainForm, nullptr);
    ASSERT_NE(in.QuarnelDataForm, nullptr);
    ASSERT_NE(in.CostIndexingSystemForm, nullptr);
    // The data modules work on the session's current database; nothing is open yet.
    EXPECT_EQ(&in.QuarnelDataForm->database(), &in.MainForm->session()->nxQuarnelData);
    EXPECT_FALSE(in.ProjectDataForm->AreaT.active());
    // A failed calculation of the mine-model report shows on the reports window.
    EXPECT_FALSE(calcErrorIndicators().isRed(in.RaveReportForm->fcShapeBtn4));
    in.MMReport->CalculationFailed();
    EXPECT_TRUE(calcErrorIndicators().isRed(in.RaveReportForm->fcShapeBtn4));
    calcErrorIndicators().resetAll();
    // The main window's commands reach the windows.
    in.MainForm->SetDatabaseCommandsEnabled(true);
    in.MainForm->ProjectsBtnClick();
    EXPECT_TRUE(in.ProjectForm->isVisible());
    in.MainForm->FormCloseQuery();
    EXPECT_FALSE(in.ProjectForm->isVisible());
    program.destroy();
    destroyed = program.destroyed();
    EXPECT_EQ(instances().MainForm, nullptr);
    EXPECT_EQ(instances().ProjectDataForm, nullptr);
    EXPECT_EQ(sessionDataMod(), nullptr);
  }
  QStringList reversed = kCreationOrder;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(destroyed, reversed);
}

TEST_F(ProgramTest, TheCalculatorIsModalAndClosesWithTheDatabaseAndTheProgram) {
  Program program;
  ASSERT_TRUE(program.create(env()));
  const AppInstances& in = instances();
  in.MainForm->SetDatabaseCommandsEnabled(true);
  QDialog* shownModally = nullptr;
  setModalRunner([&](QDialog& d) {
    shownModally = &d;
    d.show();
    // The database closes while the calculator is up: the calculator goes with it.
    in.MainForm->CloseDatabaseTables();
    EXPECT_FALSE(d.isVisible());
    return 0;
  });
  // Reports shows the reports window, whose "6. Calculate DCF" opens the calculator.
  in.MainForm->ReportsBtnClick();
  EXPECT_TRUE(in.RaveReportForm->isVisible());
  in.RaveReportForm->CalculateDCFClick();
  setModalRunner({});
  EXPECT_EQ(shownModally, in.DCFCalForm);
  // Closing the database closed the reports window too.
  EXPECT_FALSE(in.RaveReportForm->isVisible());
  // Closing the main window closes it as well: no window is left writing.
  in.DCFCalForm->show();
  in.MainForm->FormCloseQuery();
  EXPECT_FALSE(in.DCFCalForm->isVisible());
  program.destroy();
}

TEST_F(ProgramTest, AMissingInstalledFolderLeavesNothingCreated) {
  QDir(programData + QStringLiteral("SQL")).removeRecursively();
  prompt.expect(PromptKind::Error, QString::fromLatin1(kSqlFolderMissing));
  Program program;
  EXPECT_FALSE(program.create(env()));
  EXPECT_EQ(program.created(), QStringList{"TMainForm"});
  EXPECT_EQ(program.destroyed(), QStringList{"TMainForm"});
  EXPECT_EQ(instances().MainForm, nullptr);
}

TEST(SingleInstanceTest, ALaterStartFindsTheFirstAndAsksItToComeForward) {
  SingleInstance first(QStringLiteral("QuarnelTest"));
  SingleInstance second(QStringLiteral("QuarnelTest"));
  EXPECT_TRUE(first.serverName().startsWith(
      QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
  EXPECT_FALSE(first.activateRunning(200));
  ASSERT_TRUE(first.listen());
  int activations = 0;
  first.onActivate = [&] { ++activations; };
  // The first instance answers from its event loop while the second waits.
  bool found = false;
  std::unique_ptr<QThread> asker(QThread::create([&] {
    SingleInstance probe(QStringLiteral("QuarnelTest"));
    found = probe.activateRunning(5000);
  }));
  asker->start();
  QElapsedTimer t;
  t.start();
  while ((!asker->isFinished() || activations == 0) && t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  asker->wait();
  EXPECT_TRUE(found);
  EXPECT_EQ(activations, 1);
}

TEST(SingleInstanceTest, ASocketLeftByACrashedProgramIsTakenOver) {
  const QString name = SingleInstance(QStringLiteral("QuarnelStale")).serverName();
  writeFile(name, "");  // a file where the socket should be, nobody listening
  SingleInstance instance(QStringLiteral("QuarnelStale"));
  EXPECT_FALSE(instance.activateRunning(200));
  EXPECT_TRUE(instance.listen());
}

// The built program, started twice for one user: the second start ends with 0 at once, even
// where its own start-up would stop with an error box (no installed data at all).
class SecondStartTest : public AppTest {
 protected:
  QProcessEnvironment environment(const QString& dataDirs) const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    const QString base = dir.filePath(QStringLiteral("process"));
    for (const char* sub : {"home/Documents", "config", "sysconfig", "runtime"})
      QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    e.insert(QStringLiteral("HOME"), base + QStringLiteral("/home"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    e.insert(QStringLiteral("XDG_CONFIG_DIRS"), base + QStringLiteral("/sysconfig"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
    e.insert(QStringLiteral("XDG_DATA_DIRS"), dataDirs);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return e;
  }
};

TEST_F(SecondStartTest, ASecondStartActivatesTheFirstAndExitsWithZero) {
  const QString program =
      QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/quarnel"))
          .absoluteFilePath();
  ASSERT_TRUE(QFileInfo(program).isExecutable())
      << "build the quarnel target first: " << program.toStdString();

  QProcess first;
  first.setProcessEnvironment(environment(commonAppData));
  first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  // Running once its socket is there.
  const QString socket = dir.filePath(QStringLiteral("process/runtime/Quarnel-%1").arg(getuid()));
  QElapsedTimer t;
  t.start();
  while (!QFileInfo::exists(socket) && t.elapsed() < 30000 && first.state() == QProcess::Running)
    QThread::msleep(50);
  ASSERT_TRUE(QFileInfo::exists(socket)) << "the first start did not come up";
  // The first start did its start-up: the user's folders exist.
  t.restart();
  while (!QFileInfo::exists(dir.filePath(QStringLiteral("process/home/Documents/Quarnel/INI"))) &&
         t.elapsed() < 30000)
    QThread::msleep(50);

  QProcess second;
  second.setProcessEnvironment(environment(dir.filePath(QStringLiteral("no-such-data"))));
  second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(30000)) << "the second start did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  if (!first.waitForFinished(10000)) {
    first.kill();
    first.waitForFinished(10000);
  }
}

}  // namespace
