#pragma once
// "Report Explorer": the report templates kept in the database (ReportExplorerStore) as a tree
// of folders and reports, with new folder, import and export of a template file, rename,
// delete, design and preview; and "Report Designer": a template's text with its syntax
// highlighted, "Validate" (the errors with their line numbers) and "Preview".
#include <QDialog>
#include <functional>

#include "reportkit/TemplateEngine.h"
#include "reports/ReportExplorer.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quarnel {

class TReportDesignerForm : public QDialog {
  Q_OBJECT

 public:
  TReportDesignerForm(const QByteArray& text, const QString& name, PipelineResolver pipelines,
                      ReportDictionary dictionary = {}, QWidget* parent = nullptr);

  QByteArray Text() const;
  // The error of the text as it stands ("<name>, line N: ..."), empty when it reads.
  QString Validate();
  // The text laid out over the pipelines, in the preview; an error shows in the message line.
  void Preview();
  // From the data dictionary, at the cursor, the pipeline named in the data statement: a field
  // element; a band over a pipeline (a sub-detail band joined to the detail band by the
  // dictionary, where the text has a detail band already).
  void InsertField(const QString& pipeline, const QString& field);
  void InsertBand(const QString& pipeline);

  QPlainTextEdit* Editor = nullptr;
  QTreeWidget* Dictionary = nullptr;  // tables (pipelines) and their fields, by title
  QLabel* Message = nullptr;
  QPushButton *ValidateBtn = nullptr, *PreviewBtn = nullptr, *SaveBtn = nullptr;

 private:
  void insert(const QString& element, const QString& pipeline);
  QString name_;
  PipelineResolver pipelines_;
  ReportDictionary dictionary_;
};

class TReportExplorerForm : public QDialog {
  Q_OBJECT

 public:
  TReportExplorerForm(ReportExplorerStore& store, PipelineResolver pipelines,
                      QWidget* parent = nullptr);

  // Rebuilds the tree from the catalogue.
  void Refresh();
  // The selection: a folder's id (0: the top) and a report's id (0: none).
  int SelectedFolder() const;
  int SelectedItem() const;
  void Select(int folderId, int itemId);

  // The commands; names and files are asked through prompts() and the file choosers below.
  void NewFolderClick();
  void ImportClick();
  void ExportClick();
  void RenameClick();
  void DeleteClick();
  void DesignClick();
  void PreviewClick();

  // File dialogs (tests replace them): a file to open, a file to save; empty when cancelled.
  std::function<QString()> ChooseImportFile;
  std::function<QString(const QString& suggested)> ChooseExportFile;
  // Runs the designer modally (tests replace it); true when its text is to be stored.
  std::function<bool(TReportDesignerForm&)> RunDesigner;

  QTreeWidget* Tree = nullptr;
  QPushButton *NewFolderBtn = nullptr, *ImportBtn = nullptr, *ExportBtn = nullptr,
              *RenameBtn = nullptr, *DeleteBtn = nullptr, *DesignBtn = nullptr,
              *PreviewBtn = nullptr, *CloseBtn = nullptr;

 private:
  void run(const std::function<void()>& work);
  ReportExplorerStore& store_;
  PipelineResolver pipelines_;
};

}  // namespace quarnel
