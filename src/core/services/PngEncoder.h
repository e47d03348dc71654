#pragma once

#include <QByteArray>

#include <cstdint>

namespace zentrova {

// A fast PNG writer for screenshots: 8-bit RGB, no row filter and deflate level 1, which
// on interface content is both the quickest and close to the smallest. Its buffers are
// kept between calls, so a resident process pays for their pages once.
class PngEncoder {
public:
    // `pixels` are rows of 4-byte blue, green, red, unused; the result is opaque.
    static QByteArray encodeBgrx(const std::uint8_t* pixels, int width, int height, int stride);
};

}  // namespace zentrova
