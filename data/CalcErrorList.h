#pragma once
// The calculation-error list: engines and report preparation append one line per problem;
// the list window shows the lines and observes new ones. Works with no window at all.
#include <QString>
#include <QStringList>

#include "platform/Notification.h"

namespace quarnel {

class CalcErrorList {
 public:
  void add(const QString& line);
  void clear();
  const QStringList& lines() const { return lines_; }
  bool isEmpty() const { return lines_.isEmpty(); }
  // Raised after each added line (the list window and its red indicator buttons attach).
  Notification<const QString&> onAdd;

 private:
  QStringList lines_;
};

// The one list of the run.
CalcErrorList& calcErrors();

}  // namespace quarnel
