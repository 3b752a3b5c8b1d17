// The mine-data window, the lookup clean-up window and the cost indexing window over a new
// project database.
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QToolBox>

#include "AppFixture.h"
#include "app/CalendarForm.h"
#include "app/CostIndexingForm.h"
#include "app/MDGarbageForm.h"
#include "app/MineDataForm.h"
#include "app/ModalWindow.h"
#include "app/ProjectDialogs.h"
#include "data/AppState.h"
#include "data/CopyDataForm.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/FieldValues.h"
#include "platform/Sqlite.h"
#include "reportkit/ReportRender.h"
#include "support/TempDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/PageControl.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

// Opens a second database in the same temporary folder as the project one. Builds the mine-data
// module and the copy form on them, then registers both, with the calendar, in the shared
// instances the windows look up.
class MineDataFormTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    db2.setFolder(database.folder);
    db2.open();
    mine = std::make_unique<TQuarnelDataForm>(database.db);
    copy = std::make_unique<TCopyDataForm>(database.db, db2, *mine);
    instances().QuarnelDataForm = mine.get();
    instances().CopyDataForm = copy.get();
    instances().CalendarForm = &calendar;
  }
  // Tears down in reverse: the runner and the window go first, the registry is emptied so it holds
  // no freed pointers, then the copy form goes before the module it was built on.
  void TearDown() override {
    setModalRunner({});
    form.reset();
    instances() = AppInstances{};
    copy.reset();
    mine.reset();
    AppTest::TearDown();
  }
  // Opens the module and the window on it.
  TMineDataForm& open() {
    mine->open();
    form = std::make_unique<TMineDataForm>();
    form->BindData();
    return *form;
  }
  // Rows inserted here bypass the module's datasets, so tests insert before open() or refresh the
  // dataset afterwards.
  qint64 insert(const QString& table, const QVariantMap& values) {
    return insertRow(database.db.connection(), table, values);
  }
  QVariant value(const QString& sql, const QVariantList& params = {}) {
    return database.db.connection().scalar(sql, params);
  }

  TempProjectDatabase database;
  // Named connection for the second database, opened in the project's folder during SetUp.
  Database db2{QStringLiteral("nxQuarnelData2")};
  std::unique_ptr<TQuarnelDataForm> mine;
  std::unique_ptr<TCopyDataForm> copy;
  TCalendarForm calendar;
  // Reset first in TearDown, so the window goes before the module it was bound to.
  std::unique_ptr<TMineDataForm> form;
};

// Pages are numbered across folders: folder 3 starts at page 6, so its item 3 is page 9; folder 4
// starts at page 10, so its item 1 is page 11.
TEST_F(MineDataFormTest, FoldersAndItemsChooseTheirPagesAndTheSearchBarFollows) {
  EXPECT_EQ(TMineDataForm::FolderPage(0), 0);
  EXPECT_EQ(TMineDataForm::FolderPage(3), 6);
  EXPECT_EQ(TMineDataForm::FolderPage(4), 10);
  EXPECT_EQ(TMineDataForm::ItemPage(3, 3), 9);
  EXPECT_EQ(TMineDataForm::ItemPage(4, 1), 11);
  EXPECT_EQ(TMineDataForm::HelpContext(0), 11);
  EXPECT_EQ(TMineDataForm::HelpContext(11), 16);

  TMineDataForm& w = open();
  // A fresh window opens on page 0, titled Haul Cost Entry.
  EXPECT_EQ(w.TitleCaption->text(), QStringLiteral("Haul Cost Entry"));
  // Page 9 is a report page: the search index is hidden and the report views and print button are
  // shown, here with a single view.
  w.OutlookItemClick(3, 3);
  EXPECT_EQ(w.ActivePage(), 9);
  EXPECT_EQ(w.TitleCaption->text(), QStringLiteral("Salaried Report"));
  EXPECT_TRUE(w.IndexCombo->isHidden());
  EXPECT_FALSE(w.ReportCombo->isHidden());
  EXPECT_FALSE(w.PrintBtn->isHidden());
  EXPECT_EQ(w.ReportCombo->count(), 1);

  // Changing to folder 1 moves to its first item, page 2, an entry page. The search controls
  // appear and the report controls hide. The region chooser stays hidden until RegionID is the
  // search index.
  w.OutlookFolderChange(1);
  EXPECT_EQ(w.ActivePage(), 2);
  EXPECT_FALSE(w.IndexCombo->isHidden());
  EXPECT_FALSE(w.SearchEdit->isHidden());
  EXPECT_TRUE(w.ReportCombo->isHidden());
  EXPECT_TRUE(w.RegionCombo->isHidden());

  // Page 3 offers four report views; the first keeps the spelling Royality Rates.
  w.OutlookItemClick(1, 1);
  EXPECT_EQ(w.ReportCombo->count(), 4);
  EXPECT_EQ(w.ReportCombo->itemText(0), QStringLiteral("Royality Rates"));
}

// Another window opens this one on a page: its folder opens, its item is chosen and titled.
TEST_F(MineDataFormTest, ShownOnAPageAsItsLookOutItemShowsIt) {
  // PageFolder and PageItem invert ItemPage for every page, so each page number round-trips
  // through its folder and item.
  for (int page = 0; page < TMineDataForm::kPageCount; ++page)
    EXPECT_EQ(
        TMineDataForm::ItemPage(TMineDataForm::PageFolder(page), TMineDataForm::PageItem(page)),
        page);
  TMineDataForm& w = open();
  struct Case {
    int page;
    int folder;
    int item;
    const char* title;
  };
  for (const Case& c : {Case{8, 3, 2, "Salaried Employee Entry"}, Case{2, 1, 0, "Tax Data Entry"},
                        Case{11, 4, 1, "Wage Report"}, Case{6, 3, 0, "Hourly Employees Entry"}}) {
    SCOPED_TRACE(c.title);
    // Hiding first makes each case prove that ShowOnPage shows the window as well as opening the
    // folder, selecting the item and setting the title.
    w.hide();
    w.ShowOnPage(c.page);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ActivePage(), c.page);
    EXPECT_EQ(w.OutlookBar->currentIndex(), c.folder);
    EXPECT_EQ(w.OutlookItems[static_cast<size_t>(c.folder)]->currentRow(), c.item);
    EXPECT_EQ(w.TitleCaption->text(), QLatin1String(c.title));
    // The search index is visible exactly on entry pages.
    EXPECT_EQ(w.IndexCombo->isHidden(), !TMineDataForm::IsEntryPage(c.page));
  }
}

TEST_F(MineDataFormTest, TheModuleMayGoFirstAsAtTheEndOfTheProgram) {
  // The program makes the window before the module and so destroys the module first.
  open();
  // A pending append on the haul dataset leaves the module with an unposted row when it is
  // destroyed.
  mine->HaulCostT.append();
  // The registry is emptied before the module is freed, so no pointer to it is left; the window,
  // reset last, must then close without touching the freed module.
  instances().QuarnelDataForm = nullptr;
  instances().CopyDataForm = nullptr;
  copy.reset();
  mine.reset();
  form.reset();
}

TEST_F(MineDataFormTest, TheSearchMovesTheCursorByNameOrRegionWithoutFiltering) {
  // Charlie carries South's key; the other two haul rows use region 2.
  insert("Region", {{"RegionName", "North"}});
  const qint64 south = insert("Region", {{"RegionName", "South"}});
  insert("HaulCost", {{"RegionID", 2}, {"HaulName", "Bravo"}});
  insert("HaulCost", {{"RegionID", south}, {"HaulName", "Charlie"}});
  insert("HaulCost", {{"RegionID", 2}, {"HaulName", "Alpha"}});
  TMineDataForm& w = open();
  Dataset& haul = mine->HaulCostT;
  const int rows = haul.recordCount();

  w.IndexCombo->setCurrentIndex(w.IndexCombo->findText("HaulName"));
  w.SearchIndexChange(w.IndexCombo->currentIndex());
  // The search is incremental on the chosen index: Br moves the cursor to Bravo, then Ch to
  // Charlie.
  w.SearchStringChange("Br");
  EXPECT_EQ(text(haul, "HaulName"), QStringLiteral("Bravo"));
  w.SearchStringChange("Ch");
  EXPECT_EQ(text(haul, "HaulName"), QStringLiteral("Charlie"));

  // Choosing RegionID as the index swaps free text for the region chooser.
  w.IndexCombo->setCurrentIndex(w.IndexCombo->findText("RegionID"));
  w.SearchIndexChange(w.IndexCombo->currentIndex());
  EXPECT_FALSE(w.RegionCombo->isHidden());
  const int southItem = w.RegionCombo->findText("South");
  ASSERT_GE(southItem, 0);
  // Picking South writes its key into the search text and moves the cursor to a row with that
  // region; the unchanged record count shows it moved rather than filtered.
  w.RegionChosen(southItem);
  EXPECT_EQ(w.SearchEdit->text(), QString::number(south));
  EXPECT_EQ(integer(haul, "RegionID"), south);
  EXPECT_EQ(haul.recordCount(), rows);
  w.SearchStringChange("x");  // no number: the cursor stays
  EXPECT_EQ(integer(haul, "RegionID"), south);
}

TEST_F(MineDataFormTest, CopiesKeepEveryValueAsTyped) {
  // As a double, 0.1 + 0.2 is 0.30000000000000004, so a copy that passed through short text would
  // come back as 0.3 and fail the equality.
  const double exact = 0.1 + 0.2;  // a value no short text gives back
  const qint64 tax = insert("Taxes", {{"RegionID", 3},
                                      {"TaxName", "Zone"},
                                      {"RoyalU24", exact},
                                      {"MarketTon", 12.345678901},
                                      {"SelectedIE", true},
                                      {"OldTaxID", 77}});
  const qint64 haul = insert("HaulCost", {{"RegionID", 2},
                                          {"HaulName", "Road"},
                                          {"VarCost", exact},
                                          {"FixedCost", 1.5},
                                          {"Distance", 7.25}});
  TMineDataForm& w = open();
  ASSERT_TRUE(mine->TaxesT.locate("TaxID", {tax}));
  // The copy is made from the row under the cursor, hence the locate first; the new row takes the
  // highest key.
  w.MakeCopyOfTaxTableClick();
  const qint64 taxCopy = value("SELECT max(TaxID) FROM Taxes").toLongLong();
  EXPECT_NE(taxCopy, tax);
  // Each field is compared as stored, the boolean and the old key included.
  for (const char* f : {"RegionID", "TaxName", "RoyalU24", "MarketTon", "SelectedIE", "OldTaxID"})
    EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM Taxes WHERE TaxID = ?").arg(f), {taxCopy}),
              value(QStringLiteral("SELECT %1 FROM Taxes WHERE TaxID = ?").arg(f), {tax}))
        << f;

  ASSERT_TRUE(mine->HaulCostT.locate("HaulID", {haul}));
  w.MakeCopyOfHaulCostClick();
  const qint64 haulCopy = value("SELECT max(HaulID) FROM HaulCost").toLongLong();
  EXPECT_NE(haulCopy, haul);
  for (const char* f : {"RegionID", "HaulName", "VarCost", "FixedCost", "Distance"})
    EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM HaulCost WHERE HaulID = ?").arg(f), {haulCopy}),
              value(QStringLiteral("SELECT %1 FROM HaulCost WHERE HaulID = ?").arg(f), {haul}))
        << f;
}

TEST_F(MineDataFormTest, LeavingAPagePostsPendingEditsInTheirOrder) {
  TMineDataForm& w = open();
  QStringList posted;
  std::vector<Attachment> listening;
  // Observers on beforePost record the order in which datasets post; the attachments live in
  // listening until the test ends.
  for (Dataset* ds :
       {static_cast<Dataset*>(&mine->WagesT), static_cast<Dataset*>(&mine->TaxesT),
        static_cast<Dataset*>(&mine->HaulCostT), static_cast<Dataset*>(&mine->EquipT)})
    listening.push_back(ds->beforePost.attach([&posted](Dataset& d) { posted << d.name(); }));
  // Wages is appended, Taxes edited and HaulCost appended, in that order, while equipment is left
  // with nothing pending.
  mine->WagesT.append();
  setText(mine->WagesT, "GradeName", "New grade");
  mine->TaxesT.edit();
  setText(mine->TaxesT, "TaxName", "Renamed");
  mine->HaulCostT.append();
  setText(mine->HaulCostT, "HaulName", "Unposted");

  // Moving to page 4 posts each pending change, here in the reverse of the order they were made;
  // equipment posts nothing.
  w.ShowPage(4);
  EXPECT_EQ(posted, (QStringList{"HaulCostT", "TaxesT", "WagesT"}));
  EXPECT_EQ(value("SELECT count(*) FROM HaulCost WHERE HaulName = 'Unposted'").toInt(), 1);
  EXPECT_EQ(value("SELECT count(*) FROM Wages WHERE GradeName = 'New grade'").toInt(), 1);
}

TEST_F(MineDataFormTest, TheDatePickerPostsTheChosenDateAndCancelLeavesTheRow) {
  const qint64 haul = insert("HaulCost", {{"RegionID", 1}, {"HaulName", "Dated"}});
  TMineDataForm& w = open();
  ASSERT_TRUE(mine->HaulCostT.locate("HaulID", {haul}));
  // A rejected calendar leaves the date null and the dataset back in Browse, so the cancelled edit
  // is not left open.
  setModalRunner([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
  w.UpDateDateClick();
  EXPECT_TRUE(value("SELECT UpDateDate FROM HaulCost WHERE HaulID = ?", {haul}).isNull());
  EXPECT_EQ(mine->HaulCostT.state(), DatasetState::Browse);

  // The runner stands in for the user, choosing the leap day and pressing OK on the calendar the
  // fixture registered.
  setModalRunner([this](QDialog& d) {
    EXPECT_EQ(&d, &calendar);
    calendar.Calendar->setSelectedDate(QDate(2024, 2, 29));
    calendar.OKBtnClick();
    return static_cast<int>(QDialog::Accepted);
  });
  w.UpDateDateClick();
  EXPECT_EQ(mine->HaulCostT[QStringLiteral("UpDateDate")].asDate(), QDate(2024, 2, 29));
  EXPECT_EQ(mine->HaulCostT.state(), DatasetState::Browse);
  // The date reaches the table, not only the dataset's buffer.
  EXPECT_FALSE(value("SELECT UpDateDate FROM HaulCost WHERE HaulID = ?", {haul}).isNull());
}

TEST_F(MineDataFormTest, TheGradeNameOpensTheWagePickerOnTheHourlyCategory) {
  // The category points at Grade 4; Grade 7, in the same region, is the one the picker chooses
  // later.
  const qint64 wage = insert("Wages", {{"RegionID", 3}, {"GradeName", "Grade 4"}});
  const qint64 other = insert("Wages", {{"RegionID", 3}, {"GradeName", "Grade 7"}});
  const qint64 category =
      insert("ProductionEmp", {{"PEmployeeName", "Shuttle car operator"}, {"WagesID", wage}});
  // The picker is built over a project form and registered, so the window finds it through the
  // shared instances.
  TProjectDataForm projects{database.db, *mine};
  TTaxHaulMMSelectForm picker{*mine, projects};
  instances().TaxHaulMMSelectForm = &picker;
  TMineDataForm& w = open();
  w.show();
  w.OutlookItemClick(3, 0);  // Employees, Hourly Employees Entry
  ASSERT_EQ(w.ActivePage(), TMineDataForm::kHourlyEntry);
  auto* grade = w.findChild<QLineEdit*>(QStringLiteral("6_GradeName"));
  ASSERT_NE(grade, nullptr);
  // Moves to the last category, asserted below to point at Grade 4.
  mine->PEmployeeT.last();
  ASSERT_EQ(integer(mine->PEmployeeT, "WagesID"), wage);
  const struct {
    int region;
    bool filtered;
  } cases[] = {{1, false}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region);
    appState().wagesRegion = c.region;
    int shown = 0;
    setModalRunner([&](QDialog& d) {
      ++shown;
      EXPECT_EQ(&d, &picker);
      EXPECT_EQ(picker.Heading, QStringLiteral("Select Wage for Employee"));
      EXPECT_EQ(picker.TableName, QStringLiteral("Wages"));
      EXPECT_EQ(picker.KeyField, QStringLiteral("WagesID"));
      EXPECT_EQ(picker.DisplayField, QStringLiteral("GradeName"));
      EXPECT_EQ(picker.CurrentKey, wage);
      EXPECT_EQ(picker.Target, &mine->PEmployeeT);
      EXPECT_EQ(picker.UseFilter, c.filtered);
      if (c.filtered) {
        EXPECT_EQ(picker.FilterText, QStringLiteral("RegionID = 3"));
      }
      return static_cast<int>(QDialog::Rejected);
    });
    // A single click opens the picker once, preset with the wage table, its key and display
    // fields, the current key, and the category dataset as target.
    QTest::mouseClick(grade, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
  }

  // A double click opens the picker once; the grade chosen there goes into the category.
  int shown = 0;
  // This runner selects Grade 7 in the picker's own table, presses OK and returns whatever result
  // that sets.
  setModalRunner([&](QDialog& d) {
    ++shown;
    d.show();
    EXPECT_TRUE(projects.PTableT.locate(QStringLiteral("WagesID"), {other}));
    picker.OkBtnClick();
    return d.result();
  });
  // The events of a double click: a click, then a press that is a double click, a release.
  QTest::mouseClick(grade, Qt::LeftButton);
  QTest::mousePress(grade, Qt::LeftButton);
  QTest::mouseDClick(grade, Qt::LeftButton);
  QTest::mouseRelease(grade, Qt::LeftButton);
  // Only one picker is shown for the whole sequence; the chosen key is stored in the category and
  // shown in the field.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(value("SELECT WagesID FROM ProductionEmp WHERE PEmployeeID = ?", {category}), other);
  EXPECT_EQ(grade->text(), QStringLiteral("Grade 7"));
}

TEST_F(MineDataFormTest, APrintableListPrintedToPdfShowsItsRows) {
  // A hundred grades plus the None grade run past one page.
  for (int i = 0; i < 100; ++i)
    insert("Wages", {{"RegionID", 1},
                     {"GradeName", QStringLiteral("Grade %1").arg(i)},
                     {"GradeCode", i},
                     {"Rate", 20 + i},
                     {"Reference", "Contract"}});
  TMineDataForm& w = open();
  // Item 1 of folder 4 is the wage report, page 11.
  w.OutlookItemClick(4, 1);
  std::vector<ReportDocument> printed;
  // printList is a hook that hands the built document to the test instead of a printer.
  w.printList = [&](const ReportDocument& d) { printed.push_back(d); };
  w.ReportCombo->setCurrentIndex(1);
  w.ReportViewChange(1);
  w.PrintBtnClick();
  ASSERT_EQ(printed.size(), 1u);
  const ReportDocument& doc = printed[0];
  EXPECT_GE(doc.pageCount(), 2);  // 101 rows with the "None" grade do not fit one page
  EXPECT_NE(doc.findText("Grade Name"), nullptr);  // the field's label heads its column
  EXPECT_NE(doc.findText("Grade 99"), nullptr);

  const QString pdf = dir.filePath("wages.pdf");
  ASSERT_TRUE(writePdf(doc, pdf));
  QProcess text;
  // pdftotext with -layout keeps each line's columns in place, which the heading regex below
  // relies on; the test waits up to 30 seconds.
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(out.contains("Wage Schedule Report -- by Grade Name")) << out.left(400).toStdString();
  EXPECT_TRUE(out.contains("Grade 0")) << out.left(400).toStdString();
  EXPECT_TRUE(out.contains("Grade 99"));
  EXPECT_TRUE(out.contains("Page 2"));
  // The grade name leads in this view.
  EXPECT_TRUE(out.contains(QRegularExpression("\\n *Grade Name +WagesID")))
      << out.left(400).toStdString();
}

TEST_F(MineDataFormTest, TheCleanUpWindowListsInReviewAndNeverDeletesKeyOne) {
  const qint64 unused = insert("Equipment", {{"RegionID", 1}, {"EquipName", "Spare"}});
  open();
  TMDGarbageForm cleanup;
  // The print button stays disabled until a scan has filled a list.
  EXPECT_FALSE(cleanup.PrintReportBtn->isEnabled());
  // Scanning equipment shows page 6 and fills list 5 with two rows under the Equipment ID heading,
  // Spare second.
  cleanup.ScanCategory(LookupCategory::Equipment);
  EXPECT_EQ(cleanup.ActivePage(), 6);
  EXPECT_TRUE(cleanup.PrintReportBtn->isEnabled());
  ASSERT_EQ(cleanup.Lists[5]->rowCount(), 2);
  EXPECT_EQ(cleanup.Lists[5]->item(1, 1)->text(), QStringLiteral("Spare"));
  EXPECT_EQ(cleanup.Lists[5]->horizontalHeaderItem(0)->text(), QStringLiteral("Equipment ID"));

  // In delete mode the scan removes Spare but keeps key 1, and the mode drops back to review
  // afterwards.
  cleanup.SetDeleteChosen(true);
  cleanup.ScanCategory(LookupCategory::Equipment);
  EXPECT_FALSE(cleanup.DeleteChosen());  // back to review after every scan
  EXPECT_EQ(value("SELECT count(*) FROM Equipment WHERE EquipID = ?", {unused}).toInt(), 0);
  EXPECT_EQ(value("SELECT count(*) FROM Equipment WHERE EquipID = 1").toInt(), 1);

  std::vector<ReportDocument> printed;
  cleanup.printList = [&](const ReportDocument& d) { printed.push_back(d); };
  cleanup.ShowPage(6);
  cleanup.PrintReportClick();
  ASSERT_EQ(printed.size(), 1u);
  // The printed list of page 6 includes a None entry.
  EXPECT_NE(printed[0].findText("None"), nullptr);
}

TEST_F(MineDataFormTest, CostIndexesAreComputedBeforeTheSecondPageAndOnClose) {
  // Each PPI's percent change is weighted: (110-100)/100 is 10% with weight 1 and (120-100)/100 is
  // 20% with weight 3, so (10·1 + 20·3)/4 = 17.5. This is worked out when page 1 is shown.
  insert("Ppi", {{"CCIID", 1}, {"BeginValue", 100}, {"EndValue", 110}, {"PPIWeighting", 1}});
  insert("Ppi", {{"CCIID", 1}, {"BeginValue", 100}, {"EndValue", 120}, {"PPIWeighting", 3}});
  mine->open();
  TCostIndexingSystemForm w;
  w.BindData();
  w.Pages->setCurrentIndex(1);
  EXPECT_DOUBLE_EQ(value("SELECT CalculatedPPI FROM CalculatedCCI WHERE CCIID = 1").toDouble(),
                   17.5);

  // A zero begin value cannot give a percent: closing reports it, and CCIID 2 stays at 0.
  insert("Ppi", {{"CCIID", 2}, {"BeginValue", 0}, {"EndValue", 120}, {"PPIWeighting", 1}});
  mine->PpiT.refresh();
  prompt.expect(PromptKind::Error, "Begin values can not be zero!");
  w.accept();
  EXPECT_EQ(value("SELECT CalculatedPPI FROM CalculatedCCI WHERE CCIID = 2").toDouble(), 0.0);
}

// Both pages head their columns with the window's own titles, each column at least as wide as
// its title from the first show, and page 2 rounds the percent changes it shows.
TEST_F(MineDataFormTest, CostIndexGridsTitleTheirColumnsAndRoundThePercents) {
  insert("Ppi", {{"CCIID", 1}, {"BeginValue", 100}, {"EndValue", 110}, {"PPIWeighting", 1}});
  insert("Ppi", {{"CCIID", 1}, {"BeginValue", 100}, {"EndValue", 120}, {"PPIWeighting", 3}});
  // The third PPI gives a change of 9.3358999037536%, which the grid must show as 9.34.
  insert("Ppi",
         {{"CCIID", 2}, {"BeginValue", 100}, {"EndValue", 109.3358999037536}, {"PPIWeighting", 1}});
  mine->open();
  TCostIndexingSystemForm w;
  w.show();
  // Walks the header in visual order and skips hidden columns. Collects each title and checks each
  // column is at least as wide as its size hint.
  const auto headings = [](DataGrid* grid) {
    QStringList titles;
    QHeaderView* header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
      const int c = header->logicalIndex(v);
      if (grid->isColumnHidden(c)) continue;
      titles << grid->model()->headerData(c, Qt::Horizontal).toString();
      EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << titles.back().toStdString();
    }
    return titles;
  };
  EXPECT_EQ(headings(w.CategoryGrid), QStringList{"CCI Name"});
  EXPECT_EQ(headings(w.PpiGrid),
            (QStringList{"CCIID", "PPI Name", "Beginning Year", "Beginning Value", "Ending Year",
                         "Ending Value", "PPI Weighting"}));

  w.Pages->setCurrentIndex(1);
  EXPECT_EQ(headings(w.CalculatedGrid), (QStringList{"CCI Name", "Calculated PPI %"}));
  DatasetModel* model = w.CalculatedGrid->datasetModel();
  const int percent = model->columnOf(fieldIndex(mine->CalculatedCCIT, "CalculatedPPI"));
  // Formats a cell the way the grid's delegate would draw it, in the default locale; an empty
  // string means no styled delegate was found.
  const auto shown = [&](int row) {
    const QModelIndex at = model->index(row, percent);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(w.CalculatedGrid->itemDelegateForIndex(at));
    return delegate ? delegate->displayText(at.data(), QLocale()) : QString();
  };
  EXPECT_EQ(shown(0), QStringLiteral("17.50"));
  EXPECT_EQ(shown(1), QStringLiteral("9.34"));
  // The third row also shows two decimals, as 0.00.
  EXPECT_EQ(shown(2), QStringLiteral("0.00"));
  // What is stored keeps every digit.
  EXPECT_NEAR(value("SELECT CalculatedPPI FROM CalculatedCCI WHERE CCIID = 2").toDouble(),
              9.3358999037536, 1e-9);
  // Closing computes the indexes again, as the earlier test shows on accept.
  w.accept();
}

}  // namespace
