#pragma once
// PLACEHOLDERS. Stand-ins for windows that other work builds: each has its final class name and
// sits in the program's creation order, so the start-up, the main window's commands and the
// shut-down run as they will; each shows only its caption and a note. Replace a class here by
// deleting it from this file once its real window exists. Only the members the main window
// and the base form call are declared.
#include <QDialog>
#include <QMainWindow>

#include "app/BaseForm.h"

namespace quarnel {

// --- Working windows on the common base form ---------------------------------------------

class TRaveReportForm : public TForm2 {  // PLACEHOLDER: reports window
  Q_OBJECT
 public:
  explicit TRaveReportForm(QWidget* parent = nullptr);
  // Notebook page: 0 mine-model, 1 project/seam, 2 DCF reports.
  void SelectPage(int page) { ActivePage = page; }
  int ActivePage = 0;
};

// --- Other windows -----------------------------------------------------------------------

class TReportPrjForm : public QMainWindow {  // PLACEHOLDER: project/seam report
  Q_OBJECT
 public:
  explicit TReportPrjForm(QWidget* parent = nullptr);
};

// --- Modal dialogs ------------------------------------------------------------------------

}  // namespace quarnel
