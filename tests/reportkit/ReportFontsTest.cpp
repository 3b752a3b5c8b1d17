// The built-in report font: every text that asks for Arial is drawn in Liberation Sans with
// Arial's widths, on this machine and on one whose only fonts are DejaVu (a fresh Debian).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "reportkit/ReportDocument.h"
#include "reportkit/ReportFonts.h"

namespace quarnel {
namespace {

// Arial's (and Liberation Sans') digits are 1139/2048 of an em wide; DejaVu Sans' 1303/2048.
constexpr double kDigitsAt10Points = 10 * 1139.0 / 2048 * 10 / 72;  // ten digits, inches

// What a report of this process draws, one "name=value" a line: the family resolved for
// "Arial" in its four faces, the width of ten digits, and what "Liberation Serif" resolves to
// (the system's fonts: the program builds in the sans faces only).
QString probe() {
  QStringList out;
  for (const auto& [bold, italic] :
       {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    FontSpec f;
    f.bold = bold;
    f.italic = italic;
    const QFontInfo info(f.toFont());
    out << QStringLiteral("family%1%2=%3").arg(int(bold)).arg(int(italic)).arg(info.family());
    out << QStringLiteral("style%1%2=%3%4")
               .arg(int(bold))
               .arg(int(italic))
               .arg(info.bold() ? "bold" : "regular", info.italic() ? " italic" : "");
  }
  out << QStringLiteral("digits=%1")
             .arg(textmetrics::width(FontSpec{}, QStringLiteral("0123456789")), 0, 'f', 4);
  out << QStringLiteral("serif=%1")
             .arg(QFontInfo(QFont(QStringLiteral("Liberation Serif"))).family());
  return out.join(u'\n');
}

void expectArialDrawnInLiberationSans(const QString& probed) {
  for (const char* face : {"00", "10", "01", "11"}) {
    SCOPED_TRACE(face);
    EXPECT_TRUE(probed.contains(QStringLiteral("family%1=Liberation Sans\n").arg(face)))
        << probed.toStdString();
  }
  EXPECT_TRUE(probed.contains(QStringLiteral("style00=regular\n")));
  EXPECT_TRUE(probed.contains(QStringLiteral("style10=bold\n")));
  EXPECT_TRUE(probed.contains(QStringLiteral("style01=regular italic\n")));
  EXPECT_TRUE(probed.contains(QStringLiteral("style11=bold italic\n")));
  // Within the rounding of the font's pixel size at the measuring resolution.
  const qsizetype at = probed.indexOf(QStringLiteral("digits="));
  ASSERT_GE(at, 0);
  const double digits = probed.mid(at + 7, probed.indexOf(u'\n', at) - at - 7).toDouble();
  EXPECT_NEAR(digits, kDigitsAt10Points, 0.005) << probed.toStdString();
}

// Run in this process and, with QUARNEL_FONT_PROBE set, as the child of the test below, which
// reads what it wrote there.
TEST(ReportFontsTest, ArialIsDrawnInTheBuiltInFaceWithArialsWidths) {
  EXPECT_TRUE(reportfonts::load());
  EXPECT_EQ(reportfonts::family(QStringLiteral("Arial")), "Liberation Sans");
  EXPECT_EQ(reportfonts::family(QStringLiteral(" arial ")), "Liberation Sans");
  EXPECT_EQ(reportfonts::family(QStringLiteral("DejaVu Serif")), "DejaVu Serif");
  const QString probed = probe();
  expectArialDrawnInLiberationSans(probed);
  const QString file = qEnvironmentVariable("QUARNEL_FONT_PROBE");
  if (!file.isEmpty()) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(probed.toUtf8());
  }
  // Another family asked for by name is left to the machine.
  FontSpec serif;
  serif.family = QStringLiteral("DejaVu Serif");
  EXPECT_EQ(QFontInfo(serif.toFont()).family(), "DejaVu Serif");
}

// A machine whose only fonts are DejaVu: fontconfig reads a configuration that lists the
// DejaVu folder alone (and none of the system's aliases of Arial).
TEST(ReportFontsTest, AMachineWithOnlyDejaVuDrawsTheSame) {
  const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu");
  ASSERT_TRUE(QDir(dejavu).exists()) << "fonts-dejavu-core is not installed";
  QTemporaryDir dir;
  const QString conf = dir.filePath(QStringLiteral("fonts.conf"));
  QFile f(conf);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                         "<fontconfig>\n  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n"
                         "</fontconfig>\n")
              .arg(dejavu, dir.filePath(QStringLiteral("cache")))
              .toUtf8());
  f.close();
  const QString result = dir.filePath(QStringLiteral("probe.txt"));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
  env.remove(QStringLiteral("FONTCONFIG_PATH"));
  env.insert(QStringLiteral("QUARNEL_FONT_PROBE"), result);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral(
                  "--gtest_filter=ReportFontsTest.ArialIsDrawnInTheBuiltInFaceWithArialsWidths")});
  ASSERT_TRUE(child.waitForFinished(120000));
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString()
                                 << child.readAllStandardError().toStdString();
  QFile in(result);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QString probed = QString::fromUtf8(in.readAll()) + u'\n';
  expectArialDrawnInLiberationSans(probed);
  // The child saw DejaVu alone: the system's own Liberation faces were out of its reach.
  EXPECT_TRUE(probed.contains(QStringLiteral("serif=DejaVu"))) << probed.toStdString();
}

}  // namespace
}  // namespace quarnel
