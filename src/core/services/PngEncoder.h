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

    // With `alpha` the fourth byte of each pixel is kept as straight (not premultiplied)
    // opacity; otherwise it is ignored and the image is opaque.
    void begin(int width, int height, bool alpha = false);
    // `pixels` are `rows` rows of 4-byte blue, green, red, alpha-or-unused, `stride` bytes apart.
    void addRows(const std::uint8_t* pixels, int rows, int stride);
    // The PNG file; all rows must have been added.
    std::string finish();

    // The whole image at once; the result is opaque.
    static std::string encodeBgrx(const std::uint8_t* pixels, int width, int height, int stride);
    // The same with straight alpha in the fourth byte.
    static std::string encodeBgra(const std::uint8_t* pixels, int width, int height, int stride);

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace zentrova
