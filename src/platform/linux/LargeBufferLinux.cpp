#include "platform/LargeBuffer.h"

#include <new>
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace zentrova::platform {

LargeBuffer LargeBuffer::allocate(std::size_t size) {
    LargeBuffer buffer;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, size, MADV_HUGEPAGE);
    ::madvise(p, size, MADV_POPULATE_WRITE);  // kernels without it fault page by page as before
    buffer._data = std::unique_ptr<std::uint8_t, Release>(static_cast<std::uint8_t*>(p), Release{size});
    buffer._size = size;
    return buffer;
}

void LargeBuffer::Release::operator()(std::uint8_t* p) const {
    if (p) ::munmap(p, size);
}

void prefault(void* data, std::size_t size) { ::madvise(data, size, MADV_POPULATE_READ); }

}  // namespace zentrova::platform
