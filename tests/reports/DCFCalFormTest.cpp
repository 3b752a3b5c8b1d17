#include "reports/DCFCalForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "data/Globals.h"
#include "engine/DCFCalculatorFixture.h"
#include "engine/DCFCalculatorRun.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "reports/DCFReportLogForm.h"
#include "reports/RegistryPlacement.h"
#include "widgets/DataGrid.h"
#include "widgets/StatusPanels.h"

namespace quarnel {
namespace {

// The calculator window on a fixture seam, with the logs and the user's settings in temporary
// folders.
class DCFCalFormTest : public ::testing::Test, public test::CalculatorFixture {
 protected:
  void SetUp() override {
    savedLogs_ = appFolders().LogsFolder;
    appFolders().LogsFolder = logs.path() + QLatin1Char('/');
    settings_ = std::make_unique<QSettings>(settingsDir_.filePath(QStringLiteral("user.ini")),
                                            QSettings::IniFormat);
    setUserSettingsForTesting(settings_.get());
  }
  void TearDown() override {
    form.reset();
    logForm.reset();
    setUserSettingsForTesting(nullptr);
    appFolders().LogsFolder = savedLogs_;
  }
  // Builds the windows once the fixture's rows are written.
  void createForm() {
    open();
    logForm = std::make_unique<TDCFReportLogForm>(projectData.AreaSmall1T);
    form = std::make_unique<TDCFCalForm>(mineData, projectData, *logForm);
  }
  // A showing of the window as exec() starts it: shown, then activated.
  void showForm() {
    form->show();
    form->FormActivate();
  }
  QStringList logMessages() const {
    QStringList out;
    for (const auto& l : form->ReportLog().lines()) out << l.Message;
    return out;
  }
  QString panel(int place) const { return form->StatusBar->text(place); }

  std::unique_ptr<TDCFReportLogForm> logForm;
  std::unique_ptr<TDCFCalForm> form;
  std::unique_ptr<QSettings> settings_;

 private:
  QTemporaryDir settingsDir_;
  QString savedLogs_;
};

// A message box that, as on the desktop, activates the calculator again when it closes.
class ReactivatingPrompt : public PromptService {
 public:
  explicit ReactivatingPrompt(TDCFCalForm& form) : form_(form) { setPromptService(this); }
  ~ReactivatingPrompt() override { setPromptService(nullptr); }
  PromptAnswer ask(PromptKind, PromptButtons, const QString& text, const QString&) override {
    shown << text;
    form_.FormActivate();
    return PromptAnswer::Ok;
  }
  bool input(const QString&, const QString&, QString*) override { return false; }
  QStringList shown;

 private:
  TDCFCalForm& form_;
};

TEST_F(DCFCalFormTest, ActivationDuringARunKeepsTheLog) {
  const int first = addArea(cmArea("North", 1.5));
  test::CalculatorArea unfinished = cmArea("Unfinished", 1.5);
  unfinished.mmid = models.noSections;
  const int broken = addArea(unfinished);
  const int last = addArea(cmArea("South", 1.5));
  createForm();
  showForm();

  ReactivatingPrompt prompt(*form);
  form->CalAllDCFBtnClick();
  // The box of the model without sections came mid-run and activated the window.
  EXPECT_EQ(prompt.shown, QStringList(QString::fromLatin1(kNoMineData)));
  const QStringList messages = logMessages();
  ASSERT_GE(messages.size(), 5);
  EXPECT_EQ(messages.first(), QStringLiteral("Report Begin"));
  EXPECT_EQ(messages.last(), QStringLiteral("Report Finished"));
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM AreaSmall WHERE AreaID = ?"), {broken}), 1);
  for (int id : {first, last}) EXPECT_TRUE(areaValue(id, "Calculated").toBool());

  // Activated again within the same showing (the report log window closed): the log stays.
  form->FormActivate();
  EXPECT_EQ(logMessages(), messages);
  // A new showing starts a new log.
  form->close();
  showForm();
  EXPECT_TRUE(logMessages().isEmpty());
  EXPECT_TRUE(form->ReportLog().BatchLogging());
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM AreaSmall")), 0);
}

TEST_F(DCFCalFormTest, StatusBarAndBarsFollowTheFilterAndTheRun) {
  addArea(cmArea("North", 1.5));
  addArea(cmArea("Nolan", 1.2));
  addArea(cmArea("South", 1.5));
  createForm();
  showForm();
  EXPECT_EQ(panel(kFilterPanel), QStringLiteral("DCF Report not Filtered"));
  EXPECT_EQ(form->StatusBar->textColor(kFilterPanel), QColor(Qt::black));
  EXPECT_EQ(panel(kRecordsPanel), QStringLiteral("Number of Records: 3"));

  // A cancelled filter dialog leaves the log alone; a confirmed one restarts it.
  form->ReportLog().AddLogLine(-1, -1, " ", "before", " ", " ", " ", " ", 0);
  form->AreaReportFilterDialog = [](Dataset&) { return false; };
  form->fcShapeBtn2Click();
  EXPECT_EQ(logMessages(), QStringList(QStringLiteral("before")));
  form->AreaReportFilterDialog = [](Dataset& areas) {
    areas.setFilter(QStringLiteral("AreaName = 'No*'"));
    areas.setFiltered(true);
    return true;
  };
  form->fcShapeBtn2Click();
  EXPECT_TRUE(logMessages().isEmpty());
  EXPECT_EQ(panel(kFilterPanel), QStringLiteral("DCF Report Filtered"));
  EXPECT_EQ(form->StatusBar->color(kFilterPanel), QColor(Qt::red));
  EXPECT_EQ(form->StatusBar->textColor(kFilterPanel), QColor(Qt::yellow));
  EXPECT_EQ(panel(kRecordsPanel), QStringLiteral("Number of Records: 2"));

  // While a run works the busy panel says so; afterwards both bars are back at 0.
  QStringList busy;
  int areaMaximum = 0;
  const auto bar = form->Run().onAreaProgress;
  form->Run().onAreaProgress = [&](int position, int maximum) {
    bar(position, maximum);
    busy << panel(kBusyPanel);
    areaMaximum = form->DCFProgressBar->maximum();
  };
  form->CalAllDCFBtnClick();
  EXPECT_TRUE(busy.size() > 2 && busy.count(QStringLiteral("Calculating")) == busy.size());
  EXPECT_EQ(areaMaximum, 2);
  EXPECT_EQ(panel(kBusyPanel), QString());
  EXPECT_TRUE(form->StatusBar->isNormal(kBusyPanel));
  EXPECT_EQ(form->DCFProgressBar->value(), 0);
  EXPECT_EQ(form->ProgressBar->value(), 0);
  // Both filtered areas are valued, the third is not.
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Area WHERE Calculated")), 2);
}

TEST_F(DCFCalFormTest, TheFilterDialogTakesTypedTextAsAValueOnly) {
  addArea(cmArea("North", 1.5));
  const int southId = addArea(cmArea("South", 1.5));
  addArea(cmArea("Nowhere", 1.5));
  createForm();
  showForm();
  Dataset& areas = projectData.AreaT;
  const int stored = rows(QStringLiteral("SELECT COUNT(*) FROM Area"));
  // Text matches any part of a name.
  ASSERT_TRUE(TDCFCalForm::ApplyAreaReportFilter(areas, QStringLiteral("AreaName"), "th"));
  EXPECT_EQ(areas.filter(), QStringLiteral("[AreaName] contains 'th'"));
  EXPECT_EQ(areas.recordCount(), 2);
  areas.last();
  const QString current = areas[QStringLiteral("AreaName")].asString();

  // A value that is no value of the field's type is refused before the filter changes; a
  // value never turns into filter syntax.
  for (const char* typed : {"abc", "1 or AreaID > 0", "AreaID"}) {
    SCOPED_TRACE(typed);
    ScriptedPrompt prompt;
    prompt.expect(PromptKind::Error, QStringLiteral("The filter can not be used"));
    EXPECT_FALSE(TDCFCalForm::ApplyAreaReportFilter(areas, QStringLiteral("AreaID"), typed));
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
    EXPECT_EQ(areas.filter(), QStringLiteral("[AreaName] contains 'th'"));
    EXPECT_EQ(areas.recordCount(), 2);
    EXPECT_EQ(areas[QStringLiteral("AreaName")].asString(), current);
  }
  {
    ScriptedPrompt prompt;
    prompt.expect(PromptKind::Error, QStringLiteral("holds yes or no only"));
    EXPECT_FALSE(
        TDCFCalForm::ApplyAreaReportFilter(areas, QStringLiteral("Calculated"), "perhaps"));
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }
  ASSERT_TRUE(TDCFCalForm::ApplyAreaReportFilter(areas, QStringLiteral("AreaID"),
                                                 QString::number(southId)));
  EXPECT_EQ(areas.recordCount(), 1);
  EXPECT_EQ(areas[QStringLiteral("AreaName")].asString(), QStringLiteral("South"));

  // A filter that passes nothing, then the buttons: no blank area is ever stored.
  ASSERT_TRUE(TDCFCalForm::ApplyAreaReportFilter(areas, QStringLiteral("AreaID"), "-1"));
  EXPECT_EQ(areas.recordCount(), 0);
  {
    ScriptedPrompt prompt;
    prompt.expect(PromptKind::Error, QString::fromLatin1(kNoAreasToCalculate));
    form->CalNewStandardBtnClick();
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }
  form->CalAllDCFBtnClick();
  EXPECT_THROW(areas.edit(), DatasetError);
  EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Area")), stored);
  ASSERT_TRUE(TDCFCalForm::ApplyAreaReportFilter(areas, QStringLiteral("AreaName"), " "));
  EXPECT_FALSE(areas.filtered());
  EXPECT_EQ(areas.recordCount(), 3);
}

TEST_F(DCFCalFormTest, ButtonsReportInBoxesOutsideABatch) {
  addArea(cmArea("North", 1.5));
  createForm();
  showForm();
  // A grid click restarts the log and sets the batch flag; Calculate All clears it again.
  form->ReportLog().StopLog();
  form->DBGrid3CellClick();
  EXPECT_TRUE(form->ReportLog().BatchLogging());
  form->CalAllDCFBtnClick();
  EXPECT_FALSE(form->ReportLog().BatchLogging());

  // No small areas: the box, and no report window.
  int reportWindows = 0;
  form->ShowSmallAreaReports = [&] { ++reportWindows; };
  {
    ScriptedPrompt prompt;
    prompt.expect(PromptKind::Information, QStringLiteral("Either you have yet to Calculate"));
    form->Button2Click();
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }
  EXPECT_EQ(reportWindows, 0);
  form->ReportLog().AddLogLine(1, 1, "North", "small", " ", "12,000", "CM", " ", 10);
  form->Button2Click();
  EXPECT_EQ(reportWindows, 1);

  // With the batch over, a missing haul table is a warning box; no area at all, an error box.
  tdb.db.connection().execute("UPDATE Area SET HaulID = 999");
  projectData.AreaT.refresh();
  {
    ScriptedPrompt prompt;
    prompt.expect(PromptKind::Warning, QStringLiteral("Can NOT find the Haul table"));
    form->CalNewStandardBtnClick();
    projectData.AreaT.setFilter(QStringLiteral("AreaID < 0"));
    projectData.AreaT.setFiltered(true);
    prompt.expect(PromptKind::Error, QString::fromLatin1(kNoAreasToCalculate));
    form->CalNewFactBtnClick();
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }
}

TEST_F(DCFCalFormTest, PlacementIsKeptUnderTheCalculatorsKey) {
  createForm();
  const QString key = QString::fromLatin1(kDCFCalFormPlacementKey);
  // The first showing stores the design placement.
  showForm();
  EXPECT_TRUE(settings_->contains(key + QStringLiteral("/Top")));
  EXPECT_EQ(settings_->value(key + QStringLiteral("/Width")).toInt(), form->width());
  form->move(40, 60);
  form->resize(880, 600);
  form->close();
  EXPECT_EQ(settings_->value(key + QStringLiteral("/Left")).toInt(), 40);
  EXPECT_EQ(settings_->value(key + QStringLiteral("/Top")).toInt(), 60);
  EXPECT_EQ(settings_->value(key + QStringLiteral("/Width")).toInt(), 880);
  EXPECT_EQ(settings_->value(key + QStringLiteral("/Height")).toInt(), 600);
  // The general log was written when the window closed.
  EXPECT_TRUE(generalLogText().contains(QStringLiteral("End of General Log")));

  // A placement beyond the screen comes back with its corner at the work area's centre.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  settings_->setValue(key + QStringLiteral("/Left"), area.right() + 500);
  settings_->setValue(key + QStringLiteral("/Top"), 30);
  showForm();
  EXPECT_EQ(form->x(), area.x() + area.width() / 2);
  EXPECT_EQ(form->y(), area.y() + area.height() / 2);
  EXPECT_EQ(form->width(), 880);
}

// The project column has the schema's caption in every run, whatever windows came first.
TEST_F(DCFCalFormTest, TheProjectGridIsCaptionedAsTheSchemaLabelsItsColumns) {
  createForm();
  showForm();
  QStringList shown;
  for (int c = 0; c < form->DBGrid2->model()->columnCount(); ++c)
    if (!form->DBGrid2->isColumnHidden(c))
      shown << form->DBGrid2->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(shown, (QStringList{"ProjectID", "Project Name"}));
}

// Help > "Topic Help" shows help context 22 and "&About" the About box.
TEST_F(DCFCalFormTest, HelpMenuShowsItsTopicAndTheAboutBox) {
  createForm();
  RecordedHelp help;
  form->findChild<QAction*>(QStringLiteral("opicHelp1"))->trigger();
  form->findChild<QAction*>(QStringLiteral("About1"))->trigger();
  EXPECT_EQ(help.requests(), (std::vector<RecordedHelp::Request>{{RecordedHelp::Kind::Context, 22},
                                                                 {RecordedHelp::Kind::About, 0}}));
}

}  // namespace
}  // namespace quarnel
