#include "widgets/PendingEdits.h"

#include <algorithm>
#include <vector>

namespace quarnel {

namespace {

std::vector<PendingEdit*>& registry() {
  static std::vector<PendingEdit*> all;
  return all;
}

bool registered(PendingEdit* e) {
  const auto& all = registry();
  return std::find(all.begin(), all.end(), e) != all.end();
}

}  // namespace

PendingEdit::PendingEdit() { registry().push_back(this); }

PendingEdit::~PendingEdit() {
  auto& all = registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool commitPendingEdits(Dataset& ds) {
  // A commit may show a box and so run events that destroy other controls: walk a copy and
  // skip entries that are gone.
  const std::vector<PendingEdit*> all = registry();
  bool ok = true;
  for (PendingEdit* e : all)
    if (registered(e) && e->pendingDataset() == &ds && !e->commitPending()) ok = false;
  return ok;
}

bool commitPendingEdits(std::initializer_list<Dataset*> datasets) {
  bool ok = true;
  for (Dataset* ds : datasets)
    if (ds->active() && !commitPendingEdits(*ds)) ok = false;
  return ok;
}

void discardPendingEdits(Dataset& ds) {
  const std::vector<PendingEdit*> all = registry();
  for (PendingEdit* e : all)
    if (registered(e) && e->pendingDataset() == &ds) e->discardPending();
}

}  // namespace quarnel
