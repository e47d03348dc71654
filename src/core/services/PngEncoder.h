#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zentrova {

// A fast PNG writer for screenshots: 8-bit RGB, the "up" row filter and ISA-L deflate at
// level 2. On desktops with photos and gradients as well as flat interface parts this
// stays within about 15 % of zlib's default size at a fraction of its time. Rows can be
// given a strip at a time, so a capture can be encoded while it is being grabbed. Its
// buffers are kept between images, so a resident process pays for their pages once.
// Plain C++, so that the one-shot capture command runs without Qt.
class PngEncoder {
public:
    PngEncoder();
    ~PngEncoder();

    void begin(int width, int height);
    // `pixels` are `rows` rows of 4-byte blue, green, red, unused, `stride` bytes apart.
    void addRows(const std::uint8_t* pixels, int rows, int stride);
    // The PNG file; all rows must have been added.
    std::string finish();

    // The whole image at once; the result is opaque.
    static std::string encodeBgrx(const std::uint8_t* pixels, int width, int height, int stride);

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace zentrova
