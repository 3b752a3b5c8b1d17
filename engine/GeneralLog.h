#pragma once
// The general log of DCF runs: a trace of which area the DCF Calculator worked on, which step it
// reached and the errors the DCF engine raised. Entries are buffered in memory and written in
// dumps to "QNGeneral<n>.log" in the logs folder. When the buffer passes its high level (90% of
// 65,536 bytes) the current file is closed with "Continued in next log file" and the log goes
// on in the file with the next number.
//
// A file that cannot be written never stops a run or the closing of a window: the failure is
// reported once (a warning box) and the entries of that dump are dropped.
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <vector>

namespace quarnel {

class TGeneralLog {
 public:
  static constexpr int kBufferSize = 65536;
  static constexpr int kHighLevel = 90;    // percent of the buffer
  static constexpr int kRaisedLevel = 95;  // while the continuation line is written
  // Bytes an entry takes in the buffer besides its text: time stamp, kind and length.
  static constexpr int kEntryHeaderSize = 12;
  // A code entry: the header and its four numbers.
  static constexpr int kCodeEntrySize = kEntryHeaderSize + 16;

  // logsFolder: the folder of the log files (LogsFolder). Numbering starts at 0.
  explicit TGeneralLog(const QString& logsFolder);
  TGeneralLog(const TGeneralLog&) = delete;
  TGeneralLog& operator=(const TGeneralLog&) = delete;

  int LogFileNumber() const { return logFileNumber_; }
  // LogsFolder + "QNGeneral" + LogFileNumber + ".log".
  QString FileName() const;

  // A text entry.
  void WriteText(const QString& text);
  // A code entry (place, step, a number that is not used, sub-step), turned into text when
  // the entry is written.
  void WriteCode(int place, int step, int unused, int subStep);
  // Writes the buffered entries to the current file and empties the buffer (see the class
  // comment for files that cannot be written).
  void Dump();

  // Text of a code entry: the place's name followed by the step's text.
  static QString CodeText(int place, int step, int subStep);

  // RunInProgress of the calculator: a rollover during a run writes the continuation line.
  std::function<bool()> runInProgress;
  // Milliseconds since the log was created; tests replace it.
  std::function<qint64()> clock;

  int BufferUsed() const { return used_; }
  int HighLevel() const { return highLevel_; }

 private:
  struct Entry {
    qint64 ms = 0;
    bool code = false;
    QString text;
    int place = 0, step = 0, subStep = 0;
  };
  void add(Entry e, int size);
  // Free bytes below which the buffer is past the current high level.
  int freeLimit() const;
  void rollover();
  static QString timeStamp(qint64 ms);

  QString folder_;
  int logFileNumber_ = 0;
  int highLevel_ = kHighLevel;
  int used_ = 0;
  bool inRollover_ = false;
  bool failureReported_ = false;
  std::vector<Entry> entries_;
  QElapsedTimer timer_;
};

}  // namespace quarnel
