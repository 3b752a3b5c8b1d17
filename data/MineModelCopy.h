#pragma once
// Copies the mine model current in the mine-data module, with its sections, assumptions, crews,
// crew members, equipment groups and lines, to a new model of the same name in the same
// database. It reads through the copy data module's cursors on the second handle and writes
// through its cursors on the current database, so writing never moves the rows being read.
// The whole copy is one transaction: a failure leaves the database as it was.
#include <QString>
#include <functional>

namespace quarnel {

class Dataset;
class TCopyDataForm;
class TQuarnelDataForm;

class TMineModelCopy {
 public:
  TMineModelCopy(TCopyDataForm& copy, TQuarnelDataForm& mineData);

  // Opens and closes every source and destination dataset.
  void Open();
  void Close();

  // Copies the current model; a problem is shown as its error box and returns false. After a
  // copy the blank crew and equipment rows of the source model are purged.
  bool Run();

  // The progress bar, 0 to 100, told after every change.
  std::function<void(int)> Progress;
  // Runs before every row is posted (a test hook: throwing fails that row).
  std::function<void(Dataset&)> BeforePost;

  // The key of the new model after a copy.
  int NewModelId = 0;
  // The last run found no model to copy (nothing was tried).
  bool FilterFailed = false;

 private:
  void advance();
  int countWork();
  void copyModel();

  TCopyDataForm& copy_;
  TQuarnelDataForm& mineData_;
  int position_ = 0;
  int step_ = 0;
};

}  // namespace quarnel
