/*
 * Buffers trace entries, either texts or coded place and step numbers, each with the milliseconds
 * of its clock, and counts their bytes against a fixed buffer size. When the free space falls
 * below the current high level, the log rolls over: it adds the continuation line during a run,
 * dumps, and moves to the next file number. Dump turns code entries into text only at write time
 * and ends every dump with a footer line. It writes the header only into an empty file. A failed
 * write warns once until a later dump succeeds.
 */
#include "engine/GeneralLog.h"

#include <QFile>

#include <cmath>

#include "data/Globals.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

const char kCrLf[] = "\r\n";
const char kContinued[] = "Continued in next log file";
const char kHeaderTitle[] = "Quarnel 1.2.7a begin of General Log";
const char kFooterTitle[] = "Quarnel 1.2.7a End of General Log";

}  // namespace

TGeneralLog::TGeneralLog(const QString& logsFolder) : folder_(withTrailingSlash(logsFolder)) {
  timer_.start();
  clock = [this] { return timer_.elapsed(); };
}

QString TGeneralLog::FileName() const {
  return folder_ + QStringLiteral("QNGeneral") + QString::number(logFileNumber_) +
         QStringLiteral(".log");
}

void TGeneralLog::WriteText(const QString& text) {
  Entry e;
  e.text = text;
  // The size is the UTF-8 byte count plus the fixed entry header, so text outside Latin-1 fills
  // the buffer faster than its character count suggests.
  add(std::move(e), kEntryHeaderSize + static_cast<int>(text.toUtf8().size()));
}

void TGeneralLog::WriteCode(int place, int step, int /*unused*/, int subStep) {
  Entry e;
  e.code = true;
  e.place = place;
  e.step = step;
  e.subStep = subStep;
  add(std::move(e), kCodeEntrySize);
}

QString TGeneralLog::CodeText(int place, int step, int subStep) {
  QString text;
  if (place == 0) {
    text = QStringLiteral("CalDCFReport");
    switch (step) {
      case 0: text += QStringLiteral(" - Cal Mine Model"); break;
      case 1: text += QStringLiteral(" - Cal DCF"); break;
      case 2: text += QStringLiteral(" - Free MM and DCF objects"); break;
      default: text += QStringLiteral(" - step %1").arg(step); break;
    }
  } else {
    text = QStringLiteral("Place %1 - step %2").arg(place).arg(step);
  }
  if (subStep != 0) text += QStringLiteral(" - %1").arg(subStep);
  return text;
}

QString TGeneralLog::timeStamp(qint64 ms) {
  if (ms < 0) ms = 0;
  // Seconds padded to four digits and milliseconds to three: 61234 ms gives "0061.234 : ".
  return QStringLiteral("%1.%2 : ")
      .arg(ms / 1000, 4, 10, QLatin1Char('0'))
      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

int TGeneralLog::freeLimit() const {
  // At the 90% level 65536 x 90 / 100 = 58982.4 rounds to 58982, leaving 6554 bytes; a rollover
  // starts once fewer free bytes than that remain.
  return kBufferSize - static_cast<int>(std::lround(kBufferSize * highLevel_ / 100.0));
}

void TGeneralLog::add(Entry e, int size) {
  e.ms = clock ? clock() : 0;
  entries_.push_back(std::move(e));
  used_ += size;
  // inRollover_ keeps the continuation line, itself added through this method, from starting a
  // second rollover inside the first.
  if (!inRollover_ && kBufferSize - used_ < freeLimit()) rollover();
}

void TGeneralLog::rollover() {
  inRollover_ = true;
  if (runInProgress && runInProgress()) {
    highLevel_ = kRaisedLevel;
    WriteText(QString::fromLatin1(kContinued));
  }
  Dump();
  highLevel_ = kHighLevel;
  // The file number advances even when the dump could not be written, so the next entries go to a
  // new file.
  ++logFileNumber_;
  inRollover_ = false;
}

void TGeneralLog::Dump() {
  QByteArray out;
  for (const Entry& e : entries_) {
    out += timeStamp(e.ms).toUtf8();
    out += (e.code ? CodeText(e.place, e.step, e.subStep) : e.text).toUtf8();
    out += kCrLf;
  }
  out += QByteArray(40, '=') + kFooterTitle + kCrLf;
  // The buffer is emptied before the file is opened, so the entries of a failed dump are lost.
  entries_.clear();
  used_ = 0;

  QFile file(FileName());
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Append);
  // Only an empty file gets the header, so later dumps appended under the same number add just
  // their entries and footer.
  if (ok && file.size() == 0) {
    const QByteArray header =
        QByteArray(kHeaderTitle) + kCrLf + QByteArray(77, '=') + kCrLf + kCrLf;
    ok = file.write(header) == header.size();
  }
  if (ok) ok = file.write(out) == out.size();
  if (ok) ok = file.flush();
  if (ok) {
    failureReported_ = false;
    return;
  }
  // A trace must never end a run: say so once, until a later dump succeeds again.
  if (failureReported_) return;
  failureReported_ = true;
  prompts().ask(PromptKind::Warning, PromptButtons::Ok,
                QStringLiteral("The general log could not be written to\r%1\r%2")
                    .arg(FileName(), file.errorString()),
                {});
}

}  // namespace quarnel
