#pragma once
// Report templates (*.rtm): banded layouts in a declarative text format of our own, described
// in docs/REPORT-TEMPLATES.md. A template names the data pipelines it reads and can read
// nothing else: it holds no script and no SQL. This is the reader and what it reads into; the
// template engine (TemplateEngine.h) lays a template out over the pipelines.
//
// A template file is outside input: anything wrong in it is a TemplateError naming the file
// and the line.
#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/NumberFormat.h"
#include "reportkit/ReportDocument.h"

namespace quarnel {

class TemplateError : public std::runtime_error {
 public:
  // line 0: the file as a whole.
  TemplateError(const QString& file, int line, const QString& message);
  const QString& file() const { return file_; }
  int line() const { return line_; }
  // The message without the file and line.
  const QString& reason() const { return reason_; }
  QString text() const { return QString::fromUtf8(what()); }

 private:
  QString file_;
  int line_;
  QString reason_;
};

struct TemplateElement {
  enum class Kind { Text, Label, Field, Sum, Count, Line, Box };
  Kind kind = Kind::Text;
  int line = 0;  // where it is in the file

  QString text;      // Text: the text with its {page} fields; Label: the text printed by default
  QString name;      // Label: the name the running window fills it by
  QString pipeline;  // Field, Sum, Count: empty = the band's own pipeline
  QString field;     // Field, Sum

  // Text-like elements: the top-left corner and the room; Box: the frame; Line: from (x, y)
  // to (x2, y2). A width of 0 means the text takes the room it needs, left-aligned at x.
  double x = 0, y = 0, width = 0, height = 0, x2 = 0, y2 = 0;
  Align align = Align::Left;
  std::optional<QString> fontFamily;
  std::optional<double> fontSize;
  std::optional<bool> bold, italic, underline;
  bool wrap = false;  // the text breaks into lines within its width; the band grows to hold them
  // Text-like elements: printed only where this field of the row being printed (a pipeline's
  // current row, as for a field) holds a value that is not empty, zero or false. Empty field:
  // always printed.
  QString whenPipeline, whenField;

  // Field, Sum, Count: "%W.Pf", "%W.Pn" or "%W.Pm" for numbers; for a date field a date pattern
  // ("M/d/yyyy"). Empty: the field's display text.
  QString format;
  std::optional<ReportNumberFormat> numberFormat;

  double pen = 0;     // Line, Box: pen width in inches, 0 a hairline
  double radius = 0;  // Box: corner radius
  int shade = 0;      // Box: percent of grey filling it
  bool frame = true;  // Box: drawn with its frame
};

struct TemplateBand {
  enum class Kind {
    Title,
    PageHeader,
    PageFooter,
    GroupHeader,
    GroupFooter,
    Detail,
    SubHeader,
    SubDetail,
    SubFooter,
    Summary
  };
  Kind kind = Kind::Detail;
  int line = 0;
  double height = 0;
  // Begins on a new page (unless nothing but the title and page header is on the page yet).
  bool newPage = false;
  // Detail, SubDetail: the pipeline whose rows the band prints.
  QString pipeline;
  // GroupHeader, GroupFooter: the field of the detail pipeline whose change breaks the group.
  QString groupField;
  // SubDetail: pairs of (sub-detail field, detail field) that a sub-detail row must match.
  std::vector<std::pair<QString, QString>> links;
  std::vector<TemplateElement> elements;
};

// The keyword that names a kind of band in a template ("groupheader", "detail", ...).
QString bandKindName(TemplateBand::Kind kind);

struct ReportTemplate {
  QString fileName;  // as given to load(), for messages
  QString title;
  QPageSize pageSize{QPageSize::Letter};
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  double marginLeft = 0.5, marginTop = 0.5, marginRight = 0.5, marginBottom = 0.5;
  FontSpec font;
  enum class Device { Screen, Printer };
  Device device = Device::Screen;
  QStringList pipelines;  // the data it reads, as declared
  int pipelinesLine = 0;
  std::vector<TemplateBand> bands;

  // Bands by kind; the group bands in the order of their groups, outermost first.
  const TemplateBand* band(TemplateBand::Kind kind) const;
  std::vector<const TemplateBand*> groupHeaders() const;
  std::vector<const TemplateBand*> groupFooters() const;

  // Reads a template file; a file that cannot be read or is not a template raises
  // TemplateError.
  static ReportTemplate load(const QString& path);
  // Reads a template from text; fileName names it in messages.
  static ReportTemplate parse(const QByteArray& text, const QString& fileName);
};

}  // namespace quarnel
