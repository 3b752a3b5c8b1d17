#pragma once
// "Report Preview": the pages of a report as the report layer renders them, with page
// navigation, zoom, printing (the print dialog) and saving as a PDF file. Every report of the
// program, template or code-driven, is shown through showReportPreview(), which tests replace.
#include <QDialog>
#include <functional>

#include "reportkit/ReportDocument.h"
#include "reportkit/ReportRender.h"

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace quarnel {

class TReportPreviewForm : public QDialog {
  Q_OBJECT

 public:
  explicit TReportPreviewForm(ReportDocument doc, QWidget* parent = nullptr);

  const ReportDocument& Document() const { return doc_; }

  // Page shown, 0-based.
  int CurrentPage() const { return page_; }
  void ShowPage(int page);
  void FirstPage() { ShowPage(0); }
  void PriorPage() { ShowPage(page_ - 1); }
  void NextPage() { ShowPage(page_ + 1); }
  void LastPage() { ShowPage(doc_.pageCount() - 1); }

  // Zoom in percent of the paper's real size; or the page fitted to the view.
  enum class Fit { None, Width, WholePage };
  void SetZoom(double percent);
  void SetFit(Fit fit);
  double Zoom() const { return zoom_; }

  // Writes the report to a PDF file; false with a box when it fails.
  bool SaveAsPdf(const QString& path);

  // Buttons: the print dialog, then the pages chosen; the save dialog, then the file.
  void PrintBtnClick();
  void SavePdfBtnClick();

  QLabel* PageView = nullptr;
  QScrollArea* Scroll = nullptr;
  QSpinBox* PageSpin = nullptr;
  QLabel* PageCountLabel = nullptr;
  QComboBox* ZoomCombo = nullptr;
  QToolButton *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr;
  QToolButton *PrintBtn = nullptr, *SavePdfBtn = nullptr, *CloseBtn = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void render();
  void zoomChosen(int index);
  double fittedZoom() const;

  ReportDocument doc_;
  int page_ = 0;
  double zoom_ = 100;
  Fit fit_ = Fit::Width;
};

// Prints the pages first to last (1-based, last 0: to the end) on a printer, which is put in
// full-page mode; false with a box when it fails.
bool printReport(const ReportDocument& doc, QPrinter& printer, int first = 1, int last = 0,
                 const PageProgress& progress = {});
// The print dialog, then the pages chosen; with a current page (0-based) the dialog offers it.
void printReportWithDialog(const ReportDocument& doc, QWidget* parent, int currentPage = -1,
                           const PageProgress& progress = {});

// Shows a report: the preview window, modally, unless a handler is installed.
void showReportPreview(const ReportDocument& doc, QWidget* parent = nullptr);
// Tests install a handler that receives the reports instead; an empty one restores the window.
using ReportPreviewHandler = std::function<void(const ReportDocument& doc)>;
void setReportPreviewHandler(ReportPreviewHandler handler);

}  // namespace quarnel
