#pragma once
// The report explorer's catalogue: report templates kept in the database as rows of rbItem
// (the template text in Template) in a tree of folders, rbFolder (ParentID 0: a top folder).
// New folders, templates imported from and exported to files, renames, deletions (a folder
// with everything below it), and a template's text for the designer and the preview.
#include <QByteArray>
#include <QString>
#include <vector>

#include "data/ReportDictionary.h"

namespace quarnel {

class Dataset;

class ReportExplorerStore {
 public:
  // The two catalogue tables (rbFolderT, rbItemT); opened when needed.
  ReportExplorerStore(Dataset& folders, Dataset& items);
  // The data dictionary's tables (rbTableT, rbFieldT, rbJoinT), which the designer offers.
  void setDictionary(Dataset& tables, Dataset& fields, Dataset& joins);
  // Empty without the tables.
  ReportDictionary dictionary() const;

  struct Folder {
    int id = 0;
    QString name;
    int parentId = 0;
  };
  struct Item {
    int id = 0;
    int folderId = 0;
    QString name;
    int size = 0;
  };
  // In name order.
  std::vector<Folder> folders() const;
  std::vector<Item> items() const;

  int newFolder(int parentId, const QString& name);
  // A template file becomes an item named after the file (without its extension); the file must
  // read as a template (TemplateError otherwise, nothing stored). Returns the item's id.
  int importTemplate(int folderId, const QString& filePath);
  // Writes an item's template to a file, replacing it; false with a reason when it cannot.
  bool exportTemplate(int itemId, const QString& filePath, QString* error = nullptr) const;
  void renameFolder(int folderId, const QString& name);
  void renameItem(int itemId, const QString& name);
  // A folder goes with its sub-folders and their items.
  void deleteFolder(int folderId);
  void deleteItem(int itemId);

  QByteArray templateText(int itemId) const;
  // Stores edited text (it must read as a template: TemplateError otherwise).
  void setTemplateText(int itemId, const QByteArray& text);

 private:
  Dataset& locateItem(int itemId) const;
  Dataset& locateFolder(int folderId) const;
  void open() const;

  Dataset& folders_;
  Dataset& items_;
  Dataset *tables_ = nullptr, *fields_ = nullptr, *joins_ = nullptr;
};

}  // namespace quarnel
