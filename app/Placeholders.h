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

class TMineDataForm : public TForm2 {  // PLACEHOLDER: mine-data window
  Q_OBJECT
 public:
  explicit TMineDataForm(QWidget* parent = nullptr);
};

class TRaveReportForm : public TForm2 {  // PLACEHOLDER: reports window
  Q_OBJECT
 public:
  explicit TRaveReportForm(QWidget* parent = nullptr);
  // Notebook page: 0 mine-model, 1 project/seam, 2 DCF reports.
  void SelectPage(int page) { ActivePage = page; }
  int ActivePage = 0;
};

class TSetupForm : public TForm2 {  // PLACEHOLDER: Setup window
  Q_OBJECT
 public:
  explicit TSetupForm(QWidget* parent = nullptr);
  // File > "&Preferences" shows the "Program" page.
  void SelectProgramPage() {}
  // Opening a database prepares the equipment-type list, the report fields from the main
  // window's report settings and the region filter lists; may throw.
  void PrepareForDatabase() {}
};

class TProjectPrefForm : public TForm2 {  // PLACEHOLDER: project preferences
  Q_OBJECT
 public:
  explicit TProjectPrefForm(QWidget* parent = nullptr);
};

// --- Other windows -----------------------------------------------------------------------

class TReportPrjForm : public QMainWindow {  // PLACEHOLDER: project/seam report
  Q_OBJECT
 public:
  explicit TReportPrjForm(QWidget* parent = nullptr);
};

// --- Modal dialogs ------------------------------------------------------------------------

class TAboutBox : public QDialog {  // PLACEHOLDER: About box
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
};

class TUpdateForm : public QDialog {  // PLACEHOLDER: update checker
  Q_OBJECT
 public:
  explicit TUpdateForm(QWidget* parent = nullptr);
  // True once the checker handed over to the external installer: the main window closes.
  bool HandedOver = false;
};

class TDebugForm : public QDialog {  // PLACEHOLDER: Options window
  Q_OBJECT
 public:
  explicit TDebugForm(QWidget* parent = nullptr);
};

class TCostIndexingSystemForm : public QDialog {  // PLACEHOLDER: cost indexing
  Q_OBJECT
 public:
  explicit TCostIndexingSystemForm(QWidget* parent = nullptr);
};

// PLACEHOLDER: the start-up tips dialog with the tips file; shows nothing yet.
void ShowTipsDialog(const QString& tipsFile, QWidget* parent);
// PLACEHOLDER: the fixes-and-changes list, created, shown modally and freed.
void ShowFixesAndChanges(QWidget* parent);

}  // namespace quarnel
