#pragma once
// "Mine Data, Haul Cost, Taxes, Equipment, and Employees": the six lookup tables of the
// mine-data module (haul-cost tables, tax zones, equipment, hourly and salaried employee
// categories, wage grades) on twelve pages, an entry page and a printable list for each,
// chosen from the look-out bar on the left. Rows are never deleted here; the lookup clean-up
// (Tools > "&Baggage Collection") removes the unreferenced ones.
//
// The window is created before the data modules; it binds to the mine-data module of the run
// (instances()) when it is first shown, or when BindData is called.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/BaseForm.h"
#include "platform/Notification.h"
#include "reportkit/ReportDocument.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolBox;

namespace quarnel {

class DataGrid;
class Dataset;
class DatasetNavigator;
class TQuarnelDataForm;

class TMineDataForm : public TForm2 {
  Q_OBJECT

 public:
  static constexpr int kPageCount = 12;
  static constexpr int kWagesFolder = 4;
  // Entry pages the other windows open the window on.
  static constexpr int kHaulCostEntry = 0;
  static constexpr int kTaxesEntry = 2;
  static constexpr int kEquipmentEntry = 4;
  static constexpr int kHourlyEntry = 6;
  static constexpr int kSalariedEntry = 8;

  explicit TMineDataForm(QWidget* parent = nullptr);
  ~TMineDataForm() override;

  // The notebook page of a look-out folder, and of an item of a folder.
  static int FolderPage(int folder);
  static int ItemPage(int folder, int item);
  // The look-out folder and the item of a page.
  static int PageFolder(int page);
  static int PageItem(int page) { return page - FolderPage(PageFolder(page)); }
  // Entry pages are even, list pages odd.
  static bool IsEntryPage(int page) { return page % 2 == 0; }
  // Help context of a page: 11 for pages 0 and 1 ... 16 for pages 10 and 11.
  static int HelpContext(int page) { return 11 + page / 2; }

  // Builds the pages over the mine-data module of the run; nothing when it does not exist.
  void BindData();
  TQuarnelDataForm* data() const;
  // The editing dataset of an entry page and the unfiltered dataset of a list page (the pair's).
  Dataset* EntryDataset(int page) const;
  Dataset* ListDataset(int page) const;

  // Handlers.
  void OutlookFolderChange(int folder);
  void OutlookItemClick(int folder, int item);
  // Shows the window on a page as a click on its look-out item does: its folder open, the
  // item chosen and its caption as the title (the "Goto ..." buttons of other windows).
  void ShowOnPage(int page);
  // Shows a page: binds the search bar or the list, then posts pending edits.
  void ShowPage(int page);
  int ActivePage() const;
  void SetPageMode();
  void SearchIndexChange(int index);
  void SearchStringChange(const QString& text);
  void RegionChosen(int index);
  void FillRegionList();
  void ReportViewChange(int index);
  void PrintBtnClick();
  void HelpBtnClick();
  void HelpOnTopicClick();
  void BaggageCollectionClick();
  // The date picker on the page's UpDateDate; on OK the date is posted.
  void UpDateDateClick();
  void GradeNameClick();
  void MakeCopyOfHaulCostClick();
  void MakeCopyOfTaxTableClick();
  // Posts HaulCostT, TaxesT, EquipT, PEmployeeT, SEmployeeT, WagesT, each when being edited or
  // inserted, in that order; a refused post is shown and the rest still run.
  void PostPendingEdits();

  // The printable list of a list page in the chosen view; the views of a list page.
  ReportDocument ListDocument(int page, int view) const;
  static QStringList ListViews(int page);
  static QStringList ListColumns(int page, int view);
  int ReportView() const;

  // Prints a list; the print dialog "Print Report" unless a test replaces it.
  std::function<void(const ReportDocument&)> printList;

  // Components.
  QToolBox* OutlookBar = nullptr;
  std::vector<QListWidget*> OutlookItems;  // one item list per folder
  QLabel* TitleIcon = nullptr;
  QLabel* TitleCaption = nullptr;
  QLabel* SearchIndexLabel = nullptr;
  QComboBox* IndexCombo = nullptr;
  QLabel* SearchStringLabel = nullptr;
  QLineEdit* SearchEdit = nullptr;
  QComboBox* RegionCombo = nullptr;
  QLabel* SelectReportLabel = nullptr;
  QComboBox* ReportCombo = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QStackedWidget* Notebook = nullptr;
  std::vector<DataGrid*> Grids;               // one per page
  std::vector<DatasetNavigator*> Navigators;  // one per entry page (null on list pages)
  QPushButton* MakeCopyOfHaulCost = nullptr;
  QPushButton* MakeCopyOfTaxTable = nullptr;
  QLabel* TaxModeLabel = nullptr;
  QAction* BaggageCollection1 = nullptr;
  QAction* HelpOnTopic1 = nullptr;
  std::vector<int> RegionKeys;  // beside RegionCombo's names

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildOutlook(QWidget* parent);
  QWidget* buildEntryPage(int page);
  QWidget* buildListPage(int page);
  QStringList indexNames(int page) const;
  void savePlacement();
  void restorePlacement();

  bool bound_ = false;
  bool placed_ = false;
  std::vector<QWidget*> dateEdits_;  // the UpDateDate control of each entry page
  QWidget* gradeEdit_ = nullptr;     // the hourly page's GradeName: opens the wage picker
  bool endingDoubleClick_ = false;   // the next release ends a double click
  std::vector<Attachment> attached_;
};

}  // namespace quarnel
