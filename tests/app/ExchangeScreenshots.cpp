// Pictures of the exchange windows for looking at, taken by tools/screenshot.sh exchange on a
// 1280x800 virtual screen (disabled in ordinary runs: they need a real window system).
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include "app/ExchangeWindowsFixture.h"
#include "app/GisInOutForm.h"
#include "app/ImportExportForm.h"
#include "app/ImportQualityForm.h"
#include "exchange/DbfBytes.h"

namespace quarnel {
namespace {

using ExchangeScreenshots = test::ExchangeWindowsTest;

// Falls back to "/tmp" only when the variable is unset; the test below skips in that case, so in
// practice the pictures go to the folder the variable names.
QString shotFolder() { return qEnvironmentVariable("QUARNEL_SHOT_DIR", QStringLiteral("/tmp")); }

// The whole screen with the window on it, as <dir>/<name>.png.
void shoot(QWidget& w, const QString& name) {
  // Placed near the top left so that the whole window lies inside the grabbed screen.
  w.move(20, 20);
  w.show();
  w.raise();
  w.activateWindow();
  // The wait lets the window system map and paint the window before the grab; a grab taken too
  // early can show an empty frame.
  QTest::qWait(600);
  // grabWindow(0) grabs the whole screen, not just the window, so dialogs and boxes on top of it
  // appear too.
  QGuiApplication::primaryScreen()->grabWindow(0).save(shotFolder() + QLatin1Char('/') + name +
                                                       QStringLiteral(".png"));
}

// The DISABLED_ prefix keeps googletest from running this test unless disabled tests are asked for
// explicitly.
TEST_F(ExchangeScreenshots, DISABLED_Windows) {
  if (!qEnvironmentVariableIsSet("QUARNEL_SHOT_DIR")) GTEST_SKIP() << "tools/screenshot.sh runs it";
  // Forty areas fill the grids past one screen. Area grows by 12.5 per block: 12.5 for block 1,
  // 500 for block 40.
  for (int i = 1; i <= 40; ++i)
    insertRow(sql(), QStringLiteral("Area"),
              {{"SeamID", seam},
               {"AreaName", QStringLiteral("Block %1 north-east quarter").arg(i)},
               {"Area", 12.5 * i},
               {"Ash", 9.5}});
  // The dataset is refreshed so that it shows the rows just inserted through SQL.
  pd->AreaT.refresh();
  std::vector<std::vector<QByteArray>> records;
  // The ash value cycles through 8 to 12: block 1 gives 9, block 5 gives 8.
  for (int i = 1; i <= 40; ++i)
    records.push_back({QStringLiteral("Block %1").arg(i).toUtf8(), QByteArray::number(12.5 * i),
                       QByteArray::number(8 + i % 5), "Upper Freeport"});
  const QString dbf =
      write(QStringLiteral("blocks.dbf"),
            test::dbfBytes(
                {{"NAME", 'C', 30}, {"ACRES", 'N', 10, 2}, {"ASH", 'N', 6, 2}, {"BED", 'C', 30}},
                records));
  // A stored schema "Blocks", so that the schema and advanced pages have rows to show. Its lines
  // use the format the import test stores, with the program field's row in braces.
  insertRow(sql(), QStringLiteral("Schemas"), {{"SchemaName", "Blocks"}});
  for (const char* kind : {"Mine Model", "Tax Table", "Haul Cost"})
    insertRow(sql(), QStringLiteral("SchemaAdvanced"),
              {{"SchemaName", "Blocks"}, {"AdvnacedType", kind}});
  for (const char* line :
       {"Areas -- \"Area Name\" = [NAME]{0}", "Areas -- \"Area Acres\" = [ACRES]{1}",
        "Areas -- \"Coal Bed Name\" = [BED]{23}"})
    insertRow(sql(), QStringLiteral("SchemaLine"),
              {{"SchemaName", "Blocks"}, {"SchemaLine", line}});
  // The first model's id is kept so that the MineDataMM row can point at it.
  const qint64 model =
      insertRow(sql(), QStringLiteral("MineModel"), {{"ModelName", "Strip 40 ft"}});
  insertRow(sql(), QStringLiteral("MineModel"), {{"ModelName", "Contour 2 seam"}});
  insertRow(sql(), QStringLiteral("MineDataMM"), {{"MMID", model}, {"MineTypeID", 1}});
  // The refresh makes the inserted models visible to the pick list.
  mine->MMT.refresh();

  {
    TGisInOutForm form;
    // Mode 1 opens the window for a DBF import.
    form.Open(1, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
    // Opens the file directly, bypassing the file dialog that the fixture would otherwise require
    // an answer for.
    form.OpenSourceFile(dbf);
    shoot(form, QStringLiteral("gis-import"));
    // Tab 1 is the schema page and tab 2 the advanced layout page.
    form.ImportNotebook->setCurrentIndex(1);
    shoot(form, QStringLiteral("gis-schema"));
    form.ImportNotebook->setCurrentIndex(2);
    shoot(form, QStringLiteral("gis-advanced"));
    form.hide();
    // Mode 2 reopens the same window for export.
    form.Open(2, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
    // Each catalogue row chosen becomes one export line, six in all.
    for (int index : {1, 31, 3, 37, 38, 39}) {
      form.CatalogueList->setCurrentRow(index);
      form.AddProgramNameLineClick();
    }
    form.ExportNotebook->setCurrentIndex(2);
    shoot(form, QStringLiteral("gis-export-schema"));
    form.ExportNotebook->setCurrentIndex(0);
    // The workbook beside the pictures, for opening in a spreadsheet program.
    const auto saved = TGisInOutForm::DocumentOpener();
    // An opener that fails means no spreadsheet program starts. The window then shows the box
    // naming where the workbook is kept, which is expected just below.
    TGisInOutForm::DocumentOpener() = [](const QUrl&) { return false; };
    prompt.expect(PromptKind::Information, QStringLiteral("it is kept in:"));
    form.ExportToExcelClick();
    // The desktop opener is put back at once, so later tests get it again.
    TGisInOutForm::DocumentOpener() = saved;
    QFile::copy(form.WorkbookPath(), shotFolder() + QStringLiteral("/export.xlsx"));
    shoot(form, QStringLiteral("gis-export-excel"));
    form.hide();
  }
  {
    TImportQualityForm form(*pd);
    form.CurrentProjectName = QStringLiteral("Mine Co");
    form.CurrentSeamName = QStringLiteral("Upper");
    form.show();
    form.OpenSourceFile(dbf);
    shoot(form, QStringLiteral("quality-import"));
    form.Notebook->setCurrentIndex(2);
    shoot(form, QStringLiteral("quality-records"));
    form.hide();
  }
  {
    // The model exported, then the file it went to imported again: each page as it ends.
    TImportExportForm form;
    form.show();
    form.Notebook->setCurrentWidget(form.ExportPage);
    shoot(form, QStringLiteral("exchange-export"));
    // The export writes "Strip" into the mine models folder, and the import reads the same file
    // back under its .QNMMx name.
    form.FolderEdit->setText(appFolders().MineModelsFolder);
    form.NameEdit->setText(QStringLiteral("Strip"));
    form.ExportBtnClick();
    shoot(form, QStringLiteral("exchange-export-finished"));
    form.Notebook->setCurrentWidget(form.ImportPage);
    shoot(form, QStringLiteral("exchange-import"));
    form.FileEdit->setText(appFolders().MineModelsFolder + QStringLiteral("Strip.QNMMx"));
    form.ImportBtnClick();
    shoot(form, QStringLiteral("exchange-import-finished"));
    form.hide();
  }
}

}  // namespace
}  // namespace quarnel
