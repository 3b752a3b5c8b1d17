#pragma once
// The guards for borrowing a dataset that others (windows, rules) may be using. One guard per
// purpose: a task that needs several declares ControlsOff first, so that the views are told
// once, after the cursor is back.
//
//   ControlsOff quiet(ds);                              // views quiet during a walk
//   CursorRestore keep(ds, CursorRestore::Position);    // the current row comes back
//   for (ds.first(); !ds.eof(); ds.next()) ...
//
//   ControlsOff quiet(ds);
//   DetailsOff still(ds);                               // details follow once, at the end
//   CursorRestore keep(ds, CursorRestore::Position);
//   for (ds.first(); !ds.eof(); ds.next()) ...
//
//   ControlsOff quiet(ds);
//   BulkAppend stream(ds);                              // rows written, not held
//   for (...) { ds.append(); ...; ds.post(); }
//
//   ShowStoredRows shown(db);                           // first: every cursor reads what the
//   ControlsOff quiet(ds);                              // run wrote once it has ended
#include <QString>

#include "platform/Database.h"
#include "platform/Dataset.h"

namespace quarnel {

// Keeps a dataset's views (grid models, bound controls) from being told of changes while the
// scope lives; they are told once when it ends, if anything changed (disableControls and
// enableControls, which nest).
class ControlsOff {
 public:
  explicit ControlsOff(Dataset& ds) : ds_(ds) { ds_.disableControls(); }
  ~ControlsOff() { ds_.enableControls(); }
  ControlsOff(const ControlsOff&) = delete;
  ControlsOff& operator=(const ControlsOff&) = delete;

 private:
  Dataset& ds_;
};

// Appends many rows through a dataset's events and rules without the cursor holding them
// while the scope lives (beginBulkAppend and endBulkAppend, which nest): memory stays flat in
// the rows written. At its end the details follow the last row posted; the other rows are read
// again when something needs them, so a view told of every row would read them all each time:
// declare ControlsOff first. A failure of the details at the end is dropped, since the scope
// may be ending by an exception.
class BulkAppend {
 public:
  explicit BulkAppend(Dataset& ds) : ds_(ds) { ds_.beginBulkAppend(); }
  ~BulkAppend();
  BulkAppend(const BulkAppend&) = delete;
  BulkAppend& operator=(const BulkAppend&) = delete;

 private:
  Dataset& ds_;
};

// Keeps a dataset's details (master-detail links) where they are while the scope lives: a walk
// over the master that reads nothing of them does not reload them at every row. They follow
// once when the scope ends, if the master moved (holdDetails and releaseDetails, which nest).
// Declare it before a CursorRestore of the same dataset, so that they follow the row restored.
// A failure of the details at the end is dropped, since the scope may be ending by an exception.
class DetailsOff {
 public:
  explicit DetailsOff(Dataset& ds) : ds_(ds) { ds_.holdDetails(); }
  ~DetailsOff();
  DetailsOff(const DetailsOff&) = delete;
  DetailsOff& operator=(const DetailsOff&) = delete;

 private:
  Dataset& ds_;
};

// Keeps one detail dataset where it is while the scope lives (holdFollowing and
// releaseFollowing); it follows its master once when the scope ends, if the master moved. A
// failure of the detail at the end is dropped, since the scope may be ending by an exception.
class FollowingOff {
 public:
  explicit FollowingOff(Dataset& ds) : ds_(ds) { ds_.holdFollowing(); }
  ~FollowingOff();
  FollowingOff(const FollowingOff&) = delete;
  FollowingOff& operator=(const FollowingOff&) = delete;

 private:
  Dataset& ds_;
};

// A run that writes rows past the cursors showing them (its own SQL, cursors of its own, a bulk
// append): when the scope ends, however it ends, every open dataset on the database whose rows
// it changed reads them again (Database::refreshChangedDatasets), so that windows and engines go
// on with the rows as stored and not as they were before the run. Declared before the run's
// other guards, so that it acts after they have ended. A failure to read them is dropped, since
// the scope may be ending by an exception.
class ShowStoredRows {
 public:
  explicit ShowStoredRows(Database& db) : db_(db) {}
  ~ShowStoredRows();
  ShowStoredRows(const ShowStoredRows&) = delete;
  ShowStoredRows& operator=(const ShowStoredRows&) = delete;

 private:
  Database& db_;
};

// Puts back what a task changes on a borrowed cursor when the scope ends, also by an
// exception. The parts, restored in this order:
//   CancelEdit an edit or insertion left pending (the remains of a failed step) is cancelled,
//              so that nothing below posts it;
//   OpenState  a cursor that was closed is closed again (one that was open is never reopened);
//   Filter     the filter text and whether it is on, when either differs;
//   Position   the row that was current, when the cursor is open and the row still in view.
// Restoring does what the dataset does (a filter switched on an open cursor posts a pending
// edit); a failure while restoring is dropped, since the scope may be ending by an exception.
class CursorRestore {
 public:
  enum Part : unsigned { OpenState = 1, Filter = 2, Position = 4, CancelEdit = 8 };

  explicit CursorRestore(Dataset& ds, unsigned parts = OpenState | Filter);
  ~CursorRestore();
  CursorRestore(const CursorRestore&) = delete;
  CursorRestore& operator=(const CursorRestore&) = delete;

 private:
  Dataset& ds_;
  unsigned parts_;
  bool wasActive_;
  QString filter_;
  bool filtered_;
  Bookmark mark_;
};

}  // namespace quarnel
