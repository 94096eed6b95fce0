#pragma once

// Room on the stack for deep recursion.
//
// Guarantee: a translation uses a bounded part of its caller's stack, whatever stack that is (a
// thread's, the main thread's under any ulimit, a coroutine's), and nests as deep as its budget
// of fresh stack allows, on the caller's own thread. Held by tst_deepinput (small caller stacks,
// coroutines, memory limits, fork, exit, many threads) and the deep rows of tst_translator.
//
// The grammar recurses once for every nested construct, and inputs written by programs nest
// millions of levels deep. Before each nested construct the rules ask here whether the stack in
// use has room. When it has not, the construct continues on a fresh stack segment that this
// translation maps for itself and switches to on the same thread. Segments are kept for reuse
// until the translation ends, so that input hovering at a segment's edge does not map one for
// every construct, and unmapped with it. Nothing outlives the translation: no thread, no pool,
// nothing kept for later calls, so nothing to join at exit or to lose across fork.

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef VANTREL_NEVER_INLINE
#if defined(_MSC_VER)
#define VANTREL_NEVER_INLINE __declspec(noinline)
#else
#define VANTREL_NEVER_INLINE __attribute__((noinline))
#endif
#endif

namespace vantrel::internal {

class StackRoom
{
public:
    // How far below the frame where the translation starts its rules may run on the caller's
    // stack before they move to fresh segments, and how much must stay free below the lowest
    // frame that checks. Together they bound what a translation takes of its caller's stack.
    // AddressSanitizer's frames are several times larger.
#ifdef VANTREL_ADDRESS_SANITIZER
    static constexpr std::size_t callerStackUse = 64 * 1024;
    static constexpr std::size_t reserve = 128 * 1024;
#else
    static constexpr std::size_t callerStackUse = 12 * 1024;
    static constexpr std::size_t reserve = 32 * 1024;
#endif
    // The address space all fresh segments of one translation may take. Segments double from
    // the first size up to the largest, so that moderately deep input maps little and very deep
    // input few segments.
    static constexpr std::size_t freshStackBudget = std::size_t(1) << 30;
    static constexpr std::size_t firstSegmentSize = 256 * 1024;
    static constexpr std::size_t largestSegmentSize = 64 * 1024 * 1024;

    enum class Outcome {
        Ran,         // the work ran, here or on a fresh segment
        OverBudget,  // a further segment would pass the budget
        OutOfMemory, // a segment could not be mapped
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
        if (currentStackAddress() >= m_limit) {
            work();
            return Outcome::Ran;
        }
        return runElsewhere(work);
    }

private:
    // A fresh stack: its mapping, or on Windows the fiber that owns it.
    struct Segment
    {
        void *base = nullptr;
        std::size_t size = 0;
        void *pending = nullptr; // Windows: the switch its fiber is to serve next
    };

    static std::uintptr_t currentStackAddress()
    {
#if defined(__GNUC__) || defined(__clang__)
        return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#else
        volatile char marker = 0;
        return reinterpret_cast<std::uintptr_t>(&marker);
#endif
    }

    // Kept out of run, so that the frames of the recursion it serves stay small.
    template <typename Work> VANTREL_NEVER_INLINE Outcome runElsewhere(Work &work)
    {
        return runOnFreshStack(&callWork<Work>, &work);
    }

    template <typename Work> static void callWork(void *work)
    {
        (*static_cast<Work *>(work))();
    }

    Outcome runOnFreshStack(void (*call)(void *), void *work);

    static constexpr int maxSegments = 32;

    std::uintptr_t m_limit; // the lowest frame address the stack in use allows
    int m_depth = 0;        // the fresh segments in use now
    int m_mapped = 0;       // the fresh segments mapped, in use or kept for reuse
    Segment m_segments[maxSegments];
    bool m_convertedThread = false; // Windows: this room made the thread a fiber
};

} // namespace vantrel::internal
