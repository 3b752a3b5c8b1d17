/*
 * Builds the "End User Reports" window and runs its three commands: save the price ranges as CSV,
 * preview a chosen report template, and run the report explorer. The constructor lays out the
 * summary and range grids, the title and seam edits, the report list and a read-only note. It also
 * registers label handlers on ppReport1, so a template reads the edit texts when it is previewed,
 * not when the window is built. SetDataModules has to come before any grid shows data or any
 * command does its work, because every command returns early while the project module is unset.
 * Each window activation refits both grids and re-reads the report files, which keeps entries_
 * aligned row for row with ReportsLB.
 */
#include "app/EndUserReportForm.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/Prompt.h"
#include "reports/EndUserReports.h"
#include "reports/ReportExplorerForm.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/FileDialogs.h"

namespace quarnel {

namespace {

// Each entry becomes one line of the note, so the note breaks where these strings break,
// mid-sentence. The empty last entry makes the joined text end in a newline.
const char* const kNote[] = {
    "This report launcher and editor are only for summary reports.  Note that the list box ",
    ("displaying reports, displays all reports, not just summary reports.  If used for other "
     "reports, "),  // one line, written in two
    "errors may occur. This dialog list reports that come standard with Quarnel and any reports ",
    "the user may create.  Also the user can edit any report listed here.  If you edit the ",
    "following reports you are changing the standard reports that come with Quarnel: Block1, ",
    "Block2, Block3, Block4, the 3 cash flow reports, the 2 small area reports, Haul Cost ",
    "Report, Mat Flow Summary, Resource Area, Taxes Report, Tons Cost Summary report, ",
    "and Tax Haul Report.",
    ""};

}  // namespace

TEndUserReportForm::TEndUserReportForm(QWidget* parent) : TForm2(parent) {
  setObjectName(QStringLiteral("EndUserReportForm"));
  setWindowTitle(QStringLiteral("End User Reports"));
  TitleLabel->setText(QStringLiteral("End User Reports"));
  // Grid rows: 0 holds the captions, 1 the two grids, 2 the title fields and the report list, 3
  // the note across both columns, and 4 the buttons.
  auto* grid = new QGridLayout(ClientArea());
  SummaryGrid = new DataGrid(ClientArea());
  RangesGrid = new DataGrid(ClientArea());
  SummaryGrid->setKeepColumnsFitted(true);
  RangesGrid->setKeepColumnsFitted(true);
  grid->addWidget(new QLabel(QStringLiteral("Summary formats:"), ClientArea()), 0, 0);
  auto* summaries = new QVBoxLayout;
  summaries->addWidget(SummaryGrid, 1);
  // Bound to no data: the grids edit their tables in place.
  SummaryNavigator = new DatasetNavigator(ClientArea());
  SummaryNavigator->setObjectName(QStringLiteral("SummaryNavigator"));
  // Only the move, Insert and Refresh buttons show, so the navigator offers no Delete, Post or
  // Cancel for the summary formats.
  SummaryNavigator->setVisibleButtons(DatasetNavigator::moveButtons() | DatasetNavigator::Insert |
                                      DatasetNavigator::Refresh);
  summaries->addWidget(SummaryNavigator);
  grid->addLayout(summaries, 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("Price ranges:"), ClientArea()), 0, 1);
  grid->addWidget(RangesGrid, 1, 1);
  // The ranges column gets three times the stretch of the summary column.
  grid->setColumnStretch(1, 3);

  auto* fields = new QFormLayout;
  Edit3 = new QLineEdit(ClientArea());
  Edit4 = new QLineEdit(ClientArea());
  Edit1 = new QLineEdit(ClientArea());
  fields->addRow(QStringLiteral("Enter Report Title:"), Edit3);
  fields->addRow(QStringLiteral("Enter 2nd title:"), Edit4);
  fields->addRow(QStringLiteral("Seam:"), Edit1);
  grid->addLayout(fields, 2, 0);

  auto* listBox = new QVBoxLayout;
  listBox->addWidget(new QLabel(QStringLiteral("Select a summary report:"), ClientArea()));
  ReportsLB = new QListWidget(ClientArea());
  ReportsLB->setObjectName(QStringLiteral("ReportsLB"));
  listBox->addWidget(ReportsLB);
  grid->addLayout(listBox, 2, 1);

  auto* note = new QPlainTextEdit(ClientArea());
  QStringList noteLines;
  // The note text is plain ASCII, so Latin-1 conversion keeps it unchanged.
  for (const char* l : kNote) noteLines << QString::fromLatin1(l);
  note->setPlainText(noteLines.join(QLatin1Char('\n')));
  note->setReadOnly(true);
  note->setStyleSheet(QStringLiteral("background: #ffff80;"));
  note->setMaximumHeight(110);
  grid->addWidget(note, 3, 0, 1, 2);

  auto* buttons = new QHBoxLayout;
  Button2 = new QPushButton(QStringLiteral("Save to CSV file"), ClientArea());
  DisplayReportBTN = new QPushButton(QStringLiteral("Display Selected Report"), ClientArea());
  Button1 = new QPushButton(QStringLiteral("Run Report Explorer"), ClientArea());
  ProgressBar1 = new QProgressBar(ClientArea());
  ProgressBar1->setValue(0);
  buttons->addWidget(Button2);
  buttons->addWidget(ProgressBar1, 1);
  buttons->addWidget(DisplayReportBTN);
  buttons->addWidget(Button1);
  grid->addLayout(buttons, 4, 0, 1, 2);
  connect(Button2, &QPushButton::clicked, this, &TEndUserReportForm::Button2Click);
  connect(DisplayReportBTN, &QPushButton::clicked, this,
          &TEndUserReportForm::DisplayReportBTNClick);
  connect(Button1, &QPushButton::clicked, this, &TEndUserReportForm::Button1Click);

  // This is the default chooser. An empty path means the user cancelled, and Button2Click then
  // does nothing.
  ChooseCsvFile = [this] {
    return runFileDialog(this, {.caption = QStringLiteral("Save to CSV file"),
                                .filter = QStringLiteral("Comma separated values (*.csv)"),
                                .defaultSuffix = QStringLiteral("csv"),
                                .save = true});
  };
  // exec returns only after the explorer closes, so the clean-up in Button1Click runs once the
  // user is finished with it.
  RunExplorer = [](QDialog& d) { d.exec(); };
  ppReport1.PreviewParent = this;
  // Labels of the user's summary templates.
  ppReport1.SetLabelHandler(QStringLiteral("ppLabel2"), [this] { return Edit3->text(); });
  ppReport1.SetLabelHandler(QStringLiteral("ppLabel3"), [this] { return Edit4->text(); });
  // ppLabel4 always gets this fixed caption; the other three labels follow the edits at preview
  // time.
  ppReport1.SetLabelHandler(QStringLiteral("ppLabel4"),
                            [] { return QStringLiteral("Tons Sold for Each Price Range"); });
  ppReport1.SetLabelHandler(QStringLiteral("ppLabel5"), [this] { return Edit1->text(); });
  resize(1100, 720);
}

// With a null project module only the pointers change and the grids stay unbound. When projectData
// is set, mineData is dereferenced here and in the commands, so it must be non-null as well.
void TEndUserReportForm::SetDataModules(TQuarnelDataForm* mineData, TProjectDataForm* projectData) {
  mineData_ = mineData;
  projectData_ = projectData;
  if (!projectData_) return;
  // Both modules' pipelines go to ppReport1, so a previewed template can read data from either.
  ppReport1.Pipelines = DataModulePipelines(*mineData_, *projectData_);
  SummaryGrid->setDataset(&projectData_->SummaryT);
  RangesGrid->setDataset(&projectData_->SummaryRangesT);
  SummaryGrid->setShownFields({db::Summary::SummaryName});
  // The ranges in the columns and under the titles of the CSV file the window saves; the
  // titles are this view's own.
  RangesGrid->setShownFields(summaryRangeColumns());
  // The column list and the title list are indexed in parallel, so the titles must be at least as
  // many as the columns.
  for (qsizetype i = 0; i < summaryRangeColumns().size(); ++i)
    RangesGrid->datasetModel()->setFieldTitle(summaryRangeColumns()[i], summaryRangeTitles()[i]);
}

// WindowActivate arrives each time the window gains focus, so FormActivate runs before the base
// class handles the event.
bool TEndUserReportForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return TForm2::event(e);
}

void TEndUserReportForm::FormActivate() {
  // With no callback set, the explorer button shows; otherwise it follows the callback's answer.
  Button1->setVisible(!UseReportExplorer || UseReportExplorer());
  SummaryGrid->fitColumnsToContents();
  RangesGrid->fitColumnsToContents();
  ListReportFiles();
}

// Both the list and entries_ are cleared first, so a listing failure leaves them empty and in
// step. DisplayReportBTNClick depends on row i of ReportsLB being entry i.
void TEndUserReportForm::ListReportFiles() {
  ReportsLB->clear();
  entries_.clear();
  QStringList listing;
  try {
    EnumerateFiles(appFolders().ReportsFolder, listing, true, IncludeReportFile);
  } catch (const FileListingError& e) {
    prompts().error(QString::fromUtf8(e.what()));
    return;
  }
  entries_ = ReportListEntries(listing);
  for (const ReportListEntry& entry : entries_) ReportsLB->addItem(entry.name);
  // The first report is selected so that Display works without a click; an empty folder leaves no
  // row current.
  if (ReportsLB->count() > 0) ReportsLB->setCurrentRow(0);
}

// The progress maximum is never below 1, so a closed or empty ranges table still gives a valid
// range: 0 records gives a maximum of 1. The bar jumps to full after the save, whether it
// succeeded or failed.
void TEndUserReportForm::Button2Click() {
  if (!projectData_) return;
  const QString path = ChooseCsvFile ? ChooseCsvFile() : QString();
  if (path.isEmpty()) return;
  Dataset& ranges = projectData_->SummaryRangesT;
  ProgressBar1->setMaximum(std::max(1, ranges.active() ? ranges.recordCount() : 0));
  QString error;
  if (!saveSummaryRangesCsv(ranges, path, &error)) prompts().error(error);
  ProgressBar1->setValue(ProgressBar1->maximum());
}

// currentRow is -1 when nothing is selected, which the bounds check below turns away.
void TEndUserReportForm::DisplayReportBTNClick() {
  const int row = ReportsLB->currentRow();
  // Nothing to display without a selected entry.
  if (!projectData_ || row < 0 || row >= static_cast<int>(entries_.size())) return;
  // row is known to be non-negative here, so the size_t conversion keeps its value.
  displayUserReport(ppReport1, entries_[size_t(row)].path, *mineData_, *projectData_);
}

// Any std::exception from the copy, the store or the explorer shows the single fixed message. The
// user reports table is closed afterwards in every case. The list is then re-read so templates
// saved in the explorer appear.
void TEndUserReportForm::Button1Click() {
  if (!projectData_) return;
  Dataset& userReports = projectData_->SummaryReportT;
  try {
    copyRangesForUserReports(projectData_->SummaryRangesT, userReports);
    ReportExplorerStore store(projectData_->rbFolderT, projectData_->rbItemT);
    store.setDictionary(projectData_->rbTableT, projectData_->rbFieldT, projectData_->rbJoinT);
    TReportExplorerForm explorer(store, DataModulePipelines(*mineData_, *projectData_), this);
    if (RunExplorer) RunExplorer(explorer);
  } catch (const std::exception&) {
    prompts().error(QString::fromLatin1(kReportExplorerFailed));
  }
  userReports.close();
  ListReportFiles();
}

}  // namespace quarnel
