#pragma once
// Controls can hold a change the user has made but not yet written to the dataset (a line edit
// that still has the focus, an open grid cell editor). Commands that post, move or refresh a
// dataset from elsewhere (a navigator button takes no focus, a menu command) write those
// changes first, so that no typed value is silently dropped.
#include <initializer_list>

#include "platform/Dataset.h"

namespace quarnel {

class PendingEdit {
 public:
  PendingEdit(const PendingEdit&) = delete;
  PendingEdit& operator=(const PendingEdit&) = delete;

  // The dataset the held change belongs to; nullptr when nothing is held.
  virtual Dataset* pendingDataset() const = 0;
  // Writes the held change; false when the dataset refused it (the control has shown why).
  virtual bool commitPending() = 0;
  // Drops the held change and shows the field's value again.
  virtual void discardPending() = 0;

 protected:
  PendingEdit();
  virtual ~PendingEdit();
};

// Writes every change held for the dataset; false when one was refused.
bool commitPendingEdits(Dataset& ds);
// The same for each active dataset, every one offered even after a refusal; false when one was
// refused. A window that posts them posts none then: a refused value keeps its record in the
// edit and its masters where they are.
bool commitPendingEdits(std::initializer_list<Dataset*> datasets);
// Drops every change held for the dataset.
void discardPendingEdits(Dataset& ds);

}  // namespace quarnel
