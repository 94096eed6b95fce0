// Loaded into a program with LD_PRELOAD, counts its heap: it defines malloc and its relatives,
// hands each request on to the C library and keeps the sum of the usable sizes of the blocks in
// use and its peak. At exit it writes the peak in bytes to the file named by
// VANTREL_HEAP_PEAK_FILE. This needs glibc.
#include <malloc.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};

void *counted(void *pointer)
{
    if (pointer) {
        const auto size = static_cast<long long>(malloc_usable_size(pointer));
        const long long now = heapInUse.fetch_add(size) + size;
        long long peak = heapPeak.load();
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
        }
    }
    return pointer;
}

void uncount(void *pointer)
{
    if (pointer)
        heapInUse.fetch_sub(static_cast<long long>(malloc_usable_size(pointer)));
}

// Runs after main has returned; it must not allocate.
__attribute__((destructor)) void writePeak()
{
    const char *path = std::getenv("VANTREL_HEAP_PEAK_FILE");
    if (!path)
        return;
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0)
        return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld\n", heapPeak.load());
    if (length > 0 && write(file, text, size_t(length)) != length)
        std::fputs("heap counter: cannot write the peak\n", stderr);
    close(file);
}

} // namespace

extern "C" {

void *malloc(size_t size)
{
    return counted(__libc_malloc(size));
}

void *calloc(size_t count, size_t size)
{
    return counted(__libc_calloc(count, size));
}

void *realloc(void *pointer, size_t size)
{
    uncount(pointer);
    void *moved = __libc_realloc(pointer, size);
    if (!moved && size != 0) {
        // The old block is still there.
        counted(pointer);
        return nullptr;
    }
    return counted(moved);
}

void free(void *pointer)
{
    uncount(pointer);
    __libc_free(pointer);
}

void *memalign(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **result, size_t alignment, size_t size)
{
    void *pointer = __libc_memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *result = counted(pointer);
    return 0;
}

} // extern "C"
