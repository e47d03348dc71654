#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zentrova::test {

// The colours zentrova_click_target paints, 0xRRGGBB, all opaque and far apart from each other:
// after i clicks it shows clickTargetColour(i).
inline constexpr std::array<std::uint32_t, 8> clickTargetColours{
    0xD62828,  // red
    0x2A9D3F,  // green
    0x1D4ED8,  // blue
    0xF4D03F,  // yellow
    0x8E24AA,  // purple
    0x00B8D4,  // cyan
    0xF57C00,  // orange
    0x212121,  // near black
};

inline constexpr std::uint32_t clickTargetColour(std::size_t clicks) {
    return clickTargetColours[clicks % clickTargetColours.size()];
}

}  // namespace zentrova::test
