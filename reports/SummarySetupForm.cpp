/*
 * Builds the summary setup window from two data panels over the project module's summary and range
 * datasets and a price-range generator, and keeps both datasets posted as the focus moves. Each
 * panel pairs a grid showing only chosen fields with a navigator and two bookmark buttons that
 * share one bookmark per dataset. A focusChanged handler defers to trackPanelFocus, which works
 * out the panel holding the focus and runs the old panel's exit and the new one's enter handler;
 * all four post pending ranges, then summaries. Create Ranges writes the grids' open editors,
 * reads the three entries as numbers and hands them to CreateRanges, showing any error. Closing
 * posts once more and drops what is refused; placement is restored on a non-spontaneous show and
 * saved on close.
 */
#include "reports/SummarySetupForm.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "data/DatabaseTables.h"
#include "data/ProjectDataForm.h"
#include "data/SchemaNames.h"
#include "engine/SummaryEngine.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "reports/RegistryPlacement.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/HelpKey.h"
#include "widgets/PendingEdits.h"

namespace quarnel {

namespace {

// The text of the yellow read-only memo beside the generator box.
constexpr char kNote[] =
    "Set the beginning value and the end value of as many price ranges as you want. The "
    "beginning value is used as \"equal to or greater than\", the end value as \"less than\".\n"
    "Creating price ranges automatically deletes all current ranges of the selected summary "
    "name.";

// A column of a grid: the field shown, its title and its width in characters.
struct GridColumn {
  QString field;
  const char* title;
  int chars;
};

// The grid shows only the given fields, under titles of its own (the other views of the
// dataset keep theirs). The model rebuilds its columns whenever the dataset's layout changes (a
// reopen, a refresh), so the widths are applied again after every reset.
void showOnlyFields(DataGrid* grid, const QList<GridColumn>& columns) {
  QStringList fields;
  for (const GridColumn& col : columns) {
    fields << col.field;
    grid->datasetModel()->setFieldTitle(col.field, QString::fromLatin1(col.title));
  }
  grid->setShownFields(fields);
  // The columns are captured by value because the lambda outlives this call as a modelReset slot.
  const auto apply = [grid, columns] {
    DatasetModel* model = grid->datasetModel();
    Dataset* ds = grid->dataset();
    // With the dataset closed there are no field columns to size; the widths wait for a later
    // reset.
    if (!model || !ds || !ds->active()) return;
    const int charWidth = grid->fontMetrics().averageCharWidth();
    for (int c = 0; c < model->columnCount(); ++c) {
      // Each view column is mapped back to its dataset field; a negative index has no field and is
      // skipped.
      const int fi = model->fieldIndex(c);
      for (const GridColumn& col : columns) {
        // Field names compare without regard to case, so a field spelled in other case still finds
        // its column.
        if (fi < 0 || ds->field(fi).fieldName().compare(col.field, Qt::CaseInsensitive) != 0)
          continue;
        const int titleWidth = grid->horizontalHeader()->fontMetrics().horizontalAdvance(
            QString::fromLatin1(col.title));
        // The width is the larger of the character allowance and the title's pixel width, plus 16
        // pixels; for example 35 characters at an average of 7 pixels gives 245, wider than a
        // title of about 120, so the column gets 261.
        grid->setColumnWidth(c, std::max(col.chars * charWidth, titleWidth) + 16);
      }
    }
  };
  // The grid is the context object, so this connection ends when the grid is destroyed.
  QObject::connect(grid->datasetModel(), &QAbstractItemModel::modelReset, grid, apply);
  apply();
}

// A value of an entry field; empty or unreadable counts as 0.
double entryValue(const QLineEdit* edit) {
  bool ok = false;
  // The C locale reads a point as the decimal separator whatever the user's locale, matching the
  // validator; text it cannot parse, such as an empty field, yields ok false and so 0.
  const double v = QLocale::c().toDouble(edit->text().trimmed(), &ok);
  return ok ? v : 0.0;
}

QLineEdit* moneyEntry(const QString& name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // Ten digits, a point and two decimals.
  edit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("\\d{0,10}(\\.\\d{0,2})?")), edit));
  edit->setAlignment(Qt::AlignRight);
  // 13 characters: ten digits, the point and two decimals.
  edit->setMaxLength(13);
  return edit;
}

// Posts a pending insert or edit; a refusal is shown. With dropRefused the refused change is
// cancelled as well.
bool postPending(Dataset& ds, bool dropRefused) {
  // A closed dataset has nothing pending and counts as posted.
  if (!ds.active()) return true;
  // When the open editors' text cannot be written, the close path discards that text and cancels
  // the record's insert or edit, showing any error the cancel raises; otherwise the change is left
  // in place.
  if (!commitPendingEdits(ds)) {
    if (dropRefused) {
      discardPendingEdits(ds);
      if (editing(ds)) runShowingErrors([&] { ds.cancel(); });
    }
    return false;
  }
  // Not in insert or edit mode: nothing to post.
  if (!editing(ds)) return true;
  // A true result from runShowingErrors is taken as the post going through; a refusal has already
  // been shown.
  if (runShowingErrors([&] { ds.post(); })) return true;
  // Only the close path cancels, and only when the refused post left the dataset still editing.
  if (dropRefused && editing(ds)) runShowingErrors([&] { ds.cancel(); });
  return false;
}

}  // namespace

TSummarySetupForm::TSummarySetupForm(TProjectDataForm& projectData, QWidget* parent)
    : QMainWindow(parent),
      data_(projectData),
      summary_(projectData.SummaryT),
      ranges_(projectData.SummaryRangesT) {
  setObjectName(QStringLiteral("SummarySetupForm"));
  // Kept in databaseClosing_ for the window's lifetime; a hidden window is left as it is.
  databaseClosing_ = databaseNotices().Closing.attach([this] {
    if (isVisible()) close();
  });
  setWindowTitle(QStringLiteral("Recoverable Tons Coal Summary Setup"));

  QMenu* files = menuBar()->addMenu(QStringLiteral("&Files"));
  files->setObjectName(QStringLiteral("Files1"));
  Close2 = files->addAction(QStringLiteral("&Close"));
  Close2->setObjectName(QStringLiteral("Close2"));
  connect(Close2, &QAction::triggered, this, &TSummarySetupForm::Close2Click);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("Help1"));
  About2 = help->addAction(QStringLiteral("&About"));
  About2->setObjectName(QStringLiteral("About2"));
  connect(About2, &QAction::triggered, this, &TSummarySetupForm::About2Click);
  Close1 = new QAction(QStringLiteral("&Close"), this);
  Close1->setObjectName(QStringLiteral("Close1"));
  connect(Close1, &QAction::triggered, this, &TSummarySetupForm::Close1Click);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* header = new QHBoxLayout;
  header->addStretch(1);
  SpeedButton1 = new QToolButton(central);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("Help"));
  SpeedButton1->setToolTip(QStringLiteral("Help on this window"));
  connect(SpeedButton1, &QToolButton::clicked, this, &TSummarySetupForm::SpeedButton1Click);
  // F1 runs the same help as the button.
  addHelpKey(*this, [this] { SpeedButton1Click(); });
  header->addWidget(SpeedButton1);
  layout->addLayout(header);

  auto* panels = new QHBoxLayout;
  // Both panels get stretch factor 1, so they share the width equally.
  panels->addWidget(buildPanel1(), 1);
  panels->addWidget(buildPanel2(), 1);
  layout->addLayout(panels, 1);

  auto* bottom = new QHBoxLayout;
  Memo1 = new QPlainTextEdit(central);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setPlainText(QString::fromUtf8(kNote));
  QPalette memoPalette = Memo1->palette();
  memoPalette.setColor(QPalette::Base, Qt::yellow);
  memoPalette.setColor(QPalette::Text, Qt::black);
  Memo1->setPalette(memoPalette);
  // At most six text lines tall, leaving the height to the grids.
  Memo1->setMaximumHeight(Memo1->fontMetrics().lineSpacing() * 6);
  bottom->addWidget(Memo1, 1);
  bottom->addWidget(buildGenerator());
  layout->addLayout(bottom);

  setCentralWidget(central);
  resize(720, 520);

  // Every focus change in the application fires this, including ones outside this window;
  // trackPanelFocus filters them.
  connect(qApp, &QApplication::focusChanged, this, [this] {
    // After the focus change has settled: a box shown from a handler must not run inside it.
    QTimer::singleShot(0, this, &TSummarySetupForm::trackPanelFocus);
  });
}

// The grids and navigators unbind themselves from the module's datasets.
TSummarySetupForm::~TSummarySetupForm() = default;

QToolButton* TSummarySetupForm::bookmarkButton(const QString& name, const QString& text,
                                               const QString& hint) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  return b;
}

QWidget* TSummarySetupForm::buildPanel1() {
  Panel1 = new QGroupBox(QStringLiteral("1. First Create or Select Summary Name:"));
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* v = new QVBoxLayout(Panel1);
  DBGrid1 = new DataGrid(Panel1);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataset(&summary_);
  // Only the summary name shows, at least 35 characters wide.
  showOnlyFields(DBGrid1, {{db::Summary::SummaryName, "Cost Summary Name", 35}});
  v->addWidget(DBGrid1, 1);

  auto* row = new QHBoxLayout;
  DBNavigator1 = new DatasetNavigator(Panel1);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->setVisibleButtons(DatasetNavigator::standardButtons() |
                                  DatasetNavigator::PriorPage | DatasetNavigator::NextPage);
  DBNavigator1->setDataset(&summary_);
  row->addWidget(DBNavigator1);
  BookmarkBtn1 = bookmarkButton(QStringLiteral("BookmarkBtn1"), QStringLiteral("\u2691"),
                                QStringLiteral("Set bookmark"));
  GotoBookmarkBtn1 = bookmarkButton(QStringLiteral("GotoBookmarkBtn1"), QStringLiteral("\u21A9"),
                                    QStringLiteral("Go back to bookmark"));
  // Each panel has its own bookmark, so a mark set in one dataset never moves the other.
  connect(BookmarkBtn1, &QToolButton::clicked, this,
          [this] { setBookmark(summary_, summaryMark_); });
  connect(GotoBookmarkBtn1, &QToolButton::clicked, this,
          [this] { gotoBookmark(summary_, summaryMark_); });
  row->addWidget(BookmarkBtn1);
  row->addWidget(GotoBookmarkBtn1);
  row->addStretch(1);
  v->addLayout(row);
  return Panel1;
}

QWidget* TSummarySetupForm::buildPanel2() {
  Panel2 = new QGroupBox(QStringLiteral("2.  Add or Edit the Ranges for Summary Name:"));
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* v = new QVBoxLayout(Panel2);
  auto* caption = new QLabel(QStringLiteral("Begin >= Price < End"), Panel2);
  caption->setObjectName(QStringLiteral("Label1"));
  v->addWidget(caption);
  DBGrid2 = new DataGrid(Panel2);
  DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
  DBGrid2->setDataset(&ranges_);
  // Only the begin and end values are shown, each at least 10 characters wide.
  showOnlyFields(DBGrid2, {{db::SummaryRanges::FirstValue, "Begin Range Value", 10},
                           {db::SummaryRanges::SecondValue, "End Range Value", 10}});
  v->addWidget(DBGrid2, 1);

  auto* row = new QHBoxLayout;
  DBNavigator2 = new DatasetNavigator(Panel2);
  DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
  DBNavigator2->setVisibleButtons(DatasetNavigator::standardButtons() |
                                  DatasetNavigator::PriorPage | DatasetNavigator::NextPage);
  DBNavigator2->setDataset(&ranges_);
  row->addWidget(DBNavigator2);
  BookmarkBtn2 = bookmarkButton(QStringLiteral("BookmarkBtn2"), QStringLiteral("\u2691"),
                                QStringLiteral("Set bookmark"));
  GotoBookmarkBtn2 = bookmarkButton(QStringLiteral("GotoBookmarkBtn2"), QStringLiteral("\u21A9"),
                                    QStringLiteral("Go back to bookmark"));
  connect(BookmarkBtn2, &QToolButton::clicked, this, [this] { setBookmark(ranges_, rangeMark_); });
  connect(GotoBookmarkBtn2, &QToolButton::clicked, this,
          [this] { gotoBookmark(ranges_, rangeMark_); });
  row->addWidget(BookmarkBtn2);
  row->addWidget(GotoBookmarkBtn2);
  row->addStretch(1);
  v->addLayout(row);
  return Panel2;
}

QWidget* TSummarySetupForm::buildGenerator() {
  GroupBox1 = new QGroupBox(QStringLiteral("Create Price Ranges Automatically:"));
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* g = new QGridLayout(GroupBox1);
  StartValueEdit = moneyEntry(QStringLiteral("StartValueEdit"), GroupBox1);
  EndValueEdit = moneyEntry(QStringLiteral("EndValueEdit"), GroupBox1);
  IncrementEdit = moneyEntry(QStringLiteral("IncrementEdit"), GroupBox1);
  g->addWidget(new QLabel(QStringLiteral("Starting Value:"), GroupBox1), 0, 0);
  g->addWidget(StartValueEdit, 0, 1);
  g->addWidget(new QLabel(QStringLiteral("Ending Value:"), GroupBox1), 1, 0);
  g->addWidget(EndValueEdit, 1, 1);
  g->addWidget(new QLabel(QStringLiteral("Increment of Range:"), GroupBox1), 2, 0);
  g->addWidget(IncrementEdit, 2, 1);
  Button1 = new QPushButton(QStringLiteral("Create Ranges"), GroupBox1);
  Button1->setObjectName(QStringLiteral("Button1"));
  connect(Button1, &QPushButton::clicked, this, &TSummarySetupForm::Button1Click);
  g->addWidget(Button1, 3, 1);
  return GroupBox1;
}

void TSummarySetupForm::setBookmark(Dataset& ds, Bookmark& mark) {
  // On a closed dataset the previous mark is kept.
  if (ds.active()) mark = ds.bookmark();
}

void TSummarySetupForm::gotoBookmark(Dataset& ds, const Bookmark& mark) {
  // Open editors are written before moving, and if that fails the cursor stays; a mark the dataset
  // does not accept as valid is ignored.
  if (!ds.active() || !commitPendingEdits(ds)) return;
  runShowingErrors([&] {
    if (ds.bookmarkValid(mark)) ds.gotoBookmark(mark);
  });
}

void TSummarySetupForm::Button1Click() {
  // Both grids' editors are written first; the || stops at the first refusal, and then no ranges
  // are created.
  if (!commitPendingEdits(summary_) || !commitPendingEdits(ranges_)) return;
  // No check of the three values is made here; an empty field reaches CreateRanges as 0.
  const double start = entryValue(StartValueEdit);
  const double end = entryValue(EndValueEdit);
  const double increment = entryValue(IncrementEdit);
  // Errors from CreateRanges, which by the note replaces the selected summary's ranges, are shown
  // instead of propagating out of the click.
  runShowingErrors([&] { CreateRanges(data_, start, end, increment); });
}

bool TSummarySetupForm::PostPendingSummaryEdits() {
  // Each post is tried even when the other was refused.
  const bool rangesOk = postPending(ranges_, false);
  const bool summaryOk = postPending(summary_, false);
  // True only when neither dataset refused its post.
  return rangesOk && summaryOk;
}

void TSummarySetupForm::FormCloseQuery(bool& canClose) {
  // Ranges before summary, as in PostPendingSummaryEdits; the results are ignored because the
  // close goes ahead regardless.
  postPending(ranges_, true);
  postPending(summary_, true);
  canClose = true;
}

// Entering and leaving run the same post, so a move from panel 1 to panel 2 posts twice; the
// second finds nothing in edit mode unless the first was refused.
void TSummarySetupForm::Panel1Enter() { PostPendingSummaryEdits(); }
void TSummarySetupForm::Panel1Exit() { PostPendingSummaryEdits(); }
void TSummarySetupForm::Panel2Enter() { PostPendingSummaryEdits(); }
void TSummarySetupForm::Panel2Exit() { PostPendingSummaryEdits(); }

void TSummarySetupForm::Close1Click() { close(); }
void TSummarySetupForm::Close2Click() { close(); }
void TSummarySetupForm::About2Click() { helpService().showAbout(); }
void TSummarySetupForm::SpeedButton1Click() { helpService().showContext(kHelpContext); }

// 0 for null or for a widget outside both panels, such as the generator box or the memo.
int TSummarySetupForm::panelOf(QWidget* w) const {
  if (!w) return 0;
  if (Panel1->isAncestorOf(w)) return 1;
  if (Panel2->isAncestorOf(w)) return 2;
  return 0;
}

void TSummarySetupForm::trackPanelFocus() {
  QWidget* w = QApplication::focusWidget();
  // The focus in another window (a message box) leaves the panels as they were.
  if (!w || w->window() != this) return;
  const int now = panelOf(w);
  // A move within the same panel runs no handler.
  if (now == focusPanel_) return;
  const int was = focusPanel_;
  focusPanel_ = now;
  // The old panel's exit runs before the new panel's enter.
  if (was == 1) Panel1Exit();
  if (was == 2) Panel2Exit();
  if (now == 1) Panel1Enter();
  if (now == 2) Panel2Enter();
}

void TSummarySetupForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Only a show the program asked for restores placement; a spontaneous one from the window system
  // keeps the current geometry.
  if (!e->spontaneous()) RestoreFormPlacement(*this, QLatin1String(kSummarySetupFormPlacementKey));
  // An open error is shown and the window stays up with the dataset closed.
  runShowingErrors([this] {
    if (!summary_.active()) summary_.open();
    if (!ranges_.active()) ranges_.open();
  });
}

void TSummarySetupForm::closeEvent(QCloseEvent* e) {
  bool canClose = true;
  FormCloseQuery(canClose);
  // Reset so that, after the next show, focus entering a panel counts as a change and posts.
  focusPanel_ = 0;
  // Placement is saved only while visible, so closing a hidden window leaves the stored placement
  // alone.
  if (canClose && isVisible())
    SaveFormPlacement(*this, QLatin1String(kSummarySetupFormPlacementKey));
  if (canClose)
    e->accept();
  else
    e->ignore();
}

}  // namespace quarnel
