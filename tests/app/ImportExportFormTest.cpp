#include "app/ImportExportForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/EndUserReportForm.h"
#include "app/ExchangeWindowsFixture.h"
#include "app/SetupForm.h"
#include "data/CalcErrorList.h"
#include "data/DatabaseFiles.h"
#include "engine/MineModelCost.h"
#include "exchange/core/MineModelExchange.h"
#include "platform/Database.h"
#include "reportkit/PageWriter.h"
#include "reports/ChartingForm.h"
#include "reports/ReportExplorerForm.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "reports/TemplateReport.h"

namespace quarnel {
namespace {

using ImportExportFormTest = test::ExchangeWindowsTest;

TEST_F(ImportExportFormTest, WithoutModelsTheExportPageIsRefused) {
  TImportExportForm form;
  form.show();
  EXPECT_EQ(form.Notebook->currentWidget(), form.ImportPage);
  prompt.expect(PromptKind::Error, QStringLiteral("IE11. No data for a mine model to export."));
  form.Notebook->setCurrentWidget(form.ExportPage);
  EXPECT_EQ(form.Notebook->currentWidget(), form.ImportPage);
}

TEST_F(ImportExportFormTest, ExportsTheCurrentModelAndImportsItAsANewCopy) {
  const qint64 model =
      insertRow(sql(), QStringLiteral("MineModel"), {{"ModelName", "Strip"}, {"RegionID", 3}});
  insertRow(sql(), QStringLiteral("MineDataMM"), {{"MMID", model}, {"MineTypeID", 1}});
  mine->MMT.refresh();
  TImportExportForm form;
  form.show();
  form.Notebook->setCurrentWidget(form.ExportPage);
  EXPECT_FALSE(form.ExportBtn->isEnabled());
  prompt.expect(PromptKind::Error, QStringLiteral("IE12.  No path for export file."));
  form.ExportBtnClick();

  // The exchange folder itself never receives exchange files.
  QStringList folders{appFolders().ExchangeFolder, appFolders().MineModelsFolder};
  setFolderChooser([&](const QString&, const QString&) { return folders.takeFirst(); });
  prompt.expect(PromptKind::Error, QStringLiteral("IE13. Can not use Quarnel"));
  form.SetPathBtnClick();
  EXPECT_TRUE(form.FolderEdit->text().isEmpty());
  EXPECT_FALSE(form.ExportBtn->isEnabled());
  form.SetPathBtnClick();
  EXPECT_TRUE(form.ExportBtn->isEnabled());

  form.NameEdit->setText(QStringLiteral("some/where/Strip copy"));
  form.ExportBtnClick();
  const QString file = appFolders().MineModelsFolder + QStringLiteral("Strip copy.QNMMx");
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(form.NameEdit->text(), QStringLiteral("Strip copy"));
  EXPECT_TRUE(test::listItems(form.CommentList).contains(QStringLiteral("Export Completed")));
  EXPECT_EQ(form.OverallBar->value(), 0);

  form.Notebook->setCurrentWidget(form.ImportPage);
  chosen = {file};
  form.SelectFileBtnClick();
  EXPECT_EQ(form.ImportStatus->text(), QStringLiteral("Start Import"));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].defaultSuffix, QStringLiteral("QNMMx"));
  form.ImportBtnClick();
  EXPECT_EQ(form.ImportStatus->text(), QStringLiteral("Finished"));
  EXPECT_EQ(form.ImportBar->value(), 0);
  EXPECT_NE(form.ImportedModel(), 0);
  EXPECT_NE(form.ImportedModel(), model);
  EXPECT_EQ(scalar("SELECT count(*) FROM MineModel WHERE ModelName = 'Strip'").toInt(), 2);
  EXPECT_EQ(
      scalar("SELECT count(*) FROM MineDataMM WHERE MMID = ?", {form.ImportedModel()}).toInt(), 1);
  EXPECT_EQ(mine->MMT.recordCount(), 2);

  // A file that is not there adds nothing.
  form.FileEdit->setText(files() + QStringLiteral("gone.QNMMx"));
  prompt.expect(PromptKind::Error, QStringLiteral("IE6. Could not find import file."));
  form.ImportBtnClick();
  EXPECT_EQ(scalar("SELECT count(*) FROM MineModel").toInt(), 2);
}

// A sample's contour-strip model imported into the open database calculates at once as it
// does after the database is opened again: the lookup rows the import added (tax zone, haul
// table, employees, equipment) are those the engine finds.
TEST_F(ImportExportFormTest, AnImportedModelCalculatesWithoutReopeningTheDatabase) {
  const QString sample = dir.path() + QStringLiteral("/sample");
  ASSERT_TRUE(copyDatabaseFolder(QStringLiteral(QUARNEL_SAMPLE_DATABASES "RevivAR"), sample).ok);
  const QString file = appFolders().MineModelsFolder + QStringLiteral("CS-2.QNMMx");
  {
    Database source(QStringLiteral("sample"));
    source.setFolder(sample);
    source.open();
    const qint64 contourStrip =
        source.connection()
            .scalar(QStringLiteral("SELECT MMID FROM MineModel WHERE ModelName LIKE 'CS-2%'"))
            .toLongLong();
    MineModelExport(source, appFolders().TemplateDbFolder, appFolders().ExchangeFolder)
        .Export(contourStrip, file);
  }

  TImportExportForm form;
  form.show();
  form.FileEdit->setText(file);
  form.ImportBtnClick();
  ASSERT_EQ(form.ImportStatus->text(), QStringLiteral("Finished"));

  // The mine-model window's "Calculate", for the model alone.
  const auto calculate = [this, &form] {
    calcErrors().clear();
    EXPECT_TRUE(mine->FindMineModel(static_cast<int>(form.ImportedModel())));
    TMineModelCost cost(*mine, pd.get());
    prompt.expect(PromptKind::Information, QStringLiteral("Finished Calculations"));
    const TModelCostOutcome outcome = cost.CalculateModelCost();
    EXPECT_TRUE(outcome.Ran);
    EXPECT_FALSE(outcome.CalcError);
    EXPECT_EQ(calcErrors().lines().join(u'\n').toStdString(), "");
    return cost.Results();
  };
  const TModelCostResults afterImport = calculate();
  EXPECT_GT(afterImport.CostInCarRawPerTon, 0);

  closeDatabaseTables(session->nxQuarnelData, *mine, *pd);
  openDatabaseTables(session->nxQuarnelData, *mine, *pd);
  const TModelCostResults reopened = calculate();
  const auto figures = [](const TModelCostResults& r) {
    return std::vector<double>{r.DIInCarRaw,          r.DIInCarRawPerTon,     r.DIInCarWashed,
                               r.DIInCarWashedPerTon, r.CostInCarRaw,         r.CostInCarRawPerTon,
                               r.CostInCarWashed,     r.CostInCarWashedPerTon};
  };
  EXPECT_EQ(figures(afterImport), figures(reopened));
}

// The eight figures of a model's "Calculate", as a list.
std::vector<double> figuresOf(const TModelCostResults& r) {
  return {r.DIInCarRaw,   r.DIInCarRawPerTon,   r.DIInCarWashed,   r.DIInCarWashedPerTon,
          r.CostInCarRaw, r.CostInCarRawPerTon, r.CostInCarWashed, r.CostInCarWashedPerTon};
}

// "Calculate" of the mine-model window for the current model of a module, alone.
TModelCostResults calculateModel(TQuarnelDataForm& mineData, ScriptedPrompt& prompt) {
  calcErrors().clear();
  TMineModelCost cost(mineData, nullptr);
  prompt.expect(PromptKind::Information, QStringLiteral("Finished Calculations"));
  const TModelCostOutcome outcome = cost.CalculateModelCost();
  EXPECT_TRUE(outcome.Ran);
  EXPECT_FALSE(outcome.CalcError);
  EXPECT_EQ(calcErrors().lines().join(u'\n').toStdString(), "");
  return cost.Results();
}

// The mine models the program installs for new users: each exchange file goes through "Select
// File" and "Import" into a new database, and its model calculates there. (Its figures differ
// from the sample's: the cost indexes that raise the costs belong to a database, not a model.)
TEST_F(ImportExportFormTest, EveryInstalledModelImportsIntoANewDatabaseAndCalculates) {
  const QString installed =
      QDir(QCoreApplication::applicationDirPath())
          .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/MineModels/"));
  const QStringList files =
      QDir(installed).entryList({QStringLiteral("*.QNMMx")}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 11) << installed.toStdString();

  TImportExportForm form;
  form.show();
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    chosen = {installed + file};
    QTest::mouseClick(form.SelectFileBtn, Qt::LeftButton);
    QTest::mouseClick(form.ImportBtn, Qt::LeftButton);
    ASSERT_EQ(form.ImportStatus->text(), QStringLiteral("Finished"));
    const QString name = scalar(QStringLiteral("SELECT ModelName FROM MineModel WHERE MMID = ?"),
                                {form.ImportedModel()})
                             .toString()
                             .trimmed();
    EXPECT_EQ(name + QStringLiteral(".QNMMx"), file);
    ASSERT_TRUE(mine->FindMineModel(static_cast<int>(form.ImportedModel())));
    for (const double figure : figuresOf(calculateModel(*mine, prompt))) EXPECT_GT(figure, 0);
  }
}

// Answers the next file dialog the program runs modally, once it shows: `answer` gets the
// dialog and closes it.
void answerNextFileDialog(const std::function<void(QFileDialog&)>& answer) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(*d);
  });
  poll->start(20);
}

// The names a file dialog lists in the folder it shows (its own list or detail view), once its
// folder has been read; waits at most 10 s for a first name.
QStringList listedNames(QFileDialog& d) {
  QElapsedTimer waited;
  waited.start();
  QStringList names;
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    names.clear();
    for (const char* name : {"listView", "treeView"}) {
      const auto* view = d.findChild<QAbstractItemView*>(QLatin1String(name));
      if (!view || !view->isVisible()) continue;
      const QModelIndex root = view->rootIndex();
      for (int r = 0; r < view->model()->rowCount(root); ++r)
        names << view->model()->index(r, 0, root).data().toString();
    }
  } while (names.isEmpty() && waited.elapsed() < 10000);
  return names;
}

// With the real dialogs: after an export into a folder, the import's "Select File" lists the
// file just written there, as a new run of the program would.
TEST_F(ImportExportFormTest, TheImportsFileDialogListsTheFileJustExported) {
  const qint64 model =
      insertRow(sql(), QStringLiteral("MineModel"), {{"ModelName", "Strip"}, {"RegionID", 3}});
  insertRow(sql(), QStringLiteral("MineDataMM"), {{"MMID", model}, {"MineTypeID", 1}});
  mine->MMT.refresh();
  setFileChooser({});
  setFolderChooser({});
  TImportExportForm form;
  form.show();
  form.Notebook->setCurrentWidget(form.ExportPage);
  // "Set Path" opens in the mine-model folder: the user takes it.
  answerNextFileDialog([](QFileDialog& d) { QMetaObject::invokeMethod(&d, "accept"); });
  form.SetPathBtnClick();
  ASSERT_TRUE(form.ExportBtn->isEnabled());
  form.NameEdit->setText(QStringLiteral("Strip copy"));
  form.ExportBtnClick();
  ASSERT_TRUE(
      QFileInfo::exists(appFolders().MineModelsFolder + QStringLiteral("Strip copy.QNMMx")));

  form.Notebook->setCurrentWidget(form.ImportPage);
  QStringList listed;
  answerNextFileDialog([&listed](QFileDialog& d) {
    listed = listedNames(d);
    d.reject();
  });
  form.SelectFileBtnClick();
  EXPECT_EQ(listed, QStringList{QStringLiteral("Strip copy.QNMMx")});
}

// With the real dialogs: the file dialogs of the other windows, each opened after another
// dialog of the run, list the files of the folder they start in (the folder given, or the
// working folder where they are given none).
TEST_F(ImportExportFormTest, EveryWindowsFileDialogListsItsFolderAfterAnother) {
  setFileChooser({});
  setFolderChooser({});
  const QString folder = files();
  for (const char* name : {"logo.bmp", "rows.csv", "report.pdf", "summary.rtm", "chart.svg"})
    write(QLatin1String(name), "x");
  const QString workingFolder = QDir::currentPath();
  QDir::setCurrent(folder);
  struct Back {
    QString folder;
    ~Back() { QDir::setCurrent(folder); }
  } back{workingFolder};

  // The first dialog of the run, in that folder.
  answerNextFileDialog([](QFileDialog& d) { d.reject(); });
  chooseFolderDialog(nullptr, QStringLiteral("A folder"), folder);

  TSetupForm setup;
  TEndUserReportForm endUser;
  TReportPreviewForm preview(PageWriter(QPageSize(QPageSize::Letter)).finish());
  ReportExplorerStore store(pd->rbFolderT, pd->rbItemT);
  TReportExplorerForm explorer(store, DataModulePipelines(*mine, *pd));
  TChartingForm chart(*pd);
  const struct {
    const char* window;
    std::function<void()> open;
    const char* listed;
  } cases[] = {
      {"Setup's bitmap",
       [&] {
         setup.BitmapPathEdit->setText(folder);
         setup.SpeedButton1Click();
       },
       "logo.bmp"},
      {"end-user reports' CSV", [&] { endUser.ChooseCsvFile(); }, "rows.csv"},
      {"preview's PDF", [&] { preview.SavePdfBtnClick(); }, "report.pdf"},
      {"explorer's import", [&] { explorer.ChooseImportFile(); }, "summary.rtm"},
      {"explorer's export", [&] { explorer.ChooseExportFile(QStringLiteral("a.rtm")); },
       "summary.rtm"},
      {"chart's picture", [&] { chart.askSaveFileName(); }, "chart.svg"},
      {"report output's file",
       [&] {
         // "Browse..." in the "Output Options" box, which then closes.
         QTimer::singleShot(0, [] {
           auto* options = qobject_cast<QDialog*>(QApplication::activeModalWidget());
           ASSERT_TRUE(options);
           for (auto* b : options->findChildren<QPushButton*>())
             if (b->text() == QStringLiteral("&Browse...")) b->click();
           options->reject();
         });
         ReportOutput choice;
         choice.kind = ReportOutput::Kind::File;
         choice.path = folder + QStringLiteral("out.pdf");
         chooseReportOutput(&choice);
       },
       "report.pdf"},
  };
  for (const auto& c : cases) {
    QStringList listed;
    answerNextFileDialog([&listed](QFileDialog& d) {
      listed = listedNames(d);
      d.reject();
    });
    c.open();
    EXPECT_EQ(listed.join(u'|').toStdString(), c.listed) << c.window;
  }
}

}  // namespace
}  // namespace quarnel
