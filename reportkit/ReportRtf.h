#pragma once
// The display list as a Rich Text Format document, for word processors: each printed line a
// paragraph of exact height at its baseline, its texts placed by tab stops at their positions
// and alignments, in their fonts; each page ends with a page break. Lines, frames and shading
// are left out.
#include <QByteArray>

#include "reportkit/ReportDocument.h"

namespace quarnel {

QByteArray toRtf(const ReportDocument& doc);

}  // namespace quarnel
