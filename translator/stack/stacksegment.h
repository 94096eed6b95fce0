#pragma once

// Fresh stack segments and the switch onto them: what the stack room needs from the platform.
// Each platform maps segments in a file of its own (segment_posix.cpp, segment_windows.cpp), and
// each architecture switches in a file of its own (switch/<architecture>.S, or
// switch/portable.cpp elsewhere); CMake picks them.

#include <cstddef>
#include <cstdint>

namespace vantrel::internal::stacksegment {

struct Segment
{
    void *base = nullptr;      // the lowest address of the mapping
    std::size_t size = 0;      // its size
    void *platform = nullptr;  // Windows: the fiber that owns the stack
    std::uintptr_t floor = 0;  // the lowest address frames may reach, above the guard
    unsigned registration = 0; // valgrind's name for the stack
};

// What map did. A system that gives no memory (a limit on the address space, memory exhausted)
// makes the input out of memory; one that will not map a stack at all (a sandbox's rule, a
// system without such mappings) leaves no room for deeper input, which is then nested too deeply
// as where the stack room maps nothing.
enum class Mapping { Mapped, OutOfMemory, Refused };

// Maps a segment of the given size with a guard at its low end, and sets floor.
Mapping map(Segment &segment, std::size_t size);
void unmap(Segment &segment);

// Calls entry(data) on the segment, on this thread, and returns when it returns. False when the
// switch could not be made for want of memory (entry did not run).
bool call(Segment &segment, void (*entry)(void *), void *data);

// Whether unwinders step from the segment's frames into the frames of call's caller. Where they
// do not, traces end at the segment's first frame, and an unwinding that cannot be caught (a
// thread's cancellation) ends there as well: glibc then ends the thread without the cleanups of
// the frames beyond.
extern const bool unwindsAcross;

} // namespace vantrel::internal::stacksegment
