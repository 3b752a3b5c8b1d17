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

class TGisInOutForm : public TForm2 {  // PLACEHOLDER: GIS import and export
  Q_OBJECT
 public:
  explicit TGisInOutForm(QWidget* parent = nullptr);
};

class TImportExportForm : public TForm2 {  // PLACEHOLDER: dBase and comma-separated import
  Q_OBJECT
 public:
  explicit TImportExportForm(QWidget* parent = nullptr);
  // Closes the import source table (closing the database does this).
  void CloseSourceTable() {}
};

class TSmallAreaForm : public TForm2 {  // PLACEHOLDER: small-area reports
  Q_OBJECT
 public:
  explicit TSmallAreaForm(QWidget* parent = nullptr);
};

class TMineModelForm : public TForm2 {  // PLACEHOLDER: mine-model window
  Q_OBJECT
 public:
  explicit TMineModelForm(QWidget* parent = nullptr);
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

class TEndUserReportForm : public TForm2 {  // PLACEHOLDER: end-user reports
  Q_OBJECT
 public:
  explicit TEndUserReportForm(QWidget* parent = nullptr);
};

class TProjectPrefForm : public TForm2 {  // PLACEHOLDER: project preferences
  Q_OBJECT
 public:
  explicit TProjectPrefForm(QWidget* parent = nullptr);
};

// --- Other windows -----------------------------------------------------------------------

class TMMReport : public QMainWindow {  // PLACEHOLDER: mine-model report
  Q_OBJECT
 public:
  explicit TMMReport(QWidget* parent = nullptr);
};

// --- Modal dialogs ------------------------------------------------------------------------

class TAboutBox : public QDialog {  // PLACEHOLDER: About box
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
};

class TEEMMSelectForm : public QDialog {  // PLACEHOLDER: mine-model exchange selection
  Q_OBJECT
 public:
  explicit TEEMMSelectForm(QWidget* parent = nullptr);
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
