#pragma once
// Rounding to whole numbers as every stored result was rounded: to the nearest, a half going to
// the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2). Engines and rules share it.
#include <cmath>
#include <cstdint>

namespace quarnel {

// The program never changes the floating-point rounding mode, so nearbyint rounds to nearest
// with halves to even.
inline double roundHalfEven(double v) { return std::nearbyint(v); }

// The same as a 32-bit integer: an infinite value or not a number gives 0, a finite value
// beyond the range the nearest end of it.
std::int32_t roundHalfEvenInt32(double v);

}  // namespace quarnel
