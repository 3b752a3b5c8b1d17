#pragma once
// The report cursors a template run opened and filtered: when this goes, each is unfiltered and
// closed, whatever happened (a run that fails leaves no filter behind).
#include <QString>
#include <exception>
#include <vector>

#include "platform/Dataset.h"

namespace quarnel {

class PreparedCursors {
 public:
  PreparedCursors() = default;
  PreparedCursors(const PreparedCursors&) = delete;
  PreparedCursors& operator=(const PreparedCursors&) = delete;
  ~PreparedCursors() {
    for (Dataset* ds : cursors_) {
      try {
        ds->setFiltered(false);
        ds->setFilter(QString());
        ds->close();
      } catch (const std::exception&) {
        // A cursor that only read has nothing to lose; the others are still undone.
      }
    }
  }
  // Opens the cursor; from now on it is undone when this goes.
  Dataset& open(Dataset& ds) {
    cursors_.push_back(&ds);
    if (!ds.active()) ds.open();
    return ds;
  }
  static void filter(Dataset& ds, const QString& text) {
    ds.setFilter(text);
    ds.setFiltered(true);
  }

 private:
  std::vector<Dataset*> cursors_;
};

}  // namespace quarnel
