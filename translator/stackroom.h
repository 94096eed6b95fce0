#pragma once

#include <QtGlobal>

#include <cstdint>
#include <functional>

// Room on the stack for deep recursion. The translator's rules recurse once for every nested
// construct, and inputs written by programs nest millions of levels deep. So before each
// nested construct the translator checks the stack that is left, and when it runs low the work
// continues on a fresh stack: a thread with a large stack runs it while the caller's thread
// waits. Nesting is then limited only by the memory set aside for these stacks, whatever stack
// the caller has.
//
// One StackRoom serves one translation, on whichever threads it runs.
class StackRoom
{
public:
    // The fresh stacks one translation may use at once, and the size of each. Their pages are
    // taken from the system only as they are used.
    static constexpr int maxFreshStacks = 16;
    static constexpr std::uintptr_t freshStackSize = std::uintptr_t(64) * 1024 * 1024;

    StackRoom();

    // Runs work on this stack when it has room, else on a fresh one. Returns false, having run
    // nothing, when the budget of fresh stacks is spent or no thread can be started.
    template <typename Work> bool run(Work &&work)
    {
        if (currentStackAddress() >= m_limit) {
            work();
            return true;
        }
        return runElsewhere(work);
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

    // Kept out of run, so that the frames of the recursion it serves stay small.
    template <typename Work> Q_NEVER_INLINE bool runElsewhere(Work &work)
    {
        return runOnFreshStack(work);
    }

    // The lowest frame address this thread may reach with the reserve still free.
    static std::uintptr_t limitOfThisThread(std::uintptr_t assumedFree);
    bool runOnFreshStack(const std::function<void()> &work);

    std::uintptr_t m_limit; // the lowest frame address that still leaves the reserve free
    int m_freshStacks = 0;
};
