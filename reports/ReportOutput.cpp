/*
 * Lets the user pick where a rendered report goes, preview, printer or a file, and sends it there.
 * chooseReportOutput uses a replaceable chooser held in a function-local static when one is set,
 * and otherwise the modal Output Options dialog; either fills a ReportOutput in place. sendReport
 * then routes the document by kind, and for a file by its lower-cased extension.
 */
#include "reports/ReportOutput.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "reportkit/ReportRender.h"
#include "reportkit/ReportRtf.h"
#include "reports/ReportPreview.h"
#include "reports/ReportStatus.h"
#include "widgets/FileDialogs.h"

namespace quarnel {

namespace {

ReportOutputChooser& chooser() {
  // One chooser for the whole program; while it is empty, the dialog is used.
  static ReportOutputChooser c;
  return c;
}

bool showOutputDialog(ReportOutput* choice, QWidget* parent) {
  QDialog d(parent);
  d.setObjectName(QStringLiteral("OutputOptions"));
  d.setWindowTitle(QStringLiteral("Output Options"));
  auto* layout = new QVBoxLayout(&d);
  auto* preview = new QRadioButton(QStringLiteral("&Preview"), &d);
  auto* printer = new QRadioButton(QStringLiteral("P&rinter"), &d);
  auto* file = new QRadioButton(QStringLiteral("&File (PDF, text or RTF)"), &d);
  auto* group = new QButtonGroup(&d);
  group->addButton(preview);
  group->addButton(printer);
  group->addButton(file);
  auto* path = new QLineEdit(choice->path, &d);
  path->setMinimumWidth(320);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), &d);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(path);
  fileRow->addWidget(browse);
  layout->addWidget(preview);
  layout->addWidget(printer);
  layout->addWidget(file);
  layout->addLayout(fileRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  layout->addWidget(buttons);

  (choice->kind == ReportOutput::Kind::Printer ? printer
   : choice->kind == ReportOutput::Kind::File  ? file
                                               : preview)
      ->setChecked(true);
  // Path and Browse are enabled only for the file choice, and OK is disabled while that choice has
  // a blank path. An accepted file choice therefore always has a non-empty trimmed path.
  const auto fileChosen = [&] {
    path->setEnabled(file->isChecked());
    browse->setEnabled(file->isChecked());
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(!file->isChecked() || !path->text().trimmed().isEmpty());
  };
  fileChosen();
  QObject::connect(file, &QRadioButton::toggled, &d, fileChosen);
  QObject::connect(path, &QLineEdit::textChanged, &d, fileChosen);
  // The lambdas capture the dialog's locals by reference. That holds because exec() below runs the
  // dialog to completion inside this function.
  QObject::connect(browse, &QPushButton::clicked, &d, [&] {
    const QString chosen = runFileDialog(
        &d,
        {.caption = QStringLiteral("Save Report As"),
         .start = path->text(),
         .filter = QStringLiteral("PDF files (*.pdf);;Text files (*.txt);;Rich text files (*.rtf)"),
         .save = true});
    if (!chosen.isEmpty()) path->setText(chosen);
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  // On cancel the choice is left as it came in.
  if (d.exec() != QDialog::Accepted) return false;
  choice->kind = printer->isChecked() ? ReportOutput::Kind::Printer
                 : file->isChecked()  ? ReportOutput::Kind::File
                                      : ReportOutput::Kind::Preview;
  choice->path = path->text().trimmed();
  return true;
}

}  // namespace

bool chooseReportOutput(ReportOutput* choice, QWidget* parent) {
  if (chooser()) return chooser()(choice);
  return showOutputDialog(choice, parent);
}

void setReportOutputChooser(ReportOutputChooser c) { chooser() = std::move(c); }

bool sendReport(const ReportDocument& doc, const ReportOutput& choice, QWidget* parent) {
  // Pages drawn on the printer or a PDF file show in "Report Status".
  TReportStatusForm status(TReportStatusForm::Phase::Printing, parent);
  switch (choice.kind) {
    case ReportOutput::Kind::Preview: showReportPreview(doc, parent); return true;
    case ReportOutput::Kind::Printer:
      printReportWithDialog(doc, parent, -1, status.Progress());
      return true;
    case ReportOutput::Kind::File: break;
  }
  const QString suffix = QFileInfo(choice.path).suffix().toLower();
  QString error;
  // txt and rtf match regardless of case, so Report.TXT counts as text; any other suffix, or none,
  // is written as PDF.
  const bool written = suffix == QLatin1String("txt")
                           ? writeReportFile(choice.path, toPlainText(doc).toUtf8(), &error)
                       : suffix == QLatin1String("rtf")
                           ? writeReportFile(choice.path, toRtf(doc), &error)
                           : writePdf(doc, choice.path, &error, status.Progress());
  // Closed before any error prompt appears.
  status.close();
  if (!written) prompts().error(error);
  return written;
}

}  // namespace quarnel
