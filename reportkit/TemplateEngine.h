#pragma once
// The banded template engine: lays a report template (ReportTemplate.h) out over the data
// pipelines it names and records the pages as a display list.
//
// Bands print in this order: the title once at the top of the first page, the page header at
// the top of every page (below the title on the first), then for every row of the detail pipeline
// the headers of the groups that begin with it, the detail band and its linked sub-detail rows
// (with their header and footer), the footers of the groups that end with it; at the end the
// summary. The page footer sits at the bottom of every page. A band that does not fit on the page
// begins the next one; bands are never split. Bands that belong together go to the next page
// together when the rest of the page cannot hold them all: the headers of the groups that begin
// with a row go with that row (and its first sub-detail row), a group's last row with the
// group's footer, the last row with the footers and the summary after it.
//
// A field reads the row its pipeline is printing: the detail and sub-detail pipelines the row
// of the band being printed (the first row before the detail rows begin, in a group footer the
// group's last row); any other pipeline its dataset's current row. Sums and counts run over the
// rows printed: in a group footer those of the group, in a sub-detail footer those of the
// detail row, in the page footer those of the page, in the detail and summary bands those so
// far. Numbers print without the padding of their format's width: the element's width and
// alignment place them.
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "reportkit/ReportDocument.h"
#include "reportkit/ReportTemplate.h"

namespace quarnel {

class Dataset;

// A named source of rows.
class ReportPipeline {
 public:
  virtual ~ReportPipeline() = default;
  virtual int fieldIndex(const QString& name) const = 0;  // -1 when there is none
  virtual int rowCount() const = 0;
  virtual int currentRow() const = 0;  // -1 when there is none
  // Values of a row; an invalid QVariant for a null value or a row that does not exist.
  virtual QVariant value(int row, int field) const = 0;
  virtual QString displayText(int row, int field) const = 0;
};

// A dataset as a pipeline: the rows its filter passes, in its order, read without moving its
// cursor (no events fire, the program's current rows stay). An inactive dataset is opened for
// the run and closed again when the pipeline goes.
class DatasetPipeline : public ReportPipeline {
 public:
  explicit DatasetPipeline(Dataset& ds);
  ~DatasetPipeline() override;
  DatasetPipeline(const DatasetPipeline&) = delete;
  DatasetPipeline& operator=(const DatasetPipeline&) = delete;

  int fieldIndex(const QString& name) const override;
  int rowCount() const override;
  int currentRow() const override;
  QVariant value(int row, int field) const override;
  QString displayText(int row, int field) const override;

 private:
  int viewRow(int row) const;
  Dataset& ds_;
  bool opened_ = false;
  int skipped_ = -1;  // the row being inserted, which is not stored yet
};

// The dataset offered under a pipeline name, or nullptr when none is.
using PipelineResolver = std::function<Dataset*(const QString& name)>;
// The text a named label prints, or nothing to print the template's own text. Asked each time
// the label prints.
using LabelTexts = std::function<std::optional<QString>(const QString& name)>;

// Lays the template out over the pipelines it declares. A pipeline that is not offered or a
// field its pipeline lacks raises TemplateError naming the template's line; datasets the run
// opened are closed again also then.
ReportDocument runTemplate(const ReportTemplate& tmpl, const PipelineResolver& pipelines,
                           const LabelTexts& labels = {});

// The same over pipelines of any kind (they stay the caller's).
using PipelineSource = std::function<ReportPipeline*(const QString& name)>;
ReportDocument runTemplateOnPipelines(const ReportTemplate& tmpl, const PipelineSource& pipelines,
                                      const LabelTexts& labels = {});

}  // namespace quarnel
