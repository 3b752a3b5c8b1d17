/*
 * Two dialogs over the report catalogue. The explorer rebuilds a QTreeWidget from
 * ReportExplorerStore on every Refresh and tags each node with its kind and id in item data roles.
 * Each command reads that selection and calls the store through run(), which reports any
 * exception, rebuilds the tree and restores the selection. Design opens the designer on an item's
 * stored bytes and writes the edited text back only when the designer is accepted. The designer is
 * a plain-text editor with a syntax highlighter, validation and preview through the template
 * parser, and a dictionary tree whose double-clicks insert band or field text and name the
 * pipeline in the text.
 */
#include "reports/ReportExplorerForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>

#include "platform/Prompt.h"
#include "reportkit/ReportTemplate.h"
#include "reports/ReportPreview.h"
#include "widgets/FileDialogs.h"

namespace quarnel {

namespace {

// Item data roles on column 0 of the explorer tree: KindRole holds a Kind, and IdRole holds the
// folder's or report's catalogue id.
enum Role { KindRole = Qt::UserRole, IdRole };
enum Kind { FolderKind = 1, ItemKind = 2 };

// Keywords, texts, numbers and comments of the template format in their own colours.
class TemplateHighlighter : public QSyntaxHighlighter {
 public:
  explicit TemplateHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {
    keyword_.setForeground(QColor(0x1f, 0x3a, 0x9f));
    keyword_.setFontWeight(QFont::Bold);
    text_.setForeground(QColor(0xa3, 0x15, 0x15));
    number_.setForeground(QColor(0x09, 0x86, 0x58));
    comment_.setForeground(QColor(0x6a, 0x73, 0x7d));
    comment_.setFontItalic(true);
  }

 protected:
  // Qt calls this once per text block, that is, per editor line. A later setFormat over a range
  // overrides an earlier one, which is why keywords, numbers, texts and comments are formatted in
  // that order.
  void highlightBlock(const QString& line) override {
    static const QRegularExpression keywords(
        QStringLiteral(
            "\\b(report|page|margins|font|device|data|band|end|text|label|field|sum|count|line|box|"
            "at|width|height|align|format|from|to|pen|round|shade|noframe|newpage|link|size|bold|"
            "italic|underline|regular|wrap|title|pageheader|pagefooter|detail|groupheader|"
            "groupfooter|subdetail|subheader|subfooter|summary)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression numbers(QStringLiteral("\\b\\d+(\\.\\d+)?\\b"));
    // A quoted text with backslash escapes. The closing quote is optional, so an unclosed text
    // runs to the end of the line.
    static const QRegularExpression texts(QStringLiteral("\"(\\\\.|[^\"\\\\])*\"?"));
    for (auto it = keywords.globalMatch(line); it.hasNext();) {
      const auto m = it.next();
      setFormat(int(m.capturedStart()), int(m.capturedLength()), keyword_);
    }
    for (auto it = numbers.globalMatch(line); it.hasNext();) {
      const auto m = it.next();
      setFormat(int(m.capturedStart()), int(m.capturedLength()), number_);
    }
    // Texts last but for comments: a keyword or number inside a text is text.
    qsizetype commentAt = -1;
    qsizetype pos = 0;
    // Walks the texts from left to right and stops at the first '#' outside any text. For label "a
    // #1" # note, the first match is the quoted text, and its '#' lies inside it, so it is
    // skipped. The next search finds no text, and the '#' before note starts the comment.
    while (pos < line.size()) {
      const auto m = texts.match(line, pos);
      const qsizetype hash = line.indexOf(QLatin1Char('#'), pos);
      if (hash >= 0 && (!m.hasMatch() || hash < m.capturedStart())) {
        commentAt = hash;
        break;
      }
      if (!m.hasMatch()) break;
      setFormat(int(m.capturedStart()), int(m.capturedLength()), text_);
      pos = m.capturedEnd();
    }
    // The comment format runs from the '#' to the end of the line, over any keyword or number
    // format set there.
    if (commentAt >= 0) setFormat(int(commentAt), int(line.size() - commentAt), comment_);
  }

 private:
  QTextCharFormat keyword_, text_, number_, comment_;
};

// The button's QObject parent owns it; the layout only places it.
QPushButton* addButton(QBoxLayout* layout, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  layout->addWidget(b);
  return b;
}

}  // namespace

// --- Report Designer ------------------------------------------------------------------------

TReportDesignerForm::TReportDesignerForm(const QByteArray& text, const QString& name,
                                         PipelineResolver pipelines, ReportDictionary dictionary,
                                         QWidget* parent)
    : QDialog(parent),
      name_(name),
      pipelines_(std::move(pipelines)),
      dictionary_(std::move(dictionary)) {
  setObjectName(QStringLiteral("ReportDesignerForm"));
  setWindowTitle(QStringLiteral("Report Designer - ") + name);
  auto* layout = new QVBoxLayout(this);
  Editor = new QPlainTextEdit(this);
  Editor->setObjectName(QStringLiteral("Editor"));
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  Editor->setFont(mono);
  Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  Editor->setPlainText(QString::fromUtf8(text));
  new TemplateHighlighter(Editor->document());
  Message = new QLabel(this);
  Message->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  ValidateBtn = addButton(buttons, QStringLiteral("&Validate"), this);
  PreviewBtn = addButton(buttons, QStringLiteral("&Preview"), this);
  buttons->addStretch();
  SaveBtn = addButton(buttons, QStringLiteral("&Save"), this);
  auto* cancel = addButton(buttons, QStringLiteral("Cancel"), this);
  // The data dictionary beside the text: a table's title inserts a band over it, a field's an
  // element showing it.
  Dictionary = new QTreeWidget(this);
  Dictionary->setObjectName(QStringLiteral("Dictionary"));
  Dictionary->setHeaderLabels({
      QStringLiteral("Data Dictionary"), QStringLiteral("Name")  // not a schema name
  });
  // The names always in view; a long title gives way.
  Dictionary->header()->setStretchLastSection(false);
  Dictionary->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  Dictionary->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  for (const ReportDictionary::Table& t : dictionary_.tables) {
    // A table node keeps its table name in column 0's user data. Each field node keeps its table
    // name there and its own name in column 1, so the double-click handler needs only the node to
    // build the text.
    auto* table = new QTreeWidgetItem(Dictionary, {t.alias, t.name});
    table->setData(0, Qt::UserRole, t.name);
    for (const ReportDictionary::Field& f : t.fields) {
      auto* field = new QTreeWidgetItem(table, {f.alias, f.name});
      field->setToolTip(0, f.dataType);
      field->setData(0, Qt::UserRole, t.name);
      field->setData(1, Qt::UserRole, f.name);
    }
  }
  connect(Dictionary, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    const QString pipeline = item->data(0, Qt::UserRole).toString();
    // Only field nodes have a parent, so a top-level node is a table.
    if (item->parent())
      InsertField(pipeline, item->data(1, Qt::UserRole).toString());
    else
      InsertBand(pipeline);
  });
  Dictionary->setToolTip(QStringLiteral(
      "Double-click a table for a band over it, a field for an element that shows it."));
  auto* work = new QHBoxLayout;
  work->addWidget(Editor, 2);
  work->addWidget(Dictionary, 1);
  // With no dictionary tables the panel is hidden and the editor takes the whole width.
  Dictionary->setVisible(!dictionary_.tables.empty());
  layout->addLayout(work);
  layout->addWidget(Message);
  layout->addLayout(buttons);
  connect(ValidateBtn, &QPushButton::clicked, this, [this] {
    const QString error = Validate();
    Message->setText(error.isEmpty() ? QStringLiteral("The template reads without errors.")
                                     : error);
  });
  connect(PreviewBtn, &QPushButton::clicked, this, &TReportDesignerForm::Preview);
  // Save validates first and accepts only when the text reads. Otherwise the error stays in the
  // message line and the dialog stays open.
  connect(SaveBtn, &QPushButton::clicked, this, [this] {
    const QString error = Validate();
    Message->setText(error);
    if (error.isEmpty()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(1120, 680);
}

// The editor's text as UTF-8, the same encoding the constructor reads it from.
QByteArray TReportDesignerForm::Text() const { return Editor->toPlainText().toUtf8(); }

QString TReportDesignerForm::Validate() {
  try {
    // Parsing is the whole check; the parsed template is discarded.
    ReportTemplate::parse(Text(), name_);
    return {};
  } catch (const TemplateError& e) {
    return e.text();
  }
}

void TReportDesignerForm::Preview() {
  try {
    // Parse errors and errors from running the template over the pipelines both arrive as
    // std::exception and go to the message line, not to a dialog.
    const ReportDocument doc = runTemplate(ReportTemplate::parse(Text(), name_), pipelines_);
    Message->clear();
    showReportPreview(doc, this);
  } catch (const std::exception& e) {
    Message->setText(QString::fromUtf8(e.what()));
  }
}

void TReportDesignerForm::insert(const QString& element, const QString& pipeline) {
  QTextCursor cursor = Editor->textCursor();
  // An element always starts on a line of its own: from mid-line, the cursor moves to the end of
  // its line and a line break goes in first.
  if (!cursor.atBlockStart()) {
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral("\n"));
  }
  cursor.insertText(element);
  // Name the pipeline in the data statement; the cursor keeps its place in the text.
  const QString before = Editor->toPlainText();
  // When the rewritten text equals the old one, nothing is replaced and the cursor stays just
  // after the element.
  const QString after = withPipeline(before, pipeline);
  if (after != before) {
    // Where the two texts part is where the name went in.
    const auto parted = std::mismatch(before.begin(), before.end(), after.begin()).first;
    int at = cursor.position();
    if (parted - before.begin() <= at) at += int(after.size() - before.size());
    QTextCursor all(Editor->document());
    all.select(QTextCursor::Document);
    // The whole document is replaced, so a fresh cursor is taken and set to the computed offset.
    all.insertText(after);
    cursor = Editor->textCursor();
    cursor.setPosition(at);
  }
  Editor->setTextCursor(cursor);
  Editor->setFocus();
}

void TReportDesignerForm::InsertField(const QString& pipeline, const QString& field) {
  // For pipeline Orders and field Total this inserts the line "  field Orders.Total at 0 0 width
  // 1.5".
  insert(QStringLiteral("  field %1.%2 at 0 0 width 1.5\n").arg(pipeline, field), pipeline);
}

void TReportDesignerForm::InsertBand(const QString& pipeline) {
  const QString band = bandFor(dictionary_, Editor->toPlainText(), pipeline);
  // An empty band means the dictionary gives no join from this pipeline to the text's detail
  // pipeline. The text is left as it is, and the message names both pipelines.
  if (band.isEmpty()) {
    Message->setText(QStringLiteral("The data dictionary joins %1 to no field of %2.")
                         .arg(pipeline, detailPipeline(Editor->toPlainText())));
    return;
  }
  Message->clear();
  insert(band, pipeline);
}

// --- Report Explorer ------------------------------------------------------------------------

TReportExplorerForm::TReportExplorerForm(ReportExplorerStore& store, PipelineResolver pipelines,
                                         QWidget* parent)
    : QDialog(parent), store_(store), pipelines_(std::move(pipelines)) {
  setObjectName(QStringLiteral("ReportExplorerForm"));
  setWindowTitle(QStringLiteral("Report Explorer"));
  auto* layout = new QHBoxLayout(this);
  Tree = new QTreeWidget(this);
  Tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});  // not a schema name
  Tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  Tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  layout->addWidget(Tree, 1);
  auto* buttons = new QVBoxLayout;
  NewFolderBtn = addButton(buttons, QStringLiteral("&New Folder"), this);
  ImportBtn = addButton(buttons, QStringLiteral("&Import..."), this);
  ExportBtn = addButton(buttons, QStringLiteral("&Export..."), this);
  RenameBtn = addButton(buttons, QStringLiteral("&Rename"), this);
  DeleteBtn = addButton(buttons, QStringLiteral("&Delete"), this);
  DesignBtn = addButton(buttons, QStringLiteral("De&sign"), this);
  PreviewBtn = addButton(buttons, QStringLiteral("&Preview"), this);
  buttons->addStretch();
  CloseBtn = addButton(buttons, QStringLiteral("Close"), this);
  layout->addLayout(buttons);
  connect(NewFolderBtn, &QPushButton::clicked, this, &TReportExplorerForm::NewFolderClick);
  connect(ImportBtn, &QPushButton::clicked, this, &TReportExplorerForm::ImportClick);
  connect(ExportBtn, &QPushButton::clicked, this, &TReportExplorerForm::ExportClick);
  connect(RenameBtn, &QPushButton::clicked, this, &TReportExplorerForm::RenameClick);
  connect(DeleteBtn, &QPushButton::clicked, this, &TReportExplorerForm::DeleteClick);
  connect(DesignBtn, &QPushButton::clicked, this, &TReportExplorerForm::DesignClick);
  connect(PreviewBtn, &QPushButton::clicked, this, &TReportExplorerForm::PreviewClick);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
  // A double-click previews only reports; on a folder node it does nothing here.
  connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && item->data(0, KindRole).toInt() == ItemKind) PreviewClick();
  });

  // The defaults open real dialogs. The commands call them only through these members, which can
  // be replaced after construction.
  ChooseImportFile = [this] {
    return runFileDialog(this, {.caption = QStringLiteral("Import Report"),
                                .filter = QStringLiteral("Report templates (*.rtm)")});
  };
  ChooseExportFile = [this](const QString& suggested) {
    return runFileDialog(this, {.caption = QStringLiteral("Export Report"),
                                .start = suggested,
                                .filter = QStringLiteral("Report templates (*.rtm)"),
                                .save = true});
  };
  // Accepted comes from Save, once the text validates.
  RunDesigner = [](TReportDesignerForm& d) { return d.exec() == QDialog::Accepted; };
  resize(640, 480);
  Refresh();
}

// Every catalogue change goes through here. Any std::exception becomes an error prompt instead of
// leaving the slot, and the tree is rebuilt either way, so it shows what the store holds even
// after a failure.
void TReportExplorerForm::run(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
  }
  Refresh();
}

void TReportExplorerForm::Refresh() {
  // The selection is read before clear() destroys the nodes, so it can be restored by id
  // afterwards.
  const int folder = Tree->currentItem() ? SelectedFolder() : 0;
  const int item = Tree->currentItem() ? SelectedItem() : 0;
  Tree->clear();
  std::map<int, QTreeWidgetItem*> byId;
  const auto folders = store_.folders();
  // Parents before children, whatever the order of the rows.
  std::vector<ReportExplorerStore::Folder> pending(folders.begin(), folders.end());
  // Passes repeat while the last pass placed something. Each pass places top folders and folders
  // whose parent is already placed, so rows B (parent A) then A take two passes: A first, then B.
  // Folders whose parent is never placed stay out of the tree.
  for (bool placed = true; placed && !pending.empty();) {
    placed = false;
    for (auto it = pending.begin(); it != pending.end();) {
      QTreeWidgetItem* parent = nullptr;
      if (it->parentId != 0) {
        const auto p = byId.find(it->parentId);
        if (p == byId.end()) {
          ++it;
          continue;
        }
        parent = p->second;
      }
      auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
      node->setText(0, it->name.trimmed());
      node->setData(0, KindRole, FolderKind);
      node->setData(0, IdRole, it->id);
      node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
      byId[it->id] = node;
      it = pending.erase(it);
      placed = true;
    }
  }
  for (const auto& i : store_.items()) {
    const auto p = byId.find(i.folderId);
    // A report whose folder is not in the tree, folder 0 included, shows at the top level.
    auto* node = p != byId.end() ? new QTreeWidgetItem(p->second) : new QTreeWidgetItem(Tree);
    node->setText(0, i.name.trimmed());
    node->setText(1, QString::number(i.size));
    node->setData(0, KindRole, ItemKind);
    node->setData(0, IdRole, i.id);
    node->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
  }
  Tree->expandAll();
  Select(folder, item);
}

int TReportExplorerForm::SelectedFolder() const {
  const QTreeWidgetItem* node = Tree->currentItem();
  // A report counts as its folder; a report at the top level has no parent node and gives 0.
  if (node && node->data(0, KindRole).toInt() == ItemKind) node = node->parent();
  return node ? node->data(0, IdRole).toInt() : 0;
}

int TReportExplorerForm::SelectedItem() const {
  const QTreeWidgetItem* node = Tree->currentItem();
  return node && node->data(0, KindRole).toInt() == ItemKind ? node->data(0, IdRole).toInt() : 0;
}

void TReportExplorerForm::Select(int folderId, int itemId) {
  for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
    const int kind = (*it)->data(0, KindRole).toInt();
    const int id = (*it)->data(0, IdRole).toInt();
    // An item id takes precedence: if it is set, only that report matches; with 0, the folder
    // does. Select(4, 0) picks folder 4, and Select(4, 9) picks report 9 wherever it lies.
    if ((itemId && kind == ItemKind && id == itemId) ||
        (!itemId && kind == FolderKind && id == folderId)) {
      Tree->setCurrentItem(*it);
      return;
    }
  }
}

void TReportExplorerForm::NewFolderClick() {
  QString name = QStringLiteral("New Folder");
  if (!prompts().input(QStringLiteral("New Folder"), QStringLiteral("Folder name:"), &name) ||
      name.trimmed().isEmpty())
    return;
  int id = 0;
  // The new folder goes under the selected folder, or under the selected report's folder, or at
  // the top when nothing is selected. If newFolder throws, id stays 0.
  run([&] { id = store_.newFolder(SelectedFolder(), name.trimmed()); });
  Select(id, 0);
}

void TReportExplorerForm::ImportClick() {
  const QString file = ChooseImportFile ? ChooseImportFile() : QString();
  if (file.isEmpty()) return;
  const int folder = SelectedFolder();
  int id = 0;
  // The folder is read before run(), whose Refresh rebuilds the tree. If the import throws, id
  // stays 0 and the selection restored by Refresh is kept.
  run([&] { id = store_.importTemplate(folder, file); });
  if (id) Select(folder, id);
}

void TReportExplorerForm::ExportClick() {
  const int item = SelectedItem();
  if (!item) return;
  const QString file = ChooseExportFile
                           ? ChooseExportFile(Tree->currentItem()->text(0) + QStringLiteral(".rtm"))
                           : QString();
  if (file.isEmpty()) return;
  QString error;
  // Export does not go through run(): it changes no catalogue row, so no rebuild follows, and a
  // failure comes back as a string.
  if (!store_.exportTemplate(item, file, &error)) prompts().error(error);
}

void TReportExplorerForm::RenameClick() {
  QTreeWidgetItem* node = Tree->currentItem();
  if (!node) return;
  QString name = node->text(0);
  if (!prompts().input(QStringLiteral("Rename"), QStringLiteral("New name:"), &name) ||
      name.trimmed().isEmpty())
    return;
  // Id and kind are read from the node now, before the Refresh in run() destroys it.
  const int id = node->data(0, IdRole).toInt();
  const bool item = node->data(0, KindRole).toInt() == ItemKind;
  run([&] {
    if (item)
      store_.renameItem(id, name.trimmed());
    else
      store_.renameFolder(id, name.trimmed());
  });
}

void TReportExplorerForm::DeleteClick() {
  QTreeWidgetItem* node = Tree->currentItem();
  if (!node) return;
  const bool item = node->data(0, KindRole).toInt() == ItemKind;
  const QString what =
      item ? QStringLiteral("the report \"%1\"?").arg(node->text(0))
           : QStringLiteral("the folder \"%1\" and everything in it?").arg(node->text(0));
  if (!prompts().yesNo(QStringLiteral("Delete ") + what, PromptKind::Warning)) return;
  const int id = node->data(0, IdRole).toInt();
  // The selection is dropped before the delete, so Refresh has nothing to restore and does not
  // look for the removed node.
  Tree->setCurrentItem(nullptr);
  run([&] {
    if (item)
      store_.deleteItem(id);
    else
      store_.deleteFolder(id);
  });
}

void TReportExplorerForm::DesignClick() {
  const int item = SelectedItem();
  if (!item) return;
  run([&] {
    // Built inside run(), so an exception from reading the text or the dictionary is reported. The
    // name is taken from the current node before Refresh runs.
    TReportDesignerForm designer(store_.templateText(item), Tree->currentItem()->text(0),
                                 pipelines_, store_.dictionary(), this);
    // The text is stored only when RunDesigner reports acceptance; an empty RunDesigner stores
    // nothing.
    if (RunDesigner && RunDesigner(designer)) store_.setTemplateText(item, designer.Text());
  });
}

void TReportExplorerForm::PreviewClick() {
  const int item = SelectedItem();
  if (!item) return;
  // Preview bypasses run(): nothing in the catalogue changes, so errors are prompted without a
  // rebuild.
  try {
    const ReportDocument doc = runTemplate(
        ReportTemplate::parse(store_.templateText(item), Tree->currentItem()->text(0)), pipelines_);
    showReportPreview(doc, this);
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
  }
}

}  // namespace quarnel
