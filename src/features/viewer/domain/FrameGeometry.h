#pragma once

#include <algorithm>

namespace zentrova {

// Clamps into [low, high]; when the range is empty (low > high) the upper bound wins, so
// a frame stays inside bounds that are too small for its minimum size rather than
// leaving them. Never undefined, unlike std::clamp with crossed bounds.
inline double clampRange(double value, double low, double high) {
    if (low > high) return high;
    return std::clamp(value, low, high);
}

}  // namespace zentrova
