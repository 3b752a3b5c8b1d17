#pragma once
// A printable list: a title, a boxed heading row and one boxed row per entry, each column as
// wide as its widest text (all scaled down together when the page is too narrow), repeated
// headings on every page and "Page n" at the foot. Numbers read right-aligned.
#include <QString>
#include <QStringList>
#include <vector>

#include "reportkit/ReportDocument.h"

namespace quarnel {

struct ListColumn {
  QString heading;
  bool rightAligned = false;
};

ReportDocument listReport(const QString& title, const std::vector<ListColumn>& columns,
                          const std::vector<QStringList>& rows);

}  // namespace quarnel
