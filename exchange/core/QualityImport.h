#pragma once
// The coal-quality import: writes quality values from a source into existing areas of the
// current seam, as the current quality schema (IQSchemaT) says. Each record relationship picks
// one source record and, by its stored area filter, a set of areas; the filter is read by the
// dataset layer's own parser, only ever over the current seam's areas, and every field it
// names must be a field of Area. An area selected by several relationships keeps the values
// of the last.
#include <QString>
#include <QStringList>
#include <functional>

#include "exchange/core/ImportSchemaLine.h"
#include "exchange/core/SourceReader.h"
#include "platform/Dataset.h"

namespace quarnel {

class TProjectDataForm;

class TQualityImport {
 public:
  TQualityImport(TProjectDataForm& pd, SourceReader& source);

  // After each record relationship: how many are done, of how many.
  std::function<void(int done, int total)> onProgress;

  // The checks of the import button that come before the source is read, in their order:
  // pending schema edits posted, a project (REP22), a schema with field and record
  // relationships ("Must create a schema before you can import!", with "No schema!" listed).
  // False when one fails, its box shown.
  static bool SchemaReady(TProjectDataForm& pd, QStringList* errors = nullptr);

  // The import button's work, those checks first; true when every relationship was gone
  // through ("Import Finished"). A relationship whose source value matches no record is
  // skipped with an error line. AreaT's own filter is as before when the run ends.
  bool run();

  const QStringList& errorList() const { return errors_; }
  int areasWritten() const { return written_; }

 private:
  struct Relationship {
    QString field;
    QString value;
    QString filter;
  };
  struct Line {
    QString text;
    bool resolved = false;
    ImportLine line;
  };

  // The current quality schema's lines and record relationships, in their order.
  static void readSchema(TProjectDataForm& pd, std::vector<Line>& lines,
                         std::vector<Relationship>& relationships);
  enum class Pick { Found, NoMatch, Failed };
  Pick pickRecord(const Relationship& rel);
  std::vector<Bookmark> selectAreas(const QString& filter);
  bool writeArea(const Bookmark& area);
  void fail(const QString& message);

  TProjectDataForm& pd_;
  SourceReader& source_;
  QStringList errors_;
  std::vector<Line> lines_;
  int written_ = 0;
};

}  // namespace quarnel
