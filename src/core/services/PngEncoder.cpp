#include "core/services/PngEncoder.h"

#include "platform/LargeBuffer.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zentrova {
namespace {

void putBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// A growable byte buffer that, unlike std::vector, does not zero what it grows into:
// the deflate output area is megabytes that would be written twice.
class RawBuffer {
public:
    std::uint8_t* data() { return _data.data(); }
    size_t size() const { return _size; }
    void clear() { _size = 0; }
    void resize(size_t size) {
        if (size > _capacity) {
            size_t capacity = std::max(size, _capacity * 2);
            auto grown = platform::LargeBuffer::allocate(capacity);
            if (_size) std::memcpy(grown.data(), _data.data(), _size);
            _data = std::move(grown);
            _capacity = capacity;
        }
        _size = size;
    }
    std::uint8_t& operator[](size_t i) { return _data.data()[i]; }

private:
    platform::LargeBuffer _data;
    size_t _size = 0;
    size_t _capacity = 0;
};

void appendChunk(RawBuffer& out, const char* type, const std::uint8_t* data, std::uint32_t length) {
    const size_t start = out.size();
    out.resize(start + 12 + length);
    putBigEndian32(&out[start], length);
    std::memcpy(&out[start + 4], type, 4);
    if (length) std::memcpy(&out[start + 8], data, length);
    putBigEndian32(&out[start + 8 + length], crc32_gzip_refl(0, &out[start + 4], 4 + length));
}

// Buffers reused from call to call (a 7680x2160 capture needs tens of megabytes).
struct Buffers {
    std::mutex mutex;
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> difference;
    RawBuffer output;
    std::vector<std::uint8_t> levelBuffer;
};

Buffers& buffers() {
    static Buffers shared;
    return shared;
}

}  // namespace

std::string PngEncoder::encodeBgrx(const std::uint8_t* pixels, int width, int height, int stride) {
    if (width < 1 || height < 1) throw std::invalid_argument("PNG vacio");
    Buffers& b = buffers();
    std::lock_guard lock(b.mutex);

    const size_t rowBytes = 1 + static_cast<size_t>(width) * 3;
    constexpr int kStripRows = 16;  // small strips stay in the cache between conversion and deflate
    b.rows.resize(rowBytes * kStripRows);
    b.levelBuffer.resize(ISAL_DEF_LVL2_DEFAULT);

    auto& out = b.output;
    out.clear();
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.resize(8);
    std::memcpy(out.data(), signature, 8);
    std::uint8_t header[13];
    putBigEndian32(header, static_cast<std::uint32_t>(width));
    putBigEndian32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;   // bits per channel
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering (each row says "none")
    header[12] = 0;  // no interlace
    appendChunk(out, "IHDR", header, sizeof(header));

    // One IDAT chunk: its length and CRC are filled in once the stream is complete.
    const size_t idatStart = out.size();
    out.resize(idatStart + 8);
    std::memcpy(&out[idatStart + 4], "IDAT", 4);
    size_t capacity = std::max<size_t>(static_cast<size_t>(width) * height + 4096, 1 << 16);
    out.resize(idatStart + 8 + capacity);

    isal_zstream stream;
    isal_deflate_init(&stream);
    stream.level = 2;
    stream.level_buf = b.levelBuffer.data();
    stream.level_buf_size = static_cast<std::uint32_t>(b.levelBuffer.size());
    stream.gzip_flag = IGZIP_ZLIB;
    stream.flush = NO_FLUSH;
    size_t produced = 0;

    auto deflateAll = [&](bool last) {
        stream.end_of_stream = last ? 1 : 0;
        do {
            if (produced + 65536 > capacity) {
                capacity *= 2;
                out.resize(idatStart + 8 + capacity);
            }
            stream.next_out = &out[idatStart + 8 + produced];
            stream.avail_out = static_cast<std::uint32_t>(capacity - produced);
            const std::uint32_t before = stream.avail_out;
            if (isal_deflate(&stream) != COMP_OK) throw std::runtime_error("No se pudo comprimir el PNG");
            produced += before - stream.avail_out;
        } while (stream.avail_in > 0 || (last && stream.internal_state.state != ZSTATE_END));
    };

    const size_t pixelBytes = static_cast<size_t>(width) * 4;
    b.difference.resize(pixelBytes);
    for (int y0 = 0; y0 < height; y0 += kStripRows) {
        const int rows = std::min(kStripRows, height - y0);
        for (int r = 0; r < rows; ++r) {
            const int y = y0 + r;
            const std::uint8_t* src = pixels + static_cast<size_t>(y) * stride;
            if (y > 0) {
                // The "up" filter, taken in the grab's own layout: a plain byte-wise
                // subtraction that the compiler turns into vector code.
                const std::uint8_t* above = src - stride;
                std::uint8_t* diff = b.difference.data();
                for (size_t i = 0; i < pixelBytes; ++i) diff[i] = static_cast<std::uint8_t>(src[i] - above[i]);
                src = diff;
            }
            std::uint8_t* dst = &b.rows[static_cast<size_t>(r) * rowBytes];
            *dst++ = y > 0 ? 2 : 0;  // filter: up, none for the first row
            for (int x = 0; x < width; ++x, src += 4, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
        stream.next_in = b.rows.data();
        stream.avail_in = static_cast<std::uint32_t>(rowBytes * rows);
        deflateAll(y0 + rows >= height);
    }

    putBigEndian32(&out[idatStart], static_cast<std::uint32_t>(produced));
    out.resize(idatStart + 8 + produced + 4);
    putBigEndian32(&out[idatStart + 8 + produced],
                   crc32_gzip_refl(0, &out[idatStart + 4], static_cast<std::uint64_t>(4 + produced)));
    appendChunk(out, "IEND", nullptr, 0);
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

}  // namespace zentrova
