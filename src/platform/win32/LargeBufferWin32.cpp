/*
 * Backs LargeBuffer with committed read-write virtual memory that a size-carrying deleter
 * releases, and asks the system to bring a range's pages in ahead of use.
 */
#include "platform/LargeBuffer.h"

#include <windows.h>

#include <new>

namespace zentrova::platform {

LargeBuffer LargeBuffer::allocate(std::size_t size) {
    LargeBuffer buffer;
    void* p = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!p) throw std::bad_alloc();
    buffer._data = std::unique_ptr<std::uint8_t, Release>(static_cast<std::uint8_t*>(p), Release{size});
    buffer._size = size;
    return buffer;
}

void LargeBuffer::Release::operator()(std::uint8_t* p) const {
    // With MEM_RELEASE the size must be 0, and the whole region reserved at p is freed.
    if (p) VirtualFree(p, 0, MEM_RELEASE);
}

void prefault(void* data, std::size_t size) {
    WIN32_MEMORY_RANGE_ENTRY range{data, size};
    // A hint only: its result is ignored.
    PrefetchVirtualMemory(GetCurrentProcess(), 1, &range, 0);
}

}  // namespace zentrova::platform
