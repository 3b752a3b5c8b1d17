#pragma once
// The project/seam report: the resource summary of the current seam or project that a
// TSeamCalcu computed, laid out page by page with the page writer: a title page with the
// memo, the resource table, the losses and quality per mining method, the clean tons by cost
// class, and the area-group lines at or below the seam's sales price and in total.
//
// WriteProjectSeamReport is the report itself (headless; tests read its display list);
// TReportPrjForm is the hidden window the reports window prints it through, to the output the
// user chooses.
#include <QDate>
#include <QMainWindow>
#include <QString>

#include "reportkit/ReportDocument.h"
#include "reports/ReportOutput.h"

namespace quarnel {

class TSeamCalcu;

struct ProjectSeamReportInputs {
  bool seamReport = false;
  QString title, subtitle;  // "3.  Enter Report Title:", "4. Enter Report Sub-Title:"
  bool yearlyCost = false;  // the reports window's cost type is "Yearly Cost"
  // Setup window: margins in inches, the report font and its title size in points.
  double marginLeft = 0.5, marginRight = 0.5, marginTop = 0.5, marginBottom = 0.5;
  QString fontName = QStringLiteral("Arial");
  double titleFontSize = 26;
  QString projectName, projectDate, projectMemo;
  QString seamName, seamMemo;
  QDate printed = QDate::currentDate();
};

// The footer's text after the program name: "Cash Cost", or "Yealy Cost" as the reports
// have always printed it.
inline constexpr char kFooterProgram[] = "Quarnel 2003 -- 2.14.66nx -- ";

// "Compliance Coal" when the seam's sulfur (percent) at its heating value (Btu per pound)
// gives at most 1.2 pounds of sulfur dioxide per million Btu, "Non-Compliance Coal" above;
// empty for a heating value of 0.
QString ComplianceText(double sulfurPercent, double btuPerPound);

ReportDocument WriteProjectSeamReport(const ProjectSeamReportInputs& in, const TSeamCalcu& calc);

class TReportPrjForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TReportPrjForm(QWidget* parent = nullptr);

  // Seam report (true) or project report; set by the reports window.
  bool SeamReport = false;

  // Asks for the output ("Output Options": the preview, the printer, or a PDF, RTF or text
  // file), writes the report and sends it there. False when the user cancelled the choice or
  // nothing was written.
  bool Print(const ProjectSeamReportInputs& in, const TSeamCalcu& calc);

 private:
  ReportOutput output_;  // the last choice, offered again
};

}  // namespace quarnel
