#pragma once
// What the development tools share: their command line and the database they open.
//
// Command line: <database folder>, the tool's options that take an id (--seam ID, --model ID
// ...), and the settings options: what a user sets in the program's windows that changes the
// numbers. Each settings option sets appState() as its window would; without it the setting
// keeps the default of a new user:
//
//   --cost-type cash|yearly   reports window: "Cash Cost" (default) or "Yearly Cost"; cash cost
//                             leaves depreciation and amortisation out of the statement
//   --prep-plant-cost TEXT    Setup window: the default preparation-plant cost per ton as typed
//                             (default "3.49"), used by a section without a cost of its own. The
//                             engine reads it as the program does: a text that is not a number
//                             fails every run that needs it with a calculation error
//   --prep-plant-calculator   main menu: the preparation-plant calculator is installed
//   --allow-prep-plant-costs  main menu: "Allow use of Prep Plant Calculators Costs" is checked;
//                             with both, a section set to use the calculator's costs gets them
#include <QString>
#include <QStringList>
#include <map>
#include <utility>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "platform/Database.h"

namespace quarnel {

class ToolCommandLine {
 public:
  // name: the program's name; synopsis: its arguments before the settings options, for the
  // usage line; idOptions: its options that take an id, such as "--seam".
  ToolCommandLine(const char* name, const char* synopsis, QStringList idOptions)
      : name_(name), synopsis_(synopsis), idOptions_(std::move(idOptions)) {}

  // Reads the arguments; the settings options go to appState() at once. Returns the exit code
  // when the tool is done: 0 after --help, 2 after a bad argument (an unknown option, a second
  // folder or none, a missing or bad value, an option given twice); -1 to go on.
  int parse(int argc, char** argv);
  // Writes the problem and the usage line to standard error; returns 2.
  int usage(const char* problem) const;

  const QString& folder() const { return folder_; }
  // The id given with the option; 0 when it was not given.
  int id(const QString& option) const;

  // The settings in use, for a heading of the tools' output.
  static QString settingsText();

 private:
  const char* name_;
  const char* synopsis_;
  QStringList idOptions_;
  QStringList seen_;
  QString folder_;
  std::map<QString, int> ids_;
};

// Writes a line to standard output.
void out(const QString& line);

// A text of the data (a name, a message) as one field of a tab-separated line: backslash, tab,
// carriage return (the program's line break in messages) and line feed written as \\, \t, \r
// and \n.
QString field(const QString& text);

// A database folder opened for the tools as the program opens it (openDatabaseTables), with the
// two data modules on it. Crew and equipment costs are computed, as after the program's first
// activation. A file the program knows to be sound (the user's settings) stays known so through
// the tool's writes (FollowIfKnownSound). Opening failures raise the dataset layer's errors.
class ToolDatabase {
 public:
  explicit ToolDatabase(const QString& folder);
  ~ToolDatabase();
  ToolDatabase(const ToolDatabase&) = delete;
  ToolDatabase& operator=(const ToolDatabase&) = delete;

  Database db{QStringLiteral("nxQuarnelData")};
  TQuarnelDataForm mineData{db};
  TProjectDataForm projectData{db, mineData};
};

}  // namespace quarnel
