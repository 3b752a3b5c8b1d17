// libFuzzer target of an import reader, built once per source kind (QUARNEL_FUZZ_KIND is Dbf or
// Csv): any bytes either read through, twice, or give SourceError; anything else (a crash, a
// sanitizer report, a leak, another exception) is a fault.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "exchange/core/SourceReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarnel;
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  buffer->open(QIODevice::ReadOnly);
  try {
    const auto reader =
        openSource(SourceKind::QUARNEL_FUZZ_KIND, std::move(buffer), QStringLiteral("fuzz"));
    for (int pass = 0; pass < 2; ++pass) {
      while (reader->next())
        for (size_t i = 0; i < reader->columns().size(); ++i) {
          (void)reader->text(static_cast<int>(i)).size();
          (void)reader->value(static_cast<int>(i));
        }
      (void)reader->progress();
      reader->rewind();
    }
  } catch (const SourceError&) {
  }
  return 0;
}
