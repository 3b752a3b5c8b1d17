// A new user's first reports in the whole program: a sample database opened, a seam valued in
// the DCF Calculator, the seam report printed to PDF from the reports window, the summary chart
// saved as SVG from it. With QUARNEL_SHOT_DIR set the PDF and the SVG are left there to look at.
#include <QAbstractAxis>
#include <QChart>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

#include "AppFixture.h"
#include "app/MainForm.h"
#include "app/ModalWindow.h"
#include "app/Program.h"
#include "app/RaveReportForm.h"
#include "data/ProjectDataForm.h"
#include "data/SessionDataMod.h"
#include "platform/FieldValues.h"
#include "reports/ChartingForm.h"
#include "reports/DCFCalForm.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "reports/SummarySetupForm.h"
#include "support/Rows.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

void copyFiles(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files)) {
    QFile::remove(to + u'/' + name);
    ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name)) << name.toStdString();
  }
}

QString pdfText(const QString& pdf) {
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!text.waitForFinished(60000)) return {};
  return QString::fromUtf8(text.readAllStandardOutput());
}

class ReportsEndToEndTest : public AppTest {};

TEST_F(ReportsEndToEndTest, ASampleSeamIsValuedReportedToPdfAndChartedToSvg) {
  // The program data as installed: the SQL texts and report templates; the sample's copy.
  const QString source = QStringLiteral(QUARNEL_PROGRAMDATA_SOURCE);
  copyFiles(source + QStringLiteral("SQL"), programData + QStringLiteral("SQL"));
  copyFiles(source + QStringLiteral("RBReports"), programData + QStringLiteral("RBReports"));
  const QString db = dir.filePath(QStringLiteral("DodaruziRI"));
  copyFiles(QStringLiteral(QUARNEL_SAMPLE_DATABASES) + QStringLiteral("DodaruziRI"), db);
  const QString out = qEnvironmentVariable("QUARNEL_SHOT_DIR", dir.path()) + u'/';
  const QString pdf = out + QStringLiteral("seam-report.pdf");
  const QString svg = out + QStringLiteral("summary-chart.svg");
  QFile::remove(pdf);
  QFile::remove(svg);

  Program program;
  ASSERT_TRUE(program.create(env()));
  const AppInstances& in = instances();
  in.MainForm->session()->nxQuarnelData.setFolder(db);
  ASSERT_TRUE(in.MainForm->OpenDatabaseTables());
  in.MainForm->SetDatabaseCommandsEnabled(true);
  in.MainForm->ReportsBtnClick();
  TRaveReportForm& reports = *in.RaveReportForm;
  ASSERT_TRUE(reports.isVisible());
  TProjectDataForm& pd = *in.ProjectDataForm;
  ASSERT_EQ(text(pd.SeamT, "SeamName"), QStringLiteral("Stockton"));

  // "6. Calculate DCF": the calculator values every area of the seam.
  QStringList modal;
  setModalRunner([&](QDialog& d) {
    modal << d.objectName();
    if (auto* calculator = qobject_cast<TDCFCalForm*>(&d)) calculator->CalAllDCFBtnClick();
    if (auto* chart = qobject_cast<TChartingForm*>(&d)) {
      // The "Total" curve carries the tons of the seam by price.
      EXPECT_EQ(chart->Series().size(), 8);
      double most = 0;
      if (!chart->Series().isEmpty())
        for (const QPointF& p : chart->Series().back()->points()) most = std::max(most, p.x());
      EXPECT_GT(most, 1e6);
      chart->askSaveFileName = [&svg] { return svg; };
      chart->SavetoMetaFile1Click();
      // Hundreds of millions of tons still read whole under the axis.
      for (const QAbstractAxis* axis : chart->Chart()->axes())
        EXPECT_FALSE(axis->labelsTruncated()) << axis->titleText().toStdString();
    }
    return 0;
  });
  reports.SelectPage(2);
  reports.CalculateDCFClick();
  const QString valued =
      QStringLiteral("SELECT COUNT(*) FROM Area WHERE SeamID = %1 AND Calculated")
          .arg(integer(pd.SeamT, "SeamID"));
  EXPECT_EQ(rows(db, valued), QStringList{"34"});

  // "10. Click Print/Review Report Button" for the seam; the preview saves it as PDF.
  int previews = 0;
  setReportPreviewHandler([&](const ReportDocument& doc) {
    ++previews;
    TReportPreviewForm preview(doc);
    EXPECT_TRUE(preview.SaveAsPdf(pdf));
  });
  reports.SelectPage(1);
  reports.SeamReportCB->setChecked(true);
  reports.Edit3->setText(QStringLiteral("Dodaruzi Ridge"));
  reports.Edit4->setText(QStringLiteral("Stockton seam resources"));
  int asked = 0;  // "Output Options": the preview
  setReportOutputChooser([&asked](ReportOutput* choice) {
    ++asked;
    choice->kind = ReportOutput::Kind::Preview;
    return true;
  });
  reports.PrintProjectSeamReportClick();
  setReportOutputChooser({});
  setReportPreviewHandler({});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(previews, 1);
  const QString report = pdfText(pdf);
  for (const char* expected : {"Dodaruzi Ridge", "Stockton seam resources", "Stockton",
                               "Dodaruzi Ridge Reserve", "Cash Cost"})
    EXPECT_TRUE(report.contains(QLatin1String(expected))) << expected << "\n"
                                                          << report.left(2000).toStdString();

  // A summary format ("Setup Summary Ranges": a summary and its ranges made from a start, an
  // end and a step), filled by the DCF page's "Recoverable Tons Cost Summary", then "&Chart"
  // from the menu, saved as SVG.
  reports.SetupSummaryRangesClick();
  TSummarySetupForm& setup = *in.SummarySetupForm;
  ASSERT_TRUE(setup.isVisible());
  pd.SummaryT.append();
  pd.SummaryT["SummaryName"].setAsString(QStringLiteral("Price ranges"));
  pd.SummaryT.post();
  setup.StartValueEdit->setText(QStringLiteral("15"));
  setup.EndValueEdit->setText(QStringLiteral("30"));
  setup.IncrementEdit->setText(QStringLiteral("1"));
  setup.Button1Click();
  setup.close();
  EXPECT_GT(pd.SummaryRangesT.recordCount(), 5);
  reports.SelectPage(2);
  prompt.expectInput(QStringLiteral("Caption"), QStringLiteral("Stockton by price"));
  setReportPreviewHandler([&](const ReportDocument& doc) {
    ++previews;
    EXPECT_TRUE(doc.findText(QStringLiteral("Stockton by price")));
  });
  reports.DCFTonsSummaryClick(false);
  setReportPreviewHandler({});
  EXPECT_EQ(previews, 2);
  reports.ChartClick();
  QFile chart(svg);
  ASSERT_TRUE(chart.open(QIODevice::ReadOnly));
  const QByteArray vectors = chart.readAll();
  EXPECT_TRUE(vectors.contains("Economically Recoverable Tons"));
  QSvgRenderer drawn(vectors);
  ASSERT_TRUE(drawn.isValid());
  QImage picture(drawn.defaultSize(), QImage::Format_ARGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  drawn.render(&painter);
  painter.end();
  picture.save(out + QStringLiteral("summary-chart.png"));
  EXPECT_EQ(modal, QStringList({in.DCFCalForm->objectName(), QStringLiteral("ChartingForm")}));

  in.MainForm->FormCloseQuery();
  program.destroy();
}

}  // namespace
