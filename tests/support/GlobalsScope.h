#pragma once
// Every program-wide value a test may change, at its start value while the scope lives and
// again when it ends, so that no test leaks into the next: the app state, the calculation-error
// list, the open-database flags and the cached calculated values. The folders (appFolders())
// come back as they were when the scope began.
#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/Globals.h"
#include "platform/Dataset.h"

namespace quarnel::test {

class GlobalsScope {
 public:
  GlobalsScope() { reset(); }
  ~GlobalsScope() {
    appFolders() = folders_;
    reset();
  }
  GlobalsScope(const GlobalsScope&) = delete;
  GlobalsScope& operator=(const GlobalsScope&) = delete;

 private:
  static void reset() {
    appState() = AppState{};
    calcErrors().clear();
    DatabaseIsOpen = false;
    CurrentDatabaseName.clear();
    Dataset::invalidateCalculatedFields();
  }
  Folders folders_ = appFolders();
};

}  // namespace quarnel::test
