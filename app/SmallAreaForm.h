#pragma once
// "Small Area Reports": prints the areas that the DCF report log noted in a run over all areas
// of a seam (table AreaSmall) as a template report, by mine model or by geographic location.
// Each report loads its SQL text into SmallArea1Q ("SmallAreaMM.SQL" or "SmallAreaGL.SQL" from
// the SQL folder) and its template ("MMSmallArea.rtm" or "GLSmallArea.rtm" from the report
// templates folder), whose labels ppProjectName and ppSeamName receive the two heading texts.
// The heading texts are kept between runs (section "TSmallAreaForm", "Edit1.Text" and
// "Edit2.Text").
#include "app/BaseForm.h"
#include "reports/TemplateReport.h"

class QLineEdit;
class QPushButton;

namespace quarnel {

class TQuarnelDataForm;
class TProjectDataForm;

class TSmallAreaForm : public TForm2 {
  Q_OBJECT

 public:
  static constexpr char kStateKey[] = "Software\\Velmora\\nxQuarnel\\1\\TSmallAreaForm";

  explicit TSmallAreaForm(QWidget* parent = nullptr);

  // The data modules the reports read (created after this window).
  void SetDataModules(TQuarnelDataForm* mineData, TProjectDataForm* projectData);

  // The project and seam lines of the report header, stored at once.
  void SetProjectText(const QString& text);
  void SetSeamText(const QString& text);
  QString ProjectText() const;
  QString SeamText() const;

  // "By Mine Model Small Area Report" and "By Geo Location Small Area Report". A missing SQL
  // or template file is an error box; nothing is printed.
  void MMSMRbtnClick();
  void Button1Click();

  QLineEdit* Edit1 = nullptr;  // hidden: project line
  QLineEdit* Edit2 = nullptr;  // hidden: seam line
  QPushButton* MMSMRbtn = nullptr;
  QPushButton* Button1 = nullptr;
  TemplateReport rbSmallAreas;

 private:
  void runReport(const char* sqlFile, const char* templateFile);
  void saveTexts();

  TQuarnelDataForm* mineData_ = nullptr;
  TProjectDataForm* projectData_ = nullptr;
};

}  // namespace quarnel
