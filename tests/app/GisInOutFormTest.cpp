/*
 * Tests that drive the GIS import and export window through the fixture's project database, the
 * scripted prompt boxes and the queued answers to its file dialogs. Imports open a CSV or DBF
 * source, build a named schema of field lines and advanced rules, and write areas or seams into
 * the seam the heading names. Exports add catalogue lines, save and reopen them as a schema file,
 * and write numbered workbook sheets or a text file; the results are read back with Python
 * helpers. OpenerScope swaps the static document opener so that no test launches a spreadsheet
 * program.
 */
#include "app/GisInOutForm.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "app/ExchangeWindowsFixture.h"
#include "app/ImportQualityForm.h"
#include "app/SetupForm.h"
#include "data/SchemaNames.h"
#include "exchange/DbfBytes.h"
#include "exchange/ExchangeTestSupport.h"
#include "exchange/core/ImportSourceTable.h"
#include "exchange/core/ImportTexts.h"
#include "platform/DatasetModel.h"
#include "platform/FieldValues.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/StatusPanels.h"

namespace quarnel {
namespace {

// The desktop's opener for the test's length.
class OpenerScope {
 public:
  // The static opener is saved and replaced for the object's lifetime and put back by the
  // destructor, so a test's opener never reaches later tests.
  explicit OpenerScope(std::function<bool(const QUrl&)> f)
      : saved_(TGisInOutForm::DocumentOpener()) {
    TGisInOutForm::DocumentOpener() = std::move(f);
  }
  ~OpenerScope() { TGisInOutForm::DocumentOpener() = saved_; }

 private:
  std::function<bool(const QUrl&)> saved_;
};

using GisInOutFormTest = test::ExchangeWindowsTest;

// Mode 0 is a CSV import, mode 1 a DBF import and mode 2 an export; the export case has no
// captions to check.
TEST_F(GisInOutFormTest, ModesChooseThePageCaptionsAndMenus) {
  TGisInOutForm form;
  const struct {
    int mode;
    const char* open;
    const char* import;
  } cases[] = {{0, "Open CVS File", "Import CSV File"},
               {1, "Open DBF Table", "Import DBF Table"},
               {2, nullptr, nullptr}};
  for (const auto& c : cases) {
    form.Open(c.mode, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
    const bool exporting = c.mode == 2;
    // Only export mode shows the export notebook; the two import modes show the import pages.
    EXPECT_EQ(form.OuterNotebook->currentWidget() == form.ExportNotebook, exporting) << c.mode;
    EXPECT_EQ(form.OpenGISExportSchema1->isEnabled(), exporting);
    EXPECT_EQ(form.SaveGISExportSchema1->isEnabled(), exporting);
    EXPECT_EQ(form.ImportTypeMenu->isEnabled(), !exporting);
    if (!exporting) {
      EXPECT_EQ(form.OpenSourceBtn->text(), QString::fromUtf8(c.open));
      EXPECT_EQ(form.ImAVBtn->text(), QString::fromUtf8(c.import));
      // The comma-delimited menu choice is checked only for the CSV mode.
      EXPECT_EQ(form.CommaDelimitedTextFile1->isChecked(), c.mode == 0);
    }
  }
  // The heading joins the project and seam passed to the last Open with '/'.
  EXPECT_EQ(form.ProjectSeamLabel->text(), QStringLiteral("Mine Co/Upper"));
  // Building an export schema has no use for the source kind.
  form.ExportNotebook->setCurrentIndex(2);
  EXPECT_FALSE(form.ImportTypeMenu->isEnabled());
  form.ExportNotebook->setCurrentIndex(0);
  EXPECT_TRUE(form.ImportTypeMenu->isEnabled());
  form.hide();
  // Hiding the window closes the schema table it opened.
  EXPECT_FALSE(pd->SchemasT.active());
}

TEST_F(GisInOutFormTest, BuildsASchemaAndImportsAreasWithAConstant) {
  const QString dbf =
      write(QStringLiteral("areas.dbf"), test::dbfBytes({{"NAME", 'C', 20}, {"ACRES", 'N', 10, 2}},
                                                        {{"North", "12.5"}, {"South", "7"}}));
  TGisInOutForm form;
  form.Open(1, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
  // Importing stays disabled until a source is open.
  EXPECT_FALSE(form.ImAVBtn->isEnabled());
  // The queued path answers the file dialog that the button click shows.
  chosen = {dbf};
  form.OpenSourceBtnClick();
  ASSERT_TRUE(form.SourceTable().active());
  EXPECT_TRUE(form.ImAVBtn->isEnabled());
  EXPECT_TRUE(form.AcceptRelationshipBtn->isEnabled());
  EXPECT_EQ(test::listItems(form.SourceFieldList), (QStringList{"NAME", "ACRES"}));
  EXPECT_EQ(form.StatusBar1->text(TGisInOutForm::SourcePanel), QStringLiteral("areas.dbf"));

  prompt.expectInput(QStringLiteral("Enter Name for Schema"), QStringLiteral("Areas"));
  form.CreateSchemaBtnClick();
  // Creating a schema adds its three advanced items at once.
  EXPECT_EQ(scalar("SELECT count(*) FROM SchemaAdvanced WHERE SchemaName = 'Areas'").toInt(), 3);
  // Pairing row i on both lists gives NAME with "Area Name" and ACRES with "Area Acres"; the
  // number in braces is the program field's row, 0 and 1 here.
  for (int i : {0, 1}) {
    form.SourceFieldList->setCurrentRow(i);
    form.ProgramFieldList->setCurrentRow(i);
    form.AcceptRelationshipClick();
  }
  EXPECT_EQ(
      scalar("SELECT group_concat(SchemaLine, '|') FROM SchemaLine").toString(),
      QStringLiteral("Areas -- \"Area Name\" = [NAME]{0}|Areas -- \"Area Acres\" = [ACRES]{1}"));

  // With the constant set, every imported area gets MMID 7. That is why South reads "7 7": an area
  // of 7 and a model of 7.
  form.ModelConstCB->setChecked(true);
  form.ModelConstEdit->setText(QStringLiteral("7"));
  prompt.expect(PromptKind::Confirmation,
                QStringLiteral("Do you want to import data into Project: Mine Co and Seam: Upper?"),
                PromptAnswer::Yes);
  form.ImAVBtnClick();
  SqlStatement st(sql(), "SELECT AreaName, Area, MMID FROM Area WHERE SeamID = ? ORDER BY AreaID");
  st.bind(1, seam);
  QStringList rows;
  while (st.step())
    rows << QStringLiteral("%1 %2 %3")
                .arg(st.column(0).toString(), st.column(1).toString(), st.column(2).toString());
  EXPECT_EQ(rows, (QStringList{"North 12.5 7", "South 7 7"}));
  // value() returns an empty string for an empty list, so an empty error list fails the check
  // instead of reading out of range.
  EXPECT_EQ(test::listItems(form.ErrorList).value(test::listItems(form.ErrorList).size() - 1),
            QStringLiteral("Import Finished"));
  // The flag that marks an import as running is cleared once the import ends.
  EXPECT_FALSE(pd->ImportInProgress);

  // Closing the database closes the source.
  form.CloseSourceTable();
  EXPECT_FALSE(form.SourceTable().active());
  EXPECT_FALSE(form.ImAVBtn->isEnabled());

  // The source's folder is remembered for the next run.
  form.hide();
  // A fresh window shows the previous source's folder in the status panel before any file is
  // opened.
  TGisInOutForm next;
  next.Open(1, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
  EXPECT_EQ(next.StatusBar1->text(TGisInOutForm::SourcePanel), QFileInfo(dbf).absolutePath());
}

TEST_F(GisInOutFormTest, TheAdvancedPageAddsRulesFromThePickListAndRenamesThroughItsNavigator) {
  for (const char* name : {"Strip", "Contour"})
    insertRow(sql(), QStringLiteral("MineModel"), {{"ModelName", name}});
  mine->MMT.refresh();
  const QString csv = write(QStringLiteral("areas.csv"), "Name,Method\r\nNorth,S\r\n");
  TGisInOutForm form;
  form.Open(0, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
  chosen = {csv};
  form.OpenSourceBtnClick();
  prompt.expectInput(QStringLiteral("Enter Name for Schema"), QStringLiteral("Areas"));
  form.CreateSchemaBtnClick();
  // The first advanced item is "Mine Model", so the pick list shows the model names in insertion
  // order.
  pd->SchemaAdvancedT.first();  // "Mine Model"
  EXPECT_EQ(test::listItems(form.PickList), (QStringList{"Strip", "Contour"}));
  form.PickList->setCurrentRow(1);
  // setCurrentRow does not emit itemClicked, so the signal is emitted by hand as a click would.
  emit form.PickList->itemClicked(form.PickList->item(1));
  // Row 1 of the layout list is the CSV's "Method" column, which the stored rule reads back as
  // "Method=S".
  form.LayoutFieldList->setCurrentRow(1);
  form.UserValueEdit->setText(QStringLiteral("S"));
  form.AcceptLayoutClick();
  EXPECT_EQ(scalar("SELECT DBFfieldName || '=' || DBFEqualsValue || ' ' || Name FROM "
                   "SchemaAdLayout")
                .toString(),
            QStringLiteral("Method=S Contour"));

  prompt.expectInput(QStringLiteral("Enter Name: "), QStringLiteral("Blocks"));
  // Editing through the navigator asks for a name and renames every advanced row of the schema.
  // The schemas table must be back in Browse afterwards.
  form.SchemaNavigator->doAction(DatasetNavigator::Edit);
  EXPECT_EQ(scalar("SELECT group_concat(DISTINCT SchemaName) FROM SchemaAdvanced").toString(),
            QStringLiteral("Blocks"));
  EXPECT_EQ(pd->SchemasT.state(), DatasetState::Browse);
}

// "Assign:" lists what the chosen advanced item assigns: after a schema is made, after another
// schema is chosen on the Table page, and after a click on the item already current; "Click to
// Accept Layout" stores the name it shows chosen for that item.
TEST_F(GisInOutFormTest, TheAssignListFollowsTheAdvancedItemShown) {
  for (const char* name : {"Strip", "Contour"})
    insertRow(sql(), QStringLiteral("MineModel"), {{"ModelName", name}});
  const qint64 rail = insertRow(sql(), QStringLiteral("HaulCost"), {{"HaulName", "Rail"}});
  insertRow(sql(), QStringLiteral("Taxes"), {{"TaxName", "County"}});
  for (Dataset* ds : {static_cast<Dataset*>(&mine->MMT), static_cast<Dataset*>(&mine->HaulCostT),
                      static_cast<Dataset*>(&mine->TaxesT)})
    ds->refresh();
  const QString csv = write(QStringLiteral("areas.csv"), "Name,Haul\r\nNorth,R\r\n");
  TGisInOutForm form;
  // A large window keeps the clicked rows inside the views, where their rectangles can be clicked.
  form.resize(1280, 800);
  form.Open(0, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
  chosen = {csv};
  form.OpenSourceBtnClick();
  // Clicks land in the first visible column, after scrolling the row into view, so the view
  // handles a real mouse click.
  const auto click = [](QAbstractItemView* view, int row) {
    // In the first column shown; grids hide the fields they do not show.
    int column = 0;
    if (auto* table = qobject_cast<QTableView*>(view))
      while (table->isColumnHidden(column)) ++column;
    const QModelIndex at = view->model()->index(row, column);
    view->scrollTo(at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
  };
  const auto currentItem = [this] {
    return pd->SchemaAdvancedT[db::SchemaAdvanced::AdvnacedType].asString().trimmed();
  };
  const auto namesOf = [](Dataset& ds, const QString& field) {
    QStringList names;
    ds.forEachRow([&] { names << ds[field].asString(); });
    return names;
  };
  // Any item other than the mine model or the tax table falls through to the haul cost names.
  const auto assigns = [&](const QString& item) {
    if (item == QLatin1String("Mine Model")) return namesOf(mine->MMT, "ModelName");
    if (item == QLatin1String("Tax Table")) return namesOf(mine->TaxesT, "TaxName");
    return namesOf(mine->HaulCostT, "HaulName");
  };

  // Each pass checks the list right after a schema is created, then after clicking row 1 of the
  // new schema's items.
  for (const char* schema : {"A", "B"}) {
    SCOPED_TRACE(schema);
    form.ImportNotebook->setCurrentIndex(1);  // "Create DBF/CSV Schema"
    prompt.expectInput(QStringLiteral("Enter Name for Schema"), QString::fromLatin1(schema));
    QTest::mouseClick(form.CreateSchemaBtn, Qt::LeftButton);
    form.ImportNotebook->setCurrentIndex(2);  // "Advanced Schema Layout"
    EXPECT_EQ(test::listItems(form.PickList), assigns(currentItem()));
    click(form.AdvancedGrid, 1);  // "Tax Table"
    ASSERT_EQ(currentItem(), QStringLiteral("Tax Table"));
    EXPECT_EQ(test::listItems(form.PickList), assigns(currentItem()));
  }
  click(form.AdvancedGrid, 2);  // "Haul Cost" of B
  ASSERT_EQ(currentItem(), QStringLiteral("Haul Cost"));

  // Schema A chosen on the Table page: its items come, the list follows the one now current.
  form.ImportNotebook->setCurrentIndex(0);
  click(form.SchemaGrid, 0);
  ASSERT_EQ(pd->SchemasT[db::Schemas::SchemaName].asString(), QStringLiteral("A"));
  form.ImportNotebook->setCurrentIndex(2);
  EXPECT_EQ(test::listItems(form.PickList), assigns(currentItem()));
  // A click on the item already current shows its list as well.
  const int current = pd->SchemaAdvancedT.recNo() - 1;
  click(form.AdvancedGrid, current);
  EXPECT_EQ(test::listItems(form.PickList), assigns(currentItem()));

  // The rule stores the item and the name shown chosen.
  click(form.AdvancedGrid, 2);
  ASSERT_EQ(currentItem(), QStringLiteral("Haul Cost"));
  const int railRow = static_cast<int>(test::listItems(form.PickList).indexOf("Rail"));
  ASSERT_GE(railRow, 0);
  click(form.PickList, railRow);
  click(form.LayoutFieldList, 1);
  QTest::keyClicks(form.UserValueEdit, QStringLiteral("R"));
  QTest::mouseClick(form.AcceptLayoutBtn, Qt::LeftButton);
  // The stored rule belongs to schema A's Haul Cost item and carries Rail's id as TypeID along
  // with its name.
  EXPECT_EQ(scalar("SELECT A.SchemaName || '|' || A.AdvnacedType || '|' || L.DBFfieldName || '|' "
                   "|| L.DBFEqualsValue || '|' || L.TypeID || '|' || L.Name FROM SchemaAdLayout L "
                   "JOIN SchemaAdvanced A ON A.AdvancedID = L.AdvancedID")
                .toString(),
            QStringLiteral("A|Haul Cost|Haul|R|%1|Rail").arg(rail));
}

// After a seam import the heading names the seam the next import asks about and writes into.
TEST_F(GisInOutFormTest, TheHeadingFollowsTheSeamAnImportUses) {
  const QString csv = write(QStringLiteral("seams.csv"), "Seam\r\nLower\r\n");
  TGisInOutForm form;
  form.Open(0, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
  EXPECT_EQ(form.ProjectSeamLabel->text(), QStringLiteral("Mine Co/Upper"));
  chosen = {csv};
  form.OpenSourceBtnClick();
  prompt.expectInput(QStringLiteral("Enter Name for Schema"), QStringLiteral("Seams"));
  form.CreateSchemaBtnClick();
  form.SourceFieldList->setCurrentRow(0);
  // Row 24 of the program field list is "Seam Name", so the source's one column imports as seams.
  form.ProgramFieldList->setCurrentRow(24);  // "Seam Name"
  form.AcceptRelationshipClick();
  // A seam import names only the project in its question, since it creates the seam instead of
  // writing into one.
  prompt.expect(PromptKind::Confirmation,
                QStringLiteral("Do you want to import data into Project: Mine Co?"),
                PromptAnswer::Yes);
  QTest::mouseClick(form.ImAVBtn, Qt::LeftButton);
  // The import leaves the new seam "Lower" current, and the heading must follow it.
  ASSERT_EQ(pd->SeamT[db::Seam::SeamName].asString(), QStringLiteral("Lower"));
  EXPECT_EQ(form.ProjectSeamLabel->text(), QStringLiteral("Mine Co/Lower"));
  // So does a seam chosen elsewhere meanwhile.
  ASSERT_TRUE(pd->SeamT.locate(db::Seam::SeamID, {seam}));
  EXPECT_EQ(form.ProjectSeamLabel->text(), QStringLiteral("Mine Co/Upper"));
}

TEST_F(GisInOutFormTest, AnUnreadableSourceIsRefusedWithTheCsvBox) {
  // The expected box is the refusal alone, or the refusal, a '\r' and the reason. Records count
  // from 0 for the heading line, so the third line is record 2.
  const QString refusal = QString::fromUtf8(kCsvCannotOpen);
  // A bad heading gets the five lines once; a file that cannot be read at all gets them with
  // the reason after, one with a malformed record naming the record.
  const struct {
    const char* name;
    QByteArray bytes;
    const char* reason;
  } cases[] = {
      {"empty.csv", "Coal,Parting,,Ratio\r\n1,2,3,4\r\n", nullptr},
      {"trailing.csv", "Coal,Parting,Ratio,\r\n1,2,3\r\n", nullptr},
      {"repeated.csv", "Coal,Parting,coal\r\n1,2,3\r\n", nullptr},
      {"open.csv", "Coal,\"Parting\r\n1,2\r\n", "open.csv: ends inside a quoted field (record 0)"},
      {"extra.csv", "Coal,Parting\r\n1,2\r\n3,4,5\r\n",
       "extra.csv: record 2 has more fields than the first line names (2)"},
      {"short.csv", "Coal,Parting\r\n1,2\r\n559.34\r\n",
       "short.csv: record 2 has fewer fields than the first line names (2)"},
      {"nul.csv", QByteArray("Coal,Parting\r\nN\0l,2\r\n", 21),
       "nul.csv: record 1 has a NUL byte in field Coal"},
  };
  TGisInOutForm form;
  form.Open(0, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chosen = {write(QString::fromLatin1(c.name), c.bytes)};
    prompt.expect(PromptKind::Error, QStringLiteral("Could not Open CSV File."));
    form.OpenSourceBtnClick();
    ASSERT_FALSE(prompt.shown().isEmpty());
    const QString box = prompt.shown().last();
    // The refusal must appear exactly once, even when a reason follows it.
    EXPECT_EQ(box.count(QStringLiteral("Could not Open CSV File.")), 1) << box.toStdString();
    EXPECT_EQ(box.toStdString(),
              (c.reason ? refusal + QLatin1Char('\r') + QString::fromUtf8(c.reason) : refusal)
                  .toStdString());
    EXPECT_FALSE(form.SourceTable().active());
    EXPECT_FALSE(form.ImAVBtn->isEnabled());
    EXPECT_FALSE(form.AcceptRelationshipBtn->isEnabled());
  }
  // One dialog per case. The first opened with the CSV suffix and started in the import folder.
  ASSERT_EQ(dialogs.size(), std::size(cases));
  EXPECT_EQ(dialogs[0].defaultSuffix, QStringLiteral("CSV"));
  EXPECT_EQ(dialogs[0].start, appFolders().ImportExportDBFolder);
}

TEST_F(GisInOutFormTest, ExportsToNumberedSheetsAndToText) {
  // The comma inside "North, east" checks that the text export quotes the field.
  for (const auto& [name, acres] : {std::pair{"North, east", 12.5}, std::pair{"South", 7.0}})
    insertRow(sql(), QStringLiteral("Area"),
              {{"SeamID", seam}, {"AreaName", name}, {"Area", acres}});
  pd->AreaT.refresh();
  TGisInOutForm form;
  form.Open(2, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
  form.ExportNotebook->setCurrentIndex(2);
  EXPECT_FALSE(form.DeleteLineBtn->isEnabled());
  // Catalogue rows 1 and 31 give the AreaName and Area columns seen in the workbook below.
  for (int index : {1, 31}) {
    form.CatalogueList->setCurrentRow(index);
    form.AddProgramNameLineClick();
  }
  EXPECT_TRUE(form.DeleteLineBtn->isEnabled());
  // Saved into the import folder whatever folder the dialog showed.
  chosen = {files() + QStringLiteral("Mine.AES")};
  form.SaveExportSchemaClick();
  EXPECT_TRUE(QFileInfo::exists(appFolders().ImportExportDBFolder + QStringLiteral("Mine.AES")));
  form.ClearLinesClick();
  EXPECT_FALSE(form.ClearLinesBtn->isEnabled());
  prompt.expect(PromptKind::Information, QStringLiteral("No items to delete."));
  form.DeleteLineClick();
  chosen = {files() + QStringLiteral("Mine.AES")};
  form.OpenExportSchemaClick();
  EXPECT_EQ(form.ExportLineList->count(), 2);
  EXPECT_EQ(form.SchemaNameLabel->text(), QStringLiteral("Mine.AES"));
  EXPECT_TRUE(form.ExportExcelBtn->isEnabled());
  EXPECT_TRUE(form.TextPathBtn->isEnabled());

  QList<QUrl> opened;
  // The opener returns true for the first two calls and false on the third, when the list has
  // grown to three.
  const OpenerScope opener([&](const QUrl& url) {
    opened << url;
    return opened.size() < 3;  // the third time nothing opens it
  });
  // Each opened workbook brings the save reminder; the failed third opening brings the box naming
  // the workbook's path instead.
  prompt.expect(PromptKind::Information, QStringLiteral("Save the Excel workbook NOW!"));
  prompt.expect(PromptKind::Information, QStringLiteral("Save the Excel workbook NOW!"));
  prompt.expect(PromptKind::Information, QStringLiteral("it is kept in:"));
  for (int i = 0; i < 3; ++i) form.ExportToExcelClick();
  EXPECT_EQ(form.ExportSheetCount, 3);
  ASSERT_EQ(opened.size(), 3);
  EXPECT_EQ(opened[0].toLocalFile(), form.WorkbookPath());
  EXPECT_TRUE(prompt.shown().last().contains(QDir::toNativeSeparators(form.WorkbookPath())));
  // openpyxl reports the sheet names, the defined names and the first sheet's cell values as JSON.
  const QJsonObject wb = QJsonDocument::fromJson(test::runPython(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({"sheets": wb.sheetnames,
                  "names": sorted(d.name for d in wb.defined_names.definedName),
                  "first": [[c.value for c in r] for r in wb.worksheets[0].iter_rows()]}))
)"),
                                                                 {form.WorkbookPath()})
                                                     .toUtf8())
                             .object();
  // Each export adds a sheet whose name is suffixed with a number after the first, and one defined
  // range named AreaRange with that index.
  EXPECT_EQ(wb["sheets"].toArray(),
            (QJsonArray{"Quarnel Export", "Quarnel Export1", "Quarnel Export2"}));
  EXPECT_EQ(wb["names"].toArray(), (QJsonArray{"AreaRange0", "AreaRange1", "AreaRange2"}));
  EXPECT_EQ(wb["first"].toArray(),
            (QJsonArray{QJsonArray{"AreaName", "Area"}, QJsonArray{"North, east", 12.5},
                        QJsonArray{"South", 7.0}}));
  // The export-import database's ExcelExport table holds two rows after the three exports.
  EXPECT_EQ(
      session->nxExportImportDB.connection().scalar("SELECT count(*) FROM ExcelExport").toInt(), 2);

  // A new showing starts a new workbook.
  const QString first = form.WorkbookPath();
  form.hide();
  form.Open(2, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
  // Reopening resets the sheet count but leaves the earlier workbook file on disk.
  EXPECT_EQ(form.ExportSheetCount, 0);
  EXPECT_TRUE(QFileInfo::exists(first));

  chosen = {files() + QStringLiteral("areas")};
  form.ChooseTextFileClick();
  ASSERT_TRUE(form.ExportTextBtn->isEnabled());
  prompt.expect(PromptKind::Information, QStringLiteral("AV32. Export is complete"));
  form.ExportToTextClick();
  // Python's csv reader must read "North, east" back as one field. The numbers come back as the
  // text "12.5" and "7".
  const QJsonArray text =
      QJsonDocument::fromJson(test::runPython(QStringLiteral(R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f))))
)"),
                                              {files() + QStringLiteral("areas")})
                                  .toUtf8())
          .array();
  EXPECT_EQ(text, (QJsonArray{QJsonArray{"AreaName", "Area"}, QJsonArray{"North, east", "12.5"},
                              QJsonArray{"South", "7"}}));
}

// The GIS, quality-import and Setup windows caption their grids' columns on their own views:
// while all three show them, a view of the same datasets made after them (another window's)
// heads its columns with the schema's labels, or with the field names where it gives none.
TEST_F(GisInOutFormTest, WindowsCaptionTheirOwnGridsOnly) {
  // All three windows are alive at once, so their captions must not leak onto views made
  // afterwards.
  TGisInOutForm gis;
  gis.Open(1, QStringLiteral("Mine Co"), QStringLiteral("Upper"));
  TImportQualityForm quality(*pd);
  quality.show();
  TSetupForm setup;
  const struct {
    const DataGrid* grid;
    Dataset* ds;
    QString field;
    const char* own;
    const char* label;
  } cases[] = {
      {gis.SchemaGrid, &pd->SchemasT, db::Schemas::SchemaName, "Schema Name", "SchemaName"},
      {gis.SchemaLineGrid, &pd->SchemaLineT, db::SchemaLine::SchemaLine, "Schema Line Item",
       "Schema Line Item"},
      {gis.AdvancedGrid, &pd->SchemaAdvancedT, db::SchemaAdvanced::AdvnacedType, "Item",
       "AdvnacedType"},
      {gis.LayoutGrid, &pd->SchemaAdLayoutT, db::SchemaAdLayout::DBFfieldName, "Field Name",
       "Field Name"},
      {gis.LayoutGrid, &pd->SchemaAdLayoutT, db::SchemaAdLayout::DBFEqualsValue, "Equals Value",
       "Equals Value"},
      {gis.LayoutGrid, &pd->SchemaAdLayoutT, db::SchemaAdLayout::TypeID, "Type ID", "Type ID"},
      {quality.SchemaGrid, &pd->IQSchemaT, db::IQSchema::IQName, "Schema Name", "IQName"},
      {quality.LineGrid, &pd->IQSchemaFRT, db::IQSchemaFR::IQLine, "Field Relationship",
       "Schema Field Relationship Line"},
      {quality.RecordGrid, &pd->IQSchemaRecRelT, db::IQSchemaRecRel::DBFFieldName, "Import Field",
       "DBF Field Name"},
      {quality.RecordGrid, &pd->IQSchemaRecRelT, db::IQSchemaRecRel::DBFFieldValue, "Record Value",
       "DBF Field Value"},
      {quality.RecordGrid, &pd->IQSchemaRecRelT, db::IQSchemaRecRel::AreaTableFilter, "Area Filter",
       "Area Table Filter"},
      {setup.RegionGrid, &mine->RegionT, db::Region::RegionName, "Region\\Mine Data Groups",
       "RegionName"},
  };
  const auto title = [](const DatasetModel& m, const QString& field) {
    // The field is mapped to its dataset index and then to the model's column, so hidden or
    // reordered columns still find the right header.
    return m.headerData(m.columnOf(fieldIndex(*m.dataset(), field)), Qt::Horizontal).toString();
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.grid->datasetModel()->dataset(), c.ds) << c.field.toStdString();
    EXPECT_EQ(title(*c.grid->datasetModel(), c.field).toStdString(), c.own);
    // A fresh model on the same dataset shows the schema's label, or the field name where there is
    // none; the window's own caption must not appear there.
    const DatasetModel another(c.ds);
    EXPECT_EQ(title(another, c.field).toStdString(), c.label);
  }
}

}  // namespace
}  // namespace quarnel
