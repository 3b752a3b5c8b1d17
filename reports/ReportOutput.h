#pragma once
// Where a code-driven report goes, as the user chooses in "Output Options": the preview (from
// which it can still be printed or saved), the printer (through the print dialog), or a file,
// written as PDF, plain text or RTF by the file's extension (".txt", ".rtf", anything else PDF).
#include <QString>
#include <functional>

#include "reportkit/ReportDocument.h"

class QWidget;

namespace quarnel {

struct ReportOutput {
  enum class Kind { Preview, Printer, File };
  Kind kind = Kind::Preview;
  QString path;  // of a file
};

// Asks for the output ("Output Options"); false when the user cancels. The choice holds the
// previous one on entry.
bool chooseReportOutput(ReportOutput* choice, QWidget* parent = nullptr);
// Tests install a chooser that answers instead of the dialog; an empty one restores the dialog.
using ReportOutputChooser = std::function<bool(ReportOutput* choice)>;
void setReportOutputChooser(ReportOutputChooser chooser);

// Sends the report where chosen; a file that cannot be written is an error box. False when
// nothing was written.
bool sendReport(const ReportDocument& doc, const ReportOutput& choice, QWidget* parent = nullptr);

}  // namespace quarnel
