/*
 * Keeps the calculator's report log in two places: rows in the AreaSmall dataset and an in-memory
 * list of lines, with onLinesChanged fired after each change. StartLog must run first, since it
 * empties the table and resets the line counter. AddLogLine then appends one line at a time.
 * FormatThousands and StrToFloatNoCommas turn numbers into padded text and back.
 */
#include "engine/DCFReportLog.h"

#include <cmath>

#include "data/SchemaNames.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"

namespace quarnel {

// With 2 decimals the picture becomes "#,##0.00". The text is padded on the left to width and is
// never cut when it is longer.
QString FormatThousands(double value, int width, int decimals) {
  QString picture = QStringLiteral("#,##0");
  if (decimals > 0) picture += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
  // formatFloat always writes "," and "."; it never consults the user's locale.
  return formatFloat(picture, value).rightJustified(width, QLatin1Char(' '));
}

// Commas are removed, so "1,234.5" reads as 1234.5. Unparsable, infinite or NaN text gives 0.
double StrToFloatNoCommas(const QString& text) {
  QString s = text;
  s.remove(QLatin1Char(','));
  bool ok = false;
  // QString::toDouble reads the C locale and skips surrounding blanks.
  const double v = s.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

TDCFReportLog::TDCFReportLog(Dataset& areaSmall) : areaSmall_(areaSmall) {}

void TDCFReportLog::StartLog() {
  if (!areaSmall_.active()) areaSmall_.open();
  areaSmall_.checkBrowseMode();
  {
    // One transaction: the log is emptied at every activation of the calculator.
    Transaction tx(*areaSmall_.database());
    // Rows are removed from the front until the table is empty.
    areaSmall_.first();
    while (!areaSmall_.isEmpty()) areaSmall_.remove();
    tx.commit();
  }
  lines_.clear();
  batchLogging_ = true;
  // At -1, the first logged line gets index 0, so the second and third messages become the project
  // and seam headings.
  lastLineIndex_ = -1;
  linesChanged();
}

void TDCFReportLog::StopLog() { batchLogging_ = false; }

void TDCFReportLog::AddLogLine(int areaId, int mmid, const QString& areaName,
                               const QString& message, const QString& lmuText,
                               const QString& tonsText, const QString& mmName,
                               const QString& geoLocation, double area) {
  // The destructor fires linesChanged on every exit, including when the dataset throws.
  struct Repaint {
    TDCFReportLog* log;
    ~Repaint() { log->linesChanged(); }
  } repaint{this};

  ++lastLineIndex_;
  if (lastLineIndex_ == 1) projectHeading_ = message;
  if (lastLineIndex_ == 2) seamHeading_ = message;

  // Lines with areaId -1 stay only in memory and never reach the table.
  if (areaId != -1) {
    if (!areaSmall_.active()) areaSmall_.open();
    try {
      areaSmall_.append();
      areaSmall_.fieldByName(db::AreaSmall::AreaID).setAsInteger(areaId);
      areaSmall_.fieldByName(db::AreaSmall::AreaName).setAsString(areaName);
      areaSmall_.fieldByName(db::AreaSmall::Message).setAsString(message);
      areaSmall_.fieldByName(db::AreaSmall::TonsOfCoal).setAsFloat(StrToFloatNoCommas(tonsText));
      areaSmall_.fieldByName(db::AreaSmall::LMU).setAsFloat(StrToFloatNoCommas(lmuText));
      areaSmall_.fieldByName(db::AreaSmall::MMID).setAsInteger(mmid);
      areaSmall_.fieldByName(db::AreaSmall::MMName).setAsString(mmName);
      areaSmall_.fieldByName(db::AreaSmall::Area).setAsFloat(area);
      areaSmall_.fieldByName(db::AreaSmall::Geo_Location).setAsString(geoLocation);
      areaSmall_.post();
    } catch (...) {
      // Leave the cursor usable for the next line; the caller sees the error.
      areaSmall_.cancel();
      throw;
    }
  }
  // This line is reached only when the row was posted or no row was needed.
  lines_.push_back({areaId, areaName, message, lmuText, tonsText});
}

void TDCFReportLog::linesChanged() {
  if (onLinesChanged) onLinesChanged();
}

}  // namespace quarnel
