/*
 * Exercises TGeneralLog, which buffers timestamped entries in memory and writes them to numbered
 * log files in the folder it is given, on Dump or when the buffer fills. The fixture gives each
 * log a fresh temporary folder and swaps its clock for one that reads the member now, so the
 * stamps are fixed: 12345 prints as 0012.345. The tests follow one file across several dumps, the
 * roll to the next file, text already in a file, and a folder that cannot be written.
 */
#include "engine/GeneralLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Prompt.h"

namespace quarnel {
namespace {

// Written ahead of the first entry of a file the log creates itself; a file that already exists
// gets none, as the continuation test shows. Every line ends in CR LF.
const QByteArray kHeader =
    "Quarnel 1.2.7a begin of General Log\r\n" + QByteArray(77, '=') + "\r\n\r\n";
// Appended by every dump, even one with nothing buffered.
const QByteArray kFooter = QByteArray(40, '=') + "Quarnel 1.2.7a End of General Log\r\n";

// A file that cannot be opened reads as empty, so a missing log fails the comparison rather than
// the read.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class GeneralLogTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Declared after dir, so the folder exists and has its path when the log is built.
  TGeneralLog log{dir.path()};
  qint64 now = 12345;
  void SetUp() override {
    // The clock is called at each write, so changing now moves only the stamps of the entries
    // written after it.
    log.clock = [this] { return now; };
  }
  QString file(int n) const { return dir.path() + QStringLiteral("/QNGeneral%1.log").arg(n); }
};

TEST_F(GeneralLogTest, DumpsWriteHeaderOnceThenEntriesAndFooters) {
  EXPECT_EQ(log.FileName(), file(0));
  log.WriteText(QStringLiteral("Area ID: 7"));
  log.WriteCode(0, 1, 0, 0);
  log.Dump();
  EXPECT_EQ(readFile(file(0)), kHeader +
                                   "0012.345 : Area ID: 7\r\n"
                                   "0012.345 : CalDCFReport - Cal DCF\r\n" +
                                   kFooter);
  now = 1234567;
  log.WriteCode(0, 2, 0, 0);
  log.Dump();
  log.Dump();  // closing the calculator with nothing buffered: only a footer
  EXPECT_EQ(readFile(file(0)), kHeader +
                                   "0012.345 : Area ID: 7\r\n"
                                   "0012.345 : CalDCFReport - Cal DCF\r\n" +
                                   kFooter +
                                   "1234.567 : CalDCFReport - Free MM and DCF objects\r\n" +
                                   kFooter + kFooter);
  EXPECT_EQ(log.BufferUsed(), 0);
}

TEST_F(GeneralLogTest, CodeEntryTexts) {
  EXPECT_EQ(TGeneralLog::CodeText(0, 0, 0), QStringLiteral("CalDCFReport - Cal Mine Model"));
  EXPECT_EQ(TGeneralLog::CodeText(0, 1, 0), QStringLiteral("CalDCFReport - Cal DCF"));
  EXPECT_EQ(TGeneralLog::CodeText(0, 2, 0),
            QStringLiteral("CalDCFReport - Free MM and DCF objects"));
}

TEST_F(GeneralLogTest, RollsOverToTheNextFileDuringARun) {
  bool running = true;
  log.runInProgress = [&] { return running; };
  // Each entry takes its text and a 12-byte header; rollover when fewer than 6,554 bytes are
  // free, that is past 58,982 bytes.
  const QString text = QStringLiteral("Area ID: ") + QString(91, QLatin1Char('x'));  // 100 bytes
  int written = 0;
  while (log.LogFileNumber() == 0) {
    log.WriteText(text);
    ++written;
    ASSERT_LT(written, 1000);
  }
  // Each entry takes 100 + 12 = 112 bytes: 526 entries use 58,912, still under the limit, so the
  // 527th, reaching 59,024, starts the next file.
  EXPECT_EQ(written, 58983 / 112 + 1);
  EXPECT_EQ(log.BufferUsed(), 0);
  EXPECT_EQ(log.HighLevel(), TGeneralLog::kHighLevel);
  const QByteArray first = readFile(file(0));
  EXPECT_TRUE(first.startsWith(kHeader));
  // The entries before the roll end with the continuation line because runInProgress returned
  // true.
  EXPECT_TRUE(first.endsWith("Continued in next log file\r\n" + kFooter));
  EXPECT_EQ(first.count("Area ID: "), written);

  log.WriteText(QStringLiteral("Area ID: 8"));
  log.Dump();
  // The new file gets its own header.
  EXPECT_EQ(readFile(file(1)), kHeader + "0012.345 : Area ID: 8\r\n" + kFooter);

  // Outside a run the file changes without the continuation line.
  running = false;
  while (log.LogFileNumber() == 1) log.WriteText(text);
  EXPECT_FALSE(readFile(file(1)).contains("Continued in next log file"));
}

TEST_F(GeneralLogTest, ContinuationFileMayAlreadyHoldText) {
  QFile old(file(0));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("earlier run\r\n");
  old.close();
  log.WriteText(QStringLiteral("Area ID: 1"));
  log.Dump();
  // No header goes in front: the entry follows the earlier text directly.
  EXPECT_EQ(readFile(file(0)), "earlier run\r\n0012.345 : Area ID: 1\r\n" + kFooter);
}

TEST_F(GeneralLogTest, UnwritableFileIsReportedOnceAndTheRunGoesOn) {
  // The folder does not exist, so every attempt to open the log file fails.
  TGeneralLog bad(dir.path() + QStringLiteral("/missing/folder"));
  ScriptedPrompt prompt;
  prompt.expect(PromptKind::Warning, QStringLiteral("general log could not be written"));
  bad.WriteText(QStringLiteral("Area ID: 1"));
  EXPECT_NO_THROW(bad.Dump());
  bad.WriteText(QStringLiteral("Area ID: 2"));
  EXPECT_NO_THROW(bad.Dump());
  EXPECT_EQ(bad.BufferUsed(), 0);  // nothing piles up behind a file that cannot be written
  EXPECT_TRUE(prompt.failures().isEmpty()) << prompt.failures().join('\n').toStdString();
  // Two failed dumps show a single warning.
  EXPECT_EQ(prompt.shown().size(), 1);

  // Once the file can be written again, a later failure is reported again.
  ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/missing/folder")));
  // With the folder created, even a dump with nothing buffered opens the file and creates it.
  bad.Dump();
  EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/missing/folder/QNGeneral0.log")));
}

}  // namespace
}  // namespace quarnel
