/*
 * Holds the run's calculation-error lines in one function-local static list and notifies observers
 * after each append.
 */
#include "data/CalcErrorList.h"

namespace quarnel {

void CalcErrorList::add(const QString& line) {
  lines_ << line;
  if (onAdd) onAdd(line);
}

void CalcErrorList::clear() { lines_.clear(); }

CalcErrorList& calcErrors() {
  static CalcErrorList list;
  return list;
}

}  // namespace quarnel
