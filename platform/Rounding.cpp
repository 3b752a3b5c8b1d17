/*
 * Rounds a double half to even into a clamped int32.
 */
#include "platform/Rounding.h"

#include <algorithm>
#include <limits>

namespace quarnel {

std::int32_t roundHalfEvenInt32(double v) {
  if (!std::isfinite(v)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // Clamping before the cast keeps it within int32's range.
  return static_cast<std::int32_t>(std::clamp(roundHalfEven(v), lo, hi));
}

}  // namespace quarnel
