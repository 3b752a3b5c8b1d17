/*
 * The Small Area Reports window runs one of two stored reports, each built from an SQL file and a
 * report template. Two hidden line edits hold the project and seam texts; they are kept under
 * kStateKey, restored when the window is made, and read by the report's header labels at print
 * time. SetDataModules must supply both data modules first, or the buttons do nothing.
 */
#include "app/SmallAreaForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "app/Registry.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "platform/Prompt.h"

namespace quarnel {

TSmallAreaForm::TSmallAreaForm(QWidget* parent) : TForm2(parent) {
  setObjectName(QStringLiteral("SmallAreaForm"));
  setWindowTitle(QStringLiteral("Small Area Reports"));
  TitleLabel->setText(QStringLiteral("Small Area Reports"));
  auto* layout = new QVBoxLayout(ClientArea());
  Edit1 = new QLineEdit(ClientArea());
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setVisible(false);
  Edit2 = new QLineEdit(ClientArea());
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setVisible(false);
  MMSMRbtn = new QPushButton(QStringLiteral("By Mine Model Small Area Report"), ClientArea());
  MMSMRbtn->setObjectName(QStringLiteral("MMSMRbtn"));
  Button1 = new QPushButton(QStringLiteral("By Geo Location Small Area Report"), ClientArea());
  Button1->setObjectName(QStringLiteral("Button1"));
  layout->addStretch();
  layout->addWidget(MMSMRbtn);
  layout->addWidget(Button1);
  layout->addStretch();
  connect(MMSMRbtn, &QPushButton::clicked, this, &TSmallAreaForm::MMSMRbtnClick);
  connect(Button1, &QPushButton::clicked, this, &TSmallAreaForm::Button1Click);
  resize(420, 260);

  // The texts stored last time are restored into the hidden edits.
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kStateKey));
  Edit1->setText(key.value(QStringLiteral("Edit1.Text")).toString());
  Edit2->setText(key.value(QStringLiteral("Edit2.Text")).toString());

  rbSmallAreas.PreviewParent = this;
  // The header labels take the texts current when the report prints.
  rbSmallAreas.SetLabelHandler(QStringLiteral("ppProjectName"), [this] { return Edit1->text(); });
  rbSmallAreas.SetLabelHandler(QStringLiteral("ppSeamName"), [this] { return Edit2->text(); });
}

// runReport needs both modules; while either is null, a click returns without running anything.
void TSmallAreaForm::SetDataModules(TQuarnelDataForm* mineData, TProjectDataForm* projectData) {
  mineData_ = mineData;
  projectData_ = projectData;
}

// Both texts are written back to the key on every change, so the stored pair always matches the
// edits.
void TSmallAreaForm::SetProjectText(const QString& text) {
  Edit1->setText(text);
  saveTexts();
}

void TSmallAreaForm::SetSeamText(const QString& text) {
  Edit2->setText(text);
  saveTexts();
}

QString TSmallAreaForm::ProjectText() const { return Edit1->text(); }
QString TSmallAreaForm::SeamText() const { return Edit2->text(); }

void TSmallAreaForm::saveTexts() {
  RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(kStateKey));
  key.setValue(QStringLiteral("Edit1.Text"), Edit1->text());
  key.setValue(QStringLiteral("Edit2.Text"), Edit2->text());
}

// The mine-model report pairs its own SQL file with its own template; Button1Click does the same
// for the geo-location report.
void TSmallAreaForm::MMSMRbtnClick() { runReport("SmallAreaMM.SQL", "MMSmallArea.rtm"); }

void TSmallAreaForm::Button1Click() { runReport("SmallAreaGL.SQL", "GLSmallArea.rtm"); }

void TSmallAreaForm::runReport(const char* sqlFile, const char* templateFile) {
  if (!mineData_ || !projectData_) return;
  try {
    // Folder and file name are joined with no separator added, so SqlFolder must already end with
    // one.
    projectData_->SmallArea1Q.loadSqlFromFile(appFolders().SqlFolder +
                                              QString::fromLatin1(sqlFile));
    rbSmallAreas.Pipelines = DataModulePipelines(*mineData_, *projectData_);
    rbSmallAreas.Template_FileName =
        appFolders().ReportTemplatesFolder + QString::fromLatin1(templateFile);
    rbSmallAreas.LoadFromFile();
    // The stored device type is set after loading the template and before printing.
    rbSmallAreas.DeviceType = TemplateReport::Device::Stored;
    rbSmallAreas.Print();
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
  }
}

}  // namespace quarnel
