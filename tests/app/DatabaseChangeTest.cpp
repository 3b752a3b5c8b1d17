// A change of database in the whole program: no window goes on showing the database closed.
// The windows that work on it close with it; the mine-model window forgets its figures and the
// model it named, and shows the database opened next.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ProgramOnSample.h"
#include "app/GisInOutForm.h"
#include "app/ImportExportForm.h"
#include "app/MineModelForm.h"
#include "app/RaveReportForm.h"
#include "data/Schema.h"
#include "reports/DCFCalForm.h"
#include "reports/SummarySetupForm.h"
#include "widgets/StatusPanels.h"

using namespace quarnel;
using namespace quarnel::test;

namespace {

using DatabaseChangeTest = ProgramOnSample;

QStringList costTexts(const TMineModelForm& form) {
  QStringList out;
  for (const QLineEdit* e : form.ModelPage->CostFields) out << e->text();
  return out;
}

TEST_F(DatabaseChangeTest, TheMineModelWindowShowsNothingOfADatabaseClosed) {
  TMineModelForm& form = *instances().mineModelForm();
  ASSERT_TRUE(showActive(form));
  const QStringList cleared = costTexts(form);
  prompt.expect(PromptKind::Information, QStringLiteral("Finished Calculations"));
  form.ModelPage->CalCostBtn->click();
  ASSERT_NE(costTexts(form), cleared) << "the model was not calculated";
  const QString model = form.StatusBar1->text(TMineModelForm::ModelPanel);
  EXPECT_EQ(form.StatusBar1->text(TMineModelForm::ModelKeyPanel), "MM ID: 1");

  // Open while the database closes for a back-up and opens again: the figures go.
  instances().MainForm->CloseDatabaseTables();
  EXPECT_EQ(costTexts(form), cleared);
  EXPECT_EQ(form.StatusBar1->text(TMineModelForm::ModelKeyPanel), "");
  openDatabase(sample);
  EXPECT_EQ(form.StatusBar1->text(TMineModelForm::ModelPanel), model);

  // Calculated, hidden as the catalogue hides it, a new database opened, shown again.
  prompt.expect(PromptKind::Information, QStringLiteral("Finished Calculations"));
  form.ModelPage->CalCostBtn->click();
  ASSERT_NE(costTexts(form), cleared);
  instances().MainForm->HideWorkingWindows();
  const QString fresh = dir.filePath(QStringLiteral("Fresh"));
  Schema::builtIn().createDatabase(QStringLiteral("project"), fresh);
  openDatabase(fresh);
  ASSERT_TRUE(showActive(form));
  EXPECT_EQ(costTexts(form), cleared);
  EXPECT_EQ(form.StatusBar1->text(TMineModelForm::ModelPanel), " \\ ");
  EXPECT_EQ(form.StatusBar1->text(TMineModelForm::ModelKeyPanel), "MM ID: ");
  EXPECT_EQ(form.MiningMethodLabel->text(), "");
}

// A back-up or restore closes the database: the windows working on it close too, and stay
// closed when it opens again.
TEST_F(DatabaseChangeTest, WindowsWorkingOnTheDatabaseCloseWithIt) {
  AppInstances& in = instances();
  TGisInOutForm* import = in.gisInOutForm();
  import->Open(TGisInOutForm::CsvImport, QStringLiteral("P"), QStringLiteral("S"));
  const std::vector<QWidget*> windows = {import, in.raveReportForm(), in.summarySetupForm(),
                                         in.dcfCalForm(), in.importExportForm()};
  for (QWidget* w : windows) w->show();
  instances().MainForm->CloseDatabaseTables();
  for (QWidget* w : windows) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  openDatabase(sample);
  for (QWidget* w : windows) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

}  // namespace
