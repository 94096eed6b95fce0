#include "stacksegment.h"

#include <cerrno>

#include <sys/mman.h>
#include <unistd.h>

namespace vantrel::internal::stacksegment {

namespace {

// Segments of this size and more are aligned to it and asked to use large pages: deep recursion
// walks the whole segment, and large pages spare it most page faults.
constexpr std::size_t hugePageSize = 2 * 1024 * 1024;

std::size_t pageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? std::size_t(size) : 4096;
}

} // namespace

// The guard page at the low end turns an overrun into a fault rather than a silent write.
Mapping map(Segment &segment, std::size_t size)
{
    const std::size_t slack = size >= hugePageSize ? hugePageSize : 0;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#ifdef MAP_STACK
    flags |= MAP_STACK;
#endif
    void *const mapped = mmap(nullptr, size + slack, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (mapped == MAP_FAILED)
        return errno == ENOMEM || errno == EAGAIN ? Mapping::OutOfMemory : Mapping::Refused;
    auto *base = static_cast<char *>(mapped);
    if (slack) {
        const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(base) % slack;
        const std::size_t head = misalignment ? slack - misalignment : 0;
        if (head)
            munmap(base, head);
        if (slack - head)
            munmap(base + head + size, slack - head);
        base += head;
#ifdef MADV_HUGEPAGE
        madvise(base, size, MADV_HUGEPAGE);
#endif
    }
    const std::size_t guard = pageSize();
    mprotect(base, guard, PROT_NONE);
    segment.base = base;
    segment.size = size;
    segment.floor = reinterpret_cast<std::uintptr_t>(base) + guard;
    return Mapping::Mapped;
}

void unmap(Segment &segment)
{
    munmap(segment.base, segment.size);
}

} // namespace vantrel::internal::stacksegment
