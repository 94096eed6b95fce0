#pragma once

// Room on the stack for deep recursion.
//
// Guarantee: a translation uses a bounded part of its caller's stack, whatever stack that is (a
// thread's, the main thread's under any ulimit, a coroutine's), and nests as deep as its budget
// of fresh stack allows, on the caller's own thread. Held by tst_deepinput (small caller stacks,
// coroutines, memory limits, fork, exit, many threads, signals, cancellation, debuggers), the
// deep rows of tst_translator and tst_stackroom. Built with the backend none
// (backends.cmake), which maps no segments, it nests as deep as a budget of levels sized from
// the caller's stack allows instead (levelsWithin below), held by tst_core in that build.
//
// The grammar recurses once for every nested construct, and inputs written by programs nest
// millions of levels deep. Before each nested construct the rules ask here whether the stack in
// use has room. When it has not, the construct continues on a fresh stack segment and switches to
// it on the same thread. Segments are kept for reuse until the translation ends, so that input
// hovering at a segment's edge does not map one for every construct.
//
// Unwinders see one stack: from any frame on a segment, exceptions, backtrace(), gdb, perf and
// valgrind step across the switch into the caller's frames (where the architecture has a switch
// of its own; the portable switch ends the trace at the segment's first frame).
//
// Signal handlers: at least 64 KiB (signalRoom) stay free below the deepest frame of a
// translation on a fresh segment, for a handler that runs without an alternate stack.
//
// Per thread: the first four segments (3.75 MiB of address space, keptPerThread) stay mapped
// when a translation returns, so that the thread's next deep translation maps nothing as long as
// it needs no more (about 6,000 levels of nested parentheses, the costliest common form); they are
// unmapped when the thread ends. That is all the stack room leaves behind: at most 3.75 MiB
// resident per thread that has translated deep input. The library starts no threads.
//
// Cancellation: a translation is not safe for asynchronous cancellation. Deferred cancellation
// works (a translation holds it off until it returns, see cancellation.h; in the stack room's own
// use, one reached on a fresh segment unwinds across the switches, except with the portable
// switch, where the thread ends at the segment's first frame).

#ifndef VANTREL_STACK_SWITCHES
#error "VANTREL_STACK_SWITCHES says whether the stack backend switches (see backends.cmake)"
#endif

#if VANTREL_STACK_SWITCHES
#include "stacksegment.h"
#endif

#include "compiler.h"

#include <cstddef>
#include <cstdint>

namespace vantrel::internal {

// Segment sizes double from the first to the largest, then stay there.
// Doubled one step at a time, so that no shift passes the width of a 32-bit size.
constexpr std::size_t doubledSegmentSize(std::size_t first, std::size_t largest, int number)
{
    std::size_t size = first;
    for (int step = 0; step < number && size < largest; ++step)
        size *= 2;
    return size < largest ? size : largest;
}

// How many such segments fit in a budget together.
constexpr int segmentsWithin(std::size_t budget, std::size_t first, std::size_t largest)
{
    int count = 0;
    for (std::size_t total = 0; total + doubledSegmentSize(first, largest, count) <= budget;
         ++count)
        total += doubledSegmentSize(first, largest, count);
    return count;
}

class StackRoom
{
public:
    // Whether deep input continues on fresh segments. The backend none maps none and never
    // switches: nested constructs run on the caller's stack, one level each, until its budget of
    // levels is spent, and deeper input is refused as nested too deeply.
    static constexpr bool freshSegments = VANTREL_STACK_SWITCHES;

    // How far below the frame where the translation starts its rules may run on the caller's
    // stack before they move to fresh segments. AddressSanitizer's frames are several times
    // larger.
#ifdef VANTREL_ADDRESS_SANITIZER
    static constexpr std::size_t callerStackUse = 64 * 1024;
#else
    static constexpr std::size_t callerStackUse = 12 * 1024;
#endif
    // What stays free on a fresh segment below the deepest frame, for signal handlers; and what
    // must stay free below the lowest frame that checks: the signal room, one level's frames and
    // the kernel's signal frame.
    static constexpr std::size_t signalRoom = 64 * 1024;
#ifdef VANTREL_ADDRESS_SANITIZER
    static constexpr std::size_t reserve = signalRoom + 128 * 1024;
#else
    static constexpr std::size_t reserve = signalRoom + 16 * 1024;
#endif
    // The address space all fresh segments of one translation may take: enough for a million
    // levels of every nesting form at the frame sizes of an unoptimised build, where frames are
    // about twice their optimised size (a million levels of the deepest form take about 1.35 GiB
    // of segments with GCC at -O0, 1.7 GiB with Clang at -O0). Segments double from the first
    // size up to the largest, so that moderately deep input maps little and very deep input few
    // segments; as many are kept track of as fit in the budget.
#if defined(__OPTIMIZE__) || !defined(__GNUC__) || defined(VANTREL_ADDRESS_SANITIZER)
    static constexpr std::size_t freshStackBudget = std::size_t(1) << 30;
#else
    static constexpr std::size_t freshStackBudget =
        sizeof(void *) >= 8 ? std::size_t(2) << 30 : std::size_t(3) << 29;
#endif
    static constexpr std::size_t firstSegmentSize = 256 * 1024;
    static constexpr std::size_t largestSegmentSize = 64 * 1024 * 1024;
    static constexpr int keptSegments = 4;
    static constexpr std::size_t keptPerThread = firstSegmentSize * 15;

    // The size of the segment of that number, counted from 0.
    static constexpr std::size_t segmentSize(int number)
    {
        return doubledSegmentSize(firstSegmentSize, largestSegmentSize, number);
    }

#if !VANTREL_STACK_SWITCHES
    // The backend none's budget: the room below the translation's first frame, less the reserve,
    // in levels of levelBytes, a bound on the stack one nested construct takes with the rules
    // between it and the next (about 600 bytes in an optimised build, twice that or more
    // unoptimised, several times that with AddressSanitizer). Where the platform does not tell
    // the room (threadstack.h), VANTREL_STACK_ASSUMED_ROOM bytes are assumed.
#ifdef VANTREL_ADDRESS_SANITIZER
    static constexpr std::size_t levelBytes = 16 * 1024;
#elif defined(__OPTIMIZE__)
    static constexpr std::size_t levelBytes = 1024;
#else
    static constexpr std::size_t levelBytes = 3 * 1024;
#endif
    static constexpr std::size_t assumedCallerRoom = VANTREL_STACK_ASSUMED_ROOM;
    static constexpr std::size_t levelsWithin(std::size_t room)
    {
        return room > reserve ? (room - reserve) / levelBytes : 0;
    }
#endif

    enum class Outcome {
        Ran,         // the work ran, here or on a fresh segment
        OverBudget,  // no room: the budget is spent, or the system maps no stacks
        OutOfMemory, // the system has no memory for a further segment
    };

    // Remembers the frame it is made in as the translation's start.
    StackRoom();
    ~StackRoom();
    StackRoom(const StackRoom &) = delete;
    StackRoom &operator=(const StackRoom &) = delete;

    // Runs work on the stack in use when it has room, else on a fresh segment. An exception
    // thrown by the work reaches the caller of run either way.
    template <typename Work> Outcome run(Work &&work)
    {
#if VANTREL_STACK_SWITCHES
        if (currentStackAddress() >= m_limit) {
            work();
            warmFramesAbove();
            return Outcome::Ran;
        }
        return runElsewhere(work);
#else
        if (m_levelsLeft == 0)
            return Outcome::OverBudget;
        const Level level(m_levelsLeft);
        work();
        warmFramesAbove();
        return Outcome::Ran;
#endif
    }

private:
    static std::uintptr_t currentStackAddress()
    {
#if defined(__GNUC__) || defined(__clang__)
        return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#else
        volatile char marker = 0;
        return reinterpret_cast<std::uintptr_t>(&marker);
#endif
    }

    // Deep input returns through hundreds of megabytes of frames that left the cache on the way
    // down, and each return waits for its frame. Asking, as each level returns, for the frames a
    // few levels up lets those waits overlap: deep nesting takes about half the time it does
    // without. Prefetching is a hint that never faults, whatever the address, so frames above the
    // translation's first ones or across a segment's edge cost nothing but the hint.
    static void warmFramesAbove()
    {
#if defined(__GNUC__) || defined(__clang__)
        const std::uintptr_t above = currentStackAddress() + warmDistance;
        for (std::uintptr_t offset = 0; offset < warmSpan; offset += cacheLine)
            __builtin_prefetch(reinterpret_cast<const void *>(above + offset));
#endif
    }
    static constexpr std::uintptr_t warmDistance = 4096; // about seven levels of frames
    static constexpr std::uintptr_t warmSpan = 640;      // one level's frames
    static constexpr std::uintptr_t cacheLine = 64;

#if VANTREL_STACK_SWITCHES
    // Kept out of run, so that the frames of the recursion it serves stay small.
    template <typename Work> VANTREL_NOINLINE Outcome runElsewhere(Work &work)
    {
        return runOnFreshStack(&callWork<Work>, &work);
    }

    template <typename Work> static void callWork(void *work)
    {
        (*static_cast<Work *>(work))();
    }

    Outcome runOnFreshStack(void (*call)(void *), void *work);
    Outcome addSegment(); // Ran when a further segment is there to run on

    // As many as fit in the budget together: 23 for 1 GiB (1023.75 MiB), 39 for 2 GiB
    // (2047.75 MiB), 31 for 1.5 GiB.
    static constexpr int maxSegments =
        segmentsWithin(freshStackBudget, firstSegmentSize, largestSegmentSize);

    std::uintptr_t m_limit; // the lowest frame address the stack in use allows
    int m_depth = 0;        // the fresh segments in use now
    int m_mapped = 0;       // the fresh segments mapped, in use or kept for reuse
    stacksegment::Segment m_segments[maxSegments];
#else
    // One level of the budget, given back when its construct ends, also by an exception.
    struct Level
    {
        explicit Level(std::size_t &left) : m_left(left) { --m_left; }
        ~Level() { ++m_left; }
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;
        std::size_t &m_left;
    };

    std::size_t m_levelsLeft = 0;
#endif
};

} // namespace vantrel::internal
