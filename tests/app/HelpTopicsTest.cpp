// Help in the whole program: F1, pressed as a user presses it, shows every window's own topic
// in the help window; help asked for from a modal window can be used while it stays open.
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <memory>

#include "ProgramOnSample.h"
#include "app/ArrangeESPForm.h"
#include "app/CatalogueForm.h"
#include "app/CopyForm.h"
#include "app/CostIndexingForm.h"
#include "app/EEMMSelectForm.h"
#include "app/GisInOutForm.h"
#include "app/HelpPages.h"
#include "app/HelpWindow.h"
#include "app/ImportExportForm.h"
#include "app/ImportQualityForm.h"
#include "app/MDGarbageForm.h"
#include "app/MineDataForm.h"
#include "app/MineModelForm.h"
#include "app/OptionsForms.h"
#include "app/ProjectDialogs.h"
#include "app/ProjectForm.h"
#include "app/RaveReportForm.h"
#include "app/SetupForm.h"
#include "data/CopyDataForm.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "reports/DCFCalForm.h"
#include "reports/SummarySetupForm.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

class HelpTopicsTest : public ProgramOnSample {
 public:
  // A window the test makes as the program makes it for one use.
  template <class W>
  W* own(std::unique_ptr<W> w) {
    W* raw = w.get();
    owned.push_back(std::move(w));
    return raw;
  }

 protected:
  void SetUp() override {
    ProgramOnSample::SetUp();
    helpPages().opener = nullptr;  // the program's own help window
  }
  void TearDown() override {
    owned.clear();
    ProgramOnSample::TearDown();
  }

  // The topic the help window shows: the anchor it was opened at; empty when none shows.
  static QString shownTopic() {
    const THelpWindow* help = helpWindow();
    return help && help->isVisible() ? help->Browser->source().fragment() : QString();
  }
  static void closeHelp() {
    if (THelpWindow* help = helpWindow()) help->close();
  }

  std::vector<std::unique_ptr<QWidget>> owned;
};

struct HelpCase {
  const char* window;
  const char* topic;  // the anchor shown
  std::function<QWidget*(HelpTopicsTest&)> open;
};

TEST_F(HelpTopicsTest, F1ShowsTheTopicOfEveryWindow) {
  AppInstances& in = instances();
  TQuarnelDataForm& mine = *in.QuarnelDataForm;
  TProjectDataForm& projects = *in.ProjectDataForm;
  const std::vector<HelpCase> cases = {
      {"main window", "contents", [&](auto&) { return in.MainForm; }},
      {"catalogue", "context-66", [&](auto&) { return in.quarnelDataBasesForm(); }},
      {"project window", "context-23", [&](auto&) { return in.projectForm(); }},
      {"mine-model window", "context-720", [&](auto&) { return in.mineModelForm(); }},
      {"mine-data window", "context-11", [&](auto&) { return in.mineDataForm(); }},
      {"reports window", "context-20",
       [&](auto&) {
         TRaveReportForm* w = in.raveReportForm();
         w->SelectPage(0);
         return w;
       }},
      {"Setup window", "context-45",
       [&](auto&) {
         TSetupForm* w = in.setupForm();
         w->show();
         w->OvcNotebook1->setCurrentIndex(TSetupForm::ReportSetupPage);
         return w;
       }},
      {"DCF Calculator", "context-22", [&](auto&) { return in.dcfCalForm(); }},
      {"summary setup", "context-420", [&](auto&) { return in.summarySetupForm(); }},
      {"project preferences", "context-420", [&](auto&) { return in.projectPrefForm(); }},
      {"cost indexing", "context-700", [&](auto&) { return in.costIndexingSystemForm(); }},
      {"area import", "context-28",
       [&](auto&) {
         TGisInOutForm* w = in.gisInOutForm();
         w->Open(TGisInOutForm::CsvImport, QStringLiteral("P"), QStringLiteral("S"));
         return w;
       }},
      {"mine-model exchange", "context-7", [&](auto&) { return in.importExportForm(); }},
      {"drag source", "context-10", [&](auto&) { return in.eemmSelectForm(); }},
      {"area review", "context-26", [&](auto&) { return in.areaReviewForm(); }},
      {"mine-model change", "context-54", [&](auto&) { return in.changeMMForm(); }},
      {"quality import", "context-70",
       [&](HelpTopicsTest& t) { return t.own(std::make_unique<TImportQualityForm>(projects)); }},
      {"lookup clean-up", "context-18",
       [&](HelpTopicsTest& t) { return t.own(std::make_unique<TMDGarbageForm>()); }},
      {"model copy", "context-8",
       [&](HelpTopicsTest& t) {
         return t.own(std::make_unique<TCopyForm>(*in.CopyDataForm, mine));
       }},
      {"order dialog", "context-9",
       [&](HelpTopicsTest& t) { return t.own(std::make_unique<TArrangeESPForm>(mine, projects)); }},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.window);
    QWidget* w = c.open(*this);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(showActive(*w));
    QTest::keyClick(w->windowHandle(), Qt::Key_F1);
    EXPECT_EQ(shownTopic().toStdString(), c.topic);
    closeHelp();
    if (w != in.MainForm) w->close();
  }
}

// F1 in a modal window, run by its own event loop: the help window takes the keys at once
// (it scrolls and Escape closes it) while the modal window stays open.
TEST_F(HelpTopicsTest, HelpFromAModalWindowIsUsableWhileItIsOpen) {
  AppInstances& in = instances();
  for (QDialog* modal :
       std::initializer_list<QDialog*>{in.quarnelDataBasesForm(), in.costIndexingSystemForm()}) {
    SCOPED_TRACE(modal->objectName().toStdString());
    bool driven = false;
    QTimer::singleShot(0, modal, [&] {
      driven = true;
      EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
      QTest::keyClick(modal->windowHandle(), Qt::Key_F1);
      THelpWindow* help = helpWindow();
      EXPECT_FALSE(shownTopic().isEmpty());
      if (help && QTest::qWaitForWindowActive(help)) {
        help->Browser->setFocus();
        QScrollBar* bar = help->Browser->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        QTest::keyClick(help->windowHandle(), Qt::Key_End);
        // The page lays out its last lines lazily, so the maximum may still grow after the
        // key: that the page scrolled at all shows the key reached it.
        EXPECT_GT(bar->value(), 0) << bar->value() << " of " << bar->maximum();
        QTest::keyClick(help->windowHandle(), Qt::Key_Home);
        EXPECT_EQ(bar->value(), 0);
        QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
        EXPECT_FALSE(help->isVisible());
      } else {
        ADD_FAILURE() << "the help window cannot be used";
      }
      EXPECT_TRUE(modal->isVisible());
      modal->reject();
    });
    modal->exec();
    EXPECT_TRUE(driven);
    closeHelp();
  }
}

}  // namespace
