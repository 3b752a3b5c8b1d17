/*
 * Maps message codes to their texts through one fixed table, so a caller can fetch a shared
 * message by the code the documentation uses.
 */
#include "data/Messages.h"

namespace quarnel {

namespace {

constexpr NumberedMessage kMessages[] = {
    {"REP27", kREP27}, {"REP28", kREP28},   {"AV30", kAV30},     {"AV32", kAV32},
    {"SR35", kSR35},   {"QNDD38", kQNDD38}, {"QNDD39", kQNDD39}, {"QNDD40", kQNDD40},
    {"MM16", kMM16},   {"MM18", kMM18},     {"MM19", kMM19},     {"MM33", kMM33},
    {"MM34", kMM34},   {"MM36", kMM36},     {"MM37", kMM37},     {"PR20", kPR20},
    {"PR21", kPR21},   {"REP22", kREP22},   {"REP23", kREP23},   {"REP24", kREP24},
    {"REP25", kREP25}, {"REP26", kREP26},   {"HELP1", kHELP1},   {"IE2", kIE2},
    {"IE3", kIE3},     {"IE5", kIE5},       {"IE6", kIE6},       {"IE8", kIE8},
    {"IE9", kIE9},     {"IE10", kIE10},     {"IE11", kIE11},     {"IE12", kIE12},
    {"IE13", kIE13},   {"QND13", kQND13},
};

}  // namespace

std::span<const NumberedMessage> numberedMessages() { return kMessages; }

QString message(QAnyStringView code) {
  for (const NumberedMessage& m : kMessages) {
    // Linear search with an exact, case-sensitive comparison, so "mm16" or "MM16." returns an
    // empty string.
    if (QAnyStringView::compare(code, QLatin1String(m.code)) == 0) return QString::fromUtf8(m.text);
  }
  return {};
}

}  // namespace quarnel
