#pragma once
// The DCF report log: notices and errors of batch valuation work. While the batch flag is set,
// the DCF Calculator, the DCF engine and the summing of DCF tons by price range write their
// problems here instead of showing message boxes. Every line is kept for the log window; a line
// about an area is also stored in AreaSmall, from which the small-area reports print.
//
// Callers pass the production units and tons as display texts (FormatThousands); they are turned
// back into numbers for AreaSmall. Both directions use the C locale, so a log written on a
// machine with a comma decimal separator stores the same figures.
#include <QString>
#include <functional>
#include <vector>

namespace quarnel {

class Dataset;

// value as "%<width>.<decimals>n": thousands separators "," and decimal point ".", whatever the
// user's locale, rounded half away from zero, blank-padded on the left to width characters.
QString FormatThousands(double value, int width, int decimals);

// Removes every "," and reads the rest as a number in the C locale (blanks around it allowed);
// 0 when that is not a finite number (empty text, a blank, letters).
double StrToFloatNoCommas(const QString& text);

// One line as the log window shows it; the two number columns keep the caller's texts.
struct TDCFReportLogLine {
  int AreaID = -1;
  QString AreaName;
  QString Message;
  QString LMUText;
  QString TonsText;
};

class TDCFReportLog {
 public:
  // areaSmall: a dataset over table AreaSmall; it is opened when needed.
  explicit TDCFReportLog(Dataset& areaSmall);
  TDCFReportLog(const TDCFReportLog&) = delete;
  TDCFReportLog& operator=(const TDCFReportLog&) = delete;

  // Empties AreaSmall and the lines and sets the batch flag.
  void StartLog();
  // Clears the batch flag; lines and AreaSmall records stay.
  void StopLog();
  // Adds one line; AreaID -1 means a line without an area, which is not stored in AreaSmall.
  // The second and third lines after StartLog become the small-area reports' project and seam
  // headings. An AreaSmall record that cannot be stored raises the dataset's error.
  void AddLogLine(int areaId, int mmid, const QString& areaName, const QString& message,
                  const QString& lmuText, const QString& tonsText, const QString& mmName,
                  const QString& geoLocation, double area);

  bool BatchLogging() const { return batchLogging_; }
  int LastLineIndex() const { return lastLineIndex_; }
  const std::vector<TDCFReportLogLine>& lines() const { return lines_; }
  const QString& ProjectHeading() const { return projectHeading_; }
  const QString& SeamHeading() const { return seamHeading_; }

  // Called after the lines change (also after a line whose record failed): the log window
  // repaints its view.
  std::function<void()> onLinesChanged;

 private:
  void linesChanged();

  Dataset& areaSmall_;
  bool batchLogging_ = false;
  int lastLineIndex_ = -1;
  std::vector<TDCFReportLogLine> lines_;
  QString projectHeading_;
  QString seamHeading_;
};

}  // namespace quarnel
