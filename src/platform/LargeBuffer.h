#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zentrova::platform {

// Memory for multi-megabyte image buffers, asked of the system in large pages where it
// offers them: a fresh 8 MB buffer otherwise costs thousands of page faults, which inside
// a virtual machine add up to tens of milliseconds.
class LargeBuffer {
public:
    static LargeBuffer allocate(std::size_t size);
    LargeBuffer() = default;
    std::uint8_t* data() const { return _data.get(); }
    std::size_t size() const { return _size; }

private:
    struct Release {
        std::size_t size;
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t, Release> _data{nullptr, Release{0}};
    std::size_t _size = 0;
};

// Maps every page of `data` at once (one system call instead of one fault per page).
void prefault(void* data, std::size_t size);

}  // namespace zentrova::platform
