/*
 * Writes PNG files from 4-byte blue-green-red pixels. begin writes the signature and the IHDR
 * chunk, and reserves room for a single IDAT chunk. addRows filters each row ("none" for the
 * first, "up" for the rest), reorders the channels to RGB or RGBA and feeds 16-row strips to an
 * ISA-L deflate stream. finish ends the stream, fills in the IDAT length and CRC, and appends
 * IEND. All of this runs through one State, whose output buffer grows without zeroing and is
 * reused from image to image; the static helpers share one encoder under a mutex.
 */
#include "core/services/PngEncoder.h"

#include "platform/LargeBuffer.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zentrova {
namespace {

// Writes the most significant byte first, the order PNG uses for lengths, sizes and CRCs: 13
// becomes 00 00 00 0D.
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
    // Growth at least doubles the capacity, so repeated appends are amortized: with 1 MB
    // allocated, a request for 1.2 MB allocates 2 MB. Only bytes up to the old size are copied,
    // and the bytes past them stay uninitialized. Shrinking only lowers the size and keeps the
    // allocation.
    void resize(size_t size) {
        if (size > _capacity) {
            const size_t capacity = std::max(size, _capacity * 2);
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

// Appends a whole chunk of 12 + length bytes: length, type, data, then a CRC taken over the type
// and data but not the length. IHDR's 13 bytes become 25.
void appendChunk(RawBuffer& out, const char* type, const std::uint8_t* data, std::uint32_t length) {
    const size_t start = out.size();
    out.resize(start + 12 + length);
    putBigEndian32(&out[start], length);
    std::memcpy(&out[start + 4], type, 4);
    if (length) std::memcpy(&out[start + 8], data, length);
    putBigEndian32(&out[start + 8 + length], crc32_gzip_refl(0, &out[start + 4], 4 + length));
}

}  // namespace

// Carries everything between begin, addRows and finish: the image shape, how many rows have gone
// in, the size of one filtered row, where IDAT starts in out, and how many compressed bytes follow
// its 8-byte header.
struct PngEncoder::State {
    int width = 0;
    int height = 0;
    int rowsAdded = 0;
    bool alpha = false;
    size_t rowBytes = 0;
    size_t idatStart = 0;
    size_t produced = 0;
    isal_zstream stream{};
    std::vector<std::uint8_t> filtered;   // one strip of filtered RGB rows
    std::vector<std::uint8_t> difference;  // one row, "up" filtered in the source layout
    std::vector<std::uint8_t> previous;    // the last row of the previous strip
    std::vector<std::uint8_t> levelBuffer;
    RawBuffer out;

    // Compresses the pending input straight into out after the IDAT header, keeping at least 64 KB
    // free before each call by doubling the room (to at least 1 MB). The loop runs until all input
    // is taken and, on the last call, until the stream has written its end. next_out is set afresh
    // each round because growing out may move it.
    void deflate(bool last) {
        stream.end_of_stream = last ? 1 : 0;
        do {
            // Capacity counts only room for compressed bytes, after the IDAT length and type
            // fields.
            size_t capacity = out.size() - idatStart - 8;
            if (produced + 65536 > capacity) {
                out.resize(idatStart + 8 + std::max<size_t>(capacity * 2, 1 << 20));
                capacity = out.size() - idatStart - 8;
            }
            stream.next_out = &out[idatStart + 8 + produced];
            stream.avail_out = static_cast<std::uint32_t>(capacity - produced);
            const std::uint32_t before = stream.avail_out;
            if (isal_deflate(&stream) != COMP_OK) throw std::runtime_error("No se pudo comprimir el PNG");
            produced += before - stream.avail_out;
        } while (stream.avail_in > 0 || (last && stream.internal_state.state != ZSTATE_END));
    }
};

PngEncoder::PngEncoder() : _state(std::make_unique<State>()) {}
PngEncoder::~PngEncoder() = default;

void PngEncoder::begin(int width, int height, bool alpha) {
    if (width < 1 || height < 1) throw std::invalid_argument("PNG vacio");
    State& s = *_state;
    s.width = width;
    s.height = height;
    s.rowsAdded = 0;
    s.alpha = alpha;
    // A filter byte plus 3 or 4 bytes per pixel: width 100 gives 301 bytes for RGB and 401 for
    // RGBA.
    s.rowBytes = 1 + static_cast<size_t>(width) * (alpha ? 4 : 3);
    s.levelBuffer.resize(ISAL_DEF_LVL2_DEFAULT);
    // These rows hold source pixels, which are 4 bytes each with or without alpha.
    s.difference.resize(static_cast<size_t>(width) * 4);
    s.previous.resize(static_cast<size_t>(width) * 4);

    // Clearing only resets the size, so the previous image's memory is reused.
    s.out.clear();
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    s.out.resize(8);
    std::memcpy(s.out.data(), signature, 8);
    std::uint8_t header[13];
    putBigEndian32(header, static_cast<std::uint32_t>(width));
    putBigEndian32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;   // bits per channel
    header[9] = alpha ? 6 : 2;  // RGBA or RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering: each row names its filter
    header[12] = 0;  // no interlace
    appendChunk(s.out, "IHDR", header, sizeof(header));

    // One IDAT chunk: its length and CRC are filled in once the stream is complete.
    s.idatStart = s.out.size();
    // The first guess is half a byte per pixel, at least 64 KB: 1920x1080 reserves 1,036,800
    // bytes, and deflate grows it when needed.
    s.out.resize(s.idatStart + 8 + std::max<size_t>(static_cast<size_t>(width) * height / 2, 1 << 16));
    std::memcpy(&s.out[s.idatStart + 4], "IDAT", 4);
    s.produced = 0;

    // Level 2 needs its own level buffer, sized above. The zlib wrapper is the format IDAT holds,
    // and NO_FLUSH leaves block boundaries to the compressor.
    isal_deflate_init(&s.stream);
    s.stream.level = 2;
    s.stream.level_buf = s.levelBuffer.data();
    s.stream.level_buf_size = static_cast<std::uint32_t>(s.levelBuffer.size());
    s.stream.gzip_flag = IGZIP_ZLIB;
    s.stream.flush = NO_FLUSH;
}

void PngEncoder::addRows(const std::uint8_t* pixels, int rows, int stride) {
    State& s = *_state;
    // Rows past the height given to begin are dropped, and a call with none left returns at once.
    rows = std::min(rows, s.height - s.rowsAdded);
    if (rows <= 0) return;
    const size_t pixelBytes = static_cast<size_t>(s.width) * 4;
    constexpr int kStripRows = 16;  // small strips stay in the cache between filtering and deflate
    s.filtered.resize(s.rowBytes * kStripRows);
    for (int y0 = 0; y0 < rows; y0 += kStripRows) {
        const int count = std::min(kStripRows, rows - y0);
        for (int r = 0; r < count; ++r) {
            const int y = y0 + r;
            // Only the image's first row goes unfiltered. Every later row, including the first row
            // of a later call, uses filter 2 against the row above: taken from the same buffer, or
            // across calls from previous.
            const bool first = s.rowsAdded + y == 0;
            const std::uint8_t* row = pixels + static_cast<size_t>(y) * stride;
            const std::uint8_t* src = row;
            if (!first) {
                // The "up" filter taken in the grab's own layout: a plain byte-wise
                // subtraction, which the compiler turns into vector code.
                const std::uint8_t* above = y > 0 ? row - stride : s.previous.data();
                std::uint8_t* diff = s.difference.data();
                for (size_t i = 0; i < pixelBytes; ++i) diff[i] = static_cast<std::uint8_t>(row[i] - above[i]);
                src = diff;
            }
            std::uint8_t* dst = &s.filtered[static_cast<size_t>(r) * s.rowBytes];
            *dst++ = first ? 0 : 2;
            // The channel swap comes after the subtraction; since "up" works byte by byte, the
            // result is the same either way.
            if (s.alpha) {
                for (int x = 0; x < s.width; ++x, src += 4, dst += 4) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                    dst[3] = src[3];
                }
            } else {
                for (int x = 0; x < s.width; ++x, src += 4, dst += 3) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                }
            }
        }
        // Each strip is fully consumed by deflate before filtered is overwritten by the next one.
        s.stream.next_in = s.filtered.data();
        s.stream.avail_in = static_cast<std::uint32_t>(s.rowBytes * count);
        s.deflate(false);
    }
    // The next strip may come in a buffer that is reused for it: keep this strip's last row.
    std::memcpy(s.previous.data(), pixels + static_cast<size_t>(rows - 1) * stride, pixelBytes);
    s.rowsAdded += rows;
}

// Throws unless exactly height rows were added. It then ends the stream, writes the compressed
// length into the IDAT header, trims out to the data plus 4 CRC bytes, and takes the CRC over
// "IDAT" and the compressed bytes.
std::string PngEncoder::finish() {
    State& s = *_state;
    if (s.rowsAdded != s.height) throw std::logic_error("PNG incompleto");
    s.stream.next_in = nullptr;
    s.stream.avail_in = 0;
    s.deflate(true);
    putBigEndian32(&s.out[s.idatStart], static_cast<std::uint32_t>(s.produced));
    s.out.resize(s.idatStart + 8 + s.produced + 4);
    putBigEndian32(&s.out[s.idatStart + 8 + s.produced],
                   crc32_gzip_refl(0, &s.out[s.idatStart + 4], static_cast<std::uint64_t>(4 + s.produced)));
    appendChunk(s.out, "IEND", nullptr, 0);
    return std::string(reinterpret_cast<const char*>(s.out.data()), s.out.size());
}

namespace {

// If begin or finish throws, lock_guard still releases the mutex, and the next begin resets the
// state.
std::string encodeShared(const std::uint8_t* pixels, int width, int height, int stride, bool alpha) {
    // One encoder, and so one set of warm buffers, for the whole process.
    static std::mutex mutex;
    static PngEncoder shared;
    std::lock_guard lock(mutex);
    shared.begin(width, height, alpha);
    shared.addRows(pixels, height, stride);
    return shared.finish();
}

}  // namespace

std::string PngEncoder::encodeBgrx(const std::uint8_t* pixels, int width, int height, int stride) {
    return encodeShared(pixels, width, height, stride, false);
}

std::string PngEncoder::encodeBgra(const std::uint8_t* pixels, int width, int height, int stride) {
    return encodeShared(pixels, width, height, stride, true);
}

}  // namespace zentrova
