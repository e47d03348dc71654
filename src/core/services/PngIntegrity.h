#pragma once

#include <cstddef>
#include <cstdint>

namespace zentrova {

// Whether bytes that start like a PNG file are a whole one: the header first and sane,
// every chunk's checksum right, the image data a complete compressed stream of exactly
// the rows the header promises, and the end chunk present. A reader's first glance only
// reads the header, and a file cut short or damaged on disk passes it. Costs an inflate
// into a small reused buffer, no decoded image.
bool pngIsWhole(const std::uint8_t* data, std::size_t size);

}  // namespace zentrova
