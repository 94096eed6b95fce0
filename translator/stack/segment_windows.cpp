// Windows runs fresh stacks as fibers, which keep the thread's stack limits right for the
// system's own unwinding. A fiber serves one switch after another until its segment is unmapped.
#include "stacksegment.h"

#include <new>

#include <windows.h>

namespace vantrel::internal::stacksegment {

namespace {

// The pages at the low end of a fiber's stack that the system keeps for its guard.
constexpr std::uintptr_t systemGuard = 64 * 1024;

struct Pending
{
    void (*entry)(void *);
    void *data;
    void *callerFiber;
    Segment *segment;
};

// MinGW-w64's GetCurrentFiber reads the thread's information block at a small constant address,
// which GCC 12 takes for an access beyond an empty array (-Warray-bounds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
void *currentFiber()
{
    return GetCurrentFiber();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

VOID CALLBACK fiberEntry(LPVOID parameter)
{
    Pending *const *const pending = static_cast<Pending *const *>(parameter);
    for (;;) {
        const Pending &now = **pending;
        ULONG_PTR low = 0, high = 0;
        GetCurrentThreadStackLimits(&low, &high);
        now.segment->floor = std::uintptr_t(low) + systemGuard;
        now.entry(now.data);
        SwitchToFiber(now.callerFiber);
    }
}

// Where each fiber finds its next switch: a cell of its own, which stays put while the segment's
// description is passed around.
Pending *&slot(Segment &segment)
{
    return *static_cast<Pending **>(segment.base);
}

} // namespace

Mapping map(Segment &segment, std::size_t size)
{
    segment = {};
    segment.base = new (std::nothrow) Pending *(nullptr);
    if (!segment.base)
        return Mapping::OutOfMemory;
    segment.size = size;
    segment.platform =
        CreateFiberEx(64 * 1024, size, FIBER_FLAG_FLOAT_SWITCH, fiberEntry, segment.base);
    if (!segment.platform) {
        const DWORD error = GetLastError();
        delete static_cast<Pending **>(segment.base);
        return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ||
                       error == ERROR_COMMITMENT_LIMIT
                   ? Mapping::OutOfMemory
                   : Mapping::Refused;
    }
    return Mapping::Mapped;
}

void unmap(Segment &segment)
{
    DeleteFiber(segment.platform);
    delete static_cast<Pending **>(segment.base);
}

const bool unwindsAcross = false;

bool call(Segment &segment, void (*entry)(void *), void *data)
{
    bool converted = false;
    if (!IsThreadAFiber()) {
        if (!ConvertThreadToFiber(nullptr))
            return false;
        converted = true;
    }
    Pending pending{entry, data, currentFiber(), &segment};
    slot(segment) = &pending;
    SwitchToFiber(segment.platform);
    if (converted)
        ConvertFiberToThread();
    return true;
}

} // namespace vantrel::internal::stacksegment
