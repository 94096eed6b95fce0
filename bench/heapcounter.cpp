// Loaded into a program with LD_PRELOAD, counts its heap (countingmalloc.h). At exit it writes
// the peak in bytes to the file named by VANTREL_HEAP_PEAK_FILE. This needs glibc.
#include "countingmalloc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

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
