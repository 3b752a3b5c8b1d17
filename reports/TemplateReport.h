#pragma once
// A template report component of a window: it loads a template file and prints it over the
// pipelines the window offers, filling named labels from the window's handlers. Running a
// template takes the same four steps on every component: set the file name, load (the file
// replaces layout, page set-up and label bindings), choose the output device, print. Printing
// to the screen opens the report preview, from which the user can print or save a PDF.
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "reportkit/ReportTemplate.h"
#include "reportkit/TemplateEngine.h"

class QWidget;

namespace quarnel {

class TQuarnelDataForm;
class TProjectDataForm;

// The pipelines of the data modules, by the names the templates use.
PipelineResolver DataModulePipelines(TQuarnelDataForm& mineData, TProjectDataForm& projectData);

class TemplateReport {
 public:
  enum class Device { Screen, Printer, Stored };

  QString Template_FileName;
  Device DeviceType = Device::Stored;  // Stored: the device the template names
  PipelineResolver Pipelines;
  QWidget* PreviewParent = nullptr;

  // A handler that gives a label its text each time it prints; names compare without regard
  // to case.
  void SetLabelHandler(const QString& label, std::function<QString()> handler);
  void ClearLabelHandlers() { labels_.clear(); }

  // Loads the template named by Template_FileName; a missing or broken file raises
  // TemplateError naming it.
  void LoadFromFile();
  bool Loaded() const { return loaded_.has_value(); }
  const ReportTemplate& Template() const { return *loaded_; }

  // Lays the loaded template out over the pipelines (TemplateError, DatasetError).
  ReportDocument Render() const;
  // Renders and sends the pages to the device: the preview or the print dialog.
  void Print() const;

 private:
  std::optional<ReportTemplate> loaded_;
  QHash<QString, std::function<QString()>> labels_;  // keys in lower case
};

}  // namespace quarnel
