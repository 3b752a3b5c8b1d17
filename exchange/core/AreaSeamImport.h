#pragma once
// The import of areas and seams: every record of a source becomes a new Area row of the
// current seam or a new Seam row of the current project, as the lines of the current import
// schema say. The import window drives it (a progress bar through onProgress) and shows its
// error list; everything it asks or tells goes through prompts().
//
// An area's mine model, tax table and haul-cost table come, by rising precedence, from the
// schema lines (indexes 4 to 6), the advanced rules and the checked constants. Rows posted
// before an import ends early stay; the row being filled at that moment is cancelled, never
// stored half-filled. Rows are committed in batches, so a long import holds no transaction
// open for its whole length, and the area and seam cursors append them without holding them
// (BulkAppend): memory stays flat in the source file's size. The views read the rows when
// they are told, at the end.
#include <QString>
#include <QStringList>
#include <functional>

#include "exchange/core/ImportSchemaLine.h"
#include "exchange/core/SourceReader.h"

namespace quarnel {

class Field;
class TProjectDataForm;

// The constants group "Place a constant into Quarnel Data Record:".
struct ImportConstants {
  bool haulCost = false;
  qint64 haulId = 0;
  bool taxTable = false;
  qint64 taxId = 0;
  bool mineModel = false;
  qint64 modelId = 0;
};

class TAreaSeamImport {
 public:
  // Imports with the current rows of the project data module: SchemasT (the schema), ProjectT
  // and SeamT (where rows go). The source is read from its first record.
  TAreaSeamImport(TProjectDataForm& pd, SourceReader& source);

  ImportConstants constants;
  // After each source record: the records read so far and the share of the file read.
  std::function<void(qint64 records, double share)> onProgress;

  // The import button's work. True when every record was imported ("Import Finished" is the
  // last line of the error list); false when it did not start or ended early.
  bool run();

  // Cleared at the start of each run.
  const QStringList& errorList() const { return errors_; }
  qint64 recordsRead() const { return counter_; }
  qint64 rowsPosted() const { return posted_; }
  // Decided by the first line: an index above 23 imports seams.
  bool seamImport() const { return seamImport_; }

 private:
  // How a line's value goes into its field.
  enum class Takes { Text, Washed, Number };
  struct Line {
    QString text;
    bool resolved = false;
    ImportLine line;
    Field* target = nullptr;  // found at its first use, with takes
    Takes takes = Takes::Number;
  };
  struct Rule {
    QString field;
    QString value;
    QVariant typeId;
    int column = -2;  // -2 not looked up yet, -1 not in the source
  };
  struct Item {
    QString type;  // "Mine Model", "Tax Table", "Haul Cost"
    QString target;
    std::vector<Rule> rules;
  };

  bool loadSchema();
  Line* readLine(size_t i);
  bool importRecord();
  void applySeamLine(Line& l);
  bool applyAreaLine(Line& l);
  bool applyRules();
  void setNumber(Field& f, const ImportLine& l, bool seam);
  void refuse(const ImportLine& l, bool seam);
  void endWithError(const QString& message);
  void cancelPending();
  void listRuleFailure(const QString& itemType);

  TProjectDataForm& pd_;
  SourceReader& source_;
  QStringList errors_;
  std::vector<Line> lines_;
  std::vector<Item> items_;
  qint64 counter_ = 0;
  qint64 posted_ = 0;
  int valueKind_ = 0;
  bool seamImport_ = false;
  bool refusalShown_ = false;
  const ImportLine* lastLine_ = nullptr;
  QString currentColumn_;  // the source column being applied, for error messages
};

}  // namespace quarnel
