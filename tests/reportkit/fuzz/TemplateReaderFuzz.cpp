// libFuzzer target of the report-template reader: any bytes give a template or a TemplateError,
// never a crash, a hang or a leak. A template that reads is also laid out over made-up rows, so
// the engine sees the odd templates the reader lets through.
//
//   cmake -S . -B /tmp/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUARNEL_FUZZ=ON
//   cmake --build /tmp/fuzz --target fuzz_template_reader
//   LSAN_OPTIONS=suppressions=tests/reportkit/fuzz/lsan.supp \
//     /tmp/fuzz/tests/fuzz_template_reader -dict=tests/reportkit/fuzz/template.dict \
//     -max_len=16384 -max_total_time=300 corpus/ programdata/RBReports
#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>

#include "reportkit/ReportTemplate.h"
#include "reportkit/TemplateEngine.h"

namespace {

// Rows of any field a template names: a number, a text and nothing in turn.
class AnyFields : public quarnel::ReportPipeline {
 public:
  int fieldIndex(const QString& name) const override { return int(qHash(name) % 7); }
  int rowCount() const override { return 5; }
  int currentRow() const override { return 0; }
  QVariant value(int row, int field) const override {
    switch ((row + field) % 3) {
      case 0: return 1234.5 * (row - 2);
      case 1: return QStringLiteral("Area %1 of a seam").arg(row);
      default: return {};
    }
  }
  QString displayText(int row, int field) const override { return value(row, field).toString(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Fonts for the layout. Never destroyed: libFuzzer ends a run with exit(), and an application
  // object destroyed by the exit handlers, after Qt's own globals, crashes there, which every
  // job of a run with -jobs would report as a crash. Held by a static pointer, it is no leak to
  // LeakSanitizer.
  static const QGuiApplication* const app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    const quarnel::ReportTemplate t =
        quarnel::ReportTemplate::parse(bytes, QStringLiteral("fuzz.rtm"));
    AnyFields rows;
    quarnel::runTemplateOnPipelines(t, [&rows](const QString&) { return &rows; });
  } catch (const quarnel::TemplateError&) {
    // The answer to a broken template.
  }
  return 0;
}
