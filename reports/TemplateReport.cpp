/*
 * Joins the two data modules' pipelines into one resolver, runs the loaded template over them
 * while label requests go to handlers stored under lower-case names, and sends the pages to the
 * preview or the print dialog.
 */
#include "reports/TemplateReport.h"

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "reports/ReportPreview.h"

namespace quarnel {

PipelineResolver DataModulePipelines(TQuarnelDataForm& mineData, TProjectDataForm& projectData) {
  // The resolver holds references, so both modules must outlive it; the mine data module is asked
  // first and wins for a name both know.
  return [&mineData, &projectData](const QString& name) -> Dataset* {
    if (Dataset* ds = mineData.pipeline(name)) return ds;
    return projectData.pipeline(name);
  };
}

void TemplateReport::SetLabelHandler(const QString& label, std::function<QString()> handler) {
  labels_.insert(label.toLower(), std::move(handler));
}

void TemplateReport::LoadFromFile() {
  loaded_.reset();
  loaded_ = ReportTemplate::load(Template_FileName);
}

ReportDocument TemplateReport::Render() const {
  if (!loaded_) throw TemplateError(Template_FileName, 0, QStringLiteral("no template is loaded"));
  return runTemplate(*loaded_, Pipelines, [this](const QString& name) -> std::optional<QString> {
    const auto it = labels_.constFind(name.toLower());
    // A label with no handler, or with an empty one, gets nullopt instead of text.
    if (it == labels_.constEnd() || !*it) return std::nullopt;
    return (*it)();
  });
}

void TemplateReport::Print() const {
  const ReportDocument doc = Render();
  // Render has already thrown if nothing is loaded, so loaded_ is set here; Stored defers to the
  // template's own device, and any non-printer choice opens the preview.
  const bool printer =
      DeviceType == Device::Printer ||
      (DeviceType == Device::Stored && loaded_->device == ReportTemplate::Device::Printer);
  if (!printer) {
    showReportPreview(doc, PreviewParent);
    return;
  }
  printReportWithDialog(doc, PreviewParent);
}

}  // namespace quarnel
