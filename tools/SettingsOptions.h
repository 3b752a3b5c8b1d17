#pragma once
// The settings of the program's windows that change valuation numbers, as command-line options
// of the development tools. Each option sets appState() as its window would; without it the
// setting keeps the default of a new user:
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
#include <QByteArray>
#include <QSet>
#include <QString>

namespace quarnel {

class SettingsOptions {
 public:
  enum class Result { NotASetting, Taken, Bad };

  // Reads the option at argv[i], and its value at argv[i + 1] (i then moves onto the value),
  // into appState(). Bad for a missing or unknown value and for an option given twice; then
  // problem() says why.
  Result take(int argc, char** argv, int& i);
  const QByteArray& problem() const { return problem_; }

  // The options' part of a usage line.
  static const char* usage();
  // The settings in use, for a heading of the tools' output.
  static QString describe();

 private:
  Result bad(const char* problem);

  QSet<QString> seen_;
  QByteArray problem_;
};

}  // namespace quarnel
