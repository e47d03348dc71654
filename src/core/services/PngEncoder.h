#pragma once

#include <cstdint>
#include <string>

namespace zentrova {

// A fast PNG writer for screenshots: 8-bit RGB, the "up" row filter and ISA-L deflate at
// level 2. On desktops with photos and gradients as well as flat interface parts this
// stays within about 15 % of zlib's default size at a fraction of its time. Its buffers
// are kept between calls, so a resident process pays for their pages once.
class PngEncoder {
public:
    // `pixels` are rows of 4-byte blue, green, red, unused; the result is opaque.
    // Plain C++, so that the one-shot capture command runs without Qt.
    static std::string encodeBgrx(const std::uint8_t* pixels, int width, int height, int stride);
};

}  // namespace zentrova
