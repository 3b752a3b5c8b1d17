// The summary chart: its curves read from the current summary's ranges, the title prompt,
// the flat and the depth view, and the saved image.
#include "reports/ChartingForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/SummaryEngine.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "support/TempDatabase.h"

namespace quarnel {
namespace {

using Tons = std::map<QString, double>;

class ChartingFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first = insertRow(t.db.connection(), "Summary", {{"SummaryName", "Base"}});
    pd.SummaryT.open();
    pd.SummaryRangesT.open();
  }
  void TearDown() override {
    EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  }

  void addRange(double from, double to, const Tons& tons, qint64 summary = 0) {
    QVariantMap row{
        {"SummaryID", summary ? summary : first}, {"FirstValue", from}, {"SecondValue", to}};
    double total = 0;
    for (const auto& [column, value] : tons) {
      row[column] = value;
      total += value;
    }
    row["Total"] = total;
    insertRow(t.db.connection(), "SummaryRanges", row);
  }

  void reread() {
    pd.SummaryT.refresh();
    pd.SummaryRangesT.refresh();
  }

  static QList<QPointF> points(const QLineSeries* s) { return s->points(); }

  test::TempProjectDatabase t;
  TQuarnelDataForm mine{t.db};
  TProjectDataForm pd{t.db, mine};
  ScriptedPrompt prompt;
  qint64 first = 0;
};

TEST_F(ChartingFormTest, EightCurvesOfTonsAgainstEndPriceOrderedByTons) {
  // Stored out of price order, and with tons that fall as the price rises.
  addRange(20, 30, {{"Auger", 500}, {"CS", 10}, {"TSD", 7}, {"HW", 3}});
  addRange(0, 10, {{"Auger", 900}, {"LW", 40}, {"CM", 5}});
  addRange(10, 20, {{"Auger", 100}, {"LW", 40}, {"DL", 2.5}, {"MT", 1}, {"TS", 8}});
  // Rows of another summary stay out.
  const qint64 other = insertRow(t.db.connection(), "Summary", {{"SummaryName", "Other"}});
  addRange(0, 99, {{"Auger", 12345}}, other);
  reread();
  pd.SummaryT.first();
  const int cursor = pd.SummaryRangesT.recNo();

  TChartingForm form(pd);
  EXPECT_EQ(form.windowTitle(), "Summary Charting");
  EXPECT_EQ(pd.SummaryRangesT.recNo(), cursor);  // read without moving the editor's cursor

  const QList<QLineSeries*> series = form.Series();
  ASSERT_EQ(series.size(), 8);
  const QStringList titles{"Auger",          "Contour Strip",    "Dragline", "Mountain Top",
                           "Truck & Shovel", "Continuous Miner", "Longwall", "Total"};
  const QList<QColor> colors{QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(255, 255, 0),
                             QColor(0, 0, 255),   QColor(0, 255, 255), QColor(128, 0, 255),
                             QColor(255, 0, 255), QColor(0, 0, 0)};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(titles[i].toStdString());
    EXPECT_EQ(series[i]->name(), titles[i]);
    EXPECT_EQ(series[i]->pen().color(), colors[i]);
    EXPECT_EQ(series[i]->pen().width(), 3);
    EXPECT_FALSE(series[i]->pointsVisible());
    EXPECT_FALSE(series[i]->pointLabelsVisible());
    const QList<QPointF> p = points(series[i]);
    ASSERT_EQ(p.size(), 3);  // one point per range of the current summary
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end(),
                               [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
  }
  // x the tons, y the end price; sorting by x reorders the price curve.
  EXPECT_EQ(points(series[0]), (QList<QPointF>{{100, 20}, {500, 30}, {900, 10}}));
  // Ties keep the table's order.
  EXPECT_EQ(points(series[6]), (QList<QPointF>{{0, 30}, {40, 10}, {40, 20}}));
  EXPECT_EQ(points(series[2]), (QList<QPointF>{{0, 30}, {0, 10}, {2.5, 20}}));
  // No curve for TSD and HW; the total includes them.
  EXPECT_EQ(points(series[7]), (QList<QPointF>{{151.5, 20}, {520, 30}, {945, 10}}));

  EXPECT_EQ(form.Chart()->title(), "Economically Recoverable Tons");
  EXPECT_EQ(form.Chart()->titleBrush().color(), QColor(Qt::blue));
  EXPECT_TRUE(form.Chart()->titleFont().bold());
  EXPECT_TRUE(form.Chart()->legend()->isVisible());
  EXPECT_EQ(form.Chart()->legend()->markers().size(), 8);
  auto* x = qobject_cast<QCategoryAxis*>(form.Chart()->axes(Qt::Horizontal).value(0));
  auto* y = qobject_cast<QCategoryAxis*>(form.Chart()->axes(Qt::Vertical).value(0));
  ASSERT_TRUE(x && y);
  EXPECT_EQ(x->titleText(), "Tons");
  EXPECT_EQ(y->titleText(), "FOB Price ($/Ton)");
  // Price labels in "$#,##0.###", tons with thousands separators.
  EXPECT_TRUE(y->categoriesLabels().contains("$10"))
      << y->categoriesLabels().join(' ').toStdString();
  EXPECT_TRUE(y->categoriesLabels().contains("$30"));
  EXPECT_TRUE(x->categoriesLabels().contains("1,000"))
      << x->categoriesLabels().join(' ').toStdString();
  // Every text in the built-in face of Arial's widths, whatever the machine has.
  const auto resolved = [](const QFont& f) { return QFontInfo(f).family(); };
  EXPECT_EQ(resolved(form.Chart()->titleFont()), "Liberation Sans");
  EXPECT_EQ(resolved(form.Chart()->legend()->font()), "Liberation Sans");
  for (const QCategoryAxis* axis : {x, y}) {
    EXPECT_EQ(resolved(axis->titleFont()), "Liberation Sans");
    EXPECT_EQ(resolved(axis->labelsFont()), "Liberation Sans");
  }
}

TEST_F(ChartingFormTest, EmptyZeroAndClosingRangesGiveTheirPoints) {
  {
    // No ranges: empty curves, the rest of the chart complete.
    TChartingForm form(pd);
    ASSERT_EQ(form.Series().size(), 8);
    for (const QLineSeries* s : form.Series()) EXPECT_TRUE(s->points().isEmpty());
    EXPECT_FALSE(form.RenderChart().isNull());
  }
  {
    // Ranges made by Create Ranges and never filled: every point at 0 tons, one for the empty
    // closing range at its end price.
    ASSERT_TRUE(CreateRanges(pd, 0, 10, 5));
    TChartingForm form(pd);
    for (const QLineSeries* s : form.Series())
      EXPECT_EQ(s->points(), (QList<QPointF>{{0, 5}, {0, 10}, {0, 10}})) << s->name().toStdString();
  }
}

TEST_F(ChartingFormTest, ADatasetClosedBeforeIsReadAndClosedAgain) {
  addRange(0, 10, {{"CM", 4}});
  pd.SummaryRangesT.close();
  TChartingForm form(pd.SummaryRangesT);  // as made at start-up: opens nothing
  EXPECT_FALSE(pd.SummaryRangesT.active());
  EXPECT_TRUE(form.Series()[5]->points().isEmpty());
  form.LoadSeries();  // as when shown
  EXPECT_FALSE(pd.SummaryRangesT.active());
  EXPECT_EQ(form.Series()[5]->points(), (QList<QPointF>{{4, 10}}));
}

// Escape closes the chart, whichever of its controls has the focus.
TEST_F(ChartingFormTest, EscapeClosesTheWindow) {
  addRange(0, 10, {{"CM", 4}});
  reread();
  TChartingForm form(pd);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus ? focus : &form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(ChartingFormTest, TitlePromptReplacesTheTitleOnlyWithAnAnswer) {
  TChartingForm form(pd);
  struct Case {
    QString answer;
    bool ok;
    QString title;
  };
  const Case cases[] = {
      {"Pittsburgh seam", true, "Pittsburgh seam"},
      {"", true, "Pittsburgh seam"},          // empty answer keeps it
      {"Ignored", false, "Pittsburgh seam"},  // Cancel keeps it
      {"Second", true, "Second"},
  };
  for (const Case& c : cases) {
    prompt.expectInput("Enter Title: ", c.answer, c.ok);
    form.Button2Click();
    EXPECT_EQ(form.Chart()->title(), c.title);
  }
}

TEST_F(ChartingFormTest, GraphTypeAndDepthFollowTheControls) {
  TChartingForm form(pd);
  EXPECT_TRUE(form.Is3D());
  EXPECT_TRUE(form.Graph3DBtn->isChecked());
  EXPECT_EQ(form.ScrollBar1->minimum(), 1);
  EXPECT_EQ(form.ScrollBar1->maximum(), 100);

  form.Graph2DBtn->click();
  EXPECT_FALSE(form.Is3D());
  form.ScrollBar1->setValue(60);
  EXPECT_EQ(form.DepthPercent(), 60);

  // Activation shows the chart's own settings in the controls.
  form.ScrollBar1->blockSignals(true);
  form.ScrollBar1->setValue(5);
  form.ScrollBar1->blockSignals(false);
  form.Graph3DBtn->setChecked(true);
  form.FormActivate();
  EXPECT_EQ(form.ScrollBar1->value(), 60);
  EXPECT_TRUE(form.Graph2DBtn->isChecked());
}

// Counts pixels close to a colour.
int pixelsNear(const QImage& image, const QColor& color, int tolerance = 40) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
              std::abs(c.blue() - color.blue()) <=
          tolerance)
        ++n;
    }
  return n;
}

// An empty chart says on itself what it needs: a summary format, price ranges in it, or tons
// in those ranges; a chart with tons says nothing. The saved picture carries the line too.
TEST_F(ChartingFormTest, AnEmptyChartSaysWhatItNeeds) {
  const auto noteOf = [&] {
    reread();
    TChartingForm form(pd);
    return form.Note();
  };
  EXPECT_TRUE(noteOf().startsWith("The summary format \"Base\" has no price ranges."))
      << noteOf().toStdString();
  addRange(0, 10, {});
  addRange(10, 20, {});
  EXPECT_TRUE(noteOf().startsWith("No tons in the price ranges of \"Base\" yet."))
      << noteOf().toStdString();
  addRange(20, 30, {{"HW", 5}});  // a method without a curve of its own still fills the total
  EXPECT_EQ(noteOf(), QString());
  t.db.connection().exec("DELETE FROM SummaryRanges");
  t.db.connection().exec("DELETE FROM Summary");
  EXPECT_TRUE(
      noteOf().startsWith("No summary format yet. Create one under Summary Report Tools > "
                          "Setup Summary Ranges"))
      << noteOf().toStdString();

  reread();
  TChartingForm form(pd);
  const QImage empty = form.RenderChart();
  ASSERT_FALSE(empty.isNull());
  EXPECT_GT(pixelsNear(empty, TChartingForm::kNoteColor, 60), 100);
}

TEST_F(ChartingFormTest, RendersBothViewsOffscreenAndSavesAPng) {
  // Cumulative price curves of differing shapes, as a seam summary at or above price leaves
  // them: tons available below each range's end price.
  for (int k = 1; k <= 8; ++k)
    addRange(5.0 * (k + 3), 5.0 * (k + 4),
             {{"Auger", 900.0 * k},
              {"CS", 400.0 * k * k},
              {"DL", 6000.0 * std::sqrt(k)},
              {"MT", 150.0 * k * k * k / 4},
              {"TS", 2500.0 * k},
              {"CM", k > 3 ? 4000.0 * (k - 3) : 0.0},
              {"LW", 15000.0 * std::log(1.0 + k)},
              {"TSD", 700.0 * k}});
  reread();
  TChartingForm form(pd);
  QTemporaryDir dir;
  // QUARNEL_CHART_OUT names a folder to keep the two images in, for a look at them.
  const QString out = qEnvironmentVariable("QUARNEL_CHART_OUT", dir.path());

  for (bool threeD : {true, false}) {
    SCOPED_TRACE(threeD ? "3D" : "2D");
    (threeD ? form.Graph3DBtn : form.Graph2DBtn)->click();
    const QImage image = form.RenderChart();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 400);
    // Every method's colour is drawn, in both views (the depth view draws its own ribbons).
    for (const QLineSeries* s : form.Series())
      EXPECT_GT(pixelsNear(image, s->pen().color()), 30) << s->name().toStdString();

    const QString file = out + (threeD ? "/chart3d.png" : "/chart2d.png");
    form.askSaveFileName = [&] { return file; };
    form.SavetoMetaFile1Click();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
    const QImage saved(file, "PNG");
    EXPECT_EQ(saved.size(), image.size());

    // "Save to Meta File" as vectors: the series are paths, the titles text.
    const QString svg = out + (threeD ? "/chart3d.svg" : "/chart2d.svg");
    form.askSaveFileName = [&] { return svg; };
    form.SavetoMetaFile1Click();
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.contains("<svg")) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains("<path") || xml.contains("<polyline"));
    EXPECT_TRUE(xml.contains("Economically Recoverable Tons"));
    EXPECT_FALSE(QFileInfo::exists(svg + ".part"));
  }
}

TEST_F(ChartingFormTest, SaveWritesNothingWithoutAFileAndReportsAFailedWrite) {
  TChartingForm form(pd);
  QTemporaryDir dir;
  form.askSaveFileName = [] { return QString(); };  // the dialog cancelled
  form.SavetoMetaFile1Click();
  EXPECT_TRUE(QDir(dir.path()).isEmpty());

  for (const char* name : {"/missing/folder/chart.png", "/missing/folder/chart.svg"}) {
    const QString unwritable = dir.path() + name;
    form.askSaveFileName = [&] { return unwritable; };
    prompt.expect(PromptKind::Error, "Could not save the chart to " + unwritable);
    form.SavetoMetaFile1Click();
    EXPECT_FALSE(QFileInfo::exists(unwritable));
  }
}

}  // namespace
}  // namespace quarnel
