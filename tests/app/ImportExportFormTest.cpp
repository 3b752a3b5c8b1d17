#include "app/ImportExportForm.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/ExchangeWindowsFixture.h"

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

}  // namespace
}  // namespace quarnel
