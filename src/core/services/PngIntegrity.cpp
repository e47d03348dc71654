/*
 * Checks a PNG buffer chunk by chunk without decoding pixels. After the signature it walks each
 * length, type, data and CRC chunk, checks the CRC, and requires IHDR first, from which it
 * computes how many filtered bytes the image must inflate to. Every IDAT is streamed through an
 * ISA-L inflater into a 256 KB scratch buffer whose output is only counted. At IEND it accepts
 * only a finished zlib stream that produced exactly that count; other chunk types are checked only
 * for their CRC. Truncation, a bad CRC, a bad header, excess output or an inflate error returns
 * false.
 */
#include "core/services/PngIntegrity.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace zentrova {
namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Bits per pixel of a colour type and depth the format allows; 0 for any other pair.
int bitsPerPixel(int colourType, int depth) {
    const auto allowed = [depth](std::initializer_list<int> depths) {
        for (const int d : depths) {
            if (d == depth) return true;
        }
        return false;
    };
    switch (colourType) {
    // Type 2 at depth 8 gives 24 bits and type 6 at 16 gives 64; a pair the format forbids, such
    // as type 2 at depth 4, gives 0, which the header check rejects.
    case 0: return allowed({1, 2, 4, 8, 16}) ? depth : 0;
    case 2: return allowed({8, 16}) ? depth * 3 : 0;
    case 3: return allowed({1, 2, 4, 8}) ? depth : 0;
    case 4: return allowed({8, 16}) ? depth * 2 : 0;
    case 6: return allowed({8, 16}) ? depth * 4 : 0;
    default: return 0;
    }
}

// The filtered rows' size: a filter byte and the packed pixels of each row, for each of
// the seven passes of an interlaced image.
std::uint64_t rawSize(std::uint64_t width, std::uint64_t height, int bits, bool interlaced) {
    const auto rows = [bits](std::uint64_t w, std::uint64_t h) -> std::uint64_t {
        // Each row is a filter byte plus its bits rounded up to whole bytes: width 10 at 1 bit
        // takes 1 + 2 = 3 bytes. An empty pass adds nothing.
        return w == 0 || h == 0 ? 0 : h * (1 + (w * static_cast<std::uint64_t>(bits) + 7) / 8);
    };
    if (!interlaced) return rows(width, height);
    // Each entry is the x start, y start, x step and y step of one Adam7 pass.
    static constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& p : passes) {
        // A pass has ceil((size - start) / step) columns: width 10 in the first pass gives (10 +
        // 7) / 8 = 2.
        const std::uint64_t w = width > static_cast<std::uint64_t>(p[0]) ? (width - p[0] + p[2] - 1) / p[2] : 0;
        const std::uint64_t h = height > static_cast<std::uint64_t>(p[1]) ? (height - p[1] + p[3] - 1) / p[3] : 0;
        total += rows(w, h);
    }
    return total;
}

}  // namespace

bool pngIsWhole(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return false;

    auto inflate = std::make_unique<inflate_state>();
    isal_inflate_init(inflate.get());
    inflate->crc_flag = ISAL_ZLIB;  // the stream's own header and checksum are checked too
    std::vector<std::uint8_t> scratch(1 << 18);
    std::uint64_t expected = 0, produced = 0;
    bool header = false, streamEnded = false;

    for (std::size_t at = 8;;) {
        // The subtraction cannot wrap, since at only advances after its chunk was found to fit
        // within size.
        if (size - at < 12) return false;
        const std::uint32_t length = bigEndian32(data + at);
        // Comparing by subtraction avoids overflowing at + length; lengths above 2^31 - 1 are not
        // allowed in PNG.
        if (length > 0x7FFFFFFFu || size - at - 12 < length) return false;
        const std::uint8_t* type = data + at + 4;
        const std::uint8_t* body = type + 4;
        if (crc32_gzip_refl(0, type, 4 + static_cast<std::uint64_t>(length)) != bigEndian32(body + length)) return false;
        at += 12 + static_cast<std::size_t>(length);

        if (!header) {
            // The compression and filter methods must be 0 and the interlace method 0 or 1.
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            const std::uint32_t width = bigEndian32(body), height = bigEndian32(body + 4);
            const int bits = bitsPerPixel(body[9], body[8]);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || bits == 0 ||
                body[10] != 0 || body[11] != 0 || body[12] > 1) {
                return false;
            }
            expected = rawSize(width, height, bits, body[12] == 1);
            header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (streamEnded && length > 0) return false;  // data after the stream's end
            inflate->next_in = const_cast<std::uint8_t*>(body);
            inflate->avail_in = length;
            // Inflates until this chunk's input is used up or the stream ends.
            while (!streamEnded && inflate->avail_in > 0) {
                const std::uint32_t inBefore = inflate->avail_in;
                inflate->next_out = scratch.data();
                inflate->avail_out = static_cast<std::uint32_t>(scratch.size());
                if (isal_inflate(inflate.get()) != ISAL_DECOMP_OK) return false;
                const std::size_t out = scratch.size() - inflate->avail_out;
                if (out == 0 && inflate->avail_in == inBefore) return false;  // no progress: a stuck stream
                produced += out;
                // Output past the expected size means too many rows, and stopping here also bounds
                // the work on a stream that expands without limit.
                if (produced > expected) return false;
                streamEnded = inflate->block_state == ISAL_BLOCK_FINISH;
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (!streamEnded) {
                // The last output may still sit in the inflater once all input is in.
                do {
                    inflate->next_out = scratch.data();
                    inflate->avail_out = static_cast<std::uint32_t>(scratch.size());
                    if (isal_inflate(inflate.get()) != ISAL_DECOMP_OK) return false;
                    produced += scratch.size() - inflate->avail_out;
                } while (inflate->avail_out == 0 && produced <= expected);
                streamEnded = inflate->block_state == ISAL_BLOCK_FINISH;
            }
            return streamEnded && produced == expected;
        }
    }
}

}  // namespace zentrova
