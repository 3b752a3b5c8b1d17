#pragma once
// Opening a database: the fixed list of datasets the program opens with a database, in their
// order, and the order it closes them in. The main window, the tools and the tests open and
// close a database through openDatabaseTables and closeDatabaseTables.
#include <QString>
#include <functional>
#include <vector>

#include "platform/Notification.h"

namespace quarnel {

class Database;
class Dataset;
class TProjectDataForm;
class TQuarnelDataForm;

// Label of the point at which the database counts as open and its commands are enabled.
inline constexpr char kDatabaseOpenStep[] = "DatabaseOpen";

struct OpenStep {
  QString label;     // CurrentOpenStep while the dataset opens
  Dataset* dataset;  // null for the kDatabaseOpenStep point
};

// The 40 datasets up to the groupings, the "DatabaseOpen" point, then the 7 after it.
std::vector<OpenStep> databaseOpenSteps(TQuarnelDataForm& mineData, TProjectDataForm& projects);
// Closing order; the preparation-plant tables are not in it (closed only when open).
std::vector<Dataset*> databaseCloseOrder(TQuarnelDataForm& mineData, TProjectDataForm& projects);

// The news of a change of database that every window showing something of it listens to, so
// that none goes on showing a database no longer open: Closing runs before the datasets close
// (a window posts what it holds, then closes or forgets the figures and state it shows),
// Opened once every dataset of the list is open (a window shows the database now open). A
// window attaches in its constructor and keeps the attachment as a member.
struct DatabaseNotices {
  Notification<> Closing;
  Notification<> Opened;
};
DatabaseNotices& databaseNotices();

// Opens the database handle (the modules' database) and then the steps in their order; each
// step is passed to `reached` before its dataset opens (the kDatabaseOpenStep point too). A
// failure, also one thrown by `reached`, closes everything again (closeDatabaseTables) and
// goes on to the caller; the step that failed is the last one `reached` saw. Opened follows
// the last step.
void openDatabaseTables(Database& db, TQuarnelDataForm& mineData, TProjectDataForm& projects,
                        const std::function<void(const OpenStep&)>& reached = {});
// Closing runs first (a listener that fails does not stop the close: false then); then the
// datasets close in their closing order, the preparation-plant tables when open, then the
// handle. One that fails to close keeps neither the others nor the handle open; false then.
bool closeDatabaseTables(Database& db, TQuarnelDataForm& mineData, TProjectDataForm& projects);

}  // namespace quarnel
