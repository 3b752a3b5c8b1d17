#include "platform/CursorGuards.h"

#include "platform/Errors.h"

namespace quarnel {

BulkAppend::~BulkAppend() {
  try {
    ds_.endBulkAppend();
  } catch (...) {
    logDroppedError("Ending a bulk append");
  }
}

DetailsOff::~DetailsOff() {
  try {
    ds_.releaseDetails();
  } catch (...) {
    logDroppedError("Letting the details follow again");
  }
}

FollowingOff::~FollowingOff() {
  try {
    ds_.releaseFollowing();
  } catch (...) {
    logDroppedError("Letting a detail follow again");
  }
}

ShowStoredRows::~ShowStoredRows() {
  try {
    db_.refreshChangedDatasets();
  } catch (...) {
    logDroppedError("Reading the rows a run wrote");
  }
}

CursorRestore::CursorRestore(Dataset& ds, unsigned parts)
    : ds_(ds),
      parts_(parts),
      wasActive_(ds.active()),
      filter_(ds.filter()),
      filtered_(ds.filtered()),
      mark_((parts & Position) && ds.active() ? ds.bookmark() : Bookmark{}) {}

CursorRestore::~CursorRestore() {
  try {
    if ((parts_ & CancelEdit) &&
        (ds_.state() == DatasetState::Edit || ds_.state() == DatasetState::Insert))
      ds_.cancel();
    // Closed before the filter: a cursor going back to closed need not show its rows under the old
    // filter.
    if ((parts_ & OpenState) && !wasActive_) ds_.close();
    if ((parts_ & Filter) && (ds_.filter() != filter_ || ds_.filtered() != filtered_)) {
      ds_.setFiltered(false);
      ds_.setFilter(filter_);
      ds_.setFiltered(filtered_);
    }
    // Last: the row may be one that only the restored filter shows.
    if ((parts_ & Position) && ds_.active() && ds_.bookmarkValid(mark_)) ds_.gotoBookmark(mark_);
  } catch (...) {
    logDroppedError("Restoring a cursor");
  }
}

}  // namespace quarnel
