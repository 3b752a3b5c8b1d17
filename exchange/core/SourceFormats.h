#pragma once
// The two source formats behind openSource (SourceReader.h); not for other callers.
#include <QIODevice>
#include <memory>

#include "exchange/core/SourceReader.h"

namespace quarnel {

std::unique_ptr<SourceReader> openDbfSource(std::unique_ptr<QIODevice> device,
                                            const QString& fileName);
std::unique_ptr<SourceReader> openCsvSource(std::unique_ptr<QIODevice> device,
                                            const QString& fileName);

}  // namespace quarnel
