#pragma once
// The fixed list of datasets the main window opens with a database, in their order, and the
// order it closes them in.
#include <QString>
#include <vector>

namespace quarnel {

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

}  // namespace quarnel
